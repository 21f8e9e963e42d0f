// The generated asset tree answers every name the program asks for: entity types, texts, fonts,
// pictures, sounds, tables and cinematics, from the folder and from the packed archive alone.
#include "app/Game.h"
#include "app/KZRegistration.h"
#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "entity/KZEntitySystem.h"
#include "entity/KZEntityTypeMgr.h"
#include "files/KZFileSystem.h"
#include "files/KZPropertySet.h"
#include "files/PLDBTable.h"
#include "files/PLStringTable.h"
#include "platform/PLImageDecoders.h"
#include "play/PlayStageTables.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DRenderable.h"
#include "scene/COAnimate.h"
#include "scene/COMouse.h"
#include "support/LogCapture.h"
#include "support/TestEnv.h"
#include "ui/CO2DButton.h"
#include "ui/CO2DPLText.h"
#include "ui/COGraphicTimer.h"
#include "ui/COTimer.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <cstdlib>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Compares the names that entity types, tables and program code use with the files in the built
// asset folder. Helpers index the folder by file extension, parse the JSON files and gather string
// members from them; the tests look those names up in the index and decode pictures and sounds
// where the content matters. The fixture mounts the same folder for the game's own loaders, so a
// captured log can show their error lines. Two further tests swap the folder for the packed
// archive, one through the file system and one by starting the built program in a child process.
const fs::path& builtAssets() {
    static const fs::path path = fs::path(MERCANTO_BINARY_DIR) / "bin" / "assets";
    return path;
}

// Asset files by extension: base name -> path relative to the asset folder.
std::map<std::string, std::string> filesWithExtension(const std::string& extension) {
    // The index is keyed by the file name without folder or extension, so music/bgm_5_1.ogg is
    // stored as bgm_5_1 with that relative path as its value. Resource names carry no folder,
    // which is why two files of one extension may not share a base name; if they do, the
    // expectation fails and the path met later replaces the earlier one.
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(builtAssets())) {
        if (e.is_regular_file() && e.path().extension() == "." + extension) {
            const std::string name = e.path().stem().string();
            EXPECT_EQ(files.count(name), 0u) << "two " << extension << " files named " << name;
            files[name] = fs::relative(e.path(), builtAssets()).string();
        }
    }
    return files;
}

// A parse failure is reported through a non-fatal expectation and the value is still returned.
// Callers then look into a null or partial document, where jsoncpp answers a missing member with a
// null value, so their own checks fail as well. newCharReader returns a raw pointer that the
// caller owns, hence the unique_ptr.
Json::Value parseJson(const std::string& text, const std::string& what) {
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors))
        << what << ": " << errors;
    return value;
}

// Every string value of a member with one of the given names, anywhere in the document.
void collect(const Json::Value& value, const std::set<std::string>& members,
             std::vector<std::string>& out) {
    if (value.isObject()) {
        for (const std::string& name : value.getMemberNames()) {
            // A match is added each time it occurs, duplicates included, because the floor tests
            // count how many objects carry one picName. Going on into a matched member does no
            // harm: a string is neither object nor array, so that call returns at once.
            if (members.count(name) && value[name].isString()) {
                out.push_back(value[name].asString());
            }
            collect(value[name], members, out);
        }
    } else if (value.isArray()) {
        for (const Json::Value& item : value) {
            collect(item, members, out);
        }
    }
}

// The files are read as they lie on disk, not through the type manager, so a name is found in the
// file that writes it and nothing is resolved or merged. Names used by several types appear
// several times.
std::vector<std::string> fromEntityTypes(const std::set<std::string>& members) {
    std::vector<std::string> out;
    for (const auto& [name, path] : filesWithExtension("kze")) {
        collect(parseJson(testenv::readFile((builtAssets() / path).string()), path), members, out);
    }
    return out;
}

// Each test gets freshly mounted folders, and the singletons it filled from them are dropped at
// its end. A test may therefore load tables, place entities under the root or remount the file
// system without affecting the next one, as long as it reaches these objects through instance().
class ContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // As main does: the entity types name the engine's and the game's components.
        registerEngineClasses(&registerGameClasses);
        // An earlier test may have left a file system with its own mounts. Destroying it first
        // makes instance() build a new one, so that /assets/ means the built folder alone; saves
        // go to a temporary folder, away from the assets.
        KZFileSystem::destroy();
        files = KZFileSystem::instance();
        files->mountLocal("/saves/", testenv::makeTempDir("saves") + "/", true);
        files->mountLocal("/assets/", builtAssets().string() + "/", false);
        restartLog();
    }
    // The file system is dropped last of the singletons, after the string table, the type manager
    // and the entity system that were used on top of it. Entities that a test put under the root
    // and did not remove go with the entity system.
    void TearDown() override {
        PLStringTable::destroy();
        KZEntityTypeMgr::destroy();
        KZEntitySystem::destroy();
        KZFileSystem::destroy();
        restartLog();
    }

    // Borrowed from the singleton and valid only until KZFileSystem::destroy(). A test that
    // remounts has to fetch it again, as the packed archive test does.
    KZFileSystem* files = nullptr;
};

// The names the front end creates by name; the manifest lists the same.
const char* const kEntityTypes[] = {"splash",
                                    "cinematicSkipButton",
                                    "mainMenu",
                                    "optionPad",
                                    "helpPad",
                                    "helpSkipButton",
                                    "helpNextButton",
                                    "helpPreviousButton",
                                    "creditsPad",
                                    "mainMenuExitConfirm",
                                    "chooseModePad",
                                    "corruptUser",
                                    "soundError",
                                    "saveError",
                                    "gameDataError",
                                    "changePlayerPad",
                                    "createUsernamePad",
                                    "deleteUserConfirmPad",
                                    "textboxCursor",
                                    "KZ2DAnim",
                                    "minigamesMatch",
                                    "minigameConfirm",
                                    "minigameGuide",
                                    "minigamesConsoleTimed",
                                    "minigamesConsoleUntimed",
                                    "minigamesTopConsole",
                                    "minigameCheckMark",
                                    "minigameTimeAnnounce",
                                    "minigameEndAnnounceComplete",
                                    "minigameEndAnnounceFail",
                                    "minigameExitConfirm",
                                    "minigameSummary",
                                    "minigameSummary2",
                                    "minigameSummaryFail",
                                    "minigameSummaryFail2",
                                    "fadeBlackDeactive",
                                    "minigamesMatchTimer",
                                    "minigamesMatchCorrect",
                                    "minigamesMatchIncorrect",
                                    "minigamesOddOneOut",
                                    "minigamesFit",
                                    // Box packing.
                                    "minigamesBox",
                                    "minigameBoxBigBox",
                                    "minigameBoxBelt",
                                    "minigameBoxLid",
                                    "minigameBoxCheck",
                                    "minigameBoxAnnounce",
                                    "Rio_Fruit",
                                    "magicalBox",
                                    "magicalBoxStationText",
                                    "guiConsole",
                                    "goalReachedAnnouncement",
                                    "expertReachedAnnouncement",
                                    "masterReachedAnnouncement",
                                    "closeSoonDepartmentAnnouncement",
                                    "closedDepartmentAnnouncement",
                                    "untimedTutorialCloseShop",
                                    "comboGauge",
                                    "KZParticleEmitter",
                                    "summaryScreen",
                                    "summaryScreenNoItem",
                                    "summaryScreenFail",
                                    "customerHeart1",
                                    "customerHeart2",
                                    "customerHeart3",
                                    "customerHeart4",
                                    // Picture games.
                                    "minigamesJigsaw",
                                    "minigameJigsawMark",
                                    "minigameJigsawSlot",
                                    "minigameJigsawGlow",
                                    "minigamesSwap",
                                    "minigameSwapTarget",
                                    "minigameSwapSlot",
                                    "minigameSwapPin",
                                    "Rio_Sport",
                                    "Rio_Fashion",
                                    // The day's pads and banners.
                                    "beforePlayIntro",
                                    "beforePlayIntroNewCustomer",
                                    "openDepartmentAnnouncement",
                                    "hintAnnouncement",
                                    "subMenu",
                                    "subMenuFirstTime",
                                    "subMenuConfirmMainMenu",
                                    "subMenuConfirmRestart",
                                    "subMenuConfirmMap",
                                    "customerSlot",
                                    "customerShadow",
                                    "customerBalloon1",
                                    "customerBalloon2",
                                    "customerBalloon3",
                                    // The bill and the money pop-ups.
                                    "collectMoney",
                                    "scoreDisplay",
                                    "scoreDisplay2",
                                    // Scripted tutorials.
                                    "tutorial",
                                    "tutorialBlocker",
                                    "smallTutorialBalloon",
                                    "bigTutorialBalloon",
                                    "wideTutorialBalloon",
                                    "tutorialLight",
                                    "tutorialLightSmall",
                                    "tutorialLightBig",
                                    "tutorialLight3BT",
                                    // The world map.
                                    "Rio_Map",
                                    "textUnderMapButton",
                                    "starOnMapButton",
                                    "textOnMapButton",
                                    "textOnMapBigButton",
                                    "textUnderMapBigButton",
                                    "mapPadMedal",
                                    "mapPadNew",
                                    "mapConfirmPad",
                                    "mapConfirmNextMallPad",
                                    "mapConfirmEndGamePad",
                                    "mapZoomOut",
                                    // The world view's end-game tip.
                                    "tipEndGame",
                                    // The airship's pads.
                                    "minigameChoose",
                                    "minigamesUpgrade",
                                    // The repair and 3x3 stations.
                                    "repairTimer",
                                    "3x3Timer",
                                    "padRepair",
                                    "repairText",
                                    "onOverRepairPad",
                                    "onOver3x3Pad",
                                    "station_3x3",
                                    // The second mall's floors.
                                    "China_Souvenir",
                                    "China_Decor",
                                    "mall2_NPC_restock_L",
                                    "mall2_NPC_restock_R",
                                    "China_Upgrade",
                                    "China_iconMaxUpgrade"};

// Two checks compare the type manager's listing with something else: it must be as long as the
// number of kze files on disk, and the required names must occur in it. Then every listed type is
// acquired, including those the required list does not mention, so a broken definition fails even
// if nothing asks for it by name.
TEST_F(ContentTest, EveryEntityTypeLoadsWithoutAnErrorLine) {
    // Capture starts before the listing, so error lines from listing and from acquiring are both
    // counted at the end.
    LogCapture log;
    KZEntityTypeMgr* types = KZEntityTypeMgr::instance();
    std::vector<std::string> names;
    types->getResourceNames(names, "/assets/");
    EXPECT_EQ(names.size(), filesWithExtension("kze").size());
    // The list is a lower bound: a type that is not in it passes, but a name that is removed from
    // the assets while it is still listed fails here.
    for (const char* required : kEntityTypes) {
        EXPECT_NE(std::find(names.begin(), names.end(), required), names.end()) << required;
    }
    for (const std::string& name : names) {
        EXPECT_NE(types->acquire(name, true), nullptr) << name;
    }
    EXPECT_EQ(log.count("[error]"), 0) << log.text();
}

// Checks text keys from two sources: the textST members of the entity types, read from the files,
// and keys that only code uses, which no scan of the files can find. The second kind is listed by
// hand below, so a new key set by code has to be added there to be covered.
TEST_F(ContentTest, EveryTextKeyIsInTheStringTable) {
    std::vector<std::string> keys = fromEntityTypes({"textST"});
    // Keys the main menu sets by code.
    for (const char* key : {"mainmenu.rename", "mall.1", "mall.2", "mall.3", "mall.4", "mall.5",
                            "mode.timed", "mode.untimed", "mode.unselected"}) {
        keys.push_back(key);
    }
    // The save notice's, by the reason a save failed.
    for (const char* key : {"save.diskfull", "save.nopermission", "save.failed"}) {
        keys.push_back(key);
    }
    // Keys the minigames set by code.
    for (const char* key :
         {"minigame.minigamesMatch.header", "minigame.minigamesMatch.text",
          "minigame.minigamesOddOneOut.header", "minigame.minigamesOddOneOut.text",
          "minigame.intro.star", "minigame.intro.hint", "minigame.intro.fromSummary",
          "minigame.completed.summary", "minigame.completed.getHint",
          "minigame.completed.currentHint", "default.map", "minigame.end.completed",
          "minigame.end.timeup", "minigame.end.fail"}) {
        keys.push_back(key);
    }
    // The box-packing game's.
    for (const char* key : {"minigame.minigamesBox.header", "minigame.minigamesBox.text"}) {
        keys.push_back(key);
    }
    // The world map's.
    for (const char* key :
         {"mapRio_Fruit", "mapRio_Sport", "mapRio_Fashion", "Rio_Fruit", "Rio_Sport", "Rio_Fashion",
          "map.restocking", "map.notEnoughStar", "map.buyDept", "map.play", "map.needUpgrade",
          "map.bestScore", "map.masterReached", "map.expertReached", "map.goalReached",
          "map.nextMall", "map.nextMall.2", "map.nextMall.end", "map.buyMall", "map.soon",
          "map.nextMall.needs", "currency.unit"}) {
        keys.push_back(key);
    }
    // The airship's.
    for (const char* key : {"minigame.locked.header", "map.bonusTaskPad.magicalBoxUpgrade",
                            "map.minigames", "map.minigames2"}) {
        keys.push_back(key);
    }
    EXPECT_GT(keys.size(), 40u);
    // Capture begins once the keys are gathered, so it covers the string table's own work and not
    // the reading of the entity types, which reports through expectations.
    LogCapture log;
    for (const std::string& key : keys) {
        // hasf takes a format string, so the key goes in as an argument; a percent sign in a key
        // would otherwise be read as a conversion.
        EXPECT_TRUE(PLStringTable::instance()->hasf("%s", key.c_str())) << key;
        EXPECT_NE(PLStringTable::instance()->getString(key), "N/A") << key;
    }
    EXPECT_EQ(log.count("[error]"), 0) << log.text();
}

// A font definition's properties merged along its "extends" chain, root-most first.
void mergedFont(const std::string& name, const std::map<std::string, std::string>& kfn,
                KZPropertySet& merged) {
    // The chain grows at its front. For a font A that extends B, which extends default, it goes
    // from {A} to {B, A} to {default, B, A}. Loading it from front to back lets the nearer
    // definition overwrite what it inherits. A name with no definition leaves merged as it came
    // in, so callers pass an empty set and test for the property they need.
    std::vector<std::string> chain{name};
    for (KZPropertySet link; kfn.count(chain.front());) {
        // The property set is reused for each link. Without the clear, an extends read from a
        // child would still be there after loading a parent that has none, and the walk would not
        // stop at the root.
        link.clear();
        EXPECT_TRUE(link.load("/assets/" + kfn.at(chain.front())));
        if (!link.has("extends")) {
            break;
        }
        chain.insert(chain.begin(), link.getString("extends"));
        // A parent without a definition is reported here; the loop condition then ends the walk,
        // and the merge below skips that entry.
        EXPECT_TRUE(kfn.count(chain.front())) << name << " extends " << chain.front();
        EXPECT_LT(chain.size(), 8u) << name;
        // The expectation above does not leave the loop, so this break does. It bounds a
        // definition that extends itself through others: the chain stops at eight names instead of
        // growing without end.
        if (chain.size() >= 8) {
            break;
        }
    }
    for (const std::string& link : chain) {
        if (kfn.count(link)) {
            merged.load("/assets/" + kfn.at(link));
        }
    }
}

// Each definition is judged after its extends chain is merged, so a font may inherit its file,
// colours and effect layers from a parent. Fonts that entity types name, for normal and for
// disabled text, then have to be among the definitions.
TEST_F(ContentTest, EveryFontNamedResolvesToATrueTypeFile) {
    const auto kfn = filesWithExtension("kfn");
    // An assertion and not an expectation, because the at() on the next line throws for a key that
    // is not there.
    ASSERT_TRUE(kfn.count("default"));
    EXPECT_EQ(kfn.at("default"), "fonts/default.kfn");
    LogCapture log;
    for (const auto& [name, path] : kfn) {
        KZPropertySet font;
        mergedFont(name, kfn, font);
        ASSERT_TRUE(font.has("fontFile")) << name;
        EXPECT_TRUE(files->exists("/assets/fonts/" + font.getString("fontFile"))) << name;
        // A font without fx.count has no effect layers. Layers are numbered from 0, so a count of
        // 2 checks fx.0.color.count and fx.1.color.count, and each layer needs at least one
        // colour.
        const int layers = font.has("fx.count") ? font.getInt("fx.count") : 0;
        for (int layer = 0; layer < layers; ++layer) {
            EXPECT_GE(font.getIntf("fx.%d.color.count", layer), 1) << name << " layer " << layer;
        }
    }
    for (const std::string& used : fromEntityTypes({"font", "disabledFont"})) {
        EXPECT_TRUE(kfn.count(used)) << "no font definition " << used;
    }
    EXPECT_EQ(log.count("[error]"), 0) << log.text();
}

