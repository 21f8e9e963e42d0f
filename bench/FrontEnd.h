// Shared by the front-end programs: the game started in-process on SDL's headless drivers with
// temporary per-user folders, driven to its main menu, and the process's memory figures.
#pragma once

#include "app/Game.h"
#include "app/KZRegistration.h"
#include "base/MRK3Save.h"
#include "entity/KZEntity.h"
#include "entity/KZEntitySystem.h"
#include "files/PLProfileSystem.h"
#include "platform/KZMusic.h"
#include "platform/PLInputSystem.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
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

// Starts the game with an empty root and a fresh current profile named user, for benchmarks
// that build their own screen. False when start-up or the profile failed.
inline bool startWithProfile(const char* user) {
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
    PLProfileSystem* profiles = PLProfileSystem::instance();
    return profiles->addUser(user) && profiles->switchUser(user);
}

// The current player's save on the first mall's second day, the fruit floor built and every
// map tutorial seen: the map opens the day itself, with no upgrade screen or tutorial between.
inline void writeSecondDaySave() {
    MRK3Save::setMall(1);
    MRK3Save::setReachedMall(1);
    MRK3Save::setNumPlay(2);
    MRK3Save::setMode(true);
    MRK3Save::setHint(10);
    MRK3Save::setDepartmentUpgrade(1);
    MRK3Save::setUpgradeStar(0);
    MRK3Save::setDepartmentOpen("Rio_Fruit", true);
    for (int n = 1; n <= 9; ++n) {
        MRK3Save::setMapTutorialDone(n);
    }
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

// Bytes the program holds from malloc right now, large blocks of their own included.
inline double liveHeapMegabytes() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

} // namespace frontend
