// The player's hand: items taken with a click follow the pointer as thumbnails in rows of three
// until a serve, a drop or a put-down lets them go.
#include "base/EntityHelpers.h"
#include "base/Layout.h"
#include "base/MRK3Save.h"
#include "items/COItem.h"
#include "items/COItemAddition.h"
#include "items/COItemGoods.h"
#include "items/COItemStation.h"
#include "items/StationHelpers.h"
#include "play/COCustomerBalloon.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "play/StageTutorial.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COAnimate.h"
#include "scene/COMouse.h"
#include "scene/KZCOInputSystem.h"

#include <algorithm>

namespace {

constexpr int kCarriedZOrder = 1000;
constexpr float kCell = 55.0f;
constexpr float kDragShift = 50.0f;
// The pointer and the nodes' screen space are the layout's: the root's move for a narrow
// window is applied when drawing.
using layout::kShownLeft;
using layout::kShownRight;

void setPixelSnap(KZEntity* item, KZPixelSnap mode) {
    if (CO2DRenderable* renderable = item->getComponent<CO2DRenderable>()) {
        renderable->setPixelSnap(mode);
    }
}

using entityhelp::contains;
using entityhelp::setPickable;
using stationhelp::kindOf;

// Show points of group, dye and sale stations show their goods as thumbnails.
bool showsThumbnails(KZEntity* showPoint) {
    const int kind = showPoint ? kindOf(showPoint) : -1;
    return kind == 15 || kind == 22 || kind == 26;
}

} // namespace

bool COPlayStage::pickUpItem(KZEntity* item) {
    if (!item) {
        return false;
    }
    setPixelSnap(item, KZ_PIXEL_SNAP);
    if (static_cast<int>(d->carriedItems.size()) >= d->maxCarriedItems ||
        contains(d->carriedItems, item)) {
        return false;
    }
    // Goods held in a drag count against the step's requests as much as the hand's.
    if (d->tutorial &&
        !stageTutorial().isDropAllowed(d->tutorial, item, getCarriedAndDraggedItems())) {
        return false;
    }
    auto queued = std::find(d->restockQueue.begin(), d->restockQueue.end(), item);
    if (queued != d->restockQueue.end()) {
        d->restockQueue.erase(queued);
    }
    COItem* shopItem = item->getComponent<COItem>();
    if (COAnimate* animate = item->getComponent<COAnimate>()) {
        animate->play(KZAnimationPtr());
    }
    if (shopItem && shopItem->priv()->glowPulsing) {
        shopItem->onGlowFinished(item);
    }
    if (!d->dragging) {
        setPickable(item, false);
    }
    item->changeZOrder(kCarriedZOrder + static_cast<int>(d->carriedItems.size()), false);
    d->carriedItems.push_back(item);
    if (shopItem) {
        shopItem->showThumbnail();
    }
    recordAction("addToStack");
    eventItemPickedUp.raise(item);
    KZCOInputSystem* input = KZCOInputSystem::instance();
    arrangeCarriedItems(0, 0, input->getMouseX(), input->getMouseY());
    d->handChanged = true;
    return true;
}

void COPlayStage::putDownItem(KZEntity* item, bool removeAddition) {
    putDown(item, removeAddition, true);
}

void COPlayStage::handOverItem(KZEntity* item) {
    putDown(item, true, false);
}

