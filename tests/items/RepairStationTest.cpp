// The repair station, driven through the input system: the broken item dropped on the station,
// the pad with its glitch picture, the click on the broken spot, the timed repair, and taking the
// item back; the hover pad a waiting customer shows.
#include "items/StationTestSupport.h"

#include "core/KZMath.h"
#include "items/COItemGoods.h"
#include "scene/COAnimate.h"
#include "support/ImageFiles.h"
#include "support/TestEnv.h"
#include "ui/COGraphicTimer.h"

#include <gtest/gtest.h>

namespace items {
namespace {

class RepairStationTest : public StationTest {
public:
    void onStarted(KZEntity* station, KZEntity* item) { started.emplace_back(station, item); }
    void onFinished(KZEntity* station, KZEntity* item) { finished.emplace_back(station, item); }
    void onRepairStarted() { ++repairsStarted; }
    void onUsed() { ++used; }

protected:
    void SetUp() override {
        StationTest::SetUp();
        writePicture(kRepairStation, 80, 40, 60, 120, 200);
        writePicture(kRepairSlot, 30, 30, 120, 120, 120);
        writePicture(kBroken, 20, 20, 200, 100, 0);
        writePicture(std::string(kBroken) + "_tmb", 10, 10, 200, 100, 0);
        writePicture("iconNeedRepair", 8, 8, 250, 0, 0);
        writePicture("repairIconDone", 8, 8, 0, 250, 0);
        writeType("repairTimer", "{\"CO2DNode\": {\"width\": 20, \"height\": 20}, "
                                 "\"CO2DAnim\": {\"resourceName\": \"timeCountLV01\"}, "
                                 "\"COTimer\": {\"interval\": 2}, \"COGraphicTimer\": {}}");
        // The pad's own title comes before what the drop adds to it.
        writeType("padRepair",
                  frontend::box(
                      "", 0, 0, 120, 140, frontend::rgb(0.9f, 0.9f, 0.8f),
                      "\"children\": [" +
                          frontend::box("title", 10, 5, 100, 20, frontend::rgb(0, 0, 0.5f)) + "]"));
        writeType("repairText",
                  "{\"CO2DNode\": {}, \"CO2DPLText\": {\"font\": \"default\", \"text\": \"Fix\"}}");
        writeType("onOverRepairPad",
                  frontend::box("", 0, 0, 60, 30, frontend::rgb(1, 1, 1),
                                "\"children\": [{\"key\": \"item\", \"CO2DNode\": {}, "
                                "\"CO2DAnim\": {}}, {\"key\": \"result\", \"CO2DNode\": {}, "
                                "\"CO2DAnim\": {}}]"));
        writeType("iconNeedRepair", "{\"CO2DNode\": {}, \"CO2DAnim\": "
                                    "{\"resourceName\": \"iconNeedRepair\"}}");
    }

    // The glitch pictures of a variant: the picture, a click target opaque only over a 10 x 10
    // spot at (60, 30), and the mark's ring.
    void writeVariant(int n) {
        const std::string base = formatString("%s_%d_", kBroken, n);
        writePicture(base + "glitch", 100, 60, 240, 240, 240);
        writePicture(base + "circle", 100, 60, 0, 160, 0);
        std::vector<uint8_t> rgba(100 * 60 * 4, 0);
        for (int y = 30; y < 40; ++y) {
            for (int x = 60; x < 70; ++x) {
                uint8_t* p = &rgba[(y * 100 + x) * 4];
                p[0] = 255;
                p[3] = 255;
            }
        }
        writeAsset(base + "click.png", testimg::encodeRgbaPng(100, 60, rgba));
    }

    // The station at (400, 100) with its slot, its timer made as the day's set-up makes it.
    COItemStationWithShowPoint* repairStation() {
        KZEntity* station = part(kRepairStation, 400, 100);
        part(kRepairSlot, 420, 200);
        COItemStationWithShowPoint* working = stationOf(station);
        working->createTimers();
        working->eventWorkStarted.connect(this, &RepairStationTest::onStarted);
        working->eventWorkFinished.connect(this, &RepairStationTest::onFinished);
        working->eventRepairStarted.connect(this, &RepairStationTest::onRepairStarted);
        stage->eventRepairStationUsed.connect(this, &RepairStationTest::onUsed);
        return working;
    }

