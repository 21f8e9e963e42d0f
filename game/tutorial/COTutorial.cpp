/*
 * Runs a scripted tutorial one step at a time. start picks a host entity and hangs the blocker on
 * it, loadFile reads the script, loadSteps reads and checks the step at d->stepNumber, and runStep
 * puts it on screen and wires what it waits for. succeed only sets a flag; the next update turns
 * it into nextStep, which leads back to loadSteps. finish raises eventFinished when the script
 * runs out or a step cannot be shown or completed. Lights and goal listeners belong to the
 * TutorialStep and go with it, while restrictions and the blocker's picture carry over from step
 * to step.
 */
#include "tutorial/COTutorial.h"

#include "base/Layout.h"
#include "base/MRK3Save.h"
#include "core/FastDelegate.h"
#include "core/KZLog.h"
#include "core/KZMath.h"
#include "core/KZStringUtil.h"
#include "core/KZValueTypes.h"
#include "entity/KZEntity.h"
#include "files/KZFileSystem.h"
#include "files/PLStringTable.h"
#include "items/ShopFloor.h"
#include "play/COCustomerBalloon.h"
#include "play/COPlayStage.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COMouse.h"
#include "scene/COAnimate.h"
#include "scene/KZAnimDataMgr.h"
#include "scene/KZAnimation.h"
#include "scene/KZCOInputSystem.h"
#include "tutorial/MapTutorialEvents.h"
#include "tutorial/TutorialScript.h"
#include "ui/CO2DPLText.h"
#include "ui/COTimer.h"

#include <boost/intrusive_ptr.hpp>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <set>

namespace {

// The stage a step acts on; null, logged, when no day runs.
COPlayStage* stageFor(const char* what) {
    COPlayStage* stage = currentPlayStage();
    if (!stage) {
        KZLOG_ERROR("%s: %s: no play stage", COTutorial::kWho, what);
    }
    return stage;
}
// The two tables and TutorialStep::lights share one index: entry i is the script key, the entity
// type to create and the slot that holds the light. Keep their order the same.
const char* const kLightKeys[4] = {"light", "lightSmall", "lightBig", "light3BT"};
const char* const kLightTypes[4] = {"tutorialLight", "tutorialLightSmall", "tutorialLightBig",
                                    "tutorialLight3BT"};
// Arrows bob this far per unit of direction.
constexpr float kBob = 10.0f;

// An entity's own visible flag; false with an error line when it has no renderable.
bool setShown(KZEntity* entity, bool shown, const std::string& what) {
    // A null entity is passed over without a log line, so callers can hand in a child that may not
    // exist.
    CO2DRenderable* renderable = entity ? entity->getComponent<CO2DRenderable>() : nullptr;
    if (!renderable) {
        if (entity) {
            KZLOG_ERROR("%s: %s has no renderable", COTutorial::kWho, what.c_str());
        }
        return false;
    }
    renderable->setVisible(shown);
    return true;
}

void placeNode(KZEntity* entity, float x, float y) {
    if (CO2DNode* node = entity ? entity->getComponent<CO2DNode>() : nullptr) {
        node->setPos(x, y);
    }
}

// Takes an entity off its parent unless the parent is going anyway.
void removeEntity(KZEntity* entity) {
    KZEntity* parent = entity ? entity->getParent() : nullptr;
    if (parent && !parent->isBeingDestroyed()) {
        parent->removeChild(entity);
    }
}

std::string stageName() {
    COPlayStage* stage = currentPlayStage();
    return stage ? stage->getStageName() : std::string();
}

bool listed(const std::string& word, std::initializer_list<const char*> words) {
    for (const char* w : words) {
        if (word == w) {
            return true;
        }
    }
    return false;
}

// Success types that wait for what their goal file names.
bool needsGoalFile(const std::string& type) {
    // checkStep tries to load the file for these types and ends the tutorial if it cannot, so a
    // type listed here must have a goal file in successData.
    return listed(type,
                  {"collectItem", "waitStation", "stationNpc", "addToStation", "overAssemblyRecipe",
                   "choose3x3", "clickSendItem", "sendItem", "sendTreat", "sendTag"});
}

bool knownType(const std::string& type) {
    // A success type has to be listed here or in needsGoalFile, or checkStep ends the tutorial on
    // it. It then counts as a stage type too, unless it is a map type, "click" or "delay".
    return needsGoalFile(type) ||
           listed(type, {"click", "delay", "buyDept", "waitBuyDeptAnim", "clickPlay", "rSend",
                         "dropItem", "restock", "restockQueue", "putItemBackToStation",
                         "waitComboGauge", "chooseDyeColor", "clickRepair", "ok3x3"});
}

// Success types only the world map reports.
bool isMapType(const std::string& type) {
    return listed(type, {"buyDept", "waitBuyDeptAnim", "clickPlay"});
}

// Success types that wait for the day in the shop: everything but a click, a delay and the map's.
bool isStageType(const std::string& type) {
    return knownType(type) && !isMapType(type) && type != "click" && type != "delay";
}

// The longest a step may wait on a screen without a day's clock to bound it.
constexpr float kLongestDelayWithoutDay = 60.0f;

// The layout every screen is drawn in; a balloon outside it is never seen.
constexpr float kLayoutWidth = layout::kWidth;
constexpr float kLayoutHeight = layout::kHeight;

// The lowest step number above or at n that some key of the script names; 0 for none.
int nextNamedStep(const KZPropertySet& script, int n) {
    // Keys come in no assumed order, so the whole list is walked for the smallest match. With n =
    // 3 and keys step.2.type, step.5.text and step.4.type, found goes 0, 5, 4 and the result is 4.
    // atoi stops at the dot after the number.
    int found = 0;
    for (const std::string& key : script.getKeyOrder()) {
        if (key.compare(0, 5, "step.") != 0) {
            continue;
        }
        const int number = std::atoi(key.c_str() + 5);
        if (number >= n && (found == 0 || number < found)) {
            found = number;
        }
    }
    return found;
}

} // namespace

