#include "map/COMap.h"

#include "base/COPadKeys.h"
#include "base/FrontEnd.h"
#include "base/MRK3Save.h"
#include "base/ScreenChanges.h"
#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "entity/KZEntitySystem.h"
#include "files/PLProfileSystem.h"
#include "map/COMapPrivate.h"
#include "platform/KZMusic.h"
#include "platform/PLImage.h"
#include "play/COPlayStage.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COAnimate.h"
#include "scene/COMouse.h"
#include "scene/KZAnimation.h"
#include "scene/KZCOInputSystem.h"
#include "tutorial/COTutorial.h"
#include "ui/CO2DButton.h"
#include "ui/COTimer.h"

#include <utility>

KZEntity* currentMapEntity = nullptr;

namespace {

constexpr int kEscapeKey = 128;

// The play counts a rule reads: the map's own reader, or a look ahead's quiet one.
using PlayCount = int (*)(int mall);

// The rules that choose a map tutorial, first match wins. A day's tutorial is due from the
// mall's count it waits for on, not at that count only: however the days were left, the map
// shows each once. The first mall's come on its own map, whose buttons they point at.
struct TutorialRule {
    int number;
    bool (*due)(const std::string& trigger, PlayCount plays);
};

bool notDone(int number) {
    return !MRK3Save::isMapTutorialDone(number);
}

bool firstMallReached(PlayCount plays, int count) {
    return MRK3Save::getMall() == 1 && plays(1) >= count;
}

const TutorialRule kTutorialRules[] = {
    {1,
     [](const std::string&, PlayCount plays) { return firstMallReached(plays, 2) && notDone(1); }},
    {8,
     [](const std::string&, PlayCount plays) { return firstMallReached(plays, 2) && notDone(8); }},
    {7,
     [](const std::string&, PlayCount plays) {
         return firstMallReached(plays, 3) && notDone(7) &&
                !MRK3Save::isDepartmentOpen("Rio_Sport");
     }},
    {3,
     [](const std::string& trigger, PlayCount) { return trigger == "mapTutorial3" && notDone(3); }},
    {2,
     [](const std::string&, PlayCount plays) { return firstMallReached(plays, 7) && notDone(2); }},
    {9, [](const std::string&,
           PlayCount plays) { return MRK3Save::getMall() == 2 && plays(2) >= 1 && notDone(9); }},
    {4,
     [](const std::string& trigger, PlayCount) { return trigger == "mapTutorial4" && notDone(4); }},
    {6,
     [](const std::string& trigger, PlayCount) { return trigger == "mapTutorial6" && notDone(6); }},
};

std::string firstDueTutorial(const std::string& trigger, PlayCount plays) {
    for (const TutorialRule& rule : kTutorialRules) {
        if (rule.due(trigger, plays)) {
            return formatString("mapTutorial%d", rule.number);
        }
    }
    return std::string();
}

} // namespace

void COMap::registerClass() {
    declareComponentClass<COMap, KZComponent>("COMap");
}

COMap::COMap(KZEntity* owner) : KZComponent(owner), d(new COMapPrivate()) {
    owner->eventKeyPathSet.connect(this, &COMap::onKeyedChildAdded);
    owner->eventUpdate.connect(this, &COMap::onUpdate);
    // The global pointer and the fade layer wait until the stage is placed: a map made only to
    // read the type's defaults must not take the global or grow a child.
    owner->parentNotifier.connect(this, &COMap::onAttached);
}

COMap::~COMap() {
    // What was decoded for the map and it did not show, or by the map for a click that did
    // not come; a day or minigame it opened drops the rest itself.
    if (d->built && !d->dayOpened && !d->minigameOpened) {
        PLImage::forgetDecodedAhead();
    }
    if (d->floorsAhead && !d->dayOpened) {
        if (KZMusic* music = KZMusic::existingInstance()) {
            music->dropPrepared();
        }
        COPlayStage::releaseFurnitureFonts();
    }
    if (currentMapEntity == owner()) {
        currentMapEntity = nullptr;
        currentMapEvents = nullptr;
    }
    if (d->zoomOutView) {
        // The view lives under the root and would outlive the map.
        KZEntity* view = d->zoomOutView;
        d->zoomOutView = nullptr;
        view->removeFromParent();
    }
    delete d;
}

void COMap::onAttached(KZEntity*, KZEntity* parent) {
    if (!parent || d->attached) {
        return;
    }
    d->attached = true;
    currentMapEntity = owner();
    currentMapEvents = this;
    // Behind the stage's buttons and above its own picture: the old background fades out over
    // the new one during a purchase.
    d->fadeLayer = owner()->prependNewChild("");
    d->fadeLayer->addComponent<CO2DNode>();
    d->fadeLayer->addComponent<CO2DAnim>();
    COAnimate* fade = d->fadeLayer->addComponent<COAnimate>();
    fade->eventFinished.connect(this, &COMap::finishBuyDepartment);
    KZCOInputSystem::instance()->eventKeyUp.connect(this, &COMap::onKeyUp);
}

