#include "play/COPlayStage.h"

#include "base/COPadKeys.h"
#include "base/EntityHelpers.h"
#include "base/FrontEnd.h"
#include "base/MRK3Save.h"
#include "base/ScreenChanges.h"
#include "core/KZLog.h"
#include "core/KZMath.h"
#include "core/KZStringUtil.h"
#include "entity/KZEntitySystem.h"
#include "entity/KZEntityTypeMgr.h"
#include "files/KZFileSystem.h"
#include "files/PLDBTable.h"
#include "files/PLProfileSystem.h"
#include "files/PLStringTable.h"
#include "items/COItem.h"
#include "items/COItemStation.h"
#include "items/StationHelpers.h"
#include "platform/KZSoundMgr.h"
#include "platform/PLImage.h"
#include "platform/PLWindow.h"
#include "play/COComboCounter.h"
#include "play/COCustomerBalloon.h"
#include "play/COPlayStagePrivate.h"
#include "play/COProgressBar.h"
#include "play/COTimerNeedle.h"
#include "play/PlayStageTables.h"
#include "play/StageTutorial.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/COAnimate.h"
#include "scene/COMouse.h"
#include "scene/COParticleEmitter.h"
#include "scene/KZAnimDataMgr.h"
#include "scene/KZCOInputSystem.h"
#include "ui/CO2DButton.h"
#include "ui/CO2DPLText.h"
#include "ui/PLFontMgr.h"

#include <algorithm>
#include <vector>

namespace {
constexpr int kEscape = 128;
constexpr int kCloseShopTutorialZ = 1500;

using entityhelp::ownOrNew;

bool isShown(KZEntity* entity) {
    CO2DRenderable* renderable = entity ? entity->getComponent<CO2DRenderable>() : nullptr;
    return renderable && renderable->getOwnVisible();
}

using stationhelp::setShown;

void moveLeft(KZEntity* entity, float pixels) {
    if (CO2DNode* node = entity ? entity->getComponent<CO2DNode>() : nullptr) {
        node->setPosX(node->getPos().x - pixels);
    }
}

std::string money(int amount) {
    return formatString("%s%d", PLStringTable::instance()->getString("currency.unit").c_str(),
                        amount);
}

void showMoney(KZEntity* textEntity, int amount) {
    if (CO2DPLText* text = textEntity ? textEntity->getComponent<CO2DPLText>() : nullptr) {
        text->setText(money(amount));
    }
}

void setGlobalPause(bool paused) {
    globalPause = paused;
    eventGlobalPauseChanged.raise();
}

bool balloonHasCustomer(KZEntity* entity) {
    COCustomerBalloon* balloon = entity ? entity->getComponent<COCustomerBalloon>() : nullptr;
    return balloon && balloon->hasCustomer();
}

const char* const kStagesTable = "/assets/floor/stageDB.xml";

// The types of what every day puts on its floor as it opens, whatever the department.
const char* const kDayFurnitureTypes[] = {"guiConsole",       "comboGauge",
                                          "beforePlayIntro",  "customerBalloon1",
                                          "customerBalloon2", "customerBalloon3"};

const ResourceProperty kUsedFonts[] = {{"CO2DPLText", "font"}, {"CO2DButton", "font"}};

// Loading the types here also spares the day's first frame their reading.
template <size_t N>
std::vector<std::string> namesSetByFurniture(const ResourceProperty (&properties)[N]) {
    std::vector<std::string> names;
    KZEntityTypeMgr* types = KZEntityTypeMgr::instance();
    for (const char* typeName : kDayFurnitureTypes) {
        if (types->hasResource(typeName)) {
            resourceNamesOfType(types->acquire(typeName, true), properties, names);
        }
    }
    return names;
}

// The fonts held for the next day's furniture.
std::vector<std::string>& furnitureFontsHeld() {
    static std::vector<std::string> names;
    return names;
}

} // namespace

// ---- the stage's own tables

std::string COPlayStagePrivate::backgroundOf(const KZPropertySet* record) {
    const std::string name = record ? record->getString("bg") : "";
    return name.empty() ? name
                        : MRK3Save::floorPictureName(name, MRK3Save::getCurrentBgPictured(name));
}

std::vector<std::string> COPlayStage::picturesOf(const std::string& department) {
    std::vector<std::string> pictures;
    KZFileSystem::instance()->listRecursive(pictures, "/assets/floor/" + department + "/", "png");
    PLDBTable stages;
    stages.load(kStagesTable);
    const std::string background =
        COPlayStagePrivate::backgroundOf(stages.getRecord(department));
    if (std::string path = pictureFileOf(background); !path.empty()) {
        pictures.push_back(std::move(path));
    }
    for (const std::string& name : namesSetByFurniture(kShownPictures)) {
        std::string path = pictureFileOf(name);
        if (!path.empty() && std::find(pictures.begin(), pictures.end(), path) == pictures.end()) {
            pictures.push_back(std::move(path));
        }
    }
    return pictures;
}

void COPlayStage::holdFurnitureFonts() {
    if (!furnitureFontsHeld().empty()) {
        return;
    }
    PLFontMgr* fonts = PLFontMgr::instance();
    for (const std::string& name : namesSetByFurniture(kUsedFonts)) {
        if (fonts->hasResource(name)) {
            fonts->acquire(name, false);
            furnitureFontsHeld().push_back(name);
        }
    }
}

