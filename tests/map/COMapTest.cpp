// The map stage of the first mall on the generated assets: its keyed children, the refresh
// (departments, next-mall button, airship), the detail pad, playing and buying departments,
// and the fireworks.
#include "MapTestSupport.h"

#include "core/KZMath.h"
#include "entity/KZEntityTypeMgr.h"
#include "map/COUpgradeStage.h"
#include "map/COUpgradeStagePrivate.h"
#include "platform/KZMusic.h"
#include "platform/KZSoundMgr.h"
#include "platform/PLImage.h"
#include "platform/PLSoundSystem.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/COParticleEmitter.h"
#include "scene/KZAnimData.h"
#include "scene/KZParticleMgr.h"
#include "ui/PLFontMgr.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <limits>
#include <sstream>

namespace {

// A level tutorial's script; a day chooses a level tutorial only when its script exists.
const char* const kLevelScript = "step.1.type=greet;\nstep.1.text=tutorial.fruit1.1;\n";

// Test fixture for the map stage. It adds one lookup to the shared map fixture. The tests read the
// map's private record through state(map), so a change to that record's fields or to a generated
// asset shows up here first.
class COMapTest : public MapTest {
protected:
    // Walks the map's own department list and hands out a pointer into it, so the result goes
    // stale once that list grows or is rebuilt. An unknown name records a test failure that does
    // not stop the test, then gives null. A caller that goes on to use the entry needs its own
    // check.
    DepartmentEntry* entryOf(COMap* map, const std::string& name) {
        for (DepartmentEntry& entry : state(map)->departments) {
            if (entry.name == name) {
                return &entry;
            }
        }
        ADD_FAILURE() << "no department " << name;
        return nullptr;
    }
};

TEST_F(COMapTest, FindsAndWiresItsKeyedChildren) {
    startWithPlayer(2, 0);
    COMap* map = openMap();
    ASSERT_NE(map, nullptr);
    COMapPrivate* d = state(map);
    // The global names the entity that carries the map, not the component. Tests further down rely
    // on this when two maps exist at once.
    EXPECT_EQ(currentMapEntity, stageOf(map));
    for (KZEntity* keyed :
         {d->zoomButton, d->mainMenuButton, d->bonusTaskButton, d->starsText, d->buyMallButton,
          d->buildMallThumb, d->bonusTaskText, d->bonusTaskPad, d->buyDeptParticle, d->detailPad,
          d->fadeLayer, d->zoomOutView, d->fireworkContainer}) {
        EXPECT_NE(keyed, nullptr);
    }
    EXPECT_TRUE(d->built);
    EXPECT_EQ(d->zoomOutView->getParent(), root()) << "the view lives under the root";
    EXPECT_EQ(pictureOf(d->zoomOutView), "malAll_WhenInW1");
    EXPECT_FALSE(shown(d->zoomOutView));
    // The fade layer lies under the buttons, above the stage's own picture.
    EXPECT_EQ(stageOf(map)->getChildIndex(d->fadeLayer), 0);
    // The count per button and the total below work together. Four map buttons found once each,
    // and a total of 7, leave exactly three entries for the departments, so a stray or missing
    // registration shows.
    for (KZEntity* button :
         {d->zoomButton, d->mainMenuButton, d->bonusTaskButton, d->buyMallButton}) {
        EXPECT_EQ(d->buttonStates.count(button), 1u);
    }
    EXPECT_EQ(d->buttonStates.size(), 7u) << "four map buttons and three departments";
    for (const char* key : {"starOnMap", "pad", "text"}) {
        EXPECT_NE(d->buyMallButton->getByKey(key), nullptr) << key;
    }
    // The next-mall button's own first child, after the caption every button has, is hidden.
    EXPECT_TRUE(shown(d->buyMallButton->getChildAt(0)));
    EXPECT_FALSE(shown(d->buyMallButton->getChildAt(1)));
    EXPECT_FALSE(shown(d->bonusTaskButton->getChildAt(0)));
    EXPECT_EQ(textOf(d->starsText), "x0");
    EXPECT_EQ(pictureOf(stageOf(map)), "mapZoom_Rio_1");
    EXPECT_EQ(pictureOf(d->detailPad), "pic_detailPad_Rio");
    EXPECT_FALSE(globalPause);

    // Out of play while a pad runs, and back as they were.
    map->disableMapButtons();
    // The stored flag is ignored here on purpose: a button has to be disabled whatever it was
    // before. The record still holds the old flags, which is what restoring reads back.
    for (const auto& [button, enabled] : d->buttonStates) {
        EXPECT_EQ(buttonOf(button)->state, CO2DButton::STATE_DISABLED);
    }
    map->restoreMapButtons();
    // One button of each kind is looked at after the restore. Zoom was enabled and must come back,
    // while the Sport department was already disabled and must not be switched on by the way back.
    EXPECT_TRUE(buttonOf(d->zoomButton)->enabled);
    EXPECT_FALSE(buttonOf(stageOf(map)->getByKey("Rio_Sport"))->enabled) << "0 stars of 3";

    // The main menu takes the map's place; the view goes with the map.
    KZEntityPtr view = d->zoomOutView->selfRef();
    // The smart pointer taken just above keeps the view alive after the click. Without it, asking
    // for the view's parent would read an entity that may already be gone.
    clickOn(d->mainMenuButton);
    EXPECT_EQ(childOfType(root(), "Rio_Map"), nullptr);
    EXPECT_NE(childOfType(root(), "mainMenu"), nullptr);
    EXPECT_EQ(view->getParent(), nullptr);
    EXPECT_EQ(currentMapEntity, nullptr);
}

TEST_F(COMapTest, AnOlderMapGoingLeavesTheNewerOneCurrent) {
    startWithPlayer(2, 0);
    COMap* older = openMap();
    ASSERT_NE(older, nullptr);
    KZEntityPtr olderView = state(older)->zoomOutView->selfRef();
    // The second map is entered while the first is still in the tree, so both exist until the
    // older one is removed below.
    ASSERT_TRUE(enterWorldMap());
    // Read straight after entering, before a frame has run. A map puts its zoom-out view under the
    // root as well, so once that has happened the last child need not be the map itself.
    KZEntity* newer = root()->getChildAt(root()->getNumChildren() - 1);
    EXPECT_EQ(currentMapEntity, newer);
    // The removal comes after the newer map has taken over the global. A map that cleared the
    // global without first checking that it still points to itself would leave null here, and the
    // next check would fail.
    stageOf(older)->removeFromParent();
    frame(1.0 / 60.0);
    EXPECT_EQ(currentMapEntity, newer);
    EXPECT_EQ(olderView->getParent(), nullptr) << "each map takes its own view along";
    // The newer view must still hang under the root. Together with the check above, this shows
    // that the older map removed its own view and not whichever one it found first.
    EXPECT_NE(newer->getComponent<COMap>()->getPrivate()->zoomOutView->getParent(), nullptr);
}

TEST_F(COMapTest, AMapWithoutItsChildrenSaysSoOnceAndStays) {
    writeAsset("entityTypes/map/Bare_Map.kze",
               "{\"COMap\": {}, \"CO2DNode\": {\"width\": 1280, \"height\": 768}, "
               "\"CO2DAnim\": {}}");
    startWithPlayer(2, 0);
    LogCapture log;
    KZEntity* stage = root()->appendNewChild("Bare_Map");
    // Several frames pass here, and the refresh below asks for the children again. A count of
    // exactly 1 per key therefore proves that the message is not repeated on later frames or on a
    // refresh.
    run(0.1);
    COMap* map = stage->getComponent<COMap>();
    ASSERT_NE(map, nullptr);
    map->refreshMap();
    for (const char* key : {"yourStarsDigit", "buyMall", "detailPad", "Rio_Fruit"}) {
        EXPECT_EQ(log.count(std::string("no child keyed \"") + key + "\""), 1) << key;
    }
    // Missing children are reported but are no reason to leave: the stage stays under the root,
    // and neither the frames nor the refresh may crash on the null entries.
    EXPECT_EQ(stage->getParent(), root());
}

TEST_F(COMapTest, DepartmentStatesFollowTheSaveKeys) {
    startWithPlayer(2, 3);
    // One row per state of a department. State 2 is a department not bought yet, 0 a bought one
    // and 1 the one played last. Affordable and one star short share state 2 and differ in the
    // enabled flag: 3 stars meet Sport's requirement of 3, and 2 do not.
    const struct {
        const char* what;
        const char* department;
        int stars;
        const char* lastStage;
        int rank;
        int state;
        bool enabled;
        const char* marker; // type of the marker, "" for none
        const char* markerPicture;
        const char* labelPicture;
        const char* labelText;
        bool labelShown;
        const char* image;
    } cases[] = {
        {"affordable", "Rio_Sport", 3, "NONE", 0, 2, true, "mapPadNew", "pic_mapPadNew",
         "pic_pad-build02", "map.buyDept", false, "pic_thumb-questionMark-small"},
        {"one star short", "Rio_Sport", 2, "NONE", 0, 2, false, "", "",
         "pic_pad-notEnoughStarSmall", "map.notEnoughStar", false, "pic_thumb-questionMark-small"},
        {"bought", "Rio_Fruit", 0, "NONE", 0, 0, true, "mapPadMedal", "", "pic_pad-build02",
         "map.play", false, "thumbMap_Rio_Fruit"},
        {"bought with a medal", "Rio_Fruit", 0, "NONE", 2, 0, true, "mapPadMedal",
         "pic_medal-reached-expert", "pic_pad-build02", "map.play", false, "thumbMap_Rio_Fruit"},
        {"played last", "Rio_Fruit", 0, "Rio_Fruit", 3, 1, false, "mapPadMedal",
         "pic_medal-reached-master", "pic_pad-restocking", "map.restocking", true,
         "thumbMap_Rio_Fruit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The save outlives the map, so each row sets the stars, the last stage and the rank
        // itself before opening. A value left by the row before would otherwise leak into this
        // one, for instance Rio_Fruit's rank of 2.
        MRK3Save::setUpgradeStar(c.stars);
        MRK3Save::setLastStage(c.lastStage);
        MRK3Save::setRank(c.department, c.rank);
        COMap* map = openMap();
        ASSERT_NE(map, nullptr);
        DepartmentEntry* entry = entryOf(map, c.department);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->state, c.state);
        CO2DButton* button = buttonOf(entry->button);
        EXPECT_EQ(button->enabled, c.enabled);
        EXPECT_EQ(button->state, c.enabled ? CO2DButton::STATE_NORMAL : CO2DButton::STATE_DISABLED);
        // Hovering over a disabled button is wanted for just one case, the department that lacks
        // stars, so that the player can read why. The department played last is disabled too, but
        // its label is shown without hovering, so it needs no such exception.
        EXPECT_EQ(button->hoverWhenDisabled, c.state == 2 && !c.enabled);
        EXPECT_EQ(entry->marker ? entry->marker->entityTypeName() : "", c.marker);
        if (entry->marker) {
            EXPECT_EQ(pictureOf(entry->marker), c.markerPicture);
        }
        EXPECT_EQ(entry->medalShown, c.state == 2 ? 0 : c.rank);
        EXPECT_EQ(pictureOf(entry->hoverLabel), c.labelPicture);
        EXPECT_EQ(textOf(entry->hoverLabel->getChildAt(0)), stringOf(c.labelText));
        EXPECT_EQ(shown(entry->hoverLabel), c.labelShown);
        EXPECT_EQ(pictureOf(stageOf(map)->getByKey(std::string(c.department) + "_img")), c.image);
        // The map's record of button states must agree with the button itself. Restoring after a
        // pad works from this record, so a mismatch would enable or disable the wrong department
        // later.
        EXPECT_EQ(state(map)->buttonStates[entry->button], c.enabled);
        // The name label: the map's own name of the department.
        EXPECT_EQ(textOf(entry->nameLabel), stringOf(std::string("map") + c.department));
        clearRoot();
    }
}

TEST_F(COMapTest, NextMallButtonAndAirshipFollowTheMall) {
    // One row without a mall: it belongs to no map.
    writeAsset("floor/stageDB.xml",
               "<?xml version=\"1.0\"?><Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:"
               "spreadsheet\"><Worksheet><Table>"
               "<Row><Cell><Data>department</Data></Cell><Cell><Data>mall</Data></Cell>"
               "<Cell><Data>upgradeStarRequire</Data></Cell></Row>"
               "<Row><Cell><Data>Rio_Fruit</Data></Cell><Cell><Data>1</Data></Cell>"
               "<Cell><Data>0</Data></Cell></Row>"
               "<Row><Cell><Data>Orphan</Data></Cell><Cell ss:Index=\"3\"><Data>1</Data></Cell>"
               "</Row>"
               "<Row><Cell><Data>Rio_Sport</Data></Cell><Cell><Data>1</Data></Cell>"
               "<Cell><Data>3</Data></Cell></Row>"
               "</Table></Worksheet></Workbook>");
    // With 40 stars the price of 10 checked below is easily met. The next-mall button can then be
    // disabled only because departments are still unbought, which is the case under test.
    startWithPlayer(6, 40);
    COMap* map = openMap();
    ASSERT_NE(map, nullptr);
    COMapPrivate* d = state(map);
    // Two remain: the row without a mall is skipped although its requirement is filled in, and the
    // fashion button has no row in this table. The skipped row sits between the good ones, so this
    // also shows that reading goes on after it.
    ASSERT_EQ(d->departments.size(), 2u);
    EXPECT_EQ(d->departments[1].name, "Rio_Sport");
    EXPECT_EQ(d->mallCost, 10);
    EXPECT_EQ(d->magicalBoxSlotCost, (std::map<int, int>{{1, 5}, {2, 8}}));
    // Not every department bought: the quests first, whatever the stars.
    KZEntity* button = d->buyMallButton;
    EXPECT_FALSE(buttonOf(button)->enabled);
    // The disabled button still reacts to hovering, which lets the player read the caption about
    // what is needed.
    EXPECT_TRUE(buttonOf(button)->hoverWhenDisabled);
    EXPECT_EQ(pictureOf(button->getByKey("pad")), "pic_pad-enter02");
    EXPECT_EQ(textOf(button->getByKey("pad")->getChildAt(0)), stringOf("map.nextMall.needs"));
    EXPECT_EQ(textOf(button->getByKey("text")), stringOf("map.nextMall.2"));
    EXPECT_FALSE(shown(button->getByKey("starOnMap")));
    EXPECT_TRUE(shown(button));
    // A click on the disabled button opens nothing.
    clickOn(button);
    EXPECT_EQ(childOfType(stageOf(map), "mapConfirmNextMallPad"), nullptr);
    // The airship waits for a seventh day.
    EXPECT_FALSE(shown(d->bonusTaskButton));
    EXPECT_FALSE(shown(d->bonusTaskText));
    clearRoot();
    // The value goes from 6 to 7 and nothing else in the save changes, so the airship and its text
    // appearing can be put down to that step alone.
    MRK3Save::setNumPlay(7);
    map = openMap();
    EXPECT_TRUE(shown(state(map)->bonusTaskButton));
    EXPECT_TRUE(shown(state(map)->bonusTaskText));
    clearRoot();
    // A mall left behind: no next-mall button, and departments sit further right.
    MRK3Save::setReachedMall(2);
    // The reached mall is now 2 while the map opened is still that of mall 1, which makes it a
    // mall left behind. Fruit's button then stands at 300 + 120 = 420 instead of 300.
    map = openMap();
    EXPECT_FALSE(shown(state(map)->buyMallButton));
    EXPECT_FALSE(shown(state(map)->buildMallThumb));
    EXPECT_FLOAT_EQ(state(map)->departments[0].button->getComponent<CO2DNode>()->getPos().x,
                    300.0f + 120.0f);
}

TEST_F(COMapTest, ADepartmentWithoutItsRowIsLeftOffWithAnErrorLine) {
    // The fashion department's row is gone; its button stays on the map type.
    writeAsset("floor/stageDB.xml",
               "<?xml version=\"1.0\"?><Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:"
               "spreadsheet\"><Worksheet><Table>"
               "<Row><Cell><Data>department</Data></Cell><Cell><Data>mall</Data></Cell>"
               "<Cell><Data>upgradeStarRequire</Data></Cell></Row>"
               "<Row><Cell><Data>Rio_Fruit</Data></Cell><Cell><Data>1</Data></Cell>"
               "<Cell><Data>0</Data></Cell></Row>"
               "<Row><Cell><Data>Rio_Sport</Data></Cell><Cell><Data>1</Data></Cell>"
               "<Cell><Data>3</Data></Cell></Row>"
               "</Table></Worksheet></Workbook>");
    startWithPlayer(6, 40);
    // Capturing starts before the map opens, because the line is written while the departments are
    // being built. The refresh below runs under the same capture, so a second copy would raise the
    // count to 2.
    LogCapture log;
    COMap* map = openMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(state(map)->departments.size(), 2u);
    const std::string error = "stageDB.xml has no row \"Rio_Fashion\" of mall 1";
    EXPECT_EQ(log.count(error), 1) << log.text();
    map->refreshMap();
    EXPECT_EQ(log.count(error), 1) << "said once";
    // A department that does have its row must not be complained about, which guards against a
    // check that reports them all once one is missing.
    EXPECT_EQ(log.count("has no row \"Rio_Sport\""), 0);
}

// A count of departments bought that the mall's map pictures do not reach shows the nearest
// picture and is kept there, so that the next purchase builds on it.
TEST_F(COMapTest, ABoughtCountPastTheMapPicturesShowsTheNearestOne) {
    // The pictures run from 1 to 3. A saved 4 and the largest int both come down to 3, and 0 goes
    // up to 1. The largest int matters on its own: adding one for the next purchase would overflow
    // if it were kept as it is.
    const struct {
        int saved;
        const char* picture;
        int kept;
    } cases[] = {{std::numeric_limits<int>::max(), "mapZoom_Rio_3", 3},
                 {4, "mapZoom_Rio_3", 3},
                 {0, "mapZoom_Rio_1", 1}};
    startWithPlayer(8, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        MRK3Save::setDepartmentUpgrade(c.saved);
        LogCapture log;
        COMap* map = openMap();
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(pictureOf(stageOf(map)), c.picture);
        // The corrected number has to be in the save and not just in the picture shown. The
        // purchase test expects this count to go up by one from what is saved.
        EXPECT_EQ(MRK3Save::getDepartmentUpgrade(), c.kept);
        // A lower bound is enough, since the value may be read more than once before it is
        // corrected and the number of reads is not what this test fixes.
        EXPECT_GE(log.count("Save key departmentUpgrade_1 holds"), 1) << log.text();
        clearRoot();
    }
}

TEST_F(COMapTest, EachDepartmentButtonStandsOverItsPaintedLot) {
    // The lots are painted 150 below the middle of each button.
    const struct {
        const char* name;
        int reached;
        const char* picture;
    } cases[] = {{"current", 1, "mapZoom_Rio_3"}, {"left-behind", 2, "mapZoomPast_Rio"}};
    startWithPlayer(8, 0);
    // Sport and Fashion are opened by hand and the bought count is set to 3 to match, which gives
    // the picture on which all three lots are built. A lot still unbuilt is painted grey and would
    // fail the colour check.
    for (const char* department : {"Rio_Sport", "Rio_Fashion"}) {
        MRK3Save::setDepartmentOpen(department, true);
    }
    MRK3Save::setDepartmentUpgrade(3);
    const Rgb lot{0xf4, 0xa2, 0x61};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MRK3Save::setReachedMall(c.reached);
        COMap* map = openMap();
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(pictureOf(stageOf(map)), c.picture);
        // The picture has to be drawn before pixels are read: the colour checks below look at what
        // this call rendered.
        shoot(std::string("lots-") + c.name, 1);
        for (const DepartmentEntry& entry : state(map)->departments) {
            const int x = int(centreOf(entry.button).x);
            const int y = int(centreOf(entry.button).y) + 150;
            // Three points across the lot must have its colour, within 15 steps per channel. Red
            // is 244, so 229 or more passes. The tolerance leaves room for scaling and compression
            // of the picture.
            for (const int dx : {-100, 0, 100}) {
                const Rgb got = at(x + dx, y);
                EXPECT_TRUE(std::abs(got.r - lot.r) < 16 && std::abs(got.g - lot.g) < 16 &&
                            std::abs(got.b - lot.b) < 16)
                    << entry.name << " has its lot at " << x + dx;
            }
            // The points 125 to either side must not have the colour. With 100 inside and 125
            // outside, the edge lies between the two, so a button shifted sideways by more than 25
            // is caught.
            for (const int dx : {-125, 125}) {
                const Rgb got = at(x + dx, y);
                EXPECT_FALSE(std::abs(got.r - lot.r) < 16 && std::abs(got.g - lot.g) < 16 &&
                             std::abs(got.b - lot.b) < 16)
                    << entry.name << "'s lot ends before " << x + dx;
            }
        }
        clearRoot();
    }
}

