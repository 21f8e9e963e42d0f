// The day's build on the stage's first frame: today's unlocks and targets, balloons, console,
// stations of the saved level, request weights and the featured goods, the intro and pause pads,
// the music; then the start of the day when the intro pad is closed.
#include "base/COPadKeys.h"
#include "base/EntityHelpers.h"
#include "base/FrontEnd.h"
#include "base/MRK3Save.h"
#include "base/ScreenChanges.h"
#include "core/KZLog.h"
#include "core/KZMath.h"
#include "core/KZStringUtil.h"
#include "files/KZFileSystem.h"
#include "files/PLStringTable.h"
#include "items/COItem.h"
#include "items/COItemStation.h"
#include "items/COItemStationWithShowPoint.h"
#include "items/CONpc.h"
#include "items/StationHelpers.h"
#include "platform/KZMusic.h"
#include "platform/PLImage.h"
#include "play/COComboCounter.h"
#include "play/COCustomerBalloon.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "play/COProgressBar.h"
#include "play/COTimerNeedle.h"
#include "play/PlayStageTables.h"
#include "play/StageTutorial.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/COAnimate.h"
#include "ui/CO2DButton.h"
#include "ui/CO2DPLText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <vector>

namespace {

constexpr int kOpenAnnouncementZ = 900;
constexpr int kPausePadZ = 2000;
// Station kinds the build treats apart.
constexpr int kRestockStation = 12;
constexpr int kGroupedStation = 14;
constexpr int kAssemblyStation = 17;
constexpr int kAddOnStation = 19;
constexpr int kTreatStation = 23;
// Untimed days: a clock that never runs out in practice.
constexpr float kUntimedInterval = 1e11f;
// The clock of a day whose own is damaged.
constexpr float kDefaultDayLength = 180.0f;

using entityhelp::ownOrNew;
using stationhelp::kindOf;

std::string nameOf(KZEntity* entity) {
    COItem* item = entity ? entity->getComponent<COItem>() : nullptr;
    return item ? item->getName() : std::string();
}

using stationhelp::setShown;

void showText(KZEntity* pad, const std::string& key, const std::string& shown) {
    if (CO2DPLText* text = findKeyedComponent<CO2DPLText>(pad, key, COPlayStage::kWho)) {
        text->setText(shown);
    }
}

// One draw of the shared generator, as the day's picks take it: |v mod n| of the signed output.
using entityhelp::randomIndex;

} // namespace

void COPlayStage::onUpdate(KZEntity*, float) {
    releaseClosedPads();
    if (!d->dayBuilt) {
        buildDay();
    } else if (d->handChanged) {
        d->handChanged = false;
        refreshRequestPads();
    }
    ++d->frameCount;
}

void COPlayStage::buildDay() {
    d->dayStarted = false;
    pause(false);
    applyTodaysUnlockAndTargets();
    d->dayBuilt = true;
    d->alertLayer = owner()->appendNewChild("");
    d->customerShadowLayer = owner()->appendNewChild("");
    d->customerSlotLayer = owner()->appendNewChild("");
    d->balloonZOrder = d->customerSlotLayer->zOrder() + 10;
    makeBalloons();
    takeAveragePrice();
    buildConsole();
    addTakings(0);
    chooseTagItems();
    // From here on, children are the stage's own furniture, not shop objects.
    owner()->childNotifier.disconnectAll();
    connectFocusHandlers();
    KZMusic::instance()->pushTrack(musicOfDay(), 2.0f, false);
    if (MRK3Save::isUntimedMode()) {
        if (COTimer* clock = d->dayTimer.get()) {
            clock->interval = kUntimedInterval;
        }
        for (const char* key : {"clockNeedle", "clockCap", "clockPad", "clockPadAlmostRunOut"}) {
            setShown(consoleChild(key), false);
        }
    }
    setUpStations();
    setUpMagicalBoxAndRepair();
    chooseLevelTutorial();
    holdBackUnintroducedProducts();
    setupRequestWeights();
    d->comboCounter = owner()->appendNewChild("");
    CO2DNode* comboNode = d->comboCounter->addComponent<CO2DNode>();
    comboNode->setWidth(1280.0f);
    comboNode->setHeight(768.0f);
    d->comboCounter->addComponent<COComboCounter>();
    runFirstIntroduction();
    makeIntroPad();
    makePausePad();
    const bool secondPlayOfFirstMall = MRK3Save::getMall() == 1 && MRK3Save::getNumPlay(0) == 2;
    g_additionStepFactor = secondPlayOfFirstMall ? 0.8f : 1.0f;
    // Every picture of the day is loaded: what the map decoded for other floors goes, and the
    // fonts it held are the furniture's own now.
    PLImage::forgetDecodedAhead();
    releaseFurnitureFonts();
    releaseFontsHeldAhead();
}

