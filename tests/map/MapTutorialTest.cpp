// Which map tutorial starts when, and what its end leaves behind: the key saved, the entity
// gone and the next due tutorial started, also for a script that cannot be read.
#include "MapTestSupport.h"

#include "tutorial/COTutorial.h"

#include <array>
#include <filesystem>

namespace {

// Drives the map's tutorial choice and its end through a real map on generated assets. Tests write
// the save state first (which tutorials are done, days played, current mall, open departments),
// then either call the map's check directly or let the first frame of an opened map run it. They
// read the result from the map's private state and its stage's children, and from the done flags
// in the save. startWithPlayer marks tutorials 1 to 9 as done, so a test that wants one to start
// has to call setDone after it and before the check.
class MapTutorialTest : public MapTest {
protected:
    // Clears all nine flags before setting the listed ones, so the result depends on the list
    // alone and not on what startWithPlayer or an earlier case left. An empty list makes every
    // tutorial unseen.
    static void setDone(std::initializer_list<int> done) {
        for (int n = 1; n <= 9; ++n) {
            MRK3Save::setFlag("mapTutorial" + std::to_string(n), false);
        }
        for (int n : done) {
            MRK3Save::setMapTutorialDone(n);
        }
    }
    // Ends the running tutorial as the map does, without waiting for its steps.
    static void dropTutorial(COMap* map) {
        // Resets the entity, the name and the ended flag together, because the map reads them as
        // one state. No done flag is written here, so a dropped tutorial still counts as unseen.
        COMapPrivate* d = state(map);
        if (d->tutorialEntity) {
            d->tutorialEntity->removeFromParent();
        }
        d->tutorialEntity = nullptr;
        d->tutorialName.clear();
        d->tutorialEnded = false;
    }
};

TEST_F(MapTutorialTest, TheFirstRuleThatHoldsChoosesTheTutorial) {
    // All nine tutorials are done at this point, so opening the map should start none. One already
    // running would make the first case's check do nothing.
    startWithPlayer(2, 0);
    COMap* map = openMap();
    ASSERT_NE(map, nullptr);
    // Each case gives the save state, the trigger passed to the check and the expected name, empty
    // for none. Due tutorials come before the trigger: on day 7 with 1, 7 and 8 done, the trigger
    // mapTutorial4 still yields mapTutorial2, and only once 2 is done as well does it yield
    // mapTutorial4. With 1 and 8 done on day 3, mapTutorial7 comes up only while Rio_Sport is not
    // bought.
    const struct {
        int mall, numPlay1, numPlay2;
        std::initializer_list<int> done;
        bool sportBought;
        const char* trigger;
        const char* chosen;
    } cases[] = {
        {1, 2, 0, {}, false, "", "mapTutorial1"},
        {1, 2, 0, {1}, false, "mapTutorial3", "mapTutorial8"},
        {1, 3, 0, {1, 8}, false, "", "mapTutorial7"},
        {1, 3, 0, {1, 8}, true, "", ""},
        {1, 3, 0, {1, 7, 8}, false, "mapTutorial3", "mapTutorial3"},
        {1, 3, 0, {1, 3, 7, 8}, false, "mapTutorial3", ""},
        {1, 7, 0, {1, 7, 8}, false, "mapTutorial4", "mapTutorial2"},
        {2, 12, 1, {}, false, "", "mapTutorial9"},
        {2, 12, 2, {9}, false, "", ""},
        {1, 12, 0, {1, 2, 7, 8}, false, "mapTutorial4", "mapTutorial4"},
        {1, 12, 0, {1, 2, 4, 7, 8}, false, "mapTutorial4", ""},
        {1, 12, 0, {1, 2, 7, 8}, false, "mapTutorial6", "mapTutorial6"},
        // A day's tutorial not seen on its own count comes on a later map: the day's summary
        // left some other way than to the map.
        {1, 3, 0, {}, false, "", "mapTutorial1"},
        {1, 4, 0, {1}, true, "", "mapTutorial8"},
        {1, 9, 0, {1, 7, 8}, false, "", "mapTutorial2"},
        {2, 12, 4, {}, false, "", "mapTutorial9"},
        // The first mall's tutorials point at its own map's buttons.
        {2, 12, 4, {9}, false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.chosen) + " from " + c.trigger);
        setDone(c.done);
        // Days are counted per mall and setNumPlay writes to the current one, so the mall is
        // switched before each count and set to the case's own mall last. The case {2, 12, 1} ends
        // at mall 2 with 12 days in mall 1 and 1 day in mall 2.
        MRK3Save::setMall(2);
        MRK3Save::setNumPlay(c.numPlay2);
        MRK3Save::setMall(1);
        MRK3Save::setNumPlay(c.numPlay1);
        MRK3Save::setMall(c.mall);
        // Written in both directions, since a case that bought the department would otherwise
        // leave it open for the following ones.
        MRK3Save::setDepartmentOpen("Rio_Sport", c.sportBought);
        map->checkMapTutorial(c.trigger);
        EXPECT_EQ(state(map)->tutorialName, c.chosen);
        // An empty expected name has the terminator as its first character, so for such a case the
        // entity must be null.
        EXPECT_EQ(state(map)->tutorialEntity != nullptr, *c.chosen != '\0');
        if (KZEntity* tutorial = state(map)->tutorialEntity) {
            EXPECT_EQ(tutorial->getParent(), stageOf(map));
            EXPECT_EQ(tutorial->entityTypeName(), "tutorial");
        }
        // A check made while a tutorial runs is ignored, so without this the next case would still
        // see this one's tutorial.
        dropTutorial(map);
    }
    // While one runs, a trigger changes nothing.
    MRK3Save::setMall(1);
    setDone({});
    MRK3Save::setNumPlay(2);
    map->checkMapTutorial("");
    // Keeping the pointer shows that the same entity goes on, not a new one started under the same
    // name.
    KZEntity* running = state(map)->tutorialEntity;
    map->checkMapTutorial("mapTutorial4");
    EXPECT_EQ(state(map)->tutorialEntity, running);
    EXPECT_EQ(state(map)->tutorialName, "mapTutorial1");
}

