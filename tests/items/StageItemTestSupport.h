// Fixture of the shop-item tests that need a shop day: the small department of the play tests,
// goods on its floor made as the floor's entity types make them, the hand's events counted, and
// the pointer driven through the input queue.
#pragma once

#include "play/PlayTestSupport.h"

#include "entity/KZEntitySystem.h"
#include "items/COItem.h"
#include "items/COItemGoods.h"
#include "scene/CO2DAnim.h"
#include "scene/COMouse.h"
#include "support/LogCapture.h"
#include "ui/CO2DDropTarget.h"

#include <string>
#include <vector>

namespace items {

constexpr const char* kRedApple = "mall1_dept1_goods_red_apple";
constexpr const char* kGreenApple = "mall1_dept1_goods_green_apple";
constexpr const char* kRepair = "mall1_dept1_goods_noColor_repair1_repair";
constexpr const char* kBin = "mall1_dept1_station_putBack_0_bin";

class StageItemTest : public play::PlayStageTest {
public:
    void onPickedUp(KZEntity* item) { pickedUp.push_back(item); }
    void onPutDown(KZEntity* item) { putDown.push_back(item); }
    void onServeDone() { ++serves; }

protected:
    void SetUp() override {
        PlayStageTest::SetUp();
        tutorialLockDrag = tutorialLockClick = tutorialLockServe = tutorialLockRightClick = false;
        for (const char* name : {kRedApple, kGreenApple, kRepair}) {
            writePicture(name, 20, 20, 200, 0, 0);
            writePicture(std::string(name) + "_tmb", 10, 10, 200, 0, 0);
        }
        writePicture("Rio_binNormal_bin", 40, 40, 0, 120, 0);
        writePicture("Rio_binOver_bin", 40, 40, 0, 200, 0);
        writePicture("Rio_binGotGarbage_bin", 240, 40, 120, 60, 0);
        writeAsset("Rio_binGotGarbage_bin.kad", "fileType=png;\nframeCount=6;\nframeDelay=50;\n");
        writeType("iconSale", frontend::box("", 0, 0, 30, 10, frontend::rgb(1, 1, 0)));
        // A customer's balloon, with a child.
        writeType("balloon",
                  frontend::box("", 300, 100, 60, 40, frontend::rgb(1, 1, 1),
                                "\"COCustomerBalloon\": {}, \"children\": [" +
                                    frontend::box("pad", 40, 0, 20, 20, frontend::rgb(0, 1, 0),
                                                  "\"CO2DDropTarget\": {}") +
                                    "]"));
    }
    void TearDown() override {
        tutorialLockDrag = tutorialLockClick = tutorialLockServe = tutorialLockRightClick = false;
        PlayStageTest::TearDown();
    }

    COPlayStage* open() {
        stage = makeStageWithoutDay();
        stage->eventItemPickedUp.connect(this, &StageItemTest::onPickedUp);
        stage->eventItemPutDown.connect(this, &StageItemTest::onPutDown);
        stage->eventServeDone.connect(this, &StageItemTest::onServeDone);
        d = stage->priv();
        return stage;
    }

    // Floor goods 20 x 20 at (x, y), resting at z-order 3, made as an entity type makes them.
    KZEntity* goods(const std::string& picName, int x, int y) {
        KZEntityPtr entity = KZEntitySystem::instance()->createEntity("");
        COItem* item = entity->addComponent<COItem>();
        item->setPicName(picName);
        item->setX(x);
        item->setY(y);
        stageEntity->addChild(entity, 3);
        return entity.get();
    }
    static COItemGoods* goodsOf(KZEntity* entity) {
        return entity ? entity->getComponent<COItemGoods>() : nullptr;
    }
    static KZ2DVec posOf(KZEntity* entity) { return entity->getComponent<CO2DNode>()->getPos(); }
    static std::string shown(KZEntity* entity) {
        return entity->getComponent<CO2DAnim>()->getResourceName();
    }
    static bool visible(KZEntity* entity) {
        return entity->getComponent<CO2DRenderable>()->getOwnVisible();
    }

    // A drag from one point to another in steps the drag notices.
    void drag(int fromX, int fromY, int toX, int toY) {
        press(fromX, fromY);
        moveTo(fromX + 12, fromY);
        moveTo(toX, toY);
        release(toX, toY);
    }

    COPlayStage* stage = nullptr;
    COPlayStagePrivate* d = nullptr;
    std::vector<KZEntity*> pickedUp;
    std::vector<KZEntity*> putDown;
    int serves = 0;
};

} // namespace items
