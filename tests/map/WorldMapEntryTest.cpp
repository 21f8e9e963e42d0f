// Entering the world map: the current mall's map stage under the root, the map music, and the
// refusals that leave the caller where it is.
#include "MapTestSupport.h"

#include "base/ScreenChanges.h"
#include "platform/KZMusic.h"

#include <algorithm>
#include <filesystem>

namespace {

class WorldMapEntryTest : public MapTest {};

std::vector<std::string> tracks() {
    std::vector<std::string> names;
    KZMusic::instance()->getTracks(names);
    return names;
}

TEST_F(WorldMapEntryTest, AppendsTheCurrentMallsMapOrNothing) {
    // Mall 3's world gets a map of its own; mall 4's world has none; mall 7, past the last,
    // reads as mall 5, which has no row here: those without a map open the last mall below them
    // that has one, has been reached and has its keys (here mall 3's once written). A damaged
    // save standing at a mall past the one reached (mall 2, reached 0 or 1) goes back too.
    writeAsset("entityTypes/map/Harbour_Map.kze", "{\"CO2DNode\": {}}");
    startWithPlayer(2, 0);
    const struct {
        int mall;
        const char* type; // null: refused
        int readAs;
        int reached;
        bool mallThreeBegun;
        int movedTo;
    } cases[] = {{1, "Rio_Map", 1, 1, false, 1},    {3, "Harbour_Map", 3, 3, false, 3},
                 {4, "Rio_Map", 4, 4, false, 1},    {99, "Rio_Map", 5, 1, false, 1},
                 {4, "Harbour_Map", 4, 4, true, 3}, {7, "Harbour_Map", 5, 7, true, 3},
                 {99, "Rio_Map", 5, 2, true, 1},    {2, "Rio_Map", 2, 0, false, 1},
                 {2, "Rio_Map", 2, 1, false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mall);
        if (c.mallThreeBegun) {
            MRK3Save::setMall(3);
            MRK3Save::setDepartmentUpgrade(1);
        }
        MRK3Save::setMall(c.mall);
        MRK3Save::setReachedMall(c.reached);
        const int before = root()->getNumChildren();
        LogCapture log;
        const bool entered = enterWorldMap();
        EXPECT_EQ(entered, c.type != nullptr);
        if (c.type) {
            ASSERT_EQ(root()->getNumChildren(), before + 1);
            EXPECT_EQ(root()->getChildAt(before)->entityTypeName(), c.type);
            EXPECT_EQ(log.count("no world map for mall " + std::to_string(c.readAs)),
                      c.readAs >= 4 ? 1 : 0);
            EXPECT_EQ(MRK3Save::getMall(), c.movedTo);
            EXPECT_EQ(MRK3Save::getReachedMall(), std::clamp(std::min(c.reached, c.movedTo), 1, 6));
            EXPECT_EQ(MRK3Save::getUpgradeStar(), 0) << "the moved-to mall's own stars";
        } else {
            EXPECT_EQ(root()->getNumChildren(), before);
            EXPECT_EQ(log.count("no world map for mall " + std::to_string(c.readAs)), 1);
        }
        clearRoot();
    }
}

// A due minigame this game does not carry (a save from other content, a damaged value) or
// that is no minigame is no damage to the install: one line naming the save key, the key
// cleared on disk, the map; no notice.
TEST_F(WorldMapEntryTest, ADueMinigameTheGameDoesNotCarryIsClearedWithOneLine) {
    startWithPlayer(5, 0);
    const struct {
        const char* due;
        const char* logged;
    } cases[] = {{"minigamesRoulette", "\"minigameDue\" names \"minigamesRoulette\""},
                 {"-5", "\"minigameDue\" names \"-5\""},
                 {"Rio_Map", "\"Rio_Map\" is no minigame"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.due);
        MRK3Save::setDueMinigame(c.due);
        ASSERT_EQ(PLProfileSystem::instance()->save(), PLProfileSystem::SAVE_DONE);
        takeGameDataNotice();
        const int damage = gameDataDamageCount();
        LogCapture log;
        ASSERT_TRUE(enterWorldMap());
        ASSERT_EQ(root()->getNumChildren(), 1);
        EXPECT_EQ(root()->getChildAt(0)->entityTypeName(), "Rio_Map");
        EXPECT_EQ(log.count(c.logged), 1) << log.text();
        EXPECT_EQ(unexpectedErrorLines(log.text()), 1) << log.text();
        EXPECT_EQ(gameDataDamageCount(), damage);
        EXPECT_FALSE(takeGameDataNotice());
        PLProfileSystem::destroy();
        ASSERT_TRUE(PLProfileSystem::instance()->switchUser("anna"));
        EXPECT_EQ(MRK3Save::getDueMinigame(), "");
        clearRoot();
    }
}

// What the menu decodes ahead for "Play": the pictures the map shows as it opens, its
// background the one it picks for the profile, nothing of another world's; no map, no pictures.
TEST_F(WorldMapEntryTest, TheMapsPicturesAheadAreThoseItOpensWith) {
    startWithPlayer(2, 0);
    const struct {
        int reachedMall;
        int bought;
        const char* background;
    } cases[] = {{1, 1, "mapZoom_Rio_1"}, {1, 2, "mapZoom_Rio_2"}, {2, 3, "mapZoomPast_Rio"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.background);
        MRK3Save::setReachedMall(c.reachedMall);
        MRK3Save::setDepartmentUpgrade(c.bought);
        const std::vector<std::string> pictures = worldMapPictures();
        const auto listed = [&pictures](const std::string& name) {
            const std::string file = pictureFileOf(name);
            return !file.empty() &&
                   std::find(pictures.begin(), pictures.end(), file) != pictures.end();
        };
        COMap* map = openMap();
        ASSERT_NE(map, nullptr);
        KZEntity* stage = stageOf(map);
        EXPECT_EQ(pictureOf(stage), c.background);
        EXPECT_TRUE(listed(pictureOf(stage)));
        for (const char* department : {"Rio_Fruit", "Rio_Sport", "Rio_Fashion"}) {
            EXPECT_TRUE(listed(pictureOf(stage->getByKey(std::string(department) + "_img"))))
                << department;
        }
        for (const char* name : {"pic_detailPad_Rio", "pic_thumb-questionMark-small",
                                 "pic_iconMiniStar_Rio", "pic_pad-build02"}) {
            EXPECT_TRUE(listed(name)) << name;
        }
        for (const std::string& file : pictures) {
            EXPECT_EQ(file.find("China"), std::string::npos) << file;
        }
        clearRoot();
    }
    // No world has the fifth mall: the map played for it is the one looked ahead at.
    MRK3Save::setMall(5);
    MRK3Save::setReachedMall(5);
    LogCapture log;
    EXPECT_LT(MRK3Save::getMall(), 5);
    EXPECT_FALSE(worldMapPictures().empty());
    EXPECT_EQ(log.text(), "");
}

// The look ahead at the map reads the play counts its tutorials wait for without the error line
// of a missing key: the map tells of that itself as it opens. With the counts saved it finds the
// tutorial the map opens with.
TEST_F(WorldMapEntryTest, TheMapsPicturesAheadReadAMissingPlayCountQuietly) {
    startWithPlayer(2, 0);
    for (int n = 1; n <= 9; ++n) {
        MRK3Save::setFlag("mapTutorial" + std::to_string(n), false);
    }
    const struct {
        int mall;
        bool saved;
        const char* due;
    } cases[] = {
        {1, true, "mapTutorial1"}, {1, false, ""}, {2, true, "mapTutorial9"}, {2, false, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mall) + (c.saved ? " saved" : " missing"));
        KZPropertySet* set = PLProfileSystem::instance()->getUserSet();
        std::vector<std::pair<std::string, std::string>> kept;
        for (const std::string& key : set->getKeyOrder()) {
            kept.emplace_back(key, set->getString(key));
        }
        set->clear();
        for (const auto& [key, value] : kept) {
            if (key.rfind("numPlay_", 0) != 0) {
                set->setString(key, value);
            }
        }
        MRK3Save::setReachedMall(c.mall);
        MRK3Save::setMall(c.mall);
        MRK3Save::setDepartmentUpgrade(1);
        if (c.saved) {
            MRK3Save::setNumPlay(2);
        }
        LogCapture log;
        EXPECT_EQ(COMap::dueTutorialAhead(), c.due);
        worldMapPictures();
        EXPECT_EQ(log.count("[error]"), 0) << log.text();
        EXPECT_EQ(COMap::dueTutorial(""), c.due) << "the map's own answer";
        set->clear();
        for (const auto& [key, value] : kept) {
            set->setString(key, value);
        }
    }
}

