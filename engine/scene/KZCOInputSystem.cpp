#include "scene/KZCOInputSystem.h"

#include "core/KZVector.h"
#include "entity/KZEntitySystem.h"
#include "platform/PLInputSystem.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

constexpr int kModifierCodes[4] = {117, 118, 119, 125}; // Shift, Shift, Ctrl, Ctrl

int modifierIndex(uint32_t code) {
    for (int i = 0; i < 4; ++i) {
        if (code == static_cast<uint32_t>(kModifierCodes[i])) {
            return i;
        }
    }
    return -1;
}

KZEntity* entityById(int id) {
    return id ? KZEntitySystem::instance()->getById(id) : nullptr;
}

// Holds an entity alive while listeners run; none for an entity that is going.
KZEntityPtr hold(KZEntity* entity) {
    return entity ? entity->selfRef() : KZEntityPtr();
}

COMouse* ancestorMouse(const KZEntity* entity) {
    for (KZEntity* e = entity->getParent(); e; e = e->getParent()) {
        if (COMouse* mouse = e->getComponent<COMouse>()) {
            return mouse;
        }
    }
    return nullptr;
}

// The entity and the ids of its ancestors that carry a keyboard, nearest first.
std::vector<int> keyboardChain(KZEntity* entity) {
    std::vector<int> ids{entity->id()};
    for (KZEntity* e = entity->getParent(); e; e = e->getParent()) {
        if (e->getComponent<COKeyboard>()) {
            ids.push_back(e->id());
        }
    }
    return ids;
}

void updateContainsFocusOf(const std::vector<int>& ids) {
    for (int id : ids) {
        KZEntity* entity = entityById(id);
        if (COKeyboard* keyboard = entity ? entity->getComponent<COKeyboard>() : nullptr) {
            keyboard->updateContainsFocus();
        }
    }
}

// Beyond this many changed entities a whole new look is as cheap as checking each.
constexpr size_t kMaxCheckedChanges = 32;

// The mouse registry, telling picking about changes of its tree.
class MouseRegistry : public KZCOSubSystem<COMouse> {
protected:
    void treeChanged(KZEntity* entity) override { COMouse::noteChange(entity); }
};

} // namespace

struct KZCOInputSystem::Private {
    MouseRegistry mice;
    KZCOSubSystem<COKeyboard> keyboards;
    int focusId = 0;
    int previousX = 0, previousY = 0;
    int mouseX = 0, mouseY = 0;
    std::map<int, int> rememberedFocus;
    KZVecSet<int> mouseOver;
    int leftPressed = 0;
    int rightPressed = 0;
    // Set by claimClick while a release is routed; that release clicks nothing.
    bool clickClaimed = false;
    bool modifiers[4] = {false, false, false, false};
    // The last look under the pointer: where, and the picked entity with its ancestors.
    bool lookValid = false;
    KZ2DVec lookPoint;
    std::vector<int> lookPath;
    std::vector<int> changes;
};

void KZCOInputSystem::registerClass() {
    KZClassTypeImpl<KZCOInputSystem>::instance()
        ->declare("KZCOInputSystem")
        .addBase<KZObject>()
        .addMethod("getFocusEntity", &KZCOInputSystem::getFocusEntity)
        .addMethod("requestFocusOn", &KZCOInputSystem::requestFocusOn)
        .addMethod("requestFocusWith", &KZCOInputSystem::requestFocusWith)
        .addMethod("focusNext", &KZCOInputSystem::focusNext)
        .addMethod("focusPrevious", &KZCOInputSystem::focusPrevious)
        .addMethod("focusNextGroup", &KZCOInputSystem::focusNextGroup)
        .addMethod("focusPreviousGroup", &KZCOInputSystem::focusPreviousGroup)
        .addMethod("getShiftIsDown", &KZCOInputSystem::getShiftIsDown)
        .addMethod("getCtrlIsDown", &KZCOInputSystem::getCtrlIsDown)
        .addMethod("getMouseX", &KZCOInputSystem::getMouseX)
        .addMethod("getMouseY", &KZCOInputSystem::getMouseY)
        .addEvent("eventKeyDown", &KZCOInputSystem::eventKeyDown)
        .addEvent("eventKeyUp", &KZCOInputSystem::eventKeyUp)
        .addEvent("eventChar", &KZCOInputSystem::eventChar)
        .addEvent("eventFocusChanged", &KZCOInputSystem::eventFocusChanged)
        .addEvent("eventMouseMove", &KZCOInputSystem::eventMouseMove)
        .addEvent("eventLeftMouseDown", &KZCOInputSystem::eventLeftMouseDown)
        .addEvent("eventLeftMouseUp", &KZCOInputSystem::eventLeftMouseUp)
        .addEvent("eventLeftMouseClick", &KZCOInputSystem::eventLeftMouseClick)
        .addEvent("eventRightMouseDown", &KZCOInputSystem::eventRightMouseDown)
        .addEvent("eventRightMouseUp", &KZCOInputSystem::eventRightMouseUp)
        .addEvent("eventRightMouseClick", &KZCOInputSystem::eventRightMouseClick)
        .addEvent("eventWheelScroll", &KZCOInputSystem::eventWheelScroll);
}

