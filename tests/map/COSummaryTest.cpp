// The end-of-day summary on the generated content: its texts, rewards and sound, the pad and
// buttons fading in, the day's stage leaving with the pad, the pad tutorial on a simulated
// clock, and the two ways on with the keys they write.
#include "BetweenDaysTestSupport.h"

#include "files/KZFileSystem.h"
#include "files/PLFileSystem.h"
#include "frontend/COSaveNotice.h"
#include "map/COSummary.h"
#include "map/WorldMap.h"
#include "minigames/COMinigames.h"
#include "os/test/TestFileWriter.h"
#include "platform/PLSoundSystem.h"
#include "platform/SoundTestSupport.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "support/LogCapture.h"
#include "ui/CO2DButton.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

using maptest::GeneratedContentTest;

class SummaryTest : public GeneratedContentTest {
protected:
    void SetUp() override {
        GeneratedContentTest::SetUp();
        // The malls' maps as plain screens: the summary only has to open them.
        for (const char* map : {"Rio_Map", "China_Map"}) {
            writeAsset(std::string("entityTypes/map/") + map + ".kze",
                       frontend::box("", 0, 0, 1280, 768, frontend::rgb(0.2f, 0.6f, 0.3f)));
        }
    }
    void TearDown() override {
        held.clear();
        GeneratedContentTest::TearDown();
    }

    // The day's stage stands in as an empty entity under the root, as the summary only removes
    // it; the summary is made the way the play stage makes it.
    COSummary* makeSummary(const std::string& type, int rating, int score = 1250,
                           float fraction = 0.95f, int goal = 10, int combo = 7) {
        stage = root->appendNewChild("");
        g_playStageEntity = stage;
        summaryEntity = root->appendNewChild(type);
        // Held, so a test can look at them once they have left the tree.
        held.push_back(stage->selfRef());
        held.push_back(summaryEntity->selfRef());
        COSummary* summary = summaryEntity->getComponent<COSummary>();
        EXPECT_NE(summary, nullptr) << type;
        if (summary) {
            summary->setResults(score, "Rio_Fruit", rating, fraction, goal, combo);
        }
        return summary;
    }
    KZEntity* part(const std::string& path) { return summaryEntity->getByKey(path); }
    int mapsOpen() const {
        return countChildrenOfType(root, "Rio_Map") + countChildrenOfType(root, "China_Map");
    }
    void clickButton(const std::string& path) {
        KZEntity* button = part(path);
        ASSERT_NE(button, nullptr) << path;
        button->getComponent<CO2DButton>()->eventClick.raise(button);
    }

    KZEntity* stage = nullptr;
    KZEntity* summaryEntity = nullptr;
    std::vector<KZEntityPtr> held;
};

TEST_F(SummaryTest, HeartsAreTenthsOfTheMeanFractionAtMostTen) {
    const struct {
        float fraction;
        int hearts;
    } cases[] = {{0.95f, 9},
                 {1.0f, 10},
                 {1.3f, 10},
                 {0.0f, 0},
                 {0.29f, 2},
                 {-0.4f, 0},
                 {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(COSummary::heartsFor(c.fraction), c.hearts) << c.fraction;
    }
}

TEST_F(SummaryTest, TheNextDayNumberChoosesMapOrMinigame) {
    const struct {
        int mall, day;
        bool minigame;
    } cases[] = {{1, 2, false}, {1, 3, false}, {1, 4, true},  {1, 5, false}, {1, 6, true},
                 {2, 2, false}, {2, 3, true},  {2, 4, false}, {3, 1, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(COSummary::opensMinigame(c.mall, c.day), c.minigame) << c.mall << "/" << c.day;
    }
}

TEST_F(SummaryTest, APassedDayShowsItsMedalRewardsHeartsAndCombo) {
    MRK3Save::setNumPlay(5); // no tutorial
    const struct {
        int rating;
        const char* rank;
        const char* stars;
    } cases[] = {{1, "summary.goalReached", "+ 3"},
                 {2, "summary.expertReached", "+ 5"},
                 {3, "summary.masterReached", "+ 8"}};
    for (const auto& c : cases) {
        COSummary* summary = makeSummary("summaryScreen", c.rating);
        ASSERT_NE(summary, nullptr);
        EXPECT_EQ(shownText(part("pad.scoreValue")),
                  PLStringTable::instance()->getString("currency.unit") + "1250");
        EXPECT_EQ(shownText(part("pad.rank")), PLStringTable::instance()->getString(c.rank));
        EXPECT_EQ(shownText(part("pad.starValue")), c.stars) << c.rating;
        EXPECT_EQ(summary->getStarReward(), c.stars[2] - '0');
        EXPECT_EQ(shownText(part("pad.hintValue")), "+ 2");
        EXPECT_EQ(shownText(part("pad.heart")), "+ 9");
        EXPECT_EQ(shownText(part("pad.maxCombo")), "7");
        EXPECT_EQ(part("pad.starImg")->getComponent<CO2DAnim>()->getResourceName(),
                  "summaryIconStar_Rio");
        EXPECT_EQ(part("pad.heartImg")->getComponent<CO2DAnim>()->getResourceName(),
                  "summaryIconHeart_Rio");
        EXPECT_FALSE(isEnabled(part("pad.nextButton")));
        EXPECT_FALSE(isEnabled(part("pad.restartButton")));
        root->removeChild(summaryEntity);
        root->removeChild(stage);
    }
}

// The hints row, with the magical box's icon, shows once the box has opened in the mall: before
// that the day earns no hints to speak of, and the rows below close up.
TEST_F(SummaryTest, TheHintsRowWaitsForTheMagicalBox) {
    MRK3Save::setNumPlay(5); // no tutorial
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open);
        MRK3Save::setMallFlag("magicalBox", open);
        ASSERT_NE(makeSummary("summaryScreen", 2), nullptr);
        for (const char* row : {"pad.hintImg", "pad.hintLabel", "pad.hintValue"}) {
            ASSERT_NE(part(row), nullptr) << row;
            EXPECT_EQ(isVisible(part(row)), open) << row;
        }
        EXPECT_EQ(part("pad.hintImg")->getComponent<CO2DAnim>()->getResourceName(),
                  "summaryIconHint");
        EXPECT_FLOAT_EQ(part("pad.heartImg")->getComponent<CO2DNode>()->getPos().y,
                        open ? 340.0f : 290.0f);
        EXPECT_FLOAT_EQ(part("pad.maxCombo")->getComponent<CO2DNode>()->getPos().y,
                        open ? 390.0f : 340.0f);
        if (open) {
            steps(90);
            renderScreen("summary-hints-row");
            const KZ2DVec icon =
                part("pad.hintImg")->getComponent<CO2DNode>()->localToScreen(KZ2DVec(24, 34));
            const Rgb box = shot(int(icon.x) + 10, int(icon.y));
            EXPECT_GT(box.b, box.g + 40) << "the magical box's purple";
        }
        root->removeChild(summaryEntity);
        root->removeChild(stage);
    }
}