void COPlayStage::applyTodaysUnlockAndTargets() {
    const int mall = MRK3Save::getMall();
    const int play = MRK3Save::getNumPlay(0);
    auto unlockMall = g_playStageStatic->stationUnlock.find(mall);
    if (unlockMall != g_playStageStatic->stationUnlock.end()) {
        auto unlock = unlockMall->second.find(play);
        if (unlock != unlockMall->second.end()) {
            const std::string& station = unlock->second;
            d->unlockedStation = station;
            // The flag and the level are the mall's: a station of a floor not played today
            // stands there, at its first level, when that floor is next played (its counters
            // keep only the saved level from the moment they are made).
            MRK3Save::setMallFlag(station, true);
            giveFirstLevel(station);
            if (!isStationOfFloor(station)) {
                KZLOG_DEBUG("COPlayStage: today's station \"%s\" is not on %s; it comes on the "
                            "floors that have it",
                            station.c_str(), d->stageName.c_str());
            }
        }
    }
    COTimer* clock = d->dayTimer.get();
    // The stage's own clock comes with its entity type: a day that closes as it opens, or
    // never, is damaged data.
    if (clock && !(std::isfinite(clock->interval) && clock->interval >= 1.0f &&
                   clock->interval <= kLongestDay)) {
        KZLOG_ERROR("COPlayStage: entity type \"%s\", COTimer \"interval\": %g is not a day "
                    "length from 1 to %g seconds; %g is used",
                    owner()->entityTypeName().c_str(), clock->interval, kLongestDay,
                    kDefaultDayLength);
        clock->interval = kDefaultDayLength;
    }
    const NumPlayTargets* targets = g_playStageStatic->findPlayTargets(mall, play, d->stageName);
    if (!targets) {
        return;
    }
    // A damaged timer was read as 0: the stage's own clock stays.
    if (clock && targets->timer > 0.0f) {
        clock->interval = targets->timer;
    }
    if (targets->goal != 0) {
        d->goal = targets->goal;
    }
    if (targets->expert != 0) {
        d->expert = targets->expert;
    }
    if (targets->master != 0) {
        d->master = targets->master;
    }
}

bool COPlayStage::isStationOfFloor(const std::string& name) const {
    if (d->stations.count(name)) {
        return true;
    }
    for (KZEntity* station :
         {d->magicalBoxStation, d->station3x3, d->repairStation, d->saleStation}) {
        if (station && nameOf(station) == name) {
            return true;
        }
    }
    return false;
}

void COPlayStage::giveFirstLevel(const std::string& station) {
    // A station unlocked before any level of it was bought gets its first one, and its staff
    // theirs: a flag alone leaves it off the floor, staff of no level never finish.
    if (MRK3Save::getStationUpgrade(station, "Slot") == -1) {
        MRK3Save::setStationUpgrade(station, "Slot", 1);
        if (MRK3Save::getStationUpgrade(station, "Speed") == -1) {
            MRK3Save::setStationUpgrade(station, "Speed", 1);
        }
    }
}

