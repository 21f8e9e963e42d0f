// The second chapter: from the map after the first day, the sports department bought with the
// stars earned, its first day played with its repairing customer, the 3x3 station and staff
// dragged to another station, the goal missed and the day restarted from its summary, played
// again to its close; then the fruit floor's next day with its new treats, the assembly and
// gift stations (a finished basket put back through its crate onto its slot) and the gift
// wrapper helping at the assembly station, and back to the map.
#include "WholeGameSupport.h"

#include "base/COPadKeys.h"
#include "base/MRK3Save.h"
#include "files/PLProfileSystem.h"
#include "items/COItemAddition.h"
#include "items/COItemShowPoint.h"
#include "items/COItemStation.h"
#include "items/COItemStationWithShowPoint.h"
#include "items/CONpc.h"
#include "map/COMap.h"
#include "map/COMapPrivate.h"
#include "map/COSummary.h"
#include "map/COUpgradeStage.h"
#include "map/COUpgradeStagePrivate.h"
#include "minigames/COMinigames.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "tutorial/COTutorial.h"
#include "ui/CO2DButton.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

} // namespace

// ---- helpers of this chapter

KZEntity* WholeGameTest::findKeyed(KZEntity* from, const std::string& key) {
    for (int i = 0; from && i < from->getNumChildren(); ++i) {
        KZEntity* child = from->getChildAt(i);
        if (from->getChildKey(child) == key) {
            return child;
        }
        if (KZEntity* found = findKeyed(child, key)) {
            return found;
        }
    }
    return nullptr;
}

bool WholeGameTest::shownNow(KZEntity* entity) {
    CO2DRenderable* renderable = entity ? entity->getComponent<CO2DRenderable>() : nullptr;
    return renderable && renderable->getVisible();
}

void WholeGameTest::clickThroughMapTutorials(KZEntity* map) {
    for (int i = 0; i < 12; ++i) {
        run(0.3);
        COMapPrivate* m = mapState(map);
        if (!m || !m->tutorialEntity) {
            return;
        }
        click(640, 720);
    }
    COMapPrivate* m = mapState(map);
    ADD_FAILURE() << "the map tutorial " << (m ? m->tutorialName : "") << " would not end";
}

KZEntity* WholeGameTest::openDayFromMap(KZEntity* map, const std::string& department) {
    clickOn(map, department);
    run(0.3);
    return openFloorBehindIntro(department);
}

KZEntity* WholeGameTest::openFloorBehindIntro(const std::string& department) {
    KZEntity* floor = screenOfType(department);
    if (!floor) {
        ADD_FAILURE() << department << " did not open";
        return nullptr;
    }
    COPlayStagePrivate* d = shop(floor);
    for (int i = 0; i < 120 && d && !d->introPad; ++i) {
        frame(1.0 / 60.0);
    }
    if (!d || !d->introPad) {
        ADD_FAILURE() << department << " shows no intro pad";
        return nullptr;
    }
    run(0.3);
    clickOn(d->introPad, "pad.ok");
    untilUnpaused();
    run(0.5);
    answerIntroductions(d, department);
    return floor;
}

void WholeGameTest::answerIntroductions(COPlayStagePrivate* d, const std::string& department) {
    // A station's introduction waits for the player's answer: its OK where it has one.
    for (int i = 0; i < 10 && d->tutorial; ++i) {
        KZEntity* balloon = findType(d->tutorial, "smallTutorialBalloon");
        balloon = balloon ? balloon : findType(d->tutorial, "bigTutorialBalloon");
        KZEntity* ok = balloon ? balloon->getByKey("ok") : nullptr;
        if (ok && shownNow(ok)) {
            if (screensSeen.insert("station-intro").second) {
                checkScreen("station-intro", {department, "tutorial"});
            }
            clickOn(ok);
        } else {
            click(640, 720);
        }
        run(0.3);
    }
    // The opening banner after the last one.
    untilUnpaused();
}

KZEntity* WholeGameTest::balloonWith(COPlayStagePrivate* d, const std::string& speciality) {
    for (const auto& slot : d->customerBalloons) {
        COCustomerBalloon* balloon =
            slot.second ? slot.second->getComponent<COCustomerBalloon>() : nullptr;
        if (balloon && balloon->hasCustomer() && balloon->priv()->state == 0 &&
            balloon->priv()->speciality == speciality) {
            return slot.second;
        }
    }
    return nullptr;
}

KZEntity* WholeGameTest::binOf(KZEntity* floor) {
    for (int i = 0; floor && i < floor->getNumChildren(); ++i) {
        KZEntity* child = floor->getChildAt(i);
        COItem* item = child->getComponent<COItem>();
        if (item && item->getKind() == ITEM_BIN) {
            return child;
        }
    }
    return nullptr;
}

void WholeGameTest::emptyHand(KZEntity* floor) {
    COPlayStagePrivate* d = shop(floor);
    KZEntity* bin = binOf(floor);
    ASSERT_NE(bin, nullptr);
    for (int i = 0; i < 10 && !d->carriedItems.empty(); ++i) {
        clickItem(bin);
        run(0.1);
    }
    EXPECT_TRUE(d->carriedItems.empty());
}

