// The put-back bin and the magical box: what their names set up, throwing carried items away,
// the bin's pictures, and the hints handed out, spent and given back.
#include "play/PlayTestSupport.h"

#include "entity/KZEntitySystem.h"
#include "files/PLProfileSystem.h"
#include "items/COItem.h"
#include "items/COItemDraggable.h"
#include "items/COItemGoods.h"
#include "items/COItemStation.h"
#include "scene/COMouse.h"
#include "support/LogCapture.h"
#include "ui/CO2DDraggable.h"
#include "ui/CO2DDropTarget.h"

namespace {

constexpr const char* kBin = "mall1_dept1_station_putBack_0_bin";
constexpr const char* kBoxStation = "mall1_dept1_station_magicalBox_0_upgrade_1";
constexpr const char* kBoxItem = "mall1_dept1_station_magicalBox_item_upgrade_1";
constexpr const char* kApple = "mall1_dept1_goods_red_apple";

class StationTest : public play::PlayStageTest {
public:
    void onBoxReturned() { ++boxesReturned; }

protected:
    void SetUp() override {
        PlayStageTest::SetUp();
        tutorialLockDrag = tutorialLockClick = tutorialLockRightClick = false;
        writeAsset("floor/hintLimit.xml", play::table({{"level", "hint"}, {"1", "5"}}));
        writePicture("Rio_binNormal_bin", 60, 80, 0, 120, 0);
        writePicture("Rio_binOver_bin", 60, 80, 0, 200, 0);
        // Six frames of 60 x 80 side by side, 50 ms each.
        writePicture("Rio_binGotGarbage_bin", 360, 80, 120, 60, 0);
        writeAsset("Rio_binGotGarbage_bin.kad", "fileType=png;\nframeCount=6;\nframeDelay=50;\n");
        writePicture(kBoxStation, 100, 60, 90, 0, 120);
        writePicture(std::string(kBoxStation) + "_na", 100, 60, 60, 60, 60);
        writePicture(kBoxItem, 40, 40, 200, 120, 0);
        // The floor holds box levels 1 to 3, as the shipped floors do.
        for (int level = 2; level <= 3; ++level) {
            writePicture(boxStationPicture(level), 100, 60, 90, 0, 120);
            writePicture(boxItemPicture(level), 40, 40, 200, 120, 0);
        }
        writePicture("magicalBox", 30, 30, 200, 120, 0);
        writePicture("itemMagicalBox_tmb", 20, 20, 200, 120, 0);
        writePicture(kApple, 30, 30, 200, 0, 0);
        writePicture(std::string(kApple) + "_tmb", 20, 20, 200, 0, 0);
        writeType("magicalBox", "{\"COItem\": {\"picName\": \"magicalBox\"}}");
        writeType("magicalBoxStationText", "{\"CO2DNode\": {\"pos\": {\"x\": 10, \"y\": 40}}, "
                                           "\"CO2DPLText\": {\"font\": \"default\"}}");
        writeType("floorItem", "{\"COItem\": {}, \"COMouse\": {}}");
        MRK3Save::setStationUpgrade("magicalBox", "Slot", 1);
        MRK3Save::setHint(3);
        stage = makeStageWithoutDay();
        d = stage->priv();
    }
    void TearDown() override {
        tutorialLockDrag = tutorialLockClick = tutorialLockRightClick = false;
        PlayStageTest::TearDown();
    }

    static std::string boxStationPicture(int level) {
        return "mall1_dept1_station_magicalBox_0_upgrade_" + std::to_string(level);
    }
    static std::string boxItemPicture(int level) {
        return "mall1_dept1_station_magicalBox_item_upgrade_" + std::to_string(level);
    }

