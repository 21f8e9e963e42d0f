#include "base/MRK3Save.h"

#include "base/ContentMalls.h"
#include "base/ScreenChanges.h"
#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "entity/KZEntityTypeMgr.h"
#include "files/KZFileSystem.h"
#include "files/PLProfileSystem.h"
#include "scene/KZAnimDataMgr.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>

GameDataTables::GameDataTables() {
    const std::string hints = "/assets/floor/hintLimit.xml";
    hintLimitDamaged = !loadGameTable(hintLimit, hints);
    for (int i = 0; i < hintLimit.getRecordCount() && !hintLimitDamaged; ++i) {
        const std::string text = hintLimit.getRecordAt(i)->getStringOr("hint", "");
        int limit = -1;
        if (!readPropertyInt(text, limit) || limit < 0) {
            hintLimitDamaged = true;
            reportGameDataDamage(hints,
                                 formatString("level %s: the limit \"%s\" is no count",
                                              hintLimit.getRecordKey(i).c_str(), text.c_str()));
        }
    }
    balance.clear();
    balance.load("/assets/entityTypes/saleBalance.kzc");
    loadGameTable(world, "/assets/floor/world.xml");
}

namespace MRK3Save {
namespace {

// Callers only use the keys with a player chosen; without one, readers give their defaults
// and writers do nothing, and the call is logged so the slip shows.
KZPropertySet* userSet() {
    KZPropertySet* set = PLProfileSystem::instance()->getUserSet();
    if (!set) {
        KZLOG_ERROR("Save keys used with no current player");
    }
    return set;
}

// The malls, and the reached mall one past the last once the last is done.
// Counts far beyond any game's, with room to add a day's gains without overflowing.
constexpr int kMaxCount = 999999;

int readInt(const std::string& key, int fallback) {
    KZPropertySet* set = userSet();
    return set && set->has(key) ? set->getInt(key) : fallback;
}

// Whether a number in decimal text ("-12.5e3", "0.004") is one or more in size: the place of its
// first significant digit plus its exponent. For numbers too large or too small for a double.
bool reachesOne(const char* first, const char* last) {
    if (first != last && (*first == '-' || *first == '+')) {
        ++first;
    }
    long long place = 0; // digits of the whole part, or minus the zeros after the point
    bool significant = false;
    bool fraction = false;
    for (; first != last && *first != 'e' && *first != 'E'; ++first) {
        if (*first == '.') {
            fraction = true;
        } else if (*first != '0') {
            significant = true;
            if (!fraction) {
                ++place;
            }
        } else if (significant && !fraction) {
            ++place;
        } else if (!significant && fraction) {
            --place;
        }
    }
    if (!significant) {
        return false;
    }
    long long exponent = 0;
    if (first != last) {
        ++first;
        const bool negative = first != last && *first == '-';
        if (first != last && (*first == '-' || *first == '+')) {
            ++first;
        }
        // Saturated: a billion places is beyond any double either way.
        for (; first != last && *first >= '0' && *first <= '9'; ++first) {
            exponent = std::min(exponent * 10 + (*first - '0'), 1000000000LL);
        }
        if (negative) {
            exponent = -exponent;
        }
    }
    return place + exponent > 0;
}

// A damaged or edited save must not hand the game a value it cannot use: a stored value outside
// its range is logged and replaced by the nearest one, in the set too, so it is told once and
// what the game writes next builds on it.
// A stored text that is not one whole number ("2.5e9", "7 stars", "") is told as it stands
// and read as the number it starts with, kept in range ("2.5e9" is far above, not 2, and so is
// "1e999", past what any number type holds); a text with no number at all reads as the lowest
// value. As everywhere a value is read as an
// integer, blanks and a '+' may stand before the number ("+7", " 7").
int keptInRange(KZPropertySet& set, const std::string& key, int low, int high) {
    const std::string text = set.getString(key);
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    while (begin != end && std::isspace(static_cast<unsigned char>(*begin))) {
        ++begin;
    }
    if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-') {
        ++begin;
    }
    int value = 0;
    const auto whole = std::from_chars(begin, end, value);
    if (begin == end || whole.ec != std::errc() || whole.ptr != end) {
        double number = 0.0;
        const auto leading = std::from_chars(begin, end, number);
        bool read = leading.ec == std::errc() && std::isfinite(number);
        if (leading.ec == std::errc::result_out_of_range) {
            // Past what a double holds: far beyond one end, or next to nothing.
            number = !reachesOne(begin, leading.ptr) ? 0.0 : *begin == '-' ? -HUGE_VAL : HUGE_VAL;
            read = true;
        }
        const int kept =
            read ? static_cast<int>(std::clamp(std::round(number), double(low), double(high)))
                 : low;
        KZLOG_ERROR("Save key %s holds \"%s\", which is no whole number; %d is used", key.c_str(),
                    text.c_str(), kept);
        set.setInt(key, kept);
        return kept;
    }
    if (value >= low && value <= high) {
        return value;
    }
    const int kept = std::clamp(value, low, high);
    KZLOG_ERROR("Save key %s holds %d, outside %d to %d; %d is used", key.c_str(), value, low, high,
                kept);
    set.setInt(key, kept);
    return kept;
}

int readIntIn(const std::string& key, int fallback, int low, int high) {
    KZPropertySet* set = userSet();
    return set && set->has(key) ? keptInRange(*set, key, low, high) : fallback;
}

// The counters among them, kept in their range when present. An absent one still has its
// error line but counts nothing: -1 would reach the screen ("x-1" stars) and the arithmetic.
int readCountUnchecked(const std::string& key) {
    KZPropertySet* set = userSet();
    if (!set) {
        return -1;
    }
    if (set->has(key)) {
        return keptInRange(*set, key, 0, kMaxCount);
    }
    set->getInt(key);
    return 0;
}

bool readBool(const std::string& key, bool fallback = false) {
    KZPropertySet* set = userSet();
    return set && set->has(key) ? set->getBool(key) : fallback;
}

std::string readString(const std::string& key, const std::string& fallback) {
    KZPropertySet* set = userSet();
    return set ? set->getStringOr(key, fallback) : fallback;
}

void writeInt(const std::string& key, int value) {
    if (KZPropertySet* set = userSet()) {
        set->setInt(key, value);
    }
}

void writeBool(const std::string& key, bool value) {
    if (KZPropertySet* set = userSet()) {
        set->setBool(key, value);
    }
}

void writeString(const std::string& key, const std::string& value) {
    if (KZPropertySet* set = userSet()) {
        set->setString(key, value);
    }
}

// Whether the pictures read for a level are the only ones that show its key: the mall's map is
// one, but the floor tile and the magical box are the mall's, shared by each of its floors.
enum class Shown { OnlyHere, OnEveryFloor };

// A saved level that picks a picture, kept within the levels from `lowest` up whose pictures
// exist: a black floor or map tells the player nothing. The save keeps a level another floor may
// still show; what no picture anywhere shows is put right in it.
int keptWithinPictures(const std::string& key, int level, int lowest,
                       const std::function<std::string(int)>& pictureOf, Shown shown) {
    KZAnimDataMgr* pictures = KZAnimDataMgr::instance();
    // A name asked for without a file has an entry too, for its placeholder.
    auto hasPicture = [pictures](const std::string& name) {
        const auto* entry = pictures->getEntry(name);
        return entry && !entry->path.empty();
    };
    int top = lowest;
    while (top < kMaxCount && hasPicture(pictureOf(top + 1))) {
        ++top;
    }
    if (level >= lowest && level <= top) {
        return level;
    }
    const int kept = std::clamp(level, lowest, top);
    const bool forGood = shown == Shown::OnlyHere || level < lowest;
    // Read for every picture of a floor, and again each day: told once a run.
    static std::set<std::string> told;
    if (forGood || told.insert(key + " " + std::to_string(level)).second) {
        KZLOG_ERROR("Save key %s holds %d, which has no picture %s; %d is used", key.c_str(), level,
                    pictureOf(level).c_str(), kept);
    }
    if (forGood) {
        writeInt(key, kept);
    }
    return kept;
}

int mallOrCurrent(int mall) {
    return mall == 0 ? getMall() : mall;
}

// This content's end, confirmed while the save reaches past it: the last mall it was the end of.
const char* const kEndGameMall = "endGameMall";

PlayedMalls readPlayedMalls(KZPropertySet& set) {
    PlayedMalls played;
    played.savedMall = readIntIn("mall", 1, 1, kLastMall);
    played.savedReached = readIntIn("reachedMall", 1, 1, kLastMall + 1);
    played.mall = played.savedMall;
    played.reached = played.savedReached;
    // Without the world table nothing says the content is shorter; the map tells it is missing.
    const std::string worldsPath = "/assets/floor/world.xml";
    const std::string stagesPath = "/assets/floor/stageDB.xml";
    // Nor before the entity types are known: they say which malls have a map.
    KZFileSystem* files = KZFileSystem::instance();
    PLDBTable worlds;
    if (!KZEntityTypeMgr::existingInstance() || !files->exists(worldsPath) ||
        !worlds.load(worldsPath)) {
        return played;
    }
    PLDBTable stages;
    if (files->exists(stagesPath)) {
        stages.load(stagesPath);
    }
    played.lastMall = lastMallIn(worlds, stages);
    const auto hasMap = [&worlds](int mall) { return !mapTypeIn(worlds, mall).empty(); };
    const int saved = played.savedMall;
    const int reached = played.savedReached;
    const bool mapped = hasMap(saved);
    if (!mapped || saved > reached) {
        // Only a mall reached and begun: another mall's keys were never written.
        int playable = saved - 1;
        while (playable >= 1 &&
               (playable > reached || !hasMallKeys(playable) || !hasMap(playable))) {
            --playable;
        }
        if (playable < 1) {
            played.standing = MallStanding::NoMap;
            return played;
        }
        if (mapped) {
            played.standing = MallStanding::PastReached;
            played.backTo = playable;
            return played;
        }
        played.standing = MallStanding::StandIn;
        played.mall = playable;
        played.reached = std::min(reached, playable);
    } else if (reached > played.lastMall &&
               set.has("departmentUpgrade_" + std::to_string(played.lastMall + 1))) {
        // Flown from a stand-in to an earlier mall: the malls begun past this content's last
        // are still none of its own, and its end is still to come.
        played.reached = played.lastMall;
    }
    if (played.reached == played.lastMall && reached > played.lastMall &&
        readIntIn(kEndGameMall, 0, 0, kLastMall) == played.lastMall) {
        played.reached = played.lastMall + 1;
    }
    return played;
}

// What a reading was made from: read again when any of it changes.
struct PlayedReading {
    bool made = false;
    unsigned generation = 0;
    std::string mall, reached, end;
    bool pastLastBegun = false;
    const KZEntityTypeMgr* types = nullptr;
    PlayedMalls played;
};
PlayedReading g_played;

const PlayedMalls& playedIn(KZPropertySet& set, bool afresh) {
    const unsigned generation = PLProfileSystem::instance()->getUserSetGeneration();
    const auto pastLastBegun = [&set](int last) {
        return set.has("departmentUpgrade_" + std::to_string(last + 1));
    };
    PlayedReading& reading = g_played;
    if (afresh || !reading.made || reading.generation != generation ||
        set.getStringOr("mall", "") != reading.mall ||
        set.getStringOr("reachedMall", "") != reading.reached ||
        set.getStringOr(kEndGameMall, "") != reading.end ||
        pastLastBegun(reading.played.lastMall) != reading.pastLastBegun ||
        KZEntityTypeMgr::existingInstance() != reading.types) {
        reading.played = readPlayedMalls(set);
        // As the reading left them: a damaged value it read is put right in the set.
        reading.made = true;
        reading.generation = generation;
        reading.mall = set.getStringOr("mall", "");
        reading.reached = set.getStringOr("reachedMall", "");
        reading.end = set.getStringOr(kEndGameMall, "");
        reading.pastLastBegun = pastLastBegun(reading.played.lastMall);
        reading.types = KZEntityTypeMgr::existingInstance();
    }
    return reading.played;
}

// Every name ends in "%d": read each frame by waiting customers, so no printf.
std::string perMall(const char* format) {
    const size_t length = std::strlen(format);
    if (length < 2 || std::strcmp(format + length - 2, "%d") != 0) {
        return formatString(format, getMall());
    }
    return std::string(format, length - 2) + std::to_string(getMall());
}

} // namespace

