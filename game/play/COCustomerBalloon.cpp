/*
 * Lays out an arriving customer's requests on the balloon and ties the balloon to the stage's
 * pause and repair events. The constructor prepares the balloon's own entity, onParentSet joins
 * the stage once there is one, and showRequests then builds pads, pictures, prices and hearts from
 * the requests already stored. For a repair customer it also calls handRepairItem, which moves the
 * stage's repair item onto the pad. Pads, icons and request names share the index of their
 * request, and the pause handlers work on the pending serves and the bill kept in the same private
 * data.
 */
#include "play/COCustomerBalloon.h"

#include "base/EntityHelpers.h"
#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "files/PLStringTable.h"
#include "items/COItem.h"
#include "items/COItemGoods.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "items/COItemStationWithShowPoint.h"
#include "play/PlayStageTables.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COAnimate.h"
#include "scene/COMouse.h"
#include "ui/CO2DDropTarget.h"
#include "ui/CO2DPLText.h"
#include "ui/COTimer.h"

#include <cmath>

namespace {

// How far inside the pad's corner an add-on's picture starts, clear of the pad's border.
constexpr float kPieceInset = 2.0f;

// Reuses a component the entity already has, so that clicks or drops are not handled by two of the
// same kind.
template <class T> T* getOrAdd(KZEntity* entity) {
    T* component = entity->getComponent<T>();
    return component ? component : entity->addComponent<T>();
}

using entityhelp::posOf;

// A missing entity or node counts as size 0, so placements computed from it fall back to the plain
// position.
float widthOf(KZEntity* entity) {
    CO2DNode* node = entity ? entity->getComponent<CO2DNode>() : nullptr;
    return node ? node->getWidth() : 0.0f;
}

float heightOf(KZEntity* entity) {
    CO2DNode* node = entity ? entity->getComponent<CO2DNode>() : nullptr;
    return node ? node->getHeight() : 0.0f;
}

// Where the entity's own position lies on the screen.
KZ2DVec screenPosOf(KZEntity* entity) {
    CO2DNode* node = entity ? entity->getComponent<CO2DNode>() : nullptr;
    return node ? node->parentToScreen(node->getPos()) : KZ2DVec{0.0f, 0.0f};
}

void placeAt(KZEntity* entity, float x, float y) {
    if (CO2DNode* node = entity ? entity->getComponent<CO2DNode>() : nullptr) {
        node->setPos(x, y);
    }
}

using entityhelp::showPicture;

} // namespace

void COCustomerBalloon::registerClass() {
    declareComponentClass<COCustomerBalloon, KZComponent>("COCustomerBalloon");
}

COCustomerBalloon* balloonOf(KZEntity* entity) {
    return entity ? entity->getComponent<COCustomerBalloon>() : nullptr;
}

COCustomerBalloon::COCustomerBalloon(KZEntity* owner)
    : KZComponent(owner), d(new COCustomerBalloonPrivate()) {
    if (COMouse* mouse = getOrAdd<COMouse>(owner)) {
        mouse->eventLeftMouseClick.connect(this, &COCustomerBalloon::serveCarriedItems);
    }
    getOrAdd<CO2DDropTarget>(owner);
    getOrAdd<COAnimate>(owner);
    // The stage and its shadow layer are reached once the balloon is in the tree.
    owner->parentNotifier.connect(this, &COCustomerBalloon::onParentSet);
}

COCustomerBalloon::~COCustomerBalloon() = default;

void COCustomerBalloon::onParentSet(KZEntity*, KZEntity* parent) {
    // A null parent means the balloon was taken out of a tree. The flag keeps a later move from
    // connecting the pause events again and making a second shadow.
    if (!parent || m_joinedStage) {
        return;
    }
    COPlayStage* stage = playStageOf(owner());
    if (!stage) {
        return;
    }
    // Set only after a stage was found, so joining a tree without one leaves the next parent
    // change free to try again.
    m_joinedStage = true;
    stage->eventPaused.connect(this, &COCustomerBalloon::onPaused);
    stage->eventResumed.connect(this, &COCustomerBalloon::onResumed);
    d->shadowEntity = stage->createCustomerShadow();
}

