// The repair station's job: the repairing customer's broken item is dropped on the station, a
// pad shows it with one of its glitch pictures, a click on the broken spot marks it, and the
// station's timer repairs it. The station also lends the waiting customer its hover pad.
#include "items/COItemStationWithShowPoint.h"

#include "base/EntityHelpers.h"
#include "core/KZLog.h"
#include "core/KZMath.h"
#include "core/KZStringUtil.h"
#include "items/COItem.h"
#include "items/COItemGoods.h"
#include "items/COItemShowPoint.h"
#include "items/ShopFloor.h"
#include "items/StationHelpers.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/COAnimate.h"
#include "scene/COMouse.h"
#include "scene/KZAnimDataMgr.h"
#include "ui/COGraphicTimer.h"
#include "ui/COTimer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

using entityhelp::detach;
using entityhelp::ownOrNew;
using entityhelp::setPickable;
using entityhelp::showPicture;
using stationhelp::setShown;

// A child of the pad: a node with a picture.
KZEntity* padPart(KZEntity* parent, const std::string& picture) {
    KZEntity* part = parent->appendNewChild("");
    ownOrNew<CO2DNode>(part);
    ownOrNew<CO2DAnim>(part)->setResourceName(picture);
    return part;
}

bool hasRepairPictures(const std::string& item, int variant) {
    KZAnimDataMgr* pictures = KZAnimDataMgr::instance();
    for (const char* part : {"glitch", "click", "circle"}) {
        if (!pictures->hasResource(formatString("%s_%d_%s", item.c_str(), variant, part))) {
            return false;
        }
    }
    return true;
}

} // namespace

KZEntity* COItemStationWithShowPoint::findRepairItem() const {
    ShopFloor* playStage = stage();
    KZEntity* item = playStage ? playStage->currentRepairItem() : nullptr;
    if (!item) {
        return nullptr;
    }
    const std::vector<KZEntity*> held = playStage->getCarriedAndDraggedItems();
    if (std::find(held.begin(), held.end(), item) == held.end()) {
        return nullptr;
    }
    COItemGoods* goods = item->getComponent<COItemGoods>();
    return goods && !goods->priv()->repaired ? item : nullptr;
}

void COItemStationWithShowPoint::repairFromHand() {
    ShopFloor* playStage = stage();
    if (!playStage || !d->repairRecord) {
        return;
    }
    KZEntity* slot = findFreeSlot();
    KZEntity* item = findRepairItem();
    if (!slot || !item) {
        return;
    }
    KZEntityPtr keep(item);
    playStage->putDownItem(item, false);
    slot->getComponent<COItemShowPoint>()->setGoods(item);
    if (COItemGoods* goods = item->getComponent<COItemGoods>()) {
        goods->leaveShowPoint();
        goods->placeOnShowPoint(slot);
    }
    KZEntity* floor = playStage->floorEntity();
    detach(item);
    floor->appendChild(keep);
    setPickable(item, false);
    setShown(item, false);

    CO2DNode* place = slot->getComponent<CO2DNode>();
    CO2DNode* node = item->getComponent<CO2DNode>();
    COItem* shopItem = item->getComponent<COItem>();
    if (place && node && shopItem) {
        const KZ2DVec at = place->getPos();
        shopItem->setX(static_cast<int>(at.x + 0.5f * place->getWidth() - 0.5f * node->getWidth()));
        shopItem->setY(static_cast<int>(at.y + place->getHeight() - node->getHeight()));
        shopItem->priv()->restZOrder = slot->zOrder() + 1;
        shopItem->priv()->restZOrderKnown = true;
    }
    item->changeZOrder(slot->zOrder() + 1, false);

    // The variant is drawn even when its pictures turn out missing, so the draws that follow
    // stay the same.
    int variant = 1;
    if (!playStage->isTutorialPending()) {
        const std::int32_t draw = static_cast<std::int32_t>(gRandomGenerator.next());
        variant = std::abs(draw % 4) + 1;
    }
    const std::string first = shopItem ? shopItem->getFirstPicName() : std::string();
    if (variant != 1 && !hasRepairPictures(first, variant)) {
        variant = 1;
    }
    const bool marking = hasRepairPictures(first, variant);
    if (marking) {
        KZEntity* pad = slot->appendNewChild("padRepair");
        CO2DNode* padNode = ownOrNew<CO2DNode>(pad);
        const KZ2DVec screen = padNode->getGlobalPos();
        KZEntityPtr held = pad->removeFromParent();
        floor->addChild(held, 600);
        padNode->setScreenPos(screen.x, screen.y);
        d->repairRecord->repairPad = pad;

        KZEntity* glitch = padPart(pad, formatString("%s_%d_glitch", first.c_str(), variant));
        glitch->getComponent<CO2DNode>()->setPos(13.0f, 40.0f);
        KZEntity* target = padPart(glitch, formatString("%s_%d_click", first.c_str(), variant));
        COMouse* mouse = ownOrNew<COMouse>(target);
        mouse->eventLeftMouseClick.connect(this, &COItemStationWithShowPoint::onRepairClick);
        glitch->appendNewChild("repairText");
        KZEntity* mark = padPart(target, formatString("%s_%d_circle", first.c_str(), variant));
        mark->getComponent<CO2DAnim>()->setOpacity(0.0f);
        ownOrNew<COAnimate>(mark)->eventFinished.connect(
            this, &COItemStationWithShowPoint::onRepairMarked);
        d->repairRecord->mark = KZEntityPtr(mark);
    } else {
        KZLOG_ERROR("COItemStationWithShowPoint: %s has no repair pictures; the repair starts "
                    "at once",
                    first.c_str());
    }
    playStage->removeCustomerMarker(d->repairRecord->hoverPad);
    eventWorkStarted.raise(owner(), item);
    if (!marking) {
        onRepairMarked(nullptr);
    }
}

