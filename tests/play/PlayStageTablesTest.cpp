// The shop day's tables: the static tables read once, the stage's own row and goods, the combo
// constant's fall-backs and the add-on chances.
#include "PlayTestSupport.h"

#include "base/ScreenChanges.h"
#include "core/KZMath.h"
#include "files/KZFileSystem.h"
#include "support/LogCapture.h"

#include <functional>
#include <limits>

using play::PlayStageTest;
using play::table;

namespace {

// The customer data table's columns.
std::vector<std::string> customerDataHead() {
    // Rows written under this head must give their cells in this order, since a cell belongs to
    // the column at its position.
    return {"name",    "speciality", "maxHeart", "decreaseRate", "goodsPoint", "shadowX",
            "shadowY", "x",          "y",        "available"};
}

} // namespace

TEST_F(PlayStageTest, TheFirstStageReadsTheStaticTablesOnce) {
    COPlayStage* stage = makeStage();
    ASSERT_TRUE(stage);
    ASSERT_TRUE(g_playStageStatic);
    // The pointer is kept so that the end of the test can tell whether the second stage went on
    // with these tables or read new ones.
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
    // The square brackets add a 0 for a customer the row does not hold, so this passes whether the
    // name is absent or stored with weight 0. A lookup with at() would throw for an absent name.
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
    // Dropping the last handle held here lets go of the first stage before the second is made. The
    // tables must not depend on the stage that read them.
    first = nullptr;
    makeStage();
    EXPECT_EQ(g_playStageStatic, tables);
}

// Two station unlocks for one play: the later row is used, and the line names both rows.
TEST_F(PlayStageTest, ASecondStationUnlockForOnePlayIsTold) {
    // Rows "a" and "c" share world 1 and play 2 and differ in their station, while "b" has a play
    // of its own and must stay out of the message.
    writeAsset("floor/stationUnlock.xml", table({{"id", "world", "numPlay", "station"},
                                                 {"a", "1", "2", "giftStation"},
                                                 {"b", "1", "3", "treat"},
                                                 {"c", "1", "2", "assemblyStation"}}));
    LogCapture log;
    ASSERT_TRUE(makeStage());
    ASSERT_TRUE(g_playStageStatic);
    EXPECT_EQ(g_playStageStatic->stationUnlock.at(1).at(2), "assemblyStation");
    EXPECT_EQ(g_playStageStatic->stationUnlock.at(1).at(3), "treat");
    // Row numbers count the head as row 1, so "a" is row 2 and "c" is row 4. The message gives
    // both, so that whoever edits the table can find the pair.
    EXPECT_EQ(log.count("/assets/floor/stationUnlock.xml, row 4 (\"c\"): world 1, numPlay 2 was "
                        "given in row 2 already; \"assemblyStation\" is used"),
              1)
        << log.text();
    // The search text is shorter here than above, so it would also catch a complaint about row
    // "b".
    EXPECT_EQ(log.count("stationUnlock.xml, row"), 1) << "one line for one repeat";
}

// A per-play row that names a department is that floor's own and comes before the mall's row;
// other floors keep the mall's row, and a play neither has leaves the day to its stage row.
TEST_F(PlayStageTest, AFloorsOwnPlayRowComesBeforeItsMallsRow) {
    // Row "a" has an empty department and serves the whole mall. Row "b" overrides it for
    // Rio_Sport on the same play, and row "c" gives Rio_Sport a play for which the mall has no
    // row.
    writeAsset("floor/numPlayDB.xml",
               table({{"id", "world", "numPlay", "department", "timer", "goal", "expert", "master"},
                      {"a", "1", "1", "", "90", "3", "6", "9"},
                      {"b", "1", "1", "Rio_Sport", "120", "4", "7", "10"},
                      {"c", "1", "2", "Rio_Sport", "130", "5", "8", "11"}}));
    ASSERT_TRUE(makeStage());
    ASSERT_TRUE(g_playStageStatic);
    // The cases cover a floor's row winning over the mall's, the mall's row as the fall-back, a
    // floor's row with no mall row behind it, another floor left with nothing on that play, and a
    // mall without rows.
    const struct {
        int mall, play;
        const char* department;
        float timer; // 0: no row
        int master;
    } cases[] = {{1, 1, "Rio_Sport", 120.0f, 10},
                 {1, 1, "Rio_Fruit", 90.0f, 9},
                 {1, 2, "Rio_Sport", 130.0f, 11},
                 {1, 2, "Rio_Fruit", 0.0f, 0},
                 {2, 1, "Rio_Sport", 0.0f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.department) + " " + std::to_string(c.mall) + "-" +
                     std::to_string(c.play));
        // The lookup answers null when neither the floor nor the mall has a row, so callers must
        // test the pointer before reading targets from it.
        const NumPlayTargets* row =
            g_playStageStatic->findPlayTargets(c.mall, c.play, c.department);
        // The 0 is the literal written in the case and never the result of a calculation, so the
        // exact comparison is reliable. The loop must go on here, since there is no row to read.
        if (c.timer == 0.0f) {
            EXPECT_EQ(row, nullptr);
            continue;
        }
        ASSERT_NE(row, nullptr);
        EXPECT_FLOAT_EQ(row->timer, c.timer);
        EXPECT_EQ(row->master, c.master);
    }
    // The mall's rows keep their place for the tables' other readers.
    EXPECT_EQ(g_playStageStatic->numPlayTargets.at(1).size(), 1u);
}

