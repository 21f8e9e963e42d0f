#include "play/PlayStageTables.h"

#include "core/KZLog.h"
#include "core/KZMath.h"
#include "core/KZStringUtil.h"
#include "files/KZFileSystem.h"
#include "files/KZPropertySet.h"
#include "files/PLDBTable.h"
#include "platform/PLWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

COPlayStagePrivateStatic* g_playStageStatic = nullptr;

namespace {

// Visits every record of a table in file order; an unreadable table has none, and is kept in
// damaged.
template <class Visit>
void eachRecord(std::vector<std::string>& damaged, const std::string& path, Visit visit) {
    PLDBTable table;
    if (!table.load(path)) {
        damaged.push_back(path);
    }
    for (int i = 0; i < table.getRecordCount(); ++i) {
        if (KZPropertySet* record = table.getRecordAt(i)) {
            visit(i, table.getRecordKey(i), *record);
        }
    }
}

// A table only some floors need (their 3x3, repair bench, staff or unlocks): a game without it
// has none of those rows, which is no damage; one that is there and cannot be read is.
template <class Visit>
void eachOptionalRecord(std::vector<std::string>& damaged, const std::string& path, Visit visit) {
    if (!KZFileSystem::instance()->exists(path)) {
        KZLOG_DEBUG("%s is not there: no rows", path.c_str());
        return;
    }
    eachRecord(damaged, path, visit);
}

// What a draw among a floor's customers can take: below the sum plus one, in an int.
constexpr int kLargestWeightSum = std::numeric_limits<int>::max() - 1;

// Digits alone, with an optional sign and blanks around them.
bool isWholeNumber(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\n");
    const size_t last = text.find_last_not_of(" \t\n");
    if (first == std::string::npos) {
        return false;
    }
    size_t at = first;
    if (text[at] == '+' || text[at] == '-') {
        ++at;
    }
    if (at > last) {
        return false;
    }
    for (; at <= last; ++at) {
        if (text[at] < '0' || text[at] > '9') {
            return false;
        }
    }
    return true;
}

int keyNumber(const std::string& key) {
    return std::atoi(key.c_str());
}

// The first row of a sheet names the columns: record n is sheet row n + 2.
void reportCell(const TableCell& cell, const std::string& text, const std::string& range,
                const std::string& safe) {
    KZLOG_ERROR("%s, row %d (\"%s\"), column \"%s\": %s; %s is used", cell.file.c_str(),
                cell.position + 2, cell.key.c_str(), cell.column,
                text.empty() ? "no value" : ("\"" + text + "\" is not " + range).c_str(),
                safe.c_str());
}

void reportUnknownUnlock(const TableCell& cell, const std::string& name, const std::string& what) {
    // A cell's line breaks are shown, so the report stays one line.
    const std::string shown = replaceAll(replaceAll(name, "\r", "\\r"), "\n", "\\n");
    KZLOG_ERROR("%s, row %d (\"%s\"), column \"%s\": \"%s\" is not %s; the row is left out",
                cell.file.c_str(), cell.position + 2, cell.key.c_str(), cell.column, shown.c_str(),
                what.c_str());
}

} // namespace

int checkedInt(const KZPropertySet& row, const TableCell& cell, int low, int high, int safe) {
    const std::string text = row.getStringOr(cell.column, "");
    int value = 0;
    if (!text.empty() && readPropertyInt(text, value) && value >= low && value <= high) {
        return value;
    }
    reportCell(cell, text, formatString("a whole number from %d to %d", low, high),
               formatString("%d", safe));
    return safe;
}

float checkedFloat(const KZPropertySet& row, const TableCell& cell, float low, float high,
                   float safe) {
    const std::string text = row.getStringOr(cell.column, "");
    const float value = row.getFloatOr(cell.column, std::numeric_limits<float>::quiet_NaN());
    if (!text.empty() && std::isfinite(value) && value >= low && value <= high) {
        return value;
    }
    reportCell(cell, text, formatString("a number from %g to %g", low, high),
               formatString("%g", safe));
    return safe;
}

