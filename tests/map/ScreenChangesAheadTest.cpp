// The pictures a click can open decode while the screen before it shows: the map's under the
// day's map confirmation, after a minigame and behind the summary's "Next"; a minigame's from
// the map's choice and the summary; the summary's once the day closes; the day's behind the
// upgrade screen and the intro cinematic. Each is waiting before the click, and what the change
// leaves behind goes: nothing piles up over repeated changes.
#include "MapTestSupport.h"

#include "base/ScreenChanges.h"
#include "files/KZFileSystem.h"
#include "frontend/COCinematic.h"
#include "map/COSummary.h"
#include "map/COUpgradeStage.h"
#include "map/COUpgradeStagePrivate.h"
#include "minigames/COMinigames.h"
#include "minigames/COMinigamesBox.h"
#include "minigames/COMinigamesJigsaw.h"
#include "minigames/COMinigamesSwap.h"
#include "minigames/DepartmentPicture.h"
#include "platform/PLImage.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "tutorial/COTutorial.h"
#include "ui/PLFontMgr.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace {

class ScreenChangesAheadTest : public MapTest {
protected:
    void TearDown() override {
        if (started) {
            PLImage::forgetDecodedAhead();
        }
        MapTest::TearDown();
    }

    static std::set<std::string> waiting() {
        const std::vector<std::string> paths = PLImage::picturesDecodedAhead();
        return std::set<std::string>(paths.begin(), paths.end());
    }
    static std::set<std::string> normalised(const std::vector<std::string>& files) {
        std::set<std::string> out;
        for (const std::string& file : files) {
            out.insert(KZFileSystem::instance()->normalisePath(file));
        }
        return out;
    }
    // Every file of `files` is waiting.
    static bool allWaiting(const std::vector<std::string>& files) {
        const std::set<std::string> now = waiting();
        const std::set<std::string> wanted = normalised(files);
        return !wanted.empty() &&
               std::includes(now.begin(), now.end(), wanted.begin(), wanted.end());
    }
    // No file of `files` is waiting.
    static bool noneWaiting(const std::vector<std::string>& files) {
        const std::set<std::string> now = waiting();
        for (const std::string& file : normalised(files)) {
            if (now.count(file)) {
                return false;
            }
        }
        return true;
    }

    COPlayStage* openDay(const std::string& department) {
        root()->appendNewChild(department);
        for (int i = 0; i < 10; ++i) {
            frame(1.0 / 60.0);
            KZEntity* day = childOfType(root(), department);
            COPlayStage* stage = day ? day->getComponent<COPlayStage>() : nullptr;
            if (stage && stage->priv()->dayBuilt) {
                return stage;
            }
        }
        ADD_FAILURE() << department << " was not built";
        return nullptr;
    }

    // The picture files the entity and everything under it show, normalised.
    static void addShownFiles(KZEntity* entity, std::set<std::string>& out) {
        auto* anim = entity->getComponent<CO2DAnim>();
        const std::string file = anim ? pictureFileOf(anim->getResourceName()) : std::string();
        if (!file.empty()) {
            out.insert(KZFileSystem::instance()->normalisePath(file));
        }
        for (int i = 0; i < entity->getNumChildren(); ++i) {
            addShownFiles(entity->getChildAt(i), out);
        }
    }
    // The files of `shown` that were not waiting in `before`.
    static std::vector<std::string> notAhead(const std::set<std::string>& shown,
                                             const std::set<std::string>& before) {
        std::vector<std::string> missing;
        std::set_difference(shown.begin(), shown.end(), before.begin(), before.end(),
                            std::back_inserter(missing));
        return missing;
    }
    // The common pictures are held from start-up on.
    static std::set<std::string> withoutCommon(std::set<std::string> files) {
        for (auto it = files.begin(); it != files.end();) {
            it = it->rfind("/assets/common/", 0) == 0 ? files.erase(it) : std::next(it);
        }
        return files;
    }
    static bool loaded(const std::string& font) {
        const auto* entry = PLFontMgr::instance()->getEntry(font);
        return entry && entry->resource;
    }