// The seventh day's airship tutorial stands clear of the departments and the airship, and its
// arrow points up at the airship.
TEST_F(MapTutorialTest, TheAirshipTutorialPointsAtTheAirshipAndCoversNoButton) {
    startWithPlayer(7, 0);
    COMap* map = openMap();
    ASSERT_NE(map, nullptr);
    COMapPrivate* d = state(map);
    // The earlier days' tutorials were seen on their maps.
    setDone({1, 7, 8});
    map->checkMapTutorial("mapTutorial4");
    ASSERT_EQ(d->tutorialName, "mapTutorial2");
    run(0.3);
    COTutorial* tutorial = d->tutorialEntity->getComponent<COTutorial>();
    ASSERT_NE(tutorial, nullptr);
    KZEntity* balloon = tutorial->balloon();
    ASSERT_NE(balloon, nullptr);
    shoot("tutorial2-airship");
    // Left, top, right and bottom on the screen, from the node's two opposite corners. This bounds
    // the node only while it is neither rotated nor mirrored.
    const auto box = [](KZEntity* entity) {
        CO2DNode* node = entity->getComponent<CO2DNode>();
        const KZ2DVec lo = node->localToScreen(KZ2DVec());
        const KZ2DVec hi = node->localToScreen(KZ2DVec(node->getWidth(), node->getHeight()));
        return std::array<float, 4>{lo.x, lo.y, hi.x, hi.y};
    };
    // Boxes overlap when they do so on both axes. The comparisons are strict, so boxes that share
    // just an edge do not meet: with {0,0,10,10} and {10,0,20,10}, the test 10 < 10 fails.
    const auto meets = [](const std::array<float, 4>& a, const std::array<float, 4>& b) {
        return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
    };
    const auto paper = box(balloon);
    // The names serve the failure messages and also tell the departments, by their Rio_ prefix,
    // from the airship and its caption further down.
    std::vector<std::pair<std::string, KZEntity*>> kept = {{"airship", d->bonusTaskButton},
                                                           {"airship caption", d->bonusTaskText}};
    for (const char* department : {"Rio_Fruit", "Rio_Sport", "Rio_Fashion"}) {
        kept.emplace_back(department, stageOf(map)->getByKey(department));
    }
    for (const auto& [name, entity] : kept) {
        // Checked before box uses the entity, because box dereferences it and a key lookup may
        // have found nothing.
        ASSERT_NE(entity, nullptr) << name;
        EXPECT_FALSE(meets(paper, box(entity))) << "the balloon covers the " << name;
    }
    KZEntity* arrow = balloon->getByKey("arrowN");
    ASSERT_NE(arrow, nullptr);
    EXPECT_TRUE(shown(arrow));
    const auto tip = box(arrow);
    const auto airship = box(d->bonusTaskButton);
    const auto caption = box(d->bonusTaskText);
    // Only the horizontal spans are compared here. The next two checks bound the arrow's top
    // against the caption's bottom edge: with that edge at 200, the top may lie from 175 to 230.
    EXPECT_TRUE(tip[0] < airship[2] && airship[0] < tip[2]) << "the arrow below the airship";
    EXPECT_GE(tip[1], caption[3] - 25.0f) << "the arrow under the caption";
    EXPECT_LE(tip[1], caption[3] + 30.0f) << "the arrow close under the caption";
    for (const auto& [name, entity] : kept) {
        // The prefix test limits this to the departments, since the arrow may reach up to 25
        // pixels into the caption.
        EXPECT_FALSE(meets(tip, box(entity)) && name.rfind("Rio_", 0) == 0)
            << "the arrow over the " << name;
    }
}

