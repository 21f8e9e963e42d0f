/*
 * Connects an entity to the keyboard focus, which the input system holds; the keyboard itself
 * stores only a cached flag telling whether the focus is at or below its owner. That flag changes
 * only in updateContainsFocus, so it must be called after the focus moves. Disabling or destroying
 * the focused keyboard passes the focus on, and Tab keys reach onKeyDown through the keyboard's
 * own eventKeyDown.
 */
#include "scene/COKeyboard.h"

#include "entity/KZEntitySystem.h"
#include "scene/KZCOInputSystem.h"

namespace {

constexpr int kKeyTab = 114;

} // namespace

void COKeyboard::registerClass() {
    declareComponentClass<COKeyboard, KZComponent>("COKeyboard")
        .addProperty("enabled", &COKeyboard::getEnabled, &COKeyboard::setEnabled)
        .addMethod("requestFocus", &COKeyboard::requestFocus)
        .addMethod("hasFocus", &COKeyboard::hasFocus)
        .addMethod("containsFocus", &COKeyboard::containsFocus)
        .addEvent("eventEnableChanged", &COKeyboard::eventEnableChanged)
        .addEvent("eventKeyDown", &COKeyboard::eventKeyDown)
        .addEvent("eventKeyUp", &COKeyboard::eventKeyUp)
        .addEvent("eventChar", &COKeyboard::eventChar)
        .addEvent("eventFocusChanged", &COKeyboard::eventFocusChanged)
        .addEvent("eventContainsFocusChanged", &COKeyboard::eventContainsFocusChanged);
}

COKeyboard::COKeyboard(KZEntity* owner) : KZComponent(owner) {
    eventKeyDown.connect(this, &COKeyboard::onKeyDown);
    // The root's keyboard is made while the input system itself is being built. A keyboard
    // made before any input system exists has no focus to look at, and makes none.
    KZCOInputSystem* input = KZCOInputSystem::existingInstance();
    if (input && !KZEntitySystem::isRootEntity(owner)) {
        input->getFocusEntity();
        // The focus may already lie below the owner when its keyboard is added; without this the
        // flag would stay false until the next recomputation.
        updateContainsFocus();
    }
}

COKeyboard::~COKeyboard() {
    KZCOInputSystem* input = KZCOInputSystem::existingInstance();
    if (!input || input->getFocusId() != owner()->id()) {
        return;
    }
    KZEntitySystem* system = KZEntitySystem::existingInstance();
    // While the entities are being torn down the focus goes to the root, or to nothing when the
    // system is gone, instead of searching for a next entity.
    if (!system || system->isDestroying()) {
        input->requestFocusOn(system ? system->getRoot() : nullptr);
    } else {
        input->focusNext();
    }
}

void COKeyboard::setEnabled(bool enabled) {
    // Stored before the focus moves and the event is raised, so listeners of either read the new
    // value.
    m_enabled = enabled;
    KZCOInputSystem* input = KZCOInputSystem::existingInstance();
    if (input && input->getFocusEntity() == owner()) {
        input->focusNext();
    }
    eventEnableChanged.raise(owner());
}

bool COKeyboard::requestFocus() {
    return KZCOInputSystem::instance()->requestFocusOn(owner());
}

bool COKeyboard::hasFocus() {
    KZCOInputSystem* input = KZCOInputSystem::existingInstance();
    return input && input->getFocusEntity() == owner();
}

void COKeyboard::updateContainsFocus() {
    KZCOInputSystem* input = KZCOInputSystem::existingInstance();
    KZEntity* focus = input ? input->getFocusEntity() : nullptr;
    bool contains = false;
    // Climbs from the focus, not down from the owner. With the focus on C, a child of B under A,
    // the keyboards of A, B and C all find their owner; a sibling of B does not, and no focus
    // gives false.
    for (KZEntity* entity = focus; entity; entity = entity->getParent()) {
        if (entity == owner()) {
            contains = true;
            break;
        }
    }
    if (contains != m_containsFocus) {
        // Stored before raising, so a listener that asks containsFocus gets the new answer.
        m_containsFocus = contains;
        eventContainsFocusChanged.raise(owner());
    }
}

COKeyboard* COKeyboard::findAncestorKeyboard() const {
    for (KZEntity* entity = owner()->getParent(); entity; entity = entity->getParent()) {
        if (COKeyboard* keyboard = entity->getComponent<COKeyboard>()) {
            return keyboard;
        }
    }
    return nullptr;
}

void COKeyboard::onKeyDown(KZEntity* entity, int key) {
    // Only for the owner's own keys, not for those bubbling up from below.
    if (entity != owner() || key != kKeyTab) {
        return;
    }
    KZCOInputSystem* input = KZCOInputSystem::existingInstance();
    if (!input) {
        return;
    }
    const bool back = input->getShiftIsDown();
    // Ctrl is tested first, so Ctrl+Tab with groupNavigation off does nothing, even when
    // tabNavigation is on.
    if (input->getCtrlIsDown()) {
        if (groupNavigation) {
            back ? input->focusPreviousGroup() : input->focusNextGroup();
        }
    } else if (tabNavigation) {
        back ? input->focusPrevious() : input->focusNext();
    }
}