    // The repair item a customer handed over, with its repair icon, in the hand.
    KZEntity* brokenInHand() {
        EXPECT_EQ(d->repairItems.size(), 1u);
        KZEntity* item = d->repairItems.at(0);
        d->currentRepairItem = item;
        KZEntity* icon = item->appendNewChild("iconNeedRepair");
        item->setKeyToChild("iconRepair", icon);
        goodsOf(item)->restoreToFloor(true);
        EXPECT_TRUE(stage->pickUpItem(item));
        return item;
    }

    KZEntity* pad(COItemStationWithShowPoint* station) {
        return station->priv()->repairRecord->repairPad;
    }
    // The glitch picture the drop added to the pad (after the pad's own children).
    static KZEntity* glitchOf(KZEntity* pad) { return pad->getChildAt(pad->getNumChildren() - 1); }
    static KZEntity* clickTargetOf(KZEntity* pad) { return glitchOf(pad)->getChildAt(0); }
    static float opacityOf(KZEntity* entity) {
        return entity->getComponent<CO2DRenderable>()->getOpacity();
    }

    void dropWithVariants(const std::vector<int>& written, bool tutorial, int expected);

    std::vector<std::pair<KZEntity*, KZEntity*>> started;
    std::vector<std::pair<KZEntity*, KZEntity*>> finished;
    int repairsStarted = 0;
    int used = 0;
};

TEST_F(RepairStationTest, TheBrokenSpotIsClickedAndTheTimerRepairsTheItem) {
    writeVariant(1);
    open();
    d->tutorialPending = true;
    COItemStationWithShowPoint* station = repairStation();
    KZEntity* slot = slotOf(station, 0);
    KZEntity* item = brokenInHand();

    clickOn(station->owner());
    EXPECT_TRUE(d->carriedItems.empty());
    EXPECT_EQ(heldBy(slot), item);
    EXPECT_EQ(goodsOf(item)->priv()->showPoint, slot);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], std::make_pair(station->owner(), item));
    EXPECT_FALSE(visible(item));
    EXPECT_FALSE(item->getComponent<COMouse>()->getPickEnabled());
    // Home on the slot: centred on it, standing on its bottom edge, just above it.
    EXPECT_EQ(item->getComponent<COItem>()->getX(), 420 + 15 - 10);
    EXPECT_EQ(item->getComponent<COItem>()->getY(), 200 + 30 - 20);
    EXPECT_EQ(item->zOrder(), slot->zOrder() + 1);

    // The pad over the floor, showing the tutorial's variant 1 at (13, 40) of the pad.
    KZEntity* shownPad = pad(station);
    ASSERT_NE(shownPad, nullptr);
    KZEntityPtr keepPad(shownPad);
    EXPECT_EQ(shownPad->getParent(), stageEntity);
    EXPECT_EQ(shownPad->zOrder(), 600);
    KZEntity* glitch = glitchOf(shownPad);
    EXPECT_EQ(shown(glitch), std::string(kBroken) + "_1_glitch");
    EXPECT_EQ(posOf(glitch).x, 13.0f);
    EXPECT_EQ(posOf(glitch).y, 40.0f);
    KZEntity* target = clickTargetOf(shownPad);
    EXPECT_EQ(shown(target), std::string(kBroken) + "_1_click");
    KZEntity* mark = target->getChildAt(0);
    EXPECT_EQ(shown(mark), std::string(kBroken) + "_1_circle");
    EXPECT_FLOAT_EQ(opacityOf(mark), 0.0f);

    // Beside the broken spot the click target lets the click through.
    const KZ2DVec at = target->getComponent<CO2DNode>()->getGlobalPos();
    click(static_cast<int>(at.x) + 20, static_cast<int>(at.y) + 10);
    steps(60);
    EXPECT_EQ(pad(station), shownPad);
    EXPECT_FLOAT_EQ(opacityOf(mark), 0.0f);

