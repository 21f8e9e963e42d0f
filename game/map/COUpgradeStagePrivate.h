// The upgrade screen's records: one per item or tile entity, one per hover zone.
#pragma once

#include "entity/KZEntity.h"
#include "files/PLDBTable.h"

#include <map>
#include <string>
#include <vector>

struct UpgradeItem {
    // 12 restock, 17 assembly family, 23 treat, 32 magical box, 14 other stations; tiles 0.
    int classCode = 0;
    std::string name;
    // "Speed" (staff) or "Slot" (station slots); empty for a tile.
    std::string kind;
    std::string balloon;
    int level = 0;
    // Hearts the step from this level costs; -1 when this is the last level.
    int cost = -1;
    int hintLimit = 0;
    float balloonX = -1.0f, balloonY = -1.0f;
    float buttonX = -1.0f, buttonY = -1.0f;
    int nextHintLimit = 0;
    KZEntity* nextLevelEntity = nullptr;
    KZEntity* npcFigure = nullptr;
    KZEntity* hintText = nullptr;
    bool available = true;

    std::string upgradeKey() const { return name + kind; }
};

struct UpgradeArea {
    std::map<int, KZEntity*> levels;
    std::string name;
    std::string kind;
};

struct COUpgradeStagePrivate {
    KZEntity* starsText = nullptr;
    KZEntity* confirmPad = nullptr;
    KZEntity* exitButton = nullptr;
    KZEntity* maxIcons = nullptr;
    KZEntity* pad = nullptr;
    KZEntity* upgradeButton = nullptr;
    KZEntity* hoveredItem = nullptr;
    KZEntity* lastItem = nullptr;
    KZEntity* lastClickedTile = nullptr;
    KZEntity* floorArea = nullptr;
    KZEntity* recommendMarker = nullptr;
    KZEntity* view = nullptr;
    PLDBTable costTable;
    bool hideRequested = false, justEntered = false, keepOpen = false;
    std::map<KZEntity*, UpgradeItem> items;
    std::map<std::string, std::vector<KZEntity*>> entitiesByKey;
    std::vector<std::string> upgradeKeys;
    std::map<KZEntity*, UpgradeArea> areas;
    std::map<int, KZEntity*> tileChecks;
    std::string world;
    std::string nextStage;
    KZEntity* hoveredArea = nullptr;

    KZEntity* tutorial = nullptr;
    // The item whose balloon and Buy a tutorial step opened, and that step's number.
    KZEntity* ringedItem = nullptr;
    int ringedStep = 0;
    bool attached = false;
    bool leaving = false;
    bool dayAhead = false;
};
