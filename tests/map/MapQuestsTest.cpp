// The map's quest list: which step pads show, when the mall counts as finished, the progress
// texts, the completion animation once per quest, overlapping animations, the list of a mall
// left behind and quests whose places are missing.
#include "QuestTestSupport.h"

#include <cmath>

namespace {

using MapQuestsTest = QuestTest;

TEST_F(MapQuestsTest, StepsShowOnceTheStepsBeforeThemAreDone) {
    const std::set<std::string> all = {"Rio_Fruit", "Rio_Sport", "Rio_Fashion"};
    const std::set<std::string> fruitOnly = {"Rio_Fruit"};
    const struct {
        const char* what;
        std::vector<QuestRow> rows;
        std::set<std::string> bought, medals;
        std::vector<bool> padsShown; // pad1, pad2, pad3
        std::vector<bool> marksUp;
        bool allQuestsDone;
    } cases[] = {
        {"steps 1, 1, 2, 3; the first quest and step 2 not done",
         {{"buyAllDept", 1, "quest.buyAllDept"},
          {"goalAllDept", 1, "quest.goalAllDept"},
          {"goalAllDept", 2, "quest.goalAllDept"},
          {"buyMall", 3, "quest.buyMall"}},
         fruitOnly,
         {},
         {true, false, false},
         {false, false, false, false},
         false},
        {"steps 1, 2, 3; step 1 not done, step 2 done",
         {{"buyAllDept", 1, "quest.buyAllDept"},
          {"goalAllDept", 2, "quest.goalAllDept"},
          {"buyMall", 3, "quest.buyMall"}},
         fruitOnly,
         all,
         {true, false, true},
         {false, true, false},
         false},
        {"every quest before the last step done",
         {{"buyAllDept", 1, "quest.buyAllDept"},
          {"goalAllDept", 2, "quest.goalAllDept"},
          {"buyMall", 3, "quest.buyMall"}},
         all,
         all,
         {true, true, true},
         {true, true, false},
         true},
        {"a quest of an unknown kind is never done",
         {{"buyAllDept", 1, "quest.buyAllDept"},
          {"collectHearts", 1, "quest.buyAllDept"},
          {"buyMall", 2, "quest.buyMall"}},
         all,
         all,
         {true, false},
         {true, false, false},
         false},
    };
    // One list type with the places of every case: places no row uses do no harm.
    writeQuestPlaces({{1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}});
    startWithPlayer(8, 40);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeQuests(c.rows);
        setMall1(c.bought, c.medals);
        COMap* map = openMap();
        ASSERT_NE(map, nullptr);
        COMapPrivate* d = state(map);
        ASSERT_NE(d->questListPad, nullptr);
        EXPECT_EQ(d->questListPad->entityTypeName(), "Rio_mapQuestList");
        for (size_t s = 0; s < c.padsShown.size(); ++s) {
            EXPECT_EQ(shown(d->questListPad->getByKey("pad" + std::to_string(s + 1))),
                      c.padsShown[s])
                << "pad" << s + 1;
        }
        for (size_t i = 0; i < c.rows.size(); ++i) {
            KZEntity* m = mark(map, c.rows[i].step, int(i));
            EXPECT_EQ(markUp(m), c.marksUp[i]) << "mark" << i;
            EXPECT_EQ(spinning(m), c.marksUp[i]) << "mark" << i << " flies in once";
            // The key guards the animation of every quest done, shown or hidden.
            EXPECT_EQ(MRK3Save::isQuestDone(int(i)), c.marksUp[i]) << "key " << i;
        }
        EXPECT_EQ(d->allQuestsDone, c.allQuestsDone);
        // Everything bought, the list allowing it and the stars enough: the next mall opens
        // once the marks have flown in.
        run(3.0);
        EXPECT_EQ(buttonOf(d->buyMallButton)->enabled, c.allQuestsDone && d->allDepartmentsBought);
        clearRoot();
    }
}

TEST_F(MapQuestsTest, ProgressCountsBoughtAndMedalledDepartmentsAndThePriceIsFormatted) {
    startInMall1({"Rio_Fruit", "Rio_Sport"}, {"Rio_Fruit"}, 0);
    COMap* map = openMap();
    ASSERT_NE(map, nullptr);
    KZEntity* pad = state(map)->questListPad;
    EXPECT_EQ(textOf(pad->getByKey("pad1.text0")), stringOf("quest.buyAllDept"));
    EXPECT_EQ(textOf(pad->getByKey("pad1.progress0")), "(2/3)");
    EXPECT_EQ(textOf(pad->getByKey("pad2.progress1")), "(1/3)");
    EXPECT_EQ(textOf(pad->getByKey("pad3.text2")), "Open the next mall with 10 stars");
    EXPECT_EQ(textOf(pad->getByKey("pad3.progress2")), "") << "opening a mall has no progress";
    EXPECT_EQ(state(map)->questEntry, pad->getByKey("pad3.mark2"));

    // A mall of four departments with three bought.
    COMapPrivate* d = state(map);
    d->departments.resize(4);
    for (size_t i = 0; i < d->departments.size(); ++i) {
        d->departments[i].state = i < 3 ? DepartmentEntry::BOUGHT : DepartmentEntry::NOT_BOUGHT;
    }
    // A tutorial raised above the map stays above the rebuilt list.
    KZEntity* raised = stageOf(map)->appendNewChild("");
    raised->changeZOrder(1000, false);
    const int place = stageOf(map)->getChildIndex(pad);
    map->showQuests();
    EXPECT_EQ(textOf(state(map)->questListPad->getByKey("pad1.progress0")), "(3/4)");
    EXPECT_EQ(stageOf(map)->getChildIndex(state(map)->questListPad), place);
    EXPECT_GT(stageOf(map)->getChildIndex(raised), place);
}

