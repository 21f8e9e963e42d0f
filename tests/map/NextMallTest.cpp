// The next mall: the information pad under the pointer, the keys a confirmation writes for each
// new mall and for the end of the game, the last quest's key, the re-check of the stars, the
// cinematic that follows the mark (or comes at once without one) and what follows the cinematic.
#include "QuestTestSupport.h"

#include "base/COPadKeys.h"
#include "core/KZStringUtil.h"
#include "files/KZFileSystem.h"

#include <algorithm>

namespace {

class NextMallTest : public QuestTest {
protected:
    void SetUp() override {
        QuestTest::SetUp();
        // Cinematics of the malls the demo does not carry, each telling its number by a node.
        for (int mall = 3; mall <= 5; ++mall) {
            const std::string folder = "Cinematics/cinematic" + std::to_string(mall) + "/";
            writeAsset(folder + "scene_1.kzfe",
                       "{\"name\":\"sceneRoot\",\"x\":0,\"y\":0,\"children\":[{\"name\":"
                       "\"fixture" +
                           std::to_string(mall) +
                           "\",\"x\":640,\"y\":384,\"refX\":90,\"refY\":90,\"components\":[{"
                           "\"class\":\"kz.co.COImage\",\"resourceName\":\"cineSun\"}]}]}");
            writeAsset(folder + "anim_1.kzfa",
                       "{\"channels\":[{\"name\":\"@kz.KZEntity:sceneRoot:@kz.KZEntity:#fixture" +
                           std::to_string(mall) + ":alpha\",\"keyFrames\":[[0,0],[3,1]]}]}");
        }
    }

    // A build carrying all five malls, the third to fifth with the first mall's layout; before
    // the game starts.
    void carryFiveMalls() {
        for (const char* world : {"Harbour", "Snowpeak", "Galleria"}) {
            writeAsset(std::string("entityTypes/map/") + world + "_Map.kze",
                       "{\"includes\": \"Rio_Map\"}");
        }
    }

    // The first mall finished and its marks flown in, its map open.
    COMap* finishedMap(int stars) {
        startWithMall1Finished(stars);
        COMap* map = openMap();
        run(3.0);
        return map;
    }

    // The confirmation pad opened by the next-mall button's click handler.
    KZEntity* openConfirmPad(COMap* map) {
        KZEntity* stage = stageOf(map);
        const int before = stage->getNumChildren();
        map->openNextMallPad(state(map)->buyMallButton);
        if (stage->getNumChildren() == before) {
            return nullptr;
        }
        KZEntity* pad = stage->getChildAt(stage->getNumChildren() - 1);
        const std::string type = pad->entityTypeName();
        return type == "mapConfirmNextMallPad" || type == "mapConfirmEndGamePad" ? pad : nullptr;
    }

    // Frames until the cinematic appears, at most a few seconds.
    COCinematic* waitForCinematic() {
        for (int i = 0; i < 600 && !cinematic(); ++i) {
            frame(1.0 / 60.0);
        }
        frame(1.0 / 60.0);
        return cinematic();
    }

    static int value(const std::string& key) { return MRK3Save::getValue(key); }
    // "quest_<mall>_<index>" of any mall, not only the current one.
    static bool questDone(int mall, int index) {
        return MRK3Save::getMallFlag("quest_" + std::to_string(mall), index);
    }
};

TEST_F(NextMallTest, EachNewMallStartsAfreshWithItsOwnGrants) {
    const struct {
        int mall;
        std::vector<std::string> departments;
        std::vector<std::string> stationKeys; // beyond the common ones
        const char* cinematicNode;
    } cases[] = {
        {2, {"China_Souvenir"}, {}, "c2Mall"},
        {3, {"French_Bakery", "French_Souvenir"}, {"dyeStationSlot"}, "fixture3"},
        {4, {"Egypt_BookStore", "Egypt_SuperMarket"}, {"repairSlot", "repairSpeed"}, "fixture4"},
        {5,
         {"America_HollyWood", "America_Electronic"},
         {"repairSlot", "repairSpeed", "3x3Slot"},
         "fixture5"},
    };
    carryFiveMalls();
    startWithMall1Finished(10);
    for (const auto& c : cases) {
        SCOPED_TRACE("new mall " + std::to_string(c.mall));
        const int old = c.mall - 1;
        // The first mall's map, standing for the mall just finished.
        MRK3Save::setReachedMall(1);
        MRK3Save::setMall(1);
        COMap* map = openMap();
        ASSERT_NE(map, nullptr);
        run(3.0);
        MRK3Save::setReachedMall(old);
        MRK3Save::setMall(old);
        MRK3Save::setUpgradeStar(12);
        MRK3Save::setHint(0);
        KZEntity* pad = openConfirmPad(map);
        ASSERT_NE(pad, nullptr);
        const KZEntityPtr held = pad->selfRef();
        clickOn(pad, "pad.ok");
        frame(1.0 / 60.0);
        EXPECT_EQ(held->getParent(), nullptr) << "the pad closes";

        EXPECT_EQ(MRK3Save::getReachedMall(), c.mall);
        EXPECT_EQ(MRK3Save::getMall(), c.mall);
        const std::string n = "_" + std::to_string(c.mall);
        EXPECT_EQ(value("departmentUpgrade" + n), 1);
        EXPECT_EQ(value("upgradeStar" + n), 0);
        EXPECT_EQ(value("upgradeHeart" + n), 0);
        EXPECT_EQ(value("numPlay" + n), 1);
        for (const char* station :
             {"assemblyStation", "addOnStation", "giftStation", "restock", "treat"}) {
            EXPECT_EQ(value(std::string(station) + "Speed" + n), 1) << station;
            EXPECT_EQ(value(std::string(station) + "Slot" + n), 1) << station;
        }
        EXPECT_EQ(value("magicalBoxSlot" + n), 1);
        EXPECT_EQ(value("saleSlot" + n), 1);
        EXPECT_EQ(MRK3Save::getHint(), MRK3Save::getHintLimit(1));
        for (const char* flag : {"magicalBox", "treat", "assemblyStation", "giftStation"}) {
            EXPECT_TRUE(MRK3Save::getMallFlag(flag, c.mall)) << flag;
        }
        for (const std::string& department : c.departments) {
            EXPECT_TRUE(MRK3Save::isDepartmentOpen(department)) << department;
        }
        for (const char* key : {"dyeStationSlot", "repairSlot", "repairSpeed", "3x3Slot"}) {
            const bool granted =
                std::find(c.stationKeys.begin(), c.stationKeys.end(), key) != c.stationKeys.end();
            EXPECT_EQ(value(key + n), granted ? 1 : 0) << key;
        }
        // The old mall keeps its stars; its last quest is the one marked done.
        EXPECT_EQ(value("upgradeStar_" + std::to_string(old)), 12);
        EXPECT_TRUE(questDone(old, 2));
        EXPECT_FALSE(MRK3Save::isQuestDone(2)) << "the new mall's last quest is still to come";

        // The last quest's mark flies in and bursts; then the mall's cinematic.
        EXPECT_TRUE(spinning(state(map)->questEntry));
        EXPECT_FALSE(buttonsInPlay(map));
        COCinematic* film = waitForCinematic();
        ASSERT_NE(film, nullptr);
        EXPECT_NE(film->entityByName(c.cinematicNode), nullptr);
        EXPECT_EQ(childOfType(root(), "Rio_Map"), nullptr) << "the map goes with the cinematic";
        EXPECT_EQ(currentMapEntity, nullptr);
        clearRoot();
    }
}

TEST_F(NextMallTest, TheFifthMallEndsTheGameAndTheCreditsFollowItsCinematic) {
    carryFiveMalls();
    startWithMall1Finished(10);
    COMap* map = openMap();
    ASSERT_NE(map, nullptr);
    run(3.0);
    MRK3Save::setReachedMall(5);
    MRK3Save::setMall(5);
    MRK3Save::setUpgradeStar(31);
    MRK3Save::setNumPlay(9);
    KZEntity* pad = openConfirmPad(map);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->entityTypeName(), "mapConfirmEndGamePad");
    clickOn(pad, "pad.ok");
    frame(1.0 / 60.0);
    EXPECT_EQ(MRK3Save::getReachedMall(), 6);
    EXPECT_EQ(MRK3Save::getMall(), 5) << "the fifth mall stays current";
    EXPECT_EQ(value("upgradeStar_5"), 31);
    EXPECT_EQ(value("numPlay_5"), 9);
    EXPECT_EQ(value("numPlay_6"), 0);
    EXPECT_EQ(value("departmentUpgrade_6"), 0);
    EXPECT_TRUE(questDone(5, 2));
    COCinematic* film = waitForCinematic();
    ASSERT_NE(film, nullptr);
    EXPECT_NE(film->entityByName("c6Mall"), nullptr);
    clickOn(film->skipButton());
    run(0.5);
    EXPECT_EQ(cinematic(), nullptr);
    EXPECT_NE(childOfType(root(), "creditsPad"), nullptr);
}

