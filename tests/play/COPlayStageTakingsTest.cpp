// Takings against the targets, the console's texts, the day clock with its needle and the
// close-soon banner, the close-shop button and its pad, the slides and the serve order.
#include "PlayTestSupport.h"

using play::PlayStageTest;

// Drives the stage's money, clock and close-shop handling and reads the outcome from three places:
// the private state in d, the console's children found by key, and the number of stage children of
// a given type. SetUp leaves a stage whose day is not built, with a console attached, the targets
// shown and zero takings booked, so every fixture test starts with no target reached. Money goes
// in through addTakings, whose result also depends on the action recorded last; time goes in by
// setting the COTimer's elapsed value and updating it. The two plain tests at the end need no
// stage.
class PlayTakingsTest : public PlayStageTest {
protected:
    void SetUp() override {
        PlayStageTest::SetUp();
        stage = makeStageWithoutDay();
        console = attachConsole(stage);
        d = stage->priv();
        stage->showTargets();
        stage->addTakings(0);
    }
    // A target's pad stands at full size (1.0) while it is the one that counts and at 0.8
    // otherwise, so the scale tells which target the stage takes as current.
    float scaleOf(KZEntity* pad) { return pad->getComponent<CO2DNode>()->getScaling(); }
    std::string goldPicture() { return d->goldPic->getComponent<CO2DAnim>()->getResourceName(); }
    int effectHolders() {
        int n = 0;
        for (int i = 0; i < stageEntity->getNumChildren(); ++i) {
            KZEntity* child = stageEntity->getChildAt(i);
            // An effect is recognised by its build, a child whose first child is a particle
            // emitter. The count is tested first so that getChildAt(0) is not asked of an entity
            // without children.
            n += child->getNumChildren() >= 1 &&
                         child->getChildAt(0)->entityTypeName() == "KZParticleEmitter"
                     ? 1
                     : 0;
        }
        return n;
    }

    COPlayStage* stage = nullptr;
    KZEntity* console = nullptr;
    COPlayStagePrivate* d = nullptr;
};

TEST_F(PlayTakingsTest, TheConsoleShowsTheTargetsAndTheNames) {
    // These three figures are the thresholds the other tests work against: 10 for the goal, 20 for
    // the expert and 40 for the master target.
    EXPECT_EQ(shownText(d->goalValueText), "$10");
    EXPECT_EQ(shownText(d->expertValueText), "$20");
    EXPECT_EQ(shownText(d->masterValueText), "$40");
    EXPECT_EQ(shownText(console->getByKey("todaysalesValue")), "$0");
    EXPECT_EQ(shownText(console->getByKey("worldName")), "Rio :");
    EXPECT_EQ(shownText(console->getByKey("deptName")), "Fruit");
    EXPECT_FALSE(isVisible(console->getByKey("closeShop")));
    EXPECT_FLOAT_EQ(scaleOf(d->padGoal), 1.0f);
    EXPECT_FLOAT_EQ(scaleOf(d->padExpert), 0.8f);
    EXPECT_EQ(goldPicture(), "pic_goldPic_firstMoney");
}