TutorialGoal::~TutorialGoal() {
    // A listener left connected could still report for a step that has been replaced.
    cutConnections();
}

void TutorialGoal::cutConnections() {
    for (KZEventConnectionRef& connection : connections) {
        if (connection) {
            connection->disconnect();
        }
    }
    connections.clear();
    // Kept apart from the list because onComponentRemoved clears it on its own when the timer
    // goes; by then there is nothing here to disconnect.
    if (delayConnection) {
        delayConnection->disconnect();
        delayConnection.reset();
    }
}

TutorialStep::~TutorialStep() {
    // Lights hang on the host, not under the tutorial's entity, so the step has to take them down
    // itself. A light that died with its host is already null here through onLightDestroyed, and
    // removeEntity ignores null.
    for (TutorialLight& light : lights) {
        removeEntity(light.entity);
        light.entity = nullptr;
    }
}

void COTutorial::registerClass() {
    declareComponentClass<COTutorial, KZComponent>("COTutorial");
}

COTutorial::COTutorial(KZEntity* owner) : KZComponent(owner), d(new COTutorialPrivate()) {
    owner->eventZOrderChanged.connect(this, &COTutorial::onZOrderChanged);
    owner->eventUpdate.connect(this, &COTutorial::onUpdate);
    owner->eventComponentRemoved.connect(this, &COTutorial::onComponentRemoved);
    // Input and the timer wait for the tree: a copy made for reload defaults takes neither.
    owner->parentNotifier.connect(this, &COTutorial::onAttached);
}

COTutorial::~COTutorial() {
    // A tutorial dropped in mid-script would leave its restrictions on the stage. They are lifted
    // here unless that was done before, no stage runs, or the stage still has a tutorial pending.
    COPlayStage* stage = currentPlayStage();
    if (!d->lifted && stage && !stage->isTutorialPending()) {
        liftRestrictions();
    }
    d->step.reset();
    // The blocker may outlive this component for a moment; its test must not call back here.
    if (COMouse* mouse = d->blocker ? d->blocker->getComponent<COMouse>() : nullptr) {
        mouse->setSubtreeHitTest(COMouseHitTestDelegate::Delegate());
    }
    removeEntity(d->blocker);
    d->blocker = nullptr;
}

void COTutorial::onAttached(KZEntity*, KZEntity* parent) {
    // The notifier also fires with a null parent, and it can fire again on a later move. The flag
    // keeps the input events from being connected twice, which would handle each click twice.
    if (!parent || d->attached) {
        return;
    }
    d->attached = true;
    KZCOInputSystem* input = KZCOInputSystem::instance();
    input->eventLeftMouseUp.connect(this, &COTutorial::onMouseUp);
    input->eventKeyUp.connect(this, &COTutorial::onKeyUp);
    if (!owner()->getComponent<COTimer>()) {
        owner()->addComponent<COTimer>();
    }
    // onComponentRemoved compares against this id and does nothing while it is 0.
    d->timerClassId = COTimer::classId();
}

int COTutorial::stepNumber() const {
    return d->stepNumber;
}
// Tells the end one update early. If step 4 has just succeeded, step 5 is "timedOnly" in untimed
// mode and there is no step 6, the answer is already true although finish has not run. While the
// current step still waits, the answer is false.
bool COTutorial::isOver() const {
    if (d->finished) {
        return true;
    }
    if (!d->success) {
        return false;
    }
    // The steps the next update would read, skipping those of the other mode as it does.
    for (int n = d->stepNumber + 1; d->script.hasf("step.%d.type", n); ++n) {
        const std::string type = d->script.getStringf("step.%d.type", n);
        if (!(type == "timedOnly" && MRK3Save::isUntimedMode()) &&
            !(type == "untimedOnly" && MRK3Save::isTimedMode())) {
            return false;
        }
    }
    return true;
}
KZEntity* COTutorial::balloon() const {
    return d->balloon;
}
KZEntity* COTutorial::blocker() const {
    return d->blocker;
}
// The reference is good only until newStep replaces the step, so don't keep it across an update.
const TutorialStep& COTutorial::step() const {
    return *d->step;
}
const std::map<std::string, bool>& COTutorial::restrictions() const {
    return d->restrictions;
}