TEST_F(COMapTest, WithoutThePriceOfTheNextMallItStaysShut) {
    writeAsset("floor/world.xml",
               "<?xml version=\"1.0\"?><Workbook><Worksheet><Table>"
               "<Row><Cell><Data>mall</Data></Cell><Cell><Data>world</Data></Cell></Row>"
               "<Row><Cell><Data>1</Data></Cell><Cell><Data>Rio</Data></Cell></Row>"
               "</Table></Worksheet></Workbook>");
    startWithPlayer(2, 40);
    // With Fruit these two make every department of the mall bought, and 40 stars are at hand. The
    // missing price is then the one thing left that can keep the mall shut.
    MRK3Save::setDepartmentOpen("Rio_Sport", true);
    MRK3Save::setDepartmentOpen("Rio_Fashion", true);
    LogCapture log;
    COMap* map = openMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(log.count("no \"cost\" for mall 1"), 1);
    EXPECT_TRUE(state(map)->mallCostMissing);
    EXPECT_TRUE(state(map)->allDepartmentsBought);
    EXPECT_FALSE(buttonOf(state(map)->buyMallButton)->enabled);
    EXPECT_EQ(textOf(state(map)->buyMallButton->getByKey("pad")->getChildAt(0)),
              stringOf("map.nextMall.needs"))
        << "its quests are not done";
    // Calls the method directly, past the disabled button. The refusal has to sit in the method
    // too, or another caller could open a pad for a mall without a price.
    map->openNextMallPad(state(map)->buyMallButton);
    EXPECT_EQ(childOfType(stageOf(map), "mapConfirmNextMallPad"), nullptr);
}