TEST_F(PlayTakingsTest, OneCallAcrossEveryTargetAnnouncesOnlyTheMaster) {
    // 45 is past 10, 20 and 40 in a single call. Only the highest target reached may speak, with
    // one banner and one effect; a check made target by target would stack three of each.
    stage->addTakings(45);
    EXPECT_EQ(countChildrenOfType(stageEntity, "masterReachedAnnouncement"), 1);
    EXPECT_EQ(countChildrenOfType(stageEntity, "goalReachedAnnouncement"), 0);
    EXPECT_EQ(countChildrenOfType(stageEntity, "expertReachedAnnouncement"), 0);
    EXPECT_EQ(effectHolders(), 1);
    EXPECT_EQ(goldPicture(), "pic_goldMaster");
    EXPECT_FLOAT_EQ(scaleOf(d->padMaster), 1.0f);
    EXPECT_FLOAT_EQ(scaleOf(d->padGoal), 0.8f);
    // Timed mode: passing the master target offers the close-shop button.
    EXPECT_TRUE(isVisible(console->getByKey("closeShop")));
    // With the timed mode on, the master target only offers the button; closing is left to the
    // clock or the player. The untimed case below closes at once.
    EXPECT_FALSE(d->departmentClosed);
    EXPECT_EQ(shownText(console->getByKey("todaysalesValue")), "$45");
    KZEntity* banner = nullptr;
    for (int i = 0; i < stageEntity->getNumChildren(); ++i) {
        if (stageEntity->getChildAt(i)->entityTypeName() == "masterReachedAnnouncement") {
            banner = stageEntity->getChildAt(i);
        }
    }
    // Stops the test here if the search found nothing, since the next line dereferences the
    // banner.
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->zOrder(), 900);
    // The banner slides out and goes by itself, the effect when its particles are gone.
    steps(4 * 60 + 5);
    // The long slide has its last key at 4 seconds, so 240 frames at 60 a second carry the banner
    // out and five more leave room for its removal.
    EXPECT_EQ(countChildrenOfType(stageEntity, "masterReachedAnnouncement"), 0);
    EXPECT_EQ(effectHolders(), 0);
}

TEST_F(PlayTakingsTest, UntimedModeClosesAtTheMasterAndOffersTheButtonAtTheGoal) {
    // The mode changes after SetUp has built stage and console, so this passes only if the stage
    // looks the mode up when the takings arrive.
    MRK3Save::setMode(false);
    stage->addTakings(45);
    EXPECT_TRUE(d->departmentClosed);
    EXPECT_TRUE(isVisible(console->getByKey("closeShop")));
}

TEST_F(PlayTakingsTest, EachTargetIsAnnouncedOnceExactlyWhenReached) {
    // The running totals are 9, 10, 15, 20, 39, 40 and 40. A banner is due at exactly 10, 20 and
    // 40, not one dollar earlier, and the final zero amount must not announce the master target
    // again.
    const struct {
        int amount;
        const char* banner;
        const char* gold;
    } steps[] = {
        {9, "", "pic_goldPic_firstMoney"}, {1, "goalReachedAnnouncement", "pic_goldGoal"},
        {5, "", "pic_goldGoal"},           {5, "expertReachedAnnouncement", "pic_goldExpert"},
        {19, "", "pic_goldExpert"},        {1, "masterReachedAnnouncement", "pic_goldMaster"},
        {0, "", "pic_goldMaster"}};
    for (const auto& step : steps) {
        // No frames pass between the rows, so earlier banners are still children of the stage. The
        // comparison is therefore with the count just before the call, not with a fixed number.
        const int before = stageEntity->getNumChildren();
        stage->addTakings(step.amount);
        if (step.banner[0]) {
            EXPECT_EQ(countChildrenOfType(stageEntity, step.banner), 1) << step.banner;
            EXPECT_EQ(stageEntity->getNumChildren(), before + 2) << "banner and effect";
        } else {
            EXPECT_EQ(stageEntity->getNumChildren(), before) << d->takings;
        }
        EXPECT_EQ(goldPicture(), step.gold) << d->takings;
    }
    EXPECT_EQ(d->takings, 40);
}

TEST_F(PlayTakingsTest, ALeftClickCollectionAddsAFifth) {
    // The extra fifth is cut to whole dollars: 7 gives 8.4 and books 8, 4 gives 4.8 and books 4,
    // while 100 books the full 120.
    const struct {
        int amount;
        int added;
    } cases[] = {{100, 120}, {7, 8}, {4, 4}, {0, 0}};
    for (const auto& c : cases) {
        d->takings = 0;
        // The bonus hangs on the last recorded action, so the collection has to be recorded before
        // the takings are added.
        stage->recordAction("lClick.collectMoney");
        // Targets far out of reach keep banners and closing out of this test; 100 dollars would
        // otherwise pass all three. They stay raised for the call after the loop.
        d->goal = d->expert = d->master = 100000;
        stage->addTakings(c.amount);
        EXPECT_EQ(d->takings, c.added) << c.amount;
    }
    // Any bonus left from the collection must end as soon as a different action is recorded, so 7
    // is booked as 7.
    stage->recordAction("addToStack");
    d->takings = 0;
    stage->addTakings(7);
    EXPECT_EQ(d->takings, 7);
}