TEST_F(MapTutorialTest, TheSecondDayPlaysTutorialOneThenEight) {
    startWithPlayer(2, 0);
    // Has to come before openMap, whose first frame already looks for a due tutorial.
    setDone({});
    COMap* map = openMap();
    ASSERT_NE(map, nullptr);
    COMapPrivate* d = state(map);
    EXPECT_EQ(d->tutorialName, "mapTutorial1");
    ASSERT_NE(d->tutorialEntity, nullptr);
    EXPECT_EQ(d->tutorialEntity->zOrder(), 1000);
    run(0.2);
    shoot("tutorial1");
    // The veil takes the clicks: the fruit department under it does not open.
    click(300, 300);
    run(0.2);
    EXPECT_EQ(d->tutorialName, "mapTutorial1");
    click(640, 700);
    run(0.2);
    EXPECT_TRUE(MRK3Save::isMapTutorialDone(1));
    EXPECT_EQ(d->tutorialName, "mapTutorial8");
    EXPECT_EQ(stageOf(map)->getParent(), root()) << "no click reached the map";
    click(640, 700);
    run(0.2);
    EXPECT_TRUE(MRK3Save::isMapTutorialDone(8));
    EXPECT_EQ(d->tutorialEntity, nullptr);
    EXPECT_EQ(d->tutorialName, "");
    EXPECT_EQ(childOfType(stageOf(map), "tutorial"), nullptr);
    // Saved, not only set.
    PLProfileSystem::destroy();
    ASSERT_TRUE(PLProfileSystem::instance()->switchUser("anna"));
    EXPECT_TRUE(MRK3Save::isMapTutorialDone(1));
    EXPECT_TRUE(MRK3Save::isMapTutorialDone(8));
}

