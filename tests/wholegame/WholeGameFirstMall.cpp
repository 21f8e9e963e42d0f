// The third chapter: days until the first mall is done (the fashion department bought, every
// department's goal reached, goods dyed on a sports day, an x2 tag given on a fruit day), its
// quest marks, the next mall with its confirmation and
// cinematic, the second mall's map and welcome, the world view with a travel back to the
// first mall and forth again, and every minigame the airship offers, one won and one lost.
#include "WholeGameSupport.h"

#include "base/MRK3Save.h"
#include "files/PLDBTable.h"
#include "files/PLProfileSystem.h"
#include "frontend/COCinematic.h"
#include "items/COItemShowPoint.h"
#include "items/COItemStationWithShowPoint.h"
#include "map/COMap.h"
#include "map/COMapPrivate.h"
#include "map/COSummary.h"
#include "minigames/COMinigames.h"
#include "minigames/COMinigamesMatch.h"
#include "minigames/COMinigamesSwap.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "ui/CO2DButton.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The order matters: nextDepartment returns the first entry still short of its goal, so position
// decides between two equal candidates. goalsAllReached walks the same list.
const char* const kMall1[] = {"Rio_Fruit", "Rio_Sport", "Rio_Fashion"};

// A null entity, or one without a CO2DButton, counts as not enabled, so callers can hand in the
// result of a key lookup unchecked. The flag and the state must both allow a click.
bool enabledNow(KZEntity* entity) {
    auto* button = entity ? entity->getComponent<CO2DButton>() : nullptr;
    return button && button->enabled && button->state != CO2DButton::STATE_DISABLED;
}

// Looks at the root's direct children from last to first, so the one furthest back in the list
// wins if there are several. Null means no summary is up, which is what keeps the serving loop of
// playDayFromMap going.
KZEntity* summaryScreen() {
    KZEntity* root = KZEntitySystem::instance()->getRoot();
    for (int i = root->getNumChildren() - 1; i >= 0; --i) {
        if (root->getChildAt(i)->getComponent<COSummary>()) {
            return root->getChildAt(i);
        }
    }
    return nullptr;
}

// Asks for the base component COMinigames, so one search serves all kinds of minigame;
// finishOrSkipMinigame tells them apart later with dynamic_cast. Null when no minigame is open.
KZEntity* minigameScreen() {
    KZEntity* root = KZEntitySystem::instance()->getRoot();
    for (int i = root->getNumChildren() - 1; i >= 0; --i) {
        if (root->getChildAt(i)->getComponent<COMinigames>()) {
            return root->getChildAt(i);
        }
    }
    return nullptr;
}

// A department of the first mall that can be played now: bought, not restocking; those without
// their goal first.
std::string nextDepartment() {
    std::string any;
    for (const char* department : kMall1) {
        // The department played last is the one restocking. From the state
        // startAfterSportDepartment sets up, Rio_Sport is skipped as the last stage and
        // Rio_Fashion as not bought, which leaves Rio_Fruit; its rank is 2, so it comes back
        // through the fallback below.
        if (!MRK3Save::isDepartmentOpen(department) || MRK3Save::getLastStage() == department) {
            continue;
        }
        if (MRK3Save::getRank(department) < 1) {
            return department;
        }
        // Remembers the first playable department that already has its goal, while the loop goes
        // on looking for one that has not.
        if (any.empty()) {
            any = department;
        }
    }
    // Empty when no department is both bought and restocked.
    return any;
}

// The minigames of the list that no summary has opened yet (each unlocks when first opened).
std::vector<std::string> lockedMinigames() {
    std::vector<std::string> locked;
    // Loaded again on each call, while the unlocked flags come from the save, so the result
    // follows what the summaries have opened since.
    PLDBTable list;
    list.load("/assets/miniGames/minigameList.xml");
    for (int i = 0; i < list.getRecordCount(); ++i) {
        const std::string name = list.getRecordAt(i)->getString("minigame");
        if (!MRK3Save::isMinigameUnlocked(name)) {
            locked.push_back(name);
        }
    }
    return locked;
}

bool goalsAllReached() {
    // A department that is not bought yet counts as not reached, whatever its rank, so this stays
    // false until the fashion department is open and has been played to rank 1.
    return std::all_of(std::begin(kMall1), std::end(kMall1), [](const char* department) {
        return MRK3Save::isDepartmentOpen(department) && MRK3Save::getRank(department) >= 1;
    });
}

} // namespace

KZEntity* WholeGameTest::mapStage() {
    // Null while a day or a minigame has taken the map's place. Callers therefore look the map up
    // again after each of these instead of keeping an old pointer.
    for (int i = root()->getNumChildren() - 1; i >= 0; --i) {
        if (root()->getChildAt(i)->getComponent<COMap>()) {
            return root()->getChildAt(i);
        }
    }
    return nullptr;
}

// Answers one balloon per round, for at most 12 rounds of 0.6 seconds, about 7 seconds in all. The
// tutorial is searched for again each time because a click may end it or bring the next balloon.
// Does nothing for a null host or one without a tutorial.
void WholeGameTest::clickThroughTutorial(KZEntity* host) {
    for (int i = 0; i < 12 && host && findType(host, "tutorial"); ++i) {
        KZEntity* tutorial = findType(host, "tutorial");
        KZEntity* balloon = findType(tutorial, "smallTutorialBalloon");
        // The small balloon is preferred; the big one is looked for when there is no small one.
        balloon = balloon ? balloon : findType(tutorial, "bigTutorialBalloon");
        KZEntity* ok = balloon ? balloon->getByKey("ok") : nullptr;
        if (ok && shownNow(ok)) {
            clickOn(ok);
        } else {
            // A page without a visible OK button gets a click at a fixed spot on the screen
            // instead.
            click(640, 720);
        }
        run(0.6);
    }
}