// The confirmation's body names what opens and its price in stars.
TEST_F(NextMallTest, TheConfirmationNamesTheMallAndItsPrice) {
    carryFiveMalls();
    COMap* map = finishedMap(40);
    ASSERT_NE(map, nullptr);
    const struct {
        int mall;
        const char* type;
        std::string name;
    } cases[] = {{1, "mapConfirmNextMallPad", stringOf("mall.2")},
                 {5, "mapConfirmEndGamePad", stringOf("mall.end")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        MRK3Save::setMall(c.mall);
        MRK3Save::setReachedMall(c.mall);
        MRK3Save::setUpgradeStar(40);
        KZEntity* pad = openConfirmPad(map);
        ASSERT_NE(pad, nullptr);
        EXPECT_EQ(pad->entityTypeName(), c.type);
        EXPECT_EQ(textOf(pad->getByKey("pad.text")),
                  formatString("%s, for %d stars", c.name.c_str(), state(map)->mallCost));
        pad->removeFromParent();
    }
}

TEST_F(NextMallTest, OkChecksTheStarsAgainAndOpensOneMallOnly) {
    COMap* map = finishedMap(10);
    ASSERT_NE(map, nullptr);
    KZEntity* pad = openConfirmPad(map);
    ASSERT_NE(pad, nullptr);
    const KZEntityPtr held = pad->selfRef();
    MRK3Save::setUpgradeStar(9);
    LogCapture log;
    clickOn(pad, "pad.ok");
    frame(1.0 / 60.0);
    EXPECT_EQ(log.count("the next mall cannot be opened now"), 1);
    EXPECT_EQ(held->getParent(), nullptr) << "the pad closes";
    EXPECT_EQ(MRK3Save::getReachedMall(), 1);
    EXPECT_EQ(MRK3Save::getMall(), 1);
    EXPECT_FALSE(state(map)->newMallCinematicDue);
    EXPECT_TRUE(buttonsInPlay(map));

    // With the stars back, one OK opens the second mall; an OK on a second pad does nothing.
    MRK3Save::setUpgradeStar(10);
    pad = openConfirmPad(map);
    KZEntity* second = openConfirmPad(map);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, pad);
    const KZEntityPtr heldSecond = second->selfRef();
    clickOn(pad, "pad.ok");
    frame(1.0 / 60.0);
    EXPECT_EQ(MRK3Save::getReachedMall(), 2);
    map->confirmNextMall(second->getByKey("pad.ok"));
    EXPECT_EQ(MRK3Save::getReachedMall(), 2);
    EXPECT_EQ(MRK3Save::getMall(), 2);
}

TEST_F(NextMallTest, WithoutAMarkForTheLastQuestTheCinematicStartsAtOnce) {
    const std::vector<QuestRow> rows = {{"buyAllDept", 1, "quest.buyAllDept"},
                                        {"goalAllDept", 2, "quest.goalAllDept"},
                                        {"buyMall", 3, "quest.buyMall"}};
    writeQuests(rows);
    writeQuestList(rows, "pad3.mark2");
    COMap* map = finishedMap(10);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(state(map)->questEntry, nullptr);
    KZEntity* pad = openConfirmPad(map);
    ASSERT_NE(pad, nullptr);
    clickOn(pad, "pad.ok");
    frame(1.0 / 60.0);
    EXPECT_EQ(MRK3Save::getReachedMall(), 2);
    EXPECT_EQ(childOfType(root(), "Rio_Map"), nullptr);
    ASSERT_NE(cinematic(), nullptr);
    frame(1.0 / 60.0);
    EXPECT_NE(cinematic()->entityByName("c2Mall"), nullptr);
    EXPECT_TRUE(questDone(1, 2));
}