int getNumPlay(int mall) {
    return readCountUnchecked(formatString("numPlay_%d", mallOrCurrent(mall)));
}
int peekNumPlay(int mall) {
    return readIntIn(formatString("numPlay_%d", mallOrCurrent(mall)), 0, 0, kMaxCount);
}
void setNumPlay(int value) {
    writeInt(perMall("numPlay_%d"), value);
}
int getNumPlayOf(const std::string& department) {
    return readIntIn("numPlay_" + department, 0, 0, kMaxCount);
}
void setNumPlayOf(const std::string& department, int value) {
    writeInt("numPlay_" + department, value);
}
int getReachedMall() {
    KZPropertySet* set = userSet();
    return set ? playedIn(*set, false).reached : 1;
}
void setReachedMall(int value) {
    KZPropertySet* set = userSet();
    if (!set) {
        return;
    }
    const PlayedMalls& played = playedIn(*set, false);
    if (played.reached < played.savedReached && value > played.reached &&
        value <= played.savedReached) {
        // Progress of this content still within what the save holds: the save keeps its reach.
        // Past this content's last mall, it is this content's end.
        if (value > played.lastMall) {
            writeInt(kEndGameMall, played.lastMall);
        }
        return;
    }
    writeInt("reachedMall", value);
}
int getMall() {
    KZPropertySet* set = userSet();
    return set ? playedIn(*set, false).mall : 1;
}
void setMall(int value) {
    writeInt("mall", value);
}
PlayedMalls playedMalls(bool afresh) {
    KZPropertySet* set = userSet();
    return set ? playedIn(*set, afresh) : PlayedMalls();
}