    void raiseClick(KZEntity* pad, const std::string& path) {
        KZEntity* entity = pad ? pad->getByKey(path) : nullptr;
        ASSERT_NE(buttonOf(entity), nullptr) << path;
        buttonOf(entity)->eventClick.raise(entity);
    }
    // The open confirmation answered No, by its button or by Escape under the pause pad.
    void answerNo(COPlayStage* stage, bool escape) {
        if (escape) {
            pushInput(INEVENT::DEVICE_KEYBOARD, INEVENT::ACTION_DOWN, 0, 0, kEscape);
            pushInput(INEVENT::DEVICE_KEYBOARD, INEVENT::ACTION_UP, 0, 0, kEscape);
            frame(1.0 / 60.0);
        } else {
            raiseClick(stage->priv()->confirmPad.get(), "pad.cancel");
        }
    }
    static constexpr uint32_t kEscape = 128;
};

// Under the day's map confirmation the map's pictures wait; its cancel drops them, its OK opens
// the map, which takes them; the map's day then drops what the map decoded for it. Three
// rounds leave as much waiting as one.
TEST_F(ScreenChangesAheadTest, TheDaysMapConfirmationDecodesTheMap) {
    startWithPlayer(2, 0);
    const std::vector<std::string> map = worldMapPictures();
    ASSERT_FALSE(map.empty());
    COPlayStage* stage = openDay("Rio_Fruit");
    ASSERT_NE(stage, nullptr);
    EXPECT_TRUE(waiting().empty()) << "the built day holds nothing ahead";

    // No, by its button or by Escape, drops them.
    stage->showSubMenu();
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "cancel");
        stage->confirmMap(nullptr);
        EXPECT_TRUE(allWaiting(map));
        answerNo(stage, escape);
        EXPECT_TRUE(waiting().empty());
    }
    stage->hideSubMenu();

    std::vector<size_t> afterMap;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        stage->confirmMap(nullptr);
        EXPECT_TRUE(allWaiting(map));
        raiseClick(stage->priv()->confirmPad.get(), "pad.ok");
        frame(1.0 / 60.0); // the map's build
        frame(1.0 / 60.0); // its own decodes ahead
        KZEntity* mapStage = childOfType(root(), "Rio_Map");
        ASSERT_NE(mapStage, nullptr);
        EXPECT_EQ(childOfType(root(), "Rio_Fruit"), nullptr);
        EXPECT_TRUE(noneWaiting(map)) << "taken by the map or dropped";
        // What waits now is the map's next click: the day of its bought floor.
        const std::set<std::string> floor = normalised(COPlayStage::picturesOf("Rio_Fruit"));
        for (const std::string& path : waiting()) {
            EXPECT_TRUE(floor.count(path)) << path;
        }
        afterMap.push_back(waiting().size());
        mapStage->getComponent<COMap>()->playDepartment(mapStage->getByKey("Rio_Fruit"));
        frame(1.0 / 60.0);
        KZEntity* day = childOfType(root(), "Rio_Fruit");
        stage = day ? day->getComponent<COPlayStage>() : nullptr;
        ASSERT_TRUE(stage && stage->priv()->dayBuilt);
        EXPECT_TRUE(waiting().empty());
    }
    EXPECT_EQ(afterMap.front(), afterMap.back());
}

