// Matching carried items against a customer's requests, the pads' looks while the hand
// changes, and the serve: items fly to their pads and 0.4 s later are checked off.
#include "play/COCustomerBalloon.h"

#include "base/EntityHelpers.h"
#include "base/MRK3Save.h"
#include "core/KZMath.h"
#include "items/COItem.h"
#include "items/COItemAddition.h"
#include "items/COItemDraggable.h"
#include "items/COItemGoods.h"
#include "items/COItemShowPoint.h"
#include "items/COItemStation.h"
#include "items/COItemStationWithShowPoint.h"
#include "items/StationHelpers.h"
#include "platform/KZSoundMgr.h"
#include "play/COComboCounter.h"
#include "play/COCustomer.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "play/PlayStageTables.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COAnimate.h"
#include "scene/KZAnimation.h"
#include "ui/COTimer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr float kServeDelay = 0.4f;
// This must stay below kServeDelay: the picture has to reach its pad before onServeTimer removes
// it and puts the check there.
constexpr float kServeFlightTime = 0.3f;

using stationhelp::kindOf;

bool isMagicalBox(int kind) {
    return kind == ITEM_MAGICAL_BOX || kind == ITEM_MAGICAL_BOX_ITEM;
}

// This relies on the order of the item kinds. A new kind of goods has to sit between these two to
// be accepted by fits.
bool isGoodsKind(int kind) {
    return kind >= ITEM_GOODS && kind <= ITEM_GOODS_3X3;
}

using entityhelp::contains;

// Removes one entry at most, and an item that is not in the list is no error.
void takeOut(std::vector<KZEntity*>& list, KZEntity* item) {
    auto at = std::find(list.begin(), list.end(), item);
    if (at != list.end()) {
        list.erase(at);
    }
}

bool sameGoods(KZEntity* item, const std::string& name, const std::string& color) {
    COItem* shopItem = item ? item->getComponent<COItem>() : nullptr;
    return shopItem && shopItem->getName() == name && shopItem->getColor() == color;
}

// Repair goods fit only a repair request, and only once mended.
bool repairFits(COItemGoods* goods, int kind, const CustomerRequest& request) {
    const bool repaired = goods->priv()->repaired;
    return request.repair ? repaired && kind == ITEM_GOODS_REPAIR
                          : !repaired && kind != ITEM_GOODS_REPAIR;
}

// Goods still being worked on at a station are not the player's to hand over.
bool freeOfWork(COItemGoods* goods) {
    KZEntity* showPoint = goods->priv()->showPoint;
    if (!showPoint) {
        return true;
    }
    COItemShowPoint* point = showPoint->getComponent<COItemShowPoint>();
    if (!point) {
        // Without its component the show point cannot say whether work is under way, so the goods
        // are held back.
        return false;
    }
    // The station the show point belongs to holds its timer: for a spool's slot that is the
    // group, not the spool.
    KZEntity* station = point->priv()->station;
    if (!station) {
        return true;
    }
    COItemStationWithShowPoint* working = stationOf(station);
    return !working || !working->getRunningSlotTimer(showPoint);
}

// Decides whether one carried item may be served for a request. The tests run from kind, name and
// color through the added pieces to repair state, station work and sale. An item without
// COItemGoods has none of the last three to check and passes once its pieces agree.
bool fits(KZEntity* item, const CustomerRequest& request) {
    const int kind = kindOf(item);
    if (!isGoodsKind(kind) || !sameGoods(item, request.goodsName, request.color)) {
        return false;
    }
    COItemAddition* additions = item->getComponent<COItemAddition>();
    // An item without a COItemAddition can answer only a request that asks for no pieces.
    if (additions ? !additions->matches(request.pieces) : !request.pieces.empty()) {
        return false;
    }
    COItemGoods* goods = item->getComponent<COItemGoods>();
    if (!goods) {
        return true;
    }
    if (!repairFits(goods, kind, request) || !freeOfWork(goods)) {
        return false;
    }
    // The sale mark is compared only while isNeedThisPieceOnly holds. Otherwise a full-price item
    // may answer a sale request, and the other way round.
    return !MRK3Save::isNeedThisPieceOnly() || goods->priv()->onSale == request.onSale;
}

int addOnPrice(const std::vector<std::string>& pieces) {
    int price = 0;
    for (const std::string& piece : pieces) {
        // Each price is cut to a whole number before it is added, so a price of 2.75 counts as 2.
        price += static_cast<int>(AdditionList::instance()->getPrice(piece));
    }
    return price;
}

