// The real game on the generated assets played by a seeded monkey from a new player: random
// clicks, drags, right-clicks, pointer moves and keys aimed at whatever takes input, the clock
// covering several fixed steps a frame, on every screen in turn. Nothing may crash, trip a
// sanitizer or log an error; the live heap, read in one state after each round of screens,
// and the entity count stay bounded.
#include "game/GameTestSupport.h"

#include "base/MRK3Save.h"
#include "base/ScreenChanges.h"
#include "core/KZMath.h"
#include "entity/KZEntity.h"
#include "files/PLProfileSystem.h"
#include "map/COMap.h"
#include "map/COMapPrivate.h"
#include "map/COUpgradeStage.h"
#include "platform/PLGraphics.h"
#include "platform/PLImage.h"
#include "scene/KZCO2DRenderSystem.h"
#include "support/LogCapture.h"
#include "support/Monkey.h"
#include "ui/COTimer.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <malloc.h>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer's runtime; the compiler ships no header for it here.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Bytes the program holds from the allocator: AddressSanitizer's own count under it (its
// quarantine keeps freed blocks resident, so the resident size says nothing there).
double liveHeapMegabytes() {
#if defined(__SANITIZE_ADDRESS__)
    return double(__sanitizer_get_current_allocated_bytes()) / (1024.0 * 1024.0);
#else
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
#endif
}

class SoakTest : public GeneratedAssetsTest {
protected:
    // A new player named at the first menu; the menu stays for the monkey.
    void newPlayerAtTheMenu() {
        // Frames follow each other at once: the clock is the test's.
        game.setSleep([](double) {});
        start();
        click(640, 300);
        click(640, 300);
        run(0.5);
        click(640, 600);
        click(640, 600);
        run(1.0);
        type(kPlayer);
        click(640, 462);
        run(1.0);
        ASSERT_EQ(PLProfileSystem::instance()->getCurrentUser(), kPlayer);
    }

    // The screens of a tour, each opened as the game opens it and then left to the monkey.
    enum class Screen { Menu, Map, Day, Summary, Upgrade, Minigame };

    // From here on the player returns: the menu's Play leads to the map, whose tutorials are
    // done and whose departments are open, so the monkey can reach them on its own too. The
    // monkey may have deleted, renamed or switched the player on the menu: the tour's screens
    // are the named player's.
    static void returningPlayer() {
        PLProfileSystem* profiles = PLProfileSystem::instance();
        if (profiles->getCurrentUser() != kPlayer) {
            std::vector<std::string> names;
            profiles->getUserNames(names);
            const bool deleted = std::find(names.begin(), names.end(), kPlayer) == names.end();
            if (deleted) {
                profiles->addUser(kPlayer);
            }
            profiles->switchUser(kPlayer);
            if (deleted) {
                MRK3Save::writeNewPlayer();
            }
        }
        MRK3Save::setMode(true);
        MRK3Save::setNumPlay(2);
        for (int n = 1; n <= 9; ++n) {
            MRK3Save::setMapTutorialDone(n);
        }
        for (const char* department : kDepartments) {
            MRK3Save::setDepartmentOpen(department, true);
        }
        PLProfileSystem::instance()->save();
    }

    // Every screen taken down, as a screen change takes its own away, and the pause it may
    // have left behind with it.
    void clearScreens() {
        while (root()->getNumChildren() > 0) {
            root()->removeChildAt(0);
        }
        globalPause = false;
        frame(1.0 / 60.0);
    }

    // The screen put up over an empty root through the game's own screen changes; false when
    // it did not open.
    bool openTourScreen(Screen screen, const std::string& department,
                        const std::string& minigame) {
        clearScreens();
        switch (screen) {
        case Screen::Menu:
            return openMainMenu() != nullptr;
        case Screen::Map:
            return screenChanges().enterWorldMap();
        case Screen::Day:
            return openScreen(department, "COPlayStage") != nullptr;
        case Screen::Summary: {
            KZEntity* summary = openScreen("summaryScreen", nullptr);
            return summary &&
                   screenChanges().setSummaryResults(summary, 900, department, 2, 0.8f, 500, 6);
        }
        case Screen::Upgrade: {
            KZEntity* stage = openScreen("upgradeStage", "COUpgradeStage");
            if (stage) {
                stage->getComponent<COUpgradeStage>()->setNextStage(department);
            }
            return stage != nullptr;
        }
        case Screen::Minigame: {
            KZEntity* stage = root()->appendNewChild(minigame);
            if (!screenChanges().isMinigame(stage)) {
                return false;
            }
            screenChanges().startMinigame(stage, department, false);
            return true;
        }
        }
        return false;
    }

    static constexpr const char* kDepartments[] = {"Rio_Fruit", "Rio_Fashion", "Rio_Sport"};
    static constexpr const char* kMinigames[] = {"minigamesMatch", "minigamesOddOneOut",
                                                 "minigamesJigsaw", "minigamesSwap",
                                                 "minigamesFit", "minigamesBox"};
    static constexpr Screen kTour[] = {Screen::Menu,    Screen::Map,     Screen::Day,
                                       Screen::Summary, Screen::Upgrade, Screen::Minigame};
    static constexpr int kRounds = 8;
    static constexpr const char* kPlayer = "Monkey";