// Once the day's clock runs out, the summaries it may end on wait: the failed one too while
// the takings are below the goal. The summary takes them and, while its results show, what its
// "Next" opens waits instead: the map, or the minigame whose turn it is.
TEST_F(ScreenChangesAheadTest, TheClosingDayDecodesItsSummaryAndTheSummaryItsNextScreen) {
    startWithPlayer(2, 0);
    COPlayStage* stage = openDay("Rio_Fruit");
    ASSERT_NE(stage, nullptr);
    const std::vector<std::string> passed = pictureFilesOfTypes({"summaryScreenNoItem"});
    const std::vector<std::string> failed = pictureFilesOfTypes({"summaryScreenFail"});
    stage->onDayTimeUp(nullptr);
    EXPECT_TRUE(allWaiting(passed));
    EXPECT_TRUE(allWaiting(failed)) << "no takings yet";
    stage->onCloseShopClicked(nullptr);
    KZEntity* summary = childOfType(root(), "summaryScreenFail");
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(noneWaiting(failed));
    EXPECT_TRUE(noneWaiting(passed)) << "the summary not shown is dropped";
    EXPECT_TRUE(waiting().empty()) << "a failed first day's summary leads to no map";
    clearRoot();

    // "Next" after a passed day: the map, or on the fourth day of the first mall a minigame.
    const struct {
        int numPlay;
        int lastMinigame;
        const char* opens;
    } cases[] = {{2, 0, "Rio_Map"}, {3, 0, "minigamesMatch"}, {3, 1, "minigamesJigsaw"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opens);
        MRK3Save::setNumPlay(c.numPlay);
        MRK3Save::setLastMinigame(c.lastMinigame);
        ASSERT_EQ(COSummary::minigameAfter(1, c.numPlay),
                  std::string(c.opens) == "Rio_Map" ? "" : c.opens);
        const bool toMap = std::string(c.opens) == "Rio_Map";
        const std::vector<std::string> next =
            toMap ? worldMapPictures() : COMinigames::picturesOf(c.opens, true);
        ASSERT_FALSE(next.empty());
        KZEntity* screen = root()->appendNewChild("summaryScreen");
        COSummary* results = screen->getComponent<COSummary>();
        ASSERT_NE(results, nullptr);
        results->setResults(900, "Rio_Fruit", 1, 0.5f, 400, 2);
        EXPECT_TRUE(allWaiting(next));
        results->onNext(nullptr);
        frame(1.0 / 60.0);
        ASSERT_NE(childOfType(root(), c.opens), nullptr);
        if (toMap) {
            frame(1.0 / 60.0); // the map's own decodes ahead
            EXPECT_TRUE(noneWaiting(next));
        } else {
            // A minigame's intro pad can skip to the map: only the map's pictures wait, from
            // once its first frame is drawn.
            EXPECT_TRUE(waiting().empty());
            frame(1.0 / 60.0);
            EXPECT_EQ(waiting(), normalised(worldMapPictures()));
        }
        clearRoot();
        EXPECT_TRUE(waiting().empty()) << "nothing left once the screens went";
    }
}

// The map's minigame choice decodes the chosen minigame; "Play" opens it, which drops the
// map's floors and, once its first frame is drawn, decodes the map behind its intro pad's
// "skip"; playing drops them, the result
// pad decodes them again and its "OK" opens the map, which takes them. Twice round, the same.
TEST_F(ScreenChangesAheadTest, MinigamesAndTheMapDecodeEachOther) {
    startWithPlayer(7, 0);
    MRK3Save::setMinigameUnlocked("minigamesMatch", true);
    MRK3Save::setMinigamePlayed("minigamesMatch", true);
    const std::vector<std::string> map = worldMapPictures();
    const std::vector<std::string> match = COMinigames::picturesOf("minigamesMatch", false);
    ASSERT_FALSE(match.empty());
    EXPECT_TRUE(COMinigames::picturesOf("noSuchMinigame", false).empty());
    std::vector<size_t> onMap;
    COMap* component = openMap();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NE(component, nullptr);
        if (round == 0) {
            frame(1.0 / 60.0); // the map's own decodes ahead
        }
        onMap.push_back(waiting().size());
        component->openMinigamePad(nullptr);
        KZEntity* pad = state(component)->minigamePad;
        ASSERT_NE(pad, nullptr);
        EXPECT_FALSE(allWaiting(match));
        clickOn(pad, "pad.minigamesMatch");
        EXPECT_TRUE(allWaiting(match));
        clickOn(pad, "pad.play"); // its frames draw the minigame's first
        KZEntity* stage = childOfType(root(), "minigamesMatch");
        ASSERT_NE(stage, nullptr);
        EXPECT_TRUE(waiting().empty()) << "nothing decodes under the minigame's first frame";
        frame(1.0 / 60.0);
        EXPECT_EQ(waiting(), normalised(map));

        COMinigames* minigame = stage->getComponent<COMinigames>();
        minigame->startPlay(nullptr);
        EXPECT_TRUE(waiting().empty());
        minigame->endGame("map"); // the console's map button asks first
        EXPECT_EQ(waiting(), normalised(map));
        raiseClick(childOfType(stage, "minigameExitConfirm"), "pad.cancel");
        EXPECT_TRUE(waiting().empty());
        minigame->endGame("completed");
        run(4.0); // the announcement slides through to the result pad
        KZEntity* result = childOfType(stage, "minigameSummary2");
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(waiting(), normalised(map));
        raiseClick(result, "pad.ok");
        frame(1.0 / 60.0); // the map's build
        frame(1.0 / 60.0); // its own decodes ahead
        KZEntity* mapStage = childOfType(root(), "Rio_Map");
        ASSERT_NE(mapStage, nullptr);
        EXPECT_TRUE(noneWaiting(map));
        component = mapStage->getComponent<COMap>();
    }
    EXPECT_EQ(onMap.front(), onMap.back());
}