// Sales are charged at half the goods price, though the pad shows a fifth off.
int saleCut(int goodsPrice) {
    // The result is negative and meant to be added to the price. The cast drops the fraction:
    // goods at 45 give -22, so 23 is charged.
    return static_cast<int>(static_cast<float>(goodsPrice) * -0.5f);
}

// Pads are refreshed at every change of the hand; most keep their look.
void setPicture(KZEntity* entity, const char* picture) {
    CO2DAnim* anim = entity ? entity->getComponent<CO2DAnim>() : nullptr;
    if (anim && anim->getResourceName() != picture) {
        anim->setResourceName(picture);
    }
}

} // namespace

// ---- matching

std::vector<RequestMatch>
COCustomerBalloon::matchCarriedItems(const std::vector<KZEntity*>* items) {
    // Pairs each item with the index of the request it will answer. An item is used for one
    // request and a request gets one item, so two equal items can fill two equal requests. From
    // state 2 on nothing matches, which lets serveCarriedItems go straight to collecting the
    // money.
    std::vector<RequestMatch> matches;
    if (d->state >= 2) {
        return matches;
    }
    std::vector<KZEntity*> hand;
    if (items) {
        hand = *items;
    } else if (COPlayStage* stage = playStageOf(owner())) {
        hand = stage->getCarriedItems();
    }
    // Requests are counted by their icons; the list never reaches past either.
    const int count = static_cast<int>(std::min(d->productIcons.size(), d->requests.size()));
    std::vector<bool> taken(static_cast<size_t>(count), false);
    for (int i = 0; i < count; ++i) {
        // Requests fulfilled earlier start out as taken. The flag is set when a serve starts, so
        // goods still in flight block their request too.
        taken[i] = d->requests[i].fulfilled;
    }
    std::vector<KZEntity*> jokers;
    for (KZEntity* item : hand) {
        if (isMagicalBox(kindOf(item))) {
            // Boxes fit any request, so they wait until the real goods have chosen. With a box and
            // a hat in hand, and requests for a hat and a scarf, the hat takes request 0 and the
            // box takes request 1. Were the box first, it would take the hat's request and leave
            // the hat over.
            jokers.push_back(item);
            continue;
        }
        for (int i = 0; i < count; ++i) {
            if (!taken[i] && fits(item, d->requests[i])) {
                taken[i] = true;
                matches.emplace_back(item, i);
                break;
            }
        }
    }
    for (KZEntity* joker : jokers) {
        for (int i = 0; i < count; ++i) {
            if (!taken[i]) {
                taken[i] = true;
                matches.emplace_back(joker, i);
                break;
            }
        }
    }
    return matches;
}

// Finds a carried item for a pad's look and removes it from the list, so that the next pad cannot
// claim the same one. It is looser than fits: goods still being worked on at a station count here,
// while magical boxes are left out because they have no matching name and color.
bool COCustomerBalloon::takeMatchingItem(std::vector<KZEntity*>& carried,
                                         const CustomerRequest& request) {
    const bool saleCounts = MRK3Save::isNeedThisPieceOnly();
    for (auto at = carried.begin(); at != carried.end(); ++at) {
        KZEntity* item = *at;
        COItemGoods* goods = item->getComponent<COItemGoods>();
        if (!goods || !sameGoods(item, request.goodsName, request.color)) {
            continue;
        }
        COItemAddition* additions = item->getComponent<COItemAddition>();
        // A request without pieces accepts only an item that has no addition component at all. One
        // with pieces needs an item whose additions get a nonzero result from countMatchingNames.
        if (request.pieces.empty()
                ? additions != nullptr
                : !additions || !countMatchingNames(request, additions->getAdditions())) {
            continue;
        }
        if (saleCounts && goods->priv()->onSale != request.onSale) {
            continue;
        }
        if (!repairFits(goods, kindOf(item), request)) {
            continue;
        }
        carried.erase(at);
        return true;
    }
    return false;
}