std::string getWorld() {
    if (!userSet()) {
        return "";
    }
    KZPropertySet* row = GameDataTables::instance()->world.getRecord(std::to_string(getMall()));
    return row ? row->getString("world") : "";
}

bool hasMallKeys(int mall) {
    KZPropertySet* set = userSet();
    return set && set->has(formatString("departmentUpgrade_%d", mall));
}

int getMusicVariant() {
    return readIntIn("numMusic", 0, 0, kMaxCount) % 2 + 1;
}
void nextMusicVariant() {
    const int count = readIntIn("numMusic", 0, 0, kMaxCount);
    // At the top the counter starts again, still alternating.
    writeInt("numMusic", count < kMaxCount ? count + 1 : (count + 1) % 2);
}

int getDepartmentUpgrade() {
    return readCountUnchecked(perMall("departmentUpgrade_%d"));
}
int getDepartmentUpgradePictured(const std::string& world) {
    return keptWithinPictures(
        perMall("departmentUpgrade_%d"), getDepartmentUpgrade(), 1,
        [&world](int level) { return formatString("mapZoom_%s_%d", world.c_str(), level); },
        Shown::OnlyHere);
}
void setDepartmentUpgrade(int value) {
    writeInt(perMall("departmentUpgrade_%d"), value);
}
int getUpgradeStar() {
    return readCountUnchecked(perMall("upgradeStar_%d"));
}
void setUpgradeStar(int value) {
    writeInt(perMall("upgradeStar_%d"), value);
}
int getUpgradeHeart() {
    return readCountUnchecked(perMall("upgradeHeart_%d"));
}
void setUpgradeHeart(int value) {
    writeInt(perMall("upgradeHeart_%d"), value);
}

