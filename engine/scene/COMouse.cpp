#include "scene/COMouse.h"

#include <unordered_map>

namespace {

COMouse::SpriteHitTest gSpriteHitTest = nullptr;

// A bound on the ids kept between two looks, for scenes nobody looks under.
constexpr size_t kMaxNotedChanges = 256;

struct NotedChanges {
    bool on = false;
    bool overflowed = false;
    std::vector<int> ids;
};

NotedChanges gChanges;

int gSetDelegates = 0;

// The entities whose mice have delegates reading only their subtrees, with how many (a removed
// mouse is destroyed later, maybe after its entity got a new one). Never freed: a mouse a static
// holds may go at exit.
std::unordered_map<int, int>& subtreeDelegates() {
    static auto* owners = new std::unordered_map<int, int>();
    return *owners;
}

void noteChangeOf(int id) {
    NotedChanges& changes = gChanges;
    if (!changes.on || changes.overflowed) {
        return;
    }
    // A moving entity often changes several times in a row.
    if (!changes.ids.empty() && changes.ids.back() == id) {
        return;
    }
    if (changes.ids.size() == kMaxNotedChanges) {
        changes.overflowed = true;
        return;
    }
    changes.ids.push_back(id);
}

} // namespace

COMouseTargets::COMouseTargets(KZEntity* owner) : m_owner(owner) {
    node.setEntity(owner);
    renderable.setEntity(owner);
    // The hit test changes with them.
    node.notifier.connect(this, &COMouseTargets::onChanged);
    node.eventLost.connect(this, &COMouseTargets::onChanged);
    renderable.notifier.connect(this, &COMouseTargets::onChanged);
    renderable.eventLost.connect(this, &COMouseTargets::onChanged);
}

void COMouseTargets::onChanged() {
    COMouse::noteChange(m_owner);
}

void COMouse::registerClass() {
    declareComponentClass<COMouse, KZComponent>("COMouse")
        .addEvent("eventMouseOut", &COMouse::eventMouseOut)
        .addEvent("eventMouseIn", &COMouse::eventMouseIn)
        .addEvent("eventLeftMouseDown", &COMouse::eventLeftMouseDown)
        .addEvent("eventLeftMouseUp", &COMouse::eventLeftMouseUp)
        .addEvent("eventLeftMouseClick", &COMouse::eventLeftMouseClick)
        .addEvent("eventRightMouseDown", &COMouse::eventRightMouseDown)
        .addEvent("eventRightMouseUp", &COMouse::eventRightMouseUp)
        .addEvent("eventRightMouseClick", &COMouse::eventRightMouseClick)
        .addEvent("eventWheelScroll", &COMouse::eventWheelScroll)
        .addMethod("getMouseIsOver", &COMouse::getMouseIsOver);
}

COMouse::COMouse(KZEntity* owner) : KZComponent(owner), targets(new COMouseTargets(owner)) {}

COMouse::~COMouse() = default;

void COMouse::setSpriteHitTest(SpriteHitTest test) {
    gSpriteHitTest = test;
}

COMouse::SpriteHitTest COMouse::getSpriteHitTest() {
    return gSpriteHitTest;
}

void COMouseHitTestDelegate::set(const Delegate& delegate, int ownerId) {
    std::unordered_map<int, int>& owners = subtreeDelegates();
    if (m_delegate) {
        if (m_ownerId) {
            // Its answer goes with it.
            noteChangeOf(m_ownerId);
            auto owner = owners.find(m_ownerId);
            if (owner != owners.end() && --owner->second == 0) {
                owners.erase(owner);
            }
        } else {
            --gSetDelegates;
        }
    }
    m_delegate = delegate;
    m_ownerId = delegate ? ownerId : 0;
    if (m_delegate) {
        if (m_ownerId) {
            noteChangeOf(m_ownerId);
            ++owners[m_ownerId];
        } else {
            ++gSetDelegates;
        }
    }
}

int COMouseHitTestDelegate::setCount() {
    return gSetDelegates;
}

bool COMouseHitTestDelegate::anyReadsOwnSubtree() {
    return !subtreeDelegates().empty();
}

bool COMouseHitTestDelegate::readsOwnSubtree(const KZEntity* entity) {
    const std::unordered_map<int, int>& owners = subtreeDelegates();
    return !owners.empty() && owners.count(entity->id()) != 0;
}

void COMouse::setSubtreeHitTest(const COMouseHitTestDelegate::Delegate& delegate) {
    hitTestDelegate.set(delegate, owner()->id());
    // A child that comes or goes may change the answer without a change of its own noted.
    if (delegate && !m_watchingChildren) {
        m_watchingChildren = true;
        owner()->childNotifier.connect(this, &COMouse::onChildrenChanged);
        owner()->eventChildRemoved.connect(this, &COMouse::onChildrenChanged);
    }
}

void COMouse::onChildrenChanged(KZEntity*, KZEntity*) {
    if (hitTestDelegate.m_ownerId) {
        noteChange(owner());
    }
}

void COMouse::setPickEnabled(bool enabled) {
    if (enabled != m_pickEnabled) {
        m_pickEnabled = enabled;
        noteChange(owner());
    }
}

void COMouse::noteChange(const KZEntity* entity) {
    if (entity) {
        noteChangeOf(entity->id());
    }
}

bool COMouse::takeChanges(std::vector<int>& ids) {
    ids.clear();
    ids.swap(gChanges.ids);
    const bool complete = !gChanges.overflowed;
    gChanges.overflowed = false;
    return complete;
}

void COMouse::setNotingChanges(bool on) {
    gChanges.on = on;
    gChanges.overflowed = false;
    gChanges.ids.clear();
}

bool COMouse::hitTest(float x, float y) {
    if (hitTestDelegate) {
        return hitTestDelegate(owner(), x, y);
    }
    // Each test below needs the point in the node's box (a sprite's after truncation, hence
    // the pixel of slack); most points miss it, and are spared the lookups that follow.
    CO2DNode* box = targets->node.get();
    if (box &&
        !(x > -1.0f && y > -1.0f && x < box->getWidth() + 1.0f && y < box->getHeight() + 1.0f)) {
        return false;
    }
    if (CO2DRenderable* renderable = targets->renderable.get()) {
        bool hit = false;
        if (!gSpriteHitTest || !gSpriteHitTest(owner(), truncateToInt(x), truncateToInt(y), hit)) {
            hit = renderable->containsPoint(x, y);
        }
        // A sprite is the entity's renderable, so one visibility test serves both; it comes
        // last because it walks every ancestor while the box rejects most points at once.
        return hit && renderable->getVisible();
    }
    return box && box->containsLocalPoint(x, y);
}