void COPlayStage::releaseFurnitureFonts() {
    PLFontMgr* fonts = PLFontMgr::existingInstance();
    for (const std::string& name : furnitureFontsHeld()) {
        if (fonts) {
            fonts->release(name);
        }
    }
    furnitureFontsHeld().clear();
}

std::string COPlayStage::musicOfDay() {
    return formatString("bgm_%d_%d", MRK3Save::getMall(), MRK3Save::getMusicVariant());
}

void COPlayStagePrivate::readTables(const std::string& stage) {
    const std::string stagesPath = kStagesTable;
    PLDBTable stages;
    stages.load(stagesPath);
    KZPropertySet* record = stages.getRecord(stage);
    if (record) {
        const int n = stages.getRecordIndex(stage);
        goal = checkedInt(*record, {stagesPath, n, stage, "goal"}, 0, kLargestTarget, 10);
        expert = checkedInt(*record, {stagesPath, n, stage, "expert"}, 0, kLargestTarget, 14);
        master = checkedInt(*record, {stagesPath, n, stage, "master"}, 0, kLargestTarget, 18);
        goodsPoint = checkedInt(*record, {stagesPath, n, stage, "goodsPoint"}, 1, 1000, 30);
    } else {
        KZLOG_ERROR("COPlayStage: \"%s\" has no row in stageDB.xml: no targets, no goods points, "
                    "no background",
                    stage.c_str());
        goal = expert = master = goodsPoint = 0;
    }
    baseGoodsPoint = goodsPoint;
    worldName = MRK3Save::getWorld();
    // A bought floor tile is laid on the department's own floor: its walls, fittings and sign
    // stay. The mall-wide picture of that name is the upgrade screen's plan.
    backgroundName = backgroundOf(record);
    const std::string itemsPath = "/assets/floor/" + stage + "/items.xml";
    hasItemsTable = KZFileSystem::instance()->exists(itemsPath);
    if (!hasItemsTable) {
        // The day goes on, but its targets are no longer counted in prices.
        KZLOG_ERROR("COPlayStage: %s is missing: the goods have no prices and the targets are "
                    "counted in goods",
                    itemsPath.c_str());
        return;
    }
    PLDBTable items;
    loadGameTable(items, itemsPath);
    for (int i = 0; i < items.getRecordCount(); ++i) {
        KZPropertySet* row = items.getRecordAt(i);
        if (!row) {
            continue;
        }
        FloorItemInfo info;
        info.price =
            checkedInt(*row, {itemsPath, i, items.getRecordKey(i), "price"}, 0, kHighestPrice, 100);
        info.banOnDetective = row->getBool("banOnDetective");
        info.banOnNegative = row->has("banOnNegative") && row->getBool("banOnNegative");
        const std::string color = row->getString("color");
        const std::string nameKey = row->getString("nameKey");
        const float labelY = row->getFloat("label.y", -1.0f);
        const float labelX = row->getFloat("label.x", -1.0f);
        labelEntries[nameKey][color] = LabelEntry{nullptr, labelX, labelY};
        itemInfo[nameKey][color] = info;
    }
}

// ---- registration and life cycle

void COPlayStage::registerClass() {
    declareComponentClass<COPlayStage, KZComponent>("COPlayStage");
}

COPlayStage::COPlayStage(KZEntity* owner) : KZComponent(owner), d(new COPlayStagePrivate()) {
    d->node = ownOrNew<CO2DNode>(owner);
    d->background = ownOrNew<CO2DAnim>(owner);
    d->dayTimer.setEntity(owner);
    d->dayTimer.notifier.connect(this, &COPlayStage::startDayClock);
    ownOrNew<COMouse>(owner);
    owner->eventUpdate.connect(this, &COPlayStage::onUpdate);
    // Called at once when the entity is already in the tree.
    owner->parentNotifier.connect(this, &COPlayStage::onParentSet);
}

COPlayStage::~COPlayStage() {
    // A day still holding the file was never recorded (failed, or left): what its start paid
    // goes back before anything can save it. Not over a newer stage's day.
    if (m_holdsUserFile && (!g_playStageEntity || g_playStageEntity == owner())) {
        PLProfileSystem* profiles = PLProfileSystem::existingInstance();
        if (profiles && profiles->getUserSet()) {
            dropUnrecordedDay();
        }
    }
    // A newer stage may have taken over; only the current one lets go of the global and of
    // the pauses it still holds (leaving for the main menu from a pad).
    if (g_playStageEntity == owner()) {
        g_playStageEntity = nullptr;
        if (d->pauseCount > 0) {
            setGlobalPause(false);
        }
    }
    releaseUserFile();
    for (auto& watch : d->pausedAnimationWatches) {
        if (watch.second) {
            watch.second->disconnect();
        }
    }
}

void COPlayStage::releaseUserFile() {
    if (!m_holdsUserFile) {
        return;
    }
    m_holdsUserFile = false;
    // A newer stage that took over holds the file for its own day.
    if (g_playStageEntity && g_playStageEntity != owner()) {
        return;
    }
    if (PLProfileSystem* profiles = PLProfileSystem::existingInstance()) {
        profiles->holdUserFile(false);
    }
}