COPlayStagePrivateStatic::COPlayStagePrivateStatic() {
    const std::string availability = "/assets/customer/customerAvailability.xml";
    eachRecord(damagedTables, availability,
               [&](int n, const std::string& stage, KZPropertySet& row) {
                   std::map<std::string, int>& weights = customerAvailability[stage];
                   long long total = 0;
                   std::string wrong;
                   for (const std::string& column : row.getKeyOrder()) {
                       // An empty cell weighs nothing, as a missing one.
                       const std::string text = row.getStringOr(column, "");
                       const bool blank = text.find_first_not_of(" \t\n") == std::string::npos;
                       weights[column] = blank ? 0 : row.getInt(column);
                       if (weights[column] < 0 && wrong.empty()) {
                           wrong = formatString("column \"%s\": \"%s\" is no weight of 0 or more",
                                                column.c_str(), text.c_str());
                       }
                       // "2.5" or "1e3" reads as its leading whole number, which is seldom
                       // what was meant.
                       if (weights[column] >= 0 && !blank && !isWholeNumber(text)) {
                           KZLOG_ERROR("%s, row %d (\"%s\"), column \"%s\": \"%s\" is not a whole "
                                       "number; %d is used",
                                       availability.c_str(), n + 2, stage.c_str(), column.c_str(),
                                       text.c_str(), weights[column]);
                       }
                       total += std::max(weights[column], 0);
                   }
                   if (wrong.empty() && total == 0) {
                       wrong = "no customer has a weight above 0";
                   }
                   // A draw picks below the sum plus one, in an int.
                   if (wrong.empty() && total > kLargestWeightSum) {
                       wrong = formatString("the weights add up to %lld, more than %d", total,
                                            kLargestWeightSum);
                   }
                   // A day on such a floor would draw no customer at all.
                   if (!wrong.empty()) {
                       KZLOG_ERROR("%s, row %d (\"%s\"), %s; no day is played on this floor",
                                   availability.c_str(), n + 2, stage.c_str(), wrong.c_str());
                       floorsWithoutCustomers.insert(stage);
                   }
               });
    const std::string customers = "/assets/customer/customerData.xml";
    eachRecord(damagedTables, customers, [&](int n, const std::string& name, KZPropertySet& row) {
        CustomerData data;
        data.name = name;
        data.speciality = row.getString("speciality");
        // A balloon holds a handful of hearts; more freeze the day.
        data.maxHeart = checkedInt(row, {customers, n, name, "maxHeart"}, 1, 10, 3);
        data.decreaseRate =
            checkedFloat(row, {customers, n, name, "decreaseRate"}, 0.1f, 1000.0f, 10.0f);
        // Below 0 every balloon would come empty.
        data.goodsPoint = checkedInt(row, {customers, n, name, "goodsPoint"}, 0, 100, 3);
        data.shadowX = row.getFloat("shadowX", -1.0f);
        data.shadowY = row.getFloat("shadowY", -1.0f);
        data.x = row.getFloat("x", -1.0f);
        data.y = row.getFloat("y", -1.0f);
        data.available = row.getBool("available");
        customerData[name] = data;
    });
    // A floor whose weighted customers all stay away would open days nobody comes to.
    if (!customerData.empty()) {
        for (const auto& floor : customerAvailability) {
            if (floorsWithoutCustomers.count(floor.first)) {
                continue;
            }
            bool comes = false;
            for (const auto& weight : floor.second) {
                const auto row = customerData.find(weight.first);
                comes = comes || (weight.second > 0 && row != customerData.end() &&
                                  row->second.available);
            }
            if (!comes) {
                KZLOG_ERROR("%s: no customer weighted on \"%s\" in %s is available; no day is "
                            "played on this floor",
                            customers.c_str(), floor.first.c_str(), availability.c_str());
                floorsWithoutCustomers.insert(floor.first);
            }
        }
    }
    eachRecord(damagedTables, "/assets/floor/fastServeBonus.xml",
               [this](int, const std::string& key, KZPropertySet& row) {
                   fastServeBonus[keyNumber(key)] = row.getFloat("multiplier", -1.0f);
               });
    eachOptionalRecord(damagedTables, "/assets/station/npcMultiplier.xml",
                       [this](int, const std::string& key, KZPropertySet& row) {
                           npcMultiplier[keyNumber(key)] = row.getFloat("multiplier", -1.0f);
                       });
    const std::string combos = "/assets/floor/comboConst.xml";
    eachRecord(damagedTables, combos, [&](int n, const std::string& key, KZPropertySet& row) {
        // The constant speeds the combo's drain: none or below 0 would keep it full for good.
        comboConst[keyNumber(key)][row.getInt("numPlay")] =
            checkedFloat(row, {combos, n, key, "const"}, 0.01f, 100.0f, 1.0f);
    });
    const std::string rewards = "/assets/floor/reward.xml";
    eachRecord(damagedTables, rewards, [&](int n, const std::string& key, KZPropertySet& row) {
        reward[n] = checkedInt(row, {rewards, n, key, "upgradeStar"}, 0, kLargestReward, 0);
    });
    KZPropertySet rates;
    rates.load("/assets/entityTypes/gameplay/specialItemRandomRate.kzc");
    assemblyItemRate = rates.getFloat("assembly", -1.0f);
    item3x3Rate = rates.getFloat("3x3", -1.0f);
    dyeItemRate = rates.getFloat("dye", -1.0f);
    // An unlock of a customer the game does not know would be saved and introduced as if she
    // came: such a row is left out. Without customer rows at all, that table's own damage has
    // been told.
    const std::string customerUnlocks = "/assets/customer/customerUnlock.xml";
    eachRecord(damagedTables, customerUnlocks, [&](int n, const std::string& key, KZPropertySet& row) {
        const std::string customer = row.getString("customer");
        if (!customerData.empty() && !customerData.count(customer)) {
            reportUnknownUnlock({customerUnlocks, n, key, "customer"}, customer,
                                "a customer of " + customers);
            return;
        }
        customerUnlock[row.getInt("world")][row.getInt("numPlay")] = customer;
    });
    // Any floor may carry a station of its own: the day checks the name against its floor. The
    // name becomes part of save keys, so it must be one word (a line break typed into the
    // cell would break the save). One station a play: a second row for the same one wins, and
    // is told.
    const std::string stationUnlocks = "/assets/floor/stationUnlock.xml";
    std::map<std::pair<int, int>, int> stationUnlockRows;
    eachOptionalRecord(
        damagedTables, stationUnlocks, [&](int n, const std::string& key, KZPropertySet& row) {
            const std::string station = row.getString("station");
            if (!isOneWord(station)) {
                reportUnknownUnlock({stationUnlocks, n, key, "station"}, station, "one word");
                return;
            }
            const int mall = row.getInt("world");
            const int play = row.getInt("numPlay");
            const auto earlier = stationUnlockRows.find({mall, play});
            if (earlier != stationUnlockRows.end()) {
                KZLOG_ERROR("%s, row %d (\"%s\"): world %d, numPlay %d was given in row %d "
                            "already; \"%s\" is used",
                            stationUnlocks.c_str(), n + 2, key.c_str(), mall, play,
                            earlier->second + 2, station.c_str());
            }
            stationUnlockRows[{mall, play}] = n;
            stationUnlock[mall][play] = station;
        });
    const std::string plays = "/assets/floor/numPlayDB.xml";
    eachRecord(damagedTables, plays, [&](int n, const std::string& key, KZPropertySet& row) {
        NumPlayTargets targets;
        // 0: the stage's own clock, as for a play the table lacks.
        targets.timer = checkedFloat(row, {plays, n, key, "timer"}, 1.0f, kLongestDay, 0.0f);
        targets.goal = checkedInt(row, {plays, n, key, "goal"}, 0, kLargestTarget, 0);
        targets.expert = checkedInt(row, {plays, n, key, "expert"}, 0, kLargestTarget, 0);
        targets.master = checkedInt(row, {plays, n, key, "master"}, 0, kLargestTarget, 0);
        const int mall = row.getInt("world");
        const int play = row.getInt("numPlay");
        const std::string department = row.getStringOr("department", "");
        if (department.empty()) {
            numPlayTargets[mall][play] = targets;
        } else {
            floorPlayTargets[department][mall][play] = targets;
        }
    });
    eachOptionalRecord(damagedTables, "/assets/floor/repairPrice.xml",
                       [this](int, const std::string&, KZPropertySet& row) {
                           repairPrice[row.getString("nameKey")][row.getInt("world")] =
                               row.getInt("price");
                       });
    eachOptionalRecord(damagedTables, "/assets/floor/3x3Price.xml",
                       [this](int, const std::string&, KZPropertySet& row) {
                           price3x3[row.getString("nameKey")][row.getString("color")] =
                               row.getInt("price");
                       });
    if (PLWindow* window = PLWindow::existingInstance()) {
        window->eventDestroyed.connect(this, &COPlayStagePrivateStatic::onWindowClosing);
    }
}