void COCustomerBalloon::onPaused() {
    if (COAnimate* animate = owner()->getComponent<COAnimate>()) {
        animate->setPaused(true);
    }
    for (PendingServe& serve : d->pendingServes) {
        if (COTimer* timer = serve.timer ? serve.timer->getComponent<COTimer>() : nullptr) {
            // The state is remembered so that onResumed restarts only timers that were running.
            // Pause and resume must alternate: a second pause in a row would record TIMER_PAUSED
            // here, and the timer would not be restarted.
            timer->previousState = timer->state;
            timer->state = TIMER_PAUSED;
        }
    }
    if (COAnimate* animate = d->billingEntity ? d->billingEntity->getComponent<COAnimate>()
                                              : nullptr) {
        animate->setPaused(true);
    }
}

void COCustomerBalloon::onResumed() {
    if (COAnimate* animate = owner()->getComponent<COAnimate>()) {
        animate->setPaused(false);
    }
    for (PendingServe& serve : d->pendingServes) {
        COTimer* timer = serve.timer ? serve.timer->getComponent<COTimer>() : nullptr;
        if (timer && timer->previousState == TIMER_RUNNING) {
            timer->start();
        }
    }
    if (COAnimate* animate = d->billingEntity ? d->billingEntity->getComponent<COAnimate>()
                                              : nullptr) {
        animate->setPaused(false);
    }
}

