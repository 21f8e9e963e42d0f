/*
 * Toggles a see-through view of the owner's subtree on a key release: one release records the
 * opacity of the renderables found and overrides it, the next puts the recorded values back. The
 * records are keyed by entity pointer, so each has a listener that drops it when its entity leaves
 * its parent.
 */
#include "frontend/CODebugger.h"

#include "scene/CO2DRenderable.h"
#include "scene/KZCOInputSystem.h"

#include <algorithm>

namespace {
constexpr int kKeyF1 = 129;
constexpr float kSeeThroughOpacity = 0.5f;
} // namespace

void CODebugger::registerClass() {
    declareComponentClass<CODebugger, KZComponent>("CODebugger");
}

CODebugger::CODebugger(KZEntity* owner) : KZComponent(owner) {
    KZCOInputSystem::instance()->eventKeyUp.connect(this, &CODebugger::onKeyUp);
}

CODebugger::~CODebugger() = default;

void CODebugger::onKeyUp(KZEntity*, int key) {
    if (key != kKeyF1) {
        return;
    }
    if (m_seeThrough) {
        restore();
    } else {
        seeThrough(owner());
    }
    m_seeThrough = !m_seeThrough;
}

void CODebugger::seeThrough(KZEntity* entity) {
    if (CO2DRenderable* renderable = entity->getComponent<CO2DRenderable>()) {
        Saved& saved = m_saved[entity];
        // One removal listener per entry, however often the view is switched on.
        if (saved.removal) {
            saved.removal->disconnect();
        }
        // Must be read before the override below, or restore() would give back 0.5.
        saved.opacity = renderable->getOpacity();
        saved.removal =
            entity->eventRemovedFromParent.connect(this, &CODebugger::onRemovedFromParent);
        // A fixed value, not a factor: an opacity of 0.2 rises to 0.5.
        renderable->setOpacity(kSeeThroughOpacity);
    }
    // Children are visited even when this entity has no renderable itself.
    for (int i = 0; i < entity->getNumChildren(); ++i) {
        seeThrough(entity->getChildAt(i));
    }
}

void CODebugger::restore() {
    for (auto& [entity, saved] : m_saved) {
        if (saved.removal) {
            saved.removal->disconnect();
        }
        // An entity that lost its renderable meanwhile has nothing to give back.
        if (CO2DRenderable* renderable = entity->getComponent<CO2DRenderable>()) {
            // A saved 1.2 goes back as 1.0.
            renderable->setOpacity(std::clamp(saved.opacity, 0.0f, 1.0f));
        }
    }
    m_saved.clear();
}

void CODebugger::onRemovedFromParent(KZEntity* child, KZEntity*) {
    auto found = m_saved.find(child);
    if (found != m_saved.end()) {
        if (found->second.removal) {
            found->second.removal->disconnect();
        }
        // Without its entry, restore() no longer touches this entity, which keeps its current
        // opacity.
        m_saved.erase(found);
    }
}
