// A step's goal, the listeners its success type wires, the tests that complete it, the pick-up
// gate and the named restrictions.
#include "tutorial/COTutorial.h"

#include "base/COPadKeys.h"
#include "base/MRK3Save.h"
#include "core/KZLog.h"
#include "core/KZValueTypes.h"
#include "entity/KZEntity.h"
#include "entity/KZEntitySystem.h"
#include "items/COItem.h"
#include "items/COItemAddition.h"
#include "items/COItemStation.h"
#include "items/COItemStationWithShowPoint.h"
#include "play/COComboCounter.h"
#include "play/COCustomerBalloon.h"
#include "play/COPlayStage.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/KZCOInputSystem.h"
#include "tutorial/MapTutorialEvents.h"
#include "tutorial/TutorialScript.h"
#include "ui/COTimer.h"

#include <algorithm>

namespace {

// Turns a tutorial step's success type and goal data into listeners, then judges each reported
// event against that goal. fillGoal reads the goal from a property set and connects the customer
// listeners; wireSuccess connects the others and relies on the station and slot lists fillGoal
// left behind. The handlers update or compare the current step's goal and call succeed when
// nothing is outstanding. The pick-up gate reads the same request list, so progress that removes
// requests also narrows what may be picked up. Named restrictions act on global locks or on
// objects of the play stage.
constexpr int kReturnKeyCode = 115;
constexpr int kEscapeKeyCode = 128;

// Name and colour of a shop item; false for an entity that is none.
bool nameAndColor(KZEntity* item, std::string& name, std::string& color) {
    COItem* shopItem = item ? item->getComponent<COItem>() : nullptr;
    if (!shopItem) {
        return false;
    }
    name = shopItem->getName();
    color = shopItem->getColor();
    return true;
}

std::string itemName(KZEntity* item) {
    COItem* shopItem = item ? item->getComponent<COItem>() : nullptr;
    return shopItem ? shopItem->getName() : std::string();
}

// Pieces between single "_", empty ones kept.
std::vector<std::string> splitExact(const std::string& text, char delimiter) {
    // Starts with one empty piece, so the result is never empty and back() is valid from the first
    // character. With "_" as delimiter, "a__b" gives "a", "" and "b", and an empty text gives one
    // empty piece.
    std::vector<std::string> pieces(1);
    for (char c : text) {
        if (c == delimiter) {
            pieces.emplace_back();
        } else {
            pieces.back() += c;
        }
    }
    return pieces;
}

COComboCounter* comboCounter(COPlayStage* stage) {
    KZEntity* counter = stage ? stage->comboCounterEntity() : nullptr;
    return counter ? counter->getComponent<COComboCounter>() : nullptr;
}

void setBalloonVisible(KZEntity* balloon, bool visible) {
    if (CO2DRenderable* renderable = balloon ? balloon->getComponent<CO2DRenderable>() : nullptr) {
        renderable->setVisible(visible);
    }
}

// The working-station component of a station found by name; null with an error line.
COItemStationWithShowPoint* workingStation(KZEntity* station) {
    // A null station yields null without a log line, because findStation has already reported it;
    // only a station that exists but lacks the component is reported here.
    COItemStationWithShowPoint* working =
        station ? station->getComponent<COItemStationWithShowPoint>() : nullptr;
    if (station && !working) {
        KZLOG_ERROR("%s: station %s reports no work", COTutorial::kWho, itemName(station).c_str());
    }
    return working;
}

} // namespace

void COTutorial::keep(KZEventConnection* connection) {
    // The connection goes to whichever step is current at the time of the call, so the new step
    // has to be in place before anything is connected for it.
    d->step->goal.connections.emplace_back(connection);
}

KZEntity* COTutorial::findStation(const std::string& name) const {
    COPlayStage* stage = currentPlayStage();
    if (!stage) {
        KZLOG_ERROR("%s: no play stage for station %s", kWho, name.c_str());
        return nullptr;
    }
    KZEntity* station = nullptr;
    // These two names have their own accessors on the stage and skip the upgrade lookup. Other
    // names are searched together with the upgrade level stored in the save for their "Slot".
    if (name == "sale") {
        station = stage->saleStation();
    } else if (name == "repair") {
        station = stage->repairStation();
    } else {
        // Looked up without adding entries for names the floor lacks.
        station = stage->findStation(name, MRK3Save::getStationUpgrade(name, "Slot"));
    }
    if (!station) {
        KZLOG_ERROR("%s: the floor has no station %s", kWho, name.c_str());
    }
    return station;
}

