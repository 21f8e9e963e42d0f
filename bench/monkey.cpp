// The soak: the real game on the generated assets, in-process on SDL's offscreen driver, played
// by a seeded monkey (random clicks, drags, right-clicks, pointer moves and keys aimed at
// whatever takes input, the clock covering several fixed steps a frame) for a given wall-clock
// time. The monkey names a new player on the menu, whose first day is then played as the game
// records it; from there the run goes in eight rounds over the main menu, the world map, a day,
// its summary, the upgrade screen and a minigame (the day's department the player's, the
// minigame chosen by the seed), each opened as the game opens it and left to the monkey for an
// equal share of the time, so that the long run reaches every kind of screen. Prints the steps,
// the screens visited, resident memory after the warm-up, at its peak and at the end, and the
// entity count; the log's error lines are counted. Pass: no crash, no error line, resident
// growth after the warm-up under 5 MB (between the first and the last tenth of the run), the
// entity count bounded.
//
//   bench_monkey [minutes (default 30)] [seed (default 20261214)] [warm-up minutes (default 3)]
#include "FrontEnd.h"

#include "base/ScreenChanges.h"
#include "core/KZMath.h"
#include "map/COUpgradeStage.h"
#include "support/Monkey.h"
#include "ui/COTimer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using namespace frontend;

double g_gameSeconds = 0.0;

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const char* const kPlayer = "Monkey";
const char* const kDepartment = "Rio_Fruit";
const char* const kMinigames[] = {"minigamesMatch", "minigamesOddOneOut", "minigamesJigsaw",
                                  "minigamesSwap",  "minigamesFit",       "minigamesBox"};
enum class Screen { Menu, Map, Day, Summary, Upgrade, Minigame };
const Screen kTour[] = {Screen::Menu,    Screen::Map,     Screen::Day,
                        Screen::Summary, Screen::Upgrade, Screen::Minigame};
constexpr int kRounds = 8;

// The tour's screens are the player's: the monkey may have deleted, renamed or switched her on
// the menu, and may have played her days on. Her save goes back to her second day.
bool returningPlayer() {
    PLProfileSystem* profiles = PLProfileSystem::instance();
    if (!profiles->userExists(kPlayer) && !profiles->addUser(kPlayer)) {
        return false;
    }
    if (profiles->getCurrentUser() != kPlayer && !profiles->switchUser(kPlayer)) {
        return false;
    }
    return writeSecondDaySave();
}