KZCOInputSystem::KZCOInputSystem() : m_private(new Private()) {
    KZEntitySystem* entities = KZEntitySystem::instance();
    entities->registerSubSystem(COMouse::classId(), &m_private->mice);
    entities->registerSubSystem(COKeyboard::classId(), &m_private->keyboards);
    KZEntity* root = entities->getRoot();
    if (!root->getComponent<COMouse>()) {
        root->addComponent<COMouse>();
    }
    if (!root->getComponent<COKeyboard>()) {
        root->addComponent<COKeyboard>();
    }
    entities->eventRootReleased.connect(this, &KZCOInputSystem::onEntitySystemDestroyed);
    COMouse::setNotingChanges(true);
}

KZCOInputSystem::~KZCOInputSystem() {
    COMouse::setNotingChanges(false);
    if (KZEntitySystem* entities = KZEntitySystem::existingInstance()) {
        if (entities->getSubSystem(COMouse::classId()) == &m_private->mice) {
            entities->unregisterSubSystem(COMouse::classId());
        }
        if (entities->getSubSystem(COKeyboard::classId()) == &m_private->keyboards) {
            entities->unregisterSubSystem(COKeyboard::classId());
        }
    }
}

void KZCOInputSystem::onEntitySystemDestroyed() {
    destroy();
}

// ---- routing --------------------------------------------------------------------------------

void KZCOInputSystem::update() {
    refreshMouseOver();

    PLInputSystem* queue = PLInputSystem::instance();
    while (INEVENTPtr record = queue->popEvent()) {
        if (record->device == INEVENT::DEVICE_KEYBOARD) {
            routeKey(*record);
        } else if (record->device == INEVENT::DEVICE_MOUSE) {
            routeMouse(*record);
        }
    }
}

// Entities that moved, appeared or went under a still pointer get their in and out events. The
// look is taken again when the pointer moved, a change may have reached it, or any hit-test
// delegate that may read anything is set: asking each costs as much as a look.
void KZCOInputSystem::refreshMouseOver() {
    Private& p = *m_private;
    const KZ2DVec point{static_cast<float>(p.mouseX), static_cast<float>(p.mouseY)};
    const bool complete = COMouse::takeChanges(p.changes);
    if (p.lookValid && complete && COMouseHitTestDelegate::setCount() == 0 &&
        point.x == p.lookPoint.x && point.y == p.lookPoint.y && !changesReach(point)) {
        return;
    }
    const MouseNode* picked = pick(point, mouseRoot());
    rememberLook(true, point, picked);
    updateMouseOver(picked ? picked->component : nullptr);
}

void KZCOInputSystem::rememberLook(bool valid, const KZ2DVec& point, const MouseNode* picked) {
    Private& p = *m_private;
    p.lookValid = valid;
    p.lookPoint = point;
    p.lookPath.clear();
    for (KZEntity* e = picked ? picked->entity : nullptr; e; e = e->getParent()) {
        p.lookPath.push_back(e->id());
    }
}

