// Fixture of the shop-day tests: a small department ("Rio_Fruit") with its tables, a console,
// the banners, the close-shop tutorial pad and the combo gauge written as JSON fixtures; a
// player profile in mall 1; globals put back between tests.
#pragma once

#include "game/FrontEndTestSupport.h"

#include "base/MRK3Save.h"
#include "files/PLStringTable.h"
#include "play/COComboCounter.h"
#include "play/COCustomer.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "play/COProgressBar.h"
#include "play/COTimerNeedle.h"
#include "play/PlayStageTables.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/COAnimate.h"
#include "scene/COParticleEmitter.h"
#include "scene/KZParticleMgr.h"
#include "ui/COTimer.h"

#include <string>
#include <vector>

namespace play {

// A spreadsheet-XML table: the first row names the columns.
inline std::string table(const std::vector<std::vector<std::string>>& rows) {
    // Cell text is pasted in without escaping, so a value holding < or & would make the XML
    // malformed. Rows are not padded to a common width; each writes just the cells it was given.
    std::string xml = "<?xml version=\"1.0\"?>\n<Workbook "
                      "xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                      "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">"
                      "<Worksheet ss:Name=\"t\"><Table>\n";
    for (const auto& row : rows) {
        xml += "<Row>";
        for (const std::string& cell : row) {
            // An empty string becomes a bare cell instead of being left out, so the values after
            // it keep their columns. In the availability table the row "Rio_Fruit", "4", "", "1"
            // leaves grandma blank and still puts the 1 under richMan; dropping the cell would
            // hand that 1 to grandma.
            xml += cell.empty() ? "<Cell/>"
                                : "<Cell><Data ss:Type=\"String\">" + cell + "</Data></Cell>";
        }
        xml += "</Row>\n";
    }
    return xml + "</Table></Worksheet></Workbook>\n";
}

// A one-second spark burst, for every effect the stage and the combo counter start.
inline std::string burst() {
    // Every emitter property carries this prefix, while the life, bounds, visibility and tint
    // lines before it belong to the effect as a whole. The sprite is "spark", which SetUp writes
    // as a 4 by 4 white picture.
    const std::string s = "start0";
    return "life=0.2;\nleft=0;\ntop=0;\nright=0;\nbottom=0;\nglobal.visibility0=1;\n"
           "global.tintR=1;\nglobal.tintG=1;\nglobal.tintB=1;\n" +
           s + ".name=k;\n" + s + ".resName=spark;\n" + s + ".drawMode=0;\n" + s +
           ".randStartFrame=0;\n" + s + ".attachEmitter=0;\n" + s + ".zOrder=0;\n" + s +
           ".alignToMotion=0;\n" + s + ".keepATM=0;\n" + s + ".dDegree=0;\n" + s + ".size0=1;\n" +
           s + ".visibility0=1;\n" + s + ".colorR0=1;\n" + s + ".colorG0=1;\n" + s +
           ".colorB0=1;\n" + s + ".number0=20;\n" + s + ".life0=0.3;\n" + s + ".velocity0=40;\n";
}

// What customer figures play, read off their sprites: the group of each animation shown, in
// order. A group played again at once shows no new picture; forget() blanks the last figure's
// sprite so that its next one counts.
class FigureWatch : public KZEventListener {
public:
    // The figure must already have its CO2DAnim here, and its COCustomer by the time a picture is
    // shown, since the handler reads both. Watching a second figure leaves the first one
    // connected: both then add to the same groups list, while forget() reaches the newer one
    // alone.
    void watch(KZEntity* figure) {
        m_figure = figure;
        figure->getComponent<CO2DAnim>()->eventResourceChanged.connect(this,
                                                                       &FigureWatch::onPicture);
    }
    void forget() {
        if (m_figure) {
            m_figure->getComponent<CO2DAnim>()->setResourceName("");
        }
        // Cleared after the sprite is blanked, so the list starts empty whatever the blanking
        // reported.
        groups.clear();
    }

