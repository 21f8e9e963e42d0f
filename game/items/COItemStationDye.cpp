// The dye station's job: a copy of carried goods waits on a slot under a popup of the colours
// it can take; a click on a colour swaps it for the dyed product, made while the slot's timer
// runs under a coloured effect.
#include "items/COItemStationWithShowPoint.h"

#include "base/EntityHelpers.h"
#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "items/COItem.h"
#include "items/COItemAddition.h"
#include "items/COItemAssembled.h"
#include "items/COItemGoods.h"
#include "items/COItemShowPoint.h"
#include "items/COItemStation.h"
#include "items/ShopFloor.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/COMouse.h"
#include "scene/COParticleEmitter.h"
#include "ui/COGraphicTimer.h"
#include "ui/COTimer.h"

#include <algorithm>

namespace {

// The popup's buttons are its children with the keys "1" to "3". Raising this number needs popups
// with matching keys.
constexpr int kDyeButtons = 3;

using entityhelp::setOpacity;
using entityhelp::timerOf;

// Accepts null, which lets callers pass a missing popup, timer or button without a check.
void setShownDye(KZEntity* entity, bool shown) {
    if (CO2DRenderable* sprite = entity ? entity->getComponent<CO2DRenderable>() : nullptr) {
        sprite->setVisible(shown);
    }
}

using entityhelp::firstChild;
using entityhelp::showPicture;

} // namespace

// A missing button is logged and skipped, and the remaining ones still work. The popup itself must
// not be null. The handlers get only the button, and find its slot again through
// slotOfPopupButton.
void COItemStationWithShowPoint::connectDyePopup(KZEntity* popup) {
    for (int i = 1; i <= kDyeButtons; ++i) {
        KZEntity* button = popup->getByKey(formatString("%d", i));
        COMouse* mouse = button ? button->getComponent<COMouse>() : nullptr;
        if (!mouse) {
            KZLOG_ERROR("COItemStationWithShowPoint: the dye popup has no button \"%d\"", i);
            continue;
        }
        mouse->eventMouseIn.connect(this, &COItemStationWithShowPoint::onDyeColorOver);
        mouse->eventMouseOut.connect(this, &COItemStationWithShowPoint::onDyeColorOut);
        mouse->eventLeftMouseClick.connect(this, &COItemStationWithShowPoint::onDyeColorClick);
    }
}

// Finds the carried goods that some dye recipe accepts, preferring newer ones as chooseProduct
// does. Changes nothing, and returns null without a dye record, stage, free slot or match.
KZEntity* COItemStationWithShowPoint::findDyeItem(unsigned* productIndex) const {
    ShopFloor* playStage = stage();
    if (!d->dyeRecord || !playStage || !findFreeSlot()) {
        return nullptr;
    }
    std::vector<KZEntity*> candidates;
    for (KZEntity* item : playStage->getCarriedItems()) {
        COItemGoods* goods = item ? item->getComponent<COItemGoods>() : nullptr;
        // Goods tied to one of this station's own slots are left out, so what already stands here
        // is not taken as new work.
        if (goods && slotIndex(goods->priv()->showPoint) < 0) {
            candidates.push_back(item);
        }
    }
    std::vector<int> order;
    const int chosen = chooseProduct(d->dyeRecord->products, candidates, order);
    if (chosen < 0) {
        return nullptr;
    }
    if (productIndex) {
        *productIndex = static_cast<unsigned>(chosen);
    }
    // The indices count within the filtered list, not within the carried items. With three carried
    // goods and the first left out, index 0 means the second.
    return candidates[order.front()];
}

