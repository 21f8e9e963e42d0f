// Fixture of the shop-item tests: items made from small entity types under the root, with
// pictures for the names they show.
#pragma once

#include "game/FrontEndTestSupport.h"

#include "entity/KZEntitySystem.h"
#include "items/COItem.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/COAnimate.h"

#include <string>

namespace items {

class ItemTest : public frontend::FrontEndTest, public KZEventListener {
protected:
public:
    // Counters for events without arguments.
    int thumbnails = 0;
    int pictures = 0;
    void onThumbnail() { ++thumbnails; }
    void onPicture() { ++pictures; }

protected:
    // An item entity under the root, named by its picture at (x, y), set up as an entity type
    // does: properties first, then the attachment.
    KZEntity* makeItem(const std::string& picName, int x = 0, int y = 0, int zOrder = 0) {
        KZEntityPtr entity = KZEntitySystem::instance()->createEntity("");
        COItem* item = entity->addComponent<COItem>();
        item->setPicName(picName);
        item->setX(x);
        item->setY(y);
        root->addChild(entity, zOrder);
        return entity.get();
    }
    static COItem* itemOf(KZEntity* entity) { return entity->getComponent<COItem>(); }
    static std::string shown(KZEntity* entity) {
        return entity->getComponent<CO2DAnim>()->getResourceName();
    }
};

} // namespace items
