/*
 * Drives one work station on the shop floor, from its name tokens to its running timers. setup()
 * keeps the tokens until the entity hangs under a floor, then link() decides from them whether the
 * entity is a station, one of its parts or an NPC, and registers it with the stage or adds it to
 * its station. A station has to be linked before its parts, because they look it up.
 * createTimers() comes after the parts have joined and gives the show points timers in the same
 * order, so slot and timer are matched by index. Which optional record a station holds decides how
 * the later queries and clean-up treat it.
 */
#include "items/COItemStationWithShowPoint.h"

#include "base/EntityHelpers.h"
#include "base/MRK3Save.h"
#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "entity/KZEntitySystem.h"
#include "items/AdditionList.h"
#include "items/COItem.h"
#include "items/COItemAssembled.h"
#include "items/COItemHeartFiller.h"
#include "items/COItemShowPoint.h"
#include "items/COItemStation.h"
#include "items/CONpc.h"
#include "items/ShopFloor.h"
#include "items/StationHelpers.h"
#include "platform/KZSoundMgr.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/COMouse.h"
#include "scene/COParticleEmitter.h"
#include "scene/KZAnimData.h"
#include "ui/CO2DDropTarget.h"
#include "ui/COGraphicTimer.h"
#include "ui/COTimer.h"

#include <algorithm>
#include <cstdlib>

using stationhelp::itemOf;
using stationhelp::kindOf;
using stationhelp::timerOf;
using stationhelp::setShown;
using stationhelp::detach;

namespace {

using entityhelp::ownOrNew;

// Level 0 is a missing or unreadable level token: invalid floor data.
int levelAt(const std::vector<std::string>& tokens, std::size_t index, const std::string& name) {
    // atoi() gives 0 for text that is no number, so a missing token and an unreadable one end up
    // the same: "2" gives 2, "abc" gives 0. The error is only logged and the caller goes on with
    // level 0.
    const int level = hasIndex(tokens, index) ? std::atoi(tokens[index].c_str()) : 0;
    if (level == 0) {
        KZLOG_ERROR("COItemStationWithShowPoint: %s has no level at token %d", name.c_str(),
                    static_cast<int>(index));
    }
    return level;
}

} // namespace

// Accepts null, so the result of a lookup that may fail can be passed in directly and one check at
// the end is enough.
COItemStationWithShowPoint* stationOf(KZEntity* entity) {
    return entity ? entity->getComponent<COItemStationWithShowPoint>() : nullptr;
}

void COItemStationWithShowPoint::registerClass() {
    declareComponentClass<COItemStationWithShowPoint, KZComponent>("COItemStationWithShowPoint");
}

COItemStationWithShowPoint::COItemStationWithShowPoint(KZEntity* owner)
    : KZComponent(owner), d(new COItemStationWithShowPointPrivate()) {}

COItemStationWithShowPoint::~COItemStationWithShowPoint() = default;

int COItemStationWithShowPoint::getKind() const {
    return kindOf(owner());
}

// The floor above the owner wins; the current floor is only a fallback for an entity that does not
// hang under one. The result can still be null, which is why callers test it.
ShopFloor* COItemStationWithShowPoint::stage() const {
    ShopFloor* found = findShopFloor(owner());
    return found ? found : currentShopFloor();
}

// A group slot answers with the station of its group, any other station with itself. The result is
// null when the slot has no group entity or that entity carries no station, so callers must check
// it.
COItemStationWithShowPoint* COItemStationWithShowPoint::staffStation() {
    if (d->groupSlotRecord) {
        return stationOf(d->groupSlotRecord->groupStation);
    }
    return this;
}

const COItemStationWithShowPoint* COItemStationWithShowPoint::staffStation() const {
    if (d->groupSlotRecord) {
        return stationOf(d->groupSlotRecord->groupStation);
    }
    return this;
}

// The position in showPoints is the slot's identity: the same index finds its timer. An entity
// that is not one of this station's show points gives -1.
int COItemStationWithShowPoint::slotIndex(KZEntity* slot) const {
    auto found = std::find(d->showPoints.begin(), d->showPoints.end(), slot);
    return found == d->showPoints.end() ? -1 : static_cast<int>(found - d->showPoints.begin());
}

KZEntity* COItemStationWithShowPoint::timerOfSlot(KZEntity* slot) const {
    const int index = slotIndex(slot);
    // A slot without a timer of its own (the list is shorter, or its type had no timer) is
    // untimed.
    if (index < 0 || index >= static_cast<int>(d->timers.size())) {
        return nullptr;
    }
    return d->timers[index];
}

KZEntity* COItemStationWithShowPoint::slotOfTimer(KZEntity* timer) const {
    auto found = std::find(d->timers.begin(), d->timers.end(), timer);
    // The timer list holds null for slots without a usable timer, so searching for a null timer
    // would find the first of those and return an unrelated slot. The null test prevents that.
    if (!timer || found == d->timers.end()) {
        return nullptr;
    }
    const std::size_t index = static_cast<std::size_t>(found - d->timers.begin());
    // The reverse of timerOfSlot(): the timer at index 2 belongs to the show point at index 2. The
    // bound covers a slot list that has become shorter than the timer list.
    return index < d->showPoints.size() ? d->showPoints[index] : nullptr;
}

// ---- set-up

