// A session over every screen on the game's own clock and pacing: the main menu, the world map,
// its world view, a shop day, its summary, the map again from the summary's "Next", the
// upgrade screen, each minigame, and the main menu again. Each screen runs a few seconds; its
// resident memory is printed as it is left, then the peak and the end. Target: resident under
// 80 MB all along. On SDL's offscreen driver by default; with MERCANTO_BENCH_VIDEODRIVER=x11
// under Xvfb in a real window, the renderer chosen as the game chooses it.
//
//   bench_session [seconds per screen (default 3)]
#include "FrontEnd.h"

#include "map/COMap.h"
#include "map/COSummary.h"
#include "platform/KZMusic.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"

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
    std::printf("%-26s resident %6.1f MB  peak %6.1f MB  heap %6.1f MB\n", screen, memory.megabytes,
                memory.peakMegabytes, liveHeapMegabytes());
    std::fflush(stdout);
}

bool fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    return false;
}

bool session(double perScreen) {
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
    for (const char* kind : {"girl", "grandma", "housewife"}) {
        MRK3Save::setCustomerUnlocked(kind);
    }
    KZEntity* map = KZEntitySystem::instance()->getRoot()->appendNewChild("Rio_Map");
    runFor(perScreen);
    report("world map");
    COMap* mapComponent = map->getComponent<COMap>();
    if (!mapComponent) {
        return fail("the map has no map component");
    }
    mapComponent->openWorldView(nullptr);
    runFor(perScreen);
    report("world view");

    KZEntityPtr keepStage;
    COSummary* summaryComponent = playDayToSummary(perScreen, keepStage, report);
    if (!summaryComponent) {
        return false;
    }
    summaryComponent->onNext(nullptr);
    keepStage.reset(); // the day goes as "Next" leaves it
    runFor(perScreen);
    if (!rootChild("Rio_Map")) {
        return fail("the summary's next did not open the map");
    }
    report("world map from summary");

    clearRoot();
    KZEntitySystem::instance()->getRoot()->appendNewChild("upgradeStage");
    runFor(perScreen);
    report("upgrade screen");

    for (const char* type : kSessionMinigames) {
        if (!playMinigame(type, perScreen)) {
            return false;
        }
        report(type);
    }

    clearRoot();
    KZEntitySystem::instance()->getRoot()->appendNewChild("mainMenu");
    runFor(perScreen);
    report("main menu again");
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const double perScreen = argc > 1 ? std::atof(argv[1]) : 3.0;
    if (!(perScreen > 0.0)) {
        std::fprintf(stderr, "usage: %s [seconds per screen]\n", argv[0]);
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
    const bool done = session(perScreen);
    const ResidentMemory memory = residentMemory();
    std::printf("peak resident %.1f MB, at the end %.1f MB (target under 80 MB)\n",
                memory.peakMegabytes, memory.megabytes);
    game().shutDown();
    return done ? 0 : 1;
}