TEST_F(MapTutorialTest, AScriptThatCannotBeReadCountsAsPlayedAndTheNextFollows) {
    // Removed before the map opens, so that mapTutorial1 is still the one chosen but has no script
    // to read.
    std::filesystem::remove(work + "/assets/entityTypes/tutorial/mapTutorial1.kzc");
    startWithPlayer(2, 0);
    setDone({});
    // Captures from before the map opens, so the log holds both checks: the one that starts
    // mapTutorial1 and the one that follows its end.
    LogCapture log;
    COMap* map = openMap();
    ASSERT_NE(map, nullptr);
    COMapPrivate* d = state(map);
    // Ended inside its start; the map deals with it on its next frame.
    EXPECT_TRUE(d->tutorialEnded);
    EXPECT_EQ(d->tutorialName, "mapTutorial1");
    frame(1.0 / 60.0);
    EXPECT_TRUE(MRK3Save::isMapTutorialDone(1));
    EXPECT_EQ(d->tutorialName, "mapTutorial8");
    ASSERT_NE(d->tutorialEntity, nullptr);
    EXPECT_EQ(childOfType(stageOf(map), "tutorial"), d->tutorialEntity) << "the first one is gone";
    // Every check ran to its end before the next began.
    const std::string& text = log.text();
    size_t at = 0;
    for (int check = 0; check < 2; ++check) {
        // The next check's opening line must be the same whether sought from just after this one's
        // opening or from its completion. With a check from 0 to 40 and the next at 70, both
        // searches give 70; one nested at 20 would give 20 and 70. If no opening line is found,
        // the search for the completion fails too, so the assertion on end covers both.
        const size_t begin = text.find("Check Tutorial", at);
        const size_t end = text.find("Tutorial Check Completed", begin);
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(text.find("Check Tutorial", begin + 1), text.find("Check Tutorial", end))
            << "a check inside a check";
        at = end + 1;
    }
}

TEST_F(MapTutorialTest, ADamagedScriptEndsWithAnErrorLineAndTheMapGoesOn) {
    const std::string path = work + "/assets/entityTypes/tutorial/mapTutorial1.kzc";
    const std::string text = testenv::readFile(path);
    ASSERT_NE(text.find("step.2."), std::string::npos);
    // The intact text up to the second step. The cases append their own damaged step to it, so the
    // first step still plays normally.
    const std::string stepOne = text.substr(0, text.find("step.2."));
    // A script cut inside a value fails when it is read, so it needs no click, while damage in
    // step 2 shows only after one click has passed step 1. The 61 second delay lies just over the
    // bound of 60.
    const struct {
        const char* what;
        std::string script;
        int clicks; // to reach the damaged step
        const char* error;
    } cases[] = {
        {"unknown success type", stepOne + "step.2.type=click;\nstep.2.successType=tap;\n", 1,
         "\"successType\": \"tap\" is unknown"},
        {"cut inside a value", stepOne + "step.2.type=click;\nstep.2.successType=cl", 0,
         "cannot be read whole"},
        {"cut after a line", stepOne + "step.2.type=click;\nstep.2.size=small;\n", 1,
         "\"successType\": no value"},
        // The map has no day to bound a delay: one that would hold it for good ends the
        // tutorial, as one of over a minute does.
        {"endless delay",
         "step.1.type=click;\nstep.1.size=small;\nstep.1.x=324;\nstep.1.y=300;\n"
         "step.1.successType=delay;\nstep.1.successData=1e30;\n",
         0,
         "mapTutorial1.kzc, step 1, \"successData\": a delay of 1e+30 s is longer than 60 s; "
         "the tutorial ends"},
        {"delay over a minute",
         stepOne + "step.2.type=click;\nstep.2.size=small;\nstep.2.x=324;\nstep.2.y=300;\n"
                   "step.2.successType=delay;\nstep.2.successData=61;\n",
         1,
         "mapTutorial1.kzc, step 2, \"successData\": a delay of 61 s is longer than 60 s; the "
         "tutorial ends"},
    };
    startWithPlayer(2, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case's map goes first, then the flags it set are cleared and the new script
        // is written, all before openMap starts mapTutorial1 again.
        clearRoot();
        setDone({});
        ASSERT_TRUE(testenv::writeFile(path, c.script));
        LogCapture log;
        COMap* map = openMap();
        ASSERT_NE(map, nullptr);
        for (int i = 0; i < c.clicks; ++i) {
            click(640, 700);
        }
        run(0.2);
        // Exactly one line: the error must be neither lost nor repeated on later frames.
        EXPECT_EQ(log.count(c.error), 1) << log.text();
        // Counted as played, its veil gone, the next one up.
        EXPECT_TRUE(MRK3Save::isMapTutorialDone(1));
        EXPECT_EQ(state(map)->tutorialName, "mapTutorial8");
        int veils = 0;
        for (int i = 0; i < stageOf(map)->getNumChildren(); ++i) {
            // Adds one for each veil on the stage. A veil left behind by the failed tutorial would
            // make it two.
            veils += stageOf(map)->getChildAt(i)->entityTypeName() == "tutorialBlocker";
        }
        EXPECT_EQ(veils, 1) << "mapTutorial8's own";
    }
}

