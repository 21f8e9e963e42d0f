// The play stage's registries: goods by name and colour, labels, stations, NPC staff, finished
// products and items spawned during the day.
#include "base/MRK3Save.h"
#include "items/COItem.h"
#include "items/COItemGoods.h"
#include "items/COItemLabel.h"
#include "items/COItemStation.h"
#include "items/COItemStationWithShowPoint.h"
#include "play/COComboCounter.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "play/PlayStageTables.h"

#include <algorithm>

namespace {

constexpr int kGoodsRemoved = GOODS_REMOVED;
// An entity without COItemGoods counts as standing on the floor. The entity itself must not be
// null.
int goodsState(KZEntity* entity) {
    COItemGoods* goods = entity->getComponent<COItemGoods>();
    return goods ? goods->getState() : GOODS_ON_FLOOR;
}

// The static table is shared by every day: a lookup leaves it as it is.
int price3x3(const std::string& name, const std::string& color) {
    if (!g_playStageStatic) {
        return 0;
    }
    auto byName = g_playStageStatic->price3x3.find(name);
    if (byName == g_playStageStatic->price3x3.end()) {
        return 0;
    }
    auto byColor = byName->second.find(color);
    return byColor == byName->second.end() ? 0 : byColor->second;
}

} // namespace

// Fills the goods and label registries as children join the stage. Children that are null, have no
// COItem, or are neither goods nor labels are ignored.
void COPlayStage::onChildAdded(KZEntity*, KZEntity* child) {
    COItem* item = child ? child->getComponent<COItem>() : nullptr;
    if (!item) {
        return;
    }
    const std::string name = item->getName();
    const std::string color = item->getColor();
    if (COItemGoods* goods = child->getComponent<COItemGoods>()) {
        // A z-order change announces the child again, and copies made for the hand are
        // announced once they carry their goods: only floor goods count, each once.
        if (!goods->priv()->shelfGoods) {
            return;
        }
        // The one place here that enters names into goodsItems. A new name moves every name sorted
        // after it by one position, and requestWeights refers to names by position.
        std::vector<KZEntity*>& registered = d->goodsItems[name][color];
        if (std::find(registered.begin(), registered.end(), child) != registered.end()) {
            return;
        }
        registered.push_back(child);
        // 3x3 goods take their price from the static table, 0 if it has none, and start with no
        // bans and no unused pieces, whatever the record held before.
        if (item->getKind() == ITEM_GOODS_3X3) {
            FloorItemInfo& info = d->itemInfo[name][color];
            info.price = price3x3(name, color);
            info.unused.clear();
            info.banOnDetective = false;
            info.banOnNegative = false;
        }
    } else if (item->getKind() == ITEM_LABEL) {
        // Only the pointer is set, so a position already stored in the entry survives. A second
        // label for the same name and colour replaces the first.
        d->labelEntries[name][color].label = child;
    }
}

// Null means that the pair was never registered, which differs from an empty list. The pointer
// leads into the registry itself, so copy the list before calling anything that may change it, as
// restockGoods does.
const std::vector<KZEntity*>* COPlayStage::findGoods(const std::string& name,
                                                     const std::string& color) const {
    // Only searches: a name entered here would shift the positions the request weights hold.
    auto byName = d->goodsItems.find(name);
    if (byName == d->goodsItems.end()) {
        return nullptr;
    }
    auto byColor = byName->second.find(color);
    return byColor == byName->second.end() ? nullptr : &byColor->second;
}

// Counts everything that is not in the removed state, so this and countRemovedGoods together give
// the length of the registered list. An unknown pair gives 0.
int COPlayStage::countGoodsOnFloor(const std::string& name, const std::string& color) const {
    const std::vector<KZEntity*>* goods = findGoods(name, color);
    if (!goods) {
        return 0;
    }
    return static_cast<int>(std::count_if(goods->begin(), goods->end(), [](KZEntity* entity) {
        return goodsState(entity) != kGoodsRemoved;
    }));
}

int COPlayStage::countRemovedGoods(const std::string& name, const std::string& color) const {
    const std::vector<KZEntity*>* goods = findGoods(name, color);
    if (!goods) {
        return 0;
    }
    return static_cast<int>(std::count_if(goods->begin(), goods->end(), [](KZEntity* entity) {
        return goodsState(entity) == kGoodsRemoved;
    }));
}

