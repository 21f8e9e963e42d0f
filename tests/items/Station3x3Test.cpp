// The 3x3 station, driven through the input system: reels scrolled by their buttons and by
// holding them, the lever making the product of the two middle options, taking it, a restart,
// the hover pad, and a picture of the station.
#include "items/StationTestSupport.h"

#include "items/COItemGoods.h"
#include "play/COCustomerBalloon.h"
#include "scene/COAnimate.h"
#include "ui/CO2DButton.h"

#include <gtest/gtest.h>

#include <map>

namespace items {
namespace {

constexpr const char* k3x3 = "mall1_dept1_station_3x3";

// A reel at (x, y) of the station's body: options "1" red, "2" green, "3" blue, 20 wide.
std::string reel(const std::string& key, int x, int y) {
    using frontend::box;
    using frontend::rgb;
    const std::string options[] = {box("1", -20, 0, 20, 20, rgb(1, 0, 0), "\"COAnimate\": {}"),
                                   box("2", 0, 0, 20, 20, rgb(0, 1, 0), "\"COAnimate\": {}"),
                                   box("3", 20, 0, 20, 20, rgb(0, 0, 1), "\"COAnimate\": {}")};
    return "{\"key\": \"" + key + "\", \"CO2DNode\": {\"pos\": " + frontend::at(x, y) +
           ", \"width\": 20, \"height\": 20}, \"children\": [" + options[0] + ", " + options[1] +
           ", " + options[2] + "]}";
}

std::string reelButton(const std::string& key, const char* side, int x, int y) {
    return "{\"key\": \"" + key + "\", \"CO2DNode\": {\"pos\": " + frontend::at(x, y) +
           "}, \"CO2DAnim\": {\"resourceName\": \"bt_3x3_" + side + "\"}, \"COMouse\": {}}";
}

class Station3x3Test : public StationTest {
public:
    void onChosen(int upper, int lower) { chosen.emplace_back(upper, lower); }
    void onConfirmed() { ++confirmed; }

protected:
    void SetUp() override {
        StationTest::SetUp();
        writePicture(k3x3, 120, 120, 90, 60, 30);
        for (const char* side : {"left", "right"}) {
            for (const char* state : {"", "_Over", "_Hit"}) {
                writePicture(std::string("bt_3x3_") + side + state, 10, 10, 250, 250, 250);
            }
        }
        for (int a = 1; a <= 3; ++a) {
            for (int b = 1; b <= 3; ++b) {
                const std::string name = formatString("mall0_dept0_goods_%d_%d_3x3", a, b);
                writePicture(name, 20, 16, 255, 255, 0);
                writePicture(name + "_tmb", 8, 8, 255, 255, 0);
            }
        }
        using frontend::box;
        using frontend::rgb;
        // Body at the station's corner: reels at x 50, buttons beside them, the lever below,
        // the slot at the bottom.
        writeType("station_3x3",
                  "{\"CO2DNode\": {}, \"children\": [" +
                      box("station", 0, 0, 120, 120, rgb(0.2f, 0.2f, 0.2f)) + ", " +
                      reel("upper", 50, 10) + ", " + reel("lower", 50, 40) + ", " +
                      reelButton("upperLeft", "left", 5, 15) + ", " +
                      reelButton("upperRight", "right", 105, 15) + ", " +
                      reelButton("lowerLeft", "left", 5, 45) + ", " +
                      reelButton("lowerRight", "right", 105, 45) +
                      ", {\"key\": \"lever\", \"CO2DNode\": {\"pos\": " + frontend::at(40, 70) +
                      "}, \"CO2DAnim\": {\"resourceName\": \"btn\"}, \"COMouse\": {}, "
                      "\"CO2DButton\": {\"normalImage\": \"btn\"}, \"children\": [" +
                      frontend::text("text", 0, 0, "GO") + "]}, " +
                      box("showPoint", 40, 95, 40, 20, rgb(0.5f, 0.5f, 0.5f)) + "]}");
        writeType("3x3Timer", "{\"CO2DNode\": {\"width\": 20, \"height\": 20}, "
                              "\"CO2DAnim\": {\"resourceName\": \"timeCountLV01\"}, "
                              "\"COTimer\": {\"interval\": 1}, \"COGraphicTimer\": {}}");
        writeType("onOver3x3Pad",
                  frontend::box("", 0, 0, 30, 30, frontend::rgb(1, 1, 1),
                                "\"children\": [{\"key\": \"result\", \"CO2DNode\": {}, "
                                "\"CO2DAnim\": {}}]"));
    }