void COPlayStage::makeBalloons() {
    for (int slot = 1; slot <= 3; ++slot) {
        KZEntity* balloon = owner()->appendNewChild(formatString("customerBalloon%d", slot));
        d->customerBalloons[slot] = balloon;
        if (CO2DRenderable* sprite = balloon->getComponent<CO2DRenderable>()) {
            sprite->setOpacity(0.0f);
        }
        // A slot without a balloon component takes no customers.
        if (COCustomerBalloon* component = balloon->getComponent<COCustomerBalloon>()) {
            component->setSlotIndex(slot);
        }
    }
}

void COPlayStage::takeAveragePrice() {
    long long sum = 0;
    int entries = 0;
    for (const auto& byName : d->itemInfo) {
        for (const auto& byColor : byName.second) {
            sum += byColor.second.price;
            ++entries;
        }
    }
    // A table without rows prices the day in plain units, as a floor without a table does.
    d->averagePrice = d->hasItemsTable && entries > 0 ? static_cast<int>(sum / entries) : 1;
    // Floor goods the table does not price sell at the mean price rather than for nothing.
    if (d->hasItemsTable) {
        for (const auto& byName : d->goodsItems) {
            for (const auto& byColor : byName.second) {
                auto name = d->itemInfo.find(byName.first);
                if (name != d->itemInfo.end() && name->second.count(byColor.first)) {
                    continue;
                }
                KZLOG_ERROR("COPlayStage: /assets/floor/%s/items.xml has no row for the goods "
                            "\"%s\" \"%s\"; it sells for the mean price, %d",
                            d->stageName.c_str(), byName.first.c_str(), byColor.first.c_str(),
                            d->averagePrice);
                d->itemInfo[byName.first][byColor.first].price = d->averagePrice;
            }
        }
    }
    // The tables' bounds keep these within an int; saturated all the same.
    for (int* target : {&d->goal, &d->expert, &d->master}) {
        const long long scaled = static_cast<long long>(*target) * d->averagePrice;
        *target = static_cast<int>(
            std::min<long long>(std::max<long long>(scaled, 0), std::numeric_limits<int>::max()));
    }
}

void COPlayStage::buildConsole() {
    setConsole(owner()->appendNewChild("guiConsole"));
    d->padGoal = consoleChild("padGoal");
    d->goalValueText = consoleChild("padGoal.goalValue");
    d->padExpert = consoleChild("padExpert");
    d->expertValueText = consoleChild("padExpert.expertValue");
    d->padMaster = consoleChild("padMaster");
    d->masterValueText = consoleChild("padMaster.masterValue");
    d->goldPic = consoleChild("goldPic");
    d->hintsAtStart = MRK3Save::getHint();
    d->hintsCounted = true;
    showTargets();
    if (CO2DNode* sales = requireComponent<CO2DNode>(m_salesText, "todaysalesValue", kWho)) {
        sales->anchorCenter();
    }
    if (m_clockNeedle) {
        ownOrNew<COTimerNeedle>(m_clockNeedle)->setMaxRotation(360.0f);
    }
    d->gaugeEnergy = consoleChild("gaugeEnergy");
    if (d->gaugeEnergy) {
        ownOrNew<COProgressBar>(d->gaugeEnergy)->setThresholds(d->goal, d->expert, d->master);
    }
}

