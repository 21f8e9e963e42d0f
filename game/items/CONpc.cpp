/*
 * Runs a staff member's life between stations: wiring its events, leaving and joining stations,
 * and choosing its pictures. A click or drag takes it off its station and into the hand; a drop
 * resolves the target to a station, and if that fails returnToStation looks for another place.
 * currentStation, previousStation and homeStation carry this state between the handlers. Picture
 * names are built from the mall token, role word, animation and side, so setAppearance has to come
 * before setAnimation and setLevel.
 */
#include "items/CONpc.h"

#include "base/EntityHelpers.h"
#include "core/KZLog.h"
#include "core/KZMath.h"
#include "core/KZStringUtil.h"
#include "items/COItem.h"
#include "items/COItemDraggable.h"
#include "items/COItemGoods.h"
#include "items/COItemLabel.h"
#include "items/COItemShowPoint.h"
#include "items/COItemStationWithShowPoint.h"
#include "items/ShopFloor.h"
#include "items/StationHelpers.h"
#include "scene/CO2DAnim.h"
#include "scene/COMouse.h"
#include "scene/KZAnimData.h"
#include "ui/CO2DDraggable.h"
#include "ui/CO2DDropTarget.h"

#include <cstdint>
#include <cstdlib>

namespace {

using entityhelp::ownOrNew;
using stationhelp::setShown;

} // namespace

void CONpc::registerClass() {
    declareComponentClass<CONpc, KZComponent>("CONpc");
}

CONpc::CONpc(KZEntity* owner) : KZComponent(owner), d(new CONpcPrivate()) {}

CONpc::~CONpc() = default;

void CONpc::setup() {
    // A second run would connect each handler twice and add another effect child.
    if (m_setUp) {
        return;
    }
    m_setUp = true;
    KZEntity* entity = owner();
    ownOrNew<CO2DDraggable>(entity);
    ownOrNew<COMouse>(entity);
    COItemDraggable* draggable = ownOrNew<COItemDraggable>(entity);
    ownOrNew<CO2DDropTarget>(entity);
    draggable->eventDragBegin.connect(this, &CONpc::onDragBegin);
    draggable->eventClick.connect(this, &CONpc::onClick);
    draggable->eventDrop.connect(this, &CONpc::onDrop);
    draggable->eventDragOver.connect(this, &CONpc::onDragOver);
    draggable->eventDragOut.connect(this, &CONpc::onDragOut);
    d->animation = "idle1";
    d->fxEntity = entity->appendNewChild("npcFx");
    if (CO2DAnim* fx = d->fxEntity ? d->fxEntity->getComponent<CO2DAnim>() : nullptr) {
        const KZAnimData* data = fx->getData();
        const int frames = data ? data->getFrameCount() : 0;
        // An effect without frames has no frame to draw a start from.
        if (frames > 0) {
            // The cast can give a negative number, and so can the remainder: -7 % 4 is -3, which
            // abs turns into frame 3. Taking abs after the remainder keeps the result in 0 to
            // frames - 1 and avoids abs of the smallest int, which would overflow.
            const int32_t r = static_cast<int32_t>(gRandomGenerator.next());
            fx->setFrame(std::abs(r % frames));
        }
    }
    setShown(d->fxEntity, false);
    // The COItem must already be on the entity here, or the effect will not be hidden when the
    // thumbnail appears.
    if (COItem* item = entity->getComponent<COItem>()) {
        item->eventThumbnailShown.connect(this, &CONpc::hideFx);
    }
}

void CONpc::hideFx() {
    setShown(d->fxEntity, false);
}

void CONpc::setAppearance(const std::string& mallToken, const std::string& roleWord,
                          const std::string& side) {
    // Only a leading capital L means left; an empty string or anything else faces right.
    setAppearanceSide(mallToken, roleWord, !side.empty() && side[0] == 'L');
}