// Can run straight through to finish, for example when the script is unreadable or its first step
// is bad. Connect to eventFinished before calling this, and expect that the handler may have
// released the tutorial by the time it returns.
void COTutorial::start(const std::string& name, COTutorial* tutorial, KZEntity* parent) {
    if (!tutorial) {
        KZLOG_ERROR("%s: start of %s without a tutorial", kWho, name.c_str());
        return;
    }
    COTutorialPrivate* d = tutorial->d.get();
    d->name = name;
    d->finished = false;
    // True when a screen passed itself as parent, false when the tutorial falls back on the play
    // stage. It decides whether rings open in the blocker, whether a step may have an empty
    // successType and which limit a delay gets.
    d->onScreen = parent != nullptr;
    KZEntity* host = parent;
    if (!host && g_playStageEntity) {
        host = g_playStageEntity;
        // Pickups are listened to for the whole tutorial rather than per step, which is why
        // goalProblem does not count listeners for "collectItem".
        if (COPlayStage* stage = currentPlayStage()) {
            stage->eventItemPickedUp.connect(tutorial, &COTutorial::checkCarriedItems);
        }
    }
    if (!host) {
        KZLOG_ERROR("%s: %s has no parent and no play stage to run on", kWho, name.c_str());
        tutorial->finish();
        return;
    }
    d->lightParent = host;
    d->blocker = host->appendNewChild("tutorialBlocker");
    d->blocker->eventEntityDestroyed.connect(tutorial, &COTutorial::onBlockerDestroyed);
    // Under the tutorial from the start; hosts that move the tutorial move it along.
    d->blocker->changeZOrder(tutorial->owner()->zOrder() - 1, false);
    // Only a blocker on a screen gets the custom test, since openRings opens no rings for a
    // tutorial on the play stage.
    if (COMouse* mouse = d->onScreen ? d->blocker->getComponent<COMouse>() : nullptr) {
        // It reads its own picture and the rings, which change only with the step.
        mouse->setSubtreeHitTest(
            FastDelegate<bool(KZEntity*, float, float)>(tutorial, &COTutorial::blockerHit));
    }
    tutorial->loadFile();
}

void COTutorial::loadFile() {
    d->script.clear();
    const std::string path = tutorial::scriptPath(d->name);
    // A damaged script would stop at a step it cannot finish: the tutorial makes way for play.
    if (!d->script.load(path)) {
        // Only the log line is limited to the first report; the tutorial ends on each failed load.
        if (KZFileSystem::instance()->firstDamageReport(path)) {
            KZLOG_ERROR("%s: %s cannot be read whole; the tutorial ends", kWho, path.c_str());
        }
        d->script.clear();
        finish();
        return;
    }
    loadSteps();
}

// Runs before runStep, so a step refused here has put nothing on screen. The order of the cases
// matters: the type must be known before it is sorted into map or stage, and a goal file is looked
// for only once a stage is there. On the play stage an empty type passes.
bool COTutorial::checkStep() const {
    const TutorialStep& step = *d->step;
    const std::string& type = step.successType;
    const std::string where =
        formatString("%s, step %d", tutorial::scriptPath(d->name).c_str(), d->stepNumber);
    std::string problem;
    if (type.empty()) {
        // On the map nothing else ends a tutorial: a step waiting for nothing would hold it.
        if (d->onScreen) {
            problem = "\"successType\": no value";
        }
    } else if (!knownType(type)) {
        problem = formatString("\"successType\": \"%s\" is unknown", type.c_str());
    } else if (isMapType(type) && !currentMapEvents) {
        problem = formatString("\"successType\": \"%s\" waits for the world map, which is not "
                               "on screen",
                               type.c_str());
    } else if (isStageType(type) && !currentPlayStage()) {
        problem = formatString("\"successType\": \"%s\" waits for a day in the shop, which is "
                               "not on screen",
                               type.c_str());
    } else if (type == "delay") {
        problem = delayProblem();
    } else if (needsGoalFile(type)) {
        KZPropertySet goal;
        // The loaded set is thrown away; this only proves that a file can be read under the plain
        // or the stage's name before the step is shown.
        if (!tutorial::loadWithStageFallback(step.successData, stageName(), goal)) {
            problem = formatString("\"successData\": no goal file \"%s\" can be read",
                                   step.successData.c_str());
        }
    } else if (type == "putItemBackToStation" && step.successData != "hint") {
        problem = formatString("\"successData\": \"%s\" is unknown", step.successData.c_str());
    }
    if (problem.empty()) {
        return true;
    }
    KZLOG_ERROR("%s: %s, %s; the tutorial ends", kWho, where.c_str(), problem.c_str());
    return false;
}

std::string COTutorial::delayProblem() const {
    const std::string& data = d->step->successData;
    const float seconds = tutorial::readFloat(data);
    // The finite test has to come first: comparisons with NaN are false, so a value that is no
    // number would slip through each limit below.
    if (!std::isfinite(seconds) || seconds < 0.0f) {
        return formatString("\"successData\": \"%s\" is no delay in seconds", data.c_str());
    }
    // The day's clock stands still while a play-stage tutorial runs: a delay past the day's
    // length would keep the shop shut as long. A screen without a day (the map, the upgrade
    // screen, an untimed day) would be held as long by the blocker.
    const COPlayStage* stage = d->onScreen ? nullptr : currentPlayStage();
    // 0 stands for no day to measure against, and then the fixed limit applies. With a day of 120,
    // a delay of 75 passes and 130 is refused; with 0, a delay of 60 passes and 75 is refused.
    const float day = stage ? stage->dayLength() : 0.0f;
    if (day > 0.0f && seconds > day) {
        return formatString("\"successData\": a delay of %g s outlasts the day of %g s",
                            static_cast<double>(seconds), static_cast<double>(day));
    }
    if (day <= 0.0f && seconds > kLongestDelayWithoutDay) {
        return formatString("\"successData\": a delay of %g s is longer than %g s",
                            static_cast<double>(seconds),
                            static_cast<double>(kLongestDelayWithoutDay));
    }
    return std::string();
}