// The jigsaw and the swap game cut a picture of a department drawn as the map's choice decodes
// them: the board shows that department, and every picture the opened game shows was waiting
// before "Play". With three departments open, each round may draw another.
TEST_F(ScreenChangesAheadTest, PictureGamesShowTheDepartmentDecodedForThem) {
    startWithPlayer(7, 0);
    for (const char* department : {"Rio_Sport", "Rio_Fashion"}) {
        MRK3Save::setDepartmentOpen(department, true);
    }
    const struct {
        const char* type;
        std::string (*department)(KZEntity*);
    } games[] = {
        {"minigamesJigsaw",
         [](KZEntity* stage) {
             return stage->getComponent<COMinigamesJigsaw>()->getLastDepartment();
         }},
        {"minigamesSwap",
         [](KZEntity* stage) {
             return stage->getComponent<COMinigamesSwap>()->getLastDepartment();
         }},
    };
    for (const auto& game : games) {
        MRK3Save::setMinigameUnlocked(game.type, true);
        MRK3Save::setMinigamePlayed(game.type, true);
    }
    for (const auto& game : games) {
        std::set<std::string> departments;
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(std::string(game.type) + " round " + std::to_string(round));
            COMap* map = openMap();
            ASSERT_NE(map, nullptr);
            frame(1.0 / 60.0); // the map's own decodes ahead
            map->openMinigamePad(nullptr);
            KZEntity* pad = state(map)->minigamePad;
            ASSERT_NE(pad, nullptr);
            clickOn(pad, std::string("pad.") + game.type);
            const std::string drawn = drawDepartmentAhead(game.type); // the waiting draw
            ASSERT_FALSE(drawn.empty());
            EXPECT_TRUE(allWaiting(departmentPictureFiles(drawn)));
            const std::set<std::string> before = waiting();
            clickOn(pad, "pad.play");
            KZEntity* stage = childOfType(root(), game.type);
            ASSERT_NE(stage, nullptr);
            EXPECT_EQ(game.department(stage), drawn);
            std::set<std::string> shown;
            addShownFiles(stage, shown);
            std::vector<std::string> missing = notAhead(shown, before);
            // The pictures a station or a staff member chooses by its state as it is made.
            missing.erase(std::remove_if(missing.begin(), missing.end(),
                                         [](const std::string& path) {
                                             return path.rfind("/assets/Upgrade/", 0) == 0 ||
                                                    path.rfind("/assets/play/dyeStation", 0) == 0;
                                         }),
                          missing.end());
            EXPECT_EQ(missing, std::vector<std::string>());
            departments.insert(drawn);
            clearRoot();
        }
        EXPECT_GT(departments.size(), 1u) << "the draw varies";
    }
}