// First half of the job: puts a copy of the goods on a free slot and opens the colour popup. The
// timer does not start here; that waits for onDyeColorClick. The product index is not asked for,
// because the colour chosen later decides the product.
void COItemStationWithShowPoint::dyeFromHand() {
    ShopFloor* playStage = stage();
    KZEntity* goods = findDyeItem(nullptr);
    if (!playStage || !goods) {
        return;
    }
    // Not null here, as findDyeItem returns goods only while a slot is free.
    KZEntity* slot = findFreeSlot();
    KZEntity* copy = cloneForWork(goods);
    COItemGoods* copyGoods = copy->getComponent<COItemGoods>();
    if (copyGoods) {
        copyGoods->placeOnShowPoint(slot);
    }
    KZEntity* timer = timerOfSlot(slot);
    // suspendedTimers holds the timers of slots whose colour is chosen and whose dyeing has not
    // finished. A fresh copy has no colour yet, so a leftover entry would make onDyeItemPickedUp
    // treat it as a dyed product.
    d->dyeRecord->suspendedTimers.erase(timer);
    COItem* item = copy->getComponent<COItem>();
    // Switched to the thumbnail before the size is read for the placement below.
    item->showThumbnail();

    CO2DNode* at = slot->getComponent<CO2DNode>();
    CO2DNode* node = copy->getComponent<CO2DNode>();
    if (at && node) {
        const KZ2DVec p = at->getPos();
        // Centred across the slot and standing on its lower edge. A slot at 100, 200 sized 80 by
        // 60 puts goods of 50 by 40 at x = 100 + 15 = 115 and y = 200 + 60 - 40 = 220. Fractions
        // are cut off.
        const int x = static_cast<int>(p.x + 0.5f * (at->getWidth() - node->getWidth()));
        const int y = static_cast<int>(p.y + at->getHeight() - node->getHeight());
        item->setX(x);
        item->setY(y);
        item->priv()->restZOrder = slot->zOrder();
        copy->changeZOrder(slot->zOrder(), false);
        node->setScreenPosX(static_cast<float>(x));
        node->setScreenPosY(static_cast<float>(y));
    }
    setOpacity(copy, 0.5f);
    eventWorkStarted.raise(owner(), copy);

    // Looked up with find, so a slot without a popup gets no empty entry in the map.
    auto popup = d->dyeRecord->popups.find(slot);
    if (popup != d->dyeRecord->popups.end()) {
        setShownDye(popup->second, true);
        // The example picture stays hidden until the mouse is over a colour.
        setShownDye(popup->second->getByKey("example"), false);
        d->dyeRecord->activeTimers.erase(timer);
        fillDyeButtons(popup->second, copy);
    }
}

// Gives the buttons the colours these goods can take, in the map's sorted order: blue, green and
// red land on buttons 1, 2 and 3. buttonColors records the choice, and the mouse handlers read it
// from there. Goods without an entry leave all the buttons hidden. Needs a dye record.
void COItemStationWithShowPoint::fillDyeButtons(KZEntity* popup, KZEntity* goods) {
    COItem* item = goods ? goods->getComponent<COItem>() : nullptr;
    const std::map<std::string, KZEntity*>* colors = nullptr;
    if (item) {
        const auto byName = d->dyeRecord->productMap.find(item->getName());
        if (byName != d->dyeRecord->productMap.end()) {
            const auto byColor = byName->second.find(item->getColor());
            colors = byColor == byName->second.end() ? nullptr : &byColor->second;
        }
    }
    int i = 1;
    if (colors) {
        for (const auto& color : *colors) {
            // Once the buttons are used up, i stays at 4, so each further colour is logged and the
            // clean-up loop below has nothing left to do.
            if (i > kDyeButtons) {
                KZLOG_ERROR("COItemStationWithShowPoint: %s %s has more dye colours than the "
                            "popup's buttons; \"%s\" is not offered",
                            item->getColor().c_str(), item->getName().c_str(), color.first.c_str());
                continue;
            }
            // i moves on even if the button is missing, so the next colour goes to the next key.
            KZEntity* button = popup->getByKey(formatString("%d", i++));
            if (button) {
                d->dyeRecord->buttonColors[button] = color.first;
                showPicture(button, "guiDyeColor_" + color.first);
                setShownDye(button, true);
            }
        }
    }
    // Buttons beyond the goods' colours would offer what earlier goods could take.
    for (; i <= kDyeButtons; ++i) {
        KZEntity* button = popup->getByKey(formatString("%d", i));
        if (button) {
            // Erasing the colour matters as much as hiding the picture: without an entry, the
            // hover and click handlers ignore the button.
            d->dyeRecord->buttonColors.erase(button);
            setShownDye(button, false);
        }
    }
}

// Searches the popups for the button's parent, so a button must be a direct child of its popup. A
// result that is not null also proves that the dye record exists and has a popup for the slot,
// which the mouse handlers rely on.
KZEntity* COItemStationWithShowPoint::slotOfPopupButton(KZEntity* button) const {
    KZEntity* popup = button ? button->getParent() : nullptr;
    if (!d->dyeRecord || !popup) {
        return nullptr;
    }
    for (const auto& entry : d->dyeRecord->popups) {
        if (entry.second == popup) {
            return entry.first;
        }
    }
    return nullptr;
}

