// Picking the next customer and the goods each request names. Every draw comes from the
// engine's one generator, so the order of draws is part of a day's balance.
#include "base/EntityHelpers.h"
#include "base/MRK3Save.h"
#include "core/KZLog.h"
#include "core/KZMath.h"
#include "items/COItem.h"
#include "items/COItemAddition.h"
#include "items/COItemGoods.h"
#include "items/COItemStationWithShowPoint.h"
#include "play/COCustomerBalloon.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "play/PlayStageTables.h"
#include "scene/CO2DRenderable.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>

namespace {

// Give up after this many refused draws: the floor's data allow no answer.
constexpr int kMaxAttempts = 100;

// One of 0 .. n - 1: the draw as a signed number, its remainder by n, made positive.
using entityhelp::pickAmong;

// A kind other than ITEM_GOODS counts as special, so 3x3, assembled, add-on and dye goods all do.
// One such request is enough, and an empty list gives false.
bool hasSpecialRequest(const std::vector<CustomerRequest>& requests) {
    return std::any_of(requests.begin(), requests.end(),
                       [](const CustomerRequest& request) { return request.kind != ITEM_GOODS; });
}

bool hasSaleRequest(const std::vector<CustomerRequest>& requests) {
    return std::any_of(requests.begin(), requests.end(),
                       [](const CustomerRequest& request) { return request.onSale; });
}

} // namespace

