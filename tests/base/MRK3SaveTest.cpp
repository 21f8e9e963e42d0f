#include "base/MRK3Save.h"
#include "base/ScreenChanges.h"

#include "entity/KZEntityTypeMgr.h"
#include "files/PLProfileSystem.h"
#include "support/LogCapture.h"
#include "support/MountedFilesTest.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string workbook(const std::vector<std::vector<std::string>>& rows) {
    std::string text = "<?xml version=\"1.0\"?>\n<Workbook><Worksheet><Table>\n";
    for (const auto& cells : rows) {
        text += "<Row>";
        for (const auto& cell : cells) {
            text += "<Cell><Data ss:Type=\"String\">" + cell + "</Data></Cell>";
        }
        text += "</Row>\n";
    }
    return text + "</Table></Worksheet></Workbook>\n";
}

// A player "anna" is current; the game-data tables are built afresh from what a test writes.
class SaveKeysTest : public MountedFilesTest {
protected:
    void SetUp() override {
        MountedFilesTest::SetUp();
        PLProfileSystem::destroy();
        GameDataTables::destroy();
        ASSERT_TRUE(PLProfileSystem::instance()->addUser("anna"));
    }
    void TearDown() override {
        GameDataTables::destroy();
        PLProfileSystem::destroy();
        MountedFilesTest::TearDown();
    }
    KZPropertySet& user() { return *PLProfileSystem::instance()->getUserSet(); }
    void hintLimits(const std::vector<std::pair<std::string, std::string>>& rows) {
        std::vector<std::vector<std::string>> table{{"level", "hint"}};
        for (const auto& [level, hint] : rows) {
            table.push_back({level, hint});
        }
        writeAsset("floor/hintLimit.xml", workbook(table));
    }
    // Stores a damaged value under `key`: it reads as `readAs` (twice, told once) and the set then
    // holds `kept`.
    void expectToldOnceAndKept(const char* key, int stored, int (*read)(), int readAs, int kept) {
        SCOPED_TRACE(std::string(key) + " " + std::to_string(stored));
        user().setInt(key, stored);
        LogCapture log;
        EXPECT_EQ(read(), readAs);
        EXPECT_EQ(read(), readAs);
        EXPECT_EQ(log.count("Save key " + std::string(key) + " holds " + std::to_string(stored)), 1)
            << log.text();
        EXPECT_EQ(user().getInt(key), kept);
    }
};

TEST_F(SaveKeysTest, AbsentKeysReadTheirDefaultsAndOnlyUncheckedCountersLog) {
    LogCapture log;
    EXPECT_EQ(MRK3Save::getMall(), 1);
    EXPECT_EQ(MRK3Save::getReachedMall(), 1);
    EXPECT_EQ(MRK3Save::getNumPlayOf("Rio_Fruit"), 0);
    EXPECT_EQ(MRK3Save::getMode(), "NONE");
    EXPECT_FALSE(MRK3Save::isTimedMode());
    EXPECT_FALSE(MRK3Save::isUntimedMode());
    EXPECT_EQ(MRK3Save::getLastStage(), "NONE");
    EXPECT_FALSE(MRK3Save::isDepartmentOpen("Rio_Fruit"));
    EXPECT_EQ(log.count("Trying to get undefined property"), 0);

    // Counts without a presence test say they are missing and count nothing.
    EXPECT_EQ(MRK3Save::getNumPlay(), 0);
    EXPECT_EQ(MRK3Save::getUpgradeStar(), 0);
    EXPECT_EQ(MRK3Save::getUpgradeHeart(), 0);
    EXPECT_EQ(MRK3Save::getDepartmentUpgrade(), 0);
    EXPECT_EQ(log.count("Trying to get undefined property numPlay_1"), 1);
    EXPECT_EQ(log.count("Trying to get undefined property upgradeStar_1"), 1);
    EXPECT_EQ(log.count("Trying to get undefined property upgradeHeart_1"), 1);
    EXPECT_EQ(log.count("Trying to get undefined property departmentUpgrade_1"), 1);
    EXPECT_FALSE(MRK3Save::hasMallKeys(1));
    MRK3Save::setDepartmentUpgrade(1);
    EXPECT_TRUE(MRK3Save::hasMallKeys(1));
    EXPECT_FALSE(MRK3Save::hasMallKeys(2));
}