// The map shows no Skip: Escape leaves its running tutorial, which counts as seen, and the next
// one due follows. A step that waits a few seconds still runs to its end.
TEST_F(MapTutorialTest, EscapeLeavesTheRunningTutorial) {
    const std::string path = work + "/assets/entityTypes/tutorial/mapTutorial1.kzc";
    // One step that waits 59 seconds, just within the bound. The test runs for about a second, so
    // only Escape can end it.
    ASSERT_TRUE(testenv::writeFile(path, "step.1.type=click;\nstep.1.size=small;\nstep.1.x=324;\n"
                                         "step.1.y=300;\nstep.1.successType=delay;\n"
                                         "step.1.successData=59;\n"));
    startWithPlayer(2, 0);
    setDone({});
    LogCapture log;
    COMap* map = openMap();
    ASSERT_NE(map, nullptr);
    COMapPrivate* d = state(map);
    run(0.5);
    ASSERT_EQ(d->tutorialName, "mapTutorial1") << "a delay within the bound runs";
    // A press and its release together must end one tutorial only: mapTutorial8 has to be running
    // afterwards, not skipped as well.
    pushInput(INEVENT::DEVICE_KEYBOARD, INEVENT::ACTION_DOWN, 0, 0, 128);
    pushInput(INEVENT::DEVICE_KEYBOARD, INEVENT::ACTION_UP, 0, 0, 128);
    run(0.2);
    EXPECT_TRUE(MRK3Save::isMapTutorialDone(1));
    EXPECT_EQ(d->tutorialName, "mapTutorial8");
    // The release alone is pushed this time, and it is enough to leave the tutorial.
    pushInput(INEVENT::DEVICE_KEYBOARD, INEVENT::ACTION_UP, 0, 0, 128);
    run(0.2);
    EXPECT_TRUE(MRK3Save::isMapTutorialDone(8));
    EXPECT_EQ(d->tutorialEntity, nullptr);
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
    // The map answers clicks again.
    EXPECT_EQ(childOfType(stageOf(map), "tutorialBlocker"), nullptr);
}

TEST_F(MapTutorialTest, EscapeOverAPadAnswersThePadNotTheTutorial) {
    const std::string path = work + "/assets/entityTypes/tutorial/mapTutorial1.kzc";
    // With tutorialBlockNone the click on the department reaches the map while the tutorial runs,
    // which lets a pad open above it.
    ASSERT_TRUE(testenv::writeFile(path, "step.1.type=click;\nstep.1.size=small;\nstep.1.x=324;\n"
                                         "step.1.y=300;\nstep.1.block=tutorialBlockNone;\n"
                                         "step.1.successType=delay;\nstep.1.successData=59;\n"));
    startWithPlayer(2, 3);
    setDone({});
    COMap* map = openMap();
    ASSERT_NE(map, nullptr);
    COMapPrivate* d = state(map);
    KZEntity* stage = stageOf(map);
    run(0.5);
    ASSERT_EQ(d->tutorialName, "mapTutorial1");
    clickOn(stage->getByKey("Rio_Sport"));
    ASSERT_NE(childOfType(stage, "mapConfirmPad"), nullptr);
    pressEscape();
    // Time for the pad to go. With the earlier half second this is far short of the 59 second
    // delay, so the tutorial cannot have ended by itself.
    run(2.0);
    EXPECT_EQ(childOfType(stage, "mapConfirmPad"), nullptr) << "the pad's No";
    EXPECT_EQ(d->tutorialName, "mapTutorial1") << "the tutorial goes on";
    EXPECT_FALSE(MRK3Save::isMapTutorialDone(1));
    pressEscape();
    run(0.2);
    EXPECT_TRUE(MRK3Save::isMapTutorialDone(1)) << "with no pad up, Escape leaves the tutorial";
}

} // namespace
