/*
 * Handles the input on a restocking label and passes the label to the station that restocks its
 * goods. A right click queues it; a click or drag takes it into the hand if goods of its name and
 * colour are missing, and otherwise lights up the places where such goods are. Drops and hovers
 * are traced from what is under the pointer to a station, through NPCs, other labels and show
 * points. The remaining methods swap the label's picture, play the fading caption and keep track
 * of the slot the label was placed on.
 */
#include "items/COItemLabel.h"

#include "base/EntityHelpers.h"
#include "core/KZLog.h"
#include "items/COItem.h"
#include "items/COItemDraggable.h"
#include "items/COItemGoods.h"
#include "items/COItemShowPoint.h"
#include "items/COItemStationWithShowPoint.h"
#include "items/CONpc.h"
#include "items/ShopFloor.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/COAnimate.h"
#include "scene/COMouse.h"
#include "scene/KZAnimation.h"
#include "ui/CO2DDraggable.h"
#include "ui/CO2DDropTarget.h"

namespace {

using entityhelp::ownOrNew;

// Both name and colour have to match; null or an entity without COItem matches nothing.
bool sameGoods(KZEntity* goods, const std::string& name, const std::string& color) {
    COItem* item = goods ? goods->getComponent<COItem>() : nullptr;
    return item && item->getName() == name && item->getColor() == color;
}

void pulse(KZEntity* entity) {
    if (COItem* item = entity ? entity->getComponent<COItem>() : nullptr) {
        item->pulseGlow(0.2f, 0.2f, 0.2f, 0.0f, 1, 0.0f);
    }
}

// The first goods stacked on a product: the goods it was made from.
// A "Restocked!" caption still fading in or out.
bool captionShowing(KZEntity* caption) {
    COAnimate* animate = caption->getComponent<COAnimate>();
    // A caption that has not played yet has no animation, and one that has run out is finished;
    // both stay in the layer but count as free space.
    return animate && animate->animation() && !animate->isFinished();
}

// The two outputs are written only when this returns true.
bool screenBox(KZEntity* entity, KZ2DVec& topLeft, KZ2DVec& size) {
    CO2DNode* node = entity->getComponent<CO2DNode>();
    if (!node) {
        return false;
    }
    topLeft = node->localToScreen(KZ2DVec(0.0f, 0.0f));
    size = KZ2DVec(node->getWidth(), node->getHeight());
    return true;
}

// Labels restocked together sit side by side, closer than a caption is wide: a new caption
// goes up above any still showing that it would cover.
void liftAboveShowingCaptions(KZEntity* caption) {
    KZEntity* layer = caption->getParent();
    CO2DNode* place = caption->getComponent<CO2DNode>();
    if (!layer || !place) {
        return;
    }
    // Each lift clears one caption for good, as it only goes up.
    for (int pass = 0; pass < layer->getNumChildren(); ++pass) {
        KZ2DVec at, size;
        if (!screenBox(caption, at, size)) {
            return;
        }
        // A pass stops at its first overlap, and the next one scans again from the start, because
        // the new place may cover a caption that was clear before. A pass without overlap ends the
        // work.
        bool lifted = false;
        for (int i = 0; i < layer->getNumChildren() && !lifted; ++i) {
            KZEntity* other = layer->getChildAt(i);
            KZ2DVec otherAt, otherSize;
            if (other == caption || other->entityTypeName() != caption->entityTypeName() ||
                !captionShowing(other) || !screenBox(other, otherAt, otherSize)) {
                continue;
            }
            // Strict comparisons, so boxes that merely share an edge do not overlap. A caption
            // lifted exactly onto another's top edge is therefore done with that one.
            const bool overlap = at.x < otherAt.x + otherSize.x && otherAt.x < at.x + size.x &&
                                 at.y < otherAt.y + otherSize.y && otherAt.y < at.y + size.y;
            if (overlap) {
                const KZ2DVec pos = place->getGlobalPos();
                // Moves up by just the overlap measured from the other's top. With at.y 100,
                // height 30 and the other's top at 110, the lift is 20: the box then spans 80 to
                // 110 and touches the other without covering it.
                place->setScreenPos(pos.x, pos.y - (at.y + size.y - otherAt.y));
                lifted = true;
            }
        }
        if (!lifted) {
            return;
        }
    }
}

// Null for a null product, one without goods or one with nothing stacked; sameGoods accepts that
// null, so callers need no check of their own.
KZEntity* firstStacked(KZEntity* product) {
    COItemGoods* goods = product ? product->getComponent<COItemGoods>() : nullptr;
    return goods && !goods->priv()->stackedGoods.empty() ? goods->priv()->stackedGoods.front()
                                                          : nullptr;
}

} // namespace