// A table naming what the game does not know, or a number out of its range, is told in one
// line naming its file: the unknown entry is left out, the number gets its safe value.
TEST_F(COMapTest, ADamagedTableIsToldInOneLineNamingItsFile) {
    // Builds a small table in which the first row holds the column names and later cells fill the
    // columns from the left. Cell text goes in unescaped, so a value with an ampersand or an angle
    // bracket would break the XML.
    const auto sheet = [](const std::vector<std::vector<std::string>>& rows) {
        std::string xml = "<?xml version=\"1.0\"?><Workbook><Worksheet><Table>";
        for (const auto& row : rows) {
            xml += "<Row>";
            for (const std::string& cell : row) {
                xml += "<Cell><Data>" + cell + "</Data></Cell>";
            }
            xml += "</Row>";
        }
        return xml + "</Table></Worksheet></Workbook>";
    };
    const std::vector<std::string> unlockHead = {"unlock", "world", "numPlay", "customer"};
    const std::vector<std::string> rewardHead = {"row", "upgradeStar", "hint"};
    // Each row damages one table. The row numbers in the expected lines count the header as row 1,
    // so the second data row of the customer table is reported as row 3. The check in the last
    // field gets a null map for the tables that a day reads, and must then use the shared day data
    // instead.
    const struct {
        const char* what;
        const char* file; // below the assets
        std::string contents;
        bool onMap; // else read by a day
        const char* error;
        std::function<bool(COMap*)> kept;
    } cases[] = {
        {"unknown customer", "customer/customerUnlock.xml",
         sheet({unlockHead, {"1", "1", "1", "girl"}, {"2", "1", "3", "ghost"}}), false,
         "/assets/customer/customerUnlock.xml, row 3 (\"2\"), column \"customer\": \"ghost\" is "
         "not a customer of /assets/customer/customerData.xml; the row is left out",
         [](COMap*) {
             // Both halves are needed: the unknown customer's entry at 3 must be gone, and the
             // good one at 1 must have survived. Leaving out the whole table would pass the first
             // half alone.
             return g_playStageStatic->customerUnlock[1].count(3) == 0 &&
                    g_playStageStatic->customerUnlock[1][1] == "girl";
         }},
        {"endless reward", "floor/reward.xml",
         sheet({rewardHead, {"none", "0", "0"}, {"goal", "2147483647", "2"}, {"expert", "5", "2"}}),
         false,
         "/assets/floor/reward.xml, row 3 (\"goal\"), column \"upgradeStar\": \"2147483647\" is "
         "not a whole number from 0 to 1000; 0 is used",
         [](COMap*) {
             // The bad goal reward becomes 0 while the expert reward of 5 is kept, so one bad cell
             // does not spoil its neighbours. The row below turns the roles round.
             return g_playStageStatic->reward[1] == 0 && g_playStageStatic->reward[2] == 5;
         }},
        {"negative reward", "floor/reward.xml",
         sheet({rewardHead, {"none", "0", "0"}, {"goal", "3", "2"}, {"expert", "-5", "2"}}), false,
         "reward.xml, row 4 (\"expert\"), column \"upgradeStar\": \"-5\" is not",
         [](COMap*) {
             return g_playStageStatic->reward[2] == 0 && g_playStageStatic->reward[1] == 3;
         }},
        {"unknown world", "floor/world.xml",
         sheet({{"mall", "world", "cost"}, {"1", "Rio", "10"}, {"2", "Atlantis", "15"}}), true,
         "/assets/floor/world.xml names world \"Atlantis\" for mall 2, which has no map "
         "\"Atlantis_Map\"; the next mall stays shut",
         [](COMap* map) { return state(map)->nextMallWithoutMap; }},
        {"mall without its row", "floor/world.xml",
         sheet({{"mall", "world", "cost"}, {"1", "Rio", "10"}}), true,
         "/assets/floor/world.xml has no row for mall 2; the next mall stays shut",
         [](COMap* map) { return state(map)->nextMallWithoutMap; }},
    };
    startWithPlayer(2, 40);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = std::string("/assets/") + c.file;
        // The original text is kept so that the table can be put back at the end of the round. The
        // cases share one player and one set of assets, and a table left damaged would add its own
        // error to the next case.
        const std::string original = testenv::readFile(work + path);
        writeAsset(c.file, c.contents);
        KZFileSystem::instance()->onFileChanged(path, false);
        // The shared day data is built when a day needs it and then stays. Deleting it makes the
        // next day read the tables again. Setting the pointer to null matters as much, since a
        // dangling one would look as if the data were still loaded.
        delete g_playStageStatic;
        g_playStageStatic = nullptr;
        LogCapture log;
        COMap* map = c.onMap ? openMap() : nullptr;
        if (!c.onMap) {
            // A day is opened without going through the map, so the lines captured come from
            // reading the day's tables. The shared data must exist before the checks below look
            // into it, hence the assertion after the frame.
            ASSERT_NE(root()->appendNewChild("Rio_Fruit"), nullptr);
            frame(1.0 / 60.0);
            ASSERT_NE(g_playStageStatic, nullptr);
        }
        EXPECT_EQ(log.count(c.error), 1) << log.text();
        std::istringstream lines(log.text());
        int errorsNamingTheFile = 0;
        for (std::string line; std::getline(lines, line);) {
            // Adds one for a line that is an error and also names the file. The comparisons turn
            // the two counts into yes or no, so a path that appears twice in one line still counts
            // once. This catches a second, differently worded error that the exact match above
            // would miss.
            errorsNamingTheFile += countOf(line, "[error]") > 0 && countOf(line, path) > 0;
        }
        EXPECT_EQ(errorsNamingTheFile, 1) << log.text();
        EXPECT_TRUE(c.kept(map));
        clearRoot();
        writeAsset(c.file, original);
        KZFileSystem::instance()->onFileChanged(path, false);
    }
}