// Draws goods until one passes the filters, then builds the request from it. Bad floor data ends
// the search at once, while goods that are merely refused cost one of the kMaxAttempts tries.
// Every failure returns a default CustomerRequest, which pickRequestFor recognises by its empty
// goodsName.
CustomerRequest COPlayStage::pickRequest(bool plainOnly, bool specialOnly, bool saleAllowed) {
    // Counts customers, not requests: a balloon with three special requests still adds one.
    int specialCustomers = 0;
    for (const auto& slot : d->customerBalloons) {
        COCustomerBalloon* shown = balloonOf(slot.second);
        if (shown && hasSpecialRequest(shown->getRequests())) {
            ++specialCustomers;
        }
    }
    // No third customer gets a special request this way.
    if (specialCustomers == 2) {
        plainOnly = true;
    }
    if (d->requestWeights.empty()) {
        KZLOG_ERROR("COPlayStage: no request weights: no request");
        return CustomerRequest();
    }
    // Stays true until the sale branch has had its one real chance. After that, the remaining
    // attempts go straight to the weighted draw.
    bool saleFlag = true;
    KZEntity* picked = nullptr;
    for (int attempt = 0; attempt < kMaxAttempts && !picked; ++attempt) {
        if (saleFlag && saleAllowed && d->saleStation) {
            // The result is not used, but the draw still advances the shared generator. Taking the
            // call out would change every pick that follows it.
            pickAmong(101);
            COItemStationWithShowPoint* sale = stationOf(d->saleStation);
            const std::vector<KZEntity*> shown =
                sale ? sale->getShownGoods() : std::vector<KZEntity*>();
            // An empty show leaves saleFlag set, so the next attempt asks the station again and
            // spends another draw on it.
            if (!shown.empty()) {
                // One sale request at a time.
                for (const auto& slot : d->customerBalloons) {
                    COCustomerBalloon* waiting = balloonOf(slot.second);
                    if (waiting && hasSaleRequest(waiting->getRequests())) {
                        saleFlag = false;
                    }
                }
                if (saleFlag) {
                    // Cleared before the pick, so an entry that is null or has no COItem is not
                    // tried twice. This attempt then goes on to the weighted draw below.
                    saleFlag = false;
                    KZEntity* onSale = shown[pickAmong(static_cast<int>(shown.size()))];
                    if (onSale && onSale->getComponent<COItem>()) {
                        // Goods taken here leave the loop before the kind, 3x3 and supply checks,
                        // which apply to weighted draws only.
                        picked = onSale;
                        break;
                    }
                }
            }
        }
        // Each entry is a position in goodsItems, counted in name order, and a position listed
        // more often is drawn more often. With weights 0, 0, 1 the first name comes up two times
        // in three.
        const int v = d->requestWeights[pickAmong(static_cast<int>(d->requestWeights.size()))];
        // std::next must not run past the end of the map, so the position is checked first. A bad
        // one ends the search instead of costing an attempt.
        if (v < 0 || v >= static_cast<int>(d->goodsItems.size())) {
            KZLOG_ERROR("COPlayStage: request weight %d names no goods: no request", v);
            return CustomerRequest();
        }
        const auto byName = std::next(d->goodsItems.begin(), v);
        const auto& colors = byName->second;
        const int c = static_cast<int>(colors.size());
        if (c == 0) {
            KZLOG_ERROR("COPlayStage: \"%s\" has no colours: no request", byName->first.c_str());
            return CustomerRequest();
        }
        int n = 0;
        const auto featured = colors.find(d->featuredGoodsColor);
        if (byName->first == d->featuredGoodsName && featured != colors.end()) {
            const int i = static_cast<int>(std::distance(colors.begin(), featured));
            // The favour comes from widening the range and sending the surplus to the featured
            // colour. With c = 3 and i = 1 the draw is 0 to 6: 0, 1 and 2 stand as they are, and 3
            // to 6 become 1. The featured colour gets five chances in seven and the others one
            // each. With c = 1 the range is just 0.
            n = pickAmong(3 * c - 2);
            if (n > c - 1) {
                n = i;
            }
        } else {
            // A featured colour the floor lacks gets no favour: a plain pick.
            n = pickAmong(c);
        }
        const auto byColor = std::next(colors.begin(), n);
        const std::vector<KZEntity*>& items = byColor->second;
        if (items.empty()) {
            KZLOG_ERROR("COPlayStage: no \"%s\" \"%s\" goods: no request", byName->first.c_str(),
                        byColor->first.c_str());
            return CustomerRequest();
        }
        KZEntity* item = items[pickAmong(static_cast<int>(items.size()))];
        COItem* shopItem = item ? item->getComponent<COItem>() : nullptr;
        // From here on a refusal starts over with a fresh name and colour, not just another item
        // of the same list.
        if (!shopItem) {
            continue;
        }
        const int kind = shopItem->getKind();
        if (plainOnly && kind != ITEM_GOODS) {
            continue;
        }
        // With specialOnly only assembled, add-on and dye goods pass. 3x3 goods are refused here
        // although hasSpecialRequest counts them as special.
        if (specialOnly && kind != ITEM_GOODS_ASSEMBLED && kind != ITEM_GOODS_ADDON &&
            kind != ITEM_GOODS_DYE) {
            continue;
        }
        // picked3x3 is set further down when such goods are chosen, and while it is set no
        // weighted draw gives another.
        if (kind == ITEM_GOODS_3X3 && d->picked3x3) {
            continue;
        }
        // A colour only a station missing or off today makes (a dye before the dye station).
        if (!canSupply(shopItem->getName(), shopItem->getColor())) {
            continue;
        }
        picked = item;
    }
    if (!picked) {
        KZLOG_ERROR("COPlayStage: no goods fit a request after %d draws: no request", kMaxAttempts);
        return CustomerRequest();
    }
    // Not null: both ways of setting picked have already checked for the COItem.
    COItem* shopItem = picked->getComponent<COItem>();
    const int kind = shopItem->getKind();
    if (kind == ITEM_GOODS_3X3) {
        d->picked3x3 = true;
    }
    CustomerRequest request(shopItem->getName(), shopItem->getColor(),
                            shopItem->getPicName() + "_tmb", kind, goodsOnSale(picked));
    // Only a sale request lists its pieces. Goods without a COItemAddition get an empty list.
    if (request.onSale) {
        COItemAddition* additions = picked->getComponent<COItemAddition>();
        request.pieces = additions ? additions->getAdditions() : std::vector<std::string>();
    }
    return request;
}

// pickCustomer uses this to decide who must have suitable goods on the floor before he may come.
// Any other speciality, an empty one included, gives false and is not held back.
bool COPlayStage::asksForGoods(const std::string& speciality) {
    return speciality == "richMan" || speciality == "detective" || speciality == "negative";
}