// Needs showBalloon to have run, because it measures the balloon that was created.
std::string COTutorial::balloonProblem() const {
    const TutorialStep& step = *d->step;
    if (!d->balloon) {
        return formatString("\"size\": no balloon \"%sTutorialBalloon\" to show",
                            step.size.c_str());
    }
    const CO2DNode* box = d->balloon->getComponent<CO2DNode>();
    const float width = box ? box->getWidth() : 0.0f;
    const float height = box ? box->getHeight() : 0.0f;
    // One visible edge is enough. A balloon 200 wide at x = -150 reaches to 50 and passes; at x =
    // -250 it ends at -50 and is refused. Without a node the size counts as 0 and only the corner
    // is tested.
    if (!std::isfinite(step.x) || !std::isfinite(step.y) || step.x >= kLayoutWidth ||
        step.y >= kLayoutHeight || step.x + width < 0.0f || step.y + height < 0.0f) {
        return formatString("\"x\" and \"y\": the balloon at %g, %g is off the screen",
                            static_cast<double>(step.x), static_cast<double>(step.y));
    }
    return std::string();
}

// Compares the listeners that were connected with the number the goal calls for, so it is
// meaningful only after fillGoal and wireSuccess.
std::string COTutorial::goalProblem() const {
    const TutorialStep& step = *d->step;
    const TutorialGoal& goal = step.goal;
    const std::string& type = step.successType;
    const size_t wired = goal.connections.size();
    // How many listeners the goal needs; each missing one is a report that never comes.
    size_t needed = 0;
    if (listed(type, {"clickSendItem", "sendItem", "sendTreat", "sendTag"})) {
        needed = goal.slotMarks.size();
    } else if (type == "waitStation" || type == "addToStation") {
        // A station named twice needs one listener: the list a, a, b gives 2, not 3.
        needed = std::set<std::string>(goal.stations.begin(), goal.stations.end()).size();
    } else if (type == "stationNpc") {
        needed = goal.staffRequired.size();
    } else if (type == "overAssemblyRecipe") {
        needed = goal.recipeSlots.size();
    } else if (type == "collectItem") {
        if (goal.requests.empty()) {
            return "the goal names no goods to collect";
        }
        return std::string();
    } else if (type == "delay") {
        return goal.delayConnection ? std::string() : "no timer runs the delay";
    } else if (type == "click" || type.empty()) {
        // Clicks arrive through the mouse event connected in onAttached, and an empty type waits
        // for nothing, so neither has a listener to count.
        return std::string();
    } else {
        needed = 1;
    }
    // Has to be tested before the count below: with needed at 0, wired < needed can't be true and
    // an empty goal would pass.
    if (needed == 0) {
        return formatString("the goal \"%s\" names nothing to wait for", step.successData.c_str());
    }
    if (wired < needed) {
        return formatString("\"%s\" has nothing on screen to report it", type.c_str());
    }
    // For this type a connected listener is not enough: both indices must be 0 or more.
    if (type == "choose3x3" && (goal.upper < 0 || goal.lower < 0)) {
        return formatString("the goal \"%s\" has no upper and lower choice",
                            step.successData.c_str());
    }
    return std::string();
}

