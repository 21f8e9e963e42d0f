// Every step of the shipped tutorials that waits for a click, on the map, the upgrade screen
// and the summary, answered through real input at each place a player clicks: the OK or Enter,
// what the step's light rings, an empty spot and another control. What the click opens and what
// the save then holds: the ringed target does its own work in the same click, anything else
// only moves the step on, and a tutorial whose last step was answered is saved as seen even
// when the click took the player off the screen.
#include "QuestTestSupport.h"

#include "base/COPadKeys.h"
#include "map/COSummary.h"
#include "map/COUpgradeStage.h"
#include "map/COUpgradeStagePrivate.h"
#include "play/COPlayStage.h"
#include "scene/COMouse.h"
#include "scene/KZCOInputSystem.h"
#include "tutorial/COTutorial.h"

#include <functional>
#include <map>
#include <set>

namespace {

enum class Land { Ok, Enter, Ring, Empty, Other };

const char* nameOf(Land land) {
    switch (land) {
    case Land::Ok:
        return "OK";
    case Land::Enter:
        return "Enter";
    case Land::Ring:
        return "the ringed target";
    case Land::Empty:
        return "an empty spot";
    case Land::Other:
        return "another control";
    }
    return "?";
}

class TutorialClicksTest : public QuestTest {
protected:
    // What a case acts on: the screen, and the tutorial's entity on i
    struct Shown {
        KZEntity* screen = nullptr;
        KZEntity* tutorial = nullptr;
        bool summary = false; // a summary's tutorial pad rather than a script
        int pad = 1;          // the summary's pad up
        KZEntity* other = nullptr;
    };

    void resetSave(int mall, int plays, std::initializer_list<int> notDone) {
        clearRoot();
        g_playStageEntity = nullptr;
        setMall1({"Rio_Fruit"}, {});
        MRK3Save::setReachedMall(mall);
        MRK3Save::setMall(1);
        MRK3Save::setNumPlay(plays);
        MRK3Save::setUpgradeStar(0);
        MRK3Save::setUpgradeHeart(10);
        for (const char* station : {"assemblyStation", "giftStation", "restock", "treat"}) {
            MRK3Save::setStationUpgrade(station, "Speed", 1);
            MRK3Save::setStationUpgrade(station, "Slot", 1);
        }
        for (int n = 1; n <= 9; ++n) {
            MRK3Save::setMapTutorialDone(n);
        }
        for (int n : notDone) {
            MRK3Save::setFlag("mapTutorial" + std::to_string(n), false);
        }
        PLProfileSystem::instance()->save();
    }

    COMap* mapOnScreen() {
        for (int i = 0; i < root()->getNumChildren(); ++i) {
            if (auto* map = root()->getChildAt(i)->getComponent<COMap>()) {
                return map;
            }
        }
        return nullptr;
    }
    Shown shownMap(double settle) {
        EXPECT_TRUE(enterWorldMap());
        run(settle);
        return shownOnMap();
    }
    Shown shownOnMap() {
        Shown shown;
        COMap* map = mapOnScreen();
        if (!map) {
            ADD_FAILURE() << "no map";
            return shown;
        }
        shown.screen = stageOf(map);
        shown.tutorial = state(map)->tutorialEntity;
        shown.other = state(map)->mainMenuButton;
        return shown;
    }
    // The first mall's map after that many days, with those tutorials not yet seen.
    Shown shownDay(int plays, std::initializer_list<int> notDone) {
        resetSave(1, plays, notDone);
        return shownMap(0.5);
    }
    // The upgrade screen's tutorial at that step, the steps before it answered with Enter.
    Shown shownUpgradeAt(int step) {
        resetSave(1, 5, {5});
        Shown shown = shownUpgrade();
        for (int answered = 1; answered < step; ++answered) {
            pressKey(COPadKeys::kEnterKey);
            run(0.3);
        }
        return shown;
    }
    // The first mall's departments bought and quests done, with the stars for the next mall
    // or not: the next-mall button's tutorial.
    Shown shownFinishedMall1(int tutorial, int stars) {
        resetSave(1, 12, {tutorial});
        const std::set<std::string> all = {"Rio_Fruit", "Rio_Sport", "Rio_Fashion"};
        setMall1(all, all);
        MRK3Save::setUpgradeStar(stars);
        PLProfileSystem::instance()->save();
        return shownMap(3.0);
    }
    Shown shownUpgrade() {
        // The player's own way there: a department of a later day, opened from the map.
        Shown map = shownMap(0.3);
        EXPECT_EQ(map.tutorial, nullptr);
        clickOn(map.screen->getByKey("Rio_Fruit"));
        run(0.5);
        Shown shown;
        KZEntity* stage = childOfType(root(), "upgradeStage");
        if (!stage) {
            ADD_FAILURE() << "no upgrade screen";
            return shown;
        }
        COUpgradeStagePrivate* d = stage->getComponent<COUpgradeStage>()->priv();
        shown.screen = stage;
        shown.tutorial = d->tutorial;
        shown.other = d->view->getByKey("f_upgradeFloorThumb_tile_1");
        return shown;
    }
    Shown shownSummary(const char* type, int pad) {
        g_playStageEntity = root()->appendNewChild("");
        KZEntity* entity = root()->appendNewChild(type);
        COSummary* summary = entity->getComponent<COSummary>();
        Shown shown;
        if (!summary) {
            ADD_FAILURE() << type << " has no summary";
            return shown;
        }
        summary->setResults(1250, "Rio_Fruit", 1, 0.95f, 10, 7);
        run(2.2);
        for (int p = 1; p < pad; ++p) {
            pressKey(COPadKeys::kEnterKey);
            run(1.0);
        }
        shown.screen = entity;
        shown.tutorial = summary->getTutorial();
        shown.summary = true;
        shown.pad = pad;
        shown.other = entity->getByKey("pad.nextButton");
        return shown;
    }