    std::vector<int> groups;

private:
    void onPicture(KZEntity* figure, std::string name) {
        // An empty name is the blank set by forget(), not an animation, so it adds no entry.
        if (name.empty()) {
            return;
        }
        const std::string& prefix = figure->getComponent<COCustomer>()->priv()->animationPrefix;
        // Takes the customer's own prefix off so that the rest can be looked up in the shared
        // groups: with the prefix "girl", "girlX" is looked up as "X". A name without the prefix
        // is kept whole, and an empty prefix matches at once and removes nothing.
        const std::string animation =
            name.compare(0, prefix.size(), prefix) == 0 ? name.substr(prefix.size()) : name;
        // Groups are tried in ascending order and the first match returns, so one picture adds one
        // entry even if an animation is listed in several groups; the lowest group number wins.
        for (int group = CUSTOMER_IDLE; group <= CUSTOMER_COMPLETED_HAPPY; ++group) {
            for (const std::string& member : customerAnimationGroup(group)) {
                if (member == animation) {
                    groups.push_back(group);
                    return;
                }
            }
        }
        // A picture found in no group is recorded as -1 rather than dropped, so an unexpected
        // animation shows up when a test compares the list.
        groups.push_back(-1);
    }

    KZEntity* m_figure = nullptr;
};

// Base of the shop-day tests. SetUp writes the assets and the profile but makes no stage; a test
// calls makeStage() or makeStageWithoutDay() first, and then attachConsole() if it needs the
// console without a full day. Being a KZEventListener, a test can connect its own handlers to the
// game's events.
class PlayStageTest : public frontend::FrontEndTest, public KZEventListener {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        // Clears the tables, strings and stage state before any fixture is written, so a test does
        // not depend on how the one before it ended.
        resetGlobals();
        writeTables();
        writeTypes();
        writePicture("spark", 4, 4, 255, 255, 255);
        writePicture("btn", 40, 20, 200, 200, 200);
        writePicture("bgTest", 64, 48, 30, 90, 30);
        for (const char* gold : {"pic_goldPic_firstMoney", "pic_goldGoal", "pic_goldExpert",
                                 "pic_goldMaster", "pic_consoleBottomUntimed"}) {
            writePicture(gold, 16, 16, 250, 200, 40);
        }
        for (const char* effect : {"goalReached", "expertReached", "masterReached", "combo"}) {
            writeAsset(std::string(effect) + ".vfx", burst());
        }
        writeAsset("strings.xml", strings());
        // A failed assertion here returns from SetUp, and the test body is then skipped; without
        // the user, the switch and the save calls below would have no such profile to work on.
        ASSERT_TRUE(PLProfileSystem::instance()->addUser("Tester"));
        PLProfileSystem::instance()->switchUser("Tester");
        MRK3Save::setMall(1);
        // Play 2 of mall 1 picks its place in the tables: comboConst has a row "1-2" with 0.75,
        // and in customerUnlock the girl's play 1 is already past while richMan's play 3 is still
        // to come. Changing this number changes what those tables give.
        MRK3Save::setNumPlay(2);
        MRK3Save::setMode(true);
        // The second day: the first introduced her.
        MRK3Save::setCustomerUnlocked("girl");
    }
    void TearDown() override {
        // The entities go while the globals still exist, because a stage's parts may use them up
        // to their removal. Taking child 0 each time works without an index, as the rest move
        // down.
        while (root->getNumChildren() > 0) {
            root->removeChildAt(0);
        }
        root->update(0.0f);
        resetGlobals();
        KZParticleMgr::destroy();
        FrontEndTest::TearDown();
    }

    static void resetGlobals() {
        // Runs in both SetUp and TearDown, so it has to stand being called twice: the pointer is
        // nulled after the delete, and deleting null does nothing. The stage entity is only
        // forgotten, not deleted, because it belongs to the tree under the root.
        delete g_playStageStatic;
        g_playStageStatic = nullptr;
        g_playStageEntity = nullptr;
        AdditionList::destroy();
        g_additionStepFactor = 1.0f;
        globalPause = false;
        PLStringTable::destroy();
        GameDataTables::destroy();
    }