bool WholeGameTest::repairFor(KZEntity* floor, KZEntity* balloon) {
    COPlayStagePrivate* d = shop(floor);
    KZEntity* item = d->currentRepairItem;
    COItemStationWithShowPoint* repair = stationOf(d->repairStation);
    if (!item || !repair) {
        ADD_FAILURE() << "no repair item or station";
        return false;
    }
    clickItem(item);
    run(0.1);
    if (d->carriedItems.size() != 1) {
        ADD_FAILURE() << "her broken item was not taken";
        return false;
    }
    clickOn(repair->owner());
    run(0.2);
    KZEntity* pad = repair->priv()->repairRecord->repairPad;
    if (!pad) {
        ADD_FAILURE() << "the repair pad did not open";
        return false;
    }
    checkScreen("sport-repair-pad", {"padRepair", "repairText"});
    // The glitch variant's broken spot, as the pictures draw it.
    KZEntity* glitch = pad->getChildAt(pad->getNumChildren() - 1);
    const std::string picture = glitch->getComponent<CO2DAnim>()->getResourceName();
    const int variant = picture[picture.size() - std::string("_glitch").size() - 1] - '0';
    const int spots[][2] = {{40, 30}, {110, 35}, {60, 80}, {95, 70}};
    if (variant < 1 || variant > 4) {
        ADD_FAILURE() << picture;
        return false;
    }
    const KZ2DVec at = glitch->getComponent<CO2DNode>()->getGlobalPos();
    // The pad's paper around the picture.
    expectNear(static_cast<int>(at.x) - 6, static_cast<int>(at.y) + 60, {0xfd, 0xf6, 0xe3}, 40,
               "the repair pad");
    click(static_cast<int>(at.x) + spots[variant - 1][0],
          static_cast<int>(at.y) + spots[variant - 1][1]);
    COItemGoods* goods = item->getComponent<COItemGoods>();
    for (int i = 0; i < 40 && !goods->priv()->repaired; ++i) {
        run(0.25);
    }
    if (!goods->priv()->repaired) {
        ADD_FAILURE() << "the repair did not end";
        return false;
    }
    checkScreen("sport-repaired", {"iconNeedRepair"});
    KZEntity* icon = item->getByKey("iconRepair");
    EXPECT_EQ(icon ? icon->getComponent<CO2DAnim>()->getResourceName() : "", "repairIconDone");
    clickItem(item);
    run(0.1);
    clickOn(balloon);
    run(0.6);
    COCustomerBalloonPrivate* b = balloon->getComponent<COCustomerBalloon>()->priv();
    return !b->requests.empty() && b->requests[0].fulfilled;
}

KZEntity* WholeGameTest::make3x3(KZEntity* floor) {
    COPlayStagePrivate* d = shop(floor);
    COItemStationWithShowPoint* picker = stationOf(d->station3x3);
    if (!picker || !picker->priv()->record3x3) {
        ADD_FAILURE() << "no 3x3 station";
        return nullptr;
    }
    Station3x3Record* r = picker->priv()->record3x3.get();
    clickOn(r->upperLeft);
    run(0.3);
    clickOn(r->lowerRight);
    run(0.3);
    clickOn(r->lever);
    run(0.2);
    KZEntity* slot = picker->getShowPoints().at(0);
    KZEntity* product = slot->getComponent<COItemShowPoint>()->getGoods();
    if (!product) {
        ADD_FAILURE() << "the lever made nothing";
        return nullptr;
    }
    checkScreen("sport-3x3-working", {"station_3x3", "3x3Timer"});
    run(4.5);
    clickItem(product);
    run(0.1);
    EXPECT_EQ(slot->getComponent<COItemShowPoint>()->getGoods(), nullptr);
    return product;
}

void WholeGameTest::serveUntilClosed(KZEntity* floor, double seconds) {
    COPlayStagePrivate* d = shop(floor);
    for (int i = 0; i < static_cast<int>(seconds * 4) && !d->departmentClosed; ++i) {
        if (KZEntity* balloon = servableCustomer(d)) {
            if (!serve(d, balloon, Pace{})) {
                emptyHand(floor);
            }
        } else {
            run(0.25);
        }
    }
}