// Follows the map from the goods' name to their present colour and then to the dye colour. The
// result is the recipe entity, from which createProduct makes the actual goods. Null if any of the
// three steps finds nothing.
KZEntity* COItemStationWithShowPoint::findDyeProduct(KZEntity* goods,
                                                     const std::string& dyeColor) const {
    COItem* item = goods ? goods->getComponent<COItem>() : nullptr;
    if (!item || !d->dyeRecord) {
        return nullptr;
    }
    const auto& map = d->dyeRecord->productMap;
    const auto byName = map.find(item->getName());
    if (byName == map.end()) {
        return nullptr;
    }
    const auto byColor = byName->second.find(item->getColor());
    if (byColor == byName->second.end()) {
        return nullptr;
    }
    const auto product = byColor->second.find(dyeColor);
    return product == byColor->second.end() ? nullptr : product->second;
}

// Shows the button's hover picture and an example of what the goods would become. The goods on the
// slot stay as they are.
void COItemStationWithShowPoint::onDyeColorOver(KZEntity* button) {
    KZEntity* slot = slotOfPopupButton(button);
    if (!slot) {
        return;
    }
    const auto color = d->dyeRecord->buttonColors.find(button);
    if (color == d->dyeRecord->buttonColors.end()) {
        return;
    }
    KZEntity* popup = d->dyeRecord->popups[slot];
    KZEntity* example = popup->getByKey("example");
    setShownDye(example, true);
    showPicture(button, "guiDyeColor_" + color->second + "Over");
    COItemShowPoint* point = slot->getComponent<COItemShowPoint>();
    COItemAssembled* recipe = nullptr;
    if (KZEntity* product = findDyeProduct(point ? point->getGoods() : nullptr, color->second)) {
        recipe = product->getComponent<COItemAssembled>();
    }
    // A product is made just to learn its thumbnail name. It is never added to the stage's spawned
    // items and leaves the tree again at the end of this method.
    KZEntity* preview = recipe ? recipe->createProduct() : nullptr;
    if (!preview) {
        return;
    }
    if (COItem* item = preview->getComponent<COItem>()) {
        showPicture(firstChild(example), item->getThumbnailName());
    }
    KZEntityPtr gone = preview->removeFromParent();
}

// Undoes onDyeColorOver by filling the buttons again, which replaces the hover picture with the
// plain one.
void COItemStationWithShowPoint::onDyeColorOut(KZEntity* button) {
    KZEntity* slot = slotOfPopupButton(button);
    if (!slot) {
        return;
    }
    KZEntity* popup = d->dyeRecord->popups[slot];
    setShownDye(popup->getByKey("example"), false);
    COItemShowPoint* point = slot->getComponent<COItemShowPoint>();
    KZEntity* goods = point ? point->getGoods() : nullptr;
    COItem* item = goods ? goods->getComponent<COItem>() : nullptr;
    const auto& map = d->dyeRecord->productMap;
    const auto byName = item ? map.find(item->getName()) : map.end();
    // Once a colour has been clicked, the slot holds the dyed product, which may have no dye
    // colours of its own. Filling the buttons for such goods would hide them all and drop their
    // colours, so they are left alone.
    if (byName != map.end() && byName->second.count(item->getColor())) {
        fillDyeButtons(popup, goods);
    }
}

