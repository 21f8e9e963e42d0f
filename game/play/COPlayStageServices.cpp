// What the stage offers the floor's items, stations, NPC staff and customer balloons: picture
// names, goods lists, station searches, figures over the waiting customers' requests, request
// markers and the repair items.
#include "base/EntityHelpers.h"
#include "base/MRK3Save.h"
#include "core/KZLog.h"
#include "core/KZMath.h"
#include "core/KZStringUtil.h"
#include "items/COItem.h"
#include "items/COItemGoods.h"
#include "items/COItemStation.h"
#include "items/COItemStationWithShowPoint.h"
#include "items/CONpc.h"
#include "items/StationHelpers.h"
#include "play/COCustomerBalloon.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "play/PlayStageTables.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DRenderable.h"
#include "scene/COAnimate.h"
#include "scene/COMouse.h"
#include "scene/KZAnimDataMgr.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// The station kinds that kindOf reports, compared here as plain numbers. Assembled goods and
// add-ons are looked up at stations of these two kinds, while the dye station has its own named
// constant.
constexpr int kAssemblyStation = 17;
constexpr int kAddOnStation = 19;
// Repair items wait at this height from the moment they are created, and removeRepairItem puts
// them back at it.
constexpr int kOffScreenY = -1000;

using stationhelp::kindOf;

// The lowest registered level of a station name that holds a station; null when none.
KZEntity* lowestStation(const std::map<int, KZEntity*>& levels) {
    // The map runs in ascending level order, so the first non-null entry is the lowest level.
    for (const auto& level : levels) {
        if (level.second) {
            return level.second;
        }
    }
    return nullptr;
}

// The station a name has at its saved "Slot" level; a level bought that the floor has no
// counter for is the floor's best one below it, as the day's build keeps it; null when none.
KZEntity* currentStation(const std::string& name, const std::map<int, KZEntity*>& levels) {
    // With levels 1 and 2 on the floor and 3 saved, the loop below passes 1, then 2, and returns
    // the station of level 2, since later matches overwrite earlier ones. An entry for the saved
    // level itself is returned as it stands, even when it holds null.
    const int saved = MRK3Save::getStationUpgrade(name, "Slot", MRK3Save::getMall());
    const auto level = levels.find(saved);
    if (level != levels.end()) {
        return level->second;
    }
    KZEntity* below = nullptr;
    for (const auto& entry : levels) {
        // At saved level 0 nothing is searched: a name with no entry for level 0 gives null.
        if (saved > 0 && entry.first < saved && entry.second) {
            below = entry.second;
        }
    }
    return below;
}

using entityhelp::pickAmong;
using stationhelp::setShown;

// A null entity or one without a CO2DAnim counts as not hit, so callers can pass the result of a
// child lookup directly.
bool animHit(KZEntity* entity, int x, int y) {
    CO2DAnim* anim = entity ? entity->getComponent<CO2DAnim>() : nullptr;
    return anim && anim->hitTest(x, y);
}

} // namespace

std::string requestMarkerKey(const KZEntity* balloon) {
    // The key is the balloon's id in hexadecimal, so id 255 gives "ff". The cast is there because
    // %x expects an unsigned argument.
    return balloon ? formatString("%x", static_cast<unsigned>(balloon->id())) : std::string();
}

// ---- picture names and goods lists

std::string COPlayStage::getGoodsPicName(const std::string& name, const std::string& color) const {
    // The first goods of the list stands for the whole name and colour. A missing pair, an empty
    // list or an entity without COItem all give an empty name.
    const std::vector<KZEntity*>* goods = findGoods(name, color);
    if (!goods || goods->empty() || !goods->front()) {
        return "";
    }
    COItem* item = goods->front()->getComponent<COItem>();
    return item ? item->getPicName() : "";
}

std::string COPlayStage::getStationPicName(const std::string& name) const {
    const auto levels = d->stations.find(name);
    if (levels == d->stations.end()) {
        return "";
    }
    // Goes by the saved upgrade, not by the lowest level, so the picture follows the counter that
    // currentStation picks.
    KZEntity* station = currentStation(name, levels->second);
    COItem* item = station ? station->getComponent<COItem>() : nullptr;
    return item ? item->getPicName() : "";
}

std::vector<KZEntity*> COPlayStage::getGoodsItems(const std::string& name,
                                                  const std::string& color) const {
    const std::vector<KZEntity*>* goods = findGoods(name, color);
    // The caller gets its own list of pointers, so it may register or unregister goods while
    // walking it. The entities themselves are shared.
    return goods ? *goods : std::vector<KZEntity*>();
}