std::vector<COItemStationWithShowPoint*>
COTutorial::listedStations(const std::vector<std::string>& names) const {
    // A station listed twice is heard once: each report counts once against the list.
    std::vector<COItemStationWithShowPoint*> stations;
    for (const std::string& name : names) {
        COItemStationWithShowPoint* station = workingStation(findStation(name));
        // Compares the components found, not the names. The list of names itself keeps its
        // duplicates, and onWorkFinished uses them to demand several reports from one station.
        if (station && std::find(stations.begin(), stations.end(), station) == stations.end()) {
            stations.push_back(station);
        }
    }
    return stations;
}

KZEntity* COTutorial::findCustomer(int slot) const {
    COPlayStage* stage = currentPlayStage();
    KZEntity* customer = nullptr;
    if (stage) {
        customer = stage->customerBalloon(slot);
    }
    // An entity without the balloon component is treated like an empty slot, so a non-null result
    // is known to carry COCustomerBalloon.
    if (!customer || !customer->getComponent<COCustomerBalloon>()) {
        KZLOG_ERROR("%s: no customer in slot %d", kWho, slot);
        return nullptr;
    }
    return customer;
}

void COTutorial::fillGoal() {
    TutorialStep& step = *d->step;
    TutorialGoal& goal = step.goal;
    KZPropertySet file;
    // The stage name is only a hint for the lookup; on a screen without a play stage it is empty.
    const std::string stage = currentPlayStage() ? currentPlayStage()->getStageName() : "";
    // When this fails, the goal keeps its defaults: empty lists, and -1 for upper and lower.
    if (!tutorial::loadWithStageFallback(step.successData, stage, file)) {
        return;
    }
    // Entries are numbered from 1 without gaps: with item.1 and item.3 present, reading stops at
    // the missing item.2 and item.3 is ignored. The lists below follow the same rule.
    for (int m = 1; file.hasf("item.%d.nameKey", m); ++m) {
        CustomerRequest request;
        request.goodsName = file.getStringf("item.%d.nameKey", m);
        request.color = file.getStringf("item.%d.color", m);
        // Without a type the request keeps its default kind. In the pick-up gate a kind of 0
        // accepts items of whatever kind.
        if (file.hasf("item.%d.type", m)) {
            request.kind = tutorial::itemKind(file.getStringf("item.%d.type", m));
        }
        goal.requests.push_back(request);
    }
    const std::string& type = step.successType;
    for (int m = 1; file.hasf("send.%d", m); ++m) {
        const int slot = file.getIntf("send.%d", m);
        // The mark is created before the customer is looked up, so a slot that cannot be connected
        // still counts as outstanding. The customers have to be in their slots by now, since the
        // lookup is not repeated later.
        goal.slotMarks[slot] = false;
        const bool served = type == "clickSendItem" || type == "sendItem";
        if (!served && type != "sendTreat" && type != "sendTag") {
            continue;
        }
        // A slot without a customer is never marked: the step waits.
        KZEntity* customer = findCustomer(slot);
        COCustomerBalloon* balloon = customer ? customer->getComponent<COCustomerBalloon>() : nullptr;
        if (!balloon) {
            continue;
        }
        if (served) {
            keep(balloon->eventServed.connect(this, &COTutorial::onCustomerServed));
        } else if (type == "sendTreat") {
            keep(balloon->eventHeartFillerUsed.connect(this, &COTutorial::onCustomerGift));
        } else {
            // Both gift events share one handler, which works out the slot from the balloon; the
            // served event reports its slot directly.
            keep(balloon->eventTagX2Used.connect(this, &COTutorial::onCustomerGift));
        }
    }
    for (int m = 1; file.hasf("station.%d", m); ++m) {
        goal.stations.push_back(file.getStringf("station.%d", m));
    }
    for (int m = 1; file.hasf("npc.%d.station", m); ++m) {
        // Keyed by station name, so a station given twice keeps only its last number.
        goal.staffRequired[file.getStringf("npc.%d.station", m)] = file.getIntf("npc.%d.num", m);
    }
    for (int m = 1; file.hasf("overStation.%d", m); ++m) {
        goal.recipeSlots[file.getIntf("overStation.%d", m)] = false;
    }
    if (file.has("special")) {
        goal.specials = tutorial::barList(file.getString("special"));
        for (const std::string& special : goal.specials) {
            if (special == "glowAllTags") {
                // Recorded among the restrictions before the stage is looked up, so the entry
                // exists even when there is no stage to glow on.
                d->restrictions["glowAllTags"] = true;
                if (COPlayStage* stage = currentPlayStage()) {
                    stage->glowAllTags();
                } else {
                    KZLOG_ERROR("%s: glowAllTags: no play stage", kWho);
                }
            }
        }
    }
    if (file.has("upper")) {
        goal.upper = file.getInt("upper");
    }
    if (file.has("lower")) {
        goal.lower = file.getInt("lower");
    }
    // The step is still set up after this line is logged. A missing value stays at -1, which keeps
    // on3x3Chosen from accepting a choice.
    if (type == "choose3x3" && (!file.has("upper") || !file.has("lower"))) {
        KZLOG_ERROR("%s: goal %s needs upper and lower", kWho, step.successData.c_str());
    }
}