    static COTutorial* scriptOf(const Shown& shown) {
        return shown.tutorial && !shown.summary ? shown.tutorial->getComponent<COTutorial>()
                                                : nullptr;
    }
    // The middle of the first light the step shows, in layout coordinates.
    static bool ringOf(const Shown& shown, KZ2DVec& at) {
        COTutorial* script = scriptOf(shown);
        if (!script) {
            return false;
        }
        for (const TutorialLight& light : script->step().lights) {
            if (light.shown && light.entity) {
                at = centreOf(light.entity);
                return true;
            }
        }
        return false;
    }
    // A spot of the layout's middle where nothing but the tutorial's own veil takes a click.
    KZ2DVec emptySpot(const Shown& shown) {
        COTutorial* script = scriptOf(shown);
        KZEntity* veil = script ? script->blocker() : nullptr;
        COMouse* veilMouse = veil ? veil->getComponent<COMouse>() : nullptr;
        KZEntity* balloon = script ? script->balloon() : nullptr;
        if (veilMouse) {
            veilMouse->setPickEnabled(false);
        }
        KZCOInputSystem* input = KZCOInputSystem::instance();
        KZ2DVec found(-1.0f, -1.0f);
        for (int y = 700; y >= 100 && found.x < 0; y -= 20) {
            for (int x = 200; x <= 1080 && found.x < 0; x += 20) {
                const KZCOInputSystem::MouseNode* hit =
                    input->pick(KZ2DVec(float(x), float(y)), input->mouseRoot());
                // Nothing a click works on: no button, nothing of the tutorial's.
                bool taken = false;
                for (KZEntity* e = hit ? hit->entity : nullptr; e && e != shown.screen;
                     e = e->getParent()) {
                    taken = taken || e == balloon || e == shown.tutorial ||
                            e->getComponent<CO2DButton>() != nullptr;
                }
                if (!taken) {
                    found = KZ2DVec(float(x), float(y));
                }
            }
        }
        if (veilMouse) {
            veilMouse->setPickEnabled(true);
        }
        EXPECT_GE(found.x, 0.0f) << "no empty spot";
        return found;
    }

    // The entity types under the root and under the screens that stood there before.
    static std::multiset<std::string> typesOnScreen(const std::set<KZEntity*>& screens) {
        std::multiset<std::string> types;
        const auto add = [&types](KZEntity* e) {
            const std::string type = e->entityTypeName();
            if (!type.empty() && type.rfind("tutorial", 0) != 0 &&
                type.find("Balloon") == std::string::npos) {
                types.insert(type);
            }
        };
        for (int i = 0; i < root()->getNumChildren(); ++i) {
            KZEntity* child = root()->getChildAt(i);
            add(child);
            if (screens.count(child)) {
                for (int j = 0; j < child->getNumChildren(); ++j) {
                    add(child->getChildAt(j));
                }
            }
        }
        return types;
    }
    static std::set<KZEntity*> screensNow() {
        std::set<KZEntity*> screens;
        for (int i = 0; i < root()->getNumChildren(); ++i) {
            screens.insert(root()->getChildAt(i));
        }
        return screens;
    }

