// A scripted tutorial: plays a script of steps from "/assets/entityTypes/tutorial/", one at a
// time. A step shows a balloon with text, picture, "ok" and bobbing arrows, lights, an input
// blocker picture and restrictions, may bring scripted customers and take hearts, then waits
// for its success condition. When the script has no further step it raises eventFinished and
// its host takes over (the host releases the entity).
//
// Hosts: the play stage (no parent: blocker and lights go under the stage, and the tutorial
// follows the stage's pick-ups), the world map and the upgrade screen (their stage entity as
// parent). While a play-stage tutorial runs the stage asks isDropAllowed before every pick-up.
//
// The constructor touches no global state: the input listeners and the timer are added when
// the entity joins the tree.
#pragma once

#include "core/KZEvent.h"
#include "core/KZEventConnection.h"
#include "entity/KZComponent.h"
#include "files/KZPropertySet.h"
#include "play/CustomerRequest.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class COItemStationWithShowPoint;
class KZEntity;

struct TutorialArrow {
    std::string key;
    float x = 0.0f;
    float y = 0.0f;
};

struct TutorialHeartDrop {
    int slot = 0;
    float hearts = 0.0f;
};

struct TutorialLight {
    bool shown = false;
    KZEntity* entity = nullptr;
    float x = 0.0f;
    float y = 0.0f;
};

// What a step's success condition waits for. Every listener the step connects is held here
// and cut with the goal.
struct TutorialGoal {
    TutorialGoal() = default;
    TutorialGoal(const TutorialGoal&) = delete;
    TutorialGoal& operator=(const TutorialGoal&) = delete;
    ~TutorialGoal();

    void cutConnections();

    std::vector<CustomerRequest> requests;
    std::vector<KZEventConnectionRef> connections;
    KZEventConnectionRef delayConnection;
    std::map<int, bool> slotMarks;
    std::vector<std::string> stations;
    std::vector<std::string> stationsDone;
    std::map<std::string, int> staffRequired;
    std::map<std::string, int> staffSeen;
    std::map<int, bool> recipeSlots;
    std::vector<std::string> specials;
    // -1 matches no reported choice.
    int upper = -1;
    int lower = -1;
};

struct TutorialStep {
    TutorialStep() = default;
    TutorialStep(const TutorialStep&) = delete;
    TutorialStep& operator=(const TutorialStep&) = delete;
    // Takes its lights off the screen; the goal cuts its listeners.
    ~TutorialStep();

    std::string type;
    std::string size;
    std::string text;
    std::vector<TutorialArrow> arrows;
    std::vector<TutorialHeartDrop> heartDrops;
    std::string successType;
    std::string successData;
    TutorialGoal goal;
    std::vector<std::string> restrictions;
    std::vector<std::string> customers;
    bool button = false;
    bool balloonHide = false;
    // In the order light, lightSmall, lightBig, light3BT.
    TutorialLight lights[4];
    float x = 0.0f;
    float y = 0.0f;
    float comboConst = 1.0f;
    std::string picName;
    float picX = 0.0f;
    float picY = 0.0f;
};

// A ring of the step's lights, in the blocker's space: a screen's "click" step lets a press
// inside it through its veil to what the ring marks.
struct TutorialRing {
    float x = 0.0f;
    float y = 0.0f;
    float radiusX = 0.0f;
    float radiusY = 0.0f;
};

struct COTutorialPrivate {
    int stepNumber = 1;
    KZPropertySet script;
    std::unique_ptr<TutorialStep> step{new TutorialStep()};
    std::string name;
    KZEntity* balloon = nullptr;
    KZEntity* blocker = nullptr;
    std::string blockerPicture;
    std::vector<TutorialRing> rings;
    int timerClassId = 0;
    bool success = false;
    std::map<std::string, bool> restrictions;
    KZEntity* lightParent = nullptr;
    // Set by the host: a hidden balloon stays hidden for the following steps until shown.
    bool balloonHidden = false;
    // Hosted by a screen (the map, the upgrade screen) rather than by the play stage.
    bool onScreen = false;
    bool attached = false;
    bool started = false;
    // eventFinished is raised once per start.
    bool finished = false;
    bool lifted = false;
    // Tells a running step whether the component died under it (a host may release the
    // tutorial from eventFinished).
    std::shared_ptr<bool> alive{new bool(true)};
};

class COTutorial : public KZComponent {
    KZ_REFLECTED_OBJECT(COTutorial)

    // The tag of this class's log lines.
    static constexpr const char* kWho = "COTutorial";

    explicit COTutorial(KZEntity* owner);
    ~COTutorial() override;

    COTutorialPrivate* priv() const { return d.get(); }