// Connects the listeners for the current step's success type, after fillGoal has filled the lists
// it walks. The send types are already connected in fillGoal, while "click" and "collectItem"
// match no branch here because answerClick and checkCarriedItems test for them directly. An object
// that cannot be found is logged and left unconnected, so the step gets no report from it.
void COTutorial::wireSuccess() {
    TutorialStep& step = *d->step;
    TutorialGoal& goal = step.goal;
    const std::string& type = step.successType;
    COPlayStage* stage = currentPlayStage();
    // The types that listen to the play stage itself.
    static const char* const stageTypes[] = {"rSend", "dropItem", "restock", "waitComboGauge",
                                              "restockQueue"};
    const bool onStage = std::find_if(std::begin(stageTypes), std::end(stageTypes),
                                      [&](const char* t) { return type == t; }) !=
                         std::end(stageTypes);
    // Checked once for the whole group, so the branches for these types may use stage without
    // testing it again. The other branches that need a stage test for null themselves.
    if (onStage && !stage) {
        KZLOG_ERROR("%s: %s needs a play stage", kWho, type.c_str());
        return;
    }
    if (type == "rSend") {
        keep(stage->eventServeDone.connect(this, &COTutorial::onServeDone));
    } else if (type == "dropItem") {
        keep(stage->eventItemPutDown.connect(this, &COTutorial::onItemPutDown));
    } else if (type == "restock") {
        keep(stage->eventRestockStationItem.connect(this, &COTutorial::onRestockStationItem));
    } else if (type == "waitStation") {
        for (COItemStationWithShowPoint* station : listedStations(goal.stations)) {
            keep(station->eventWorkFinished.connect(this, &COTutorial::onWorkFinished));
        }
    } else if (type == "stationNpc") {
        // The map holds each station name once, so no duplicate check is needed here, unlike the
        // plain name lists that go through listedStations.
        for (const auto& required : goal.staffRequired) {
            if (auto* station = workingStation(findStation(required.first))) {
                keep(station->eventNpcsLaidOut.connect(this, &COTutorial::onNpcsLaidOut));
            }
        }
    } else if (type == "addToStation") {
        for (COItemStationWithShowPoint* station : listedStations(goal.stations)) {
            keep(station->eventWorkStarted.connect(this, &COTutorial::onWorkStarted));
        }
    } else if (type == "overAssemblyRecipe") {
        for (const auto& slot : goal.recipeSlots) {
            KZEntity* customer = findCustomer(slot.first);
            if (COCustomerBalloon* balloon =
                    customer ? customer->getComponent<COCustomerBalloon>() : nullptr) {
                keep(balloon->eventPadHovered.connect(this, &COTutorial::onRecipeShown));
            }
        }
    } else if (type == "putItemBackToStation") {
        // For this type successData is a keyword, not the name of a goal file. Values other than
        // "hint" connect nothing.
        if (step.successData != "hint") {
            return;
        }
        KZEntity* box = stage ? stage->magicalBoxStation() : nullptr;
        COItemStation* station = box ? box->getComponent<COItemStation>() : nullptr;
        if (!station) {
            KZLOG_ERROR("%s: no hint box to put back on", kWho);
            return;
        }
        keep(station->eventBoxReturned.connect(this, &COTutorial::onHintBoxReturned));
    } else if (type == "waitComboGauge") {
        keep(stage->eventComboEnded.connect(this, &COTutorial::onComboEnded));
    } else if (type == "restockQueue") {
        keep(stage->eventRestockQueued.connect(this, &COTutorial::onRestockQueued));
    } else if (type == "buyDept" || type == "waitBuyDeptAnim" || type == "clickPlay") {
        MapTutorialEvents* map = currentMapEvents;
        if (!map) {
            KZLOG_ERROR("%s: %s needs the world map", kWho, type.c_str());
            return;
        }
        if (type == "buyDept") {
            keep(map->eventBuyDepartment.connect(this, &COTutorial::onBuyDepartment));
        } else if (type == "waitBuyDeptAnim") {
            // Out of the way of the purchase; shown again when it is over.
            setBalloonVisible(d->balloon, false);
            keep(map->eventBuyDepartmentDone.connect(this, &COTutorial::onBuyDepartmentDone));
        } else {
            keep(map->eventPlayDepartment.connect(this, &COTutorial::onPlayDepartment));
        }
    } else if (type == "delay") {
        // The timer belongs to the tutorial's own entity and is reused from step to step, so the
        // interval is set anew before each start. Here successData is the interval itself, as a
        // number.
        COTimer* timer = owner()->getComponent<COTimer>();
        if (!timer) {
            KZLOG_ERROR("%s: no timer for the delay", kWho);
            return;
        }
        timer->setInterval(tutorial::readFloat(step.successData));
        timer->start();
        // Stored in its own member, apart from the list that keep fills, so the delay's listener
        // can be reached separately.
        goal.delayConnection = timer->eventFinish.connect(this, &COTutorial::onDelayFinished);
    } else if (type == "chooseDyeColor") {
        KZEntity* dye = stage ? stage->findDyeStation() : nullptr;
        if (!dye) {
            KZLOG_ERROR("%s: the floor has no dye station", kWho);
        } else if (auto* station = workingStation(dye)) {
            keep(station->eventDyeColorChosen.connect(this, &COTutorial::onDyeColorChosen));
        }
    } else if (type == "clickRepair") {
        if (auto* station = workingStation(findStation("repair"))) {
            keep(station->eventRepairStarted.connect(this, &COTutorial::onStepSignal));
        }
    } else if (type == "choose3x3" || type == "ok3x3") {
        KZEntity* reels = stage ? stage->get3x3Station() : nullptr;
        if (!reels) {
            KZLOG_ERROR("%s: the floor has no 3x3 station", kWho);
        } else if (auto* station = workingStation(reels)) {
            // A choice carries two values to compare, so it has its own handler. The confirmation
            // carries nothing to test and shares onStepSignal with the repair step.
            keep(type == "choose3x3"
                     ? station->event3x3Chosen.connect(this, &COTutorial::on3x3Chosen)
                     : station->event3x3Confirmed.connect(this, &COTutorial::onStepSignal));
        }
    }
}