int getHint() {
    return readIntIn("hint", 0, 0, kMaxCount);
}
void setHint(int count) {
    if (!userSet()) {
        return;
    }
    // A limit that cannot be read caps nothing: the player keeps what was saved. The limit is
    // the current mall's box while the count is the whole game's, so it stops a gain but never
    // takes away hints held above it (won with a bigger box in another mall).
    const std::optional<int> limit = readHintLimit(0);
    const int held = getHint();
    writeInt("hint", limit && count > *limit && count > held ? std::max(*limit, held) : count);
}
void restoreHint(int count) {
    writeInt("hint", count);
}
int getHintLimit(int level) {
    return readHintLimit(level).value_or(0);
}
std::optional<int> readHintLimit(int level) {
    if (level == 0) {
        level = getStationUpgrade("magicalBox", "Slot", getMall());
    }
    GameDataTables* tables = GameDataTables::instance();
    if (tables->hintLimitDamaged) {
        return std::nullopt;
    }
    KZPropertySet* row = tables->hintLimit.getRecord(std::to_string(level));
    return row ? row->getInt("hint") : 0;
}

int getStationLevel(const std::string& name, int mall) {
    // -1 is "not bought"; any other level below the first is damage: every floor holds its
    // stations from level 1, and speeds start at 0.
    const std::string key = formatString("%s_%d", name.c_str(), mallOrCurrent(mall));
    const std::string speed = "Speed";
    const bool isSpeed = name.size() >= speed.size() &&
                         name.compare(name.size() - speed.size(), speed.size(), speed) == 0;
    KZPropertySet* set = userSet();
    const int stored = set && set->has(key) ? set->getInt(key) : -1;
    const int level = stored == -1 ? -1 : keptInRange(*set, key, isSpeed ? 0 : 1, kMaxCount);
    if (level == -1) {
        KZLOG_DEBUG("%s upgrade level is incompatible : %d", name.c_str(), level);
    }
    return level;
}
int getStationUpgrade(const std::string& station, const std::string& kind, int mall) {
    return getStationLevel(station + kind, mall);
}
int getStationUpgradePictured(const std::string& station, const std::string& kind,
                              const std::string& picturePrefix, int mall) {
    const int level = getStationUpgrade(station, kind, mall);
    if (level < 1) {
        return level;
    }
    return keptWithinPictures(
        formatString("%s%s_%d", station.c_str(), kind.c_str(), mallOrCurrent(mall)), level, 1,
        [&picturePrefix](int at) { return picturePrefix + std::to_string(at); },
        Shown::OnEveryFloor);
}
void setStationUpgrade(const std::string& station, const std::string& kind, int level, int mall) {
    writeInt(formatString("%s%s_%d", station.c_str(), kind.c_str(), mallOrCurrent(mall)), level);
}