// The serve-at-once pop-ups rise over the customers' white balloon pads: their letters read
// there (a contrast of at least 3:1 with white, the least for large bold text).
TEST_F(ContentTest, TheServeAtOncePopUpsReadOnWhite) {
    const auto kfn = filesWithExtension("kfn");
    // Relative luminance as the common contrast rules define it: each channel from 0 to 255 is
    // scaled to the range 0 to 1, made linear and weighted. The weights add up to 1, so black
    // gives 0 and white gives 1.
    const auto luminance = [](int r, int g, int b) {
        const auto linear = [](int c) {
            const double v = c / 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
    };
    for (const char* name :
         {"txtScoreDisplay_AmountDelivery", "txtScoreDisplay_AllInOneDelivery_1"}) {
        SCOPED_TRACE(name);
        KZPropertySet font;
        mergedFont(name, kfn, font);
        ASSERT_TRUE(font.has("colorR"));
        // White's luminance of 1 plus 0.05, divided by the text's luminance plus 0.05. A ratio of
        // 3 needs a luminance of at most 0.30: pure red has 0.2126 and reaches about 4.0, while
        // pure green has 0.7152 and reaches only about 1.37.
        const double contrast =
            1.05 /
            (luminance(font.getInt("colorR"), font.getInt("colorG"), font.getInt("colorB")) + 0.05);
        EXPECT_GE(contrast, 3.0);
    }
}

// Every picture resource named by an entity type or a cinematic exists and decodes; a button's
// state pictures exist beside its normal one.
TEST_F(ContentTest, EveryPictureNamedExistsAndDecodes) {
    // The test works in two directions: first every picture on disk is decoded, whether something
    // names it or not, then every gathered name is looked up among them. A name that is found is
    // therefore known to decode.
    const auto png = filesWithExtension("png");
    for (const auto& [name, path] : png) {
        const std::string bytes = testenv::readFile((builtAssets() / path).string());
        PLMemoryReader reader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        std::vector<uint8_t> rgba;
        int32_t width = 0, height = 0;
        EXPECT_TRUE(decodePng(reader, rgba, width, height)) << path;
        // No picture may be larger than the 1280 by 768 screen in either direction, and one
        // without width or height fails too. This holds for strips of frames as well, so a long
        // animation has to fit its frames into 1280 pixels.
        EXPECT_TRUE(width > 0 && width <= 1280 && height > 0 && height <= 768) << path;
        // Backgrounds and logos cover the screen as one picture each, not in parts.
        if (name == "mainMenuBg" || name == "cineSky" || name == "cineDusk" ||
            name.rfind("logoSplash", 0) == 0) {
            EXPECT_EQ(width, 1280) << path;
            EXPECT_EQ(height, 768) << path;
        }
    }
    // The size test above runs only for pictures that exist, so a background that is not there
    // would pass it unnoticed; here its presence is required.
    for (const char* whole : {"mainMenuBg", "cineSky", "cineDusk"}) {
        EXPECT_TRUE(png.count(whole)) << "no full-screen picture " << whole;
    }
    std::vector<std::string> named = fromEntityTypes(
        {"resourceName", "barResourceName", "sliderResourceName", "resourceNameCheckBoxMark",
         "resourceNameCheckBoxNormal", "resourceNameCheckBoxOver", "resourceNameCheckBoxDisable"});
    // A button names only its normal picture; the other states add a suffix to it. A base of btn
    // asks for btn, btnOver, btnDown and btnDisabled.
    for (const std::string& button : fromEntityTypes({"normalImage"})) {
        for (const char* state : {"", "Over", "Down", "Disabled"}) {
            named.push_back(button + state);
        }
    }
    for (const char* folder : {"cinematicMainMenu", "cinematic1"}) {
        // Scenes are numbered from 1 without gaps, and the first number without a file ends the
        // loop. A folder with no scene_1 would add no names, which the test of the cinematic
        // scenes guards against by asserting that file for both folders.
        for (int scene = 1; fs::exists(builtAssets() / "Cinematics" / folder /
                                       ("scene_" + std::to_string(scene) + ".kzfe"));
             ++scene) {
            const std::string path =
                std::string("Cinematics/") + folder + "/scene_" + std::to_string(scene) + ".kzfe";
            collect(parseJson(testenv::readFile((builtAssets() / path).string()), path),
                    {"resourceName"}, named);
        }
    }
    for (const std::string& name : named) {
        EXPECT_TRUE(png.count(name)) << "no picture " << name;
    }
    // The logos must also lie in the splash folder, not just exist: the path in the index is
    // compared with splash/logoSplash01.png and splash/logoSplash02.png.
    for (int logo = 1; logo <= 2; ++logo) {
        const std::string name = "logoSplash0" + std::to_string(logo);
        ASSERT_TRUE(png.count(name));
        EXPECT_EQ(png.at(name), "splash/" + name + ".png");
    }
}

// Source for the Vorbis reader: the whole file in memory and the read position. The position never
// passes bytes.size(), because readMemory adds only what it copied.
struct MemoryFile {
    std::string bytes;
    size_t at = 0;
};

// Follows the contract of fread, which the Vorbis library expects of its read callback: copies at
// most size * count bytes, moves the position and returns the number of whole items. With 10 bytes
// left and a request for 4096 items of one byte it returns 10 and then 0, which marks the end. A
// size of 0 returns 0 instead of dividing by it.
size_t readMemory(void* out, size_t size, size_t count, void* source) {
    MemoryFile* f = static_cast<MemoryFile*>(source);
    const size_t n = std::min(size * count, f->bytes.size() - f->at);
    std::copy_n(f->bytes.data() + f->at, n, static_cast<char*>(out));
    f->at += n;
    return size ? n / size : 0;
}

// Seconds of a Vorbis file, or -1 when it does not decode.
double vorbisSeconds(const std::string& path) {
    // The MemoryFile has to outlive the decoder, since the library calls back into it for its
    // reads. Both are locals of this function, and the decoder is cleared before it returns.
    MemoryFile file{testenv::readFile(path)};
    OggVorbis_File vf;
    // Only the read callback is given. Without a seek function the library treats the stream as
    // one it can only read forward, and without a close function ov_clear leaves the source alone.
    const ov_callbacks callbacks = {readMemory, nullptr, nullptr, nullptr};
    if (ov_open_callbacks(&file, &vf, nullptr, 0, callbacks) != 0) {
        return -1;
    }
    long frames = 0;
    int section = 0;
    float** pcm = nullptr;
    // ov_read_float returns frames per channel, so stereo does not double the length. It returns 0
    // at the end and a negative number on an error; both end the loop, and the length is that of
    // the frames decoded until then.
    for (long n; (n = ov_read_float(&vf, &pcm, 4096, &section)) > 0;) {
        frames += n;
    }
    // The rate belongs to the open file, so it is read before ov_clear frees it. As an example,
    // 441000 frames at 44100 per second give 10 seconds.
    const double seconds = double(frames) / ov_info(&vf, -1)->rate;
    ov_clear(&vf);
    return seconds;
}

// Decodes each sound file, whether it is named or not; a file that cannot be opened has the length
// -1 and fails the lower bound. Then the names from entity types and from code are looked up, and
// four descriptions are checked for their group and for looping.
TEST_F(ContentTest, EverySoundNamedExistsDecodesAndKeepsItsGroup) {
    const auto ogg = filesWithExtension("ogg");
    for (const auto& [name, path] : ogg) {
        const double seconds = vorbisSeconds((builtAssets() / path).string());
        EXPECT_GT(seconds, 0.05) << path;
        EXPECT_LT(seconds, 30.0) << path;
    }
    std::vector<std::string> named = fromEntityTypes({"soundName"});
    named.insert(named.end(),
                 {"correct_object", "richMan_thank_you1", "bgm_5_1", "gotTrueMark", "minigameWin",
                  "level_fail", "minigameLoseHeart", "bgm_1_1", "bgm_1_2"});
    for (const std::string& name : named) {
        EXPECT_TRUE(ogg.count(name)) << "no sound " << name;
    }
    // rfind with start 0 can match only at the beginning of the path, so this tests that the file
    // lies under common/audio, the folder whose sounds are loaded ahead of use.
    for (const char* common : {"click", "correct_object", "richMan_thank_you1"}) {
        EXPECT_EQ(ogg.at(common).rfind("common/audio/", 0), 0u) << common << " is preloaded";
    }
    // Two entries in a description are compared with what the sound is for: the music tracks
    // belong to group 1 and loop, the customer's voice belongs to group 2 and plays once.
    const struct {
        const char* description;
        int group;
        bool looping;
    } descriptions[] = {{"/assets/music/bgm_5_1.ksn", 1, true},
                        {"/assets/common/audio/richMan_thank_you1.ksn", 2, false},
                        {"/assets/music/bgm_1_1.ksn", 1, true},
                        {"/assets/music/bgm_1_2.ksn", 1, true}};
    for (const auto& d : descriptions) {
        KZPropertySet set;
        ASSERT_TRUE(set.load(d.description)) << d.description;
        EXPECT_EQ(set.getInt("groupId"), d.group) << d.description;
        // The default makes a description without a looping entry count as a sound that plays
        // once.
        EXPECT_EQ(set.getBoolOr("looping", false), d.looping) << d.description;
    }
    // Thirty-two beats at 112 a minute last 32 * 60 / 112, about 17.143 seconds, which is eight
    // bars of four beats. The tolerance is a hundredth of a second, so silence added at the end or
    // a trimmed tail longer than that fails.
    EXPECT_NEAR(vorbisSeconds((builtAssets() / "music/bgm_5_1.ogg").string()), 32 * 60.0 / 112,
                0.01)
        << "eight whole bars, so the loop keeps the beat";
}

// Staff stand as tall as one another on every floor and on the upgrade screen: idle and
// working, facing either way, and each station's standing figure.
TEST_F(ContentTest, EveryClerkStandsAsTallAsTheOthers) {
    // Matches a whole name in one of two forms: a staff pose such as mall1_NPC_restock_working_L,
    // or a name that ends in _NPC_L, such as mall1_dept1_station_restock_noColor_restock_1_NPC_L.
    // A name like mall1_NPC_restock_L fits neither form and is not measured.
    const std::regex figure("mall[0-9]+_NPC_[A-Za-z]+_(idle1|working)_[LR]|.*_NPC_L");
    int figures = 0;
    for (const auto& [name, path] : filesWithExtension("png")) {
        if (!std::regex_match(name, figure)) {
            continue;
        }
        ++figures;
        const std::string bytes = testenv::readFile((builtAssets() / path).string());
        PLMemoryReader reader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        std::vector<uint8_t> rgba;
        int32_t width = 0, height = 0;
        ASSERT_TRUE(decodePng(reader, rgba, width, height)) << path;
        EXPECT_EQ(width, 48) << path;
        EXPECT_EQ(height, 80) << path;
    }
    // Guards against a pattern that no longer matches the names: with no figure found, the loop
    // would pass without measuring one.
    EXPECT_GE(figures, 20);
}

// Reads the tables through the game's own loaders and checks rows a new game starts from. Records
// are found by their key as text, so the hint limit and the malls are asked for as the text 1 and
// not as a number. The records are asserted before they are read, since a lookup without a result
// gives null.
TEST_F(ContentTest, TheGameDataTablesHoldTheFirstMall) {
    LogCapture log;
    PLDBTable hints;
    ASSERT_TRUE(hints.load("/assets/floor/hintLimit.xml"));
    ASSERT_NE(hints.getRecord("1"), nullptr);
    EXPECT_GE(hints.getRecord("1")->getInt("hint"), 10) << "a new player starts with 10 hints";
    PLDBTable world;
    ASSERT_TRUE(world.load("/assets/floor/world.xml"));
    // Six malls need a row with a name, one more than the five whose prices the test of the first
    // mall's map reads.
    for (int mall = 1; mall <= 6; ++mall) {
        ASSERT_NE(world.getRecord(std::to_string(mall)), nullptr) << mall;
        EXPECT_FALSE(world.getRecord(std::to_string(mall))->getString("world").empty());
    }
    PLDBTable stages;
    ASSERT_TRUE(stages.load("/assets/floor/stageDB.xml"));
    ASSERT_NE(stages.getRecord("Rio_Fruit"), nullptr) << "the first department";
    EXPECT_EQ(stages.getRecord("Rio_Fruit")->getInt("mall"), 1);
    KZPropertySet balance;
    // Only the presence of these three keys is tested, so their values can be balanced without
    // touching the test.
    ASSERT_TRUE(balance.load("/assets/entityTypes/saleBalance.kzc"));
    for (const char* key : {"isNeedThisPieceOnly", "isAffectRandom", "isOnlySpecialCanDrop"}) {
        EXPECT_TRUE(balance.has(key)) << key;
    }
    EXPECT_EQ(log.count("[error]"), 0) << log.text();
}

// Every department has its floor picture with each floor tile of the upgrade screen laid on it:
// above the floor (y 470) the picture is the department's own, below it is the tile's.
TEST_F(ContentTest, EveryDepartmentHasItsFloorWithEachTileLaid) {
    const auto png = filesWithExtension("png");
    // Returns true only for a picture of exactly 1280 by 768, and the callers assert that result.
    // The row slices below compute their offsets from that size without checking it. The name must
    // already be known to the index, as at() throws otherwise.
    auto decode = [&png](const std::string& name, std::vector<uint8_t>& rgba) {
        const std::string bytes = testenv::readFile((builtAssets() / png.at(name)).string());
        PLMemoryReader reader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        int32_t width = 0, height = 0;
        return decodePng(reader, rgba, width, height) && width == 1280 && height == 768;
    };
    // Copies the rows from the first up to, but not including, the last. A row is 1280 * 4 = 5120
    // bytes of RGBA, so rows 0 to 470 are the first 2,406,400 bytes of the picture.
    auto rows = [](const std::vector<uint8_t>& rgba, int from, int to) {
        return std::vector<uint8_t>(rgba.begin() + std::ptrdiff_t(from) * 1280 * 4,
                                    rgba.begin() + std::ptrdiff_t(to) * 1280 * 4);
    };
    PLDBTable stages;
    ASSERT_TRUE(stages.load("/assets/floor/stageDB.xml"));
    ASSERT_GE(stages.getRecordCount(), 5);
    // The departments come from the stage table, so a new row there needs its background and both
    // tile pictures without any change to this test.
    for (int i = 0; i < stages.getRecordCount(); ++i) {
        const std::string bg = stages.getRecordAt(i)->getString("bg");
        SCOPED_TRACE(bg);
        ASSERT_TRUE(png.count(bg));
        std::vector<uint8_t> plain;
        ASSERT_TRUE(decode(bg, plain));
        // Both tile pictures take the background's name plus a suffix: BG_Rio_Fruit asks for
        // BG_Rio_Fruit_Upgraded01 and BG_Rio_Fruit_Upgraded02.
        for (const char* tile : {"_Upgraded01", "_Upgraded02"}) {
            const std::string name = bg + tile;
            ASSERT_TRUE(png.count(name)) << name;
            std::vector<uint8_t> laid;
            ASSERT_TRUE(decode(name, laid)) << name;
            // Above the floor the two pictures must match byte for byte, while below it a single
            // differing byte is enough. Rows 470 to 479 are compared by neither check, which
            // leaves the edge between wall and floor free to change.
            EXPECT_TRUE(rows(laid, 0, 470) == rows(plain, 0, 470)) << name << ": walls kept";
            EXPECT_FALSE(rows(laid, 480, 768) == rows(plain, 480, 768)) << name << ": tile laid";
        }
    }
}

// The storage-fitting screen: its list row, texts, storage and pictures; the slot and piece
// pictures are opaque 66-pixel squares, each of its own colour.
TEST_F(ContentTest, TheStorageFittingScreenHasItsStorageRowTextsAndPictures) {
    LogCapture log;
    PLDBTable list;
    ASSERT_TRUE(list.load("/assets/miniGames/minigameList.xml"));
    // Keeps the index of the row that names this game; -1 means that none was found and fails the
    // assertion before the index is used. Should the name occur twice, the later row counts.
    int row = -1;
    for (int i = 0; i < list.getRecordCount(); ++i) {
        row = list.getRecordAt(i)->getString("minigame") == "minigamesFit" ? i : row;
    }
    ASSERT_GE(row, 0);
    // The second argument of getFloat is the value for an entry that is not there, so a row
    // without a time gives -1 and fails.
    EXPECT_FLOAT_EQ(list.getRecordAt(row)->getFloat("time", -1.0f), 150.0f);
    for (const char* key : {"minigame.minigamesFit.header", "minigame.minigamesFit.text"}) {
        EXPECT_TRUE(PLStringTable::instance()->hasf("%s", key)) << key;
    }
    const auto kze = filesWithExtension("kze");
    ASSERT_TRUE(kze.count("minigamesFit"));
    const Json::Value type = parseJson(
        testenv::readFile((builtAssets() / kze.at("minigamesFit")).string()), "minigamesFit");
    EXPECT_EQ(type["COMinigamesFit"]["name"].asString(), "minigamesFit");
    EXPECT_EQ(type["CO2DAnim"]["resourceName"].asString(), "minigameBg_fit");
    // The storage is taken by position and not searched for, so it has to stay the first child of
    // the screen. Its place is fixed as well, at 465 across and 76 down.
    const Json::Value& storage = type["children"][0];
    EXPECT_EQ(storage["key"].asString(), "storage");
    EXPECT_TRUE(storage["type"].isMember("COMouse"));
    EXPECT_EQ(storage["type"]["CO2DNode"]["pos"]["x"].asFloat(), 465.0f);
    EXPECT_EQ(storage["type"]["CO2DNode"]["pos"]["y"].asFloat(), 76.0f);
    EXPECT_EQ(storage["type"]["CO2DAnim"]["resourceName"].asString(), "minigameFitStorage");

    const auto png = filesWithExtension("png");
    for (const char* name :
         {"minigameBg_fit", "minigameFitStorage", "minigamesIconIntro_minigamesFit"}) {
        EXPECT_TRUE(png.count(name)) << name;
    }
    // Holds the middle colour of each picture. A set drops repeats, so two pictures of the same
    // colour leave fewer than seven entries at the end.
    std::set<std::vector<uint8_t>> colours;
    for (int i = 0; i <= 6; ++i) {
        const std::string name = "minigameFit_0" + std::to_string(i);
        ASSERT_TRUE(png.count(name)) << name;
        const std::string bytes = testenv::readFile((builtAssets() / png.at(name)).string());
        PLMemoryReader reader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        std::vector<uint8_t> rgba;
        int32_t width = 0, height = 0;
        ASSERT_TRUE(decodePng(reader, rgba, width, height)) << name;
        EXPECT_EQ(width, 66) << name;
        EXPECT_EQ(height, 66) << name;
        bool opaque = true;
        // The bytes come in fours, red, green, blue and alpha, so alpha sits at 3, 7, 11 and so
        // on. One pixel below 255 clears the flag for the whole picture.
        for (std::size_t p = 3; p < rgba.size(); p += 4) {
            opaque &= rgba[p] == 255;
        }
        EXPECT_TRUE(opaque) << name;
        // Byte offset of pixel (33, 33) in a picture 66 pixels wide: (33 * 66 + 33) * 4 = 8844. It
        // relies on the size tested above.
        const std::size_t middle = (std::size_t(33) * 66 + 33) * 4;
        colours.insert({rgba[middle], rgba[middle + 1], rgba[middle + 2]});
    }
    EXPECT_EQ(colours.size(), 7u) << "each slot and piece picture of its own colour";
    EXPECT_EQ(log.count("[error]"), 0) << log.text();
}

// The minigame list names an entity type for every row, and the reward row pays both ways.
TEST_F(ContentTest, TheMinigameTablesNameTheirScreensAndRewards) {
    LogCapture log;
    PLDBTable list;
    ASSERT_TRUE(list.load("/assets/miniGames/minigameList.xml"));
    ASSERT_GE(list.getRecordCount(), 1);
    const auto kze = filesWithExtension("kze");
    // A game's name in the list doubles as the name of its entity type, so each row needs a kze
    // file of that name. Each also needs a time above 0; a row without one reads as -1 and fails.
    for (int i = 0; i < list.getRecordCount(); ++i) {
        const std::string name = list.getRecordAt(i)->getString("minigame");
        EXPECT_TRUE(kze.count(name)) << "no entity type " << name;
        EXPECT_GT(list.getRecordAt(i)->getFloat("time", -1.0f), 0.0f) << name;
    }
    // The matching game has to stay the first row of the list, since it is looked up by position
    // here, and its time is compared exactly.
    EXPECT_EQ(list.getRecordAt(0)->getString("minigame"), "minigamesMatch");
    EXPECT_FLOAT_EQ(list.getRecordAt(0)->getFloat("time", -1.0f), 90.0f);
    PLDBTable reward;
    ASSERT_TRUE(reward.load("/assets/miniGames/minigameReward.xml"));
    ASSERT_NE(reward.getRecordAt(0), nullptr);
    EXPECT_EQ(reward.getRecordAt(0)->getInt("upgradeStar"), 3);
    EXPECT_EQ(reward.getRecordAt(0)->getInt("hint"), 2);
    // Twenty goods-and-colour thumbnails of the fruit floor, the two filtered variants, and
    // the thumbnails of its stations' two products.
    const auto png = filesWithExtension("png");
    int thumbnails = 0;
    for (const auto& [name, path] : png) {
        // Counts names under the fruit floor's folder that contain goods and end in _tmb. The size
        // test keeps size() - 4 from wrapping around on a short name. The filtered pictures, such
        // as the one ending in red_apple_tmb_negative, end differently, so they are not in the 22
        // and are looked up by name below.
        if (path.rfind("floor/Rio_Fruit/", 0) == 0 && name.find("goods") != std::string::npos &&
            name.size() > 4 && name.compare(name.size() - 4, 4, "_tmb") == 0) {
            ++thumbnails;
        }
    }
    EXPECT_EQ(thumbnails, 22);
    for (const char* name :
         {"mall1_dept1_goods_red_apple_tmb", "mall1_dept1_goods_green_apple_tmb",
          "mall1_dept1_goods_yellow_banana_tmb", "mall1_dept1_goods_orange_orange_tmb",
          "mall1_dept1_goods_red_apple_tmb_negative",
          "mall1_dept1_goods_red_apple_tmb_detective"}) {
        EXPECT_TRUE(png.count(name)) << name;
    }
    for (const char* name :
         {"minigameBg_match", "guiFadeBlack30Percent", "miniGamesSummaryPadStar",
          "minigamesIconRewardStar_Rio", "minigamesIconIntro_minigamesMatch",
          "minigamesMarkTrueBigPad", "minigamesMarkTrueBig", "minigamesCirclePadSelected",
          "minigamesIconHeartEmpty", "minigameBg_odd", "minigameOddBox",
          "minigamesIconIntro_minigamesOddOneOut"}) {
        EXPECT_TRUE(png.count(name)) << name;
    }
    // Every goods row of the two first departments has its thumbnail, so the odd-one-out game
    // deals four items to a new player and eight once the sport floor is open.
    for (const auto& [department, dept] :
         {std::make_pair("Rio_Fruit", 1), {"Rio_Sport", 2}, {"Rio_Fashion", 3}}) {
        PLDBTable items;
        ASSERT_TRUE(items.load(std::string("/assets/floor/") + department + "/items.xml"));
        for (int i = 0; i < items.getRecordCount(); ++i) {
            // The stations' products are no shelf goods; the minigames leave them out.
            KZPropertySet* row = items.getRecordAt(i);
            // A row banned for both special customers is a product made at a station. The has()
            // tests come first, so a row without these columns counts as shelf goods and needs its
            // thumbnail.
            if (row->has("banOnDetective") && row->getInt("banOnDetective") == 1 &&
                row->has("banOnNegative") && row->getInt("banOnNegative") == 1) {
                continue;
            }
            // Builds the picture's name from the row: colour red and nameKey apple in Rio_Fruit
            // give mall1_dept1_goods_red_apple_tmb. The picture must also lie under that
            // department's own folder.
            const std::string thumb = "mall1_dept" + std::to_string(dept) + "_goods_" +
                                      items.getRecordAt(i)->getString("color") + "_" +
                                      items.getRecordAt(i)->getString("nameKey") + "_tmb";
            ASSERT_TRUE(png.count(thumb)) << thumb;
            EXPECT_EQ(png.at(thumb).rfind(std::string("floor/") + department + "/", 0), 0u)
                << thumb;
        }
    }
    EXPECT_EQ(log.count("[error]"), 0) << log.text();
}

// The box-packing game: its list row, the pictures it names by code, the timer's eight frames,
// and small boxes whose opaque 60-pixel cells are those of their shape.
TEST_F(ContentTest, TheBoxGameHasItsRowPicturesAndShapes) {
    LogCapture log;
    PLDBTable list;
    ASSERT_TRUE(list.load("/assets/miniGames/minigameList.xml"));
    // Tells a list without the game from a list with the right time: the check inside the loop
    // runs only for a matching row, so with no match the loop alone would pass.
    bool listed = false;
    for (int i = 0; i < list.getRecordCount(); ++i) {
        if (list.getRecordAt(i)->getString("minigame") == "minigamesBox") {
            listed = true;
            EXPECT_FLOAT_EQ(list.getRecordAt(i)->getFloat("time", -1.0f), 150.0f);
        }
    }
    EXPECT_TRUE(listed);
    const auto png = filesWithExtension("png");
    for (const char* name : {"minigameBg_box", "minigameBoxBin", "minigameBoxBinOver",
                             "minigameBoxBinDown", "pic_miniGamesMarkFalse", "tutNoClick_Entire",
                             "minigamesIconIntro_minigamesBox", "minigameBoxTimer"}) {
        EXPECT_TRUE(png.count(name)) << name;
    }
    KZPropertySet timer;
    ASSERT_TRUE(timer.load("/assets/miniGames/minigameBoxTimer.kad"));
    EXPECT_EQ(timer.getInt("frameCount"), 8);
    // Cells are numbered row by row on a grid four wide, although a picture shows three by three:
    // its rows are 1 to 3, 5 to 7 and 9 to 11. So {2, 3, 6, 10} fills the top middle and top right
    // cells and then the middle column down to the bottom.
    const std::vector<std::vector<int>> shapes = {{6},          {2, 6},       {2, 3, 6},
                                                  {1, 2, 5, 6}, {5, 6, 7},    {2, 3, 6, 10},
                                                  {1, 2, 6, 10}};
    for (int shape = 1; shape <= 7; ++shape) {
        const std::string name = "minigameBox_0" + std::to_string(shape);
        ASSERT_TRUE(png.count(name)) << name;
        const std::string bytes = testenv::readFile((builtAssets() / png.at(name)).string());
        PLMemoryReader reader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        std::vector<uint8_t> rgba;
        int32_t width = 0, height = 0;
        ASSERT_TRUE(decodePng(reader, rgba, width, height)) << name;
        ASSERT_EQ(width, 180);
        ASSERT_EQ(height, 180);
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                // Turns a row and a column into that numbering; row 1, column 1 is cell 6. The
                // list of shapes is indexed from 0 and the pictures from 1, hence the shape - 1 in
                // the next statement.
                const int cell = row * 4 + column + 1;
                const bool inShape = std::count(shapes[shape - 1].begin(),
                                                shapes[shape - 1].end(), cell) > 0;
                // Samples one pixel at the middle of the 60-pixel cell. For cell 6 that is pixel
                // (90, 90), whose alpha is at (90 * 180 + 90) * 4 + 3 = 65163. The offset is valid
                // only for the size of 180 by 180 asserted above.
                const uint8_t alpha =
                    rgba[(size_t(row * 60 + 30) * 180 + size_t(column * 60 + 30)) * 4 + 3];
                EXPECT_EQ(alpha > 0, inShape) << name << " cell " << cell;
            }
        }
    }
    EXPECT_EQ(log.count("[error]"), 0) << log.text();
}