// Tells whether a request lacks stock. Whatever it finds goes into reserved, which the caller
// passes on from pad to pad so that one item on the shelf is not counted for two plain requests.
// Kinds without a branch in the loop, such as ITEM_GOODS_REPAIR, report no shortage.
bool COCustomerBalloon::needsRestock(std::vector<KZEntity*>& reserved,
                                     const CustomerRequest& request,
                                     std::vector<KZEntity*>& carried) {
    COPlayStage* stage = playStageOf(owner());
    if (!stage) {
        return false;
    }
    // The request itself comes first and its parts follow. For a crafted product the loop
    // therefore looks for a finished one and returns at once if there is one; the parts matter
    // only when there is none.
    std::vector<CustomerRequest> needed = {request};
    if (request.kind == ITEM_GOODS_ASSEMBLED || request.kind == ITEM_GOODS_ADDON ||
        request.kind == ITEM_GOODS_DYE) {
        for (const auto& piece : stage->getAssemblyList(request.goodsName, request.color)) {
            CustomerRequest plain;
            plain.goodsName = piece.first;
            plain.color = piece.second;
            plain.kind = ITEM_GOODS;
            needed.push_back(plain);
        }
    }
    for (const CustomerRequest& entry : needed) {
        if (entry.kind == ITEM_GOODS) {
            KZEntity* found = nullptr;
            for (KZEntity* goods : stage->getGoodsItems(entry.goodsName, entry.color)) {
                COItemGoods* component = goods->getComponent<COItemGoods>();
                // Goods already removed may still be listed by the stage, but they cannot serve as
                // stock.
                const bool removed = component && component->getState() == GOODS_REMOVED;
                if (!removed && !contains(reserved, goods)) {
                    found = goods;
                    break;
                }
            }
            if (!found) {
                // One missing part is enough. If a product needs A and B and only A is in stock, A
                // is reserved and the answer is true.
                return true;
            }
            reserved.push_back(found);
            // Stock set aside for this request must not also be matched to a later pad as a
            // carried item.
            takeOut(carried, found);
        } else if (entry.kind == ITEM_GOODS_ASSEMBLED || entry.kind == ITEM_GOODS_ADDON ||
                   entry.kind == ITEM_GOODS_DYE) {
            for (KZEntity* product : stage->getFinishedProducts()) {
                if (sameGoods(product, entry.goodsName, entry.color)) {
                    reserved.push_back(product);
                    takeOut(carried, product);
                    return false;
                }
            }
        }
    }
    return false;
}

// Chooses a look for each pad, in order. Both lists are used up on the way, since takeMatchingItem
// and needsRestock remove or reserve what they find, so a caller that still needs its lists should
// pass copies. The order of the branches matters for the same reason: a fulfilled request must not
// use up an item, and stock is searched only when the hand has nothing for the pad.
void COCustomerBalloon::updatePadLooks(std::vector<KZEntity*>& carried,
                                       std::vector<KZEntity*>& reserved) {
    const size_t count = std::min(d->requests.size(), d->pads.size());
    for (size_t i = 0; i < count; ++i) {
        const CustomerRequest& request = d->requests[i];
        const char* look = "guiBalloonPadProduct";
        if (request.fulfilled) {
            look = request.negative ? "guiBalloonPadProductInvertSold" : "guiBalloonPadProductSold";
        } else if (takeMatchingItem(carried, request)) {
            look = request.negative ? "guiBalloonPadProductInvertKept" : "guiBalloonPadProductKept";
        } else if (needsRestock(reserved, request, carried)) {
            look = "guiBalloonPadProductNeddRestock";
        } else if (request.negative) {
            look = "guiBalloonPadProductInvert";
        } else if (request.kind >= ITEM_GOODS_ASSEMBLED && request.kind <= ITEM_GOODS_3X3 &&
                   !request.onSale) {
            // Crafted requests on sale do not get this look; they keep the plain product pad.
            look = "guiBalloonPadAssemblyProduct";
        }
        setPicture(d->pads[i], look);
    }
}

int COCustomerBalloon::countOpenRequests(const std::string& name, const std::string& color) const {
    const size_t count = std::min(d->productIcons.size(), d->requests.size());
    int open = 0;
    for (size_t i = 0; i < count; ++i) {
        const CustomerRequest& request = d->requests[i];
        // The comparison adds 1 or 0. Requests beyond the last icon are not counted, in line with
        // matchCarriedItems.
        open += request.goodsName == name && request.color == color && !request.fulfilled;
    }
    return open;
}

int COCustomerBalloon::countOpenAssemblyRequests(const std::string& name, const std::string& color,
                                                 const std::vector<std::string>& pieces) const {
    const size_t count = std::min(d->productIcons.size(), d->requests.size());
    int open = 0;
    for (size_t i = 0; i < count; ++i) {
        const CustomerRequest& request = d->requests[i];
        // The whole chain gives 1 or 0, so a request counts once however many of its piece names
        // match.
        open += request.goodsName == name && request.color == color && !request.fulfilled &&
                countMatchingNames(request, pieces);
    }
    return open;
}

