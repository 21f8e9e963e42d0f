// The assembly and add-on stations' jobs: carried goods become a product on a free slot, made
// while the slot's timer runs, taken back or cancelled through the hand.
#include "items/COItemStationWithShowPoint.h"

#include "base/EntityHelpers.h"
#include "core/KZLog.h"
#include "items/COItem.h"
#include "items/COItemAssembled.h"
#include "items/COItemGoods.h"
#include "items/COItemShowPoint.h"
#include "items/ShopFloor.h"
#include "platform/KZSoundMgr.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/COAnimate.h"
#include "scene/KZAnimation.h"
#include "ui/COGraphicTimer.h"
#include "ui/COTimer.h"

#include <algorithm>

namespace {

using entityhelp::timerOf;

// Can go below zero: startProduct adds carried progress to elapsed, so an interval of 5 with 6
// elapsed gives -1. Callers therefore compare against a small positive limit instead of testing
// for zero. The clock must not be null.
float timeLeft(const COTimer* clock) {
    return clock->interval - clock->elapsed;
}

using entityhelp::setOpacity;

// Accepts null and entities without a renderable, so callers can pass a slot's timer without
// checking it first.
void hidePicture(KZEntity* entity) {
    if (CO2DRenderable* sprite = entity ? entity->getComponent<CO2DRenderable>() : nullptr) {
        sprite->setVisible(false);
    }
}

// Each key pairs a time with the opacity at that time. The track is bound to the renderable
// component's class, so it acts on the entity that plays it if that entity has such a component.
KZAnimationPtr opacityAnimation(std::initializer_list<std::pair<float, float>> keys) {
    KZAnimationPtr animation(new KZAnimation());
    const int renderable = CO2DRenderable::classId();
    for (const auto& key : keys) {
        KZAnimation::addKey(renderable, "opacity", animation.get(), key.first, key.second, 0);
    }
    return animation;
}

COItemAssembled* recipeOf(KZEntity* entity) {
    return entity ? entity->getComponent<COItemAssembled>() : nullptr;
}

bool listed(const std::vector<KZEntity*>& list, const KZEntity* entity) {
    return std::find(list.begin(), list.end(), entity) != list.end();
}

} // namespace

// Stores a plain pointer and takes no ownership. The position in the list matters: the find
// methods hand back an index into it, and chooseProduct settles equal matches in favour of the
// product added earlier.
void COItemStationWithShowPoint::addProduct(KZEntity* product) {
    if (!d->productRecord) {
        KZLOG_ERROR("COItemStationWithShowPoint: %s makes no products", owner()->name().c_str());
        return;
    }
    d->productRecord->products.push_back(product);
}

// Asks each recipe which candidates it would use and keeps the match with the newer picks, a
// higher index being a later pick. Returns the product's index, or -1 when nothing matches.
// pieceOrder is written only on a match and keeps the recipe's own order, not the sorted one,
// because callers read its first entry as the main piece.
int COItemStationWithShowPoint::chooseProduct(const std::vector<KZEntity*>& products,
                                              const std::vector<KZEntity*>& candidates,
                                              std::vector<int>& pieceOrder) {
    int chosen = -1;
    int threshold = -1;
    std::vector<int> chosenSorted;
    for (std::size_t p = 0; p < products.size(); ++p) {
        COItemAssembled* recipe = recipeOf(products[p]);
        const std::vector<int> match = recipe ? recipe->matchParts(candidates) : std::vector<int>();
        if (match.empty()) {
            continue;
        }
        std::vector<int> sorted = match;
        std::sort(sorted.begin(), sorted.end());
        // threshold is the oldest pick of the best match so far. A match whose newest pick is
        // older than that cannot win at any position, so it is passed over. After {1, 2} is chosen
        // the threshold is 1, and a match of {0} is skipped.
        if (sorted.back() < threshold) {
            continue;
        }
        bool take = chosen < 0;
        // Newer goods win: the first position from the end where this match holds the later
        // pick decides; equal matches keep the earlier product.
        auto mine = sorted.rbegin();
        // With {0, 1} chosen, a match of {1, 2} wins at once because 2 beats 1. An older pick does
        // not end the walk: {1, 2} also replaces {0, 3}, since 2 loses to 3 but 1 then beats 0.
        // Length alone gives no advantage, as the walk stops at the shorter list's end.
        for (auto theirs = chosenSorted.rbegin();
             !take && mine != sorted.rend() && theirs != chosenSorted.rend(); ++mine, ++theirs) {
            take = *mine > *theirs;
        }
        if (take) {
            chosen = static_cast<int>(p);
            chosenSorted = sorted;
            // The unsorted match is what callers get; the sorted copy serves only the comparison
            // with later products.
            pieceOrder = match;
            threshold = sorted.front();
        }
    }
    return chosen;
}