bool COPlayStage::isRegisteredGoods(KZEntity* goods) const {
    COItem* item = goods ? goods->getComponent<COItem>() : nullptr;
    if (!item) {
        return false;
    }
    // The search uses the name and colour the item reports now, then compares pointers: another
    // entity with the same name and colour does not make this one registered.
    const std::vector<KZEntity*>* list = findGoods(item->getName(), item->getColor());
    return list && std::find(list->begin(), list->end(), goods) != list->end();
}

void COPlayStage::unregisterGoods(const std::string& name, const std::string& color) {
    auto byName = d->goodsItems.find(name);
    if (byName == d->goodsItems.end()) {
        return;
    }
    // Drops the whole list of this colour at once, but only the pointers; the entities are left
    // alone.
    byName->second.erase(color);
    // A name must not stay behind without colours: setCustomerRequests treats a name found here as
    // goods and tries the repair items only when the name is absent.
    if (byName->second.empty()) {
        d->goodsItems.erase(byName);
    }
}

KZ2DVec COPlayStage::getLabelEntry(const std::string& name, const std::string& color) {
    // The subscript adds a default entry for a pair not seen before, which is why this method is
    // not const. Asking for a position can therefore make labelEntries grow.
    const LabelEntry& entry = d->labelEntries[name][color];
    return KZ2DVec(entry.labelX, entry.labelY);
}

// ---- stations and NPC staff

std::vector<KZEntity*> COPlayStage::getAssemblyStations() const {
    std::vector<KZEntity*> found;
    for (const auto& name : d->stations) {
        for (const auto& level : name.second) {
            // Every registered level is tested, so one name can contribute several stations.
            // findDyeStation, in contrast, looks at just the lowest level present for each name.
            if (kindOf(level.second) == kAssemblyStation) {
                found.push_back(level.second);
            }
        }
    }
    return found;
}

KZEntity* COPlayStage::findDyeStation() const {
    for (const auto& name : d->stations) {
        // Only this one station decides for its name: with levels 1 and 2 filled, the kind of
        // level 2 is never looked at.
        KZEntity* station = lowestStation(name.second);
        if (kindOf(station) == ITEM_DYE_STATION) {
            return station;
        }
    }
    return nullptr;
}

KZEntity* COPlayStage::get3x3Station() const {
    return d->station3x3;
}

void COPlayStage::setMagicalBoxItem(KZEntity* item) {
    // On a floor without the magical box the item is ignored.
    if (COItemStation* station =
            d->magicalBoxStation ? d->magicalBoxStation->getComponent<COItemStation>() : nullptr) {
        station->setBoxItem(item);
    }
}

void COPlayStage::assignNpcToStation(KZEntity* npc) {
    for (const auto& name : d->stations) {
        KZEntity* station = currentStation(name.first, name.second);
        COItemStationWithShowPoint* working = stationOf(station);
        // Each name offers just its current station, and the first one whose addNpc accepts the
        // NPC ends the search. If all refuse, the NPC stays unassigned and nothing is reported.
        if (working && working->addNpc(npc)) {
            return;
        }
    }
}

void COPlayStage::checkNpcLinks() {
    // This pass starts from the staff and so reaches stations that are not registered by name,
    // such as the sale or repair station. The pass over d->stations then covers those no NPC
    // points to. A station found both ways is checked twice.
    for (const auto& npc : d->npcs) {
        CONpc* staff = npc.second ? npc.second->getComponent<CONpc>() : nullptr;
        KZEntity* station = staff ? staff->priv()->currentStation : nullptr;
        if (!station) {
            continue;
        }
        if (COItemStationWithShowPoint* working = stationOf(station)) {
            working->checkNpcLinks();
        } else {
            KZLOG_ERROR("COPlayStage: the NPC %s works at %s, which is no station",
                        npc.first.c_str(), station->name().c_str());
        }
    }
    for (const auto& name : d->stations) {
        for (const auto& level : name.second) {
            if (COItemStationWithShowPoint* working = stationOf(level.second)) {
                working->checkNpcLinks();
            }
        }
    }
}