void COItemStationWithShowPoint::setup(const std::vector<std::string>& tokens) {
    // Copied because link() may run much later, when the parent is set and the caller's vector may
    // be gone.
    m_tokens = tokens;
    // The stage's registries are reachable once the entity hangs under its floor; the
    // notifier calls back at once when it already does.
    KZEventConnectionRef connection =
        owner()->parentNotifier.connect(this, &COItemStationWithShowPoint::onParentSet);
    // When the notifier calls back inside connect(), onParentSet() has already linked but
    // m_parentConnection was still empty, so it could not disconnect. That is made up for here;
    // otherwise the connection is kept for onParentSet() to end.
    if (m_linked) {
        connection->disconnect();
    } else {
        m_parentConnection = connection;
    }
}

void COItemStationWithShowPoint::onParentSet(KZEntity*, KZEntity* parent) {
    // Being put under a parent that is not yet part of a floor is ignored; the connection stays
    // and the next parent change tries again.
    if (m_linked || !parent || !findShopFloor(owner())) {
        return;
    }
    // Set before link() runs, so a further parent notification raised during linking cannot link
    // the entity a second time.
    m_linked = true;
    if (m_parentConnection) {
        m_parentConnection->disconnect();
        m_parentConnection.reset();
    }
    link(m_tokens);
}

COItemStationWithShowPoint* COItemStationWithShowPoint::stationNamed(const std::string& name,
                                                                     int level) {
    // Used from link(), which has already made sure that there is a stage.
    ShopFloor* playStage = stage();
    // Searched only: a part of an unknown station must not enter a null station.
    COItemStationWithShowPoint* found = stationOf(playStage->findStation(name, level));
    // A failed lookup is logged and returned as null; the callers in link() then skip the join,
    // and the part stays on the floor without a station.
    if (!found) {
        KZLOG_ERROR("COItemStationWithShowPoint: %s has no station \"%s\" of level %d",
                    owner()->name().c_str(), name.c_str(), level);
    }
    return found;
}

void COItemStationWithShowPoint::joinAsNpc(const std::string& stationWord,
                                             const std::vector<std::string>& tokens) {
    COItem* item = itemOf(owner());
    item->setName(stationWord);
    item->priv()->kind = ITEM_NPC;
    CONpc* npc = ownOrNew<CONpc>(owner());
    npc->setup();
    // The first and last tokens are taken as they are, which works because link() rejects lists of
    // fewer than four tokens. Name, kind and appearance are set before the NPC is handed to the
    // stage.
    npc->setAppearance(tokens.front(), stationWord, tokens.back());
    stage()->registerNpc(owner());
}