TEST_F(PlayTakingsTest, ActionsAreCountedInStreaks) {
    for (int i = 0; i < 3; ++i) {
        stage->recordAction("addToStack");
    }
    EXPECT_EQ(d->actionStreak, 3);
    stage->recordAction("lClick.collectMoney");
    // A different action restarts the streak at 1 and not at 0, because the new action is itself
    // the first of its streak.
    EXPECT_EQ(d->actionStreak, 1);
    stage->recordAction("lClick.collectMoney");
    EXPECT_EQ(d->actionStreak, 2);
    EXPECT_EQ(stage->getLastAction(), "lClick.collectMoney");
}

TEST_F(PlayTakingsTest, TheClockTurnsTheNeedleAndAnnouncesTheCloseBelowAFifth) {
    COTimer* clock = stageEntity->getComponent<COTimer>();
    ASSERT_EQ(clock->state, TIMER_RUNNING) << "started once the console exists";
    KZEntity* needle = console->getByKey("clockNeedle");
    // Setting elapsed and updating by zero seconds puts the clock at an exact moment without
    // running frames.
    clock->elapsed = 50.0f;
    clock->update(stageEntity, 0.0f);
    // The needle turns from 0 to -90 degrees over the day's 100 seconds, so halfway it stands at
    // -45.
    EXPECT_NEAR(needle->getComponent<CO2DNode>()->getRotation(), -45.0f, 0.01f);
    clock->elapsed = 80.0f;
    clock->update(stageEntity, 0.0f);
    // At 80 of 100 seconds exactly a fifth is left, which is not yet below a fifth. The banner
    // comes only with the 80.01 that follows.
    EXPECT_EQ(countChildrenOfType(stageEntity, "closeSoonDepartmentAnnouncement"), 0);
    clock->elapsed = 80.01f;
    clock->update(stageEntity, 0.0f);
    EXPECT_EQ(countChildrenOfType(stageEntity, "closeSoonDepartmentAnnouncement"), 1);
    // Less than a fifth is still left on this update, so without a memory of the announcement a
    // second banner would appear.
    clock->update(stageEntity, 0.0f);
    EXPECT_EQ(countChildrenOfType(stageEntity, "closeSoonDepartmentAnnouncement"), 1);

    clock->elapsed = 99.99f;
    // This step carries the clock to 100.09, past its end. The needle must still stop at -90:
    // unclamped it would reach about -90.08, outside the tolerance checked below.
    clock->update(stageEntity, 0.1f);
    EXPECT_EQ(clock->state, TIMER_FINISHED);
    EXPECT_TRUE(d->departmentClosed);
    EXPECT_EQ(countChildrenOfType(stageEntity, "closedDepartmentAnnouncement"), 1);
    EXPECT_TRUE(isVisible(console->getByKey("closeShop")));
    EXPECT_NEAR(needle->getComponent<CO2DNode>()->getRotation(), -90.0f, 0.01f);
}

TEST_F(PlayTakingsTest, ADayWithoutLengthHasNoneOfItLeft) {
    COTimer* clock = stageEntity->getComponent<COTimer>();
    // With a zero interval the share of the day left cannot be found by division. It has to count
    // as none, which is below a fifth, so the closing is announced.
    clock->interval = 0.0f;
    clock->update(stageEntity, 0.0f);
    EXPECT_TRUE(d->closingAnnounced);
}

