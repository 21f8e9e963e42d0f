/*
 * Defines the play stage pointer and the tutorial locks, all starting unset, and finds floors,
 * balloons and customers by interface.
 */
#include "items/ShopFloor.h"

#include "base/ComponentInterface.h"
#include "items/ShopCustomer.h"

KZEntity* g_playStageEntity = nullptr;
bool tutorialLockDrag = false;
bool tutorialLockClick = false;
bool tutorialLockServe = false;
bool tutorialLockRightClick = false;
bool tutorialLockDropServe = false;

ShopFloor* currentShopFloor() {
    return componentWith<ShopFloor>(g_playStageEntity);
}

ShopFloor* findShopFloor(KZEntity* entity) {
    // The entity itself is tried before its parents, so the nearest floor wins; a null entity
    // gives null.
    for (KZEntity* at = entity; at; at = at->getParent()) {
        if (ShopFloor* floor = componentWith<ShopFloor>(at)) {
            return floor;
        }
    }
    return nullptr;
}

ShopBalloon* shopBalloonOf(KZEntity* entity) {
    return componentWith<ShopBalloon>(entity);
}

ShopCustomer* shopCustomerOf(KZEntity* entity) {
    return componentWith<ShopCustomer>(entity);
}