// Brings a label in line with the stock: none left, one left, or more. Running out also asks for a
// restock. A label that currently shows its thumbnail is left alone.
void COPlayStage::refreshLabelStock(KZEntity* label) {
    COItem* item = label ? label->getComponent<COItem>() : nullptr;
    if (!item || item->priv()->thumbnailShown) {
        return;
    }
    const int n = countGoodsOnFloor(item->getName(), item->getColor());
    if (n <= 0) {
        if (COItemLabel* tag = label->getComponent<COItemLabel>()) {
            tag->showRunOut();
        }
        const auto& queue = d->restockQueue;
        const auto& hand = d->carriedItems;
        // A label already queued or in the hand has its restock under way; without this test each
        // refresh would queue it again.
        if (std::find(queue.begin(), queue.end(), label) == queue.end() &&
            std::find(hand.begin(), hand.end(), label) == hand.end()) {
            queueRestock(label);
        }
        // Called even when nothing new was queued, so labels already waiting get another chance.
        if (COItemStationWithShowPoint* station = stationOf(restockStation())) {
            station->processRestockQueue();
        }
    } else if (n == 1) {
        if (COItemLabel* tag = label->getComponent<COItemLabel>()) {
            tag->showAlmostRunOut();
        }
    } else {
        if (COItemLabel* tag = label->getComponent<COItemLabel>()) {
            tag->showNormal();
        }
    }
}

// Uses find at both levels, so goods without a label add no empty entry to labelEntries.
void COPlayStage::onGoodsRemoved(const std::string& name, const std::string& color) {
    auto byName = d->labelEntries.find(name);
    if (byName == d->labelEntries.end()) {
        return;
    }
    auto byColor = byName->second.find(color);
    if (byColor != byName->second.end() && byColor->second.label) {
        refreshLabelStock(byColor->second.label);
    }
}

void COPlayStage::callAttention(KZEntity* goods) {
    if (COItemGoods* record = goods->getComponent<COItemGoods>()) {
        record->playBounce();
    }
    if (COItem* item = goods->getComponent<COItem>()) {
        item->pulseGlow(0.1f, 0.1f, 0.1f, 0.3f, 2, 0.1f);
    }
}

// Brings back all removed goods of the pair, then draws attention to them if a customer is asking
// for them.
void COPlayStage::restockGoods(const std::string& name, const std::string& color) {
    const int wanted = countOpenRequests(name, color);
    const std::vector<KZEntity*>* goods = findGoods(name, color);
    if (!goods) {
        return;
    }
    // A copy: bringing goods back may let other code touch the registry.
    const std::vector<KZEntity*> items = *goods;
    for (KZEntity* entity : items) {
        COItemGoods* goods = entity->getComponent<COItemGoods>();
        // Goods still on the floor are left as they are; restoring applies to removed ones only.
        if (goods && goods->getState() == kGoodsRemoved) {
            goods->restoreToFloor(false);
        }
    }
    // Every item of the pair is highlighted, not just those brought back. During a restart the
    // goods return quietly.
    if (wanted > 0 && !d->restarting) {
        for (KZEntity* entity : items) {
            callAttention(entity);
        }
    }
}

// Takes an item out of play: off the floor, out of the hand, then out of the stage if it was
// spawned during the day.
void COPlayStage::consumeItem(KZEntity* item, bool countCombo) {
    COItem* shopItem = item ? item->getComponent<COItem>() : nullptr;
    if (!shopItem) {
        return;
    }
    // destroySpawnedItem may detach the item from its parent. This reference keeps it alive until
    // the function ends.
    KZEntityPtr keep(item);
    if (COItemGoods* goods = item->getComponent<COItemGoods>()) {
        goods->removeFromFloor();
    }
    putDownItem(item, true);
    updateMagicalBoxOf(d->magicalBoxStation);
    destroySpawnedItem(item);
    if (countCombo && d->comboCounter) {
        if (COComboCounter* combo = d->comboCounter->getComponent<COComboCounter>()) {
            combo->addCombo();
        }
    }
}

