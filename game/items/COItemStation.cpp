/*
 * Runs three kinds of floor object, chosen by the tokens given to setup: a bin that takes the last
 * carried item, the magical-box station with its hint count, and the box item the player takes
 * from it; other tokens are handed to COItemStationWithShowPoint. Station and box item are
 * separate entities with a component each: the stage records the station, and the station records
 * the item, so the station has to be attached first. The item's handlers spend or give back hints
 * in MRK3Save, then have the station redraw through refreshBoxStation.
 */
#include "items/COItemStation.h"

#include "base/EntityHelpers.h"
#include "base/MRK3Save.h"
#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "items/COItem.h"
#include "items/COItemDraggable.h"
#include "items/COItemGoods.h"
#include "items/COItemStationWithShowPoint.h"
#include "items/CONpc.h"
#include "items/ShopCustomer.h"
#include "items/ShopFloor.h"
#include "items/StationHelpers.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/COMouse.h"
#include "scene/KZCOInputSystem.h"
#include "ui/CO2DDraggable.h"
#include "ui/CO2DDropTarget.h"
#include "ui/CO2DPLText.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

using entityhelp::ownOrNew;
using stationhelp::kindOf;

// Compares entities, not kinds: another box in the hand does not count as this one.
bool carries(ShopFloor* stage, KZEntity* item) {
    const std::vector<KZEntity*>& hand = stage->carriedItems();
    return std::find(hand.begin(), hand.end(), item) != hand.end();
}

} // namespace

// Null, or an entity without COItemStation, is passed over.
void updateMagicalBoxOf(KZEntity* station) {
    if (COItemStation* component = station ? station->getComponent<COItemStation>() : nullptr) {
        component->updateMagicalBox();
    }
}

void COItemStation::registerClass() {
    declareComponentClass<COItemStation, KZComponent>("COItemStation");
}

COItemStation::COItemStation(KZEntity* owner) : KZComponent(owner), d(new COItemStationPrivate()) {}

COItemStation::~COItemStation() = default;

// The floor found from the owner comes first and the current floor stands in when there is none;
// the result can still be null.
ShopFloor* COItemStation::stage() const {
    ShopFloor* found = findShopFloor(owner());
    return found ? found : currentShopFloor();
}

// The box item has no link to its station, so the way there leads through the stage's record.
COItemStation* COItemStation::boxStation() const {
    ShopFloor* playStage = stage();
    KZEntity* station = playStage ? playStage->magicalBoxStation() : nullptr;
    return station ? station->getComponent<COItemStation>() : nullptr;
}

void COItemStation::refreshBoxStation() const {
    if (COItemStation* station = boxStation()) {
        station->updateMagicalBox();
    }
}

// ---- set-up