void COPlayStage::setUpStations() {
    // A copy: stations of other levels leave the registry while it is walked.
    const auto stations = d->stations;
    std::set<std::pair<std::string, std::string>> offered;
    for (const auto& byName : stations) {
        for (const auto& byLevel : byName.second) {
            collectProducts(byLevel.second, offered);
        }
    }
    m_madeToday.clear();
    m_openStations.clear();
    for (const auto& byName : stations) {
        const std::string& name = byName.first;
        const int saved = MRK3Save::getStationUpgrade(name, "Slot");
        if (saved == -1) {
            KZLOG_DEBUG("Station Upgrade level incompatible\nStation : %s", name.c_str());
        }
        // A level bought that the floor has no counter for keeps the floor's best one below it
        // (an add-on station has one level only): the station must not leave the floor.
        int level = saved;
        if (saved > 0 && !byName.second.count(saved)) {
            for (const auto& byLevel : byName.second) {
                if (byLevel.second && byLevel.first < saved) {
                    level = byLevel.first;
                }
            }
        }
        for (const auto& byLevel : byName.second) {
            KZEntity* other = byLevel.second;
            if (byLevel.first == level || !other) {
                continue;
            }
            if (COItemStationWithShowPoint* variant = stationOf(other)) {
                variant->flushQueues();
            }
            setShown(other, false);
            if (other->getParent()) {
                other->removeFromParent();
            }
            d->stations[name].erase(byLevel.first);
        }
        auto kept = byName.second.find(level);
        if (kept != byName.second.end() && kept->second) {
            if (level != saved) {
                KZLOG_DEBUG("Station %s: level %d stands for the bought level %d", name.c_str(),
                            level, saved);
                // Registered under the bought level, which every later lookup asks for.
                d->stations[name].erase(level);
                d->stations[name][saved] = kept->second;
            }
            setUpStation(name, kept->second);
        } else if (auto npc = d->npcs.find(name); npc != d->npcs.end()) {
            // No counter of the station stands today (not bought yet): its staff would stand
            // idle beside nothing.
            KZEntity* staff = npc->second;
            d->npcs.erase(npc);
            if (staff && staff->getParent()) {
                staff->removeFromParent();
            }
        }
    }
    m_unmakeable.clear();
    for (const auto& product : offered) {
        if (!m_madeToday.count(product)) {
            m_unmakeable.insert(product);
        }
    }
    m_madeToday.clear();
}

void COPlayStage::collectProducts(KZEntity* station,
                                  std::set<std::pair<std::string, std::string>>& products) {
    COItemStationWithShowPoint* working = stationOf(station);
    if (!working) {
        return;
    }
    std::vector<KZEntity*> recipes;
    if (working->priv()->productRecord) {
        recipes = working->priv()->productRecord->products;
    }
    if (working->priv()->dyeRecord) {
        const auto& dyes = working->priv()->dyeRecord->products;
        recipes.insert(recipes.end(), dyes.begin(), dyes.end());
    }
    for (KZEntity* recipe : recipes) {
        if (COItem* item = recipe ? recipe->getComponent<COItem>() : nullptr) {
            products.emplace(item->getName(), item->getColor());
        }
    }
}

bool COPlayStage::canSupply(const std::string& name, const std::string& color) const {
    if (m_unmakeable.count(std::make_pair(name, color))) {
        return false;
    }
    // Goods whose every item lacks its picture are not on the floor: no one could hand them.
    const std::vector<KZEntity*>* goods = findGoods(name, color);
    return !goods || goods->empty() ||
           std::any_of(goods->begin(), goods->end(), [](KZEntity* entity) {
               const COItem* item = entity ? entity->getComponent<COItem>() : nullptr;
               return item && !item->isPictureMissing();
           });
}

void COPlayStage::setUpStation(const std::string& name, KZEntity* station) {
    const int kind = kindOf(station);
    const std::string goods = nameOf(station);
    if (kind == kAssemblyStation) {
        m_assemblyCandidate = goods;
    } else if (kind == kAddOnStation) {
        m_addOnCandidate = goods;
    }
    COItemStationWithShowPoint* working = stationOf(station);
    if (working) {
        working->createTimers();
    }
    auto npcEntry = d->npcs.find(name);
    KZEntity* npc = npcEntry == d->npcs.end() ? nullptr : npcEntry->second;
    if (kind == kTreatStation && working) {
        working->finishTreats();
    }
    const bool flag = MRK3Save::getMallFlag(goods);
    const bool enabled =
        kind == kRestockStation || (flag && kind != kAddOnStation) ||
        (kind == kAddOnStation && flag && MRK3Save::getNumPlayOf(d->stageName) != 0);
    if (!enabled) {
        if (working) {
            working->destroyContents();
        }
        if (npc) {
            d->npcs.erase(name);
            if (npc->getParent()) {
                npc->removeFromParent();
            }
        }
        return;
    }
    m_openStations.insert(name);
    collectProducts(station, m_madeToday);
    if (!npc) {
        if (working) {
            working->applyNpcSpeed();
        }
        return;
    }
    handOverNpc(name, working, npc);
    if (kind == kRestockStation && working) {
        working->eventLabelPlaced.connect(this, &COPlayStage::forwardRestockStationItem);
    } else if (kind == kGroupedStation && working) {
        for (const std::string& group : working->collectGroupNames()) {
            d->offeredAddOns.push_back(group);
        }
    }
}