    // On it the mark fades in over 0.4 s; the pad closes at 0.6 s.
    click(static_cast<int>(at.x) + 65, static_cast<int>(at.y) + 35);
    EXPECT_FALSE(target->getComponent<COMouse>()->getPickEnabled());
    steps(30);
    EXPECT_FLOAT_EQ(opacityOf(mark), 1.0f) << "the pad's own title did not take the fade";
    EXPECT_EQ(pad(station), shownPad);
    EXPECT_FALSE(visible(item)) << "hidden until the pad closes";
    EXPECT_EQ(repairsStarted, 0);
    steps(7);
    EXPECT_EQ(pad(station), nullptr);
    EXPECT_EQ(shownPad->getParent(), nullptr);
    EXPECT_EQ(repairsStarted, 1);
    EXPECT_TRUE(visible(item));
    EXPECT_FALSE(item->getComponent<COMouse>()->getPickEnabled());
    COTimer* timer = timerOf(station, 0);
    EXPECT_EQ(timer->state, TIMER_RUNNING);
    EXPECT_TRUE(finished.empty());

    seconds(2.1f);
    EXPECT_TRUE(goodsOf(item)->priv()->repaired);
    EXPECT_TRUE(item->getComponent<COMouse>()->getPickEnabled());
    EXPECT_EQ(shown(item->getByKey("iconRepair")), "repairIconDone");
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0], std::make_pair(station->owner(), item));
    EXPECT_EQ(used, 1) << "the stage passes the finished repair on";

    // A repaired item is not taken again, even with the slot free.
    clickOn(item);
    ASSERT_EQ(d->carriedItems, std::vector<KZEntity*>{item});
    slot->getComponent<COItemShowPoint>()->clearGoods();
    clickOn(station->owner());
    EXPECT_EQ(d->carriedItems, std::vector<KZEntity*>{item});
    EXPECT_EQ(started.size(), 1u);
}

// Drops the broken item with the generator at a known seed: expected is the glitch variant the
// pad shows, the drawn one when -1, and 0 for no pad, the repair started at once.
void RepairStationTest::dropWithVariants(const std::vector<int>& written, bool tutorial,
                                         int expected) {
    for (int n : written) {
        writeVariant(n);
    }
    open();
    d->tutorialPending = tutorial;
    captureLog();
    COItemStationWithShowPoint* station = repairStation();
    KZEntity* item = brokenInHand();
    gRandomGenerator.seed(77);
    MersenneTwister copy = gRandomGenerator;
    const int drawn = std::abs(static_cast<std::int32_t>(copy.next()) % 4) + 1;
    clickOn(station->owner());
    const std::string log = capturedLog();
    ASSERT_EQ(heldBy(slotOf(station, 0)), item);
    if (expected < 0) {
        expected = drawn;
    }
    if (expected == 0) {
        EXPECT_EQ(pad(station), nullptr);
        EXPECT_TRUE(visible(item));
        EXPECT_EQ(repairsStarted, 1);
        EXPECT_EQ(timerOf(station, 0)->state, TIMER_RUNNING);
        EXPECT_NE(log.find("has no repair pictures"), std::string::npos);
        return;
    }
    ASSERT_NE(pad(station), nullptr);
    EXPECT_EQ(shown(glitchOf(pad(station))), formatString("%s_%d_glitch", kBroken, expected));
    EXPECT_EQ(repairsStarted, 0);
    EXPECT_EQ(unexpectedErrorLines(log), 0);
}

TEST_F(RepairStationTest, TheDrawPicksTheGlitchVariant) {
    dropWithVariants({1, 2, 3, 4}, false, -1);
}

TEST_F(RepairStationTest, AMissingVariantFallsBackToTheFirst) {
    // Seed 77 draws a variant other than 1 (checked here, so the case keeps its meaning).
    MersenneTwister copy;
    copy.seed(77);
    ASSERT_NE(std::abs(static_cast<std::int32_t>(copy.next()) % 4) + 1, 1);
    dropWithVariants({1}, false, 1);
}

TEST_F(RepairStationTest, WithoutGlitchPicturesTheRepairStartsAtOnce) {
    dropWithVariants({}, true, 0);
}