    static std::string strings() {
        std::vector<std::vector<std::string>> rows = {{"id", "text"},
                                                      {"currency.unit", "$"},
                                                      {"mall.1", "Rio"},
                                                      {"Rio_Fruit", "Fruit"},
                                                      {"gameplay.combo.praise", "Combo"}};
        // Ten praise texts, T1 to T10, each numbered like its key, so a test can tell from the
        // shown text which step was reached.
        for (int i = 1; i <= 10; ++i) {
            rows.push_back({"gameplay.combo.text." + std::to_string(i), "T" + std::to_string(i)});
        }
        return table(rows);
    }

    void writeTables() {
        // The goals here are 10, 20 and 40, while numPlayDB below gives 3, 6 and 9, and only for
        // play 1. The different numbers show which table a value came from.
        writeAsset("floor/stageDB.xml",
                   table({{"department", "mall", "goal", "expert", "master", "goodsPoint", "bg"},
                          {"Rio_Fruit", "1", "10", "20", "40", "30", "bgTest"}}));
        writeAsset("floor/world.xml", table({{"mall", "world"}, {"1", "Rio"}}));
        writeAsset("customer/customerData.xml",
                   table({{"name", "speciality", "maxHeart", "decreaseRate", "goodsPoint",
                           "shadowX", "shadowY", "x", "y", "available"},
                          {"girl", "normal", "5", "4.5", "6", "1", "2", "3", "4", "1"},
                          {"richMan", "richMan", "4", "3", "8", "0", "0", "0", "0", "0"}}));
        writeAsset("customer/customerAvailability.xml",
                   table({{"stage", "girl", "grandma", "richMan"}, {"Rio_Fruit", "4", "", "1"}}));
        writeAsset("customer/customerUnlock.xml", table({{"id", "world", "numPlay", "customer"},
                                                         {"a", "1", "1", "girl"},
                                                         {"b", "1", "3", "richMan"}}));
        // Rows are keyed by their first cell; the mall is its leading number.
        writeAsset("floor/comboConst.xml", table({{"mall", "numPlay", "const"},
                                                  {"1-1", "1", "0.5"},
                                                  {"1-2", "2", "0.75"},
                                                  {"2-1", "1", "2"}}));
        writeAsset("floor/reward.xml",
                   table({{"n", "upgradeStar"}, {"0", "0"}, {"1", "3"}, {"2", "5"}, {"3", "8"}}));
        writeAsset("floor/numPlayDB.xml",
                   table({{"id", "world", "numPlay", "timer", "goal", "expert", "master"},
                          {"a", "1", "1", "90", "3", "6", "9"}}));
        // Only 0 and 5 hearts have rows; the counts between them have none.
        writeAsset("floor/fastServeBonus.xml",
                   table({{"hearts", "multiplier"}, {"0", "1"}, {"5", "2.5"}}));
        writeAsset("entityTypes/gameplay/specialItemRandomRate.kzc",
                   "assembly=12.5;\n3x3=4;\ndye=7;\n");
        writeAsset("station/additionList.xml", table({{"name", "price", "stepDownRandom",
                                                       "stepUpRandom", "initialRandom", "timer"},
                                                      {"ribbon", "3", "8", "5", "30", "2"},
                                                      {"bow", "4", "10", "10", "50", "3"}}));
        // The folder bears the department's name, so it has to match the stageDB row. Both items
        // share the name key "apple" and differ in id, color, price, detective ban and label
        // position, so the name key alone does not tell them apart.
        writeAsset(
            "floor/Rio_Fruit/items.xml",
            table({{"id", "nameKey", "color", "price", "banOnDetective", "label.x", "label.y"},
                   {"1", "apple", "red", "4", "1", "10", "20"},
                   {"2", "apple", "green", "6", "0", "30", "40"}}));
    }