void COItemStation::setup(const std::vector<std::string>& tokens) {
    COItem* item = owner()->getComponent<COItem>();
    if (!item) {
        KZLOG_ERROR("COItemStation: %s has no COItem", owner()->name().c_str());
        return;
    }
    if (hasStringAt(tokens, 3, "putBack")) {
        item->priv()->kind = ITEM_BIN;
        COMouse* mouse = ownOrNew<COMouse>(owner());
        mouse->eventLeftMouseClick.connect(this, &COItemStation::onBinClick);
        mouse->eventMouseIn.connect(this, &COItemStation::onBinHoverIn);
        mouse->eventMouseOut.connect(this, &COItemStation::onBinHoverOut);
        owner()->getComponent<CO2DAnim>()->eventFinished.connect(
            this, &COItemStation::onBinAnimationFinished);
        ownOrNew<CO2DDropTarget>(owner());
        // The listeners are connected by now; with binName left empty, showBinPicture returns
        // early and the bin works without changing its picture.
        if (!hasIndex(tokens, 5)) {
            KZLOG_ERROR("COItemStation: the bin %s has no name at token 5; it shows no picture",
                        item->getFirstPicName().c_str());
            return;
        }
        d->binName = tokens[5];
        showBinPicture("binNormal");
    } else if (hasStringAt(tokens, 3, "magicalBox")) {
        // atoi turns text without a leading number into 0, so a variant with no readable level
        // counts as level 0.
        const int level = std::atoi(stringAfter(tokens, "upgrade").c_str());
        // A saved level above the floor's variants would take every one of them away; it reads
        // as the highest the floor holds.
        const auto upgrade = std::find(tokens.begin(), tokens.end(), "upgrade");
        std::string levelPrefix;
        // Joins the tokens up to and including "upgrade" and leaves the level out: {"a", "b",
        // "upgrade", "2"} gives "a_b_upgrade_". Without an "upgrade" token the prefix stays empty
        // and the plain lookup below is used.
        for (auto token = tokens.begin(); upgrade != tokens.end() && token <= upgrade; ++token) {
            levelPrefix += *token + "_";
        }
        const int saved =
            levelPrefix.empty()
                ? MRK3Save::getStationUpgrade("magicalBox", "Slot", 0)
                : MRK3Save::getStationUpgradePictured("magicalBox", "Slot", levelPrefix, 0);
        if (level != saved) {
            // Only the variant of the current upgrade stays. It is still being built into its
            // parent here, so it leaves at its first update.
            item->priv()->anim->setVisible(false);
            d->updateConnection = owner()->eventUpdate.connect(this, &COItemStation::onFirstUpdate);
            return;
        }
        item->setName("magicalBox");
        // The "item" token separates the box the player takes from the station it stands on. The
        // item gets the drag listeners, while the station gets the text child that shows the hint
        // count.
        if (containsString(tokens, "item")) {
            item->priv()->kind = ITEM_MAGICAL_BOX_ITEM;
            COMouse* mouse = ownOrNew<COMouse>(owner());
            mouse->eventRightMouseClick.connect(this, &COItemStation::onBoxRightClick);
            mouse->eventMouseIn.connect(this, &COItemStation::onBoxHoverIn);
            mouse->eventMouseOut.connect(this, &COItemStation::onBoxHoverOut);
            ownOrNew<CO2DDraggable>(owner());
            COItemDraggable* draggable = ownOrNew<COItemDraggable>(owner());
            draggable->eventClick.connect(this, &COItemStation::onBoxClick);
            draggable->eventDragBegin.connect(this, &COItemStation::onBoxDragBegin);
            draggable->eventDrop.connect(this, &COItemStation::onBoxDrop);
            draggable->priv()->movesToPointer = false;
        } else {
            d->boxText = owner()->appendNewChild("magicalBoxStationText");
            COMouse* mouse = ownOrNew<COMouse>(owner());
            mouse->eventLeftMouseClick.connect(this, &COItemStation::onBoxStationClick);
            mouse->eventMouseIn.connect(this, &COItemStation::onBoxStationHoverIn);
            mouse->eventMouseOut.connect(this, &COItemStation::onBoxStationHoverOut);
        }
        // The stage's records are reachable once the station hangs under its floor.
        KZEventConnectionRef connection =
            owner()->parentNotifier.connect(this, &COItemStation::onParentSet);
        // Already attached: the notifier called back before the connection existed.
        if (d->stageLinked) {
            connection->disconnect();
        } else {
            d->parentConnection = connection;
        }
    } else {
        ownOrNew<COItemStationWithShowPoint>(owner())->setup(tokens);
    }
}

// Can run inside the connect call in setup, before parentConnection is stored; stageLinked then
// tells setup to drop the connection itself. Without a parent or a stage it returns with the
// connection in place and waits for the next call.
void COItemStation::onParentSet(KZEntity*, KZEntity* parent) {
    ShopFloor* playStage = parent ? stage() : nullptr;
    if (!playStage) {
        return;
    }
    d->stageLinked = true;
    if (d->parentConnection) {
        d->parentConnection->disconnect();
        d->parentConnection.reset();
    }
    // The item registers with the station and the station with the stage, so an item attached
    // before its station finds nobody and is only logged.
    if (kindOf(owner()) == ITEM_MAGICAL_BOX_ITEM) {
        if (COItemStation* station = boxStation()) {
            station->setBoxItem(owner());
        } else {
            KZLOG_ERROR("COItemStation: the box item %s comes before its station",
                        owner()->name().c_str());
        }
    } else {
        playStage->setMagicalBoxStation(owner());
    }
}

