// How long the game takes to end after a long session, and what the time goes to. A child
// process plays rounds of screens on the game's own clock and pacing (the world map, a shop day
// that misses its goal with its summary, the map again, the upgrade screen, a minigame) for the
// minutes asked, opens the screen asked, and is then asked to end: its window closed (SDL's
// close and quit events, as a window manager's close gives them) or a SIGTERM. It then ends as
// the program does: frames until the pump says quit, the shut-down (its steps taken one by one,
// then the singletons it leaves to the exit list) and the exit list, which here also removes
// the run's temporary folder. The parent times the whole, from the request until the process is
// gone; the child prints each step's share: what the quit waits for. Target: under 1 s. On SDL's
// offscreen driver by default; with MERCANTO_BENCH_VIDEODRIVER=x11 under Xvfb in a real window.
//
//   bench_quit [minutes (default 3)] [close|term (default close)] [map|fail|day (default map)]
#include "FrontEnd.h"

#include "base/ScreenChanges.h"
#include "entity/KZEntityTypeMgr.h"
#include "files/KZFileSystem.h"
#include "files/PLFileSystem.h"
#include "files/PLStringTable.h"
#include "files/PLWatchThread.h"
#include "map/COMap.h"
#include "minigames/COMinigames.h"
#include "os/OsProcess.h"
#include "platform/KZSoundMgr.h"
#include "platform/PLImage.h"
#include "platform/PLWindow.h"
#include "scene/KZAnimDataMgr.h"
#include "scene/KZParticleMgr.h"
#include "ui/PLFontMgr.h"

#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace frontend;

KZEntity* openScreen(const char* type) {
    clearRoot();
    return KZEntitySystem::instance()->getRoot()->appendNewChild(type);
}

// A shop day on the fruit floor, started and closed before its goal: its summary says the goal
// was missed. Returns the summary's entity, or null.
KZEntity* missedDay() {
    KZEntity* stage = openScreen("Rio_Fruit");
    runFor(0.5);
    click(640, 612); // the intro pad's start
    runFor(2.0);
    COPlayStage* play = stage->getComponent<COPlayStage>();
    if (!play) {
        return nullptr;
    }
    play->onCloseShopClicked(nullptr);
    runFor(3.0);
    return play->priv()->summary;
}

bool round(int number) {
    const char* minigames[] = {"minigamesMatch",  "minigamesOddOneOut", "minigamesFit",
                               "minigamesJigsaw", "minigamesSwap",      "minigamesBox"};
    KZEntity* map = openScreen("Rio_Map");
    runFor(2.0);
    if (COMap* mapComponent = map->getComponent<COMap>()) {
        mapComponent->openWorldView(nullptr);
        runFor(1.0);
    }
    writeSecondDaySave();
    KZEntity* summary = missedDay();
    COSummary* summaryComponent = summary ? summary->getComponent<COSummary>() : nullptr;
    if (!summaryComponent) {
        std::fprintf(stderr, "the day's end showed no summary\n");
        return false;
    }
    summaryComponent->onNext(nullptr);
    runFor(2.0);
    openScreen("upgradeStage");
    runFor(2.0);
    KZEntity* minigame = openScreen(minigames[number % 6]);
    screenChanges().startMinigame(minigame, "Rio_Fruit", false);
    runFor(0.5);
    if (COMinigames* board = minigame->getComponent<COMinigames>()) {
        board->startPlay(nullptr);
    }
    runFor(3.0);
    return true;
}

bool openLastScreen(const std::string& screen) {
    writeSecondDaySave();
    if (screen == "fail") {
        return missedDay() != nullptr;
    }
    if (screen == "day") {
        KZEntity* stage = openScreen("Rio_Fruit");
        runFor(0.5);
        click(640, 612);
        runFor(3.0);
        return stage->getComponent<COPlayStage>() != nullptr;
    }
    openScreen("Rio_Map");
    runFor(3.0);
    return true;
}