TEST_F(PlayTakingsTest, TheFirstUntimedDayExplainsTheCloseShopButtonOnce) {
    MRK3Save::setMode(false);
    // The explanation depends on both the untimed mode and the play number, so both are set before
    // the button is shown.
    MRK3Save::setNumPlay(1);
    stage->showCloseShopButton();
    ASSERT_EQ(countChildrenOfType(stageEntity, "untimedTutorialCloseShop"), 1);
    EXPECT_EQ(d->pauseCount, 1);
    // Asking again while the pad is up must add neither a second pad nor a second hold on the day;
    // the single click on ok below brings pauseCount back to 0.
    stage->showCloseShopButton();
    EXPECT_EQ(countChildrenOfType(stageEntity, "untimedTutorialCloseShop"), 1);
    // The pointer wiggles around where it stood.
    KZEntity* pad = nullptr;
    for (int i = 0; i < stageEntity->getNumChildren(); ++i) {
        if (stageEntity->getChildAt(i)->entityTypeName() == "untimedTutorialCloseShop") {
            pad = stageEntity->getChildAt(i);
        }
    }
    ASSERT_TRUE(pad);
    // Puts the pad above the target banners, which lie at 900, and above a tutorial and its skip
    // button, which lie at 999.
    EXPECT_EQ(pad->zOrder(), 1500);
    COAnimate* wiggle = pad->getByKey("SW")->getComponent<COAnimate>();
    ASSERT_TRUE(wiggle);
    EXPECT_TRUE(wiggle->isLooping());
    KZEntity* ok = pad->getByKey("pad.ok");
    ok->getComponent<CO2DButton>()->eventClick.raise(ok);
    // A zero-length update gives the pad's removal its turn without moving the day on.
    root->update(0.0f);
    EXPECT_EQ(countChildrenOfType(stageEntity, "untimedTutorialCloseShop"), 0);
    EXPECT_EQ(d->pauseCount, 0);
}

// The pad holds the day, floor animations included, yet its own pointer keeps wiggling at
// the button.
TEST_F(PlayTakingsTest, TheCloseShopPointerWigglesWhileThePadHoldsTheDay) {
    MRK3Save::setMode(false);
    MRK3Save::setNumPlay(1);
    KZEntity* floorThing = stageEntity->appendNewChild("");
    floorThing->addComponent<CO2DNode>();
    KZAnimationPtr move = new KZAnimation();
    // The floor thing would move from 0 to 100 over ten seconds. Its animation starts before the
    // pad appears, so a position still at 0 after the frames below proves the pad stopped it.
    KZAnimation::addKey(CO2DNode::classId(), "pos.x", move.get(), 0.0f, 0.0f);
    KZAnimation::addKey(CO2DNode::classId(), "pos.x", move.get(), 10.0f, 100.0f);
    floorThing->addComponent<COAnimate>()->play(move);
    stage->showCloseShopButton();
    KZEntity* pad = nullptr;
    for (int i = 0; i < stageEntity->getNumChildren(); ++i) {
        if (stageEntity->getChildAt(i)->entityTypeName() == "untimedTutorialCloseShop") {
            pad = stageEntity->getChildAt(i);
        }
    }
    ASSERT_TRUE(pad);
    CO2DNode* pointer = pad->getByKey("SW")->getComponent<CO2DNode>();
    // The resting place is read before any frame runs, since the swing is measured from it.
    const float x = pointer->getPos().x;
    const float y = pointer->getPos().y;
    // Over two loops the pointer swings its full 10 pixels each way, on a diagonal.
    float least = x;
    float most = x;
    for (int frame = 0; frame < 120; ++frame) {
        steps(1);
        least = std::min(least, pointer->getPos().x);
        most = std::max(most, pointer->getPos().x);
        // Whatever x gains, y must lose: at 10 pixels to the right the pointer is 10 lower in y,
        // which keeps it on one diagonal.
        EXPECT_NEAR(pointer->getPos().y - y, x - pointer->getPos().x, 0.01f) << frame;
    }
    // One pixel of slack, because the frames sample the swing and may step over its exact turning
    // point.
    EXPECT_NEAR(least, x - 10.0f, 1.0f);
    EXPECT_NEAR(most, x + 10.0f, 1.0f);
    EXPECT_EQ(d->pauseCount, 1);
    EXPECT_TRUE(floorThing->getComponent<COAnimate>()->isPaused()) << "the floor stands";
    EXPECT_FLOAT_EQ(floorThing->getComponent<CO2DNode>()->getPos().x, 0.0f);
}