// A price or star requirement that is no whole number in its range ("-5" would pay the player,
// "0" give a step away, "1e30" read as 1, "free" as nothing) is told in one line naming its
// file, and nothing is sold for it.
TEST_F(COMapTest, ADamagedPriceIsToldInOneLineAndSellsNothing) {
    // A piece of the generated table that runs from the row's key into its price cell, with line
    // break and indentation. The key makes it the right row, and the closing bracket makes it the
    // whole number, so 4 cannot match the start of 40.
    const std::string restockCost = "restockSlot.1</Data></Cell>\n   <Cell><Data "
                                    "ss:Type=\"Number\">4<";
    const auto restockCostOf = [&](const char* price) {
        return "restockSlot.1</Data></Cell>\n   <Cell><Data ss:Type=\"Number\">" +
               std::string(price) + "<";
    };
    const std::string sportStars =
        "BG_Rio_Sport</Data></Cell>\n   <Cell ss:Index=\"8\"><Data ss:Type=\"Number\">3<";
    // The replacement repeats everything but the number, so the table stays well formed and just
    // this one value is bad.
    const auto sportStarsOf = [&](const char* stars) {
        return "BG_Rio_Sport</Data></Cell>\n   <Cell ss:Index=\"8\"><Data ss:Type=\"Number\">" +
               std::string(stars) + "<";
    };
    // What the damage leaves: the map, or the upgrade screen's private record.
    using MapCheck = std::function<bool(COMap*)>;
    using UpgradeCheck = std::function<bool(COUpgradeStage*)>;
    // Hovers over the restock area first, because that is what would bring up the pad and the
    // button. A cost of -1 marks the step as having no usable price, and both must stay hidden.
    const auto restockNotSold = [](COUpgradeStage* upgrade) {
        COUpgradeStagePrivate* u = upgrade->priv();
        KZEntity* restock = u->view->getByKey("i_station_restock_x_slot_1");
        upgrade->onAreaMouseIn(u->view->getByKey("z_station_restock_x_area_0"));
        return u->items[restock].cost == -1 && !shown(u->pad) && !shown(u->upgradeButton);
    };
    // A requirement that cannot be read must not count as zero, which would offer the department
    // for nothing. The button stays disabled although 40 stars are at hand.
    const auto sportNotForSale = [](COMap* map) {
        KZEntity* sport = stageOf(map)->getByKey("Rio_Sport");
        // Its badge shows the requirement as unknown.
        bool unknown = false;
        // The badges of all departments sit in one list, so the one for Sport is found by its
        // parent. The result is carried along through the loop, so a later badge of another
        // department does not undo a match.
        for (KZEntity* badge : state(map)->starBadges) {
            unknown =
                unknown || (badge->getParent() == sport && textOf(badge->getByKey("text")) == "?");
        }
        return !buttonOf(sport)->enabled && unknown;
    };
    // Exactly one of the two checks is set in a row, and it decides which screen is opened. A row
    // with neither would call an empty function in the second branch and throw.
    const struct {
        const char* what;
        const char* file; // below the assets
        std::string from, to;
        MapCheck onMap;         // read by the map
        UpgradeCheck onUpgrade; // else by the upgrade screen
    } cases[] = {
        {"negative mall price", "floor/world.xml",
         "Rio</Data></Cell>\n   <Cell><Data ss:Type=\"Number\">10<",
         "Rio</Data></Cell>\n   <Cell><Data ss:Type=\"Number\">-5<",
         [](COMap* map) { return state(map)->mallCostMissing; }, nullptr},
        {"negative step price", "Upgrade/Rio_upgradeCost.xml", restockCost, restockCostOf("-5"),
         nullptr, restockNotSold},
        {"free step", "Upgrade/Rio_upgradeCost.xml", restockCost, restockCostOf("0"), nullptr,
         restockNotSold},
        {"endless step price", "Upgrade/Rio_upgradeCost.xml", restockCost, restockCostOf("1e30"),
         nullptr, restockNotSold},
        {"step price in words", "Upgrade/Rio_upgradeCost.xml", restockCost, restockCostOf("free"),
         nullptr, restockNotSold},
        {"negative box price", "Upgrade/Rio_upgradeCost.xml",
         "magicalBoxSlot.1</Data></Cell>\n   <Cell><Data ss:Type=\"Number\">5<",
         "magicalBoxSlot.1</Data></Cell>\n   <Cell><Data ss:Type=\"Number\">-5<",
         [](COMap* map) { return state(map)->magicalBoxSlotCost.at(1) == -1; }, nullptr},
        {"negative star requirement", "floor/stageDB.xml", sportStars, sportStarsOf("-1000"),
         sportNotForSale, nullptr},
        {"star requirement in words", "floor/stageDB.xml", sportStars, sportStarsOf("lots"),
         sportNotForSale, nullptr},
    };
    startWithPlayer(5, 40);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = std::string("/assets/") + c.file;
        const std::string original = testenv::readFile(work + path);
        std::string damaged = original;
        const size_t at = damaged.find(c.from);
        // Stops if the fragment is not in the table. Otherwise a change in the generated layout
        // would leave the table undamaged.
        ASSERT_NE(at, std::string::npos);
        damaged.replace(at, c.from.size(), c.to);
        writeAsset(c.file, damaged);
        KZFileSystem::instance()->onFileChanged(path, false);
        LogCapture log;
        if (c.onMap) {
            COMap* map = openMap();
            ASSERT_NE(map, nullptr);
            EXPECT_TRUE(c.onMap(map));
            // Told once, also when the map refreshes.
            map->refreshMap();
        } else {
            KZEntity* screen = root()->appendNewChild("upgradeStage");
            frame(1.0 / 60.0);
            auto* upgrade = screen->getComponent<COUpgradeStage>();
            ASSERT_NE(upgrade, nullptr);
            EXPECT_TRUE(c.onUpgrade(upgrade));
        }
        std::istringstream lines(log.text());
        int errorsNamingTheFile = 0;
        for (std::string line; std::getline(lines, line);) {
            errorsNamingTheFile += countOf(line, "[error]") > 0 && countOf(line, path) > 0;
        }
        EXPECT_EQ(errorsNamingTheFile, 1) << log.text();
        clearRoot();
        writeAsset(c.file, original);
        KZFileSystem::instance()->onFileChanged(path, false);
    }
}