void CONpc::setAppearanceSide(const std::string& mallToken, const std::string& roleWord,
                              bool facingLeft) {
    d->mallToken = mallToken;
    d->roleWord = roleWord;
    d->facingLeft = facingLeft;
    refreshPicture();
}

void CONpc::refreshPicture() {
    // The base name is built once and then kept. A first call before the tokens are set would fix
    // it as "_NPC_" for good. With tokens A and b, idle1 and facing right, the picture is
    // "A_NPC_b_idle1_R".
    if (d->baseName.empty()) {
        d->baseName = d->mallToken + "_NPC_" + d->roleWord;
    }
    if (COItem* item = owner()->getComponent<COItem>()) {
        item->setPicName(d->baseName + "_" + d->animation + "_" + (d->facingLeft ? "L" : "R"));
    }
    // Both hats exist side by side and only the one for the current side is shown. Below level 2
    // there are normally none, and the step is skipped.
    KZEntity* left = owner()->getByKey("hatL");
    KZEntity* right = owner()->getByKey("hatR");
    if (left || right) {
        setShown(left, d->facingLeft);
        setShown(right, !d->facingLeft);
    }
}

std::string CONpc::hatTypeName(const std::string& mallToken, const std::string& roleWord,
                               bool left) {
    return formatString("%s_%s_%s_%c", mallToken.c_str(), "NPC", roleWord.c_str(),
                        left ? 'L' : 'R');
}

// Here NPC comes first, unlike in the picture and hat names: tokens A and b give "NPC_A_b_tmb",
// and from level 2 on "NPC_A_b_hat_tmb".
std::string CONpc::getThumbnailName(const std::string& mallToken, const std::string& roleWord,
                                    int level) {
    if (level >= 2) {
        return formatString("%s_%s_%s_%s_%s", "NPC", mallToken.c_str(), roleWord.c_str(), "hat",
                            "tmb");
    }
    return formatString("%s_%s_%s_%s", "NPC", mallToken.c_str(), roleWord.c_str(), "tmb");
}

std::string CONpc::mallResourceName(int mall, const std::string& npc, const std::string& a,
                                    const std::string& b, char side) {
    return formatString("mall%d_%s_%s_%s_%c", mall, npc.c_str(), a.c_str(), b.c_str(), side);
}

std::string CONpc::mallResourceNameShort(int mall, const std::string& npc, const std::string& a,
                                         char side) {
    return formatString("mall%d_%s_%s_%c", mall, npc.c_str(), a.c_str(), side);
}

void CONpc::setLevel(int level) {
    d->level = level;
    if (level > 1) {
        // The old pair goes first, so repeated level changes do not pile up hats.
        for (const char* key : {"hatL", "hatR"}) {
            if (KZEntity* hat = owner()->getByKey(key)) {
                KZEntityPtr gone = hat->removeFromParent();
            }
        }
        KZEntity* left = owner()->appendNewChild(hatTypeName(d->mallToken, d->roleWord, true));
        KZEntity* right = owner()->appendNewChild(hatTypeName(d->mallToken, d->roleWord, false));
        owner()->setKeyToChild("hatL", left);
        owner()->setKeyToChild("hatR", right);
        // New hats start hidden, since this method does not refresh the picture; the next
        // refreshPicture shows the right one.
        setShown(left, false);
        setShown(right, false);
        if (COItem* item = owner()->getComponent<COItem>()) {
            // Once: a later level must not stack a second refresh on every picture.
            if (!m_pictureConnection || !m_pictureConnection->connected()) {
                m_pictureConnection = item->eventPictureShown.connect(this, &CONpc::onPictureShown);
            }
        }
    }
    // The NPC may not stand on a floor yet, in which case the current floor supplies the
    // multiplier.
    ShopFloor* floor = findShopFloor(owner());
    if (!floor) {
        floor = currentShopFloor();
    }
    float multiplier = floor ? floor->npcMultiplier(level) : 0.0f;
    // Missing, zero or negative: the NPC still works, at the plain speed.
    if (!(multiplier > 0.0f)) {
        KZLOG_ERROR("CONpc: no npcMultiplier for level %d; 1.0 is used", level);
        multiplier = 1.0f;
    }
    d->speedMultiplier = multiplier;
}