bool isDepartmentOpen(const std::string& department) {
    return readBool("Upgraded_" + department);
}
void setDepartmentOpen(const std::string& department, bool value) {
    writeBool("Upgraded_" + department, value);
}

std::string getMode() {
    const std::string mode = readString("mode", "NONE");
    if (mode == "timed" || mode == "untimed" || mode == "NONE") {
        return mode;
    }
    // Told once a run: the mode is read every frame of a day.
    static std::set<std::string> reported;
    if (reported.insert(mode).second) {
        KZLOG_ERROR("Save key mode holds the unknown mode \"%s\"; none is chosen", mode.c_str());
    }
    return "NONE";
}
bool isTimedMode() {
    return getMode() == "timed";
}
bool isUntimedMode() {
    return getMode() == "untimed";
}
void setMode(bool timed) {
    writeString("mode", timed ? "timed" : "untimed");
}

int getCurrentBg() {
    return readIntIn(perMall("currentBg_%d"), 0, 0, kMaxCount);
}
int getCurrentBgPictured(const std::string& floor) {
    return keptWithinPictures(
        perMall("currentBg_%d"), getCurrentBg(), 0,
        [&floor](int level) { return floorPictureName(floor, level); }, Shown::OnEveryFloor);
}
std::string floorPictureName(const std::string& floor, int level) {
    return level != 0 ? formatString("%s_Upgraded%02d", floor.c_str(), level) : floor;
}
void setCurrentBg(int value) {
    writeInt(perMall("currentBg_%d"), value);
}
std::string getLastStage() {
    return readString(perMall("lastStage_%d"), "NONE");
}
void setLastStage(const std::string& department) {
    writeString(perMall("lastStage_%d"), department);
}