    void writeTypes() {
        using frontend::box;
        using frontend::button;
        using frontend::rgb;
        using frontend::text;
        // The type has the same name as the department in the tables, and it is the default that
        // makeStage() asks for.
        writeType("Rio_Fruit", "{\"COPlayStage\": {}, "
                               "\"COTimer\": {\"interval\": 100}}");
        // attachConsole() finds these parts by key, with the value texts nested in their pads, as
        // in "padGoal.goalValue". Renaming or moving a child here means changing the paths there
        // too.
        writeType("guiConsole",
                  "{\"CO2DNode\": {\"width\": 640, \"height\": 80}, \"children\": [" +
                      button("closeShop", "btn", 10, 10) + ", " + button("menu", "btn", 60, 10) +
                      ", " + text("worldName", 110, 10) + ", " + text("deptName", 110, 40) +
                      ", {\"key\": \"consoleBottom\", \"CO2DNode\": {}, \"CO2DAnim\": {}}, " +
                      text("todaysalesValue", 300, 10) + ", " +
                      box("clockNeedle", 400, 10, 4, 30, rgb(1, 0, 0)) + ", " +
                      box("padGoal", 450, 10, 40, 20, rgb(0, 0, 1),
                          "\"children\": [" + text("goalValue", 0, 0) + "]") +
                      ", " +
                      box("padExpert", 500, 10, 40, 20, rgb(0, 0, 1),
                          "\"children\": [" + text("expertValue", 0, 0) + "]") +
                      ", " +
                      box("padMaster", 550, 10, 40, 20, rgb(0, 0, 1),
                          "\"children\": [" + text("masterValue", 0, 0) + "]") +
                      ", {\"key\": \"goldPic\", \"CO2DNode\": {\"pos\": {\"x\": 250, \"y\": 40}}, "
                      "\"CO2DAnim\": {}}, " +
                      box("gaugeEnergy", 10, 60, 200, 10, rgb(0, 1, 0)) + "]}");
        for (const char* banner :
             {"goalReachedAnnouncement", "expertReachedAnnouncement", "masterReachedAnnouncement",
              "closeSoonDepartmentAnnouncement", "closedDepartmentAnnouncement"}) {
            // All five banners share one plain box with a COAnimate; only the type name tells them
            // apart.
            writeType(banner, box("", 0, 300, 200, 40, rgb(1, 1, 0), "\"COAnimate\": {}"));
        }
        writeType("untimedTutorialCloseShop",
                  "{\"CO2DNode\": {}, \"children\": [{\"key\": \"pad\", \"CO2DNode\": {}, "
                  "\"children\": [" +
                      button("ok", "btn", 100, 100) + "]}, " +
                      box("SW", 50, 60, 10, 10, rgb(1, 1, 1)) + "]}");
        writeType("KZParticleEmitter", "{\"CO2DNode\": {}, \"COParticleEmitter\": {}}");
        writeType("comboGauge",
                  box("", 0, 0, 300, 60, rgb(0.2f, 0.2f, 0.2f),
                      "\"children\": [" + box("gauge", 0, 0, 120, 10, rgb(1, 0.5f, 0)) + ", " +
                          text("numCombo", 0, 20) +
                          ", {\"key\": \"praise\", \"CO2DNode\": {\"pos\": {\"x\": 0, \"y\": 40}}, "
                          "\"CO2DPLText\": {\"font\": \"default\"}, \"COAnimate\": {}}]"));
        for (const char* summary : {"summaryScreen", "summaryScreenNoItem", "summaryScreenFail"}) {
            writeType(summary, "{\"CO2DNode\": {}}");
        }
        // The menu a day can lead back to: its component and its four buttons.
        writeType("mainMenu",
                  "{\"CO2DNode\": {}, \"COMainMenu\": {}, \"children\": [" +
                      button("play", "btn", 0, 0) + ", " + button("option", "btn", 0, 30) + ", " +
                      button("help", "btn", 0, 60) + ", " + button("exit", "btn", 0, 90) + "]}");
    }