void COPlayStage::chooseTagItems() {
    std::size_t limit = 3;
    // In this case the limit of 0 hides every tag item.
    if (MRK3Save::getMall() == 1 && MRK3Save::getNumPlay(0) < 8) {
        limit = 0;
    }
    // Tags are struck from a copy, so d->tagItems keeps them all and the next call, for instance
    // from restart, draws anew from the full set.
    std::vector<KZEntity*> tags = d->tagItems;
    while (tags.size() > limit) {
        // With five tags and a limit of 3, two rounds each hide one picked tag and the last three
        // are shown. With three or fewer the loop does not run and all are shown.
        const int index = pickAmong(static_cast<int>(tags.size()));
        setShown(tags[index], false);
        tags.erase(tags.begin() + index);
    }
    for (KZEntity* tag : tags) {
        setShown(tag, true);
    }
}

std::string COPlayStage::getWorldName() const {
    return d->worldName;
}

std::string COPlayStage::getStageName() const {
    return d->stageName;
}

// ---- the waiting customers' requests

int COPlayStage::countOpenRequests(const std::string& name, const std::string& color) const {
    int count = 0;
    for (const auto& slot : d->customerBalloons) {
        if (COCustomerBalloon* shown = balloonOf(slot.second)) {
            // Each balloon counts its own open requests; slots without a balloon add nothing.
            count += shown->countOpenRequests(name, color);
        }
    }
    return count;
}

int COPlayStage::countOpenAssemblyRequests(const std::string& name, const std::string& color,
                                           const std::vector<std::string>& pieces) const {
    int count = 0;
    for (const auto& slot : d->customerBalloons) {
        if (COCustomerBalloon* shown = balloonOf(slot.second)) {
            count += shown->countOpenAssemblyRequests(name, color, pieces);
        }
    }
    return count;
}

std::vector<CustomerRequest> COPlayStage::getAllRequests() const {
    std::vector<CustomerRequest> all;
    for (const auto& slot : d->customerBalloons) {
        if (COCustomerBalloon* shown = balloonOf(slot.second)) {
            // The result is a snapshot, grouped by balloon in slot order. The counting methods
            // below work on it, so changing a returned request does not touch the balloon.
            const std::vector<CustomerRequest> requests = shown->getRequests();
            all.insert(all.end(), requests.begin(), requests.end());
        }
    }
    return all;
}

int COPlayStage::maxRequestsForGoods(int kind, const std::string& name,
                                     const std::string& color) const {
    // The goods themselves always come first; for the three kinds made from others, their pieces
    // join the list. The result is the highest count of any single pair, not the sum: goods asked
    // for twice with a piece asked for three times give 3.
    std::vector<std::pair<std::string, std::string>> pairs = {{name, color}};
    if (kind == ITEM_GOODS_ASSEMBLED || kind == ITEM_GOODS_ADDON || kind == ITEM_GOODS_DYE) {
        for (const auto& stationName : d->stations) {
            KZEntity* assembly = nullptr;
            for (const auto& level : stationName.second) {
                if (kindOf(level.second) == kAssemblyStation) {
                    assembly = level.second;
                    break;
                }
            }
            if (assembly) {
                if (COItemStationWithShowPoint* station = stationOf(assembly)) {
                    const auto pieces = station->getAssemblyList(name, color);
                    pairs.insert(pairs.end(), pieces.begin(), pieces.end());
                }
                // Only the first station name with an assembly station is consulted, so the pieces
                // of one station are not mixed with another's.
                break;
            }
        }
    }
    const std::vector<CustomerRequest> all = getAllRequests();
    int most = 0;
    for (const auto& pair : pairs) {
        const int count = static_cast<int>(
            std::count_if(all.begin(), all.end(), [&pair](const CustomerRequest& request) {
                // Compares what a request asks for as a whole; the pieces listed inside a request
                // are counted by maxPieceDemand instead.
                return request.goodsName == pair.first && request.color == pair.second;
            }));
        most = std::max(most, count);
    }
    return most;
}

int COPlayStage::maxPieceDemand(const std::vector<std::string>& pieces) const {
    const std::vector<CustomerRequest> all = getAllRequests();
    int most = 0;
    for (const std::string& piece : pieces) {
        int count = 0;
        for (const CustomerRequest& request : all) {
            // Repeats within one request count too: a piece listed twice in one request and once
            // in another has a demand of 3. The largest such figure is returned, or 0 for an empty
            // list.
            count +=
                static_cast<int>(std::count(request.pieces.begin(), request.pieces.end(), piece));
        }
        most = std::max(most, count);
    }
    return most;
}

int COPlayStage::countAllPieces() const {
    int count = 0;
    for (const CustomerRequest& request : getAllRequests()) {
        count += static_cast<int>(request.pieces.size());
    }
    return count;
}