TEST_F(COMapTest, TheDetailPadShowsRewardsScoreMedalAndPrice) {
    startWithPlayer(2, 1);
    // Fruit is bought and starts without a score, so a dash stands for the best one. With 1250 and
    // rank 3 it shows the currency unit followed by 1250 and the big master medal. Sport is
    // unbought and shows its price of 3 instead of a score.
    const struct {
        const char* department;
        int score;
        int rank;
        std::string title, reached, best, medal;
        bool priceShown;
    } cases[] = {
        {"Rio_Fruit", 0, 0, "map.bestScore", "", "-", "", false},
        {"Rio_Fruit", 1250, 3, "map.bestScore", stringOf("map.masterReached"),
         stringOf("currency.unit") + "1250", "pic_medal-reached-master-big", false},
        {"Rio_Sport", 0, 0, "map.needUpgrade", "", "", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.department + std::to_string(c.score));
        MRK3Save::setScore(c.department, c.score);
        MRK3Save::setRank(c.department, c.rank);
        COMap* map = openMap();
        KZEntity* pad = state(map)->detailPad;
        // Checked before hovering, since the pad must start hidden on a new map; otherwise the
        // check after the hover would prove nothing.
        EXPECT_FALSE(shown(pad));
        KZEntity* button = stageOf(map)->getByKey(c.department);
        hoverOn(button);
        EXPECT_TRUE(shown(pad));
        EXPECT_EQ(pictureOf(pad->getByKey("image")),
                  std::string("ProductsBouguet_") + c.department);
        EXPECT_EQ(textOf(pad->getByKey("departmentName")), stringOf(c.department));
        EXPECT_EQ(textOf(pad->getByKey("goalStar")), "3");
        EXPECT_EQ(textOf(pad->getByKey("expertStar")), "5");
        EXPECT_EQ(textOf(pad->getByKey("masterStar")), "8");
        EXPECT_EQ(textOf(pad->getByKey("title")), stringOf(c.title));
        EXPECT_EQ(textOf(pad->getByKey("reached")), c.reached);
        EXPECT_EQ(textOf(pad->getByKey("bestScore")), c.best);
        EXPECT_EQ(pictureOf(pad->getByKey("medal")), c.medal);
        if (!c.medal.empty()) {
            // The medal stands on the pad beside the texts, over none of them.
            const auto box = [](KZEntity* entity) {
                // Takes two opposite corners through the node's own transform, so position and
                // scale of the parents are included. The result is left, top, right, bottom on the
                // screen, which holds as long as the node is not turned.
                CO2DNode* node = entity->getComponent<CO2DNode>();
                const KZ2DVec lo = node->localToScreen(KZ2DVec());
                const KZ2DVec hi =
                    node->localToScreen(KZ2DVec(node->getWidth(), node->getHeight()));
                return std::array<float, 4>{lo.x, lo.y, hi.x, hi.y};
            };
            const auto medal = box(pad->getByKey("medal"));
            const auto whole = box(pad);
            EXPECT_GE(medal[0], whole[0]);
            EXPECT_LE(medal[2], whole[2]);
            EXPECT_LE(medal[3], whole[3]);
            for (const char* text : {"title", "bestScore", "reached", "departmentName"}) {
                const auto words = box(pad->getByKey(text));
                // An empty or unlaid text has almost no width and would pass the overlap check
                // without meaning anything. More than 10 wide shows that there are words to
                // compare with.
                EXPECT_GT(words[2] - words[0], 10.0f) << text;
                // Two boxes meet only if they overlap on both axes. With a medal from 100 to 200
                // across, a text from 190 to 300 overlaps sideways, but it still counts as free if
                // it ends above the medal's top.
                const bool meets = words[0] < medal[2] && medal[0] < words[2] &&
                                   words[1] < medal[3] && medal[1] < words[3];
                EXPECT_FALSE(meets) << "the medal over \"" << text << "\"";
            }
        }
        EXPECT_EQ(shown(pad->getByKey("starRequire")), c.priceShown);
        if (c.priceShown) {
            EXPECT_EQ(textOf(pad->getByKey("starRequire.num")), "3");
            EXPECT_EQ(pictureOf(pad->getByKey("starRequire")), "pic_toUnlockFloatPad_Rio");
        }
        // Moves the pointer to a far corner, away from the buttons, because the pad closes when
        // the hover ends and not by a click.
        hoverAt(5, 760);
        EXPECT_FALSE(shown(pad));
        clearRoot();
    }
}

