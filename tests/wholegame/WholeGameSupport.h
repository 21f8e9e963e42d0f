// The whole demo played headless as a player plays it: the real game on the generated assets,
// seeded, its input given through the window's queue at simulated times. The run is told in
// chapters, each starting where the one before left the game; each chapter can also start
// alone from the save the chapter before leaves.
#pragma once

#include "game/GameTestSupport.h"

#include "core/KZMath.h"
#include "entity/KZEntity.h"
#include "items/COItem.h"
#include "items/COItemGoods.h"
#include "play/COCustomerBalloon.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "support/ImageFiles.h"
#include "support/LogCapture.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class WholeGameTest : public GeneratedAssetsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The chapters, in the order a player meets them.
    // From the first start to the world map after the first day.
    void firstDay();
    // An upgrade on the map, the sports department and its stations, a failed day retried.
    void sportDepartment();
    // Days until the first mall is done, the second mall, the world view, the map's minigames.
    void firstMallCompleted();
    // Quit from the main menu; the same player's second run starts on the second mall's map.
    void secondRun();

    // Each chapter's start when it runs alone (kept beside the chapter that starts there): a
    // started game with a player whose save is the one the chapter before leaves, on the
    // screen that chapter ends on.
    void startAfterFirstDay();
    void startAfterSportDepartment();
    void startAfterFirstMall();

    // Every screen reached: the named entity types stand in the tree, the log holds no new
    // error line, and the picture is saved as wholegame-<nn>-<name>.png and is no flat colour.
    // The caller then checks the picture's pixels with at() and expectNear().
    void checkScreen(const std::string& name, const std::vector<std::string>& types);

    // The first entity of the type at any depth below from (depth first), or null.
    static KZEntity* findType(KZEntity* from, const std::string& type);
    // The root's last child of that type, or null.
    static KZEntity* screenOfType(const std::string& type) { return childOfType(root(), type); }
    // The root's last child carrying the component, or null.
    static KZEntity* screenWith(const std::string& component);
    // Runs frames of 1/60 s until the root has a child of the type, up to seconds; that child.
    KZEntity* waitForScreen(const std::string& type, double seconds);

    // A key pressed and released (the window's key codes), a frame each.
    void pressKey(uint32_t code);

    // Shop floor helpers.
    static COPlayStagePrivate* shop(KZEntity* stage);
    // A point in screen pixels that the item's own picture covers (goods are not square);
    // other items' middle.
    static bool pointOn(KZEntity* item, int& x, int& y);
    void clickItem(KZEntity* item);
    // Plain goods for the request lying on the floor, or null.
    static KZEntity* goodsOnFloor(COPlayStagePrivate* d, const CustomerRequest& request);
    // The balloon of a waiting customer whose every request is plain goods on the floor, or null.
    static KZEntity* plainCustomer(COPlayStagePrivate* d);
    // Carries each request's goods to the balloon; true when all were served.
    bool serve(COPlayStagePrivate* d, KZEntity* balloon);

    // ---- firstmall: the map between days, a day played through, minigames left or won.
    // The map stage under the root (either mall's), or null.
    static KZEntity* mapStage();
    // Runs until the map is built and its quest marks have landed, clicking through any map
    // tutorial; the map stage.
    KZEntity* settleOnMap();
    // From the map: the department's day through the upgrade screen when it comes, served until
    // closing time, its summary and "Next", and the minigame it may open; back on the map.
    // Returns the day's rating (0 for a failed day).
    int playDayFromMap(const std::string& department);
    // A summary-opened or map-opened minigame: won when its board is known, else left by "skip".
    void finishOrSkipMinigame(KZEntity* screen);
    // Clicks a button of a stage's "tutorial" child until none is left, bounded.
    void clickThroughTutorial(KZEntity* host);
    // The log since the last screen check is passed over when its only error lines are the
    // customers' request picker giving up (every goods it may ask for is asked for twice
    // already), which busy days meet by chance.
    void passRequestPickerLines();
    // Screens of the days already pictured once (later days leave them out).
    std::set<std::string> screensSeen;

    std::unique_ptr<LogCapture> log;
    int shots = 0;
    size_t logChecked = 0;

    // ---- second run
    // Every key of the current player's save, by name.
    static std::map<std::string, std::string> playerKeys();
    // Frames until the game's update returns false, up to seconds; true when it did.
    bool untilTheGameEnds(double seconds);
    // What ends a process ends here (the game shut down, every service it started forgotten,
    // the once-per-run checks cleared), and a new Game starts in its place with the same
    // per-user folder, as a second start of the program does.
    void startTheProgramAgain();
};
