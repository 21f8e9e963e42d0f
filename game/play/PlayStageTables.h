// The balance of a shop day: the tables every play stage shares (read once, by the first
// stage of the run, kept until the window closes). The add-on list is the items' own.
#pragma once

#include "core/KZEventConnection.h"
#include "files/KZPropertySet.h"
#include "items/AdditionList.h"

#include <map>
#include <set>
#include <string>
#include <vector>

struct CustomerData {
    std::string name;
    std::string speciality;
    int maxHeart = 0;
    float decreaseRate = 0.0f;
    int goodsPoint = 0;
    float shadowX = 0.0f;
    float shadowY = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    bool available = false;
};

struct NumPlayTargets {
    float timer = 0.0f;
    int goal = 0;
    int expert = 0;
    int master = 0;
};

// Not copyable, as every listener.
struct COPlayStagePrivateStatic : public KZEventListener {
    COPlayStagePrivateStatic();
    ~COPlayStagePrivateStatic() override;

    // The tables go with the window.
    void onWindowClosing();

    // The per-play row of a department's day: the floor's own, else the mall's; null when the
    // table has neither (the department's stage row holds then).
    const NumPlayTargets* findPlayTargets(int mall, int numPlay,
                                          const std::string& department) const;

    std::map<std::string, CustomerData> customerData;
    std::map<std::string, std::map<std::string, int>> customerAvailability;
    std::map<int, float> fastServeBonus;
    std::map<int, float> npcMultiplier;
    std::map<int, std::map<int, float>> comboConst;
    std::map<int, int> reward;
    std::map<int, std::map<int, std::string>> customerUnlock;
    std::map<int, std::map<int, std::string>> stationUnlock;
    std::map<int, std::map<int, NumPlayTargets>> numPlayTargets;
    // Rows that name a department: that floor's own clock and targets for the mall's play,
    // over the mall's row. Floors earn at different rates, so one row cannot suit them all.
    std::map<std::string, std::map<int, std::map<int, NumPlayTargets>>> floorPlayTargets;
    std::map<std::string, std::map<int, int>> repairPrice;
    std::map<std::string, std::map<std::string, int>> price3x3;
    float assemblyItemRate = 0.0f;
    float dyeItemRate = 0.0f;
    float item3x3Rate = 0.0f;
    // The tables that could not be read: no day can be played on what they lack.
    std::vector<std::string> damagedTables;
    // Floors whose customer weights are negative, all 0 or more than a draw can take, or whose
    // weighted customers are none available: no customer would ever come.
    std::set<std::string> floorsWithoutCustomers;
};

extern COPlayStagePrivateStatic* g_playStageStatic;

// The combo constant of a mall's play; a play the table lacks takes the last entry's.
float getComboConst(int mall, int numPlay);

// A cell of a game table, named in the error line of a damaged value.
struct TableCell {
    const std::string& file;
    int position;           // the record's place in file order
    const std::string& key; // the record's key
    const char* column;
};

// A number cell within [low, high]. A missing, unreadable or out-of-range one gets one error
// line naming the file, the row and the column, and the safe value instead: damaged tables
// must neither hang nor stop the day.
int checkedInt(const KZPropertySet& row, const TableCell& cell, int low, int high, int safe);
float checkedFloat(const KZPropertySet& row, const TableCell& cell, float low, float high,
                   float safe);

// The longest timed day, in seconds; a longer clock is damaged data.
constexpr float kLongestDay = 3600.0f;
// Bounds of the tables' targets (in goods) and prices: their product stays within an int.
constexpr int kLargestTarget = 10000;
constexpr int kHighestPrice = 100000;
// The most stars one day can earn; more is damaged data.
constexpr int kLargestReward = 1000;