void COTutorial::loadSteps() {
    KZPropertySet& script = d->script;
    // Skipped steps advance in this loop, so several in a row go in one call.
    for (;;) {
        const int n = d->stepNumber;
        // The first number without a "type" ends the script, even if higher steps exist. With
        // steps 1, 2 and 4, n = 3 finds step 4 and logs the gap. After a complete script nothing
        // later is found and the end is silent.
        if (!script.hasf("step.%d.type", n)) {
            // The script is started again by every restart and every host: its damage is told
            // at the first start, until the file changes.
            const std::string path = tutorial::scriptPath(d->name);
            const int later = nextNamedStep(script, n);
            if ((later || n == 1) && KZFileSystem::instance()->firstDamageReport(path)) {
                if (later) {
                    KZLOG_ERROR("%s: %s, step %d: no \"type\", so step %d and those after it "
                                "are never shown; the tutorial ends",
                                kWho, path.c_str(), n, later);
                } else {
                    KZLOG_ERROR("%s: %s has no steps; the tutorial ends", kWho, path.c_str());
                }
            }
            // newStep has not been called on this path, so d->step still holds the last step for
            // step(), setBalloonShown and cancelPendingClick to read.
            finish();
            return;
        }
        // Comes before the type is read, so the previous step's lights and listeners go even when
        // the new step is then skipped for the play mode.
        newStep();
        TutorialStep& step = *d->step;
        step.type = script.getStringf("step.%d.type", n);
        if ((step.type == "timedOnly" && MRK3Save::isUntimedMode()) ||
            (step.type == "untimedOnly" && MRK3Save::isTimedMode())) {
            ++d->stepNumber;
            continue;
        }
        break;
    }
    const int n = d->stepNumber;
    TutorialStep& step = *d->step;
    auto key = [n](const char* word) { return formatString("step.%d.%s", n, word); };
    // Without a "block" key the picture of an earlier step stays in force.
    if (script.has(key("block"))) {
        d->blockerPicture = script.getString(key("block"));
    }
    if (step.type == "break") {
        KZLOG_DEBUG("%s: break at step %d of %s", kWho, n, d->name.c_str());
    }
    step.size = script.getStringOr(key("size"), "");
    step.text = script.getStringOr(key("text"), "");
    step.successType = script.getStringOr(key("successType"), "");
    step.x = script.getFloatOr(key("x"), 0.0f);
    step.y = script.getFloatOr(key("y"), 0.0f);
    if (script.has(key("restrict"))) {
        step.restrictions = tutorial::barList(script.getString(key("restrict")));
    }
    if (script.has(key("genCustomer"))) {
        step.customers = tutorial::barList(script.getString(key("genCustomer")));
    }
    step.button = script.getBoolOr(key("button"), false);
    step.balloonHide = script.getBoolOr(key("balloonHide"), false);
    step.successData = script.getStringOr(key("successData"), "");
    step.comboConst = script.getFloatOr(key("comboConst"), 0.0f);
    step.picName = script.getStringOr(key("picName"), "");
    step.picX = script.getFloatOr(key("picX"), 0.0f);
    step.picY = script.getFloatOr(key("picY"), 0.0f);
    for (int i = 0; i < 4; ++i) {
        const std::string lightKey = key(kLightKeys[i]);
        if (script.has(lightKey)) {
            TutorialLight& light = step.lights[i];
            // shown is what position reports for the text, so placeLights passes over an entry
            // that position turns down.
            light.shown =
                tutorial::position(script.getString(lightKey), lightKey, light.x, light.y);
        }
    }
    step.arrows.clear();
    if (script.has(key("arrow"))) {
        step.arrows = tutorial::arrowList(script.getString(key("arrow")), key("arrow"));
    }
    step.heartDrops.clear();
    if (script.has(key("decreaseHeart"))) {
        step.heartDrops =
            tutorial::heartList(script.getString(key("decreaseHeart")), key("decreaseHeart"));
    }
    if (!checkStep()) {
        // The handler of eventFinished may release this object, so nothing may follow except the
        // return.
        finish();
        return;
    }
    runStep();
}

void COTutorial::newStep() {
    // Rings are measured from the old step's lights and must go before those lights do.
    closeRings();
    d->step.reset(new TutorialStep());
}

// Takes down the old balloon and shows the new step. The order counts: the goal is filled before
// its listeners are wired, and both come before the checks at the end.
void COTutorial::runStep() {
    TutorialStep& step = *d->step;
    if (d->balloon) {
        removeEntity(d->balloon);
        d->balloon = nullptr;
    }
    if (d->blocker) {
        if (CO2DAnim* anim = d->blocker->getComponent<CO2DAnim>()) {
            anim->setResourceName(d->blockerPicture);
        }
        KZLOG_DEBUG("%s: blocker shows \"%s\"", kWho, d->blockerPicture.c_str());
    }
    showBalloon();
    placeLights();
    COPlayStage* stage = currentPlayStage();
    if (stage) {
        for (const TutorialHeartDrop& drop : step.heartDrops) {
            KZEntity* customer = stage->customerBalloon(drop.slot);
            COCustomerBalloon* balloon =
                customer ? customer->getComponent<COCustomerBalloon>() : nullptr;
            if (!balloon) {
                KZLOG_ERROR("%s: no customer in slot %d to take hearts from", kWho, drop.slot);
                continue;
            }
            // The script gives hearts to take away, so the sign is turned: an entry of 2 adds -2.
            balloon->addHearts(customer, -drop.hearts);
        }
    }
    for (const std::string& entry : step.restrictions) {
        // A leading '!' turns a restriction off: "rclick" stores true under "rclick", and
        // "!rclick" stores false under the same name. The map keeps each name the script has used,
        // which is what liftRestrictions walks later.
        const bool off = !entry.empty() && entry[0] == '!';
        const std::string name = off ? entry.substr(1) : entry;
        d->restrictions[name] = !off;
        applyRestriction(name, !off);
    }
    if (stage) {
        bringCustomers();
    }
    // Set anew by each step, so the lock ends as soon as a step waits for something other than
    // "collectItem".
    tutorialLockDropServe = step.successType == "collectItem";
    if (!step.successData.empty()) {
        fillGoal();
    }
    // Called even when successData is empty, since types such as "click" need no data.
    wireSuccess();
    // The default of 0 means the step leaves the combo setting alone.
    if (step.comboConst > 0.001f) {
        if (COPlayStage* stage = stageFor("comboConst")) {
            stage->setComboConst(step.comboConst);
        }
    }
    // A step the player cannot see or finish would hold its host (the day's clock, the map)
    // for good: the tutorial makes way.
    std::string problem = balloonProblem();
    // The balloon's problem is told first, and the goal is looked at only when the balloon is
    // fine.
    if (problem.empty()) {
        problem = goalProblem();
    }
    if (!problem.empty()) {
        KZLOG_ERROR("%s: %s, step %d, %s; the tutorial ends", kWho,
                    tutorial::scriptPath(d->name).c_str(), d->stepNumber, problem.c_str());
        finish();
    }
}