    // The station at (100, 50) of the floor.
    COItemStationWithShowPoint* station3x3() {
        KZEntity* station = part(k3x3, 100, 50);
        COItemStationWithShowPoint* working = stationOf(station);
        working->event3x3Chosen.connect(this, &Station3x3Test::onChosen);
        working->event3x3Confirmed.connect(this, &Station3x3Test::onConfirmed);
        r = working->priv()->record3x3.get();
        return working;
    }

    // Option x of a reel, as 0-based columns of its width: -1, 0 or +1.
    std::vector<float> columns(KZEntity* reel) {
        std::vector<float> at;
        for (const char* key : {"1", "2", "3"}) {
            at.push_back(posOf(reel->getByKey(key)).x / 20.0f);
        }
        return at;
    }
    void pressOn(KZEntity* entity) {
        const KZ2DVec at = centre(entity);
        press(static_cast<int>(at.x), static_cast<int>(at.y));
    }
    void releaseOn(KZEntity* entity) {
        const KZ2DVec at = centre(entity);
        release(static_cast<int>(at.x), static_cast<int>(at.y));
    }
    KZEntity* slot(COItemStationWithShowPoint* station) { return slotOf(station, 0); }

    Station3x3Record* r = nullptr;
    std::vector<std::pair<int, int>> chosen;
    int confirmed = 0;
};

TEST_F(Station3x3Test, ButtonsScrollTheirReelOneOptionWrappingAround) {
    struct Case {
        const char* button;
        bool upper;
        int from;
        int to;
        std::vector<float> columns; // options 1, 2, 3 after the scroll from the start layout
    };
    const std::vector<Case> cases = {
        // Left: everything moves a width left, the leftmost comes in from the right.
        {"upperLeft", true, 2, 3, {1, -1, 0}},   {"upperLeft", true, 3, 1, {1, -1, 0}},
        {"lowerRight", false, 1, 3, {0, 1, -1}}, {"lowerRight", false, 2, 1, {0, 1, -1}},
        {"upperRight", true, 2, 1, {0, 1, -1}},  {"lowerLeft", false, 3, 1, {1, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        if (stageEntity) {
            KZEntityPtr gone = stageEntity->removeFromParent();
        }
        chosen.clear();
        open();
        station3x3();
        ASSERT_NE(r, nullptr);
        (c.upper ? r->upperChoice : r->lowerChoice) = c.from;
        const std::map<std::string, KZEntity*> buttons = {{"upperLeft", r->upperLeft},
                                                          {"upperRight", r->upperRight},
                                                          {"lowerLeft", r->lowerLeft},
                                                          {"lowerRight", r->lowerRight}};
        KZEntity* button = buttons.at(c.button);
        ASSERT_NE(button, nullptr);
        KZEntity* reelEntity = c.upper ? r->upper : r->lower;
        KZEntity* other = c.upper ? r->lower : r->upper;
        pressOn(button);
        EXPECT_EQ(shown(button),
                  std::string("bt_3x3_") +
                      (std::string(c.button).find("Left") != std::string::npos ? "left" : "right") +
                      "_Hit");
        releaseOn(button);
        ASSERT_EQ(chosen.size(), 1u);
        EXPECT_EQ(c.upper ? chosen[0].first : chosen[0].second, c.to);
        EXPECT_EQ(c.upper ? chosen[0].second : chosen[0].first, 2) << "the other reel stays";
        steps(6);
        EXPECT_TRUE(c.upper ? r->upperScrolling : r->lowerScrolling);
        steps(10);
        EXPECT_FALSE(c.upper ? r->upperScrolling : r->lowerScrolling);
        EXPECT_EQ(columns(reelEntity), c.columns);
        EXPECT_EQ(columns(other), (std::vector<float>{-1, 0, 1}));
        EXPECT_EQ(chosen.size(), 1u) << "released: no second scroll";
    }
}

TEST_F(Station3x3Test, HoldingAButtonScrollsEveryFifthOfASecondUntilReleased) {
    open();
    COItemStationWithShowPoint* station = station3x3();
    KZEntity* button = r->lowerRight;
    pressOn(button);
    steps(30); // 0.5 s: at the press, after 0.2 s and after 0.4 s
    EXPECT_EQ(chosen.size(), 3u);
    releaseOn(button);
    EXPECT_EQ(shown(button), "bt_3x3_right");
    steps(30);
    ASSERT_EQ(chosen.size(), 3u);
    EXPECT_EQ(chosen.back(), std::make_pair(2, 2)) << "three steps right from 2 come round to 2";
    EXPECT_EQ(columns(r->lower), (std::vector<float>{-1, 0, 1}));
    EXPECT_FALSE(r->held);
    (void)station;
}

TEST_F(Station3x3Test, AHeldButtonRepeatsItsOwnReelAndDirection) {
    open();
    station3x3();
    // Left on the upper reel, then right on it while the first scroll still runs: that press
    // starts nothing, but once the reel stops, holding it scrolls right, not left again.
    pressOn(r->upperLeft);
    releaseOn(r->upperLeft);
    steps(3);
    pressOn(r->upperRight);
    EXPECT_EQ(chosen.size(), 1u);
    steps(14);
    releaseOn(r->upperRight);
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0], std::make_pair(3, 2));
    EXPECT_EQ(chosen[1], std::make_pair(2, 2));
    steps(20);
    EXPECT_EQ(chosen.size(), 2u);
    EXPECT_EQ(columns(r->upper), (std::vector<float>{-1, 0, 1}));

    // Held on the lower reel while the upper one stops: the lower reel keeps its own scroll.
    pressOn(r->upperLeft);
    releaseOn(r->upperLeft);
    steps(3);
    pressOn(r->lowerLeft);
    steps(20);
    releaseOn(r->lowerLeft);
    steps(20);
    ASSERT_EQ(chosen.size(), 5u);
    EXPECT_EQ(chosen[2], std::make_pair(3, 2));
    EXPECT_EQ(chosen[3], std::make_pair(3, 3));
    EXPECT_EQ(chosen[4], std::make_pair(3, 1));
}

TEST_F(Station3x3Test, TheLeverMakesTheChosenGoodsAndIsFreedWhenTheyAreTaken) {
    open();
    COItemStationWithShowPoint* station = station3x3();
    r->upperChoice = 2;
    r->lowerChoice = 3;
    KZEntity* text = r->lever->getByKey("text");
    pressOn(r->lever);
    EXPECT_FALSE(visible(text)) << "hidden while pressed";
    releaseOn(r->lever);
    ASSERT_EQ(confirmed, 1);
    KZEntity* product = heldBy(slot(station));
    ASSERT_NE(product, nullptr);
    COItem* item = product->getComponent<COItem>();
    EXPECT_EQ(item->getPicName(), "mall0_dept0_goods_2_3_3x3");
    EXPECT_EQ(item->getColor(), "2");
    EXPECT_EQ(item->getName(), "3");
    EXPECT_EQ(item->getKind(), ITEM_GOODS_3X3);
    EXPECT_EQ(product->getParent(), stageEntity);
    EXPECT_EQ(product->zOrder(), station->owner()->zOrder() + 1);
    // Centred on the slot (global 140, 145, 40 x 20), standing on its bottom edge.
    EXPECT_EQ(item->getX(), 140 + 10);
    EXPECT_EQ(item->getY(), 145 + 20 - 16);
    EXPECT_FLOAT_EQ(product->getComponent<CO2DRenderable>()->getOpacity(), 0.7f);
    EXPECT_FALSE(product->getComponent<COMouse>()->getPickEnabled());
    EXPECT_FALSE(visible(text));
    CO2DButton* lever = r->lever->getComponent<CO2DButton>();
    EXPECT_FALSE(lever->getEnabled());
    EXPECT_EQ(lever->state, CO2DButton::STATE_DISABLED);
    EXPECT_FALSE(r->lever->getComponent<COMouse>()->getPickEnabled());

    // A second pull while the slot holds goods makes nothing.
    station->on3x3LeverClick(r->lever);
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(heldBy(slot(station)), product);

    seconds(1.1f);
    EXPECT_FLOAT_EQ(product->getComponent<CO2DRenderable>()->getOpacity(), 1.0f);
    EXPECT_TRUE(product->getComponent<COMouse>()->getPickEnabled());

    clickOn(product);
    EXPECT_EQ(d->carriedItems, std::vector<KZEntity*>{product});
    EXPECT_EQ(heldBy(slot(station)), nullptr);
    EXPECT_TRUE(visible(text));
    EXPECT_TRUE(lever->getEnabled());
    EXPECT_TRUE(r->lever->getComponent<COMouse>()->getPickEnabled());

    // Made in play: once served (consumed as the serve does), it is gone from the floor.
    EXPECT_EQ(d->spawnedItems, std::vector<KZEntity*>{product});
    KZEntityPtr watch(product);
    stage->consumeItem(product, false);
    EXPECT_EQ(product->getParent(), nullptr);
    EXPECT_TRUE(d->spawnedItems.empty());
}

TEST_F(Station3x3Test, TheReadyProductGlowsOnlyWhileACustomerWantsIt) {
    for (int wanted : {0, 1}) {
        SCOPED_TRACE(wanted);
        if (stageEntity) {
            KZEntityPtr gone = stageEntity->removeFromParent();
        }
        open();
        COItemStationWithShowPoint* station = station3x3();
        KZEntity* balloon = stageEntity->appendNewChild("");
        d->customerBalloons[1] = balloon;
        // A waiting customer asks for the lever's goods, shown on an icon of the balloon.
        COCustomerBalloon* waiting = balloon->addComponent<COCustomerBalloon>();
        if (wanted == 1) {
            waiting->setRequests({CustomerRequest("2", "2", "2_tmb", ITEM_GOODS_3X3, false)});
            waiting->priv()->productIcons.push_back(balloon->appendNewChild(""));
        }
        clickOn(r->lever);
        KZEntity* product = heldBy(slot(station));
        ASSERT_NE(product, nullptr);
        seconds(1.1f);
        EXPECT_EQ(product->getComponent<COItem>()->priv()->glowPulsing, wanted == 1);
        EXPECT_EQ(product->getComponent<COAnimate>()->animation() != nullptr, wanted == 1)
            << "the bounce";
        d->customerBalloons.clear();
    }
}

TEST_F(Station3x3Test, ARestartEmptiesTheSlotAndPutsBothReelsOnTheirMiddleOption) {
    open();
    COItemStationWithShowPoint* station = station3x3();
    clickOn(r->upperLeft);
    clickOn(r->lever);
    KZEntityPtr product(heldBy(slot(station)));
    ASSERT_NE(product, nullptr);
    steps(3); // the upper reel is still scrolling
    clickOn(r->lowerLeft);
    d->restarting = true;
    station->completeWork();
    d->restarting = false;
    EXPECT_EQ(heldBy(slot(station)), nullptr);
    EXPECT_EQ(product->getParent(), nullptr);
    EXPECT_EQ(timerOf(station, 0)->state, TIMER_FINISHED);
    EXPECT_FALSE(visible(station->priv()->timers[0]));
    EXPECT_TRUE(r->lever->getComponent<CO2DButton>()->getEnabled());
    EXPECT_EQ(r->upperChoice, 2);
    EXPECT_EQ(r->lowerChoice, 2);
    steps(30);
    EXPECT_FALSE(r->upperScrolling);
    EXPECT_FALSE(r->lowerScrolling);
    EXPECT_EQ(columns(r->upper), (std::vector<float>{-1, 0, 1}));
    EXPECT_EQ(columns(r->lower), (std::vector<float>{-1, 0, 1}));
}

TEST_F(Station3x3Test, MissingPictureEntriesGiveNoProductAndNoPadAndAreNotEntered) {
    open();
    COItemStationWithShowPoint* station = station3x3();
    KZEntityPtr pad = station->createResultItem("3", "1");
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->getParent(), nullptr);
    EXPECT_EQ(shown(pad->getByKey("result")), "mall0_dept0_goods_1_3_3x3_tmb");
    EXPECT_EQ(station->createResultItem("3", "1"), pad)
        << "one pad for the goods, asked again";

