// The world view in a session over every screen, on the game's own clock and pacing, as a
// player with the first mall's three departments bought plays it: the main menu, the world map,
// a shop day, its summary, the map again from the summary's "Next", the upgrade screen, each
// minigame and the main menu again, with the map between them and its world view opened and
// closed ten times on the way. Each screen runs a few seconds; its resident memory is printed
// as it is left, each world view visit with the map after it, then the map at rest after the
// visits beside the map at rest before them, the peak and the end. Targets: resident under 80
// MB all along, and the map at rest after the visits within 2 MB of the map before them. On
// SDL's offscreen driver by default; with MERCANTO_BENCH_VIDEODRIVER=x11 under Xvfb in a real
// window, the renderer chosen as the game chooses it.
//
//   bench_worldview [seconds per screen (default 3)] [seconds at rest on the map (default 5)]
#include "FrontEnd.h"

#include "base/ScreenChanges.h"
#include "map/COMap.h"
#include "map/COSummary.h"
#include "os/sdl/SdlLargeBlocks.h"
#include "platform/KZMusic.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

using namespace frontend;

void report(const char* screen) {
    // One reading: arguments are read in no set order, and a peak read before a later resident
    // size could fall below it.
    const ResidentMemory memory = residentMemory();
    std::printf("%-26s resident %6.1f MB  peak %6.1f MB  heap %6.1f MB  SDL blocks kept %4.1f MB\n",
                screen, memory.megabytes, memory.peakMegabytes, liveHeapMegabytes(),
                double(os::keptSdlBlockLength()) / (1 << 20));
    std::fflush(stdout);
}

bool fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    return false;
}

// The zoom of the world view as it opens.
constexpr double kZoomSeconds = 0.75;
constexpr int kWorldViewVisits = 10;
// How far the map at rest after the visits may lie above the map before them.
constexpr double kMapRestGrowthMegabytes = 2.0;

// The first mall's three departments bought, a few days on, every map tutorial seen: the
// player of the session.
void progressProfile() {
    MRK3Save::setMall(1);
    MRK3Save::setReachedMall(1);
    MRK3Save::setNumPlay(8);
    MRK3Save::setDepartmentUpgrade(1);
    MRK3Save::setUpgradeStar(12);
    for (const char* department : {"Rio_Fruit", "Rio_Sport", "Rio_Fashion"}) {
        MRK3Save::setDepartmentOpen(department, true);
    }
    for (int n = 1; n <= 9; ++n) {
        MRK3Save::setMapTutorialDone(n);
    }
    for (const char* kind : {"girl", "grandma", "housewife"}) {
        MRK3Save::setCustomerUnlocked(kind);
    }
}

// The map as a screen's way back opens it, looked at for a while; null when it did not open.
COMap* enterMap(double perScreen) {
    clearRoot();
    if (!screenChanges().enterWorldMap()) {
        return nullptr;
    }
    KZEntity* map = rootChild(MRK3Save::getWorld() + "_Map");
    runFor(perScreen);
    report("world map");
    return map ? map->getComponent<COMap>() : nullptr;
}

struct Visits {
    int done = 0;
    double mapBefore = 0.0;
};

// The world view opened from the map as its zoom button does, looked at, and closed as its back
// button does; the view and the map after it are reported.
bool visitWorldView(COMap* map, double perScreen, Visits& visits) {
    if (!map) {
        return fail("no map to open the world view from");
    }
    ++visits.done;
    map->openWorldView(nullptr);
    // The zoom's frames, on the game's own pacing: how many it draws and its slowest.
    const double start = wallSeconds();
    int frames = 0;
    double longest = 0.0;
    while (wallSeconds() - start < kZoomSeconds) {
        const double before = wallSeconds();
        game().update();
        longest = std::max(longest, wallSeconds() - before);
        ++frames;
    }
    runFor(perScreen);
    const std::string view = "world view " + std::to_string(visits.done);
    report(view.c_str());
    std::printf("  zoom: %d frames in %.2f s, the longest %.1f ms\n", frames, kZoomSeconds,
                longest * 1000.0);
    map->closeWorldView(nullptr);
    runFor(perScreen);
    const std::string after = "map after view " + std::to_string(visits.done);
    report(after.c_str());
    return true;
}

