// The making stations on the generated assets: the fruit department's first day with its
// assembly station staffed and its recipe in place, a basket made from an apple and a banana,
// and the sport department's dye station dyeing a green cap red; the floors drawn in software
// and kept as test-pictures/floor-fruit-assembly.png and floor-sport-dye.png.
#include "GameTestSupport.h"

#include "base/MRK3Save.h"
#include "items/COItem.h"
#include "items/COItemAssembled.h"
#include "items/COItemGoods.h"
#include "items/COItemShowPoint.h"
#include "items/COItemStationWithShowPoint.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "support/ImageFiles.h"
#include "support/LogCapture.h"

#include <string>

namespace {

// Drives whole department floors through simulated time and clicks, then checks the stage's
// private state and the drawn pixels. A test opens a day, picks goods off the floor into the hand,
// clicks a station to drop them there, lets time run, and finds the result in the station's first
// slot. The save must be filled before the floor entity is created, and the log capture starts
// before that, so errors raised while the day opens count too.
class WorkStationFloorTest : public GeneratedAssetsTest {
protected:
    // A new player's first day of a department, open behind its intro pad.
    COPlayStage* openDay(const std::string& player, const std::string& department,
                         const std::string& unlock = "") {
        newPlayer(player);
        // An empty name skips both writes; otherwise the flag and a slot level of 1 are saved
        // under the same name.
        if (!unlock.empty()) {
            MRK3Save::setMallFlag(unlock, true);
            MRK3Save::setStationUpgrade(unlock, "Slot", 1);
        }
        MRK3Save::setDepartmentOpen(department, true);
        MRK3Save::setLastStage(department);
        // Each removal shifts the remaining children down, so taking index 0 until none are left
        // empties the root without skipping one.
        while (root()->getNumChildren() > 0) {
            root()->removeChildAt(0);
        }
        run(0.1);
        KZEntity* floor = root()->appendNewChild(department);
        if (!floor) {
            return nullptr;
        }
        run(0.2);
        // The click dismisses the intro pad, and the 3.5 seconds after it let the day get going
        // before a test acts.
        click(640, 612);
        run(3.5);
        return floor->getComponent<COPlayStage>();
    }
    // A click on a point the goods' picture covers: fruit is not square.
    void clickGoods(KZEntity* goods) {
        CO2DNode* node = goods->getComponent<CO2DNode>();
        // Scans the picture row by row in steps of 2 and clicks the first point that passes the
        // hit test. A hit at local (4, 6) is clicked at the screen position of (5, 7).
        for (int y = 0; y < static_cast<int>(node->getHeight()); y += 2) {
            for (int x = 0; x < static_cast<int>(node->getWidth()); x += 2) {
                if (goods->getComponent<COItemGoods>()->hitTest(goods, x, y)) {
                    const KZ2DVec screen = node->localToScreen(KZ2DVec(x + 1.0f, y + 1.0f));
                    click(static_cast<int>(screen.x), static_cast<int>(screen.y));
                    return;
                }
            }
        }
        // This records a failure without ending the test, so the caller carries on with nothing
        // clicked.
        ADD_FAILURE() << "no opaque point on the goods";
    }
    // Gives null for a slot that holds nothing, so callers assert on the result before using it.
    static KZEntity* heldBy(KZEntity* slot) {
        return slot->getComponent<COItemShowPoint>()->getGoods();
    }
};

TEST_F(WorkStationFloorTest, TheFirstFruitDayMakesABasketAtItsAssemblyStation) {
    LogCapture log;
    COPlayStage* stage = openDay("Fru", "Rio_Fruit");
    ASSERT_NE(stage, nullptr);
    ASSERT_FALSE(globalPause) << "the day is open";
    COPlayStagePrivate* d = stage->priv();
    COItemStationWithShowPoint* station = stationOf(d->stations["assemblyStation"][1]);
    ASSERT_NE(station, nullptr);
    ASSERT_EQ(station->getShowPoints().size(), 2u);
    ASSERT_EQ(station->priv()->timers.size(), 2u);
    EXPECT_EQ(station->priv()->staff.size(), 1u) << "its assembler works there";
    ASSERT_EQ(station->priv()->productRecord->products.size(), 1u);
    EXPECT_TRUE(station->findAssembledResult("basket", "mixed"));
    // The gift station opens on the second day only.
    COItemStationWithShowPoint* gift = stationOf(d->stations["giftStation"][1]);
    ASSERT_NE(gift, nullptr);
    EXPECT_TRUE(gift->getShowPoints().empty());

    clickGoods(stage->getGoodsItems("apple", "red").front());
    clickGoods(stage->getGoodsItems("banana", "yellow").front());
    // Both parts have to be in the hand before the station is clicked, as the basket is made from
    // the two together.
    ASSERT_EQ(d->carriedItems.size(), 2u);
    clickOn(station->owner());
    KZEntity* basket = heldBy(station->getShowPoints()[0]);
    ASSERT_NE(basket, nullptr);
    EXPECT_TRUE(d->carriedItems.empty());
    EXPECT_EQ(basket->getComponent<COItem>()->getPicName(),
              "mall1_dept1_goods_mixed_basket_assembled");
    // The picture is taken two seconds into the work, well before the readiness check below.
    run(2.0);
    drawTree(1);
    EXPECT_TRUE(
        testimg::saveTestPicture("floor-fruit-assembly.png", kLayoutWidth, kLayoutHeight, pixels));
    // Samples the point (160, 266), where red, green and blue should be close to 144, 190 and 109.
    expectNear(140 + 20, 250 + 16, {0x90, 0xbe, 0x6d}, 24, "the assembly station");
    expectNear(560 + 20, 250 + 16, {0x6e, 0x6e, 0x6e}, 40, "the gift station, grey until it opens");
    // With the 2 seconds before the picture, 8.5 seconds have passed since the drop; by then the
    // basket must be fully opaque and listed as finished.
    run(6.5);
    EXPECT_FLOAT_EQ(basket->getComponent<CO2DRenderable>()->getOpacity(), 1.0f);
    EXPECT_EQ(d->finishedProducts, std::vector<KZEntity*>{basket});
    clickOn(basket);
    EXPECT_EQ(d->carriedItems, std::vector<KZEntity*>{basket});
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

TEST_F(WorkStationFloorTest, TheSportFloorsDyeStationDyesAGreenCap) {
    LogCapture log;
    // The dye station's unlock is the test's to give.
    COPlayStage* stage = openDay("Spo", "Rio_Sport", "dyeStation");
    ASSERT_NE(stage, nullptr);
    COPlayStagePrivate* d = stage->priv();
    COItemStationWithShowPoint* station = stationOf(d->stations["dyeStation"][1]);
    ASSERT_NE(station, nullptr);
    ASSERT_EQ(station->getShowPoints().size(), 2u);
    // Two dye products share the one name "cap", which the station reports only once.
    ASSERT_EQ(station->priv()->dyeRecord->products.size(), 2u);
    EXPECT_EQ(station->getProductNames(), std::vector<std::string>{"cap"});

    clickGoods(stage->getGoodsItems("cap", "green").front());
    clickOn(station->owner());
    KZEntity* slot = station->getShowPoints()[0];
    KZEntity* copy = heldBy(slot);
    ASSERT_NE(copy, nullptr);
    // The id is kept because choosing a colour replaces the goods in the slot; the later
    // comparison then needs no access to the old entity.
    const int copyId = copy->id();
    KZEntity* popup = station->priv()->dyeRecord->popups.at(slot);
    ASSERT_TRUE(popup->getComponent<CO2DRenderable>()->getVisible());
    // Blue comes before red in the buttons.
    KZEntity* red = popup->getByKey("2");
    ASSERT_EQ(station->priv()->dyeRecord->buttonColors.at(red), "red");
    // Drawn before a colour is chosen, so the picture shows the popup still open.
    drawTree(1);
    EXPECT_TRUE(
        testimg::saveTestPicture("floor-sport-dye.png", kLayoutWidth, kLayoutHeight, pixels));
    clickOn(red);
    // The slot is read again, since the pointer taken before the click is not the dyed cap.
    KZEntity* dyed = heldBy(slot);
    ASSERT_NE(dyed, nullptr);
    ASSERT_NE(dyed->id(), copyId);
    EXPECT_EQ(dyed->getComponent<COItem>()->getPicName(), "mall1_dept2_goods_red_cap_dye");
    run(5.5);
    EXPECT_FLOAT_EQ(dyed->getComponent<CO2DRenderable>()->getOpacity(), 1.0f);
    EXPECT_EQ(d->finishedProducts, std::vector<KZEntity*>{dyed});
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

} // namespace