TEST_F(WorldMapEntryTest, PushesTheMapMusicOnlyWhenAnotherTrackPlays) {
    startWithPlayer(2, 0);
    KZMusic::instance()->popAll();
    KZMusic::instance()->pushTrack("bgm_1_1", 0.0f, true);
    ASSERT_TRUE(enterWorldMap());
    EXPECT_EQ(tracks(), (std::vector<std::string>{"bgm_1_1", "bgm_5_1"}));
    clearRoot();
    ASSERT_TRUE(enterWorldMap());
    EXPECT_EQ(tracks(), (std::vector<std::string>{"bgm_1_1", "bgm_5_1"}))
        << "map to map keeps the music";
    clearRoot();
    // A refusal leaves the music alone.
    const std::string table = work + "/assets/floor/stageDB.xml";
    const std::string kept = testenv::readFile(table);
    std::filesystem::remove(table);
    KZMusic::instance()->pushTrack("bgm_1_2", 0.0f, true);
    EXPECT_FALSE(enterWorldMap());
    EXPECT_EQ(tracks().back(), "bgm_1_2");
    ASSERT_TRUE(testenv::writeFile(table, kept));
}

// A missing table, or a map type that does not parse, refuses the map with one error line and
// leaves the profile where it stands.
TEST_F(WorldMapEntryTest, AMissingTableOrDamagedMapTypeRefusesTheMapWithAnErrorLine) {
    startWithPlayer(2, 0);
    const struct {
        const char* file;
        int mall;
        bool cut; // cut in half; else removed
        const char* error;
    } cases[] = {
        {"floor/world.xml", 1, false, "no world map for mall"},
        {"floor/stageDB.xml", 1, false, "stageDB.xml cannot be read"},
        {"entityTypes/map/Rio_Map.kze", 1, true,
         "Error parsing /assets/entityTypes/map/Rio_Map.kze"},
        {"entityTypes/map/China_Map.kze", 2, true,
         "Error parsing /assets/entityTypes/map/China_Map.kze"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        MRK3Save::setMall(c.mall);
        MRK3Save::setReachedMall(2);
        const std::string path = work + "/assets/" + c.file;
        const std::string kept = testenv::readFile(path);
        ASSERT_FALSE(kept.empty());
        if (c.cut) {
            ASSERT_TRUE(testenv::writeFile(path, kept.substr(0, kept.size() / 2)));
        } else {
            std::filesystem::remove(path);
        }
        LogCapture log;
        EXPECT_FALSE(enterWorldMap());
        EXPECT_EQ(root()->getNumChildren(), 0);
        EXPECT_EQ(log.count(c.error), 1) << log.text();
        if (c.cut) {
            EXPECT_EQ(unexpectedErrorLines(log.text()), 1) << log.text();
        }
        EXPECT_EQ(MRK3Save::getMall(), c.mall);
        EXPECT_EQ(MRK3Save::getReachedMall(), 2);
        ASSERT_TRUE(testenv::writeFile(path, kept));
    }
}

// A spacer row of empty cells, as a spreadsheet keeps between groups of rows, is no row: the
// map opens without a word about the table.
TEST_F(WorldMapEntryTest, ASpacerRowOfEmptyCellsInTheDepartmentTableIsNoRow) {
    startWithPlayer(2, 0);
    const std::string path = work + "/assets/floor/stageDB.xml";
    std::string text = testenv::readFile(path);
    const size_t end = text.find("</Table>");
    ASSERT_NE(end, std::string::npos);
    text.insert(end, "<Row><Cell><Data ss:Type=\"String\"></Data></Cell>"
                     "<Cell><Data ss:Type=\"String\"></Data></Cell><Cell/></Row>\n");
    ASSERT_TRUE(testenv::writeFile(path, text));
    LogCapture log;
    EXPECT_TRUE(enterWorldMap());
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

} // namespace