TEST_F(COMapTest, BuyingADepartmentFadesThenPays) {
    startWithPlayer(2, 3);
    COMap* map = openMap();
    ASSERT_NE(map, nullptr);
    KZEntity* stage = stageOf(map);
    int bought = 0, done = 0;
    // Counts how often an event is raised, through a plain int outside it. The pointer has no
    // starting value, so it is set on both counters before they are connected.
    struct Counter : KZEventListener {
        int* count;
        void hit() { ++*count; }
    } buyCounter, doneCounter;
    buyCounter.count = &bought;
    doneCounter.count = &done;
    map->eventBuyDepartment.connect(&buyCounter, &Counter::hit);
    map->eventBuyDepartmentDone.connect(&doneCounter, &Counter::hit);
    KZEntity* sport = stage->getByKey("Rio_Sport");
    // Below the Sport frame: its lot on the background, grey before it is built.
    const int lotX = 560, lotY = 372;
    // Drawn before anything is clicked, since the old grey of the lot can no longer be sampled
    // once the purchase has gone through.
    drawTree(2);
    const Rgb before = at(lotX, lotY);

    // Cancel changes nothing.
    clickOn(sport);
    KZEntity* pad = stage->getByKey("buyDeptPad");
    ASSERT_NE(pad, nullptr);
    // The question names the department as the map does, and its price.
    EXPECT_EQ(textOf(pad->getByKey("pad.name")), "Sports Hall, for 3 stars");
    EXPECT_EQ(stringOf("Rio_Sport"), stringOf("mapRio_Sport")) << "one name per floor";
    clickOn(pad, "pad.cancel");
    // Gives the pad time to go before the tree is searched for it. Cancelling must leave both the
    // department and the 3 stars as they were.
    run(0.1);
    EXPECT_EQ(childOfType(stage, "mapConfirmPad"), nullptr);
    EXPECT_FALSE(MRK3Save::isDepartmentOpen("Rio_Sport"));
    EXPECT_EQ(MRK3Save::getUpgradeStar(), 3);

    // OK re-checks the stars.
    clickOn(sport);
    // The stars drop to 2 while the pad is open, so the department was affordable when asked about
    // but is not when confirmed. The start event must not be raised, and the saved stars are put
    // back to 3 by hand for the real purchase.
    MRK3Save::setUpgradeStar(2);
    clickOn(stage->getByKey("buyDeptPad"), "pad.ok");
    run(0.1);
    EXPECT_EQ(childOfType(stage, "mapConfirmPad"), nullptr);
    EXPECT_EQ(bought, 0);
    EXPECT_FALSE(MRK3Save::isDepartmentOpen("Rio_Sport"));
    MRK3Save::setUpgradeStar(3);

    clickOn(sport);
    pad = stage->getByKey("buyDeptPad");
    shoot("buy-pad");
    clickOn(pad, "pad.ok");
    // The first event comes at once on OK, the second only when the fade has ended and the stars
    // are paid. Listeners that need the department to be open have to use the second.
    EXPECT_EQ(bought, 1);
    // The pad is nearly invisible and its OK is disabled, but it stays in the tree until the fade
    // is over. A second click cannot pay twice, and the pad still standing there is what the check
    // for a second pad finds.
    EXPECT_FLOAT_EQ(pad->getComponent<CO2DRenderable>()->getOpacity(), 0.001f);
    EXPECT_EQ(buttonOf(pad->getByKey("pad.ok"))->state, CO2DButton::STATE_DISABLED);
    // The stage takes the new picture at once and the fade layer takes the old one. The layer lies
    // above the stage's picture, so as it fades out the new lot appears through the old.
    EXPECT_EQ(pictureOf(stage), "mapZoom_Rio_2");
    EXPECT_EQ(pictureOf(state(map)->fadeLayer), "mapZoom_Rio_1");
    // No second pad while the purchase runs.
    map->openBuyDepartmentPad(sport);
    EXPECT_EQ(stage->getByKey("buyDeptPad"), pad);

    // About half-way through the fade: late enough for the colours to be mixed and early enough
    // that nothing has been paid. The next run adds a full second, which is past the end.
    run(0.85);
    drawTree(2);
    const Rgb middle = at(lotX, lotY);
    shoot("buy-fading");
    EXPECT_FALSE(MRK3Save::isDepartmentOpen("Rio_Sport")) << "paid at the fade's end";
    EXPECT_EQ(MRK3Save::getUpgradeStar(), 3);
    run(1.0);
    drawTree(2);
    const Rgb after = at(lotX, lotY);
    shoot("buy-done");
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(MRK3Save::isDepartmentOpen("Rio_Sport"));
    EXPECT_EQ(MRK3Save::getUpgradeStar(), 0);
    // From 1 to 2, in step with the picture the stage already shows. A map opened later picks its
    // picture by this number.
    EXPECT_EQ(MRK3Save::getDepartmentUpgrade(), 2);
    EXPECT_EQ(stage->getByKey("buyDeptPad"), nullptr);
    EXPECT_EQ(entryOf(map, "Rio_Sport")->state, DepartmentEntry::BOUGHT);
    EXPECT_EQ(textOf(state(map)->starsText), "x0");
    // The Sport lot: grey on the old picture, orange on the new, between them half-way.
    EXPECT_NEAR(before.r, 0xad, 12);
    EXPECT_NEAR(before.b, 0xbd, 12);
    EXPECT_NEAR(after.r, 0xf4, 12);
    EXPECT_NEAR(after.b, 0x61, 12);
    // Red goes from about 173 to 244 and blue from 189 to 97. The middle must be at least 10 away
    // from both ends in both channels, so a picture that switches at once, or a fade that has not
    // begun, fails.
    EXPECT_GT(middle.r, before.r + 10);
    EXPECT_LT(middle.r, after.r - 10);
    EXPECT_LT(middle.b, before.b - 10);
    EXPECT_GT(middle.b, after.b + 10);
    // Saved: a fresh read of the player's file has it.
    PLProfileSystem::destroy();
    ASSERT_TRUE(PLProfileSystem::instance()->switchUser("anna"));
    EXPECT_TRUE(MRK3Save::isDepartmentOpen("Rio_Sport"));
}

TEST_F(COMapTest, PlayingADepartmentOpensItsDayOrTheUpgradeScreen) {
    // Every department of the demo has a floor; this one is made to lack its day.
    writeAsset("entityTypes/play/Rio_Fashion.kze", "{ \"CO2DNode\": {} }");
    // A level script for the fourth day, so the day has a tutorial to choose.
    writeAsset("entityTypes/tutorial/tutorial4_Rio_Fruit.kzc", kLevelScript);
    startWithPlayer(1, 0);
    // The script written above exists for day 4 alone. Day 4 therefore gets tutorial 4 and day 3
    // gets none, while on day 5 the upgrade screen opens and no day is made yet.
    const struct {
        int numPlay;
        bool upgradeScreen;
        int tutorial;
    } cases[] = {
        {4, false, 4}, // a level tutorial is due on the fourth day
        {3, false, 0}, // but not on the third
        {5, true, 0},  // the upgrade screen takes over, handed the day it leads to
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.numPlay);
        MRK3Save::setNumPlay(c.numPlay);
        COMap* map = openMap();
        ASSERT_NE(map, nullptr);
        KZEntity* stage = stageOf(map);
        map->playDepartment(stage->getByKey("Rio_Fruit"));
        EXPECT_EQ(stage->getParent(), nullptr);
        KZEntity* upgrade = childOfType(root(), "upgradeStage");
        // Stays null if no upgrade screen was opened, so that one check serves both outcomes and
        // the day it leads to is read only where there is a screen.
        COUpgradeStage* screen = upgrade ? upgrade->getComponent<COUpgradeStage>() : nullptr;
        EXPECT_EQ(screen != nullptr, c.upgradeScreen);
        if (screen) {
            EXPECT_EQ(screen->priv()->nextStage, "Rio_Fruit");
        }
        KZEntity* day = childOfType(root(), "Rio_Fruit");
        EXPECT_EQ(day != nullptr, !c.upgradeScreen);
        if (day) {
            EXPECT_EQ(day->getComponent<COPlayStage>()->priv()->tutorialNumber, c.tutorial);
        }
        clearRoot();
    }
    // A department without a day of its own: the map stays and its buttons come back.
    MRK3Save::setNumPlay(2);
    MRK3Save::setDepartmentOpen("Rio_Fashion", true);
    LogCapture log;
    COMap* map = openMap();
    KZEntity* stage = stageOf(map);
    map->playDepartment(stage->getByKey("Rio_Fashion"));
    EXPECT_EQ(log.count("has no COPlayStage"), 1);
    EXPECT_EQ(stage->getParent(), root());
    // The entity made from the incomplete type must be taken away again, or it would stay under
    // the root beside the map.
    EXPECT_EQ(childOfType(root(), "Rio_Fashion"), nullptr);
    EXPECT_TRUE(buttonOf(stage->getByKey("Rio_Fruit"))->enabled);
    EXPECT_TRUE(buttonOf(state(map)->mainMenuButton)->enabled);
}