void COMap::onKeyUp(KZEntity*, int key) {
    // Over a pad, Escape is the pad's.
    if (key == kEscapeKey && !COPadKeys::padTakes(key)) {
        closeWorldView(nullptr);
    }
}

// ---- keyed children

void COMap::onKeyedChildAdded(KZEntity* stage, KZEntity* child, const std::string& path) {
    auto button = [&]() { return requireComponent<CO2DButton>(child, path, kWho); };
    auto mouse = [&]() { return requireComponent<COMouse>(child, path, kWho); };
    if (path == "thumbBuildMall") {
        d->buildMallThumb = child;
    } else if (path == "zoomButton") {
        d->zoomButton = child;
        if (CO2DButton* b = button()) {
            b->eventClick.connect(this, &COMap::openWorldView);
        }
        d->buttonStates[child] = true;
    } else if (path == "mainMenuButton") {
        d->mainMenuButton = child;
        if (CO2DButton* b = button()) {
            b->eventClick.connect(this, &COMap::onMainMenu);
        }
        d->buttonStates[child] = true;
    } else if (path == "bonusTaskButtonText") {
        d->bonusTaskText = child;
        COAnimate* animate = child->getComponent<COAnimate>();
        if (!animate) {
            animate = child->addComponent<COAnimate>();
        }
        animate->eventFinished.connect(this, &COMap::onAirshipCaptionAnimated);
        // The caption's first cycle: each cycle's end starts the next.
        onAirshipCaptionAnimated(child);
    } else if (path == "bonusTaskButton") {
        d->bonusTaskButton = child;
        if (CO2DButton* b = button()) {
            b->eventClick.connect(this, &COMap::openMinigamePad);
        }
        if (COMouse* m = mouse()) {
            m->eventMouseIn.connect(this, &COMap::showHintCount);
            m->eventMouseOut.connect(this, &COMap::hideHintCount);
        }
        // Its first own child: a button's first child may be the holder of its text.
        mapui::setVisible(mapui::firstOwnChild(child), false);
        // The airship bobs up and down for good.
        if (auto* node = child->getComponent<CO2DNode>()) {
            COAnimate* animate = child->getComponent<COAnimate>();
            if (!animate) {
                animate = child->addComponent<COAnimate>();
            }
            const float y = node->getPos().y;
            KZAnimationPtr bob(new KZAnimation());
            const int nodeClass = CO2DNode::classId();
            KZAnimation::addKey(nodeClass, "pos.y", bob.get(), 0.0f, y, 0);
            KZAnimation::addKey(nodeClass, "pos.y", bob.get(), 6.0f, y - 50.0f, 0);
            KZAnimation::addKey(nodeClass, "pos.y", bob.get(), 12.0f, y, 0);
            animate->play(bob);
            animate->setLoop(true);
        }
        d->buttonStates[child] = true;
    } else if (path == "buyMall") {
        d->buyMallButton = child;
        if (CO2DButton* b = button()) {
            b->eventClick.connect(this, &COMap::openNextMallPad);
        }
        if (COMouse* m = mouse()) {
            m->eventMouseIn.connect(this, &COMap::showNextMallInfo);
            m->eventMouseOut.connect(this, &COMap::hideNextMallInfo);
        }
        setUpNextMallButton(child);
        d->buttonStates[child] = true;
    } else if (path == "yourStarsDigit") {
        d->starsText = child;
    } else if (path == "detailPad") {
        d->detailPad = child;
    } else if (path == "bonusTaskPad") {
        d->bonusTaskPad = child;
    } else if (path == "buyDeptParticle") {
        d->buyDeptParticle = child;
    } else if (path == "clouds") {
        startClouds(child);
    }
    (void)stage;
}

// ---- every frame

void COMap::onUpdate(KZEntity*, float dt) {
    // The pictures ahead wait for the frame after the map's own: they would slow its build.
    const bool builtBefore = d->built;
    if (!d->built) {
        build();
    } else if (d->tutorialEnded) {
        endMapTutorial();
    }
    if (builtBefore && !d->floorsAhead) {
        decodeFloorsAhead();
    }
    if (d->fireworksOn) {
        d->fireworkTimer += dt;
        if (d->fireworkTimer > 1.0f) {
            d->fireworkTimer -= 1.0f;
            launchFirework();
        }
    }
}