void askToEnd(const std::string& way) {
    if (way == "term") {
        kill(getpid(), SIGTERM);
        return;
    }
    // What SDL gives for a window manager's close of its only window.
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    for (Uint32 id = 1; id < 64 && close.window.windowID == 0; ++id) {
        SDL_Window* window = SDL_GetWindowFromID(id);
        if (window && (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN)) {
            close.window.windowID = id;
        }
    }
    SDL_PushEvent(&close);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

double g_askedAt = 0.0;
double g_exitListFrom = 0.0;

void reportExitList() {
    std::printf("  %-40s %7.3f s\n", "exit list (the remaining singletons)",
                wallSeconds() - g_exitListFrom);
    std::fflush(stdout);
}

// The child's whole life; the request's moment goes to the parent through `answer`.
int child(double minutes, const std::string& way, const std::string& screen, int answer) {
    // Registered first, so it runs after every singleton the exit list destroys.
    std::atexit(&reportExitList);
    prepareHeadlessRun();
    useTheGamesOwnRendererInARealWindow();
    if (!makeFirstDayPlayer("Bench")) {
        std::fprintf(stderr, "the first day could not be played\n");
        return 1;
    }
    os::catchTerminationRequests();
    if (startUpToMainMenu() < 0) {
        std::fprintf(stderr, "the main menu was not reached\n");
        return 1;
    }
    clearRoot();
    if (!switchToFirstDayPlayer("Bench")) {
        std::fprintf(stderr, "no player\n");
        return 1;
    }
    const double start = wallSeconds();
    int rounds = 0;
    while (wallSeconds() - start < minutes * 60.0) {
        if (!round(rounds++)) {
            return 1;
        }
    }
    if (!openLastScreen(screen)) {
        std::fprintf(stderr, "the last screen did not open\n");
        return 1;
    }
    const ResidentMemory memory = residentMemory();
    std::printf("%d rounds in %.0f s; resident %.1f MB, %zu pictures decoding ahead\n", rounds,
                wallSeconds() - start, memory.megabytes, PLImage::picturesDecodedAhead().size());
    std::fflush(stdout);

    g_askedAt = wallSeconds();
    if (write(answer, &g_askedAt, sizeof g_askedAt) != sizeof g_askedAt) {
        return 1;
    }
    close(answer);
    askToEnd(way);
    int frames = 0;
    double step = wallSeconds();
    while (game().update()) {
        ++frames;
    }
    auto part = [&step](const char* what) {
        const double now = wallSeconds();
        std::printf("  %-40s %7.3f s\n", what, now - step);
        step = now;
    };
    std::printf("ended %s on the %s after %.1f min:\n", way.c_str(), screen.c_str(), minutes);
    char framesLine[64];
    std::snprintf(framesLine, sizeof framesLine, "frames until the quit (%d)", frames);
    part(framesLine);
    // As the engine's shut-down step begins; then the game's shut-down, step by step (each
    // step it then finds done costs it nothing).
    os::releaseTerminationRequests();
    os::noteProgramEnding();
    PLWatchThread::stopAssetsMonitor();
    part("the asset watcher's thread");
    PLImage::stopDecodingAhead();
    part("the decoding ahead");
    KZEntitySystem::destroy();
    part("the entity tree");
    game().shutDown();
    part("the rest of the shut-down (the window)");
    KZMusic::destroy();
    part("the music");
    KZSoundMgr::destroy();
    part("the sounds and the audio device");
    KZAnimDataMgr::destroy();
    PLFontMgr::destroy();
    KZParticleMgr::destroy();
    part("the picture, font and particle caches");
    KZEntityTypeMgr::destroy();
    PLStringTable::destroy();
    GameDataTables::destroy();
    part("the entity types and the tables");
    PLProfileSystem::destroy();
    part("the profiles");
    PLInputSystem::destroy();
    PLFileSystem::destroy();
    KZFileSystem::destroy();
    part("the input and the file systems");
    std::printf("  %-40s %7.3f s\n", "shut-down until the exit list", step - g_askedAt);
    std::fflush(stdout);
    g_exitListFrom = wallSeconds();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const double minutes = argc > 1 ? std::atof(argv[1]) : 3.0;
    const std::string way = argc > 2 ? argv[2] : "close";
    const std::string screen = argc > 3 ? argv[3] : "map";
    if (!(minutes >= 0.0) || (way != "close" && way != "term") ||
        (screen != "map" && screen != "fail" && screen != "day")) {
        std::fprintf(stderr, "usage: %s [minutes] [close|term] [map|fail|day]\n", argv[0]);
        return 2;
    }
    printMachine();
    int fds[2];
    if (pipe(fds) != 0) {
        return 1;
    }
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::exit(child(minutes, way, screen, fds[1]));
    }
    close(fds[1]);
    double askedAt = 0.0;
    const bool asked = read(fds[0], &askedAt, sizeof askedAt) == sizeof askedAt;
    int status = 0;
    waitpid(pid, &status, 0);
    const double ended = wallSeconds();
    if (!asked || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the session failed\n");
        return 1;
    }
    std::printf("the process was gone %.3f s after the request (target under 1 s)\n",
                ended - askedAt);
    return 0;
}