// A reward past what a day can earn is damaged: the day earns none, and the stars saved at
// Next stay what they were.
TEST_F(SummaryTest, ARewardOutOfRangeEarnsNoStars) {
    MRK3Save::setNumPlay(5); // no tutorial
    const struct {
        const char* cell;
        int stars;
    } cases[] = {{"2147483647", 0}, {"1001", 0}, {"-5", 0}, {"1000", 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        writeAsset("floor/reward.xml",
                   "<?xml version=\"1.0\"?><Workbook><Worksheet><Table>"
                   "<Row><Cell><Data>row</Data></Cell><Cell><Data>upgradeStar</Data></Cell></Row>"
                   "<Row><Cell><Data>none</Data></Cell><Cell><Data>0</Data></Cell></Row>"
                   "<Row><Cell><Data>goal</Data></Cell><Cell><Data>" +
                       std::string(c.cell) + "</Data></Cell></Row></Table></Worksheet></Workbook>");
        KZFileSystem::instance()->onFileChanged("/assets/floor/reward.xml", false);
        COSummary* summary = makeSummary("summaryScreen", 1);
        ASSERT_NE(summary, nullptr);
        EXPECT_EQ(summary->getStarReward(), c.stars);
        EXPECT_EQ(shownText(part("pad.starValue")), "+ " + std::to_string(c.stars));
        root->removeChild(summaryEntity);
        root->removeChild(stage);
    }
}

TEST_F(SummaryTest, AFailedDayShowsTheGoalAndOnlyRestartWhenNoDayWasRecorded) {
    for (const bool recorded : {false, true}) {
        if (recorded) {
            MRK3Save::setLastStage("Rio_Fruit");
        }
        makeSummary("summaryScreenFail", 0, 4, 0.5f, 10);
        EXPECT_EQ(shownText(part("pad.requirementValue")),
                  PLStringTable::instance()->getString("currency.unit") + "10");
        EXPECT_EQ(isVisible(part("pad.nextButton")), recorded);
        const float x = part("pad.restartButton")->getComponent<CO2DNode>()->getPos().x;
        if (recorded) {
            EXPECT_NE(x, 0.0f);
        } else {
            EXPECT_EQ(x, 0.0f);
        }
        root->removeChild(summaryEntity);
        root->removeChild(stage);
    }
}

TEST_F(SummaryTest, TheDaysSoundIsHeard) {
    KZSoundMgr::destroy();
    os::TestAudioOutput* output = soundtest::startLayer();
    ASSERT_TRUE(output);
    MRK3Save::setNumPlay(5);
    for (const int rating : {2, 0}) {
        output->render(soundtest::kRate * 2); // silence between the two
        const std::vector<int16_t> quiet = output->render(soundtest::kRate / 10);
        EXPECT_LT(soundtest::rms(quiet, 0), 50.0);
        makeSummary(rating ? "summaryScreen" : "summaryScreenFail", rating);
        steps(1);
        const std::vector<int16_t> mixed = output->render(soundtest::kRate / 2);
        EXPECT_GT(soundtest::rms(mixed, 0), 1000.0) << rating;
        root->removeChild(summaryEntity);
        root->removeChild(stage);
        steps(1);
    }
    PLSoundSystem::destroy();
}

TEST_F(SummaryTest, AfterAPassedDayTheStageLeavesWhenThePadHasFadedIn) {
    MRK3Save::setNumPlay(5);
    makeSummary("summaryScreen", 1);
    steps(59);
    EXPECT_EQ(stage->getParent(), root);
    EXPECT_LT(opacityOf(part("pad")), 1.0f);
    EXPECT_FALSE(isEnabled(part("pad.nextButton")));
    steps(2);
    EXPECT_EQ(stage->getParent(), nullptr);
    EXPECT_TRUE(isEnabled(part("pad.nextButton")));
    EXPECT_FALSE(isEnabled(part("pad.restartButton")));
    seconds(0.3f);
    EXPECT_FLOAT_EQ(opacityOf(part("pad.nextButton")), 1.0f);
}

TEST_F(SummaryTest, AfterAFailedDayTheStageStays) {
    MRK3Save::setLastStage("Rio_Fruit");
    makeSummary("summaryScreenFail", 0);
    seconds(1.5f);
    EXPECT_EQ(stage->getParent(), root);
    EXPECT_TRUE(isEnabled(part("pad.nextButton")));
}

TEST_F(SummaryTest, TheStageRemovedIsTheOneThatMadeTheSummary) {
    MRK3Save::setNumPlay(5);
    makeSummary("summaryScreen", 1);
    KZEntity* later = root->appendNewChild("");
    held.push_back(later->selfRef());
    g_playStageEntity = later;
    seconds(1.1f);
    EXPECT_EQ(stage->getParent(), nullptr);
    EXPECT_EQ(later->getParent(), root);
}

TEST_F(SummaryTest, TheFirstDaysTutorialRunsItsPadsOnTheClock) {
    // Mall 1, first day: two pads, each with OK.
    makeSummary("summaryScreenNoItem", 1);
    COSummary* summary = summaryEntity->getComponent<COSummary>();
    KZEntity* tutorial = summary->getTutorial();
    ASSERT_NE(tutorial, nullptr);
    EXPECT_EQ(tutorial->entityTypeName(), "summaryTutorial1");
    EXPECT_FALSE(isVisible(part("pad.nextButton")));
    seconds(1.4f);
    EXPECT_FLOAT_EQ(opacityOf(tutorial->getByKey("pad1")), 0.0f);
    seconds(0.7f);
    EXPECT_FLOAT_EQ(opacityOf(tutorial->getByKey("pad1")), 1.0f);
    KZEntity* ok1 = tutorial->getByKey("pad1.ok");
    ok1->getComponent<CO2DButton>()->eventClick.raise(ok1);
    EXPECT_FALSE(isEnabled(ok1));
    seconds(1.05f);
    EXPECT_FLOAT_EQ(opacityOf(tutorial->getByKey("pad1")), 0.0f);
    EXPECT_FLOAT_EQ(opacityOf(tutorial->getByKey("pad2")), 1.0f);
    EXPECT_FALSE(isVisible(part("pad.nextButton")));
    KZEntity* ok2 = tutorial->getByKey("pad2.ok");
    ok2->getComponent<CO2DButton>()->eventClick.raise(ok2);
    seconds(0.4f);
    EXPECT_EQ(tutorial->getParent(), summaryEntity);
    seconds(0.2f);
    EXPECT_EQ(summary->getTutorial(), nullptr);
    EXPECT_TRUE(isVisible(part("pad.nextButton")));
}

TEST_F(SummaryTest, ATutorialPadWithoutOkEndsOnceShown) {
    writeType("entityTypes/summary/summaryTutorial2",
              "{\"CO2DNode\": {\"width\": 1280, \"height\": 768}, \"children\": [{\"key\": "
              "\"pad1\", \"type\": {\"CO2DNode\": {}, \"CO2DAnim\": {}, \"COAnimate\": {}}}]}");
    MRK3Save::setNumPlay(3);
    makeSummary("summaryScreen", 1);
    COSummary* summary = summaryEntity->getComponent<COSummary>();
    ASSERT_NE(summary->getTutorial(), nullptr);
    EXPECT_EQ(summary->getTutorial()->entityTypeName(), "summaryTutorial2");
    seconds(1.9f);
    EXPECT_NE(summary->getTutorial(), nullptr);
    seconds(0.2f);
    EXPECT_EQ(summary->getTutorial(), nullptr);
    EXPECT_TRUE(isVisible(part("pad.nextButton")));
}

// The minigames are announced on the passed day whose Next opens the first of them (the third
// of the first mall), before it comes, and on no other day.
TEST_F(SummaryTest, TheMinigamesAreAnnouncedOnTheDayBeforeTheFirst) {
    ASSERT_FALSE(COSummary::opensMinigame(1, 2));
    ASSERT_FALSE(COSummary::opensMinigame(1, 3));
    ASSERT_TRUE(COSummary::opensMinigame(1, 4));
    for (int plays = 2; plays <= 8; ++plays) {
        MRK3Save::setNumPlay(plays);
        COSummary* summary = makeSummary("summaryScreen", 1);
        KZEntity* tutorial = summary->getTutorial();
        EXPECT_EQ(tutorial != nullptr, plays == 3) << "play " << plays;
        if (tutorial) {
            EXPECT_EQ(tutorial->entityTypeName(), "summaryTutorial2");
        }
        root->removeChild(summaryEntity);
        root->removeChild(stage);
    }
}

TEST_F(SummaryTest, OtherDaysHaveNoTutorial) {
    for (const int plays : {2, 4, 5}) {
        MRK3Save::setNumPlay(plays);
        COSummary* summary = makeSummary("summaryScreen", 2);
        EXPECT_EQ(summary->getTutorial(), nullptr) << plays;
        EXPECT_TRUE(isVisible(part("pad.nextButton")));
        root->removeChild(summaryEntity);
        root->removeChild(stage);
    }
}

// Next after a passed day: every key of the day, saved, then the next screen.
TEST_F(SummaryTest, NextWritesTheDaysKeysAndOpensTheNextScreen) {
    const struct {
        int mall, plays;
        int storedScore, storedRank, rating, score;
        int stars, hearts;
        const char* lastStage; // after Next
        int bestScore, bestRank;
        bool minigame;
    } cases[] = {
        // First day of mall 1: the last stage stays; the map opens.
        {1, 1, 0, 0, 1, 1250, 2, 4, "NONE", 1250, 1, false},
        // A lower score keeps the best; a lower medal keeps the rank; day 4 is a minigame.
        {1, 3, 2000, 3, 2, 900, 0, 0, "Rio_Fruit", 2000, 3, true},
        // Mall 2's first day keeps the last stage too; day 2 there is the map.
        {2, 1, 0, 0, 3, 3000, 1, 1, "NONE", 3000, 3, false},
        // Mall 2, day 3: a minigame.
        {2, 2, 100, 1, 2, 300, 4, 3, "Rio_Fruit", 300, 2, true},
    };
    for (const auto& c : cases) {
        MRK3Save::setReachedMall(c.mall);
        MRK3Save::setMall(c.mall);
        MRK3Save::setNumPlay(c.plays);
        MRK3Save::setNumPlayOf("Rio_Fruit", 2);
        MRK3Save::setScore("Rio_Fruit", c.storedScore);
        MRK3Save::setRank("Rio_Fruit", c.storedRank);
        MRK3Save::setUpgradeStar(c.stars);
        MRK3Save::setUpgradeHeart(c.hearts);
        MRK3Save::setLastStage("NONE");
        MRK3Save::setLastMinigame(0);
        COSummary* summary = makeSummary("summaryScreen", c.rating, c.score, 0.5f);
        const int reward = summary->getStarReward();
        seconds(1.1f);
        clickButton("pad.nextButton");
        clickButton("pad.nextButton"); // a second click changes nothing
        reloadProfile();
        const std::string what = std::to_string(c.mall) + "/" + std::to_string(c.plays);
        EXPECT_EQ(MRK3Save::getLastStage(), c.lastStage) << what;
        EXPECT_EQ(MRK3Save::getScore("Rio_Fruit"), c.bestScore) << what;
        EXPECT_EQ(MRK3Save::getRank("Rio_Fruit"), c.bestRank) << what;
        EXPECT_EQ(MRK3Save::getUpgradeStar(), c.stars + reward) << what;
        EXPECT_EQ(MRK3Save::getNumPlay(), c.plays + 1) << what;
        EXPECT_EQ(MRK3Save::getNumPlayOf("Rio_Fruit"), 3) << what;
        EXPECT_EQ(MRK3Save::getUpgradeHeart(), c.hearts + 5) << what;
        EXPECT_EQ(MRK3Save::getLastMinigame(), c.minigame ? 1 : 0) << what;
        EXPECT_EQ(mapsOpen(), c.minigame ? 0 : 1) << what;
        EXPECT_EQ(summary->getMinigame() != nullptr, c.minigame) << what;
        EXPECT_EQ(summaryEntity->getParent(), nullptr) << what;
        while (root->getNumChildren() > 0) {
            root->removeChildAt(0);
        }
        root->update(0.0f);
        g_playStageEntity = nullptr;
    }
}

TEST_F(SummaryTest, TheMinigameTurnComesFromTheListAndIsSavedBeforeItOpens) {
    MRK3Save::setNumPlay(5); // day 6 of mall 1
    MRK3Save::setLastMinigame(13);
    COSummary* summary = makeSummary("summaryScreen", 1);
    seconds(1.1f);
    clickButton("pad.nextButton");
    KZEntity* minigame = summary->getMinigame();
    ASSERT_NE(minigame, nullptr);
    // Six rows: 13 mod 6 is the second row.
    EXPECT_EQ(minigame->entityTypeName(), "minigamesJigsaw");
    EXPECT_EQ(minigame->getParent(), root);
    reloadProfile();
    EXPECT_EQ(MRK3Save::getLastMinigame(), 14);
}

TEST_F(SummaryTest, AnEmptyMinigameListOrATypeThatIsNoMinigameOpensTheMap) {
    const char* const lists[] = {"<Row><Cell><Data ss:Type=\"String\">id</Data></Cell><Cell>"
                                 "<Data ss:Type=\"String\">minigame</Data></Cell></Row>",
                                 "<Row><Cell><Data ss:Type=\"String\">id</Data></Cell><Cell>"
                                 "<Data ss:Type=\"String\">minigame</Data></Cell></Row><Row>"
                                 "<Cell><Data ss:Type=\"String\">x</Data></Cell><Cell><Data "
                                 "ss:Type=\"String\">dimmer</Data></Cell></Row>",
                                 // A name of two lines would break the save keys it is kept in.
                                 "<Row><Cell><Data ss:Type=\"String\">id</Data></Cell><Cell>"
                                 "<Data ss:Type=\"String\">minigame</Data></Cell></Row><Row>"
                                 "<Cell><Data ss:Type=\"String\">x</Data></Cell><Cell><Data "
                                 "ss:Type=\"String\">minigamesJigsaw&#10;</Data></Cell></Row>"};
    for (const char* rows : lists) {
        LogCapture log;
        writeAsset("miniGames/minigameList.xml",
                   std::string("<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-"
                               "com:office:spreadsheet\" xmlns:ss=\"urn:schemas-microsoft-com:"
                               "office:spreadsheet\"><Worksheet ss:Name=\"l\"><Table>") +
                       rows + "</Table></Worksheet></Workbook>");
        MRK3Save::setNumPlay(3);
        COSummary* summary = makeSummary("summaryScreen", 1);
        seconds(1.1f);
        clickButton("pad.nextButton");
        EXPECT_EQ(mapsOpen(), 1);
        EXPECT_EQ(summary->getMinigame(), nullptr);
        EXPECT_EQ(countChildrenOfType(root, "dimmer"), 0);
        EXPECT_EQ(summaryEntity->getParent(), nullptr);
        if (std::string(rows).find("&#10;") != std::string::npos) {
            EXPECT_EQ(log.count("/assets/miniGames/minigameList.xml names the minigame "
                                "\"minigamesJigsaw\\n\", which is not one word; the map instead"),
                      1)
                << log.text();
            for (const std::string& key :
                 PLProfileSystem::instance()->getUserSet()->getKeyOrder()) {
                EXPECT_EQ(key.find('\n'), std::string::npos) << key;
            }
        }
        while (root->getNumChildren() > 0) {
            root->removeChildAt(0);
        }
        root->update(0.0f);
    }
}

TEST_F(SummaryTest, WhenTheMapCannotOpenTheMainMenuDoes) {
    MRK3Save::setNumPlay(4); // day 5: the map
    makeSummary("summaryScreen", 1);
    seconds(1.1f);
    // A damaged install: without its department table no map can open.
    deleteAsset("floor/stageDB.xml");
    LogCapture log;
    clickButton("pad.nextButton");
    EXPECT_EQ(log.count("no world map for mall 1"), 1);
    EXPECT_EQ(mapsOpen(), 0);
    EXPECT_EQ(countChildrenOfType(root, "mainMenu"), 1);
    EXPECT_EQ(summaryEntity->getParent(), nullptr);
}

TEST_F(SummaryTest, AFailedDaysNextWritesNothingAndTakesSummaryAndStageAway) {
    for (const bool recorded : {true, false}) {
        MRK3Save::setLastStage(recorded ? "Rio_Fruit" : "NONE");
        MRK3Save::setNumPlay(3);
        MRK3Save::setUpgradeHeart(2);
        PLProfileSystem::instance()->save();
        makeSummary("summaryScreenFail", 0);
        MRK3Save::setUpgradeHeart(7); // not saved: a save by Next would keep it
        seconds(1.1f);
        clickButton("pad.nextButton");
        EXPECT_EQ(mapsOpen(), recorded ? 1 : 0);
        EXPECT_EQ(countChildrenOfType(root, "mainMenu"), recorded ? 0 : 1);
        EXPECT_EQ(summaryEntity->getParent(), nullptr);
        EXPECT_EQ(stage->getParent(), nullptr);
        reloadProfile();
        EXPECT_EQ(MRK3Save::getNumPlay(), 3);
        EXPECT_EQ(MRK3Save::getUpgradeHeart(), 2);
        while (root->getNumChildren() > 0) {
            root->removeChildAt(0);
        }
        root->update(0.0f);
    }
}

// A passed day is kept and leads on through what it left due: its pad offers Next alone; a
// failed day's keeps both its buttons.
TEST_F(SummaryTest, APassedDaysPadOffersOnlyNext) {
    MRK3Save::setNumPlay(5); // no tutorial
    MRK3Save::setLastStage("Rio_Fruit");
    for (const int rating : {2, 0}) {
        SCOPED_TRACE(rating);
        makeSummary(rating ? "summaryScreen" : "summaryScreenFail", rating);
        seconds(1.5f);
        KZEntity* next = part("pad.nextButton");
        KZEntity* restart = part("pad.restartButton");
        EXPECT_TRUE(isVisible(next));
        EXPECT_TRUE(isEnabled(next));
        EXPECT_EQ(isVisible(restart), rating == 0);
        EXPECT_EQ(isEnabled(restart), rating == 0);
        renderScreen(rating ? "summary-won-next-only" : "summary-failed-both-buttons");
        // A button's face, off its caption, against the pad's paper just above it.
        const auto faceShows = [this](KZEntity* button) {
            CO2DNode* node = button->getComponent<CO2DNode>();
            const KZ2DVec face = node->localToScreen(KZ2DVec(14, node->getHeight() / 2 + 6));
            const KZ2DVec above = node->localToScreen(KZ2DVec(14, -14));
            const Rgb f = shot(int(face.x), int(face.y));
            const Rgb p = shot(int(above.x), int(above.y));
            return std::abs(f.r - p.r) + std::abs(f.g - p.g) + std::abs(f.b - p.b) > 60;
        };
        EXPECT_TRUE(faceShows(next));
        EXPECT_EQ(faceShows(restart), rating == 0);
        root->removeChild(summaryEntity);
        root->removeChild(stage);
    }
}

// The minigame a passed day earns is in the save with the day, and comes once however the
// summary is left: by Next, or by the map entered after the game was closed on the summary. It
// stays due while it runs, until the player leaves it.
TEST_F(SummaryTest, TheMinigameADayEarnsIsDueUntilItIsLeft) {
    const char* const ways[] = {"pad.nextButton", "closed"};
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        MRK3Save::setNumPlay(3); // day 4 of mall 1 is the first minigame
        MRK3Save::setLastMinigame(0);
        MRK3Save::setLastStage("Rio_Fruit");
        ASSERT_EQ(PLProfileSystem::instance()->save(), PLProfileSystem::SAVE_DONE);
        makeSummary("summaryScreen", 1);
        seconds(1.1f);
        reloadProfile();
        EXPECT_EQ(MRK3Save::getDueMinigame(), "minigamesMatch");
        EXPECT_EQ(MRK3Save::getLastMinigame(), 1);
        if (std::string(way) == "closed") {
            // The game closed on the summary: a new start enters the map.
            while (root->getNumChildren() > 0) {
                root->removeChildAt(0);
            }
            root->update(0.0f);
            g_playStageEntity = nullptr;
            ASSERT_TRUE(enterWorldMap());
        } else {
            clickButton(way);
            clickButton(way);
        }
        EXPECT_EQ(countChildrenOfType(root, "minigamesMatch"), 1);
        EXPECT_EQ(mapsOpen(), 0);
        KZEntity* minigame = childOfType(root, "minigamesMatch");
        ASSERT_NE(minigame, nullptr);
        EXPECT_TRUE(minigame->getComponent<COMinigames>()->isFromSummary());
        // Due while it runs: a game ended in it brings it back.
        reloadProfile();
        EXPECT_EQ(MRK3Save::getDueMinigame(), "minigamesMatch");
        EXPECT_EQ(MRK3Save::getLastMinigame(), 1);
        EXPECT_EQ(MRK3Save::getNumPlay(), 4);
        // Its skip ends the turn: the map, and the map entered again is the map.
        minigame->getComponent<COMinigames>()->skipToMap(nullptr);
        EXPECT_EQ(countChildrenOfType(root, "minigamesMatch"), 0);
        EXPECT_EQ(mapsOpen(), 1);
        reloadProfile();
        EXPECT_EQ(MRK3Save::getDueMinigame(), "");
        EXPECT_EQ(MRK3Save::getLastMinigame(), 1);
        ASSERT_TRUE(enterWorldMap());
        EXPECT_EQ(countChildrenOfType(root, "minigamesMatch"), 0);
        EXPECT_EQ(mapsOpen(), 2);
        while (root->getNumChildren() > 0) {
            root->removeChildAt(0);
        }
        root->update(0.0f);
        g_playStageEntity = nullptr;
    }
}

