// The stage as host of the scripted tutorials: which one a day shows, the "tutorial" entity and
// its skip button (on every one), the day going on when one ends, and the operations the steps use
// to stage a situation (scripted customers, requests of a type, frozen restock stations, glowing
// tags).
#include "base/FrontEnd.h"
#include "base/MRK3Save.h"
#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "files/KZFileSystem.h"
#include "items/COItem.h"
#include "items/COItemStationWithShowPoint.h"
#include "items/ShopFloor.h"
#include "play/COComboCounter.h"
#include "play/COCustomerBalloon.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "play/PlayStageTables.h"
#include "play/StageTutorial.h"
#include "ui/CO2DButton.h"
#include "ui/CO2DDraggable.h"
#include "ui/COTimer.h"

#include <set>
#include <utility>

namespace {

constexpr int kTutorialZ = 998;
constexpr int kTutorialShownZ = 999;
constexpr int kSkipZ = 999;

std::string scriptPath(const std::string& name) {
    return formatString("/assets/entityTypes/tutorial/%s.kzc", name.c_str());
}

} // namespace

void COPlayStage::setTutorial(int number) {
    const std::string name = formatString("tutorial%d_%s", number, d->stageName.c_str());
    const std::string path = scriptPath(name);
    if (!KZFileSystem::instance()->exists(path)) {
        KZLOG_DEBUG("Tried to read tutorial at: %s", path.c_str());
        return;
    }
    d->tutorialNumber = number;
    d->tutorialPending = true;
    d->tutorialName = name;
}

void COPlayStage::runTutorial(const std::string& name) {
    d->tutorialPending = true;
    // A tutorial starts from free input, as on a new day: the first day's right-click block
    // that an earlier tutorial's end left (before a restart, say) must not lock this one's steps.
    // Its own end puts that block back.
    tutorialLockDrag = false;
    tutorialLockClick = false;
    tutorialLockServe = false;
    tutorialLockRightClick = false;
    tutorialLockDropServe = false;
    KZEntity* entity = owner()->addNewChild(kTutorialZ, "tutorial");
    d->tutorial = entity;
    StageTutorial& tutorial = stageTutorial();
    KZEvent<void(KZEntity*)>* finished = tutorial.finishedEvent(entity);
    if (!finished) {
        KZLOG_ERROR("%s: \"tutorial\" has no COTutorial; the tutorial ends at once", kWho);
        onTutorialFinished(entity);
    } else {
        // Connected before the start: a script that has no first step ends inside it.
        finished->connect(this, &COPlayStage::onTutorialFinished);
        tutorial.start(entity, name.empty() ? d->tutorialName : name);
    }
    if (d->tutorial != entity) {
        // Over already. Inside a restart nothing follows it, so nothing is pending either.
        if (!d->tutorial && d->restarting) {
            d->tutorialPending = false;
        }
        return;
    }
    entity->changeZOrder(kTutorialZ, false);
    // Shown when the day starts it.
    tutorial.setBalloonShown(entity, false);
    entity->changeZOrder(kTutorialShownZ, false);
    // Every tutorial can be left: a step the player cannot finish must not hold the day.
    d->tutorialSkip = owner()->addNewChild(kSkipZ, "tutorialSkip");
    if (CO2DButton* skip = requireComponent<CO2DButton>(d->tutorialSkip, "tutorialSkip", kWho)) {
        skip->eventClick.connect(this, &COPlayStage::onSkipTutorial);
    }
}

void COPlayStage::onSkipTutorial(KZEntity*) {
    onTutorialFinished(nullptr);
}

void COPlayStage::onTutorialFinished(KZEntity*) {
    // Cleared first: the tutorial lifts its restrictions only once the day no longer runs it.
    if (!d->restarting) {
        d->tutorialPending = false;
    }
    KZEntity* entity = d->tutorial;
    // After setTutorial alone (a restart before the day began) there is no entity yet.
    if (entity) {
        d->tutorial = nullptr;
        stageTutorial().end(entity);
        detachLater(entity);
    }
    if (d->tutorialSkip) {
        detachLater(d->tutorialSkip);
        d->tutorialSkip = nullptr;
    }
    if (COTimer* clock = d->dayTimer.get()) {
        clock->start();
    }
    if (d->restarting) {
        return;
    }
    runFirstIntroduction();
    // Before the intro pad is closed its OK opens the day (or the tutorial just chosen).
    if (!d->dayStarted) {
        return;
    }
    pause(false);
    onIntroOk(nullptr);
}

std::string COPlayStage::stationIntroScript(const std::string& station) const {
    return formatString("station/%s_%s", d->stageName.c_str(), station.c_str());
}

