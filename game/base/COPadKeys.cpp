#include "base/COPadKeys.h"

#include "entity/KZEntitySystem.h"
#include "scene/CO2DRenderable.h"
#include "scene/COMouse.h"
#include "scene/KZCOInputSystem.h"
#include "ui/CO2DButton.h"

#include <algorithm>

namespace {

// Every pad that answers keys, in no particular order; the tree decides which is on top.
// Never destroyed: a pad held by a static may go after the static list would have.
std::vector<COPadKeys*>& openPads() {
    static auto* pads = new std::vector<COPadKeys*>;
    return *pads;
}

// The entities from the root down to the entity; empty when it hangs outside the tree.
std::vector<KZEntity*> chainFromRoot(KZEntity* entity) {
    std::vector<KZEntity*> chain;
    for (KZEntity* at = entity; at; at = at->getParent()) {
        chain.push_back(at);
    }
    if (chain.empty() || chain.back() != KZEntitySystem::instance()->getRoot()) {
        return {};
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

bool shown(KZEntity* entity) {
    for (KZEntity* at = entity; at; at = at->getParent()) {
        const CO2DRenderable* renderable = at->getComponent<CO2DRenderable>();
        if (renderable && !renderable->getOwnVisible()) {
            return false;
        }
    }
    return true;
}

// Whether a draws above b: a later sibling draws over an earlier one and everything under it,
// a child over its parent.
bool drawsAbove(const std::vector<KZEntity*>& a, const std::vector<KZEntity*>& b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 1; i < common; ++i) {
        if (a[i] != b[i]) {
            KZEntity* parent = a[i - 1];
            return parent->getChildIndex(a[i]) > parent->getChildIndex(b[i]);
        }
    }
    return a.size() > b.size();
}

} // namespace

COPadKeys::COPadKeys(KZEntity* owner) : KZComponent(owner) {}

COPadKeys::~COPadKeys() {
    auto& pads = openPads();
    pads.erase(std::remove(pads.begin(), pads.end(), this), pads.end());
}

COPadKeys* COPadKeys::answer(KZEntity* pad, const std::string& yesPath,
                             const std::string& noPath) {
    if (!pad) {
        return nullptr;
    }
    COPadKeys* keys = pad->getComponent<COPadKeys>();
    if (!keys) {
        keys = pad->addComponent<COPadKeys>();
    }
    keys->m_yesPath = yesPath;
    keys->m_noPath = noPath;
    if (!keys->m_listening) {
        keys->m_listening = true;
        openPads().push_back(keys);
        // Connected after the screen under the pad: the screen hears the key first and asks
        // padTakes before giving it a meaning of its own.
        KZCOInputSystem::instance()->eventKeyUp.connect(keys, &COPadKeys::onKeyUp);
    }
    return keys;
}

COPadKeys* COPadKeys::topPad() {
    COPadKeys* top = nullptr;
    std::vector<KZEntity*> topChain;
    for (COPadKeys* keys : openPads()) {
        std::vector<KZEntity*> chain = chainFromRoot(keys->owner());
        if (chain.empty() || !shown(keys->owner())) {
            continue;
        }
        if (!top || drawsAbove(chain, topChain)) {
            top = keys;
            topChain = std::move(chain);
        }
    }
    return top;
}

bool COPadKeys::padTakes(int key) {
    COPadKeys* top = topPad();
    return top && top->buttonFor(key);
}

KZEntity* COPadKeys::buttonFor(int key) const {
    const std::string* path = key == kEnterKey    ? &m_yesPath
                              : key == kEscapeKey ? &m_noPath
                                                  : nullptr;
    if (!path || path->empty()) {
        return nullptr;
    }
    KZEntity* button = owner()->getByKey(*path);
    CO2DButton* component = button ? button->getComponent<CO2DButton>() : nullptr;
    if (!component || !component->getEnabled() || !shown(button)) {
        return nullptr;
    }
    return button;
}

void COPadKeys::onKeyUp(KZEntity*, int key) {
    if (topPad() != this) {
        return;
    }
    KZEntity* button = buttonFor(key);
    COMouse* mouse = button ? button->getComponent<COMouse>() : nullptr;
    if (!mouse) {
        return;
    }
    // The click's own route: its sound, its handlers and a button that disables itself.
    KZEntityPtr keep = owner()->selfRef();
    mouse->eventLeftMouseClick.raise(button);
}

void COPadKeys::registerClass() {
    declareComponentClass<COPadKeys, KZComponent>("COPadKeys");
}