// Moves logChecked to the end of the log if the only error lines since the last check carry one
// known code. With any other error in the new text the mark stays where it was, so a later check
// of the log still meets that error. Callers run it right before checkScreen.
void WholeGameTest::passRequestPickerLines() {
    const std::string& text = log->text();
    // Nothing new to read. The test also keeps substr below from being given a start beyond the
    // end, which would throw.
    if (logChecked >= text.size()) {
        return;
    }
    std::istringstream lines(text.substr(logChecked));
    for (std::string line; std::getline(lines, line);) {
        if (line.find("[error]") != std::string::npos &&
            line.find("Error : 0x0239192f") == std::string::npos) {
            // Leaves before the mark is moved, so the whole new stretch stays unchecked, the known
            // lines in it included.
            return;
        }
    }
    logChecked = text.size();
}

// Waits up to 120 frames, two seconds, for a map to appear, then answers its tutorials and lets
// the quest animations finish. Returns the map's stage, ready to be clicked, or null if no map
// came. Days and minigames are followed by this call before the map is used again.
KZEntity* WholeGameTest::settleOnMap() {
    KZEntity* stage = nullptr;
    for (int i = 0; i < 120 && !stage; ++i) {
        frame(1.0 / 60.0);
        stage = mapStage();
    }
    if (!stage) {
        return nullptr;
    }
    run(0.2);
    COMapPrivate* m = mapState(stage);
    // Quest marks fly in before a tutorial can be answered; their bursts hold the buttons.
    for (int i = 0; i < 20 && m && (m->tutorialEntity || m->questAnimations > 0); ++i) {
        // Each round looks again at what holds the map up: a tutorial is clicked through, while
        // animations get half a second. Twenty rounds of waiting come to ten seconds, after which
        // the map is returned as it is.
        if (m->tutorialEntity) {
            clickThroughTutorial(stage);
        } else {
            run(0.5);
        }
    }
    run(0.3);
    return stage;
}

// Wins the pairs and the swap game and skips the other kinds at their intro. The ASSERT macros end
// only this function, so a caller that must not go on has to ask HasFatalFailure afterwards.
void WholeGameTest::finishOrSkipMinigame(KZEntity* screen) {
    COMinigames* game = screen ? screen->getComponent<COMinigames>() : nullptr;
    ASSERT_NE(game, nullptr);
    run(0.3);
    ASSERT_NE(game->getIntroPad(), nullptr) << game->getName();
    // At most one of the two casts is expected to succeed; if both are null, the game is a kind
    // this test does not play and takes the skip path.
    auto* match = dynamic_cast<COMinigamesMatch*>(game);
    auto* swap = dynamic_cast<COMinigamesSwap*>(game);
    // The summary's minigame stays due while it runs, until it is skipped or played; its stars
    // are the player's as the board is done, before any announcement, and count once.
    const bool due = game->isFromSummary();
    // A minigame opened from the airship is not due, so there the name has to be empty.
    EXPECT_EQ(MRK3Save::getDueMinigame(), due ? screen->entityTypeName() : "");
    if (!match && !swap) {
        // Skipping settles the debt as well: the due name must be gone after it, without any star
        // being checked.
        clickOn(game->getIntroPad(), "pad.skip");
        run(0.5);
        EXPECT_EQ(MRK3Save::getDueMinigame(), "");
        return;
    }
    // Read before the first move, as the base for the check that a due game pays stars when its
    // board is done.
    const int starsBefore = MRK3Save::getUpgradeStar();
    clickOn(game->getIntroPad(), "pad.play");
    run(0.3);
    // The guide does not have to appear; when it does, it has a play button of its own that must
    // be clicked before the board can be.
    if (KZEntity* guide = childOfType(screen, "minigameGuide")) {
        clickOn(guide, "pad.play");
        run(0.3);
    }
    if (match) {
        // Grouping the cards by thumbnail puts the two of a pair into one list, so each list is a
        // pair to click.
        std::map<std::string, std::vector<KZEntity*>> pairs;
        for (KZEntity* pad : match->getPads()) {
            pairs[COMinigamesMatch::thumbnailOf(pad)].push_back(pad);
        }
        for (auto& [name, twins] : pairs) {
            // A thumbnail with a single card has no partner to click and is passed over.
            if (twins.size() >= 2) {
                clickOn(twins[0]);
                clickOn(twins[1]);
                run(0.7);
            }
        }
    } else {
        // One pass solves the board, because each step puts the right tile on its target for good.
        // With targets A, B, C holding b, c, a: clicking b and a gives a, c, b; clicking c and b
        // gives a, b, c; the third target is already right.
        for (KZEntity* target : swap->getTargets()) {
            // The current tiles are asked for again at each target, since earlier exchanges have
            // moved them.
            KZEntity* lying = swap->getCurrentTiles().at(target);
            KZEntity* wanted = swap->getHomeTiles().at(target);
            if (lying != wanted) {
                clickOn(lying);
                clickOn(wanted);
            }
        }
    }
    // The board is done; its last mark still fades in.
    EXPECT_FALSE(game->isEnded()) << game->getName();
    // Taken before the result card appears and compared again after it, which shows that the card
    // adds no second reward.
    const int starsAtTheBoardsEnd = MRK3Save::getUpgradeStar();
    if (due) {
        EXPECT_GT(starsAtTheBoardsEnd, starsBefore) << game->getName();
        EXPECT_EQ(MRK3Save::getDueMinigame(), "") << game->getName();
    }
    KZEntity* result = nullptr;
    // Polls for up to ten seconds. The failure cards are in the list too, so a lost game is
    // reported by its result below and not as a missing card.
    for (int i = 0; i < 40 && !result; ++i) {
        run(0.25);
        for (const char* type : {"minigameSummary", "minigameSummary2", "minigameSummaryFail",
                                 "minigameSummaryFail2"}) {
            // Keeps the first card found; the other types are then no longer searched for.
            result = result ? result : childOfType(screen, type);
        }
    }
    ASSERT_NE(result, nullptr) << game->getName() << " ended without its result";
    EXPECT_EQ(game->getResult(), "completed") << game->getName();
    EXPECT_EQ(MRK3Save::getUpgradeStar(), starsAtTheBoardsEnd) << "counted once";
    clickOn(result, "pad.ok");
    run(0.3);
}