void COItemStationWithShowPoint::link(const std::vector<std::string>& tokens) {
    COItem* item = itemOf(owner());
    ShopFloor* playStage = stage();
    // tokens[3] is read without a further check below, so four tokens are the minimum. Later
    // positions are optional and go through hasIndex() or hasStringAt().
    if (!item || !playStage || tokens.size() < 4) {
        KZLOG_ERROR("COItemStationWithShowPoint: %s cannot be set up", owner()->name().c_str());
        return;
    }
    const std::string name = item->getFirstPicName();
    // The fourth token picks the family, and later tokens pick the role within it. With "restock"
    // in place 3, "2" in place 6 and "showingPoint" in place 7, the entity becomes a show point of
    // the restock station of level 2; without any part word it becomes that station itself.
    const std::string& word = tokens[3];
    if (word == "restock") {
        d->stationLevel = levelAt(tokens, 6, name);
        item->setName("restock");
        if (hasStringAt(tokens, 7, "showingPoint")) {
            item->priv()->kind = ITEM_RESTOCK_SHOW_POINT;
            item->priv()->restRefPosType = CO2D_CENTER;
            item->priv()->node->anchorCenter();
            if (COItemStationWithShowPoint* station = stationNamed("restock", d->stationLevel)) {
                station->addShowPoint(owner());
            }
        } else if (containsString(tokens, "NPC")) {
            joinAsNpc("restock", tokens);
        } else if (containsString(tokens, "NPCPos")) {
            registerNpcPosition("restock");
        } else {
            item->priv()->kind = ITEM_RESTOCK_STATION;
            ownOrNew<CO2DDropTarget>(owner());
            d->restockRecord.reset(new StationRestockRecord());
            // From here on stationNamed() can find this station. The item name is set earlier
            // because the call passes only the level and the entity. The same order holds in the
            // other branches that register a station.
            playStage->registerStation(d->stationLevel, owner());
            connectMouse();
        }
    } else if (word == "treat") {
        d->stationLevel = levelAt(tokens, 6, name);
        item->setName("treat");
        if (hasStringAt(tokens, 7, "item")) {
            item->priv()->kind = ITEM_TREAT;
            ownOrNew<COItemHeartFiller>(owner());
            if (COItemStationWithShowPoint* station = stationNamed("treat", d->stationLevel)) {
                station->addTreat(owner());
            }
        } else if (hasStringAt(tokens, 7, "showingPoint")) {
            if (COItemStationWithShowPoint* station = stationNamed("treat", d->stationLevel)) {
                station->addShowPoint(owner());
            }
        } else {
            item->priv()->kind = ITEM_TREAT_STATION;
            playStage->registerStation(d->stationLevel, owner());
            // createTimers() walks this list without a check for a treat station, so it has to
            // exist even if no treat ever joins.
            d->treatItems.reset(new std::vector<KZEntity*>());
            connectMouse();
        }
    } else if (word == "assembly" || word == "addOn") {
        const bool assembly = word == "assembly";
        const std::string goods = hasIndex(tokens, 4) ? tokens[4] : std::string();
        item->setName(goods);
        // Only assembly names carry a level, in place 7; an add-on counts as level 1. Its name is
        // therefore shorter, and "showingPoint" is expected in place 6 instead of 8.
        d->stationLevel = assembly ? levelAt(tokens, 7, name) : 1;
        const std::size_t showPointAt = assembly ? 8 : 6;
        if (hasStringAt(tokens, showPointAt, "showingPoint")) {
            item->priv()->kind = assembly ? ITEM_ASSEMBLY_SHOW_POINT : ITEM_ADDON_SHOW_POINT;
            if (COItemStationWithShowPoint* station = stationNamed(goods, d->stationLevel)) {
                station->addShowPoint(owner());
            }
        } else if (containsString(tokens, "add")) {
            if (COItemStationWithShowPoint* station = stationNamed(goods, d->stationLevel)) {
                station->addExtra(owner());
            }
        } else if (containsString(tokens, "NPC")) {
            item->priv()->kind = ITEM_NPC;
            // An entity whose tokens hold both words is hidden and registered as an NPC as it is,
            // without the CONpc set-up and appearance that joinAsNpc() gives.
            if (containsString(tokens, "NPCPos")) {
                setShown(owner(), false);
                playStage->registerNpc(owner());
            } else {
                joinAsNpc(goods, tokens);
            }
        } else if (containsString(tokens, "NPCPos")) {
            registerNpcPosition(goods);
        } else {
            item->priv()->kind = assembly ? ITEM_ASSEMBLY_STATION : ITEM_ADDON_STATION;
            playStage->registerStation(d->stationLevel, owner());
            // destroyContents() later uses this record to withdraw the station's products, and
            // createTimers() stores the reminder of an assembly station in it.
            d->productRecord.reset(new StationProductRecord());
            playStage->itemPickedUpEvent().connect(this,
                                                 &COItemStationWithShowPoint::onProductPickedUp);
            ownOrNew<CO2DDropTarget>(owner());
            connectMouse();
        }
    } else if (word == "dye") {
        // Dye names have no level that is read, so the station registers as level 1 and its parts
        // search for level 1.
        d->stationLevel = 1;
        const std::string goods = hasIndex(tokens, 4) ? tokens[4] : std::string();
        item->setName(goods);
        if (hasStringAt(tokens, 6, "showingPoint")) {
            // The last token chooses the picture: a name ending in "red" shows
            // "dyeStation_showingPoint_red".
            owner()->getComponent<CO2DAnim>()->setResourceName(
                formatString("dyeStation_showingPoint_%s", tokens.back().c_str()));
            item->priv()->kind = ITEM_DYE_SHOW_POINT;
            if (COItemStationWithShowPoint* station = stationNamed(goods, 1)) {
                station->addShowPoint(owner());
            }
        } else if (containsString(tokens, "add")) {
            if (COItemStationWithShowPoint* station = stationNamed(goods, 1)) {
                station->addExtra(owner());
            }
        } else {
            owner()->getComponent<CO2DAnim>()->setResourceName("dyeStation");
            item->priv()->kind = ITEM_DYE_STATION;
            playStage->registerStation(1, owner());
            // addShowPoint() creates popups and effects only if this record exists, so it has to
            // be in place before the first show point joins.
            d->dyeRecord.reset(new StationDyeRecord());
            playStage->itemPickedUpEvent().connect(this,
                                                 &COItemStationWithShowPoint::onDyeItemPickedUp);
            ownOrNew<CO2DDropTarget>(owner());
            connectMouse();
        }
    } else if (word == "sale") {
        d->stationLevel = levelAt(tokens, 5, name);
        // With a saved level of 2, the entity marked level 1 is hidden and returns here, so it is
        // never registered, gets no mouse handlers and cannot replace the station that stays.
        if (d->stationLevel != MRK3Save::getStationUpgrade("sale", "Slot", 0)) {
            // Only the variant of the saved level stays. Its parent is still taking it in,
            // so it is hidden now and leaves at its first update.
            setShown(owner(), false);
            m_updateConnection =
                owner()->eventUpdate.connect(this, &COItemStationWithShowPoint::onFirstUpdate);
            return;
        }
        item->setName("sale");
        if (hasStringAt(tokens, 6, "showingPoint")) {
            item->priv()->kind = ITEM_SALE_SHOW_POINT;
            // No level is needed for the lookup: variants of other levels have already returned
            // above, and the stage keeps the sale station in a place of its own.
            if (COItemStationWithShowPoint* station = stationOf(playStage->saleStation())) {
                station->addShowPoint(owner());
            } else {
                KZLOG_ERROR("COItemStationWithShowPoint: %s comes before its sale station",
                            name.c_str());
            }
        } else {
            item->priv()->kind = ITEM_SALE_STATION;
            playStage->setSaleStation(owner());
            d->saleRecord.reset(new std::map<KZEntity*, KZEntity*>());
            ownOrNew<CO2DDropTarget>(owner());
            // The text child depends on the mall: mall 3 uses "saleStationText_3".
            owner()->appendNewChild(formatString("saleStationText_%d", MRK3Save::getMall()));
            connectMouse();
        }
    } else if (word == "repair") {
        item->setName("repair");
        // The repair station is found through the stage without a level, so no level is read from
        // the tokens and stationLevel is left alone.
        if (hasStringAt(tokens, 7, "showingPoint")) {
            item->priv()->kind = ITEM_REPAIR_SHOW_POINT;
            if (COItemStationWithShowPoint* station =
                    stationOf(playStage->repairStation())) {
                station->addShowPoint(owner());
            } else {
                KZLOG_ERROR("COItemStationWithShowPoint: %s comes before its repair station",
                            name.c_str());
            }
        } else if (containsString(tokens, "NPC")) {
            joinAsNpc("repair", tokens);
        } else if (containsString(tokens, "NPCPos")) {
            registerNpcPosition("repair");
        } else {
            item->priv()->kind = ITEM_REPAIR_STATION;
            playStage->setupRepairItems(owner());
            d->repairRecord.reset(new StationRepairRecord());
            d->repairRecord->hoverPad =
                KZEntitySystem::instance()->createEntity("onOverRepairPad");
            ownOrNew<CO2DDropTarget>(owner());
            connectMouse();
        }
    } else if (word == "3x3") {
        setup3x3();
    } else {
        // Any other word names a group family, and the number of tokens tells the roles apart.
        // Seven tokens make the group itself, an eighth is the colour and makes a slot, and
        // "showingPoint" in place 8 makes a show point of that colour. The NPC and "add" words are
        // tested first, because such names may be just as long.
        d->stationLevel = levelAt(tokens, 6, name);
        item->setName(word);
        if (containsString(tokens, "NPC")) {
            joinAsNpc(word, tokens);
        } else if (containsString(tokens, "add")) {
            if (COItemStationWithShowPoint* station = stationNamed(word, d->stationLevel)) {
                station->addExtra(owner());
            }
        } else if (containsString(tokens, "NPCPos")) {
            registerNpcPosition(word);
        } else if (hasStringAt(tokens, 8, "showingPoint")) {
            // The colour must be set before the show point joins, as addShowPoint() uses it to
            // find the slot it belongs to. A slot therefore has to join the group before its show
            // points, or it will not receive them.
            item->setColor(tokens[7]);
            item->priv()->kind = ITEM_GROUP_SHOW_POINT;
            if (COItemStationWithShowPoint* group = stationNamed(word, d->stationLevel)) {
                group->addShowPoint(owner());
            }
        } else if (tokens.size() > 7) {
            d->groupSlotRecord.reset(new StationGroupSlotRecord());
            // Family and colour together form the key: word "spool" with colour "red" gives
            // "spool_red", and the timer is looked up under that name.
            d->groupSlotRecord->slotName = word + "_" + tokens[7];
            d->groupSlotRecord->additionTimer =
                AdditionList::instance()->getTimer(d->groupSlotRecord->slotName);
            item->setColor(tokens[7]);
            item->priv()->kind = ITEM_GROUP_SLOT;
            if (COItemStationWithShowPoint* group = stationNamed(word, d->stationLevel)) {
                // Only a station linked as a group has this map; any other station found under the
                // name is rejected. A second slot of the same colour takes the place of the first
                // in the map.
                if (group->d->groupSlots) {
                    (*group->d->groupSlots)[tokens[7]] = owner();
                    d->groupSlotRecord->groupStation = group->owner();
                } else {
                    KZLOG_ERROR("COItemStationWithShowPoint: %s joins no group", name.c_str());
                }
            }
            ownOrNew<CO2DDropTarget>(owner());
            connectMouse();
        } else {
            item->priv()->kind = ITEM_GROUP_STATION;
            // Created before the group is registered, so a slot that finds the group can always
            // enter itself.
            d->groupSlots.reset(new std::map<std::string, KZEntity*>());
            playStage->registerStation(d->stationLevel, owner());
            playStage->itemPickedUpEvent().connect(this,
                                                 &COItemStationWithShowPoint::onGroupItemPickedUp);
            ownOrNew<CO2DDropTarget>(owner());
            connectMouse();
        }
    }
}