// The first department's day: its tables read without an error line, and every picture,
// sound, effect, font and text the stage and the combo counter ask for by name.
TEST_F(ContentTest, TheFirstDepartmentHasEverythingItsDayAsksFor) {
    LogCapture log;
    // The tables are filled by constructing the object, so error lines from reading them land in
    // the capture that is already running. The object is deleted once the table checks are done;
    // nothing after that may use it.
    auto* tables = new COPlayStagePrivateStatic();
    EXPECT_EQ(tables->customerData.size(), 7u);
    EXPECT_EQ(tables->customerData.at("richMan").speciality, "richMan");
    EXPECT_EQ(tables->customerData.at("housewife").speciality, "normal");
    const std::map<std::string, int> weights = {{"girl", 4},    {"grandma", 3},   {"housewife", 3},
                                                {"richMan", 1}, {"detective", 1}, {"negative", 1}};
    // The weights are looked up by floor and customer and compared exactly. Hearts and decrease
    // rate belong to the customer alone and need only lie in a range, which leaves room for
    // balancing. repairGirl, who also has a row in customerData, is left to a test of her own.
    for (const auto& [name, weight] : weights) {
        EXPECT_EQ(tables->customerAvailability.at("Rio_Fruit").at(name), weight) << name;
        const CustomerData& row = tables->customerData.at(name);
        EXPECT_TRUE(row.available) << name;
        EXPECT_GE(row.maxHeart, 3) << name;
        EXPECT_LE(row.maxHeart, 4) << name;
        EXPECT_GE(row.decreaseRate, 8.0f) << name;
        EXPECT_LE(row.decreaseRate, 12.0f) << name;
        if (name == "detective" || name == "negative") {
            EXPECT_EQ(row.speciality, name);
        }
        // The rich man's row gives no goods points at all, so the range of 3 to 5 applies to the
        // other customers of the list only.
        if (name == "richMan") {
            EXPECT_EQ(row.goodsPoint, 0);
        } else {
            EXPECT_GE(row.goodsPoint, 3) << name;
            EXPECT_LE(row.goodsPoint, 5) << name;
        }
    }
    // The outer key is the mall and the inner one the play on which the customer arrives. Play 2
    // brings repairGirl and is checked in the test of the repairing customer.
    EXPECT_EQ(tables->customerUnlock.at(1).at(1), "girl");
    EXPECT_EQ(tables->customerUnlock.at(1).at(3), "richMan");
    EXPECT_EQ(tables->customerUnlock.at(1).at(5), "detective");
    EXPECT_EQ(tables->customerUnlock.at(1).at(6), "negative");
    for (int play = 1; play <= 3; ++play) {
        ASSERT_NE(tables->findPlayTargets(1, play, "Rio_Fruit"), nullptr) << play;
        EXPECT_GT(tables->findPlayTargets(1, play, "Rio_Fruit")->timer, 0.0f) << play;
        EXPECT_GT(tables->comboConst.at(1).at(play), 0.0f) << play;
    }
    EXPECT_EQ(tables->fastServeBonus.size(), 6u);
    // The bill shows what it adds: the fast-serve bonus is paid only at five hearts, where the
    // money pop-up shows it.
    for (const auto& row : tables->fastServeBonus) {
        // A row below five hearts must be exactly 0 and the rest must be above it, so a bonus
        // given for, say, three hearts fails here.
        if (row.first < 5) {
            EXPECT_EQ(row.second, 0.0f) << row.first << " hearts";
        } else {
            EXPECT_GT(row.second, 0.0f) << row.first << " hearts";
        }
    }
    EXPECT_EQ(tables->npcMultiplier.size(), 4u);
    EXPECT_EQ(tables->reward.size(), 4u);
    EXPECT_EQ(tables->repairPrice.size(), 2u);
    // Reading with [] adds a key that is not there, so the size of the table has to be tested
    // before this line and not after it.
    EXPECT_EQ(tables->repairPrice["repair1"][1], 150) << "the sport floor's broken racket";
    EXPECT_GT(tables->assemblyItemRate, 0.0f);
    delete tables;
    PLDBTable stages;
    ASSERT_TRUE(stages.load("/assets/floor/stageDB.xml"));
    KZPropertySet* fruit = stages.getRecord("Rio_Fruit");
    ASSERT_NE(fruit, nullptr);
    EXPECT_EQ(fruit->getString("bg"), "BG_Rio_Fruit");
    // The three targets have to rise strictly; equal values for goal and expert would fail.
    EXPECT_LT(fruit->getInt("goal"), fruit->getInt("expert"));
    EXPECT_LT(fruit->getInt("expert"), fruit->getInt("master"));
    KZPropertySet combo;
    ASSERT_TRUE(combo.load("/assets/entityTypes/gameplay/combo/comboConst.kzc"));
    for (const char* key :
         {"COMBO_TIME_CONST", "COMBO_MULTIPLIER", "COMBO_CONSUMTION_DECREASE_RATE"}) {
        EXPECT_TRUE(combo.has(key)) << key;
    }
    for (const char* key : {"currency.unit", "mall.1", "Rio_Fruit", "gameplay.combo.praise"}) {
        EXPECT_NE(PLStringTable::instance()->getString(key), "{Undefined}") << key;
    }
    for (int i = 1; i <= 10; ++i) {
        EXPECT_TRUE(PLStringTable::instance()->hasf("gameplay.combo.text.%d", i)) << i;
    }
    EXPECT_EQ(log.count("[error]"), 0) << log.text();

    const auto png = filesWithExtension("png");
    for (const char* picture : {"pic_goldPic_firstMoney", "pic_goldGoal", "pic_goldExpert",
                                "pic_goldMaster", "pic_consoleBottomUntimed", "BG_Rio_Fruit"}) {
        EXPECT_TRUE(png.count(picture)) << picture;
    }
    const std::string floor = testenv::readFile((builtAssets() / png.at("BG_Rio_Fruit")).string());
    PLMemoryReader reader(reinterpret_cast<const uint8_t*>(floor.data()), floor.size());
    std::vector<uint8_t> rgba;
    int32_t width = 0, height = 0;
    ASSERT_TRUE(decodePng(reader, rgba, width, height));
    EXPECT_EQ(width, 1280) << "the floor is drawn whole";
    EXPECT_EQ(height, 768);
    const auto ogg = filesWithExtension("ogg");
    for (const char* sound : {"goalPass", "closing_time", "comboIncrease"}) {
        EXPECT_TRUE(ogg.count(sound)) << sound;
    }
    const auto vfx = filesWithExtension("vfx");
    // Each effect is followed one step further than its file: the description is loaded, and the
    // picture that its start0 entry names has to exist, because the effect file alone would pass
    // with nothing to draw.
    for (const char* effect : {"goalReached", "expertReached", "masterReached", "combo"}) {
        ASSERT_TRUE(vfx.count(effect)) << effect;
        KZPropertySet description;
        EXPECT_TRUE(description.load("/assets/" + vfx.at(effect))) << effect;
        EXPECT_TRUE(png.count(description.getString("start0.resName"))) << effect;
    }
    const auto kfn = filesWithExtension("kfn");
    // The five sizes share one name with the number at its end, from txtComboSize1 to
    // txtComboSize5.
    for (int size = 1; size <= 5; ++size) {
        EXPECT_TRUE(kfn.count("txtComboSize" + std::to_string(size))) << size;
    }
}