// Picks up shown goods, puts them on the dye station, chooses a colour they did not have and has
// them taken by a customer. True needs both the new colour and the sale. The early returns after
// the goods were clicked empty the hand, except when the popup offers no other colour, which is
// recorded as a failure.
bool WholeGameTest::dyeOnFloor(KZEntity* floor) {
    COPlayStage* stage = floor->getComponent<COPlayStage>();
    COPlayStagePrivate* d = shop(floor);
    COItemStationWithShowPoint* dye = stationOf(stage->findDyeStation());
    // Without a dye record or a point to put goods on, this floor cannot dye; that is no failure,
    // merely a try that gave nothing.
    if (!dye || !dye->priv()->dyeRecord || dye->getShowPoints().empty()) {
        return false;
    }
    emptyHand(floor);
    // Goods of a product the station dyes, shown on the floor, in any colour.
    KZEntity* goods = nullptr;
    int x = 0, y = 0;
    for (const std::string& product : dye->getProductNames()) {
        auto byColor = d->goodsItems.find(product);
        if (byColor == d->goodsItems.end()) {
            continue;
        }
        // The goods are kept by product and then by colour, so every colour of the product is
        // searched.
        for (const auto& [color, items] : byColor->second) {
            for (KZEntity* item : items) {
                // An item has to be visible, fully opaque and have a point where a click reaches
                // it, which pointOn finds. Half-faded goods would pass the first test but not the
                // second. The first match is kept.
                CO2DRenderable* look = item->getComponent<CO2DRenderable>();
                if (!goods && look && look->getVisible() && look->getOpacity() >= 1.0f &&
                    pointOn(item, x, y)) {
                    goods = item;
                }
            }
        }
    }
    if (!goods) {
        ADD_FAILURE() << "no goods for the dye station";
        return false;
    }
    // Noted before the click, as the colour to avoid when a button is chosen.
    const std::string before = goods->getComponent<COItem>()->getColor();
    clickItem(goods);
    run(0.1);
    // Anything but exactly one item in the hand means the click did not pick up the goods as
    // planned. The hand is cleared so the day can go on.
    if (d->carriedItems.size() != 1) {
        emptyHand(floor);
        return false;
    }
    clickOn(dye->owner());
    run(0.1);
    KZEntity* slot = nullptr;
    KZEntity* popup = nullptr;
    // The point in use is the one that holds goods and whose popup is visible; both are needed, as
    // each point of the station has a popup of its own.
    for (const auto& [point, pad] : dye->priv()->dyeRecord->popups) {
        if (point->getComponent<COItemShowPoint>()->getGoods() &&
            pad->getComponent<CO2DRenderable>()->getVisible()) {
            slot = point;
            popup = pad;
        }
    }
    if (!popup) {
        emptyHand(floor);
        return false;
    }
    // Another colour than the goods had.
    KZEntity* button = nullptr;
    std::string wanted;
    for (const auto& [offered, color] : dye->priv()->dyeRecord->buttonColors) {
        // The map holds the buttons of all the popups, so the parent is compared to stay within
        // the open one. Its first button with a different colour is taken.
        if (offered->getParent() == popup && color != before && !button) {
            button = offered;
            wanted = color;
        }
    }
    if (!button) {
        ADD_FAILURE() << "the popup offers no other colour than " << before;
        return false;
    }
    checkScreen("dye-popup", {"Rio_Sport", "guiConsole", popup->entityTypeName()});
    // The colour's dot in the middle of its button.
    const std::map<std::string, Rgb> dots = {
        {"red", {0xd6, 0x28, 0x28}},    {"green", {0x2a, 0x9d, 0x8f}},
        {"blue", {0x3a, 0x86, 0xff}},   {"yellow", {0xf7, 0xd7, 0x16}},
        {"black", {0x22, 0x22, 0x22}},  {"white", {0xf1, 0xf1, 0xf1}},
        {"orange", {0xf4, 0x8c, 0x06}}, {"purple", {0x7b, 0x2c, 0xbf}},
        {"pink", {0xff, 0x70, 0xa6}}};
    // A colour that is not in the table skips the pixel check; the dyeing itself is still tested.
    const auto dot = dots.find(wanted);
    if (dot != dots.end()) {
        const KZ2DVec middle = centreOf(button);
        expectNear(int(middle.x), int(middle.y), dot->second, 40, "the " + wanted + " dye button");
    }
    clickOn(button);
    run(0.1);
    // Asked from the show point again instead of using the earlier pointer, so the check is on
    // whatever lies there after the dyeing.
    KZEntity* dyed = slot->getComponent<COItemShowPoint>()->getGoods();
    EXPECT_NE(dyed, nullptr);
    if (!dyed) {
        return false;
    }
    EXPECT_EQ(dyed->getComponent<COItem>()->getColor(), wanted) << "the goods took the colour";
    // The dyed goods must also have changed to a picture with "_dye" in its name, besides
    // reporting the new colour.
    EXPECT_NE(dyed->getComponent<COItem>()->getPicName().find("_dye"), std::string::npos);
    // A served product is freed with the customer's goods: read it before it goes.
    const bool coloured = dyed->getComponent<COItem>()->getColor() == wanted;
    const bool taken = takeProduct(floor, dye->owner(), 12.0);
    EXPECT_TRUE(taken) << "the dyed goods were not taken";
    return taken && coloured;
}

namespace {

// The first x2 tag the day puts out (early days of the first mall put out none).
KZEntity* shownTag(COPlayStagePrivate* d) {
    for (KZEntity* tag : d->tagItems) {
        CO2DRenderable* picture = tag->getComponent<CO2DRenderable>();
        // Tags that are not put out stay in the list, so being listed is not enough; the picture's
        // own visible flag decides.
        if (picture && picture->getOwnVisible()) {
            return tag;
        }
    }
    return nullptr;
}

} // namespace

