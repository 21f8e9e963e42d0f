// Fixture of the day-build and pad tests: the play-stage fixture with the pads, balloons and
// banners the build makes written as small JSON types, a console with the whole clock, texts for
// the new-customer pad and the generator's next outputs set by the test.
#pragma once

#include "PlayTestSupport.h"

#include "core/KZMath.h"
#include "files/PLDBTable.h"
#include "items/COItem.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace play {

// The state word that the generator's tempering turns into `out`.
inline std::uint32_t untemper(std::uint32_t y) {
    y ^= y >> 18;
    y ^= (y << 15) & 0xEFC60000u;
    std::uint32_t t = y;
    for (int i = 0; i < 4; ++i) {
        t = y ^ ((t << 7) & 0x9D2C5680u);
    }
    y = t;
    t = y;
    for (int i = 0; i < 2; ++i) {
        t = y ^ (t >> 11);
    }
    return t;
}

// The shared generator's next outputs, in order; draws after them continue from a regenerated
// state.
inline void queueDraws(const std::vector<std::uint32_t>& outputs) {
    gRandomGenerator.nextWord = 0;
    gRandomGenerator.left = MersenneTwister::kStateSize;
    for (size_t i = 0; i < outputs.size(); ++i) {
        gRandomGenerator.state[i] = untemper(outputs[i]);
    }
}

class DayTest : public PlayStageTest {
protected:
    void SetUp() override {
        PlayStageTest::SetUp();
        using frontend::box;
        using frontend::button;
        using frontend::rgb;
        using frontend::text;
        // The console with the clock's other pieces.
        std::ifstream in(assets + "guiConsole.kze");
        std::stringstream console;
        console << in.rdbuf();
        std::string json = console.str();
        json.replace(json.rfind("]}"), 2,
                     ", " + box("clockCap", 400, 40, 6, 6, rgb(0, 0, 0)) + ", " +
                         box("clockPad", 390, 5, 30, 30, rgb(1, 1, 1)) + ", " +
                         box("clockPadAlmostRunOut", 390, 5, 30, 30, rgb(1, 0, 0)) + "]}");
        writeType("guiConsole", json);
        for (int slot = 1; slot <= 3; ++slot) {
            writeType("customerBalloon" + std::to_string(slot),
                      box("", 100.0f * slot, 100, 60, 40, rgb(1, 1, 1)));
        }
        const std::string targets = text("department", 10, 10) + ", " + text("goal", 10, 40) +
                                    ", " + text("expert", 10, 70) + ", " + text("master", 10, 100) +
                                    ", " + text("goalStar", 90, 40) + ", " +
                                    text("expertStar", 90, 70) + ", " +
                                    text("masterStar", 90, 100) + ", " +
                                    "{\"key\": \"pic\", \"CO2DNode\": {}, \"CO2DAnim\": "
                                    "{\"resourceName\": \"btn\"}}, " +
                                    button("ok", "btn", 300, 300);
        writeType("beforePlayIntro", pad(targets));
        writeType("beforePlayIntroNewCustomer",
                  pad(targets + ", " + text("customerName", 200, 10) + ", " +
                      text("customerDesc", 200, 40) +
                      ", {\"key\": \"customerPic\", \"CO2DNode\": {}, \"CO2DAnim\": {}}"));
        const std::string pauseButtons =
            button("resume", "btn", 100, 100) + ", " + button("restart", "btn", 100, 130) + ", " +
            button("option", "btn", 100, 190) + ", " + button("mainmenu", "btn", 100, 220);
        writeType("subMenu", pad(pauseButtons + ", " + button("map", "btn", 100, 160)));
        writeType("subMenuFirstTime", pad(pauseButtons));
        for (const char* confirm :
             {"subMenuConfirmMainMenu", "subMenuConfirmRestart", "subMenuConfirmMap"}) {
            writeType(confirm, pad(button("ok", "btn", 200, 300) + ", " +
                                   button("cancel", "btn", 260, 300)));
        }
        writeType("optionPad", "{\"CO2DNode\": {}, \"COOption\": {}, \"children\": [{\"key\": "
                               "\"pad\", \"CO2DNode\": {}, \"children\": [" +
                                   button("ok", "btn", 400, 300) + ", " +
                                   button("help", "btn", 450, 300) + ", " +
                                   button("credit", "btn", 500, 300) + "]}]}");
        writeType("openDepartmentAnnouncement",
                  "{\"CO2DNode\": {}, \"children\": [" +
                      box("", 0, 300, 200, 40, rgb(1, 1, 0), "\"COAnimate\": {}") + "]}");
        writeType("hintAnnouncement", "{\"CO2DNode\": {}, \"CO2DPLText\": {\"font\": "
                                      "\"default\"}, \"COAnimate\": {}}");
        writeType("helpPad", "{\"CO2DNode\": {}}");
        // The menu a day leads back to: its component and its four buttons.
        writeType("mainMenu",
                  "{\"CO2DNode\": {}, \"COMainMenu\": {}, \"children\": [" +
                      button("play", "btn", 0, 0) + ", " + button("option", "btn", 0, 30) + ", " +
                      button("help", "btn", 0, 60) + ", " + button("exit", "btn", 0, 90) + "]}");
        writeAsset("floor/hintLimit.xml", table({{"level", "hint"}, {"1", "12"}}));
        // The tables a whole day reads, empty where the tests need no rows.
        writeAsset("entityTypes/saleBalance.kzc", "isNeedThisPieceOnly=0;\n");
        writeAsset("station/npcMultiplier.xml", table({{"level", "multiplier"}, {"0", "1"}}));
        writeAsset("floor/stationUnlock.xml", table({{"id", "world", "numPlay", "station"}}));
        writeAsset("floor/repairPrice.xml", table({{"id", "nameKey", "world", "price"}}));
        writeAsset("floor/3x3Price.xml", table({{"id", "nameKey", "color", "price"}}));
        writeAsset(
            "entityTypes/gameplay/combo/comboConst.kzc",
            "COMBO_TIME_CONST=2.5;\nCOMBO_MULTIPLIER=0.4;\nCOMBO_CONSUMTION_DECREASE_RATE=0.1;\n");
        std::vector<std::vector<std::string>> rows = {{"id", "text"},
                                                      {"currency.unit", "$"},
                                                      {"mall.1", "Rio"},
                                                      {"Rio_Fruit", "Fruit"},
                                                      {"gameplay.combo.praise", "Combo"},
                                                      {"customer.girl.name", "Lina"},
                                                      {"customer.girl.desc", "A student"}};
        writeAsset("strings.xml", table(rows));
        writePicture("girlBlink", 8, 8, 250, 200, 180);
        MRK3Save::setStationUpgrade("magicalBox", "Slot", 1);
    }

