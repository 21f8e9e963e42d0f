// The world map's state, shared by the map's source files and read by tests.
#pragma once

#include "map/MapUi.h"

#include "core/KZEventConnection.h"
#include "entity/KZEntity.h"
#include "files/PLDBTable.h"

#include <map>
#include <set>
#include <string>
#include <vector>

struct DepartmentEntry {
    enum State { BOUGHT = 0, RESTOCKING = 1, NOT_BOUGHT = 2 };

    std::string name;
    int starRequire = 0;
    int bestScore = 0;
    int rank = 0;
    int state = NOT_BOUGHT;
    int medalShown = 0;
    KZEntity* button = nullptr;
    KZEntity* hoverLabel = nullptr;
    KZEntity* marker = nullptr;
    // The name label under the button; it goes with the marker and the hover label when the
    // buttons are rebuilt, so labels do not pile up.
    KZEntity* nameLabel = nullptr;
};

struct COMapPrivate {
    KZEntity* zoomButton = nullptr;
    KZEntity* mainMenuButton = nullptr;
    KZEntity* bonusTaskButton = nullptr;
    KZEntity* starsText = nullptr;
    KZEntity* buyMallButton = nullptr;
    KZEntity* buildMallThumb = nullptr;
    KZEntity* bonusTaskText = nullptr;
    KZEntity* bonusTaskPad = nullptr;
    KZEntity* selectedMinigameButton = nullptr;
    KZEntity* minigamePad = nullptr;
    KZEntity* buyDeptParticle = nullptr;
    KZEntity* questListPad = nullptr;
    KZEntity* questEntry = nullptr;
    KZEntity* questEntryAnimated = nullptr;
    KZEntity* zoomOutView = nullptr;
    KZEntity* fireworkContainer = nullptr;
    KZEventConnectionRef worldViewConnection;
    std::vector<KZEntity*> minigameButtons;
    KZEntity* detailPad = nullptr;
    KZEntity* buyingButton = nullptr;
    KZEntity* fadeLayer = nullptr;
    KZEntity* tutorialEntity = nullptr;
    std::string tutorialName;
    bool built = false;
    // Whether the open departments' pictures were handed to the decoders ahead of a click.
    bool floorsAhead = false;
    // A department's day was opened: its stage drops the pictures ahead once it is built.
    bool dayOpened = false;
    // A minigame opened from the map takes what was decoded for it and drops the rest itself.
    bool minigameOpened = false;
    bool allDepartmentsBought = false;
    bool allQuestsDone = false;
    bool airshipTextToggle = false;
    bool newMallCinematicDue = false;
    bool endGamePending = false;
    bool fireworksOn = false;
    std::vector<DepartmentEntry> departments;
    std::vector<KZEventConnectionRef> departmentConnections;
    std::vector<KZEntity*> starBadges;
    std::vector<KZEntity*> fireworks;
    std::map<KZEntity*, bool> buttonStates;
    std::map<int, std::string> departmentPictures;
    std::map<int, int> magicalBoxSlotCost;
    std::map<KZEntity*, KZEntity*> worldViewState;
    int mallCost = 0;
    // The last mall this build carries, whose next step ends the game; read with the tables.
    int lastMall = 0;
    PLDBTable questTable;
    float fireworkTimer = 0.0f;

    // The running tutorial has ended; the map deals with it on its next frame, outside the
    // tutorial's own call stack.
    bool tutorialEnded = false;
    // Saved as seen ahead of the map's going.
    bool tutorialKept = false;
    // From OK on a purchase pad to the end of its fade.
    bool purchaseRunning = false;
    // The next mall cannot be bought: no world row or no price for it.
    bool mallCostMissing = false;
    // The next mall has no map to open: the game stops at this mall.
    bool nextMallWithoutMap = false;
    bool attached = false;
    // The world view: the balloons' click and pointer listeners, kept so that an opening or a
    // travel cuts them; the travel's zoom-out end; the end-game tip's fade and its OK.
    std::vector<KZEventConnectionRef> balloonConnections;
    KZEventConnectionRef travelConnection;
    // From the view's opening to its closing or a travel.
    bool worldViewOpen = false;
    KZEventConnectionRef endGameTipConnection;
    KZEventConnectionRef endGameTipOkConnection;
    // Quests and the next mall: quest animations from their mark's start to their burst's end,
    // the marks whose end is listened to (they go with the pad) and those flying in now.
    int questAnimations = 0;
    std::map<KZEntity*, KZEventConnectionRef> questMarkConnections;
    std::set<KZEntity*> questMarksFlying;
    // Keyed children reported missing, each once.
    std::set<std::string> missingReported;

    // The entity at the path below from; a missing one is reported once and its part of the map
    // is left out.
    KZEntity* need(KZEntity* from, const std::string& path);
    // A keyed child stored earlier; a missing one is reported once.
    KZEntity* have(KZEntity* stored, const char* key);
};

// Small steps on the map's entities; each does nothing for a null entity or one without the
// component it needs.