TEST_F(PlayStageTest, TheStageReadsItsRowAndItsGoods) {
    COPlayStage* stage = makeStage();
    COPlayStagePrivate* d = stage->priv();
    EXPECT_EQ(d->stageName, "Rio_Fruit");
    EXPECT_EQ(d->goal, 10);
    EXPECT_EQ(d->expert, 20);
    EXPECT_EQ(d->master, 40);
    EXPECT_EQ(d->goodsPoint, 30);
    // Right after loading, the base value and the current goods points are the same number from
    // the stage's row.
    EXPECT_EQ(d->baseGoodsPoint, 30);
    EXPECT_EQ(d->worldName, "Rio");
    EXPECT_EQ(d->backgroundName, "bgTest");
    EXPECT_EQ(d->background->getResourceName(), "bgTest");
    // The test stops here if the goods table was not read, because the at() lookups below would
    // throw on an empty map.
    ASSERT_TRUE(d->hasItemsTable);
    EXPECT_EQ(d->itemInfo.at("apple").at("red").price, 4);
    EXPECT_TRUE(d->itemInfo.at("apple").at("red").banOnDetective);
    EXPECT_FALSE(d->itemInfo.at("apple").at("green").banOnDetective);
    // No "banOnNegative" column: false without a word in the log.
    EXPECT_FALSE(d->itemInfo.at("apple").at("red").banOnNegative);
    EXPECT_FLOAT_EQ(d->labelEntries.at("apple").at("green").labelX, 30.0f);
    EXPECT_FLOAT_EQ(d->labelEntries.at("apple").at("green").labelY, 40.0f);
    // The table gives just the position of the label; the entry's label pointer is still null
    // after loading, so code using it has to allow for that.
    EXPECT_EQ(d->labelEntries.at("apple").at("green").label, nullptr);
}