// ---- success listeners

bool COTutorial::answerClick() {
    if (d->step->successType != "click" || d->finished) {
        return false;
    }
    if (COPlayStage* stage = currentPlayStage()) {
        // An existing balloon has to have a renderable that is visible. Without a balloon the
        // host's display switch decides, so a step that shows none can still be answered while
        // balloons are not switched off.
        const bool balloonShown = d->balloon
                                      ? d->balloon->getComponent<CO2DRenderable>() &&
                                            d->balloon->getComponent<CO2DRenderable>()->getVisible()
                                      : !d->balloonHidden;
        if (stage->pauseCount() > 0 || !stage->isTutorialPending() || !balloonShown) {
            return false;
        }
    }
    succeed();
    return true;
}

bool COTutorial::drawnUnder(KZEntity* picked) const {
    KZEntity* self = owner();
    KZEntity* host = self->getParent();
    // Climbs from the picked entity to the child of the host that contains it, then compares
    // sibling positions, since a lower index is drawn first. With the tutorial at index 5,
    // something inside child 2 is under it and something inside child 7 is over it. The host
    // itself, an entity outside it, or a tutorial without a parent gives false.
    for (KZEntity* e = picked; e && host; e = e->getParent()) {
        if (e == self) {
            return true;
        }
        if (e->getParent() == host) {
            return host->getChildIndex(e) < host->getChildIndex(self);
        }
    }
    return false;
}