// Unpacks the item for the overload below. A null entity or one without a COItem suits nobody, so
// callers may use the accepted items without checking again.
bool COPlayStage::suitsSpecialCustomer(const std::string& speciality, KZEntity* item) {
    const COItem* goods = item ? item->getComponent<COItem>() : nullptr;
    return goods &&
           suitsSpecialCustomer(speciality, goods->getKind(), goods->getName(), goods->getColor());
}

// Works on plain values so that pickRequestFor can test a finished request, which no longer has
// its entity. The common conditions come first, then the bans of the speciality. A speciality
// without bans here, such as "richMan", accepts whatever passes the common part.
bool COPlayStage::suitsSpecialCustomer(const std::string& speciality, int kind,
                                       const std::string& name, const std::string& color) {
    if (kind != ITEM_GOODS || name.empty()) {
        return false;
    }
    // Goods for which maxRequestsForGoods already gives two or more are refused, so the answer can
    // change as requests come and go.
    if (!canSupply(name, color) || maxRequestsForGoods(ITEM_GOODS, name, color) >= 2) {
        return false;
    }
    if (speciality == "detective") {
        return !isBannedOnDetective(name, color);
    }
    if (speciality == "negative") {
        return !isBannedOnNegative(name, color);
    }
    return true;
}

// Keeps the order of the input, and an empty result means that nothing suits.
std::vector<KZEntity*> COPlayStage::specialCustomerItems(const std::string& speciality,
                                                         const std::vector<KZEntity*>& items) {
    std::vector<KZEntity*> suited;
    for (KZEntity* item : items) {
        if (suitsSpecialCustomer(speciality, item)) {
            suited.push_back(item);
        }
    }
    return suited;
}

bool COPlayStage::hasGoodsFor(const std::string& speciality) {
    // Only goods the floor's weights can draw count.
    std::set<int> seen;
    for (const int v : d->requestWeights) {
        // The weights repeat positions, and insert reports a repeat, so each name is searched
        // once. For 2, 2, 5 only positions 2 and 5 are looked at. The range test comes first, so
        // bad positions are skipped and never reach std::next.
        if (v < 0 || v >= static_cast<int>(d->goodsItems.size()) || !seen.insert(v).second) {
            continue;
        }
        for (const auto& byColor : std::next(d->goodsItems.begin(), v)->second) {
            if (!specialCustomerItems(speciality, byColor.second).empty()) {
                return true;
            }
        }
    }
    return false;
}

