// Small steps every minigame board takes on its pieces.
#pragma once

#include "core/KZMath.h"
#include "entity/KZEntity.h"
#include "scene/CO2DRenderable.h"
#include "scene/COMouse.h"

#include <cstdint>
#include <cstdlib>

namespace minigames {

// An index below n drawn from the shared generator, as every deal draws it.
inline int randomIndex(int n) {
    const auto r = static_cast<std::int32_t>(gRandomGenerator.next());
    return std::abs(r % n);
}

inline void setMouse(KZEntity* entity, bool on) {
    if (auto* mouse = entity ? entity->getComponent<COMouse>() : nullptr) {
        mouse->pickEnabled = on;
    }
}

inline void setVisible(KZEntity* entity, bool visible) {
    if (auto* renderable = entity ? entity->getComponent<CO2DRenderable>() : nullptr) {
        renderable->setVisible(visible);
    }
}

} // namespace minigames
