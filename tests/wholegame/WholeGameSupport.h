// The whole demo played headless as a player plays it: the real game on the generated assets,
// seeded, its input given through the window's queue at simulated times. The run is told in
// chapters, each starting where the one before left the game; each chapter can also start
// alone from the save the chapter before leaves.
#pragma once

#include "game/ScriptedPlayer.h"

#include "core/KZMath.h"
#include "entity/KZEntity.h"
#include "items/COItem.h"
#include "items/COItemGoods.h"
#include "map/COMap.h"
#include "os/RetainedFrame.h"
#include "play/COCustomerBalloon.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "support/ImageFiles.h"
#include "support/LogCapture.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class WholeGameTest : public ScriptedPlayerTest {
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
    // The second mall's minigames: the pairs and odd-one-out games from the airship on the
    // souvenir floor's goods, and the one a souvenir day's summary opens, with the mall's stars.
    void secondMallMinigames();
    // Days until the second mall is finished, the end of the game and its finished world, a
    // day after it.
    void endOfTheGame();
    // Quit from the main menu; the same player's second run starts on the second mall's map.
    void secondRun();

    // Each chapter's start when it runs alone (kept beside the chapter that starts there): a
    // started game with a player whose save is the one the chapter before leaves, on the
    // screen that chapter ends on.
    void startAfterFirstDay();
    void startAfterSportDepartment();
    void startAfterFirstMall();
    void startAfterSecondMall();
    void startAfterEndOfTheGame();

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

    // The tree drawn with a map's drifting clouds left out, so fixed points can be compared.
    void drawWithoutClouds(KZEntity* map);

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
    // Days from the map (each of the department nextDay names, counted in days) until the stars
    // pay for the department `buy`, then its purchase on the map's confirm pad, kept as the
    // picture `shot` unless that is empty. Nothing when it is open already.
    void buyDepartment(const std::string& buy, const std::function<std::string()>& nextDay,
                       const std::string& shot, int& days);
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
    // Minigames the second mall's summaries opened.
    int secondMallSummaryMinigames = 0;
    // Goods of the dye station's product carried to it, another colour clicked on its popup, the
    // dyed goods taken when done and served or binned; true when it was dyed.
    bool dyeOnFloor(KZEntity* floor);
    // An x2 tag from the floor given to a waiting customer; true when she wears it.
    bool tagOnFloor(KZEntity* floor);
    // Tries of the two above, and whether each succeeded once.
    int dyeTries = 0, tagTries = 0;
    bool dyedOnce = false, taggedOnce = false;

    // ---- sport department chapter (WholeGameSport.cpp)
    // The first descendant keyed `key`, depth first, or null.
    static KZEntity* findKeyed(KZEntity* from, const std::string& key);
    static bool shownNow(KZEntity* entity);
    // Clicks the map's running tutorials through (their balloons take a click anywhere).
    void clickThroughMapTutorials(KZEntity* map);
    // A department's button clicked on the map; its day's intro pad confirmed. The floor.
    KZEntity* openDayFromMap(KZEntity* map, const std::string& department);
    // The department's floor just opened: its intro pad confirmed, the opening waited for and a
    // station's introduction clicked away. The floor, or null.
    KZEntity* openFloorBehindIntro(const std::string& department);
    // The introductions running on the day just opened, each answered by its OK.
    void answerIntroductions(COPlayStagePrivate* d, const std::string& department);
    // The balloon of a waiting customer of that speciality, or null.
    static KZEntity* balloonWith(COPlayStagePrivate* d, const std::string& speciality);
    // The floor's put-back bin, or null.
    static KZEntity* binOf(KZEntity* floor);
    // Throws the hand's items away on the bin, one click each.
    void emptyHand(KZEntity* floor);
    // The repairing customer's item carried to the repair station, its broken spot clicked,
    // mended and handed back to her; true when she was served.
    bool repairFor(KZEntity* floor, KZEntity* balloon);
    // The 3x3 station's reels turned and its lever pulled; its product taken into the hand.
    KZEntity* make3x3(KZEntity* floor);
    // Serves plain customers until the department closes (or seconds of play pass).
    void serveUntilClosed(KZEntity* floor, double seconds);
    // Runs the day to its close without serving, then the close-shop button; the summary.
    KZEntity* closeDay(KZEntity* floor, bool serve);
    // A summary's pad tutorial clicked through and its "Next" pressed; a minigame it opens is
    // left for the map. The map.
    KZEntity* summaryToMap(KZEntity* summary);
    // The day served to its close, its summary passed and the map's tutorials clicked through;
    // the map, or null.
    KZEntity* dayToMap(KZEntity* floor);
    // The finished product on a station's slots taken into the hand, given to a customer who
    // asks for it or else thrown away; true when it was taken.
    bool takeProduct(KZEntity* floor, KZEntity* station, double seconds);
    // The fruit floor's day that unlocks the treats: a treat given, a basket assembled, an
    // orange wrapped, the gift wrapper dragged to the assembly station.
    void fruitStationsDay(KZEntity*& map);
    // Its finished basket taken and put back through the red apples' crate, pictured.
    void putBackBasket(KZEntity* floor, KZEntity* assembly);
    // The sports floor's day that unlocks the ribbon group: a ribbon tied to a ball.
    void ribbonDay(KZEntity*& map);
    // The floor upgrade screen's first visit with the restocker trained, on the way to a
    // fruit floor's day played to its close.
    void upgradeDay(KZEntity*& map);
    // The fruit floor's day after the hint box was unlocked: a hint given to a customer.
    void hintBoxDay(KZEntity*& map);
    // A department's day from the map through the upgrade screen (left at once); the floor.
    KZEntity* openDayThroughUpgrade(KZEntity* map, const std::string& department);
    // The sports floor's day that unlocks the sale table: a cap put on sale.
    void saleDay(KZEntity*& map);

    // Every day rated in the run: what it took against its targets, printed at the end.
    void watchDays(KZEntity* root, float step);
    std::vector<std::string> dayEarnings;
    const void* ratedDay = nullptr;
    KZEventConnectionRef dayWatch;

    std::unique_ptr<LogCapture> log;
    // Every screen's picture drawn again only where it changed since the screen before, over
    // that screen's pixels: it must show the same picture.
    void expectRetainedDrawingSame(const std::string& name);
    std::unique_ptr<os::OffscreenCanvas> keptCanvas;
    std::unique_ptr<os::RetainedFrame> keptFrame;
    int shots = 0;
    size_t logChecked = 0;

    // ---- second run
    // Every key of the current player's save, by name.
    static std::map<std::string, std::string> playerKeys();
};

// The map's record on a map stage; null on any other entity.
inline COMapPrivate* mapState(KZEntity* stage) {
    COMap* map = stage ? stage->getComponent<COMap>() : nullptr;
    return map ? map->getPrivate() : nullptr;
}