void COTutorial::showBalloon() {
    TutorialStep& step = *d->step;
    // A size of "big" asks for the entity type "bigTutorialBalloon".
    const std::string typeName = step.size + "TutorialBalloon";
    KZEntity* balloon = owner()->appendNewChild(typeName);
    // An entity without a node is taken as an unknown type. d->balloon then stays null, and
    // balloonProblem ends the tutorial on that.
    if (!balloon->getComponent<CO2DNode>()) {
        KZLOG_ERROR("%s: no balloon type \"%s\"", kWho, typeName.c_str());
        owner()->removeChild(balloon);
        return;
    }
    d->balloon = balloon;
    // A place that is no number stays at the parent's corner (the step then ends).
    if (std::isfinite(step.x) && std::isfinite(step.y)) {
        placeNode(balloon, step.x, step.y);
    }
    // All parts start hidden, and the code below shows just those the step names. The parts of a
    // new balloon type therefore don't need to be hidden in its own data.
    for (int i = 0; i < balloon->getNumChildren(); ++i) {
        KZEntity* child = balloon->getChildAt(i);
        setShown(child, false, typeName + "." + balloon->getChildKey(child));
    }
    KZEntity* text = balloon->getByKey("text");
    // Takes away the balloon's own picture. Text, picture, button and arrows that the step names
    // are still shown by the lines below.
    if (step.balloonHide) {
        if (CO2DAnim* anim = balloon->getComponent<CO2DAnim>()) {
            anim->setResourceName("");
        }
        setShown(text, false, "text");
    }
    if (!step.text.empty()) {
        showText(text);
    }
    if (!step.picName.empty()) {
        showPicture(balloon->getByKey("pic"));
    }
    if (step.button) {
        if (KZEntity* ok = balloon->getByKey("ok")) {
            setShown(ok, true, "ok");
        } else {
            KZLOG_ERROR("%s: balloon \"%s\" has no \"ok\"", kWho, typeName.c_str());
        }
    }
    for (const TutorialArrow& arrow : step.arrows) {
        showArrow(arrow);
    }
    // A step can begin while the balloon is hidden, so the new one has to take over that state.
    if (d->balloonHidden) {
        setShown(balloon, false, typeName);
    }
}

void COTutorial::showText(KZEntity* text) {
    const std::string& id = d->step->text;
    CO2DPLText* shown = text ? text->getComponent<CO2DPLText>() : nullptr;
    if (!shown) {
        KZLOG_ERROR("%s: the balloon has no \"text\" to show %s", kWho, id.c_str());
        return;
    }
    setShown(text, true, "text");
    PLStringTable* strings = PLStringTable::instance();
    const std::string stage = stageName();
    // For id "hello" on stage "cafe" this tries "hello", then "hello_cafe", then "hello.cafe"; the
    // two stage forms only while a day runs. If none is found, the text entity is visible but
    // keeps the text it had.
    if (strings->hasf("%s", id.c_str())) {
        shown->setTextST(id);
    } else if (currentPlayStage() && strings->hasf("%s_%s", id.c_str(), stage.c_str())) {
        shown->setText(strings->getStringf("%s_%s", id.c_str(), stage.c_str()));
    } else if (currentPlayStage() && strings->hasf("%s.%s", id.c_str(), stage.c_str())) {
        shown->setText(strings->getStringf("%s.%s", id.c_str(), stage.c_str()));
    } else {
        KZLOG_DEBUG("Can't find string in string table : %s", id.c_str());
    }
}

void COTutorial::showPicture(KZEntity* pic) {
    const TutorialStep& step = *d->step;
    if (!pic) {
        KZLOG_ERROR("%s: the balloon has no \"pic\" to show %s", kWho, step.picName.c_str());
        return;
    }
    KZAnimDataMgr* pictures = KZAnimDataMgr::instance();
    const std::string stage = stageName();
    if (CO2DAnim* anim = pic->getComponent<CO2DAnim>()) {
        // Tries the plain name, then the name with "_" and the stage. If neither exists, the
        // picture set by the balloon type stays.
        if (pictures->hasf("%s", step.picName.c_str())) {
            anim->setResourceName(step.picName);
        } else if (pictures->hasf("%s_%s", step.picName.c_str(), stage.c_str())) {
            anim->setResourceName(step.picName + "_" + stage);
        }
    }
    setShown(pic, true, "pic");
    placeNode(pic, step.picX, step.picY);
}