// Gives the first shown tag to a waiting customer and returns whether the customer wears it. False
// without a failure when there is no tag, no suitable customer or the tag was not picked up; the
// caller then tries again later in the day.
bool WholeGameTest::tagOnFloor(KZEntity* floor) {
    COPlayStagePrivate* d = shop(floor);
    KZEntity* tag = shownTag(d);
    if (!tag) {
        return false;
    }
    KZEntity* customer = nullptr;
    for (const auto& entry : d->customerBalloons) {
        COCustomerBalloon* balloon =
            entry.second ? entry.second->getComponent<COCustomerBalloon>() : nullptr;
        // The customer must be present, in state 0 and without a tag already. The first such
        // balloon is kept.
        if (balloon && balloon->hasCustomer() && balloon->priv()->state == 0 &&
            !balloon->isTaggedX2()) {
            customer = customer ? customer : entry.second;
        }
    }
    if (!customer) {
        return false;
    }
    // The hand has to be empty first, since the check after the click accepts the tag as the sole
    // item carried.
    emptyHand(floor);
    checkScreen("x2-tags", {"Rio_Fruit", "guiConsole"});
    // The point lies inside the tag's own coordinates and is converted to the screen, so it
    // follows the tag wherever it hangs.
    const KZ2DVec gold = tag->getComponent<CO2DNode>()->localToScreen(KZ2DVec(14, 20));
    expectNear(int(gold.x), int(gold.y), {0xff, 0xd1, 0x66}, 24, "an x2 tag");
    clickOn(tag);
    run(0.1);
    // Compares the whole list: one extra item, or a different tag, counts as a failed pick-up.
    if (d->carriedItems != std::vector<KZEntity*>{tag}) {
        emptyHand(floor);
        return false;
    }
    clickOn(customer);
    run(0.5);
    const bool tagged = customer->getComponent<COCustomerBalloon>()->isTaggedX2();
    EXPECT_TRUE(tagged) << "the customer wears the x2 tag";
    EXPECT_TRUE(d->carriedItems.empty());
    emptyHand(floor);
    return tagged;
}