// A passed day is on disk once its results show, whichever way the player then goes (or none:
// the game closed on the summary), and it counts once.
TEST_F(SummaryTest, APassedDayIsSavedWhenItsResultsShowAndCountsOnce) {
    const char* const ways[] = {"close", "pad.nextButton", "pad.restartButton"};
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        MRK3Save::setNumPlay(4); // day 5 of mall 1: the map, no tutorial
        MRK3Save::setNumPlayOf("Rio_Fruit", 2);
        MRK3Save::setScore("Rio_Fruit", 100);
        MRK3Save::setRank("Rio_Fruit", 1);
        MRK3Save::setUpgradeStar(3);
        MRK3Save::setUpgradeHeart(1);
        MRK3Save::setLastStage("Rio_Fruit");
        ASSERT_EQ(PLProfileSystem::instance()->save(), PLProfileSystem::SAVE_DONE);
        COSummary* summary = makeSummary("summaryScreen", 2, 1250, 0.5f);
        const int reward = summary->getStarReward();
        ASSERT_GT(reward, 0);
        seconds(1.1f);
        if (std::string(way) != "close") {
            clickButton(way);
            clickButton(way); // a second click changes nothing
        }
        reloadProfile();
        EXPECT_EQ(MRK3Save::getNumPlay(), 5);
        EXPECT_EQ(MRK3Save::getNumPlayOf("Rio_Fruit"), 3);
        EXPECT_EQ(MRK3Save::getScore("Rio_Fruit"), 1250);
        EXPECT_EQ(MRK3Save::getRank("Rio_Fruit"), 2);
        EXPECT_EQ(MRK3Save::getUpgradeStar(), 3 + reward);
        EXPECT_EQ(MRK3Save::getUpgradeHeart(), 1 + 5);
        while (root->getNumChildren() > 0) {
            root->removeChildAt(0);
        }
        root->update(0.0f);
        g_playStageEntity = nullptr;
    }
}