    // Whether the step up when `shown` was taken has been answered.
    static bool answered(const Shown& shown, int stepBefore, KZEntity* tutorialNow) {
        if (shown.summary) {
            KZEntity* ok = shown.tutorial->getByKey("pad" + std::to_string(shown.pad) + ".ok");
            return !ok || !ok->getComponent<CO2DButton>()->enabled;
        }
        if (tutorialNow != shown.tutorial || !shown.tutorial->getParent()) {
            return true;
        }
        // A screen the click left takes its tutorial along before its next update.
        COTutorial* script = shown.tutorial->getComponent<COTutorial>();
        return script->stepNumber() != stepBefore || script->priv()->success;
    }
};

TEST_F(TutorialClicksTest, EachClickOfAStepDoesWhatItSaysAndTheStepIsSaved) {
    struct Row {
        const char* name;
        const char* key;       // the save flag the tutorial's end sets; "" for a summary's pad
        bool last;             // answering the step ends the tutorial
        const char* ringOpens; // what the ringed target opens; null: the step rings nothing
        std::function<Shown()> open;
    };
    const Row rows[] = {
        {"map 1, step 1", "mapTutorial1", false, nullptr,
         [this] {
             return shownDay(2, {1, 8});
         }},
        {"map 1, step 2", "mapTutorial1", true, nullptr,
         [this] {
             shownDay(2, {1, 8});
             pressKey(COPadKeys::kEnterKey);
             run(0.3);
             return shownOnMap();
         }},
        {"map 8: a department you own", "mapTutorial8", true, "Rio_Fruit",
         [this] { return shownDay(2, {8}); }},
        {"map 7", "mapTutorial7", true, nullptr, [this] { return shownDay(3, {7}); }},
        {"map 2: the airship", "mapTutorial2", true, nullptr, [this] { return shownDay(7, {2}); }},
        {"map 3, step 3: built", "mapTutorial3", true, nullptr,
         [this] {
             resetSave(1, 3, {3});
             MRK3Save::setUpgradeStar(40);
             PLProfileSystem::instance()->save();
             Shown map = shownMap(0.5);
             KZ2DVec ring;
             EXPECT_TRUE(ringOf(map, ring));
             click(int(ring.x), int(ring.y)); // the lit department: its purchase question
             run(0.5);
             pressKey(COPadKeys::kEnterKey);
             run(6.0);
             return shownOnMap();
         }},
        {"map 4: the next mall", "mapTutorial4", true, "mapConfirmNextMallPad",
         [this] { return shownFinishedMall1(4, 999); }},
        {"map 6: stars still wanted", "mapTutorial6", true, "",
         [this] { return shownFinishedMall1(6, 0); }},
        {"map 9: the second mall", "mapTutorial9", true, nullptr,
         [this] {
             resetSave(2, 12, {9});
             MRK3Save::setMall(2);
             MRK3Save::setNumPlay(1);
             MRK3Save::setDepartmentOpen("China_Souvenir", true);
             MRK3Save::setValue("departmentUpgrade_2", 1);
             MRK3Save::setValue("upgradeStar_2", 0);
             PLProfileSystem::instance()->save();
             return shownMap(0.5);
         }},
        {"upgrade, step 1: hearts", "mapTutorial5", false, nullptr,
         [this] { return shownUpgradeAt(1); }},
        {"upgrade, step 2: a station", "mapTutorial5", false, "",
         [this] { return shownUpgradeAt(2); }},
        {"upgrade, step 3: Buy", "mapTutorial5", true, "upgradeConfirmPad",
         [this] { return shownUpgradeAt(3); }},
        {"summary of the first day, pad 1", "", false, nullptr,
         [this] {
             resetSave(1, 1, {});
             return shownSummary("summaryScreenNoItem", 1);
         }},
        {"summary of the first day, pad 2", "", true, nullptr,
         [this] {
             resetSave(1, 1, {});
             return shownSummary("summaryScreenNoItem", 2);
         }},
        {"summary before the first minigame", "", true, nullptr,
         [this] {
             resetSave(1, 3, {});
             return shownSummary("summaryScreen", 1);
         }},
    };
    startWithPlayer(2, 0);
    LogCapture log;
    for (const Row& row : rows) {
        for (const Land land : {Land::Ok, Land::Enter, Land::Ring, Land::Empty, Land::Other}) {
            if (land == Land::Ring && !row.ringOpens) {
                continue;
            }
            SCOPED_TRACE(std::string(row.name) + ", a click on " + nameOf(land));
            Shown shown = row.open();
            ASSERT_NE(shown.tutorial, nullptr);
            // Looked at after the click, which may take them off the screen.
            const KZEntityPtr holdScreen = shown.screen->selfRef();
            const KZEntityPtr holdTutorial = shown.tutorial->selfRef();
            COTutorial* script = scriptOf(shown);
            const int step = script ? script->stepNumber() : shown.pad;
            KZ2DVec at(-1.0f, -1.0f);
            switch (land) {
            case Land::Ok: {
                KZEntity* ok =
                    shown.summary
                        ? shown.tutorial->getByKey("pad" + std::to_string(shown.pad) + ".ok")
                        : script->balloon()->getByKey("ok");
                at = ok && MapTest::shown(ok) ? centreOf(ok) : emptySpot(shown);
                break;
            }
            case Land::Enter:
                break;
            case Land::Ring:
                ASSERT_TRUE(ringOf(shown, at));
                break;
            case Land::Empty:
                at = emptySpot(shown);
                break;
            case Land::Other:
                ASSERT_NE(shown.other, nullptr);
                at = centreOf(shown.other);
                break;
            }
            // What pointing there shows is not the click's.
            if (land != Land::Enter) {
                hoverAt(int(at.x), int(at.y));
                run(0.1);
            }
            const std::set<KZEntity*> screens = screensNow();
            const std::multiset<std::string> before = typesOnScreen(screens);
            if (land == Land::Enter) {
                pressKey(COPadKeys::kEnterKey);
            } else {
                click(int(at.x), int(at.y));
            }
            run(0.5);

            // What opened: the ringed target's own work, and nothing else.
            std::multiset<std::string> opened = typesOnScreen(screens);
            for (const std::string& type : before) {
                auto found = opened.find(type);
                if (found != opened.end()) {
                    opened.erase(found);
                }
            }
            const std::string wanted = land == Land::Ring ? row.ringOpens : "";
            std::string got;
            for (const std::string& type : opened) {
                got += (got.empty() ? "" : " ") + type;
            }
            EXPECT_EQ(got, wanted);
            if (land == Land::Ring && *row.ringOpens) {
                EXPECT_EQ(opened.count(row.ringOpens), 1u);
            }

            // Every click answers a script's step; a summary's pad only its OK and Enter.
            COMap* map = mapOnScreen();
            KZEntity* tutorialNow = map && !shown.summary && shown.screen->getComponent<COMap>()
                                        ? state(map)->tutorialEntity
                                        : shown.tutorial;
            const bool ends = !shown.summary || land == Land::Ok || land == Land::Enter;
            EXPECT_EQ(answered(shown, step, tutorialNow), ends);

            // Saved as the player left it: seen once its last step was answered.
            if (*row.key) {
                PLProfileSystem::destroy();
                ASSERT_TRUE(PLProfileSystem::instance()->switchUser("anna"));
                EXPECT_EQ(MRK3Save::isMapTutorialDone(std::stoi(row.key + 11)), row.last && ends);
            }
            // The day a department opened runs without the tutorial that asked for i
            if (std::string(wanted) == "Rio_Fruit") {
                KZEntity* day = childOfType(root(), "Rio_Fruit");
                ASSERT_NE(day, nullptr);
                EXPECT_NE(day->getComponent<COPlayStage>(), nullptr);
                EXPECT_EQ(mapOnScreen(), nullptr);
            }
        }
    }
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

// The question the ringed Buy asked in the click that ended the tutorial: Yes buys the step at
// the price it names, No takes nothing; the tutorial is seen either way.
TEST_F(TutorialClicksTest, TheRingedBuysQuestionBuysAtItsPriceOrTakesNothing) {
    startWithPlayer(2, 0);
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        Shown shown = shownUpgradeAt(3);
        ASSERT_NE(shown.tutorial, nullptr);
        KZ2DVec ring;
        ASSERT_TRUE(ringOf(shown, ring));
        hoverAt(int(ring.x), int(ring.y));
        click(int(ring.x), int(ring.y));
        run(0.5);
        COUpgradeStagePrivate* d = shown.screen->getComponent<COUpgradeStage>()->priv();
        EXPECT_EQ(d->tutorial, nullptr);
        ASSERT_NE(d->confirmPad, nullptr);
        const UpgradeItem& offered = d->items[d->hoveredItem ? d->hoveredItem : d->lastItem];
        EXPECT_EQ(offered.name, "restock");
        const int price = offered.cost;
        ASSERT_GT(price, 0);
        EXPECT_NE(textOf(d->confirmPad->getByKey("pad.text")).find(std::to_string(price)),
                  std::string::npos)
            << textOf(d->confirmPad->getByKey("pad.text"));
        pressKey(yes ? COPadKeys::kEnterKey : COPadKeys::kEscapeKey);
        run(0.3);
        EXPECT_EQ(d->confirmPad, nullptr);
        PLProfileSystem::destroy();
        ASSERT_TRUE(PLProfileSystem::instance()->switchUser("anna"));
        EXPECT_TRUE(MRK3Save::isMapTutorialDone(5));
        EXPECT_EQ(MRK3Save::getUpgradeHeart(), yes ? 10 - price : 10);
        EXPECT_EQ(MRK3Save::getStationUpgrade("restock", "Slot"), yes ? 2 : 1);
    }
}

} // namespace