// Second half of the job: replaces the waiting copy with the dyed product, stacks the copy under
// it and starts the slot's timer. Locked colours and buttons without a colour are ignored.
void COItemStationWithShowPoint::onDyeColorClick(KZEntity* button) {
    ShopFloor* playStage = stage();
    KZEntity* slot = slotOfPopupButton(button);
    if (!playStage || !slot) {
        return;
    }
    const auto color = d->dyeRecord->buttonColors.find(button);
    if (color == d->dyeRecord->buttonColors.end()) {
        return;
    }
    // A copy, so refilling the buttons later cannot change the colour used in the rest of this
    // method.
    const std::string c = color->second;
    const auto lock = d->dyeRecord->colorLocks.find(c);
    // A colour with no entry in the map counts as unlocked.
    if (lock != d->dyeRecord->colorLocks.end() && lock->second) {
        return;
    }
    COItemShowPoint* point = slot->getComponent<COItemShowPoint>();
    KZEntity* goods = point ? point->getGoods() : nullptr;
    KZEntity* recipeEntity = findDyeProduct(goods, c);
    COItemAssembled* recipe =
        recipeEntity ? recipeEntity->getComponent<COItemAssembled>() : nullptr;
    // Checked before anything is changed: with no recipe the popup stays open and the goods stay
    // on the slot, so another colour can still be picked.
    if (!recipe) {
        KZLOG_ERROR("COItemStationWithShowPoint: no dye product for the slot's goods in \"%s\"",
                    c.c_str());
        return;
    }
    setShownDye(d->dyeRecord->popups[slot], false);
    // Held: the show point lets go of it, and listeners of the removal may too.
    KZEntityPtr keep(goods);
    point->clearGoods();
    KZEntity* product = recipe->createProduct();
    COItem* item = product ? product->getComponent<COItem>() : nullptr;
    COItemGoods* productGoods = product ? product->getComponent<COItemGoods>() : nullptr;
    if (!item || !productGoods) {
        KZLOG_ERROR("COItemStationWithShowPoint: the dye product in \"%s\" is no goods", c.c_str());
        return;
    }
    if (CO2DNode* from = goods->getComponent<CO2DNode>()) {
        const KZ2DVec at = from->getPos();
        // Its home is the slot too: put back, it lands there rather than at the floor's corner.
        item->priv()->x = item->priv()->restX = static_cast<int>(at.x);
        item->priv()->y = item->priv()->restY = static_cast<int>(at.y);
        CO2DNode* node = product->getComponent<CO2DNode>();
        // The screen position uses the whole-number resting place, and setPos then applies the
        // exact one. For goods at 115.5 the rest place is 115 while the node stands at 115.5.
        node->setScreenPos(static_cast<float>(item->priv()->restX),
                           static_cast<float>(item->priv()->restY));
        node->setPos(at.x, at.y);
    }
    if (ShopFloor* playStage = stage()) {
        playStage->addSpawnedItem(product);
    }
    // The undyed copy stays in the product's stack, so a cancel can hand it back through
    // pickUpStack, and settleMadeProduct can remove it once the dyeing is done.
    productGoods->stackGoods(goods);
    setOpacity(product, 0.5f);
    item->showThumbnail();
    item->priv()->restZOrder = slot->zOrder();
    product->changeZOrder(slot->zOrder(), false);
    point->setGoods(product);

    // The copy was at half opacity while it waited. It gets full opacity back now, although
    // hidden, because a cancel may return it to the hand.
    setOpacity(goods, 1.0f);
    if (COItem* old = goods->getComponent<COItem>()) {
        old->priv()->y = -1000;
    }
    setShownDye(goods, false);

    KZEntity* timer = timerOfSlot(slot);
    if (COGraphicTimer* graphic = timer ? timer->getComponent<COGraphicTimer>() : nullptr) {
        graphic->start();
    }
    // Marks the slot as dyeing until onDyeTimerFinished or a pick-up takes the entry out.
    d->dyeRecord->suspendedTimers.insert(timer);
    setDyeEffect(slotIndex(slot), c, true);
    // Reports the product's own colour, not the name on the button. eventWorkStarted is not raised
    // here, as dyeFromHand raised it when the copy was put down.
    eventDyeColorChosen.raise(item->getColor());
}

// slot is an index into fxList, which runs parallel to the show points. An index out of range,
// such as the negative one slotIndex gives for an unknown slot, is ignored, as is a slot without
// an emitter.
void COItemStationWithShowPoint::setDyeEffect(int slot, const std::string& color, bool on) {
    if (!d->dyeRecord || slot < 0 || slot >= static_cast<int>(d->dyeRecord->fxList.size())) {
        return;
    }
    KZEntity* fx = d->dyeRecord->fxList[slot];
    COParticleEmitter* emitter = fx ? fx->getComponent<COParticleEmitter>() : nullptr;
    if (!emitter) {
        return;
    }
    if (!on) {
        emitter->stop();
        return;
    }
    // With no colour given, the emitter chosen earlier stays in place, so an interrupted effect
    // starts again in the same colour.
    if (!color.empty()) {
        emitter->setEmitter("dyeStationFx_" + color);
    }
    emitter->start();
}

// Runs when a dye timer ends and is also called by completeDyes for slots still waiting or dyeing.
// Needs a dye record.
void COItemStationWithShowPoint::onDyeTimerFinished(KZEntity* timer) {
    if (COTimer* clock = timerOf(timer)) {
        clock->stop();
    }
    setShownDye(timer, false);
    KZEntity* slot = slotOfTimer(timer);
    // The timer moves from suspendedTimers to activeTimers, where it stays until dyeFromHand puts
    // the next copy on the slot. A later pick-up then treats the goods as finished.
    d->dyeRecord->suspendedTimers.erase(timer);
    d->dyeRecord->activeTimers.insert(timer);
    setDyeEffect(slotIndex(slot), "", false);
    KZEntity* product = settleMadeProduct(slot);
    eventWorkFinished.raise(owner(), product);
}