void COPlayStage::handOverNpc(const std::string& name, COItemStationWithShowPoint* station,
                              KZEntity* npc) {
    CONpc* staff = npc->getComponent<CONpc>();
    if (staff) {
        staff->setLevel(MRK3Save::getStationUpgrade(name, "Speed"));
    }
    if (!station) {
        return;
    }
    auto spots = d->npcSpots.find(nameOf(npc));
    if (spots != d->npcSpots.end()) {
        for (const NpcSpot& spot : spots->second) {
            CO2DNode* node = spot.spot ? spot.spot->getComponent<CO2DNode>() : nullptr;
            if (node) {
                station->setNpcSpot(spot.index, spot.npcCount, spot.spot->zOrder(),
                                    node->getPos().x, node->getPos().y);
            }
        }
    }
    if (staff) {
        station->setHomeNpc(npc);
        staff->tryAssignToStation(station->owner(), false);
    } else {
        station->applyNpcSpeed();
    }
}

void COPlayStage::forwardRestockStationItem(KZEntity* item) {
    eventRestockStationItem.raise(item);
}

void COPlayStage::setUpMagicalBoxAndRepair() {
    // A floor without a magical box has no box to update.
    if (d->magicalBoxStation) {
        COItemStation* station = d->magicalBoxStation->getComponent<COItemStation>();
        if (!station) {
            KZLOG_ERROR("COPlayStage: the magical box station has no COItemStation");
        } else if (MRK3Save::getMallFlag(nameOf(d->magicalBoxStation))) {
            station->updateMagicalBox();
        } else {
            station->disableMagicalBox();
        }
    }
    if (d->repairStation) {
        COItemStationWithShowPoint* repair = stationOf(d->repairStation);
        if (repair) {
            repair->createTimers();
        }
        auto npc = d->npcs.find("repair");
        if (npc != d->npcs.end() && npc->second) {
            handOverNpc("repair", repair, npc->second);
        }
    }
}