bool session(double perScreen, double rest) {
    if (startUpToMainMenu() < 0) {
        return fail("the main menu was not reached");
    }
    runFor(perScreen);
    report("main menu");

    clearRoot();
    if (!switchToFirstDayPlayer("Bench")) {
        return fail("no player");
    }
    writeSecondDaySave();
    progressProfile();
    Visits visits;
    COMap* map = enterMap(perScreen);
    if (!map) {
        return fail("the world map did not open");
    }
    runFor(rest);
    visits.mapBefore = residentMemory().megabytes;
    report("world map at rest");
    for (int i = 0; i < 2; ++i) {
        if (!visitWorldView(map, perScreen, visits)) {
            return false;
        }
    }

    KZEntityPtr keepStage;
    COSummary* summaryComponent = playDayToSummary(perScreen, keepStage, report);
    if (!summaryComponent) {
        return false;
    }
    // The minigames come in their own turn below: "Next" goes to the map.
    MRK3Save::setDueMinigame("");
    summaryComponent->onNext(nullptr);
    keepStage.reset(); // the day goes as "Next" leaves it
    runFor(perScreen);
    KZEntity* mapFromSummary = rootChild("Rio_Map");
    if (!mapFromSummary) {
        return fail("the summary's next did not open the map");
    }
    report("world map from summary");
    if (!visitWorldView(mapFromSummary->getComponent<COMap>(), perScreen, visits)) {
        return false;
    }

    clearRoot();
    KZEntitySystem::instance()->getRoot()->appendNewChild("upgradeStage");
    runFor(perScreen);
    report("upgrade screen");
    if (!visitWorldView(enterMap(perScreen), perScreen, visits)) {
        return false;
    }

    for (const char* type : kSessionMinigames) {
        if (!playMinigame(type, perScreen)) {
            return false;
        }
        report(type);
        if (!visitWorldView(enterMap(perScreen), perScreen, visits)) {
            return false;
        }
    }
    if (visits.done != kWorldViewVisits) {
        return fail("the world view was not visited ten times");
    }

    // The last visit's map, left alone as long as the first one was.
    runFor(rest);
    const double mapAfter = residentMemory().megabytes;
    report("world map at rest again");
    std::printf("map at rest: %.1f MB before the world view visits, %.1f MB after %d "
                "(%+.1f MB, target within %.1f MB)\n",
                visits.mapBefore, mapAfter, visits.done, mapAfter - visits.mapBefore,
                kMapRestGrowthMegabytes);

    clearRoot();
    KZEntitySystem::instance()->getRoot()->appendNewChild("mainMenu");
    runFor(perScreen);
    report("main menu again");
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const double perScreen = argc > 1 ? std::atof(argv[1]) : 3.0;
    const double rest = argc > 2 ? std::atof(argv[2]) : 5.0;
    if (!(perScreen > 0.0) || !(rest > 0.0)) {
        std::fprintf(stderr, "usage: %s [seconds per screen] [seconds at rest on the map]\n",
                     argv[0]);
        return 2;
    }
    printMachine();
    prepareHeadlessRun();
    useTheGamesOwnRendererInARealWindow();
    // Her first day is played in a process of its own: this one holds only what the measured
    // screens leave.
    if (!makeFirstDayPlayer("Bench")) {
        std::fprintf(stderr, "the first day could not be played\n");
        return 1;
    }
    const bool done = session(perScreen, rest);
    const ResidentMemory memory = residentMemory();
    std::printf("peak resident %.1f MB, at the end %.1f MB (target under 80 MB)\n",
                memory.peakMegabytes, memory.megabytes);
    game().shutDown();
    return done ? 0 : 1;
}