// Works in two stages: the ordinary draw with a test on its result, then a draw among suitable
// goods only. Checking hasGoodsFor first means that no draw is spent when nothing can suit.
CustomerRequest COPlayStage::pickRequestFor(const std::string& speciality) {
    if (!hasGoodsFor(speciality)) {
        return CustomerRequest();
    }
    // The floor's own draw, repeated while it lands on goods he refuses.
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        // Plain goods only and no sale, because suitsSpecialCustomer accepts no kind but
        // ITEM_GOODS.
        CustomerRequest request = pickRequest(true, false, false);
        // An empty request does not end the search: it only leads on to the second stage.
        if (request.goodsName.empty()) {
            break;
        }
        if (suitsSpecialCustomer(speciality, request.kind, request.goodsName, request.color)) {
            return request;
        }
    }
    // Goods that suit him are seldom drawn here: drawn among those only, by the floor's
    // weights and featured colour as pickRequest weighs them.
    std::vector<int> positions;
    // Remembers the answer for each position, so a repeated weight does not search its goods
    // again. The positions list still receives every repeat, which keeps the odds between names:
    // weights 0, 0, 3, 4 with 3 unsuited become 0, 0, 4.
    std::map<int, bool> suitedPosition;
    for (const int v : d->requestWeights) {
        if (v < 0 || v >= static_cast<int>(d->goodsItems.size())) {
            continue;
        }
        auto known = suitedPosition.find(v);
        if (known == suitedPosition.end()) {
            bool any = false;
            for (const auto& byColor : std::next(d->goodsItems.begin(), v)->second) {
                any = any || !specialCustomerItems(speciality, byColor.second).empty();
            }
            known = suitedPosition.emplace(v, any).first;
        }
        if (known->second) {
            positions.push_back(v);
        }
    }
    if (positions.empty()) {
        return CustomerRequest();
    }
    const auto byName =
        std::next(d->goodsItems.begin(), positions[pickAmong(static_cast<int>(positions.size()))]);
    // Counts all colours of the name, suited or not, because pickRequest bases its favour on the
    // full number.
    const int colours = static_cast<int>(byName->second.size());
    std::vector<std::pair<int, std::vector<KZEntity*>>> choices;
    int total = 0;
    for (const auto& byColor : byName->second) {
        std::vector<KZEntity*> suited = specialCustomerItems(speciality, byColor.second);
        // Leaving out colours without suited goods keeps every entry of choices drawable and its
        // item list non-empty.
        if (suited.empty()) {
            continue;
        }
        // The featured colour weighs as pickRequest's favour makes it: 2c - 1 against 1.
        const bool featured =
            byName->first == d->featuredGoodsName && byColor.first == d->featuredGoodsColor;
        const int weight = featured ? 2 * colours - 1 : 1;
        total += weight;
        choices.emplace_back(weight, std::move(suited));
    }
    // The total is at least 1 and choices is not empty, since only names with a suited colour
    // entered positions. The loop walks the weights: with 1 and 5 the total is 6, a draw of 0
    // takes the first, and a draw of 3 fails 3 < 1, becomes 2 and takes the second.
    int x = pickAmong(total);
    const std::vector<KZEntity*>* items = &choices.back().second;
    for (const auto& choice : choices) {
        if (x < choice.first) {
            items = &choice.second;
            break;
        }
        x -= choice.first;
    }
    KZEntity* picked = (*items)[pickAmong(static_cast<int>(items->size()))];
    // Needs no check: suitsSpecialCustomer let through only items that have a COItem.
    COItem* shopItem = picked->getComponent<COItem>();
    CustomerRequest request(shopItem->getName(), shopItem->getColor(),
                            shopItem->getPicName() + "_tmb", shopItem->getKind(),
                            goodsOnSale(picked));
    if (request.onSale) {
        COItemAddition* additions = picked->getComponent<COItemAddition>();
        request.pieces = additions ? additions->getAdditions() : std::vector<std::string>();
    }
    return request;
}

// The newly unlocked customer goes first if she can come; otherwise names are drawn by the stage's
// availability weights until one passes all conditions. A default CustomerData means that the slot
// stays empty.
CustomerData COPlayStage::pickCustomer() {
    static const std::map<std::string, CustomerData> kNoRows;
    const auto& rows = g_playStageStatic ? g_playStageStatic->customerData : kNoRows;
    // The repairing customer needs a repair item to bring: none while hers is out, and none on
    // a floor without a repair station (she may be unlocked on any department's day).
    const bool repairBusy = d->currentRepairItem || d->repairItems.empty();
    // A customer who asks for goods comes only while some goods on the floor suit him: he
    // would otherwise stand there asking for nothing.
    const auto hasNothingFor = [this](const CustomerData& row) {
        return asksForGoods(row.speciality) && !hasGoodsFor(row.speciality);
    };
    // This path uses no draw and does not look at the row's available flag or the saved unlock. If
    // she cannot come yet, the pending flag stays set and a later call tries her again.
    if (d->firstCustomerPending && !d->unlockedCustomer.empty() &&
        !(d->unlockedCustomer == "repairGirl" && repairBusy)) {
        const auto row = rows.find(d->unlockedCustomer);
        if (row == rows.end()) {
            // Cleared here as well, so a missing row is logged once and not at every pick.
            d->firstCustomerPending = false;
            KZLOG_ERROR("COPlayStage: the unlocked customer \"%s\" has no row",
                        d->unlockedCustomer.c_str());
        } else if (!hasNothingFor(row->second)) {
            d->firstCustomerPending = false;
            return row->second;
        }
    }
    const std::map<std::string, int>* weights = nullptr;
    if (g_playStageStatic) {
        const auto& availability = g_playStageStatic->customerAvailability;
        const auto row = availability.find(d->stageName);
        if (row != availability.end()) {
            weights = &row->second;
        }
    }
    if (!weights || weights->empty()) {
        KZLOG_ERROR("COPlayStage: \"%s\" has no customers: the slot stays empty",
                    d->stageName.c_str());
        return CustomerData();
    }
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        // The draw runs from 0 to the total inclusive, and the walk stops once x falls below 1.
        // With weights 2 and 3 and a total of 5, draws 0 to 2 give the first name and 3 to 5 the
        // second.
        int x = pickAmong(d->availabilityTotal + 1);
        std::string name;
        for (const auto& entry : *weights) {
            x -= entry.second;
            if (x < 1) {
                name = entry.first;
                break;
            }
        }
        // The name stays empty when the draw is larger than the weights together; that attempt is
        // simply lost.
        if (name.empty()) {
            continue;
        }
        const auto row = rows.find(name);
        if (row == rows.end() || !row->second.available || !MRK3Save::isCustomerUnlocked(name) ||
            (name == "repairGirl" && repairBusy) || hasNothingFor(row->second)) {
            continue;
        }
        bool waiting = false;
        for (const auto& slot : d->customerBalloons) {
            COCustomerBalloon* shown = balloonOf(slot.second);
            if (shown && shown->getCustomerName() == name) {
                waiting = true;
                break;
            }
        }
        // A customer already on the floor may come a second time, but only on 0 to 30 out of 0 to
        // 100, about three times in ten. The draw is made only when the name is waiting, so it
        // takes nothing from the generator otherwise.
        if (waiting && pickAmong(101) > 30) {
            continue;
        }
        return row->second;
    }
    KZLOG_ERROR("COPlayStage: no customer accepted after %d draws: the slot stays empty",
                kMaxAttempts);
    return CustomerData();
}