TEST_F(NextMallTest, TheInformationPadTellsWhatComesNext) {
    carryFiveMalls();
    startInMall1({"Rio_Fruit"}, {}, 0);
    COMap* map = openMap();
    ASSERT_NE(map, nullptr);
    KZEntity* stage = stageOf(map);
    hoverOn(state(map)->buyMallButton);
    KZEntity* info = stage->getByKey("infoNextMall");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->entityTypeName(), "mapPadNextMall");
    EXPECT_EQ(pictureOf(info->getByKey("image")), "pic_nextMall_02");
    EXPECT_EQ(textOf(info->getByKey("image.description")),
              "Lanterns and silk: " + stringOf("mall.2") + " awaits.");
    EXPECT_EQ(textOf(info->getByKey("description3")), "Needs 10 stars to open");
    EXPECT_EQ(textOf(info->getByKey("starRequire.num")), "10");
    EXPECT_TRUE(shown(info->getByKey("description2")));
    EXPECT_FALSE(shown(info->getByKey("starRequire")));
    const float starX = info->getByKey("starRequire")->getComponent<CO2DNode>()->getPos().x;
    // Leaving removes it; coming back makes one new pad.
    hoverAt(40, 700);
    EXPECT_EQ(stage->getByKey("infoNextMall"), nullptr);
    EXPECT_EQ(childOfType(stage, "mapPadNextMall"), nullptr);
    hoverOn(state(map)->buyMallButton);
    map->showNextMallInfo(state(map)->buyMallButton);
    int pads = 0;
    for (int i = 0; i < stage->getNumChildren(); ++i) {
        pads += stage->getChildAt(i)->entityTypeName() == "mapPadNextMall";
    }
    EXPECT_EQ(pads, 1);
    map->hideNextMallInfo(nullptr);

    // A finished mall: the star requirement in place of the note.
    COMapPrivate* d = state(map);
    d->allDepartmentsBought = true;
    d->allQuestsDone = true;
    map->showNextMallInfo(d->buyMallButton);
    info = stage->getByKey("infoNextMall");
    EXPECT_EQ(info->entityTypeName(), "mapPadNextMall2");
    EXPECT_FALSE(shown(info->getByKey("description2")));
    EXPECT_TRUE(shown(info->getByKey("starRequire")));
    EXPECT_EQ(pictureOf(info->getByKey("starRequire")), "pic_toUnlockFloatPad_Rio");
    map->hideNextMallInfo(nullptr);

    // On the fifth mall: the end, and the requirement 20 pixels further right.
    MRK3Save::setMall(5);
    MRK3Save::setReachedMall(5);
    map->showNextMallInfo(d->buyMallButton);
    info = stage->getByKey("infoNextMall");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(pictureOf(info->getByKey("image")), "pic_nextMall_06");
    EXPECT_EQ(textOf(info->getByKey("title")), stringOf("mall.end"));
    EXPECT_EQ(textOf(info->getByKey("image.description")), stringOf("mall.description.end"));
    EXPECT_EQ(textOf(info->getByKey("description3")),
              formatString("Needs %d stars for the finale", d->mallCost));
    EXPECT_FLOAT_EQ(info->getByKey("starRequire")->getComponent<CO2DNode>()->getPos().x,
                    starX + 20.0f);
}

// Confirmed by Enter with the pointer still on the button: until the map goes, the saved mall
// is already the new one, and the pad under the pointer would tell of the mall after it at this
// mall's price. It goes with the confirmation and stays away.
TEST_F(NextMallTest, ThePadUnderThePointerStaysAwayOnceConfirmed) {
    COMap* map = finishedMap(10);
    ASSERT_NE(map, nullptr);
    COMapPrivate* d = state(map);
    const KZEntityPtr stage = stageOf(map)->selfRef();
    clickOn(d->buyMallButton);
    run(0.2);
    ASSERT_NE(childOfType(stage.get(), "mapConfirmNextMallPad"), nullptr);
    pressKey(COPadKeys::kEnterKey);
    ASSERT_EQ(MRK3Save::getMall(), 2);
    int looks = 0;
    for (int i = 0; i < 8 && stage->getParent(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stage->getByKey("infoNextMall"), nullptr);
        hoverAt(40, 700);
        hoverOn(d->buyMallButton);
        EXPECT_EQ(stage->getByKey("infoNextMall"), nullptr);
        ++looks;
        run(0.2);
    }
    EXPECT_GE(looks, 4) << "the map waits for the last quest's mark";
}

} // namespace