void COPlayStage::onParentSet(KZEntity*, KZEntity* parent) {
    if (parent && !m_attached) {
        m_attached = true;
        takeOver();
    }
}

int parseStageName(const std::string& entityName, std::string& stageName) {
    std::vector<std::string> pieces;
    splitString(entityName, "_", pieces);
    auto tutorial = std::find(pieces.begin(), pieces.end(), "tutorial");
    if (tutorial == pieces.end()) {
        stageName = entityName;
        return 0;
    }
    int number = 0;
    auto after = tutorial + 1;
    if (after != pieces.end()) {
        number = std::atoi(after->c_str());
        pieces.erase(tutorial, after + 1);
    } else {
        pieces.erase(tutorial);
    }
    stageName.clear();
    for (const std::string& piece : pieces) {
        stageName += (stageName.empty() ? "" : "_") + piece;
    }
    return number;
}

void COPlayStage::takeOver() {
    if (g_playStageEntity && g_playStageEntity != owner()) {
        KZLOG_DEBUG("Duplicate Game Stage Found");
    }
    // An entity made from a type without a name of its own is named after its type and id;
    // the department is the type then.
    std::string name = owner()->name();
    const std::string& type = owner()->entityTypeName();
    if (!type.empty() && name == formatString("%s%d", type.c_str(), owner()->id())) {
        name = type;
    }
    std::string stage;
    const int tutorial = parseStageName(name, stage);
    g_playStageEntity = owner();
    // Nothing of the day reaches the player's file before the day is recorded: a save on the
    // way (a window mode switched, the options' OK, a lost display) keeps the settings only.
    m_holdsUserFile = true;
    PLProfileSystem::instance()->holdUserFile(true);
    d->stageName = stage;
    d->readTables(stage);
    d->tutorialNumber = tutorial;
    if (tutorial != 0) {
        d->tutorialPending = true;
        d->tutorialName = formatString("tutorial%d_%s", tutorial, stage.c_str());
    }
    if (!g_playStageStatic) {
        g_playStageStatic = new COPlayStagePrivateStatic();
    }
    // Told at every day that would be played on them (their reader named them once): the
    // screen that opens this day refuses it.
    if (!g_playStageStatic->damagedTables.empty() ||
        g_playStageStatic->floorsWithoutCustomers.count(stage)) {
        noticeGameDataDamage();
    }
    if (!d->backgroundName.empty()) {
        d->background->setResourceName(d->backgroundName);
    }
    KZCOInputSystem* input = KZCOInputSystem::instance();
    input->eventMouseMove.connect(this, &COPlayStage::arrangeCarriedItems);
    input->eventRightMouseUp.connect(this, &COPlayStage::serveCustomers);
    owner()->childNotifier.connect(this, &COPlayStage::onChildAdded);
    input->eventKeyUp.connect(this, &COPlayStage::onKeyUp);

    unlockTodaysCustomer();
    refuseDayWithoutCustomers();
    tutorialLockDrag = false;
    tutorialLockClick = false;
    tutorialLockServe = false;
    tutorialLockRightClick = false;
    tutorialLockDropServe = false;
}

bool COPlayStage::customerComesHere(const std::string& customer) const {
    const auto& rows = g_playStageStatic->customerData;
    const auto row = rows.find(customer);
    if (row == rows.end() || !row->second.available) {
        return false;
    }
    const auto& availability = g_playStageStatic->customerAvailability;
    const auto weights = availability.find(d->stageName);
    if (weights == availability.end()) {
        return false;
    }
    const auto weight = weights->second.find(customer);
    return weight != weights->second.end() && weight->second > 0;
}

// Every customer weighted on the floor may still be locked on this day (unlocked on a later
// one): nobody would come, and the day would end at nothing, again and again.
void COPlayStage::refuseDayWithoutCustomers() {
    const auto weights = g_playStageStatic->customerAvailability.find(d->stageName);
    if (!g_playStageStatic->damagedTables.empty() ||
        g_playStageStatic->floorsWithoutCustomers.count(d->stageName) ||
        weights == g_playStageStatic->customerAvailability.end()) {
        return;
    }
    for (const auto& weight : weights->second) {
        if (customerComesHere(weight.first) && MRK3Save::isCustomerUnlocked(weight.first)) {
            return;
        }
    }
    const int mall = MRK3Save::getMall();
    const int play = MRK3Save::getNumPlay(0);
    KZLOG_ERROR("/assets/customer/customerUnlock.xml: no customer who comes to \"%s\" is unlocked "
                "on day %d of mall %d; the day is not played",
                d->stageName.c_str(), play, mall);
    noticeGameDataDamage();
}

void COPlayStage::unlockTodaysCustomer() {
    // A customer comes with her introduction or not at all. She is unlocked on the first day,
    // from the one her row names on, played on a floor she comes to: that day's pad introduces
    // her and she is its first customer. Until then she comes nowhere. One a day, in the order
    // of the rows: one whose day was played on floors she never visits goes before today's.
    const int mall = MRK3Save::getMall();
    const int play = MRK3Save::getNumPlay(0);
    for (const auto& byMall : g_playStageStatic->customerUnlock) {
        for (const auto& row : byMall.second) {
            const bool today = byMall.first == mall && row.first == play;
            const bool past = byMall.first < mall || (byMall.first == mall && row.first < play);
            if ((today || (past && !MRK3Save::isCustomerUnlocked(row.second))) &&
                customerComesHere(row.second)) {
                MRK3Save::setCustomerUnlocked(row.second);
                d->unlockedCustomer = row.second;
                return;
            }
        }
    }
}