// Lowers goodsPoint while much of the day is left, and never returns less than 1. The limits are
// strict: at exactly 85 percent the cut is 2, not 3. With goodsPoint 5 the result is 2 at 90
// percent, 4 at 60 and 5 at 55.
int COPlayStage::getGoodsPointAllowance() const {
    const float left = getRemainingTimePercent();
    int allowance = d->goodsPoint;
    if (left > 85.0f) {
        allowance -= 3;
    } else if (left > 70.0f) {
        allowance -= 2;
    } else if (left > 55.0f) {
        allowance -= 1;
    }
    return std::max(allowance, 1);
}

// Picks once and does not try again: a name that is not among offeredAddOns gives "", so the
// chance of no add-on depends on how many are offered.
std::string COPlayStage::pickAddOn() {
    const std::string name = AdditionList::instance()->pickAddition();
    if (name.empty() || std::find(d->offeredAddOns.begin(), d->offeredAddOns.end(), name) ==
                            d->offeredAddOns.end()) {
        return "";
    }
    return name;
}

// Only one repair item is out at a time. While currentRepairItem is set this returns an empty
// request, and pickCustomer keeps "repairGirl" away for the same reason.
CustomerRequest COPlayStage::pickRepairRequest() {
    if (d->currentRepairItem) {
        return CustomerRequest();
    }
    if (d->repairItems.empty()) {
        KZLOG_ERROR("COPlayStage: no repair items: no repair request");
        return CustomerRequest();
    }
    KZEntity* item = d->repairItems[pickAmong(static_cast<int>(d->repairItems.size()))];
    COItem* shopItem = item ? item->getComponent<COItem>() : nullptr;
    if (!shopItem) {
        KZLOG_ERROR("COPlayStage: a repair item without its item: no repair request");
        return CustomerRequest();
    }
    // The same item can be drawn again later, so the mark of an earlier repair must go before it
    // is shown.
    if (COItemGoods* goods = item->getComponent<COItemGoods>()) {
        goods->priv()->repaired = false;
    }
    // Set only after all checks, so a failed pick does not block the next one.
    d->currentRepairItem = item;
    if (CO2DRenderable* renderable = item->getComponent<CO2DRenderable>()) {
        renderable->setVisible(true);
    }
    return CustomerRequest(shopItem->getName(), shopItem->getColor(), shopItem->getThumbnailName(),
                           shopItem->getKind(), false);
}