namespace {

class LastMallTest : public NextMallTest {
protected:
    // A player standing at `mall` with every department of the first two malls bought and
    // medalled, every quest seen done, and `stars` held there.
    void startAtMall(int mall, int reached, int stars) {
        startWithMall1Finished(10);
        MRK3Save::setReachedMall(reached);
        MRK3Save::setMall(mall);
        for (const char* department : {"China_Souvenir", "China_Decor"}) {
            MRK3Save::setDepartmentOpen(department, true);
            MRK3Save::setRank(department, 1);
        }
        for (int m = 1; m <= 2; ++m) {
            MRK3Save::setValue("departmentUpgrade_" + std::to_string(m), m == 1 ? 3 : 2);
            MRK3Save::setValue("upgradeStar_" + std::to_string(m), stars);
            for (int i = 0; i < 2; ++i) {
                MRK3Save::setFlag(formatString("quest_%d_%d", m, i), true);
            }
        }
        PLProfileSystem::instance()->save();
    }
    void expectNextStepOfTheSecondMall(bool end);
    // Rows added to the content's department table, each with only its mall; before the start.
    void addDepartments(const std::vector<std::pair<std::string, int>>& rows) {
        const std::string path = work + "/assets/floor/stageDB.xml";
        std::string table = testenv::readFile(path);
        std::string added;
        for (const auto& [name, mall] : rows) {
            added += "<Row><Cell><Data ss:Type=\"String\">" + name +
                     "</Data></Cell><Cell><Data ss:Type=\"Number\">" + std::to_string(mall) +
                     "</Data></Cell></Row>";
        }
        const size_t end = table.rfind("</Table>");
        ASSERT_NE(end, std::string::npos);
        table.insert(end, added);
        ASSERT_TRUE(testenv::writeFile(path, table));
    }
    // The map entered as every caller enters it, after `seconds` of frames; null, failed, when
    // it did not open.
    COMap* enterMap(double seconds) {
        if (!enterWorldMap()) {
            ADD_FAILURE() << "the map did not open";
            return nullptr;
        }
        run(seconds);
        return mapUnderRoot();
    }
    // A cleared root and a saved player on the last mall, its end not yet bought or shown.
    void saveTheLastMallBeforeItsEnd() {
        clearRoot();
        MRK3Save::setReachedMall(2);
        MRK3Save::setMall(2);
        MRK3Save::setNumPlay(6);
        MRK3Save::setFlag("quest_2_2", false);
        MRK3Save::setFlag("endGameCredit", false);
        MRK3Save::setFlag("endGameAnim", false);
        MRK3Save::setEndGameCinematicDue(false);
        MRK3Save::setEndGameCreditDue(false);
        ASSERT_EQ(PLProfileSystem::instance()->save(), PLProfileSystem::SAVE_DONE);
    }
    // The saved mall's map entered, its marks flown in, and the next step confirmed at its pad.
    void confirmOnTheMap() {
        COMap* map = enterMap(3.0);
        ASSERT_NE(map, nullptr);
        KZEntity* pad = openConfirmPad(map);
        ASSERT_NE(pad, nullptr);
        clickOn(pad, "pad.ok");
    }
    // Flown from the map's world view to `mall`; the map that opens there, or null.
    COMap* flyTo(COMap* map, int mall) {
        COMapPrivate* d = state(map);
        clickOn(d->zoomButton);
        run(0.8);
        KZEntity* group = d->zoomOutView ? d->zoomOutView->getByKey(std::to_string(mall)) : nullptr;
        if (!group) {
            ADD_FAILURE() << "no balloon for mall " << mall;
            return nullptr;
        }
        hoverOn(group);
        clickOn(group, "play");
        run(1.0);
        return mapUnderRoot();
    }
    // The map stage under the root, whichever mall it shows.
    COMap* mapUnderRoot() {
        for (int i = 0; i < root()->getNumChildren(); ++i) {
            if (auto* map = root()->getChildAt(i)->getComponent<COMap>()) {
                return map;
            }
        }
        return nullptr;
    }
};

// The second mall's next step as the button, its quest, the pad under the pointer and the
// confirmation tell it: the end of the game when the second mall is the last the build carries,
// the third mall when it carries one.
void LastMallTest::expectNextStepOfTheSecondMall(bool end) {
    startAtMall(2, 2, 40);
    COMap* map = enterMap(3.0);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(stageOf(map)->entityTypeName(), "China_Map");
    COMapPrivate* d = state(map);
    EXPECT_EQ(d->lastMall, end ? 2 : 3);
    EXPECT_TRUE(d->allDepartmentsBought);
    EXPECT_TRUE(d->allQuestsDone);
    EXPECT_EQ(d->mallCost, 15);
    KZEntity* button = d->buyMallButton;
    EXPECT_TRUE(buttonOf(button)->enabled);
    EXPECT_TRUE(shown(button->getByKey("starOnMap")));
    EXPECT_EQ(textOf(button->getByKey("pad")->getChildAt(0)),
              stringOf(end ? "map.nextMall.end" : "map.buyMall"));
    EXPECT_EQ(textOf(button->getByKey("text")),
              stringOf(end ? "map.nextMall.end" : "map.nextMall"));
    EXPECT_EQ(textOf(d->questListPad->getByKey("pad3.text2")),
              formatString(end ? "Open the grand finale with %d stars"
                               : "Open the next mall with %d stars",
                           15));

    hoverOn(button);
    KZEntity* info = stageOf(map)->getByKey("infoNextMall");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(pictureOf(info->getByKey("image")), end ? "pic_nextMall_06" : "pic_nextMall_03");
    const std::string description = textOf(info->getByKey("image.description"));
    EXPECT_EQ(description.find(stringOf("mall.3")) != std::string::npos, !end) << description;
    EXPECT_EQ(textOf(info->getByKey("description3")),
              end ? "Needs 15 stars for the finale" : "Needs 15 stars to open");
    if (end) {
        EXPECT_EQ(textOf(info->getByKey("title")), stringOf("mall.end"));
    }
    hoverAt(40, 700);

    KZEntity* pad = openConfirmPad(map);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->entityTypeName(), end ? "mapConfirmEndGamePad" : "mapConfirmNextMallPad");
    const std::string name = stringOf(end ? "mall.end" : "mall.3");
    EXPECT_EQ(textOf(pad->getByKey("pad.text")),
              formatString("%s, for %d stars", name.c_str(), 15));
}

TEST_F(LastMallTest, TheSecondMallEndsTheGameWhenItIsTheLast) {
    expectNextStepOfTheSecondMall(true);
}

TEST_F(LastMallTest, TheSecondMallOpensTheThirdWhenTheBuildCarriesIt) {
    writeAsset("entityTypes/map/Harbour_Map.kze", "{\"includes\": \"China_Map\"}");
    expectNextStepOfTheSecondMall(false);
}

