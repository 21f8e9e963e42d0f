// The shop day's tables: the static tables read once, the stage's own row and goods, the combo
// constant's fall-backs and the add-on chances.
#include "PlayTestSupport.h"

#include "core/KZMath.h"

using play::PlayStageTest;
using play::table;

TEST_F(PlayStageTest, TheFirstStageReadsTheStaticTablesOnce) {
    COPlayStage* stage = makeStage();
    ASSERT_TRUE(stage);
    ASSERT_TRUE(g_playStageStatic);
    COPlayStagePrivateStatic* tables = g_playStageStatic;
    const CustomerData& girl = tables->customerData.at("girl");
    EXPECT_EQ(girl.speciality, "normal");
    EXPECT_EQ(girl.maxHeart, 5);
    EXPECT_FLOAT_EQ(girl.decreaseRate, 4.5f);
    EXPECT_EQ(girl.goodsPoint, 6);
    EXPECT_FLOAT_EQ(girl.y, 4.0f);
    EXPECT_TRUE(girl.available);
    EXPECT_FALSE(tables->customerData.at("richMan").available);
    // A row without a cell for a customer gives that customer nothing.
    EXPECT_EQ(tables->customerAvailability.at("Rio_Fruit").at("girl"), 4);
    EXPECT_EQ(tables->customerAvailability.at("Rio_Fruit")["grandma"], 0);
    EXPECT_EQ(tables->customerAvailability.at("Rio_Fruit").at("richMan"), 1);
    EXPECT_EQ(tables->reward.at(1), 3);
    EXPECT_EQ(tables->reward.at(3), 8);
    EXPECT_EQ(tables->customerUnlock.at(1).at(3), "richMan");
    EXPECT_FLOAT_EQ(tables->numPlayTargets.at(1).at(1).timer, 90.0f);
    EXPECT_EQ(tables->numPlayTargets.at(1).at(1).master, 9);
    EXPECT_FLOAT_EQ(tables->fastServeBonus.at(5), 2.5f);
    EXPECT_FLOAT_EQ(tables->assemblyItemRate, 12.5f);
    EXPECT_FLOAT_EQ(tables->item3x3Rate, 4.0f);
    EXPECT_FLOAT_EQ(tables->dyeItemRate, 7.0f);
    // Missing tables leave their maps empty.
    EXPECT_TRUE(tables->npcMultiplier.empty());
    EXPECT_TRUE(tables->price3x3.empty());

    // A second stage keeps the same tables.
    KZEntityPtr first = stageEntity->removeFromParent();
    first = nullptr;
    makeStage();
    EXPECT_EQ(g_playStageStatic, tables);
}

TEST_F(PlayStageTest, TheStageReadsItsRowAndItsGoods) {
    COPlayStage* stage = makeStage();
    COPlayStagePrivate* d = stage->priv();
    EXPECT_EQ(d->stageName, "Rio_Fruit");
    EXPECT_EQ(d->goal, 10);
    EXPECT_EQ(d->expert, 20);
    EXPECT_EQ(d->master, 40);
    EXPECT_EQ(d->goodsPoint, 30);
    EXPECT_EQ(d->baseGoodsPoint, 30);
    EXPECT_EQ(d->worldName, "Rio");
    EXPECT_EQ(d->backgroundName, "bgTest");
    EXPECT_EQ(d->background->getResourceName(), "bgTest");
    ASSERT_TRUE(d->hasItemsTable);
    EXPECT_EQ(d->itemInfo.at("apple").at("red").price, 4);
    EXPECT_TRUE(d->itemInfo.at("apple").at("red").banOnDetective);
    EXPECT_FALSE(d->itemInfo.at("apple").at("green").banOnDetective);
    // No "banOnNegative" column: false without a word in the log.
    EXPECT_FALSE(d->itemInfo.at("apple").at("red").banOnNegative);
    EXPECT_FLOAT_EQ(d->labelEntries.at("apple").at("green").labelX, 30.0f);
    EXPECT_FLOAT_EQ(d->labelEntries.at("apple").at("green").labelY, 40.0f);
    EXPECT_EQ(d->labelEntries.at("apple").at("green").label, nullptr);
}

// A bought tile is laid on the department's own picture, never the mall's plan of that tile.
TEST_F(PlayStageTest, AnUpgradedFloorShowsTheDepartmentsPictureWithTheTile) {
    MRK3Save::setCurrentBg(3);
    EXPECT_EQ(makeStage()->priv()->backgroundName, "bgTest_Upgraded03");
}