// Looks without changing anything: returns the goods to use up, or an empty list when the station
// makes no products, has no stage or free slot, or no recipe matches. productIndex may be null and
// is left untouched on failure. Unlike findAddOnItem, goods being dragged count too.
std::vector<KZEntity*> COItemStationWithShowPoint::findAssembly(unsigned* productIndex) const {
    std::vector<KZEntity*> consumed;
    ShopFloor* playStage = stage();
    if (!d->productRecord || !playStage || !findFreeSlot()) {
        return consumed;
    }
    const std::vector<KZEntity*> candidates = playStage->getCarriedAndDraggedItems();
    std::vector<int> order;
    const int chosen = chooseProduct(d->productRecord->products, candidates, order);
    if (chosen < 0) {
        return consumed;
    }
    // The indices refer to this same candidates list, so it must not be fetched again in between.
    // Recipe order is kept, which makes the first piece the one whose progress startProduct may
    // carry over.
    for (int index : order) {
        consumed.push_back(candidates[index]);
    }
    if (productIndex) {
        *productIndex = static_cast<unsigned>(chosen);
    }
    return consumed;
}

// Works as findAssembly does, but looks at carried goods without the dragged ones and returns a
// single item, the first piece of the winning match. Null means there is nothing to do.
KZEntity* COItemStationWithShowPoint::findAddOnItem(unsigned* productIndex) const {
    ShopFloor* playStage = stage();
    if (!d->productRecord || !playStage || !findFreeSlot()) {
        return nullptr;
    }
    const std::vector<KZEntity*> candidates = playStage->getCarriedItems();
    std::vector<int> order;
    const int chosen = chooseProduct(d->productRecord->products, candidates, order);
    if (chosen < 0) {
        return nullptr;
    }
    if (productIndex) {
        *productIndex = static_cast<unsigned>(chosen);
    }
    return candidates[order.front()];
}

// A full station counts as a failed drop just like goods that match no recipe, because
// findAssembly returns an empty list for both. A non-empty list also proves that slot is not null,
// since findAssembly insists on a free one.
void COItemStationWithShowPoint::assembleFromHand() {
    if (!d->productRecord) {
        return;
    }
    KZEntity* slot = findFreeSlot();
    unsigned index = 0;
    const std::vector<KZEntity*> consumed = findAssembly(&index);
    if (consumed.empty()) {
        ++d->productRecord->failedDrops;
    } else {
        startProduct(slot, d->productRecord->products[index], consumed);
    }
    flashReminder();
}

// Finding nothing here is silent: no failed drop is counted and no reminder flashes. A found item
// implies a free slot, so the slot can be passed on unchecked.
void COItemStationWithShowPoint::addOnFromHand() {
    if (!d->productRecord) {
        return;
    }
    unsigned index = 0;
    if (KZEntity* item = findAddOnItem(&index)) {
        startProduct(findFreeSlot(), d->productRecord->products[index], {item});
    }
}