COPlayStage* currentPlayStage() {
    return g_playStageEntity ? g_playStageEntity->getComponent<COPlayStage>() : nullptr;
}

COPlayStage* findPlayStage(KZEntity* entity) {
    for (KZEntity* at = entity; at; at = at->getParent()) {
        if (COPlayStage* stage = at->getComponent<COPlayStage>()) {
            return stage;
        }
    }
    return nullptr;
}

void COPlayStage::onKeyUp(KZEntity*, int key) {
    // A rated day belongs to its summary: a pause pad behind it would outlive its retry. The
    // confirmations over the pause pad answer Escape themselves, as every pad does; a pad
    // without an answer to it (the intro, a notice) keeps it, so no pause pad opens over it.
    if (key != kEscape || !d->subMenu || d->summary || COPadKeys::padTakes(key)) {
        return;
    }
    const COPadKeys* top = COPadKeys::topPad();
    if (top && top->owner() != d->subMenu) {
        return;
    }
    const bool visible = isShown(d->subMenu);
    if (visible && !d->optionPadShown) {
        hideSubMenu();
    } else if (!visible) {
        showSubMenu();
    }
}

// ---- pauses

void COPlayStage::pause(bool stopAnimationsToo) {
    setGlobalPause(true);
    ++d->pauseCount;
    if (stopAnimationsToo) {
        ++d->animationPauseCount;
    }
    if (d->pauseCount == 1) {
        eventPaused.raise();
    }
    if (d->animationPauseCount == 1) {
        stopAnimations(owner());
    }
}

void COPlayStage::resume(bool restartAnimationsToo) {
    d->pauseCount = std::max(0, d->pauseCount - 1);
    if (restartAnimationsToo) {
        d->animationPauseCount = std::max(0, d->animationPauseCount - 1);
    }
    if (d->pauseCount == 0) {
        setGlobalPause(false);
        eventResumed.raise();
    }
    if (d->animationPauseCount == 0) {
        restartAnimations();
    }
}

void COPlayStage::stopAnimations(KZEntity* entity) {
    // The entry is made on the first stop only: most of a floor's entities have nothing running.
    std::vector<std::string>* names = nullptr;
    auto record = [&](const char* name) {
        if (!names) {
            names = &d->pausedAnimations[entity];
        }
        names->emplace_back(name);
    };
    COAnimate* animate = entity->getComponent<COAnimate>();
    if (animate && animate->animation() && !animate->isFinished() && !animate->isPaused()) {
        record("COAnimate");
        animate->setPaused(true);
    }
    // Sprites and emitters are both the entity's one renderable: one lookup serves both.
    CO2DRenderable* renderable = entity->getComponent<CO2DRenderable>();
    CO2DAnim* sprite = dynamic_cast<CO2DAnim*>(renderable);
    if (sprite && sprite->isPlaying()) {
        record("CO2DAnim");
        sprite->stop();
    }
    COParticleEmitter* emitter = sprite ? nullptr : dynamic_cast<COParticleEmitter*>(renderable);
    if (emitter && emitter->state->emitting && !emitter->state->suspended) {
        record("COParticleEmitter");
        emitter->suspend();
    }
    if (names) {
        // One watch per entity, however often it is frozen before the thaw.
        KZEventConnectionRef& watch = d->pausedAnimationWatches[entity];
        if (!watch) {
            watch = entity->eventRemovedFromParent.connect(this, &COPlayStage::forgetPausedEntity);
        }
    }
    for (int i = 0; i < entity->getNumChildren(); ++i) {
        stopAnimations(entity->getChildAt(i));
    }
}

void COPlayStage::restartAnimations() {
    for (auto& entry : d->pausedAnimations) {
        KZEntity* entity = entry.first;
        for (const std::string& name : entry.second) {
            if (name == "COAnimate") {
                if (COAnimate* animate = entity->getComponent<COAnimate>()) {
                    animate->setPaused(false);
                }
            } else if (name == "CO2DAnim") {
                if (CO2DAnim* sprite = entity->getComponent<CO2DAnim>()) {
                    sprite->play();
                }
            } else if (COParticleEmitter* emitter = entity->getComponent<COParticleEmitter>()) {
                emitter->resume();
            }
        }
    }
    d->pausedAnimations.clear();
    std::map<KZEntity*, KZEventConnectionRef> watches;
    watches.swap(d->pausedAnimationWatches);
    for (auto& watch : watches) {
        watch.second->disconnect();
    }
}

void COPlayStage::forgetPausedEntity(KZEntity* entity, KZEntity*) {
    d->pausedAnimations.erase(entity);
    auto watch = d->pausedAnimationWatches.find(entity);
    if (watch != d->pausedAnimationWatches.end()) {
        KZEventConnectionRef connection = watch->second;
        d->pausedAnimationWatches.erase(watch);
        connection->disconnect();
    }
}