TEST_F(PlayTakingsTest, TheUntimedConsoleMovesItsNamesAndButton) {
    MRK3Save::setMode(false);
    // The mode is switched before this second console is attached, since the layout is chosen
    // while attaching. It also takes the place of the console from SetUp.
    KZEntity* untimed = attachConsole(stage);
    EXPECT_FLOAT_EQ(untimed->getByKey("closeShop")->getComponent<CO2DNode>()->getPos().x, -55.0f);
    EXPECT_FLOAT_EQ(untimed->getByKey("worldName")->getComponent<CO2DNode>()->getPos().x, 50.0f);
    EXPECT_EQ(untimed->getByKey("consoleBottom")->getComponent<CO2DAnim>()->getResourceName(),
              "pic_consoleBottomUntimed");
    // The first console is gone.
    EXPECT_EQ(console->getParent(), nullptr);
}

TEST_F(PlayTakingsTest, AConsoleWithoutAKeyLogsAndGoesOn) {
    writeType("bareConsole", "{\"CO2DNode\": {}}");
    // Capturing starts before the console is set, so that misses logged while attaching it are
    // caught along with those from later calls.
    captureLog();
    stage->setConsole(stageEntity->appendNewChild("bareConsole"));
    // Takings and the clock both reach for console children that are missing here; each must carry
    // on, and the 3 dollars must still be booked.
    stage->addTakings(3);
    COTimer* clock = stageEntity->getComponent<COTimer>();
    clock->update(stageEntity, 0.1f);
    const std::string log = capturedLog();
    EXPECT_NE(log.find("no child keyed \"closeShop\""), std::string::npos) << log;
    EXPECT_NE(log.find("no child keyed \"clockNeedle\""), std::string::npos) << log;
    EXPECT_EQ(d->takings, 3);
}

TEST(PlaySlides, TheBannerSlidesAcrossTheRoot) {
    KZEntity* root = KZEntitySystem::instance()->getRoot();
    CO2DNode* node = root->getComponent<CO2DNode>();
    // The root is shared and this test has no fixture to prepare it, so the node is added only if
    // it is absent.
    if (!node) {
        node = root->addComponent<CO2DNode>();
    }
    // The width must be set before the slides are made, as their keys derive from it: -640 is half
    // a width left of the edge, 640 the middle and 1920 half a width beyond the right edge.
    node->setWidth(1280.0f);
    const struct {
        KZAnimationPtr slide;
        // Pairs of time and x position. Both slides take one second in and one second out; the
        // long one rests two seconds in the middle, the short one a single second.
        std::vector<std::pair<float, float>> keys;
    } cases[] = {{makeAnnouncementSlide(), {{0, -640}, {1, 640}, {3, 640}, {4, 1920}}},
                 {makeShortAnnouncementSlide(), {{0, -640}, {1, 640}, {2, 640}, {3, 1920}}}};
    for (const auto& c : cases) {
        // A single track means begin() below is sure to be the one that moves the banner.
        ASSERT_EQ(c.slide->tracks().size(), 1u);
        const auto& keys = c.slide->tracks().begin()->second->keys();
        // The sizes must agree before the loop, which indexes the expected keys by the position of
        // the actual ones.
        ASSERT_EQ(keys.size(), c.keys.size());
        size_t i = 0;
        for (const auto& key : keys) {
            EXPECT_FLOAT_EQ(key->time, c.keys[i].first);
            EXPECT_FLOAT_EQ(key->value, c.keys[i].second);
            ++i;
        }
    }
}

TEST(PlayServeOrder, RichCustomersFirstThenTheEarlierArrival) {
    const ServeOrderKey rich1{"richMan", 5};
    const ServeOrderKey rich2{"richMan", 9};
    const ServeOrderKey early{"normal", 1};
    const ServeOrderKey late{"normal", 7};
    EXPECT_TRUE(serveOrderBefore(rich1, rich2));
    EXPECT_FALSE(serveOrderBefore(rich2, rich1));
    // Type outranks arrival: the rich customer who came at 9 goes before the normal one who came
    // at 1.
    EXPECT_TRUE(serveOrderBefore(rich2, early));
    EXPECT_FALSE(serveOrderBefore(early, rich2));
    EXPECT_TRUE(serveOrderBefore(early, late));
    // A key is not before itself, which a comparison used for sorting has to guarantee.
    EXPECT_FALSE(serveOrderBefore(early, early));
}