// Plays one whole day: map button, upgrade screen if it comes, intros, serving until closing,
// summary, and a minigame if one follows, ending on the settled map. Returns 1 if the day brought
// stars, 0 if not, and -1 with a recorded failure if it could not be played through. A map must be
// on the screen when it is called.
int WholeGameTest::playDayFromMap(const std::string& department) {
    SCOPED_TRACE(department);
    KZEntity* stage = mapStage();
    COMapPrivate* m = mapState(stage);
    if (!m) {
        ADD_FAILURE() << "no map to play from";
        return -1;
    }
    KZEntity* button = nullptr;
    for (const DepartmentEntry& entry : m->departments) {
        if (entry.name == department) {
            button = entry.button;
        }
    }
    if (!button) {
        ADD_FAILURE() << "no button on the map";
        return -1;
    }
    clickOn(button);
    run(0.3);
    // The upgrade screen may come between the map and the day. If it does not, the day is waited
    // for directly.
    if (KZEntity* upgrade = screenOfType("upgradeStage")) {
        // The tutorial is looked for first, so the name enters screensSeen only when there is one
        // to check. insert gives true the first time alone, which limits the check to once.
        if (findType(upgrade, "tutorial") && screensSeen.insert("upgrade-tutorial").second) {
            run(0.5);
            checkScreen("upgrade-tutorial", {"upgradeStage", "tutorial"});
            // The balloon's paper over the floor, left of its text.
            KZEntity* balloon = nullptr;
            for (const char* type :
                 {"bigTutorialBalloon", "smallTutorialBalloon", "wideTutorialBalloon"}) {
                balloon = balloon ? balloon : findType(upgrade, type);
            }
            EXPECT_NE(balloon, nullptr);
            if (balloon) {
                const KZ2DVec place =
                    balloon->getComponent<CO2DNode>()->localToScreen(KZ2DVec(12, 60));
                const Rgb paper = at(int(place.x), int(place.y));
                // The smallest of the three channels is above 200, so the colour has to be light
                // in all of them and not just bright in one.
                EXPECT_GT(std::min({paper.r, paper.g, paper.b}), 200) << "the balloon's paper";
            }
        }
        clickThroughTutorial(upgrade);
        EXPECT_EQ(findType(upgrade, "tutorial"), nullptr) << "the upgrade screen's tutorial ended";
        if (screensSeen.insert("upgrade-screen").second) {
            checkScreen("upgrade-screen", {"upgradeStage", "upgradeExitButton"});
            const KZ2DVec exit = centreOf(findType(upgrade, "upgradeExitButton"));
            const Rgb button = at(int(exit.x), int(exit.y) - 10);
            EXPECT_GT(button.g, button.r + 40) << "the teal exit button";
        }
        clickOn(findType(upgrade, "upgradeExitButton"));
        run(0.3);
    }
    KZEntity* day = waitForScreen(department, 2.0);
    if (!day) {
        ADD_FAILURE() << "the day did not open";
        return -1;
    }
    run(0.5);
    // Either pad may be up, or both one after the other, or none.
    for (const char* intro : {"beforePlayIntroNewCustomer", "beforePlayIntro"}) {
        if (KZEntity* pad = findType(root(), intro)) {
            clickOn(pad, "pad.ok");
            run(0.3);
        }
    }
    run(3.0);
    COPlayStagePrivate* d = shop(day);
    if (!d) {
        ADD_FAILURE() << "the day has no shop";
        return -1;
    }
    answerIntroductions(d, department);
    // Taken once the day is open, so stars spent or gained before it do not count towards its
    // rating.
    const int starsBefore = MRK3Save::getUpgradeStar();
    // Served until closing time; between serves the clock runs in quarter seconds.
    for (int guard = 0; guard < 4000 && !summaryScreen(); ++guard) {
        KZEntity* close = d->console ? d->console->getByKey("closeShop") : nullptr;
        // Both are needed: the department has closed and the button is shown. After the click the
        // loop starts again and looks for the summary.
        if (d->departmentClosed && close && shownNow(close)) {
            clickOn(close);
            run(0.5);
            continue;
        }
        // A day's own tutorial, where one runs, is skipped by its button.
        if (d->tutorialSkip && shownNow(d->tutorialSkip)) {
            clickOn(d->tutorialSkip);
            run(0.5);
            continue;
        }
        // Once in the chapter: goods dyed on a sports day, an x2 tag given on a fruit day.
        if (department == "Rio_Sport" && !dyedOnce && dyeTries < 3 &&
            stationOf(day->getComponent<COPlayStage>()->findDyeStation())) {
            // Counted before the try, so a failed one uses up one of three and cannot hold the day
            // up. The counter is a member and carries over from day to day.
            ++dyeTries;
            dyedOnce = dyeOnFloor(day);
            continue;
        }
        if (department == "Rio_Fruit" && !taggedOnce && tagTries < 40 && shownTag(d)) {
            ++tagTries;
            taggedOnce = tagOnFloor(day);
            if (!taggedOnce) {
                // A failed try may have taken no time at all, so the clock is moved here;
                // otherwise the 40 tries could be used up in a single moment.
                frame(0.25);
            }
            continue;
        }
        if (KZEntity* balloon = servableCustomer(d)) {
            // Goods left in the hand by a customer who went away go to the bin first.
            if (!d->carriedItems.empty()) {
                emptyHand(day);
            }
            const bool served = serve(d, balloon, Pace{});
            // The first picture of each department waits until something has been sold, and is
            // taken once.
            if (d->takings > 0 && screensSeen.insert("day-" + department).second) {
                passRequestPickerLines();
                checkScreen("day-" + department, {department, "guiConsole", "customerBalloon1"});
                // An upgraded floor shows the mall's upgraded background instead.
                if (department == "Rio_Fashion" && MRK3Save::getCurrentBg() == 0) {
                    expectNear(20, 300, Rgb{0xf7, 0xc6, 0xd9}, 30, "the boutique's wallpaper");
                }
            }
            // A serve that failed (a busy spool, goods gone) lets the clock run on below, or
            // the same customer is tried again and again in no time.
            if (served) {
                // A successful serve goes straight to the next customer without adding a quarter
                // second.
                continue;
            }
        }
        // A serve that failed half-way leaves goods in the hand: the customers take them.
        for (const auto& slot : d->customerBalloons) {
            // The hand is checked again for each slot, because a click on an earlier customer may
            // have emptied it.
            if (!d->carriedItems.empty() && slot.second) {
                clickOn(slot.second);
            }
        }
        frame(0.25);
    }
    KZEntity* summary = summaryScreen();
    if (!summary) {
        // The message gathers what could have stopped the day, such as a pause, a tutorial or the
        // clock. The three clock values read -1 when there is no day timer.
        ADD_FAILURE() << "no summary after the day: closed " << d->departmentClosed << ", paused "
                      << globalPause << ", tutorial " << (d->tutorial != nullptr) << ", carried "
                      << d->carriedItems.size() << ", day clock "
                      << (d->dayTimer.get() ? d->dayTimer->elapsed : -1.0f) << "/"
                      << (d->dayTimer.get() ? d->dayTimer->interval : -1.0f) << " speed "
                      << (d->dayTimer.get() ? d->dayTimer->speed : -1.0f) << ", started "
                      << d->dayStarted;
        return -1;
    }
    run(1.0);
    passRequestPickerLines();
    if (screensSeen.insert("summary-" + department).second) {
        checkScreen("summary-" + department, {summary->entityTypeName()});
        // A passed day's card: its star and the teal "Next".
        if (summary->entityTypeName() == "summaryScreen") {
            const Rgb star = at(440, 365);
            EXPECT_GT(star.r, 200) << "the star of the rewards";
            EXPECT_LT(star.b, 100) << "the star of the rewards";
            const KZ2DVec middle = centreOf(summary->getByKey("pad.nextButton"));
            const Rgb button = at(int(middle.x), int(middle.y) - 10);
            EXPECT_GT(button.g, button.r + 40) << "the teal Next";
        }
    }
    // Held here: "Next" removes the summary from the tree.
    const KZEntityPtr held = summary->selfRef();
    // Looked up while the summary is still in the tree, since the loop below goes on using it
    // until the summary has gone.
    KZEntity* next = summary->getByKey("pad.nextButton");
    for (int i = 0; i < 40 && summary->getParent(); ++i) {
        // Clicked only while it is enabled; otherwise the round just waits. Forty rounds give it
        // ten seconds to leave.
        if (enabledNow(next)) {
            clickOn(next);
        }
        run(0.25);
    }
    EXPECT_EQ(summary->getParent(), nullptr) << "the summary stayed";
    // Worked out before the minigame runs, as a won minigame adds stars too and would make a day
    // without any look like a success.
    const int rating = MRK3Save::getUpgradeStar() > starsBefore ? 1 : 0;
    if (KZEntity* minigame = minigameScreen()) {
        const bool secondMall = MRK3Save::getMall() == 2;
        // The mall is part of the name, so the same minigame is checked once in each mall, for
        // example as "summary-minigamesMatch" and "china-summary-minigamesMatch".
        const std::string shot =
            (secondMall ? "china-summary-" : "summary-") + minigame->entityTypeName();
        if (screensSeen.insert(shot).second) {
            checkScreen(shot, {minigame->entityTypeName()});
            // The intro's stars in the mall's colour: gold in the first, red in the second.
            COMinigames* game = minigame->getComponent<COMinigames>();
            KZEntity* star = game && game->getIntroPad()
                                 ? game->getIntroPad()->getByKey("pad.reward1")
                                 : nullptr;
            EXPECT_NE(star, nullptr);
            if (star) {
                const KZ2DVec middle = centreOf(star);
                const Rgb c = at(int(middle.x), int(middle.y));
                EXPECT_GT(c.r, 180) << "the reward star";
                if (secondMall) {
                    EXPECT_LT(c.g, 110) << "the second mall's red star";
                } else {
                    EXPECT_GT(c.g, 150) << "the first mall's gold star";
                }
            }
        }
        // The bool adds 1 in the second mall and 0 in the first.
        secondMallSummaryMinigames += secondMall;
        finishOrSkipMinigame(minigame);
    }
    // Leaves a settled map behind, which the next call needs to find its button.
    settleOnMap();
    return rating;
}