// The map decodes the floors a click can open while it is shown, with the furniture every day
// shows. A day opened from it shows the background and the console a day opened without a map
// loads itself, pixel for pixel (new pictures, not the old ones kept); a map left while its
// decodes are under way drops them safely.
TEST_F(COMapTest, ADayOpenedFromTheMapShowsThePicturesItWouldLoadItself) {
    startWithPlayer(1, 0);
    MRK3Save::setNumPlay(2);
    // Asks the day for its own list of pictures, the one the map can decode ahead. The three
    // console pictures are looked for by path, since leaving one out would not break the day but
    // just make it load late.
    const std::vector<std::string> ahead = COPlayStage::picturesOf("Rio_Fruit");
    for (const char* path : {"/assets/play/pic_consoleBottom.png", "/assets/play/btnConsole.png",
                             "/assets/play/pic_comboGauge.png"}) {
        EXPECT_NE(std::find(ahead.begin(), ahead.end(), path), ahead.end()) << path;
    }
    struct Picture {
        std::vector<uint8_t> pixels;
        uint64_t id = 0;
    };
    // Takes a copy of the pixels and the texture's id, because the entity that owns the picture is
    // gone by the time of the comparison. Missing data gives no pixels and the id 0. Within this
    // test the name hides the fixture's helper of the same name.
    auto pictureOf = [](KZAnimData* data) {
        Picture out;
        const PLImage* image = data ? data->getImage() : nullptr;
        if (image) {
            out.pixels = testimg::rgbaOf(*image);
            out.id = image->getTextureSource().id;
        }
        return out;
    };
    auto backgroundOf = [&pictureOf](KZEntity* day) {
        COPlayStage* stage = day ? day->getComponent<COPlayStage>() : nullptr;
        return pictureOf(stage ? stage->priv()->background->getData() : nullptr);
    };
    auto consoleOf = [&pictureOf](KZEntity* day) {
        COPlayStage* stage = day ? day->getComponent<COPlayStage>() : nullptr;
        KZEntity* console = stage ? stage->priv()->console : nullptr;
        KZEntity* bottom = console ? console->getByKey("consoleBottom") : nullptr;
        CO2DAnim* anim = bottom ? bottom->getComponent<CO2DAnim>() : nullptr;
        return pictureOf(anim ? anim->getData() : nullptr);
    };

    COMap* map = openMap();
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(entryOf(map, "Rio_Fruit")->state, DepartmentEntry::BOUGHT);
    frame(1.0 / 60.0); // the decodes start
    // Removes the map one frame after its decodes began, which is the case of leaving while they
    // are under way. The day made next stands alone and supplies the reference pictures.
    clearRoot();
    KZEntity* day = root()->appendNewChild("Rio_Fruit");
    frame(1.0 / 60.0);
    const Picture alone = backgroundOf(day);
    const Picture consoleAlone = consoleOf(day);
    ASSERT_FALSE(alone.pixels.empty());
    ASSERT_FALSE(consoleAlone.pixels.empty());
    clearRoot();

    map = openMap();
    ASSERT_NE(map, nullptr);
    // A few frames let the decodes get going before the department is played. The test does not
    // depend on their being finished, as the pictures must be right in either case.
    for (int i = 0; i < 3; ++i) {
        frame(1.0 / 60.0);
    }
    map->playDepartment(stageOf(map)->getByKey("Rio_Fruit"));
    day = childOfType(root(), "Rio_Fruit");
    frame(1.0 / 60.0);
    const Picture fromMap = backgroundOf(day);
    // A different id shows that this is a newly made texture, so the equal pixels below are not
    // simply the old picture compared with itself.
    EXPECT_NE(fromMap.id, alone.id);
    EXPECT_TRUE(fromMap.pixels == alone.pixels);
    const Picture consoleFromMap = consoleOf(day);
    EXPECT_NE(consoleFromMap.id, consoleAlone.id);
    EXPECT_TRUE(consoleFromMap.pixels == consoleAlone.pixels);
}

// While the map is shown it also loads the music the day it opens plays, decoding its start
// ahead, and the fonts of the day's console, and holds them: the day then plays that sound,
// held by the music alone, and its texts hold the fonts alone (they go with the day); a map
// left without a click lets both go.
TEST_F(COMapTest, TheMapReadiesTheMusicAndFontsOfTheDayItOpens) {
    startWithPlayer(1, 0);
    MRK3Save::setNumPlay(2);
    const std::string music = COPlayStage::musicOfDay();
    const std::string font = "consoleMoney"; // the console's alone
    KZSoundMgr* sounds = KZSoundMgr::instance();
    PLFontMgr* fonts = PLFontMgr::instance();
    COMap* map = openMap();
    ASSERT_NE(map, nullptr);
    ASSERT_NE(fonts->getEntry(font), nullptr);
    // Still unloaded right after opening: the readying starts with the next frame. This also shows
    // that the map's own texts do not load the font, without which the later checks would prove
    // nothing.
    EXPECT_EQ(fonts->getEntry(font)->resource, nullptr) << "no map text uses it";
    frame(1.0 / 60.0);
    const auto* entry = sounds->getEntry(music);
    ASSERT_NE(entry, nullptr);
    KZSound* readied = entry->resource;
    ASSERT_NE(readied, nullptr);
    // One holder, the map, and the sound is loaded but silent.
    EXPECT_EQ(entry->refCount, 1);
    EXPECT_FALSE(readied->isPlaying());
    const PLFont* readiedFont = fonts->getEntry(font)->resource;
    EXPECT_NE(readiedFont, nullptr);
    EXPECT_NE(KZParticleMgr::existingInstance(), nullptr);

    map->playDepartment(stageOf(map)->getByKey("Rio_Fruit"));
    frame(1.0 / 60.0);
    KZEntity* day = childOfType(root(), "Rio_Fruit");
    ASSERT_NE(day, nullptr);
    ASSERT_TRUE(day->getComponent<COPlayStage>()->priv()->dayBuilt);
    std::vector<std::string> tracks;
    KZMusic::instance()->getTracks(tracks);
    ASSERT_FALSE(tracks.empty());
    EXPECT_EQ(tracks.back(), music);
    // The same sound object, still with a count of 1. The music has taken its own hold and the map
    // has let go; a count of 2 would mean that the map's hold leaked, and another object would
    // mean a second load.
    EXPECT_EQ(entry->resource, readied);
    EXPECT_EQ(entry->refCount, 1);
    // Compared with the sound system and not with true, so that the test also holds on a machine
    // where no sound can be opened.
    EXPECT_EQ(readied->isPlaying(), PLSoundSystem::instance()->isReady());
    EXPECT_EQ(fonts->getEntry(font)->resource, readiedFont);

    clearRoot();
    EXPECT_EQ(fonts->getEntry(font)->resource, nullptr) << "held by the day's texts alone";
    // The day's texts give up the fonts when the tree is cleared, but the track belongs to the
    // music player and stays until it is popped. Only then can the second half show that the map
    // alone loads and releases it.
    KZMusic::instance()->popAll();
    openMap();
    frame(1.0 / 60.0);
    ASSERT_NE(sounds->getEntry(music)->resource, nullptr);
    ASSERT_NE(fonts->getEntry(font)->resource, nullptr);
    clearRoot();
    EXPECT_EQ(sounds->getEntry(music)->resource, nullptr);
    EXPECT_EQ(fonts->getEntry(font)->resource, nullptr);
}

TEST_F(COMapTest, AnUpgradeScreenThatCannotBeMadeLeavesItsDayToTheMap) {
    writeAsset("entityTypes/upgrade/upgradeStage.kze", "{ \"CO2DNode\": {} }");
    // Six days into the save, an upgrade screen is due before the day, but the type written above
    // lacks its component. The map then opens the day itself, without a tutorial, so the player is
    // not stuck.
    startWithPlayer(6, 0);
    LogCapture log;
    COMap* map = openMap();
    ASSERT_NE(map, nullptr);
    KZEntity* stage = stageOf(map);
    map->playDepartment(stage->getByKey("Rio_Fruit"));
    EXPECT_EQ(log.count("has no COUpgradeStage"), 1);
    EXPECT_EQ(stage->getParent(), nullptr);
    // Looked for under the root because the screen could be created before its missing component
    // is noticed. It must not stay there beside the day.
    EXPECT_EQ(childOfType(root(), "upgradeStage"), nullptr);
    KZEntity* day = childOfType(root(), "Rio_Fruit");
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->getComponent<COPlayStage>()->priv()->tutorialNumber, 0);
}