KZEntity* WholeGameTest::closeDay(KZEntity* floor, bool serving) {
    COPlayStagePrivate* d = shop(floor);
    if (serving) {
        serveUntilClosed(floor, 400.0);
    }
    for (int i = 0; i < 400 * 4 && !d->departmentClosed; ++i) {
        run(0.25);
    }
    if (!d->departmentClosed) {
        ADD_FAILURE() << "the day would not close";
        return nullptr;
    }
    KZEntity* closeShop = findKeyed(floor, "closeShop");
    for (int i = 0; i < 40 && !shownNow(closeShop); ++i) {
        run(0.25);
    }
    // Customers still at the counter are served or leave before the button shows.
    if (!shownNow(closeShop)) {
        ADD_FAILURE() << "no close-shop button";
        return nullptr;
    }
    // The button takes its click once the last customer's bill is in.
    for (int tries = 0; tries < 20; ++tries) {
        if (shownNow(closeShop)) {
            clickOn(closeShop);
        }
        run(0.5);
        for (const char* type : {"summaryScreen", "summaryScreenNoItem", "summaryScreenFail"}) {
            if (KZEntity* summary = screenOfType(type)) {
                return summary;
            }
        }
    }
    std::string types;
    for (int i = 0; i < root()->getNumChildren(); ++i) {
        types += root()->getChildAt(i)->entityTypeName() + " ";
    }
    ADD_FAILURE() << "no summary; the root holds " << types << "; carried "
                  << d->carriedItems.size() << ", paused " << d->pauseCount;
    return nullptr;
}

KZEntity* WholeGameTest::dayToMap(KZEntity* floor) {
    KZEntity* summary = closeDay(floor, true);
    KZEntity* map = summary ? summaryToMap(summary) : nullptr;
    if (map) {
        clickThroughMapTutorials(map);
    }
    return map;
}

KZEntity* WholeGameTest::summaryToMap(KZEntity* summary) {
    const KZEntityPtr hold = summary->selfRef();
    run(2.5);
    COSummary* pad = summary->getComponent<COSummary>();
    for (int step = 1; step <= 4 && pad->getTutorial(); ++step) {
        KZEntity* ok = pad->getTutorial()->getByKey("pad" + std::to_string(step) + ".ok");
        if (ok) {
            clickOn(ok);
        }
        run(1.1);
    }
    KZEntity* next = summary->getByKey("pad.nextButton");
    for (int i = 0; i < 40 && !shownNow(next); ++i) {
        run(0.25);
    }
    if (!shownNow(next)) {
        ADD_FAILURE() << "no Next";
        return nullptr;
    }
    clickOn(next);
    run(0.5);
    if (KZEntity* minigame = pad->getMinigame()) {
        // Left at once for the map: its exit asks first.
        COMinigames* game = minigame->getComponent<COMinigames>();
        if (game && game->getIntroPad()) {
            clickOn(game->getIntroPad(), "pad.play");
            run(0.3);
        }
        if (KZEntity* guide = childOfType(minigame, "minigameGuide")) {
            clickOn(guide, "pad.play");
            run(0.3);
        }
        if (game && game->getConsole()) {
            clickOn(game->getConsole(), "map");
            run(0.3);
        }
        if (KZEntity* confirm = childOfType(minigame, "minigameExitConfirm")) {
            clickOn(confirm, "pad.ok");
            run(0.5);
        }
    }
    KZEntity* map = waitForScreen("Rio_Map", 3.0);
    if (!map) {
        ADD_FAILURE() << "the map did not come back";
    }
    return map;
}

bool WholeGameTest::takeProduct(KZEntity* floor, KZEntity* station, double seconds) {
    COPlayStagePrivate* d = shop(floor);
    COItemStationWithShowPoint* working = stationOf(station);
    if (!working) {
        return false;
    }
    for (int i = 0; i < static_cast<int>(seconds * 4); ++i) {
        for (KZEntity* slot : working->getShowPoints()) {
            KZEntity* product = slot->getComponent<COItemShowPoint>()->getGoods();
            CO2DRenderable* look = product ? product->getComponent<CO2DRenderable>() : nullptr;
            if (!look || look->getOpacity() < 1.0f || !d->carriedItems.empty()) {
                continue;
            }
            clickItem(product);
            run(0.1);
            if (d->carriedItems.size() != 1) {
                continue;
            }
            // A customer who asks for it gets it; otherwise it goes to the bin.
            COItem* made = product->getComponent<COItem>();
            for (const auto& entry : d->customerBalloons) {
                COCustomerBalloon* balloon =
                    entry.second ? entry.second->getComponent<COCustomerBalloon>() : nullptr;
                if (!balloon || !balloon->hasCustomer() || balloon->priv()->state != 0) {
                    continue;
                }
                for (const CustomerRequest& request : balloon->priv()->requests) {
                    if (!request.fulfilled && request.goodsName == made->getName() &&
                        request.color == made->getColor()) {
                        clickOn(entry.second);
                        run(0.5);
                        break;
                    }
                }
                if (d->carriedItems.empty()) {
                    break;
                }
            }
            emptyHand(floor);
            return true;
        }
        run(0.25);
    }
    return false;
}