void COMap::build() {
    KZEntity* root = KZEntitySystem::instance()->getRoot();
    d->zoomOutView = root->appendNewChild("mapZoomOut");
    d->zoomOutView->eventRemovedFromParent.connect(this, &COMap::onZoomOutViewRemoved);
    d->fireworkContainer = d->zoomOutView->getByKey("fireworkContainer");
    if (CO2DButton* back =
            requireComponent<CO2DButton>(d->need(d->zoomOutView, "back"), "back", kWho)) {
        back->eventClick.connect(this, &COMap::closeWorldView);
    }
    if (!d->fireworkContainer && d->missingReported.insert("fireworkContainer").second) {
        KZLOG_ERROR("%s: \"mapZoomOut\" has no \"fireworkContainer\"; no fireworks", kWho);
    }
    refreshMap();
    checkMapTutorial("");
    if (d->tutorialEntity) {
        d->tutorialEntity->changeZOrder(1000, false);
    }
    d->built = true;
    // Its texts hold the fonts held for its opening now.
    releaseFontsHeldAhead();
    globalPause = false;
    eventGlobalPauseChanged.raise();
    if (MRK3Save::getReachedMall() > d->lastMall && !MRK3Save::isEndGameAnimShown()) {
        d->endGamePending = true;
        openWorldView(nullptr);
    }
}

void COMap::onZoomOutViewRemoved(KZEntity*, KZEntity*) {
    d->zoomOutView = nullptr;
    d->fireworkContainer = nullptr;
}

// ---- map tutorials

std::string COMap::dueTutorial(const std::string& trigger) {
    return firstDueTutorial(trigger, [](int mall) { return MRK3Save::getNumPlay(mall); });
}

std::string COMap::dueTutorialAhead() {
    return firstDueTutorial("", [](int mall) { return MRK3Save::peekNumPlay(mall); });
}

void COMap::checkMapTutorial(std::string trigger) {
    KZLOG_DEBUG("Check Tutorial");
    if (!d->tutorialEntity) {
        if (std::string due = dueTutorial(trigger); !due.empty()) {
            d->tutorialName = std::move(due);
        }
        if (!d->tutorialName.empty()) {
            d->tutorialEntity = owner()->appendNewChild("tutorial");
            d->tutorialEnded = false;
            KZLOG_DEBUG("Have Tutorial");
            COTutorial* tutorial = d->tutorialEntity->getComponent<COTutorial>();
            if (tutorial) {
                // Connected first: a script that cannot be read ends inside start.
                tutorial->eventFinished.connect(this, &COMap::onMapTutorialFinished);
                // The purchase and play steps listen to the map's events themselves.
                COTutorial::start(d->tutorialName, tutorial, owner());
            } else {
                KZLOG_ERROR("%s: the \"tutorial\" type has no COTutorial; %s counts as played",
                            kWho, d->tutorialName.c_str());
                d->tutorialEnded = true;
            }
        }
    }
    KZLOG_DEBUG("Tutorial Check Completed");
}

void COMap::onMapTutorialFinished(KZEntity*) {
    // Dealt with on the next frame: the tutorial is still inside its own call here.
    d->tutorialEnded = true;
}

void COMap::endMapTutorial() {
    d->tutorialEnded = false;
    d->tutorialKept = false;
    MRK3Save::setFlag(d->tutorialName, true);
    PLProfileSystem::instance()->save();
    if (d->tutorialEntity) {
        KZEntity* tutorial = d->tutorialEntity;
        d->tutorialEntity = nullptr;
        if (COTutorial* component = tutorial->getComponent<COTutorial>()) {
            component->liftRestrictions();
        }
        tutorial->removeFromParent();
    }
    d->tutorialName.clear();
    checkMapTutorial("");
}

void COMap::keepAnsweredTutorial() {
    COTutorial* tutorial =
        d->tutorialEntity ? d->tutorialEntity->getComponent<COTutorial>() : nullptr;
    if (d->tutorialKept || d->tutorialName.empty() ||
        !(d->tutorialEnded || (tutorial && tutorial->isOver()))) {
        return;
    }
    d->tutorialKept = true;
    MRK3Save::setFlag(d->tutorialName, true);
    PLProfileSystem::instance()->save();
}

KZEntityPtr COMap::leaveScreen() {
    keepAnsweredTutorial();
    return owner()->removeFromParent();
}

// ---- buttons

void COMap::disableMapButtons() {
    for (auto& [entity, enabled] : d->buttonStates) {
        if (CO2DButton* button = entity->getComponent<CO2DButton>()) {
            enabled = button->enabled;
            mapui::setEnabled(entity, false);
        }
    }
}

void COMap::restoreMapButtons() {
    for (const auto& [entity, enabled] : d->buttonStates) {
        mapui::setEnabled(entity, enabled);
    }
}

void COMap::closePad(KZEntity* button) {
    closePadOfButton(button);
}

void COMap::onMainMenu(KZEntity*) {
    // Without the menu the map stays (the player is told).
    if (!openMainMenu()) {
        return;
    }
    // Held until this handler returns: the click came from the map's own child.
    KZEntityPtr self = leaveScreen();
}