// What a customer at a balloon shows: the balloon, pad and icon types with the parts the
// balloon reaches by key or index, every pose of every customer of the fruit floor, the goods'
// request pictures of the two special customers, and the price font, the sound and the texts.
TEST_F(ContentTest, CustomersHaveTheirBalloonsPosesAndRequestPictures) {
    const auto png = filesWithExtension("png");
    const auto kze = filesWithExtension("kze");
    // Gives the parsed type, or a null document after reporting that the file is not there.
    // Members of a null value read as null, so the checks that follow fail one by one, where at()
    // would throw and end the test.
    auto type = [&kze](const std::string& name) {
        EXPECT_TRUE(kze.count(name)) << name;
        return kze.count(name) ? parseJson(testenv::readFile((builtAssets() / kze.at(name)).string()),
                                           name)
                               : Json::Value();
    };
    // Balloon and pad types come in threes, one for each slot. The balloon's first child is looked
    // at by position, so onoverAssembly has to stay in front of any other child.
    for (int slot = 1; slot <= 3; ++slot) {
        const Json::Value balloon = type("customerBalloon" + std::to_string(slot));
        EXPECT_TRUE(balloon.isMember("COCustomerBalloon")) << slot;
        EXPECT_EQ(balloon["CO2DAnim"]["resourceName"].asString(), "guiBalloon");
        EXPECT_EQ(balloon["children"][0]["key"].asString(), "onoverAssembly");
        const Json::Value pad = type("customerBalloonPad" + std::to_string(slot));
        EXPECT_FALSE(pad.isMember("COMouse")) << "only crafted requests' pads take clicks";
        EXPECT_EQ(pad["CO2DAnim"]["resourceName"].asString(), "guiBalloonPadProduct");
    }
    const Json::Value icon = type("emptyRequest");
    EXPECT_EQ(icon["children"][0]["CO2DPLText"]["font"].asString(), "txtRequestPrice");
    const Json::Value slot = type("customerSlot");
    for (const char* component : {"CO2DNode", "CO2DAnim", "COMouse", "COCustomer"}) {
        EXPECT_TRUE(slot.isMember(component)) << component;
    }
    EXPECT_EQ(slot["children"][0]["CO2DAnim"]["resourceName"].asString(), "angerMark");
    EXPECT_FALSE(slot["children"][0]["CO2DAnim"]["visible"].asBool()) << "hidden until angry";
    // For these three types the entity type and its picture share one name.
    for (const char* name : {"soldCheck", "iconSale", "iconNeedRepair"}) {
        EXPECT_EQ(type(name)["CO2DAnim"]["resourceName"].asString(), name);
    }

    std::vector<std::string> pictures = {"guiBalloon",           "guiBalloonRedAlert",
                                         "guiBalloonPadProduct", "guiBalloonPadProductInvert",
                                         "angerMark",            "soldCheck",
                                         "iconSale",             "iconNeedRepair"};
    // Six customers with eight poses each add 48 names, such as girlIdle1 and
    // richManCompletedAngry. They are looked up further down together with the balloon's pictures
    // and the goods.
    for (const char* customer : {"girl", "grandma", "housewife", "richMan", "detective", "negative"}) {
        for (const char* pose : {"Idle1", "Blink", "Idle2", "Correct", "Angry", "Leave",
                                 "CompletedAngry", "CompletedHappy"}) {
            pictures.push_back(std::string(customer) + pose);
        }
    }
    PLDBTable items;
    ASSERT_TRUE(items.load("/assets/floor/Rio_Fruit/items.xml"));
    for (int i = 0; i < items.getRecordCount(); ++i) {
        // Neither special customer asks for goods banned to both.
        if (items.getRecordAt(i)->getInt("banOnDetective") == 1 &&
            items.getRecordAt(i)->getInt("banOnNegative") == 1) {
            continue;
        }
        // Each row that a special customer may ask for needs two more pictures: the red apple adds
        // mall1_dept1_goods_red_apple_tmb_negative and the same name with _detective.
        const std::string thumbnail = "mall1_dept1_goods_" +
                                      items.getRecordAt(i)->getString("color") + "_" +
                                      items.getRecordAt(i)->getString("nameKey") + "_tmb";
        pictures.push_back(thumbnail + "_negative");
        pictures.push_back(thumbnail + "_detective");
    }
    for (const std::string& name : pictures) {
        EXPECT_TRUE(png.count(name)) << "no picture " << name;
    }
    // Leaving takes a while: a strip of frames, not a single picture.
    const auto kad = filesWithExtension("kad");
    for (const char* customer : {"girl", "grandma", "housewife", "richMan", "detective", "negative"}) {
        const std::string strip = std::string(customer) + "Leave";
        ASSERT_TRUE(kad.count(strip)) << strip;
        KZPropertySet frames;
        ASSERT_TRUE(frames.load("/assets/" + kad.at(strip)));
        // The number of frames times the delay of one gives the length of the strip. Six frames
        // with a delay of 50 come to exactly 300 and fail; seven would pass.
        EXPECT_GT(frames.getInt("frameCount") * frames.getInt("frameDelay"), 300) << strip;
    }
    EXPECT_TRUE(filesWithExtension("kfn").count("txtRequestPrice"));
    EXPECT_TRUE(filesWithExtension("ogg").count("loseCustomer"));
    for (const char* customer : {"detective", "negative"}) {
        for (const char* part : {"name", "desc"}) {
            EXPECT_TRUE(PLStringTable::instance()->hasf("customer.%s.%s", customer, part))
                << customer << " " << part;
        }
    }
}

// Serving: the pads' looks, the done repair icon, the treat and tag flights with the tag the
// customer keeps, and the serve's sounds with each customer's thanks in the voice group.
TEST_F(ContentTest, ServingHasItsPadLooksFlightsAndSounds) {
    const auto png = filesWithExtension("png");
    const auto kze = filesWithExtension("kze");
    for (const char* name : {"guiBalloonPadAssemblyProduct", "guiBalloonPadProductKept",
                             "guiBalloonPadProductSold", "guiBalloonPadProductNeddRestock",
                             "guiBalloonPadProductInvertKept", "guiBalloonPadProductInvertSold",
                             "repairIconDone", "itemX2Tag_tmb"}) {
        EXPECT_TRUE(png.count(name)) << "no picture " << name;
    }
    // Each of the three types has to carry a node, a picture and an animation component. Their
    // presence in the file is tested, not the values they hold.
    for (const char* name : {"heartFillerItemAnim", "tagX2Anim", "tagX2OnBalloon"}) {
        ASSERT_TRUE(kze.count(name)) << name;
        const Json::Value type =
            parseJson(testenv::readFile((builtAssets() / kze.at(name)).string()), name);
        for (const char* component : {"CO2DNode", "CO2DAnim", "COAnimate"}) {
            EXPECT_TRUE(type.isMember(component)) << name << " " << component;
        }
    }
    const auto ogg = filesWithExtension("ogg");
    const auto ksn = filesWithExtension("ksn");
    for (const char* name : {"correct_object", "magicBox", "treatHeart", "use_tagx2"}) {
        EXPECT_TRUE(ogg.count(name)) << name;
    }
    // A thank-you needs both the sound and its description file. Only their presence is tested
    // here; a group number is read in the test of the named sounds, for richMan_thank_you1.
    for (const char* customer : {"girl", "grandma", "housewife", "richMan", "detective", "negative"}) {
        const std::string name = std::string(customer) + "_thank_you";
        EXPECT_TRUE(ogg.count(name)) << name;
        EXPECT_TRUE(ksn.count(name)) << name;
    }
}

// The repair station's glitch pictures take clicks only on the broken spot; the 3x3 station has
// the keys its set-up looks for, a picture and a price for each of its nine goods.
TEST_F(ContentTest, TheRepairAnd3x3StationsHaveWhatTheirJobsAskFor) {
    const auto png = filesWithExtension("png");
    const auto kze = filesWithExtension("kze");
    // Each of the four variants has three pictures that share one base name: the glitch, a circle
    // and the click target.
    for (int n = 1; n <= 4; ++n) {
        const std::string base = "mall1_dept0_goods_noColor_repair1_repair_" + std::to_string(n);
        for (const char* part : {"_glitch", "_circle"}) {
            EXPECT_TRUE(png.count(base + part)) << base << part;
        }
        ASSERT_TRUE(png.count(base + "_click")) << base;
        const std::string bytes =
            testenv::readFile((builtAssets() / png.at(base + "_click")).string());
        PLMemoryReader reader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        std::vector<uint8_t> rgba;
        int32_t width = 0, height = 0;
        ASSERT_TRUE(decodePng(reader, rgba, width, height));
        int opaque = 0;
        // Counts the pixels that are not fully transparent. The target needs at least one and must
        // cover less than a tenth of its picture; one of 150 by 110 has 16,500 pixels and may use
        // at most 1,649 of them.
        for (size_t i = 3; i < rgba.size(); i += 4) {
            opaque += rgba[i] > 0;
        }
        EXPECT_GT(opaque, 0) << base;
        EXPECT_LT(opaque, width * height / 10) << base << ": only the broken spot takes clicks";
        // The strongest alpha in the picture. Together with the count above it pins the target
        // down: at least one pixel must be above 0 and none may be above 2 out of 255, so the spot
        // has an alpha of 1 or 2 and is too faint to be seen.
        int mostAlpha = 0;
        for (size_t i = 3; i < rgba.size(); i += 4) {
            mostAlpha = std::max(mostAlpha, int(rgba[i]));
        }
        EXPECT_LE(mostAlpha, 2) << base << ": the click target is not seen over the racket";
    }
    // Each variant's break shows where its spot takes the click: around the spot its picture
    // differs from the next variant's.
    const int spots[][2] = {{40, 30}, {110, 35}, {60, 80}, {95, 70}};
    // Returns true only for a picture of 150 by 110, which the pixel offsets below take for
    // granted. The squares around the spots reach column 118 and row 88 at most, so they stay
    // inside that size.
    auto glitch = [&](int n, std::vector<uint8_t>& rgba) {
        const std::string name =
            "mall1_dept0_goods_noColor_repair1_repair_" + std::to_string(n) + "_glitch";
        const std::string bytes = testenv::readFile((builtAssets() / png.at(name)).string());
        PLMemoryReader reader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        int32_t width = 0, height = 0;
        return decodePng(reader, rgba, width, height) && width == 150 && height == 110;
    };
    for (int n = 1; n <= 4; ++n) {
        std::vector<uint8_t> own, next;
        // n % 4 + 1 is the following variant and wraps from 4 back to 1, so each variant is
        // compared with one whose spot lies somewhere else.
        ASSERT_TRUE(glitch(n, own) && glitch(n % 4 + 1, next)) << n;
        int differing = 0, near = 0;
        // Walks a square of 17 by 17 pixels, 289 in all, around the spot. For variant 1 at (40,
        // 30) that is columns 32 to 48 and rows 22 to 38. near / 4 is rounded down to 72, so at
        // least 73 of the pixels have to differ.
        for (int y = spots[n - 1][1] - 8; y <= spots[n - 1][1] + 8; ++y) {
            for (int x = spots[n - 1][0] - 8; x <= spots[n - 1][0] + 8; ++x) {
                const size_t at = (size_t(y) * 150 + size_t(x)) * 4;
                ++near;
                // Addition binds tighter than the comparison, so the three colour differences are
                // summed first, and the pixel adds 1 when the sum is over 60. Slight changes of
                // shade do not count, and alpha is left out.
                differing += std::abs(int(own[at]) - int(next[at])) +
                                 std::abs(int(own[at + 1]) - int(next[at + 1])) +
                                 std::abs(int(own[at + 2]) - int(next[at + 2])) >
                             60;
            }
        }
        EXPECT_GT(differing, near / 4) << "variant " << n << ": no break drawn at its spot";
    }
    for (const char* name : {"mall1_dept0_goods_noColor_repair1_repair",
                             "mall1_dept0_goods_noColor_repair1_repair_tmb", "bt_3x3_left_Hit",
                             "bt_3x3_right_Over", "mall1_dept2_station_3x3_na"}) {
        EXPECT_TRUE(png.count(name)) << name;
    }
    // Nine goods, numbered 1_1 to 3_3, each with a picture and a thumbnail. The name starts with
    // mall0_dept0, so these goods belong to no single floor.
    for (int a = 1; a <= 3; ++a) {
        for (int b = 1; b <= 3; ++b) {
            const std::string goods =
                "mall0_dept0_goods_" + std::to_string(a) + "_" + std::to_string(b) + "_3x3";
            EXPECT_TRUE(png.count(goods) && png.count(goods + "_tmb")) << goods;
        }
    }
    ASSERT_TRUE(kze.count("station_3x3"));
    const Json::Value body = parseJson(
        testenv::readFile((builtAssets() / kze.at("station_3x3")).string()), "station_3x3");
    std::map<std::string, Json::Value> keyed;
    // Children without a key are skipped; of two children with the same key the later one stays.
    for (const Json::Value& child : body["children"]) {
        if (child.isMember("key")) {
            keyed[child["key"].asString()] = child;
        }
    }
    for (const char* key : {"station", "upper", "lower", "upperLeft", "upperRight", "lowerLeft",
                            "lowerRight", "lever", "showPoint"}) {
        EXPECT_TRUE(keyed.count(key)) << key;
    }
    // keyed is read with [], which adds a null entry for a key that is not there, so the presence
    // checks above have to come first. Each reel needs exactly three children, with a COAnimate on
    // the first.
    for (const char* reel : {"upper", "lower"}) {
        ASSERT_EQ(keyed[reel]["children"].size(), 3u) << reel;
        EXPECT_TRUE(keyed[reel]["children"][0].isMember("COAnimate")) << reel;
    }
    EXPECT_TRUE(keyed["lever"].isMember("CO2DButton"));
    EXPECT_EQ(keyed["lever"]["children"][0]["key"].asString(), "text");
    EXPECT_TRUE(filesWithExtension("ogg").count("gotTrueMarkRepair"));
    const std::string prices = testenv::readFile((builtAssets() / "floor/3x3Price.xml").string());
    // Counts the row tags in the raw text instead of loading a table, so the heading row is
    // included: 1 + 9 = 10.
    EXPECT_EQ(countOf(prices, "<Row>"), 10) << "a heading and nine goods";
}

// A customer's hearts: four types in a row, each with the full, half and empty picture of its
// base.
TEST_F(ContentTest, TheCustomerHeartsHaveTheirThreeLooks) {
    const auto png = filesWithExtension("png");
    const auto kze = filesWithExtension("kze");
    // Collects the x positions of the hearts. Four different values mean that no two hearts share
    // a place; their order and spacing are not tested.
    std::set<float> places;
    for (int i = 1; i <= 4; ++i) {
        const std::string type = "customerHeart" + std::to_string(i);
        ASSERT_TRUE(kze.count(type)) << type;
        const Json::Value heart = parseJson(
            testenv::readFile((builtAssets() / kze.at(type)).string()), type)["COCustomerHeart"];
        const std::string base = heart["basePic"].asString();
        EXPECT_EQ(base, "guiHeart") << type;
        // The base name itself is the full heart, and the other two looks add a suffix, which
        // gives guiHeart, guiHeartHalf and guiHeartEmpty.
        for (const char* look : {"", "Half", "Empty"}) {
            EXPECT_TRUE(png.count(base + look)) << type << " " << look;
        }
        places.insert(heart["x"].asFloat());
    }
    EXPECT_EQ(places.size(), 4u) << "hearts side by side";
}

// The bill and the pop-ups carry what the balloon writes to, the bill's appearance is a strip
// of six frames, and the fonts, strings and sounds they use exist.
TEST_F(ContentTest, TheBillAndTheMoneyPopUpsHaveWhatTheBalloonWires) {
    LogCapture log;
    // The types are placed under the real root, so their children and components are built and can
    // be asked for directly, where the other tests read the type's file. They stay there until
    // TearDown destroys the entity system.
    KZEntity* root = KZEntitySystem::instance()->getRoot();
    KZEntity* bill = root->appendNewChild("collectMoney");
    EXPECT_TRUE(bill->getComponent<CO2DAnim>() && bill->getComponent<COAnimate>());
    ASSERT_NE(bill->getByKey("text"), nullptr);
    EXPECT_NE(bill->getByKey("text")->getComponent<CO2DPLText>(), nullptr);
    for (const char* type : {"scoreDisplay", "scoreDisplay2"}) {
        KZEntity* popup = root->appendNewChild(type);
        EXPECT_TRUE(popup->getComponent<CO2DPLText>() && popup->getComponent<COAnimate>())
            << type;
    }
    KZEntity* money = root->appendNewChild("scoreDisplay");
    KZEntity* pic = money->getByKey("pic");
    ASSERT_NE(pic, nullptr);
    EXPECT_FALSE(pic->getComponent<CO2DRenderable>()->getOwnVisible());
    // A dot in a key steps down one level: pic.text is the child text of the child pic. The
    // picture starts hidden, and its text is wired although neither is shown yet.
    ASSERT_NE(money->getByKey("pic.text"), nullptr);
    EXPECT_NE(money->getByKey("pic.text")->getComponent<CO2DPLText>(), nullptr);
    // The second pop-up has no picture, so code that handles both types has to expect null for
    // this key.
    EXPECT_EQ(root->appendNewChild("scoreDisplay2")->getByKey("pic"), nullptr);

    const auto png = filesWithExtension("png");
    const auto kad = filesWithExtension("kad");
    // An animated picture needs two files of one base name: the kad description with the frame
    // count and the png that holds the frames. Both are required here.
    ASSERT_TRUE(kad.count("BTBillingAppear"));
    KZPropertySet strip;
    ASSERT_TRUE(strip.load("/assets/" + kad.at("BTBillingAppear")));
    EXPECT_EQ(strip.getInt("frameCount"), 6);
    EXPECT_TRUE(png.count("BTBillingAppear") && png.count("BTBillingIdle"));

    const auto kfn = filesWithExtension("kfn");
    for (const char* font : {"txtBill", "txtScoreDisplay", "txtScoreDisplay_AmountDelivery",
                             "txtScoreDisplay_AllInOneDelivery_1"}) {
        EXPECT_TRUE(kfn.count(font)) << font;
    }
    for (const char* key : {"currency.unit", "gameplay.serveAtOnce", "gameplay.bonus",
                            "gameplay.comboCollect"}) {
        EXPECT_TRUE(PLStringTable::instance()->hasf("%s", key)) << key;
    }
    const auto ogg = filesWithExtension("ogg");
    for (const char* sound : {"noticeToBilling", "getMoney"}) {
        EXPECT_TRUE(ogg.count(sound)) << sound;
    }
    EXPECT_EQ(log.count("[error]"), 0) << log.text();
}