bool COTutorial::ringsMark(KZEntity* picked) const {
    CO2DNode* veil = d->blocker ? d->blocker->getComponent<CO2DNode>() : nullptr;
    if (!picked || d->rings.empty() || !veil) {
        return false;
    }
    const auto within = [](const KZEntity* entity, const KZEntity* ancestor) {
        for (; entity; entity = entity->getParent()) {
            if (entity == ancestor) {
                return true;
            }
        }
        return false;
    };
    // The screen itself, or what holds it, marks nothing.
    if (within(owner(), picked)) {
        return false;
    }
    KZCOInputSystem* input = KZCOInputSystem::instance();
    CO2DNode* rootNode = KZEntitySystem::instance()->getRoot()->getComponent<CO2DNode>();
    for (const TutorialRing& ring : d->rings) {
        // Rings are kept in the blocker's space, while the pick works in the root node's space, so
        // the middle is taken to the screen first and then into the root.
        KZ2DVec middle = veil->localToScreen(KZ2DVec(ring.x, ring.y));
        if (rootNode) {
            middle = rootNode->parentToLocal(middle);
        }
        // The veil is open there: the pick finds what lies under the ring.
        const KZCOInputSystem::MouseNode* hit = input->pick(middle, input->mouseRoot());
        KZEntity* target = hit ? hit->entity : nullptr;
        // Either entity may contain the other: the click can land on a label inside a button while
        // the pick returns the button, or the other way round. Hits on the tutorial's own parts
        // are ignored.
        if (target && !within(target, owner()) &&
            (within(picked, target) || within(target, picked))) {
            return true;
        }
    }
    return false;
}

void COTutorial::onMouseUp(KZEntity* picked, int, int) {
    // The map and the upgrade screen leave their floor open under a step (the upgrade screen's
    // steps are pointed through): the click that moves the step on must not also reach a tile
    // or a Buy under it. What the step's light rings is what it asks for: that click does its
    // own work too. A pad over the screen (a notice) keeps its click; the day gates its floor
    // with the blocker and the pick-up gate, and its Menu and Skip take their clicks.
    if (answerClick() && d->onScreen && drawnUnder(picked) && !ringsMark(picked)) {
        KZCOInputSystem::instance()->claimClick();
    }
}

void COTutorial::onKeyUp(KZEntity*, int key) {
    // A pad over the step answers Enter itself.
    if (key == kReturnKeyCode && !COPadKeys::padTakes(key)) {
        answerClick();
    } else if (key == kEscapeKeyCode && d->onScreen && !d->finished && !COPadKeys::padTakes(key)) {
        // The map and the upgrade screen show no Skip: Escape leaves their tutorial, which then
        // counts as seen, so no step can hold the screen for good.
        KZLOG_DEBUG("%s: %s left with Escape", kWho, tutorial::scriptPath(d->name).c_str());
        finish();
    }
}