    // A shop object on the floor, as the department's type gives it: picture name, then place.
    KZEntity* floorItem(const std::string& picName, int x, int y) {
        KZEntityPtr entity = KZEntitySystem::instance()->createEntity("");
        COItem* item = entity->addComponent<COItem>();
        item->setPicName(picName);
        item->setX(x);
        item->setY(y);
        stageEntity->appendChild(entity);
        return entity.get();
    }
    // Goods standing far from the stations, to be carried.
    KZEntity* goods(int kind = ITEM_GOODS) {
        KZEntity* entity = floorItem(kApple, 600, 300);
        entity->getComponent<COItem>()->priv()->kind = kind;
        return entity;
    }
    // The bin 60 x 80 at (400, 100); the magical-box station 100 x 60 at (100, 200) with its
    // box item 40 x 40 at (130, 210) on top.
    KZEntity* bin() { return floorItem(kBin, 400, 100); }
    void boxStation() {
        station = floorItem(kBoxStation, 100, 200);
        boxItem = floorItem(kBoxItem, 130, 210);
        station->getComponent<COItemStation>()->eventBoxReturned.connect(
            this, &StationTest::onBoxReturned);
    }
    static std::string shown(KZEntity* entity) {
        return entity->getComponent<CO2DAnim>()->getResourceName();
    }
    COItemStation* stationOf(KZEntity* entity) { return entity->getComponent<COItemStation>(); }
    float boxOpacity() { return boxItem->getComponent<CO2DAnim>()->getOpacity(); }
    bool boxDraggable() { return boxItem->getComponent<CO2DDraggable>()->enabled; }
    std::string hintText() { return shownText(stationOf(station)->priv()->boxText); }
    static bool glowing(KZEntity* entity) {
        KZEntity* glow = entity->getComponent<COItem>()->priv()->glowEntity;
        return glow && glow->getComponent<CO2DAnim>()->getOwnVisible();
    }

    void drag(int fromX, int fromY, int toX, int toY) {
        press(fromX, fromY);
        moveTo(fromX + 20, fromY + 20);
        moveTo(toX, toY);
        release(toX, toY);
    }
    int magicalBoxesOnStage() {
        int n = 0;
        for (int i = 0; i < stageEntity->getNumChildren(); ++i) {
            n += stageEntity->getChildAt(i)->entityTypeName() == "magicalBox" ? 1 : 0;
        }
        return n;
    }