// A change matters when it is on the picked entity or its ancestors, or when the subtree it
// can alter is hit at the point now: without delegates, a hit test reads only its entity and
// its ancestors; a delegate reading its own subtree also reads its descendants.
bool KZCOInputSystem::changesReach(const KZ2DVec& point) {
    Private& p = *m_private;
    std::vector<int>& ids = p.changes;
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (ids.size() > kMaxCheckedChanges) {
        return true;
    }
    const bool subtreeDelegates = COMouseHitTestDelegate::anyReadsOwnSubtree();
    auto onLook = [&p](int id) {
        return std::find(p.lookPath.begin(), p.lookPath.end(), id) != p.lookPath.end();
    };
    for (int id : ids) {
        if (onLook(id)) {
            return true;
        }
        // The registry first: a change to an entity without a mouse matters only to subtree
        // delegates, and a registered entity is at hand in its wrapper, which goes with it.
        const auto wrapped = p.mice.wrappers.find(id);
        const bool registered = wrapped != p.mice.wrappers.end();
        if (!registered && !subtreeDelegates) {
            continue;
        }
        KZEntity* entity = registered ? wrapped->second->entity : entityById(id);
        if (!entity) {
            continue;
        }
        bool attached = KZEntitySystem::isRootEntity(entity);
        for (KZEntity* e = entity->getParent(); e; e = e->getParent()) {
            attached = KZEntitySystem::isRootEntity(e);
        }
        if (!attached) {
            continue;
        }
        if (registered && subtreeHit(entity, point)) {
            return true;
        }
        if (!subtreeDelegates) {
            continue;
        }
        // The ancestors whose delegates may read the changed entity.
        for (KZEntity* e = entity->getParent(); e; e = e->getParent()) {
            if (COMouseHitTestDelegate::readsOwnSubtree(e) &&
                (onLook(e->id()) || subtreeHit(e, point))) {
                return true;
            }
        }
    }
    return false;
}

// Whether picking from the entity's registry node hits the point, given in the root's space.
bool KZCOInputSystem::subtreeHit(KZEntity* entity, const KZ2DVec& point) {
    auto node = m_private->mice.wrappers.find(entity->id());
    if (node == m_private->mice.wrappers.end()) {
        return false;
    }
    std::vector<KZEntity*> above;
    for (KZEntity* e = entity->getParent(); e; e = e->getParent()) {
        above.push_back(e);
    }
    // Down from the root as picking goes: the root's own transform was applied already.
    KZ2DVec local = point;
    for (auto e = above.rbegin(); e != above.rend(); ++e) {
        COMouse* mouse = (*e)->getComponent<COMouse>();
        if (mouse && !mouse->getPickEnabled()) {
            return false;
        }
        CO2DNode* place = (*e)->getComponent<CO2DNode>();
        if (place && e != above.rbegin()) {
            local = place->parentToLocal(local);
        }
    }
    return pick(local, node->second.get()) != nullptr;
}

void KZCOInputSystem::routeKey(const INEVENT& record) {
    KZEntity* focus = entityById(m_private->focusId);
    if (!focus) {
        refocusFromRoot();
        focus = entityById(m_private->focusId);
    }
    if (!focus) {
        return;
    }
    if (record.action != INEVENT::ACTION_DOWN && record.action != INEVENT::ACTION_UP &&
        record.action != INEVENT::ACTION_CHAR) {
        return;
    }
    KZEntityPtr keep = hold(focus);
    KZCOAutoPtr<COKeyboard> keyboard;
    keyboard.set(focus->getComponent<COKeyboard>());
    const int code = static_cast<int>(record.code);
    raiseKey(record.action, focus, keyboard.get(), code);
    const int modifier = modifierIndex(record.code);
    if (modifier >= 0 && record.action != INEVENT::ACTION_CHAR) {
        m_private->modifiers[modifier] = record.action == INEVENT::ACTION_DOWN;
    }
}

void KZCOInputSystem::raiseKey(int action, KZEntity* focus, COKeyboard* keyboard, int code) {
    using LocalEvent = KZEvent<void(KZEntity*, int)> COKeyboard::*;
    using GlobalEvent = KZEvent<void(KZEntity*, int)> KZCOInputSystem::*;
    LocalEvent local = &COKeyboard::eventChar;
    GlobalEvent global = &KZCOInputSystem::eventChar;
    if (action == INEVENT::ACTION_DOWN) {
        local = &COKeyboard::eventKeyDown;
        global = &KZCOInputSystem::eventKeyDown;
    } else if (action == INEVENT::ACTION_UP) {
        local = &COKeyboard::eventKeyUp;
        global = &KZCOInputSystem::eventKeyUp;
    }
    KZCOAutoPtr<COKeyboard> focused;
    focused.set(keyboard);
    if (keyboard) {
        (keyboard->*local).raise(focus, code);
    }
    // Every ancestor hears the focused entity, not itself; a removed focused keyboard ends it.
    if (focused.get()) {
        std::vector<int> chain = keyboardChain(focus);
        for (size_t i = 1; i < chain.size(); ++i) {
            KZEntityPtr ancestor = hold(entityById(chain[i]));
            if (COKeyboard* above = ancestor ? ancestor->getComponent<COKeyboard>() : nullptr) {
                (above->*local).raise(focus, code);
            }
        }
    }
    (this->*global).raise(focused.get() ? focus : nullptr, code);
}