// A bought tile is laid on the department's own picture, never the mall's plan of that tile; a
// saved tile the floor has no picture for is told and the nearest one the floor has is shown.
// The saved tile stays for the mall's other floors; only a damaged value is put back in range.
TEST_F(PlayStageTest, AnUpgradedFloorShowsTheDepartmentsPictureWithTheTile) {
    for (const char* tile : {"bgTest_Upgraded01", "bgTest_Upgraded02", "bgTest_Upgraded03"}) {
        writePicture(tile, 64, 48, 90, 30, 30);
        // The pictures are written while the program runs, so the file system is told about each
        // one before a stage looks for it.
        KZFileSystem::instance()->onFileChanged(std::string("/assets/") + tile + ".png", false);
    }
    // A saved 4 is a sound value without a picture: it is told once and kept, and picture 3 is
    // shown. The largest int is first cut to 999999 and then found to have no picture, which makes
    // two messages. The -2 is raised to 0, the plain picture, with one message.
    const struct {
        int saved;
        const char* background;
        int kept;
        int errors;
    } cases[] = {{3, "bgTest_Upgraded03", 3, 0},
                 {0, "bgTest", 0, 0},
                 {4, "bgTest_Upgraded03", 4, 1},
                 {std::numeric_limits<int>::max(), "bgTest_Upgraded03", 999999, 2},
                 {-2, "bgTest", 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        // The tile has to be saved before the stage is made, because the stage chooses its
        // background while it is being built.
        MRK3Save::setCurrentBg(c.saved);
        // The capture starts after the tile is set and anew for each case, so the count holds just
        // the lines caused by making the stage and reading the tile back.
        LogCapture log;
        EXPECT_EQ(makeStage()->priv()->backgroundName, c.background);
        EXPECT_EQ(MRK3Save::getCurrentBg(), c.kept);
        EXPECT_EQ(log.count("Save key currentBg_1 holds"), c.errors) << log.text();
        stageEntity->removeFromParent();
    }
}

// The floor tile and the magical box's level are the mall's, shared by all of its floors: a
// floor with fewer pictures shows its highest and leaves the saved level to the others.
TEST_F(PlayStageTest, AFloorWithFewerPicturesLeavesTheMallsLevelToTheOthers) {
    // One floor's set has three tiles and the other's a single one, and the boxes are split the
    // same way. A saved level of 3 is thus complete for one floor and too high for the other.
    for (const char* name :
         {"bgTest_Upgraded01", "bgTest_Upgraded02", "bgTest_Upgraded03", "bgSmall_Upgraded01",
          "boxBig_1", "boxBig_2", "boxBig_3", "boxSmall_1"}) {
        writePicture(name, 8, 8, 90, 30, 30);
        KZFileSystem::instance()->onFileChanged(std::string("/assets/") + name + ".png", false);
    }
    MRK3Save::setCurrentBg(3);
    MRK3Save::setStationUpgrade("magicalBox", "Slot", 3);
    // Each read for a small set comes before the read for the full set. If the small floor wrote
    // its lower level back, the next read would show 1 instead of 3.
    const struct {
        const char* floor;
        std::function<int()> shown;
        int expected;
    } reads[] = {
        {"small tiles", [] { return MRK3Save::getCurrentBgPictured("bgSmall"); }, 1},
        {"all tiles", [] { return MRK3Save::getCurrentBgPictured("bgTest"); }, 3},
        {"small box",
         [] { return MRK3Save::getStationUpgradePictured("magicalBox", "Slot", "boxSmall_"); }, 1},
        {"all boxes",
         [] { return MRK3Save::getStationUpgradePictured("magicalBox", "Slot", "boxBig_"); }, 3},
        {"small box again",
         [] { return MRK3Save::getStationUpgradePictured("magicalBox", "Slot", "boxSmall_"); }, 1},
    };
    LogCapture log;
    for (const auto& read : reads) {
        SCOPED_TRACE(read.floor);
        EXPECT_EQ(read.shown(), read.expected);
        // Both saved levels are checked after every read, not just at the end, so the trace names
        // the read that changed one of them.
        EXPECT_EQ(MRK3Save::getCurrentBg(), 3);
        EXPECT_EQ(MRK3Save::getStationUpgrade("magicalBox", "Slot"), 3);
    }
    // Each floor short of a picture is told once a run.
    EXPECT_EQ(log.count("Save key currentBg_1 holds 3"), 1) << log.text();
    // The small box was read twice, first and again at the end of the list, and still leaves one
    // line in the log.
    EXPECT_EQ(log.count("Save key magicalBoxSlot_1 holds 3"), 1) << log.text();
}

TEST_F(PlayStageTest, AStageWithoutARowHasNoTargetsAndSaysSo) {
    writeType("Rio_Nowhere", "{\"COPlayStage\": {}}");
    captureLog();
    COPlayStagePrivate* d = makeStage("Rio_Nowhere")->priv();
    // The log is taken before the values are checked, so it can be printed with the first
    // expectation and covers nothing but the making of the stage.
    const std::string log = capturedLog();
    EXPECT_NE(log.find("\"Rio_Nowhere\" has no row in stageDB.xml"), std::string::npos) << log;
    EXPECT_EQ(d->goal + d->expert + d->master + d->goodsPoint, 0);
    // Without a row there is no picture name either, and the stage still has to be made without
    // failing.
    EXPECT_EQ(d->backgroundName, "");
    EXPECT_FALSE(d->hasItemsTable);
    EXPECT_TRUE(d->itemInfo.empty());
    EXPECT_TRUE(d->labelEntries.empty());
}

TEST_F(PlayStageTest, DamagedCellsGetAnErrorLineAndASafeValue) {
    const std::vector<std::string> playHead = {"id",   "world",  "numPlay", "timer",
                                               "goal", "expert", "master"};
    const std::vector<std::string> customerHead = {
        "name",    "speciality", "maxHeart", "decreaseRate", "goodsPoint", "shadowX",
        "shadowY", "x",          "y",        "available"};
    // The check of the replaced value is a function because the tables it looks into do not exist
    // yet when this list is built; it runs after the stage of its case has read them.
    const struct {
        const char* what;
        const char* file; // below the assets
        std::vector<std::vector<std::string>> rows;
        const char* error;
        std::function<bool()> safe;
    } cases[] = {
        {"no day clock",
         "floor/numPlayDB.xml",
         {playHead, {"a", "1", "1", "0", "3", "6", "9"}},
         "numPlayDB.xml, row 2 (\"a\"), column \"timer\": \"0\" is not a number from 1 to 3600",
         [] { return g_playStageStatic->numPlayTargets[1][1].timer == 0.0f; }},
        {"negative day clock",
         "floor/numPlayDB.xml",
         {playHead, {"a", "1", "1", "-90", "3", "6", "9"}},
         "column \"timer\": \"-90\" is not",
         [] { return g_playStageStatic->numPlayTargets[1][1].timer == 0.0f; }},
        {"day clock NaN",
         "floor/numPlayDB.xml",
         {playHead, {"a", "1", "1", "NaN", "3", "6", "9"}},
         "column \"timer\": \"NaN\" is not",
         [] { return g_playStageStatic->numPlayTargets[1][1].timer == 0.0f; }},
        {"endless day clock",
         "floor/numPlayDB.xml",
         {playHead, {"a", "1", "1", "1e30", "3", "6", "9"}},
         "column \"timer\": \"1e30\" is not",
         [] { return g_playStageStatic->numPlayTargets[1][1].timer == 0.0f; }},
        {"no day clock column",
         "floor/numPlayDB.xml",
         {{"id", "world", "numPlay", "goal", "expert", "master"}, {"a", "1", "1", "3", "6", "9"}},
         "numPlayDB.xml, row 2 (\"a\"), column \"timer\": no value; 0 is used",
         [] { return g_playStageStatic->numPlayTargets[1][1].goal == 3; }},
        {"empty combo constant",
         "floor/comboConst.xml",
         {{"mall", "numPlay", "const"}, {"1-1", "1", "0.5"}, {"1-2", "2", ""}},
         "comboConst.xml, row 3 (\"1-2\"), column \"const\": no value; 1 is used",
         [] { return getComboConst(1, 2) == 1.0f && getComboConst(1, 1) == 0.5f; }},
        {"negative combo constant",
         "floor/comboConst.xml",
         {{"mall", "numPlay", "const"}, {"1-1", "1", "-2"}},
         "column \"const\": \"-2\" is not a number from 0.01 to 100; 1 is used",
         [] { return getComboConst(1, 1) == 1.0f; }},
        {"a hundred thousand hearts",
         "customer/customerData.xml",
         {customerHead, {"girl", "normal", "100000", "4.5", "6", "1", "2", "3", "4", "1"}},
         "customerData.xml, row 2 (\"girl\"), column \"maxHeart\": \"100000\" is not a whole "
         "number from 1 to 10; 3 is used",
         [] { return g_playStageStatic->customerData["girl"].maxHeart == 3; }},
        {"negative goods points",
         "customer/customerData.xml",
         {customerHead, {"girl", "normal", "5", "4.5", "-6", "1", "2", "3", "4", "1"}},
         "column \"goodsPoint\": \"-6\" is not",
         [] {
             // The second half shows that the damage stays in its own cell: the goods points fall
             // back to 3, while the 5 hearts of the same row are kept.
             return g_playStageStatic->customerData["girl"].goodsPoint == 3 &&
                    g_playStageStatic->customerData["girl"].maxHeart == 5;
         }},
        {"patience that never runs",
         "customer/customerData.xml",
         {customerHead, {"girl", "normal", "5", "0", "6", "1", "2", "3", "4", "1"}},
         "column \"decreaseRate\": \"0\" is not",
         [] { return g_playStageStatic->customerData["girl"].decreaseRate == 10.0f; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The static tables are read once and kept, so without this reset each later case would
        // look at the tables of the first one. All files are then written whole again before one
        // is replaced, which keeps the damage of one case out of the next.
        resetGlobals();
        writeTables();
        writeAsset(c.file, table(c.rows));
        captureLog();
        makeStage();
        const std::string log = capturedLog();
        EXPECT_EQ(countOf(log, c.error), 1) << log;
        // Every line about a replaced value ends with these words, so a count of 1 also proves
        // that no other cell of any table was complained about.
        EXPECT_EQ(countOf(log, " is used"), 1) << "one line for one damaged cell";
        EXPECT_TRUE(c.safe());
        // The stage leaves the tree and a frame passes before the next case, so two stages never
        // stand side by side while the globals are reset.
        stageEntity->removeFromParent();
        steps(1);
    }
}

// A floor whose customer weights are all 0, or one of them negative, would open days no
// customer ever comes to: one line names the file and the row, and the day is refused with the
// damaged-data notice. Other floors, and a floor with one weight above 0, play on.
TEST_F(PlayStageTest, AFloorNoCustomerCanComeToIsRefusedWithOneLine) {
    // The cells of each case below follow this order: the floor, then girl, grandma and richMan.
    const std::vector<std::string> head = {"stage", "girl", "grandma", "richMan"};
    const struct {
        const char* what;
        std::vector<std::string> fruitRow;
        const char* error; // null: the floor plays
    } cases[] = {
        {"all 0", {"Rio_Fruit", "0", "0", "0"}, "no customer has a weight above 0"},
        {"no cell holds a value", {"Rio_Fruit", "", "", ""}, "no customer has a weight above 0"},
        {"empty and blank cells",
         {"Rio_Fruit", "<Data></Data>", " ", "0"},
         "no customer has a weight above 0"},
        {"a negative weight",
         {"Rio_Fruit", "4", "-2", "1"},
         "column \"grandma\": \"-2\" is no weight of 0 or more"},
        {"a weight that is no number",
         {"Rio_Fruit", "4", "many", "1"},
         "column \"grandma\": \"many\" is no weight of 0 or more"},
        {"one weight above 0", {"Rio_Fruit", "1", "", "0"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        resetGlobals();
        writeTables();
        std::vector<std::string> row = c.fruitRow;
        // A cell whose Data element is empty, as a spreadsheet saves a cleared cell.
        std::string xml = play::table({head, {"Rio_Sport", "1", "1", "1"}, row});
        // The table helper wraps every cell in a Data element, so the marker cell comes out as one
        // Data element inside another. Each such pair is replaced by a single empty element. The
        // new text does not contain the searched one, so the loop ends, and cases without the
        // marker pass through unchanged.
        const std::string emptyData = "<Data ss:Type=\"String\"><Data></Data></Data>";
        for (size_t at = xml.find(emptyData); at != std::string::npos; at = xml.find(emptyData)) {
            xml.replace(at, emptyData.size(), "<Data ss:Type=\"String\"></Data>");
        }
        writeAsset("customer/customerAvailability.xml", xml);
        captureLog();
        makeStage();
        const std::string log = capturedLog();
        if (c.error) {
            // The floor is in row 3 because the head is row 1 and Rio_Sport is row 2. The message
            // has to name the floor, the reason and the consequence in one line.
            EXPECT_EQ(countOf(log, "/assets/customer/customerAvailability.xml, row 3 "
                                   "(\"Rio_Fruit\"), " +
                                       std::string(c.error) + "; no day is played on this floor"),
                      1)
                << log;
        }
        // The file name alone is searched here. A refused floor may be mentioned once and no more,
        // and the playable row must give no line at all, although one of its cells is empty.
        EXPECT_EQ(countOf(log, "customerAvailability.xml"), c.error ? 1 : 0) << log;
        // The floor's day is refused with the notice.
        EXPECT_EQ(g_playStageStatic->floorsWithoutCustomers.count("Rio_Fruit"), c.error ? 1u : 0u);
        EXPECT_FALSE(g_playStageStatic->floorsWithoutCustomers.count("Rio_Sport"));
        stageEntity->removeFromParent();
        steps(1);
    }
}

// Weights that pass the check above and still bring nobody: every weighted customer
// unavailable, the only one still locked on the day played, or weights adding up past what a
// draw can take (an overflowing sum picked the first name at every draw). Each is refused with
// one line naming the file and the floor and the damaged-data notice; other floors play on.
// Weights written as fractions or exponents are told, and read as their whole number.
TEST_F(PlayStageTest, AFloorItsWeightedCustomersNeverComeToIsRefusedWithOneLine) {
    const std::vector<std::string> dataHead = customerDataHead();
    // Only the name and the availability differ between the customers made here. The other cells
    // hold values within their ranges, so they add no error lines to the ones being counted.
    const auto customer = [](const char* name, const char* available) {
        return std::vector<std::string>{name, "normal", "3", "10", "3", "0", "0", "0", "0",
                                        available};
    };
    const std::string availability = "/assets/customer/customerAvailability.xml";
    const struct {
        const char* what;
        std::vector<std::string> fruitRow; // girl, richMan, grandma
        const char* girlAvailable;
        // The play decides the case of the locked customer: richMan is unlocked on play 3 of mall
        // 1, so the same weights are refused on play 2 and played on play 3.
        int numPlay;
        const char* line; // null: the day plays
        // Unavailable customers and weights that are too large spoil the floor on every day, so
        // the tables mark the floor itself. A customer who is still locked spoils just the day
        // being opened, and the floor stays unmarked.
        bool refusedByTheTables;
        // Reading a weight stops at the first character that is no digit: 2.5 becomes 2, 0.9
        // becomes 0 and 1e3 becomes 1, not 1000. Each of the three is told, and the day still
        // plays because two weights are above 0.
        int told; // weights told as not whole
    } cases[] = {
        {"every weighted customer unavailable",
         {"Rio_Fruit", "4", "0", "0"},
         "0",
         2,
         "/assets/customer/customerData.xml: no customer weighted on \"Rio_Fruit\" in "
         "/assets/customer/customerAvailability.xml is available; no day is played on this floor",
         true,
         0},
        {"the only weighted customer locked on the day",
         {"Rio_Fruit", "0", "1", "0"},
         "1",
         2,
         "/assets/customer/customerUnlock.xml: no customer who comes to \"Rio_Fruit\" is "
         "unlocked on day 2 of mall 1; the day is not played",
         false,
         0},
        {"the only weighted customer unlocked that day", {"Rio_Fruit", "0", "1", "0"}, "1", 3,
         nullptr, false, 0},
        {"weights adding up past an int",
         {"Rio_Fruit", "2000000000", "2000000000", "0"},
         "1",
         2,
         "/assets/customer/customerAvailability.xml, row 3 (\"Rio_Fruit\"), the weights add up "
         "to 4000000000, more than 2147483646; no day is played on this floor",
         true,
         0},
        {"one weight a draw cannot take",
         {"Rio_Fruit", "2147483647", "0", "0"},
         "1",
         2,
         "the weights add up to 2147483647, more than 2147483646",
         true,
         0},
        {"a fraction, an exponent and a fraction below 1",
         {"Rio_Fruit", "2.5", "1e3", "0.9"},
         "1",
         2,
         nullptr,
         false,
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        resetGlobals();
        writeTables();
        // Both files are replaced together so that they list the same three customers. Rio_Sport
        // weighs grandma alone, who is available in every case, so that floor stays playable
        // throughout.
        writeAsset("customer/customerData.xml",
                   table({dataHead, customer("girl", c.girlAvailable), customer("richMan", "1"),
                          customer("grandma", "1")}));
        writeAsset("customer/customerAvailability.xml",
                   table({{"stage", "girl", "richMan", "grandma"},
                          {"Rio_Sport", "0", "0", "1"},
                          c.fruitRow}));
        // The play number must be set before the stage is made, since the check for unlocked
        // customers happens while the day opens.
        MRK3Save::setNumPlay(c.numPlay);
        // The fixture's day lacks a table of its own and is noticed once for it in any case.
        const int noticesBefore = gameDataDamageCount() + 1;
        captureLog();
        makeStage();
        const std::string log = capturedLog();
        if (c.line) {
            EXPECT_EQ(countOf(log, c.line), 1) << log;
        }
        // A refusal found in the tables and one found for the day are worded differently. Adding
        // both counts makes sure that a day is not refused twice, once by each check.
        EXPECT_EQ(countOf(log, "no day is played on this floor") +
                      countOf(log, "the day is not played"),
                  c.line ? 1 : 0)
            << log;
        // The baseline already includes the fixture's own notice, so a day that plays leaves 0
        // here and a refused one leaves exactly 1.
        EXPECT_EQ(gameDataDamageCount() - noticesBefore, c.line ? 1 : 0) << "the notice";
        EXPECT_EQ(g_playStageStatic->floorsWithoutCustomers.count("Rio_Fruit"),
                  c.refusedByTheTables ? 1u : 0u);
        EXPECT_FALSE(g_playStageStatic->floorsWithoutCustomers.count("Rio_Sport"));
        EXPECT_EQ(countOf(log, "is not a whole number"), c.told) << log;
        if (c.told) {
            // The lookup by at() also checks that the floor's row was stored in spite of its odd
            // weights.
            const auto& weights = g_playStageStatic->customerAvailability.at("Rio_Fruit");
            EXPECT_EQ(weights.at("girl"), 2);
            EXPECT_EQ(weights.at("richMan"), 1);
            EXPECT_EQ(weights.at("grandma"), 0);
            EXPECT_EQ(countOf(log, availability + ", row 3 (\"Rio_Fruit\"), column \"richMan\": "
                                                  "\"1e3\" is not a whole number; 1 is used"),
                      1)
                << log;
        }
        stageEntity->removeFromParent();
        steps(1);
    }
}

// A day its opening screen refuses is let go before its first frame: it took no hints, so it
// gives none back: what the player holds stays for the map's next save.
TEST_F(PlayStageTest, ADayRefusedAtItsOpeningKeepsThePlayersHints) {
    const std::vector<std::string> dataHead = customerDataHead();
    // Each case lists pairs of a path and the new contents, because the case of the locked
    // customer needs two files that agree with each other.
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> assets; // written over the fixture's
    } cases[] = {
        {"every weight 0",
         {{"customer/customerAvailability.xml",
           table({{"stage", "girl", "grandma", "richMan"}, {"Rio_Fruit", "0", "0", "0"}})}}},
        {"the only weighted customer still locked",
         {{"customer/customerData.xml",
           table({dataHead,
                  {"girl", "normal", "5", "4.5", "6", "1", "2", "3", "4", "1"},
                  {"richMan", "normal", "4", "3", "8", "0", "0", "0", "0", "1"}})},
          {"customer/customerAvailability.xml",
           table({{"stage", "girl", "richMan"}, {"Rio_Fruit", "0", "1"}})}}},
        {"a damaged table", {{"floor/reward.xml", "not a table"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        resetGlobals();
        writeTables();
        for (const auto& asset : c.assets) {
            writeAsset(asset.first, asset.second);
        }
        // The hints are set after the reset, and to a number other than 0, so that both a loss and
        // an addition would show in the last check.
        MRK3Save::restoreHint(7);
        const int noticesBefore = gameDataDamageCount();
        captureLog();
        makeStage();
        capturedLog();
        EXPECT_GT(gameDataDamageCount(), noticesBefore) << "the day is refused";
        // No frame is run between making the stage and removing it. Letting the day go is the
        // moment at which it would hand back hints, so the saved number is read after the removal
        // and one more frame.
        stageEntity->removeFromParent();
        steps(1);
        EXPECT_EQ(MRK3Save::getHint(), 7);
    }
}

TEST_F(PlayStageTest, DamagedStageRowsAndPricesGetAnErrorLineAndASafeValue) {
    const std::vector<std::string> itemsHead = {"id", "nameKey", "color", "price",
                                                "banOnDetective"};
    const std::vector<std::string> stageHead = {"department", "mall",       "goal", "expert",
                                                "master",     "goodsPoint", "bg"};
    const struct {
        const char* what;
        const char* file;
        std::vector<std::vector<std::string>> rows;
        const char* error;
        // These are the values expected after loading. The fixture's own are price 4, goal 10 and
        // goods points 30, and a damaged price becomes 100. The replacements for goal and goods
        // points equal the fixture's values, so in those cases the error line is what shows that
        // the cell was replaced.
        int redPrice, goal, goodsPoint;
    } cases[] = {
        {"largest price",
         "floor/Rio_Fruit/items.xml",
         {itemsHead, {"1", "apple", "red", "2147483647", "0"}},
         "Rio_Fruit/items.xml, row 2 (\"1\"), column \"price\": \"2147483647\" is not a whole "
         "number from 0 to 100000; 100 is used",
         100,
         10,
         30},
        {"smallest price",
         "floor/Rio_Fruit/items.xml",
         {itemsHead, {"1", "apple", "red", "-2147483648", "0"}},
         "column \"price\": \"-2147483648\" is not",
         100,
         10,
         30},
        {"negative price",
         "floor/Rio_Fruit/items.xml",
         {itemsHead, {"1", "apple", "red", "-4", "0"}},
         "column \"price\": \"-4\" is not",
         100,
         10,
         30},
        {"negative goal",
         "floor/stageDB.xml",
         {stageHead, {"Rio_Fruit", "1", "-10", "20", "40", "30", "bgTest"}},
         "stageDB.xml, row 2 (\"Rio_Fruit\"), column \"goal\": \"-10\" is not a whole number "
         "from 0 to 10000; 10 is used",
         4,
         10,
         30},
        {"negative goods points",
         "floor/stageDB.xml",
         {stageHead, {"Rio_Fruit", "1", "10", "20", "40", "-30", "bgTest"}},
         "column \"goodsPoint\": \"-30\" is not",
         4,
         10,
         30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        resetGlobals();
        writeTables();
        writeAsset(c.file, table(c.rows));
        captureLog();
        // The private part belongs to the stage and is used just until the stage is removed at the
        // end of the same pass.
        COPlayStagePrivate* d = makeStage()->priv();
        const std::string log = capturedLog();
        EXPECT_EQ(countOf(log, c.error), 1) << log;
        EXPECT_EQ(countOf(log, " is used"), 1) << "one line for one damaged cell";
        EXPECT_EQ(d->itemInfo["apple"]["red"].price, c.redPrice);
        EXPECT_EQ(d->goal, c.goal);
        EXPECT_EQ(d->goodsPoint, c.goodsPoint);
        stageEntity->removeFromParent();
        steps(1);
    }
    // A floor without its goods table says so.
    resetGlobals();
    // The last case left a damaged stage table behind, so all tables are written again before the
    // goods table is deleted. The missing file is then the one difference from a sound set.
    writeTables();
    deleteAsset("floor/Rio_Fruit/items.xml");
    captureLog();
    makeStage();
    const std::string log = capturedLog();
    EXPECT_EQ(countOf(log, "/assets/floor/Rio_Fruit/items.xml is missing"), 1) << log;
}

TEST_F(PlayStageTest, TheComboConstantFallsBackOnTheLastEntry) {
    makeStage();
    // Plays 1 and 2 of mall 1 have entries of their own, 0.5 and 0.75. Play 5 of the same mall,
    // and malls 2 and 3, have none and get 2.0, the constant of the last entry.
    const struct {
        int mall;
        int play;
        float expected;
    } cases[] = {{1, 2, 0.75f}, {1, 1, 0.5f}, {1, 5, 2.0f}, {3, 1, 2.0f}, {2, 1, 2.0f}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(getComboConst(c.mall, c.play), c.expected) << c.mall << "," << c.play;
    }
    // Emptying the map takes away the last entry as well, so nothing is left to fall back on: the
    // answer is then 1, with a line in the log.
    g_playStageStatic->comboConst.clear();
    captureLog();
    EXPECT_FLOAT_EQ(getComboConst(1, 1), 1.0f);
    EXPECT_NE(capturedLog().find("combo table is empty"), std::string::npos);
}

TEST_F(PlayStageTest, TheWindowClosingTakesTheTablesWithIt) {
    // The window must be open before the stage is made, as it is the closing of this window that
    // frees the tables.
    openWindow(true);
    makeStage();
    ASSERT_TRUE(g_playStageStatic);
    PLWindow::destroy();
    // The global pointer has to be cleared along with the tables, or code that tests it would go
    // on with freed memory.
    EXPECT_EQ(g_playStageStatic, nullptr);
}

TEST_F(PlayStageTest, AnAddOnRollMovesItsChance) {
    AdditionInfo info;
    info.name = "ribbon";
    info.stepDownRandom = 8;
    info.stepUpRandom = 5;
    // Finds seeds whose first draw gives r; the draw is |v mod 100| + 1.
    auto seedFor = [](int r) {
        // The generator's output is taken as a signed number, and the remainder of a negative one
        // is negative, from -99 to 99. Taking the absolute value after the remainder gives 0 to
        // 99, and it avoids the smallest int, which has no positive counterpart.
        for (int seed = 1;; ++seed) {
            MersenneTwister probe;
            probe.seed(seed);
            const int32_t v = static_cast<int32_t>(probe.next());
            if (std::abs(v % 100) + 1 == r) {
                return seed;
            }
        }
    };
    // An add-on is chosen when the draw is below its chance: 12 is below 30, but 30 is not. A
    // choice lowers the chance by the step divided by the factor, 30 - 8 / 0.8 = 20. A miss raises
    // it by the step times the factor, 30 + 5 * 0.8 = 34.
    const struct {
        int r;
        float factor;
        const char* chosen;
        int random;
    } cases[] = {
        {12, 1.0f, "ribbon", 22}, {30, 1.0f, "", 35}, {12, 0.8f, "ribbon", 20}, {30, 0.8f, "", 34}};
    for (const auto& c : cases) {
        // One info serves all cases and every roll changes it, so its chance and its count are put
        // back first.
        info.random = 30;
        info.timesChosen = 0;
        g_additionStepFactor = c.factor;
        // The seed is set right before the roll, because the roll must get the first draw of the
        // generator.
        gRandomGenerator.seed(seedFor(c.r));
        EXPECT_EQ(info.roll(), c.chosen) << c.r << " " << c.factor;
        EXPECT_EQ(info.random, c.random) << c.r << " " << c.factor;
        // An empty name starts with its terminating zero, which counts as false, so a miss expects
        // a count of 0.
        EXPECT_EQ(info.timesChosen, c.chosen[0] ? 1 : 0);
    }
}

TEST_F(PlayStageTest, AddOnsAreRolledInNameOrderFewestChosenFirst) {
    AdditionList* list = AdditionList::instance();
    ASSERT_EQ(list->entries().size(), 2u);
    EXPECT_FLOAT_EQ(list->getPrice("bow"), 4.0f);
    EXPECT_FLOAT_EQ(list->getTimer("ribbon"), 2.0f);
    EXPECT_FLOAT_EQ(list->getPrice("nothing"), 0.0f);
    // The size is checked again because asking for the price of an unknown name must not add an
    // entry, which would then take part in the rolls.
    EXPECT_EQ(list->entries().size(), 2u);
    AdditionInfo& bow = list->entries().at("bow");
    AdditionInfo& ribbon = list->entries().at("ribbon");
    // Certain choices: the first rolled is taken.
    bow.random = ribbon.random = 101;
    // Draws go from 1 to 100, so a chance of 101 is above each of them and the result does not
    // depend on this seed.
    gRandomGenerator.seed(4357);
    EXPECT_EQ(list->pickAddition(), "bow");
    // The first pick lowered bow's chance, so both are made certain again. Bow has now been chosen
    // once and ribbon not at all, which puts ribbon first in spite of the name order.
    bow.random = ribbon.random = 101;
    EXPECT_EQ(list->pickAddition(), "ribbon");
    // Never chosen: every chance climbs.
    bow.random = ribbon.random = 1;
    // The smallest draw is 1, which is not below a chance of 1, so both rolls miss and the empty
    // name comes back. Each miss adds the entry's own step: 1 + 10 = 11 for bow and 1 + 5 = 6 for
    // ribbon.
    EXPECT_EQ(list->pickAddition(), "");
    EXPECT_EQ(bow.random, 11);
    EXPECT_EQ(ribbon.random, 6);
    list->resetRandoms();
    EXPECT_EQ(bow.random, 50);
    EXPECT_EQ(ribbon.random, 30);
    // The reset brings back the starting chances of 50 and 30 but leaves the counts alone, so the
    // order by fewest choices carries on across it.
    EXPECT_EQ(bow.timesChosen, 1);
}
