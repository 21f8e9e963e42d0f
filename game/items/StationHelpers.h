// Small lookups and edits the station's source files share; internal to game/items.
#pragma once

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

inline COTimer* timerOf(KZEntity* entity) {
    return entity ? entity->getComponent<COTimer>() : nullptr;
}

inline void setShown(KZEntity* entity, bool shown) {
    if (CO2DRenderable* sprite = entity ? entity->getComponent<CO2DRenderable>() : nullptr) {
        sprite->setVisible(shown);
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

} // namespace stationhelp
