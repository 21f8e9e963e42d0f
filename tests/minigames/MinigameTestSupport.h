// Fixture of the minigame tests: small pads with every key the host looks for, the two tables,
// the texts, a current player, and a stand-in world map the test can switch on.
#pragma once

#include "game/FrontEndTestSupport.h"

#include "base/FrontEnd.h"
#include "base/MRK3Save.h"
#include "files/PLStringTable.h"
#include "minigames/COMinigames.h"
#include "platform/PLWindow.h"
#include "ui/COTimer.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace minitest {

using namespace frontend;

// Builds the XML tables and JSON entity types that the minigame tests run on, opens a minigame
// from them and drives it with real clicks. The free functions compose text from small to large:
// single items are joined by children, wrapped by padType and handed to writeType. SetUp clears
// the static tables and the global pause flag, writes the content, then adds a user and opens the
// window. A test next calls open, and the press and lookup helpers work on the host that it
// returns. Cell text is inserted verbatim, so callers must pass text that is already valid XML.
inline std::string workbook(const std::vector<std::vector<std::string>>& rows) {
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

// A keyed child with a node and a text.
inline std::string label(const std::string& key, float x, float y) {
    return text(key, x, y);
}
// A keyed child with a node and a picture.
inline std::string picture(const std::string& key, const std::string& name, float x, float y) {
    return "{\"key\": \"" + key + "\", \"CO2DNode\": {\"pos\": " + at(x, y) +
           "}, \"CO2DAnim\": {\"resourceName\": \"" + name + "\"}}";
}
// Joins ready-made JSON objects with commas, so that {a, b} becomes "a, b". An empty list gives an
// empty string, which still forms a valid empty array between the caller's brackets.
inline std::string children(const std::vector<std::string>& items) {
    std::string json;
    for (const std::string& item : items) {
        json += (json.empty() ? "" : ", ") + item;
    }
    return json;
}
// A screen-sized type whose child "pad" holds the items.
inline std::string padType(const std::vector<std::string>& items, const std::string& more = "") {
    // The extra JSON goes ahead of the pad as its sibling, not into it: items {a} with extra b
    // give the children [b, pad[a]]. Without extra JSON the separator is dropped too, since a
    // leading comma would break the array.
    return "{\"CO2DNode\": {\"width\": 640, \"height\": 400}, \"children\": [" + more +
           (more.empty() ? "" : ", ") + "{\"key\": \"pad\", \"CO2DNode\": {}, \"children\": [" +
           children(items) + "]}]}";
}
inline std::string fullBox(const std::string& key, const std::string& rgbText) {
    return box(key, 0, 0, 640, 400, rgbText, "\"COMouse\": {}");
}
// A screen-sized background that takes the minigame's picture over a fill.
inline std::string background() {
    return "{\"key\": \"bg\", \"CO2DNode\": {\"width\": 640, \"height\": 400}, \"CO2DAnim\": "
           "{\"drawBG\": true, \"bgColor\": " + rgb(0.1f, 0.3f, 0.3f) + "}, \"COMouse\": {}}";
}

// PictureGameTest runs this SetUp and then writes minigameList.xml again with more rows, so a
// change to that table's columns here must be repeated there.
class MinigameTest : public FrontEndTest {
public:
    void SetUp() override {
        FrontEndTest::SetUp();
        // Both tables are static state that outlives a single test. Dropping them before the files
        // are written keeps rows loaded by an earlier test from being used in this one.
        GameDataTables::destroy();
        PLStringTable::destroy();
        globalPause = false;
        writeHostContent();
        // A failure here returns from SetUp before the window opens. GoogleTest then skips the
        // test body but still runs TearDown.
        ASSERT_TRUE(PLProfileSystem::instance()->addUser("anna"));
        openWindow(true);
    }
    void TearDown() override {
        globalPause = false;
        // The base goes first, so that whatever its teardown still runs finds the tables in place.
        FrontEndTest::TearDown();
        GameDataTables::destroy();
        PLStringTable::destroy();
    }

    // The department table the world map needs, where the test has written none.
    void makeTheMapOpen() {
        // The check keeps a table written earlier, such as the one from PictureGameTest with two
        // departments, from being replaced by this single row.
        if (!std::filesystem::exists(assets + "floor/stageDB.xml")) {
            writeAsset("floor/stageDB.xml", workbook({{"department", "mall"}, {"Rio_Fruit", "1"}}));
        }
    }
    int mapsOpen() const {
        int maps = 0;
        for (int i = 0; i < root->getNumChildren(); ++i) {
            // The comparison adds 0 or 1. Only direct children of the root count, and a map opened
            // twice shows up as 2.
            maps += root->getChildAt(i)->entityTypeName() == "Rio_Map";
        }
        return maps;
    }

    // The rows are taken by value, so the header is added to a local copy. The file is written
    // from these rows alone: a test that calls this again must pass all the texts it still needs.
    void writeStrings(std::vector<std::vector<std::string>> rows) {
        rows.insert(rows.begin(), {"id", "text"});
        writeAsset("strings.xml", workbook(rows));
    }

    void writeHostContent() {
        // Every text is different, so the wording on a label tells which key it came from. Keep
        // the number of %d in each one, because currentHint takes two values and the others take
        // one or none.
        writeStrings({{"minigame.testGame.header", "Test game"},
                      {"minigame.testGame.text", "Rules."},
                      {"minigame.intro.star", "Win %d stars"},
                      {"minigame.intro.hint", "Win %d hints"},
                      {"minigame.intro.hintOne", "Win one hint"},
                      {"minigame.intro.hintFull", "Box full"},
                      {"minigame.intro.fromSummary", "Bonus! "},
                      {"minigame.completed.summary", "You got %d stars"},
                      {"minigame.completed.getHint", "You got %d hints"},
                      {"minigame.completed.getHintOne", "You got one hint"},
                      {"minigame.completed.getHintFull", "Box was full"},
                      {"minigame.completed.currentHint", "%d/%d"},
                      {"minigame.completed.currentHintCount", "%d held"},
                      {"default.map", "Map"},
                      {"minigame.end.completed", "Completed"},
                      {"minigame.end.timeup", "Time up"},
                      {"minigame.end.fail", "Failed"},
                      {"minigame.failed.timeup", "Out of time"},
                      {"minigame.failed.fail", "Out of hearts"}});
        writeAsset("miniGames/minigameList.xml",
                   workbook({{"id", "minigame", "time"}, {"t", "testGame", "60"}}));
        // The two amounts differ on purpose of telling them apart: 3 in the star column and 2 in
        // the hint column, so a swapped value shows in the text.
        writeAsset("miniGames/minigameReward.xml",
                   workbook({{"key", "upgradeStar", "hint"}, {"reward", "3", "2"}}));
        writeAsset("floor/hintLimit.xml", workbook({{"level", "hint"}, {"1", "10"}}));
        writeAsset("floor/world.xml", workbook({{"mall", "world"}, {"1", "Rio"}}));
        // The first mall's map as one plain screen; it opens once a department table is there.
        writeType("Rio_Map", "{\"CO2DNode\": {}}");
        writeAsset("entityTypes/saleBalance.kzc",
                   "isNeedThisPieceOnly=0;\nisAffectRandom=0;\nisOnlySpecialCanDrop=0;\n");
        writePicture("bgPic", 16, 16, 20, 60, 50);
        writePicture("minigamesMarkPad", 60, 60, 250, 250, 250);
        writePicture("minigamesMarkTrue", 60, 60, 0, 160, 0);
        writePicture("minigamesMarkTrueBigPad", 76, 76, 250, 250, 0);
        writePicture("minigamesMarkTrueBig", 76, 76, 200, 80, 0);
        writePicture("btn", 60, 30, 0, 120, 200);

        writeType("testGame", "{\"CO2DNode\": {\"width\": 640, \"height\": 400}, \"CO2DAnim\": "
                              "{\"resourceName\": \"bgPic\"}, \"TestMinigame\": {\"name\": "
                              "\"testGame\"}}");
        // This type carries COMinigames itself, with no size and no picture, but under the same
        // name as testGame, so both refer to the same row of the minigame list.
        writeType("bareGame", "{\"CO2DNode\": {}, \"COMinigames\": {\"name\": \"testGame\"}}");
        // The first item is itself keyed "pad", so this screen has a pad picture nested inside the
        // pad that padType makes.
        writeType("minigameConfirm",
                  padType({picture("pad", "", 0, 0), label("header", 10, 10),
                           picture("icon", "", 10, 40), label("reward", 10, 100),
                           picture("reward1", "", 10, 130), picture("reward2", "", 60, 130),
                           button("play", "btn", 100, 300), button("skip", "btn", 300, 300)},
                          background()));
        writeType("minigameGuide",
                  padType({label("header", 10, 10), label("text", 10, 50),
                           button("play", "btn", 100, 300)},
                          background()));
        // The console sits at y 340 of a screen 400 high, so its buttons at y 10 start at 350, and
        // with a picture 30 high they end at 380. The clock and the best time exist only in this
        // variant, not in the untimed one.
        writeType("minigamesConsoleTimed",
                  "{\"CO2DNode\": {\"pos\": " + at(0, 340) + "}, \"children\": [" +
                      children({button("map", "btn", 500, 10), button("guide", "btn", 570, 10),
                                label("bestTime", 80, 10),
                                "{\"key\": \"clock\", \"CO2DNode\": {}, \"COTimer\": {}, "
                                "\"children\": [{\"key\": \"needle\", \"CO2DNode\": {}}]}"}) +
                      "]}");
        writeType("minigamesConsoleUntimed",
                  "{\"CO2DNode\": {\"pos\": " + at(0, 340) + "}, \"children\": [" +
                      children({button("map", "btn", 500, 10), button("guide", "btn", 570, 10)}) +
                      "]}");
        writeType("minigamesTopConsole",
                  "{\"CO2DNode\": {}, \"children\": [" + label("gameName", 200, 5) + "]}");
        // The inner picture has no key and starts hidden. The tick helper reaches it as child 0,
        // so it must stay the first child.
        writeType("minigameCheckMark",
                  "{\"CO2DNode\": {}, \"CO2DAnim\": {\"resourceName\": \"minigamesMarkPad\"}, "
                  "\"children\": [{\"CO2DNode\": {}, \"CO2DAnim\": {\"resourceName\": "
                  "\"minigamesMarkTrue\", \"visible\": false}, \"COAnimate\": {}}]}");
        writeType("minigameTimeAnnounce",
                  box("", 100, 150, 200, 40, rgb(1, 0.5f, 0), "\"COAnimate\": {}"));
        const std::string announce = "{\"CO2DNode\": {\"width\": 300, \"height\": 60}, "
                                     "\"CO2DPLText\": {\"font\": \"default\"}, \"COAnimate\": {}}";
        writeType("minigameEndAnnounceComplete", announce);
        writeType("minigameEndAnnounceFail", announce);
        writeType("minigameExitConfirm",
                  padType({button("ok", "btn", 100, 200), button("cancel", "btn", 300, 200)}));
        writeType("minigameSummary",
                  padType({label("text", 10, 10), picture("reward1", "", 10, 60),
                           picture("reward2", "", 60, 60), picture("reward3", "", 110, 60),
                           picture("reward4", "", 160, 60), button("ok", "btn", 100, 200)}));
        // Both summary types whose names end in 2 offer "again" beside "ok". The other two have
        // only "ok", and pressing "again" there fails the assertion in press.
        writeType("minigameSummary2",
                  padType({label("text", 10, 10), label("textHint", 10, 60),
                           button("again", "btn", 300, 200), button("ok", "btn", 100, 200)}));
        writeType("minigameSummaryFail",
                  padType({label("text", 10, 10), button("ok", "btn", 100, 200)},
                          picture("bg", "", 0, 0)));
        writeType("minigameSummaryFail2",
                  padType({label("text", 10, 10), button("again", "btn", 300, 200),
                           button("ok", "btn", 100, 200)},
                          picture("bg", "", 0, 0)));
        // The overlay's child catches the clicks meant for the board and the console.
        writeType("fadeBlackDeactive",
                  "{\"CO2DNode\": {\"width\": 640, \"height\": 400}, \"CO2DAnim\": {}, "
                  "\"children\": [" + fullBox("", rgb(0, 0, 0)) + "]}");
    }

    // A minigame of the type opened as an opener does: created under the root, told where it
    // came from, then given its stage.
    COMinigames* open(const std::string& type, bool fromSummary, bool timed) {
        // The mode is set before the entity is created, so the minigame can already read it while
        // it is being built.
        MRK3Save::setMode(timed);
        KZEntity* screen = root->appendNewChild(type);
        COMinigames* host = screen ? screen->getComponent<COMinigames>() : nullptr;
        // ASSERT macros need a void function, so this one records the failure and returns null.
        // The test carries on, and callers must be ready for a null host.
        EXPECT_TRUE(host);
        if (!host) {
            return nullptr;
        }
        host->setFromSummary(fromSummary);
        host->setStage("Rio_Fruit");
        return host;
    }

    // Clicks the middle of the entity through the input queue.
    void press(KZEntity* entity) {
        ASSERT_TRUE(entity);
        CO2DNode* node = entity->getComponent<CO2DNode>();
        ASSERT_TRUE(node);
        // Takes the centre in the node's own coordinates and converts it, so the parents'
        // positions are included. For a 60 by 30 button at (500, 10) in a console at (0, 340),
        // without scaling, the centre (30, 15) becomes (530, 365). The click goes to that point,
        // not to the entity, so something lying over it can take the click instead.
        const KZ2DVec centre = node->localToScreen(KZ2DVec(node->getWidth() / 2, node->getHeight() / 2));
        click(static_cast<int>(centre.x), static_cast<int>(centre.y));
    }
    void press(KZEntity* from, const std::string& path) {
        // A null parent ends up as a null button, so both a missing screen and a wrong path stop
        // at the assertion, which prints the path. Only this helper returns then; the test itself
        // goes on.
        KZEntity* button = from ? from->getByKey(path) : nullptr;
        ASSERT_TRUE(button) << path;
        press(button);
    }

    // The last child of the minigame's entity made from the entity type, or null.
    static KZEntity* childOfType(KZEntity* parent, const std::string& type) {
        // Walks backwards, so with several children of one type the most recently appended is
        // found. A null parent starts the index at -1 and skips the loop.
        for (int i = parent ? parent->getNumChildren() - 1 : -1; i >= 0; --i) {
            if (parent->getChildAt(i)->entityTypeName() == type) {
                return parent->getChildAt(i);
            }
        }
        return nullptr;
    }
    // Gives null if the host, its clock or the timer component is absent, so a test can also use
    // it to check that there is no clock.
    static COTimer* clockOf(COMinigames* host) {
        return host && host->getClock() ? host->getClock()->getComponent<COTimer>() : nullptr;
    }
    // Marks are keyed in the console by their number as text, so mark 3 is looked up as "3". The
    // result is the inner tick picture, not the mark's pad, and null if the mark does not exist.
    // The host and its console must exist, as neither is checked.
    static KZEntity* tick(COMinigames* host, int mark) {
        KZEntity* entity = host->getConsole()->getByKey(std::to_string(mark));
        return entity && entity->getNumChildren() > 0 ? entity->getChildAt(0) : nullptr;
    }
    static bool tickShown(COMinigames* host, int mark) { return isVisible(tick(host, mark)); }
};

} // namespace minitest