TEST_F(MapQuestsTest, ADataFormatThatDoesNotFitThePriceShowsUnformatted) {
    // "mall.description.2" asks for a text where the price is a number.
    writeQuests({{"buyAllDept", 1, "quest.buyAllDept"},
                 {"goalAllDept", 2, "quest.goalAllDept"},
                 {"buyMall", 3, "mall.description.2"}});
    startInMall1({"Rio_Fruit"}, {}, 0);
    LogCapture log;
    COMap* map = openMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(textOf(state(map)->questListPad->getByKey("pad3.text2")),
              stringOf("mall.description.2"));
    EXPECT_GE(log.count("[error]"), 1);
}

TEST_F(MapQuestsTest, AQuestDoneAnimatesOnceAndHoldsTheButtonsUntilItsBurstEnds) {
    startInMall1({"Rio_Fruit", "Rio_Sport", "Rio_Fashion"}, {}, 0);
    COMap* map = openMap();
    ASSERT_NE(map, nullptr);
    KZEntity* done = mark(map, 1, 0);
    EXPECT_TRUE(shown(done));
    EXPECT_TRUE(spinning(done));
    EXPECT_FALSE(spinning(mark(map, 2, 1)));
    EXPECT_EQ(state(map)->questEntryAnimated, done);
    EXPECT_TRUE(MRK3Save::isQuestDone(0));
    EXPECT_FALSE(MRK3Save::isQuestDone(1));
    EXPECT_FALSE(buttonsInPlay(map));
    EXPECT_FALSE(buttonOf(stageOf(map)->getByKey("Rio_Fruit"))->enabled);
    // Flown in: big and clear at first, then its own size, turned whole.
    run(0.3);
    EXPECT_GT(done->getComponent<CO2DNode>()->getScaling(), 1.5f);
    run(0.6);
    EXPECT_FLOAT_EQ(done->getComponent<CO2DNode>()->getScaling(), 1.0f);
    EXPECT_NEAR(std::fmod(done->getComponent<CO2DNode>()->getRotation(), 360.0f), 0.0f, 0.01f);
    ASSERT_EQ(bursts(map).size(), 1u);
    EXPECT_FALSE(buttonsInPlay(map)) << "held until the burst ends";
    run(2.5);
    EXPECT_TRUE(bursts(map).empty());
    EXPECT_TRUE(buttonsInPlay(map));
    EXPECT_TRUE(buttonOf(stageOf(map)->getByKey("Rio_Fruit"))->enabled);

    // The next visit shows the mark without flying it in.
    clearRoot();
    map = openMap();
    EXPECT_TRUE(shown(mark(map, 1, 0)));
    EXPECT_FALSE(spinning(mark(map, 1, 0)));
    EXPECT_EQ(state(map)->questAnimations, 0);
    EXPECT_TRUE(buttonsInPlay(map));
}

TEST_F(MapQuestsTest, TwoQuestsDoneAtOnceBurstAtTheirOwnMarksAndFreeTheButtonsAfterTheLast) {
    startWithMall1Finished(10);
    COMap* map = openMap();
    ASSERT_NE(map, nullptr);
    COMapPrivate* d = state(map);
    KZEntity* first = mark(map, 1, 0);
    KZEntity* second = mark(map, 2, 1);
    EXPECT_TRUE(spinning(first));
    EXPECT_TRUE(spinning(second));
    EXPECT_EQ(d->questEntryAnimated, second) << "the later mark";
    EXPECT_EQ(d->questAnimations, 2);
    // The next mall may open, but not while the marks fly in.
    EXPECT_FALSE(buttonOf(d->buyMallButton)->enabled);

    // The second mark starts later, so its burst ends after the first's.
    first->getComponent<COAnimate>()->setElapsed(0.5f);
    run(0.4);
    std::vector<KZEntity*> found = bursts(map);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(placeOf(found[0]).x, placeOf(first).x, 0.5f);
    EXPECT_NEAR(placeOf(found[0]).y, placeOf(first).y, 0.5f);
    run(0.5);
    found = bursts(map);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NEAR(placeOf(found[1]).x, placeOf(second).x, 0.5f);
    EXPECT_NEAR(placeOf(found[1]).y, placeOf(second).y, 0.5f);
    EXPECT_GT(std::abs(placeOf(found[1]).y - placeOf(found[0]).y), 20.0f);

    // Run until the first burst ends: the buttons stay held for the second.
    int frames = 0;
    while (bursts(map).size() == 2 && frames++ < 600) {
        frame(1.0 / 60.0);
    }
    ASSERT_EQ(bursts(map).size(), 1u);
    EXPECT_EQ(d->questAnimations, 1);
    EXPECT_FALSE(buttonsInPlay(map));
    EXPECT_FALSE(buttonOf(d->buyMallButton)->enabled);
    run(3.0);
    EXPECT_TRUE(bursts(map).empty());
    EXPECT_EQ(d->questAnimations, 0);
    EXPECT_TRUE(buttonsInPlay(map));
    EXPECT_TRUE(buttonOf(d->buyMallButton)->enabled) << "the flag the refresh gave it";
}