TEST_F(SaveKeysTest, PerMallKeysFollowTheCurrentMall) {
    MRK3Save::setNumPlay(4);
    MRK3Save::setMall(2);
    MRK3Save::setNumPlay(7);
    MRK3Save::setStationUpgrade("magicalBox", "Slot", 3, 1);
    EXPECT_EQ(user().getInt("numPlay_1"), 4);
    EXPECT_EQ(user().getInt("numPlay_2"), 7);
    EXPECT_EQ(MRK3Save::getNumPlay(), 7);
    EXPECT_EQ(MRK3Save::getNumPlay(1), 4);
    EXPECT_EQ(user().getInt("magicalBoxSlot_1"), 3);
    EXPECT_EQ(MRK3Save::getStationUpgrade("magicalBox", "Slot", 1), 3);
    MRK3Save::setMode(true);
    EXPECT_TRUE(MRK3Save::isTimedMode());
    MRK3Save::setMode(false);
    EXPECT_TRUE(MRK3Save::isUntimedMode());
}

// A profile from content with more malls is played at the last mall this content has a map for:
// its keys are that mall's, while the set keeps the mall and reached mall it holds. This
// content's end confirmed there holds when the profile is read again, on any mall flown to.
TEST_F(SaveKeysTest, AMallPlayedForAnotherLeavesTheSavedMallAloneAndKeepsItsEnd) {
    writeAsset("floor/world.xml",
               workbook({{"mall", "world"}, {"1", "Rio"}, {"2", "China"}, {"3", "Harbour"}}));
    writeAsset("entityTypes/Rio_Map.kze", "{}");
    writeAsset("entityTypes/China_Map.kze", "{}");
    KZEntityTypeMgr::destroy();
    KZEntityTypeMgr::instance();
    for (int mall = 1; mall <= 3; ++mall) {
        user().setInt("departmentUpgrade_" + std::to_string(mall), 1);
    }
    user().setInt("mall", 3);
    user().setInt("reachedMall", 4);
    MRK3Save::setUpgradeStar(5);
    EXPECT_EQ(MRK3Save::getMall(), 2);
    EXPECT_EQ(MRK3Save::getReachedMall(), 2);
    EXPECT_EQ(user().getInt("upgradeStar_2"), 5);
    EXPECT_FALSE(user().has("upgradeStar_3"));

    // This content's end: finished, while the save keeps its reach.
    MRK3Save::setReachedMall(3);
    EXPECT_EQ(MRK3Save::getReachedMall(), 3);
    EXPECT_EQ(user().getInt("reachedMall"), 4);
    EXPECT_EQ(user().getInt("endGameMall"), 2);
    PLProfileSystem::instance()->save();
    PLProfileSystem::destroy();
    ASSERT_EQ(PLProfileSystem::instance()->getCurrentUser(), "anna");
    EXPECT_EQ(MRK3Save::getMall(), 2);
    EXPECT_EQ(MRK3Save::getReachedMall(), 3);

    // A mall the player travels to is written; the end holds there.
    MRK3Save::setMall(1);
    EXPECT_EQ(MRK3Save::getMall(), 1);
    EXPECT_EQ(user().getInt("mall"), 1);
    EXPECT_EQ(MRK3Save::getReachedMall(), 3);

    // Another player is played as saved.
    ASSERT_TRUE(PLProfileSystem::instance()->addUser("bob"));
    ASSERT_TRUE(PLProfileSystem::instance()->switchUser("bob"));
    EXPECT_EQ(MRK3Save::getMall(), 1);
    EXPECT_EQ(MRK3Save::getReachedMall(), 1);
    KZEntityTypeMgr::destroy();
}