// Compares the whole hand with the whole request list on each call, so no progress is stored and
// putting an item back undoes it. Serves both "collectItem" and "dropItem"; for the latter, a goal
// without requests is met as soon as the hand is empty.
void COTutorial::checkCarriedItems(KZEntity*) {
    const TutorialStep& step = *d->step;
    if (step.successType != "collectItem" && step.successType != "dropItem") {
        return;
    }
    COPlayStage* stage = currentPlayStage();
    if (!stage) {
        return;
    }
    // What a drag picks up goes down again when it ends: it never reaches the hand, so it
    // collects nothing.
    const bool collecting = step.successType == "collectItem";
    // A "dropItem" step is still checked during a drag unless dragging is locked; a "collectItem"
    // step is not.
    if (stage->isDragging() && (tutorialLockDrag || collecting)) {
        return;
    }
    std::vector<KZEntity*> carried = stage->getCarriedItems();
    // A working copy, because matched entries are struck off below and a failed attempt must leave
    // the goal untouched.
    std::vector<CustomerRequest> open = step.goal.requests;
    // The numbers have to be equal, so a surplus item fails the test as much as a missing one.
    // With equal numbers and each item striking off one request, reaching the end of the loop
    // means that none is left over.
    if (carried.size() != open.size()) {
        return;
    }
    for (KZEntity* item : carried) {
        std::string name;
        std::string color;
        nameAndColor(item, name, color);
        COItemAddition* pieces = item->getComponent<COItemAddition>();
        const std::vector<std::string> additions =
            pieces ? pieces->getAdditions() : std::vector<std::string>();
        auto match = std::find_if(open.begin(), open.end(), [&](const CustomerRequest& request) {
            // Name and colour are not enough: the pieces already added to the item also have to
            // satisfy the request.
            return request.goodsName == name && request.color == color &&
                   countMatchingNames(request, additions);
        });
        if (match == open.end()) {
            return;
        }
        open.erase(match);
    }
    succeed();
}

void COTutorial::onItemPutDown(KZEntity* item) {
    checkCarriedItems(item);
}

void COTutorial::onServeDone() {
    COPlayStage* stage = currentPlayStage();
    // One serve may leave other items in the hand; the step waits until the last of them is gone.
    if (stage && stage->getCarriedItems().empty()) {
        succeed();
    }
}

void COTutorial::onRestockStationItem(KZEntity* label) {
    // A reference, not a copy: each restocked item is removed from the goal for good, so progress
    // carries over from one event to the next. Two equal requests need two restocks. The pick-up
    // gate reads this list and stops offering what has been removed.
    std::vector<CustomerRequest>& requests = d->step->goal.requests;
    std::string name;
    std::string color;
    if (nameAndColor(label, name, color)) {
        auto match = std::find_if(requests.begin(), requests.end(), [&](const CustomerRequest& r) {
            return r.goodsName == name && r.color == color;
        });
        if (match != requests.end()) {
            requests.erase(match);
        }
    }
    if (requests.empty()) {
        succeed();
    }
}

void COTutorial::onWorkFinished(KZEntity* station, KZEntity*) {
    TutorialGoal& goal = d->step->goal;
    goal.stationsDone.push_back(itemName(station));
    // The reports so far are matched against the required names on a copy, each report used once
    // and in no fixed order. For the list a, a, b the reports a and b are not enough; a second a
    // completes it. Names are compared with the station's item name, so the goal has to use that
    // name.
    std::vector<std::string> done = goal.stationsDone;
    for (const std::string& name : goal.stations) {
        auto found = std::find(done.begin(), done.end(), name);
        if (found == done.end()) {
            return;
        }
        done.erase(found);
    }
    succeed();
}

void COTutorial::onNpcsLaidOut(KZEntity* station, const std::vector<KZEntity*>& npcs) {
    TutorialGoal& goal = d->step->goal;
    // The latest head count replaces the earlier one, so staff taken away again count as gone.
    goal.staffSeen[itemName(station)] = static_cast<int>(npcs.size());
    for (const auto& required : goal.staffRequired) {
        auto seen = goal.staffSeen.find(required.first);
        // The number has to match exactly: where 2 are required, 3 do not complete the step.
        if (seen == goal.staffSeen.end() || seen->second != required.second) {
            return;
        }
    }
    succeed();
}

void COTutorial::markRequest(KZEntity* item) {
    std::vector<CustomerRequest>& requests = d->step->goal.requests;
    std::string name;
    std::string color;
    if (nameAndColor(item, name, color)) {
        for (CustomerRequest& request : requests) {
            if (!request.fulfilled && request.goodsName == name && request.color == color) {
                // One report fulfils one request, so two equal requests need two reports. The
                // entry is marked rather than removed, which leaves the list the pick-up gate
                // reads at full length.
                request.fulfilled = true;
                break;
            }
        }
    }
    // Also true for an empty list: a goal without requests is met by the first report, whatever
    // item it names.
    if (std::all_of(requests.begin(), requests.end(),
                    [](const CustomerRequest& request) { return request.fulfilled; })) {
        succeed();
    }
}

