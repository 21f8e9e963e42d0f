// The world map's stage component: finds the stage's buttons and pads by key, builds the map on
// its first frame (mall, departments, next-mall button, star counter), starts the map tutorials
// that are due, runs the fireworks, and leaves for a shop day, the upgrade screen or the main
// menu. Buying a department cross-fades the map's background to its next picture.
#pragma once

#include "core/KZEvent.h"
#include "entity/KZComponent.h"
#include "tutorial/MapTutorialEvents.h"

#include <string>

struct COMapPrivate;
struct DepartmentEntry;

// The entity that carries the live map, null without one.
extern KZEntity* currentMapEntity;

// "mapZoom_<world>_<count>": the map's background with that many departments bought.
std::string mapZoomPictureName(const std::string& world, int count);
// "mapZoomPast_<world>": the background of a mall left behind, every department bought, its
// lots under the department buttons as they sit on such a map.
std::string mapPastPictureName(const std::string& world);

// The keys of a fresh start in a new mall: the mall made current with its first departments
// and stations, no stars or hearts, full hints, its first day ahead.
void writeNewMallKeys(int mall);

class COMap : public KZComponent, public MapTutorialEvents {
    KZ_REFLECTED_OBJECT(COMap)

    // The tag of this class's log lines.
    static constexpr const char* kWho = "COMap";

    explicit COMap(KZEntity* owner);
    ~COMap() override;

    COMapPrivate* getPrivate() const { return d; }

    // Starts the map tutorial that is due, if none runs; the trigger names what the caller has
    // just shown ("mapTutorial3", "mapTutorial4", "mapTutorial6" or "").
    void checkMapTutorial(std::string trigger);
    // The map tutorial the trigger makes due, or "" for none.
    static std::string dueTutorial(const std::string& trigger);
    // The one due as the map opens, read ahead of it without the error lines of missing keys,
    // which the map tells itself.
    static std::string dueTutorialAhead();
    // Takes every map button out of play, and gives each its enabled flag back.
    void disableMapButtons();
    void restoreMapButtons();
    void onMainMenu(KZEntity* button);
    // Closes the pad that holds the clicked button.
    void closePad(KZEntity* button);

    // The mall: tables, pictures, departments and the next-mall button, read afresh.
    void refreshMap();
    void updateStarsText();
    void openNextMallPad(KZEntity* button);

    // The departments.
    void buildDepartmentButtons();
    DepartmentEntry* findDepartment(KZEntity* button);
    void showDepartmentDetail(KZEntity* button);
    void hideDepartmentDetail(KZEntity* button);
    void playDepartment(KZEntity* button);
    // Starts decoding the pictures of the departments a click can open, so that the day's
    // first frame does not wait for them.
    void decodeFloorsAhead();
    void openBuyDepartmentPad(KZEntity* button);
    void confirmBuyDepartment(KZEntity* button);
    void finishBuyDepartment(KZEntity* entity);

    // The airship's minigame choice and the magical-box upgrade (the airship's hover and click
    // are openMinigamePad, showHintCount and hideHintCount below).
    void refreshMinigamePad();
    void onMinigamePadButton(KZEntity* button);
    void openMagicalBoxUpgrade(KZEntity* button);
    void buyMagicalBoxUpgrade(KZEntity* button);

    // The world view, the airship caption and its pads, the clouds and the purchase bursts,
    // started by the map's own wiring.
    void openWorldView(KZEntity* button);
    // The view's back control and Escape: the view goes and the map stays.
    void closeWorldView(KZEntity* button);
    void onAirshipCaptionAnimated(KZEntity* caption);
    void startClouds(KZEntity* clouds);
    void openMinigamePad(KZEntity* airship);
    void showHintCount(KZEntity* airship);
    void hideHintCount(KZEntity* airship);
    void playBuyDepartmentParticles();

    // Quests and the next mall: the list of the mall's quest steps, a done quest's mark flying
    // in with its burst, the next mall's information pad, its confirmation and cinematic.
    void showQuests();
    void animateQuestMark(KZEntity* mark);
    void onQuestMarkAnimated(KZEntity* mark);
    void onQuestParticlesFinished(KZEntity* particles);
    void showNextMallInfo(KZEntity* button);
    void hideNextMallInfo(KZEntity* button);
    void confirmNextMall(KZEntity* button);
    void startNewMallCinematic();
    // While quest marks fly in, the next-mall button's new flag waits with the others.
    void keepNextMallButtonHeld();

    // ---- world view, travel and the end of the game
    // Listeners of the view's zoom-in end, of the pointer on the groups of earlier malls and of
    // the balloons' clicks; the travel's zoom-out end removes this map.
    void onWorldViewOpened(KZEntity* view);
    void onBalloonMouseIn(KZEntity* group);
    void onBalloonMouseOut(KZEntity* group);
    void travelToMall(KZEntity* button);
    void onTravelZoomFinished(KZEntity* view);
    // The tip shown once after the last mall: it fades in, its OK fades it out and records it.
    void showEndGameTip();
    void onEndGameTipShown(KZEntity* tip);
    void onEndGameTipOk(KZEntity* button);
    void onEndGameTipHidden(KZEntity* tip);

private:
    void onAttached(KZEntity* entity, KZEntity* parent);
    void onKeyUp(KZEntity* entity, int key);
    void onKeyedChildAdded(KZEntity* stage, KZEntity* child, const std::string& path);
    void onUpdate(KZEntity* stage, float dt);
    void build();
    // An error line for each department button on the map that the department table lacks.
    void reportDepartmentsWithoutRow();
    void onMapTutorialFinished(KZEntity* tutorial);
    void endMapTutorial();
    // A tutorial whose last step was answered, saved as seen at once: called where the map
    // goes, before a day holds the player's file, as the frame that would save it never comes.
    void keepAnsweredTutorial();
    // Takes the map off the screen, returned held for the caller's handler.
    KZEntityPtr leaveScreen();
    void onZoomOutViewRemoved(KZEntity* view, KZEntity* parent);
    void setUpNextMallButton(KZEntity* button);
    // Whether the mall after this one has a map to open, told once a map when it has not.
    void checkNextMallMap();
    void refreshNextMallButton();
    void launchFirework();
    void onFireworkFinished(KZEntity* emitter);
    void openDay(const std::string& department);
    // The world view's balloon group of a mall, null with an error line once.
    KZEntity* worldViewGroup(int mall);
    void connectBalloons();
    void cutBalloonConnections();
    // Cuts the balloons and the zoom's listener and forgets which balloon is which mall.
    void forgetWorldView();
    void clearFireworks();
    void playSelectedMinigame();

    COMapPrivate* d;
};