// Junk in the end's due keys is told in one line naming the key, and read as the rule for other
// damaged numbers reads it: kept as the nearest of 0 and 1, here not due.
TEST_F(SaveKeysTest, JunkInTheEndsDueKeysIsToldOnceAndReadAsNotDue) {
    const struct {
        const char* key;
        bool (*due)();
    } keys[] = {{"endGameCinematicDue", MRK3Save::isEndGameCinematicDue},
                {"endGameCreditDue", MRK3Save::isEndGameCreditDue}};
    const struct {
        const char* stored;
        const char* told;
    } junk[] = {{"yes", "holds \"yes\", which is no whole number; 0 is used"},
                {"-1", "holds -1, outside 0 to 1; 0 is used"},
                {"0x1", "holds \"0x1\", which is no whole number; 0 is used"}};
    for (const auto& k : keys) {
        for (const auto& j : junk) {
            SCOPED_TRACE(std::string(k.key) + " = " + j.stored);
            user().setString(k.key, j.stored);
            LogCapture log;
            EXPECT_FALSE(k.due());
            EXPECT_FALSE(k.due());
            EXPECT_EQ(log.count("[error]"), 1) << log.text();
            EXPECT_EQ(log.count(std::string("Save key ") + k.key + " " + j.told), 1) << log.text();
            EXPECT_EQ(user().getString(k.key), "0");
        }
        // What the game writes reads as written, quietly.
        LogCapture log;
        for (bool due : {true, false}) {
            user().setBool(k.key, due);
            EXPECT_EQ(k.due(), due);
        }
        EXPECT_EQ(log.count("[error]"), 0) << log.text();
    }
}

TEST_F(SaveKeysTest, MusicVariantAlternatesBetweenOneAndTwo) {
    const int expected[] = {1, 2, 1};
    for (int variant : expected) {
        EXPECT_EQ(MRK3Save::getMusicVariant(), variant);
        MRK3Save::nextMusicVariant();
    }
    EXPECT_EQ(user().getInt("numMusic"), 3);
}

TEST_F(SaveKeysTest, HintsAreCappedByTheMagicalBoxSlotLevel) {
    hintLimits({{"1", "5"}, {"2", "8"}});
    MRK3Save::setStationUpgrade("magicalBox", "Slot", 1);
    // No lower bound when writing; a count below 0 reads as none.
    struct Case {
        int count;
        int stored;
        int read;
    } cases[] = {{3, 3, 3}, {5, 5, 5}, {9, 5, 5}, {-2, -2, 0}};
    for (const Case& c : cases) {
        MRK3Save::setHint(c.count);
        EXPECT_EQ(user().getInt("hint"), c.stored) << c.count;
        EXPECT_EQ(MRK3Save::getHint(), c.read) << c.count;
    }
    EXPECT_EQ(MRK3Save::getHintLimit(2), 8);
    EXPECT_EQ(MRK3Save::getHintLimit(7), 0);
}