// The finished basket taken off its slot and put back through the red apples' crate (its first
// part's): on its slot again, drawn over the slot's card as when it was made.
void WholeGameTest::putBackBasket(KZEntity* floor, KZEntity* assembly) {
    COPlayStagePrivate* d = shop(floor);
    COItemStationWithShowPoint* working = stationOf(assembly);
    ASSERT_NE(working, nullptr);
    KZEntity* slot = nullptr;
    KZEntity* basket = nullptr;
    for (int i = 0; i < 48 && !basket; ++i) {
        for (KZEntity* point : working->getShowPoints()) {
            KZEntity* made = point->getComponent<COItemShowPoint>()->getGoods();
            CO2DRenderable* look = made ? made->getComponent<CO2DRenderable>() : nullptr;
            if (look && look->getOpacity() >= 1.0f) {
                basket = made;
                slot = point;
                break;
            }
        }
        if (!basket) {
            run(0.25);
        }
    }
    ASSERT_NE(basket, nullptr) << "no basket was made";
    KZEntity* crate = nullptr;
    for (int i = 0; i < floor->getNumChildren() && !crate; ++i) {
        COItem* item = floor->getChildAt(i)->getComponent<COItem>();
        if (item && item->getKind() == ITEM_REVERT_AREA && item->getName() == "apple" &&
            item->getColor() == "red") {
            crate = floor->getChildAt(i);
        }
    }
    ASSERT_NE(crate, nullptr) << "no crate of red apples";
    // The pointer rests on the crate for both pictures, away from the basket's glow.
    const KZ2DVec rest = centreOf(crate);
    pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_MOVE, static_cast<int>(rest.x),
              static_cast<int>(rest.y), 0);
    run(0.1);
    const KZ2DVec middle = centreOf(basket);
    drawTree(1);
    const Rgb made = at(static_cast<int>(middle.x), static_cast<int>(middle.y));
    clickItem(basket);
    run(0.1);
    ASSERT_EQ(d->carriedItems, std::vector<KZEntity*>{basket});
    clickOn(crate);
    run(0.3);
    EXPECT_TRUE(d->carriedItems.empty()) << "the crate did not take the basket";
    EXPECT_EQ(slot->getComponent<COItemShowPoint>()->getGoods(), basket);
    EXPECT_EQ(basket->zOrder(), slot->zOrder());
    checkScreen("fruit-basket-put-back", {"Rio_Fruit"});
    expectNear(static_cast<int>(middle.x), static_cast<int>(middle.y), made, 12,
               "the basket back over its slot");
}

void WholeGameTest::fruitStationsDay(KZEntity*& map) {
    KZEntity* floor = openDayFromMap(map, "Rio_Fruit");
    ASSERT_NE(floor, nullptr);
    COPlayStagePrivate* d = shop(floor);
    // The floor's second day, the first whose customers ask for baskets, introduces them.
    EXPECT_EQ(d->assemblyIntroName, "assemblyStation");
    EXPECT_TRUE(d->assemblyIntroShown) << "no basket introduction";
    EXPECT_EQ(d->tutorial, nullptr) << "the basket introduction is still open";
    ASSERT_TRUE(MRK3Save::getMallFlag("treat")) << "the mall's third day unlocks the treats";
    KZEntity* treatStation = stationNamed(d, "treat");
    ASSERT_NE(treatStation, nullptr);
    COItemStationWithShowPoint* treats = stationOf(treatStation);
    ASSERT_NE(treats->priv()->treatItems, nullptr);
    ASSERT_FALSE(treats->priv()->treatItems->empty());
    run(1.0);
    checkScreen("fruit-treats", {"Rio_Fruit", "treatTimer"});
    expectNear(420 + 20, 450 + 26, {0xf6, 0xbd, 0x60}, 16, "a ready treat");

    // A treat for the first waiting customer who has lost some patience (one just come takes
    // none): her hearts fill up.
    KZEntity* waiting = nullptr;
    for (int i = 0; i < 80 && !waiting; ++i) {
        for (const auto& slot : d->customerBalloons) {
            COCustomerBalloon* balloon =
                slot.second ? slot.second->getComponent<COCustomerBalloon>() : nullptr;
            if (balloon && balloon->hasCustomer() && balloon->priv()->state == 0 &&
                balloon->canTakeHeartFiller(slot.second)) {
                waiting = slot.second;
                break;
            }
        }
        run(0.25);
    }
    ASSERT_NE(waiting, nullptr);
    clickItem(treats->priv()->treatItems->front());
    run(0.1);
    ASSERT_EQ(d->carriedItems.size(), 1u);
    const float patience = waiting->getComponent<COCustomerBalloon>()->priv()->patience;
    clickOn(waiting);
    run(0.5);
    EXPECT_TRUE(d->carriedItems.empty());
    EXPECT_GT(waiting->getComponent<COCustomerBalloon>()->priv()->patience, patience);

    // A basket from an apple and a banana at the assembly station, an orange wrapped at the
    // gift station.
    KZEntity* assembly = stationNamed(d, "assemblyStation");
    KZEntity* gift = stationNamed(d, "giftStation");
    ASSERT_NE(assembly, nullptr);
    ASSERT_NE(gift, nullptr);
    clickItem(d->goodsItems["apple"]["red"].at(0));
    clickItem(d->goodsItems["banana"]["yellow"].at(0));
    run(0.1);
    ASSERT_EQ(d->carriedItems.size(), 2u);
    clickOn(assembly);
    run(0.3);
    EXPECT_TRUE(d->carriedItems.empty()) << "the assembly station took the parts";
    clickItem(d->goodsItems["orange"]["orange"].at(0));
    run(0.1);
    clickOn(gift);
    run(0.3);
    EXPECT_TRUE(d->carriedItems.empty()) << "the gift station took the orange";

    // The gift wrapper dragged to help at the assembly station, then home again.
    auto wrapper = d->npcs.find("giftStation");
    ASSERT_NE(wrapper, d->npcs.end());
    CONpc* staff = wrapper->second->getComponent<CONpc>();
    int x = 0, y = 0;
    ASSERT_TRUE(pointOn(wrapper->second, x, y));
    const KZ2DVec to = centreOf(assembly);
    drag(x, y, static_cast<int>(to.x), static_cast<int>(to.y));
    run(0.5);
    EXPECT_EQ(staff->priv()->currentStation, assembly) << "the wrapper helps assembling";
    checkScreen("fruit-stations-working", {"assemblyStationTimer", "giftStationTimer"});
    putBackBasket(floor, assembly);
    EXPECT_TRUE(takeProduct(floor, assembly, 12.0)) << "no basket was made";
    EXPECT_TRUE(takeProduct(floor, gift, 12.0)) << "no gift was wrapped";
    ASSERT_TRUE(pointOn(wrapper->second, x, y));
    const KZ2DVec back = centreOf(gift);
    drag(x, y, static_cast<int>(back.x), static_cast<int>(back.y));
    run(0.5);
    EXPECT_EQ(staff->priv()->currentStation, gift);

    KZEntity* summary = closeDay(floor, true);
    ASSERT_NE(summary, nullptr);
    run(2.5);
    checkScreen("fruit-summary", {summary->entityTypeName()});
    map = summaryToMap(summary);
    ASSERT_NE(map, nullptr);
    clickThroughMapTutorials(map);
}