void COTutorial::onWorkStarted(KZEntity*, KZEntity* item) {
    markRequest(item);
}

void COTutorial::onRestockQueued(KZEntity* label) {
    markRequest(label);
}

void COTutorial::onRecipeShown(KZEntity* balloon, KZEntity*) {
    COCustomerBalloon* customer = balloon ? balloon->getComponent<COCustomerBalloon>() : nullptr;
    std::map<int, bool>& slots = d->step->goal.recipeSlots;
    if (customer) {
        auto slot = slots.find(customer->getSlotIndex());
        if (slot != slots.end()) {
            // Marks stay set, so the recipes can be looked at one after another and in whatever
            // order.
            slot->second = true;
        }
    }
    if (std::all_of(slots.begin(), slots.end(), [](const auto& slot) { return slot.second; })) {
        succeed();
    }
}

void COTutorial::onCustomerServed(KZEntity*, int slot) {
    std::map<int, bool>& marks = d->step->goal.slotMarks;
    auto mark = marks.find(slot);
    // A slot the goal does not list changes nothing, and serving a listed slot twice is harmless
    // because the mark is already set.
    if (mark != marks.end()) {
        mark->second = true;
    }
    if (std::all_of(marks.begin(), marks.end(), [](const auto& entry) { return entry.second; })) {
        succeed();
    }
}

void COTutorial::onCustomerGift(KZEntity* balloon) {
    COCustomerBalloon* customer = balloon ? balloon->getComponent<COCustomerBalloon>() : nullptr;
    if (customer) {
        onCustomerServed(balloon, customer->getSlotIndex());
    }
}

void COTutorial::onHintBoxReturned() {
    if (d->step->type == "putItemBackToStation") {
        succeed();
    }
}

void COTutorial::onComboEnded() {
    if (d->step->type == "waitComboGauge") {
        succeed();
    }
}

void COTutorial::onBuyDepartment() {
    if (d->step->type == "buyDept") {
        succeed();
    }
}

void COTutorial::onBuyDepartmentDone() {
    if (d->step->type == "waitBuyDeptAnim") {
        succeed();
        // The host's display switch has priority: a balloon it has hidden is not brought back by
        // the end of the purchase.
        if (!d->balloonHidden) {
            setBalloonVisible(d->balloon, true);
        }
    }
}

void COTutorial::onPlayDepartment() {
    if (d->step->type == "clickPlay") {
        succeed();
    }
}

void COTutorial::onDelayFinished(KZEntity*) {
    if (d->step->type == "delay") {
        succeed();
        if (!d->balloonHidden) {
            setBalloonVisible(d->balloon, true);
        }
    }
}

void COTutorial::onDyeColorChosen(std::string) {
    // The chosen colour is not compared with anything; whichever one is picked completes the step.
    succeed();
}

void COTutorial::onStepSignal() {
    succeed();
}

void COTutorial::on3x3Chosen(int upper, int lower) {
    const TutorialGoal& goal = d->step->goal;
    // Both values have to match in their own places: with upper 2 and lower 1 as the goal, the
    // choice 2 and 1 completes the step and 1 and 2 does not.
    if (upper == goal.upper && lower == goal.lower) {
        succeed();
    }
}

// ---- the pick-up gate and the restrictions