    r->pictureMap.erase("3");
    r->pictureMap["2"].erase("1");
    captureLog();
    EXPECT_EQ(station->createResultItem("1", "3"), nullptr);
    EXPECT_EQ(station->createResultItem("1", "2"), nullptr);
    r->upperChoice = 3;
    clickOn(r->lever);
    const std::string log = capturedLog();
    EXPECT_EQ(heldBy(slot(station)), nullptr);
    EXPECT_EQ(confirmed, 0);
    EXPECT_TRUE(r->lever->getComponent<CO2DButton>()->getEnabled());
    EXPECT_EQ(r->pictureMap.count("3"), 0u);
    EXPECT_EQ(r->pictureMap["2"].count("1"), 0u);
    EXPECT_NE(log.find("no 3x3 goods"), std::string::npos);
}

TEST_F(Station3x3Test, PictureOfTheStationWithAProductOnItsSlot) {
    // The render system knows the entities from their start.
    KZCO2DRenderSystem::instance();
    open();
    COItemStationWithShowPoint* station = station3x3();
    clickOn(r->upperLeft); // upper middle: option 3, blue
    steps(20);
    clickOn(r->lever);
    render("station3x3");
    // Body at (100, 50): the upper reel's middle window at (150, 60), the lower's at (150, 90).
    expectPixel(160, 70, 0, 0, 255);
    expectPixel(160, 100, 0, 255, 0);
    // Option 2 moved left, option 1 came round to the right.
    expectPixel(140, 70, 0, 255, 0);
    expectPixel(180, 70, 255, 0, 0);
    // The running timer's dial (yellow) over the station's top left.
    expectPixel(130, 52, 250, 250, 0);
    // The product (yellow) at 0.7 over the grey slot: 0.7 * 255 + 0.3 * 128.
    expectPixel(160, 160, 217, 217, 38);
    (void)station;
}

} // namespace
} // namespace items