TEST_F(SummaryTest, AFailedDaysRestartGoesToItsStage) {
    LogCapture log;
    MRK3Save::setLastStage("Rio_Fruit");
    root->appendNewChild("Rio_Fruit"); // the real stage, so its restart is asked
    KZEntity* day = g_playStageEntity;
    ASSERT_NE(day, nullptr);
    summaryEntity = root->appendNewChild("summaryScreenFail");
    summaryEntity->getComponent<COSummary>()->setResults(3, "Rio_Fruit", 0, 0.0f, 10, 0);
    // As the day's rating keeps it.
    COPlayStagePrivate* record = day->getComponent<COPlayStage>()->priv();
    record->summary = summaryEntity;
    seconds(1.1f);
    clickButton("pad.restartButton");
    EXPECT_EQ(record->summary, nullptr);
    EXPECT_EQ(record->lastAction, "none") << "the stage set its day up again";
    EXPECT_EQ(summaryEntity->getParent(), nullptr) << "and let the summary go";
    EXPECT_EQ(countChildrenOfType(root, "Rio_Fruit"), 1);
}

// Enter takes the summary's forward button once the pad shows it: "Next", or "Retry" where a
// failed day offers nothing else; a tutorial pad over it takes Enter for its OK. Escape has no
// back here and does nothing.
struct SummaryPadKeyCase {
    const char* name;
    int rating;
    bool recorded; // a day of the mall was recorded before
    int plays;     // the mall's play count before the day
    float after;   // seconds between the results and the key
    int key;
    const char* outcome; // "next", "retry", "tutorialOk", "kept"
};