// The map's fonts are loaded while the day's map confirmation shows, held once however often
// it opens; its cancel lets them go, and the map, once built, holds them through its texts.
TEST_F(ScreenChangesAheadTest, TheMapsFontsAreLoadedAheadAndHeldUntilItOpens) {
    startWithPlayer(2, 0);
    std::vector<std::string> fonts = worldMapFonts();
    ASSERT_FALSE(fonts.empty());
    COPlayStage* stage = openDay("Rio_Fruit");
    ASSERT_NE(stage, nullptr);
    EXPECT_TRUE(fontsHeldAhead().empty());
    std::vector<std::string> mapOnly;
    for (const std::string& font : fonts) {
        if (!loaded(font)) {
            mapOnly.push_back(font);
        }
    }
    EXPECT_FALSE(mapOnly.empty()) << "the day shows none of the map's own fonts";

    stage->showSubMenu();
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "cancel");
        stage->confirmMap(nullptr);
        answerNo(stage, escape);
        stage->confirmMap(nullptr); // twice: one hold
        EXPECT_EQ(fontsHeldAhead(), fonts);
        for (const std::string& font : fonts) {
            EXPECT_TRUE(loaded(font)) << font;
            EXPECT_EQ(PLFontMgr::instance()->getEntry(font)->refCount >= 1, true) << font;
        }
        answerNo(stage, escape);
        EXPECT_TRUE(fontsHeldAhead().empty());
        for (const std::string& font : mapOnly) {
            EXPECT_FALSE(loaded(font)) << font << " stays after the No";
        }
    }
    stage->hideSubMenu();

    stage->confirmMap(nullptr);
    raiseClick(stage->priv()->confirmPad.get(), "pad.ok");
    frame(1.0 / 60.0); // the map's build
    ASSERT_NE(childOfType(root(), "Rio_Map"), nullptr);
    EXPECT_TRUE(fontsHeldAhead().empty());
    for (const std::string& font : mapOnly) {
        EXPECT_TRUE(loaded(font)) << font << " held by the map's texts";
    }
}

// The upgrade screen the map opens before a day decodes that day while it shows; its exit
// opens the day, which takes them and drops the rest.
TEST_F(ScreenChangesAheadTest, TheUpgradeScreenDecodesTheDayItOpens) {
    startWithPlayer(6, 0);
    const std::vector<std::string> day = COPlayStage::picturesOf("Rio_Fruit");
    COMap* map = openMap();
    ASSERT_NE(map, nullptr);
    map->playDepartment(stageOf(map)->getByKey("Rio_Fruit"));
    KZEntity* upgrade = childOfType(root(), "upgradeStage");
    ASSERT_NE(upgrade, nullptr);
    frame(1.0 / 60.0);
    EXPECT_TRUE(allWaiting(day));
    COUpgradeStage* screen = upgrade->getComponent<COUpgradeStage>();
    KZEntity* exit = screen->priv()->exitButton;
    ASSERT_NE(buttonOf(exit), nullptr);
    const std::set<std::string> before = waiting();
    buttonOf(exit)->eventClick.raise(exit);
    KZEntity* opened = childOfType(root(), "Rio_Fruit");
    ASSERT_NE(opened, nullptr);
    frame(1.0 / 60.0);
    COPlayStagePrivate* stage = opened->getComponent<COPlayStage>()->priv();
    ASSERT_TRUE(stage->dayBuilt);
    EXPECT_TRUE(waiting().empty());
    // The day's first tutorial, made hidden with the day: its whole-screen blocker and its
    // balloon were decoded with the day.
    COTutorial* runner = stage->tutorial ? stage->tutorial->getComponent<COTutorial>() : nullptr;
    ASSERT_NE(runner, nullptr);
    ASSERT_NE(runner->blocker(), nullptr);
    std::set<std::string> shown;
    addShownFiles(stage->tutorial, shown);
    addShownFiles(runner->blocker(), shown);
    const std::string blocker =
        KZFileSystem::instance()->normalisePath(pictureFileOf("tutorialBlockNone"));
    EXPECT_EQ(shown.count(blocker), 1u);
    EXPECT_EQ(notAhead(withoutCommon(shown), before), std::vector<std::string>());
}