// Runs once. The local pointer may be the entity's last owner, so this component must not be used
// after the block.
void COItemStation::onFirstUpdate(KZEntity*, float) {
    if (d->updateConnection) {
        d->updateConnection->disconnect();
        d->updateConnection.reset();
    }
    if (owner()->getParent()) {
        KZEntityPtr gone = owner()->removeFromParent();
    }
}

// The watch on the previous item goes first, so the station follows just one item. Null is
// accepted and leaves the station without an item; updateMagicalBox then returns early.
void COItemStation::setBoxItem(KZEntity* item) {
    if (d->boxItemWatch) {
        d->boxItemWatch->disconnect();
        d->boxItemWatch.reset();
    }
    d->boxItem = item;
    if (item) {
        d->boxItemWatch =
            item->eventEntityDestroyed.connect(this, &COItemStation::onBoxItemDestroyed);
    }
    updateMagicalBox();
}

void COItemStation::onBoxItemDestroyed(KZEntity* entity) {
    if (entity == d->boxItem) {
        d->boxItem = nullptr;
        // The connection is only let go here, as the mouse it was made on goes with the item.
        d->boxClickConnection.reset();
    }
}

// ---- put-back bin

std::string COItemStation::binPicture(const char* state) const {
    ShopFloor* playStage = stage();
    std::string world = playStage ? playStage->getWorldName() : std::string();
    // The floor is built before its stage reads its tables; the stage reads the same world.
    if (world.empty()) {
        world = MRK3Save::getWorld();
    }
    // World "w", state "binOver" and bin name "b" give "w_binOver_b".
    return formatString("%s_%s_%s", world.c_str(), state, d->binName.c_str());
}

void COItemStation::showBinPicture(const char* state) {
    if (d->binName.empty()) {
        return;
    }
    owner()->getComponent<CO2DAnim>()->setResourceName(binPicture(state));
}

// Acts on the item picked up last and on one item per click. Goods under repair stay in the hand,
// an NPC is sent back to their station, and anything else is consumed.
void COItemStation::onBinClick(KZEntity*) {
    ShopFloor* playStage = stage();
    if (kindOf(owner()) != ITEM_BIN || !playStage || playStage->carriedItems().empty()) {
        return;
    }
    KZEntity* last = playStage->carriedItems().back();
    const int kind = kindOf(last);
    if (kind == ITEM_GOODS_REPAIR) {
        return;
    }
    if (kind == ITEM_NPC) {
        // Taken out of the hand first, then sent back; the bin plays nothing for an NPC.
        playStage->putDownItem(last, false);
        if (CONpc* npc = last->getComponent<CONpc>()) {
            npc->returnToStation();
        }
        return;
    }
    playStage->consumeItem(last, false);
    showBinPicture("binGotGarbage");
    CO2DAnim* anim = owner()->getComponent<CO2DAnim>();
    // One loop, so the animation comes to an end and onBinAnimationFinished can bring back the
    // normal picture. Until then gotGarbage keeps both hover handlers from replacing the running
    // one.
    anim->setLoopCount(1);
    anim->play();
    d->gotGarbage = true;
}

// The flag tells the end of the garbage animation from the end of any other picture the bin shows.
void COItemStation::onBinAnimationFinished(KZEntity*) {
    if (kindOf(owner()) != ITEM_BIN || !d->gotGarbage) {
        return;
    }
    showBinPicture("binNormal");
    d->gotGarbage = false;
}

void COItemStation::onBinHoverIn(KZEntity*) {
    ShopFloor* playStage = stage();
    if (kindOf(owner()) != ITEM_BIN || d->gotGarbage || !playStage ||
        playStage->carriedItems().empty()) {
        return;
    }
    KZEntity* last = playStage->carriedItems().back();
    if (kindOf(last) == ITEM_GOODS_REPAIR) {
        return;
    }
    // The glow marks the item a click would take, which is why goods under repair are left out
    // above.
    if (COItem* item = last->getComponent<COItem>()) {
        item->setGlowOpacity(0.5f);
    }
    showBinPicture("binOver");
}

