// The play stage's record: one vocabulary for everything the shop day keeps, shared by the
// stage and the components that work for it (the combo counter, the gauges, the balloons,
// items and stations).
#pragma once

#include "core/KZEventConnection.h"
#include "entity/KZCOAutoPtr.h"
#include "entity/KZEntity.h"
#include "ui/COTimer.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

class KZPropertySet;

class CO2DAnim;
class CO2DNode;
class KZEntity;

// Where the target and closing banners slide, above the floor and below the pads.
constexpr int kAnnouncementZ = 900;

struct LabelEntry {
    KZEntity* label = nullptr;
    float labelX = 0.0f;
    float labelY = 0.0f;
};

struct FloorItemInfo {
    int price = 0;
    std::vector<std::string> unused;
    bool banOnDetective = false;
    bool banOnNegative = false;
};

struct NpcSpot {
    KZEntity* spot = nullptr;
    int index = 0;
    int npcCount = 0;
};

struct COPlayStagePrivate {
    // Everything starts empty; readTables fills what the stage's own tables give.
    COPlayStagePrivate() = default;
    COPlayStagePrivate(const COPlayStagePrivate&) = delete;
    COPlayStagePrivate& operator=(const COPlayStagePrivate&) = delete;

    // The stage database row and the floor's goods table of the department.
    void readTables(const std::string& stage);
    // The background picture's name from the department's row of the stages table and the
    // mall's chosen floor tile; "" without a row.
    static std::string backgroundOf(const KZPropertySet* record);

    CO2DNode* node = nullptr;
    CO2DAnim* background = nullptr;
    std::string backgroundName;
    std::vector<KZEntity*> carriedItems;
    std::vector<KZEntity*> draggedItems;
    int maxCarriedItems = 9;
    std::map<std::string, std::map<std::string, std::vector<KZEntity*>>> goodsItems;
    std::vector<int> requestWeights;
    std::map<std::string, std::map<std::string, LabelEntry>> labelEntries;
    std::map<std::string, std::map<std::string, FloorItemInfo>> itemInfo;
    std::map<std::string, std::map<int, KZEntity*>> stations;
    std::map<KZEntity*, std::vector<std::string>> pausedAnimations;
    std::map<KZEntity*, KZEventConnectionRef> pausedAnimationWatches;
    int takings = 0;
    int averagePrice = 0;
    int goal = 0;
    int expert = 0;
    int master = 0;
    int goodsPoint = 0;
    int baseGoodsPoint = 0;
    KZEntity* gaugeEnergy = nullptr;
    KZEntity* console = nullptr;
    KZCOAutoPtr<COTimer> dayTimer;
    bool closingAnnounced = false;
    bool departmentClosed = false;
    // The summary's pictures were handed to the decoders ahead.
    bool summaryAhead = false;
    std::map<int, KZEntity*> customerBalloons;
    std::map<std::string, KZEntity*> npcs;
    std::map<std::string, std::vector<NpcSpot>> npcSpots;
    bool dayBuilt = false;
    std::string lastAction;
    int actionStreak = 0;
    KZEntity* summary = nullptr;
    KZEntity* goalValueText = nullptr;
    KZEntity* padGoal = nullptr;
    KZEntity* expertValueText = nullptr;
    KZEntity* padExpert = nullptr;
    KZEntity* masterValueText = nullptr;
    KZEntity* padMaster = nullptr;
    KZEntity* goldPic = nullptr;
    int hintsAtStart = 0;
    // The day's build counted the hints it starts with: before that the day has taken none.
    bool hintsCounted = false;
    // The most hints held when a magical box was taken: a box put back restores a hint up to it.
    int hintsBeforeBox = -1;
    KZEntity* magicalBoxStation = nullptr;
    std::vector<KZEntity*> tagItems;
    std::vector<KZEntity*> finishedProducts;
    std::string featuredGoodsName;
    std::string featuredGoodsColor;
    KZEntity* subMenu = nullptr;
    KZEntity* introPad = nullptr;
    // The opening banner while it slides; the intro pad's pause lasts until it ends.
    KZEntity* openAnnouncement = nullptr;
    std::string stageName;
    int pauseCount = 0;
    int animationPauseCount = 0;
    // The window's focus loss holds one pause of its own, given back by the gain.
    bool focusPaused = false;
    bool dragging = false;
    bool serving = false;
    bool restarting = false;
    int availabilityTotal = 0;
    std::vector<KZEntity*> restockQueue;
    bool handChanged = false;
    bool dayStarted = false;
    std::string unlockedStation;
    KZEntity* comboCounter = nullptr;
    int frameCount = 0;
    bool hasItemsTable = false;
    int tutorialNumber = 0;
    std::string tutorialName;
    KZEntity* tutorial = nullptr;
    bool tutorialPending = false;
    std::vector<std::string> offeredAddOns;
    KZEntity* tutorialSkip = nullptr;
    float comboConst = 1.0f;
    std::vector<KZEntity*> spawnedItems;
    bool awaitingComboEnd = false;
    int satisfactionCount = 0;
    float satisfactionSum = 0.0f;
    KZEntity* alertLayer = nullptr;
    KZEntity* customerShadowLayer = nullptr;
    KZEntity* customerSlotLayer = nullptr;
    std::string worldName;
    std::string unlockedCustomer;
    bool firstCustomerPending = true;
    KZEntity* saleStation = nullptr;
    KZEntity* repairStation = nullptr;
    KZEntity* currentRepairItem = nullptr;
    std::vector<KZEntity*> repairItems;
    bool optionPadShown = false;
    // The pause pad's latest confirmation, which Escape answers with No while it is open.
    KZEntityPtr confirmPad;
    int balloonZOrder = 0;
    int lastRepairIndex = -1;
    std::string assemblyIntroName;
    std::string addOnIntroName;
    bool assemblyIntroShown = false;
    bool addOnIntroShown = false;
    bool levelTutorialShown = false;
    // Stations working today whose introduction the player has not had, in name order, and how
    // many of them have been started.
    std::vector<std::string> stationIntros;
    std::size_t stationIntrosStarted = 0;
    bool picked3x3 = false;
    KZEntity* station3x3 = nullptr;
};