    COPlayStage* stage = nullptr;
    COPlayStagePrivate* d = nullptr;
    KZEntity* station = nullptr;
    KZEntity* boxItem = nullptr;
    int boxesReturned = 0;
};

// ---- the bin

TEST_F(StationTest, BinNamesSetUpTheBinOrSayWhatIsMissing) {
    KZEntity* entity = bin();
    EXPECT_EQ(entity->getComponent<COItem>()->getKind(), ITEM_BIN);
    EXPECT_EQ(stationOf(entity)->priv()->binName, "bin");
    EXPECT_EQ(shown(entity), "Rio_binNormal_bin");
    EXPECT_NE(entity->getComponent<COMouse>(), nullptr);
    EXPECT_NE(entity->getComponent<CO2DDropTarget>(), nullptr);

    LogCapture log;
    KZEntity* nameless = floorItem("mall1_dept1_station_putBack_0", 0, 0);
    EXPECT_EQ(log.count("has no name at token 5"), 1);
    EXPECT_EQ(nameless->getComponent<COItem>()->getKind(), ITEM_BIN);
    EXPECT_EQ(shown(nameless), "");
    // A click on it with something carried changes no picture.
    ASSERT_TRUE(stage->pickUpItem(goods()));
    stationOf(nameless)->onBinClick(nameless);
    EXPECT_EQ(shown(nameless), "");
}

TEST_F(StationTest, TheBinTakesTheLastCarriedItemAndPlaysItsGarbageOnce) {
    KZEntity* entity = bin();
    KZEntity* first = goods();
    KZEntity* last = goods();
    ASSERT_TRUE(stage->pickUpItem(first));
    ASSERT_TRUE(stage->pickUpItem(last));
    click(430, 140);
    EXPECT_EQ(stage->getCarriedItems(), std::vector<KZEntity*>{first});
    EXPECT_EQ(shown(entity), "Rio_binGotGarbage_bin");
    EXPECT_TRUE(stationOf(entity)->priv()->gotGarbage);

    // Hovering while the garbage plays changes neither the bin nor the carried item.
    hover(600, 600);
    hover(430, 140);
    EXPECT_EQ(shown(entity), "Rio_binGotGarbage_bin");
    EXPECT_FALSE(glowing(first));
    hover(600, 600);
    EXPECT_EQ(shown(entity), "Rio_binGotGarbage_bin");

    // Six frames of 50 ms: still playing after a quarter second, done after half a second.
    steps(15);
    EXPECT_EQ(shown(entity), "Rio_binGotGarbage_bin");
    steps(20);
    EXPECT_EQ(shown(entity), "Rio_binNormal_bin");
    EXPECT_FALSE(stationOf(entity)->priv()->gotGarbage);

    // The next item goes the same way; with an empty hand a click does nothing.
    click(430, 140);
    EXPECT_TRUE(stage->getCarriedItems().empty());
    EXPECT_EQ(shown(entity), "Rio_binGotGarbage_bin");
    steps(40);
    click(430, 140);
    EXPECT_EQ(shown(entity), "Rio_binNormal_bin");
    EXPECT_FALSE(stationOf(entity)->priv()->gotGarbage);
}

TEST_F(StationTest, TheBinRefusesRepairGoodsAndLightsOnlyWhatItWouldTake) {
    KZEntity* entity = bin();
    // Staff leave the hand for their station; the bin eats nothing then.
    struct Case {
        int kind;
        bool lit, leaves, eaten;
    };
    for (const Case& c : {Case{ITEM_GOODS_REPAIR, false, false, false},
                          Case{ITEM_GOODS, true, true, true}, Case{ITEM_NPC, true, true, false}}) {
        SCOPED_TRACE(c.kind);
        KZEntity* item = goods(c.kind);
        ASSERT_TRUE(stage->pickUpItem(item));
        hover(430, 140);
        EXPECT_EQ(shown(entity), c.lit ? "Rio_binOver_bin" : "Rio_binNormal_bin");
        EXPECT_EQ(glowing(item), c.lit);
        hover(600, 600);
        EXPECT_EQ(shown(entity), "Rio_binNormal_bin");
        EXPECT_FALSE(glowing(item));
        click(430, 140);
        EXPECT_EQ(stage->getCarriedItems().empty(), c.leaves);
        // Lit as the pointer came in; it stays so until the pointer leaves.
        EXPECT_EQ(shown(entity), c.eaten ? "Rio_binGotGarbage_bin"
                                 : c.lit ? "Rio_binOver_bin"
                                         : "Rio_binNormal_bin");
        EXPECT_EQ(stationOf(entity)->priv()->gotGarbage, c.eaten);
        stage->clearHand();
        hover(600, 600);
        steps(40);
    }
    // The listeners act on the bin only.
    boxStation();
    ASSERT_TRUE(stage->pickUpItem(goods()));
    stationOf(station)->onBinClick(station);
    stationOf(station)->onBinHoverIn(station);
    EXPECT_EQ(stage->getCarriedItems().size(), 1u);
    EXPECT_EQ(shown(station), kBoxStation);
}

TEST_F(StationTest, AMagicalBoxThrownAwayGivesItsHintBack) {
    bin();
    boxStation();
    click(150, 230);
    ASSERT_EQ(stage->getCarriedItems().size(), 1u);
    EXPECT_EQ(MRK3Save::getHint(), 2);
    click(430, 140);
    EXPECT_TRUE(stage->getCarriedItems().empty());
    EXPECT_EQ(MRK3Save::getHint(), 3);
    EXPECT_EQ(hintText(), "3");
    steps(1);
    EXPECT_EQ(magicalBoxesOnStage(), 0);
}

// ---- the magical box

TEST_F(StationTest, OnlyTheCurrentSlotLevelsVariantStaysAndLeavesOnlyOnceBuilt) {
    KZEntity* other = floorItem("mall1_dept1_station_magicalBox_0_upgrade_2", 0, 0);
    KZEntity* otherItem = floorItem("mall1_dept1_station_magicalBox_item_upgrade_2", 0, 0);
    boxStation();
    KZEntityPtr keepOther(other);
    KZEntityPtr keepOtherItem(otherItem);
    // Still in the floor it was built into, but hidden, and no part of the box's records.
    EXPECT_EQ(other->getParent(), stageEntity);
    EXPECT_FALSE(isVisible(other));
    EXPECT_EQ(d->magicalBoxStation, station);
    EXPECT_EQ(stationOf(station)->getBoxItem(), boxItem);
    EXPECT_EQ(other->getComponent<COMouse>(), nullptr);
    steps(1);
    EXPECT_EQ(other->getParent(), nullptr);
    EXPECT_EQ(otherItem->getParent(), nullptr);
    EXPECT_EQ(station->getParent(), stageEntity);

    // The kept pair: the station's kind stays, the box item's is its own.
    EXPECT_EQ(station->getComponent<COItem>()->getKind(), ITEM_SCENERY);
    EXPECT_EQ(station->getComponent<COItem>()->getName(), "magicalBox");
    EXPECT_EQ(boxItem->getComponent<COItem>()->getKind(), ITEM_MAGICAL_BOX_ITEM);
    EXPECT_EQ(boxItem->getComponent<COItem>()->getName(), "magicalBox");
    EXPECT_FALSE(boxItem->getComponent<COItemDraggable>()->priv()->movesToPointer);
    EXPECT_EQ(hintText(), "3");
}

// A saved box level outside the floor's levels is told once, and the floor keeps the nearest
// level's box instead of losing every one. A level it holds is kept without a word. Only damage
// is put right in the save: a level above this floor's boxes may be another floor's.
struct BoxLevelCase {
    int saved;
    int floorLevels;
    int kept;
    const char* told; // the error line's start; null when nothing is told
    int savedAfter;
};

class StationBoxLevelTest : public StationTest,
                            public ::testing::WithParamInterface<BoxLevelCase> {};

TEST_P(StationBoxLevelTest, TheFloorKeepsTheNearestLevelsBox) {
    const BoxLevelCase& c = GetParam();
    PLProfileSystem::instance()->getUserSet()->setInt("magicalBoxSlot_1", c.saved);
    LogCapture log;
    std::vector<KZEntityPtr> stations;
    std::vector<KZEntityPtr> items;
    for (int level = 1; level <= c.floorLevels; ++level) {
        stations.emplace_back(floorItem(boxStationPicture(level), 100, 200));
        items.emplace_back(floorItem(boxItemPicture(level), 130, 210));
    }
    station = stations[c.kept - 1].get();
    boxItem = items[c.kept - 1].get();
    steps(1);
    for (int level = 1; level <= c.floorLevels; ++level) {
        KZEntity* expected = level == c.kept ? stageEntity : nullptr;
        EXPECT_EQ(stations[level - 1]->getParent(), expected) << "level " << level;
        EXPECT_EQ(items[level - 1]->getParent(), expected) << "level " << level;
    }
    EXPECT_TRUE(isVisible(station));
    EXPECT_EQ(d->magicalBoxStation, station);
    EXPECT_EQ(stationOf(station)->getBoxItem(), boxItem);
    EXPECT_EQ(hintText(), "3");
    EXPECT_EQ(log.count(c.told ? c.told : "Save key magicalBoxSlot_1"), c.told ? 1 : 0)
        << log.text();
    if (c.told) {
        EXPECT_EQ(log.count(std::to_string(c.kept) + " is used"), 1) << log.text();
    }
    EXPECT_EQ(MRK3Save::getStationUpgrade("magicalBox", "Slot"), c.savedAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, StationBoxLevelTest,
    ::testing::Values(BoxLevelCase{-3, 1, 1, "Save key magicalBoxSlot_1 holds -3", 1},
                      BoxLevelCase{9, 3, 3, "Save key magicalBoxSlot_1 holds 9", 9},
                      BoxLevelCase{4, 3, 3, "Save key magicalBoxSlot_1 holds 4", 4},
                      BoxLevelCase{3, 3, 3, nullptr, 3}, BoxLevelCase{2, 3, 2, nullptr, 2}));

TEST_F(StationTest, WithoutHintsTheBoxIsDimmedAndStaysPut) {
    MRK3Save::setHint(0);
    boxStation();
    EXPECT_FLOAT_EQ(boxOpacity(), 0.3f);
    EXPECT_FALSE(boxDraggable());
    EXPECT_EQ(hintText(), "0");
    click(150, 230);
    drag(150, 230, 500, 300);
    EXPECT_TRUE(stage->getCarriedItems().empty());
    EXPECT_EQ(MRK3Save::getHint(), 0);
    EXPECT_EQ(magicalBoxesOnStage(), 0);
    rightClick(150, 230);
    EXPECT_TRUE(stage->getCarriedItems().empty());

    // A group drag with something carried offers it all the same.
    ASSERT_TRUE(stage->pickUpItem(goods()));
    d->dragging = true;
    stationOf(station)->updateMagicalBox();
    EXPECT_FLOAT_EQ(boxOpacity(), 1.0f);
    EXPECT_TRUE(boxDraggable());
    d->dragging = false;
    MRK3Save::setHint(1);
    stationOf(station)->updateMagicalBox();
    EXPECT_FLOAT_EQ(boxOpacity(), 1.0f);
    EXPECT_EQ(hintText(), "1");
}

TEST_F(StationTest, AClickTakesABoxAndTheStationTakesItBack) {
    boxStation();
    KZEntity* apple = goods();
    ASSERT_TRUE(stage->pickUpItem(apple));
    click(150, 230);
    ASSERT_EQ(stage->getCarriedItems().size(), 2u);
    KZEntity* box = stage->getCarriedItems().back();
    EXPECT_EQ(box->getComponent<COItem>()->getKind(), ITEM_MAGICAL_BOX);
    EXPECT_EQ(box->getParent(), stageEntity);
    EXPECT_EQ(MRK3Save::getHint(), 2);
    EXPECT_EQ(hintText(), "2");

    // Over the station the box and the station light up; a click there gives it back.
    hover(110, 250);
    EXPECT_TRUE(glowing(box));
    EXPECT_TRUE(glowing(station));
    EXPECT_FALSE(glowing(apple));
    click(110, 250);
    EXPECT_EQ(boxesReturned, 1);
    EXPECT_EQ(stage->getCarriedItems(), std::vector<KZEntity*>{apple});
    EXPECT_EQ(MRK3Save::getHint(), 3);
    EXPECT_EQ(hintText(), "3");
    EXPECT_FALSE(glowing(station));
    // Nothing more to give back.
    click(110, 250);
    EXPECT_EQ(boxesReturned, 1);
    EXPECT_EQ(MRK3Save::getHint(), 3);
}

TEST_F(StationTest, AFullHandTakesNoBoxAndSpendsNoHint) {
    boxStation();
    for (int i = 0; i < 9; ++i) {
        ASSERT_TRUE(stage->pickUpItem(goods()));
    }
    click(150, 230);
    EXPECT_EQ(stage->getCarriedItems().size(), 9u);
    EXPECT_EQ(MRK3Save::getHint(), 3);
    steps(1);
    EXPECT_EQ(magicalBoxesOnStage(), 0);
}

TEST_F(StationTest, ABoxDraggedAndLetGoGivesItsHintBackOnce) {
    KZEntity* binEntity = bin();
    boxStation();
    KZEntity* apple = goods();
    ASSERT_TRUE(stage->pickUpItem(apple));
    const KZ2DVec home = boxItem->getComponent<CO2DNode>()->getPos();
    struct Case {
        const char* what;
        int x, y;
    };
    KZEntity* shelf = goods();
    const KZ2DVec shelfAt = shelf->getComponent<CO2DNode>()->getPos();
    // Nobody takes the box on the floor, on the bin or on goods.
    for (const Case& c :
         {Case{"floor", 500, 500}, Case{"bin", 430, 140}, Case{"goods", 615, 315}}) {
        SCOPED_TRACE(c.what);
        press(150, 230);
        moveTo(170, 250);
        // Lifted: the hint is spent and what was carried waits aside.
        EXPECT_EQ(MRK3Save::getHint(), 2);
        EXPECT_TRUE(d->dragging);
        EXPECT_EQ(stage->getCarriedItems(), std::vector<KZEntity*>{boxItem});
        EXPECT_EQ(d->draggedItems, std::vector<KZEntity*>{apple});
        moveTo(c.x, c.y);
        release(c.x, c.y);
        EXPECT_EQ(MRK3Save::getHint(), 3);
        EXPECT_FALSE(d->dragging);
        EXPECT_EQ(stage->getCarriedItems(), std::vector<KZEntity*>{apple});
        EXPECT_TRUE(d->draggedItems.empty());
        CO2DNode* node = boxItem->getComponent<CO2DNode>();
        EXPECT_EQ(node->getRefPosType(), CO2D_TOPLEFT);
        EXPECT_FLOAT_EQ(node->getPos().x, home.x);
        EXPECT_FLOAT_EQ(node->getPos().y, home.y);
        EXPECT_EQ(shown(boxItem), kBoxItem);
        EXPECT_FLOAT_EQ(boxOpacity(), 1.0f);
        EXPECT_FALSE(glowing(boxItem));
        hover(600, 600);
    }
    // Nothing went into the bin; the goods stand where they stood.
    EXPECT_EQ(shown(binEntity), "Rio_binNormal_bin");
    EXPECT_FLOAT_EQ(shelf->getComponent<CO2DNode>()->getPos().x, shelfAt.x);
    EXPECT_FLOAT_EQ(shelf->getComponent<CO2DNode>()->getPos().y, shelfAt.y);
    EXPECT_EQ(stage->getCarriedItems(), std::vector<KZEntity*>{apple});
}

// A won day that ends while the box item itself is dragged lets it go on nothing before the day
// is recorded, as a release on the floor: the hint its drag took comes back and the hand set
// aside returns; a drag that took none (no hint held, a group drag offering the box) gives none
// and puts its group down. The release that follows under the summary changes nothing.
TEST_F(StationTest, ADayEndingMidDragOfTheBoxEndsTheDragAsADropOnTheFloor) {
    boxStation();
    const KZ2DVec home = boxItem->getComponent<CO2DNode>()->getPos();
    COItemDraggable* drag = boxItem->getComponent<COItemDraggable>();
    const struct {
        const char* what;
        int hints;
        bool handBack; // the apple is carried again after the day's end
    } cases[] = {{"a hint held", 3, true}, {"no hint held", 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MRK3Save::setHint(c.hints);
        KZEntity* apple = goods();
        ASSERT_TRUE(stage->pickUpItem(apple));
        d->dragging = c.hints == 0;
        stationOf(station)->updateMagicalBox();
        press(150, 230);
        moveTo(170, 250);
        moveTo(500, 500);
        ASSERT_TRUE(drag->isLifted());
        EXPECT_EQ(MRK3Save::getHint(), std::max(c.hints - 1, 0));
        d->takings = d->goal;
        stage->rateDay();
        ASSERT_NE(d->summary, nullptr);
        EXPECT_FALSE(drag->isLifted());
        EXPECT_EQ(MRK3Save::getHint(), c.hints);
        EXPECT_FALSE(stationOf(boxItem)->priv()->hintSpent);
        EXPECT_FALSE(d->dragging);
        const std::vector<KZEntity*> hand =
            c.handBack ? std::vector<KZEntity*>{apple} : std::vector<KZEntity*>{};
        EXPECT_EQ(stage->getCarriedItems(), hand);
        EXPECT_TRUE(d->draggedItems.empty());
        CO2DNode* node = boxItem->getComponent<CO2DNode>();
        EXPECT_EQ(node->getRefPosType(), CO2D_TOPLEFT);
        EXPECT_FLOAT_EQ(node->getPos().x, home.x);
        EXPECT_FLOAT_EQ(node->getPos().y, home.y);
        release(500, 500);
        EXPECT_EQ(MRK3Save::getHint(), c.hints);
        EXPECT_EQ(stage->getCarriedItems(), hand);
        // The next case's day goes on.
        goOnAfterTheRating(stage);
        stage->clearHand();
    }
}

// A press made while the day runs and released, still or shaken under the 10 pixels of a drag,
// once the day's summary or a pause pad has come up is no click: the box spends no hint and puts
// no box in the hand, goods go to no hand. Released while the day runs, the same press clicks.
TEST_F(StationTest, APressReleasedUnderTheSummaryOrAPausePadClicksNothing) {
    boxStation();
    d->subMenu = stageEntity->appendNewChild("");
    d->subMenu->addComponent<CO2DRenderable>()->setVisible(false);
    enum Cover { kNone, kSummary, kPausePad };
    const struct {
        const char* what;
        bool box;   // the magical box's item, else shelf goods
        int dx, dy; // pointer travel before the release
        Cover cover;
    } cases[] = {
        {"box, still, day running", true, 0, 0, kNone},
        {"box, still, summary", true, 0, 0, kSummary},
        {"box, 9 px, summary", true, 5, 4, kSummary},
        {"box, still, pause pad", true, 0, 0, kPausePad},
        {"box, 9 px, pause pad", true, 5, 4, kPausePad},
        {"goods, still, day running", false, 0, 0, kNone},
        {"goods, still, summary", false, 0, 0, kSummary},
        {"goods, 9 px, summary", false, 5, 4, kSummary},
        {"goods, still, pause pad", false, 0, 0, kPausePad},
        {"goods, 9 px, pause pad", false, 5, 4, kPausePad},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MRK3Save::setHint(3);
        stationOf(station)->updateMagicalBox();
        KZEntity* shelf = c.box ? nullptr : goods();
        const int x = c.box ? 150 : 615;
        const int y = c.box ? 230 : 315;
        const int boxes = magicalBoxesOnStage();
        press(x, y);
        moveTo(x + c.dx, y + c.dy);
        if (c.cover == kSummary) {
            d->takings = d->goal;
            stage->rateDay();
            ASSERT_NE(d->summary, nullptr);
        } else if (c.cover == kPausePad) {
            stage->showSubMenu();
        }
        release(x + c.dx, y + c.dy);
        const bool clicked = c.cover == kNone;
        EXPECT_EQ(stage->getCarriedItems().size(), clicked ? 1u : 0u);
        EXPECT_EQ(MRK3Save::getHint(), c.box && clicked ? 2 : 3);
        EXPECT_EQ(magicalBoxesOnStage() - boxes, c.box && clicked ? 1 : 0);
        if (shelf) {
            EXPECT_EQ(shelf->getComponent<COItemGoods>()->getState() == GOODS_REMOVED, clicked);
        }
        // The next case's day goes on, its hand empty.
        if (c.cover == kSummary) {
            goOnAfterTheRating(stage);
        } else if (c.cover == kPausePad) {
            stage->hideSubMenu();
        }
        EXPECT_FALSE(stage->isPaused());
        stage->clearHand();
        steps(1);
    }
}

TEST_F(StationTest, ADragBegunWithoutHintsGivesNoneBack) {
    boxStation();
    MRK3Save::setHint(0);
    // A group drag with goods in it offers the box although no hint is left.
    ASSERT_TRUE(stage->pickUpItem(goods()));
    d->dragging = true;
    stationOf(station)->updateMagicalBox();
    ASSERT_TRUE(boxDraggable());
    drag(150, 230, 500, 500);
    EXPECT_EQ(MRK3Save::getHint(), 0);
    EXPECT_FALSE(stationOf(boxItem)->priv()->hintSpent);
}

TEST_F(StationTest, ARightClickWithNobodyToServeSpendsNothing) {
    boxStation();
    KZEntity* apple = goods();
    ASSERT_TRUE(stage->pickUpItem(apple));
    rightClick(150, 230);
    EXPECT_EQ(MRK3Save::getHint(), 3);
    EXPECT_FALSE(d->dragging);
    EXPECT_EQ(stage->getCarriedItems(), std::vector<KZEntity*>{apple});
    tutorialLockRightClick = true;
    stationOf(boxItem)->onBoxRightClick(boxItem);
    EXPECT_EQ(stage->getCarriedItems(), std::vector<KZEntity*>{apple});
}

TEST_F(StationTest, TheTutorialCanTurnTheBoxIntoAButton) {
    boxStation();
    COItemStation* boxes = stationOf(station);
    boxes->setMagicalBoxDraggable(false);
    boxes->setMagicalBoxDraggable(false);
    EXPECT_FALSE(boxDraggable());
    // Refreshing keeps it a button while hints are left.
    boxes->updateMagicalBox();
    EXPECT_FALSE(boxDraggable());
    // One connection: one box a click.
    click(150, 230);
    EXPECT_EQ(stage->getCarriedItems().size(), 1u);
    EXPECT_EQ(MRK3Save::getHint(), 2);
    stage->clearHand();
    boxes->setMagicalBoxDraggable(true);
    EXPECT_TRUE(boxDraggable());
    EXPECT_FALSE(boxes->priv()->boxClickConnection);
}

TEST_F(StationTest, ADisabledStationShowsItAndLetsGoOfItsBox) {
    boxStation();
    KZEntityPtr keepItem(boxItem);
    KZEntityPtr keepText(stationOf(station)->priv()->boxText);
    stationOf(station)->disableMagicalBox();
    EXPECT_EQ(shown(station), std::string(kBoxStation) + "_na");
    EXPECT_EQ(station->getComponent<COMouse>(), nullptr);
    EXPECT_EQ(boxItem->getParent(), nullptr);
    EXPECT_EQ(keepText->getParent(), nullptr);
    EXPECT_EQ(stationOf(station)->getBoxItem(), nullptr);
    EXPECT_EQ(stationOf(station)->priv()->boxText, nullptr);
    // Refreshing a station without its box does nothing.
    stationOf(station)->updateMagicalBox();

    // A station without a box changes only its looks and its input.
    KZEntity* entity = bin();
    stationOf(entity)->disableMagicalBox();
    EXPECT_EQ(shown(entity), std::string(kBin) + "_na");
    EXPECT_EQ(entity->getComponent<COMouse>(), nullptr);
    EXPECT_EQ(entity->getComponent<CO2DDropTarget>(), nullptr);
    EXPECT_EQ(entity->getParent(), stageEntity);
}

TEST_F(StationTest, AStationNamedOnceAttachedLinksOnceAndForgetsABoxThatIsGone) {
    KZEntityPtr entity = KZEntitySystem::instance()->createEntity("");
    stageEntity->appendChild(entity);
    entity->addComponent<COItem>()->setPicName(kBoxStation);
    EXPECT_EQ(d->magicalBoxStation, entity.get());
    EXPECT_TRUE(stationOf(entity.get())->priv()->stageLinked);
    EXPECT_FALSE(stationOf(entity.get())->priv()->parentConnection);
    boxItem = floorItem(kBoxItem, 130, 210);
    EXPECT_EQ(stationOf(entity.get())->getBoxItem(), boxItem);

    // The box item destroyed on its own leaves no dangling box behind.
    KZEntityPtr gone = boxItem->removeFromParent();
    gone.reset();
    steps(1);
    EXPECT_EQ(stationOf(entity.get())->getBoxItem(), nullptr);
    stationOf(entity.get())->updateMagicalBox();
    stationOf(entity.get())->setMagicalBoxDraggable(false);
}

} // namespace