// The fruit floor's shop objects: three goods and a revert area for each goods row, the bin and
// the magical box, every picture they show, and the bin's six-frame garbage strip.
TEST_F(ContentTest, TheFruitFloorsObjectsHaveEveryPictureTheyShow) {
    const auto png = filesWithExtension("png");
    const auto kze = filesWithExtension("kze");
    ASSERT_TRUE(kze.count("Rio_Fruit"));
    std::vector<std::string> objects;
    // picName is the name a shop object carries, and goods that stand on the floor several times
    // repeat it. Counting a name in this list therefore counts the objects, which is what the
    // checks below rely on.
    collect(
        parseJson(testenv::readFile((builtAssets() / kze.at("Rio_Fruit")).string()), "Rio_Fruit"),
        {"picName"}, objects);
    auto count = [&objects](const std::string& name) {
        return std::count(objects.begin(), objects.end(), name);
    };
    PLDBTable items;
    ASSERT_TRUE(items.load("/assets/floor/Rio_Fruit/items.xml"));
    // The shelf goods' rows; the products' rows stand for goods the stations make.
    std::vector<KZPropertySet*> shelfRows;
    for (int i = 0; i < items.getRecordCount(); ++i) {
        const std::string key = items.getRecordAt(i)->getString("color") + "_" +
                                items.getRecordAt(i)->getString("nameKey");
        // Adds up the counts of the two forms that stations make. A sum of 1 marks a row whose
        // goods come from a station, as with mixed_basket_assembled or gift_orange_addOn, and such
        // a row is skipped; shelf goods give 0 and are kept.
        if (count("mall1_dept1_goods_" + key + "_assembled") +
                count("mall1_dept1_goods_" + key + "_addOn") ==
            1) {
            continue;
        }
        shelfRows.push_back(items.getRecordAt(i));
    }
    // The goods table has six rows, and without the two station products four remain.
    ASSERT_EQ(shelfRows.size(), 4u);
    for (KZPropertySet* row : shelfRows) {
        const std::string key = row->getString("color") + "_" + row->getString("nameKey");
        EXPECT_EQ(count("mall1_dept1_goods_" + key), 3) << key;
        EXPECT_EQ(count("mall1_dept1_revertArea_" + key), 1) << key;
        EXPECT_TRUE(png.count("mall1_dept1_goods_" + key + "_tmb")) << key;
    }
    const char* const stations[] = {"mall1_dept1_station_putBack_0_bin",
                                    "mall1_dept1_station_magicalBox_0_upgrade_1",
                                    "mall1_dept1_station_magicalBox_item_upgrade_1"};
    for (const char* station : stations) {
        EXPECT_EQ(count(station), 1) << station;
    }
    // The restock station's family (station, three show points, six spots, its NPC) and a
    // label per goods row.
    const std::string restock = "mall1_dept1_station_restock_noColor_restock_1";
    EXPECT_EQ(count(restock), 1);
    EXPECT_EQ(count(restock + "_NPC_L"), 1);
    // Showing point n has n standing places, named by place and then by point: 1_1, then 1_2 and
    // 2_2, then 1_3, 2_3 and 3_3. That makes the six spots.
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(count(restock + "_showingPoint_" + std::to_string(n)), 1) << n;
        for (int i = 1; i <= n; ++i) {
            EXPECT_EQ(count(restock + "_NPCPos_" + std::to_string(i) + "_" + std::to_string(n)),
                      1);
        }
    }
    for (KZPropertySet* row : shelfRows) {
        const std::string label = "mall1_dept1_label_" + row->getString("color") + "_" +
                                  row->getString("nameKey");
        EXPECT_EQ(count(label), 1) << label;
        for (const char* state : {"_almostRunOut", "_runOut", "_tmp", "_tmb"}) {
            EXPECT_TRUE(png.count(label + state)) << label << state;
        }
    }
    // Besides: the treat station's seven parts and two x2 tags; the assembly and gift stations'
    // families (station, two show points, six spots, an NPC each), their two products off the
    // floor and their two recipes; the restock counters of levels 2 and 3 with their four and
    // five show points, the magical box's stations and boxes of levels 2 and 3; the second
    // treat counter's seven parts and the second assembly counter with its three show points.
    EXPECT_EQ(objects.size(), 5u * shelfRows.size() + 3u + 11u + 9u + 24u + 11u + 4u + 7u + 4u);
    for (const char* name :
         {"mall1_NPC_restock_idle1_L", "mall1_NPC_restock_working_L", "mall1_NPC_restock_idle1_R",
          "mall1_NPC_restock_working_R", "mall1_NPC_restock_L", "mall1_NPC_restock_R",
          "NPC_mall1_restock_tmb", "NPC_mall1_restock_hat_tmb", "npcFx", "timeCountLV01",
          "timeCountLV02", "timeCountLV03"}) {
        EXPECT_TRUE(png.count(name)) << name;
    }
    for (const char* type : {"restockTimer", "npcFx", "mall1_NPC_restock_L", "mall1_NPC_restock_R",
                             "tempLabel", "alertTextRestocked"}) {
        EXPECT_TRUE(kze.count(type)) << type;
    }
    // The names the floor's objects carry are looked up together with five more pictures that do
    // not occur among them as object names.
    std::vector<std::string> pictures = objects;
    pictures.insert(pictures.end(), {"mall1_dept1_station_magicalBox_0_upgrade_1_na", "magicalBox",
                                     "itemMagicalBox_tmb", "Rio_binNormal_bin", "Rio_binOver_bin"});
    for (const std::string& name : pictures) {
        // Recipes stay hidden: their names are no pictures.
        const bool recipe = name.find("_assembled_") != std::string::npos ||
                            name.rfind("mall1_dept1_addOn_", 0) == 0;
        // The bin's object name contains _putBack_ and is no picture either: the bin is drawn with
        // the Rio_bin pictures that were added to the list above.
        if (name.find("_putBack_") == std::string::npos && !recipe) {
            EXPECT_TRUE(png.count(name)) << "no picture " << name;
        }
    }
    std::vector<std::string> boxes;
    collect(
        parseJson(testenv::readFile((builtAssets() / kze.at("magicalBox")).string()), "magicalBox"),
        {"picName"}, boxes);
    // Comparing the whole list, instead of searching it for the name, also rules out a second
    // picName in the box type.
    EXPECT_EQ(boxes, std::vector<std::string>{"magicalBox"});
    ASSERT_TRUE(kze.count("magicalBoxStationText"));

    // The strip is six frames of the bin's own size.
    const auto kad = filesWithExtension("kad");
    ASSERT_TRUE(kad.count("Rio_binGotGarbage_bin"));
    KZPropertySet strip;
    ASSERT_TRUE(strip.load("/assets/" + kad.at("Rio_binGotGarbage_bin")));
    EXPECT_EQ(strip.getInt("frameCount"), 6);
    // Measures a picture by decoding it. at() throws for a name that is not in the index, which is
    // why the garbage strip is asserted before it is measured.
    auto size = [&png](const std::string& name) {
        const std::string bytes = testenv::readFile((builtAssets() / png.at(name)).string());
        PLMemoryReader reader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        std::vector<uint8_t> rgba;
        int32_t width = 0, height = 0;
        EXPECT_TRUE(decodePng(reader, rgba, width, height)) << name;
        return std::make_pair(width, height);
    };
    ASSERT_TRUE(png.count("Rio_binGotGarbage_bin"));
    // The description and its picture must share a folder. The index alone would accept them in
    // different places, since it looks only at the base name.
    EXPECT_EQ(fs::path(png.at("Rio_binGotGarbage_bin")).parent_path(),
              fs::path(kad.at("Rio_binGotGarbage_bin")).parent_path());
    const auto normal = size("Rio_binNormal_bin");
    // Six frames lie side by side, so the strip is six times as wide as the resting bin and just
    // as high. If the bin were 80 pixels wide, the strip would have to be 480.
    EXPECT_EQ(size("Rio_binGotGarbage_bin"), std::make_pair(normal.first * 6, normal.second));
    EXPECT_EQ(size("Rio_binOver_bin"), normal);

    // The slot dials are ten frames, the working NPC's effect four.
    for (const auto& [name, frames] : std::vector<std::pair<std::string, int>>{
             {"timeCountLV01", 10}, {"timeCountLV02", 10}, {"timeCountLV03", 10}, {"npcFx", 4}}) {
        ASSERT_TRUE(kad.count(name)) << name;
        KZPropertySet sheet;
        ASSERT_TRUE(sheet.load("/assets/" + kad.at(name)));
        EXPECT_EQ(sheet.getInt("frameCount"), frames) << name;
        // The width has to divide evenly by the number of frames, or a frame would not be a whole
        // number of pixels wide. A strip of ten frames may be 400 wide, but not 405.
        EXPECT_EQ(size(name).first % frames, 0) << name;
    }
}

// The making stations: their timers, reminder, alert, recipe pads, dye popups and effects with
// the parts the stations reach, and every picture the fruit floor's stations, staff and
// products and the dye station show.
TEST_F(ContentTest, TheMakingStationsHaveTheirPartsAndPictures) {
    LogCapture log;
    KZEntity* root = KZEntitySystem::instance()->getRoot();
    // The three components are asked of the timer entity itself and not of a child, so moving one
    // of them into a child type fails here.
    for (const char* timer : {"assemblyStationTimer", "giftStationTimer", "dyeStationTimer"}) {
        KZEntity* made = root->appendNewChild(timer);
        EXPECT_TRUE(made->getComponent<COTimer>() && made->getComponent<COGraphicTimer>() &&
                    made->getComponent<CO2DAnim>())
            << timer;
    }
    KZEntity* reminder = root->appendNewChild("reminderAssembly");
    EXPECT_TRUE(reminder->getComponent<COMouse>() && reminder->getComponent<COAnimate>());
    // The reminder starts fully transparent, so it shows nothing until something raises its
    // opacity.
    EXPECT_FLOAT_EQ(reminder->getComponent<CO2DAnim>()->getOpacity(), 0.0f);
    KZEntity* alert = root->appendNewChild("alertTextAssembled");
    EXPECT_TRUE(alert->getComponent<CO2DPLText>() && alert->getComponent<COAnimate>());
    // Pad k holds k slots, keyed 1 to k, besides station and result. Pad 2 thus needs the keys 1,
    // 2, station and result.
    for (int k = 1; k <= 3; ++k) {
        KZEntity* pad = root->appendNewChild("onOverAssemblyPad_" + std::to_string(k));
        for (int i = 1; i <= k; ++i) {
            EXPECT_NE(pad->getByKey(std::to_string(i)), nullptr) << k << " " << i;
        }
        for (const char* key : {"station", "result"}) {
            ASSERT_NE(pad->getByKey(key), nullptr) << k << " " << key;
            EXPECT_NE(pad->getByKey(key)->getComponent<CO2DAnim>(), nullptr);
        }
    }
    // Both popups offer three choices, keyed 1 to 3, that take the mouse. The example has its
    // picture on its first child and not on itself, so the number of children is asserted before
    // getChildAt(0) is used.
    for (int n = 1; n <= 2; ++n) {
        KZEntity* popup = root->appendNewChild("dyePopup_" + std::to_string(n));
        for (const char* key : {"1", "2", "3"}) {
            ASSERT_NE(popup->getByKey(key), nullptr) << n << " " << key;
            EXPECT_NE(popup->getByKey(key)->getComponent<COMouse>(), nullptr);
        }
        ASSERT_NE(popup->getByKey("example"), nullptr);
        ASSERT_GT(popup->getByKey("example")->getNumChildren(), 0);
        EXPECT_NE(popup->getByKey("example")->getChildAt(0)->getComponent<CO2DAnim>(), nullptr);
    }
    EXPECT_GT(root->appendNewChild("stationFx")->getNumChildren(), 0);
    EXPECT_NE(PLStringTable::instance()->getString("gameplay.assembled"), "{Undefined}");
    // Covers the placing of the entities and the text lookup above. The picture and table checks
    // that follow are not part of it.
    EXPECT_EQ(log.count("[error]"), 0) << log.text();

    const auto png = filesWithExtension("png");
    const auto vfx = filesWithExtension("vfx");
    std::vector<std::string> pictures = {"dyeStation", "dyeStation_tmb",
                                         "dyeStation_showingPoint_a"};
    // Nine colours, each with a normal picture, an Over picture and an effect. The effect's
    // description names a picture of its own, which joins the list that is looked up at the end.
    for (const char* color : {"green", "red", "blue", "yellow", "black", "white", "orange",
                              "purple", "pink"}) {
        pictures.push_back(std::string("guiDyeColor_") + color);
        pictures.push_back(std::string("guiDyeColor_") + color + "Over");
        const std::string effect = std::string("dyeStationFx_") + color;
        ASSERT_TRUE(vfx.count(effect)) << effect;
        KZPropertySet description;
        EXPECT_TRUE(description.load("/assets/" + vfx.at(effect))) << effect;
        pictures.push_back(description.getString("start0.resName"));
    }
    for (const char* station : {"mall1_dept1_station_assembly_assemblyStation_0_0_1",
                                "mall1_dept1_station_addOn_giftStation",
                                "mall1_dept1_goods_mixed_basket_assembled",
                                "mall1_dept1_goods_gift_orange_addOn"}) {
        pictures.push_back(station);
        pictures.push_back(std::string(station) + "_tmb");
    }
    for (const char* word : {"assemblyStation", "giftStation"}) {
        // Six looks for the staff of each of the two stations. L and R alone give names such as
        // mall1_NPC_giftStation_L, without a pose.
        for (const char* look : {"idle1_L", "working_L", "idle1_R", "working_R", "L", "R"}) {
            pictures.push_back(std::string("mall1_NPC_") + word + "_" + look);
        }
        pictures.push_back(std::string("NPC_mall1_") + word + "_tmb");
        pictures.push_back(std::string("NPC_mall1_") + word + "_hat_tmb");
    }
    for (const std::string& name : pictures) {
        EXPECT_TRUE(png.count(name)) << "no picture " << name;
    }
    auto* tables = new COPlayStagePrivateStatic();
    // Mall 1 opens assemblyStation on its first play and giftStation on its second; plays 3 to 7
    // are checked together with the repairing customer.
    EXPECT_EQ(tables->stationUnlock.at(1).at(1), "assemblyStation");
    EXPECT_EQ(tables->stationUnlock.at(1).at(2), "giftStation");
    delete tables;
}

// The repairing customer comes to the sport floor only, from the mall's second day, with her
// portraits, voice and texts; the days after it unlock the stations the upgrade screen cannot.
TEST_F(ContentTest, TheRepairingCustomerAndTheStationsUnlockedByDaysAreThere) {
    LogCapture log;
    auto* tables = new COPlayStagePrivateStatic();
    // A reference into the tables, so it may be used only until the delete below. at() throws when
    // the row is not there, which fails the test.
    const CustomerData& her = tables->customerData.at("repairGirl");
    EXPECT_EQ(her.speciality, "repairGirl");
    EXPECT_TRUE(her.available);
    EXPECT_EQ(her.goodsPoint, 0);
    EXPECT_GT(tables->customerAvailability.at("Rio_Sport").at("repairGirl"), 0);
    // Her entry has to exist for the fruit floor too, with the weight 0. Leaving it out would not
    // mean the same here, since at() would throw.
    EXPECT_EQ(tables->customerAvailability.at("Rio_Fruit").at("repairGirl"), 0);
    EXPECT_EQ(tables->customerUnlock.at(1).at(2), "repairGirl");
    const std::map<int, std::string> stations = {
        {3, "treat"}, {4, "ribbon"}, {5, "sale"}, {6, "magicalBox"}, {7, "dyeStation"}};
    for (const auto& [play, station] : stations) {
        EXPECT_EQ(tables->stationUnlock.at(1).at(play), station) << play;
    }
    delete tables;
    const auto png = filesWithExtension("png");
    for (const char* pose : {"Idle1", "Idle2", "Correct", "Angry", "Leave", "Blink",
                             "CompletedAngry", "CompletedHappy"}) {
        EXPECT_TRUE(png.count(std::string("repairGirl") + pose)) << pose;
    }
    EXPECT_TRUE(filesWithExtension("ogg").count("repairGirl_thank_you"));
    for (const char* key : {"customer.repairGirl.name", "customer.repairGirl.desc"}) {
        EXPECT_NE(PLStringTable::instance()->getString(key), "N/A") << key;
    }
    EXPECT_EQ(log.count("[error]"), 0) << log.text();
}

