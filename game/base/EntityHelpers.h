// Small lookups and edits on entities that files across the game share, and the shared draws
// from the game's generator.
#pragma once

#include "core/KZMath.h"
#include "entity/KZEntity.h"
#include "platform/KZSoundMgr.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COMouse.h"
#include "ui/COTimer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace entityhelp {

// The entity's component of that class, added when it has none.
template <class T> T* ownOrNew(KZEntity* entity) {
    T* component = entity->getComponent<T>();
    return component ? component : entity->addComponent<T>();
}

inline COTimer* timerOf(KZEntity* entity) {
    return entity ? entity->getComponent<COTimer>() : nullptr;
}

inline KZEntity* firstChild(KZEntity* entity) {
    return entity && entity->getNumChildren() > 0 ? entity->getChildAt(0) : nullptr;
}

inline void setVisible(KZEntity* entity, bool visible) {
    if (CO2DRenderable* renderable = entity ? entity->getComponent<CO2DRenderable>() : nullptr) {
        renderable->setVisible(visible);
    }
}

inline void setOpacity(KZEntity* entity, float opacity) {
    if (CO2DRenderable* renderable = entity ? entity->getComponent<CO2DRenderable>() : nullptr) {
        renderable->setOpacity(opacity);
    }
}

// The entity's position in its parent; the origin without a node.
inline KZ2DVec posOf(KZEntity* entity) {
    CO2DNode* node = entity ? entity->getComponent<CO2DNode>() : nullptr;
    return node ? node->getPos() : KZ2DVec(0.0f, 0.0f);
}

inline void showPicture(KZEntity* entity, const std::string& picture) {
    if (CO2DAnim* anim = entity ? entity->getComponent<CO2DAnim>() : nullptr) {
        anim->setResourceName(picture);
    }
}

// Whether a click can pick the entity.
inline void setPickable(KZEntity* entity, bool on) {
    if (COMouse* mouse = entity ? entity->getComponent<COMouse>() : nullptr) {
        mouse->setPickEnabled(on);
    }
}

// Takes an entity off its parent; it goes once nothing holds it.
inline void detach(KZEntity* entity) {
    if (entity && entity->getParent()) {
        KZEntityPtr gone = entity->removeFromParent();
    }
}

inline bool contains(const std::vector<KZEntity*>& list, const KZEntity* entity) {
    return std::find(list.begin(), list.end(), entity) != list.end();
}

inline void playSound(const char* name) {
    KZSoundMgr::instance()->play(name, true);
}

// An index below n drawn from the shared generator: the draw as a signed number, its remainder
// by n, made positive.
inline int randomIndex(int n) {
    const auto r = static_cast<std::int32_t>(gRandomGenerator.next());
    return std::abs(r % n);
}

// As randomIndex, but 0 (after the draw) when there is nothing to pick among.
inline int pickAmong(int n) {
    const std::int32_t draw = static_cast<std::int32_t>(gRandomGenerator.next());
    return n <= 0 ? 0 : std::abs(draw % n);
}

} // namespace entityhelp