bool isMapTutorialDone(int number) {
    return readBool(formatString("mapTutorial%d", number));
}
void setMapTutorialDone(int number) {
    writeBool(formatString("mapTutorial%d", number), true);
}
void setFlag(const std::string& key, bool value) {
    writeBool(key, value);
}

int getScore(const std::string& department) {
    return readInt("score" + department, 0);
}
void setScore(const std::string& department, int value) {
    writeInt("score" + department, value);
}
int getRank(const std::string& department) {
    return readInt("rank" + department, 0);
}
void setRank(const std::string& department, int value) {
    writeInt("rank" + department, value);
}

bool hasFloorTile() {
    return readBool(perMall("floorTile_%d"));
}
void setFloorTile() {
    writeBool(perMall("floorTile_%d"), true);
}
int getValue(const std::string& key) {
    return readInt(key, 0);
}
void setValue(const std::string& key, int value) {
    writeInt(key, value);
}

bool isCustomerUnlocked(const std::string& kind) {
    return readBool("unlockedCustomer_" + kind);
}
void setCustomerUnlocked(const std::string& kind) {
    writeBool("unlockedCustomer_" + kind, true);
}

bool getMallFlag(const std::string& name, int mall) {
    return readBool(formatString("%s_%d", name.c_str(), mallOrCurrent(mall)));
}
void setMallFlag(const std::string& name, bool value, int mall) {
    writeBool(formatString("%s_%d", name.c_str(), mallOrCurrent(mall)), value);
}

bool isMinigamePlayed(const std::string& name) {
    return readBool("minigamePlayed_" + name);
}
void setMinigamePlayed(const std::string& name, bool value) {
    writeBool("minigamePlayed_" + name, value);
}
bool isMinigameUnlocked(const std::string& name) {
    return readBool("minigameUnlock_" + name);
}
void setMinigameUnlocked(const std::string& name, bool value) {
    writeBool("minigameUnlock_" + name, value);
}
int getLastMinigame() {
    return readInt("lastMinigame", 0);
}
void setLastMinigame(int value) {
    writeInt("lastMinigame", value);
}
std::string getDueMinigame() {
    return readString("minigameDue", "");
}
void setDueMinigame(const std::string& type) {
    writeString("minigameDue", type);
}

bool isQuestDone(int index) {
    return readBool(formatString("quest_%d_%d", getMall(), index));
}
void setQuestDone(int index) {
    writeBool(formatString("quest_%d_%d", getMall(), index), true);
}

