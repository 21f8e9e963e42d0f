// The sport department's day on the generated assets: its floor drawn in software and kept as
// test-pictures/floor-sport.png, its restock station bringing the last red balls back, its
// repair and 3x3 stations at work, and for a player who has bought them, the ribbon group tying
// a ribbon to a ball and the sale table showing a cap on sale
// (test-pictures/floor-sport-stations.png); the dye counter closed and open, and with both its
// colour popups open (test-pictures/floor-sport-dye-*.png).
#include "GameTestSupport.h"

#include "base/MRK3Save.h"
#include "items/COItem.h"
#include "items/COItemAddition.h"
#include "items/COItemGoods.h"
#include "items/COItemShowPoint.h"
#include "items/COItemStationWithShowPoint.h"
#include "minigames/COMinigames.h"
#include "play/COCustomerBalloon.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "support/ImageFiles.h"
#include "support/LogCapture.h"
#include "ui/CO2DButton.h"
#include "ui/CO2DPLText.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

class SportFloorTest : public GeneratedAssetsTest {
protected:
    // A player who has bought the sport department and plays its first day.
    // A click on a point the goods' own picture covers (their middle may be see-through).
    void clickOnPicture(KZEntity* item) {
        CO2DNode* node = item->getComponent<CO2DNode>();
        COItemGoods* goods = item->getComponent<COItemGoods>();
        ASSERT_NE(node, nullptr);
        ASSERT_NE(goods, nullptr);
        for (int ly = 0; ly < static_cast<int>(node->getHeight()); ly += 2) {
            for (int lx = 0; lx < static_cast<int>(node->getWidth()); lx += 2) {
                if (goods->hitTest(item, lx, ly)) {
                    const KZ2DVec at = node->localToScreen(KZ2DVec(lx + 1.0f, ly + 1.0f));
                    click(static_cast<int>(at.x), static_cast<int>(at.y));
                    return;
                }
            }
        }
        FAIL() << "no point of the item's picture";
    }
    // `day` is the mall's play count the day is played at.
    COPlayStage* openSportDay(const std::string& player, bool stations = false, int day = 1) {
        newPlayer(player);
        MRK3Save::setNumPlay(day);
        if (stations) {
            MRK3Save::setMallFlag("ribbon", true);
            MRK3Save::setStationUpgrade("ribbon", "Slot", 1);
            MRK3Save::setStationUpgrade("ribbon", "Speed", 1);
            MRK3Save::setStationUpgrade("sale", "Slot", 1);
        }
        MRK3Save::setDepartmentOpen("Rio_Sport", true);
        MRK3Save::setLastStage("Rio_Sport");
        return openFloor();
    }
    // The sport floor opened anew for the player as saved now, past its intro pad.
    COPlayStage* openFloor() {
        while (root()->getNumChildren() > 0) {
            root()->removeChildAt(0);
        }
        run(0.1);
        KZEntity* floor = root()->appendNewChild("Rio_Sport");
        if (!floor) {
            return nullptr;
        }
        run(0.2);
        COPlayStage* stage = floor->getComponent<COPlayStage>();
        KZEntity* pad = stage ? stage->priv()->introPad : nullptr;
        if (pad && pad->getByKey("pad.ok")) {
            clickOn(pad, "pad.ok");
        } else {
            click(640, 612);
        }
        run(3.5);
        return stage;
    }
};