void COItemStationWithShowPoint::onFirstUpdate(KZEntity*, float) {
    // Disconnecting first makes this a one-time call. detach() comes last, since this component
    // belongs to the entity that is leaving and nothing here may touch it afterwards.
    if (m_updateConnection) {
        m_updateConnection->disconnect();
        m_updateConnection.reset();
    }
    detach(owner());
}

void COItemStationWithShowPoint::connectMouse() {
    COMouse* mouse = ownOrNew<COMouse>(owner());
    mouse->eventLeftMouseClick.connect(this, &COItemStationWithShowPoint::onDrop);
    // Reads the kind from the item, so link() must set the kind before it connects the mouse.
    // Kinds outside this list react to clicks but not to hovering.
    switch (getKind()) {
    case ITEM_RESTOCK_STATION:
    case ITEM_GROUP_STATION:
    case ITEM_GROUP_SLOT:
    case ITEM_ASSEMBLY_STATION:
    case ITEM_ADDON_STATION:
    case ITEM_DYE_STATION:
    case ITEM_TREAT_STATION:
    case ITEM_SALE_STATION:
    case ITEM_REPAIR_STATION:
        mouse->eventMouseIn.connect(this, &COItemStationWithShowPoint::onHoverIn);
        mouse->eventMouseOut.connect(this, &COItemStationWithShowPoint::onHoverOut);
        break;
    default:
        break;
    }
}