// Acts only on entities listed in spawnedItems, so consumeItem can pass any item and floor goods
// stay in place. The entry is erased before the entity is detached, so the list never keeps a
// pointer to one that is gone.
void COPlayStage::destroySpawnedItem(KZEntity* entity) {
    auto found = std::find(d->spawnedItems.begin(), d->spawnedItems.end(), entity);
    if (found == d->spawnedItems.end()) {
        return;
    }
    d->spawnedItems.erase(found);
    if (entity->getParent()) {
        KZEntityPtr gone = entity->removeFromParent();
    }
}

// A pair without a record gets a default one here and costs 0.
int COPlayStage::getGoodsPrice(const std::string& name, const std::string& color) {
    return d->itemInfo[name][color].price;
}

// Stations are kept by name and then by level; registering the same pair again replaces the
// earlier station.
void COPlayStage::registerStation(int level, KZEntity* station) {
    COItem* item = station ? station->getComponent<COItem>() : nullptr;
    if (item) {
        d->stations[item->getName()][level] = station;
    }
}

// An unknown name or level gives null and leaves a null entry in the map. Code that walks stations
// must therefore expect nulls, as getAssemblyList does.
KZEntity* COPlayStage::getStation(const std::string& name, int level) {
    return d->stations[name][level];
}

void COPlayStage::registerNpc(KZEntity* npc) {
    if (COItem* item = npc ? npc->getComponent<COItem>() : nullptr) {
        d->npcs[item->getName()] = npc;
    }
}

// Unlike registerNpc, which keeps one entity per name, this collects several spots under the same
// name.
void COPlayStage::registerNpcSpot(KZEntity* spot, int index, int npcCount) {
    if (COItem* item = spot ? spot->getComponent<COItem>() : nullptr) {
        d->npcSpots[item->getName()].push_back(NpcSpot{spot, index, npcCount});
    }
}

void COPlayStage::onTreatTaken(KZEntity* item) {
    COItem* treat = item ? item->getComponent<COItem>() : nullptr;
    if (!treat) {
        return;
    }
    // The treat leaves the hand even if no station is found to be told about it.
    putDownItem(item, false);
    // Searched only: a treat of a floor without its station must not enter one.
    const auto levels = d->stations.find(treat->getName());
    if (levels == d->stations.end()) {
        return;
    }
    // The station told is the one at the upgrade level saved for the current mall, not simply the
    // first registered.
    const auto level =
        levels->second.find(MRK3Save::getStationUpgrade("treat", "Slot", MRK3Save::getMall()));
    if (level != levels->second.end()) {
        if (COItemStationWithShowPoint* station = stationOf(level->second)) {
            station->onTreatTaken(item);
        }
    }
}

void COPlayStage::addFinishedProduct(KZEntity* goods) {
    if (!goods) {
        return;
    }
    // No check for duplicates: goods added twice need two removals, since removeFinishedProduct
    // erases one entry per call.
    d->finishedProducts.push_back(goods);
    if (COItem* item = goods->getComponent<COItem>()) {
        if (countOpenRequests(item->getName(), item->getColor()) > 0) {
            callAttention(goods);
        }
    }
}

void COPlayStage::removeFinishedProduct(KZEntity* goods) {
    auto found = std::find(d->finishedProducts.begin(), d->finishedProducts.end(), goods);
    if (found != d->finishedProducts.end()) {
        d->finishedProducts.erase(found);
    }
}

// Returns a copy, so a caller can remove products while walking the result.
std::vector<KZEntity*> COPlayStage::getFinishedProducts() const {
    return d->finishedProducts;
}

// Collects the pieces from one station per name, in name order, and joins their lists without
// removing duplicates.
std::vector<std::pair<std::string, std::string>>
COPlayStage::getAssemblyList(const std::string& name, const std::string& color) {
    std::vector<std::pair<std::string, std::string>> pieces;
    for (const auto& station : d->stations) {
        // The lowest registered level that holds a station; empty level maps and nulls skipped.
        KZEntity* lowest = nullptr;
        // The map runs from the lowest level up. With level 0 null and stations at 1 and 2, the
        // one at level 1 is taken.
        for (const auto& level : station.second) {
            if (level.second) {
                lowest = level.second;
                break;
            }
        }
        COItem* item = lowest ? lowest->getComponent<COItem>() : nullptr;
        COItemStationWithShowPoint* working = stationOf(lowest);
        if (item && item->getKind() == 17 && working) {
            const auto more = working->getAssemblyList(name, color);
            pieces.insert(pieces.end(), more.begin(), more.end());
        }
    }
    return pieces;
}