// ---- serving

void COCustomerBalloon::serveCarriedItems(KZEntity*) {
    // What is in hand is tried in a fixed order: heart filler, then the double tag, then goods.
    // The first two end the click when they are used, so one click does not also serve goods.
    if (d->state != 3 && useHeartFiller()) {
        return;
    }
    if (!d->customerEntity) {
        return;
    }
    if (useTagX2()) {
        return;
    }
    COPlayStage* stage = playStageOf(owner());
    // d->busy is set once the last goods have landed and the bill is on its way. Goods stay in the
    // hand from then on, but a dragged box item is sent back to the stage.
    if (d->busy) {
        const std::vector<KZEntity*> hand =
            stage ? stage->getCarriedItems() : std::vector<KZEntity*>();
        if (stage && stage->priv()->dragging && !hand.empty() &&
            kindOf(hand.front()) == ITEM_MAGICAL_BOX_ITEM) {
            stage->returnMagicalBox();
        }
        return;
    }
    const std::vector<RequestMatch> matches =
        stage ? matchCarriedItems() : std::vector<RequestMatch>();
    if (!matches.empty()) {
        // Matches exist only when there is a stage, so it needs no further check in this block.
        COPlayStagePrivate* s = stage->priv();
        // Held through the serve: the combo, the hand and the marker may call back in.
        KZEntityPtr self(owner());
        playCustomerAnimation(d->customerEntity, CUSTOMER_CORRECT);
        // Each serve gets a timer entity of its own, so a second click can start another serve
        // while the first is still in the air.
        KZEntity* timerEntity = owner()->appendNewChild("");
        COTimer* timer = timerEntity->addComponent<COTimer>();
        timer->setInterval(kServeDelay);
        timer->eventFinish.connect(this, &COCustomerBalloon::onServeTimer);
        timer->start();

        PendingServe serve;
        serve.timer = timerEntity;
        CO2DNode* stageNode = stage->owner()->getComponent<CO2DNode>();
        for (const RequestMatch& match : matches) {
            // Holds the item until this round ends, so the pointer given to destroySpawnedItem is
            // still valid after handOverItem has let go of it.
            KZEntityPtr item(match.first);
            const int i = match.second;
            // A copy: the hand's events may reach listeners that change the customer.
            if (static_cast<size_t>(i) >= d->requests.size() ||
                static_cast<size_t>(i) >= d->productIcons.size()) {
                continue;
            }
            const CustomerRequest request = d->requests[i];
            const int kind = kindOf(item.get());
            int price = 0;
            if (isMagicalBox(kind)) {
                // Its hint was paid when the box was taken; handing it over below keeps it paid.
                const int goodsPrice = stage->getGoodsPrice(request.goodsName, request.color);
                // A box has no goods of its own, so the price comes from the request. Goods at 40
                // with pieces worth 10 cost 50; on sale, half of the 40 comes off and 30 remains.
                // The pieces are not reduced.
                price = goodsPrice + addOnPrice(request.pieces);
                if (request.onSale) {
                    price += saleCut(goodsPrice);
                }
                if (request.repair) {
                    // The box stands in for the mended goods, so the item waiting for repair is no
                    // longer needed.
                    stage->removeRepairItem();
                    if (CO2DRenderable* icon = d->repairIcon
                                                   ? d->repairIcon->getComponent<CO2DRenderable>()
                                                   : nullptr) {
                        icon->setOpacity(1.0f);
                    }
                }
                KZSoundMgr::instance()->play("magicBox", true);
            } else {
                COItem* shopItem = item->getComponent<COItem>();
                const int goodsPrice =
                    shopItem ? stage->getGoodsPrice(shopItem->getName(), shopItem->getColor()) : 0;
                // Real goods are priced by what the item is and by the pieces it carries, and the
                // sale cut again applies to the goods price alone.
                price = goodsPrice;
                if (COItemAddition* additions = item->getComponent<COItemAddition>()) {
                    price += additions->getAdditionsPrice();
                }
                if (request.onSale) {
                    price += saleCut(goodsPrice);
                }
            }
            // The bill grows at the click, not at the landing. If patience runs out during the
            // flight, these goods are already part of what is collected.
            d->bill += price;

            // The picture that flies from the hand to the pad.
            KZEntity* icon = d->productIcons[i];
            KZEntity* flight = stage->owner()->appendNewChild("");
            CO2DNode* flightNode = flight->addComponent<CO2DNode>();
            flight->addComponent<CO2DAnim>()->setResourceName(request.thumbnail);
            KZ2DVec from;
            COItemDraggable* draggable = item->getComponent<COItemDraggable>();
            // A dragged item starts its flight where it was let go; otherwise the flight begins at
            // the item's own position.
            if (s->dragging && !s->serving && draggable) {
                from = KZ2DVec(draggable->priv()->releaseX, draggable->priv()->releaseY);
            } else if (CO2DNode* itemNode = item->getComponent<CO2DNode>()) {
                from = itemNode->getPos();
            }
            KZ2DVec to;
            if (CO2DNode* iconNode = icon ? icon->getComponent<CO2DNode>() : nullptr) {
                // The target is worked out in the stage's space because the flying picture is a
                // child of the stage. It is moved back by half the icon's size: an icon at (300,
                // 200) measuring 40 by 20 gives (280, 190).
                to = KZ2DVec(iconNode->getPosXIn(stageNode) - iconNode->getWidth() / 2.0f,
                             iconNode->getPosYIn(stageNode) - iconNode->getHeight() / 2.0f);
            }
            if (CO2DRenderable* renderable =
                    icon ? icon->getComponent<CO2DRenderable>() : nullptr) {
                renderable->setColorize(KZColor3f(1.0f, 1.0f, 1.0f));
            }
            KZAnimationPtr path(new KZAnimation());
            const int node = CO2DNode::classId();
            const int renderable = CO2DRenderable::classId();
            KZAnimation::addKey(node, "pos.x", path.get(), 0.0f, from.x, 0);
            KZAnimation::addKey(node, "pos.y", path.get(), 0.0f, from.y, 0);
            KZAnimation::addKey(node, "pos.x", path.get(), kServeFlightTime, to.x, 0);
            KZAnimation::addKey(node, "pos.y", path.get(), kServeFlightTime, to.y, 0);
            KZAnimation::addKey(renderable, "opacity", path.get(), 0.0f, 1.0f, 0);
            // The picture stays fully visible until 0.29 and drops to nothing at 0.3, so it
            // vanishes on arrival instead of fading along the way.
            KZAnimation::addKey(renderable, "opacity", path.get(), 0.29f, 1.0f, 0);
            KZAnimation::addKey(renderable, "opacity", path.get(), kServeFlightTime, 0.0f, 0);
            // Puts the picture at its start right away, so it does not depend on the animator's
            // first step to get there.
            flightNode->setPos(from.x, from.y);
            flight->addComponent<COAnimate>()->play(path);
            // Pieces, like the thumbnail, come from the request and not from the item, so a
            // magical box flies as the finished product.
            if (!request.pieces.empty()) {
                COItemAddition* flyingPieces = flight->addComponent<COItemAddition>();
                for (const std::string& piece : request.pieces) {
                    flyingPieces->addAddition(piece);
                }
            }

            if (COItemGoods* goods = item->getComponent<COItemGoods>()) {
                goods->removeFromFloor();
            }
            stage->handOverItem(item.get());
            updateMagicalBoxOf(s->magicalBoxStation);
            stage->destroySpawnedItem(item.get());
            if (COComboCounter* combo =
                    s->comboCounter ? s->comboCounter->getComponent<COComboCounter>() : nullptr) {
                // Called for each item, so three items served with one click raise the combo three
                // times.
                combo->addCombo();
            }
            // The index is checked again because the calls above may have changed the list.
            // Marking the request now, before the goods land, keeps another click from serving it
            // twice.
            if (static_cast<size_t>(i) < d->requests.size()) {
                d->requests[i].fulfilled = true;
            }
            if (d->hoveredPad && static_cast<size_t>(i) < d->pads.size() &&
                d->hoveredPad == d->pads[i]) {
                removeMarker();
            }
            serve.items.emplace_back(flight, i);
        }
        // Added even if every match was skipped, so that each timer started above has an entry to
        // finish.
        d->pendingServes.push_back(serve);

        const bool allDone =
            std::all_of(d->requests.begin(), d->requests.end(),
                        [](const CustomerRequest& request) { return request.fulfilled; });
        if (allDone) {
            playCustomerAnimation(d->customerEntity, CUSTOMER_COMPLETED_HAPPY);
            const std::int32_t draw = static_cast<std::int32_t>(gRandomGenerator.next());
            // About one completed customer in four says thanks: a draw of 8 plays the voice, while
            // 9, 10 and 11 stay silent.
            if (draw % 4 == 0) {
                KZSoundMgr::instance()->play(d->voicePrefix + "_thank_you", true);
            }
            eventServed.raise(owner(), d->slotIndex);
        }
    }
    if (d->state == 2) {
        // In state 2 nothing could be matched above, so the click serves as the request to pay.
        collectMoney();
    }
}