// The sport and fashion floors are whole departments: their stage rows and customers, three
// goods, a basket and a label for each goods row, the bin, the restock station's family, and a
// picture for each.
TEST_F(ContentTest, TheSportAndFashionFloorsHaveTheirGoodsLabelsAndRestockStation) {
    const auto png = filesWithExtension("png");
    const auto kze = filesWithExtension("kze");
    // Held by a unique_ptr, so an assertion that leaves the test early still frees the tables.
    const auto tables = std::make_unique<COPlayStagePrivateStatic>();
    // The prefix ends in an underscore, so the parts below are added without one: mall1_dept2_ and
    // goods_yellow_racket give mall1_dept2_goods_yellow_racket.
    for (const auto& [department, prefix] : {std::make_pair("Rio_Sport", "mall1_dept2_"),
                                             {"Rio_Fashion", "mall1_dept3_"}}) {
        SCOPED_TRACE(department);
        const std::string dept = prefix;
        ASSERT_TRUE(kze.count(department));
        std::vector<std::string> objects;
        collect(parseJson(testenv::readFile((builtAssets() / kze.at(department)).string()),
                          department),
                {"picName"}, objects);
        auto count = [&objects](const std::string& name) {
            return std::count(objects.begin(), objects.end(), name);
        };
        PLDBTable stages;
        ASSERT_TRUE(stages.load("/assets/floor/stageDB.xml"));
        KZPropertySet* stage = stages.getRecord(department);
        ASSERT_NE(stage, nullptr);
        EXPECT_EQ(stage->getString("bg"), std::string("BG_") + department);
        EXPECT_TRUE(png.count(stage->getString("bg")));
        EXPECT_GT(stage->getInt("goal"), 0);
        EXPECT_LT(stage->getInt("goal"), stage->getInt("expert"));
        EXPECT_LT(stage->getInt("expert"), stage->getInt("master"));
        EXPECT_GT(stage->getInt("goodsPoint"), 0);
        // Seven is also the number of rows in customerData, so a floor is expected to give a
        // weight for each customer, 0 included, and not to leave one out.
        EXPECT_EQ(tables->customerAvailability.at(department).size(), 7u);
        PLDBTable items;
        ASSERT_TRUE(items.load(std::string("/assets/floor/") + department + "/items.xml"));
        EXPECT_GE(items.getRecordCount(), 4);
        for (int i = 0; i < items.getRecordCount(); ++i) {
            KZPropertySet* row = items.getRecordAt(i);
            const std::string key = row->getString("color") + "_" + row->getString("nameKey");
            EXPECT_GT(row->getInt("price"), 0) << key;
            // The dye station's products: one each, off the floor.
            if (row->getInt("banOnDetective") == 1 && row->getInt("banOnNegative") == 1) {
                EXPECT_EQ(count(dept + "goods_" + key + "_dye"), 1) << key;
                // Leaves out the checks for three goods, a basket and a label, which hold for
                // shelf goods only.
                continue;
            }
            EXPECT_EQ(count(dept + "goods_" + key), 3) << key;
            EXPECT_EQ(count(dept + "revertArea_" + key), 1) << key;
            EXPECT_EQ(count(dept + "label_" + key), 1) << key;
            for (const char* state : {"_almostRunOut", "_runOut", "_tmp", "_tmb"}) {
                EXPECT_TRUE(png.count(dept + "label_" + key + state)) << key << state;
            }
            // The looks a special customer's balloon asks for the goods in.
            for (const char* look : {"_tmb", "_tmb_negative", "_tmb_detective"}) {
                EXPECT_TRUE(png.count(dept + "goods_" + key + look)) << key << look;
            }
        }
        const std::string restock = dept + "station_restock_noColor_restock_1";
        EXPECT_EQ(count(restock), 1);
        EXPECT_EQ(count(restock + "_NPC_L"), 1);
        EXPECT_EQ(count(dept + "station_putBack_0_bin"), 1);
        for (int n = 1; n <= 3; ++n) {
            EXPECT_EQ(count(restock + "_showingPoint_" + std::to_string(n)), 1) << n;
            for (int i = 1; i <= n; ++i) {
                EXPECT_EQ(
                    count(restock + "_NPCPos_" + std::to_string(i) + "_" + std::to_string(n)), 1);
            }
        }
        for (const std::string& name : objects) {
            // The dye station and its slots show the shared dye pictures; recipes stay hidden.
            if (name.find("_putBack_") == std::string::npos &&
                name.find("_dye_") == std::string::npos) {
                // An assertion, so that at() in the next statement finds the name. The picture has
                // to be the floor's own, under floor/ and the department's name, and not one that
                // another floor happens to provide.
                ASSERT_TRUE(png.count(name)) << "no picture " << name;
                EXPECT_EQ(png.at(name).rfind(std::string("floor/") + department + "/", 0), 0u)
                    << name;
            }
        }
    }
}

// The placeholder a label leaves on the shelf while it is away is its floor's empty card,
// faded: one picture for every label of the floor, none with its goods' coloured dot.
TEST_F(ContentTest, ALabelsPlaceholderIsItsFloorsEmptyCard) {
    const auto png = filesWithExtension("png");
    std::map<std::string, std::vector<std::string>> placeholders;
    // The parentheses take the floor out of the name: mall1_dept2_label_yellow_racket_tmp goes
    // under mall1_dept2. The other states of a label end differently and are not matched.
    const std::regex name("(mall[0-9]+_dept[0-9]+)_label_[a-z]+_[a-zA-Z]+_tmp");
    for (const auto& entry : png) {
        std::smatch m;
        if (std::regex_match(entry.first, m, name)) {
            placeholders[m[1]].push_back(entry.first);
        }
    }
    // The three floors of the first mall and the two of the second. A new floor with labels raises
    // this number.
    EXPECT_EQ(placeholders.size(), 5u);
    auto decode = [&png](const std::string& picture, std::vector<uint8_t>& rgba) {
        const std::string bytes = testenv::readFile((builtAssets() / png.at(picture)).string());
        PLMemoryReader reader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        int32_t width = 0, height = 0;
        return decodePng(reader, rgba, width, height);
    };
    for (const auto& [floor, pictures] : placeholders) {
        SCOPED_TRACE(floor);
        EXPECT_GE(pictures.size(), 3u);
        std::vector<uint8_t> first;
        ASSERT_TRUE(decode(pictures.front(), first));
        // Each pixel's alpha may be at most 180 out of 255, so the card is nowhere more than about
        // 71 percent opaque.
        for (std::size_t i = 3; i < first.size(); i += 4) {
            EXPECT_LE(first[i], 180) << "faded";
        }
        for (const std::string& picture : pictures) {
            std::vector<uint8_t> rgba;
            ASSERT_TRUE(decode(picture, rgba)) << picture;
            // Equal bytes on all of a floor's cards leave no room for a mark that belongs to one
            // kind of goods. The comparison is made without printing the pixels; the names say
            // which two differ.
            EXPECT_TRUE(rgba == first) << picture << " differs from " << pictures.front();
        }
    }
}

// The racket a customer asks for and carries is the one on the shelf: a round yellow head
// crossed by its strings, over a handle.
TEST_F(ContentTest, TheRacketLooksTheSameOnTheShelfAndInRequests) {
    const auto png = filesWithExtension("png");
    for (const char* name :
         {"mall1_dept2_goods_yellow_racket", "mall1_dept2_goods_yellow_racket_tmb"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(png.count(name));
        const std::string bytes = testenv::readFile((builtAssets() / png.at(name)).string());
        PLMemoryReader reader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        std::vector<uint8_t> rgba;
        int32_t width = 0, height = 0;
        ASSERT_TRUE(decodePng(reader, rgba, width, height));
        // Points at the four bytes of a pixel, red first and alpha last. Nothing is checked here,
        // so the caller has to keep x and y inside the picture.
        const auto at = [&](int x, int y) { return &rgba[(std::size_t(y) * width + x) * 4]; };
        // The head: the bright yellow pixels and the strings drawn over them.
        int left = width, right = -1, top = height, bottom = -1;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = at(x, y);
                // Keeps pixels that are nearly opaque, strong in red and green and weak in blue,
                // which makes them yellow. The darker strings are not matched, but they lie
                // between yellow pixels and so inside the box that grows around the matches.
                if (p[3] > 200 && p[0] > 200 && p[1] > 150 && p[2] < 80) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        // Without a single yellow pixel left stays at width and right at -1, and this stops the
        // test before the box is used to compute positions.
        ASSERT_GE(right, left);
        // Both ends count, hence the + 1: a head from column 10 to column 49 is 40 wide. The check
        // that follows lets width and height differ by up to two pixels.
        const int w = right - left + 1, h = bottom - top + 1;
        EXPECT_LE(std::abs(w - h), 2) << "a round head, " << w << " x " << h;
        // The strings cross in the middle of the head, darker than its yellow.
        const uint8_t* middle = at((left + right) / 2, (top + bottom) / 2);
        // A pixel counts as yellow only with red above 200, so a value below that in the centre
        // must come from something drawn over the head.
        EXPECT_LT(middle[0], 200) << "strings across the head";
        // The brown handle below the head.
        const uint8_t* handle = at((left + right) / 2, std::min(bottom + 4, height - 1));
        // The sample lies four rows below the head, or in the last row if the picture ends sooner.
        // It has to be nearly opaque with little blue and some red, which fits brown and rules out
        // both the empty background and white.
        EXPECT_GT(handle[3], 200);
        EXPECT_LT(handle[2], 60);
        EXPECT_GT(handle[0], 80);
    }
}

// The stations' jobs have their parts: the fruit floor's treat station and tags, the sport
// floor's ribbon group with its staff and the sale table, their timers, add-on rows and looks.
TEST_F(ContentTest, TheTreatRibbonAndSaleStationsHaveTheirPartsAndLooks) {
    const auto png = filesWithExtension("png");
    const auto kze = filesWithExtension("kze");
    std::vector<std::string> fruit, sport;
    collect(
        parseJson(testenv::readFile((builtAssets() / kze.at("Rio_Fruit")).string()), "Rio_Fruit"),
        {"picName"}, fruit);
    collect(
        parseJson(testenv::readFile((builtAssets() / kze.at("Rio_Sport")).string()), "Rio_Sport"),
        {"picName"}, sport);
    // Here the list is a parameter, unlike in the tests of a single floor, because two floors are
    // examined side by side.
    auto count = [](const std::vector<std::string>& list, const std::string& name) {
        return std::count(list.begin(), list.end(), name);
    };
    const std::string treat = "mall1_dept1_station_treat_noColor_treat_1";
    EXPECT_EQ(count(fruit, treat), 1);
    EXPECT_EQ(count(fruit, "mall1_tagX2"), 2);
    const std::string ribbon = "mall1_dept2_station_ribbon_0_0_1";
    const std::string sale = "mall1_dept2_station_sale_0_1";
    // The treat counter has three items and three showing points and the sale table three showing
    // points, and each is placed exactly once. The first two belong to the fruit floor, the last
    // to the sport floor.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(count(fruit, treat + "_item_" + std::to_string(i)), 1) << i;
        EXPECT_EQ(count(fruit, treat + "_showingPoint_" + std::to_string(i)), 1) << i;
        EXPECT_EQ(count(sport, sale + "_showingPoint_" + std::to_string(i)), 1) << i;
    }
    // Each ribbon colour is a part of the station with two showing points of its own. It also
    // needs an entity type and a picture, both named ribbon_ and the colour.
    for (const char* colour : {"red", "blue"}) {
        EXPECT_EQ(count(sport, ribbon + "_" + colour), 1) << colour;
        for (int i = 1; i <= 2; ++i) {
            EXPECT_EQ(count(sport, ribbon + "_" + colour + "_showingPoint_" + std::to_string(i)),
                      1)
                << colour << i;
        }
        EXPECT_TRUE(kze.count(std::string("ribbon_") + colour)) << colour;
        EXPECT_TRUE(png.count(std::string("ribbon_") + colour)) << colour;
    }
    EXPECT_EQ(count(sport, ribbon), 1);
    EXPECT_EQ(count(sport, ribbon + "_NPC_L"), 1);
    EXPECT_EQ(count(sport, sale), 1);
    // Recipes stay hidden, and the dye station shows the shared dye pictures.
    const std::regex noPicture(R"(_putBack_|_dye_|^mall\d+_dept\d+_(assembled|addOn)_)");
    // A name is skipped when the pattern occurs anywhere in it. The last form is tied to the start
    // of the name, so a recipe that begins with mall1_dept1_addOn_ is skipped, while the product
    // mall1_dept1_goods_gift_orange_addOn still needs its picture.
    for (const std::vector<std::string>* list : {&fruit, &sport}) {
        for (const std::string& name : *list) {
            if (!std::regex_search(name, noPicture)) {
                EXPECT_TRUE(png.count(name)) << "no picture " << name;
            }
        }
    }
    for (const std::string& name :
         {treat + "_na", ribbon + "_na", std::string("Rio_itemTreat_tmb"),
          std::string("itemX2Tag_tmb"), std::string("mall1_NPC_ribbon_idle1_L"),
          std::string("mall1_NPC_ribbon_working_R"), std::string("NPC_mall1_ribbon_tmb"),
          std::string("NPC_mall1_ribbon_hat_tmb"), std::string("iconSale")}) {
        EXPECT_TRUE(png.count(name)) << name;
    }
    for (const char* type : {"treatTimer", "showPointAdditionTimer", "saleStationText_1",
                             "iconSale", "mall1_NPC_ribbon_L", "mall1_NPC_ribbon_R", "tagX2Anim",
                             "tagX2OnBalloon", "heartFillerItemAnim"}) {
        EXPECT_TRUE(kze.count(type)) << type;
    }
    PLDBTable additions;
    ASSERT_TRUE(additions.load("/assets/station/additionList.xml"));
    for (const char* name : {"ribbon_red", "ribbon_blue"}) {
        ASSERT_NE(additions.getRecord(name), nullptr) << name;
        // A row without a timer reads as 0 and fails, just like one that is set to 0.
        EXPECT_GT(additions.getRecord(name)->getFloat("timer", 0.0f), 0.0f) << name;
    }
    EXPECT_NE(PLStringTable::instance()->getString("gameplay.sale"), "{Undefined}");
}

// The day's pads carry every key the stage wires, the banner plays on its first child, the
// goods table has the columns the stage reads, and the customers, faces and music it names exist.
TEST_F(ContentTest, TheFirstDaysPadsHaveWhatTheStageWires) {
    LogCapture log;
    KZEntity* root = KZEntitySystem::instance()->getRoot();
    // The seven keys that both intro pads share; the pad for a new customer adds the customer's
    // name to them.
    const std::vector<std::string> targets = {"pad.department", "pad.goal",     "pad.expert",
                                              "pad.master",     "pad.goalStar", "pad.expertStar",
                                              "pad.masterStar"};
    // Takes both lists by value and returns the joined one, so targets itself stays unchanged.
    const auto texts = [](std::vector<std::string> keys, std::vector<std::string> more) {
        keys.insert(keys.end(), more.begin(), more.end());
        return keys;
    };
    // One row for each pad type, with the keys that must be buttons, texts and pictures. An empty
    // list means that nothing of that kind is required, not that the pad has none.
    const struct {
        const char* type;
        std::vector<std::string> buttons, texts, pictures;
    } pads[] = {
        {"beforePlayIntro", {"pad.ok"}, targets, {"pad.pic"}},
        {"beforePlayIntroNewCustomer",
         {"pad.ok"},
         texts(targets, {"pad.customerName"}),
         {"pad.pic", "pad.customerPic"}},
        {"subMenu", {"pad.resume", "pad.restart", "pad.map", "pad.option", "pad.mainmenu"}, {}, {}},
        {"subMenuFirstTime", {"pad.resume", "pad.restart", "pad.option", "pad.mainmenu"}, {}, {}},
        {"subMenuConfirmMainMenu", {"pad.ok", "pad.cancel"}, {}, {}},
        {"subMenuConfirmRestart", {"pad.ok", "pad.cancel"}, {}, {}},
        {"subMenuConfirmMap", {"pad.ok", "pad.cancel"}, {}, {}},
    };
    // Each pad is built, searched and taken off the root again before the next one. A key counts
    // only if its entity also has the fitting component, because the stage could not wire a text
    // where it expects a button.
    for (const auto& pad : pads) {
        KZEntity* entity = root->appendNewChild(pad.type);
        EXPECT_NE(entity->getComponent<CO2DRenderable>(), nullptr) << pad.type << " can be hidden";
        for (const std::string& key : pad.buttons) {
            KZEntity* button = entity->getByKey(key);
            // The null test comes first, so a key without an entity is reported as a failure and
            // not followed.
            EXPECT_TRUE(button && button->getComponent<CO2DButton>()) << pad.type << " " << key;
        }
        for (const std::string& key : pad.texts) {
            KZEntity* text = entity->getByKey(key);
            EXPECT_TRUE(text && text->getComponent<CO2DPLText>()) << pad.type << " " << key;
        }
        for (const std::string& key : pad.pictures) {
            KZEntity* picture = entity->getByKey(key);
            EXPECT_TRUE(picture && picture->getComponent<CO2DAnim>()) << pad.type << " " << key;
        }
        entity->removeFromParent();
    }
    // subMenuFirstTime has to lack the map button that subMenu has, so code that wires both types
    // must allow for null here.
    EXPECT_EQ(root->appendNewChild("subMenuFirstTime")->getByKey("pad.map"), nullptr);
    EXPECT_TRUE(root->appendNewChild("beforePlayIntroNewCustomer")
                    ->getByKey("pad.customerDesc")
                    ->getComponent<CO2DPLWordWrappedText>());
    KZEntity* banner = root->appendNewChild("openDepartmentAnnouncement");
    // The animation is looked for on the first child, so there has to be one before getChildAt(0)
    // is asked.
    ASSERT_GT(banner->getNumChildren(), 0);
    EXPECT_NE(banner->getChildAt(0)->getComponent<COAnimate>(), nullptr);
    KZEntity* hint = root->appendNewChild("hintAnnouncement");
    EXPECT_TRUE(hint->getComponent<CO2DPLText>() && hint->getComponent<COAnimate>());

    PLDBTable items;
    ASSERT_TRUE(items.load("/assets/floor/Rio_Fruit/items.xml"));
    const struct {
        const char* name;
        const char* color;
        int price;
    } goods[] = {{"apple", "red", 100},
                 {"apple", "green", 100},
                 {"banana", "yellow", 120},
                 {"orange", "orange", 150},
                 {"basket", "mixed", 300},
                 {"orange", "gift", 250}};
    // Fixed at six before the loop reads goods[i], which has six entries. The rows are compared by
    // position, so their order in the file matters as well.
    ASSERT_EQ(items.getRecordCount(), 6);
    for (int i = 0; i < 6; ++i) {
        KZPropertySet* row = items.getRecordAt(i);
        EXPECT_EQ(row->getString("nameKey"), goods[i].name);
        EXPECT_EQ(row->getString("color"), goods[i].color);
        EXPECT_EQ(row->getInt("price"), goods[i].price);
        // These columns are tested for presence only, whatever they hold.
        for (const char* column : {"banOnDetective", "banOnNegative", "label.x", "label.y"}) {
            EXPECT_TRUE(row->has(column)) << goods[i].name << " " << column;
        }
    }
    for (const char* customer : {"girl", "richMan"}) {
        for (const char* what : {"name", "desc"}) {
            EXPECT_TRUE(PLStringTable::instance()->hasf("customer.%s.%s", customer, what))
                << customer << " " << what;
        }
    }
    const auto png = filesWithExtension("png");
    for (const char* picture : {"girlBlink", "richManBlink", "pic_introFeatured"}) {
        EXPECT_TRUE(png.count(picture)) << picture;
    }
    const auto ogg = filesWithExtension("ogg");
    for (const char* music : {"bgm_1_1", "bgm_1_2"}) {
        EXPECT_TRUE(ogg.count(music)) << music;
    }
    EXPECT_EQ(log.count("[error]"), 0) << log.text();
}