// Every way off the end's cinematic and its credits: skipped (by Escape, as by its button) or
// OK'd (Escape on the credits takes nothing), the window closed, the program killed (its files as
// they stood while the screen showed) and started again. What the end still owed comes once at the
// next Play, and nothing comes or is given twice after it.
TEST_F(LastMallTest, EveryWayOffTheEndMeetsItsCinematicAndCreditsOnce) {
    startAtMall(2, 2, 40);
    LogCapture log;
    const char* const moments[] = {"cinematic", "credits"};
    const char* const ways[] = {"skip", "close", "kill"};
    for (const std::string moment : moments) {
        for (const std::string way : ways) {
            SCOPED_TRACE(way + " during the " + moment);
            saveTheLastMallBeforeItsEnd();
            ASSERT_FALSE(HasFatalFailure());

            // The end confirmed: its cinematic, and for the credits' moment, the credits.
            confirmOnTheMap();
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_NE(waitForCinematic(), nullptr);
            EXPECT_TRUE(MRK3Save::isEndGameCinematicDue());
            EXPECT_TRUE(MRK3Save::isEndGameCreditDue());
            if (moment == "credits") {
                clickOn(cinematic()->skipButton());
                run(0.5);
                ASSERT_NE(childOfType(root(), "creditsPad"), nullptr);
                EXPECT_FALSE(MRK3Save::isEndGameCinematicDue());
                EXPECT_TRUE(MRK3Save::isEndGameCreditDue());
            }
            if (way == "skip") {
                pressEscape();
                EXPECT_EQ(cinematic(), nullptr);
                EXPECT_NE(childOfType(root(), "creditsPad"), nullptr);
                EXPECT_FALSE(MRK3Save::isEndGameCinematicDue());
                EXPECT_TRUE(MRK3Save::isEndGameCreditDue());
            } else {
                playAgainAfter(way);
                ASSERT_FALSE(HasFatalFailure());
            }

            // What was owed, once each, then the finished world.
            if (moment == "cinematic" && way != "skip") {
                COCinematic* film = cinematic();
                ASSERT_NE(film, nullptr);
                EXPECT_NE(film->entityByName("c6Mall"), nullptr) << "the end's own cinematic";
                clickOn(film->skipButton());
                run(0.5);
            } else {
                EXPECT_EQ(cinematic(), nullptr) << "the cinematic came once";
            }
            KZEntity* credits = childOfType(root(), "creditsPad");
            ASSERT_NE(credits, nullptr);
            EXPECT_EQ(mapUnderRoot(), nullptr);
            clickOn(credits, "ok");
            run(0.2);
            COMap* map = mapUnderRoot();
            ASSERT_NE(map, nullptr);
            EXPECT_EQ(stageOf(map)->entityTypeName(), "China_Map");
            EXPECT_FALSE(MRK3Save::isEndGameCinematicDue());
            EXPECT_FALSE(MRK3Save::isEndGameCreditDue());
            EXPECT_TRUE(MRK3Save::isEndGameCreditShown());

            // Started again, Play opens the map: nothing of the end comes twice.
            playAgainAfter("close");
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_EQ(cinematic(), nullptr);
            EXPECT_EQ(childOfType(root(), "creditsPad"), nullptr);
            map = mapUnderRoot();
            ASSERT_NE(map, nullptr);
            EXPECT_EQ(stageOf(map)->entityTypeName(), "China_Map");
            EXPECT_EQ(MRK3Save::getReachedMall(), 3);
            EXPECT_EQ(MRK3Save::getMall(), 2);
            EXPECT_EQ(value("upgradeStar_2"), 40) << "no star taken or given";
            EXPECT_EQ(value("numPlay_3"), 0) << "no third mall begins";
        }
    }
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

// Escape on the end's cinematic does what its Skip button does, whether the cinematic follows the
// confirmation on the map or comes owed at the next Play: the same next screen, the same keys of
// what the end still owes and the same save files.
TEST_F(LastMallTest, EscapeOnTheEndsCinematicDoesWhatItsSkipDoes) {
    startAtMall(2, 2, 40);
    struct Outcome {
        std::vector<std::string> screens;
        bool cinematicDue = false, creditDue = false, creditShown = false;
        std::vector<std::string> saves;
    };
    for (const std::string reached : {"confirmed", "owed at Play"}) {
        SCOPED_TRACE(reached);
        Outcome outcomes[2];
        for (const bool escape : {false, true}) {
            saveTheLastMallBeforeItsEnd();
            ASSERT_FALSE(HasFatalFailure());
            confirmOnTheMap();
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_NE(waitForCinematic(), nullptr);
            if (reached == "owed at Play") {
                playAgainAfter("close");
                ASSERT_FALSE(HasFatalFailure());
            }
            COCinematic* film = cinematic();
            ASSERT_NE(film, nullptr);
            ASSERT_NE(film->entityByName("c6Mall"), nullptr) << "the end's own cinematic";
            if (escape) {
                pressEscape();
            } else {
                clickOn(film->skipButton());
            }
            run(0.5);
            Outcome& out = outcomes[escape];
            for (int i = 0; i < root()->getNumChildren(); ++i) {
                out.screens.push_back(root()->getChildAt(i)->entityTypeName());
            }
            out.cinematicDue = MRK3Save::isEndGameCinematicDue();
            out.creditDue = MRK3Save::isEndGameCreditDue();
            out.creditShown = MRK3Save::isEndGameCreditShown();
            std::vector<std::string> files;
            for (const char* extension : {"kpf", "kzs"}) {
                KZFileSystem::instance()->listRecursive(files, "/saves/", extension);
            }
            std::sort(files.begin(), files.end());
            for (const std::string& file : files) {
                out.saves.push_back(file + ":" + KZFileSystem::instance()->readFileText(file));
            }
        }
        const Outcome& skip = outcomes[0];
        const Outcome& escape = outcomes[1];
        EXPECT_EQ(cinematic(), nullptr) << "Escape left the cinematic playing";
        EXPECT_NE(std::find(skip.screens.begin(), skip.screens.end(), "creditsPad"),
                  skip.screens.end());
        EXPECT_EQ(escape.screens, skip.screens);
        EXPECT_FALSE(skip.cinematicDue);
        EXPECT_TRUE(skip.creditDue);
        EXPECT_EQ(escape.cinematicDue, skip.cinematicDue);
        EXPECT_EQ(escape.creditDue, skip.creditDue);
        EXPECT_EQ(escape.creditShown, skip.creditShown);
        EXPECT_FALSE(skip.saves.empty());
        EXPECT_EQ(escape.saves, skip.saves);
    }
}

// Before the end, with the decor department still to build: the finale's button and the pad under
// the pointer say the same thing, what the finale needs, and promise nothing else.
TEST_F(LastMallTest, BeforeTheEndTheFinalesTagAndPadSayWhatItNeeds) {
    startAtMall(2, 2, 40);
    MRK3Save::setDepartmentOpen("China_Decor", false);
    PLProfileSystem::instance()->save();
    ASSERT_TRUE(enterWorldMap());
    run(3.0);
    COMap* map = mapUnderRoot();
    ASSERT_NE(map, nullptr);
    COMapPrivate* d = state(map);
    ASSERT_FALSE(d->allDepartmentsBought);
    KZEntity* button = d->buyMallButton;
    EXPECT_FALSE(buttonOf(button)->enabled);
    EXPECT_EQ(textOf(button->getByKey("text")), stringOf("map.nextMall.end"));
    const std::string tag = textOf(button->getByKey("pad")->getChildAt(0));
    EXPECT_EQ(tag, stringOf("map.nextMall.needs"));
    hoverOn(button);
    KZEntity* info = stageOf(map)->getByKey("infoNextMall");
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(shown(info->getByKey("description2")));
    const std::string needs = textOf(info->getByKey("description2"));
    // The pad opens with the tag's words.
    EXPECT_EQ(needs.rfind(tag, 0), 0u) << tag << " / " << needs;
    for (const std::string& said : {tag, needs}) {
        EXPECT_EQ(said.find("soon"), std::string::npos) << said;
    }
    shoot("finale-needs", 1);
    // The tag's light letters stand inside its plate, its ends clear of them.
    const KZ2DVec plate = centreOf(button->getByKey("pad"));
    int letters = 0;
    int atTheEnds = 0;
    for (int y = int(plate.y) - 6; y <= int(plate.y) + 6; ++y) {
        for (int x = int(plate.x) - 100; x <= int(plate.x) + 100; ++x) {
            const Rgb c = at(x, y);
            const bool light = c.r + c.g + c.b > 600;
            letters += light;
            atTheEnds += light && std::abs(x - int(plate.x)) > 92;
        }
    }
    EXPECT_GT(letters, 100) << "the tag's letters";
    EXPECT_EQ(atTheEnds, 0) << "the tag's letters within its plate";
    // The pad's lines stay above its star requirement: no light gap is lost between them.
    const KZ2DVec stars = centreOf(info->getByKey("description3"));
    const Rgb gap = at(int(stars.x) + 150, int(stars.y) - 16);
    EXPECT_GT(gap.r + gap.g + gap.b, 450) << "paper between the needs and the stars";
}

// Confirmed on the last mall: the finished mall stays current with its stars, its last quest is
// marked, the end's cinematic and the credits follow, and the map shows the finished world with
// its tip and fireworks once. Both malls can still be travelled to and their days played.
TEST_F(LastMallTest, TheEndOfTheGameLeavesEveryMallPlayable) {
    startAtMall(2, 2, 40);
    // The second mall as its opening began it, then played.
    writeNewMallKeys(2);
    MRK3Save::setDepartmentUpgrade(2);
    MRK3Save::setUpgradeStar(40);
    MRK3Save::setNumPlay(6);
    PLProfileSystem::instance()->save();
    LogCapture log;
    confirmOnTheMap();
    ASSERT_FALSE(HasFatalFailure());
    frame(1.0 / 60.0);
    EXPECT_EQ(MRK3Save::getReachedMall(), 3);
    EXPECT_EQ(MRK3Save::getMall(), 2) << "the last mall stays current";
    EXPECT_TRUE(gameFinished());
    EXPECT_EQ(value("upgradeStar_2"), 40);
    EXPECT_EQ(value("numPlay_2"), 6);
    for (const char* key : {"numPlay_3", "departmentUpgrade_3", "magicalBoxSlot_3"}) {
        EXPECT_EQ(value(key), 0) << key << ": no third mall begins";
    }
    EXPECT_TRUE(questDone(2, 2));
    COCinematic* film = waitForCinematic();
    ASSERT_NE(film, nullptr);
    EXPECT_NE(film->entityByName("c6Mall"), nullptr) << "the end's own cinematic";
    clickOn(film->skipButton());
    run(0.5);
    KZEntity* credits = childOfType(root(), "creditsPad");
    ASSERT_NE(credits, nullptr);
    clickOn(credits, "ok");
    run(0.1);
    ASSERT_EQ(childOfType(root(), "creditsPad"), nullptr);
    COMap* map = mapUnderRoot();
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(stageOf(map)->entityTypeName(), "China_Map");
    COMapPrivate* d = state(map);

    // The finished world opens by itself: the game's two malls, the tip and the fireworks.
    KZEntity* view = d->zoomOutView;
    EXPECT_TRUE(shown(view));
    EXPECT_EQ(pictureOf(view), "malAll_WhenInW6");
    for (int m = 1; m <= 5; ++m) {
        EXPECT_EQ(shown(view->getByKey(std::to_string(m))), m <= 2) << m;
    }
    EXPECT_FALSE(shown(view->getByKey("2.reachBalloon")));
    run(2.2);
    EXPECT_TRUE(d->fireworksOn);
    EXPECT_FALSE(d->fireworks.empty());
    KZEntityPtr tip = childOfType(root(), "tipEndGame");
    ASSERT_NE(tip, nullptr);
    clickOn(tip.get(), "pad.ok");
    run(0.6);
    EXPECT_EQ(tip->getParent(), nullptr);
    EXPECT_TRUE(MRK3Save::isEndGameAnimShown());

    // The finished mall's map: nothing left to open, its quests done, its departments open.
    EXPECT_FALSE(shown(d->buyMallButton));
    EXPECT_EQ(d->questListPad->entityTypeName(), "mapCompletedQuestList");

    // Travelled to the first mall and back, each map opens with its days to play.
    for (int mall : {1, 2}) {
        SCOPED_TRACE(mall);
        map->closeWorldView(nullptr);
        clickOn(d->zoomButton);
        run(0.8);
        KZEntity* group = d->zoomOutView->getByKey(std::to_string(mall));
        ASSERT_NE(group, nullptr);
        hoverOn(group);
        ASSERT_TRUE(shown(group->getByKey("play")));
        clickOn(group, "play");
        run(1.0);
        EXPECT_EQ(MRK3Save::getMall(), mall);
        EXPECT_EQ(MRK3Save::getReachedMall(), 3);
        map = mapUnderRoot();
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(stageOf(map)->entityTypeName(), mall == 1 ? "Rio_Map" : "China_Map");
        d = state(map);
        EXPECT_EQ(childOfType(root(), "tipEndGame"), nullptr) << "the tip came once";
        EXPECT_FALSE(shown(d->zoomOutView)) << "the view opens by itself once";
    }
    const std::string department = d->departments.front().name;
    clickOn(d->departments.front().button);
    run(0.5);
    if (KZEntity* upgrade = childOfType(root(), "upgradeStage")) {
        clickOn(childOfType(upgrade, "upgradeExitButton"));
        run(0.5);
    }
    EXPECT_NE(childOfType(root(), department), nullptr) << "the day opens";
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

// A profile saved where this content has no map (by content with more malls) plays the last
// mall it has; the save keeps where the player stands, whatever is saved on the way.
TEST_F(LastMallTest, AProfileAtAMallWithoutAMapPlaysTheLastOneWithAMapAndKeepsItsSave) {
    const struct {
        int mall, reached;
        int mallPlayed, reachedPlayed;
    } cases[] = {
        {3, 3, 2, 2},
        {5, 6, 2, 2},
        {2, 2, 2, 2},
        {1, 2, 1, 2}, // an earlier mall looked at again stays as it is
    };
    startAtMall(1, 1, 40);
    MRK3Save::setValue("numPlay_2", 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mall) + "/" + std::to_string(c.reached));
        MRK3Save::setMall(c.mall);
        MRK3Save::setReachedMall(c.reached);
        PLProfileSystem::instance()->save();
        LogCapture log;
        ASSERT_TRUE(enterWorldMap());
        frame(1.0 / 60.0);
        COMap* map = mapUnderRoot();
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(stageOf(map)->entityTypeName(), c.mallPlayed == 1 ? "Rio_Map" : "China_Map");
        EXPECT_EQ(MRK3Save::getMall(), c.mallPlayed);
        EXPECT_EQ(MRK3Save::getReachedMall(), c.reachedPlayed);
        EXPECT_EQ(log.count("[error]"), c.mall == c.mallPlayed ? 0 : 1) << log.text();
        EXPECT_EQ(log.count(formatString("no world map for mall %d; mall %d is played, the save "
                                         "keeps mall %d",
                                         c.mall, c.mallPlayed, c.mall)),
                  c.mall == c.mallPlayed ? 0 : 1)
            << log.text();
        // Played on: what the day and the map save is the played mall's, never the stand-in.
        MRK3Save::setUpgradeHeart(4);
        PLProfileSystem::instance()->save();
        EXPECT_EQ(MRK3Save::getValue(formatString("upgradeHeart_%d", c.mallPlayed)), 4);
        ASSERT_TRUE(enterWorldMap()) << "entered again in the session";
        EXPECT_EQ(MRK3Save::getMall(), c.mallPlayed);
        PLProfileSystem::destroy();
        ASSERT_TRUE(PLProfileSystem::instance()->switchUser("anna"));
        EXPECT_EQ(value("mall"), c.mall);
        EXPECT_EQ(value("reachedMall"), c.reached);
        EXPECT_EQ(MRK3Save::getMall(), c.mallPlayed) << "read afresh, played as before";
        EXPECT_EQ(MRK3Save::getReachedMall(), c.reachedPlayed);
        clearRoot();
    }
}