// Four cases for the slot holding the item: a drag pauses the dyeing, a running timer means
// cancel, a chosen colour without a running timer lets the product go, and otherwise the goods are
// a waiting copy or a finished product.
void COItemStationWithShowPoint::onDyeItemPickedUp(KZEntity* item) {
    ShopFloor* playStage = stage();
    if (!playStage || !item || !d->dyeRecord) {
        return;
    }
    KZEntityPtr keep(item);
    const std::vector<KZEntity*> slots = d->showPoints;
    // Counts by index because the effects are addressed by slot number.
    for (std::size_t i = 0; i < slots.size(); ++i) {
        KZEntity* slot = slots[i];
        COItemShowPoint* point = slot->getComponent<COItemShowPoint>();
        if (!point || point->getGoods() != item) {
            continue;
        }
        KZEntity* timer = timerOfSlot(slot);
        COTimer* clock = timerOf(timer);
        COItemGoods* goods = item->getComponent<COItemGoods>();
        KZEntity* popup = d->dyeRecord->popups[slot];
        const int index = static_cast<int>(i);
        // Stopped up front for all the cases; only a refused cancel turns it on again.
        setDyeEffect(index, "", false);
        if (playStage->isDragging()) {
            if (clock && clock->interval - clock->elapsed > 0.0001f) {
                clock->pause();
                setShownDye(timer, false);
            }
            // Hidden even without a running clock, since a copy still waiting for its colour can
            // be dragged away too.
            setShownDye(popup, false);
        } else if (clock && clock->state == TIMER_RUNNING &&
                   clock->interval - clock->elapsed > 0.001f) {
            // Put down first, then the undyed goods are asked back into the hand. On success the
            // product is destroyed and the slot is free; otherwise it goes back to its place and
            // the timer runs on.
            playStage->putDownItem(item, false);
            if (goods && goods->pickUpStack()) {
                goods->leaveShowPoint();
                playStage->destroySpawnedItem(item);
                if (item->getParent()) {
                    KZEntityPtr gone = item->removeFromParent();
                }
                timer->getComponent<COGraphicTimer>()->stop();
                d->dyeRecord->suspendedTimers.erase(timer);
            } else {
                if (COItem* shopItem = item->getComponent<COItem>()) {
                    shopItem->returnToRestPlace();
                }
                // Still dyeing: its effect goes on.
                setDyeEffect(index, "", true);
            }
        } else if (d->dyeRecord->suspendedTimers.count(timer)) {
            if (goods) {
                goods->leaveShowPoint();
            }
            if (COGraphicTimer* graphic = timer->getComponent<COGraphicTimer>()) {
                graphic->stop();
            }
            // Without this the timer would still count as dyeing after the product has left the
            // slot.
            d->dyeRecord->suspendedTimers.erase(timer);
            const std::vector<KZEntity*> pieces =
                goods ? goods->getStackedGoods() : std::vector<KZEntity*>();
            COItem* shopItem = item->getComponent<COItem>();
            if (shopItem && !pieces.empty()) {
                // The slot's draw order ends with the stay on the slot, so the product takes over
                // that of the goods it was made from.
                shopItem->priv()->restZOrder = pieces.front()->zOrder();
            }
        } else {
            setShownDye(popup, false);
            if (goods) {
                goods->leaveShowPoint();
            }
            // A copy waiting for its colour is at half opacity and must not leave the slot looking
            // unfinished. For a finished product this changes nothing.
            setOpacity(item, 1.0f);
        }
    }
}

// Ends the work on all slots. The timer handler comes first because it finds the goods through the
// show point, which is emptied afterwards; effects and popups are turned off last.
void COItemStationWithShowPoint::completeDyes() {
    ShopFloor* playStage = stage();
    const std::vector<KZEntity*> slots = d->showPoints;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        KZEntity* slot = slots[i];
        if (KZEntity* timer = timerOfSlot(slot)) {
            onDyeTimerFinished(timer);
        }
        COItemShowPoint* point = slot->getComponent<COItemShowPoint>();
        KZEntity* held = point ? point->getGoods() : nullptr;
        if (COItemGoods* goods = held ? held->getComponent<COItemGoods>() : nullptr) {
            goods->removeFromFloor();
            // A copy still waiting for its colour went into the finished list undyed.
            if (playStage) {
                playStage->removeFinishedProduct(held);
            }
        }
        if (point) {
            point->clearGoods();
        }
        setDyeEffect(static_cast<int>(i), "", false);
        if (d->dyeRecord) {
            setShownDye(d->dyeRecord->popups[slot], false);
        }
    }
}

// Passing true blocks the colour: onDyeColorClick then ignores its button. The button stays
// visible and still shows its example on hover. The lock holds for the colour on all of this
// station's slots until it is set again.
void COItemStationWithShowPoint::setDyeColorEnabled(const std::string& color, bool locked) {
    if (d->dyeRecord) {
        d->dyeRecord->colorLocks[color] = locked;
    }
}