// The count is the whole game's, the limit the current mall's box: hints held above a smaller
// box (won with a bigger one elsewhere) are never taken away by a gain, and a hint spent and
// given back is the same hint.
TEST_F(SaveKeysTest, ASmallerBoxElsewhereNeverLowersTheHintsHeld) {
    hintLimits({{"1", "10"}, {"3", "15"}});
    MRK3Save::setStationUpgrade("magicalBox", "Slot", 1, 1);
    MRK3Save::setStationUpgrade("magicalBox", "Slot", 3, 2);
    const struct {
        const char* what;
        int mall;
        int held;
        int written;
        int stored;
    } cases[] = {
        {"a win in the small box's mall", 1, 15, 17, 15},
        {"a hint spent there", 1, 15, 14, 14},
        {"the same count again", 1, 15, 15, 15},
        {"a gain up to the small box", 1, 8, 12, 10},
        {"a gain in the big box's mall", 2, 14, 16, 15},
        {"a gain in the big box's mall, past it", 2, 15, 17, 15},
        {"a spend below the small limit", 1, 10, 9, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MRK3Save::setMall(c.mall);
        user().setInt("hint", c.held);
        MRK3Save::setHint(c.written);
        EXPECT_EQ(MRK3Save::getHint(), c.stored);
    }
    // A hint spent from the box and given back, and the day's start count put back after more
    // were spent, come back whole.
    MRK3Save::setMall(1);
    user().setInt("hint", 15);
    MRK3Save::setHint(MRK3Save::getHint() - 1);
    MRK3Save::restoreHint(MRK3Save::getHint() + 1);
    EXPECT_EQ(MRK3Save::getHint(), 15);
    MRK3Save::setHint(12);
    MRK3Save::restoreHint(15);
    EXPECT_EQ(MRK3Save::getHint(), 15);
}

TEST_F(SaveKeysTest, NoLimitRowForTheSlotLevelAllowsNoHints) {
    hintLimits({{"1", "5"}});
    LogCapture log;
    // No slot level saved: it reads -1, which has no row.
    MRK3Save::setHint(4);
    EXPECT_EQ(MRK3Save::getHint(), 0);
    EXPECT_EQ(log.count("magicalBoxSlot upgrade level is incompatible : -1"), 1);
}

// A hint-limit table that cannot be read, or whose limit is no count, caps nothing: the hints
// saved stay (and come back under the repaired file's limit), and the line names the file.
TEST_F(SaveKeysTest, AnUnreadableHintLimitNeverLowersTheSavedHints) {
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> rows; // empty: not XML
    } cases[] = {
        {"not XML", {}},
        {"negative", {{"1", "-3"}}},
        {"no number", {{"1", "ten"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameDataTables::destroy();
        if (c.rows.empty()) {
            writeAsset("floor/hintLimit.xml", "<Workbook><Row>cut here");
        } else {
            hintLimits(c.rows);
        }
        MRK3Save::setStationUpgrade("magicalBox", "Slot", 1);
        user().setInt("hint", 10);
        LogCapture log;
        const int reportsBefore = gameDataDamageCount();
        MRK3Save::setHint(MRK3Save::getHint());
        EXPECT_EQ(MRK3Save::getHint(), 10);
        EXPECT_GT(gameDataDamageCount(), reportsBefore) << "the player is told";
        MRK3Save::setHint(MRK3Save::getHint() - 1);
        EXPECT_EQ(MRK3Save::getHint(), 9) << "a hint used is still used";
        EXPECT_GE(log.count("hintLimit.xml"), 1) << log.text();
        EXPECT_EQ(log.count("Save key hint"), 0) << log.text();

        GameDataTables::destroy();
        hintLimits({{"1", "10"}});
        MRK3Save::setHint(MRK3Save::getHint() + 1);
        EXPECT_EQ(MRK3Save::getHint(), 10) << "the repaired file's limit holds again";
    }
}

TEST_F(SaveKeysTest, LevelTutorialDueByMallAndPlayCount) {
    struct Case {
        int mall;
        std::vector<int> due, notDue;
    } cases[] = {
        {1, {-1, 0, 1, 2, 4, 5, 6, 7, 8, 10}, {3, 9, 11, 20}},
        {2, {-1, 0, 1, 2, 4}, {3, 5, 6}},
        {3, {1}, {0, 2}},
        {4, {1}, {0, 2}},
        {5, {1, 2}, {0, 3}},
    };
    for (const Case& c : cases) {
        MRK3Save::setMall(c.mall);
        for (int n : c.due) {
            MRK3Save::setNumPlay(n);
            EXPECT_TRUE(MRK3Save::isLevelTutorialDue()) << "mall " << c.mall << " n " << n;
        }
        for (int n : c.notDue) {
            MRK3Save::setNumPlay(n);
            EXPECT_FALSE(MRK3Save::isLevelTutorialDue()) << "mall " << c.mall << " n " << n;
        }
    }
}

// A damaged or edited save: each value outside its range is told once and read as the nearest
// one the game can use, which the set then holds; absent keys keep their defaults.
TEST_F(SaveKeysTest, StoredValuesOutsideTheirRangeAreKeptInItWithOneErrorLine) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    struct Case {
        const char* key;
        int stored;
        int (*read)();
        int expected;
    };
    const Case cases[] = {
        {"hint", -3, [] { return MRK3Save::getHint(); }, 0},
        {"hint", kMax, [] { return MRK3Save::getHint(); }, 999999},
        {"upgradeStar_1", -8, [] { return MRK3Save::getUpgradeStar(); }, 0},
        {"upgradeStar_1", kMax, [] { return MRK3Save::getUpgradeStar(); }, 999999},
        {"upgradeHeart_1", kMin, [] { return MRK3Save::getUpgradeHeart(); }, 0},
        {"numPlay_1", kMax, [] { return MRK3Save::getNumPlay(); }, 999999},
        {"numPlay_1", -5, [] { return MRK3Save::getNumPlay(1); }, 0},
        {"numPlay_Rio_Fruit", kMax, [] { return MRK3Save::getNumPlayOf("Rio_Fruit"); }, 999999},
        {"numPlay_Rio_Fruit", -2, [] { return MRK3Save::getNumPlayOf("Rio_Fruit"); }, 0},
        {"mall", 0, [] { return MRK3Save::getMall(); }, 1},
        {"mall", 6, [] { return MRK3Save::getMall(); }, 5},
        {"mall", kMin, [] { return MRK3Save::getMall(); }, 1},
        {"reachedMall", 7, [] { return MRK3Save::getReachedMall(); }, 6},
        {"reachedMall", -1, [] { return MRK3Save::getReachedMall(); }, 1},
    };
    for (const Case& c : cases) {
        expectToldOnceAndKept(c.key, c.stored, c.read, c.expected, c.expected);
        user().setInt("mall", 1);
    }

    // Values in range, the last mall reached included, pass without a word.
    LogCapture log;
    for (const auto& [key, value] : std::vector<std::pair<const char*, int>>{
             {"hint", 0}, {"upgradeStar_1", 999999}, {"numPlay_1", 1}, {"reachedMall", 6}}) {
        user().setInt(key, value);
    }
    EXPECT_EQ(MRK3Save::getHint(), 0);
    EXPECT_EQ(MRK3Save::getUpgradeStar(), 999999);
    EXPECT_EQ(MRK3Save::getNumPlay(), 1);
    EXPECT_EQ(MRK3Save::getReachedMall(), 6);
    EXPECT_EQ(log.count("[error]"), 0) << log.text();
}

// A stored text that is no whole number is told quoting the text, once, and read as the number
// it starts with, kept in range; the set then holds that value.
TEST_F(SaveKeysTest, StoredTextsThatAreNoWholeNumberAreToldAsTheyStand) {
    struct Case {
        const char* key;
        const char* stored;
        int (*read)();
        int expected;
    };
    const Case cases[] = {
        {"hint", "2.5e9", [] { return MRK3Save::getHint(); }, 999999},
        {"upgradeStar_1", "7 stars", [] { return MRK3Save::getUpgradeStar(); }, 7},
        {"upgradeHeart_1", "many", [] { return MRK3Save::getUpgradeHeart(); }, 0},
        {"numPlay_1", "2.6", [] { return MRK3Save::getNumPlay(); }, 3},
        {"mall", "", [] { return MRK3Save::getMall(); }, 1},
        {"reachedMall", "-4.5e30", [] { return MRK3Save::getReachedMall(); }, 1},
        // Past what a double holds: the nearest end, or nothing for a number next to zero.
        {"reachedMall", "1e999", [] { return MRK3Save::getReachedMall(); }, 6},
        {"hint", "-1e999", [] { return MRK3Save::getHint(); }, 0},
        {"upgradeStar_1", "0.5e-999", [] { return MRK3Save::getUpgradeStar(); }, 0},
        {"upgradeHeart_1", "123456789e9999", [] { return MRK3Save::getUpgradeHeart(); }, 999999},
        {"numPlay_1", "0.00001e400", [] { return MRK3Save::getNumPlay(); }, 999999},
        {"mall", "900e-330", [] { return MRK3Save::getMall(); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        user().setString(c.key, c.stored);
        LogCapture log;
        EXPECT_EQ(c.read(), c.expected);
        EXPECT_EQ(c.read(), c.expected);
        EXPECT_EQ(log.count("Save key " + std::string(c.key) + " holds \"" + c.stored +
                            "\", which is no whole number; " + std::to_string(c.expected) +
                            " is used"),
                  1)
            << log.text();
        EXPECT_EQ(log.count("[error]"), 1) << log.text();
        EXPECT_EQ(user().getString(c.key), std::to_string(c.expected));
        user().setInt("mall", 1);
    }
}

// Blanks and a '+' before a number are read as every integer value is read: the number, with no
// line when it is in range; a number out of range is still told as one.
TEST_F(SaveKeysTest, StoredNumbersAfterBlanksOrAPlusAreReadAsThoseNumbers) {
    struct Case {
        const char* key;
        const char* stored;
        int (*read)();
        int expected;
        const char* told; // null: no line
    };
    const Case cases[] = {
        {"upgradeStar_1", "+7", [] { return MRK3Save::getUpgradeStar(); }, 7, nullptr},
        {"upgradeHeart_1", " 7", [] { return MRK3Save::getUpgradeHeart(); }, 7, nullptr},
        {"numPlay_1", "\t4", [] { return MRK3Save::getNumPlay(); }, 4, nullptr},
        {"mall", " \t+3", [] { return MRK3Save::getMall(); }, 3, nullptr},
        {"hint", " -3", [] { return MRK3Save::getHint(); }, 0,
         "Save key hint holds -3, outside 0 to 999999; 0 is used"},
        {"reachedMall", "+9", [] { return MRK3Save::getReachedMall(); }, 6,
         "Save key reachedMall holds 9, outside 1 to 6; 6 is used"},
        {"upgradeStar_1", " 2.6", [] { return MRK3Save::getUpgradeStar(); }, 3,
         "Save key upgradeStar_1 holds \" 2.6\", which is no whole number; 3 is used"},
        {"numPlay_1", "+-7", [] { return MRK3Save::getNumPlay(); }, 0,
         "Save key numPlay_1 holds \"+-7\", which is no whole number; 0 is used"},
        {"hint", " ", [] { return MRK3Save::getHint(); }, 0,
         "Save key hint holds \" \", which is no whole number; 0 is used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " \"" + c.stored + "\"");
        user().setString(c.key, c.stored);
        LogCapture log;
        EXPECT_EQ(c.read(), c.expected);
        EXPECT_EQ(c.read(), c.expected);
        EXPECT_EQ(log.count("[error]"), c.told ? 1 : 0) << log.text();
        if (c.told) {
            EXPECT_EQ(log.count(c.told), 1) << log.text();
        }
        user().setInt("mall", 1);
    }
}

// Values that pick a tune, a station's level or a floor: out of range they are told once and
// kept at the nearest one the game has; a station never bought (-1) stays unbought.
TEST_F(SaveKeysTest, StoredLevelsAndVariantsOutsideTheirRangeAreKeptInIt) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    struct Case {
        const char* key;
        int stored;
        int (*read)();
        int readAs;
        int kept;
    };
    const auto variant = [] { return MRK3Save::getMusicVariant(); };
    const auto boxSlot = [] { return MRK3Save::getStationUpgrade("magicalBox", "Slot"); };
    const auto restockSpeed = [] { return MRK3Save::getStationUpgrade("restock", "Speed", 1); };
    const auto floor = [] { return MRK3Save::getCurrentBg(); };
    const auto bought = [] { return MRK3Save::getDepartmentUpgrade(); };
    const Case cases[] = {
        {"numMusic", kMax, variant, 2, 999999},
        {"numMusic", -1, variant, 1, 0},
        {"magicalBoxSlot_1", -3, boxSlot, 1, 1},
        {"magicalBoxSlot_1", 0, boxSlot, 1, 1},
        {"restockSpeed_1", kMin, restockSpeed, 0, 0},
        {"restockSpeed_1", -2, restockSpeed, 0, 0},
        {"restockSpeed_1", kMax, restockSpeed, 999999, 999999},
        {"currentBg_1", -4, floor, 0, 0},
        {"currentBg_1", kMax, floor, 999999, 999999},
        {"departmentUpgrade_1", kMax, bought, 999999, 999999},
        {"departmentUpgrade_1", -2, bought, 0, 0},
    };
    for (const Case& c : cases) {
        expectToldOnceAndKept(c.key, c.stored, c.read, c.readAs, c.kept);
    }

    LogCapture log;
    user().setInt("magicalBoxSlot_1", -1);
    EXPECT_EQ(MRK3Save::getStationUpgrade("magicalBox", "Slot"), -1);
    EXPECT_EQ(user().getInt("magicalBoxSlot_1"), -1);
    user().setInt("restockSpeed_1", 0); // the slowest speed, not damage
    EXPECT_EQ(MRK3Save::getStationUpgrade("restock", "Speed"), 0);
    EXPECT_EQ(log.count("[error]"), 0) << log.text();

    // The tune counter wraps at its top and the variants still alternate.
    user().setInt("numMusic", 999998);
    const int expected[] = {1, 2, 1, 2};
    for (int tune : expected) {
        EXPECT_EQ(MRK3Save::getMusicVariant(), tune);
        MRK3Save::nextMusicVariant();
    }
    EXPECT_EQ(user().getInt("numMusic"), 2);
    EXPECT_EQ(log.count("[error]"), 0) << log.text();
}

TEST_F(SaveKeysTest, AModeThatIsNoneOfTheKnownOnesReadsAsNotChosen) {
    struct Case {
        const char* stored;
        const char* read;
        int errors;
    } cases[] = {{"timed", "timed", 0},   {"untimed", "untimed", 0}, {"NONE", "NONE", 0},
                 {"sideways", "NONE", 1}, {"", "NONE", 1},           {"Timed", "NONE", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        user().setString("mode", c.stored);
        LogCapture log;
        EXPECT_EQ(MRK3Save::getMode(), c.read);
        EXPECT_EQ(MRK3Save::getMode(), c.read);
        EXPECT_EQ(MRK3Save::isTimedMode(), std::string(c.read) == "timed");
        EXPECT_EQ(MRK3Save::isUntimedMode(), std::string(c.read) == "untimed");
        EXPECT_EQ(log.count("[error]"), c.errors) << log.text();
    }
}

TEST_F(SaveKeysTest, SpecialDepartmentFeaturesNeedPlaysTheFlagAndForChinaMallTwo) {
    MRK3Save::setMallFlag("juice", true);
    EXPECT_FALSE(MRK3Save::isRioFeatureAvailable("Rio_Fruit", "juice"));
    EXPECT_TRUE(MRK3Save::isRioFeatureAvailable("Rio_FruitStand", "juice"));
    // From the floor's second day, the first on which its customers ask for what it makes.
    for (const char* department : {"Rio_Fruit", "Rio_Sport"}) {
        MRK3Save::setNumPlayOf(department, 1);
        EXPECT_TRUE(MRK3Save::isRioFeatureAvailable(department, "juice")) << department;
    }
    MRK3Save::setNumPlayOf("Rio_Fruit", 3);
    EXPECT_TRUE(MRK3Save::isRioFeatureAvailable("Rio_Fruit", "juice"));
    EXPECT_FALSE(MRK3Save::isRioFeatureAvailable("Rio_Fruit", "other"));

    MRK3Save::setNumPlayOf("China_Decor", 1);
    EXPECT_FALSE(MRK3Save::isChinaFeatureAvailable("China_Decor", "juice"));
    MRK3Save::setMall(2);
    MRK3Save::setMallFlag("lantern", true);
    EXPECT_TRUE(MRK3Save::isChinaFeatureAvailable("China_Decor", "lantern"));
    EXPECT_FALSE(MRK3Save::isChinaFeatureAvailable("China_Souvenir", "lantern"));
}

TEST_F(SaveKeysTest, WorldAndOpenDepartmentsComeFromTheTables) {
    writeAsset("floor/world.xml", workbook({{"mall", "world"}, {"1", "Rio"}, {"2", "China"}}));
    writeAsset("floor/stageDB.xml", workbook({{"name", "mall"},
                                              {"Rio_Fruit", "1"},
                                              {"China_Decor", "2"},
                                              {"Rio_Sport", "1"},
                                              {"Rio_Toy", "1"}}));
    MRK3Save::setDepartmentOpen("Rio_Sport", true);
    MRK3Save::setDepartmentOpen("Rio_Fruit", true);
    MRK3Save::setDepartmentOpen("China_Decor", true);
    EXPECT_EQ(MRK3Save::getWorld(), "Rio");
    EXPECT_EQ(MRK3Save::getOpenDepartments(), (std::vector<std::string>{"Rio_Fruit", "Rio_Sport"}));
    MRK3Save::setMall(9);
    EXPECT_EQ(MRK3Save::getWorld(), "");
}

TEST_F(SaveKeysTest, BalanceSwitchesReadTheSaleBalanceFile) {
    writeAsset("entityTypes/saleBalance.kzc", "isNeedThisPieceOnly=1;\nisAffectRandom=0;\n");
    LogCapture log;
    EXPECT_TRUE(MRK3Save::isNeedThisPieceOnly());
    EXPECT_FALSE(MRK3Save::isAffectRandom());
    EXPECT_FALSE(MRK3Save::isOnlySpecialCanDrop());
    EXPECT_EQ(log.count("Trying to get undefined property isOnlySpecialCanDrop"), 1);
}

TEST_F(SaveKeysTest, WithoutACurrentPlayerReadersGiveDefaultsAndWritersDoNothing) {
    PLProfileSystem::instance()->deleteUser("anna");
    ASSERT_EQ(PLProfileSystem::instance()->getUserSet(), nullptr);
    LogCapture log;
    MRK3Save::setMall(3);
    MRK3Save::setHint(2);
    EXPECT_EQ(MRK3Save::getMall(), 1);
    EXPECT_EQ(MRK3Save::getNumPlay(), -1);
    EXPECT_EQ(MRK3Save::getMode(), "NONE");
    EXPECT_EQ(MRK3Save::getWorld(), "");
    EXPECT_TRUE(MRK3Save::getOpenDepartments().empty());
    EXPECT_GE(log.count("Save keys used with no current player"), 5);
}

} // namespace
