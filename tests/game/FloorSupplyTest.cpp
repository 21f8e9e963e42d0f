// Every floor as built holds what the upgrade screen sells and asks only for what it can make:
// each station level bought on the upgrade screen stands on every department that has the
// station, and on every day of every department each request drawn, and the intro pad's
// featured goods, can be made by the floor as built that day.
#include "GameTestSupport.h"

#include "base/MRK3Save.h"
#include "files/KZPropertySet.h"
#include "files/PLDBTable.h"
#include "items/COItem.h"
#include "items/COItemStation.h"
#include "items/COItemStationWithShowPoint.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "scene/CO2DRenderable.h"
#include "support/LogCapture.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct Department {
    const char* name;
    int mall;
    const char* world;
};
const Department kDepartments[] = {{"Rio_Fruit", 1, "Rio"},
                                   {"Rio_Sport", 1, "Rio"},
                                   {"Rio_Fashion", 1, "Rio"},
                                   {"China_Souvenir", 2, "China"},
                                   {"China_Decor", 2, "China"}};

class FloorSupplyTest : public GeneratedAssetsTest {
protected:
    // A day of the department on a cleared root; its stage once built.
    COPlayStage* buildDay(const std::string& department) {
        while (root()->getNumChildren() > 0) {
            root()->removeChildAt(0);
        }
        run(0.1);
        MRK3Save::setLastStage(department);
        KZEntity* day = root()->appendNewChild(department);
        run(0.2);
        COPlayStage* stage = day ? day->getComponent<COPlayStage>() : nullptr;
        return stage && stage->priv()->dayBuilt ? stage : nullptr;
    }

    static std::string picOf(KZEntity* entity) {
        COItem* item = entity ? entity->getComponent<COItem>() : nullptr;
        return item ? item->getFirstPicName() : "";
    }
    static bool standsOnFloor(KZEntity* entity, KZEntity* floor) {
        CO2DRenderable* renderable = entity ? entity->getComponent<CO2DRenderable>() : nullptr;
        return renderable && renderable->getVisible() && entity->getParent() == floor;
    }

    // The steps the world's upgrade screen sells, as (name, kind) -> the highest level.
    static std::map<std::pair<std::string, std::string>, int> soldLevels(const std::string& world) {
        std::map<std::pair<std::string, std::string>, int> sold;
        PLDBTable costs;
        EXPECT_TRUE(costs.load("/assets/Upgrade/" + world + "_upgradeCost.xml"));
        for (int row = 0; row < costs.getRecordCount(); ++row) {
            const std::string key = costs.getRecordKey(row);
            for (const char* kind : {"Slot", "Speed"}) {
                const std::size_t at = key.find(std::string(kind) + ".");
                if (at != std::string::npos && at > 0) {
                    const int from = std::atoi(key.c_str() + at + std::string(kind).size() + 1);
                    int& top = sold[{key.substr(0, at), kind}];
                    top = std::max(top, from + 1);
                }
            }
        }
        return sold;
    }

    // What each kept, working station of the floor makes today.
    static std::set<std::pair<std::string, std::string>> madeToday(COPlayStagePrivate* d) {
        std::set<std::pair<std::string, std::string>> made;
        for (const auto& byName : d->stations) {
            for (const auto& byLevel : byName.second) {
                COItemStationWithShowPoint* station = stationOf(byLevel.second);
                COItem* item = byLevel.second ? byLevel.second->getComponent<COItem>() : nullptr;
                if (!station || !item || !MRK3Save::getMallFlag(item->getName())) {
                    continue;
                }
                if (item->getKind() == ITEM_ADDON_STATION &&
                    MRK3Save::getNumPlayOf(d->stageName) == 0) {
                    continue;
                }
                std::vector<KZEntity*> recipes;
                if (station->priv()->productRecord) {
                    recipes = station->priv()->productRecord->products;
                }
                if (station->priv()->dyeRecord) {
                    for (KZEntity* dye : station->priv()->dyeRecord->products) {
                        recipes.push_back(dye);
                    }
                }
                for (KZEntity* recipe : recipes) {
                    COItem* product = recipe->getComponent<COItem>();
                    made.emplace(product->getName(), product->getColor());
                }
            }
        }
        return made;
    }