    struct Figures {
        long frames = 0;
        // The live heap on a fresh main menu after each round, and the growth over the run
        // that their trend gives.
        std::vector<double> readings;
        double growth = 0;
        int peakEntities = 0;
    };

    // The live heap with no picture decoded ahead: which ones wait depends on the screen the
    // monkey last left, and how far the decoders got on the machine's pace, not on the play.
    static double settledHeapMegabytes() {
        PLImage::finishDecodingAhead();
        PLImage::forgetDecodedAhead();
        return liveHeapMegabytes();
    }

    // Frames of monkey input on whatever screen is up; false when the game ended itself.
    bool monkeyFrames(monkey::Monkey& player, long count, Figures& figures) {
        for (long i = 0; i < count; ++i) {
            bool running = true;
            frame(player.frame() / 60.0, &running);
            if (!running) {
                ADD_FAILURE() << "the game ended by itself at frame " << figures.frames;
                return false;
            }
            if (++figures.frames % 600 == 0) {
                figures.peakEntities = std::max(figures.peakEntities, monkey::entitiesAlive());
            }
        }
        return true;
    }

    // The monkey first as the new player on the menu (the intro cinematic and the first day),
    // then in rounds over every screen, each opened in turn with a share of the frames. A
    // reading closes each round on a fresh main menu, so every reading is taken in the same
    // state whatever the monkey did; the first round fills what is loaded once per run, and the
    // trend of the readings after it tells what the play keeps. The frame budget alone sets
    // the run, so every machine plays and measures the same run however long it takes.
    Figures play(uint32_t seed, long budget) {
        Figures figures;
        gRandomGenerator.seed(static_cast<int32_t>(seed));
        monkey::Monkey player(seed);
        const std::string department = kDepartments[seed % std::size(kDepartments)];
        const std::string minigame = kMinigames[seed % std::size(kMinigames)];
        const long share = budget / (kRounds * long(std::size(kTour)) + 2);
        const auto begin = std::chrono::steady_clock::now();
        if (!monkeyFrames(player, budget - share * kRounds * long(std::size(kTour)), figures)) {
            return figures;
        }
        returningPlayer();
        std::string opened;
        for (int round = 0; round < kRounds; ++round) {
            for (Screen screen : kTour) {
                returningPlayer();
                if (!openTourScreen(screen, department, minigame)) {
                    ADD_FAILURE() << "screen " << int(screen) << " of the tour did not open";
                    return figures;
                }
                if (round == 0) {
                    opened += " " + monkey::screenName(root()->getChildAt(0));
                }
                if (!monkeyFrames(player, share, figures)) {
                    return figures;
                }
            }
            returningPlayer();
            if (!openTourScreen(Screen::Menu, department, minigame)) {
                ADD_FAILURE() << "the main menu did not open after round " << round;
                return figures;
            }
            run(0.5);
            figures.readings.push_back(settledHeapMegabytes());
        }
        figures.peakEntities = std::max(figures.peakEntities, monkey::entitiesAlive());
        // The first round loads what a run keeps once (the screens' types, tables, sounds and
        // glyphs): the trend is read from the second round's reading on, and told over as
        // many rounds as the run has.
        if (figures.readings.size() > 1) {
            figures.growth = medianSlope(std::vector<double>(figures.readings.begin() + 1,
                                                             figures.readings.end())) *
                             kRounds;
        }
        // Reported only: the run's length is the frame budget, whatever this says.
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        std::string visited, readings;
        for (const std::string& screen : player.screens()) {
            visited += " " + screen;
        }
        for (double reading : figures.readings) {
            readings += " " + std::to_string(reading).substr(0, 6);
        }
        RecordProperty("screens", visited);
        std::printf("seed %u: %ld frames in %.0f s, %ld actions, tour:%s, screens:%s; live heap "
                    "after each round (MB):%s; growth over the run %.2f MB; entities peak %d\n",
                    seed, figures.frames, seconds, player.actions(), opened.c_str(),
                    visited.c_str(), readings.c_str(), figures.growth, figures.peakEntities);
        return figures;
    }

    // The median of the slopes between every two readings (per reading): a reading taken
    // while something large happened to be let go, or held, moves it no more than any other.
    static double medianSlope(const std::vector<double>& values) {
        std::vector<double> slopes;
        for (size_t i = 0; i < values.size(); ++i) {
            for (size_t j = i + 1; j < values.size(); ++j) {
                slopes.push_back((values[j] - values[i]) / double(j - i));
            }
        }
        if (slopes.empty()) {
            return 0.0;
        }
        std::sort(slopes.begin(), slopes.end());
        const size_t n = slopes.size();
        return n % 2 ? slopes[n / 2] : (slopes[n / 2 - 1] + slopes[n / 2]) / 2.0;
    }