void PrintTo(const SummaryPadKeyCase& c, std::ostream* os) {
    *os << c.name;
}

class SummaryPadKeyTest : public SummaryTest,
                          public ::testing::WithParamInterface<SummaryPadKeyCase> {};

TEST_P(SummaryPadKeyTest, TheKeyTakesTheForwardButton) {
    const SummaryPadKeyCase& c = GetParam();
    const std::string outcome = c.outcome;
    MRK3Save::setLastStage(c.recorded ? "Rio_Fruit" : "NONE");
    MRK3Save::setNumPlay(c.plays);
    const std::string type = c.rating == 0 ? "summaryScreenFail"
                             : c.plays < 4 ? "summaryScreenNoItem"
                                           : "summaryScreen";
    COPlayStagePrivate* record = nullptr;
    if (outcome == "retry") {
        // The real stage, so its restart is asked.
        root->appendNewChild("Rio_Fruit");
        stage = g_playStageEntity;
        ASSERT_NE(stage, nullptr);
        held.push_back(stage->selfRef());
        summaryEntity = root->appendNewChild(type);
        held.push_back(summaryEntity->selfRef());
        record = stage->getComponent<COPlayStage>()->priv();
        record->summary = summaryEntity;
        summaryEntity->getComponent<COSummary>()->setResults(3, "Rio_Fruit", 0, 0.0f, 10, 0);
    } else {
        makeSummary(type, c.rating);
    }
    seconds(c.after);
    const int playsBefore = MRK3Save::getNumPlay();
    pressKey(c.key);
    steps(1);
    if (outcome == "next") {
        EXPECT_EQ(mapsOpen(), 1);
        EXPECT_EQ(summaryEntity->getParent(), nullptr);
    } else if (outcome == "retry") {
        EXPECT_EQ(record->summary, nullptr);
        EXPECT_EQ(summaryEntity->getParent(), nullptr) << "the stage set its day up again";
        EXPECT_EQ(mapsOpen(), 0);
    } else if (outcome == "tutorialOk") {
        KZEntity* tutorial = summaryEntity->getComponent<COSummary>()->getTutorial();
        ASSERT_NE(tutorial, nullptr);
        EXPECT_FALSE(isEnabled(tutorial->getByKey("pad1.ok"))) << "pad 1 answered";
        seconds(1.05f);
        EXPECT_FLOAT_EQ(opacityOf(tutorial->getByKey("pad2")), 1.0f);
        EXPECT_EQ(summaryEntity->getParent(), root);
        EXPECT_EQ(mapsOpen(), 0);
    } else {
        EXPECT_EQ(summaryEntity->getParent(), root);
        EXPECT_EQ(mapsOpen(), 0);
        EXPECT_EQ(countChildrenOfType(root, "mainMenu"), 0);
    }
    EXPECT_EQ(MRK3Save::getNumPlay(), playsBefore) << "the day was recorded once, as it showed";
}