// Sets up patience and flags for the new customer, then builds one pad per stored request and one
// heart per unit of maxHeart. The lists are only appended to, so the previous customer's entries
// must be gone beforehand, or pads and icons no longer line up with the requests.
void COCustomerBalloon::showRequests(int maxHeart, KZEntity* balloon, float decreaseRate,
                                     const std::string& speciality) {
    if (!balloon) {
        balloon = owner();
    }
    // A rate of zero or less would give endless (or negative) patience.
    if (!(decreaseRate > 0.0f)) {
        KZLOG_ERROR("COCustomerBalloon: decreaseRate %f is not positive; using 10",
                    static_cast<double>(decreaseRate));
        decreaseRate = 10.0f;
    }
    // At least one heart is needed: heartFlags.back() below is undefined on an empty list.
    if (maxHeart < 1) {
        KZLOG_ERROR("COCustomerBalloon: maxHeart %d is below 1; using 1", maxHeart);
        maxHeart = 1;
    }
    d->decreaseRate = decreaseRate;
    d->maxHeart = maxHeart;
    // The rate is seconds per heart, so 5 / rate adds five seconds of grace on top of the full
    // hearts: 4 hearts at rate 10 start at 4.5, which is 45 seconds.
    d->patience = static_cast<float>(maxHeart) + 5.0f / decreaseRate;
    d->speciality = speciality;
    d->fastServe = true;
    d->served = false;
    // A new customer: flights still under way belong to the one before.
    ++d->visitNumber;
    d->tagX2OnItsWay = false;

    d->heartFlags.assign(static_cast<size_t>(maxHeart), false);
    // The top heart starts as if it had already shaken the balloon.
    d->heartFlags.back() = true;

    COPlayStage* stage = playStageOf(balloon);
    if (!stage) {
        KZLOG_ERROR("COCustomerBalloon: no play stage; goods prices count as 0");
    }
    const std::string currency = PLStringTable::instance()->getString("currency.unit");

    for (size_t i = 0; i < d->requests.size(); ++i) {
        const CustomerRequest& request = d->requests[i];
        // Pad names count from 1 while the request index counts from 0.
        KZEntity* pad = balloon->appendNewChild(formatString("customerBalloonPad%d",
                                                             static_cast<int>(i) + 1));
        KZEntity* icon = balloon->appendNewChild("emptyRequest");
        const KZ2DVec padPos = posOf(pad);
        const float padWidth = widthOf(pad);
        const float padHeight = heightOf(pad);

        if (speciality == "repairGirl") {
            showPicture(icon, request.thumbnail);
            d->repairIcon = balloon->appendNewChild("iconNeedRepair");
            // The pad's position is its centre, so this is 15 left of its left edge and 5 above
            // its top: a pad of 80 by 60 at (200, 100) puts the icon at (145, 65).
            placeAt(d->repairIcon, padPos.x - padWidth / 2.0f - 15.0f,
                    padPos.y - padHeight / 2.0f - 5.0f);
            if (CO2DRenderable* renderable = d->repairIcon->getComponent<CO2DRenderable>()) {
                renderable->setOpacity(0.5f);
            }
            // Needs d->repairIcon in place already, because the item's own icon is laid over it.
            handRepairItem(pad);
        } else if (speciality == "negative") {
            showPicture(icon, request.thumbnail + "_negative");
            showPicture(pad, "guiBalloonPadProductInvert");
        } else if (speciality == "detective") {
            showPicture(icon, request.thumbnail + "_detective");
            if (CO2DRenderable* renderable = icon->getComponent<CO2DRenderable>()) {
                // Colouring the picture black leaves only the outline of the goods to go by.
                renderable->setColorize(KZColor3f(0.0f, 0.0f, 0.0f));
            }
        } else {
            showPicture(icon, request.thumbnail);
        }

        placeAt(icon, padPos.x, padPos.y);
        // The price keeps its own colour, so the detective's black stays off the text.
        KZEntity* priceText = icon->getChildAt(0);
        if (CO2DRenderable* renderable =
                priceText ? priceText->getComponent<CO2DRenderable>() : nullptr) {
            renderable->drawState.relativeColour = false;
        }

        const int goodsPrice = stage ? stage->getGoodsPrice(request.goodsName, request.color) : 0;
        int price = goodsPrice;
        // Tied on down the pad's left edge from its top-left corner, over the goods they are
        // asked for, each below the one before.
        float pieceTop = padPos.y - padHeight / 2.0f + kPieceInset;
        for (const std::string& piece : request.pieces) {
            // Each add-on's price is cut to a whole number before it is added, so fractions of
            // several add-ons never sum up to an extra unit.
            price += static_cast<int>(AdditionList::instance()->getPrice(piece));
            KZEntity* pieceIcon = balloon->appendNewChild(piece);
            placeAt(pieceIcon, padPos.x - padWidth / 2.0f + kPieceInset, pieceTop);
            pieceTop += heightOf(pieceIcon);
            // Without a mouse component of its own, the add-on's picture raises no mouse events.
            pieceIcon->removeComponent(COMouse::classId());
            d->pieceIcons.push_back(pieceIcon);
        }
        if (request.onSale) {
            // The 20 percent comes off the goods alone, not the add-ons, and the cast drops the
            // fraction: goods at 99 give -19.8, so -19. With an add-on of 30 the price is 99 + 30
            // - 19 = 110.
            price += static_cast<int>(static_cast<float>(goodsPrice) * -0.2f);
            d->saleIcon = balloon->appendNewChild("iconSale");
            // On the pad's top-right corner, beside the add-ons, not on the wall above it.
            placeAt(d->saleIcon, padPos.x + padWidth / 2.0f + 9.0f - widthOf(d->saleIcon),
                    padPos.y - padHeight / 2.0f + kPieceInset);
        }
        if (CO2DPLText* text = priceText ? priceText->getComponent<CO2DPLText>() : nullptr) {
            text->setText(formatString("%s%d", currency.c_str(), price));
        }

        const bool crafted = request.kind >= 2 && request.kind <= 6;
        // Only kinds 2 to 6 that are not on sale get hover handling. A click on such a pad runs
        // the same serve as a click on the balloon.
        if (crafted && !request.onSale) {
            if (COMouse* mouse = getOrAdd<COMouse>(pad)) {
                mouse->eventLeftMouseClick.connect(this, &COCustomerBalloon::serveCarriedItems);
                mouse->eventMouseIn.connect(this, &COCustomerBalloon::onPadMouseIn);
                mouse->eventMouseOut.connect(this, &COCustomerBalloon::onPadMouseOut);
            }
        }

        // These three lists grow together, once per request, which keeps index i the same request
        // in each of them.
        d->requestNames.push_back(request.goodsName);
        d->pads.push_back(pad);
        d->productIcons.push_back(icon);
    }

    for (int i = 1; i <= maxHeart; ++i) {
        KZEntity* heart = balloon->appendNewChild(formatString("customerHeart%d", i));
        // Each heart is keyed by its number from 1 to maxHeart, while its entry in heartFlags lies
        // one lower: heart "1" belongs to flag 0.
        balloon->setKeyToChild(formatString("%d", i), heart);
    }
}