// Needs the first mall's map to be on the screen or about to appear. Each part builds on the save
// left by the one before: the purchase opens the third department, its days earn the next mall,
// and that mall unlocks the travel between the two. The steps cannot be reordered.
void WholeGameTest::firstMallCompleted() {
    // A fixed seed makes the random choices repeat from run to run.
    gRandomGenerator.seed(3303);
    // The lantern market's orange evening sky, at the top of the second mall's map.
    auto expectOrangeSky = [this]() {
        // The check is on the order of the channels, red well above green and green above blue, so
        // small differences in shade still pass.
        const Rgb sky = at(640, 40);
        EXPECT_GT(sky.r, 220) << "the second mall's sky";
        EXPECT_GT(sky.r, sky.g + 40) << "the second mall's sky";
        EXPECT_GT(sky.g, sky.b + 20) << "the second mall's sky";
    };
    // Pixels of a map are read from a drawing without its clouds.
    auto drawMapClear = [this]() { drawWithoutClouds(mapStage()); };
    KZEntity* stage = settleOnMap();
    ASSERT_NE(stage, nullptr);
    ASSERT_EQ(stage->entityTypeName(), "Rio_Map");
    checkScreen("first-mall-map", {"Rio_Map", "Rio_mapQuestList"});

    // Days until the stars buy the fashion department, then the purchase.
    int daysPlayed = 0;
    COMapPrivate* m = mapState(stage);
    // Read before buying, because afterwards the department is open in either case. If it was open
    // already, the checks of a fresh purchase are left out.
    const bool fashionWasOpen = MRK3Save::isDepartmentOpen("Rio_Fashion");
    // nextDepartment is passed as a callback so that the choice is made afresh for each day, after
    // the last one has changed ranks and restocking.
    buyDepartment("Rio_Fashion", [this]() { return nextDepartment(); }, "buy-fashion", daysPlayed);
    ASSERT_FALSE(HasFatalFailure());
    if (!fashionWasOpen) {
        stage = settleOnMap();
        checkScreen("fashion-bought", {"Rio_Map"});
        // The bought department shows its pink and purple thumbnail in its frame.
        drawMapClear();
        for (const DepartmentEntry& entry : mapState(stage)->departments) {
            if (entry.name == "Rio_Fashion") {
                const KZ2DVec middle = centreOf(entry.button);
                const Rgb thumb = at(int(middle.x), int(middle.y));
                EXPECT_GT(thumb.r, thumb.g + 60) << "the fashion thumbnail";
                EXPECT_GT(thumb.b, thumb.g + 40) << "the fashion thumbnail";
            }
        }
    }

    // Days until every department has its goal, the stars pay for the next mall, goods were dyed,
    // an x2 tag given and the summaries have opened every minigame once (each unlocks on the
    // airship's pad when first opened).
    for (int day = 0; day < 16; ++day) {
        // Fetched again each round, since the day took the map's place and the map was reopened
        // after it.
        m = mapState(mapStage());
        ASSERT_NE(m, nullptr);
        // A cost of 0 would be covered by any number of stars, so it is excluded explicitly.
        if (goalsAllReached() && m->mallCost > 0 && MRK3Save::getUpgradeStar() >= m->mallCost &&
            lockedMinigames().empty() && dyedOnce && taggedOnce) {
            break;
        }
        // The rating is not used: a day without stars simply leads to another round, up to 16.
        playDayFromMap(nextDepartment());
        ++daysPlayed;
        ASSERT_FALSE(HasFatalFailure());
    }
    // Without the goals nothing below can work, so this one stops the test; the dyeing and the tag
    // are reported and the chapter goes on.
    ASSERT_TRUE(goalsAllReached());
    EXPECT_TRUE(dyedOnce) << "no sports day dyed goods";
    EXPECT_TRUE(taggedOnce) << "no fruit day gave an x2 tag";
    stage = settleOnMap();
    ASSERT_NE(stage, nullptr);
    m = mapState(stage);
    ASSERT_TRUE(m->allQuestsDone);
    ASSERT_GE(MRK3Save::getUpgradeStar(), m->mallCost);
    checkScreen("first-mall-quests", {"Rio_Map", "Rio_mapQuestList"});
    drawMapClear();
    for (const auto& [step, index] : {std::make_pair(1, 0), std::make_pair(2, 1)}) {
        // The two pairs give the keys "pad1.mark0" and "pad2.mark1", one mark from each step of
        // the quest list.
        KZEntity* mark = m->questListPad->getByKey("pad" + std::to_string(step) + ".mark" +
                                                   std::to_string(index));
        ASSERT_NE(mark, nullptr);
        const KZ2DVec at = mark->getComponent<CO2DNode>()->getGlobalPos();
        // The local variable above hides the method of the same name, hence the explicit this.
        const Rgb c = this->at(int(at.x) + 10, int(at.y) + 8);
        EXPECT_GT(c.g, c.r + 30) << "quest mark " << step;
        EXPECT_GT(c.g, c.b + 20) << "quest mark " << step;
    }

    // The next mall: what it brings under the pointer, its confirmation, OK.
    ASSERT_TRUE(enabledNow(m->buyMallButton));
    const KZ2DVec buy = centreOf(m->buyMallButton);
    // A move without a click: the info pad opens on hover alone, and one frame lets the game
    // handle the input.
    pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_MOVE, int(buy.x), int(buy.y), 0);
    frame(1.0 / 60.0);
    KZEntity* info = stage->getByKey("infoNextMall");
    ASSERT_NE(info, nullptr);
    checkScreen("next-mall-info", {"Rio_Map", info->entityTypeName()});
    // Its lower left corner, clear of its texts.
    const KZ2DVec corner =
        info->getComponent<CO2DNode>()->localToScreen(KZ2DVec(24.0f, 250.0f));
    const Rgb paper = at(int(corner.x), int(corner.y));
    EXPECT_GT(paper.r, 200) << "the pad's warm paper";
    // This click must open the confirmation and buy nothing yet; the mall numbers are checked
    // after OK.
    clickOn(m->buyMallButton);
    run(0.2);
    KZEntity* confirm = childOfType(stage, "mapConfirmNextMallPad");
    ASSERT_NE(confirm, nullptr);
    checkScreen("next-mall-confirm", {"Rio_Map", "mapConfirmNextMallPad"});
    // OK makes the purchase: the furthest mall reached and the current one both become 2 before
    // the cinematic starts.
    clickOn(confirm, "pad.ok");
    run(0.1);
    EXPECT_EQ(MRK3Save::getReachedMall(), 2);
    EXPECT_EQ(MRK3Save::getMall(), 2);

    // The new mall's cinematic, watched to its end, opens the second mall's map.
    COCinematic* film = nullptr;
    // Up to ten seconds, looking through the root's children for a cinematic component.
    for (int i = 0; i < 40 && !film; ++i) {
        run(0.25);
        for (int c = 0; c < root()->getNumChildren() && !film; ++c) {
            film = root()->getChildAt(c)->getComponent<COCinematic>();
        }
    }
    ASSERT_NE(film, nullptr);
    // An entity of this name shows that the film is the one for the second mall.
    EXPECT_NE(film->entityByName("c2Mall"), nullptr);
    run(1.0);
    checkScreen("cinematic2", {});
    KZEntity* china = nullptr;
    // Nothing is clicked, so the film runs to its own end; 240 steps of a quarter second allow it
    // a minute.
    for (int i = 0; i < 240 && !china; ++i) {
        frame(0.25);
        china = screenOfType("China_Map");
    }
    ASSERT_NE(china, nullptr) << "the cinematic ended on the second mall's map";
    run(0.5);
    COMapPrivate* c = mapState(china);
    ASSERT_NE(c, nullptr);
    // startAfterSportDepartment leaves tutorial 9 unmarked, so it is still to come here; once
    // clicked through, it must be saved as done.
    EXPECT_EQ(c->tutorialName, "mapTutorial9");
    checkScreen("china-map-welcome", {"China_Map", "tutorial", "China_mapQuestList"});
    clickThroughTutorial(china);
    EXPECT_TRUE(MRK3Save::isMapTutorialDone(9));
    checkScreen("china-map", {"China_Map"});
    drawMapClear();
    expectOrangeSky();

    // The world view: back to the first mall, whose airship offers the minigames.
    clickOn(c->zoomButton);
    run(1.0);
    KZEntity* view = c->zoomOutView;
    ASSERT_NE(view, nullptr);
    checkScreen("world-view-from-china", {"China_Map", "mapZoomOut"});
    expectNear(100, 740, Rgb{0x45, 0xc6, 0xe2}, 20, "the sea");
    expectNear(346, 530, Rgb{0x52, 0xb7, 0x88}, 16, "the first mall's island, reached");
    KZEntity* first = view->getByKey("1");
    ASSERT_NE(first, nullptr);
    const KZ2DVec island = centreOf(first);
    // The island's play button shows up while the pointer is over it, so the pointer moves there
    // and one frame passes before the click.
    pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_MOVE, int(island.x), int(island.y), 0);
    frame(1.0 / 60.0);
    ASSERT_TRUE(shownNow(first->getByKey("play")));
    clickOn(first, "play");
    // The current mall changes with the click itself, while the old map is still leaving; the wait
    // after it lets that map go.
    EXPECT_EQ(MRK3Save::getMall(), 1);
    run(1.2);
    ASSERT_EQ(screenOfType("China_Map"), nullptr);
    stage = settleOnMap();
    ASSERT_NE(stage, nullptr);
    ASSERT_EQ(stage->entityTypeName(), "Rio_Map");
    checkScreen("first-mall-again", {"Rio_Map"});

    // Every minigame from the airship: the pairs game lost and then won, each other one opened
    // and left. The summaries have opened all of them once, so none is locked.
    EXPECT_EQ(lockedMinigames(), std::vector<std::string>{});
    bool lostOne = false, wonOne = false;
    m = mapState(stage);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(shownNow(m->bonusTaskButton)) << "the airship is out";
    clickOn(m->bonusTaskButton);
    run(0.2);
    KZEntity* pad = childOfType(stage, "minigameChoose");
    ASSERT_NE(pad, nullptr);
    checkScreen("minigame-choice", {"Rio_Map", "minigameChoose"});
    std::vector<std::string> offered;
    for (KZEntity* button : m->minigameButtons) {
        // The button's key under its parent is the minigame's name, and the same name is the type
        // of the screen it opens. Kept as strings, because the buttons go away with the map.
        offered.push_back(button->getParent()->getChildKey(button));
    }
    EXPECT_EQ(offered.size(), 6u) << "the airship offers every minigame";
    clickOn(pad, "pad.back");
    run(0.2);
    for (const std::string& name : offered) {
        SCOPED_TRACE(name);
        // The previous minigame replaced the map, so the stage and its state are new in each
        // round.
        stage = mapStage();
        m = mapState(stage);
        ASSERT_NE(m, nullptr);
        clickOn(m->bonusTaskButton);
        run(0.2);
        pad = childOfType(stage, "minigameChoose");
        ASSERT_NE(pad, nullptr);
        KZEntity* choice = pad->getByKey("pad." + name);
        ASSERT_NE(choice, nullptr);
        clickOn(choice);
        ASSERT_TRUE(enabledNow(pad->getByKey("pad.play")));
        clickOn(pad, "pad.play");
        run(0.3);
        KZEntity* screen = screenOfType(name);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(mapStage(), nullptr) << "the minigame took the map's place";
        auto* match = dynamic_cast<COMinigamesMatch*>(screen->getComponent<COMinigames>());
        // The first pairs game goes on below, to be lost and then won by hand. Every other game
        // goes through finishOrSkipMinigame and back to the map.
        if (!match || lostOne) {
            checkScreen("map-" + name, {name});
            // The intro's light card, offering hints.
            const Rgb card = at(450, 400);
            EXPECT_GT(std::min({card.r, card.g, card.b}), 180) << "the intro card";
            finishOrSkipMinigame(screen);
            // A fatal failure in the helper ended only the helper, so it is passed on here.
            ASSERT_FALSE(HasFatalFailure());
            wonOne = wonOne || (match != nullptr);
            ASSERT_NE(settleOnMap(), nullptr);
            continue;
        }
        // Lost: five wrong pairs.
        clickOn(match->getIntroPad(), "pad.play");
        run(0.3);
        if (KZEntity* guide = childOfType(screen, "minigameGuide")) {
            clickOn(guide, "pad.play");
            run(0.3);
        }
        checkScreen("map-" + name, {name, match->getConsole()->entityTypeName()});
        expectNear(100, 40, Rgb{42, 111, 103}, 20, "the pairs game's background");
        std::vector<KZEntity*> firsts;
        std::map<std::string, std::vector<KZEntity*>> pairs;
        for (KZEntity* one : match->getPads()) {
            pairs[COMinigamesMatch::thumbnailOf(one)].push_back(one);
        }
        for (auto& [thumb, twins] : pairs) {
            // One card of each thumbnail, so any two of them are a wrong pair.
            firsts.push_back(twins[0]);
        }
        // Five wrong pairs use ten different cards: the last round, wrong = 4, takes the cards at
        // 8 and 9.
        ASSERT_GE(firsts.size(), 10u);
        for (int wrong = 0; wrong < 5; ++wrong) {
            clickOn(firsts[2 * wrong]);
            clickOn(firsts[2 * wrong + 1]);
            run(0.7);
        }
        // The loss must be settled by the fifth wrong pair, before the wait for its card.
        EXPECT_EQ(match->getResult(), "incomplete");
        run(3.2);
        KZEntity* lost = childOfType(screen, "minigameSummaryFail2");
        ASSERT_NE(lost, nullptr);
        checkScreen("map-" + name + "-lost", {name, "minigameSummaryFail2"});
        expectNear(360, 330, Rgb{250, 243, 225}, 25, "the failure card");
        lostOne = true;
        // Once more, and won.
        const int hints = MRK3Save::getHint();
        clickOn(lost, "pad.again");
        run(0.3);
        // The cards are read and grouped again because the new game may have dealt them
        // differently.
        pairs.clear();
        for (KZEntity* one : match->getPads()) {
            pairs[COMinigamesMatch::thumbnailOf(one)].push_back(one);
        }
        for (auto& [thumb, twins] : pairs) {
            clickOn(twins[0]);
            clickOn(twins[1]);
            run(0.7);
        }
        // The first part lets the finished board settle, the second brings the result card.
        run(1.2 + 3.2);
        KZEntity* won = childOfType(screen, "minigameSummary2");
        ASSERT_NE(won, nullptr);
        checkScreen("map-" + name + "-won", {name, "minigameSummary2"});
        expectNear(360, 330, Rgb{215, 230, 245}, 30, "the hint result card");
        EXPECT_GE(MRK3Save::getHint(), hints) << "hints won, up to the box's limit";
        wonOne = true;
        clickOn(won, "pad.ok");
        run(0.3);
        ASSERT_NE(settleOnMap(), nullptr);
    }
    EXPECT_TRUE(lostOne);
    EXPECT_TRUE(wonOne);

    // And forth again: the second mall's balloon.
    stage = mapStage();
    ASSERT_NE(stage, nullptr);
    ASSERT_EQ(stage->entityTypeName(), "Rio_Map");
    m = mapState(stage);
    clickOn(m->zoomButton);
    run(1.0);
    view = m->zoomOutView;
    ASSERT_NE(view, nullptr);
    checkScreen("world-view-from-rio", {"Rio_Map", "mapZoomOut"});
    // The key leads through the second mall's entry to the button on its balloon, which must be
    // enabled now that this mall has been reached.
    KZEntity* travel = view->getByKey("2.reachBalloon.button");
    ASSERT_NE(travel, nullptr);
    ASSERT_TRUE(enabledNow(travel));
    clickOn(travel);
    EXPECT_EQ(MRK3Save::getMall(), 2);
    run(1.2);
    stage = settleOnMap();
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->entityTypeName(), "China_Map");
    // The first mall's map has to be gone, and not merely covered by the new one.
    EXPECT_EQ(screenOfType("Rio_Map"), nullptr);
    checkScreen("china-map-again", {"China_Map"});
    drawMapClear();
    expectOrangeSky();
}