void COPlayStage::putDown(KZEntity* item, bool removeAddition, bool boxGoesBack) {
    if (!item) {
        return;
    }
    // Held: detaching a magical box may end it while this runs.
    KZEntityPtr keep(item);
    setPixelSnap(item, KZ_PIXEL_AUTO);
    std::vector<KZEntity*>* list = nullptr;
    if (contains(d->carriedItems, item)) {
        list = &d->carriedItems;
    } else if (contains(d->draggedItems, item)) {
        list = &d->draggedItems;
    }
    if (list) {
        COItem* shopItem = item->getComponent<COItem>();
        const int kind = kindOf(item);
        if (kind == ITEM_MAGICAL_BOX) {
            if (boxGoesBack) {
                returnMagicalBox();
            }
            if (item->getParent()) {
                KZEntityPtr gone = item->removeFromParent();
            }
        }
        if (shopItem && kind != ITEM_NPC) {
            shopItem->returnToPlace();
        }
        if (removeAddition) {
            if (COItemAddition* additions = item->getComponent<COItemAddition>()) {
                additions->removeAdditionVisuals();
                item->removeComponent(COItemAddition::classId());
            }
        }
        if (shopItem && kind != ITEM_MAGICAL_BOX) {
            shopItem->showPicture();
        }
        if (shopItem) {
            shopItem->hideGlow();
        }
        if (kind == ITEM_NPC) {
            if (shopItem) {
                item->changeZOrder(shopItem->priv()->restZOrder, false);
            }
        }
        COItemGoods* goods = item->getComponent<COItemGoods>();
        if (shopItem && goods && showsThumbnails(goods->priv()->showPoint)) {
            shopItem->showThumbnail();
        }
        auto at = std::find(list->begin(), list->end(), item);
        if (at != list->end()) {
            list->erase(at);
        }
        if (kind == ITEM_LABEL) {
            refreshLabelStock(item);
        }
    }
    setPickable(item, true);
    d->handChanged = true;
    KZCOInputSystem* input = KZCOInputSystem::instance();
    arrangeCarriedItems(0, 0, input->getMouseX(), input->getMouseY());
    eventItemPutDown.raise(item);
}

void COPlayStage::arrangeCarriedItems(int, int, int x, int y) {
    if (x == 0 && y == 0) {
        KZCOInputSystem* input = KZCOInputSystem::instance();
        x = input->getMouseX();
        y = input->getMouseY();
    }
    const std::vector<KZEntity*>& hand = d->dragging ? d->draggedItems : d->carriedItems;
    const float shift = d->dragging ? kDragShift : 0.0f;
    const int count = static_cast<int>(hand.size());
    std::vector<float> lefts(count);
    float blockLeft = 0.0f, blockRight = 0.0f;
    for (int k = 0; k < count; ++k) {
        CO2DNode* node = hand[count - 1 - k]->getComponent<CO2DNode>();
        const float width = node ? node->getWidth() : 0.0f;
        lefts[k] = static_cast<float>(x) + shift - 40.0f + 35.0f +
                   kCell * static_cast<float>(k % 3) - width / 2.0f;
        blockLeft = k == 0 ? lefts[k] : std::min(blockLeft, lefts[k]);
        blockRight = k == 0 ? lefts[k] + width : std::max(blockRight, lefts[k] + width);
    }
    // Beside a customer at either end the columns would leave the part every window shows.
    float nudge = 0.0f;
    if (blockRight > kShownRight) {
        nudge = kShownRight - blockRight;
    }
    if (blockLeft + nudge < kShownLeft) {
        nudge = kShownLeft - blockLeft;
    }
    for (int k = 0; k < count; ++k) {
        KZEntity* item = hand[count - 1 - k];
        CO2DNode* node = item->getComponent<CO2DNode>();
        if (!node) {
            continue;
        }
        const float screenX = lefts[k] + nudge;
        const float screenY = static_cast<float>(y) - 60.0f + 35.0f +
                              kCell * static_cast<float>(k / 3) - node->getHeight() / 2.0f;
        const KZ2DVec inParent = node->screenToParent(KZ2DVec(screenX, screenY));
        const KZ2DVec anchor = node->getAnchorOffset();
        node->setPos(inParent.x + anchor.x, inParent.y + anchor.y);
    }
}

void COPlayStage::clearHand() {
    while (!d->carriedItems.empty()) {
        KZEntity* item = d->carriedItems.front();
        if (COItemGoods* goods = item->getComponent<COItemGoods>()) {
            goods->removeFromFloor();
            putDownItem(item, true);
            updateMagicalBoxOf(d->magicalBoxStation);
            destroySpawnedItem(item);
        } else {
            putDownItem(item, false);
        }
        // An item that did not leave the list would loop here for ever.
        if (!d->carriedItems.empty() && d->carriedItems.front() == item) {
            d->carriedItems.erase(d->carriedItems.begin());
        }
    }
}