// The node name a channel addresses, as the cinematic player reads it; "" for the scene root.
std::string channelNode(std::string name) {
    // Takes out each type tag, which is 13 characters long with its colon. This has to happen
    // before the split, or the colon inside the tag would add pieces.
    for (size_t at; (at = name.find("@kz.KZEntity:")) != std::string::npos;) {
        name.erase(at, 13);
    }
    std::vector<std::string> pieces;
    // Splits the name at its colons and drops empty pieces. When no further colon is found, min
    // turns npos into the end of the name; the last piece is taken, start passes the size and the
    // loop ends.
    for (size_t start = 0; start <= name.size();) {
        const size_t colon = std::min(name.find(':', start), name.size());
        if (colon > start) {
            pieces.push_back(name.substr(start, colon - start));
        }
        start = colon + 1;
    }
    // The last piece is what is animated and the one before it is the node, with one leading
    // character cut off. /sky:/sun:x has the pieces /sky, /sun and x and gives sun; a name with
    // fewer than two pieces addresses the root.
    return pieces.size() < 2 ? "" : pieces[pieces.size() - 2].substr(1);
}

// Walks the scene tree and sorts the names: one that starts with txt is taken as the entity type
// of a text, the others as nodes that channels can address. A text node is not added to names and
// its children are not visited, so a channel that addresses it fails the later lookup.
void sceneNodes(const Json::Value& node, std::set<std::string>& names,
                std::vector<std::string>& textTypes) {
    const std::string name = node["name"].asString();
    if (name.rfind("txt", 0) == 0) {
        textTypes.push_back(name);
        return;
    }
    names.insert(name);
    for (const Json::Value& child : node["children"]) {
        sceneNodes(child, names, textTypes);
    }
}

// The first mall's map: its tables, the pictures and fonts the map names by code, the firework
// descriptions, and the map tutorials' scripts with their texts.
TEST_F(ContentTest, TheFirstMallsMapHasWhatTheMapAsksFor) {
    LogCapture log;
    PLDBTable world;
    ASSERT_TRUE(world.load("/assets/floor/world.xml"));
    for (int mall = 1; mall <= 5; ++mall) {
        // The price rises by 5 from mall to mall: 10 for the first, 15 for the second and 30 for
        // the fifth.
        EXPECT_EQ(world.getRecordf("%d", mall)->getInt("cost"), 5 + 5 * mall) << mall;
    }
    PLDBTable stages;
    ASSERT_TRUE(stages.load("/assets/floor/stageDB.xml"));
    // Each of the two malls has one department that costs no stars. The prices are compared
    // exactly, so a change of balance in the stage table has to be made here too.
    const std::map<std::string, int> prices = {{"Rio_Fruit", 0}, {"Rio_Sport", 3},
                                               {"Rio_Fashion", 6}, {"China_Souvenir", 0},
                                               {"China_Decor", 4}};
    for (const auto& [department, price] : prices) {
        EXPECT_EQ(stages.getRecord(department)->getInt("upgradeStarRequire"), price);
    }
    PLDBTable rewards;
    ASSERT_TRUE(rewards.load("/assets/floor/reward.xml"));
    const char* const rows[] = {"none", "goal", "expert", "master"};
    const int stars[] = {0, 3, 5, 8};
    // The rows are read by position and their keys compared, so the order from none to master is
    // fixed. A day that misses the goal pays nothing; the other three ranks pay 3, 5 and 8 stars
    // and two hints each.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rewards.getRecordKey(i), rows[i]);
        EXPECT_EQ(rewards.getRecordAt(i)->getInt("upgradeStar"), stars[i]) << rows[i];
        EXPECT_EQ(rewards.getRecordAt(i)->getInt("hint"), i ? 2 : 0) << rows[i];
    }
    PLDBTable costs;
    ASSERT_TRUE(costs.load("/assets/Upgrade/Rio_upgradeCost.xml"));
    EXPECT_EQ(costs.getRecord("magicalBoxSlot.1")->getInt("cost"), 5);
    EXPECT_EQ(costs.getRecord("magicalBoxSlot.2")->getInt("cost"), 8);
    // The table ends after two purchases, and a lookup past its end has to give null.
    EXPECT_EQ(costs.getRecord("magicalBoxSlot.3"), nullptr);

    const auto png = filesWithExtension("png");
    std::vector<std::string> pictures = {
        "mapZoom_Rio_1", "mapZoom_Rio_2", "mapZoom_Rio_3", "malAll_WhenInW1",
        "pic_detailPad_Rio", "pic_iconMiniStar_Rio", "pic_toUnlockFloatPad_Rio",
        "pic_pad-enter02", "pic_pad-notEnoughStarBig", "btnThumbFrameSmall",
        "btnThumbFrameSmallOver", "btnThumbFrameSmallDown", "btnThumbFrameSmallDisabled",
        "btnThumbFrameSmallDisable", "pic_pad-restocking", "pic_pad-notEnoughStarSmall",
        "pic_pad-build02", "pic_thumb-questionMark-small", "tutorialBlockMap",
        "tutorialBlockMapSport"};
    for (const char* rank : {"master", "expert", "goal"}) {
        pictures.push_back(std::string("pic_medal-reached-") + rank);
        pictures.push_back(std::string("pic_medal-reached-") + rank + "-big");
    }
    for (const char* department : {"Rio_Fruit", "Rio_Sport", "Rio_Fashion"}) {
        pictures.push_back(std::string("ProductsBouguet_") + department);
    }
    for (const std::string& picture : pictures) {
        EXPECT_TRUE(png.count(picture)) << picture;
    }
    const auto kfn = filesWithExtension("kfn");
    for (const char* font :
         {"txtMapOnOver", "txtMapOnOverRestock", "txtMapInPadTopic", "txtMapInPadTopicWait"}) {
        EXPECT_TRUE(kfn.count(font)) << font;
    }
    const auto vfx = filesWithExtension("vfx");
    for (int n = 1; n <= 6; ++n) {
        EXPECT_TRUE(vfx.count("fireworkMap" + std::to_string(n))) << n;
    }
    EXPECT_TRUE(filesWithExtension("ogg").count("environment_upgrade"));

    const std::map<std::string, int> steps = {
        {"mapTutorial1", 2}, {"mapTutorial8", 1}, {"mapTutorial7", 1}, {"mapTutorial2", 1},
        {"mapTutorial3", 3}};
    for (const auto& [script, count] : steps) {
        KZPropertySet file;
        ASSERT_TRUE(file.load("/assets/entityTypes/tutorial/" + script + ".kzc")) << script;
        // Runs one step past the expected count: the steps up to count must exist and the one
        // after must not. For mapTutorial2 that means step 1 is there and step 2 is not, so a step
        // added to a script fails until its count is raised.
        for (int step = 1; step <= count + 1; ++step) {
            ASSERT_EQ(file.hasf("step.%d.type", step), step <= count) << script << " " << step;
            if (step <= count) {
                // The action that completes a step has to be the same kind as the step itself.
                EXPECT_EQ(file.getStringf("step.%d.type", step),
                          file.getStringf("step.%d.successType", step));
                EXPECT_TRUE(PLStringTable::instance()->hasf(
                    "%s", file.getStringf("step.%d.text", step).c_str()))
                    << script << " " << step;
            }
        }
    }
    EXPECT_EQ(log.count("[error]"), 0) << log.text();
}

// Every floor's targets, play after play of its mall, from the per-play table while it has a row
// for the floor and from the floor's own row after: goal below expert below master, and none of
// them ever lower than on the floor's day before, as the floor only grows.
TEST_F(ContentTest, NoFloorsTargetsFallAsItsMallIsPlayed) {
    LogCapture log;
    const auto tables = std::make_unique<COPlayStagePrivateStatic>();
    PLDBTable stages;
    ASSERT_TRUE(stages.load("/assets/floor/stageDB.xml"));
    // Will hold the highest play number found in either table. The maps are ordered by key, so the
    // last entry of an inner map is its highest play; rbegin() needs that map to have at least one
    // entry.
    int lastTablePlay = 0;
    for (const auto& byFloor : tables->floorPlayTargets) {
        for (const auto& byMall : byFloor.second) {
            lastTablePlay = std::max(lastTablePlay, byMall.second.rbegin()->first);
        }
    }
    for (const auto& byMall : tables->numPlayTargets) {
        lastTablePlay = std::max(lastTablePlay, byMall.second.rbegin()->first);
    }
    ASSERT_GT(lastTablePlay, 0);
    ASSERT_GE(stages.getRecordCount(), 5);
    for (int i = 0; i < stages.getRecordCount(); ++i) {
        const std::string department = stages.getRecordKey(i);
        KZPropertySet* row = stages.getRecordAt(i);
        const int mall = row->getInt("mall");
        // The targets of the play before, for goal, expert and master. Starting at 0 lets the
        // first play pass the comparison.
        int last[3] = {0, 0, 0};
        // One play past the last row of the tables is included, where the floor's own row takes
        // over. Had the tables climbed above that row, the change back would show up there as a
        // fall.
        for (int play = 1; play <= lastTablePlay + 1; ++play) {
            SCOPED_TRACE(department + " play " + std::to_string(play));
            // Starts from the floor's own row, and a row of the tables then replaces the targets
            // it gives. Over 300, 400 and 800, a row of 0, 500 and 900 leaves 300, 500 and 900.
            int targets[3] = {row->getInt("goal"), row->getInt("expert"), row->getInt("master")};
            // Null means that the tables hold no row for this play, and then the floor's own
            // targets stand.
            if (const NumPlayTargets* today = tables->findPlayTargets(mall, play, department)) {
                const int tableTargets[3] = {today->goal, today->expert, today->master};
                for (int k = 0; k < 3; ++k) {
                    // 0 keeps the floor's own target.
                    targets[k] = tableTargets[k] != 0 ? tableTargets[k] : targets[k];
                }
            }
            // Within one day the three targets must rise strictly, while from one day to the next
            // each may stay equal.
            EXPECT_LT(targets[0], targets[1]);
            EXPECT_LT(targets[1], targets[2]);
            for (int k = 0; k < 3; ++k) {
                EXPECT_GE(targets[k], last[k]) << "target " << k << " fell";
                last[k] = targets[k];
            }
        }
    }
    EXPECT_EQ(log.count("[error]"), 0) << log.text();
}

// A map tutorial's light rings the button its step asks the player to click: the ring's centre
// (its top-left corner plus half its size) lies on the button's centre.
TEST_F(ContentTest, MapTutorialLightsRingTheButtonsTheyPointAt) {
    const struct {
        const char* script;
        int step;
        const char* map;
        const char* button;
    } cases[] = {
        {"mapTutorial3", 1, "Rio_Map", "Rio_Sport"}, {"mapTutorial8", 1, "Rio_Map", "Rio_Fruit"},
        {"mapTutorial4", 1, "Rio_Map", "buyMall"},   {"mapTutorial6", 1, "Rio_Map", "buyMall"},
        {"mapTutorial4", 1, "China_Map", "buyMall"}, {"mapTutorial6", 1, "China_Map", "buyMall"}};
    // Half the side of each kind of light in pixels, by the key that places it: lightBig is 240
    // across, lightSmall 90 and light 140. A light drawn at another size needs its number changed
    // here.
    const std::map<std::string, float> halves = {
        {"lightBig", 120.0f}, {"lightSmall", 45.0f}, {"light", 70.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " step " + std::to_string(c.step) + " on " + c.map);
        KZPropertySet script;
        ASSERT_TRUE(script.load(std::string("/assets/entityTypes/tutorial/") + c.script + ".kzc"));
        const Json::Value map = parseJson(
            testenv::readFile(
                (builtAssets() / "entityTypes" / "map" / (std::string(c.map) + ".kze")).string()),
            c.map);
        Json::Value button;
        // Finds the button among the map's children by its key. If it is not there, button stays
        // null, its includes reads as an empty text and the assertion below stops this test.
        for (const Json::Value& child : map["children"]) {
            if (child.isObject() && child["key"].asString() == c.button) {
                button = child["type"];
            }
        }
        // Buttons are placed by their centres.
        ASSERT_EQ(button["includes"].asString(), "buttonBase");
        const float buttonX = button["CO2DNode"]["pos"]["x"].asFloat();
        const float buttonY = button["CO2DNode"]["pos"]["y"].asFloat();
        int lights = 0;
        for (const auto& [key, half] : halves) {
            // The value packs a position as x.y, two whole numbers with a dot between them and not
            // a decimal fraction. A lightBig of 520.340 means 520 across and 340 down, so its
            // centre is at 640 and 460. A key that the step does not have gives an empty text,
            // which has no dot and is passed over.
            const std::string at =
                script.getStringOr(formatString("step.%d.%s", c.step, key.c_str()), "");
            const size_t dot = at.find('.');
            if (dot == std::string::npos) {
                continue;
            }
            ++lights;
            // Four pixels are allowed each way: with a button at 640, a lightBig may start
            // anywhere from 516 to 524.
            EXPECT_NEAR(std::stof(at.substr(0, dot)) + half, buttonX, 4.0f) << key;
            EXPECT_NEAR(std::stof(at.substr(dot + 1)) + half, buttonY, 4.0f) << key;
        }
        // A step uses exactly one of the three kinds. With none, the comparisons above would never
        // have run and the button would have no ring.
        EXPECT_EQ(lights, 1);
    }
}

// The second mall's map: the same layout as the first with its own two departments, its
// pictures, texts, magical-box prices and the tutorials of the next-mall button and the new mall.
TEST_F(ContentTest, TheSecondMallsMapHasWhatTheMapAsksFor) {
    LogCapture log;
    // The keyed children of the stage's type, read from its file: a placed map would wire
    // itself to a player.
    const fs::path type = builtAssets() / "entityTypes" / "map" / "China_Map.kze";
    const Json::Value map = parseJson(testenv::readFile(type.string()), "China_Map");
    std::set<std::string> keys;
    // A child without a key adds an empty string to the set, which matches none of the names
    // below.
    for (const Json::Value& child : map["children"]) {
        keys.insert(child["key"].asString());
    }
    for (const char* key :
         {"China_Souvenir", "China_Decor", "China_Souvenir_img", "China_Decor_img", "zoomButton",
          "mainMenuButton", "bonusTaskButton", "bonusTaskButtonText", "bonusTaskPad", "buyMall",
          "thumbBuildMall", "yourStarsDigit", "detailPad", "buyDeptParticle", "clouds"}) {
        EXPECT_TRUE(keys.count(key)) << key;
    }
    EXPECT_FALSE(keys.count("Rio_Fruit"));
    // Acquiring loads the type through the game's manager without placing a map in the scene, so
    // errors in the type reach the captured log.
    EXPECT_NE(KZEntityTypeMgr::instance()->acquire("China_Map", true), nullptr);
    const auto png = filesWithExtension("png");
    for (const char* picture :
         {"mapZoom_China_1", "mapZoom_China_2", "pic_detailPad_China", "pic_iconMiniStar_China",
          "pic_toUnlockFloatPad_China", "ProductsBouguet_China_Souvenir",
          "ProductsBouguet_China_Decor", "thumbMap_China_Souvenir", "thumbMap_China_Decor"}) {
        EXPECT_TRUE(png.count(picture)) << picture;
    }
    for (const char* text :
         {"mapChina_Souvenir", "mapChina_Decor", "China_Souvenir", "China_Decor"}) {
        EXPECT_TRUE(PLStringTable::instance()->hasf("%s", text)) << text;
    }
    PLDBTable costs;
    ASSERT_TRUE(costs.load("/assets/Upgrade/China_upgradeCost.xml"));
    EXPECT_GT(costs.getRecord("magicalBoxSlot.1")->getInt("cost"), 0);
    EXPECT_GT(costs.getRecord("magicalBoxSlot.2")->getInt("cost"), 0);
    EXPECT_EQ(costs.getRecord("magicalBoxSlot.3"), nullptr);
    // Each of these scripts is a single click step, so step 1 must exist with its text and step 2
    // must not.
    for (const char* script : {"mapTutorial4", "mapTutorial6", "mapTutorial9"}) {
        KZPropertySet file;
        ASSERT_TRUE(file.load(std::string("/assets/entityTypes/tutorial/") + script + ".kzc"))
            << script;
        EXPECT_EQ(file.getString("step.1.type"), "click") << script;
        EXPECT_EQ(file.getString("step.1.successType"), "click") << script;
        EXPECT_FALSE(file.has("step.2.type")) << script;
        EXPECT_TRUE(PLStringTable::instance()->hasf("%s", file.getString("step.1.text").c_str()))
            << script;
    }
    EXPECT_EQ(log.count("[error]"), 0) << log.text();
}

TEST_F(ContentTest, CinematicScenesAnimateTheirOwnNodesAndEndByThemselves) {
    const auto kze = filesWithExtension("kze");
    for (const char* cinematic :
         {"cinematicMainMenu", "cinematic1", "cinematic2", "cinematic6"}) {
        const fs::path folder = builtAssets() / "Cinematics" / cinematic;
        ASSERT_TRUE(fs::exists(folder / "scene_1.kzfe")) << cinematic;
        for (int scene = 1; fs::exists(folder / ("scene_" + std::to_string(scene) + ".kzfe"));
             ++scene) {
            const std::string n = std::to_string(scene);
            const std::string where = std::string(cinematic) + " scene " + n;
            std::set<std::string> names;
            std::vector<std::string> textTypes;
            sceneNodes(
                parseJson(testenv::readFile((folder / ("scene_" + n + ".kzfe")).string()), where),
                names, textTypes);
            // names is a set, so this count can only be 0 or 1 and tests that the scene has a node
            // called sceneRoot.
            EXPECT_EQ(names.count("sceneRoot"), 1u) << where;
            EXPECT_FALSE(textTypes.empty()) << where << " shows no text";
            for (const std::string& type : textTypes) {
                EXPECT_TRUE(kze.count(type)) << where << ": no entity type " << type;
            }
            const Json::Value anim =
                parseJson(testenv::readFile((folder / ("anim_" + n + ".kzfa")).string()), where);
            // Time of the last key frame found in the channels, which stands for the end of the
            // scene. With no key frames it stays 0 and fails the check below.
            double latest = 0;
            for (const Json::Value& channel : anim["channels"]) {
                const std::string node = channelNode(channel["name"].asString());
                // An empty name means the scene root and needs no lookup; any other has to be a
                // node of this scene.
                EXPECT_TRUE(node.empty() || names.count(node)) << where << ": " << node;
                for (const Json::Value& key : channel["keyFrames"]) {
                    // A key frame is a pair with its time in front, and the size is asserted
                    // before that time is read.
                    ASSERT_EQ(key.size(), 2u) << where;
                    latest = std::max(latest, key[0].asDouble());
                }
            }
            EXPECT_GT(latest, 2.0) << where << " would never end by itself";
            const fs::path seq = folder / ("seq_" + n + ".kzfq");
            // The event file is optional. Its events come in pairs, so their number has to be
            // even, and each must lie before the last key frame, or the animation would be over
            // before the event came.
            if (fs::exists(seq)) {
                const Json::Value events = parseJson(testenv::readFile(seq.string()), where);
                EXPECT_EQ(events["events"].size() % 2, 0u) << where << ": unpaired wait";
                for (const Json::Value& event : events["events"]) {
                    EXPECT_LT(event[0].asDouble(), latest) << where << ": wait after the end";
                }
            }
        }
    }
}