void COPlayStage::onFocusLost() {
    if (d->focusPaused) {
        return;
    }
    d->focusPaused = true;
    pause(true);
    // Before the day is built there is no pause pad to leave the pause by.
    if (d->subMenu && !isShown(d->subMenu) && !isShown(d->introPad) && !d->summary) {
        showSubMenu();
    }
}

void COPlayStage::onFocusGained() {
    // A loss before the day connected these handlers (the intro cinematic's last scene opens
    // the day by itself) made no pause here: the gain has none to undo.
    if (!d->focusPaused) {
        return;
    }
    d->focusPaused = false;
    resume(true);
}

void COPlayStage::connectFocusHandlers() {
    PLWindow* window = PLWindow::existingInstance();
    if (!window) {
        KZLOG_ERROR("%s: no window to follow the focus of", kWho);
        return;
    }
    window->eventDeactivated.connect(this, &COPlayStage::onFocusLost);
    window->eventActivated.connect(this, &COPlayStage::onFocusGained);
}

void COPlayStage::showSubMenu() {
    if (!d->subMenu) {
        return;
    }
    setShown(d->subMenu, true);
    pause(true);
}

void COPlayStage::hideSubMenu() {
    if (!d->subMenu) {
        return;
    }
    setShown(d->subMenu, false);
    resume(true);
}

void COPlayStage::openSubMenu(KZEntity*) {
    // The pad comes with the day, in the same step as the console's Menu button.
    if (!d->subMenu) {
        return;
    }
    setShown(d->subMenu, true);
    pause(true);
    // This click opened the pad; it is not the answer a "click" step waits for.
    stageTutorial().cancelPendingClick(d->tutorial);
}

void COPlayStage::recordAction(const std::string& name) {
    d->actionStreak = name == d->lastAction ? d->actionStreak + 1 : 1;
    d->lastAction = name;
}

std::string COPlayStage::getLastAction() const {
    return d->lastAction;
}

// ---- takings, targets and the console

KZEntity* COPlayStage::consoleChild(const std::string& key) {
    return d->console ? findKeyed(d->console, key, kWho) : nullptr;
}

void COPlayStage::setPadScales(float goal, float expert, float master) {
    const std::pair<KZEntity*, float> pads[] = {
        {d->padGoal, goal}, {d->padExpert, expert}, {d->padMaster, master}};
    for (const auto& pad : pads) {
        if (CO2DNode* node = pad.first ? pad.first->getComponent<CO2DNode>() : nullptr) {
            node->setScaling(pad.second);
        }
    }
}

void COPlayStage::showGoldPicture(const std::string& picture) {
    if (CO2DAnim* gold = d->goldPic ? d->goldPic->getComponent<CO2DAnim>() : nullptr) {
        gold->setResourceName(picture);
    }
}

namespace {
KZ2DVec padPosition(KZEntity* pad) {
    CO2DNode* node = pad ? pad->getComponent<CO2DNode>() : nullptr;
    return node ? node->getGlobalPos() : KZ2DVec();
}
} // namespace

void COPlayStage::addTakings(int amount) {
    const int old = d->takings;
    d->takings = old + amount;
    if (d->lastAction == "lClick.collectMoney") {
        d->takings += truncateToInt(amount * static_cast<double>(0.2f));
    }
    const int now = d->takings;
    // Money that arrives while the day is being put back (a running combo's bonus) reaches no
    // target: it would close the restarted day, open pads over its intro and play banners.
    const bool counts = !d->restarting;
    const bool passedGoal = counts && old < d->goal && d->goal <= now;
    const bool passedExpert = counts && old < d->expert && d->expert <= now;
    const bool passedMaster = counts && old < d->master && d->master <= now;
    std::string announcement;
    if (passedMaster) {
        announcement = "masterReachedAnnouncement";
        setPadScales(0.8f, 0.8f, 1.0f);
        showGoldPicture("pic_goldMaster");
        const KZ2DVec at = padPosition(d->padMaster);
        playTargetEffect("masterReached", at.x, at.y);
        if (MRK3Save::isUntimedMode()) {
            d->departmentClosed = true;
            decodeSummaryAhead();
        }
    } else if (passedExpert) {
        announcement = "expertReachedAnnouncement";
        setPadScales(0.8f, 0.8f, 1.0f);
        showGoldPicture("pic_goldExpert");
        const KZ2DVec at = padPosition(d->padExpert);
        playTargetEffect("expertReached", at.x, at.y);
    } else if (passedGoal) {
        announcement = "goalReachedAnnouncement";
        setPadScales(0.8f, 1.0f, 0.8f);
        showGoldPicture("pic_goldGoal");
        const KZ2DVec at = padPosition(d->padGoal);
        playTargetEffect("goalReached", at.x, at.y);
    }
    if ((passedGoal && MRK3Save::isUntimedMode()) || (passedMaster && MRK3Save::isTimedMode())) {
        showCloseShopButton();
    }
    if (old < d->goal && now < d->goal) {
        setPadScales(1.0f, 0.8f, 0.8f);
        showGoldPicture("pic_goldPic_firstMoney");
    }
    if (!announcement.empty()) {
        announce(announcement);
        KZSoundMgr::instance()->play("goalPass", true);
    }
    showMoney(m_salesText, d->takings);
    if (COProgressBar* bar = getComponentOf<COProgressBar>(d->gaugeEnergy)) {
        bar->setValue(d->takings);
    }
}

