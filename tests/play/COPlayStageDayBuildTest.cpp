// The day's build on the first frame: targets in units of the floor's mean price, the untimed
// clock, stations of the saved level, the request weights and the featured goods, the intro pads
// and the start of the day behind them.
#include "DayTestSupport.h"

#include "play/COProgressBar.h"
#include "support/LogCapture.h"

using play::DayTest;
using play::queueDraws;

namespace {

// Each test prepares the save, the tables and the floor's items, makes a stage, and lets
// buildDay() run the build and hand back the stage's private state for checking. Whatever the
// build reads has to be in place before that call; the clock of the stage type can still be
// changed between makeStage() and buildDay(). The save and the loaded tables outlive a stage, so
// tests that loop over cases set them again on each pass, then remove the stage and step one frame
// before the next. The price table made here gives each price its own colour of apple, with ids
// from 1, and has colours for up to four prices.
std::string itemsTable(const std::vector<std::string>& prices) {
    std::vector<std::vector<std::string>> rows = {{"id", "nameKey", "color", "price"}};
    const char* colors[] = {"red", "green", "blue", "white"};
    for (size_t i = 0; i < prices.size(); ++i) {
        rows.push_back({std::to_string(i + 1), "apple", colors[i], prices[i]});
    }
    return play::table(rows);
}

} // namespace