void WholeGameTest::upgradeDay(KZEntity*& map) {
    // From the mall's fifth day a department opens through the floor upgrade screen, whose
    // first visit explains it: the restocker trained with hearts.
    clickOn(map, "Rio_Fruit");
    run(0.3);
    KZEntity* screen = screenOfType("upgradeStage");
    ASSERT_NE(screen, nullptr);
    const KZEntityPtr hold = screen->selfRef();
    COUpgradeStagePrivate* u = screen->getComponent<COUpgradeStage>()->priv();
    // Its last step rings the restock's Buy: that one click asks the purchase question and
    // ends the tutorial. No keeps the hearts for the training below.
    const int heartsBefore = MRK3Save::getUpgradeHeart();
    bool asked = false;
    for (int step = 0; step < 6 && u->tutorial; ++step) {
        COTutorial* tutorial = u->tutorial->getComponent<COTutorial>();
        KZEntity* ring = nullptr;
        for (const TutorialLight& light : tutorial->step().lights) {
            ring = light.shown && light.entity ? light.entity : ring;
        }
        if (tutorial->stepNumber() == 3 && ring) {
            const KZ2DVec buy = centreOf(ring);
            pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_MOVE, static_cast<int>(buy.x),
                      static_cast<int>(buy.y), 0);
            run(0.1);
            ASSERT_TRUE(shownNow(u->upgradeButton)) << "the ringed Buy";
            click(static_cast<int>(buy.x), static_cast<int>(buy.y));
            run(0.3);
            ASSERT_NE(u->confirmPad, nullptr) << "the ringed Buy asked nothing";
            asked = true;
            checkScreen("upgrade-tutorial-buy", {"upgradeStage", "upgradeConfirmPad"});
            pressKey(COPadKeys::kEscapeKey);
            EXPECT_EQ(u->confirmPad, nullptr);
        } else {
            click(640, 700);
        }
        run(0.3);
    }
    ASSERT_EQ(u->tutorial, nullptr);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(MRK3Save::isMapTutorialDone(5));
    EXPECT_EQ(MRK3Save::getUpgradeHeart(), heartsBefore);
    EXPECT_EQ(MRK3Save::getStationUpgrade("restock", "Slot"), 1);
    // The restocker's training: the floors hold their stations at level 1 only, so a bought
    // station level would take the station off them (left for the content to grow).
    const int hearts = MRK3Save::getUpgradeHeart();
    ASSERT_GE(hearts, 5) << "too few hearts for the restocker's training";
    KZEntity* zone = u->view->getByKey("z_station_restock_NPC_area_0");
    ASSERT_NE(zone, nullptr);
    const KZ2DVec over = centreOf(zone);
    pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_MOVE, static_cast<int>(over.x),
              static_cast<int>(over.y), 0);
    frame(1.0 / 60.0);
    ASSERT_TRUE(shownNow(u->upgradeButton));
    checkScreen("upgrade-balloon", {"upgradeStage", "upgradePad", "upgradeButton"});
    // The balloon's warm paper beside the staff place.
    const KZ2DVec paper = centreOf(u->pad);
    const float half = u->pad->getComponent<CO2DNode>()->getWidth() / 2.0f;
    expectNear(static_cast<int>(paper.x - half + 14), static_cast<int>(paper.y), {0xfd, 0xf6, 0xe3},
               30, "the upgrade balloon's paper");
    clickOn(u->upgradeButton);
    ASSERT_NE(u->confirmPad, nullptr);
    run(0.2);
    clickOn(u->confirmPad, "pad.ok");
    run(0.3);
    EXPECT_EQ(MRK3Save::getUpgradeHeart(), hearts - 5);
    EXPECT_EQ(MRK3Save::getStationUpgrade("restock", "Speed"), 2);
    pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_MOVE, 640, 740, 0);
    run(0.2);
    checkScreen("upgrade-bought", {"upgradeStage", "mall1_NPC_restock_L"});
    clickOn(u->exitButton);
    run(0.5);
    KZEntity* floor = openFloorBehindIntro("Rio_Fruit");
    ASSERT_NE(floor, nullptr);
    map = dayToMap(floor);
    ASSERT_NE(map, nullptr);
}

