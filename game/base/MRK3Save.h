// The player's progress: one reader and one writer per save key over the current player's
// profile set, a few derived tests, and the static game-data tables. Nothing here saves; a
// caller that changes keys calls PLProfileSystem::save itself.
#pragma once

#include "core/KZSingleton.h"
#include "files/KZPropertySet.h"
#include "files/PLDBTable.h"

#include <optional>
#include <string>
#include <vector>

// Tables read once on first use and kept for the whole run.
class GameDataTables : public KZSingleton<GameDataTables> {
    friend class KZSingleton<GameDataTables>;

public:
    PLDBTable hintLimit;
    KZPropertySet balance;
    PLDBTable world;
    // The hint-limit table could not be read, or holds a limit that is no count.
    bool hintLimitDamaged = false;

protected:
    ~GameDataTables() = default;

private:
    GameDataTables();
};

namespace MRK3Save {

// The number of the last mall of the game.
constexpr int kLastMall = 5;

int getNumPlay(int mall = 0);
// As getNumPlay, without the error line of a missing key (0 then): for a look ahead at what a
// screen will read, which tells of a missing key itself when it opens.
int peekNumPlay(int mall = 0);
void setNumPlay(int value);
int getNumPlayOf(const std::string& department);
void setNumPlayOf(const std::string& department, int value);
int getReachedMall();
// Written as given, except where the reached mall played is below the saved one (see
// playedMalls): a value up to the saved one keeps the save's, and past this content's last mall
// it is kept as this content's end confirmed ("endGameMall").
void setReachedMall(int value);
int getMall();
void setMall(int value);

// How this content plays the profile's mall and reached mall, the one place that decides it.
// A profile saved at a mall this content has no map for (by content with more malls, or by an
// older fault past the last mall) stands in: it is played at the last mall below it that it has
// reached and begun and that has a map, and a reached mall past that mall reads as it. A reached
// mall past this content's last mall, with a mall past it begun, reads as the last mall too, on
// any mall flown to. Once this content's end is confirmed ("endGameMall" holding its last
// mall), it reads as finished. The save keeps the mall and reached mall it holds, for the
// content that carries them.
enum class MallStanding {
    AsSaved,
    StandIn,     // the saved mall has no map: `mall` is played for it
    PastReached, // damage: a mall with a map past the reached one, never begun
    NoMap,       // neither the saved mall nor one below it can be played
};
struct PlayedMalls {
    int mall = 1;    // what getMall gives
    int reached = 1; // what getReachedMall gives
    int savedMall = 1;
    int savedReached = 1;
    int lastMall = kLastMall; // the content's
    int backTo = 0;           // PastReached: the mall the profile goes back to
    MallStanding standing = MallStanding::AsSaved;
};
// Read once and kept until the player, the saved mall keys or `afresh` (the content may have
// changed since: the map asks so as it opens) call for a new reading.
PlayedMalls playedMalls(bool afresh = false);
std::string getWorld();
// Whether the profile has begun the mall: its keys are written when the mall is reached.
bool hasMallKeys(int mall);
// The keys a new player starts with, in the current profile: the first mall, its first
// department, the first customers, the first stations and the magical box.
void writeNewPlayer();

int getMusicVariant();
void nextMusicVariant();

int getDepartmentUpgrade();
// The departments bought as far as the world's map pictures ("mapZoom_<world>_<n>") go; a
// value past them is told, and the nearest one with a picture is used and kept.
int getDepartmentUpgradePictured(const std::string& world);
void setDepartmentUpgrade(int value);
int getUpgradeStar();
void setUpgradeStar(int value);
int getUpgradeHeart();
void setUpgradeHeart(int value);

int getHint();
// Capped at the magical box's limit, but never below the hints already held.
void setHint(int count);
// Puts back a count held earlier (a hint returned, the day's start on a restart): no cap.
void restoreHint(int count);
int getHintLimit(int level);
// The limit of the level (0: the magical box's), or nothing when the hint-limit table is
// damaged: such a limit never lowers the hints saved.
std::optional<int> readHintLimit(int level);

int getStationLevel(const std::string& name, int mall = 0);
int getStationUpgrade(const std::string& station, const std::string& kind, int mall = 0);
// The bought level as far as the floor holds pictures of it ("<picturePrefix><level>", from
// level 1 up); a level above them is told once a run and the floor's highest is used, while the
// save keeps the level for the mall's other floors. -1 (not bought) stays.
int getStationUpgradePictured(const std::string& station, const std::string& kind,
                              const std::string& picturePrefix, int mall = 0);
void setStationUpgrade(const std::string& station, const std::string& kind, int level,
                       int mall = 0);

bool isDepartmentOpen(const std::string& department);
void setDepartmentOpen(const std::string& department, bool value);

std::string getMode();
bool isTimedMode();
bool isUntimedMode();
void setMode(bool timed);

int getCurrentBg();
// The floor-tile level as far as the floor's pictures go (level 0 is the floor as built), used
// like getStationUpgradePictured's; floorPictureName names a level's picture.
int getCurrentBgPictured(const std::string& floor);
std::string floorPictureName(const std::string& floor, int level);
void setCurrentBg(int value);
std::string getLastStage();
void setLastStage(const std::string& department);

bool isMapTutorialDone(int number);
void setMapTutorialDone(int number);
void setFlag(const std::string& key, bool value);

int getScore(const std::string& department);
void setScore(const std::string& department, int value);
int getRank(const std::string& department);
void setRank(const std::string& department, int value);

bool hasFloorTile();
void setFloorTile();
int getValue(const std::string& key);
void setValue(const std::string& key, int value);

bool isCustomerUnlocked(const std::string& kind);
void setCustomerUnlocked(const std::string& kind);

bool getMallFlag(const std::string& name, int mall = 0);
void setMallFlag(const std::string& name, bool value, int mall = 0);

bool isMinigamePlayed(const std::string& name);
void setMinigamePlayed(const std::string& name, bool value);
bool isMinigameUnlocked(const std::string& name);
void setMinigameUnlocked(const std::string& name, bool value);
int getLastMinigame();
void setLastMinigame(int value);
// The minigame a passed day's summary owes the player (its type), kept until it opens; empty
// when none is due.
std::string getDueMinigame();
void setDueMinigame(const std::string& type);

bool isQuestDone(int index);
void setQuestDone(int index);

bool isEndGameAnimShown();
void setEndGameAnimShown();
bool isEndGameCreditShown();
void setEndGameCreditShown();
// The end of the game's cinematic and its credits, owed from the confirmation of the end until
// each has been shown: a game ended during them meets them again.
bool isEndGameCinematicDue();
void setEndGameCinematicDue(bool due);
bool isEndGameCreditDue();
void setEndGameCreditDue(bool due);

bool isAssemblyShown(const std::string& first, const std::string& second);
void setAssemblyShown(const std::string& first, const std::string& second, bool value);
bool isAddOnShown(const std::string& first, const std::string& second);
void setAddOnShown(const std::string& first, const std::string& second, bool value);
bool isStationIntroShown(const std::string& station);
void setStationIntroShown(const std::string& station, bool value);

bool isNeedThisPieceOnly();
bool isAffectRandom();
bool isOnlySpecialCanDrop();

bool isRioFeatureAvailable(const std::string& department, const std::string& flag);
bool isChinaFeatureAvailable(const std::string& department, const std::string& flag);
std::vector<std::string> getOpenDepartments();
bool isLevelTutorialDue();

} // namespace MRK3Save