// The stage's current repair item waits on this customer's pad until it is repaired.
void COCustomerBalloon::handRepairItem(KZEntity* pad) {
    COPlayStage* stage = playStageOf(owner());
    KZEntity* item = stage ? stage->priv()->currentRepairItem : nullptr;
    COItem* shopItem = item ? item->getComponent<COItem>() : nullptr;
    COItemGoods* goods = item ? item->getComponent<COItemGoods>() : nullptr;
    // Everything needed is checked before anything is changed, so a failed handover leaves the
    // item where it was and no repair events connected.
    if (!stage || !shopItem || !goods) {
        KZLOG_ERROR("COCustomerBalloon: %s; the repair item is not handed over",
                    stage ? "no repair item" : "no play stage");
        return;
    }
    // The balloon becomes the show point only for an item that has none; an existing one stays
    // untouched.
    if (!goods->priv()->showPoint) {
        goods->priv()->showPoint = owner();
        goods->priv()->keepShowPoint = true;
    }
    // Comes before the position and z-order are written below, so that the pad's values are the
    // last ones set.
    goods->restoreToFloor(true);

    const KZ2DVec padScreen = screenPosOf(pad);
    // An item is placed by its top-left corner, so half its size is taken off to centre it on the
    // pad. The cast drops fractions: pad at 300 and width 65 give 267.5, so 267.
    const int x = static_cast<int>(padScreen.x - widthOf(item) / 2.0f);
    const int y = static_cast<int>(padScreen.y - heightOf(item) / 2.0f);
    COItemPrivate* itemData = shopItem->priv();
    itemData->x = x;
    itemData->y = y;
    // The rest position equals the current one, which makes the pad the item's resting place.
    itemData->restX = x;
    itemData->restY = y;
    if (CO2DNode* node = item->getComponent<CO2DNode>()) {
        node->setScreenPos(x, y);
    }
    const int zOrder = stage->priv()->balloonZOrder;
    itemData->restZOrder = zOrder;
    itemData->restZOrderKnown = true;
    item->changeZOrder(zOrder, false);

    shopItem->setGlowOpacity(0.5f);
    // A glow that is pulsing stays visible; otherwise it is hidden, with the half opacity already
    // set.
    if (!itemData->glowPulsing && itemData->glowEntity) {
        if (CO2DRenderable* glow = itemData->glowEntity->getComponent<CO2DRenderable>()) {
            glow->setVisible(false);
        }
    }

    // This second icon is a child of the item and so moves along with it, while d->repairIcon
    // stays on the balloon. Both start at the same screen position.
    KZEntity* icon = item->appendNewChild("iconNeedRepair");
    item->setKeyToChild("iconRepair", icon);
    if (CO2DNode* node = icon->getComponent<CO2DNode>()) {
        const KZ2DVec at = screenPosOf(d->repairIcon);
        node->setScreenPos(at.x, at.y);
    }

    // The connections are kept in fixed slots so that they can be undone later: 0 for the station
    // being used, 1 for an item picked up, 2 for work started at the station. Slot 2 is written
    // only if the stage's repair station has the station component.
    d->repairConnections[0] =
        stage->eventRepairStationUsed.connect(this, &COCustomerBalloon::onRepairStationUsed);
    d->repairConnections[1] =
        stage->eventItemPickedUp.connect(this, &COCustomerBalloon::onRepairItemPickedUp);
    if (COItemStationWithShowPoint* station = stationOf(stage->priv()->repairStation)) {
        d->repairConnections[2] =
            station->eventWorkStarted.connect(this, &COCustomerBalloon::onRepairStationItem);
    }
}

float roundUpToHalf(float x) {
    // trunc cuts toward zero, so a negative x has a fraction of zero or less and comes back merely
    // truncated: -1.7 gives -1.
    const float whole = std::trunc(x);
    const float fraction = x - whole;
    // The tolerance absorbs float rounding, so that a value such as 3.00005 counts as 3 and does
    // not jump to 3.5.
    if (fraction < 0.0001f) {
        return whole;
    }
    return fraction < 0.5f ? whole + 0.5f : whole + 1.0f;
}
