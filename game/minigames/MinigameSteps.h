// Small steps every minigame board takes on its pieces.
#pragma once

#include "base/EntityHelpers.h"
#include "core/KZMath.h"
#include "entity/KZEntity.h"
#include "scene/CO2DRenderable.h"
#include "scene/COMouse.h"

#include <cstdint>
#include <cstdlib>

namespace minigames {

// The z order of a piece the player holds: above every piece of a board.
constexpr int kHeldZ = 1000;

// An index below n drawn from the shared generator, as every deal draws it.
using entityhelp::randomIndex;

inline void setMouse(KZEntity* entity, bool on) {
    if (auto* mouse = entity ? entity->getComponent<COMouse>() : nullptr) {
        mouse->setPickEnabled(on);
    }
}

using entityhelp::setVisible;

} // namespace minigames