TEST_F(MapQuestsTest, AMallLeftBehindShowsTheCompletedList) {
    startWithMall1Finished(0);
    MRK3Save::setReachedMall(2);
    COMap* map = openMap();
    ASSERT_NE(map, nullptr);
    ASSERT_NE(state(map)->questListPad, nullptr);
    EXPECT_EQ(state(map)->questListPad->entityTypeName(), "mapCompletedQuestList");
    EXPECT_EQ(state(map)->questListPad->getByKey("pad1"), nullptr);
    EXPECT_FALSE(state(map)->allQuestsDone);
    EXPECT_EQ(state(map)->questAnimations, 0);
    EXPECT_FALSE(MRK3Save::isQuestDone(0)) << "the old mall's list is not walked";
    // One list, however often the map refreshes.
    map->refreshMap();
    int lists = 0;
    for (int i = 0; i < stageOf(map)->getNumChildren(); ++i) {
        lists += stageOf(map)->getChildAt(i)->entityTypeName() == "mapCompletedQuestList";
    }
    EXPECT_EQ(lists, 1);
}

TEST_F(MapQuestsTest, AQuestWithoutItsMarkIsCountedButShowsNothing) {
    const std::vector<QuestRow> rows = {{"buyAllDept", 1, "quest.buyAllDept"},
                                        {"goalAllDept", 2, "quest.goalAllDept"},
                                        {"buyMall", 3, "quest.buyMall"}};
    writeQuests(rows);
    writeQuestList(rows, "pad1.mark0");
    startInMall1({"Rio_Fruit", "Rio_Sport", "Rio_Fashion"}, {}, 0);
    LogCapture log;
    COMap* map = openMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(log.count("\"pad1.mark0\""), 1);
    KZEntity* pad = state(map)->questListPad;
    EXPECT_EQ(textOf(pad->getByKey("pad1.text0")), "") << "nothing shown";
    EXPECT_EQ(textOf(pad->getByKey("pad1.progress0")), "");
    EXPECT_TRUE(MRK3Save::isQuestDone(0)) << "still counted";
    EXPECT_EQ(state(map)->questAnimations, 0);
    EXPECT_TRUE(buttonsInPlay(map));
    EXPECT_TRUE(shown(pad->getByKey("pad2"))) << "its step counts as done";
    EXPECT_EQ(textOf(pad->getByKey("pad2.progress1")), "(0/3)");
}

// A quest row whose step cannot place it is left out with one line naming the table, not one
// for each place on the list that a guessed step would miss.
TEST_F(MapQuestsTest, AQuestRowWithoutAUsableStepIsLeftOutWithOneLineNamingTheTable) {
    writeQuestPlaces({{1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}});
    startWithPlayer(8, 40);
    for (const char* step : {"two", "0", "2.5", "-1"}) {
        SCOPED_TRACE(step);
        std::string xml = "<?xml version=\"1.0\"?><Workbook><Worksheet><Table>"
                          "<Row><Cell><Data>quest</Data></Cell><Cell><Data>type</Data></Cell>"
                          "<Cell><Data>step</Data></Cell><Cell><Data>text</Data></Cell></Row>";
        const std::vector<std::pair<std::string, std::string>> rows = {
            {"buyAllDept", "1"}, {"goalAllDept", step}, {"buyMall", "2"}};
        for (size_t i = 0; i < rows.size(); ++i) {
            xml += "<Row><Cell><Data>q" + std::to_string(i) + "</Data></Cell><Cell><Data>" +
                   rows[i].first + "</Data></Cell><Cell><Data>" + rows[i].second +
                   "</Data></Cell><Cell><Data>quest." + rows[i].first + "</Data></Cell></Row>";
        }
        // A changed file is judged afresh.
        writeAsset("floor/Rio_Quest.xml", xml + "</Table></Worksheet></Workbook>");
        KZFileSystem::instance()->onFileChanged("/assets/floor/Rio_Quest.xml", false);
        setMall1({"Rio_Fruit"}, {});
        LogCapture log;
        COMap* map = openMap();
        ASSERT_NE(map, nullptr);
        ASSERT_NE(state(map)->questListPad, nullptr);
        EXPECT_EQ(log.count("/assets/floor/Rio_Quest.xml: quest row 2 has no type, text or step"),
                  1)
            << log.text();
        EXPECT_EQ(log.count("no child keyed"), 0) << log.text();
        EXPECT_TRUE(shown(state(map)->questListPad->getByKey("pad1")));
        clearRoot();
    }
}

} // namespace