int COPlayStage::countAssembledRequestsWithPieces() const {
    int count = 0;
    for (const CustomerRequest& request : getAllRequests()) {
        // The conditional covers the whole && test, so a request adds 1 only if it is of the
        // assembled kind and lists at least one piece.
        count += request.kind == ITEM_GOODS_ASSEMBLED && !request.pieces.empty() ? 1 : 0;
    }
    return count;
}

bool COPlayStage::isBannedOnDetective(const std::string& name, const std::string& color) {
    // The subscript enters a default record for an unknown pair, so this lookup may extend
    // itemInfo and cannot be const.
    return d->itemInfo[name][color].banOnDetective;
}

bool COPlayStage::isBannedOnNegative(const std::string& name, const std::string& color) {
    return d->itemInfo[name][color].banOnNegative;
}

float COPlayStage::getRemainingTimePercent() const {
    COTimer* clock = d->dayTimer.get();
    const float interval = clock ? clock->interval : 0.0f;
    // A day without length has nothing left of it.
    if (interval <= 0.0f) {
        return 0.0f;
    }
    // At 30 of 120 the result is 90 / 120 * 100 = 75. Once elapsed passes the interval the
    // quotient turns negative, and max holds it at 0.
    return std::max((interval - clock->elapsed) / interval * 100.0f, 0.0f);
}

float COPlayStage::dayLength() const {
    COTimer* clock = d->dayTimer.get();
    return clock ? clock->interval : 0.0f;
}

KZEntity* COPlayStage::createCustomerSlot() {
    // Callers must expect null here: without the layer the error is logged and no slot is made.
    if (!d->customerSlotLayer) {
        KZLOG_ERROR("COPlayStage: no customer slot layer: no \"customerSlot\"");
        return nullptr;
    }
    return d->customerSlotLayer->appendNewChild("customerSlot");
}

KZEntity* COPlayStage::createCustomerShadow() {
    if (!d->customerShadowLayer) {
        KZLOG_ERROR("COPlayStage: no customer shadow layer: no \"customerShadow\"");
        return nullptr;
    }
    return d->customerShadowLayer->appendNewChild("customerShadow");
}

// ---- request markers

void COPlayStage::showRequestMarker(const CustomerRequest& request, KZEntity* balloon,
                                    KZEntity* pad) {
    // Old markers go before anything is looked up, so they disappear even if this request turns
    // out to have no result to show.
    removeAllCustomerMarkers();
    KZEntityPtr result;
    for (const auto& name : d->stations) {
        for (const auto& level : name.second) {
            const int kind = kindOf(level.second);
            COItemStationWithShowPoint* station = stationOf(level.second);
            if (!station) {
                continue;
            }
            // Assembly and add-on stations are asked through findAssembledResult, the dye station
            // through lookupAssembledResult; other kinds leave the result empty. The first station
            // with a result wins.
            if (kind == kAssemblyStation || kind == kAddOnStation) {
                result = station->findAssembledResult(request.goodsName, request.color);
            } else if (kind == ITEM_DYE_STATION) {
                result = station->lookupAssembledResult(request.goodsName, request.color);
            }
            if (result) {
                break;
            }
        }
        // The inner break leaves only the levels of one name; this one ends the walk over the
        // names.
        if (result) {
            break;
        }
    }
    // Reached only when no registered station had a result. A repair request goes to the repair
    // station whatever its kind, and only the others are tested for 3x3 goods.
    if (!result) {
        if (request.repair) {
            if (COItemStationWithShowPoint* repairs = stationOf(d->repairStation)) {
                result = repairs->showPendingItem();
            }
        } else if (request.kind == ITEM_GOODS_3X3) {
            if (COItemStationWithShowPoint* maker = stationOf(d->station3x3)) {
                result = maker->createResultItem(request.goodsName, request.color);
            }
        }
    }
    COCustomerBalloon* shown = balloonOf(balloon);
    if (result && shown) {
        shown->showMarker(pad, result);
    }
}

void COPlayStage::removeAllCustomerMarkers() {
    for (const auto& slot : d->customerBalloons) {
        if (COCustomerBalloon* shown = balloonOf(slot.second)) {
            shown->removeMarker();
        }
    }
}

void COPlayStage::removeCustomerMarker(KZEntityPtr marker) {
    for (const auto& slot : d->customerBalloons) {
        COCustomerBalloon* shown = balloonOf(slot.second);
        // The test of marker itself matters: without it a null argument would match a balloon
        // whose getMarker returns null.
        if (shown && marker && shown->getMarker() == marker.get()) {
            shown->removeMarker();
        }
    }
}

// ---- repair items