// A new player's intro cinematic readies the first day and its tutorial while it plays, so that
// its Skip opens the day without decoding them; taken away unfinished, it drops them. The opening
// cinematic, followed by the menu, readies no day.
TEST_F(ScreenChangesAheadTest, TheIntroCinematicDecodesTheFirstDay) {
    startWithPlayer(0, 0);
    std::vector<std::string> day = COPlayStage::picturesOf("Rio_Fruit");
    KZFileSystem::instance()->listRecursive(day, "/assets/tutorial/", "png");
    const struct {
        const char* cinematic;
        bool skipped; // false: the cinematic is taken away unfinished
        bool readied;
    } cases[] = {
        {"cinematic1", true, true},
        {"cinematic1", false, true},
        {"cinematicMainMenu", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cinematic) + (c.skipped ? " skipped" : " taken away"));
        KZEntity* screen = root()->appendNewChild("");
        CO2DNode* node = screen->addComponent<CO2DNode>();
        node->setWidth(1280.0f);
        node->setHeight(768.0f);
        COCinematic* cinematic = screen->addComponent<COCinematic>();
        cinematic->play(c.cinematic);
        frame(1.0 / 60.0);
        frame(1.0 / 60.0);
        ASSERT_EQ(cinematic->sceneNumber(), 1);
        const std::set<std::string> before = waiting();
        EXPECT_EQ(allWaiting(day), c.readied);
        if (!c.skipped) {
            screen->removeFromParent();
            frame(1.0 / 60.0);
            EXPECT_TRUE(noneWaiting(day));
            continue;
        }
        KZEntity* skip = cinematic->skipButton();
        ASSERT_NE(buttonOf(skip), nullptr);
        buttonOf(skip)->eventClick.raise(skip);
        frame(1.0 / 60.0);
        KZEntity* opened = childOfType(root(), "Rio_Fruit");
        ASSERT_NE(opened, nullptr);
        COPlayStagePrivate* stage = opened->getComponent<COPlayStage>()->priv();
        ASSERT_TRUE(stage->dayBuilt);
        ASSERT_NE(stage->tutorial, nullptr);
        std::set<std::string> shown;
        addShownFiles(stage->tutorial, shown);
        EXPECT_FALSE(shown.empty());
        std::vector<std::string> missing = notAhead(shown, before);
        // The common pictures are held from start-up on.
        missing.erase(std::remove_if(missing.begin(), missing.end(),
                                     [](const std::string& path) {
                                         return path.rfind("/assets/common/", 0) == 0;
                                     }),
                      missing.end());
        EXPECT_EQ(missing, std::vector<std::string>());
        EXPECT_TRUE(waiting().empty());
        clearRoot();
    }
}

// Whole-screen pictures a screen sets in code as it builds wait with its own: the blocker of
// the map tutorial due as the map opens (none when none is due), and the box game's veil.
TEST_F(ScreenChangesAheadTest, WholeScreenPicturesSetAsAScreenBuildsWaitWithIt) {
    startWithPlayer(2, 0);
    const std::string mapBlocker =
        KZFileSystem::instance()->normalisePath(pictureFileOf("tutorialBlockMap"));
    ASSERT_FALSE(mapBlocker.empty());
    EXPECT_EQ(COMap::dueTutorial(""), "");
    EXPECT_EQ(normalised(worldMapPictures()).count(mapBlocker), 0u) << "no tutorial due";

    MRK3Save::setFlag("mapTutorial1", false);
    ASSERT_EQ(COMap::dueTutorial(""), "mapTutorial1");
    const std::set<std::string> map = normalised(worldMapPictures());
    EXPECT_EQ(map.count(mapBlocker), 1u);
    COMap* component = openMap();
    ASSERT_NE(component, nullptr);
    KZEntity* tutorial = state(component)->tutorialEntity;
    COTutorial* runner = tutorial ? tutorial->getComponent<COTutorial>() : nullptr;
    ASSERT_NE(runner, nullptr);
    std::set<std::string> shown;
    addShownFiles(runner->blocker(), shown);
    EXPECT_EQ(shown, std::set<std::string>{mapBlocker});
    // Its balloon, arrows and all, waited too.
    addShownFiles(tutorial, shown);
    EXPECT_GT(shown.size(), 2u);
    EXPECT_EQ(notAhead(withoutCommon(shown), map), std::vector<std::string>());
    clearRoot();

    const std::set<std::string> box = normalised(COMinigames::picturesOf("minigamesBox", false));
    KZEntity* screen = root()->appendNewChild("minigamesBox");
    auto* game = dynamic_cast<COMinigamesBox*>(screen->getComponent<COMinigames>());
    ASSERT_NE(game, nullptr);
    game->setFromSummary(false);
    game->setStage("Rio_Fruit");
    for (int i = 0; i < 3 && !game->getClickBlocker(); ++i) {
        frame(1.0 / 60.0);
    }
    shown.clear();
    addShownFiles(game->getClickBlocker(), shown);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(box.count(*shown.begin()), 1u) << *shown.begin();
}

} // namespace