void COItemLabel::registerClass() {
    declareComponentClass<COItemLabel, KZComponent>("COItemLabel");
}

COItemLabel::COItemLabel(KZEntity* owner) : KZComponent(owner), d(new COItemLabelPrivate()) {}

COItemLabel::~COItemLabel() = default;

void COItemLabel::setup(const std::vector<std::string>& tokens) {
    KZEntity* entity = owner();
    // More than five tokens mark a label that is not used on this floor: it gets its own kind, is
    // hidden and receives no input listeners.
    if (tokens.size() > 5) {
        if (COItem* item = entity->getComponent<COItem>()) {
            item->priv()->kind = ITEM_LABEL_UNUSED;
        }
        if (CO2DRenderable* sprite = entity->getComponent<CO2DRenderable>()) {
            sprite->setVisible(false);
        }
        // Its parent may still be taking it in: it leaves at its first update.
        m_updateConnection = entity->eventUpdate.connect(this, &COItemLabel::onFirstUpdate);
        return;
    }
    ownOrNew<COMouse>(entity)->eventRightMouseClick.connect(this, &COItemLabel::onRightClick);
    ownOrNew<CO2DDraggable>(entity);
    COItemDraggable* draggable = ownOrNew<COItemDraggable>(entity);
    // Connected before any station's listener, which relies on running second.
    draggable->eventClick.connect(this, &COItemLabel::onClick);
    draggable->eventDragBegin.connect(this, &COItemLabel::onDragBegin);
    draggable->eventDrop.connect(this, &COItemLabel::onDrop);
    draggable->eventDragOver.connect(this, &COItemLabel::onDragOver);
    draggable->eventDragOut.connect(this, &COItemLabel::onDragOut);
    // A label is a drop target too: a label dropped on it is passed to the station holding the
    // slot this one was last placed on.
    ownOrNew<CO2DDropTarget>(entity);
}

// Disconnects first, so it runs once. The local pointer holds the entity until the block ends and
// may be its last owner, so nothing here may use the component after that.
void COItemLabel::onFirstUpdate(KZEntity*, float) {
    if (m_updateConnection) {
        m_updateConnection->disconnect();
        m_updateConnection.reset();
    }
    if (owner()->getParent()) {
        KZEntityPtr gone = owner()->removeFromParent();
    }
}

// Two tutorial gates apply: the general right-click lock, and the stage's say on this particular
// label.
void COItemLabel::onRightClick(KZEntity*) {
    if (tutorialLockRightClick) {
        return;
    }
    ShopFloor* stage = currentShopFloor();
    if (stage && stage->isAllowedByTutorial(owner())) {
        stage->queueRestock(owner());
    }
}

void COItemLabel::onDragBegin(KZEntity* item) {
    ShopFloor* stage = currentShopFloor();
    if (!stage) {
        return;
    }
    KZLOG_DEBUG("Label Drag at frame %d", stage->frameCount());
    // Started before onClick, which asks the stage whether a drag is running to decide if the
    // restock link needs refreshing.
    stage->startGroupDrag();
    onClick(item);
}

// Goods count as missing when the stage has removed goods of this name and colour. With some
// missing, a label showing its temporary picture is left alone and another goes to the hand. With
// none missing, the places that still have such goods pulse instead.
void COItemLabel::onClick(KZEntity* item) {
    ShopFloor* stage = currentShopFloor();
    COItem* shopItem = owner()->getComponent<COItem>();
    if (!stage || !shopItem) {
        return;
    }
    // The label is sitting on a station slot and is being taken back: the slot's elapsed time has
    // to be saved before the label leaves it.
    if (!stage->isDragging() && d->tempLabel) {
        refreshRestockLink();
    }
    const int missing = stage->countRemovedGoods(shopItem->getName(), shopItem->getColor());
    if (missing > 0) {
        if (d->temporary) {
            return;
        }
        if (stage->pickUpItem(item)) {
            return;
        }
    } else {
        highlightMatchingStations(owner());
    }
    // Reached when nothing is missing or the hand refused the label; the label is let go so it
    // does not stay on the pointer.
    if (COItemDraggable* draggable = owner()->getComponent<COItemDraggable>()) {
        draggable->dropAtPointer();
    }
}