INSTANTIATE_TEST_SUITE_P(
    Pads, SummaryPadKeyTest,
    ::testing::Values(SummaryPadKeyCase{"WonEnter", 1, true, 4, 1.1f, 115, "next"},
                      SummaryPadKeyCase{"WonEscape", 1, true, 4, 1.1f, 128, "kept"},
                      SummaryPadKeyCase{"WonEnterWhileFading", 1, true, 4, 0.5f, 115, "kept"},
                      SummaryPadKeyCase{"FailedEnter", 0, true, 4, 1.1f, 115, "next"},
                      SummaryPadKeyCase{"FailedEscape", 0, true, 4, 1.1f, 128, "kept"},
                      SummaryPadKeyCase{"FailedOnlyRetryEnter", 0, false, 1, 1.1f, 115, "retry"},
                      SummaryPadKeyCase{"FailedOnlyRetryEscape", 0, false, 1, 1.1f, 128, "kept"},
                      SummaryPadKeyCase{"FirstDayTutorialEnter", 1, false, 1, 2.1f, 115,
                                        "tutorialOk"},
                      SummaryPadKeyCase{"FirstDayTutorialEscape", 1, false, 1, 2.1f, 128, "kept"}),
    [](const ::testing::TestParamInfo<SummaryPadKeyCase>& info) { return info.param.name; });

