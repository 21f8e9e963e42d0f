#include "map/WorldMap.h"

#include "base/ContentMalls.h"
#include "base/MRK3Save.h"
#include "base/ScreenChanges.h"
#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "entity/KZEntity.h"
#include "entity/KZEntitySystem.h"
#include "entity/KZEntityTypeMgr.h"
#include "files/PLDBTable.h"
#include "files/PLProfileSystem.h"
#include "map/COMap.h"
#include "platform/KZMusic.h"
#include "platform/PLImage.h"
#include "scene/KZAnimDataMgr.h"
#include "tutorial/TutorialScript.h"

#include <set>
#include <tuple>

std::string worldMapType(int mall) {
    // Read afresh: the table is small and the map is entered seldom.
    PLDBTable worlds;
    loadGameTable(worlds, "/assets/floor/world.xml");
    return mapTypeIn(worlds, mall);
}

namespace {
// Content made for a longer game: the malls past the game's last are left out, each told once a
// run. A row that only names an earlier mall's world again carries no mall of its own.
void tellMallsPastTheLast(const PLDBTable& worlds, const PLDBTable& stages) {
    static std::set<int> told;
    const auto tell = [](int mall, const std::string& what) {
        if (told.insert(mall).second) {
            KZLOG_ERROR("%s for mall %d, past the game's last mall %d; mall %d is left out",
                        what.c_str(), mall, MRK3Save::kLastMall, mall);
        }
    };
    std::set<std::string> earlierWorlds;
    for (int mall = 1; mall <= MRK3Save::kLastMall; ++mall) {
        if (const KZPropertySet* row = worlds.getRecordf("%d", mall)) {
            earlierWorlds.insert(row->getStringOr("world", ""));
        }
    }
    for (int i = 0; i < worlds.getRecordCount(); ++i) {
        const KZPropertySet* row = worlds.getRecordAt(i);
        const std::string world = row->getStringOr("world", "");
        int mall = 0;
        if (readPropertyInt(worlds.getRecordKey(i), mall) && mall > MRK3Save::kLastMall &&
            !earlierWorlds.count(world) &&
            KZEntityTypeMgr::instance()->hasResource(world + "_Map")) {
            tell(mall, "/assets/floor/world.xml has the map \"" + world + "_Map\"");
        }
    }
    for (int i = 0; i < stages.getRecordCount(); ++i) {
        const KZPropertySet* row = stages.getRecordAt(i);
        int mall = 0;
        if (readPropertyInt(row->getStringOr("mall", ""), mall) && mall > MRK3Save::kLastMall) {
            tell(mall,
                 "/assets/floor/stageDB.xml has the department \"" + stages.getRecordKey(i) + "\"");
        }
    }
}
} // namespace

int lastMall() {
    // Read quietly and afresh: the map and the menu ask, and the screens that use the tables
    // tell their damage themselves. Without the world table nothing says the game is shorter.
    PLDBTable worlds;
    if (!worlds.load("/assets/floor/world.xml")) {
        return MRK3Save::kLastMall;
    }
    PLDBTable stages;
    stages.load("/assets/floor/stageDB.xml");
    tellMallsPastTheLast(worlds, stages);
    return lastMallIn(worlds, stages);
}

bool gameFinished() {
    return MRK3Save::getReachedMall() > lastMall();
}

std::string worldViewPictureName() {
    return formatString("malAll_WhenInW%d",
                        gameFinished() ? kGameEndNumber : MRK3Save::getReachedMall());
}

namespace {
// What is wrong with the department table's row names; empty when each department has one row.
std::string stageRowDamage(const PLDBTable& stages) {
    std::set<std::string> seen;
    for (int i = 0; i < stages.getRecordCount(); ++i) {
        const std::string name = stages.getRecordKey(i);
        if (name.find_first_not_of(" \t\n") == std::string::npos) {
            return "has a row with a blank department name";
        }
        // The name becomes part of save keys and file names.
        if (!isOneWord(name)) {
            return formatString("has the department name \"%s\", which is not one word",
                                replaceAll(name, "\n", "\\n").c_str());
        }
        if (!seen.insert(name).second) {
            return formatString("has two rows named \"%s\"", name.c_str());
        }
    }
    if (stages.getNamelessRowCount() > 0) {
        return formatString("has %d row(s) with values but no department name",
                            stages.getNamelessRowCount());
    }
    return std::string();
}
} // namespace

namespace {
// A due minigame that cannot open here goes, so that the map is not held up by it again.
void dropDueMinigame() {
    MRK3Save::setDueMinigame("");
    PLProfileSystem::instance()->save();
}
} // namespace

KZEntity* openDueMinigame() {
    const std::string type = MRK3Save::getDueMinigame();
    if (type.empty()) {
        return nullptr;
    }
    // It stays due while it runs: the minigame itself ends the turn, with its result or with
    // the player's Skip or Map. A name this build does not carry (a save from other content,
    // or a damaged value) is no damage to the install: the turn cannot be played here.
    if (!KZEntityTypeMgr::instance()->hasResource(type)) {
        KZLOG_ERROR("openDueMinigame: the save key \"minigameDue\" names \"%s\", which this "
                    "game does not carry; cleared, the map instead",
                    replaceAll(type, "\n", "\\n").c_str());
        dropDueMinigame();
        return nullptr;
    }
    if (!gameTypeIsMade(type)) {
        dropDueMinigame();
        return nullptr;
    }
    KZEntity* minigame = KZEntitySystem::instance()->getRoot()->appendNewChild(type);
    if (!screenChanges().isMinigame(minigame)) {
        KZLOG_ERROR("openDueMinigame: \"%s\" is no minigame; the map instead", type.c_str());
        minigame->removeFromParent();
        dropDueMinigame();
        return nullptr;
    }
    // The department the minigame follows is the day just recorded.
    screenChanges().startMinigame(minigame, MRK3Save::getLastStage(), true);
    KZLOG_DEBUG("postload minigame");
    return minigame;
}