void COItemStation::onBinHoverOut(KZEntity*) {
    if (kindOf(owner()) != ITEM_BIN || d->gotGarbage) {
        return;
    }
    // Set before the hand is checked, since the hand may have been emptied while the pointer was
    // over the bin.
    showBinPicture("binNormal");
    ShopFloor* playStage = stage();
    if (!playStage || playStage->carriedItems().empty()) {
        return;
    }
    KZEntity* last = playStage->carriedItems().back();
    if (kindOf(last) == ITEM_GOODS_REPAIR) {
        return;
    }
    if (COItem* item = last->getComponent<COItem>()) {
        item->hideGlow();
    }
}

// ---- magical-box station

KZEntity* COItemStation::lastCarriedMagicalBox() const {
    ShopFloor* playStage = stage();
    if (!playStage) {
        return nullptr;
    }
    const std::vector<KZEntity*>& hand = playStage->carriedItems();
    // Searched from the back, so the newest box is found even if other items were picked up after
    // it.
    for (auto at = hand.rbegin(); at != hand.rend(); ++at) {
        if (kindOf(*at) == ITEM_MAGICAL_BOX) {
            return *at;
        }
    }
    return nullptr;
}

// Lights the box that a click would return together with the station, and neither when no box is
// carried.
void COItemStation::onBoxStationHoverIn(KZEntity*) {
    KZEntity* box = lastCarriedMagicalBox();
    if (!box) {
        return;
    }
    box->getComponent<COItem>()->setGlowOpacity(0.5f);
    owner()->getComponent<COItem>()->setGlowOpacity(0.5f);
}

void COItemStation::onBoxStationHoverOut(KZEntity*) {
    if (KZEntity* box = lastCarriedMagicalBox()) {
        box->getComponent<COItem>()->hideGlow();
    }
    // Done without a box too: the one that lit the station may have left the hand since.
    owner()->getComponent<COItem>()->hideGlow();
}

void COItemStation::onBoxStationClick(KZEntity*) {
    KZEntity* box = lastCarriedMagicalBox();
    if (!box) {
        return;
    }
    // The stage needs no check: lastCarriedMagicalBox finds a box only when there is one.
    stage()->putDownItem(box, false);
    eventBoxReturned.raise();
    // The pointer is still over the station, so leaving and entering are replayed. With two boxes
    // carried, the first click returns the newer one and this lights the older; with none left,
    // the glow simply goes out.
    onBoxStationHoverOut(owner());
    onBoxStationHoverIn(owner());
}

// ---- the box item

void COItemStation::onBoxHoverIn(KZEntity*) {
    owner()->getComponent<COItem>()->setGlowOpacity(0.2f);
}

void COItemStation::onBoxHoverOut(KZEntity*) {
    owner()->getComponent<COItem>()->hideGlow();
}

// A click puts a new box entity into the hand and leaves the box item where it is, unlike a drag,
// which lifts the item itself. The hint is spent only after the pick-up succeeds; a refused box is
// taken off the floor again.
void COItemStation::onBoxClick(KZEntity*) {
    ShopFloor* playStage = stage();
    if (!playStage) {
        return;
    }
    if (MRK3Save::getHint() > 0) {
        KZEntity* box = playStage->floorEntity()->appendNewChild("magicalBox");
        if (playStage->pickUpItem(box)) {
            playStage->useMagicalBox();
        } else {
            KZEntityPtr gone = box->removeFromParent();
        }
    }
    refreshBoxStation();
}