void COTutorial::showArrow(const TutorialArrow& arrow) {
    KZEntity* child = d->balloon->getByKey(arrow.key);
    CO2DNode* node = child ? child->getComponent<CO2DNode>() : nullptr;
    if (!node) {
        KZLOG_ERROR("%s: the balloon has no arrow \"%s\"", kWho, arrow.key.c_str());
        return;
    }
    setShown(child, true, arrow.key);
    // The script gives an offset from where the balloon type puts the arrow. Each step creates a
    // new balloon, so offsets don't add up.
    const float x = node->getPos().x + arrow.x;
    const float y = node->getPos().y + arrow.y;
    node->setPos(x, y);
    int dx = 0;
    int dy = 0;
    tutorial::arrowDirection(arrow.key, dx, dy);
    COAnimate* animate = child->getComponent<COAnimate>();
    if (!animate) {
        KZLOG_ERROR("%s: arrow \"%s\" cannot move", kWho, arrow.key.c_str());
        return;
    }
    KZAnimationPtr bob(new KZAnimation());
    const int nodeClass = CO2DNode::classId();
    const float times[4] = {0.0f, 0.25f, 0.75f, 1.0f};
    // For an arrow at x = 100 with dx = 1 and dy = 0, pos.x runs 100, 110, 90, 100 and pos.y stays
    // put. The first and last keys must be equal or the loop would jump.
    const float offsets[4] = {0.0f, kBob, -kBob, 0.0f};
    for (int i = 0; i < 4; ++i) {
        KZAnimation::addKey(nodeClass, "pos.x", bob.get(), times[i], x + offsets[i] * dx);
        KZAnimation::addKey(nodeClass, "pos.y", bob.get(), times[i], y + offsets[i] * dy);
    }
    animate->setLoop(true);
    animate->play(bob);
}

void COTutorial::placeLights() {
    TutorialStep& step = *d->step;
    for (int i = 0; i < 4; ++i) {
        TutorialLight& light = step.lights[i];
        if (!light.shown) {
            continue;
        }
        if (!d->lightParent) {
            KZLOG_ERROR("%s: nowhere to put %s", kWho, kLightTypes[i]);
            continue;
        }
        light.entity = d->lightParent->appendNewChild(kLightTypes[i]);
        light.entity->changeZOrder(owner()->zOrder() - 2, false);
        light.entity->eventEntityDestroyed.connect(this, &COTutorial::onLightDestroyed);
        // Lights go with the balloon: behind the day's intro pad neither shows.
        setShown(light.entity, !d->balloonHidden, kLightTypes[i]);
        placeNode(light.entity, light.x, light.y);
    }
    // Must follow the loop, because rings are measured from the lights just placed.
    openRings();
}

void COTutorial::openRings() {
    // Starting from an empty list lets this be called again whenever the lights or their
    // visibility change.
    closeRings();
    CO2DNode* veil = d->blocker ? d->blocker->getComponent<CO2DNode>() : nullptr;
    // Holes are opened only on a screen, in a step waiting for a click, with the balloon showing.
    // In other cases the blocker stays whole.
    if (!d->onScreen || d->step->successType != "click" || d->balloonHidden || !veil) {
        return;
    }
    for (const TutorialLight& light : d->step->lights) {
        CO2DNode* ring = light.entity ? light.entity->getComponent<CO2DNode>() : nullptr;
        // blockerHit divides by the radii, so a light without width or height gets no ring.
        if (!light.shown || !ring || ring->getWidth() <= 0.0f || ring->getHeight() <= 0.0f) {
            continue;
        }
        // Two opposite corners of the light are carried through screen space into the blocker's
        // own coordinates, the ones blockerHit is given. Corners at 100, 50 and 180, 110 give a
        // centre of 140, 80 and radii of 40 and 30. fabs keeps the radii positive if the light is
        // mirrored.
        const KZ2DVec lo = veil->screenToLocal(ring->localToScreen(KZ2DVec(0.0f, 0.0f)));
        const KZ2DVec hi =
            veil->screenToLocal(ring->localToScreen(KZ2DVec(ring->getWidth(), ring->getHeight())));
        d->rings.push_back({(lo.x + hi.x) / 2.0f, (lo.y + hi.y) / 2.0f,
                            std::fabs(hi.x - lo.x) / 2.0f, std::fabs(hi.y - lo.y) / 2.0f});
    }
    if (!d->rings.empty()) {
        // The blocker's hit test now gives other answers although its picture is the same, so the
        // mouse code has to be told.
        COMouse::noteChange(d->blocker);
    }
}

void COTutorial::closeRings() {
    if (d->rings.empty()) {
        return;
    }
    d->rings.clear();
    COMouse::noteChange(d->blocker);
}

// Inside a ring the blocker reports no hit, which leaves the click to what lies beneath. For a
// ring at 140, 80 with radii 40 and 30, the point 160, 95 gives 0.25 + 0.25 and is inside; the
// corner 180, 110 gives 2 and is outside. Elsewhere the blocker's visible picture decides.
bool COTutorial::blockerHit(KZEntity* blocker, float x, float y) {
    for (const TutorialRing& ring : d->rings) {
        const float dx = (x - ring.x) / ring.radiusX;
        const float dy = (y - ring.y) / ring.radiusY;
        if (dx * dx + dy * dy <= 1.0f) {
            return false;
        }
    }
    CO2DAnim* sprite = blocker ? blocker->getComponent<CO2DAnim>() : nullptr;
    return sprite && sprite->hitTest(truncateToInt(x), truncateToInt(y)) && sprite->getVisible();
}