bool isEndGameAnimShown() {
    return readBool("endGameAnim");
}
void setEndGameAnimShown() {
    writeBool("endGameAnim", true);
}
bool isEndGameCreditShown() {
    return readBool("endGameCredit");
}
void setEndGameCreditShown() {
    writeBool("endGameCredit", true);
}
// Damage reads as the rule for other damaged numbers has it: a value that is not 0 or 1 is told in
// one line and kept as the nearest of them.
bool isEndGameCinematicDue() {
    return readIntIn("endGameCinematicDue", 0, 0, 1) == 1;
}
void setEndGameCinematicDue(bool due) {
    writeBool("endGameCinematicDue", due);
}
bool isEndGameCreditDue() {
    return readIntIn("endGameCreditDue", 0, 0, 1) == 1;
}
void setEndGameCreditDue(bool due) {
    writeBool("endGameCreditDue", due);
}

bool isAssemblyShown(const std::string& first, const std::string& second) {
    return readBool("showedAssembly_" + first + "_" + second);
}
void setAssemblyShown(const std::string& first, const std::string& second, bool value) {
    writeBool("showedAssembly_" + first + "_" + second, value);
}
bool isAddOnShown(const std::string& first, const std::string& second) {
    return readBool("showedAddOn_" + first + "_" + second);
}
void setAddOnShown(const std::string& first, const std::string& second, bool value) {
    writeBool("showedAddOn_" + first + "_" + second, value);
}
bool isStationIntroShown(const std::string& station) {
    return readBool("showedStation_" + station);
}
void setStationIntroShown(const std::string& station, bool value) {
    writeBool("showedStation_" + station, value);
}

bool isNeedThisPieceOnly() {
    return GameDataTables::instance()->balance.getBool("isNeedThisPieceOnly");
}
bool isAffectRandom() {
    return GameDataTables::instance()->balance.getBool("isAffectRandom");
}
bool isOnlySpecialCanDrop() {
    return GameDataTables::instance()->balance.getBool("isOnlySpecialCanDrop");
}

bool isRioFeatureAvailable(const std::string& department, const std::string& flag) {
    // A floor's first day teaches its basics; from its second on, its customers ask for what
    // the feature makes, and that day introduces it.
    if ((department == "Rio_Fruit" || department == "Rio_Sport") && getNumPlayOf(department) < 1) {
        return false;
    }
    return getMallFlag(flag, getMall());
}

bool isChinaFeatureAvailable(const std::string& department, const std::string& flag) {
    const int plays = getNumPlayOf(department);
    if ((department == "China_Souvenir" && plays < 2) ||
        (department == "China_Decor" && plays < 1)) {
        return false;
    }
    return getMall() == 2 && getMallFlag(flag, getMall());
}

std::vector<std::string> getOpenDepartments() {
    std::vector<std::string> open;
    if (!userSet()) {
        return open;
    }
    const int mall = getMall();
    PLDBTable stages;
    stages.load("/assets/floor/stageDB.xml");
    for (int i = 0; i < stages.getRecordCount(); ++i) {
        const std::string department = stages.getRecordKey(i);
        if (stages.getRecordAt(i)->getInt("mall") == mall && isDepartmentOpen(department)) {
            open.push_back(department);
        }
    }
    return open;
}

bool isLevelTutorialDue() {
    const int n = getNumPlay(0);
    switch (getMall()) {
    case 1:
        return n <= 10 && n != 3 && n != 9;
    case 2:
        return n <= 4 && n != 3;
    case 3:
    case 4:
        return n == 1;
    case 5:
        return n == 1 || n == 2;
    default:
        return false;
    }
}

void writeNewPlayer() {
    setReachedMall(1);
    setMall(1);
    setNumPlay(1);
    setDepartmentUpgrade(1);
    setUpgradeStar(0);
    setUpgradeHeart(0);
    for (const char* kind : {"girl", "grandma", "housewife"}) {
        setCustomerUnlocked(kind);
    }
    for (const char* station : {"assemblyStation", "giftStation", "restock", "treat"}) {
        setStationUpgrade(station, "Speed", 1);
        setStationUpgrade(station, "Slot", 1);
    }
    setStationUpgrade("magicalBox", "Slot", 1);
    setDepartmentOpen("Rio_Fruit", true);
    setHint(10);
}

} // namespace MRK3Save