// Puts a new product on the slot, starts the slot's timer and moves the consumed goods from the
// hand into the product's stack. They stay there until settleMadeProduct removes them from the
// floor or onProductPickedUp hands them back. consumed must hold at least one entity, as its first
// entry is read without a check.
void COItemStationWithShowPoint::startProduct(KZEntity* slot, KZEntity* recipeEntity,
                                              const std::vector<KZEntity*>& consumed) {
    ShopFloor* playStage = stage();
    COItemAssembled* recipe = recipeOf(recipeEntity);
    KZEntity* product = recipe ? recipe->createProduct() : nullptr;
    COItemGoods* goods = product ? product->getComponent<COItemGoods>() : nullptr;
    if (!playStage || !slot || !goods) {
        KZLOG_ERROR("COItemStationWithShowPoint: %s cannot make its product",
                    owner()->name().c_str());
        // The product may already exist when another part is missing, so it is taken out of the
        // tree again. Up to this point neither the hand nor the slot has been changed.
        if (product) {
            KZEntityPtr gone = product->removeFromParent();
        }
        return;
    }
    // Made in play: served or reworked, it goes, and a restart clears it.
    playStage->addSpawnedItem(product);
    goods->setOnSale(false);
    goods->placeOnShowPoint(slot);
    KZEntity* timer = timerOfSlot(slot);
    if (COGraphicTimer* graphic = timer ? timer->getComponent<COGraphicTimer>() : nullptr) {
        graphic->start();
    }
    COItemGoods* first = consumed.front()->getComponent<COItemGoods>();
    // Progress carries over only when the first piece was last worked on at the station that owns
    // this slot. Progress made at another station does not shorten the work here.
    const bool carried = first && timerOf(timer) && first->priv()->lastStation &&
                         first->priv()->lastStation == getOwnerStation(slot);
    if (carried) {
        // Added after the timer has been started, on top of what it holds. With an interval of 10
        // and a last progress of 4, a timer starting at 0 has 6 left to run.
        timerOf(timer)->elapsed += first->priv()->lastProgress;
    }

    COItem* item = product->getComponent<COItem>();
    COItem* place = slot->getComponent<COItem>();
    if (item && place) {
        item->setX(place->getX());
        item->setY(place->getY());
    }
    if (item) {
        // The product takes the slot's draw order as its resting order, so returning it to its
        // place after a refused cancel does not change how it is layered.
        item->priv()->restZOrder = slot->zOrder();
        product->changeZOrder(slot->zOrder(), false);
        CO2DNode* node = product->getComponent<CO2DNode>();
        CO2DNode* at = slot->getComponent<CO2DNode>();
        if (node && at) {
            const KZ2DVec global = at->getGlobalPos();
            node->setScreenPos(global.x, global.y);
        }
    }
    // A back reference only: cancelled later, the goods take this slot's progress with them.
    if (first && !first->priv()->showPoint) {
        first->priv()->showPoint = slot;
        first->priv()->keepShowPoint = true;
    }
    for (KZEntity* piece : consumed) {
        // Each piece leaves the hand before it goes onto the stack, so it is not carried and
        // stacked at the same time.
        playStage->putDownItem(piece, false);
        goods->stackGoods(piece);
    }
    // Half opacity marks a product still being made; settleMadeProduct sets it back to full.
    setOpacity(product, 0.5f);
    callHomeNpc();
    eventWorkStarted.raise(owner(), product);
    // Once the placement is whole: carried progress may finish the product at once.
    if (carried) {
        // A step of zero adds no time of its own and just lets the timer notice that it is already
        // past its end. Coming last, it also keeps eventWorkStarted ahead of eventWorkFinished.
        timerOf(timer)->update(timer, 0.0f);
    }
}

// Needs a product record, which assembleFromHand has checked. It runs after successful drops too,
// and those do not reset the count: a failure, a success and another failure still reach two and
// flash the reminder.
void COItemStationWithShowPoint::flashReminder() {
    KZEntity* reminder = d->productRecord->reminder;
    COAnimate* animate = reminder ? reminder->getComponent<COAnimate>() : nullptr;
    if (d->productRecord->failedDrops <= 1 || !animate) {
        return;
    }
    // While the reminder is still playing the count is kept, so the next attempt after it ends can
    // flash it again without two new failures.
    if (animate->animation() && !animate->isFinished() && !animate->isPaused()) {
        return;
    }
    d->productRecord->failedDrops = 0;
    // Fades in until 0.3, stays fully visible until 3.7 and is gone at 4.0.
    animate->play(opacityAnimation({{0.0f, 0.0f}, {0.3f, 1.0f}, {3.7f, 1.0f}, {4.0f, 0.0f}}));
}