void CONpc::onPictureShown() {
    setAppearanceSide(d->mallToken, d->roleWord, d->facingLeft);
}

void CONpc::setAnimation(const std::string& animation) {
    d->animation = animation;
    // The effect belongs to work: any animation other than the two idle ones shows it.
    setShown(d->fxEntity, animation != "idle1" && animation != "idle2");
    refreshPicture();
}

void CONpc::showThumbnail() {
    if (CO2DAnim* sprite = owner()->getComponent<CO2DAnim>()) {
        sprite->setResourceName(getThumbnailName(d->mallToken, d->roleWord, d->level));
    }
    setShown(d->fxEntity, false);
    // setLevel creates both hats together, so finding the left one is enough to hide the pair.
    if (owner()->getByKey("hatL")) {
        setShown(owner()->getByKey("hatL"), false);
        setShown(owner()->getByKey("hatR"), false);
    }
}

// Can be called repeatedly: without a current station previousStation keeps its value, and only
// the put-down is repeated. returnToStation relies on this.
void CONpc::leaveStation() {
    if (d->currentStation) {
        d->previousStation = d->currentStation;
        KZEntity* station = d->currentStation;
        // Cleared before removeNpc, so that anything the station calls back already sees the NPC
        // as free.
        d->currentStation = nullptr;
        if (COItemStationWithShowPoint* working = stationOf(station)) {
            working->removeNpc(owner());
        }
    }
    if (ShopFloor* stage = currentShopFloor()) {
        stage->putDownItem(owner(), false);
    }
}

// Walks from whatever was hit to the station behind it: goods lead to their show point's station,
// a label to the station of its restock slot, a show point to its owner. A break leaves the walk
// where it stands, and the checks after the loop decide. With assignOnly the station is not asked
// to add the NPC; only the NPC's own fields are set.
bool CONpc::tryAssignToStation(KZEntity* target, bool assignOnly) {
    KZEntity* at = target;
    while (at) {
        COItem* item = at->getComponent<COItem>();
        // A group slot ends the walk at once, and its addNpc alone gives the answer.
        if (item && item->getKind() == ITEM_GROUP_SLOT) {
            COItemStationWithShowPoint* slot = stationOf(at);
            return slot && slot->addNpc(owner());
        }
        if (COItemGoods* goods = at->getComponent<COItemGoods>()) {
            KZEntity* point = goods->priv()->showPoint;
            COItemShowPoint* shown = point ? point->getComponent<COItemShowPoint>() : nullptr;
            if (!shown) {
                break;
            }
            // This may be null for a point without a station; the loop then ends and the null test
            // below returns false.
            at = shown->priv()->station;
            continue;
        }
        if (COItemLabel* label = at->getComponent<COItemLabel>()) {
            KZEntity* slot = label->priv()->restockShowPoint;
            COItemShowPoint* point = slot ? slot->getComponent<COItemShowPoint>() : nullptr;
            KZEntity* station = point ? point->priv()->station : nullptr;
            if (!stationOf(station)) {
                break;
            }
            at = station;
            continue;
        }
        COItemShowPoint* point = at->getComponent<COItemShowPoint>();
        if (point && !assignOnly) {
            KZEntity* owner = point->getOwnerStation();
            if (!stationOf(owner)) {
                break;
            }
            at = owner;
            continue;
        }
        break;
    }
    if (!at) {
        return false;
    }
    // Dropping on a colleague means joining that colleague's station. The NPC itself, or one
    // without a station, gives no place to go.
    if (CONpc* other = at->getComponent<CONpc>()) {
        if (other == this || !other->d->currentStation) {
            return false;
        }
        at = other->d->currentStation;
        if (COItem* glow = at->getComponent<COItem>()) {
            glow->hideGlow();
        }
    }
    COItemStationWithShowPoint* station = stationOf(at);
    bool result = true;
    if (!assignOnly) {
        result = station && station->addNpc(owner());
    }
    if (result && station) {
        d->currentStation = at;
        d->facingLeft = station->priv()->sideFlag;
    }
    return result && station;
}