void COPlayStage::setupRepairItems(KZEntity* repairStation) {
    d->repairStation = repairStation;
    // The station joins while its floor is built, before the floor takes over and loads the
    // tables: the first floor of a run would price its repairs at 0 without them.
    if (!g_playStageStatic) {
        g_playStageStatic = new COPlayStagePrivateStatic();
    }
    if (COItemStationWithShowPoint* station = stationOf(repairStation)) {
        station->eventWorkFinished.connect(this, &COPlayStage::onRepairStationItem);
    }
    const int mall = MRK3Save::getMall();
    KZAnimDataMgr* pictures = KZAnimDataMgr::instance();
    // Pictures are numbered from 1 without gaps: the loop ends at the first missing number, so
    // with 1, 2 and 4 present only two items are created.
    for (int n = 1; pictures->hasf("mall%d_dept0_goods_noColor_repair%d_repair", mall, n); ++n) {
        KZEntity* entity = owner()->appendNewChild("");
        COItem* item = entity->addComponent<COItem>();
        item->setPicName(formatString("mall%d_dept0_goods_noColor_repair%d_repair", mall, n));
        item->setX(0);
        item->setY(kOffScreenY);
        COMouse* mouse = entity->getComponent<COMouse>();
        if (!mouse) {
            mouse = entity->addComponent<COMouse>();
        }
        // It reads the item's picture and its repair icon's, a child of the item.
        mouse->setSubtreeHitTest(
            FastDelegate<bool(KZEntity*, float, float)>(this, &COPlayStage::repairItemHitTest));
        d->repairItems.push_back(entity);
        const std::string key = formatString("repair%d", n);
        // Stays 0 when the table has no row for this key or no price for this mall.
        int price = 0;
        if (g_playStageStatic) {
            const auto byKey = g_playStageStatic->repairPrice.find(key);
            if (byKey != g_playStageStatic->repairPrice.end()) {
                const auto byMall = byKey->second.find(mall);
                price = byMall == byKey->second.end() ? 0 : byMall->second;
            }
        }
        // Repair items are entered under "repair1", "repair2" and so on with the colour "noColor",
        // so price and ban lookups by name and colour find them like other goods.
        FloorItemInfo& info = d->itemInfo[key]["noColor"];
        info.price = price;
        info.unused.clear();
        info.banOnDetective = false;
        info.banOnNegative = false;
    }
}

int COPlayStage::findRepairItemIndex(const CustomerRequest& request) const {
    for (std::size_t i = 0; i < d->repairItems.size(); ++i) {
        COItem* item = d->repairItems[i] ? d->repairItems[i]->getComponent<COItem>() : nullptr;
        if (item && item->getName() == request.goodsName && item->getColor() == request.color) {
            return static_cast<int>(i);
        }
    }
    // Callers must test for a negative index before using it on d->repairItems, as
    // setCustomerRequests does.
    return -1;
}

void COPlayStage::removeRepairItem() {
    KZEntity* item = d->currentRepairItem;
    if (!item) {
        return;
    }
    // The station finishes its repair while d->currentRepairItem still names the item; the member
    // is cleared at the very end.
    if (COItemStationWithShowPoint* station = stationOf(d->repairStation)) {
        station->finishRepair();
    }
    putDownItem(item, false);
    if (COItemGoods* goods = item->getComponent<COItemGoods>()) {
        goods->removeFromFloor();
    }
    KZLOG_DEBUG("remove repair item");
    if (COItem* shopItem = item->getComponent<COItem>()) {
        // The entity is parked, not destroyed: it stays in d->repairItems, where a later request
        // can pick it again.
        shopItem->setY(kOffScreenY);
    }
    if (COAnimate* animate = item->getComponent<COAnimate>()) {
        animate->play(KZAnimationPtr());
    }
    d->currentRepairItem = nullptr;
}

bool COPlayStage::repairItemHitTest(KZEntity* item, float x, float y) {
    // The casts cut off the fraction, so 12.9 is tested as 12.
    const int ix = static_cast<int>(x);
    const int iy = static_cast<int>(y);
    if (animHit(item, ix, iy)) {
        return true;
    }
    // A click on the repair icon counts as a click on the item; an item without that child is
    // simply not hit.
    return item && animHit(item->getByKey("iconRepair"), ix, iy);
}

void COPlayStage::onRepairStationItem(KZEntity*, KZEntity*) {
    // Passes the station's finished work on as the stage's own event, dropping both arguments, so
    // listeners learn that the station was used but not with which item.
    eventRepairStationUsed.raise();
}