void COItemStationWithShowPoint::addShowPoint(KZEntity* showPoint) {
    if (!showPoint) {
        return;
    }
    // Gives the show point its way back to the station, adding the component if the entity lacks
    // it.
    ownOrNew<COItemShowPoint>(showPoint)->priv()->station = owner();
    // The order of joining fixes the slot index for good: createTimers() walks this list and adds
    // one timer entry per show point.
    d->showPoints.push_back(showPoint);
    if (d->groupSlots) {
        COItem* item = itemOf(showPoint);
        // In a group the show point is listed twice: in the group's own list, which the timers
        // follow, and with the slot of the same colour. If no slot has that colour, only the group
        // knows it.
        auto slot = item ? d->groupSlots->find(item->getColor()) : d->groupSlots->end();
        COItemStationWithShowPoint* slotStation =
            slot == d->groupSlots->end() ? nullptr : stationOf(slot->second);
        if (slotStation && slotStation->d->groupSlotRecord) {
            slotStation->d->groupSlotRecord->slotShowPoints.push_back(showPoint);
        }
    }
    if (d->dyeRecord) {
        // The popup number is one more than the popups already stored, so the first show point
        // gets "dyePopup_1" and the second "dyePopup_2".
        KZEntity* popup = showPoint->appendNewChild(
            formatString("dyePopup_%d", static_cast<int>(d->dyeRecord->popups.size()) + 1));
        connectDyePopup(popup);
        setShown(popup, false);
        d->dyeRecord->popups[showPoint] = popup;
        if (ShopFloor* playStage = stage()) {
            KZEntity* fx = playStage->floorEntity()->appendNewChild("stationFx");
            // The emitter sits on the first child of "stationFx", not on the entity itself, and is
            // added if missing. That child is what goes into fxList, which createTimers() later
            // places over the show points by index.
            if (KZEntity* first = fx->getNumChildren() > 0 ? fx->getChildAt(0) : nullptr) {
                COParticleEmitter* emitter = first->getComponent<COParticleEmitter>();
                if (!emitter) {
                    emitter = first->addComponent<COParticleEmitter>();
                }
                emitter->setEmitter("dyeStationFx_green");
                d->dyeRecord->fxList.push_back(first);
            } else {
                KZLOG_ERROR("COItemStationWithShowPoint: \"stationFx\" has no child for the "
                            "dye effect");
            }
        }
    }
}

void COItemStationWithShowPoint::addExtra(KZEntity* entity) {
    if (entity) {
        d->extras.push_back(entity);
    }
}

void COItemStationWithShowPoint::registerNpcPosition(const std::string& stationWord) {
    COItem* item = itemOf(owner());
    if (!item) {
        return;
    }
    item->setName(stationWord);
    std::vector<std::string> tokens;
    splitString(item->getFirstPicName(), "_", tokens);
    // The two numbers follow the word "NPCPos": a name ending in "NPCPos_2_3" gives index 2 and
    // count 3. A number that is missing counts as 0.
    const int at = indexOfString(tokens, "NPCPos");
    const int index = hasIndex(tokens, at + 1) ? std::atoi(tokens[at + 1].c_str()) : 0;
    const int count = hasIndex(tokens, at + 2) ? std::atoi(tokens[at + 2].c_str()) : 0;
    if (ShopFloor* playStage = stage()) {
        playStage->registerNpcSpot(owner(), index, count);
    }
}

void COItemStationWithShowPoint::flushQueues() {
    // Each entry is taken from the front until the list is empty, so the lists hold no entities
    // that have already been detached. Show points are also hidden before they go.
    while (!d->showPoints.empty()) {
        KZEntity* first = d->showPoints.front();
        setShown(first, false);
        detach(first);
        d->showPoints.erase(d->showPoints.begin());
    }
    while (!d->extras.empty()) {
        detach(d->extras.front());
        d->extras.erase(d->extras.begin());
    }
    if (d->treatItems) {
        while (!d->treatItems->empty()) {
            detach(d->treatItems->front());
            d->treatItems->erase(d->treatItems->begin());
        }
    }
    if (d->groupSlots) {
        while (!d->groupSlots->empty()) {
            KZEntity* slot = d->groupSlots->begin()->second;
            // The slot's own station is emptied while the slot is still attached, and only then is
            // the slot detached and erased. The recursion ends after one step, because a slot has
            // no groupSlots of its own.
            if (COItemStationWithShowPoint* station = stationOf(slot)) {
                station->flushQueues();
            }
            detach(slot);
            d->groupSlots->erase(d->groupSlots->begin());
        }
    }
    if (d->groupSlotRecord) {
        for (KZEntity* showPoint : d->groupSlotRecord->slotShowPoints) {
            detach(showPoint);
        }
    }
}

void COItemStationWithShowPoint::destroyContents() {
    // Goes further than flushQueues(): staff and timers leave too, and the station's products are
    // withdrawn from the stage.
    for (KZEntity* npc : d->staff) {
        setShown(npc, false);
        detach(npc);
    }
    d->staff.clear();
    // Show points and timers are matched by index, so they are cleared together; emptying only one
    // would leave the other pointing at the wrong partners.
    for (std::vector<KZEntity*>* list : {&d->showPoints, &d->extras, &d->timers}) {
        for (KZEntity* entity : *list) {
            detach(entity);
        }
        list->clear();
    }
    if (d->groupSlots) {
        for (const auto& slot : *d->groupSlots) {
            detach(slot.second);
        }
        d->groupSlots->clear();
    }
    if (d->treatItems) {
        for (KZEntity* treat : *d->treatItems) {
            detach(treat);
        }
        d->treatItems->clear();
    }
    if (d->productRecord) {
        // No customer may ask for what the station will not make today.
        if (ShopFloor* playStage = stage()) {
            for (KZEntity* product : d->productRecord->products) {
                // Only products with an assembly recipe have a goods name and colour to withdraw;
                // the others are passed over.
                if (COItemAssembled* recipe = product->getComponent<COItemAssembled>()) {
                    playStage->unregisterGoods(recipe->getGoodsName(), recipe->getGoodsColor());
                }
            }
        }
    }
    if (COItemStation* shell = owner()->getComponent<COItemStation>()) {
        shell->disableMagicalBox();
    }
}