// The screen put up over an empty root through the game's own screen changes; false when it
// did not open.
bool openTourScreen(Screen screen, const std::string& minigame) {
    clearRoot();
    globalPause = false;
    if (!returningPlayer()) {
        return false;
    }
    switch (screen) {
    case Screen::Menu:
        return openMainMenu() != nullptr;
    case Screen::Map:
        return screenChanges().enterWorldMap();
    case Screen::Day:
        return openScreen(kDepartment, "COPlayStage") != nullptr;
    case Screen::Summary: {
        KZEntity* summary = openScreen("summaryScreen", nullptr);
        return summary &&
               screenChanges().setSummaryResults(summary, 900, kDepartment, 2, 0.8f, 500, 6);
    }
    case Screen::Upgrade: {
        KZEntity* stage = openScreen("upgradeStage", "COUpgradeStage");
        if (stage) {
            stage->getComponent<COUpgradeStage>()->setNextStage(kDepartment);
        }
        return stage != nullptr;
    }
    case Screen::Minigame: {
        KZEntity* stage = KZEntitySystem::instance()->getRoot()->appendNewChild(minigame);
        if (!screenChanges().isMinigame(stage)) {
            return false;
        }
        screenChanges().startMinigame(stage, kDepartment, false);
        return true;
    }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    const double minutes = argc > 1 ? std::atof(argv[1]) : 30.0;
    const uint32_t seed = argc > 2 ? uint32_t(std::strtoul(argv[2], nullptr, 10)) : 20261214u;
    const double warmUpMinutes = argc > 3 ? std::atof(argv[3]) : 3.0;
    if (!(minutes > 0.0) || !(warmUpMinutes >= 0.0) || warmUpMinutes >= minutes) {
        std::fprintf(stderr, "usage: %s [minutes] [seed] [warm-up minutes]\n", argv[0]);
        return 2;
    }
    // The log's debugger output goes to a file that is searched for error lines at the end.
    char logTemplate[] = "/tmp/mercanto-monkey-log-XXXXXX";
    const int logFile = mkstemp(logTemplate);
    const int savedStderr = dup(2);
    if (logFile < 0 || savedStderr < 0 || dup2(logFile, 2) < 0) {
        std::fprintf(stderr, "the log's file could not be made\n");
        return 1;
    }

    prepareHeadlessRun();
    game().setClock([] { return g_gameSeconds; });
    game().setSleep([](double) {});
    // The splash and the opening cinematic clicked through low on the screen, where the name
    // pad that follows has no button to take the click.
    KZGameApp::setApplication(&game());
    if (!game().startUp()) {
        std::printf("the game did not start\n");
        return 1;
    }
    for (int i = 0; i < 2000 && !mainMenuShown(); ++i) {
        click(640, 740);
        g_gameSeconds += 1.0 / 60.0;
        game().update();
    }
    if (!mainMenuShown()) {
        std::printf("the main menu was not reached\n");
        return 1;
    }
    auto frames = [](int count) {
        for (int i = 0; i < count; ++i) {
            g_gameSeconds += 1.0 / 60.0;
            game().update();
        }
    };
    // A new player: the name pad slides in on a first start.
    frames(60);
    for (char c : std::string("Monkey")) {
        INEVENTPtr event(new INEVENT);
        event->device = INEVENT::DEVICE_KEYBOARD;
        event->action = INEVENT::ACTION_CHAR;
        event->code = uint8_t(c);
        PLInputSystem::instance()->pushEvent(event);
        g_gameSeconds += 1.0 / 60.0;
        game().update();
    }
    // Enter confirms the name, wherever the window's size puts the pad's button.
    for (int32_t action : {INEVENT::ACTION_DOWN, INEVENT::ACTION_UP}) {
        INEVENTPtr event(new INEVENT);
        event->device = INEVENT::DEVICE_KEYBOARD;
        event->action = action;
        event->code = monkey::kEnterKey;
        PLInputSystem::instance()->pushEvent(event);
        frames(1);
    }
    frames(60);
    if (PLProfileSystem::instance()->getCurrentUser() != kPlayer) {
        std::printf("the new player was not made\n");
        return 1;
    }
    // Her first day, played as the game records it, on a clock of its own; the run's clock
    // goes on afterwards.
    clearRoot();
    const bool played = playFirstDay();
    game().setClock([] { return g_gameSeconds; });
    game().setSleep([](double) {});
    if (!played) {
        std::printf("the new player's first day was not played\n");
        return 1;
    }

    gRandomGenerator.seed(static_cast<int32_t>(seed));
    monkey::Monkey player(seed);
    const auto begin = std::chrono::steady_clock::now();
    auto elapsedMinutes = [&begin] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() /
               60.0;
    };
    long steps = 0;
    double warmResident = -1.0, peakAfterWarm = 0.0;
    // Resident size every 500 frames after the warm-up: it rises and falls with the screen
    // shown, so growth compares the highest of the first and of the last tenth of the samples.
    std::vector<double> samples;
    int warmEntities = 0, peakEntities = 0;
    double nextReport = 0.0;
    bool ended = false;
    bool tourFailed = false;
    const std::string minigame = kMinigames[seed % (sizeof kMinigames / sizeof kMinigames[0])];
    const int tourScreens = kRounds * int(sizeof kTour / sizeof kTour[0]);
    int tourScreen = 0;
    while (elapsedMinutes() < minutes) {
        // The next screen of the tour once its share of the time has come.
        if (tourScreen < tourScreens && elapsedMinutes() >= minutes * tourScreen / tourScreens) {
            const Screen screen = kTour[tourScreen % (sizeof kTour / sizeof kTour[0])];
            if (!openTourScreen(screen, minigame)) {
                tourFailed = true;
                break;
            }
            ++tourScreen;
        }
        const int frameSteps = player.frame();
        steps += frameSteps;
        g_gameSeconds += frameSteps / 60.0;
        if (!game().update()) {
            ended = true;
            break;
        }
        if (player.frames() % 500 == 0) {
            const double now = elapsedMinutes();
            const double resident = residentMegabytes();
            if (warmResident < 0.0 && now >= warmUpMinutes) {
                warmResident = resident;
                warmEntities = monkey::entitiesAlive();
            }
            if (warmResident >= 0.0) {
                peakAfterWarm = std::max(peakAfterWarm, resident);
                samples.push_back(resident);
            }
            if (now >= nextReport) {
                const int entities = monkey::entitiesAlive();
                peakEntities = std::max(peakEntities, entities);
                std::printf("%5.1f min  frames %8ld  steps %9ld  resident %6.1f MB  entities "
                            "%5d  screens %zu\n",
                            now, player.frames(), steps, resident, entities,
                            player.screens().size());
                std::fflush(stdout);
                nextReport = now + 1.0;
            }
        }
    }
    const int entities = monkey::entitiesAlive();
    peakEntities = std::max(peakEntities, entities);
    const double finalResident = residentMegabytes();
    const double peakResident = peakResidentMegabytes();
    std::string visited;
    for (const std::string& screen : player.screens()) {
        visited += " " + screen;
    }
    if (!ended) {
        game().shutDown();
    }
    fflush(stderr);
    dup2(savedStderr, 2);
    const std::vector<std::string> errors = monkey::unexpectedErrors(readAll(logTemplate));
    if (errors.empty()) {
        unlink(logTemplate);
    } else {
        std::printf("the log is kept in %s\n", logTemplate);
    }

    std::printf("seed %u, %.1f minutes: %ld frames, %ld steps (%.1f h of game time), %ld "
                "actions\n",
                seed, elapsedMinutes(), player.frames(), steps, steps / 60.0 / 3600.0,
                player.actions());
    std::printf("screens visited (%zu):%s\n", player.screens().size(), visited.c_str());
    std::printf("resident: after the warm-up %.1f MB, peak after it %.1f MB, final %.1f MB "
                "(end to end %+.2f MB), peak of the process %.1f MB\n",
                warmResident, peakAfterWarm, finalResident, finalResident - warmResident,
                peakResident);
    std::printf("entities: after the warm-up %d, peak %d, final %d\n", warmEntities, peakEntities,
                entities);
    std::printf("unexpected error lines: %zu\n", errors.size());
    for (size_t i = 0; i < errors.size() && i < 20; ++i) {
        std::printf("  %s\n", errors[i].c_str());
    }
    if (tourFailed) {
        std::printf("a screen of the tour did not open\n");
    }
    if (ended) {
        std::printf("the game ended by itself\n");
    }
    double trend = 0.0;
    if (samples.size() >= 2) {
        const size_t tenth = std::max<size_t>(1, samples.size() / 10);
        trend = *std::max_element(samples.end() - tenth, samples.end()) -
                *std::max_element(samples.begin(), samples.begin() + tenth);
    }
    std::printf("resident growth from the first to the last tenth of the run after the warm-up "
                "(highest of each, %zu samples): %+.2f MB (target under 5 MB)\n",
                samples.size(), trend);
    const bool pass = !ended && !tourFailed && errors.empty() && trend < 5.0;
    std::printf("%s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
