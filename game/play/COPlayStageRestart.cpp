// The day's restart: goods, labels, stations, staff, customers, money, clock and introductions
// go back to the start of the day while the stage itself stays.
#include "base/FrontEnd.h"
#include "base/MRK3Save.h"
#include "core/KZStringUtil.h"
#include "items/COItem.h"
#include "items/COItemGoods.h"
#include "items/COItemLabel.h"
#include "items/COItemStation.h"
#include "items/COItemStationWithShowPoint.h"
#include "items/CONpc.h"
#include "platform/KZMusic.h"
#include "platform/PLImage.h"
#include "play/COComboCounter.h"
#include "play/COCustomerBalloon.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "play/PlayStageTables.h"
#include "scene/CO2DRenderable.h"
#include "ui/CO2DButton.h"
#include "ui/COTimer.h"

namespace {

void enableButton(KZEntity* entity) {
    if (CO2DButton* button = entity ? entity->getComponent<CO2DButton>() : nullptr) {
        button->enable();
    }
}

void completeWorkOf(KZEntity* station) {
    if (COItemStationWithShowPoint* working = stationOf(station)) {
        working->completeWork();
    }
}

} // namespace

void COPlayStage::detachLater(KZEntity* entity) {
    if (entity && entity->getParent()) {
        m_openPads.push_back(entity->removeFromParent());
    }
}

void COPlayStage::restart() {
    // Before the intro pad was closed, and while the opening banner still slides, the day's
    // first pause holds the stage: a second one would outlast the pad's OK.
    if (d->summary) {
        // The rating's pause stays as the intro pad's; the floor thaws behind the pad.
        pause(false);
        resume(true);
    } else if (d->dayStarted && !d->openAnnouncement) {
        pause(false);
    }
    // The old banner's end would open the shop behind the new intro pad.
    if (KZEntity* banner = d->openAnnouncement) {
        d->openAnnouncement = nullptr;
        if (banner->getParent()) {
            KZEntityPtr keep = banner->removeFromParent();
        }
    }
    // So do the old day's target and closing banners: held by the pause pad, they would slide
    // on over the new day's opening banner.
    for (int i = owner()->getNumChildren() - 1; i >= 0; --i) {
        KZEntity* child = owner()->getChildAt(i);
        const std::string& type = child->entityTypeName();
        const std::string suffix = "Announcement";
        if (child->zOrder() == kAnnouncementZ && type.size() > suffix.size() &&
            type.compare(type.size() - suffix.size(), suffix.size(), suffix) == 0) {
            KZEntityPtr keep = child->removeFromParent();
        }
    }
    MRK3Save::nextMusicVariant();
    KZMusic::instance()->pushTrack(musicOfDay(), 2.0f, false);

    d->restarting = true;
    d->departmentClosed = false;
    // What the summary or the pause pad decoded for another screen is not wanted now.
    d->summaryAhead = false;
    PLImage::forgetDecodedAhead();
    d->awaitingComboEnd = false;
    d->closingAnnounced = false;
    d->satisfactionCount = 0;
    d->satisfactionSum = 0.0f;
    enableButton(m_closeShop);
    enableButton(m_menu);

    clearHand();
    recordAction("none");
    MRK3Save::restoreHint(d->hintsAtStart);
    updateMagicalBoxOf(d->magicalBoxStation);
    chooseTagItems();

    for (auto& slot : d->customerBalloons) {
        if (COCustomerBalloon* balloon = getComponentOf<COCustomerBalloon>(slot.second)) {
            balloon->dismissCustomer();
        }
    }
    // The intro pad introduces today's new customer again: she comes first again too.
    d->firstCustomerPending = true;
    // Taking products off the floor may take stacked ones out of the list as it is walked.
    const std::vector<KZEntity*> products = d->finishedProducts;
    for (KZEntity* product : products) {
        if (COItemGoods* goods = getComponentOf<COItemGoods>(product)) {
            goods->removeFromFloor();
        }
    }
    d->finishedProducts.clear();
    d->restockQueue.clear();

    // A copy: finishing a job may register or drop entries.
    const auto stations = d->stations;
    for (const auto& byName : stations) {
        for (const auto& byLevel : byName.second) {
            completeWorkOf(byLevel.second);
        }
    }
    completeWorkOf(d->saleStation);
    completeWorkOf(d->repairStation);

    const auto goodsItems = d->goodsItems;
    for (const auto& byName : goodsItems) {
        for (const auto& byColor : byName.second) {
            for (KZEntity* item : byColor.second) {
                if (COItemGoods* goods = getComponentOf<COItemGoods>(item)) {
                    goods->restoreToFloor(true);
                }
            }
        }
    }
    for (auto& byName : d->labelEntries) {
        for (auto& byColor : byName.second) {
            KZEntity* label = byColor.second.label;
            if (COItem* item = getComponentOf<COItem>(label)) {
                item->showPicture();
            }
            if (COItemLabel* tag = getComponentOf<COItemLabel>(label)) {
                tag->priv()->temporary = false;
                // A restock taken back half done does not carry into the new day.
                tag->priv()->restockShowPoint = nullptr;
                tag->priv()->restockElapsed = 0.0f;
            }
        }
    }
    const auto npcs = d->npcs;
    for (const auto& entry : npcs) {
        if (CONpc* npc = getComponentOf<CONpc>(entry.second)) {
            npc->returnToStation();
        } else if (COItem* item = getComponentOf<COItem>(entry.second)) {
            item->returnToPlace();
        }
    }
    while (!d->spawnedItems.empty()) {
        KZEntity* first = d->spawnedItems.front();
        destroySpawnedItem(first);
        // An entry that did not leave the list would loop here for ever.
        if (!d->spawnedItems.empty() && d->spawnedItems.front() == first) {
            d->spawnedItems.erase(d->spawnedItems.begin());
        }
    }
    // The summary's retry runs inside the summary's own click: it goes at the next update.
    detachLater(d->summary);
    d->summary = nullptr;

    if (COComboCounter* combo = getComponentOf<COComboCounter>(d->comboCounter)) {
        combo->reset();
    }
    d->takings = 0;
    showTargets();
    addTakings(0);
    AdditionList::instance()->resetRandoms();
    completeWorkOf(d->station3x3);

    if (CO2DRenderable* pad = getComponentOf<CO2DRenderable>(d->introPad)) {
        pad->setVisible(true);
    }
    enableButton(d->introPad ? findKeyed(d->introPad, "pad.ok", kWho) : nullptr);
    rewindDayClock();

    d->dayStarted = false;
    d->assemblyIntroShown = false;
    d->addOnIntroShown = false;
    d->levelTutorialShown = false;
    d->stationIntrosStarted = 0;
    if (d->tutorialPending) {
        onTutorialFinished(nullptr);
    }
    runFirstIntroduction();
    d->restarting = false;
}

void COPlayStage::rewindDayClock() {
    COTimer* clock = d->dayTimer.get();
    if (!clock) {
        return;
    }
    clock->elapsed = 0.0f;
    clock->eventStart.raise();
    clock->state = TIMER_RUNNING;
    // The needle and the patience see the new start; the clock waits for the resume.
    clock->eventTick.raise(owner(), 0.0f);
}