void COTutorial::bringCustomers() {
    const std::string stage = stageName();
    for (const std::string& name : d->step->customers) {
        KZPropertySet file;
        if (!tutorial::loadWithStageFallback(name, stage, file)) {
            KZLOG_DEBUG("Can't find customer data : %s", name.c_str());
        }
        // An unreadable file is only logged; the stage is then still called with what the empty
        // set yields.
        const std::vector<CustomerRequest> requests = tutorial::customerRequests(file);
        if (COPlayStage* stage = stageFor("genCustomer")) {
            stage->setCustomerRequests(file.getString("customer"), file.getInt("station"),
                                       requests);
        }
    }
}

// Success is acted on here and not in succeed, since moving on destroys the step and cuts its
// listeners, perhaps the very one that is reporting.
void COTutorial::onUpdate(KZEntity*, float) {
    if (!d->success) {
        return;
    }
    // Cleared before the move, so a success reported while the new step is being set up is kept
    // for the next update.
    d->success = false;
    nextStep();
}

void COTutorial::succeed() {
    // The kept last step of a finished script advances nothing.
    if (!d->finished) {
        d->success = true;
    }
}

void COTutorial::nextStep() {
    ++d->stepNumber;
    // The old goal has to be read before loadSteps, which replaces the step it belongs to.
    for (const std::string& special : d->step->goal.specials) {
        if (special == "glowAllTags") {
            if (COPlayStage* stage = stageFor("glowAllTags")) {
                stage->stopTagsGlow();
            }
        }
    }
    loadSteps();
}

void COTutorial::finish() {
    if (d->finished) {
        // Keeps the event to one raise per start, however many paths lead here.
        return;
    }
    d->finished = true;
    // The host may release the entity and this component from its handler: both stay alive
    // until the raise is over, and nothing is touched after it.
    KZEntity* entity = owner();
    // A reference is taken only if someone already holds one. On an object with a count of 0,
    // dropping the temporary pointer would delete it, and one already being destroyed must not be
    // revived.
    KZEntityPtr keepEntity =
        entity->refCount() > 0 && !entity->isBeingDestroyed() ? KZEntityPtr(entity) : nullptr;
    boost::intrusive_ptr<KZComponent> keepSelf =
        refCount() > 0 ? boost::intrusive_ptr<KZComponent>(this) : nullptr;
    eventFinished.raise(entity);
}

void COTutorial::setBalloonShown(bool shown) {
    // Remembered as well as applied, because later steps create their balloon and lights according
    // to it.
    d->balloonHidden = !shown;
    if (d->balloon) {
        setShown(d->balloon, shown, "balloon");
    }
    for (TutorialLight& light : d->step->lights) {
        if (light.entity) {
            setShown(light.entity, shown, "light");
        }
    }
    // Hiding closes the rings, so a click can't pass through a hole that has no visible light;
    // showing measures them again.
    openRings();
}

void COTutorial::cancelPendingClick() {
    // Takes back a click that succeeded but has not yet been picked up by onUpdate. Success of
    // other types stands.
    if (d->step->successType == "click") {
        d->success = false;
    }
}

void COTutorial::liftRestrictions() {
    if (d->lifted) {
        return;
    }
    // Set before the stage is looked up, so the work is not tried again later even if no stage was
    // running this time.
    d->lifted = true;
    tutorialLockDropServe = false;
    if (!currentPlayStage()) {
        return;
    }
    for (const auto& restriction : d->restrictions) {
        // "npcDrag" is left as the script last set it; the other names are turned off, including
        // those already off.
        if (restriction.first != "npcDrag") {
            applyRestriction(restriction.first, false);
        }
    }
    // Right-click taking and right-button serving stay blocked for the player's first day.
    if (MRK3Save::getMall() == 1 && MRK3Save::getNumPlay(1) == 1) {
        applyRestriction("rclick", true);
        applyRestriction("rsend", true);
    }
    if (COPlayStage* stage = currentPlayStage()) {
        stage->stopTagsGlow();
    }
}

void COTutorial::onZOrderChanged(KZEntity* entity) {
    // Keeps the blocker directly below the tutorial when the host moves it in the order.
    if (d->blocker) {
        d->blocker->changeZOrder(entity->zOrder() - 1, false);
    }
}

void COTutorial::onComponentRemoved(KZEntity*, KZComponent* component) {
    if (component && d->timerClassId != 0 &&
        component->getClassType()->getId() == d->timerClassId) {
        // The timer's own end cuts it.
        d->step->goal.delayConnection.reset();
    }
}

void COTutorial::onBlockerDestroyed(KZEntity*) {
    // The blocker belongs to the host's tree and can go before the tutorial. With the pointer
    // null, later steps and the destructor pass over it.
    d->blocker = nullptr;
}

void COTutorial::onLightDestroyed(KZEntity* light) {
    // Without this the slot would keep pointing at a dead entity, and setBalloonShown or the
    // step's destructor would use it.
    for (TutorialLight& slot : d->step->lights) {
        if (slot.entity == light) {
            slot.entity = nullptr;
        }
    }
}