// ---- timers

void COItemStationWithShowPoint::createTimers() {
    // Needs the show points, extras and treats to have joined, since a part that comes later gets
    // no timer and no z order here. It is meant to run once: every call appends new timers to the
    // list.
    ShopFloor* playStage = stage();
    if (!playStage) {
        return;
    }
    KZEntity* floor = playStage->floorEntity();
    int z = owner()->zOrder();
    if (d->groupSlots) {
        // A group starts from its highest slot, so its parts are not drawn beneath the slots. With
        // slots at 5 and 8, two show points get 8 and 9 and the first extra gets 10.
        z = 0;
        for (const auto& slot : *d->groupSlots) {
            if (slot.second) {
                z = std::max(z, slot.second->zOrder());
            }
        }
    }
    if (COItem* item = itemOf(owner())) {
        item->setGlowOpacity(0.5f);
        item->hideGlow();
    }
    for (KZEntity* showPoint : d->showPoints) {
        showPoint->changeZOrder(z++, false);
    }
    if (d->dyeRecord) {
        // Effects and show points are paired by index, and the loop stops at the shorter list.
        for (std::size_t i = 0; i < d->showPoints.size() && i < d->dyeRecord->fxList.size(); ++i) {
            CO2DNode* node = d->showPoints[i]->getComponent<CO2DNode>();
            KZEntity* fx = d->dyeRecord->fxList[i];
            // The show point's position is relative to its parent while the effect hangs under the
            // floor, so it is converted to screen coordinates first. Half the width and height
            // then move it to the centre: x 100 with width 40 gives 120.
            const KZ2DVec at = node->parentToScreen(node->getPos());
            fx->getComponent<CO2DNode>()->setScreenPos(at.x + node->getWidth() * 0.5f,
                                                       at.y + node->getHeight() * 0.5f);
            fx->changeZOrder(z++, false);
        }
    }
    for (KZEntity* extra : d->extras) {
        extra->changeZOrder(z++, false);
    }
    const int kind = getKind();
    // Treats share a single timer instead of one per show point, so this branch does all its own
    // work and returns before the per-slot loop.
    if (kind == ITEM_TREAT_STATION) {
        // The timer goes one above the highest treat: treats at 3 and 7 put it at 8.
        int top = 0;
        for (KZEntity* treat : *d->treatItems) {
            top = std::max(top, treat->zOrder());
        }
        const int level = MRK3Save::getStationUpgrade("treat", "Slot", 0);
        KZEntity* timer = floor->appendNewChild("treatTimer");
        if (!checkTimer(timer, "treatTimer")) {
            return;
        }
        d->timers.push_back(timer);
        timer->changeZOrder(top + 1, false);
        // The saved level is used directly as the speed and also picks the picture: level 2 runs
        // at speed 2 with "timeCountLV02".
        timerOf(timer)->speed = static_cast<float>(level);
        CO2DAnim* picture = timer->getComponent<CO2DAnim>();
        picture->setResourceName(formatString("timeCountLV%02d", level));
        timer->getComponent<COGraphicTimer>()->eventFinish.connect(
            this, &COItemStationWithShowPoint::onTreatTimerFinished);
        timer->getComponent<COGraphicTimer>()->start();
        // On its last frame: the frame count itself is one past the picture's frames.
        const KZAnimData* data = picture->getData();
        const int frames = data ? data->getFrameCount() : 0;
        // Frames count from 0, so 12 frames end at frame 11. Without picture data the count is 0,
        // and max() keeps the frame from becoming -1.
        picture->setFrame(std::max(0, frames - 1));
        timer->getComponent<CO2DNode>()->setPos(-100.0f, -100.0f);
        makeTreatsReady();
        return;
    }
    std::string type;
    // The distance subtracted from the y of the show point's centre when its timer is placed; some
    // kinds use a smaller or larger value.
    float lift = 40.0f;
    bool centred = false;
    switch (kind) {
    case ITEM_RESTOCK_STATION:
        type = "restockTimer";
        centred = true;
        break;
    case ITEM_GROUP_STATION:
        type = "showPointAdditionTimer";
        break;
    case ITEM_ASSEMBLY_STATION:
        // The timer type follows the goods name, so goods "hat" need a type called "hatTimer". If
        // that lacks the needed components, checkTimer() leaves the slots untimed.
        type = itemOf(owner())->getName() + "Timer";
        lift = 20.0f;
        break;
    case ITEM_ADDON_STATION:
        type = itemOf(owner())->getName() + "Timer";
        break;
    case ITEM_DYE_STATION:
        type = itemOf(owner())->getName() + "Timer";
        lift = 55.0f;
        break;
    case ITEM_REPAIR_STATION:
        type = "repairTimer";
        lift = 20.0f;
        break;
    default:
        // The remaining kinds, such as the sale station and a single group slot, get no timers; a
        // slot relies on those of its group.
        return;
    }
    for (KZEntity* showPoint : d->showPoints) {
        KZEntity* timer = floor->appendNewChild(type);
        if (checkTimer(timer, type)) {
            COTimer* clock = timerOf(timer);
            COGraphicTimer* graphic = timer->getComponent<COGraphicTimer>();
            if (kind == ITEM_RESTOCK_STATION) {
                graphic->eventFinish.connect(this,
                                             &COItemStationWithShowPoint::onRestockTimerFinished);
                const int speed = MRK3Save::getStationUpgrade("restock", "Speed", 0);
                // The factor is (3 - level) / 2, so a base interval of 10 becomes 15 at level 0,
                // 10 at level 1 and 5 at level 2. clampedLevel() keeps the level between 0 and 2,
                // which keeps the interval above zero.
                clock->interval = clock->interval * (3.0f - clampedLevel(speed)) * 0.5f;
            } else if (kind == ITEM_GROUP_STATION) {
                // Each slot's timer tells the sub-station of the slot's colour.
                COItem* place = itemOf(showPoint);
                auto slot = place ? d->groupSlots->find(place->getColor()) : d->groupSlots->end();
                if (COItemStationWithShowPoint* sub =
                        slot == d->groupSlots->end() ? nullptr : stationOf(slot->second)) {
                    // The finish event goes to the slot's station and not to the group, although
                    // the group owns the timer. A show point whose colour has no slot gets a timer
                    // with no finish handler.
                    graphic->eventFinish.connect(
                        sub, &COItemStationWithShowPoint::onAdditionTimerFinished);
                }
            } else if (kind == ITEM_REPAIR_STATION) {
                graphic->eventFinish.connect(this,
                                             &COItemStationWithShowPoint::onRepairTimerFinished);
            } else if (kind == ITEM_ASSEMBLY_STATION || kind == ITEM_ADDON_STATION) {
                graphic->eventFinish.connect(this,
                                             &COItemStationWithShowPoint::onProductTimerFinished);
            } else if (kind == ITEM_DYE_STATION) {
                graphic->eventFinish.connect(this,
                                             &COItemStationWithShowPoint::onDyeTimerFinished);
            }
            if (kind == ITEM_DYE_STATION) {
                clock->speed = 1.0f;
                // Dye timers are held stopped after creation, and the slot starts out idle.
                clock->stop();
                graphic->stop();
                auto popup = d->dyeRecord->popups.find(showPoint);
                if (popup != d->dyeRecord->popups.end()) {
                    KZEntity* entity = popup->second;
                    // The position is read before the popup leaves its parent, since it depends on
                    // that parent. The popup then moves to the floor at z order 600 and is put
                    // back on the same spot of the screen. The held pointer keeps it alive while
                    // it has no parent.
                    const KZ2DVec at = entity->getComponent<CO2DNode>()->getGlobalPos();
                    KZEntityPtr held = entity->removeFromParent();
                    floor->addChild(held, 600);
                    entity->getComponent<CO2DNode>()->setScreenPos(at.x, at.y);
                }
            }
            CO2DNode* place = showPoint->getComponent<CO2DNode>();
            CO2DNode* node = timer->getComponent<CO2DNode>();
            const KZ2DVec p = place->getPos();
            // Only the restock timer is centred by its own width. For a show point at x 100 with
            // width 40 and a timer 20 wide, that gives 110; the other kinds put the timer's x at
            // 120.
            const float x = p.x + place->getWidth() / 2 - (centred ? node->getWidth() / 2 : 0.0f);
            node->setPos(x, p.y + place->getHeight() / 2 - lift);
            d->timers.push_back(timer);
        } else {
            // The slot stays untimed; its place in the list keeps the later slots in step.
            detach(timer);
            d->timers.push_back(nullptr);
        }
        // Added for untimed slots as well, so the holders keep the same index as the show points
        // and timers.
        d->slotHolders.push_back(floor->appendNewChild(""));
    }
    if (kind == ITEM_ASSEMBLY_STATION) {
        KZEntity* reminder = floor->appendNewChild("reminderAssembly");
        d->productRecord->reminder = reminder;
        CO2DNode* node = owner()->getComponent<CO2DNode>();
        const KZ2DVec at = node->getGlobalPos();
        if (CO2DNode* place = reminder->getComponent<CO2DNode>()) {
            place->setScreenPos(at.x + node->getWidth() * 0.5f, at.y + node->getHeight() * 0.5f);
        }
        if (COMouse* mouse = reminder->getComponent<COMouse>()) {
            mouse->eventLeftMouseClick.connect(this, &COItemStationWithShowPoint::onReminderClick);
            // The reminder's hit test is replaced so that it takes no clicks while it is fully
            // transparent.
            mouse->setSubtreeHitTest(FastDelegate<bool(KZEntity*, float, float)>(
                this, &COItemStationWithShowPoint::hitTestVisible));
        }
    }
}