bool enterWorldMap() {
    if (openDueMinigame()) {
        return true;
    }
    const int mall = MRK3Save::getMall();
    // Without the department table no map can show a department: a damaged install.
    PLDBTable stages;
    if (!stages.load("/assets/floor/stageDB.xml") || stages.getRecordCount() == 0) {
        reportGameDataDamage("/assets/floor/stageDB.xml",
                             formatString("cannot be read: no world map for mall %d", mall));
        return false;
    }
    // Each department is one row under one name: a repeated or nameless row would put one
    // button under two entries (two screens from one click) or lose a department unseen.
    const std::string stagesDamage = stageRowDamage(stages);
    if (!stagesDamage.empty()) {
        reportGameDataDamage("/assets/floor/stageDB.xml", stagesDamage);
        return false;
    }
    // The content may have changed since the profile was last read.
    const MRK3Save::PlayedMalls played = MRK3Save::playedMalls(true);
    std::string type = worldMapType(played.mall);
    if (played.standing == MRK3Save::MallStanding::NoMap || type.empty()) {
        reportGameDataDamage("/assets/floor/world.xml",
                             formatString("has no world map for mall %d", played.savedMall));
        return false;
    }
    if (played.standing == MRK3Save::MallStanding::PastReached) {
        // Damage: the mall past the reached one was never begun.
        KZLOG_ERROR("enterWorldMap: mall %d lies past the reached mall %d; the profile goes "
                    "back to mall %d",
                    played.savedMall, played.savedReached, played.backTo);
        MRK3Save::setMall(played.backTo);
        PLProfileSystem::instance()->save();
        type = worldMapType(played.backTo);
    } else if (played.standing == MRK3Save::MallStanding::StandIn) {
        // Saved by content with more malls: told once for the profile as it was read.
        static std::tuple<unsigned, int, int, int> told;
        const std::tuple<unsigned, int, int, int> now(
            PLProfileSystem::instance()->getUserSetGeneration(), played.savedMall,
            played.savedReached, played.mall);
        if (told != now) {
            told = now;
            KZLOG_ERROR("enterWorldMap: no world map for mall %d; mall %d is played, the save "
                        "keeps mall %d",
                        played.savedMall, played.mall, played.savedMall);
        }
    }
    // A type that does not parse would give an empty stage with no way out: the player is told,
    // the caller keeps its screen and the profile stays where it stands.
    if (!openScreen(type, nullptr)) {
        return false;
    }
    KZMusic::instance()->pushTrack("bgm_5_1", 2.0f, true);
    return true;
}

namespace {
// The map stage's type, the department buttons' dressing, which the map adds and sets as it
// builds, the world view it keeps ready and its quest list.
std::vector<std::string> typesOpenedWith(const std::string& mapType) {
    const std::string quests = MRK3Save::getReachedMall() > MRK3Save::getMall()
                                   ? "mapCompletedQuestList"
                                   : MRK3Save::getWorld() + "_mapQuestList";
    return {mapType,
            "textOnMapButton",
            "textUnderMapButton",
            "starOnMapButton",
            "mapPadMedal",
            "mapPadNew",
            "textOnMapBigButton",
            "textUnderMapBigButton",
            "mapZoomOut",
            quests};
}
} // namespace

std::vector<std::string> worldMapPictures() {
    const int mall = MRK3Save::getMall();
    const std::string type = worldMapType(mall);
    if (type.empty()) {
        return {};
    }
    // The background the map sets itself, as refreshMap picks it.
    const std::string world = MRK3Save::getWorld();
    const std::string background =
        MRK3Save::getReachedMall() > mall
            ? mapPastPictureName(world)
            : mapZoomPictureName(world, MRK3Save::getDepartmentUpgrade());
    std::vector<std::string> names = {background,
                                      "pic_detailPad_" + world,
                                      "pic_iconMiniStar_" + world,
                                      "pic_thumb-questionMark-small",
                                      "pic_pad-build02",
                                      "pic_pad-notEnoughStarSmall",
                                      "pic_pad-restocking",
                                      "pic_pad-enter02",
                                      worldViewPictureName()};
    // The tutorial due as the map opens shows its first step at once; its blocker covers the
    // whole screen.
    for (std::string& picture : tutorial::firstStepPictures(COMap::dueTutorialAhead())) {
        names.push_back(std::move(picture));
    }
    // Buttons the map disables as it opens show their disabled picture instead.
    const ResourceProperty buttons[] = {{"CO2DButton", "normalImage"}};
    std::vector<std::string> buttonPictures;
    resourceNamesOfType(KZEntityTypeMgr::instance()->acquire(type, true), buttons, buttonPictures);
    for (const std::string& name : buttonPictures) {
        if (KZAnimDataMgr::instance()->hasResource(name + "Disabled")) {
            names.push_back(name + "Disabled");
        }
    }
    return pictureFilesOfTypes(typesOpenedWith(type), names);
}

std::vector<std::string> worldMapFonts() {
    const std::string type = worldMapType(MRK3Save::getMall());
    return type.empty() ? std::vector<std::string>() : fontsOfTypes(typesOpenedWith(type));
}

void decodeWorldMapAhead() {
    PLImage::decodeAhead(worldMapPictures());
    holdFontsAhead(worldMapFonts());
}