void WholeGameTest::hintBoxDay(KZEntity*& map) {
    KZEntity* floor = openDayThroughUpgrade(map, "Rio_Fruit");
    ASSERT_NE(floor, nullptr);
    COPlayStagePrivate* d = shop(floor);
    ASSERT_TRUE(MRK3Save::getMallFlag("magicalBox")) << "the mall's sixth day unlocks the box";
    COItemStation* box =
        d->magicalBoxStation ? d->magicalBoxStation->getComponent<COItemStation>() : nullptr;
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->getBoxItem(), nullptr);
    ASSERT_GT(MRK3Save::getHint(), 0);
    KZEntity* waiting = nullptr;
    for (int i = 0; i < 80 && !waiting; ++i) {
        run(0.25);
        for (const auto& slot : d->customerBalloons) {
            COCustomerBalloon* balloon =
                slot.second ? slot.second->getComponent<COCustomerBalloon>() : nullptr;
            if (balloon && balloon->hasCustomer() && balloon->priv()->state == 0) {
                waiting = slot.second;
                break;
            }
        }
    }
    ASSERT_NE(waiting, nullptr);
    checkScreen("fruit-hint-box", {"Rio_Fruit", "magicalBoxStationText"});
    const int hints = MRK3Save::getHint();
    clickItem(box->getBoxItem());
    run(0.1);
    ASSERT_EQ(d->carriedItems.size(), 1u) << "no hint in the hand";
    clickOn(waiting);
    run(0.6);
    EXPECT_TRUE(d->carriedItems.empty());
    const auto& requests = waiting->getComponent<COCustomerBalloon>()->priv()->requests;
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const CustomerRequest& r) {
        return r.fulfilled;
    })) << "the hint stood in for no request";
    EXPECT_EQ(MRK3Save::getHint(), hints - 1);
    map = dayToMap(floor);
    ASSERT_NE(map, nullptr);
}

void WholeGameTest::ribbonDay(KZEntity*& map) {
    KZEntity* floor = openDayFromMap(map, "Rio_Sport");
    ASSERT_NE(floor, nullptr);
    COPlayStagePrivate* d = shop(floor);

    // The ribbon group, unlocked today with its clerk: a red ribbon tied to a red ball.
    KZEntity* ribbons = stationNamed(d, "ribbon");
    ASSERT_NE(ribbons, nullptr) << "no ribbon group on the day that unlocks it";
    COItemStationWithShowPoint* group = stationOf(ribbons);
    ASSERT_NE(group->priv()->groupSlots, nullptr);
    KZEntity* redSpool = (*group->priv()->groupSlots)["red"];
    ASSERT_NE(redSpool, nullptr);
    clickItem(d->goodsItems["ball"]["red"].at(0));
    run(0.1);
    ASSERT_EQ(d->carriedItems.size(), 1u);
    KZEntity* ball = d->carriedItems[0];
    clickOn(redSpool);
    run(0.3);
    EXPECT_TRUE(d->carriedItems.empty()) << "the spool took no ball";
    checkScreen("sport-ribbon-working", {"Rio_Sport", "showPointAdditionTimer"});
    expectNear(60 + 120, 470 + 104, {0x9f, 0x82, 0xc1}, 30, "the ribbon table");
    run(4.5);
    COItemAddition* added = ball->getComponent<COItemAddition>();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->getAdditions(), std::vector<std::string>{"ribbon_red"});
    checkScreen("sport-ribbon-tied", {"ribbon_red"});
    EXPECT_TRUE(takeProduct(floor, ribbons, 2.0)) << "the ribboned ball was not taken";

    map = dayToMap(floor);
    ASSERT_NE(map, nullptr);
}

KZEntity* WholeGameTest::openDayThroughUpgrade(KZEntity* map, const std::string& department) {
    clickOn(map, department);
    run(0.3);
    KZEntity* screen = screenOfType("upgradeStage");
    if (!screen) {
        ADD_FAILURE() << "no upgrade screen on the way to " << department;
        return nullptr;
    }
    COUpgradeStagePrivate* u = screen->getComponent<COUpgradeStage>()->priv();
    clickOn(u->exitButton);
    run(0.5);
    return openFloorBehindIntro(department);
}

