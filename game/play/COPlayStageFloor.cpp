// The parts of the stage's record the floor's items read and write.
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "play/PlayStageTables.h"

#include <algorithm>

// Gives other code narrow access to the stage record behind d, mostly by plain reads and writes of
// one field. Lookups answer a missing entry with null or zero instead of adding it. The hand, drag
// and restock members work on lists that the pick-up, put-down and serve code also changes, so a
// result holds only until the next such call.
bool COPlayStage::isRestarting() const {
    return d->restarting;
}

bool COPlayStage::isTutorialPending() const {
    return d->tutorialPending;
}

// Pausing is a count, not a flag: at 2, one release leaves 1 and the stage is still paused.
bool COPlayStage::isPaused() const {
    return d->pauseCount > 0;
}

KZEntity* COPlayStage::alertLayer() const {
    return d->alertLayer;
}

int COPlayStage::frameCount() const {
    return d->frameCount;
}

void COPlayStage::startGroupDrag() {
    if (!d->dragging) {
        // The held items move to draggedItems, and the hand takes over that list, which endDrag
        // leaves empty. A second swap mid-drag would undo this, hence the check.
        d->carriedItems.swap(d->draggedItems);
        d->dragging = true;
    }
}

bool COPlayStage::isDragging() const {
    return d->dragging;
}

// This is the live list, so copy it before a loop that puts items down.
const std::vector<KZEntity*>& COPlayStage::carriedItems() const {
    return d->carriedItems;
}

int COPlayStage::maxCarriedItems() const {
    return d->maxCarriedItems;
}

void COPlayStage::markHandChanged() {
    d->handChanged = true;
}

void COPlayStage::addSpawnedItem(KZEntity* item) {
    d->spawnedItems.push_back(item);
}

void COPlayStage::addTagItem(KZEntity* tag) {
    std::vector<KZEntity*>& tags = d->tagItems;
    if (std::find(tags.begin(), tags.end(), tag) == tags.end()) {
        tags.push_back(tag);
    }
}

KZEntity* COPlayStage::findStation(const std::string& name, int level) const {
    const auto byName = d->stations.find(name);
    if (byName == d->stations.end()) {
        return nullptr;
    }
    // A known name without this level also gives null.
    const auto byLevel = byName->second.find(level);
    return byLevel == byName->second.end() ? nullptr : byLevel->second;
}

KZEntity* COPlayStage::magicalBoxStation() const {
    return d->magicalBoxStation;
}

void COPlayStage::setMagicalBoxStation(KZEntity* station) {
    d->magicalBoxStation = station;
}

void COPlayStage::set3x3Station(KZEntity* station) {
    d->station3x3 = station;
}

KZEntity* COPlayStage::saleStation() const {
    return d->saleStation;
}

void COPlayStage::setSaleStation(KZEntity* station) {
    d->saleStation = station;
}

KZEntity* COPlayStage::repairStation() const {
    return d->repairStation;
}

void COPlayStage::setRepairStation(KZEntity* station) {
    d->repairStation = station;
}

// Without the table or the level the result is 0, so a product with it becomes zero, not
// unchanged.
float COPlayStage::npcMultiplier(int level) const {
    if (!g_playStageStatic) {
        return 0.0f;
    }
    const auto found = g_playStageStatic->npcMultiplier.find(level);
    return found == g_playStageStatic->npcMultiplier.end() ? 0.0f : found->second;
}

bool COPlayStage::hasQueuedRestock() const {
    return !d->restockQueue.empty();
}

KZEntity* COPlayStage::takeQueuedRestock() {
    if (d->restockQueue.empty()) {
        return nullptr;
    }
    KZEntity* label = d->restockQueue.front();
    // The rest keep their order: from A, B, C this returns A and leaves B, C.
    d->restockQueue.erase(d->restockQueue.begin());
    return label;
}

KZEntity* COPlayStage::currentRepairItem() const {
    return d->currentRepairItem;
}

// Null can also mean a slot that is present but holds no balloon.
KZEntity* COPlayStage::customerBalloon(int slot) const {
    const auto found = d->customerBalloons.find(slot);
    return found == d->customerBalloons.end() ? nullptr : found->second;
}

KZEntity* COPlayStage::comboCounterEntity() const {
    return d->comboCounter;
}

int COPlayStage::pauseCount() const {
    return d->pauseCount;
}