TEST_F(RepairStationTest, TakingTheItemBackEndsTheRepairAtAnyStage) {
    writeVariant(1);
    for (bool marked : {false, true}) {
        SCOPED_TRACE(marked ? "while repairing" : "while the pad is open");
        if (stageEntity) {
            KZEntityPtr gone = stageEntity->removeFromParent();
        }
        finished.clear();
        open();
        d->tutorialPending = true;
        COItemStationWithShowPoint* station = repairStation();
        KZEntity* item = brokenInHand();
        clickOn(station->owner());
        KZEntity* shownPad = pad(station);
        ASSERT_NE(shownPad, nullptr);
        KZEntityPtr keepPad(shownPad);
        if (marked) {
            const KZ2DVec at = clickTargetOf(shownPad)->getComponent<CO2DNode>()->getGlobalPos();
            click(static_cast<int>(at.x) + 65, static_cast<int>(at.y) + 35);
            steps(40);
            ASSERT_EQ(timerOf(station, 0)->state, TIMER_RUNNING);
        }
        KZEntityPtr keep(item);
        stage->removeRepairItem();
        EXPECT_EQ(pad(station), nullptr);
        EXPECT_EQ(shownPad->getParent(), nullptr);
        EXPECT_EQ(heldBy(slotOf(station, 0)), nullptr);
        EXPECT_EQ(timerOf(station, 0)->state, TIMER_FINISHED);
        EXPECT_FALSE(visible(station->priv()->timers[0]));
        EXPECT_TRUE(item->getComponent<COMouse>()->getPickEnabled());
        EXPECT_EQ(d->currentRepairItem, nullptr);
        seconds(3.0f);
        EXPECT_TRUE(finished.empty());
        EXPECT_FALSE(goodsOf(item)->priv()->repaired);
    }
}

// The broken item as the content draws it (a racket with an open frame) takes a press anywhere
// in its box, not only on its painted pixels; a press on its middle picks it up.
TEST_F(RepairStationTest, TheDrawnBrokenItemIsHitAnywhereInItsBox) {
    const std::string drawn = std::string(MERCANTO_BINARY_DIR) + "/bin/assets/floor/Rio/";
    for (const char* look : {"", "_tmb"}) {
        const std::string name = std::string(kBroken) + look + ".png";
        writeAsset(name, testenv::readFile(drawn + name));
    }
    open();
    repairStation();
    ASSERT_EQ(d->repairItems.size(), 1u);
    KZEntity* item = d->repairItems.at(0);
    d->currentRepairItem = item;
    goodsOf(item)->restoreToFloor(true);
    CO2DNode* node = item->getComponent<CO2DNode>();
    ASSERT_GE(node->getWidth(), 80.0f) << "the drawn picture, not the fixture's";
    for (KZEntity* shown : {item, static_cast<KZEntity*>(nullptr)}) {
        // On the floor the item shows its picture; the same test runs on its thumbnail.
        const std::string picture = std::string(kBroken) + (shown ? "" : "_tmb");
        KZEntity* sprite = shown ? item : make("");
        if (!shown) {
            sprite->addComponent<CO2DNode>();
            sprite->addComponent<CO2DAnim>()->setResourceName(picture);
        }
        CO2DNode* box = sprite->getComponent<CO2DNode>();
        int missed = 0, tried = 0;
        for (int y = 0; y < static_cast<int>(box->getHeight()); y += 2) {
            for (int x = 0; x < static_cast<int>(box->getWidth()); x += 2) {
                ++tried;
                missed += !goodsOf(item)->hitTest(sprite, static_cast<float>(x),
                                                  static_cast<float>(y));
            }
        }
        EXPECT_GT(tried, 90) << picture;
        EXPECT_EQ(missed, 0) << picture << ": points of the box a press passes through";
    }
    // With goods in hand, a press on its middle takes it up too.
    KZEntity* apple = goods(kRedApple, 600, 300);
    ASSERT_TRUE(stage->pickUpItem(apple));
    clickOn(item);
    EXPECT_EQ(d->carriedItems, (std::vector<KZEntity*>{apple, item}));
}

TEST_F(RepairStationTest, TheHoverPadIsOfferedOnlyWithAFreeSlotAndARepairItem) {
    writeVariant(1);
    open();
    d->tutorialPending = true;
    COItemStationWithShowPoint* station = repairStation();
    EXPECT_EQ(station->showPendingItem(), nullptr) << "no repair item yet";
    KZEntity* item = brokenInHand();
    KZEntityPtr hover = station->showPendingItem();
    ASSERT_NE(hover, nullptr);
    EXPECT_EQ(hover->getParent(), nullptr);
    EXPECT_EQ(shown(hover->getByKey("item")), std::string(kBroken) + "_tmb");
    EXPECT_EQ(shown(hover->getByKey("result")), std::string(kBroken) + "_tmb");
    clickOn(station->owner());
    ASSERT_EQ(heldBy(slotOf(station, 0)), item);
    EXPECT_EQ(station->showPendingItem(), nullptr) << "the slot is taken";
}

} // namespace
} // namespace items