    // Starts the script of that name. Parent null: a play-stage tutorial.
    static void start(const std::string& name, COTutorial* tutorial, KZEntity* parent);
    // The pick-up gate: whether the current step lets the item join the carried ones.
    static bool isDropAllowed(COTutorial* tutorial, KZEntity* item, std::vector<KZEntity*> carried);
    // Switches one named restriction; safe without a play stage.
    static void applyRestriction(const std::string& name, bool on);

    // The host's display switch for the current balloon (and the following ones).
    void setBalloonShown(bool shown);
    // Drops a pending "click" success (the pause pad's click is not the player's answer).
    void cancelPendingClick();
    // Lifts the restrictions this tutorial switched; runs once. The host calls it after it
    // cleared its tutorial-active flag and before it releases the entity.
    void liftRestrictions();

    int stepNumber() const;
    // Whether the script has nothing more to show: ended, or its last step answered and ending
    // at the next update.
    bool isOver() const;
    KZEntity* balloon() const;
    KZEntity* blocker() const;
    const TutorialStep& step() const;
    // Every restriction the steps switched, with the value last given.
    const std::map<std::string, bool>& restrictions() const;

    // Success listeners; a success only sets the flag, the step changes at the next update.
    // On a screen host the click that answers a "click" step goes no further, unless it lands
    // on what the step's light rings.
    void onMouseUp(KZEntity* entity, int x, int y);
    void onKeyUp(KZEntity* entity, int key);
    void checkCarriedItems(KZEntity* item);
    void onItemPutDown(KZEntity* item);
    void onServeDone();
    void onRestockStationItem(KZEntity* label);
    void onWorkFinished(KZEntity* station, KZEntity* item);
    void onNpcsLaidOut(KZEntity* station, const std::vector<KZEntity*>& npcs);
    void onWorkStarted(KZEntity* station, KZEntity* item);
    void onRecipeShown(KZEntity* balloon, KZEntity* icon);
    void onHintBoxReturned();
    void onComboEnded();
    void onRestockQueued(KZEntity* label);
    void onBuyDepartment();
    void onBuyDepartmentDone();
    void onDelayFinished(KZEntity* timer);
    void onDyeColorChosen(std::string color);
    void onStepSignal();
    void onPlayDepartment();
    void on3x3Chosen(int upper, int lower);
    void onCustomerServed(KZEntity* balloon, int slot);
    void onCustomerGift(KZEntity* balloon);

    KZEvent<void(KZEntity*)> eventFinished;

private:
    void onAttached(KZEntity* entity, KZEntity* parent);
    void onUpdate(KZEntity* entity, float step);
    void onZOrderChanged(KZEntity* entity);
    void onComponentRemoved(KZEntity* entity, KZComponent* component);
    void onBlockerDestroyed(KZEntity* blocker);
    void onLightDestroyed(KZEntity* light);

    void loadFile();
    void loadSteps();
    // Whether the step just read can complete here; false with an error line naming the
    // script, the step and the key.
    bool checkStep() const;
    // Why the step's delay can never end; empty when it can.
    std::string delayProblem() const;
    // Why the step's balloon cannot be seen; empty when it can.
    std::string balloonProblem() const;
    // Why the wired goal can never be met on this screen; empty when it can.
    std::string goalProblem() const;
    void runStep();
    void nextStep();
    void newStep();
    void finish();
    void succeed();

    // Step set-up pieces.
    void showBalloon();
    void showText(KZEntity* text);
    void showPicture(KZEntity* pic);
    void showArrow(const TutorialArrow& arrow);
    void placeLights();
    void fillGoal();
    void wireSuccess();
    void bringCustomers();
    // The play stage's station of that name at its bought level; null with an error line.
    KZEntity* findStation(const std::string& name) const;
    // The working stations of a list of names, each once.
    std::vector<COItemStationWithShowPoint*>
    listedStations(const std::vector<std::string>& names) const;
    // The customer balloon of a slot; null with an error line.
    KZEntity* findCustomer(int slot) const;
    // Keeps a step listener so that the step's end cuts it.
    void keep(KZEventConnection* connection);
    void markRequest(KZEntity* item);
    // Whether a click (or Return) now answers the current "click" step; marks the success.
    bool answerClick();
    // Whether the entity is the tutorial's own or drawn under it on its host's screen.
    bool drawnUnder(KZEntity* picked) const;
    // The rings of a screen's "click" step, cut out of its veil; none elsewhere.
    void openRings();
    void closeRings();
    bool blockerHit(KZEntity* blocker, float x, float y);
    // Whether the entity is what one of the step's rings marks: the control under its middle.
    bool ringsMark(KZEntity* picked) const;

    std::unique_ptr<COTutorialPrivate> d;
};