// The running fade is replaced by an empty animation before the opacity is set; otherwise its next
// step would bring the reminder back.
void COItemStationWithShowPoint::onReminderClick(KZEntity* reminder) {
    if (COAnimate* animate = reminder ? reminder->getComponent<COAnimate>() : nullptr) {
        animate->play(KZAnimationPtr());
    }
    setOpacity(reminder, 0.0f);
}

void COItemStationWithShowPoint::showFinishedAlert(KZEntity* slot) {
    ShopFloor* playStage = stage();
    if (!playStage || playStage->isRestarting()) {
        return;
    }
    KZEntity* layer =
        playStage->alertLayer() ? playStage->alertLayer() : playStage->floorEntity();
    // The alert lives in the tree until its animation ends, when onAlertFinished removes it.
    KZEntity* alert = layer->appendNewChild("alertTextAssembled");
    CO2DNode* node = alert->getComponent<CO2DNode>();
    CO2DNode* at = slot ? slot->getComponent<CO2DNode>() : nullptr;
    if (node && at) {
        node->setPos(at->getPos().x, at->getPos().y);
    }
    if (COAnimate* animate = alert->getComponent<COAnimate>()) {
        animate->eventFinished.connect(this, &COItemStationWithShowPoint::onAlertFinished);
        animate->play(opacityAnimation({{0.0f, 0.0f}, {0.25f, 1.0f}, {1.25f, 1.0f}, {1.5f, 0.0f}}));
    } else {
        KZLOG_ERROR("COItemStationWithShowPoint: \"alertTextAssembled\" has no COAnimate");
        // Without an animation no finished event would ever arrive to remove the alert, so it goes
        // right away. The sound below is still played.
        KZEntityPtr gone = alert->removeFromParent();
    }
    playSound("stationComplete");
}

// Shared ending for assembled and dyed products: full opacity, used-up pieces off the floor, an
// entry in the finished list, then the alert. The slot must still hold the product, so callers
// clear the show point afterwards.
KZEntity* COItemStationWithShowPoint::settleMadeProduct(KZEntity* slot) {
    COItemShowPoint* point = slot ? slot->getComponent<COItemShowPoint>() : nullptr;
    KZEntity* product = point ? point->getGoods() : nullptr;
    if (COItemGoods* goods = product ? product->getComponent<COItemGoods>() : nullptr) {
        setOpacity(product, 1.0f);
        for (KZEntity* piece : goods->getStackedGoods()) {
            if (COItemGoods* pieceGoods = piece->getComponent<COItemGoods>()) {
                pieceGoods->removeFromFloor();
            }
        }
    }
    // A restart finishes a slot that finished before: its product is listed once.
    if (ShopFloor* playStage = stage();
        playStage && !listed(playStage->getFinishedProducts(), product)) {
        playStage->addFinishedProduct(product);
    }
    showFinishedAlert(slot);
    return product;
}

void COItemStationWithShowPoint::onAlertFinished(KZEntity* alert) {
    // Held until this handler returns: the alert is inside its own update.
    KZEntityPtr keep = alert->removeFromParent();
}

// Called when a timer runs out and also directly by completeAddOns, so the clock may still be
// running and is stopped first. The event comes last, so listeners see a product that is already
// settled.
void COItemStationWithShowPoint::onProductTimerFinished(KZEntity* timer) {
    if (COTimer* clock = timerOf(timer)) {
        clock->stop();
    }
    hidePicture(timer);
    KZEntity* product = settleMadeProduct(slotOfTimer(timer));
    releaseNpcs();
    eventWorkFinished.raise(owner(), product);
}