void KZCOInputSystem::routeMouse(const INEVENT& record) {
    Private& p = *m_private;
    KZ2DVec point{static_cast<float>(record.x), static_cast<float>(record.y)};
    if (CO2DNode* rootNode = KZEntitySystem::instance()->getRoot()->getComponent<CO2DNode>()) {
        point = rootNode->parentToLocal(point);
    }
    const MouseNode* node = pick(point, mouseRoot());
    const int x = truncateToInt(point.x);
    const int y = truncateToInt(point.y);
    if (record.action == INEVENT::ACTION_MOVE) {
        p.previousX = p.mouseX;
        p.previousY = p.mouseY;
        p.mouseX = x;
        p.mouseY = y;
        // This look serves the next frame's when it was taken at the stored position.
        rememberLook(point.x == static_cast<float>(x) && point.y == static_cast<float>(y), point,
                     node);
    }
    KZCOAutoPtr<COMouse> mouse;
    mouse.set(node ? node->component : nullptr);
    KZEntityPtr keep = hold(node ? node->entity : nullptr);
    const bool right = record.code != 0;

    if (record.action == INEVENT::ACTION_MOVE) {
        eventMouseMove.raise(p.previousX, p.previousY, x, y);
        updateMouseOver(mouse.get());
    } else if (record.action == INEVENT::ACTION_DOWN) {
        if (COMouse* m = mouse.get()) {
            (right ? m->eventRightMouseDown : m->eventLeftMouseDown).raise(m->owner(), x, y);
        }
        KZEntity* picked = mouse.get() ? mouse.get()->owner() : nullptr;
        (right ? p.rightPressed : p.leftPressed) = picked ? picked->id() : 0;
        (right ? eventRightMouseDown : eventLeftMouseDown).raise(picked, x, y);
        if (COMouse* m = mouse.get()) {
            requestFocusWith(m->owner());
        }
    } else if (record.action == INEVENT::ACTION_UP) {
        p.clickClaimed = false;
        if (COMouse* m = mouse.get()) {
            (right ? m->eventRightMouseUp : m->eventLeftMouseUp).raise(m->owner(), x, y);
        }
        KZEntity* picked = mouse.get() ? mouse.get()->owner() : nullptr;
        (right ? eventRightMouseUp : eventLeftMouseUp).raise(picked, x, y);
        // The click goes to the pressed entity while the pointer is still over it or over one
        // of its mouse-sensitive descendants.
        int& pressed = right ? p.rightPressed : p.leftPressed;
        const int pressedId = pressed;
        KZEntity* target = p.clickClaimed ? nullptr : entityById(pressedId);
        p.clickClaimed = false;
        if (target && p.mouseOver.contains(pressedId)) {
            KZEntityPtr keepTarget = target->selfRef();
            if (COMouse* m = target->getComponent<COMouse>()) {
                (right ? m->eventRightMouseClick : m->eventLeftMouseClick).raise(target);
            }
        }
        pressed = 0;
    }
}

const KZCOInputSystem::MouseNode* KZCOInputSystem::mouseRoot() const {
    return m_private->mice.rootWrapper;
}

const KZCOInputSystem::MouseNode* KZCOInputSystem::pick(const KZ2DVec& point,
                                                        const MouseNode* node) {
    COMouse* mouse = node->component;
    // Checked before the point is placed: a hidden subtree costs nothing more.
    if (mouse && !mouse->getPickEnabled()) {
        return nullptr;
    }
    CO2DNode* place = mouse ? mouse->targets->node.get() : node->entity->getComponent<CO2DNode>();
    // The root's own transform was applied when the record entered the root's space.
    const KZ2DVec local = place && node != mouseRoot() ? place->parentToLocal(point) : point;
    // Topmost first: children at z-order 0 or more, the entity itself, then those below it.
    // The children are in z-order, so a binary search finds where the first part starts
    // without reading every child's entity.
    const auto& children = node->children.elements();
    const int split = static_cast<int>(
        std::partition_point(children.begin(), children.end(),
                             [](const MouseNode* child) { return child->entity->zOrder() < 0; }) -
        children.begin());
    const int count = static_cast<int>(node->children.size());
    for (int index = count - 1; index >= split; --index) {
        if (const MouseNode* hit = pick(local, node->children[index])) {
            return hit;
        }
    }
    if (place && mouse && mouse->hitTest(local.x, local.y)) {
        return node;
    }
    for (int index = std::min(split, static_cast<int>(node->children.size())) - 1; index >= 0;
         --index) {
        if (const MouseNode* hit = pick(local, node->children[index])) {
            return hit;
        }
    }
    return nullptr;
}

