// A shop floor for the stage's services: goods, labels, stations and balloons made one by one
// under the stage; the balloons are real ones with their requests set by hand.
#pragma once

#include "PlayTestSupport.h"

#include "base/MRK3Save.h"
#include "core/KZMath.h"
#include "items/COItem.h"
#include "play/COCustomerBalloon.h"
#include "support/LogCapture.h"

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace play {

class ShopFloorTest : public PlayStageTest {
protected:
    void SetUp() override {
        PlayStageTest::SetUp();
        writeType("customerSlot", "{\"CO2DNode\": {}}");
        writeType("customerShadow", "{\"CO2DNode\": {}}");
        writeFloorAssets();
        stage = makeStage();
        d = stage->priv();
    }
    // Pictures and types a test needs, written before the managers' first use.
    virtual void writeFloorAssets() {}

    // A shop object of the floor: named before it joins the stage, as an entity type's items
    // are, then given the kind asked for (the goods set-up that gives the other kinds comes
    // later).
    KZEntity* addItem(const std::string& word, const std::string& color, const std::string& name,
                      int kind = -1) {
        KZEntityPtr entity = KZEntitySystem::instance()->createEntity("");
        COItem* item = entity->addComponent<COItem>();
        item->setPicName("mall1_dept1_" + word + "_" + color + "_" + name);
        // The fixture writes no pictures: its goods stand on the floor as if they had them.
        item->priv()->pictureMissing = false;
        if (kind >= 0) {
            item->priv()->kind = kind;
        }
        stageEntity->appendChild(entity);
        return entity.get();
    }
    KZEntity* addGoods(const std::string& color, const std::string& name, int kind = ITEM_GOODS) {
        return addItem("goods", color, name, kind);
    }
    // A station under a name at a level, of a station kind.
    KZEntity* addStation(const std::string& name, int level, int kind) {
        KZEntity* entity = stageEntity->appendNewChild("");
        COItem* item = entity->addComponent<COItem>();
        item->setName(name);
        item->priv()->picName = "station_" + name + "_" + std::to_string(level);
        item->priv()->kind = kind;
        stage->registerStation(level, entity);
        return entity;
    }
    // A real assembly station of level 1 under a one-word name, as the floor names it.
    KZEntity* addAssemblyStation(const std::string& name) {
        MRK3Save::setStationUpgrade(name, "Slot", 1);
        return addItem("station", "assembly", name + "_0_0_1");
    }
    // A recipe of a station, after the station: the product made of (name, colour) pieces.
    KZEntity* addRecipe(const std::string& station, const std::string& color,
                        const std::string& name,
                        const std::vector<std::pair<std::string, std::string>>& pieces) {
        std::string parts = name + "_" + std::to_string(pieces.size());
        for (const auto& piece : pieces) {
            parts += "_" + piece.second + "_" + piece.first;
        }
        return addItem("assembled", color, parts + "_" + station);
    }
    // A waiting customer in a slot with its requests, each shown on an icon of its own.
    KZEntity* addBalloon(int slot, const std::vector<CustomerRequest>& wishes = {},
                         const std::string& customer = "girl") {
        KZEntity* balloon = stageEntity->appendNewChild("");
        d->customerBalloons[slot] = balloon;
        COCustomerBalloon* shown = balloon->addComponent<COCustomerBalloon>();
        setWishes(balloon, wishes);
        shown->priv()->voicePrefix = customer;
        return balloon;
    }
    static void setWishes(KZEntity* balloon, const std::vector<CustomerRequest>& wishes) {
        COCustomerBalloon* shown = balloon->getComponent<COCustomerBalloon>();
        shown->setRequests(wishes);
        std::vector<KZEntity*>& icons = shown->priv()->productIcons;
        while (icons.size() < wishes.size()) {
            icons.push_back(balloon->appendNewChild(""));
        }
    }
    static CustomerRequest wish(const std::string& name, const std::string& color, int kind = 1,
                                std::vector<std::string> pieces = {}) {
        CustomerRequest made(name, color, name + "_tmb", kind, false);
        made.pieces = std::move(pieces);
        return made;
    }
    static int pickAmong(MersenneTwister& generator, int n) {
        return std::abs(static_cast<std::int32_t>(generator.next()) % n);
    }

    COPlayStage* stage = nullptr;
    COPlayStagePrivate* d = nullptr;
};

} // namespace play