// Handles three situations for the slot holding the item: a drag pauses unfinished work, a product
// whose timer is no longer running is taken away, and a click on work in progress cancels it and
// gives the pieces back.
void COItemStationWithShowPoint::onProductPickedUp(KZEntity* item) {
    ShopFloor* playStage = stage();
    if (!playStage || !item) {
        return;
    }
    // Held: a cancelled product leaves the tree here.
    KZEntityPtr keep(item);
    // A copy of the list, so a change to the station's slots during the calls below cannot upset
    // the loop.
    const std::vector<KZEntity*> slots = d->showPoints;
    for (KZEntity* slot : slots) {
        COItemShowPoint* point = slot->getComponent<COItemShowPoint>();
        if (!point || point->getGoods() != item) {
            continue;
        }
        KZEntity* timer = timerOfSlot(slot);
        COTimer* clock = timerOf(timer);
        COItemGoods* goods = item->getComponent<COItemGoods>();
        if (playStage->isDragging()) {
            if (clock && timeLeft(clock) > 0.0001f) {
                clock->pause();
                hidePicture(timer);
            }
        } else if (!clock || clock->state != TIMER_RUNNING || timeLeft(clock) <= 0.001f) {
            if (goods) {
                goods->leaveShowPoint();
            }
            if (clock) {
                clock->stop();
            }
            hidePicture(timer);
            const std::vector<KZEntity*> pieces =
                goods ? goods->getStackedGoods() : std::vector<KZEntity*>();
            if (COItem* shopItem = item->getComponent<COItem>()) {
                if (!pieces.empty()) {
                    // Off the slot, the slot's draw order no longer applies; the product rests at
                    // the order of its first piece instead.
                    shopItem->priv()->restZOrder = pieces.front()->zOrder();
                }
            }
        } else {
            // The product leaves the hand before its pieces are asked back into it. If pickUpStack
            // refuses, the product returns to its place and the timer, which was never stopped,
            // runs on.
            playStage->putDownItem(item, false);
            if (goods && goods->pickUpStack()) {
                goods->leaveShowPoint();
                playStage->destroySpawnedItem(item);
                if (item->getParent()) {
                    KZEntityPtr gone = item->removeFromParent();
                }
                // A running clock was found on this timer to get here, so the timer cannot be
                // null.
                if (COGraphicTimer* graphic = timer->getComponent<COGraphicTimer>()) {
                    graphic->stop();
                }
            } else if (COItem* shopItem = item->getComponent<COItem>()) {
                shopItem->returnToRestPlace();
            }
        }
    }
    layoutNpcs();
}

// Ends the work on all slots and also forgets failed drops, so old failures do not count towards
// the next reminder.
void COItemStationWithShowPoint::completeAssemblies() {
    completeAddOns();
    if (d->productRecord) {
        d->productRecord->failedDrops = 0;
    }
}

// Finishes each slot that has a timer, whether or not it had run out, then takes the held goods
// off the floor. Clearing the show point comes last, because both earlier steps find the product
// through it.
void COItemStationWithShowPoint::completeAddOns() {
    const std::vector<KZEntity*> slots = d->showPoints;
    for (KZEntity* slot : slots) {
        if (KZEntity* timer = timerOfSlot(slot)) {
            onProductTimerFinished(timer);
        }
        COItemShowPoint* point = slot->getComponent<COItemShowPoint>();
        KZEntity* held = point ? point->getGoods() : nullptr;
        if (COItemGoods* goods = held ? held->getComponent<COItemGoods>() : nullptr) {
            goods->removeFromFloor();
        }
        if (point) {
            point->clearGoods();
        }
    }
}

// The first product with this name and colour supplies the part pairs; an empty list means this
// station has no such product.
std::vector<std::pair<std::string, std::string>>
COItemStationWithShowPoint::getAssemblyList(const std::string& name,
                                            const std::string& color) const {
    if (d->productRecord) {
        for (KZEntity* product : d->productRecord->products) {
            COItem* item = product ? product->getComponent<COItem>() : nullptr;
            COItemAssembled* recipe = recipeOf(product);
            if (item && recipe && item->getName() == name && item->getColor() == color) {
                return recipe->getPartPairs();
            }
        }
    }
    return {};
}

// Asks the recipes in list order and returns the first result offered, so the order of addProduct
// calls decides when several would match. Returns an empty pointer when none does.
KZEntityPtr COItemStationWithShowPoint::findAssembledResult(const std::string& name,
                                                            const std::string& color) const {
    if (d->productRecord) {
        for (KZEntity* product : d->productRecord->products) {
            if (COItemAssembled* recipe = recipeOf(product)) {
                if (KZEntityPtr pad = recipe->getResultIfMatches(name, color)) {
                    return pad;
                }
            }
        }
    }
    return KZEntityPtr();
}