void COPlayStage::announce(const std::string& typeName) {
    KZEntity* banner = owner()->addNewChild(kAnnouncementZ, typeName);
    COAnimate* animate = requireComponent<COAnimate>(banner, typeName, kWho);
    if (!animate) {
        return;
    }
    animate->eventFinished.connect(this, &COPlayStage::removeFinished);
    animate->play(makeAnnouncementSlide());
}

void COPlayStage::removeFinished(KZEntity* entity) {
    // Held until this handler returns: the entity is still inside its own update.
    KZEntityPtr keep = entity->removeFromParent();
}

void COPlayStage::showTargets() {
    showMoney(d->goalValueText, d->goal);
    showMoney(d->expertValueText, d->expert);
    showMoney(d->masterValueText, d->master);
    showMoney(m_salesText, d->takings);
    setShown(m_closeShop, false);
}

void COPlayStage::setConsole(KZEntity* console) {
    if (d->console && d->console != console && d->console->getParent()) {
        KZEntityPtr old = d->console->removeFromParent();
    }
    d->console = console;
    m_closeShop = m_menu = m_salesText = m_clockNeedle = nullptr;
    if (!console) {
        return;
    }
    const bool untimed = MRK3Save::isUntimedMode();
    m_closeShop = consoleChild("closeShop");
    if (CO2DButton* closeShop = requireComponent<CO2DButton>(m_closeShop, "closeShop", kWho)) {
        closeShop->eventClick.connect(this, &COPlayStage::onCloseShopClicked);
        if (untimed) {
            moveLeft(m_closeShop, 65.0f);
        }
    }
    m_menu = consoleChild("menu");
    if (CO2DButton* menu = requireComponent<CO2DButton>(m_menu, "menu", kWho)) {
        menu->eventClick.connect(this, &COPlayStage::openSubMenu);
    }
    KZEntity* worldName = consoleChild("worldName");
    if (CO2DPLText* text = requireComponent<CO2DPLText>(worldName, "worldName", kWho)) {
        const std::string mall =
            PLStringTable::instance()->getString(formatString("mall.%d", MRK3Save::getMall()));
        text->setText(formatString("%s :", mall.c_str()));
    }
    KZEntity* deptName = consoleChild("deptName");
    if (CO2DPLText* text = requireComponent<CO2DPLText>(deptName, "deptName", kWho)) {
        text->setTextST(d->stageName);
    }
    if (untimed) {
        if (CO2DAnim* bottom = findKeyedComponent<CO2DAnim>(console, "consoleBottom", kWho)) {
            bottom->setResourceName("pic_consoleBottomUntimed");
        }
        moveLeft(worldName, 60.0f);
        moveLeft(deptName, 60.0f);
    }
    m_salesText = consoleChild("todaysalesValue");
    m_clockNeedle = consoleChild("clockNeedle");
    startClockIfReady();
}

void COPlayStage::startDayClock() {
    COTimer* clock = d->dayTimer.get();
    if (!clock) {
        return;
    }
    clock->eventTick.connect(this, &COPlayStage::onClockTick);
    clock->eventFinish.connect(this, &COPlayStage::onDayTimeUp);
    startClockIfReady();
}

void COPlayStage::startClockIfReady() {
    COTimer* clock = d->dayTimer.get();
    if (clock && d->console) {
        clock->start();
    }
}

void COPlayStage::onClockTick(KZEntity* entity, float elapsed) {
    COTimer* clock = entity->getComponent<COTimer>();
    const float interval = clock ? clock->interval : 0.0f;
    // A day without length has nothing left of it.
    float left = interval > 0.0f ? (interval - elapsed) / interval * 100.0f : 0.0f;
    if (left < 0.0f) {
        left = 0.0f;
    }
    if (left < 20.0f && !d->closingAnnounced) {
        d->closingAnnounced = true;
        announce("closeSoonDepartmentAnnouncement");
        KZSoundMgr::instance()->play("closing_time", true);
    }
    if (COTimerNeedle* needle = getComponentOf<COTimerNeedle>(m_clockNeedle)) {
        needle->turn(left);
    }
    const float step = clock ? clock->step : 0.0f;
    for (auto& slot : d->customerBalloons) {
        if (COCustomerBalloon* balloon = getComponentOf<COCustomerBalloon>(slot.second)) {
            balloon->updatePatience(slot.second, step, false);
        }
    }
}

void COPlayStage::onDayTimeUp(KZEntity*) {
    d->departmentClosed = true;
    decodeSummaryAhead();
    announce("closedDepartmentAnnouncement");
    showCloseShopButton();
}