// A profile saved at a mall this content has no map for (the third, begun by content with more
// malls) meets this content's end on the mall played for it. What a session showed of the end (the
// finale bought, its cinematic, its credits, the finished world) holds after a restart, on any mall
// flown to; a flight before the end shows nothing of it, and the finale is still offered.
TEST_F(LastMallTest, WhatAStandInSessionShowedOfTheEndHoldsAfterARestart) {
    const struct {
        const char* end; // "whole": cinematic, credits and tip; "credits": ended during them
        bool flown;      // to the first mall, after that
        const char* map; // opened by Play after a restart
        bool finished;
        int savedMall;
    } cases[] = {
        {"whole", false, "China_Map", true, 3},
        {"credits", false, "China_Map", true, 3},
        {"none", true, "Rio_Map", false, 1},
        {"whole", true, "Rio_Map", true, 1},
    };
    startAtMall(3, 3, 40);
    LogCapture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.end) + (c.flown ? ", flown to the first mall" : ""));
        clearRoot();
        for (const char* key : {"endGameMall", "quest_2_2", "endGameAnim", "endGameCredit",
                                "endGameCinematicDue", "endGameCreditDue"}) {
            MRK3Save::setValue(key, 0);
        }
        MRK3Save::setValue("mall", 3);
        MRK3Save::setValue("reachedMall", 3);
        MRK3Save::setValue("departmentUpgrade_3", 1);
        MRK3Save::setValue("upgradeStar_2", 40);
        MRK3Save::setValue("numPlay_2", 6);
        ASSERT_EQ(PLProfileSystem::instance()->save(), PLProfileSystem::SAVE_DONE);

        if (std::string(c.end) != "none") {
            confirmOnTheMap();
            ASSERT_FALSE(HasFatalFailure());
            COCinematic* film = waitForCinematic();
            ASSERT_NE(film, nullptr);
            clickOn(film->skipButton());
            run(0.5);
            if (std::string(c.end) == "credits") {
                playAgainAfter("kill");
                ASSERT_FALSE(HasFatalFailure());
                EXPECT_EQ(cinematic(), nullptr) << "the cinematic came once";
            }
            KZEntity* credits = childOfType(root(), "creditsPad");
            ASSERT_NE(credits, nullptr);
            clickOn(credits, "ok");
            run(2.5);
            KZEntityPtr tip = childOfType(root(), "tipEndGame");
            ASSERT_NE(tip, nullptr);
            clickOn(tip.get(), "pad.ok");
            run(0.6);
        } else {
            ASSERT_NE(enterMap(3.0), nullptr);
        }
        if (c.flown) {
            COMap* map = flyTo(mapUnderRoot(), 1);
            ASSERT_NE(map, nullptr);
            ASSERT_EQ(stageOf(map)->entityTypeName(), "Rio_Map");
        }

        playAgainAfter("close");
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(cinematic(), nullptr);
        EXPECT_EQ(childOfType(root(), "creditsPad"), nullptr);
        COMap* map = mapUnderRoot();
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(stageOf(map)->entityTypeName(), c.map);
        run(2.5);
        EXPECT_EQ(childOfType(root(), "tipEndGame"), nullptr) << "shown once, or not earned";
        EXPECT_EQ(gameFinished(), c.finished);
        EXPECT_EQ(MRK3Save::getReachedMall(), c.finished ? 3 : 2);
        COMapPrivate* d = state(map);
        clickOn(d->zoomButton);
        run(0.8);
        KZEntity* view = d->zoomOutView;
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(pictureOf(view), c.finished ? "malAll_WhenInW6" : "malAll_WhenInW2");
        EXPECT_EQ(shown(view->getByKey("2.reachBalloon")), !c.finished) << "the finale's mall";
        EXPECT_FALSE(shown(view->getByKey("3")));
        EXPECT_EQ(d->fireworksOn, c.finished);
        // The save keeps its reach; this content's end is kept beside it once shown.
        EXPECT_EQ(value("mall"), c.savedMall);
        EXPECT_EQ(value("reachedMall"), 3);
        EXPECT_EQ(value("endGameMall"), c.finished ? 2 : 0);
        EXPECT_FALSE(MRK3Save::isEndGameCinematicDue());
        EXPECT_FALSE(MRK3Save::isEndGameCreditDue());
        if (!c.finished) {
            map = flyTo(map, 2);
            ASSERT_NE(map, nullptr);
            EXPECT_EQ(stageOf(map)->entityTypeName(), "China_Map");
            run(2.0);
            KZEntity* pad = openConfirmPad(map);
            ASSERT_NE(pad, nullptr) << "the finale still to buy";
            EXPECT_EQ(pad->entityTypeName(), "mapConfirmEndGamePad");
        }
    }
    EXPECT_EQ(log.count("[error]"),
              log.count("no world map for mall 3; mall 2 is played, the save keeps mall 3"))
        << log.text();
}