void KZCOInputSystem::updateMouseOver(COMouse* picked) {
    Private& p = *m_private;
    KZVecSet<int> chain;
    KZVecSet<int> entered;
    for (COMouse* mouse = picked; mouse; mouse = ancestorMouse(mouse->owner())) {
        const int id = mouse->owner()->id();
        chain.insert(id);
        if (!p.mouseOver.contains(id)) {
            mouse->mouseOver = true;
            entered.insert(id);
        }
    }
    // All outs of a pass come before all its ins; entities are looked up again for each.
    const std::vector<int> before = p.mouseOver.elements();
    for (int id : before) {
        if (chain.contains(id)) {
            continue;
        }
        KZEntityPtr entity = hold(entityById(id));
        if (COMouse* mouse = entity ? entity->getComponent<COMouse>() : nullptr) {
            mouse->mouseOver = false;
            mouse->eventMouseOut.raise(entity.get());
        }
    }
    for (int id : entered.elements()) {
        KZEntityPtr entity = hold(entityById(id));
        if (COMouse* mouse = entity ? entity->getComponent<COMouse>() : nullptr) {
            mouse->eventMouseIn.raise(entity.get());
        }
    }
    p.mouseOver = chain;
}

void KZCOInputSystem::claimClick() {
    m_private->clickClaimed = true;
}

// ---- focus ----------------------------------------------------------------------------------

int KZCOInputSystem::getFocusId() const {
    return m_private->focusId;
}

KZEntity* KZCOInputSystem::getFocusEntity() {
    if (KZEntity* focus = entityById(m_private->focusId)) {
        return focus;
    }
    refocusFromRoot();
    return entityById(m_private->focusId);
}

// A removed subtree can leave a link below the root that offers no keyboard: with nothing
// below to take the focus, the root's own keyboard takes it, so keys still reach the game.
void KZCOInputSystem::refocusFromRoot() {
    KZEntity* root = KZEntitySystem::instance()->getRoot();
    if (!root || requestFocusOn(root)) {
        return;
    }
    COKeyboard* keyboard = root->getComponent<COKeyboard>();
    if (keyboard && keyboard->getEnabled() && keyboardNode(root)) {
        takeFocus(root, keyboard);
    }
}

const KZCOInputSystem::KeyboardNode* KZCOInputSystem::keyboardNode(const KZEntity* entity) const {
    if (!entity) {
        return nullptr;
    }
    const auto& wrappers = m_private->keyboards.wrappers;
    auto found = wrappers.find(entity->id());
    return found == wrappers.end() ? nullptr : found->second.get();
}

bool KZCOInputSystem::requestFocusOn(KZEntity* entity) {
    if (!entity) {
        return false;
    }
    if (entity->id() == m_private->focusId) {
        return true;
    }
    const KeyboardNode* node = keyboardNode(entity);
    if (!node) {
        return false;
    }
    COKeyboard* keyboard = entity->getComponent<COKeyboard>();
    if (keyboard && node->children.empty()) {
        if (!keyboard->getEnabled()) {
            return false;
        }
        takeFocus(entity, keyboard);
        return true;
    }
    // The place focused last inside, when it is still a child here, then each child in order.
    auto remembered = m_private->rememberedFocus.find(entity->id());
    if (remembered != m_private->rememberedFocus.end()) {
        KZEntity* child = entityById(remembered->second);
        if (child && child->getParent() == entity && requestFocusOn(child)) {
            return true;
        }
    }
    for (size_t i = 0; i < node->children.size(); ++i) {
        if (requestFocusOn(node->children[i]->entity)) {
            return true;
        }
    }
    return false;
}