void COItemStationWithShowPoint::onRepairClick(KZEntity* target) {
    setPickable(target, false);
    KZEntity* mark = d->repairRecord ? d->repairRecord->mark.get() : nullptr;
    COAnimate* animate = mark ? mark->getComponent<COAnimate>() : nullptr;
    if (!animate) {
        return;
    }
    KZAnimationPtr fade(new KZAnimation());
    const int renderable = CO2DRenderable::classId();
    const std::pair<float, float> keys[] = {{0.0f, 0.0f}, {0.4f, 1.0f}, {0.6f, 1.0f}};
    for (const auto& key : keys) {
        KZAnimation::addKey(renderable, "opacity", fade.get(), key.first, key.second, 0);
    }
    animate->play(fade);
    playSound("gotTrueMarkRepair");
}

void COItemStationWithShowPoint::onRepairMarked(KZEntity*) {
    if (!d->repairRecord) {
        return;
    }
    // The mark's own update runs this: it stays alive until the handler is done.
    KZEntityPtr mark = d->repairRecord->mark;
    d->repairRecord->mark.reset();
    detach(d->repairRecord->repairPad);
    d->repairRecord->repairPad = nullptr;
    if (COGraphicTimer* graphic = !d->timers.empty() && d->timers[0]
                                      ? d->timers[0]->getComponent<COGraphicTimer>()
                                      : nullptr) {
        graphic->start();
    }
    callHomeNpc();
    layoutNpcs();
    eventRepairStarted.raise();
    if (!d->showPoints.empty()) {
        setShown(d->showPoints[0]->getComponent<COItemShowPoint>()->getGoods(), true);
    }
}

void COItemStationWithShowPoint::onRepairTimerFinished(KZEntity*) {
    COItemShowPoint* point =
        d->showPoints.empty() ? nullptr : d->showPoints[0]->getComponent<COItemShowPoint>();
    KZEntity* item = point ? point->getGoods() : nullptr;
    if (!item) {
        return;
    }
    setPickable(item, true);
    COItemGoods* goods = item->getComponent<COItemGoods>();
    if (goods) {
        goods->priv()->repaired = true;
        goods->playBounce();
    }
    if (COItem* shopItem = item->getComponent<COItem>()) {
        shopItem->pulseGlow(0.1f, 0.1f, 0.1f, 0.3f, 2, 0.1f);
    }
    showPicture(item->getByKey("iconRepair"), "repairIconDone");
    playSound("stationComplete");
    releaseNpcs();
    layoutNpcs();
    eventWorkFinished.raise(owner(), item);
}

void COItemStationWithShowPoint::finishRepair() {
    if (!d->showPoints.empty()) {
        if (COItemShowPoint* point = d->showPoints[0]->getComponent<COItemShowPoint>()) {
            point->clearGoods();
        }
    }
    if (!d->timers.empty() && d->timers[0]) {
        if (COTimer* clock = d->timers[0]->getComponent<COTimer>()) {
            clock->stop();
        }
        setShown(d->timers[0], false);
    }
    if (d->repairRecord) {
        d->repairRecord->mark.reset();
        detach(d->repairRecord->repairPad);
        d->repairRecord->repairPad = nullptr;
    }
    if (ShopFloor* playStage = stage()) {
        setPickable(playStage->currentRepairItem(), true);
    }
    layoutNpcs();
}

KZEntityPtr COItemStationWithShowPoint::showPendingItem() {
    ShopFloor* playStage = stage();
    KZEntity* item = playStage ? playStage->currentRepairItem() : nullptr;
    COItem* shopItem = item ? item->getComponent<COItem>() : nullptr;
    if (!d->repairRecord || !d->repairRecord->hoverPad || !shopItem || !findFreeSlot()) {
        return KZEntityPtr();
    }
    KZEntity* pad = d->repairRecord->hoverPad.get();
    const std::string thumbnail = shopItem->getThumbnailName();
    showPicture(pad->getByKey("item"), thumbnail);
    showPicture(pad->getByKey("result"), thumbnail);
    return d->repairRecord->hoverPad;
}