    void expectClean(LogCapture& log) {
        const std::vector<std::string> errors = monkey::unexpectedErrors(log.text());
        EXPECT_TRUE(errors.empty()) << errors.size() << " unexpected error lines, the first: "
                                    << (errors.empty() ? "" : errors.front());
    }
};

// Random play over every screen for a frame budget, a few minutes on a quiet machine; the
// run's figures are printed. MERCANTO_SOAK_FRAMES and MERCANTO_SOAK_SEED change the budget and
// the seed; every seed plays the same rounds of screens, its own department and minigame.
TEST_F(SoakTest, RandomPlayOnEveryScreen) {
    LogCapture log;
    newPlayerAtTheMenu();
    const char* frames = std::getenv("MERCANTO_SOAK_FRAMES");
    // The map, the floors and the minigames cost more a frame than the menu does: this budget
    // keeps the sanitized run to a few minutes on a quiet machine.
    const long budget = frames ? std::atol(frames) : 22000;
    const char* seed = std::getenv("MERCANTO_SOAK_SEED");
    const Figures figures = play(seed ? uint32_t(std::strtoul(seed, nullptr, 10)) : 20261214u,
                                 budget);
    EXPECT_EQ(figures.frames, budget);
    EXPECT_EQ(figures.readings.size(), size_t(kRounds));
    EXPECT_LT(figures.growth, 1.0) << "live heap growth over the run";
    EXPECT_LT(figures.peakEntities, 20000);
    expectClean(log);
}

// The largest single allocation SDL makes while a watch lives; the old functions serve them.
size_t g_largest = 0;
SDL_malloc_func g_malloc;
SDL_calloc_func g_calloc;
SDL_realloc_func g_realloc;
SDL_free_func g_free;

class SdlAllocationWatch {
public:
    SdlAllocationWatch() {
        SDL_GetMemoryFunctions(&g_malloc, &g_calloc, &g_realloc, &g_free);
        SDL_SetMemoryFunctions(
            [](size_t size) {
                g_largest = std::max(g_largest, size);
                return g_malloc(size);
            },
            [](size_t count, size_t size) {
                g_largest = std::max(g_largest, count * size);
                return g_calloc(count, size);
            },
            [](void* memory, size_t size) {
                g_largest = std::max(g_largest, size);
                return g_realloc(memory, size);
            },
            [](void* memory) { g_free(memory); });
        g_largest = 0;
    }
    ~SdlAllocationWatch() { SDL_SetMemoryFunctions(g_malloc, g_calloc, g_realloc, g_free); }
    size_t largest() const { return g_largest; }
};

// A returning player's map, its World button pressed, and random play from there, with the
// frames of the zoom and every tenth one after it drawn full size through SDL's software
// renderer: no frame makes SDL allocate more than a few screens' worth (the zoom's first
// frames once made it stretch the whole world picture, 12,544 x 7,526 pixels, at once).
TEST_F(SoakTest, RandomPlayFromTheWorldView) {
    LogCapture log;
    newPlayerAtTheMenu();
    MRK3Save::setMode(true);
    MRK3Save::setNumPlay(2);
    for (int n = 1; n <= 9; ++n) {
        MRK3Save::setMapTutorialDone(n);
    }
    PLProfileSystem::instance()->save();
    clickOn(childOfType(root(), "mainMenu"), "play");
    run(0.3);
    KZEntity* stage = childOfType(root(), "Rio_Map");
    ASSERT_NE(stage, nullptr);
    COMapPrivate* map = stage->getComponent<COMap>()->getPrivate();
    clickOn(map->zoomButton);
    ASSERT_NE(childOfType(root(), "mapZoomOut"), nullptr) << "the world view is up";

    auto canvas = os::createOffscreenCanvas(monkey::kScreenWidth, monkey::kScreenHeight);
    ASSERT_TRUE(canvas);
    SdlAllocationWatch watch;
    monkey::Monkey player(20261215u);
    std::vector<uint8_t> pixels;
    const long frames = 600;
    for (long i = 0; i < frames; ++i) {
        const bool zooming = i < 60;
        bool running = true;
        frame(zooming ? 1.0 / 60.0 : player.frame() / 60.0, &running);
        ASSERT_TRUE(running) << "the game ended by itself at frame " << i;
        if (zooming || i % 10 == 0) {
            canvas->clear(0, 0, 0, 255);
            {
                PLGraphics graphics(*canvas);
                KZCO2DRenderSystem::instance()->drawTree(graphics);
            }
            // SDL draws what it queued when the picture is read.
            ASSERT_TRUE(canvas->readPixels(pixels));
        }
    }
    // The largest picture's texture, or a screen and a margin stretched at once.
    EXPECT_LT(watch.largest(), size_t(16) << 20);
    std::string visited;
    for (const std::string& screen : player.screens()) {
        visited += " " + screen;
    }
    std::printf("world view: largest SDL allocation %.1f MB, screens:%s\n",
                double(watch.largest()) / (1024.0 * 1024.0), visited.c_str());
    expectClean(log);
}

} // namespace