void KZCOInputSystem::takeFocus(KZEntity* entity, COKeyboard* keyboard) {
    Private& p = *m_private;
    const int old = p.focusId;
    p.focusId = entity->id();
    KZEntityPtr keep = hold(entity);
    std::vector<int> path;
    for (KZEntity* e = entity->getParent(); e; e = e->getParent()) {
        path.push_back(e->id());
    }

    KZCOAutoPtr<COKeyboard> focused;
    focused.set(keyboard);
    keyboard->eventFocusChanged.raise(entity);
    if (COKeyboard* k = focused.get()) {
        k->updateContainsFocus();
    }
    p.rememberedFocus[entity->id()] = 0;
    int below = entity->id();
    for (int id : path) {
        KZEntity* ancestor = entityById(id);
        if (!ancestor || !keyboardNode(ancestor)) {
            break;
        }
        if (COKeyboard* k = ancestor->getComponent<COKeyboard>()) {
            k->updateContainsFocus();
        }
        p.rememberedFocus[id] = below;
        below = id;
    }

    KZEntityPtr previous = hold(entityById(old));
    COKeyboard* previousKeyboard = previous ? previous->getComponent<COKeyboard>() : nullptr;
    if (previousKeyboard) {
        const std::vector<int> chain = keyboardChain(previous.get());
        previousKeyboard->eventFocusChanged.raise(previous.get());
        updateContainsFocusOf(chain);
    }
}

void KZCOInputSystem::requestFocusWith(KZEntity* entity) {
    for (KZEntity* e = entity; e; e = e->getParent()) {
        if (requestFocusOn(e)) {
            return;
        }
    }
}

void KZCOInputSystem::focusNext() {
    traverse(true, false);
}

void KZCOInputSystem::focusPrevious() {
    traverse(false, false);
}

void KZCOInputSystem::focusNextGroup() {
    traverse(true, true);
}

void KZCOInputSystem::focusPreviousGroup() {
    traverse(false, true);
}

KZCOInputSystem::Visit KZCOInputSystem::visitChildren(const KeyboardNode* node, int start,
                                                      bool forward, bool byGroup,
                                                      const KeyboardNode*& entered) {
    const int step = forward ? 1 : -1;
    for (int i = start; i >= 0 && i < static_cast<int>(node->children.size()); i += step) {
        const KeyboardNode* child = node->children[i];
        const bool container = !child->children.empty();
        if (byGroup && !container) {
            continue;
        }
        // By entity every container is entered; by group only those that are not groups.
        if (container && (!byGroup || !child->entity->getComponent<COKeyboard>())) {
            entered = child;
            return Visit::Entered;
        }
        if (requestFocusOn(child->entity)) {
            return Visit::Accepted;
        }
    }
    return Visit::None;
}

void KZCOInputSystem::traverse(bool forward, bool byGroup) {
    KZEntity* focus = getFocusEntity();
    if (!focus) {
        return;
    }
    const KeyboardNode* node = keyboardNode(focus->getParent());
    const KeyboardNode* from = keyboardNode(focus);
    bool descend = false;
    // The same node visited from the same place again would repeat forever: the traversal
    // ends there and the focus stays.
    std::set<std::pair<const KeyboardNode*, int>> seen;
    while (node) {
        const int count = static_cast<int>(node->children.size());
        int start;
        if (descend) {
            start = forward ? 0 : count - 1;
            descend = false;
        } else {
            const auto& children = node->children.elements();
            auto found = std::find(children.begin(), children.end(), from);
            const int index = found == children.end() ? -1 : int(found - children.begin());
            if (!forward && index < 0) {
                KZLOG_ERROR("parent doesn't have the child that is the focus!");
                return;
            }
            start = forward ? index + 1 : index - 1;
        }
        if (!seen.insert({node, start}).second) {
            return;
        }
        const KeyboardNode* entered = nullptr;
        Visit visit = visitChildren(node, start, forward, byGroup, entered);
        COKeyboard* group = node->entity->getComponent<COKeyboard>();
        if (visit == Visit::None && group) {
            // A group wraps around inside itself.
            visit = visitChildren(node, forward ? 0 : count - 1, forward, byGroup, entered);
            if (visit == Visit::None && byGroup && !group->groupMayBeLeft) {
                return;
            }
        }
        if (visit == Visit::Accepted) {
            return;
        }
        if (visit == Visit::Entered) {
            node = entered;
            descend = true;
            continue;
        }
        from = node;
        node = keyboardNode(node->entity->getParent());
    }
}

// ---- state ----------------------------------------------------------------------------------

bool KZCOInputSystem::getShiftIsDown() const {
    return m_private->modifiers[0] || m_private->modifiers[1];
}

bool KZCOInputSystem::getCtrlIsDown() const {
    return m_private->modifiers[2] || m_private->modifiers[3];
}

int KZCOInputSystem::getMouseX() const {
    return m_private->mouseX;
}

int KZCOInputSystem::getMouseY() const {
    return m_private->mouseY;
}