bool COItemStationWithShowPoint::checkTimer(KZEntity* timer, const std::string& type) {
    // Callers use these components without checking again, so all three must be present before a
    // timer enters the list.
    if (timer && timer->getComponent<COTimer>() && timer->getComponent<COGraphicTimer>() &&
        timer->getComponent<CO2DAnim>()) {
        return true;
    }
    KZLOG_ERROR("COItemStationWithShowPoint: the timer type \"%s\" lacks COTimer, "
                "COGraphicTimer or CO2DAnim; the slot stays untimed",
                type.c_str());
    return false;
}

float COItemStationWithShowPoint::clampedLevel(int level) {
    // Beyond 2 the interval would reach zero or below; a missing level (-1) counts as none.
    if (level > 2) {
        return 2.0f;
    }
    if (level < 0) {
        KZLOG_ERROR("COItemStationWithShowPoint: no restock Speed level; 0 is used");
        return 0.0f;
    }
    return static_cast<float>(level);
}

bool COItemStationWithShowPoint::isBusy() const {
    if (d->groupSlotRecord) {
        const COItemStationWithShowPoint* group = staffStation();
        // A slot is as busy as its whole group, even if another colour is being worked on. The
        // test against this stops the call from recursing forever, and a slot without a group is
        // never busy.
        return group && group != this && group->isBusy();
    }
    for (KZEntity* timer : d->timers) {
        COTimer* clock = timerOf(timer);
        // A running timer with no more than 0.001 left counts as done, so rounding does not keep
        // the station busy: interval 5 with 4.9995 elapsed is finished.
        if (clock && clock->state == TIMER_RUNNING && clock->interval - clock->elapsed > 0.001f) {
            return true;
        }
    }
    return false;
}