void COPlayStage::showCloseShopButton() {
    if (!m_closeShop || isShown(m_closeShop)) {
        return;
    }
    setShown(m_closeShop, true);
    if (MRK3Save::getMall() != 1 || MRK3Save::getNumPlay(0) != 1 || !MRK3Save::isUntimedMode()) {
        return;
    }
    const std::string typeName = formatString("%sTutorialCloseShop", MRK3Save::getMode().c_str());
    KZEntity* pad = owner()->addNewChild(kCloseShopTutorialZ, typeName);
    // Before the pointer starts: the pause freezes what runs on the floor, the pad included.
    pause(true);
    if (CO2DButton* ok = findKeyedComponent<CO2DButton>(pad, "pad.ok", kWho)) {
        ok->eventClick.connect(this, &COPlayStage::closeCloseShopTutorial);
    }
    COPadKeys::answer(pad, "pad.ok", "");
    KZEntity* pointer = findKeyed(pad, "SW", kWho);
    if (CO2DNode* node = requireComponent<CO2DNode>(pointer, "SW", kWho)) {
        const float x = node->getPos().x;
        const float y = node->getPos().y;
        const int nodeClass = CO2DNode::classId();
        KZAnimationPtr wiggle = new KZAnimation();
        const float times[] = {0.0f, 0.25f, 0.75f, 1.0f};
        const float dx[] = {0.0f, -10.0f, 10.0f, 0.0f};
        for (int i = 0; i < 4; ++i) {
            KZAnimation::addKey(nodeClass, "pos.x", wiggle.get(), times[i], x + dx[i], 0);
            KZAnimation::addKey(nodeClass, "pos.y", wiggle.get(), times[i], y - dx[i], 0);
        }
        COAnimate* animate = ownOrNew<COAnimate>(pointer);
        animate->play(wiggle);
        animate->setLoop(true);
    }
}

void COPlayStage::closeCloseShopTutorial(KZEntity* button) {
    KZEntity* holder = button ? button->getParent() : nullptr;
    KZEntity* pad = holder ? holder->getParent() : nullptr;
    if (pad && pad->getParent()) {
        // The pad goes once this handler is done with its button.
        KZEntityPtr keep = pad->removeFromParent();
        resume(true);
    } else {
        KZLOG_ERROR("%s: the close-shop pad's button is not inside its pad", kWho);
    }
}

void COPlayStage::onCloseShopClicked(KZEntity*) {
    // No new customer comes while a running combo drains before the rating.
    d->departmentClosed = true;
    endDay();
}

void COPlayStage::openShop() {
    for (auto& slot : d->customerBalloons) {
        if (COCustomerBalloon* balloon = getComponentOf<COCustomerBalloon>(slot.second)) {
            balloon->eventCustomerLeft.applyChanges();
            if (balloon->eventCustomerLeft.listenerCount() == 0) {
                balloon->eventCustomerLeft.connect(this, &COPlayStage::checkDayEnd);
            }
        }
    }
    for (auto& slot : d->customerBalloons) {
        COCustomerBalloon* balloon = getComponentOf<COCustomerBalloon>(slot.second);
        if (balloon && !balloon->hasCustomer() && !d->tutorialPending) {
            balloon->callNextCustomer();
        }
    }
    checkDayEnd();
}

void COPlayStage::playTargetEffect(const std::string& effect, float x, float y) {
    KZEntity* holder = owner()->appendNewChild("");
    holder->addComponent<CO2DNode>()->setPos(x, y);
    KZEntity* emitterEntity = holder->appendNewChild("KZParticleEmitter");
    COParticleEmitter* emitter =
        requireComponent<COParticleEmitter>(emitterEntity, "KZParticleEmitter", kWho);
    if (!emitter) {
        KZEntityPtr keep = holder->removeFromParent();
        return;
    }
    emitter->setEmitter(effect);
    emitter->eventFinished.connect(this, &COPlayStage::removeEffectHolder);
    emitter->start();
}

void COPlayStage::removeEffectHolder(KZEntity* emitterEntity) {
    if (KZEntity* holder = emitterEntity->getParent()) {
        KZEntityPtr keep = holder->removeFromParent();
    }
}

// ---- end of the day

void COPlayStage::checkDayEnd() {
    int present = 0;
    for (auto& slot : d->customerBalloons) {
        if (slot.second && balloonHasCustomer(slot.second)) {
            ++present;
        }
    }
    if (present == 0 && d->departmentClosed) {
        endDay();
    }
}

void COPlayStage::endDay() {
    COComboCounter* combo = getComponentOf<COComboCounter>(d->comboCounter);
    if (combo && combo->getNumCombo() >= 2) {
        combo->setFastDrainMultiplier(33.0f);
        d->awaitingComboEnd = true;
        return;
    }
    rateDay();
}

void COPlayStage::decodeSummaryAhead() {
    if (d->summaryAhead) {
        return;
    }
    d->summaryAhead = true;
    // Takings only grow: past the goal the day passes; below it, it may still.
    std::vector<std::string> types;
    if (d->takings < d->goal) {
        types.push_back("summaryScreenFail");
    }
    const bool early = MRK3Save::getMall() == 1 && MRK3Save::getNumPlay(0) < 4;
    types.push_back(early ? "summaryScreenNoItem" : "summaryScreen");
    PLImage::decodeAhead(pictureFilesOfTypes(types));
}