void COPlayStage::endDrag() {
    if (!d->dragging) {
        return;
    }
    while (!d->carriedItems.empty()) {
        KZEntity* item = d->carriedItems.front();
        putDownItem(item, false);
        // An item that did not leave the list would loop here for ever.
        if (!d->carriedItems.empty() && d->carriedItems.front() == item) {
            d->carriedItems.erase(d->carriedItems.begin());
        }
    }
    d->carriedItems.swap(d->draggedItems);
    d->draggedItems.clear();
    d->dragging = false;
    arrangeCarriedItems(0, 0, 0, 0);
}

void COPlayStage::serveCustomers(KZEntity*, int, int) {
    if (d->pauseCount > 0 || (tutorialLockServe && tutorialLockRightClick)) {
        return;
    }
    d->serving = true;
    std::vector<KZEntity*> waiting;
    for (const auto& slot : d->customerBalloons) {
        COCustomerBalloon* balloon =
            slot.second ? slot.second->getComponent<COCustomerBalloon>() : nullptr;
        if (balloon && !balloon->priv()->busy) {
            waiting.push_back(slot.second);
        }
    }
    std::stable_sort(waiting.begin(), waiting.end(), compareServeOrder);
    for (KZEntity* balloon : waiting) {
        // Held: a serve may end a customer's visit while the others still wait their turn.
        KZEntityPtr keep(balloon);
        if (COCustomerBalloon* component = balloon->getComponent<COCustomerBalloon>()) {
            component->serveCarriedItems(balloon);
        }
    }
    // A copy: putting labels down and queueing them changes the hand.
    const std::vector<KZEntity*> hand = d->carriedItems;
    for (KZEntity* item : hand) {
        if (kindOf(item) == ITEM_LABEL) {
            putDownItem(item, false);
            queueRestock(item);
        }
    }
    eventServeDone.raise();
    d->serving = false;
}

std::vector<KZEntity*> COPlayStage::getCarriedItems() const {
    return d->carriedItems;
}

std::vector<KZEntity*> COPlayStage::getCarriedAndDraggedItems() const {
    std::vector<KZEntity*> items = d->carriedItems;
    items.insert(items.end(), d->draggedItems.begin(), d->draggedItems.end());
    return items;
}

void COPlayStage::refreshRequestPads() {
    std::vector<KZEntity*> balloons;
    for (const auto& slot : d->customerBalloons) {
        if (slot.second) {
            balloons.push_back(slot.second);
        }
    }
    std::stable_sort(balloons.begin(), balloons.end(), compareServeOrder);
    // One pass over one copy of the hand: an item a customer earlier in the order can take
    // is not shown as kept for a later one.
    std::vector<KZEntity*> carried = d->carriedItems;
    std::vector<KZEntity*> reserved;
    for (KZEntity* balloon : balloons) {
        if (COCustomerBalloon* shown = balloonOf(balloon)) {
            shown->updatePadLooks(carried, reserved);
        }
    }
}

void COPlayStage::useMagicalBox() {
    const int held = MRK3Save::getHint();
    d->hintsBeforeBox = std::max(d->hintsBeforeBox, held);
    // None held, none to take: a count below zero would be read back as none and a later
    // give-back would make a hint out of nothing.
    if (held > 0) {
        MRK3Save::setHint(held - 1);
    }
    updateMagicalBoxOf(d->magicalBoxStation);
}

void COPlayStage::returnMagicalBox() {
    // The hint taken comes back whole, also above a smaller box's limit; a box taken with no
    // hint held gives none back.
    const int held = MRK3Save::getHint();
    if (d->hintsBeforeBox > held) {
        MRK3Save::restoreHint(held + 1);
    } else {
        MRK3Save::setHint(held + 1);
    }
    updateMagicalBoxOf(d->magicalBoxStation);
}