void COItemLabel::onDrop(KZEntity* item, KZEntity* target) {
    ShopFloor* stage = currentShopFloor();
    if (!stage) {
        return;
    }
    if (CO2DDraggable* draggable = owner()->getComponent<CO2DDraggable>()) {
        draggable->restoreStartPos();
    }
    KZEntity* at = target;
    if (CONpc* npc = at ? at->getComponent<CONpc>() : nullptr) {
        // An NPC stands for the station they are at; this may be null, and the checks below then
        // find no station.
        at = npc->priv()->currentStation;
    }
    if (COItemStationWithShowPoint* station = stationOf(at)) {
        station->onDrop(at);
    } else if (COItemLabel* other = at ? at->getComponent<COItemLabel>() : nullptr) {
        // Follows the other label to its slot and from there to the slot's station, which gets the
        // drop as if it had been hit itself. Any link missing on the way means no drop.
        KZEntity* slot = other->d->restockShowPoint;
        COItemShowPoint* point = slot ? slot->getComponent<COItemShowPoint>() : nullptr;
        KZEntity* stationEntity = point ? point->priv()->station : nullptr;
        if (COItemStationWithShowPoint* station = stationOf(stationEntity)) {
            station->onDrop(stationEntity);
        }
    }
    // The station handles the drop while the drag is still open; the drag is closed afterwards,
    // also when no station was found.
    stage->endDrag();
    COItem* shopItem = item ? item->getComponent<COItem>() : nullptr;
    if (shopItem && stage->countRemovedGoods(shopItem->getName(), shopItem->getColor()) == 0) {
        highlightMatchingStations(owner());
    }
}

void COItemLabel::onDragOver(KZEntity*, KZEntity* target) {
    hover(target, true);
}

void COItemLabel::onDragOut(KZEntity*, KZEntity* target) {
    hover(target, false);
}

// Follows one link per round until it reaches a station: an NPC leads to their station, a label to
// its slot, a slot to its serving station. Over a label on a slot that takes three steps: label,
// show point, station. A null link or any other entity ends the walk without effect. Leaving takes
// the same route as entering, so the station that was lit is normally the one told to go dark.
void COItemLabel::hover(KZEntity* target, bool over) {
    KZEntity* at = target;
    while (at) {
        if (CONpc* npc = at->getComponent<CONpc>()) {
            at = npc->priv()->currentStation;
        } else if (COItemLabel* label = at->getComponent<COItemLabel>()) {
            at = label->d->restockShowPoint;
        } else if (COItemShowPoint* point = at->getComponent<COItemShowPoint>()) {
            at = point->getOwnerStation();
        } else if (COItemStationWithShowPoint* station = stationOf(at)) {
            if (over) {
                station->onHoverIn(at);
            } else {
                station->onHoverOut(at);
            }
            return;
        } else {
            return;
        }
    }
}

void COItemLabel::highlightMatchingStations(KZEntity* label) {
    ShopFloor* stage = currentShopFloor();
    COItem* item = label ? label->getComponent<COItem>() : nullptr;
    if (!stage || !item) {
        return;
    }
    const std::string name = item->getName();
    const std::string color = item->getColor();
    // Three places are searched: the goods themselves, finished products, and products still on
    // the slots of assembly stations. A product matches by the first goods stacked on it, not by
    // its own name, and the product is what pulses.
    for (KZEntity* goods : stage->getGoodsItems(name, color)) {
        pulse(goods);
    }
    for (KZEntity* product : stage->getFinishedProducts()) {
        if (sameGoods(firstStacked(product), name, color)) {
            pulse(product);
        }
    }
    for (KZEntity* station : stage->getAssemblyStations()) {
        COItemStationWithShowPoint* working = stationOf(station);
        if (!working) {
            continue;
        }
        for (KZEntity* slot : working->getShowPoints()) {
            COItemShowPoint* point = slot->getComponent<COItemShowPoint>();
            KZEntity* goods = point ? point->getGoods() : nullptr;
            if (goods && sameGoods(firstStacked(goods), name, color)) {
                pulse(goods);
            }
        }
    }
}