    void removeAsset(const std::string& relative) { std::filesystem::remove(assets + relative); }

    // Error lines other than the missing music of the fixture.
    static std::string unexpectedErrors(const std::string& log) {
        std::istringstream lines(log);
        std::string line;
        std::string errors;
        while (std::getline(lines, line)) {
            // The fixture has no music to play.
            if (line.find("[error]") != std::string::npos &&
                line.find("non-existant resource bgm_") == std::string::npos) {
                errors += line + "\n";
            }
        }
        return errors;
    }

    // A pad type: a root that can be hidden and a child keyed "pad" holding the given children.
    static std::string pad(const std::string& children) {
        return "{\"CO2DNode\": {}, \"CO2DRenderable\": {}, \"children\": [{\"key\": \"pad\", "
               "\"CO2DNode\": {}, \"children\": [" +
               children + "]}]}";
    }

    // A shop object under the stage entity, of a kind and a goods name set by the test.
    KZEntity* addItem(const std::string& picName, int kind = -1, const std::string& name = "") {
        KZEntityPtr entity = KZEntitySystem::instance()->createEntity("");
        COItem* item = entity->addComponent<COItem>();
        item->setPicName(picName);
        // The fixture writes no pictures: its goods stand on the floor as if they had them.
        item->priv()->pictureMissing = false;
        if (kind >= 0) {
            item->priv()->kind = kind;
            item->setName(name);
        }
        // Joined once named, so the stage registers what it is.
        stageEntity->appendChild(entity);
        return entity.get();
    }

    // Builds the day: the stage's first frame.
    COPlayStagePrivate* buildDay() {
        steps(1);
        return stage->priv();
    }

    // Clicks the button at a key path below an entity, in the root's space.
    void clickButton(KZEntity* parent, const std::string& path) {
        KZEntity* button = parent ? parent->getByKey(path) : nullptr;
        ASSERT_NE(button, nullptr) << path;
        const KZ2DVec at = button->getComponent<CO2DNode>()->getGlobalPos();
        click(static_cast<int>(at.x) + 10, static_cast<int>(at.y) + 10);
    }

    // The stage's children of a type.
    KZEntity* childOfType(const std::string& type) {
        for (int i = 0; i < stageEntity->getNumChildren(); ++i) {
            if (stageEntity->getChildAt(i)->entityTypeName() == type) {
                return stageEntity->getChildAt(i);
            }
        }
        return nullptr;
    }

    COPlayStage* stage = nullptr;
};

} // namespace play