TEST_F(SportFloorTest, TheSportFloorStandsWithItsGoodsLabelsBinAndRestockStation) {
    LogCapture log;
    COPlayStage* stage = openSportDay("Spo");
    ASSERT_NE(stage, nullptr);
    ASSERT_FALSE(globalPause) << "the day is open";
    COPlayStagePrivate* d = stage->priv();
    EXPECT_GT(d->goal, 0) << "priced from the sport goods";
    EXPECT_LT(d->goal, d->master);
    for (const auto& [goods, colour] : std::vector<std::pair<std::string, std::string>>{
             {"ball", "red"}, {"ball", "blue"}, {"racket", "yellow"}, {"cap", "green"}}) {
        EXPECT_EQ(stage->countGoodsOnFloor(goods, colour), 3) << colour << goods;
        EXPECT_NE(d->labelEntries[goods][colour].label, nullptr) << colour << goods;
    }
    // The ribbon counter is not bought yet: its clerk does not stand about the floor.
    EXPECT_EQ(d->stations["ribbon"].size(), 0u);
    EXPECT_EQ(d->npcs.count("ribbon"), 0u);
    for (int i = 0; i < stage->owner()->getNumChildren(); ++i) {
        const COItem* item = stage->owner()->getChildAt(i)->getComponent<COItem>();
        EXPECT_FALSE(item && item->getPicName() == "mall1_dept2_station_ribbon_0_0_1_NPC_L");
    }
    drawTree(1);
    EXPECT_TRUE(testimg::saveTestPicture("floor-sport.png", kLayoutWidth, kLayoutHeight, pixels));
    expectNear(366 + 22, 548 + 12, {0xd6, 0x28, 0x28}, 12, "a red ball");
    expectNear(506 + 22, 548 + 12, {0x1d, 0x4e, 0xd8}, 12, "a blue ball");
    expectNear(786 + 14, 548 + 30, {0x2d, 0x9d, 0x4f}, 12, "a cap");
    expectNear(360 + 20, 580 + 48, {0x4f, 0x88, 0xa9}, 24, "the red balls' basket");
    expectNear(1050 + 45, 540 + 100, {0x2a, 0x9d, 0x8f}, 12, "the bin");
    expectNear(958 + 20, 250 + 20, {0xa8, 0xda, 0xdc}, 16, "the restock station");
    expectNear(402 + 12, 642 + 13, {0xd6, 0x28, 0x28}, 16, "the red balls' label mark");

    // The last red ball taken queues its label; the restocker brings the balls back.
    KZEntity* stationEntity = d->stations["restock"][1];
    COItemStationWithShowPoint* station = stationOf(stationEntity);
    ASSERT_NE(station, nullptr);
    ASSERT_EQ(station->getShowPoints().size(), 3u);
    ASSERT_EQ(station->priv()->staff.size(), 1u);
    for (KZEntity* ball : stage->getGoodsItems("ball", "red")) {
        clickOn(ball);
    }
    ASSERT_EQ(stage->countGoodsOnFloor("ball", "red"), 0);
    KZEntity* slot = station->getShowPoints()[0];
    EXPECT_EQ(slot->getComponent<COItemShowPoint>()->getGoods(),
              d->labelEntries["ball"]["red"].label);
    run(6.5);
    EXPECT_EQ(stage->countGoodsOnFloor("ball", "red"), 3);
    EXPECT_EQ(slot->getComponent<COItemShowPoint>()->getGoods(), nullptr);
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

// The dye counter, unlocked but not yet open, stands grey; open, it shows its paint pots. Either
// way it lies in the columns a 4:3 screen shows, beside the 3x3 station, and its slots with it.
TEST_F(SportFloorTest, TheDyeCounterStandsGreyUntilItOpensInTheVisibleColumns) {
    LogCapture log;
    ASSERT_NE(openSportDay("Dye"), nullptr);
    MRK3Save::setStationUpgrade("dyeStation", "Slot", 1);
    MRK3Save::setStationUpgrade("dyeStation", "Speed", 1);
    const struct {
        bool open;
        Rgb pot;
        const char* what;
    } cases[] = {{false, {0x33, 0x33, 0x33}, "the grey counter's first pot"},
                 {true, {0xd6, 0x28, 0x28}, "the red paint pot"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MRK3Save::setMallFlag("dyeStation", c.open);
        COPlayStage* stage = openFloor();
        ASSERT_NE(stage, nullptr);
        KZEntity* dye = stage->findDyeStation();
        ASSERT_NE(dye, nullptr);
        drawTree(1);
        EXPECT_TRUE(testimg::saveTestPicture(std::string("floor-sport-dye-") +
                                                 (c.open ? "open" : "closed") + ".png",
                                             kLayoutWidth, kLayoutHeight, pixels));
        const NodeRect counter = getNodeRect(dye);
        EXPECT_GE(counter.left, 128);
        EXPECT_LT(counter.right, getNodeRect(stage->priv()->station3x3).left);
        // The first pot's middle, red or grey.
        const Rgb pot = at(counter.left + 37, counter.top + 58);
        if (!c.open) {
            EXPECT_LT(std::abs(pot.r - pot.g) + std::abs(pot.g - pot.b), 12) << c.what;
            continue;
        }
        expectNear(counter.left + 37, counter.top + 58, c.pot, 16, c.what);
        COItemStationWithShowPoint* station = stationOf(dye);
        ASSERT_NE(station, nullptr);
        ASSERT_EQ(station->getShowPoints().size(), 2u);
        for (KZEntity* slot : station->getShowPoints()) {
            const NodeRect place = getNodeRect(slot);
            EXPECT_TRUE(place.left >= 128 && place.right <= 1152) << "a slot";
        }
    }
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

// With goods on both dye slots both colour popups stand open at once: each in the columns a 4:3
// screen shows, clear of the other, of both slots and their goods, of the 3x3 station and of the
// customers' balloons and of the ribbon clerk, its colour buttons drawn whole; a colour pointed at
// shows its example clear of both popups. Kept as test-pictures/floor-sport-dye-both.png and,
// a colour pointed at, floor-sport-dye-example-*.png.
TEST_F(SportFloorTest, BothDyePopupsOpenClearOfEachOtherAndOfTheFloor) {
    LogCapture log;
    // The ribbon table bought too: its clerk stands below the dye counter.
    ASSERT_NE(openSportDay("Dyes", true), nullptr);
    MRK3Save::setStationUpgrade("dyeStation", "Slot", 1);
    MRK3Save::setStationUpgrade("dyeStation", "Speed", 1);
    MRK3Save::setMallFlag("dyeStation", true);
    COPlayStage* stage = openFloor();
    ASSERT_NE(stage, nullptr);
    COPlayStagePrivate* d = stage->priv();
    COItemStationWithShowPoint* dye = stationOf(stage->findDyeStation());
    ASSERT_NE(dye, nullptr);
    ASSERT_EQ(dye->getShowPoints().size(), 2u);
    // A green cap from the shelf for each slot (one taken to the counter leaves the shelf).
    for (KZEntity* slot : dye->getShowPoints()) {
        const std::vector<KZEntity*> caps = stage->getGoodsItems("cap", "green");
        const auto shown = std::find_if(caps.begin(), caps.end(), [](KZEntity* cap) {
            return cap->getComponent<CO2DRenderable>()->getVisible();
        });
        ASSERT_NE(shown, caps.end());
        clickOnPicture(*shown);
        clickOn(dye->owner());
        ASSERT_NE(slot->getComponent<COItemShowPoint>()->getGoods(), nullptr);
    }
    run(0.5);

    struct Box {
        float left, top, right, bottom;
        std::string what;
    };
    auto boxOf = [](KZEntity* e, const std::string& what) {
        CO2DNode* node = e->getComponent<CO2DNode>();
        const KZ2DVec tl = node->localToScreen(KZ2DVec(0.0f, 0.0f));
        const KZ2DVec br = node->localToScreen(KZ2DVec(node->getWidth(), node->getHeight()));
        return Box{tl.x, tl.y, br.x, br.y, what};
    };
    auto text = [](const Box& b) {
        std::ostringstream out;
        out << b.what << " (" << b.left << "," << b.top << ")-(" << b.right << "," << b.bottom
            << ")";
        return out.str();
    };
    auto meet = [](const Box& a, const Box& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    std::vector<Box> popups;
    ASSERT_EQ(d->npcs.count("ribbon"), 1u);
    std::vector<Box> floor = {boxOf(d->station3x3, "the 3x3 station"),
                              boxOf(d->npcs["ribbon"], "the ribbon clerk")};
    for (size_t i = 0; i < 2; ++i) {
        KZEntity* slot = dye->getShowPoints()[i];
        KZEntity* popup = dye->priv()->dyeRecord->popups.at(slot);
        ASSERT_TRUE(popup->getComponent<CO2DRenderable>()->getVisible()) << "popup " << i;
        popups.push_back(boxOf(popup, "popup " + std::to_string(i)));
        floor.push_back(boxOf(slot, "slot " + std::to_string(i)));
        floor.push_back(
            boxOf(slot->getComponent<COItemShowPoint>()->getGoods(), "goods " + std::to_string(i)));
    }
    for (const auto& slot : d->customerBalloons) {
        if (slot.second && slot.second->getComponent<CO2DRenderable>()->getVisible()) {
            floor.push_back(boxOf(slot.second, "a customer's balloon"));
        }
    }
    drawTree(1);
    EXPECT_TRUE(
        testimg::saveTestPicture("floor-sport-dye-both.png", kLayoutWidth, kLayoutHeight, pixels));
    EXPECT_FALSE(meet(popups[0], popups[1])) << text(popups[0]) << " over " << text(popups[1]);
    for (const Box& popup : popups) {
        SCOPED_TRACE(popup.what);
        EXPECT_GE(popup.left, 128.0f);
        EXPECT_LE(popup.right, 1152.0f);
        for (const Box& other : floor) {
            EXPECT_FALSE(meet(popup, other)) << text(popup) << " over " << text(other);
        }
    }
    // Blue comes before red; each button's dot drawn in its colour, nothing over it.
    const struct {
        const char* key;
        Rgb colour;
    } buttons[] = {{"1", {0x3a, 0x86, 0xff}}, {"2", {0xd6, 0x28, 0x28}}};
    for (KZEntity* slot : dye->getShowPoints()) {
        KZEntity* popup = dye->priv()->dyeRecord->popups.at(slot);
        for (const auto& button : buttons) {
            const KZ2DVec middle = centreOf(popup->getByKey(button.key));
            expectNear(int(middle.x), int(middle.y), button.colour, 16,
                       std::string("dye button ") + button.key);
        }
    }

    // A colour pointed at: its popup's example shows the dyed goods, clear of both popups.
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE("popup " + std::to_string(i));
        KZEntity* popup = dye->priv()->dyeRecord->popups.at(dye->getShowPoints()[i]);
        const KZ2DVec over = centreOf(popup->getByKey("2"));
        pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_MOVE, int(over.x), int(over.y), 0);
        run(0.1);
        KZEntity* example = popup->getByKey("example");
        ASSERT_TRUE(example->getComponent<CO2DRenderable>()->getVisible());
        const Box shown = boxOf(example, "the example");
        EXPECT_GE(shown.left, 128.0f);
        for (const Box& open : popups) {
            EXPECT_FALSE(meet(shown, open)) << text(shown) << " over " << text(open);
        }
        drawTree(1);
        EXPECT_TRUE(
            testimg::saveTestPicture("floor-sport-dye-example-" + std::to_string(i) + ".png",
                                     kLayoutWidth, kLayoutHeight, pixels));
        const KZ2DVec middle = centreOf(example);
        expectNear(int(middle.x), int(middle.y), {0xd6, 0x28, 0x28}, 60, "the red cap shown");
    }
    pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_MOVE, 640, 700, 0);
    run(0.1);
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

// A player without them sees neither; one who bought them ties a ribbon and puts a cap on sale.
// The detective asks for goods by their shape, the reverse-colour customer for goods in inverted
// colours: two balloons of the generated content drawn on the sport floor, kept as
// test-pictures/floor-sport-special-requests.png.
TEST_F(SportFloorTest, SpecialCustomersRequestsShowTheGoodsShapeAndInvertedColours) {
    LogCapture log;
    COPlayStage* stage = openSportDay("Holmes");
    ASSERT_NE(stage, nullptr);
    COPlayStagePrivate* d = stage->priv();
    // The day's own balloons out of the picture.
    for (const auto& slot : d->customerBalloons) {
        if (CO2DRenderable* sprite =
                slot.second ? slot.second->getComponent<CO2DRenderable>() : nullptr) {
            sprite->setVisible(false);
        }
    }
    auto balloonOf = [&](const char* type, const char* speciality,
                         std::initializer_list<const char*> goods) {
        KZEntity* entity = stage->owner()->appendNewChild(type);
        COCustomerBalloon* balloon = entity ? entity->getComponent<COCustomerBalloon>() : nullptr;
        if (!balloon) {
            ADD_FAILURE() << "no balloon " << type;
            return std::vector<KZEntity*>{};
        }
        entity->getComponent<CO2DRenderable>()->setOpacity(1.0f);
        entity->getComponent<CO2DRenderable>()->setVisible(true);
        for (const std::string key : goods) {
            const std::string colour = key.substr(0, key.find('_'));
            const std::string name = key.substr(key.find('_') + 1);
            balloon->priv()->requests.emplace_back(name, colour,
                                                   "mall1_dept2_goods_" + key + "_tmb", 1, false);
        }
        balloon->showRequests(3, entity, 10.0f, speciality);
        return balloon->priv()->productIcons;
    };
    const std::vector<KZEntity*> shapes =
        balloonOf("customerBalloon1", "detective", {"red_ball", "yellow_racket", "green_cap"});
    const std::vector<KZEntity*> inverted =
        balloonOf("customerBalloon3", "negative", {"red_ball", "blue_ball"});
    ASSERT_EQ(shapes.size(), 3u);
    ASSERT_EQ(inverted.size(), 2u);
    drawTree(1);
    EXPECT_TRUE(testimg::saveTestPicture("floor-sport-special-requests.png", kLayoutWidth,
                                         kLayoutHeight, pixels));

    // A point of a request's 64 x 64 picture, on the screen.
    auto colourAt = [&](KZEntity* icon, int x, int y) {
        const KZ2DVec p =
            icon->getComponent<CO2DNode>()->localToScreen(KZ2DVec(x + 0.5f, y + 0.5f));
        return at(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    auto dark = [](const Rgb& c) { return c.r + c.g + c.b < 90; };
    // The detective's: each goods dark in its own outline, the pad showing around it (where the
    // thumbnail's white disc was), and no two goods alike.
    std::vector<std::vector<bool>> masks;
    for (KZEntity* icon : shapes) {
        EXPECT_TRUE(dark(colourAt(icon, 32, 30))) << "the goods' middle, dark";
        EXPECT_FALSE(dark(colourAt(icon, 7, 30))) << "beside the goods, no dark disc";
        EXPECT_FALSE(dark(colourAt(icon, 32, 4))) << "above the goods, no dark disc";
        std::vector<bool> mask;
        int darkCount = 0;
        for (int y = 4; y < 48; y += 2) {
            for (int x = 4; x < 60; x += 2) {
                mask.push_back(dark(colourAt(icon, x, y)));
                darkCount += mask.back();
            }
        }
        EXPECT_GT(darkCount, 60) << "a silhouette, not a speck";
        masks.push_back(mask);
    }
    for (size_t a = 0; a < masks.size(); ++a) {
        for (size_t b = a + 1; b < masks.size(); ++b) {
            int differ = 0;
            for (size_t i = 0; i < masks[a].size(); ++i) {
                differ += masks[a][i] != masks[b][i];
            }
            EXPECT_GT(differ, 40) << "goods " << a << " and " << b << " look alike";
        }
    }
    // The reverse-colour customer's: red turned cyan, blue turned amber.
    const struct {
        Rgb want;
        const char* what;
    } turned[] = {{{255 - 0xd6, 255 - 0x28, 255 - 0x28}, "the red ball, inverted"},
                  {{255 - 0x1d, 255 - 0x4e, 255 - 0xd8}, "the blue ball, inverted"}};
    for (size_t i = 0; i < inverted.size(); ++i) {
        const Rgb got = colourAt(inverted[i], 32, 30);
        EXPECT_NEAR(got.r, turned[i].want.r, 24) << turned[i].what;
        EXPECT_NEAR(got.g, turned[i].want.g, 24) << turned[i].what;
        EXPECT_NEAR(got.b, turned[i].want.b, 24) << turned[i].what;
    }
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

// Requests for ribboned balls: each bow is tied on its request's pad, inside the balloon, not
// above its corner on the wall, and two bows on one pad lie one under the other; a ball on sale
// wears its tag on its pad.
TEST_F(SportFloorTest, ARibbonedRequestShowsItsBowOnItsPad) {
    LogCapture log;
    COPlayStage* stage = openSportDay("Bow");
    ASSERT_NE(stage, nullptr);
    for (const auto& slot : stage->priv()->customerBalloons) {
        if (CO2DRenderable* sprite =
                slot.second ? slot.second->getComponent<CO2DRenderable>() : nullptr) {
            sprite->setVisible(false);
        }
    }
    KZEntity* entity = stage->owner()->appendNewChild("customerBalloon1");
    ASSERT_NE(entity, nullptr);
    COCustomerBalloon* balloon = entity->getComponent<COCustomerBalloon>();
    ASSERT_NE(balloon, nullptr);
    entity->getComponent<CO2DRenderable>()->setOpacity(1.0f);
    entity->getComponent<CO2DRenderable>()->setVisible(true);
    balloon->priv()->requests.emplace_back("ball", "blue", "mall1_dept2_goods_blue_ball_tmb", 1,
                                           false);
    balloon->priv()->requests.back().pieces = {"ribbon_red"};
    // A ball on sale with two ribbons: its bows one under the other, its sale tag on its pad.
    balloon->priv()->requests.emplace_back("ball", "red", "mall1_dept2_goods_red_ball_tmb", 1,
                                           true);
    balloon->priv()->requests.back().pieces = {"ribbon_red", "ribbon_blue"};
    balloon->showRequests(3, entity, 10.0f, "");
    ASSERT_EQ(balloon->priv()->pieceIcons.size(), 3u);
    ASSERT_EQ(balloon->priv()->pads.size(), 2u);
    ASSERT_NE(balloon->priv()->saleIcon, nullptr);
    drawTree(1);
    EXPECT_TRUE(testimg::saveTestPicture("floor-sport-ribbon-request.png", kLayoutWidth,
                                         kLayoutHeight, pixels));

    auto screenBox = [](KZEntity* e, KZ2DVec& topLeft, KZ2DVec& bottomRight) {
        CO2DNode* node = e->getComponent<CO2DNode>();
        topLeft = node->localToScreen(KZ2DVec(0.0f, 0.0f));
        bottomRight = node->localToScreen(KZ2DVec(node->getWidth(), node->getHeight()));
    };
    KZ2DVec bowTl, bowBr, padTl, padBr;
    screenBox(balloon->priv()->pieceIcons[0], bowTl, bowBr);
    screenBox(balloon->priv()->pads[0], padTl, padBr);
    EXPECT_GE(bowTl.x, padTl.x);
    EXPECT_GE(bowTl.y, padTl.y);
    EXPECT_LE(bowBr.x, padBr.x);
    EXPECT_LE(bowBr.y, padBr.y);
    // Drawn there: the bow's red knot in the middle of its 30 x 20 picture, on the pad.
    const Rgb knot = at(static_cast<int>(bowTl.x) + 15, static_cast<int>(bowTl.y) + 10);
    EXPECT_NEAR(knot.r, 0xe6, 24);
    EXPECT_NEAR(knot.g, 0x39, 24);
    EXPECT_NEAR(knot.b, 0x46, 24);

    // The second pad: each bow on the pad in its own place, drawn in its own colour, and the
    // sale tag on the pad's top edge, not above it on the wall.
    screenBox(balloon->priv()->pads[1], padTl, padBr);
    const struct {
        Rgb colour;
        const char* what;
    } bows[] = {{{0xe6, 0x39, 0x46}, "the red bow"}, {{0x1d, 0x4e, 0xd8}, "the blue bow"}};
    KZ2DVec above;
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(bows[i].what);
        screenBox(balloon->priv()->pieceIcons[1 + i], bowTl, bowBr);
        EXPECT_GE(bowTl.x, padTl.x);
        EXPECT_GE(bowTl.y, padTl.y);
        EXPECT_LE(bowBr.x, padBr.x);
        EXPECT_LE(bowBr.y, padBr.y);
        if (i > 0) {
            EXPECT_GE(bowTl.y, above.y) << "the bows lie on one spot";
        }
        above = bowBr;
        const Rgb got = at(static_cast<int>(bowTl.x) + 15, static_cast<int>(bowTl.y) + 10);
        EXPECT_NEAR(got.r, bows[i].colour.r, 24);
        EXPECT_NEAR(got.g, bows[i].colour.g, 24);
        EXPECT_NEAR(got.b, bows[i].colour.b, 24);
    }
    KZ2DVec tagTl, tagBr;
    screenBox(balloon->priv()->saleIcon, tagTl, tagBr);
    EXPECT_GE(tagTl.y, padTl.y) << "the sale tag stands above its pad";
    EXPECT_LE(tagBr.y, padBr.y);
    EXPECT_LT(tagTl.x, padBr.x);
    EXPECT_GE(tagTl.x, bowBr.x) << "the sale tag covers a bow";
    // Above its white letters.
    const Rgb tag = at(static_cast<int>(tagTl.x) + 17, static_cast<int>(tagTl.y) + 2);
    EXPECT_NEAR(tag.r, 0xe6, 24) << "the sale tag's red";
    EXPECT_NEAR(tag.g, 0x39, 24) << "the sale tag's red";
    EXPECT_NEAR(tag.b, 0x46, 24) << "the sale tag's red";
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

TEST_F(SportFloorTest, TheRibbonGroupAndTheSaleTableWorkForAPlayerWhoBoughtThem) {
    LogCapture log;
    COPlayStage* stage = openSportDay("Rib", true);
    ASSERT_NE(stage, nullptr);
    COPlayStagePrivate* d = stage->priv();
    COItemStationWithShowPoint* group = stationOf(d->stations["ribbon"][1]);
    COItemStationWithShowPoint* sale = stationOf(d->saleStation);
    ASSERT_NE(group, nullptr);
    ASSERT_NE(sale, nullptr);
    ASSERT_EQ(group->getShowPoints().size(), 4u);
    ASSERT_EQ(sale->getShowPoints().size(), 3u);
    ASSERT_EQ(group->priv()->staff.size(), 1u) << "the ribbon clerk works at home";
    EXPECT_NE(std::find(d->offeredAddOns.begin(), d->offeredAddOns.end(), "ribbon_red"),
              d->offeredAddOns.end());

    // A red ball to the red spool, a cap to the sale table.
    clickOn(stage->getGoodsItems("ball", "red")[0]);
    ASSERT_EQ(d->carriedItems.size(), 1u);
    KZEntity* ball = d->carriedItems[0];
    KZEntity* redSpool = (*group->priv()->groupSlots)["red"];
    clickOn(redSpool);
    EXPECT_TRUE(d->carriedItems.empty());
    KZEntity* slot = group->getShowPoints()[0];
    ASSERT_EQ(slot->getComponent<COItemShowPoint>()->getGoods(), ball);
    clickOn(stage->getGoodsItems("cap", "green")[0]);
    clickOn(d->saleStation);
    KZEntity* onSale = sale->getShowPoints()[0]->getComponent<COItemShowPoint>()->getGoods();
    ASSERT_NE(onSale, nullptr);
    EXPECT_TRUE(onSale->getComponent<COItemGoods>()->priv()->onSale);
    EXPECT_EQ(stage->countGoodsOnFloor("cap", "green"), 2);
    run(1.0);
    drawTree(1);
    EXPECT_TRUE(
        testimg::saveTestPicture("floor-sport-stations.png", kLayoutWidth, kLayoutHeight, pixels));
    expectNear(130 + 112, 470 + 104, {0x9f, 0x82, 0xc1}, 30, "the ribbon table");
    expectNear(576 + 190, 300 + 80, {0xf5, 0xa6, 0x63}, 30, "the sale table");
    // The sale icon over the cap's thumbnail on the first sale slot.
    const KZ2DVec icon = onSale->getComponent<COItemGoods>()
                             ->priv()
                             ->saleIcon->getComponent<CO2DNode>()
                             ->getGlobalPos();
    EXPECT_GT(icon.y, 250.0f);
    run(4.0);
    COItemAddition* ribbons = ball->getComponent<COItemAddition>();
    ASSERT_NE(ribbons, nullptr);
    EXPECT_EQ(ribbons->getAdditions(), std::vector<std::string>{"ribbon_red"});
    drawTree(1);
    EXPECT_TRUE(
        testimg::saveTestPicture("floor-sport-ribbon.png", kLayoutWidth, kLayoutHeight, pixels));
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

} // namespace

namespace {

// The sport floor's 3x3 station makes the goods of its middle options, and its repair station
// mends the broken item a customer handed over, both through clicks on the generated assets.
TEST_F(SportFloorTest, TheSportFloorsRepairAnd3x3StationsWork) {
    LogCapture log;
    COPlayStage* stage = openSportDay("Fix");
    ASSERT_NE(stage, nullptr);
    COPlayStagePrivate* d = stage->priv();

    COItemStationWithShowPoint* picker = stationOf(d->station3x3);
    ASSERT_NE(picker, nullptr);
    Station3x3Record* r = picker->priv()->record3x3.get();
    ASSERT_NE(r, nullptr);
    clickOn(r->upperLeft);
    run(0.3);
    EXPECT_EQ(r->upperChoice, 3);
    clickOn(r->lever);
    KZEntity* slot = picker->getShowPoints().at(0);
    KZEntity* product = slot->getComponent<COItemShowPoint>()->getGoods();
    ASSERT_NE(product, nullptr);
    EXPECT_EQ(product->getComponent<COItem>()->getPicName(), "mall0_dept0_goods_3_2_3x3");
    run(4.5);
    EXPECT_FLOAT_EQ(product->getComponent<CO2DRenderable>()->getOpacity(), 1.0f);
    clickOn(product);
    EXPECT_EQ(slot->getComponent<COItemShowPoint>()->getGoods(), nullptr);
    EXPECT_TRUE(r->lever->getComponent<CO2DButton>()->getEnabled());
    stage->putDownItem(product, false);

    COItemStationWithShowPoint* repair = stationOf(d->repairStation);
    ASSERT_NE(repair, nullptr);
    ASSERT_FALSE(d->repairItems.empty());
    stage->pickRepairRequest();
    KZEntity* item = d->currentRepairItem;
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(stage->pickUpItem(item));
    clickOn(repair->owner());
    KZEntity* pad = repair->priv()->repairRecord->repairPad;
    ASSERT_NE(pad, nullptr);
    // The glitch picture is the pad's last child; its variant's broken spot, as drawn.
    KZEntity* glitch = pad->getChildAt(pad->getNumChildren() - 1);
    const std::string picture = glitch->getComponent<CO2DAnim>()->getResourceName();
    const int variant = picture[picture.size() - std::string("_glitch").size() - 1] - '0';
    const int spots[][2] = {{40, 30}, {110, 35}, {60, 80}, {95, 70}};
    ASSERT_TRUE(variant >= 1 && variant <= 4) << picture;
    const KZ2DVec at = glitch->getComponent<CO2DNode>()->getGlobalPos();
    click(static_cast<int>(at.x) + spots[variant - 1][0],
          static_cast<int>(at.y) + spots[variant - 1][1]);
    run(0.8);
    EXPECT_EQ(repair->priv()->repairRecord->repairPad, nullptr);
    run(5.5);
    EXPECT_TRUE(item->getComponent<COItemGoods>()->priv()->repaired);
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

} // namespace

namespace {

// The price shown on a balloon's first request pad ("$150"), or "" when there is none.
std::string firstPriceOf(KZEntity* balloon) {
    for (int i = 0; balloon && i < balloon->getNumChildren(); ++i) {
        KZEntity* icon = balloon->getChildAt(i);
        if (icon->entityTypeName() != "emptyRequest" || icon->getNumChildren() == 0) {
            continue;
        }
        CO2DPLText* text = icon->getChildAt(0)->getComponent<CO2DPLText>();
        return text ? text->getText() : "";
    }
    return "";
}

// On the day that unlocks her, the repairing customer is the sport floor's first customer: she
// brings the broken item priced from the repair table, the repair station mends it through
// clicks, and she pays for it. Her portrait is drawn in test-pictures/floor-sport-repair.png.
TEST_F(SportFloorTest, TheRepairingCustomerBringsABrokenItemAndPaysForItsRepair) {
    LogCapture log;
    COPlayStage* stage = openSportDay("Tess", false, 2);
    ASSERT_NE(stage, nullptr);
    COPlayStagePrivate* d = stage->priv();
    EXPECT_TRUE(MRK3Save::isCustomerUnlocked("repairGirl"));
    KZEntity* her = nullptr;
    for (int i = 0; i < 600 && !her; ++i) {
        frame(1.0 / 60.0);
        for (const auto& slot : d->customerBalloons) {
            COCustomerBalloon* balloon =
                slot.second ? slot.second->getComponent<COCustomerBalloon>() : nullptr;
            if (balloon && balloon->priv()->speciality == "repairGirl") {
                her = slot.second;
            }
        }
    }
    ASSERT_NE(her, nullptr) << "she comes first on her day";
    ASSERT_NE(d->currentRepairItem, nullptr);
    run(1.0);
    EXPECT_EQ(firstPriceOf(her), "$150");
    drawTree(1);
    EXPECT_TRUE(
        testimg::saveTestPicture("floor-sport-repair.png", kLayoutWidth, kLayoutHeight, pixels));

    // Her item taken to the repair station, the broken spot clicked, the item mended and
    // handed back.
    KZEntity* item = d->currentRepairItem;
    clickOnPicture(item);
    ASSERT_EQ(d->carriedItems.size(), 1u);
    COItemStationWithShowPoint* repair = stationOf(d->repairStation);
    clickOn(repair->owner());
    KZEntity* pad = repair->priv()->repairRecord->repairPad;
    ASSERT_NE(pad, nullptr);
    KZEntity* glitch = pad->getChildAt(pad->getNumChildren() - 1);
    const std::string picture = glitch->getComponent<CO2DAnim>()->getResourceName();
    const int variant = picture[picture.size() - std::string("_glitch").size() - 1] - '0';
    const int spots[][2] = {{40, 30}, {110, 35}, {60, 80}, {95, 70}};
    ASSERT_TRUE(variant >= 1 && variant <= 4) << picture;
    const KZ2DVec at = glitch->getComponent<CO2DNode>()->getGlobalPos();
    click(static_cast<int>(at.x) + spots[variant - 1][0],
          static_cast<int>(at.y) + spots[variant - 1][1]);
    run(6.5);
    ASSERT_TRUE(item->getComponent<COItemGoods>()->priv()->repaired);
    const int before = d->takings;
    clickOnPicture(item);
    clickOn(her);
    run(2.0);
    EXPECT_GE(d->takings - before, 12) << "the repair is paid at its price";
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

} // namespace