bool COTutorial::isDropAllowed(COTutorial* tutorial, KZEntity* item,
                               std::vector<KZEntity*> carried) {
    if (!tutorial) {
        return true;
    }
    const TutorialStep& step = *tutorial->d->step;
    // These two types are exempt from the request list. For the others, a step whose goal has no
    // requests allows no pick-up at all.
    if (step.successType == "dropItem" || step.successType == "stationNpc") {
        return true;
    }
    // Strikes off what the hand already covers, so an item is allowed only while a request for it
    // is still open. With one request for an item and that item in the hand, a second one is
    // refused; with two equal requests it is allowed. The work is done on a copy, as the gate must
    // not change the goal.
    std::vector<CustomerRequest> open = step.goal.requests;
    for (KZEntity* held : carried) {
        std::string name;
        std::string color;
        if (!nameAndColor(held, name, color)) {
            continue;
        }
        auto match = std::find_if(open.begin(), open.end(), [&](const CustomerRequest& request) {
            return request.goodsName == name && request.color == color;
        });
        if (match != open.end()) {
            open.erase(match);
        }
    }
    COItem* asked = item ? item->getComponent<COItem>() : nullptr;
    if (!asked) {
        return false;
    }
    const std::string name = asked->getName();
    const std::string color = asked->getColor();
    COPlayStage* stage = currentPlayStage();
    for (const CustomerRequest& request : open) {
        // A kind of 0 in the request stands for no demand on the kind. Otherwise it also has to
        // fit when the item is only a piece of the requested goods, since this test comes before
        // the assembly list.
        const bool kindFits = request.kind == 0 || request.kind == asked->getKind();
        if (!kindFits) {
            continue;
        }
        if (request.goodsName == name && request.color == color) {
            return true;
        }
        if (!stage) {
            continue;
        }
        // Parts count as well: an item that goes into assembling an open request may be picked up
        // even though it is not itself requested.
        for (const auto& piece : stage->getAssemblyList(request.goodsName, request.color)) {
            if (piece.first == name && piece.second == color) {
                return true;
            }
        }
    }
    return false;
}

void COTutorial::applyRestriction(const std::string& name, bool on) {
    // The first four names only set global locks and return before the stage is looked up, so they
    // also work on the map and the upgrade screen.
    if (name == "click") {
        tutorialLockClick = on;
        return;
    }
    if (name == "drag") {
        tutorialLockDrag = on;
        return;
    }
    if (name == "rsend") {
        tutorialLockServe = on;
        return;
    }
    if (name == "rclick") {
        tutorialLockRightClick = on;
        return;
    }
    const std::vector<std::string> dye = splitExact(name, '_');
    // Exactly two pieces are needed: "dyeColor_red" names the colour "red", while "dyeColor_a_b"
    // gives three pieces and is not taken as a dye name.
    const bool isDye = dye.size() == 2 && dye[0] == "dyeColor";
    static const char* const stageNames[] = {"combo", "restockTimer", "npcDrag", "hintItemDrag",
                                             "comboVisible"};
    const bool onStage = std::find_if(std::begin(stageNames), std::end(stageNames),
                                      [&](const char* n) { return name == n; }) !=
                         std::end(stageNames);
    // Unknown names leave silently here, before the stage is looked up, so the error below
    // concerns only names that really need a stage.
    if (!isDye && !onStage) {
        return;
    }
    COPlayStage* stage = currentPlayStage();
    if (!stage) {
        KZLOG_ERROR("%s: restriction %s needs a play stage", kWho, name.c_str());
        return;
    }
    if (name == "combo" || name == "comboVisible") {
        COComboCounter* counter = comboCounter(stage);
        if (!counter) {
            KZLOG_ERROR("%s: restriction %s needs the combo counter", kWho, name.c_str());
        } else if (name == "combo") {
            counter->setPause(on);
        } else {
            // The name speaks of visibility but the switch is a restriction, so on hides the
            // counter and off shows it again. "hintItemDrag" is inverted in the same way.
            counter->setShown(!on);
        }
    } else if (name == "restockTimer") {
        stage->setStationTimersPaused(on);
    } else if (name == "npcDrag") {
        stage->disableNpcDragging();
    } else if (name == "hintItemDrag") {
        KZEntity* box = stage->magicalBoxStation();
        COItemStation* station = box ? box->getComponent<COItemStation>() : nullptr;
        if (!station) {
            KZLOG_ERROR("%s: restriction %s needs the hint box", kWho, name.c_str());
        } else {
            station->setMagicalBoxDraggable(!on);
        }
    } else {
        KZEntity* dyeStation = stage->findDyeStation();
        if (!dyeStation) {
            KZLOG_ERROR("%s: restriction %s needs the dye station", kWho, name.c_str());
        } else if (COItemStationWithShowPoint* station = stationOf(dyeStation)) {
            station->setDyeColorEnabled(dye[1], on);
        }
    }
}