COPlayStagePrivateStatic::~COPlayStagePrivateStatic() {
    // Nothing may reach the tables through the global once they are gone.
    if (g_playStageStatic == this) {
        g_playStageStatic = nullptr;
    }
}

void COPlayStagePrivateStatic::onWindowClosing() {
    delete this;
}

const NumPlayTargets*
COPlayStagePrivateStatic::findPlayTargets(int mall, int numPlay,
                                          const std::string& department) const {
    const auto floor = floorPlayTargets.find(department);
    if (floor != floorPlayTargets.end()) {
        const auto byMall = floor->second.find(mall);
        if (byMall != floor->second.end()) {
            const auto byPlay = byMall->second.find(numPlay);
            if (byPlay != byMall->second.end()) {
                return &byPlay->second;
            }
        }
    }
    const auto byMall = numPlayTargets.find(mall);
    if (byMall == numPlayTargets.end()) {
        return nullptr;
    }
    const auto byPlay = byMall->second.find(numPlay);
    return byPlay == byMall->second.end() ? nullptr : &byPlay->second;
}

float getComboConst(int mall, int numPlay) {
    if (!g_playStageStatic || g_playStageStatic->comboConst.empty()) {
        KZLOG_ERROR("getComboConst: the combo table is empty; using 1.0");
        return 1.0f;
    }
    const auto& table = g_playStageStatic->comboConst;
    auto byMall = table.find(mall);
    if (byMall != table.end()) {
        auto byPlay = byMall->second.find(numPlay);
        if (byPlay != byMall->second.end()) {
            return byPlay->second;
        }
    }
    const std::map<int, float>& last = table.rbegin()->second;
    if (last.empty()) {
        KZLOG_ERROR("getComboConst: the combo table is empty; using 1.0");
        return 1.0f;
    }
    return last.rbegin()->second;
}