// A target is the table's unit count times the mean price: 100, 200 and 300 average 200, so 10
// units become a goal of 2000.
TEST_F(DayTest, TargetsAreCountedInTheFloorsMeanPrice) {
    const struct {
        const char* what;
        int numPlay;
        std::vector<std::string> prices; // empty: no items table at all
        // Tells a table that has only its heading from a missing file; both cases have an empty
        // price list.
        bool table;
        int average, goal, expert, master;
        float clock;
    } cases[] = {
        // stageDB 10 / 20 / 40, clock 100 s from the type.
        {"mean of 100, 200, 300", 2, {"100", "200", "300"}, true, 200, 2000, 4000, 8000, 100},
        // numPlayDB mall 1 play 1: 90 s, 3 / 6 / 9.
        {"today's row", 1, {"4", "6"}, true, 5, 15, 30, 45, 90},
        {"a table without rows", 2, {}, true, 1, 10, 20, 40, 100},
        {"no table", 2, {}, false, 1, 10, 20, 40, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed first, or the "no table" case would still find the previous case's prices.
        removeAsset("floor/Rio_Fruit/items.xml");
        if (c.table) {
            writeAsset("floor/Rio_Fruit/items.xml", itemsTable(c.prices));
        }
        // Play 1 has a row of its own with units and clock; play 2 has none and falls back to the
        // floor's units and the type's clock.
        MRK3Save::setNumPlay(c.numPlay);
        stage = makeStage();
        COPlayStagePrivate* d = buildDay();
        // Without any price the mean is 1, not 0, so the targets stay at the plain unit counts 10,
        // 20 and 40.
        EXPECT_EQ(d->averagePrice, c.average);
        EXPECT_EQ(d->goal, c.goal);
        EXPECT_EQ(d->expert, c.expert);
        EXPECT_EQ(d->master, c.master);
        EXPECT_FLOAT_EQ(d->dayTimer->interval, c.clock);
        EXPECT_EQ(shownText(d->goalValueText), "$" + std::to_string(c.goal));
        EXPECT_EQ(shownText(d->masterValueText), "$" + std::to_string(c.master));
        // The stage is taken out and one frame run before the next case makes its own.
        stageEntity->removeFromParent();
        steps(1);
    }
}

// The clock is looked for in steps: the play's table row, then the stage type's timer, then 180 s.
// A value that is zero, negative, endless or missing passes the choice on to the next step and is
// logged.
TEST_F(DayTest, ADamagedDayClockGivesWayToASafeOne) {
    const std::vector<std::string> head = {"id",   "world",  "numPlay", "timer",
                                           "goal", "expert", "master"};
    const struct {
        const char* what;
        float typeClock;        // the stage type's own
        const char* tableClock; // numPlayDB's, for play 1
        // The table written below has a row for play 1 only, so play 2 always tests the type's
        // clock.
        int numPlay;
        float clock;
        // Null means that nothing may be logged about the clock.
        const char* error;
    } cases[] = {
        {"table clock 0", 100, "0", 1, 100, "column \"timer\": \"0\" is not"},
        {"table clock endless", 100, "1e30", 1, 100, "column \"timer\": \"1e30\" is not"},
        {"table clock missing", 100, "", 1, 100, "column \"timer\": no value"},
        {"type clock 0", 0, "90", 2, 180,
         "entity type \"Rio_Fruit\", COTimer \"interval\": 0 is not a day length"},
        {"type clock negative", -5, "90", 2, 180, "COTimer \"interval\": -5 is not"},
        {"type clock endless", 1e30f, "90", 2, 180, "COTimer \"interval\": 1e+30 is not"},
        {"sound clocks", 100, "90", 1, 90, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case loaded, so that the table written next is the one the
        // build reads.
        resetGlobals();
        writeAsset("floor/numPlayDB.xml",
                   play::table({head, {"a", "1", "1", c.tableClock, "3", "6", "9"}}));
        MRK3Save::setNumPlay(c.numPlay);
        captureLog();
        stage = makeStage();
        // Set on the timer itself, after the type has filled it in and before the build judges it;
        // this saves a stage type for each case.
        stage->priv()->dayTimer->interval = c.typeClock;
        COPlayStagePrivate* d = buildDay();
        const std::string log = capturedLog();
        EXPECT_FLOAT_EQ(d->dayTimer->interval, c.clock);
        if (c.error) {
            EXPECT_EQ(countOf(log, c.error), 1) << log;
        }
        // The phrase belongs to the line that names the replacement value: one such line for a
        // damaged clock, none for sound ones.
        EXPECT_EQ(countOf(log, " is used"), c.error ? 1 : 0) << log;
        stageEntity->removeFromParent();
        steps(1);
    }
}

// A missing price row is no reason to drop the goods: they take the mean, which is worked out from
// the table alone, and one log line names them.
TEST_F(DayTest, FloorGoodsWithoutAPriceRowSellForTheMeanPrice) {
    writePicture("mall1_dept1_goods_red_cherry", 8, 8, 200, 0, 0);
    stage = makeStage();
    addItem("mall1_dept1_goods_red_cherry");
    captureLog();
    COPlayStagePrivate* d = buildDay();
    const std::string log = capturedLog();
    EXPECT_EQ(d->averagePrice, 5) << "the table's rows only";
    EXPECT_EQ(countOf(log, "Rio_Fruit/items.xml has no row for the goods \"cherry\" \"red\"; it "
                           "sells for the mean price, 5"),
              1)
        << log;
    EXPECT_EQ(stage->getGoodsPrice("cherry", "red"), 5);
    // Goods with a row keep their own price, 6 here, and not the mean of 5.
    EXPECT_EQ(stage->getGoodsPrice("apple", "green"), 6);
}

TEST_F(DayTest, TheBuildLaysOutTheDayAndWaitsBehindTheIntroPad) {
    writePicture("mall1_dept1_goods_red_cherry", 8, 8, 200, 0, 0);
    captureLog();
    stage = makeStage();
    COPlayStagePrivate* d = buildDay();
    EXPECT_TRUE(d->dayBuilt);
    EXPECT_FALSE(d->dayStarted);
    // The one pause is the intro pad's; it holds the shop still until OK is clicked.
    EXPECT_EQ(d->pauseCount, 1);
    EXPECT_EQ(d->animationPauseCount, 0);
    EXPECT_TRUE(globalPause);
    ASSERT_EQ(d->customerBalloons.size(), 3u);
    // The map goes from slot number to balloon, and the number also ends the type's name. The
    // balloons exist from the start but are fully transparent.
    for (const auto& slot : d->customerBalloons) {
        EXPECT_EQ(slot.second->entityTypeName(), "customerBalloon" + std::to_string(slot.first));
        EXPECT_FLOAT_EQ(slot.second->getComponent<CO2DRenderable>()->getOpacity(), 0.0f);
    }
    // Derived from the slot layer, so the balloons stay in front of the customers if that layer
    // moves.
    EXPECT_EQ(d->balloonZOrder, d->customerSlotLayer->zOrder() + 10);
    EXPECT_LT(d->alertLayer->zOrder(), d->customerShadowLayer->zOrder());
    ASSERT_NE(d->console, nullptr);
    EXPECT_EQ(d->console->entityTypeName(), "guiConsole");
    EXPECT_NE(d->gaugeEnergy->getComponent<COProgressBar>(), nullptr);
    EXPECT_NE(d->console->getByKey("clockNeedle")->getComponent<COTimerNeedle>(), nullptr);
    ASSERT_NE(d->comboCounter, nullptr);
    EXPECT_NE(d->comboCounter->getComponent<COComboCounter>(), nullptr);
    ASSERT_NE(d->introPad, nullptr);
    EXPECT_EQ(d->introPad->entityTypeName(), "beforePlayIntro");
    EXPECT_TRUE(isVisible(d->introPad));
    ASSERT_NE(d->subMenu, nullptr);
    EXPECT_EQ(d->subMenu->entityTypeName(), "subMenu");
    // Well above the opening banner's 900, so the pause menu covers it.
    EXPECT_EQ(d->subMenu->zOrder(), 2000);
    EXPECT_FALSE(isVisible(d->subMenu));
    // The first play of the mall keeps the factor at 1;
    // ADayWithoutGoodsKeepsThePadsPictureAndANewCustomerIsIntroduced checks that side.
    EXPECT_FLOAT_EQ(g_additionStepFactor, 0.8f) << "second play of mall 1";
    std::vector<std::string> tracks;
    KZMusic::instance()->getTracks(tracks);
    ASSERT_FALSE(tracks.empty());
    // Only the last track is compared, since others may be listed before the day's own.
    EXPECT_EQ(tracks.back(), "bgm_1_" + std::to_string(MRK3Save::getMusicVariant()));
    // Children arriving now are furniture, not shop objects.
    addItem("mall1_dept1_goods_red_cherry");
    // count() is used because operator[] would itself enter the name.
    EXPECT_EQ(d->goodsItems.count("cherry"), 0u);
    EXPECT_EQ(unexpectedErrors(capturedLog()), "");
    // Two more frames must advance the counter by two without building a second console.
    const int frames = d->frameCount;
    steps(2);
    EXPECT_EQ(d->frameCount, frames + 2);
    EXPECT_EQ(countChildrenOfType(stageEntity, "guiConsole"), 1) << "built once";
}

TEST_F(DayTest, AnUntimedDayHidesTheClockThatNeverRunsOut) {
    MRK3Save::setMode(false);
    stage = makeStage();
    COPlayStagePrivate* d = buildDay();
    // This is the float nearest to 1e11, hence the odd digits; an exact comparison is right,
    // because the same literal rounds to the same float.
    EXPECT_EQ(d->dayTimer->interval, 99999997952.0f);
    for (const char* key : {"clockNeedle", "clockCap", "clockPad", "clockPadAlmostRunOut"}) {
        EXPECT_FALSE(isVisible(d->console->getByKey(key))) << key;
    }
    MRK3Save::setMode(true);
    removeAsset("floor/Rio_Fruit/items.xml");
    stageEntity->removeFromParent();
    steps(1);
    // The comma runs makeStage() first, and buildDay() then works on the stage just assigned.
    d = (stage = makeStage(), buildDay());
    // The timed day shows the clock again, so hiding it does not carry over from the untimed one.
    EXPECT_TRUE(isVisible(d->console->getByKey("clockPad")));
}

// For each station name the build keeps the level found in the save and removes the others from
// the floor and from the map. A name with no saved level loses all its levels.
TEST_F(DayTest, OnlyStationsOfTheSavedLevelStay) {
    stage = makeStage();
    COPlayStagePrivate* d = stage->priv();
    KZEntity* restock1 = addItem("mall1_dept1_noClick_restock1", 12, "restock");
    KZEntity* restock2 = addItem("mall1_dept1_noClick_restock2", 12, "restock");
    KZEntity* unsaved = addItem("mall1_dept1_noClick_unsaved", 12, "dyeStation");
    KZEntity* addOn = addItem("mall1_dept1_noClick_addOn", 19, "giftStation");
    KZEntity* helper = addItem("mall1_dept1_noClick_helper", 30, "giftStation");
    // Two levels of one station stand on the floor at once; the build has to choose between them.
    stage->registerStation(1, restock1);
    stage->registerStation(2, restock2);
    stage->registerStation(1, unsaved);
    stage->registerStation(1, addOn);
    stage->registerNpc(helper);
    // A lookup that enters a null level: skipped by the build.
    EXPECT_EQ(stage->getStation("restock", 3), nullptr);
    // Level 2 is saved, so the first restock station must go and the second stay.
    MRK3Save::setStationUpgrade("restock", "Slot", 2);
    // Its level matches the save, so whatever happens to the gift station below comes from the
    // add-on rule and not from a wrong level.
    MRK3Save::setStationUpgrade("giftStation", "Slot", 1);
    // The add-on flag is set, but the department has never been played.
    MRK3Save::setMallFlag("giftStation", true);
    captureLog();
    buildDay();
    EXPECT_EQ(restock1->getParent(), nullptr);
    EXPECT_EQ(restock2->getParent(), stageEntity);
    // Asked with count(), which leaves the map as it is; operator[] would enter an empty level 1.
    EXPECT_EQ(d->stations["restock"].count(1), 0u);
    EXPECT_EQ(d->stations["restock"][2], restock2);
    EXPECT_EQ(unsaved->getParent(), nullptr) << "no saved level: every level goes";
    EXPECT_TRUE(d->stations["dyeStation"].empty());
    const std::string log = capturedLog();
    EXPECT_NE(log.find("Station Upgrade level incompatible\nStation : dyeStation"),
              std::string::npos);
    // The add-on station stays on the floor with its contents gone, and its helper leaves.
    EXPECT_EQ(addOn->getParent(), stageEntity);
    EXPECT_EQ(d->npcs.count("giftStation"), 0u);
    EXPECT_EQ(helper->getParent(), nullptr);
    // Stations without a working component have no contents to destroy.
    EXPECT_EQ(log.find("destroyContents"), std::string::npos);
}

// The request list holds each goods index as many times as its weight, so a name's share of the
// list is its chance of being asked for. Plain goods each take a draw r for their weight, and the
// highest r so far also draws a colour and becomes the featured goods.
TEST_F(DayTest, RequestWeightsFollowTheDrawsAndFeatureTheBestGoods) {
    stage = makeStage();
    COPlayStagePrivate* d = stage->priv();
    addItem("mall1_dept1_goods_red_apple");
    addItem("mall1_dept1_goods_yellow_banana");
    addItem("mall1_dept1_goods_orange_orange");
    addItem("mall1_dept1_goods_green_orange");
    // Special goods: an assembled kind among the goods.
    KZEntity* cake = addItem("mall1_dept1_goods_white_cake");
    // Set by hand, since the picture name alone makes it ordinary goods.
    cake->getComponent<COItem>()->priv()->kind = ITEM_GOODS_ASSEMBLED;
    // A repair item is goods too, but only the repairing customer asks for it.
    KZEntity* broken = addItem("mall1_dept0_goods_noColor_repair1_repair");
    ASSERT_EQ(broken->getComponent<COItem>()->getKind(), ITEM_GOODS_REPAIR);
    // Indices: apple 0, banana 1, cake 2, orange 3, repair1 4.
    const struct {
        // The cake's copies come from this rate and not from a draw. 10 gives one copy and 12.5
        // already two; a rate of 0 still leaves one, and only the negative rate removes the cake.
        float rate;
        int cakeCopies;
    } rates[] = {{12.5f, 2}, {50.0f, 5}, {10.0f, 1}, {0.0f, 1}, {-20.0f, 0}};
    for (const auto& rate : rates) {
        SCOPED_TRACE(rate.rate);
        g_playStageStatic->assemblyItemRate = rate.rate;
        // The weights are set up several times on one stage, so the total is cleared by hand to be
        // comparable on each pass.
        d->availabilityTotal = 0;
        // r = 15, 55 and 90; after each new best, the colour draw (1: the second colour).
        queueDraws({14, 0, 54, 0, 89, 1});
        captureLog();
        // The draws are used up in index order: apple 15, banana 55 and orange 90 each beat the
        // last, so each is followed by a colour draw. The cake and the repair item take none,
        // which makes six draws in all.
        stage->setupRequestWeights();
        const auto copies = [&](int index) {
            return std::count(d->requestWeights.begin(), d->requestWeights.end(), index);
        };
        EXPECT_EQ(copies(0), 1);
        EXPECT_EQ(copies(1), 3);
        EXPECT_EQ(copies(2), rate.cakeCopies);
        // The copies grow faster than r: 15, 55 and 90 give 1, 3 and 11.
        EXPECT_EQ(copies(3), 11);
        // The repair item keeps its index but gets no copies, so a request drawn from the list
        // cannot name it.
        EXPECT_EQ(copies(4), 0);
        EXPECT_EQ(d->featuredGoodsName, "orange");
        EXPECT_EQ(d->featuredGoodsColor, "orange");
        EXPECT_EQ(d->availabilityTotal, 5);
        const std::string log = capturedLog();
        // The log gives the share in percent. The other goods have 1 + 3 + 11 = 15 copies, so with
        // two cakes the apple's share is 100 / 17, or 5.88.
        EXPECT_NE(
            log.find("\nWeight apple : " + formatString("%.2f", 100.0 / (15 + rate.cakeCopies))),
            std::string::npos)
            << log;
    }
    // The colour draw picks among the colours of the best goods: "green" sorts first.
    queueDraws({14, 0, 54, 0, 89, 0});
    // The same weights as before, with only the last colour draw changed from 1 to 0. The total is
    // not cleared, as it is not checked again.
    stage->setupRequestWeights();
    EXPECT_EQ(d->featuredGoodsColor, "green");
}

TEST_F(DayTest, TheIntroPadShowsTargetsStarsAndTheFeaturedGoods) {
    stage = makeStage();
    // Both items are apples, so the featured name is certain while its colour is left to the draw.
    addItem("mall1_dept1_goods_red_apple");
    addItem("mall1_dept1_goods_green_apple");
    COPlayStagePrivate* d = buildDay();
    KZEntity* pad = d->introPad;
    EXPECT_EQ(pad->entityTypeName(), "beforePlayIntro");
    EXPECT_EQ(shownText(pad->getByKey("pad.department")), "Fruit");
    // The floor's 10, 20 and 40 units at the mean price of 5.
    EXPECT_EQ(shownText(pad->getByKey("pad.goal")), "$50");
    EXPECT_EQ(shownText(pad->getByKey("pad.expert")), "$100");
    EXPECT_EQ(shownText(pad->getByKey("pad.master")), "$200");
    EXPECT_EQ(shownText(pad->getByKey("pad.goalStar")), "+3");
    EXPECT_EQ(shownText(pad->getByKey("pad.expertStar")), "+5");
    EXPECT_EQ(shownText(pad->getByKey("pad.masterStar")), "+8");
    ASSERT_EQ(d->featuredGoodsName, "apple");
    // The expected name is put together from the drawn colour; the pad shows the "_tmb" picture of
    // the goods.
    EXPECT_EQ(pad->getByKey("pad.pic")->getComponent<CO2DAnim>()->getResourceName(),
              "mall1_dept1_goods_" + d->featuredGoodsColor + "_apple_tmb");
}

// A customer comes with her introduction or not at all: on a floor she never visits (weight 0)
// her day neither unlocks nor sends her; the next day on a floor of hers introduces her and
// sends her first, and from then on she comes by her weight.
TEST_F(DayTest, ACustomerComesWithHerIntroductionOrNotAtAll) {
    writeAsset("customer/customerData.xml",
               play::table({{"name", "speciality", "maxHeart", "decreaseRate", "goodsPoint",
                             "shadowX", "shadowY", "x", "y", "available"},
                            {"girl", "normal", "5", "4.5", "6", "1", "2", "3", "4", "1"},
                            {"housewife", "normal", "5", "4.5", "6", "1", "2", "3", "4", "1"}}));
    // The weights per floor: the housewife has 0 on the fruit floor and 40 on the sport floor,
    // while the girl comes to both.
    writeAsset("customer/customerAvailability.xml", play::table({{"stage", "girl", "housewife"},
                                                                 {"Rio_Fruit", "4", "0"},
                                                                 {"Rio_Sport", "1", "40"}}));
    // The housewife is due at play 2. The days below reach play 3 before she finds a floor of
    // hers, so a due introduction has to wait and not lapse.
    writeAsset("customer/customerUnlock.xml", play::table({{"id", "world", "numPlay", "customer"},
                                                           {"a", "1", "1", "girl"},
                                                           {"b", "1", "2", "housewife"}}));
    writeAsset("floor/stageDB.xml",
               play::table({{"department", "mall", "goal", "expert", "master", "goodsPoint", "bg"},
                            {"Rio_Fruit", "1", "10", "20", "40", "30", "bgTest"},
                            {"Rio_Sport", "1", "10", "20", "40", "30", "bgTest"}}));
    writeType("Rio_Sport", "{\"COPlayStage\": {}, \"COTimer\": {\"interval\": 100}}");
    // Her own introduction belongs to play 1, which this test skips; unlocked here, she can come
    // on all three days.
    MRK3Save::setCustomerUnlocked("girl");
    const struct {
        // The days run in this order on one save, so the third depends on the first two having
        // left the housewife locked.
        int play;
        const char* floor;
        const char* introduced; // "" for none
    } days[] = {{2, "Rio_Fruit", ""}, {3, "Rio_Fruit", ""}, {3, "Rio_Sport", "housewife"}};
    for (const auto& day : days) {
        SCOPED_TRACE(std::string(day.floor) + " " + std::to_string(day.play));
        MRK3Save::setNumPlay(day.play);
        stage = makeStage(day.floor);
        COPlayStagePrivate* d = buildDay();
        EXPECT_EQ(d->unlockedCustomer, day.introduced);
        // Read from the save, which must agree with what the stage announced: unlocked on the
        // third day only.
        EXPECT_EQ(MRK3Save::isCustomerUnlocked("housewife"), *day.introduced != '\0');
        EXPECT_EQ(d->introPad->entityTypeName(),
                  *day.introduced ? "beforePlayIntroNewCustomer" : "beforePlayIntro");
        // The first customer is the one introduced; nobody else is her.
        const std::string first = stage->pickCustomer().name;
        EXPECT_EQ(first, *day.introduced ? day.introduced : "girl");
        // Further picks are checked only on days without an introduction. After one, both
        // customers come by weight, 1 to 40, and the next name is not certain.
        for (int i = 0; i < 20 && !*day.introduced; ++i) {
            EXPECT_EQ(stage->pickCustomer().name, "girl");
        }
        stageEntity->removeFromParent();
        steps(1);
    }
}

TEST_F(DayTest, ADayWithoutGoodsKeepsThePadsPictureAndANewCustomerIsIntroduced) {
    // The first play of the mall brings an introduction, so this one test covers the new
    // customer's pad, the floor without goods and the first-time pause menu.
    MRK3Save::setNumPlay(1);
    captureLog();
    stage = makeStage();
    COPlayStagePrivate* d = buildDay();
    KZEntity* pad = d->introPad;
    EXPECT_EQ(pad->entityTypeName(), "beforePlayIntroNewCustomer");
    EXPECT_EQ(shownText(pad->getByKey("pad.customerName")), "Lina");
    EXPECT_EQ(shownText(pad->getByKey("pad.customerDesc")), "A student");
    EXPECT_EQ(pad->getByKey("pad.customerPic")->getComponent<CO2DAnim>()->getResourceName(),
              "girlBlink");
    EXPECT_EQ(d->featuredGoodsName, "");
    // With nothing to feature, the build leaves the picture that the pad's type came with.
    EXPECT_EQ(pad->getByKey("pad.pic")->getComponent<CO2DAnim>()->getResourceName(), "btn");
    // The first play of mall 1: the pause pad without the map.
    EXPECT_EQ(d->subMenu->entityTypeName(), "subMenuFirstTime");
    EXPECT_FLOAT_EQ(g_additionStepFactor, 1.0f);
    EXPECT_EQ(unexpectedErrors(capturedLog()), "");
}

// The focus may go before the day is built and connected to it (the intro cinematic's last
// scene opens the day by itself): a gain undoes only the pause of a loss the stage saw, and the
// day waits behind its intro pad whatever the order of the edges.
TEST_F(DayTest, AFocusGainUndoesOnlyThePauseOfItsOwnLoss) {
    PLWindow* window = openWindow(true);
    stage = makeStage();
    COPlayStagePrivate* d = buildDay();
    // Each string is a run of window events, "+" for a gain and "-" for a loss. Doubled signs
    // stand for repeated events, and a leading "+" is a gain whose loss the stage never saw.
    const char* const edges[] = {"+", "-+", "--+", "++-+", "-++", "+-"};
    for (const char* sequence : edges) {
        bool lost = false;
        for (const char* edge = sequence; *edge; ++edge) {
            // The intro pad holds one pause and a lost focus adds one more. For "--+" the count
            // goes 2, 2, 1: a second loss adds nothing, and a gain without a loss must not take
            // away the pad's pause.
            lost = *edge == '-';
            (lost ? window->eventDeactivated : window->eventActivated).raise();
            EXPECT_EQ(d->pauseCount, lost ? 2 : 1) << sequence;
        }
        // Only "+-" ends without focus; it is given back so that the next sequence starts from the
        // pad's pause alone.
        if (lost) {
            window->eventActivated.raise();
        }
        // A full second passes, enough for a clock that had slipped out of its pause to show.
        steps(60);
        EXPECT_EQ(d->pauseCount, 1) << sequence;
        EXPECT_TRUE(globalPause) << sequence;
        EXPECT_FLOAT_EQ(d->dayTimer->elapsed, 0.0f) << sequence;
        EXPECT_TRUE(isVisible(d->introPad)) << sequence;
        EXPECT_FALSE(isVisible(d->subMenu)) << sequence;
    }
    // With the focus events balanced, OK must bring the count to 0; a pause left over from the
    // loop would keep the shop closed.
    clickButton(d->introPad, "pad.ok");
    steps(200); // the opening banner
    EXPECT_EQ(d->pauseCount, 0);
    const float before = d->dayTimer->elapsed;
    steps(30);
    // 30 steps are half a second, so the clock runs at its normal rate after all the events.
    EXPECT_NEAR(d->dayTimer->elapsed - before, 0.5f, 0.02f);
}

// OK marks the day as started at once, but the pause is lifted only when the banner has gone. The
// clock therefore loses no time to the opening.
TEST_F(DayTest, OkOnTheIntroPadPlaysTheOpeningBannerThenOpensTheShop) {
    stage = makeStage();
    COPlayStagePrivate* d = buildDay();
    clickButton(d->introPad, "pad.ok");
    EXPECT_TRUE(d->dayStarted);
    EXPECT_FALSE(isVisible(d->introPad));
    KZEntity* banner = childOfType("openDepartmentAnnouncement");
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->zOrder(), 900);
    EXPECT_TRUE(globalPause) << "still paused while the banner slides";
    // The short slide: 1 s in, 1 s still, 1 s out.
    steps(60);
    ASSERT_NE(childOfType("openDepartmentAnnouncement"), nullptr);
    // After 60 steps the slide in is just over and the banner rests around x = 640; the tolerance
    // allows for a frame more or less.
    EXPECT_NEAR(banner->getChildAt(0)->getComponent<CO2DNode>()->getPos().x, 640.0f, 15.0f);
    // 190 steps in all, ten more than the banner's three seconds.
    steps(130);
    EXPECT_EQ(childOfType("openDepartmentAnnouncement"), nullptr);
    EXPECT_EQ(d->pauseCount, 0);
    EXPECT_FALSE(globalPause);
    // The clock runs now.
    const float before = d->dayTimer->elapsed;
    steps(30);
    EXPECT_NEAR(d->dayTimer->elapsed - before, 0.5f, 0.02f);
}

TEST_F(DayTest, TheMagicalBoxGivesTwoHintsUpToTheLimit) {
    const struct {
        // The limit is 12 hints: from 10 both fit, from 11 only one does, and at 12 none is given
        // and no pop-up appears.
        int before, after;
        const char* shown; // "" when no pop-up
    } cases[] = {{10, 12, "+2"}, {11, 12, "+1"}, {12, 12, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        MRK3Save::setHint(c.before);
        MRK3Save::setMallFlag("magicalBox", true);
        stage = makeStage();
        KZEntity* box = addItem("magicalBox", ITEM_MAGICAL_BOX, "magicalBox");
        // Place and width decide where the pop-up stands: 100 + 40 / 2 = 120, the middle of the
        // box.
        box->getComponent<CO2DNode>()->setPos(100, 200);
        box->getComponent<CO2DNode>()->setWidth(40);
        box->getComponent<CO2DNode>()->setHeight(40);
        // Entered by hand, as the box is put on the floor directly and not through a station's
        // registration.
        stage->priv()->magicalBoxStation = box;
        COPlayStagePrivate* d = buildDay();
        // Calls the handler of the pad's OK button directly; null stands in for the button.
        stage->onIntroOk(nullptr);
        EXPECT_EQ(MRK3Save::getHint(), c.after);
        KZEntity* popUp = childOfType("hintAnnouncement");
        if (*c.shown) {
            ASSERT_NE(popUp, nullptr);
            EXPECT_EQ(shownText(popUp), c.shown);
            EXPECT_FLOAT_EQ(popUp->getComponent<CO2DNode>()->getPos().x, 120.0f);
            steps(70);
            EXPECT_EQ(childOfType("hintAnnouncement"), nullptr) << "gone after its rise";
        } else {
            EXPECT_EQ(popUp, nullptr);
        }
        // Keeps the count from before the gift, so hints from the box are not mistaken for hints
        // held at the start.
        EXPECT_EQ(d->hintsAtStart, c.before);
        stageEntity->removeFromParent();
        steps(1);
    }
}

TEST_F(DayTest, TheRestockStationsItemIsPassedOn) {
    stage = makeStage();
    // A listener has to derive from KZEventListener to be connected; this one records each entity
    // it is given.
    struct Heard : KZEventListener {
        void on(KZEntity* item) { items.push_back(item); }
        std::vector<KZEntity*> items;
    } heard;
    stage->eventRestockStationItem.connect(&heard, &Heard::on);
    stage->forwardRestockStationItem(stageEntity);
    // Comparing the whole list checks both the entity and that the event was raised exactly once.
    // The stage's own entity serves as the item.
    EXPECT_EQ(heard.items, std::vector<KZEntity*>{stageEntity});
}

// Only the row for the current play, the second, takes effect. The row for play 3 must leave the
// mall's flag alone.
TEST_F(DayTest, TodaysStationUnlockIsKeptForTheMall) {
    writeAsset("floor/stationUnlock.xml", play::table({{"id", "world", "numPlay", "station"},
                                                       {"a", "1", "2", "giftStation"},
                                                       {"b", "1", "3", "dyeStation"}}));
    stage = makeStage();
    COPlayStagePrivate* d = buildDay();
    EXPECT_EQ(d->unlockedStation, "giftStation");
    EXPECT_TRUE(MRK3Save::getMallFlag("giftStation"));
    EXPECT_FALSE(MRK3Save::getMallFlag("dyeStation"));
}

// A station cell that is not one word (a line break typed in the spreadsheet cell) never
// reaches a save key: its row is left out with one line naming the file, the day runs, and the
// save reads back with every count it had.
TEST_F(DayTest, AStationNameThatIsNotOneWordLeavesItsRowOut) {
    // The second cell contains a complete save entry. Written into a key as it stands, it would
    // set the play count of mall 1 to 0, which the check after the loop would notice.
    const char* const cells[] = {"giftStation\n", "giftStation\ndebug.user.numPlay_1=0;\nx",
                                 "gift station", "gift=1;", ""};
    for (const char* cell : cells) {
        SCOPED_TRACE(cell);
        resetGlobals();
        // Puts the usual tables back after the reset; the damaged table is then written over one
        // of them.
        writeTables();
        writeAsset("floor/stationUnlock.xml", play::table({{"id", "world", "numPlay", "station"},
                                                           {"a", "1", "2", cell},
                                                           {"b", "1", "3", "dyeStation"}}));
        captureLog();
        stage = makeStage();
        COPlayStagePrivate* d = buildDay();
        const std::string log = capturedLog();
        // Rows are counted with the heading as row 1, so the damaged row is number 2; its id "a"
        // is named as well.
        EXPECT_EQ(countOf(log, "/assets/floor/stationUnlock.xml, row 2 (\"a\"), column "
                               "\"station\""),
                  1)
            << log;
        // The file is mentioned once in the whole log, so the good row below the damaged one is
        // not complained about.
        EXPECT_EQ(countOf(log, "stationUnlock.xml"), 1) << log;
        EXPECT_EQ(d->unlockedStation, "");
        // Indexed by world, then by play.
        EXPECT_EQ(g_playStageStatic->stationUnlock[1][3], "dyeStation") << "other rows stay";
        // Goes through all keys of the user's set, since a broken name could have entered under
        // any of the station settings.
        for (const std::string& key : PLProfileSystem::instance()->getUserSet()->getKeyOrder()) {
            EXPECT_EQ(key.find_first_of("\n\r= "), std::string::npos) << key;
        }
        stage->owner()->removeFromParent();
        steps(1);
    }
    // Saving, dropping the instance and switching to the user again makes the next read come from
    // the stored save and not from memory.
    PLProfileSystem::instance()->save();
    PLProfileSystem::destroy();
    ASSERT_TRUE(PLProfileSystem::instance()->switchUser("Tester"));
    EXPECT_EQ(MRK3Save::getNumPlay(1), 2);
}

// A station unlocked before any level of it was saved gets its first level and its staff
// theirs, so that it stands on the floor that day; a level already saved is kept. Any station
// of the floor may be unlocked, one the game has never heard of too; one the floor lacks is
// unlocked for the mall all the same, and stands on a floor that has it the next day.
TEST_F(DayTest, AStationUnlockedWithoutALevelGetsItsFirst) {
    writeAsset("floor/stationUnlock.xml", play::table({{"id", "world", "numPlay", "station"},
                                                       {"a", "1", "1", "ribbon"},
                                                       {"b", "1", "2", "treat"},
                                                       {"c", "1", "3", "bowStation"},
                                                       {"d", "1", "4", "treat"}}));
    // The cases cover a station without a saved level, one whose saved level must survive, a name
    // found nowhere else in these tests, and one that is missing from the floor.
    const struct {
        int play;
        const char* station;
        bool onFloor;
        // -1 stands for no saved level.
        int savedSlot;
        int slot, speed; // after the day's build
    } cases[] = {{1, "ribbon", true, -1, 1, 1},
                 {2, "treat", true, 2, 2, 3},
                 {3, "bowStation", true, -1, 1, 1},
                 {4, "treat", false, -1, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.station);
        MRK3Save::setNumPlay(c.play);
        MRK3Save::setStationUpgrade(c.station, "Slot", c.savedSlot);
        // Speed 3 differs from the first level, so a build that overwrote saved upgrades would
        // show up as 1.
        MRK3Save::setStationUpgrade(c.station, "Speed", c.savedSlot == -1 ? -1 : 3);
        captureLog();
        stage = makeStage();
        if (c.onFloor) {
            stage->registerStation(1, addItem("mall1_dept1_noClick_stand", 19, c.station));
        }
        COPlayStagePrivate* d = buildDay();
        EXPECT_EQ(unexpectedErrors(capturedLog()), "");
        EXPECT_EQ(d->unlockedStation, c.station);
        // The flag is set for the mall even in the case where the floor has no such station.
        EXPECT_TRUE(MRK3Save::getMallFlag(c.station));
        EXPECT_EQ(MRK3Save::getStationUpgrade(c.station, "Slot"), c.slot);
        EXPECT_EQ(MRK3Save::getStationUpgrade(c.station, "Speed"), c.speed);
        stageEntity->removeFromParent();
        steps(1);
        if (!c.onFloor) {
            // The next day on a floor that has it.
            MRK3Save::setNumPlay(c.play + 1);
            stage = makeStage();
            stage->registerStation(1, addItem("mall1_dept1_noClick_stand", 19, c.station));
            COPlayStagePrivate* next = buildDay();
            // Nothing is unlocked at play 5, so the station stands only because the day before
            // saved its first level. Without one, the build would have removed it.
            EXPECT_EQ(next->stations[c.station].count(1), 1u) << "its first level stands";
            stageEntity->removeFromParent();
            steps(1);
        }
    }
}

TEST_F(DayTest, AnAssemblyStationIntroducesItselfOnceTheFeatureIsOpen) {
    const struct {
        // How often this floor has been played, counted apart from the mall's plays.
        int plays;
        // Whether the save already notes the introduction as seen. The case with three plays and
        // no note shows that it is still given later than the second day.
        bool shownBefore;
        const char* intro;
    } cases[] = {// The floor's first day teaches the basics; from its second its customers ask
                 // for what the station makes.
                 {0, false, ""},
                 {1, false, "cakeStand"},
                 {3, false, "cakeStand"},
                 {3, true, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plays);
        MRK3Save::setNumPlayOf("Rio_Fruit", c.plays);
        MRK3Save::setMallFlag("cakeStand", true);
        // A saved level is needed as well, or the build would take the station off the floor
        // before it could introduce itself.
        MRK3Save::setStationUpgrade("cakeStand", "Slot", 1);
        MRK3Save::setAssemblyShown("Rio_Fruit", "cakeStand", c.shownBefore);
        stage = makeStage();
        // Kind 17 makes it an assembly station; the name has to match the flag and the level set
        // above.
        stage->registerStation(1, addItem("mall1_dept1_noClick_stand", 17, "cakeStand"));
        COPlayStagePrivate* d = buildDay();
        EXPECT_EQ(d->assemblyIntroName, c.intro);
        // The mark is set together with the name, and stays clear when there is nothing to
        // introduce.
        EXPECT_EQ(d->assemblyIntroShown, *c.intro != '\0');
        stageEntity->removeFromParent();
        steps(1);
    }
}

// The stage type's name ends in "_tutorial_1", and the build shows the level tutorial from the
// script written below. OK then starts the day at once, with no banner to wait for.
TEST_F(DayTest, ATutorialDayStartsWithoutTheOpeningBanner) {
    writeType("Rio_Fruit_tutorial_1", "{\"COPlayStage\": {}, \"COTimer\": {\"interval\": 100}}");
    writeType("tutorial", "{\"CO2DNode\": {}, \"COTutorial\": {}}");
    writeType("tutorialBlocker", "{\"CO2DNode\": {}, \"CO2DAnim\": {}, \"COMouse\": {}}");
    writeType("tutorialSkip", "{\"CO2DNode\": {}, \"COMouse\": {}, \"CO2DButton\": {}}");
    writeType("plainTutorialBalloon", "{\"CO2DNode\": {}, \"CO2DRenderable\": {}}");
    // A single step that is completed by a click is enough for the tutorial to have something to
    // run.
    writeAsset("entityTypes/tutorial/tutorial1_Rio_Fruit.kzc",
               "step.1.type=click;\nstep.1.size=plain;\nstep.1.successType=click;\n");
    stage = makeStage("Rio_Fruit_tutorial_1");
    COPlayStagePrivate* d = buildDay();
    EXPECT_TRUE(d->levelTutorialShown);
    clickButton(d->introPad, "pad.ok");
    EXPECT_TRUE(d->dayStarted);
    EXPECT_FALSE(isVisible(d->introPad));
    EXPECT_EQ(childOfType("openDepartmentAnnouncement"), nullptr);
}