// The same profile on the content repaired: its mall comes back as it was left, with its
// stars and hearts, and is not offered again.
TEST_F(LastMallTest, AProfileKeptThroughContentWithoutItsMallComesBackWhole) {
    startAtMall(3, 3, 0);
    // The third mall's keys as the content that carries it wrote them.
    MRK3Save::setValue("upgradeStar_3", 24);
    MRK3Save::setValue("upgradeHeart_3", 7);
    MRK3Save::setValue("numPlay_3", 5);
    PLProfileSystem::instance()->save();
    ASSERT_TRUE(enterWorldMap());
    run(0.5);
    ASSERT_NE(childOfType(root(), "China_Map"), nullptr);
    PLProfileSystem::instance()->save();
    clearRoot();

    writeAsset("entityTypes/map/Harbour_Map.kze", "{\"includes\": \"China_Map\"}");
    startTheProgramAgain();
    clearRoot();
    ASSERT_EQ(PLProfileSystem::instance()->getCurrentUser(), "anna");
    LogCapture log;
    COMap* map = enterMap(0.5);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(stageOf(map)->entityTypeName(), "Harbour_Map");
    EXPECT_EQ(MRK3Save::getMall(), 3);
    EXPECT_EQ(MRK3Save::getReachedMall(), 3);
    EXPECT_EQ(MRK3Save::getUpgradeStar(), 24);
    EXPECT_EQ(MRK3Save::getUpgradeHeart(), 7);
    EXPECT_EQ(MRK3Save::getNumPlay(), 5);
    EXPECT_EQ(log.count("no world map"), 0) << log.text();
}