    // Goods a customer may ask for: plain goods of the shelves, 3x3 goods while the floor has
    // the 3x3 station, and what a working station makes.
    static bool canBeMade(COPlayStagePrivate* d, const std::string& name, const std::string& color,
                          const std::set<std::pair<std::string, std::string>>& made) {
        const auto byName = d->goodsItems.find(name);
        if (byName == d->goodsItems.end()) {
            return false;
        }
        const auto byColor = byName->second.find(color);
        if (byColor == byName->second.end() || byColor->second.empty()) {
            return false;
        }
        const int kind = byColor->second.front()->getComponent<COItem>()->getKind();
        if (kind == ITEM_GOODS) {
            return true;
        }
        if (kind == ITEM_GOODS_3X3) {
            return d->station3x3 != nullptr;
        }
        return made.count({name, color}) > 0;
    }
};

// Department x upgrade x level: with a level bought, the station stands on the floor at that
// level on every department that has it (an add-on station has one level, which stays).
TEST_F(FloorSupplyTest, EveryFloorHoldsEveryStationLevelTheUpgradeScreenSells) {
    LogCapture log;
    newPlayer("Upgrades");
    for (const Department& department : kDepartments) {
        MRK3Save::setMall(department.mall);
        const auto sold = soldLevels(department.world);
        ASSERT_FALSE(sold.empty()) << department.world;
        // Every station of the world available, at its first level, on a floor played before.
        const auto reset = [&] {
            for (const auto& step : sold) {
                MRK3Save::setMallFlag(step.first.first, true);
                MRK3Save::setStationUpgrade(step.first.first, step.first.second, 1);
            }
            for (const char* flag : {"dyeStation", "ribbon", "sale", "repair", "3x3"}) {
                MRK3Save::setMallFlag(flag, true);
            }
            MRK3Save::setNumPlayOf(department.name, 1);
            MRK3Save::setNumPlay(9);
        };
        reset();
        COPlayStage* first = buildDay(department.name);
        ASSERT_NE(first, nullptr) << department.name;
        std::set<std::string> present;
        for (const auto& byName : first->priv()->stations) {
            if (!byName.second.empty()) {
                present.insert(byName.first);
            }
        }
        if (first->priv()->magicalBoxStation) {
            present.insert("magicalBox");
        }
        for (const auto& step : sold) {
            const std::string& name = step.first.first;
            const std::string& kind = step.first.second;
            if (!present.count(name)) {
                continue;
            }
            for (int level = 1; level <= step.second; ++level) {
                SCOPED_TRACE(std::string(department.name) + " " + name + kind + " " +
                             std::to_string(level));
                reset();
                MRK3Save::setStationUpgrade(name, kind, level);
                COPlayStage* stage = buildDay(department.name);
                ASSERT_NE(stage, nullptr);
                COPlayStagePrivate* d = stage->priv();
                const int floorLevel = kind == "Slot" ? level : 1;
                if (name == "magicalBox") {
                    ASSERT_NE(d->magicalBoxStation, nullptr);
                    EXPECT_TRUE(standsOnFloor(d->magicalBoxStation, stage->owner()));
                    EXPECT_EQ(picOf(d->magicalBoxStation).substr(picOf(d->magicalBoxStation).size() - 2),
                              "_" + std::to_string(floorLevel));
                    continue;
                }
                const auto& levels = d->stations[name];
                ASSERT_EQ(levels.size(), 1u) << "one counter stays";
                KZEntity* station = levels.begin()->second;
                EXPECT_EQ(levels.begin()->first, kind == "Slot" ? level : 1) << "registered";
                EXPECT_TRUE(standsOnFloor(station, stage->owner()));
                COItemStationWithShowPoint* working = stationOf(station);
                ASSERT_NE(working, nullptr);
                const bool addOn = station->getComponent<COItem>()->getKind() == ITEM_ADDON_STATION;
                EXPECT_EQ(working->priv()->stationLevel, addOn ? 1 : floorLevel);
                EXPECT_FALSE(working->getShowPoints().empty());
            }
        }
    }
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

// Department x day: every request drawn, and the intro pad's featured goods, can be made by
// the floor as built that day; a station's products are asked for once it works and the player
// has been shown it.
TEST_F(FloorSupplyTest, CustomersAskOnlyForWhatTheFloorCanMakeThatDay) {
    newPlayer("Requests");
    // mall -> play -> the station unlocked that day.
    std::map<int, std::map<int, std::string>> unlocksByMall;
    PLDBTable unlockTable;
    ASSERT_TRUE(unlockTable.load("/assets/floor/stationUnlock.xml"));
    for (int row = 0; row < unlockTable.getRecordCount(); ++row) {
        KZPropertySet* record = unlockTable.getRecordAt(row);
        unlocksByMall[record->getInt("world")][record->getInt("numPlay")] =
            record->getString("station");
    }
    std::set<std::pair<std::string, std::string>> askedOnce;
    for (const Department& department : kDepartments) {
        const int plays = department.mall == 1 ? 9 : 4;
        for (int play = 1; play <= plays; ++play) {
            // Only the fruit floor has an add-on station, which works from its second visit.
            for (int before = department.mall == 1 && std::string(department.name) == "Rio_Fruit"
                                  ? 0
                                  : 1;
                 before <= 1; ++before) {
                SCOPED_TRACE(std::string(department.name) + " play " + std::to_string(play) +
                             (before ? ", played before" : ", first visit"));
                // The save a player has at this play: the stations unlocked on earlier days
                // at their first level; today's unlock comes with the day.
                // A new player's levels: the first mall's stations at their first level.
                for (const auto& mall : unlocksByMall) {
                    for (const auto& unlock : mall.second) {
                        const std::string& station = unlock.second;
                        const bool given = station == "assemblyStation" ||
                                           station == "giftStation" || station == "treat";
                        MRK3Save::setMallFlag(station, false);
                        MRK3Save::setStationUpgrade(station, "Slot", given ? 1 : -1);
                        MRK3Save::setStationUpgrade(station, "Speed", given ? 1 : -1);
                    }
                }
                MRK3Save::setMall(department.mall);
                MRK3Save::setNumPlay(play);
                MRK3Save::setNumPlayOf(department.name, before);
                const auto unlocks = unlocksByMall.find(department.mall);
                for (int earlier = 1; unlocks != unlocksByMall.end() && earlier < play;
                     ++earlier) {
                    const auto unlock = unlocks->second.find(earlier);
                    if (unlock != unlocks->second.end()) {
                        MRK3Save::setMallFlag(unlock->second, true);
                        MRK3Save::setStationUpgrade(unlock->second, "Slot", 1);
                        MRK3Save::setStationUpgrade(unlock->second, "Speed", 1);
                    }
                }
                gRandomGenerator.seed(77 + play);
                COPlayStage* stage = buildDay(department.name);
                ASSERT_NE(stage, nullptr);
                COPlayStagePrivate* d = stage->priv();
                const auto made = madeToday(d);
                EXPECT_TRUE(canBeMade(d, d->featuredGoodsName, d->featuredGoodsColor, made))
                    << "featured " << d->featuredGoodsColor << " " << d->featuredGoodsName;
                for (int draw = 0; draw < 300; ++draw) {
                    const CustomerRequest request = stage->pickRequest(false, draw % 3 == 0, true);
                    if (request.goodsName.empty()) {
                        continue;
                    }
                    EXPECT_TRUE(canBeMade(d, request.goodsName, request.color, made))
                        << request.color << " " << request.goodsName;
                    if (request.kind != ITEM_GOODS) {
                        askedOnce.insert({request.goodsName, request.color});
                    }
                    // The baskets' introduction comes on the fruit floor's second day: before
                    // it nobody asks for what the player has not been shown.
                    if (!before && std::string(department.name) == "Rio_Fruit") {
                        EXPECT_NE(request.goodsName, "basket") << "before its introduction";
                    }
                    // One 3x3 request a day: let the next draws ask again.
                    d->picked3x3 = false;
                }
            }
        }
    }
    // The stations' products are asked for on the days they can be made.
    for (const char* product : {"cap/red", "cap/blue", "basket/mixed", "orange/gift"}) {
        const std::string text = product;
        const std::size_t slash = text.find('/');
        EXPECT_TRUE(askedOnce.count({text.substr(0, slash), text.substr(slash + 1)})) << product;
    }
}

} // namespace