void COPlayStage::setupRequestWeights() {
    d->requestWeights.clear();
    std::vector<std::string> dyeProducts;
    if (COItemStationWithShowPoint* dye = stationOf(findDyeStation())) {
        dyeProducts = dye->getProductNames();
    }
    int best = 0;
    int featuredIndex = 0;
    std::string featuredColor;
    std::vector<int> special;
    std::map<std::string, int> dyeIndex;
    int index = 0;
    for (const auto& byName : d->goodsItems) {
        const std::string& name = byName.first;
        KZEntity* first = nullptr;
        if (!byName.second.empty() && !byName.second.begin()->second.empty()) {
            first = byName.second.begin()->second.front();
        }
        const int kind = kindOf(first);
        // Only goods the floor can make today are asked for or featured.
        std::vector<std::string> colors;
        for (const auto& byColor : byName.second) {
            if (canSupply(name, byColor.first)) {
                colors.push_back(byColor.first);
            }
        }
        if (kind == ITEM_GOODS_REPAIR || colors.empty()) {
            // Only the repairing customer asks for a broken item, and only for the one she
            // brings: an ordinary request for it could never be served. Nor could one for
            // goods no station of today makes.
        } else if (kind != ITEM_GOODS && kind != ITEM_GOODS_DYE) {
            special.push_back(index);
        } else if (containsString(dyeProducts, name)) {
            dyeIndex[name] = index;
        } else {
            const int r = randomIndex(100) + 1;
            if (r > best) {
                best = r;
                d->featuredGoodsName = name;
                featuredColor = colors[randomIndex(static_cast<int>(colors.size()))];
                featuredIndex = index;
            }
            const int copies = 1 + (r > 20) + (r > 40) + (r > 60) + (r > 80);
            d->requestWeights.insert(d->requestWeights.end(), copies, index);
        }
        ++index;
    }
    const double plainCount = static_cast<double>(d->requestWeights.size());
    const int specialCopies =
        1 - truncateToInt(g_playStageStatic->assemblyItemRate * plainCount / -100.0);
    for (int at : special) {
        if (specialCopies > 0) {
            d->requestWeights.insert(d->requestWeights.end(), specialCopies, at);
        }
    }
    const int dyeCopies = 1 - truncateToInt(g_playStageStatic->dyeItemRate * plainCount / -100.0);
    for (const std::string& name : dyeProducts) {
        auto found = dyeIndex.find(name);
        if (dyeCopies > 0 && found != dyeIndex.end()) {
            d->requestWeights.insert(d->requestWeights.end(), dyeCopies, found->second);
        }
    }
    d->featuredGoodsColor = featuredColor;
    d->requestWeights.insert(d->requestWeights.end(), 6, featuredIndex);
    // The tables refuse a floor whose weights add up past an int; bounded all the same.
    long long availabilityTotal = 0;
    for (const auto& weight : g_playStageStatic->customerAvailability[d->stageName]) {
        availabilityTotal += std::max(weight.second, 0);
    }
    d->availabilityTotal = static_cast<int>(
        std::min<long long>(availabilityTotal, std::numeric_limits<int>::max() - 1));
    std::string message;
    index = 0;
    for (const auto& byName : d->goodsItems) {
        const auto copies = std::count(d->requestWeights.begin(), d->requestWeights.end(), index);
        message += formatString("\nWeight %s : %.2f", byName.first.c_str(),
                                100.0 * static_cast<double>(copies) /
                                    static_cast<double>(d->requestWeights.size()));
        ++index;
    }
    // Headed, so that the record's first line says what follows.
    if (!message.empty()) {
        KZLOG_DEBUG("Request weights in %%:%s", message.c_str());
    }
}

void COPlayStage::chooseLevelTutorial() {
    d->assemblyIntroName = MRK3Save::isRioFeatureAvailable(d->stageName, m_assemblyCandidate) &&
                                   !MRK3Save::isAssemblyShown(d->stageName, m_assemblyCandidate)
                               ? m_assemblyCandidate
                               : "";
    d->addOnIntroName = MRK3Save::isChinaFeatureAvailable(d->stageName, m_addOnCandidate) &&
                                !MRK3Save::isAddOnShown(d->stageName, m_addOnCandidate)
                            ? m_addOnCandidate
                            : "";
    chooseStationIntroductions();
}

void COPlayStage::holdBackUnintroducedProducts() {
    // No customer asks for what a station makes before the player has been shown it: the
    // products of a station none of whose introductions was given on an earlier day or comes
    // today are made by no station today. A station without an introduction needs none.
    KZFileSystem* files = KZFileSystem::instance();
    const auto hasScript = [files](const std::string& name) {
        return files->exists(formatString("/assets/entityTypes/tutorial/%s.kzc", name.c_str()));
    };
    for (const auto& byName : d->stations) {
        const std::string& name = byName.first;
        if (!m_openStations.count(name)) {
            continue;
        }
        for (const auto& byLevel : byName.second) {
            KZEntity* station = byLevel.second;
            const int kind = kindOf(station);
            // Any of its introductions will do: its floor's assembly or add-on one, its own.
            bool hasIntroduction = false;
            bool introduced = false;
            if (kind == kAssemblyStation && hasScript("assembly/" + d->stageName)) {
                hasIntroduction = true;
                introduced = MRK3Save::isAssemblyShown(d->stageName, m_assemblyCandidate) ||
                             !d->assemblyIntroName.empty();
            } else if (kind == kAddOnStation && hasScript("addOn/" + d->stageName)) {
                hasIntroduction = true;
                introduced = MRK3Save::isAddOnShown(d->stageName, m_addOnCandidate) ||
                             !d->addOnIntroName.empty();
            }
            if (hasScript(stationIntroScript(name))) {
                hasIntroduction = true;
                introduced = introduced || MRK3Save::isStationIntroShown(name) ||
                             containsString(d->stationIntros, name);
            }
            if (hasIntroduction && !introduced) {
                KZLOG_DEBUG("COPlayStage: %s is not introduced yet; nobody asks for what it makes",
                            name.c_str());
                collectProducts(station, m_unmakeable);
            }
        }
    }
}