void WholeGameTest::saleDay(KZEntity*& map) {
    // The sale table unlocked the day before: a cap put on sale.
    {
        KZEntity* floor = openDayThroughUpgrade(map, "Rio_Sport");
        ASSERT_NE(floor, nullptr);
        COPlayStagePrivate* d = shop(floor);
        COItemStationWithShowPoint* sale = stationOf(d->saleStation);
        ASSERT_NE(sale, nullptr) << "no sale table on the day that unlocks it";
        clickItem(d->goodsItems["cap"]["green"].at(0));
        run(0.1);
        ASSERT_EQ(d->carriedItems.size(), 1u);
        clickOn(d->saleStation);
        run(0.3);
        KZEntity* onSale = sale->getShowPoints().at(0)->getComponent<COItemShowPoint>()->getGoods();
        ASSERT_NE(onSale, nullptr);
        EXPECT_TRUE(onSale->getComponent<COItemGoods>()->priv()->onSale);
        checkScreen("sport-sale", {"Rio_Sport", "saleStationText_1", "iconSale"});
        expectNear(576 + 190, 300 + 80, {0xf5, 0xa6, 0x63}, 30, "the sale table");
        map = dayToMap(floor);
        ASSERT_NE(map, nullptr);
    }
}

// ---- the chapter

void WholeGameTest::startAfterFirstDay() {
    newPlayer("Ada");
    // What the first day leaves: a timed player on the mall's second day, the fruit day passed
    // at its goal (three stars) and the summary's minigame won (three more), a few hearts.
    MRK3Save::setMode(true);
    // The first day unlocked the assembly station.
    MRK3Save::setMallFlag("assemblyStation", true);
    MRK3Save::setNumPlay(2);
    MRK3Save::setNumPlayOf("Rio_Fruit", 1);
    MRK3Save::setRank("Rio_Fruit", 1);
    MRK3Save::setUpgradeStar(6);
    MRK3Save::setUpgradeHeart(4);
    PLProfileSystem::instance()->save();
    KZEntity* menu = root()->appendNewChild("mainMenu");
    run(0.5);
    clickOn(menu, "play");
    run(0.3);
    KZEntity* map = waitForScreen("Rio_Map", 2.0);
    ASSERT_NE(map, nullptr);
    clickThroughMapTutorials(map);
}