void COItemStation::onBoxDragBegin(KZEntity*) {
    ShopFloor* playStage = stage();
    if (tutorialLockDrag || !playStage) {
        return;
    }
    if (MRK3Save::getHint() > 0) {
        CO2DNode* node = owner()->getComponent<CO2DNode>();
        // Shifts the box's reference point for the length of the drag; onBoxDrop sets it back to
        // the top left.
        node->setRefPosType(CO2D_CENTER);
        node->setRefPos(KZ2DVec(-30.0f, -20.0f));
        playStage->startGroupDrag();
        // Only a box that reached the hand costs its hint: a full hand refuses it.
        if (playStage->pickUpItem(owner())) {
            playStage->useMagicalBox();
            // Remembered until the drop, which gives the hint back if nobody keeps the box.
            d->hintSpent = true;
        }
    }
    refreshBoxStation();
}

// Ends the drag in one of four ways: on a balloon, on a customer, on goods or anywhere else. A box
// that has left the hand after serving counts as kept.
void COItemStation::onBoxDrop(KZEntity*, KZEntity* target) {
    ShopFloor* playStage = stage();
    if (!playStage) {
        return;
    }
    // Only a customer can keep the box; every other end gives back the hint the drag took.
    bool kept = false;
    if (ShopBalloon* balloon = shopBalloonOf(target)) {
        KZLOG_DEBUG("COItemStation::onBoxDrop 1");
        // A busy balloon hands the box back itself; that is this drag's one return.
        const bool returned = balloon->isBusy();
        balloon->serveCarriedItems(target);
        kept = returned || !carries(playStage, owner());
    } else if (ShopCustomer* customer = shopCustomerOf(target)) {
        KZLOG_DEBUG("COItemStation::onBoxDrop 2");
        ShopBalloon* balloon = shopBalloonOf(customer->balloonEntity());
        // Read before serving, because serving may change whether the balloon is busy.
        const bool returned = balloon && balloon->isBusy();
        customer->serve(target);
        kept = returned || !carries(playStage, owner());
    } else if (COItemGoods* goods = target ? target->getComponent<COItemGoods>() : nullptr) {
        KZLOG_DEBUG("COItemStation::onBoxDrop 3");
        // As if those goods had been dropped where they stand: their drop puts them back at
        // the press's start, which for goods nobody pressed is no place of theirs.
        CO2DDraggable* source = target->getComponent<CO2DDraggable>();
        CO2DNode* node = target->getComponent<CO2DNode>();
        if (source && node) {
            source->startPos = node->getPos();
        }
        // The goods handle this as their own drop onto their show point. The box is not kept, so
        // its hint comes back below.
        goods->onDrop(target, goods->priv()->showPoint);
    } else {
        KZLOG_DEBUG("COItemStation::onBoxDrop 4");
    }
    if (d->hintSpent && !kept) {
        // Starting with 3 hints, the drag leaves 2; a drop on the bare floor writes 3 again.
        MRK3Save::restoreHint(MRK3Save::getHint() + 1);
    }
    // Cleared after every drop, so a later drag that spent nothing cannot give back a hint.
    d->hintSpent = false;
    CO2DNode* node = owner()->getComponent<CO2DNode>();
    node->setRefPosType(CO2D_TOPLEFT);
    node->setRefPos(KZ2DVec(0.0f, 0.0f));
    // Has to come before the refresh: updateMagicalBox reads whether a drag is running and would
    // otherwise still see this one.
    playStage->endDrag();
    refreshBoxStation();
}

// Called on the station, not on the box item. Ends a drag in progress by dropping the box where
// the pointer is; does nothing if there is no item or it is not lifted.
void COItemStation::letGoOfBox() {
    COItemDraggable* drag = d->boxItem ? d->boxItem->getComponent<COItemDraggable>() : nullptr;
    if (drag && drag->isLifted()) {
        drag->dropAtPointer();
    }
}

// Does a whole drag in one go: pick up, serve, end. The hint is spent after serving, not at the
// pick-up as in onBoxDragBegin, so there is none to give back when no customer takes the box.
void COItemStation::onBoxRightClick(KZEntity*) {
    ShopFloor* playStage = stage();
    if (MRK3Save::getHint() < 1 || tutorialLockRightClick || !playStage) {
        return;
    }
    playStage->startGroupDrag();
    const bool taken = playStage->pickUpItem(owner());
    KZCOInputSystem* input = KZCOInputSystem::instance();
    playStage->serveCustomers(owner(), input->getMouseX(), input->getMouseY());
    // A customer who took the box emptied the hand; a refused pick-up spent nothing.
    if (taken && playStage->carriedItems().empty()) {
        playStage->useMagicalBox();
    }
    playStage->endDrag();
    refreshBoxStation();
}

