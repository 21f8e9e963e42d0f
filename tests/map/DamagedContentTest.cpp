// A damaged file of the generated content is told once, in a line naming it, however many screens
// read it again: the map, the upgrade screen and the jigsaw game are each opened twice over it.
#include "MapTestSupport.h"

#include "base/ScreenChanges.h"
#include "map/COUpgradeStage.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

struct Damage {
    const char* name;
    // Applied to the game's copy of the content before the game starts.
    void (*apply)(const std::string& assets);
    const char* told; // the one line naming the damaged file
    int errorLines;   // every error line of the run
};

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The first half of a file, as a copy cut short leaves it.
void cutShort(const std::string& path) {
    const std::string text = readText(path);
    writeText(path, text.substr(0, text.size() / 2));
}

const Damage kDamages[] = {
    {"nothingDamaged", [](const std::string&) {}, nullptr, 0},
    {"defaultExtendsAMissingFont",
     [](const std::string& assets) {
         const std::string path = assets + "fonts/default.kfn";
         writeText(path, readText(path) + "extends=nowhere;\n");
     },
     "Font definition /assets/fonts/default.kfn: extends nowhere, which has no definition file", 1},
    {"defaultFaceIsAFolder",
     [](const std::string& assets) {
         std::filesystem::create_directories(assets + "fonts/faces.ttf");
         writeText(assets + "fonts/faces.ttf/readme.txt", "a folder, not a face");
         const std::string path = assets + "fonts/default.kfn";
         std::string text = readText(path);
         text.replace(text.find("fontFile="), std::string("fontFile=DejaVuSans.ttf").size(),
                      "fontFile=faces.ttf");
         writeText(path, text);
     },
     "no usable TrueType file /assets/fonts/faces.ttf; using /assets/fonts/DejaVuSans-Bold.ttf", 1},
    // A size no file gives takes the normal size, never 255 pixels: the default's own damaged
    // size is told, and so is each font that gives none.
    {"defaultSizeIsAWordAndAFontHasNone",
     [](const std::string& assets) {
         const std::string path = assets + "fonts/default.kfn";
         std::string text = readText(path);
         text.replace(text.find("fontSize="), std::string("fontSize=24").size(), "fontSize=big");
         writeText(path, text);
         const std::string name = assets + "fonts/txtMapDepartmentName.kfn";
         text = readText(name);
         text.erase(text.find("fontSize="), std::string("fontSize=18;\n").size());
         text.replace(text.find("extends=default;\n"), std::string("extends=default;\n").size(),
                      "");
         writeText(name, text);
     },
     "Font definition /assets/fonts/txtMapDepartmentName.kfn: names no fontSize; using 24", 2},
    {"defaultSizeWithAnExponent",
     [](const std::string& assets) {
         const std::string path = assets + "fonts/default.kfn";
         std::string text = readText(path);
         text.replace(text.find("fontSize="), std::string("fontSize=24").size(), "fontSize=1e2");
         writeText(path, text);
     },
     "Font definition /assets/fonts/default.kfn: fontSize=1e2 reads as 1, not as the number "
     "written; using 24",
     1},
    // The table reader's own two lines, and no line for each row the screen looks for.
    {"emptyUpgradePositions",
     [](const std::string& assets) { writeText(assets + "Upgrade/Rio_Pos.xml", ""); },
     "Loading XML file failed for: /assets/Upgrade/Rio_Pos.xml.", 2},
    {"cutMapType",
     [](const std::string& assets) { cutShort(assets + "entityTypes/map/Rio_Map.kze"); },
     "Error parsing /assets/entityTypes/map/Rio_Map.kze", 1},
    {"cutJigsawType",
     [](const std::string& assets) { cutShort(assets + "entityTypes/minigamesJigsaw.kze"); },
     "Error parsing /assets/entityTypes/minigamesJigsaw.kze", 1},
    {"emptyFontDefinition",
     [](const std::string& assets) { writeText(assets + "fonts/txtMapDepartmentName.kfn", ""); },
     "Font definition /assets/fonts/txtMapDepartmentName.kfn: names no fontSize; using 24; "
     "names no fontFile",
     1},
    // The sprite manager's own line says it; the sprite adds none.
    {"pictureWithoutAnyFile",
     [](const std::string& assets) {
         std::filesystem::remove(assets + "map/pic_mapStarCounter.png");
     },
     "Trying to acquire non-existant resource pic_mapStarCounter", 1},
};

class DamagedContentTest : public MapTest, public ::testing::WithParamInterface<Damage> {
protected:
    // The map, then the upgrade screen from it, then the jigsaw game from its pad; a screen
    // that cannot open leaves nothing to go on with.
    void visitScreens() {
        clearRoot();
        if (enterWorldMap()) {
            frame(1.0 / 60.0);
        }
        frame(1.0 / 60.0);
        KZEntity* stage = childOfType(root(), "Rio_Map");
        COMap* map = stage ? stage->getComponent<COMap>() : nullptr;
        if (!map) {
            return;
        }
        map->playDepartment(stage->getByKey("Rio_Fruit"));
        run(0.3);
        clearRoot();
        if (enterWorldMap()) {
            frame(1.0 / 60.0);
        }
        frame(1.0 / 60.0);
        stage = childOfType(root(), "Rio_Map");
        map = stage ? stage->getComponent<COMap>() : nullptr;
        if (!map) {
            return;
        }
        map->openMinigamePad(nullptr);
        KZEntity* pad = state(map)->minigamePad;
        if (!pad) {
            return;
        }
        clickOn(pad, "pad.minigamesJigsaw");
        clickOn(pad, "pad.play");
        run(0.3);
    }
};

TEST_P(DamagedContentTest, IsToldOnceNamingTheFile) {
    const Damage& damage = GetParam();
    damage.apply(work + "/assets/");
    LogCapture log;
    startWithPlayer(7, 0);
    for (const char* station : {"assemblyStation", "giftStation", "restock", "treat"}) {
        MRK3Save::setStationUpgrade(station, "Speed", 1);
        MRK3Save::setStationUpgrade(station, "Slot", 1);
    }
    MRK3Save::setMinigameUnlocked("minigamesJigsaw", true);
    MRK3Save::setMinigamePlayed("minigamesJigsaw", true);
    visitScreens();
    visitScreens();
    clearRoot();
    if (damage.told) {
        EXPECT_EQ(log.count(damage.told), 1) << log.text();
    }
    EXPECT_EQ(unexpectedErrorLines(log.text()), damage.errorLines) << log.text();
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedContentTest, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