void COPlayStage::rateDay() {
    if (d->summary) {
        return;
    }
    int rating = 0;
    if (d->takings >= d->master) {
        rating = 3;
    } else if (d->takings >= d->expert) {
        rating = 2;
    } else if (d->takings >= d->goal) {
        rating = 1;
    }
    if (COTimer* clock = d->dayTimer.get()) {
        clock->stop();
    }
    // The rated day is over behind its summary: customers still on the floor are neither served
    // nor pay, and nobody new comes. The pause holds until the stage goes or the day restarts.
    d->departmentClosed = true;
    // The pause below freezes the floor behind the summary for good: goods still flying to a
    // balloon (served as the shop closed or as their customer left) would hang there in mid-air.
    for (auto& slot : d->customerBalloons) {
        if (COCustomerBalloon* balloon = getComponentOf<COCustomerBalloon>(slot.second)) {
            balloon->dropFlights();
        }
    }
    pause(true);
    // The box's own item still dragged is let go on nothing (the day is paused) before the day
    // is recorded, as a drop on the floor: the hint its drag took goes back and the hand set
    // aside returns. The release that would have done it comes under the summary, or never.
    if (COItemStation* boxes = getComponentOf<COItemStation>(d->magicalBoxStation)) {
        boxes->letGoOfBox();
    }
    // A box still in the hand was never given: its hint goes back before the day is recorded,
    // as a box put back does.
    for (std::vector<KZEntity*>* list : {&d->carriedItems, &d->draggedItems}) {
        const std::vector<KZEntity*> held = *list;
        for (KZEntity* item : held) {
            if (stationhelp::kindOf(item) == ITEM_MAGICAL_BOX) {
                putDownItem(item, false);
            }
        }
    }
    if (rating > 0) {
        if (!d->assemblyIntroName.empty()) {
            MRK3Save::setAssemblyShown(d->stageName, d->assemblyIntroName, true);
        } else if (!d->addOnIntroName.empty()) {
            MRK3Save::setAddOnShown(d->stageName, d->addOnIntroName, true);
        }
        for (std::size_t i = 0; i < d->stationIntrosStarted && i < d->stationIntros.size(); ++i) {
            MRK3Save::setStationIntroShown(d->stationIntros[i], true);
        }
        const bool early = MRK3Save::getMall() == 1 && MRK3Save::getNumPlay(0) < 4;
        d->summary = openScreen(early ? "summaryScreenNoItem" : "summaryScreen", nullptr);
        MRK3Save::nextMusicVariant();
    } else {
        d->summary = openScreen("summaryScreenFail", nullptr);
    }
    if (!d->summary) {
        // Without its summary the day can be neither recorded nor left (the player is told):
        // the map, or the menu, takes over.
        if (screenChanges().enterWorldMap() || openMainMenu()) {
            const KZEntityPtr self = owner()->removeFromParent();
        }
        return;
    }
    // A passed day is the player's from its summary on, which saves it; a failed one never is.
    if (rating > 0) {
        releaseUserFile();
    }
    const float satisfaction =
        d->satisfactionCount ? d->satisfactionSum / static_cast<float>(d->satisfactionCount) : 0.0f;
    m_lastRating = rating;
    m_lastSatisfaction = satisfaction;
    COComboCounter* combo = getComponentOf<COComboCounter>(d->comboCounter);
    if (!screenChanges().setSummaryResults(d->summary, d->takings, d->stageName, rating,
                                           satisfaction, d->goal,
                                           combo ? combo->getBestCombo() : 0)) {
        KZLOG_ERROR("%s has no COSummary", d->summary->entityTypeName().c_str());
    }
}

// ---- slides and serve order

namespace {
KZAnimationPtr makeSlide(float rest) {
    CO2DNode* rootNode = KZEntitySystem::instance()->getRoot()->getComponent<CO2DNode>();
    const float width = rootNode ? rootNode->getWidth() : 1280.0f;
    const float half = width * 0.5f;
    KZAnimationPtr slide = new KZAnimation();
    const int nodeClass = CO2DNode::classId();
    KZAnimation::addKey(nodeClass, "pos.x", slide.get(), 0.0f, -half, 0);
    KZAnimation::addKey(nodeClass, "pos.x", slide.get(), 1.0f, half, 0);
    KZAnimation::addKey(nodeClass, "pos.x", slide.get(), 1.0f + rest, half, 0);
    KZAnimation::addKey(nodeClass, "pos.x", slide.get(), 2.0f + rest, half + width, 0);
    return slide;
}
} // namespace

KZAnimationPtr makeAnnouncementSlide() {
    return makeSlide(2.0f);
}

KZAnimationPtr makeShortAnnouncementSlide() {
    return makeSlide(1.0f);
}

bool serveOrderBefore(const ServeOrderKey& a, const ServeOrderKey& b) {
    const bool richA = a.speciality == "richMan";
    const bool richB = b.speciality == "richMan";
    if (richA != richB) {
        return richA;
    }
    return a.arrivalFrame < b.arrivalFrame;
}

bool compareServeOrder(KZEntity* a, KZEntity* b) {
    COCustomerBalloon* first = a ? a->getComponent<COCustomerBalloon>() : nullptr;
    COCustomerBalloon* second = b ? b->getComponent<COCustomerBalloon>() : nullptr;
    if (!first || !second) {
        return false;
    }
    return serveOrderBefore({first->priv()->speciality, first->priv()->arrivalFrame},
                            {second->priv()->speciality, second->priv()->arrivalFrame});
}