// Writes the state of a player who has finished the sport department straight into the save, then
// enters through the main menu. With it the chapter can run without the ones before it.
void WholeGameTest::startAfterSportDepartment() {
    newPlayer("Ada");
    MRK3Save::setMode(true);
    MRK3Save::setReachedMall(1);
    MRK3Save::setMall(1);
    // Four days played: two at the fruit stand, two at the sport floor (one failed, retried).
    MRK3Save::setNumPlay(5);
    MRK3Save::setNumPlayOf("Rio_Fruit", 2);
    MRK3Save::setNumPlayOf("Rio_Sport", 2);
    MRK3Save::setDepartmentOpen("Rio_Fruit", true);
    MRK3Save::setDepartmentOpen("Rio_Sport", true);
    MRK3Save::setDepartmentUpgrade(2);
    // Both bought departments already have their goal, so the fashion department is all that
    // goalsAllReached still lacks.
    MRK3Save::setRank("Rio_Fruit", 2);
    MRK3Save::setRank("Rio_Sport", 1);
    MRK3Save::setScore("Rio_Fruit", 1900);
    MRK3Save::setScore("Rio_Sport", 1700);
    // Makes the sport floor the one restocking, so the first day of the chapter is at the fruit
    // stand.
    MRK3Save::setLastStage("Rio_Sport");
    MRK3Save::setUpgradeStar(4);
    MRK3Save::setUpgradeHeart(6);
    MRK3Save::setHint(3);
    MRK3Save::setStationUpgrade("magicalBox", "Slot", 1);
    // The summaries opened the pairs game and the jigsaw so far.
    for (const char* game : {"minigamesMatch", "minigamesJigsaw"}) {
        MRK3Save::setMinigameUnlocked(game, true);
        MRK3Save::setMinigamePlayed(game, true);
    }
    MRK3Save::setLastMinigame(2);
    // The floor upgrade screen has not been opened yet: its tutorial comes with the next day.
    for (int n : {1, 3, 7, 8}) {
        MRK3Save::setMapTutorialDone(n);
    }
    // The profile is written before the main menu opens and play is clicked.
    PLProfileSystem::instance()->save();
    KZEntity* menu = root()->appendNewChild("mainMenu");
    run(0.5);
    clickOn(menu, "play");
    run(0.3);
    ASSERT_NE(screenOfType("Rio_Map"), nullptr);
}

namespace {

// GoogleTest leaves out tests whose name starts with DISABLED_ unless it is told to run them too,
// so this one is started on request.
TEST_F(WholeGameTest, DISABLED_FirstMallAlone) {
    startAfterSportDepartment();
    ASSERT_FALSE(HasFatalFailure());
    firstMallCompleted();
}

} // namespace