void COPlayStage::chooseStationIntroductions() {
    d->stationIntros.clear();
    d->stationIntrosStarted = 0;
    std::set<std::string> open = m_openStations;
    // The stations outside the registry stand on the floor only on the days they work.
    const std::pair<const char*, bool> others[] = {
        {"magicalBox", d->magicalBoxStation && MRK3Save::getMallFlag("magicalBox")},
        {"3x3", d->station3x3 != nullptr},
        {"repair", d->repairStation != nullptr},
        {"sale", d->saleStation != nullptr}};
    for (const auto& other : others) {
        if (other.second) {
            open.insert(other.first);
        }
    }
    for (const std::string& station : open) {
        if (!MRK3Save::isStationIntroShown(station) &&
            KZFileSystem::instance()->exists(scriptPath(stationIntroScript(station)))) {
            d->stationIntros.push_back(station);
        }
    }
}

void COPlayStage::runFirstIntroduction() {
    if (!d->assemblyIntroName.empty() && !d->assemblyIntroShown) {
        d->assemblyIntroShown = true;
        runTutorial(formatString("assembly/%s", d->stageName.c_str()));
    } else if (!d->addOnIntroName.empty() && !d->addOnIntroShown) {
        d->addOnIntroShown = true;
        runTutorial(formatString("addOn/%s", d->stageName.c_str()));
    } else if (d->tutorialNumber != 0 && !d->levelTutorialShown) {
        d->levelTutorialShown = true;
        runTutorial("");
    } else if (d->stationIntrosStarted < d->stationIntros.size()) {
        runTutorial(stationIntroScript(d->stationIntros[d->stationIntrosStarted++]));
    }
}

// ---- operations of the tutorial steps

void COPlayStage::setCustomerRequests(const std::string& customer, int slot,
                                      std::vector<CustomerRequest> requests) {
    for (CustomerRequest& request : requests) {
        const int index = findRepairItemIndex(request);
        KZEntity* source = nullptr;
        auto byName = d->goodsItems.find(request.goodsName);
        if (byName == d->goodsItems.end()) {
            if (index < 0) {
                KZLOG_ERROR("%s: scripted request for %s %s: no such goods or repair item", kWho,
                            request.color.c_str(), request.goodsName.c_str());
                continue;
            }
            d->currentRepairItem = d->repairItems[index];
            source = d->currentRepairItem;
        } else {
            auto byColor = byName->second.find(request.color);
            if (byColor == byName->second.end() || byColor->second.empty()) {
                KZLOG_ERROR("%s: scripted request for %s %s: no goods of that colour", kWho,
                            request.color.c_str(), request.goodsName.c_str());
                continue;
            }
            source = byColor->second.front();
        }
        if (COItem* item = getComponentOf<COItem>(source)) {
            request.thumbnail = item->getThumbnailName();
            request.kind = item->getKind();
        }
    }
    auto balloon = d->customerBalloons.find(slot);
    COCustomerBalloon* shown = balloon == d->customerBalloons.end()
                                   ? nullptr
                                   : getComponentOf<COCustomerBalloon>(balloon->second);
    if (!shown) {
        KZLOG_ERROR("%s: no customer balloon in slot %d for \"%s\"", kWho, slot, customer.c_str());
        return;
    }
    auto row = g_playStageStatic->customerData.find(customer);
    if (row == g_playStageStatic->customerData.end()) {
        KZLOG_ERROR("%s: no customer data for \"%s\"; nobody comes to slot %d", kWho,
                    customer.c_str(), slot);
        return;
    }
    shown->showCustomer(row->second, requests);
}

CustomerRequest COPlayStage::pickRequestOfType(const std::string& type) {
    if (type == "normal") {
        return pickRequest(true, false, true);
    }
    if (type == "assembly") {
        return pickRequest(false, true, true);
    }
    return pickRequest(false, false, true);
}

void COPlayStage::setComboConst(float value) {
    d->comboConst = value;
    if (COComboCounter* combo = getComponentOf<COComboCounter>(d->comboCounter)) {
        combo->addToDrainRate(value * COMBO_CONSUMTION_DECREASE_RATE);
    }
}

void COPlayStage::setStationTimersPaused(bool paused) {
    for (const auto& byName : d->stations) {
        for (const auto& byLevel : byName.second) {
            COItem* item = getComponentOf<COItem>(byLevel.second);
            COItemStationWithShowPoint* station = stationOf(byLevel.second);
            if (item && item->getKind() == ITEM_RESTOCK_STATION && station) {
                station->setTimersPaused(paused);
            }
        }
    }
}

void COPlayStage::disableNpcDragging() {
    for (const auto& entry : d->npcs) {
        if (CO2DDraggable* draggable = getComponentOf<CO2DDraggable>(entry.second)) {
            draggable->enabled = false;
        }
    }
}

void COPlayStage::glowAllTags() {
    for (KZEntity* tag : d->tagItems) {
        if (COItem* item = getComponentOf<COItem>(tag)) {
            item->pulseGlow(0.2f, 0.2f, 0.2f, 0.0f, 1000, 0.0f);
        }
    }
}

void COPlayStage::stopTagsGlow() {
    for (KZEntity* tag : d->tagItems) {
        if (COItem* item = getComponentOf<COItem>(tag)) {
            item->onGlowFinished(tag);
        }
    }
}

bool COPlayStage::isAllowedByTutorial(KZEntity* entity) {
    return stageTutorial().isDropAllowed(d->tutorial, entity, d->carriedItems);
}