void COPlayStage::makeIntroPad() {
    PLStringTable* strings = PLStringTable::instance();
    // Only a customer who comes to this floor is unlocked on it.
    const std::string& customer = d->unlockedCustomer;
    if (!customer.empty()) {
        d->introPad = owner()->appendNewChild("beforePlayIntroNewCustomer");
        if (auto* name = findKeyedComponent<CO2DPLText>(d->introPad, "pad.customerName", kWho)) {
            name->setTextSTF("customer.%s.name", customer.c_str());
        }
        if (auto* desc = findKeyedComponent<CO2DPLText>(d->introPad, "pad.customerDesc", kWho)) {
            desc->setTextSTF("customer.%s.desc", customer.c_str());
        }
        if (auto* picture = findKeyedComponent<CO2DAnim>(d->introPad, "pad.customerPic", kWho)) {
            picture->setResourceName(formatString("%sBlink", customer.c_str()));
        }
    } else {
        d->introPad = owner()->appendNewChild("beforePlayIntro");
    }
    KZEntity* pad = d->introPad;
    showText(pad, "pad.department", strings->getString(d->stageName));
    if (CO2DButton* ok = findKeyedComponent<CO2DButton>(pad, "pad.ok", kWho)) {
        ok->eventClick.connect(this, &COPlayStage::onIntroOk);
    }
    // A pad that answers neither key: its OK starts the day and with it the tutorial, whose
    // first step would take the same Enter, and no pause pad opens over it on Escape.
    COPadKeys::answer(pad, "", "");
    const std::string unit = strings->getString("currency.unit");
    showText(pad, "pad.goal", formatString("%s%d", unit.c_str(), d->goal));
    showText(pad, "pad.expert", formatString("%s%d", unit.c_str(), d->expert));
    showText(pad, "pad.master", formatString("%s%d", unit.c_str(), d->master));
    const char* stars[] = {"pad.goalStar", "pad.expertStar", "pad.masterStar"};
    for (int i = 0; i < 3; ++i) {
        auto reward = g_playStageStatic->reward.find(i + 1);
        const int count = reward == g_playStageStatic->reward.end() ? 0 : reward->second;
        showText(pad, stars[i], formatString("+%d", count));
    }
    // Without featured goods the pad keeps the picture its type gives.
    auto byName = d->goodsItems.find(d->featuredGoodsName);
    if (byName == d->goodsItems.end()) {
        return;
    }
    auto byColor = byName->second.find(d->featuredGoodsColor);
    if (byColor == byName->second.end() || byColor->second.empty()) {
        return;
    }
    COItem* featured = byColor->second.front()->getComponent<COItem>();
    if (auto* picture = findKeyedComponent<CO2DAnim>(pad, "pad.pic", kWho)) {
        picture->setResourceName(featured->getPicName() + "_tmb");
    }
}

void COPlayStage::makePausePad() {
    if (d->subMenu) {
        return;
    }
    const bool firstTime = MRK3Save::getNumPlay(1) == 1;
    d->subMenu = owner()->appendNewChild(firstTime ? "subMenuFirstTime" : "subMenu");
    d->subMenu->changeZOrder(kPausePadZ, false);
    KZEntity* pad = d->subMenu;
    wireButton(pad, "pad.resume", &COPlayStage::resumeFromSubMenu);
    wireButton(pad, "pad.restart", &COPlayStage::confirmRestart);
    if (pad->getByKey("pad.map")) {
        wireButton(pad, "pad.map", &COPlayStage::confirmMap);
    }
    wireButton(pad, "pad.option", &COPlayStage::showOptionPad);
    wireButton(pad, "pad.mainmenu", &COPlayStage::confirmMainMenu);
    // On top, it keeps Enter from the pads under it (it has no single answer); Escape stays
    // the stage's, which opens and closes it on the same key.
    COPadKeys::answer(pad, "", "");
    setShown(pad, false);
}

