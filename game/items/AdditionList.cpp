/*
 * Decides by chance which addition comes next, from records read out of a game table. Each entry
 * carries its own changing chance: a win lowers it and a miss raises it. pickAddition rolls the
 * entries, least chosen first, until one wins. The list is a single shared object, built at first
 * use.
 */
#include "items/AdditionList.h"

#include "base/ScreenChanges.h"
#include "core/KZMath.h"
#include "files/KZPropertySet.h"
#include "files/PLDBTable.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

float g_additionStepFactor = 1.0f;

std::string AdditionInfo::roll() {
    const int32_t v = static_cast<int32_t>(gRandomGenerator.next());
    // The remainder lies between -99 and 99, so r runs from 1 to 100. With random at 30, r wins
    // from 1 to 29, a chance of 29 in 100.
    const int r = std::abs(v % 100) + 1;
    if (r < random) {
        ++timesChosen;
        // A factor above 1 softens the drop and strengthens the rise. With both steps 5 and the
        // factor 2, a win takes off 3 (2.5 rounded) and a miss adds 10. The result is not clamped:
        // at 1 or below a roll cannot win, above 100 it cannot miss.
        random -=
            static_cast<int>(static_cast<float>(stepDownRandom) / g_additionStepFactor + 0.5f);
        return name;
    }
    random += static_cast<int>(static_cast<float>(stepUpRandom) * g_additionStepFactor);
    return "";
}

namespace {
std::unique_ptr<AdditionList>& additionListHolder() {
    static std::unique_ptr<AdditionList> list;
    return list;
}
} // namespace

AdditionList* AdditionList::instance() {
    std::unique_ptr<AdditionList>& list = additionListHolder();
    if (!list) {
        list.reset(new AdditionList());
    }
    return list.get();
}

// Pointers from instance() end here; the next instance() reads the table again, with fresh chances
// and counts.
void AdditionList::destroy() {
    additionListHolder().reset();
}

AdditionList::AdditionList() {
    // Every record in file order; an unreadable table has none.
    PLDBTable table;
    loadGameTable(table, "/assets/station/additionList.xml");
    for (int i = 0; i < table.getRecordCount(); ++i) {
        KZPropertySet* row = table.getRecordAt(i);
        if (!row) {
            continue;
        }
        const std::string key = table.getRecordKey(i);
        AdditionInfo info;
        info.price = row->getFloat("price", -1.0f);
        info.stepDownRandom = row->getInt("stepDownRandom");
        info.stepUpRandom = row->getInt("stepUpRandom");
        info.initialRandom = row->getInt("initialRandom");
        info.timer = row->getFloat("timer", -1.0f);
        info.name = key;
        info.random = info.initialRandom;
        // A repeated key replaces the earlier record.
        m_entries[key] = info;
    }
}

float AdditionList::getPrice(const std::string& name) const {
    auto found = m_entries.find(name);
    // An unknown name gives 0, while a known record without a price gives -1.
    return found == m_entries.end() ? 0.0f : found->second.price;
}

float AdditionList::getTimer(const std::string& name) const {
    auto found = m_entries.find(name);
    return found == m_entries.end() ? 0.0f : found->second.timer;
}

std::string AdditionList::pickAddition() {
    std::vector<AdditionInfo*> order;
    for (auto& entry : m_entries) {
        order.push_back(&entry.second);
    }
    std::stable_sort(order.begin(), order.end(), [](const AdditionInfo* a, const AdditionInfo* b) {
        return a->timesChosen < b->timesChosen;
    });
    for (AdditionInfo* info : order) {
        std::string chosen = info->roll();
        // The first win ends the round: entries before it have had their chance raised, those
        // after it are not rolled and keep theirs.
        if (!chosen.empty()) {
            return chosen;
        }
    }
    return "";
}

// Restores the chances only; timesChosen stays, so the order in pickAddition is kept.
void AdditionList::resetRandoms() {
    for (auto& entry : m_entries) {
        entry.second.random = entry.second.initialRandom;
    }
}