TEST_F(SummaryTest, MissingPartsAreLoggedAndSkipped) {
    writeType("bareSummary", "{\"COSummary\": {}, \"CO2DNode\": {}}");
    LogCapture log;
    KZEntity* bare = root->appendNewChild("bareSummary");
    bare->getComponent<COSummary>()->setResults(10, "Rio_Fruit", 1, 1.0f, 5, 3);
    EXPECT_GT(log.count("COSummary"), 0);
    // Without a pad there is nothing to wait for: the stage-less summary is ready at once.
    bare->getComponent<COSummary>()->onNext(nullptr);
    EXPECT_EQ(bare->getParent(), nullptr);
}

// A full disk or a read-only save folder when the day is saved: the files keep the last good
// save, the player is told why over the summary, and the next save point writes the day once
// the disk takes writes again.
TEST_F(SummaryTest, ADayThatCannotBeSavedIsToldOverTheSummaryAndSavedAtTheNextSavePoint) {
    root->addComponent<COSaveNotice>();
    struct Case {
        const char* name;
        os::TestFileWriter::Step step;
        int errorNumber;
        const char* messageKey;
    } cases[] = {
        {"disk-full", os::TestFileWriter::Step::SyncFile, ENOSPC, "save.diskfull"},
        {"read-only", os::TestFileWriter::Step::CreateTemp, EROFS, "save.nopermission"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MRK3Save::setNumPlay(6); // day 7: the map
        MRK3Save::setUpgradeStar(15);
        ASSERT_EQ(PLProfileSystem::instance()->save(), PLProfileSystem::SAVE_DONE);
        const std::string userFile = saves + "Tester_debug.kpf";
        const std::string savedBytes = testenv::readFile(userFile);

        auto writer = std::make_shared<os::TestFileWriter>();
        writer->refuse(c.step, c.errorNumber);
        PLFileSystem::instance()->useFileWriter(writer);
        COSummary* summary = makeSummary("summaryScreen", 2, 1250, 0.5f);
        const int reward = summary->getStarReward();
        ASSERT_GT(reward, 0);
        EXPECT_EQ(testenv::readFile(userFile), savedBytes);
        EXPECT_EQ(MRK3Save::getNumPlay(), 7);

        // The notice comes with the next update, above the summary.
        seconds(1.1f);
        KZEntity* notice = root->getComponent<COSaveNotice>()->notice();
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(root->getChildAt(root->getNumChildren() - 1), notice);
        EXPECT_EQ(notice->entityTypeName(), "saveError");
        auto* message = notice->getByKey("pad.message")->getComponent<CO2DPLText>();
        EXPECT_EQ(message->getText(), PLStringTable::instance()->getString(c.messageKey));

        // Another failed save point while it is up adds no second notice.
        EXPECT_NE(PLProfileSystem::instance()->save(), PLProfileSystem::SAVE_DONE);
        steps(1);
        EXPECT_EQ(countChildrenOfType(root, "saveError"), 1);

        renderScreen(std::string("summary-save-failed-") + c.name);
        // The summary's paper between its buttons, beside the notice's card.
        const Rgb veiled = shot(640, 600);
        const Rgb card = shot(400, 300);
        EXPECT_GT(card.r, 200) << "the pad's light card is drawn";
        EXPECT_GT(card.b, 180) << "the pad's light card is drawn";

        KZEntity* ok = notice->getByKey("pad.ok");
        ASSERT_NE(ok, nullptr);
        ok->getComponent<CO2DButton>()->eventClick.raise(ok);
        steps(1);
        EXPECT_EQ(countChildrenOfType(root, "saveError"), 0);
        EXPECT_EQ(root->getComponent<COSaveNotice>()->notice(), nullptr);
        renderScreen(std::string("summary-save-failed-") + c.name + "-told");
        const Rgb clear = shot(640, 600);
        EXPECT_LT(veiled.r + veiled.g + veiled.b, clear.r + clear.g + clear.b)
            << "the summary was veiled";

        // Next goes on as usual; the next save point, with the disk writable again, keeps the
        // day.
        writer->refuseNothing();
        clickButton("pad.nextButton");
        EXPECT_NE(childOfType(root, "Rio_Map"), nullptr);
        EXPECT_EQ(PLProfileSystem::instance()->save(), PLProfileSystem::SAVE_DONE);
        PLFileSystem::instance()->useFileWriter(nullptr);
        steps(1);
        EXPECT_EQ(countChildrenOfType(root, "saveError"), 0);
        reloadProfile();
        EXPECT_EQ(MRK3Save::getNumPlay(), 7);
        EXPECT_EQ(MRK3Save::getUpgradeStar(), 15 + reward);

        while (root->getNumChildren() > 0) {
            root->removeChildAt(0);
        }
        root->update(0.0f);
        g_playStageEntity = nullptr;
        // The profile system was made anew: so is the notice that listens to it.
        root->removeComponent(COSaveNotice::classId());
        root->addComponent<COSaveNotice>();
    }
    root->removeComponent(COSaveNotice::classId());
}

// A save edited to the largest play count: Next adds the day without overflowing.
TEST_F(SummaryTest, TheLargestPlayCountInASaveDoesNotOverflowAtNext) {
    MRK3Save::setNumPlay(std::numeric_limits<int>::max());
    MRK3Save::setNumPlayOf("Rio_Fruit", std::numeric_limits<int>::max());
    MRK3Save::setUpgradeStar(std::numeric_limits<int>::max());
    MRK3Save::setUpgradeHeart(std::numeric_limits<int>::max());
    {
        LogCapture log;
        makeSummary("summaryScreen", 1);
        seconds(1.1f);
        clickButton("pad.nextButton");
        EXPECT_EQ(log.count("Save key numPlay_1 holds 2147483647"), 1) << log.text();
    }
    reloadProfile();
    EXPECT_GT(PLProfileSystem::instance()->getUserSet()->getInt("numPlay_1"), 0);
    EXPECT_GT(PLProfileSystem::instance()->getUserSet()->getInt("numPlay_Rio_Fruit"), 0);
    EXPECT_GT(PLProfileSystem::instance()->getUserSet()->getInt("upgradeStar_1"), 0);
    EXPECT_GT(PLProfileSystem::instance()->getUserSet()->getInt("upgradeHeart_1"), 0);
}