TEST_F(COMapTest, PlayingInALaterMallOpensTheFirstDayDirectly) {
    // Mall 3 with one department of its own on a map made from the first mall's.
    writeAsset("entityTypes/map/Harbour_Map.kze",
               "{\"includes\": \"Rio_Map\", \"children\": [{\"key\": \"Harbour_Hat\", \"type\": "
               "{\"includes\": \"buttonBase\", \"CO2DButton\": {\"normalImage\": "
               "\"btnThumbFrameSmall\"}}}]}");
    writeAsset("entityTypes/Harbour_Hat.kze", "{\"includes\": \"Rio_Sport\"}");
    writeAsset("entityTypes/tutorial/tutorial1_Harbour_Hat.kzc", kLevelScript);
    startWithPlayer(2, 0);
    // The mall reached and the mall shown are both set to 3, so the map opened is that of the
    // current mall and not of one left behind.
    MRK3Save::setReachedMall(3);
    MRK3Save::setMall(3);
    MRK3Save::setNumPlay(1);
    MRK3Save::setDepartmentOpen("Harbour_Hat", true);
    // stageDB has no mall-3 row: give the map its department by hand.
    ASSERT_TRUE(enterWorldMap());
    KZEntity* stage = childOfType(root(), "Harbour_Map");
    ASSERT_NE(stage, nullptr);
    // Lets the new map build itself before its department list is touched; the entry is then added
    // to a finished list.
    frame(1.0 / 60.0);
    COMap* map = stage->getComponent<COMap>();
    DepartmentEntry entry;
    entry.name = "Harbour_Hat";
    entry.state = DepartmentEntry::BOUGHT;
    entry.button = stage->getByKey("Harbour_Hat");
    // The name, the state and the button are filled in before the entry is stored, because the
    // list keeps a copy. Playing is asked for by button, so the button must be the keyed child of
    // this very map.
    state(map)->departments.push_back(entry);
    map->playDepartment(entry.button);
    KZEntity* day = childOfType(root(), "Harbour_Hat");
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(stage->getParent(), nullptr);
    EXPECT_EQ(childOfType(root(), "upgradeStage"), nullptr) << "no upgrade screen on the first day";
    EXPECT_EQ(day->getComponent<COPlayStage>()->priv()->tutorialNumber, 1);
}

TEST_F(COMapTest, FireworksLaunchOncePerSecondAndEndInAnyOrder) {
    startWithPlayer(2, 0);
    COMap* map = openMap();
    ASSERT_NE(map, nullptr);
    COMapPrivate* d = state(map);
    // A fixed seed makes the places repeatable. The expected ones are not written down but drawn
    // again from a copy of the generator.
    gRandomGenerator.seed(77);
    // The burning particles draw from the same generator: each launch is checked against the
    // generator as its frame found it.
    MersenneTwister draws = gRandomGenerator;
    auto run = [&](double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) {
            // Runs frame by frame and keeps the generator as it was before the frame in which the
            // list grew. The frames are counted by rounding: 0.95 seconds make 57 frames and 0.1
            // make 6.
            const size_t before = d->fireworks.size();
            const MersenneTwister atFrame = gRandomGenerator;
            frame(1.0 / 60.0);
            if (d->fireworks.size() > before) {
                draws = atFrame;
            }
        }
    };
    // Three draws a firework: x, y, then the description.
    auto expectPlaced = [&](KZEntity* firework) {
        // The remainder is taken before the absolute value, so it lies between -824 and 824 and x
        // between 228 and 1052. A draw of -830 leaves -5 and gives 233. In the other order the
        // smallest int would overflow. The order of the draws matters too: x first, then y.
        const int x = 228 + std::abs(static_cast<int32_t>(draws.next()) % 825);
        const int y = 100 + std::abs(static_cast<int32_t>(draws.next()) % 569);
        ASSERT_EQ(firework->getParent(), d->fireworkContainer);
        const KZ2DVec at = firework->getChildAt(0)->getComponent<CO2DNode>()->getGlobalPos();
        EXPECT_NEAR(at.x, x, 0.5);
        EXPECT_NEAR(at.y, y, 0.5);
    };
    d->fireworksOn = true;
    // 57 frames, just short of a second, so nothing may have been launched. The 6 frames that
    // follow carry it past the second and bring exactly one.
    run(0.95);
    EXPECT_TRUE(d->fireworks.empty());
    run(0.1);
    ASSERT_EQ(d->fireworks.size(), 1u);
    expectPlaced(d->fireworks[0]);
    run(1.0);
    ASSERT_EQ(d->fireworks.size(), 2u) << "one a second, never two in a frame";
    expectPlaced(d->fireworks[1]);
    // The newer one ends first: only its own entry goes.
    const std::vector<KZEntity*> launched = d->fireworks;
    // Ids, not addresses: a new firework may be made where a freed one lay.
    const int olderId = launched[0]->id();
    KZEntityPtr newer = launched[1]->selfRef();
    KZEntity* emitter = newer->getChildAt(0);
    // Raises the emitter's end event by hand instead of waiting for it. This is the only way to
    // make the newer firework end before the older one, which a list that always drops its first
    // entry would get wrong.
    emitter->getComponent<COParticleEmitter>()->eventFinished.raise(emitter);
    EXPECT_EQ(newer->getParent(), nullptr);
    EXPECT_EQ(d->fireworks, std::vector<KZEntity*>{launched[0]});
    // The older one burns out by itself; the third comes on time.
    run(1.0);
    // A size of 1 needs two things to have happened, the older firework gone and a new one
    // launched. The id tells the new one from the old.
    ASSERT_EQ(d->fireworks.size(), 1u);
    EXPECT_NE(d->fireworks[0]->id(), olderId);
    expectPlaced(d->fireworks[0]);
    // The container must agree with the list: a firework dropped from the list but left as a child
    // would stay in the tree.
    EXPECT_EQ(d->fireworkContainer->getNumChildren(), 1);
}

} // namespace

// Escape answers the map's pads with their No or Back, Enter with their Yes; the map's own
// Escape (closing the world view) waits while a pad is open.
struct MapPadKeyCase {
    // One pad, one key and the expected outcome. Key 115 is Enter and 128 is Escape. The last
    // field matters only for the buying pad.
    const char* pad;
    int key;
    bool padStays;
    bool bought;
};

// Found by the test framework through the type's own namespace, so it has to stay beside the
// struct. It makes a failing case print as a pad and a key.
void PrintTo(const MapPadKeyCase& c, std::ostream* os) {
    *os << c.pad << (c.key == 115 ? " Enter" : " Escape");
}

class MapPadKeyTest : public COMapTest, public ::testing::WithParamInterface<MapPadKeyCase> {};

TEST_P(MapPadKeyTest, EscapeAndEnterAnswerThePad) {
    const MapPadKeyCase& c = GetParam();
    const std::string type = c.pad;
    const bool buying = type == "mapConfirmPad";
    // The airship comes out after the sixth day.
    startWithPlayer(buying ? 2 : 7, 3);
    COMap* map = openMap();
    ASSERT_NE(map, nullptr);
    KZEntity* stage = stageOf(map);
    if (buying) {
        clickOn(stage->getByKey("Rio_Sport"));
    } else {
        clickOn(state(map)->bonusTaskButton);
    }
    ASSERT_NE(childOfType(stage, type), nullptr);
    pressKey(c.key);
    // Longer than the whole fade of a purchase, so on Enter the stars are already paid and the pad
    // is gone when the checks run.
    run(2.0);
    EXPECT_EQ(childOfType(stage, type) != nullptr, c.padStays);
    if (buying) {
        EXPECT_EQ(MRK3Save::isDepartmentOpen("Rio_Sport"), c.bought);
        EXPECT_EQ(MRK3Save::getUpgradeStar(), c.bought ? 0 : 3);
    }
    // Escape must have been used up by the pad. If it also reached the map, the same key press
    // could act twice.
    EXPECT_EQ(stage->getParent(), root()) << "the map stays";
}

INSTANTIATE_TEST_SUITE_P(Pads, MapPadKeyTest,
                         ::testing::Values(MapPadKeyCase{"mapConfirmPad", 128, false, false},
                                           MapPadKeyCase{"mapConfirmPad", 115, false, true},
                                           MapPadKeyCase{"minigameChoose", 128, false, false},
                                           // Nothing chosen yet: its Play is disabled.
                                           MapPadKeyCase{"minigameChoose", 115, true, false}));