TEST_F(PlayStageTest, AStageWithoutARowHasNoTargetsAndSaysSo) {
    writeType("Rio_Nowhere", "{\"COPlayStage\": {}}");
    captureLog();
    COPlayStagePrivate* d = makeStage("Rio_Nowhere")->priv();
    const std::string log = capturedLog();
    EXPECT_NE(log.find("\"Rio_Nowhere\" has no row in stageDB.xml"), std::string::npos) << log;
    EXPECT_EQ(d->goal + d->expert + d->master + d->goodsPoint, 0);
    EXPECT_EQ(d->backgroundName, "");
    EXPECT_FALSE(d->hasItemsTable);
    EXPECT_TRUE(d->itemInfo.empty());
    EXPECT_TRUE(d->labelEntries.empty());
}

TEST_F(PlayStageTest, TheComboConstantFallsBackOnTheLastEntry) {
    makeStage();
    const struct {
        int mall;
        int play;
        float expected;
    } cases[] = {{1, 2, 0.75f}, {1, 1, 0.5f}, {1, 5, 2.0f}, {3, 1, 2.0f}, {2, 1, 2.0f}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(getComboConst(c.mall, c.play), c.expected) << c.mall << "," << c.play;
    }
    g_playStageStatic->comboConst.clear();
    captureLog();
    EXPECT_FLOAT_EQ(getComboConst(1, 1), 1.0f);
    EXPECT_NE(capturedLog().find("combo table is empty"), std::string::npos);
}

TEST_F(PlayStageTest, TheWindowClosingTakesTheTablesWithIt) {
    openWindow(true);
    makeStage();
    ASSERT_TRUE(g_playStageStatic);
    PLWindow::destroy();
    EXPECT_EQ(g_playStageStatic, nullptr);
}

TEST_F(PlayStageTest, AnAddOnRollMovesItsChance) {
    AdditionInfo info;
    info.name = "ribbon";
    info.stepDownRandom = 8;
    info.stepUpRandom = 5;
    // Finds seeds whose first draw gives r; the draw is |v mod 100| + 1.
    auto seedFor = [](int r) {
        for (int seed = 1;; ++seed) {
            MersenneTwister probe;
            probe.seed(seed);
            const int32_t v = static_cast<int32_t>(probe.next());
            if (std::abs(v % 100) + 1 == r) {
                return seed;
            }
        }
    };
    const struct {
        int r;
        float factor;
        const char* chosen;
        int random;
    } cases[] = {
        {12, 1.0f, "ribbon", 22}, {30, 1.0f, "", 35}, {12, 0.8f, "ribbon", 20}, {30, 0.8f, "", 34}};
    for (const auto& c : cases) {
        info.random = 30;
        info.timesChosen = 0;
        g_additionStepFactor = c.factor;
        gRandomGenerator.seed(seedFor(c.r));
        EXPECT_EQ(info.roll(), c.chosen) << c.r << " " << c.factor;
        EXPECT_EQ(info.random, c.random) << c.r << " " << c.factor;
        EXPECT_EQ(info.timesChosen, c.chosen[0] ? 1 : 0);
    }
}

TEST_F(PlayStageTest, AddOnsAreRolledInNameOrderFewestChosenFirst) {
    AdditionList* list = AdditionList::instance();
    ASSERT_EQ(list->entries().size(), 2u);
    EXPECT_FLOAT_EQ(list->getPrice("bow"), 4.0f);
    EXPECT_FLOAT_EQ(list->getTimer("ribbon"), 2.0f);
    EXPECT_FLOAT_EQ(list->getPrice("nothing"), 0.0f);
    EXPECT_EQ(list->entries().size(), 2u);
    AdditionInfo& bow = list->entries().at("bow");
    AdditionInfo& ribbon = list->entries().at("ribbon");
    // Certain choices: the first rolled is taken.
    bow.random = ribbon.random = 101;
    gRandomGenerator.seed(4357);
    EXPECT_EQ(list->pickAddition(), "bow");
    bow.random = ribbon.random = 101;
    EXPECT_EQ(list->pickAddition(), "ribbon");
    // Never chosen: every chance climbs.
    bow.random = ribbon.random = 1;
    EXPECT_EQ(list->pickAddition(), "");
    EXPECT_EQ(bow.random, 11);
    EXPECT_EQ(ribbon.random, 6);
    list->resetRandoms();
    EXPECT_EQ(bow.random, 50);
    EXPECT_EQ(ribbon.random, 30);
    EXPECT_EQ(bow.timesChosen, 1);
}