// Tries the home station, then the one left last, and finally lets the stage choose. leaveStation
// runs before each try, so the NPC is out of the hand and off any station when it is offered.
void CONpc::returnToStation() {
    if (d->homeStation) {
        leaveStation();
        if (tryAssignToStation(d->homeStation, false)) {
            return;
        }
    }
    if (d->previousStation) {
        leaveStation();
        if (tryAssignToStation(d->previousStation, false)) {
            return;
        }
    }
    leaveStation();
    if (ShopFloor* stage = currentShopFloor()) {
        stage->assignNpcToStation(owner());
    }
}

void CONpc::onClick(KZEntity*) {
    // leaveStation also puts the NPC down, so it has to run before pickUpItem or it would undo the
    // pick-up. onDragBegin keeps the same order.
    leaveStation();
    ShopFloor* stage = currentShopFloor();
    // A refused pick-up would leave the NPC nowhere: it goes back.
    if (!stage || !stage->pickUpItem(owner())) {
        returnToStation();
    }
}

void CONpc::onDragBegin(KZEntity*) {
    ShopFloor* stage = currentShopFloor();
    if (!stage) {
        return;
    }
    KZLOG_DEBUG("NPC Drag at frame %d", stage->frameCount());
    leaveStation();
    if (COItem* item = owner()->getComponent<COItem>()) {
        item->showThumbnail();
    }
    stage->startGroupDrag();
    stage->pickUpItem(owner());
}

void CONpc::onDrop(KZEntity*, KZEntity* target) {
    leaveStation();
    if (!tryAssignToStation(target, false)) {
        returnToStation();
    }
    // Shown only after the station is settled, because joining one can change the side the NPC
    // faces.
    if (COItem* item = owner()->getComponent<COItem>()) {
        item->showPicture();
    }
    if (ShopFloor* stage = currentShopFloor()) {
        stage->endDrag();
    }
}

// Follows much the same chain as tryAssignToStation but changes nothing, so hovering can use it
// freely. A colleague stands for its current station, which may be null.
KZEntity* CONpc::resolveStation(KZEntity* target, bool& isShowPoint) const {
    isShowPoint = false;
    KZEntity* at = target;
    while (at) {
        if (CONpc* other = at->getComponent<CONpc>()) {
            return other->d->currentStation;
        }
        if (COItemGoods* goods = at->getComponent<COItemGoods>()) {
            at = goods->priv()->showPoint;
            continue;
        }
        if (COItemLabel* label = at->getComponent<COItemLabel>()) {
            at = label->priv()->restockShowPoint;
            continue;
        }
        if (COItemShowPoint* point = at->getComponent<COItemShowPoint>()) {
            KZEntity* owner = point->getOwnerStation();
            if (!owner) {
                return nullptr;
            }
            at = owner;
            continue;
        }
        return stationOf(at) ? at : nullptr;
    }
    return nullptr;
}

void CONpc::onDragOver(KZEntity*, KZEntity* target) {
    bool showPoint = false;
    COItemStationWithShowPoint* station = stationOf(resolveStation(target, showPoint));
    if (station && !station->isStaffFull() && !showPoint) {
        station->showNpcHighlight();
    }
}

void CONpc::onDragOut(KZEntity*, KZEntity* target) {
    bool showPoint = false;
    // Unlike onDragOver this does not ask whether the staff is full, so a glow lit earlier still
    // goes out if the last place has been taken since.
    if (COItemStationWithShowPoint* station = stationOf(resolveStation(target, showPoint))) {
        station->hideNpcHighlight();
    }
}
