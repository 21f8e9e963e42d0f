// Shared by the front-end programs: the game started in-process on SDL's headless drivers with
// temporary per-user folders, driven to its main menu, and the process's memory figures.
#pragma once

#include "app/Game.h"
#include "app/KZRegistration.h"
#include "base/ScreenChanges.h"
#include "base/MRK3Save.h"
#include "entity/KZEntity.h"
#include "entity/KZEntitySystem.h"
#include "files/KZPropertySet.h"
#include "files/PLProfileSystem.h"
#include "map/COSummary.h"
#include "minigames/COMinigames.h"
#include "platform/KZMusic.h"
#include "platform/PLInputSystem.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace frontend {

inline Game& game() {
    static Game instance;
    return instance;
}

// The run's temporary per-user folder, removed at its end.
inline std::string& benchDataFolder() {
    static std::string folder;
    return folder;
}

inline void removeBenchDataFolder() {
    if (!benchDataFolder().empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(benchDataFolder(), ignored);
        benchDataFolder().clear();
    }
}

// Headless, and never the real per-user or runtime folders. SDL's software renderer, with the
// window's surface kept in memory rather than shown through GL, draws each frame before present
// returns, so a frame's time includes its drawing; software GL would only queue the work.
// MERCANTO_BENCH_VIDEODRIVER names another video driver (x11, for a real window under Xvfb).
// MERCANTO_BENCH_DATA_HOME names a per-user folder to use and keep instead, so that a second
// run finds what the first one left there (the renderer's verdict, the settings).
inline void prepareHeadlessRun() {
    // The temporary folder goes at exit, after the engine's singletons: their teardown still
    // writes to the log file in it.
    benchDataFolder();
    std::atexit(&removeBenchDataFolder);
    const char* kept = std::getenv("MERCANTO_BENCH_DATA_HOME");
    char dataTemplate[] = "/tmp/mercanto-bench-XXXXXX";
    const char* data = kept && *kept ? kept : mkdtemp(dataTemplate);
    if (data) {
        setenv("XDG_DATA_HOME", data, 1);
        setenv("XDG_RUNTIME_DIR", data, 1);
        if (data != kept) {
            benchDataFolder() = data;
        }
    }
    const char* driver = std::getenv("MERCANTO_BENCH_VIDEODRIVER");
    setenv("SDL_VIDEODRIVER", driver && *driver ? driver : "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    game();
    registerEngineClasses(&registerGameClasses);
}

// The root's last child of an entity type, or null.
inline KZEntity* rootChild(const std::string& type) {
    KZEntity* root = KZEntitySystem::instance()->getRoot();
    for (int i = root->getNumChildren() - 1; i >= 0; --i) {
        if (root->getChildAt(i)->entityTypeName() == type) {
            return root->getChildAt(i);
        }
    }
    return nullptr;
}

// Every screen taken down and the music stopped, as between two runs.
inline void clearRoot() {
    KZEntity* root = KZEntitySystem::instance()->getRoot();
    while (root->getNumChildren() > 0) {
        root->removeChildAt(0);
    }
    root->update(0.0f);
    KZMusic::instance()->popAll();
}

// In a real window (MERCANTO_BENCH_VIDEODRIVER set) the game chooses its renderer as a player's
// start does.
inline void useTheGamesOwnRendererInARealWindow() {
    const char* driver = std::getenv("MERCANTO_BENCH_VIDEODRIVER");
    if (driver && *driver) {
        unsetenv("SDL_RENDER_DRIVER");
        unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
    }
}

inline bool mainMenuShown() {
    KZEntity* root = KZEntitySystem::instance()->getRoot();
    for (int i = 0; i < root->getNumChildren(); ++i) {
        if (root->getChildAt(i)->entityTypeName() == "mainMenu") {
            return true;
        }
    }
    return false;
}

inline void pushMouse(int32_t action, int x, int y) {
    INEVENTPtr event(new INEVENT);
    event->device = INEVENT::DEVICE_MOUSE;
    event->action = action;
    event->x = event->prevX = x;
    event->y = event->prevY = y;
    PLInputSystem::instance()->pushEvent(event);
}

inline void click(int x, int y) {
    for (int32_t action : {INEVENT::ACTION_MOVE, INEVENT::ACTION_DOWN, INEVENT::ACTION_UP}) {
        pushMouse(action, x, y);
    }
}

// Starts the game, then clicks every frame (the splash logos and the cinematic's scenes give
// way to clicks) until the main menu exists and one frame has drawn it; beforeFrame runs before
// each frame. Returns the frames taken, or -1 when start-up failed or the menu never came.
inline int startUpToMainMenu(const std::function<void()>& beforeFrame = {}) {
    KZGameApp::setApplication(&game());
    if (!game().startUp()) {
        return -1;
    }
    int frames = 0;
    auto frame = [&beforeFrame] {
        if (beforeFrame) {
            beforeFrame();
        }
        game().update();
    };
    while (!mainMenuShown() && frames < 2000) {
        click(640, 300);
        frame();
        ++frames;
    }
    if (!mainMenuShown()) {
        return -1;
    }
    frame();
    return frames;
}

// The keys of the benchmarks' player on her second day, as the game wrote them.
inline KZPropertySet& secondDayKeys() {
    static KZPropertySet keys;
    return keys;
}

// The current player made as the main menu makes a new one, and her first day on the fruit
// floor played as far as the game records it: the day opened behind its intro pad, started,
// its goal taken, the shop closed, and the summary saving the passed day. The game runs on a
// clock of this function's own; the started game has a current player and an empty root. True
// when the summary saved the day; its keys are then in secondDayKeys().
inline bool playFirstDay() {
    static double seconds = 0.0;
    game().setClock([] { return seconds; });
    game().setSleep([](double) {});
    const auto frames = [](int count) {
        for (int i = 0; i < count; ++i) {
            seconds += 1.0 / 60.0;
            game().update();
        }
    };
    MRK3Save::writeNewPlayer();
    MRK3Save::setMode(true);
    PLProfileSystem::instance()->save();
    KZEntity* root = KZEntitySystem::instance()->getRoot();
    KZEntity* stageEntity = root->appendNewChild("Rio_Fruit");
    COPlayStage* stage = stageEntity->getComponent<COPlayStage>();
    if (!stage) {
        return false;
    }
    for (int i = 0; i < 60 && !stage->priv()->dayBuilt; ++i) {
        frames(1);
    }
    if (!stage->priv()->introPad) {
        return false;
    }
    frames(30);
    stage->onIntroOk(nullptr);
    frames(4 * 60); // the opening announcement slides through
    stage->addTakings(stage->priv()->goal);
    frames(30);
    stage->onCloseShopClicked(nullptr);
    for (int i = 0; i < 10 * 60 && MRK3Save::getNumPlay(0) < 2; ++i) {
        frames(1);
    }
    const bool saved = MRK3Save::getNumPlay(0) == 2 && stage->priv()->summary;
    if (saved) {
        secondDayKeys().clear();
        secondDayKeys().insertSubSet(*PLProfileSystem::instance()->getUserSet(), "");
    }
    while (root->getNumChildren() > 0) {
        root->removeChildAt(0);
    }
    root->update(0.0f);
    KZMusic::instance()->popAll();
    return saved;
}

inline double wallSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Frames on the game's own pacing for that long on the wall clock. The sessions here never ask
// the game to end, so an end is a fault of the run.
inline void runFor(double seconds) {
    const double start = wallSeconds();
    while (wallSeconds() - start < seconds) {
        if (!game().update()) {
            std::fprintf(stderr, "the game ended by itself\n");
            std::exit(1);
        }
    }
}

// True when entity is one of the root's children: a screen the player sees. Compares pointers
// only, so a screen already gone is never read.
inline bool onRoot(const KZEntity* entity) {
    KZEntity* root = KZEntitySystem::instance()->getRoot();
    for (int i = 0; entity && i < root->getNumChildren(); ++i) {
        if (root->getChildAt(i) == entity) {
            return true;
        }
    }
    return false;
}

// The six minigames, in the order the sessions visit them.
inline const char* const kSessionMinigames[] = {"minigamesMatch", "minigamesOddOneOut",
                                                "minigamesFit",   "minigamesJigsaw",
                                                "minigamesSwap",  "minigamesBox"};

// A minigame as the map opens it, on a cleared root and the first department, its intro pad's
// play pressed, then played for perScreen; false after a line when the type is no minigame.
inline bool playMinigame(const char* type, double perScreen) {
    clearRoot();
    KZEntity* minigame = KZEntitySystem::instance()->getRoot()->appendNewChild(type);
    if (!screenChanges().isMinigame(minigame)) {
        std::fprintf(stderr, "a minigame type is no minigame\n");
        return false;
    }
    screenChanges().startMinigame(minigame, "Rio_Fruit", false);
    runFor(0.5);
    if (COMinigames* board = minigame->getComponent<COMinigames>()) {
        board->startPlay(nullptr); // the intro pad's play
    }
    runFor(perScreen);
    return true;
}

// The first department's day opened on a cleared root, started from its intro pad, its goal
// taken and the shop closed: its summary, on the screen, or null after a line saying what went
// wrong. The day is held in keepStage while its summary is read: once the summary's pad is up
// the summary takes the day off the screen, and the session still reads the day's stage.
inline COSummary* playDayToSummary(double perScreen, KZEntityPtr& keepStage,
                                   const std::function<void(const char*)>& report) {
    const auto fail = [](const char* what) {
        std::fprintf(stderr, "%s\n", what);
        return nullptr;
    };
    clearRoot();
    KZEntity* stage = KZEntitySystem::instance()->getRoot()->appendNewChild("Rio_Fruit");
    keepStage = stage->selfRef();
    runFor(0.5);
    click(640, 612); // the intro pad's start
    runFor(perScreen);
    report("shop day");
    COPlayStage* play = stage->getComponent<COPlayStage>();
    if (!play) {
        return fail("the day has no play stage");
    }
    play->addTakings(play->priv()->goal);
    runFor(0.1);
    play->onCloseShopClicked(nullptr);
    runFor(perScreen);
    // A day whose summary could not open hands over to the map or the menu: no summary then.
    KZEntity* summary = play->priv()->summary;
    if (!summary || !onRoot(summary)) {
        return fail("the day's end showed no summary");
    }
    COSummary* summaryComponent = summary->getComponent<COSummary>();
    if (!summaryComponent) {
        return fail("the day's summary has no summary component");
    }
    report("summary");
    return summaryComponent;
}

// Makes the player named user in the per-user folder and plays her first day (playFirstDay) in
// a process of its own, before this one starts the game: the caller's clock stays its own, and
// the game then reads her save as a returning player's. False when that failed.
inline bool makeFirstDayPlayer(const char* user) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
        bool played = false;
        KZGameApp::setApplication(&game());
        if (game().startUp()) {
            game().update();
            clearRoot();
            PLProfileSystem* profiles = PLProfileSystem::instance();
            played = profiles->addUser(user) && profiles->switchUser(user) && playFirstDay();
            game().shutDown();
        }
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(played ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Makes the player named user, whose first day makeFirstDayPlayer played, the current one, and
// keeps her save for writeSecondDaySave. False when she is not on her second day.
inline bool switchToFirstDayPlayer(const char* user) {
    PLProfileSystem* profiles = PLProfileSystem::instance();
    if (!profiles->switchUser(user)) {
        return false;
    }
    secondDayKeys().clear();
    secondDayKeys().insertSubSet(*profiles->getUserSet(), "");
    return MRK3Save::getNumPlay(0) == 2;
}

// Starts the game with an empty root and the player named user current, her first day played
// (makeFirstDayPlayer), for benchmarks that build their own screen. False when the player,
// start-up or the profile failed.
inline bool startWithProfile(const char* user) {
    if (!makeFirstDayPlayer(user)) {
        return false;
    }
    KZGameApp::setApplication(&game());
    if (!game().startUp()) {
        return false;
    }
    // The first frame finishes the start-up (the sound, the common resources): no benchmark's
    // first timed frame is to carry it.
    game().update();
    KZEntity* root = KZEntitySystem::instance()->getRoot();
    while (root->getNumChildren() > 0) {
        root->removeChildAt(0);
    }
    root->update(0.0f);
    return switchToFirstDayPlayer(user);
}

// The current player's save put back to her second day as her first day left it: after
// startWithProfile, the save it read; otherwise her first day is played here first, on the
// game's own clock and pacing afterwards. False when that day could not be played.
inline bool writeSecondDaySave() {
    if (secondDayKeys().getKeyOrder().empty()) {
        const bool played = playFirstDay();
        game().setClock({});
        game().setSleep({});
        if (!played) {
            return false;
        }
    }
    KZPropertySet* keys = PLProfileSystem::instance()->getUserSet();
    if (!keys) {
        return false;
    }
    keys->clear();
    keys->insertSubSet(secondDayKeys(), "");
    return true;
}

// The resident size and its peak, both from the kernel's own account in /proc/self/status, in
// MB of 2^20 bytes. The kernel updates its peak lazily, so the peak also takes in every resident
// size read before: a figure printed beside it is never above it.
struct ResidentMemory {
    double megabytes = 0.0;
    double peakMegabytes = 0.0;
};

inline ResidentMemory residentMemory() {
    static double highestSeen = 0.0;
    ResidentMemory memory;
    FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    while (status && std::fgets(line, sizeof line, status)) {
        long kilobytes = 0;
        if (std::sscanf(line, "VmRSS: %ld kB", &kilobytes) == 1) {
            memory.megabytes = double(kilobytes) / 1024.0;
        } else if (std::sscanf(line, "VmHWM: %ld kB", &kilobytes) == 1) {
            memory.peakMegabytes = double(kilobytes) / 1024.0;
        }
    }
    if (status) {
        std::fclose(status);
    }
    highestSeen = std::max({highestSeen, memory.megabytes, memory.peakMegabytes});
    memory.peakMegabytes = highestSeen;
    return memory;
}

inline double residentMegabytes() {
    return residentMemory().megabytes;
}

inline double peakResidentMegabytes() {
    return residentMemory().peakMegabytes;
}

// The machine a figure comes from, as Google Benchmark's header gives it: its CPUs and the load
// averages at the start.
inline void printMachine() {
    double load[3] = {0.0, 0.0, 0.0};
    const int known = getloadavg(load, 3);
    std::printf("Run on %ld CPUs, load average %.2f %.2f %.2f%s\n", sysconf(_SC_NPROCESSORS_ONLN),
                load[0], load[1], load[2], known == 3 ? "" : " (unknown)");
    std::fflush(stdout);
}

// Bytes the program holds from malloc right now, large blocks of their own included.
inline double liveHeapMegabytes() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

} // namespace frontend