// Gives paths relative to the root, so that they can be appended to the mounted folder and to the
// real one alike. They are sorted because directory iteration has no fixed order, and failures
// should come in the same order on each run.
std::vector<std::string> treeFiles(const fs::path& root) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file()) {
            names.push_back(fs::relative(e.path(), root).string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A folder holding only the packed archive serves the same files as the tree it was packed
// from.
TEST_F(ContentTest, ThePackedArchiveServesTheWholeTree) {
    // The temporary folder holds nothing but the archive, so an asset read from /assets/ below can
    // only come out of it.
    const std::string folder = testenv::makeTempDir("packed") + "/";
    fs::copy_file(fs::path(MERCANTO_BINARY_DIR) / "bin" / "packed.kpk", folder + "packed.kpk");
    // SetUp has mounted the loose files. That file system has to go first, or it could answer in
    // place of the archive; afterwards the member pointer is fetched anew, since the old one is no
    // longer valid.
    KZFileSystem::destroy();
    files = KZFileSystem::instance();
    files->mountLocal("/saves/", testenv::makeTempDir("saves") + "/", true);
    // The archive is opened by its path inside the mounted tree, /assets/packed.kpk, so the folder
    // that holds it has to be mounted before it.
    files->mountLocal("/assets/", folder, false);
    files->mountArchive("/assets/", "/assets/packed.kpk");
    for (const std::string& name : treeFiles(builtAssets())) {
        // Binary reads: the file system's readFile is a text read that stops at a NUL byte.
        KZFilePtr file = files->open("/assets/" + name, false);
        ASSERT_TRUE(file) << name;
        // Room is made for the reported size; a negative one becomes 0, since the cast to size_t
        // would turn it into a huge length. The resize after reading cuts the text to the bytes
        // that arrived, so a short read shows up as a wrong size.
        std::string bytes(static_cast<size_t>(std::max(0, files->size(file.get()))), '\0');
        bytes.resize(files->read(file.get(), bytes.data(), static_cast<uint32_t>(bytes.size())));
        files->close(file.get());
        const std::string expected = testenv::readFile((builtAssets() / name).string());
        // Size and content are tested separately, and the content as a plain true or false: a
        // failure then names the file instead of printing its binary data.
        EXPECT_EQ(bytes.size(), expected.size()) << name;
        EXPECT_TRUE(bytes == expected) << name;
    }
    std::vector<std::string> kze;
    // Opening a file by name and listing a folder are separate requests to the file system, so the
    // listing is tested too: the archive must give as many kze files as the disk.
    files->listRecursive(kze, "/assets/", "kze");
    EXPECT_EQ(kze.size(), filesWithExtension("kze").size());
}

// XDG_DATA_HOME has to be set, since a null pointer cannot become a std::string. A child process
// inherits the variable, so the started program and this test mean the same file.
std::string logPath() {
    return std::string(std::getenv("XDG_DATA_HOME")) + "/Norvantis/Mercanto Promenadia/kzlib.log";
}

// The real executable, copied into a folder whose assets are the packed archive alone, starts,
// runs and ends without an error line.
TEST(PackedGame, StartsOnTheArchiveAlone) {
    // Runs without the fixture, because this process loads no assets itself; the program works
    // from the files copied here. The archive goes into the assets folder beside the program, with
    // no loose files around it.
    const fs::path folder = testenv::makeTempDir("packedgame");
    fs::copy_file(fs::path(MERCANTO_BINARY_DIR) / "bin" / "mercanto", folder / "mercanto");
    fs::create_directories(folder / "assets");
    fs::copy_file(fs::path(MERCANTO_BINARY_DIR) / "bin" / "packed.kpk",
                  folder / "assets" / "packed.kpk");
    // A log from an earlier run would already contain the awaited line and would end the wait
    // before the program is up.
    fs::remove(logPath());
    const std::string program = (folder / "mercanto").string();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Mesa's libraries, when the offscreen driver loads them, keep allocations to the end
        // of the process, so the child does not report leaks.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails, since a successful call replaces the child with the game.
        // _exit ends the child at once, without running the test program's cleanup or its
        // remaining tests, and the code 127 makes the parent's status check fail.
        _exit(127);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls the log every 20 milliseconds until the program has written its start line. After 60
    // seconds it goes on regardless, and the log check at the end reports that the line is not
    // there.
    while (testenv::readFile(logPath()).find("run from: ") == std::string::npos &&
           std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Past the splash's first second: its pictures are drawn from the archive.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // Asks the program to end. WIFEXITED below is true only if the program handles the signal and
    // returns by itself, so being ended by the signal counts as a failure.
    kill(pid, SIGTERM);
    int status = 0;
    // With WNOHANG waitpid returns at once, 0 while the child still runs, so the loop can keep a
    // deadline of 60 seconds. Past it the child is killed and waited for, which leaves no zombie
    // behind; its status then shows a signal and fails the check.
    for (auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         waitpid(pid, &status, WNOHANG) != pid;) {
        if (std::chrono::steady_clock::now() > stop) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string log = testenv::readFile(logPath());
    // The start line has to give the path of the copy, which shows that the log comes from this
    // run and not from the program in its usual folder.
    EXPECT_NE(log.find("run from: " + program), std::string::npos) << log;
    EXPECT_EQ(countOf(log, "[error]"), 0) << log;
    // The next test that starts the game waits for its own "run from" line.
    fs::remove(logPath());
}

} // namespace

// The second mall's departments are whole floors: their stage rows and customers, three goods,
// a tray and a label for each goods row, the bin, the magical box and the restock station's
// family with the mall's restocker, a picture for each under the department's folder, the
// thumbnails the balloons and the minigames show, and the mall's first plays, combo and music.
TEST_F(ContentTest, TheSecondMallsFloorsHaveTheirGoodsLabelsAndStations) {
    LogCapture log;
    const auto png = filesWithExtension("png");
    const auto kze = filesWithExtension("kze");
    PLDBTable stages;
    ASSERT_TRUE(stages.load("/assets/floor/stageDB.xml"));
    auto* tables = new COPlayStagePrivateStatic();
    // The token has no underscore at its end, unlike the prefix in the test of the sport and
    // fashion floors, so each part added below starts with one.
    for (const auto& [department, token] :
         {std::make_pair("China_Souvenir", "mall2_dept1"), {"China_Decor", "mall2_dept2"}}) {
        SCOPED_TRACE(department);
        const std::string dept = token;
        ASSERT_TRUE(kze.count(department));
        std::vector<std::string> objects;
        collect(parseJson(testenv::readFile((builtAssets() / kze.at(department)).string()),
                          department),
                {"picName"}, objects);
        auto count = [&objects](const std::string& name) {
            return std::count(objects.begin(), objects.end(), name);
        };
        KZPropertySet* row = stages.getRecord(department);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->getInt("mall"), 2);
        EXPECT_EQ(row->getString("bg"), std::string("BG_") + department);
        EXPECT_TRUE(png.count(row->getString("bg")));
        EXPECT_LT(row->getInt("goal"), row->getInt("expert"));
        EXPECT_LT(row->getInt("expert"), row->getInt("master"));
        EXPECT_GT(row->getInt("goodsPoint"), 0);
        ASSERT_TRUE(tables->customerAvailability.count(department));
        EXPECT_EQ(tables->customerAvailability.at(department).size(), 7u);
        PLDBTable items;
        ASSERT_TRUE(items.load(std::string("/assets/floor/") + department + "/items.xml"));
        ASSERT_GE(items.getRecordCount(), 3);
        // Each flag is set by the first row that is open to that customer. Both have to end up
        // true, since a customer who is barred from every row would have nothing to ask for.
        bool detectiveMayAsk = false, negativeMayAsk = false;
        for (int i = 0; i < items.getRecordCount(); ++i) {
            KZPropertySet* goods = items.getRecordAt(i);
            const std::string key = goods->getString("color") + "_" + goods->getString("nameKey");
            EXPECT_GT(goods->getInt("price"), 0) << key;
            detectiveMayAsk |= goods->getInt("banOnDetective") == 0;
            negativeMayAsk |= goods->getInt("banOnNegative") == 0;
            EXPECT_EQ(count(dept + "_goods_" + key), 3) << key;
            EXPECT_EQ(count(dept + "_revertArea_" + key), 1) << key;
            EXPECT_EQ(count(dept + "_label_" + key), 1) << key;
            for (const char* state : {"_almostRunOut", "_runOut", "_tmp", "_tmb"}) {
                EXPECT_TRUE(png.count(dept + "_label_" + key + state)) << key << state;
            }
            for (const char* look : {"_tmb", "_tmb_negative", "_tmb_detective"}) {
                const std::string thumb = dept + "_goods_" + key + look;
                ASSERT_TRUE(png.count(thumb)) << thumb;
                EXPECT_EQ(png.at(thumb).rfind(std::string("floor/") + department + "/", 0), 0u);
            }
        }
        EXPECT_TRUE(detectiveMayAsk && negativeMayAsk) << "every customer finds something";
        const std::string restock = dept + "_station_restock_noColor_restock_1";
        EXPECT_EQ(count(restock + "_NPC_L"), 1);
        EXPECT_EQ(count(dept + "_station_putBack_0_bin"), 1);
        // Every level the upgrade screen sells stands on the floor, so a purchase keeps the
        // station: the restock counter with two slots more than its level, the magical box.
        for (int level = 1; level <= 3; ++level) {
            const std::string counter =
                dept + "_station_restock_noColor_restock_" + std::to_string(level);
            EXPECT_EQ(count(counter), 1) << level;
            for (int n = 1; n <= 5; ++n) {
                // The comparison serves as the expected count, 1 or 0. Level 1 has the showing
                // points 1 to 3 and must not have 4 or 5, level 2 has four, and level 3 has all
                // five.
                EXPECT_EQ(count(counter + "_showingPoint_" + std::to_string(n)), n <= level + 2)
                    << level << " " << n;
            }
            const std::string box = dept + "_station_magicalBox_0_upgrade_" + std::to_string(level);
            EXPECT_EQ(count(box), 1) << level;
            EXPECT_TRUE(png.count(box + "_na")) << level;
            EXPECT_EQ(count(dept + "_station_magicalBox_item_upgrade_" + std::to_string(level)), 1);
        }
        // Standing places are checked for the counter of level 1 only, the one whose name restock
        // holds.
        for (int n = 1; n <= 3; ++n) {
            for (int i = 1; i <= n; ++i) {
                EXPECT_EQ(
                    count(restock + "_NPCPos_" + std::to_string(i) + "_" + std::to_string(n)), 1);
            }
        }
        for (const std::string& name : objects) {
            // The bin's object name is no picture; the pictures this mall's bin is drawn with are
            // looked up by name after the loop.
            if (name.find("_putBack_") == std::string::npos) {
                ASSERT_TRUE(png.count(name)) << "no picture " << name;
                EXPECT_EQ(png.at(name).rfind(std::string("floor/") + department + "/", 0), 0u)
                    << name;
            }
        }
    }
    // The mall's restocker, its hat and thumbnails, and its bin.
    for (const char* name :
         {"mall2_NPC_restock_idle1_L", "mall2_NPC_restock_working_L", "mall2_NPC_restock_idle1_R",
          "mall2_NPC_restock_working_R", "mall2_NPC_restock_L", "mall2_NPC_restock_R",
          "NPC_mall2_restock_tmb", "NPC_mall2_restock_hat_tmb", "China_binNormal_bin",
          "China_binOver_bin", "China_binGotGarbage_bin"}) {
        EXPECT_TRUE(png.count(name)) << name;
    }
    EXPECT_TRUE(fs::exists(builtAssets() / "floor/China/China_binGotGarbage_bin.kad"));
    // Each of the first three plays needs a row of targets with a time above 0 and three rising
    // targets. The row is asserted before it is read, as the lookup can give null.
    for (const char* department : {"China_Souvenir", "China_Decor"}) {
        for (int play = 1; play <= 3; ++play) {
            const NumPlayTargets* targets = tables->findPlayTargets(2, play, department);
            ASSERT_NE(targets, nullptr) << department << " " << play;
            EXPECT_GT(targets->timer, 0.0f);
            EXPECT_LT(targets->goal, targets->expert);
            EXPECT_LT(targets->expert, targets->master);
        }
    }
    // comboConst is ordered by mall and then by play, so its last entry belongs to the highest
    // mall. Adding a mall changes which entry that is, and the next check requires its last value
    // to equal that of mall 1.
    EXPECT_TRUE(tables->comboConst.count(2));
    // The fallback for plays past the table stays what it was for the first mall.
    EXPECT_FLOAT_EQ(tables->comboConst.rbegin()->second.rbegin()->second,
                    tables->comboConst.at(1).rbegin()->second);
    delete tables;
    // The mall's upgrade screen: a position row for every purchase it shows, and its floors.
    PLDBTable positions;
    ASSERT_TRUE(positions.load("/assets/Upgrade/China_Pos.xml"));
    for (const char* row : {"restock.Slot", "restock.Speed", "magicalBox.Slot", "floorTile"}) {
        EXPECT_NE(positions.getRecord(row), nullptr) << row;
    }
    for (const char* floor : {"BG_China", "BG_China_Upgraded01", "BG_China_Upgraded02"}) {
        EXPECT_TRUE(png.count(floor)) << floor;
    }
    const auto ogg = filesWithExtension("ogg");
    for (const char* music : {"bgm_2_1", "bgm_2_2"}) {
        EXPECT_TRUE(ogg.count(music)) << music;
        // Music needs its description in the music folder, where it is asked for by path; the
        // sound file itself is found by name in any folder.
        EXPECT_TRUE(fs::exists(builtAssets() / "music" / (std::string(music) + ".ksn"))) << music;
    }
    EXPECT_EQ(log.count("[error]"), 0) << log.text();
}

// The first mall's floors hold every level the upgrade screen sells, so a purchase keeps the
// station: restock counters of levels 1-3 with two slots more than their level, and a floor
// with a magical box has it in levels 1-3; each with its picture under the floor's folder.
TEST_F(ContentTest, TheFirstMallsFloorsHoldEveryUpgradeLevel) {
    const auto png = filesWithExtension("png");
    const auto kze = filesWithExtension("kze");
    const struct {
        const char* department;
        const char* dept;
        bool mustHaveBox;
    } floors[] = {{"Rio_Fruit", "mall1_dept1", true}, {"Rio_Sport", "mall1_dept2", false}};
    for (const auto& floor : floors) {
        SCOPED_TRACE(floor.department);
        ASSERT_TRUE(kze.count(floor.department));
        std::vector<std::string> objects;
        collect(parseJson(testenv::readFile((builtAssets() / kze.at(floor.department)).string()),
                          floor.department),
                {"picName"}, objects);
        const std::string dept = floor.dept;
        const std::string folder = std::string("floor/") + floor.department + "/";
        // The fruit floor must have a magical box. On the sport floor the box is optional, but if
        // its first level stands there, all three levels are required.
        const bool box = floor.mustHaveBox ||
                         std::count(objects.begin(), objects.end(),
                                    dept + "_station_magicalBox_0_upgrade_1") > 0;
        // An assertion inside a lambda leaves only the lambda, so a picture that is not there is
        // reported and the remaining names are still checked. It also keeps at() on the line after
        // from throwing.
        auto expectOnce = [&](const std::string& name) {
            EXPECT_EQ(std::count(objects.begin(), objects.end(), name), 1) << name;
            ASSERT_TRUE(png.count(name)) << "no picture " << name;
            EXPECT_EQ(png.at(name).rfind(folder, 0), 0u) << name;
        };
        for (int level = 1; level <= 3; ++level) {
            const std::string counter =
                dept + "_station_restock_noColor_restock_" + std::to_string(level);
            expectOnce(counter);
            for (int n = 1; n <= 5; ++n) {
                const std::string slot = counter + "_showingPoint_" + std::to_string(n);
                // Level 1 has the showing points 1 to 3, level 2 has 1 to 4 and level 3 has all
                // five. Those beyond must be absent from the floor, which the other branch checks.
                if (n <= level + 2) {
                    expectOnce(slot);
                } else {
                    EXPECT_EQ(std::count(objects.begin(), objects.end(), slot), 0) << slot;
                }
            }
            if (box) {
                const std::string station =
                    dept + "_station_magicalBox_0_upgrade_" + std::to_string(level);
                expectOnce(station);
                expectOnce(dept + "_station_magicalBox_item_upgrade_" + std::to_string(level));
                EXPECT_TRUE(png.count(station + "_na")) << station;
            }
        }
        // One restocker for all levels.
        EXPECT_EQ(std::count(objects.begin(), objects.end(),
                             dept + "_station_restock_noColor_restock_1_NPC_L"),
                  1);
    }
}