    // A rated day's summary taken away and the day going on: the next case of a table of day
    // ends plays on the same stage.
    void goOnAfterTheRating(COPlayStage* stage) {
        // The summary is taken off the root and its pointer nulled, so calling this again removes
        // nothing twice. The closed flag is cleared before resume(), so the stage goes on as an
        // open department.
        COPlayStagePrivate* p = stage->priv();
        if (p->summary) {
            root->removeChild(p->summary);
        }
        p->summary = nullptr;
        p->departmentClosed = false;
        stage->resume(true);
    }

    // The stage under the root, as the world map makes it.
    COPlayStage* makeStage(const std::string& type = "Rio_Fruit") {
        // Remembers the latest stage only. The tree owns the entity, so this pointer is stale once
        // the entity has been removed.
        stageEntity = root->appendNewChild(type);
        return stageEntity->getComponent<COPlayStage>();
    }

    // A stage whose first frame builds no day: for tests of one piece of the day, made by hand.
    COPlayStage* makeStageWithoutDay(const std::string& type = "Rio_Fruit") {
        COPlayStage* stage = makeStage(type);
        // Must be set before the first update, which is why it follows the creation directly: no
        // frame runs in between.
        stage->priv()->dayBuilt = true;
        return stage;
    }

    // What the day's set-up does with the console: made, wired, its pads and gauges found.
    KZEntity* attachConsole(COPlayStage* stage) {
        COPlayStagePrivate* d = stage->priv();
        // The console is hung under the remembered stageEntity, not under the stage passed in, so
        // pass the stage made last. Each call appends another console.
        KZEntity* console = stageEntity->appendNewChild("guiConsole");
        stage->setConsole(console);
        d->padGoal = console->getByKey("padGoal");
        d->goalValueText = console->getByKey("padGoal.goalValue");
        d->padExpert = console->getByKey("padExpert");
        d->expertValueText = console->getByKey("padExpert.expertValue");
        d->padMaster = console->getByKey("padMaster");
        d->masterValueText = console->getByKey("padMaster.masterValue");
        d->goldPic = console->getByKey("goldPic");
        console->getByKey("clockNeedle")->addComponent<COTimerNeedle>()->setMaxRotation(90.0f);
        d->gaugeEnergy = console->getByKey("gaugeEnergy");
        // The thresholds are taken from the stage's goal, expert and master at this moment; a test
        // that wants its own numbers sets them before calling attachConsole().
        d->gaugeEnergy->addComponent<COProgressBar>()->setThresholds(d->goal, d->expert, d->master);
        return console;
    }

    // A customer's animations, one still frame each that lasts a minute: none ends within a
    // test's few seconds to choose the next. Written before the animation manager's first use.
    void writeFigurePictures(const std::string& customer = "") {
        // The customer argument is put in front of each file name and has to equal the figure's
        // animation prefix; left empty, it writes the unprefixed names.
        for (int group = CUSTOMER_IDLE; group <= CUSTOMER_COMPLETED_HAPPY; ++group) {
            for (const std::string& animation : customerAnimationGroup(group)) {
                writePicture(customer + animation, 8, 8, 200, 100, 50);
                writeAsset(customer + animation + ".kad",
                           "fileType=png;\nframeCount=1;\nframeDelay=60000;\n");
            }
        }
    }
    // A customer figure under a parent, watched from now on.
    KZEntity* addFigure(KZEntity* parent, FigureWatch& watch) {
        KZEntity* figure = parent->appendNewChild("");
        figure->addComponent<CO2DNode>();
        figure->addComponent<CO2DAnim>();
        figure->addComponent<COCustomer>();
        // Comes after the components, since watch() looks up the CO2DAnim. A picture set while
        // they were being added is not recorded.
        watch.watch(figure);
        return figure;
    }

    int countChildrenOfType(KZEntity* parent, const std::string& type) {
        int n = 0;
        // Counts direct children only; a match deeper in the tree is not seen.
        for (int i = 0; i < parent->getNumChildren(); ++i) {
            n += parent->getChildAt(i)->entityTypeName() == type ? 1 : 0;
        }
        return n;
    }

    KZEntity* stageEntity = nullptr;
};

} // namespace play