KZEntity* COItemStationWithShowPoint::getRunningSlotTimer(KZEntity* showPoint) const {
    if (d->saleRecord) {
        return nullptr;
    }
    // A spool has no timers of its own: its group works its slots.
    if (d->groupSlotRecord) {
        const COItemStationWithShowPoint* group = staffStation();
        return group && group != this ? group->getRunningSlotTimer(showPoint) : nullptr;
    }
    KZEntity* timer = timerOfSlot(showPoint);
    COTimer* clock = timerOf(timer);
    // Only the time left is tested, not whether the clock runs, so outside the dye station a
    // paused or stopped timer with time left is returned too. Interval 5 with 5 elapsed gives
    // null.
    if (!clock || !(clock->interval - clock->elapsed > 0.0001f)) {
        return nullptr;
    }
    if (!d->dyeRecord) {
        return timer;
    }
    // A dye slot is stricter: its timer must be paused and also be listed as suspended, so one
    // that is already running is not handed out for resuming.
    return clock->state == TIMER_PAUSED && d->dyeRecord->suspendedTimers.count(timer) ? timer
                                                                                      : nullptr;
}

void COItemStationWithShowPoint::resumeSlot(KZEntity* showPoint) {
    KZEntity* timer = getRunningSlotTimer(showPoint);
    const int index = slotIndex(showPoint);
    // Work with time left continues on its own timer, and the NPCs are laid out again to match.
    if (timer) {
        timer->getComponent<COGraphicTimer>()->start();
        layoutNpcs();
        if (d->dyeRecord) {
            setDyeEffect(index, "", true);
        }
    } else if (d->dyeRecord && index >= 0) {
        KZEntity* own = timerOfSlot(showPoint);
        // With nothing to resume, the dye popup appears only if the slot's timer is neither
        // suspended nor active, meaning the slot is idle. An untimed slot shows no popup.
        if (own && !d->dyeRecord->suspendedTimers.count(own) &&
            !d->dyeRecord->activeTimers.count(own)) {
            setShown(d->dyeRecord->popups[showPoint], true);
        }
    }
}

void COItemStationWithShowPoint::releaseSlot(KZEntity* showPoint) {
    KZEntity* timer = timerOfSlot(showPoint);
    COTimer* clock = timerOf(timer);
    // Only a paused slot can be released; running and stopped timers are left as they are, so a
    // second call does nothing more.
    if (!clock || clock->state != TIMER_PAUSED) {
        return;
    }
    if (COGraphicTimer* graphic = timer->getComponent<COGraphicTimer>()) {
        graphic->stop();
    } else {
        clock->stop();
    }
    if (d->dyeRecord) {
        // Must go with the stop: once the timer is off this list, getRunningSlotTimer() no longer
        // offers it, and resumeSlot() can treat the slot as idle again.
        d->dyeRecord->suspendedTimers.erase(timer);
        setDyeEffect(slotIndex(showPoint), "", false);
    }
}

void COItemStationWithShowPoint::completeWork() {
    // Finishes the work by station kind. A group slot falls to the default and does nothing, as
    // its group completes the work for all its slots.
    switch (getKind()) {
    case ITEM_RESTOCK_STATION:
        completeRestocks();
        break;
    case ITEM_ASSEMBLY_STATION:
        completeAssemblies();
        break;
    case ITEM_GROUP_STATION:
        completeGroupWork();
        break;
    case ITEM_TREAT_STATION:
        finishTreats();
        break;
    case ITEM_DYE_STATION:
        completeDyes();
        break;
    case ITEM_ADDON_STATION:
        completeAddOns();
        break;
    case ITEM_SALE_STATION:
        completeSales();
        break;
    case ITEM_REPAIR_STATION:
        if (ShopFloor* playStage = stage()) {
            playStage->removeRepairItem();
        }
        break;
    case ITEM_3X3_STATION:
        complete3x3();
        break;
    default:
        break;
    }
}

bool COItemStationWithShowPoint::hitTestVisible(KZEntity* entity, float x, float y) {
    CO2DAnim* sprite = entity ? entity->getComponent<CO2DAnim>() : nullptr;
    // An opacity of exactly 0 counts as invisible; a sprite that is only partly faded can still be
    // hit.
    if (!sprite || sprite->getOpacity() == 0.0f) {
        return false;
    }
    // The casts cut off the fraction, so a click at 12.9 is tested at pixel 12.
    return sprite->hitTest(static_cast<int>(x), static_cast<int>(y));
}
