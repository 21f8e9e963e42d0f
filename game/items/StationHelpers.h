// Small lookups and edits the stations' source files and the play stage share.
#pragma once

#include "base/EntityHelpers.h"
#include "entity/KZEntity.h"
#include "items/COItem.h"
#include "scene/CO2DRenderable.h"
#include "ui/COTimer.h"

#include <algorithm>
#include <vector>

namespace stationhelp {

inline COItem* itemOf(KZEntity* entity) {
    return entity ? entity->getComponent<COItem>() : nullptr;
}

// -1 for an entity that is no item.
inline int kindOf(KZEntity* entity) {
    COItem* item = itemOf(entity);
    return item ? item->getKind() : -1;
}

inline void setShown(KZEntity* entity, bool shown) {
    if (CO2DRenderable* sprite = entity ? entity->getComponent<CO2DRenderable>() : nullptr) {
        sprite->setVisible(shown);
    }
}

using entityhelp::contains;
using entityhelp::detach;
using entityhelp::timerOf;

} // namespace stationhelp