// Finishes the oldest serve: checks appear, patience grows and, after the last one, billing is
// scheduled. Besides the timers, flushPendingServes calls it directly when a customer leaves
// during a restart. With nothing pending it does nothing.
void COCustomerBalloon::onServeTimer(KZEntity* timerEntity) {
    if (d->pendingServes.empty()) {
        return;
    }
    // Serves finish in the order they started, whichever timer rang.
    const PendingServe serve = d->pendingServes.front();
    // The entry is copied and removed before any other work. flushPendingServes tells by the
    // shorter list that a serve went through.
    d->pendingServes.erase(d->pendingServes.begin());
    COPlayStage* stage = playStageOf(owner());
    const bool restarting = stage && stage->priv()->restarting;
    for (const auto& flown : serve.items) {
        markServed(flown.second);
        if (!restarting) {
            // Half a heart for each item, so three items together give 1.5, up to the cap in
            // addHearts.
            addHearts(owner(), 0.5f);
        }
        // dropFlights may have taken the picture away already and left a null here; the request
        // still gets its check.
        if (flown.first && flown.first->getParent()) {
            KZEntityPtr gone = flown.first->removeFromParent();
        }
    }
    // The timer stored with the serve is the one to remove. The argument is used only when the
    // entry has none.
    KZEntity* timer = serve.timer ? serve.timer : timerEntity;
    if (timer) {
        timer->removeComponent(COTimer::classId());
        if (timer->getParent()) {
            KZEntityPtr gone = timer->removeFromParent();
        }
    }
    // A restart only lets the checks show: it pays no bonus and bills nobody.
    if (restarting) {
        return;
    }
    const int delivered = static_cast<int>(serve.items.size());
    if (delivered > 1 && stage) {
        // The action must be recorded before the streak is read, so that this serve is part of it.
        // The last value passed to the bonus is the number of icons outside this serve: 5 icons
        // with 3 delivered give 2.
        stage->recordAction("SELLITEMATONCE");
        const int streak =
            stage->getLastAction() == "SELLITEMATONCE" ? stage->priv()->actionStreak : 0;
        showServeAtOnceBonus(delivered, streak,
                             static_cast<int>(d->productIcons.size()) - delivered);
    }
    KZSoundMgr::instance()->play("correct_object", true);
    // Requests are marked fulfilled at the click, so this can be true while a later serve is still
    // flying. The test for an empty pending list below makes the last landing the one that
    // finishes the customer.
    const bool allDone =
        std::all_of(d->requests.begin(), d->requests.end(),
                    [](const CustomerRequest& request) { return request.fulfilled; });
    // Patience that ran out while the goods flew has billed the customer already: that bill
    // stands, and a customer who gave up is not counted satisfied.
    if (allDone && !d->requests.empty() && d->pendingServes.empty() && d->state < 2) {
        // Set before the calls below, so serveCarriedItems already turns goods away while the
        // customer is marked satisfied and billed.
        d->busy = true;
        markSatisfied();
        scheduleBilling();
    }
}

// Puts a check on the icon of a served request. An index out of range or a missing icon is
// skipped, which can happen if the display changed while the goods were flying.
void COCustomerBalloon::markServed(int index) {
    if (index < 0 || static_cast<size_t>(index) >= d->productIcons.size() ||
        !d->productIcons[index]) {
        return;
    }
    KZEntity* check = owner()->appendNewChild("soldCheck");
    CO2DNode* iconNode = d->productIcons[index]->getComponent<CO2DNode>();
    if (CO2DNode* node = iconNode ? check->getComponent<CO2DNode>() : nullptr) {
        node->setPos(iconNode->getPos().x, iconNode->getPos().y);
    }
    // Remembered even when a missing node kept it from being placed, so the list holds each check
    // created here.
    d->soldChecks.push_back(check);
}