void WholeGameTest::sportDepartment() {
    // A tree whose first chapter is not written yet starts the game here, from its save.
    if (!started) {
        startAfterFirstDay();
        ASSERT_FALSE(HasFatalFailure());
    }
    gRandomGenerator.seed(2);
    KZEntity* map = screenOfType("Rio_Map");
    ASSERT_NE(map, nullptr);
    clickThroughMapTutorials(map);

    // The sports department costs three stars: fruit days until they are earned.
    for (int day = 0;
         day < 4 && !MRK3Save::isDepartmentOpen("Rio_Sport") && MRK3Save::getUpgradeStar() < 3;
         ++day) {
        KZEntity* floor = openDayFromMap(map, "Rio_Fruit");
        ASSERT_NE(floor, nullptr);
        map = dayToMap(floor);
        ASSERT_NE(map, nullptr);
    }

    // Bought with stars on the map (a running purchase tutorial lets this click through).
    if (!MRK3Save::isDepartmentOpen("Rio_Sport")) {
        const int stars = MRK3Save::getUpgradeStar();
        ASSERT_GE(stars, 3);
        clickOn(map, "Rio_Sport");
        run(0.3);
        KZEntity* pad = map->getByKey("buyDeptPad");
        ASSERT_NE(pad, nullptr);
        checkScreen("map-buy-sport", {"Rio_Map", "mapConfirmPad"});
        expectNear(640, 300, {253, 248, 236}, 14, "the purchase card");
        clickOn(pad, "pad.ok");
        run(2.0);
        clickThroughMapTutorials(map);
        EXPECT_EQ(MRK3Save::getUpgradeStar(), stars - 3);
    }
    ASSERT_TRUE(MRK3Save::isDepartmentOpen("Rio_Sport"));
    for (int i = 0; i < root()->getNumChildren(); ++i) {
        // The clouds drift over the lots: hidden for the picture's pixels.
        if (KZEntity* clouds = root()->getChildAt(i)->getByKey("clouds")) {
            for (int c = 0; c < clouds->getNumChildren(); ++c) {
                if (auto* cloud = clouds->getChildAt(c)->getComponent<CO2DRenderable>()) {
                    cloud->setVisible(false);
                }
            }
        }
    }
    checkScreen("map-sport-bought", {"Rio_Map"});
    expectNear(560, 372, {0xf4, 0xa2, 0x61}, 14, "the sports lot, built");

    // The sports floor's day: the repairing customer comes on the day that unlocks her.
    KZEntity* floor = openDayFromMap(map, "Rio_Sport");
    ASSERT_NE(floor, nullptr);
    COPlayStagePrivate* d = shop(floor);
    KZEntity* her = nullptr;
    for (int i = 0; i < 240 && !her; ++i) {
        run(0.25);
        her = balloonWith(d, "repairGirl");
    }
    ASSERT_NE(her, nullptr) << "no repairing customer came";
    run(1.0);
    checkScreen("sport-day", {"Rio_Sport", "iconNeedRepair"});
    expectNear(958 + 20, 250 + 20, {0xa8, 0xda, 0xdc}, 16, "the restock station");
    expectNear(366 + 22, 548 + 12, {0xd6, 0x28, 0x28}, 12, "a red ball");
    // The bare wall beside the stations' row: no sign half hidden under a station. Left of the
    // 3x3 station the dye counter stands over most of it, open or not; the strip between the
    // two shows whether a sign was left there.
    expectNear(307, 285, {0xe1, 0xef, 0xf4}, 10,
               "the wall between the dye counter and the 3x3 station");
    expectNear(955, 300, {0xe2, 0xef, 0xf4}, 10,
               "the wall between the repair and restock stations");
    EXPECT_TRUE(repairFor(floor, her)) << "her repair was not handed back";

    // The 3x3 station's product, given to a customer who wants it or thrown away.
    KZEntity* product = make3x3(floor);
    ASSERT_NE(product, nullptr);
    ASSERT_EQ(d->carriedItems.size(), 1u);
    checkScreen("sport-3x3-made", {"station_3x3"});
    emptyHand(floor);

    // The restocker dragged to the repair station, then home again.
    auto restocker = d->npcs.find("restock");
    ASSERT_NE(restocker, d->npcs.end());
    KZEntity* npc = restocker->second;
    CONpc* staff = npc->getComponent<CONpc>();
    KZEntity* home = staff->priv()->currentStation;
    int x = 0, y = 0;
    ASSERT_TRUE(pointOn(npc, x, y));
    const KZ2DVec target = centreOf(d->repairStation);
    drag(x, y, static_cast<int>(target.x), static_cast<int>(target.y));
    run(1.0);
    EXPECT_NE(staff->priv()->currentStation, home) << "the restocker stayed home";
    checkScreen("sport-staff-moved", {"Rio_Sport"});
    ASSERT_TRUE(pointOn(npc, x, y));
    const KZ2DVec back = centreOf(home);
    drag(x, y, static_cast<int>(back.x), static_cast<int>(back.y));
    run(1.0);
    EXPECT_EQ(staff->priv()->currentStation, home);

    // Nobody else is served: the goal is missed and the day restarted from its summary.
    KZEntity* failed = closeDay(floor, false);
    ASSERT_NE(failed, nullptr);
    ASSERT_EQ(failed->entityTypeName(), "summaryScreenFail");
    run(2.5);
    KZEntity* restart = failed->getByKey("pad.restartButton");
    for (int i = 0; i < 40 && !shownNow(restart); ++i) {
        run(0.25);
    }
    checkScreen("sport-failed", {"summaryScreenFail"});
    ASSERT_TRUE(shownNow(restart));
    clickOn(restart);
    run(0.5);
    ASSERT_EQ(screenOfType("summaryScreenFail"), nullptr);
    ASSERT_NE(d->introPad, nullptr);
    clickOn(d->introPad, "pad.ok");
    untilUnpaused();
    answerIntroductions(d, "Rio_Sport");
    EXPECT_EQ(d->takings, 0) << "the takings start again";
    checkScreen("sport-restarted", {"Rio_Sport"});

    // Played again, serving every customer the floor can serve, to the goal.
    KZEntity* summary = closeDay(floor, true);
    ASSERT_NE(summary, nullptr);
    EXPECT_NE(summary->entityTypeName(), "summaryScreenFail") << "the goal was missed again";
    run(2.5);
    checkScreen("sport-summary", {summary->entityTypeName()});
    map = summaryToMap(summary);
    ASSERT_NE(map, nullptr);
    clickThroughMapTutorials(map);
    checkScreen("map-after-sport", {"Rio_Map"});

    // The next day unlocks the fruit floor's treats; the assembly and gift stations work too.
    fruitStationsDay(map);
    ASSERT_FALSE(HasFatalFailure());
    checkScreen("map-after-fruit", {"Rio_Map"});

    // A department rests a day after it was played: the ribbon group on the sports floor's
    // fourth day, the upgrade screen on the way to the fruit floor's fifth, the sale table on
    // the sports floor's sixth, the hint box on the fruit floor's seventh.
    ribbonDay(map);
    ASSERT_FALSE(HasFatalFailure());
    checkScreen("map-after-ribbon", {"Rio_Map"});
    upgradeDay(map);
    ASSERT_FALSE(HasFatalFailure());
    saleDay(map);
    ASSERT_FALSE(HasFatalFailure());
    checkScreen("map-after-sale", {"Rio_Map"});
    hintBoxDay(map);
    ASSERT_FALSE(HasFatalFailure());
    checkScreen("map-after-hint", {"Rio_Map"});
}

namespace {

TEST_F(WholeGameTest, DISABLED_SportDepartmentAlone) {
    startAfterFirstDay();
    ASSERT_FALSE(HasFatalFailure());
    sportDepartment();
}

} // namespace