// ---- the box's looks

void COItemStation::updateMagicalBox() {
    if (!d->boxItem) {
        return;
    }
    const int hints = MRK3Save::getHint();
    ShopFloor* playStage = stage();
    // The box also stays lit while something is being dragged. Dragging out the last hint's box
    // leaves 0 hints but a full hand, so the opacity remains 1.0; once the drag has ended it falls
    // to 0.3 unless the hint came back.
    const bool offered = hints > 0 || (playStage && playStage->isDragging() &&
                                       !playStage->carriedItems().empty());
    CO2DRenderable* renderable = d->boxItem->getComponent<CO2DRenderable>();
    CO2DDraggable* draggable = d->boxItem->getComponent<CO2DDraggable>();
    if (offered) {
        if (renderable) {
            renderable->setOpacity(1.0f);
        }
        // A set click connection means setMagicalBoxDraggable has switched dragging off; a routine
        // refresh must not switch it on again.
        if (draggable && !d->boxClickConnection) {
            draggable->enabled = true;
        }
    } else {
        if (renderable) {
            renderable->setOpacity(0.3f);
        }
        if (draggable) {
            draggable->enabled = false;
        }
    }
    if (CO2DPLText* text = d->boxText ? d->boxText->getComponent<CO2DPLText>() : nullptr) {
        text->setTextF("%d", hints);
    }
}

// Switches the box item between being dragged and being taken with a plain left click. The stored
// connection doubles as the record of click mode: a repeated false adds no second listener, and
// updateMagicalBox reads it too.
void COItemStation::setMagicalBoxDraggable(bool draggable) {
    if (!d->boxItem) {
        return;
    }
    if (CO2DDraggable* source = d->boxItem->getComponent<CO2DDraggable>()) {
        source->enabled = draggable;
    }
    if (draggable) {
        if (d->boxClickConnection) {
            d->boxClickConnection->disconnect();
            d->boxClickConnection.reset();
        }
    } else if (!d->boxClickConnection) {
        COMouse* mouse = d->boxItem->getComponent<COMouse>();
        COItemStation* boxListener = d->boxItem->getComponent<COItemStation>();
        if (mouse && boxListener) {
            // The listener is the box item's own component, not this station's, just as for the
            // item's other events.
            d->boxClickConnection =
                mouse->eventLeftMouseClick.connect(boxListener, &COItemStation::onBoxClick);
        }
    }
}

// Shuts the station down for good: it shows its "_na" picture, loses its mouse and drop target,
// and the box item and the hint text leave the floor.
void COItemStation::disableMagicalBox() {
    COItem* item = owner()->getComponent<COItem>();
    if (item) {
        owner()->getComponent<CO2DAnim>()->setResourceName(item->getPicName() + "_na");
    }
    // Only what the station still has is taken off.
    if (owner()->getComponent<COMouse>()) {
        owner()->removeComponent(COMouse::classId());
    }
    if (owner()->getComponent<CO2DDropTarget>()) {
        owner()->removeComponent(CO2DDropTarget::classId());
    }
    if (d->boxItem) {
        // The click connection would outlive the box item it listens to.
        if (d->boxClickConnection) {
            d->boxClickConnection->disconnect();
            d->boxClickConnection.reset();
        }
        if (d->boxItem->getParent()) {
            KZEntityPtr gone = d->boxItem->removeFromParent();
        }
        if (d->boxText && d->boxText->getParent()) {
            KZEntityPtr gone = d->boxText->removeFromParent();
        }
        // With both links null, updateMagicalBox, setMagicalBoxDraggable and letGoOfBox do nothing
        // when called later.
        d->boxItem = nullptr;
        d->boxText = nullptr;
    }
}