// ---- the start of the day

void COPlayStage::onIntroOk(KZEntity*) {
    setShown(d->introPad, false);
    d->dayStarted = true;
    if (d->tutorialPending) {
        startTutorial();
        return;
    }
    KZEntity* announcement = owner()->addNewChild(kOpenAnnouncementZ, "openDepartmentAnnouncement");
    KZEntity* slide = announcement->getNumChildren() > 0 ? announcement->getChildAt(0) : nullptr;
    if (COAnimate* animate =
            requireComponent<COAnimate>(slide, "openDepartmentAnnouncement's first child", kWho)) {
        d->openAnnouncement = announcement;
        animate->eventFinished.connect(this, &COPlayStage::onOpenAnnouncementEnd);
        animate->play(makeShortAnnouncementSlide());
    } else {
        KZLOG_ERROR("%s: the opening banner has nothing to play; the shop opens at once", kWho);
        announcement->removeFromParent();
        openShop();
        resume(true);
    }
    setComboConst(getComboConst(MRK3Save::getMall(), MRK3Save::getNumPlay(0)));
    giveHintBonus();
}

void COPlayStage::giveHintBonus() {
    // Without a magical box there is nothing to hand hints out from.
    if (!MRK3Save::getMallFlag("magicalBox") || !d->magicalBoxStation) {
        return;
    }
    CO2DNode* box = d->magicalBoxStation->getComponent<CO2DNode>();
    if (!box) {
        return;
    }
    const float cx = box->getPos().x + box->getWidth() * 0.5f;
    const float cy = box->getPos().y + box->getHeight() * 0.5f;
    KZAnimationPtr rise = new KZAnimation();
    const int nodeClass = CO2DNode::classId();
    KZAnimation::addKey(nodeClass, "pos.y", rise.get(), 0.0f, cy - 50.0f, 0);
    KZAnimation::addKey(nodeClass, "pos.y", rise.get(), 0.5f, cy - 100.0f, 0);
    KZAnimation::addKey(nodeClass, "pos.y", rise.get(), 1.0f, cy - 100.0f, 0);
    const int before = MRK3Save::getHint();
    MRK3Save::setHint(before + 2);
    const int gained = MRK3Save::getHint() - before;
    if (gained <= 0) {
        return;
    }
    KZEntity* bonus = owner()->appendNewChild("hintAnnouncement");
    ownOrNew<CO2DNode>(bonus)->setPos(cx, cy - 50.0f);
    if (CO2DPLText* text = bonus->getComponent<CO2DPLText>()) {
        text->setText(formatString("+%d", gained));
    }
    if (COAnimate* animate = requireComponent<COAnimate>(bonus, "hintAnnouncement", kWho)) {
        animate->eventFinished.connect(this, &COPlayStage::removeFinished);
        animate->play(rise);
    }
    updateMagicalBoxOf(d->magicalBoxStation);
}

void COPlayStage::startTutorial() {
    if (!d->tutorialPending || !d->tutorial) {
        return;
    }
    resume(false);
    stageTutorial().setBalloonShown(d->tutorial, true);
    if (COTimer* clock = d->dayTimer.get()) {
        clock->pause();
    }
}

void COPlayStage::onOpenAnnouncementEnd(KZEntity* animated) {
    d->openAnnouncement = nullptr;
    if (KZEntity* announcement = animated ? animated->getParent() : nullptr) {
        if (announcement->getParent()) {
            announcement->removeFromParent();
        }
    }
    openShop();
    resume(true);
}