std::string COItemLabel::getTempPictureName() const {
    COItem* item = owner()->getComponent<COItem>();
    return (item ? item->getPicName() : std::string()) + "_tmp";
}

// Sets the flag that keeps showRunOut and showAlmostRunOut from replacing this picture and onClick
// from picking the label up. It holds until showNormal clears it.
void COItemLabel::showTempPicture() {
    if (CO2DAnim* sprite = owner()->getComponent<CO2DAnim>()) {
        sprite->setResourceName(getTempPictureName());
    }
    d->temporary = true;
    if (CO2DNode* node = owner()->getComponent<CO2DNode>()) {
        node->setScaling(1.0f);
    }
}

void COItemLabel::showRunOut() {
    COItem* item = owner()->getComponent<COItem>();
    if (!d->temporary && item) {
        owner()->getComponent<CO2DAnim>()->setResourceName(item->getPicName() + "_runOut");
    }
}

void COItemLabel::showAlmostRunOut() {
    COItem* item = owner()->getComponent<COItem>();
    if (!d->temporary && item) {
        owner()->getComponent<CO2DAnim>()->setResourceName(item->getPicName() + "_almostRunOut");
    }
}

// Clears the temporary flag as well as the picture, so a run-out picture can be set again only
// after this call.
void COItemLabel::showNormal() {
    if (COItem* item = owner()->getComponent<COItem>()) {
        item->showPicture();
    }
    d->temporary = false;
}

void COItemLabel::showRestockedAlert() {
    ShopFloor* stage = currentShopFloor();
    if (!d->restockedAlert) {
        KZEntity* layer = stage ? stage->alertLayer() : nullptr;
        // Without an alert layer the caption goes on the floor itself; without a stage there is
        // nowhere to put it.
        if (!layer && stage) {
            layer = stage->floorEntity();
        }
        if (!layer) {
            return;
        }
        d->restockedAlert = layer->appendNewChild("alertTextRestocked");
    }
    CO2DNode* node = owner()->getComponent<CO2DNode>();
    CO2DNode* place = d->restockedAlert->getComponent<CO2DNode>();
    if (node && place) {
        const KZ2DVec at = node->getGlobalPos();
        // The caption is reused, so it is set back to the label's place each time before being
        // lifted; otherwise earlier lifts would add up.
        place->setScreenPos(at.x, at.y);
        liftAboveShowingCaptions(d->restockedAlert);
    }
    COAnimate* animate = d->restockedAlert->getComponent<COAnimate>();
    if (!animate) {
        return;
    }
    KZAnimationPtr fade(new KZAnimation());
    const int renderable = CO2DRenderable::classId();
    // Pairs of time and opacity: fades in from 0.0 to 0.2, stays full until 0.8 and is gone at
    // 1.0.
    const std::pair<float, float> keys[] = {{0.0f, 0.0f}, {0.2f, 1.0f}, {0.8f, 1.0f}, {1.0f, 0.0f}};
    for (const auto& key : keys) {
        KZAnimation::addKey(renderable, "opacity", fade.get(), key.first, key.second, 0);
    }
    animate->play(fade);
}

// Saves how far the slot's timer has run, or 0 if the slot has no station, then forgets the
// temporary label. With tempLabel null, the next click skips this and keeps the saved time.
void COItemLabel::refreshRestockLink() {
    if (d->restockShowPoint) {
        COItemShowPoint* point = d->restockShowPoint->getComponent<COItemShowPoint>();
        COItemStationWithShowPoint* station = point ? stationOf(point->priv()->station) : nullptr;
        d->restockElapsed = station ? station->getSlotElapsed(d->restockShowPoint) : 0.0f;
    }
    d->tempLabel = nullptr;
}