// A department of a mall the content has no map for keeps the next mall shut, told in one line:
// the pointer finds no price for it, and no quest asks for it, however many stars are held.
TEST_F(LastMallTest, ANextMallWithDepartmentsButNoMapIsNeitherPricedNorAQuest) {
    addDepartments({{"Harbour_Dock", 3}});
    startAtMall(2, 2, 24);
    MRK3Save::setNumPlay(3);
    PLProfileSystem::instance()->save();
    LogCapture log;
    COMap* map = enterMap(3.0);
    ASSERT_NE(map, nullptr);
    COMapPrivate* d = state(map);
    EXPECT_EQ(d->lastMall, 3);
    EXPECT_TRUE(d->nextMallWithoutMap);
    EXPECT_EQ(log.count("[error]"), 1) << log.text();
    EXPECT_EQ(log.count("names world \"Harbour\" for mall 3, which has no map \"Harbour_Map\"; "
                        "the next mall stays shut"),
              1)
        << log.text();
    KZEntity* button = d->buyMallButton;
    EXPECT_FALSE(buttonOf(button)->enabled);
    EXPECT_EQ(textOf(button->getByKey("pad")->getChildAt(0)), stringOf("map.soon"));
    EXPECT_FALSE(shown(button->getByKey("starOnMap")));
    hoverOn(button);
    EXPECT_EQ(stageOf(map)->getByKey("infoNextMall"), nullptr);
    EXPECT_TRUE(shown(d->questListPad->getByKey("pad2")));
    EXPECT_FALSE(shown(d->questListPad->getByKey("pad3")));
    EXPECT_EQ(d->questEntry, nullptr);
    map->openNextMallPad(button);
    EXPECT_EQ(openConfirmPad(map), nullptr);
}

// Content made for a longer game: a mall past the last is left out, told once a run in one line.
TEST_F(LastMallTest, ASixthMallIsLeftOutWithOneLine) {
    addDepartments({{"Atlantis_Pier", 6}});
    startAtMall(2, 2, 24);
    MRK3Save::setNumPlay(3);
    PLProfileSystem::instance()->save();
    LogCapture log;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(enterWorldMap());
        run(0.5);
        EXPECT_EQ(lastMall(), 2);
        clearRoot();
    }
    EXPECT_EQ(log.count("[error]"), 1) << log.text();
    EXPECT_EQ(log.count("/assets/floor/stageDB.xml has the department \"Atlantis_Pier\" for mall "
                        "6, past the game's last mall 5; mall 6 is left out"),
              1)
        << log.text();
}

TEST_F(LastMallTest, PlayFromTheMainMenuOpensTheMapOfAProfileStuckAtTheThirdMall) {
    startAtMall(3, 3, 0);
    KZEntity* menu = root()->appendNewChild("mainMenu");
    const KZEntityPtr held = menu->selfRef();
    run(0.5);
    clickOn(menu, "play");
    run(0.5);
    COMap* map = mapUnderRoot();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(stageOf(map)->entityTypeName(), "China_Map");
    EXPECT_EQ(held->getParent(), nullptr);
    // The second mall is the last: finished, it waits for the finale's stars.
    EXPECT_EQ(textOf(state(map)->buyMallButton->getByKey("pad")->getChildAt(0)),
              stringOf("map.notEnoughStar"));
}

} // namespace
