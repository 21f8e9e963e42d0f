// Fixture of the map quest and next-mall tests: a player of the first mall whose departments,
// medals and stars the test chooses, quest tables and quest-list types written as small assets,
// and the marks, bursts and cinematics the quests and the next mall make.
#pragma once

#include "MapTestSupport.h"

#include "frontend/COCinematic.h"
#include "scene/CO2DNode.h"
#include "scene/COAnimate.h"
#include "scene/COParticleEmitter.h"

#include <set>
#include <sstream>
#include <utility>

class QuestTest : public MapTest {
protected:
    struct QuestRow {
        std::string type;
        int step;
        std::string text;
    };

    // The first mall's quest table.
    void writeQuests(const std::vector<QuestRow>& rows) {
        std::ostringstream xml;
        xml << "<?xml version=\"1.0\"?><Workbook><Worksheet><Table>"
               "<Row><Cell><Data>quest</Data></Cell><Cell><Data>type</Data></Cell>"
               "<Cell><Data>step</Data></Cell><Cell><Data>text</Data></Cell></Row>";
        for (size_t i = 0; i < rows.size(); ++i) {
            xml << "<Row><Cell><Data>q" << i << "</Data></Cell><Cell><Data>" << rows[i].type
                << "</Data></Cell><Cell><Data>" << rows[i].step << "</Data></Cell><Cell><Data>"
                << rows[i].text << "</Data></Cell></Row>";
        }
        xml << "</Table></Worksheet></Workbook>";
        writeAsset("floor/Rio_Quest.xml", xml.str());
    }

    // The first mall's quest list with a step pad per step and, for quest i of step s, the
    // places "pad<s>.text<i>", "pad<s>.mark<i>" and "pad<s>.progress<i>"; a place named in
    // leaveOut is missing.
    void writeQuestList(const std::vector<QuestRow>& rows, const std::string& leaveOut = "") {
        std::vector<std::pair<int, int>> places;
        for (size_t i = 0; i < rows.size(); ++i) {
            places.emplace_back(rows[i].step, int(i));
        }
        writeQuestPlaces(places, leaveOut);
    }
    // The same for (step, quest) places given one by one.
    void writeQuestPlaces(const std::vector<std::pair<int, int>>& places,
                          const std::string& leaveOut = "") {
        std::map<int, std::vector<std::string>> steps;
        for (const auto& [s, i] : places) {
            for (const char* part : {"text", "mark", "progress"}) {
                const std::string key = part + std::to_string(i);
                if ("pad" + std::to_string(s) + "." + key == leaveOut) {
                    continue;
                }
                const int x = 40 + 150 * int(steps[s].size());
                std::string child =
                    "{\"key\":\"" + key +
                    "\",\"type\":{\"CO2DNode\":{\"pos\":{\"x\":" + std::to_string(x) +
                    ",\"y\":20},\"refPosType\":\"CO2D_CENTER\"},";
                child += std::string(part) == "mark"
                             ? "\"CO2DAnim\":{\"resourceName\":\"pic_mapQuestMark\"},"
                               "\"CO2DRenderable\":{\"visible\":false},\"COAnimate\":{}}}"
                             : "\"CO2DPLText\":{\"font\":\"small\"}}}";
                steps[s].push_back(child);
            }
        }
        std::string json = "{\"CO2DNode\":{\"pos\":{\"x\":480,\"y\":492}},\"children\":[";
        bool first = true;
        for (const auto& [s, children] : steps) {
            json += std::string(first ? "" : ",") + "{\"key\":\"pad" + std::to_string(s) +
                    "\",\"type\":{\"CO2DNode\":{\"pos\":{\"x\":10,\"y\":" + std::to_string(60 * s) +
                    "}},\"CO2DRenderable\":{},\"children\":[";
            for (size_t c = 0; c < children.size(); ++c) {
                json += (c ? "," : "") + children[c];
            }
            json += "]}}";
            first = false;
        }
        json += "]}";
        writeAsset("entityTypes/map/Rio_mapQuestList.kze", json);
    }

    // A player of the first mall on day 8 with the departments bought and the medals given.
    void startInMall1(const std::set<std::string>& bought, const std::set<std::string>& medals,
                      int stars) {
        startWithPlayer(8, stars);
        setMall1(bought, medals);
    }
    // The same on a game already started, with no quest seen done yet.
    void setMall1(const std::set<std::string>& bought, const std::set<std::string>& medals) {
        for (int i = 0; i < 8; ++i) {
            MRK3Save::setFlag("quest_1_" + std::to_string(i), false);
        }
        for (const char* department : {"Rio_Fruit", "Rio_Sport", "Rio_Fashion"}) {
            MRK3Save::setDepartmentOpen(department, bought.count(department) > 0);
            MRK3Save::setRank(department, medals.count(department) ? 1 : 0);
        }
        MRK3Save::setDepartmentUpgrade(int(bought.size()));
        PLProfileSystem::instance()->save();
    }
    void startWithMall1Finished(int stars) {
        const std::set<std::string> all = {"Rio_Fruit", "Rio_Sport", "Rio_Fashion"};
        startInMall1(all, all, stars);
    }

    static KZEntity* mark(COMap* map, int step, int index) {
        return state(map)->questListPad->getByKey("pad" + std::to_string(step) + ".mark" +
                                                  std::to_string(index));
    }
    // The mark's own flag: a done quest of a hidden step still puts its mark up.
    static bool markUp(KZEntity* mark) {
        auto* renderable = mark ? mark->getComponent<CO2DRenderable>() : nullptr;
        return renderable && renderable->getOwnVisible();
    }
    static bool spinning(KZEntity* mark) {
        auto* animate = mark ? mark->getComponent<COAnimate>() : nullptr;
        return animate && animate->animation() && !animate->isFinished();
    }
    // The quest bursts now on the map stage.
    static std::vector<KZEntity*> bursts(COMap* map) {
        std::vector<KZEntity*> found;
        KZEntity* stage = stageOf(map);
        for (int i = 0; i < stage->getNumChildren(); ++i) {
            if (stage->getChildAt(i)->getComponent<COParticleEmitter>()) {
                found.push_back(stage->getChildAt(i));
            }
        }
        return found;
    }
    static KZ2DVec placeOf(KZEntity* entity) {
        return entity->getComponent<CO2DNode>()->getGlobalPos();
    }
    // The cinematic under the root, null without one.
    static COCinematic* cinematic() {
        for (int i = 0; i < root()->getNumChildren(); ++i) {
            if (auto* found = root()->getChildAt(i)->getComponent<COCinematic>()) {
                return found;
            }
        }
        return nullptr;
    }
    static bool buttonsInPlay(COMap* map) {
        return buttonOf(state(map)->zoomButton)->enabled &&
               buttonOf(state(map)->mainMenuButton)->enabled;
    }
};
