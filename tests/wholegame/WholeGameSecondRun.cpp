// The last chapter: from the second mall's map, the game finished, the player goes to the main
// menu and quits; the program starts again with the same per-user folder, the returning player
// passes the splash and the opening cinematic, the menu greets her, and Play leads straight back
// to the second mall's map with every key of her save and the same stars, the game still
// finished.
#include "WholeGameSupport.h"

#include "base/MRK3Save.h"
#include "map/COMap.h"
#include "map/COMapPrivate.h"
#include "scene/CO2DRenderable.h"
#include "ui/CO2DPLText.h"

#include <algorithm>
#include <sstream>

namespace {

constexpr unsigned kSeed = 4004;
// The entity types of the minigames; the save keys them by these names.
constexpr const char* kMinigameTypes[] = {"minigamesMatch", "minigamesJigsaw",    "minigamesSwap",
                                          "minigamesFit",   "minigamesOddOneOut", "minigamesBox"};

std::string textOf(KZEntity* entity) {
    auto* text = entity ? entity->getComponent<CO2DPLText>() : nullptr;
    return text ? text->getText() : "<none>";
}

// The progress a second run must find again, read through the save's own readers (the player
// is current): a line per figure, so that a difference names itself.
std::string progress() {
    std::ostringstream out;
    out << "mode " << MRK3Save::getMode() << "\nreached mall " << MRK3Save::getReachedMall()
        << "\nmall " << MRK3Save::getMall() << "\nstars " << MRK3Save::getUpgradeStar()
        << "\nhearts " << MRK3Save::getUpgradeHeart() << "\nhints " << MRK3Save::getHint()
        << "\ndepartment upgrade " << MRK3Save::getDepartmentUpgrade();
    for (int mall = 1; mall <= 2; ++mall) {
        out << "\nplays in mall " << mall << " " << MRK3Save::getNumPlay(mall);
        for (const char* station : {"assemblyStation", "addOnStation", "giftStation", "restock",
                                    "treat", "magicalBox", "sale", "repair", "3x3", "dyeStation"}) {
            for (const char* kind : {"Speed", "Slot"}) {
                out << "\n"
                    << station << kind << " in mall " << mall << " "
                    << MRK3Save::getStationUpgrade(station, kind, mall);
            }
        }
    }
    for (const char* department :
         {"Rio_Fruit", "Rio_Sport", "Rio_Fashion", "China_Souvenir", "China_Decor"}) {
        out << "\n"
            << department << " open " << MRK3Save::isDepartmentOpen(department) << " rank "
            << MRK3Save::getRank(department) << " best " << MRK3Save::getScore(department)
            << " plays " << MRK3Save::getNumPlayOf(department);
    }
    for (int number = 1; number <= 9; ++number) {
        out << "\nmap tutorial " << number << " " << MRK3Save::isMapTutorialDone(number);
    }
    for (const char* minigame : kMinigameTypes) {
        out << "\nminigame " << minigame << " unlocked " << MRK3Save::isMinigameUnlocked(minigame)
            << " played " << MRK3Save::isMinigamePlayed(minigame);
    }
    return out.str();
}

// Each department of the map with its state and medal, one a line.
std::string departmentsShown(const COMapPrivate* map) {
    std::ostringstream out;
    for (const DepartmentEntry& entry : map->departments) {
        out << entry.name << " "
            << (entry.state == DepartmentEntry::BOUGHT       ? "bought"
                : entry.state == DepartmentEntry::RESTOCKING ? "restocking"
                                                             : "for sale")
            << " for " << entry.starRequire << " rank " << entry.rank << " best " << entry.bestScore
            << "\n";
    }
    return out.str();
}

// Keys of one set missing from or different in the other, one a line.
std::string differences(const std::map<std::string, std::string>& before,
                        const std::map<std::string, std::string>& after) {
    std::ostringstream out;
    for (const auto& [key, value] : before) {
        const auto found = after.find(key);
        if (found == after.end()) {
            out << key << "=" << value << " is gone\n";
        } else if (found->second != value) {
            out << key << "=" << value << " became " << found->second << "\n";
        }
    }
    for (const auto& [key, value] : after) {
        if (!before.count(key)) {
            out << key << "=" << value << " is new\n";
        }
    }
    return out.str();
}

} // namespace

void WholeGameTest::secondRun() {
    gRandomGenerator.seed(kSeed);
    KZEntity* china = screenOfType("China_Map");
    ASSERT_NE(china, nullptr) << "the chapter starts on the second mall's map";
    COMapPrivate* map = mapState(china);
    ASSERT_NE(map, nullptr);
    // A map tutorial still up holds the buttons: its steps here want a click, as a player gives.
    run(0.5);
    for (int i = 0; i < 10 && map->tutorialEntity; ++i) {
        click(640, 720);
        run(0.5);
    }
    ASSERT_EQ(map->tutorialEntity, nullptr) << map->tutorialName << " still runs";
    ASSERT_EQ(PLProfileSystem::instance()->getCurrentUser(), "Ada");
    ASSERT_EQ(MRK3Save::getMall(), 2);
    ASSERT_EQ(MRK3Save::getReachedMall(), 3) << "the chapter starts after the end of the game";

    // What the second run must find again: every key of the save, the figures that matter read
    // through the save's readers, and the star counter as the map shows it.
    const std::map<std::string, std::string> keys = playerKeys();
    const std::string figures = progress();
    const std::string stars = textOf(map->starsText);
    EXPECT_EQ(stars, "x" + std::to_string(MRK3Save::getUpgradeStar()));
    // The pointer away from the departments, whose detail pad opens under it.
    pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_MOVE, 640, 130, 0);
    run(0.5);
    checkScreen("second-mall-before-quitting", {"China_Map", "mapCompletedQuestList"});
    drawWithoutClouds(china);
    // The counter's letters (light on its dark, see-through pad, which clouds pass behind), the
    // departments as the map shows them, and points of the map above the clouds' band: the
    // ground, the quest pad and the corner of the finished mall's hidden next-mall button.
    const auto light = [](const Rgb& c) { return c.r + c.g + c.b > 600; };
    const auto dark = [](const Rgb& c) { return c.r + c.g + c.b < 300; };
    // The pixels of the last picture in a box that pass the test.
    const auto pixelsIn = [this](int x0, int y0, int x1, int y1, auto test) {
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                count += test(at(x, y));
            }
        }
        return count;
    };
    const KZ2DVec counter = centreOf(map->starsText);
    const int halfWidth = int(map->starsText->getComponent<CO2DNode>()->getWidth() / 2) + 2;
    // The light pixels of the last picture across the counter's text.
    const auto counterLetters = [&](const KZ2DVec& centre) {
        std::vector<bool> mask;
        for (int y = int(centre.y) - 10; y <= int(centre.y) + 10; ++y) {
            for (int x = int(centre.x) - halfWidth; x <= int(centre.x) + halfWidth; ++x) {
                mask.push_back(light(at(x, y)));
            }
        }
        return mask;
    };
    const std::vector<bool> letters = counterLetters(counter);
    EXPECT_GT(std::count(letters.begin(), letters.end(), true), 15) << "the counter's letters";
    const std::vector<std::pair<int, int>> points = {{200, 520}, {730, 650}, {1130, 545}};
    std::vector<Rgb> before;
    for (const auto& [x, y] : points) {
        before.push_back(at(x, y));
    }
    const std::string departments = departmentsShown(map);
    // Bought, or restocking after the day played on it.
    EXPECT_NE(departments.find("China_Souvenir "), std::string::npos) << departments;
    EXPECT_EQ(departments.find("China_Souvenir for sale"), std::string::npos) << departments;

    // The map's main-menu button, the menu, its quit button and the confirmation.
    clickOn(map->mainMenuButton);
    KZEntity* menu = waitForScreen("mainMenu", 2.0);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(screenOfType("China_Map"), nullptr) << "the map leaves for the menu";
    run(1.0);
    checkScreen("main-menu-to-quit", {"mainMenu"});
    expectNear(20, 20, Rgb{168, 218, 220}, 12, "the menu's sky");
    EXPECT_GT(pixelsIn(140, 678, 200, 702, dark), 30) << "the greeting's name";
    EXPECT_EQ(textOf(menu->getByKey("usernameText")), "Ada");
    clickOn(menu, "exit");
    run(0.3);
    KZEntity* confirm = childOfType(menu, "mainMenuExitConfirm");
    ASSERT_NE(confirm, nullptr);
    checkScreen("quit-confirmation", {"mainMenuExitConfirm"});
    EXPECT_EQ(pixelsIn(600, 400, 680, 440, light), 80 * 40) << "the pad's light paper";
    const Rgb yes = at(470, 505);
    EXPECT_GT(yes.g, yes.r + 40) << "the teal Yes button";
    clickOn(confirm, "pad.ok");
    ASSERT_TRUE(untilTheGameEnds(1.0)) << "the confirmed quit ends the program";
    EXPECT_EQ(playerKeys(), keys) << "a quit saves nothing and changes nothing";

    // The second start: a returning player sees both logos and the opening cinematic.
    startTheProgramAgain();
    ASSERT_FALSE(HasFatalFailure());
    gRandomGenerator.seed(kSeed + 1);
    ASSERT_NE(screenWith("COSplash"), nullptr);
    run(3.0);
    checkScreen("second-start-splash", {});
    expectNear(640, 130, Rgb{13, 33, 51}, 12, "the first logo's night sky");
    expectNear(560, 250, Rgb{235, 125, 88}, 30, "the emblem");
    click(640, 300); // the first logo
    click(640, 300); // the second logo: the opening cinematic
    run(0.5);
    ASSERT_NE(screenWith("COCinematic"), nullptr);
    run(2.0);
    checkScreen("second-start-cinematic", {});
    expectNear(20, 20, Rgb{72, 125, 159}, 25, "the morning sky");
    expectNear(20, 700, Rgb{100, 140, 120}, 35, "the lawn");
    click(640, 600);
    click(640, 600);
    menu = waitForScreen("mainMenu", 3.0);
    ASSERT_NE(menu, nullptr);
    run(1.0);

    // The menu greets the player without asking for a name; her save reads back whole.
    EXPECT_EQ(PLProfileSystem::instance()->getCurrentUser(), "Ada");
    EXPECT_EQ(childOfType(menu, "createUsernamePad"), nullptr) << "a known player is not asked";
    EXPECT_EQ(childOfType(menu, "corruptUser"), nullptr) << "the save loads";
    EXPECT_EQ(textOf(menu->getByKey("usernameText")), "Ada");
    checkScreen("second-start-main-menu", {"mainMenu"});
    expectNear(20, 20, Rgb{168, 218, 220}, 12, "the menu's sky, no pad's veil over it");
    EXPECT_GT(pixelsIn(140, 678, 200, 702, dark), 30) << "the greeting's name";
    EXPECT_EQ(playerKeys(), keys) << differences(keys, playerKeys());
    EXPECT_EQ(progress(), figures);

    // Play: no mode choice and no intro for a returning player, straight to the second mall.
    clickOn(menu, "play");
    KZEntity* again = waitForScreen("China_Map", 2.0);
    ASSERT_NE(again, nullptr) << "Play leads to the current mall's map";
    EXPECT_EQ(screenOfType("mainMenu"), nullptr);
    EXPECT_EQ(screenWith("COCinematic"), nullptr) << "no intro for a returning player";
    run(1.0);
    COMapPrivate* secondMap = mapState(again);
    ASSERT_NE(secondMap, nullptr);
    EXPECT_EQ(secondMap->tutorialEntity, nullptr) << "its tutorials were done in the first run";
    EXPECT_EQ(textOf(secondMap->starsText), stars);
    pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_MOVE, 640, 130, 0);
    run(0.5);
    checkScreen("second-run-second-mall", {"China_Map", "mapCompletedQuestList", "mapZoomOut"});
    EXPECT_FALSE(secondMap->zoomOutView &&
                 secondMap->zoomOutView->getComponent<CO2DRenderable>()->getVisible())
        << "the finished world opened by itself only once";
    drawWithoutClouds(again);
    // The counter and the departments drawn as before.
    const KZ2DVec counterAgain = centreOf(secondMap->starsText);
    EXPECT_EQ(int(counterAgain.x), int(counter.x));
    EXPECT_EQ(int(counterAgain.y), int(counter.y));
    const std::vector<bool> lettersAgain = counterLetters(counter);
    int changed = 0;
    for (size_t i = 0; i < letters.size(); ++i) {
        changed += letters[i] != lettersAgain[i];
    }
    EXPECT_LE(changed, 3) << "the star counter's letters";
    for (size_t i = 0; i < points.size(); ++i) {
        expectNear(points[i].first, points[i].second, before[i], 2, "the map as before");
    }
    EXPECT_EQ(departmentsShown(secondMap), departments);
    EXPECT_EQ(playerKeys(), keys) << differences(keys, playerKeys());
    EXPECT_EQ(progress(), figures);
}

void WholeGameTest::startAfterFirstMall() {
    // The first mall done: its three departments bought and played, an upgrade or two, every
    // minigame met; the second mall reached with its first department, its welcome seen.
    newPlayer("Ada");
    ASSERT_FALSE(HasFatalFailure());
    MRK3Save::setMode(true);
    MRK3Save::setReachedMall(1);
    MRK3Save::setMall(1);
    MRK3Save::setNumPlay(12);
    const struct {
        const char* name;
        int rank, score, plays;
    } departments[] = {
        {"Rio_Fruit", 3, 1240, 6}, {"Rio_Sport", 2, 980, 4}, {"Rio_Fashion", 1, 610, 2}};
    for (const auto& department : departments) {
        MRK3Save::setDepartmentOpen(department.name, true);
        MRK3Save::setRank(department.name, department.rank);
        MRK3Save::setScore(department.name, department.score);
        MRK3Save::setNumPlayOf(department.name, department.plays);
    }
    MRK3Save::setDepartmentUpgrade(3);
    MRK3Save::setUpgradeStar(4);
    MRK3Save::setUpgradeHeart(7);
    MRK3Save::setStationUpgrade("restock", "Speed", 2);
    MRK3Save::setStationUpgrade("assemblyStation", "Slot", 2);
    MRK3Save::setStationUpgrade("magicalBox", "Slot", 2);
    for (int quest = 0; quest < 3; ++quest) {
        MRK3Save::setQuestDone(quest);
    }
    for (int number : {1, 2, 3, 4, 7, 8}) {
        MRK3Save::setMapTutorialDone(number);
    }
    for (const char* minigame : kMinigameTypes) {
        MRK3Save::setMinigameUnlocked(minigame, true);
        MRK3Save::setMinigamePlayed(minigame, true);
    }
    // The second mall as its purchase opens it.
    writeSecondMallOpening();
    MRK3Save::setMapTutorialDone(9);
    PLProfileSystem::instance()->save();

    KZEntity* menu = root()->appendNewChild("mainMenu");
    run(0.5);
    clickOn(menu, "play");
    ASSERT_NE(waitForScreen("China_Map", 2.0), nullptr);
    run(0.5);
}

void WholeGameTest::startAfterEndOfTheGame() {
    // The second mall finished, the end of the game confirmed, its tip closed and a day played
    // after it.
    startAfterSecondMall();
    ASSERT_FALSE(HasFatalFailure());
    MRK3Save::setNumPlay(11);
    MRK3Save::setDepartmentOpen("China_Decor", true);
    MRK3Save::setDepartmentUpgrade(2);
    MRK3Save::setRank("China_Decor", 1);
    MRK3Save::setScore("China_Decor", 640);
    MRK3Save::setNumPlayOf("China_Decor", 3);
    MRK3Save::setLastStage("China_Decor");
    MRK3Save::setUpgradeStar(18);
    for (int quest = 0; quest < 3; ++quest) {
        MRK3Save::setQuestDone(quest);
    }
    MRK3Save::setMapTutorialDone(6);
    MRK3Save::setReachedMall(3);
    MRK3Save::setEndGameCreditShown();
    MRK3Save::setEndGameAnimShown();
    PLProfileSystem::instance()->save();
    clickOn(mapState(mapStage())->mainMenuButton);
    KZEntity* menu = waitForScreen("mainMenu", 2.0);
    ASSERT_NE(menu, nullptr);
    run(0.5);
    clickOn(menu, "play");
    ASSERT_NE(waitForScreen("China_Map", 2.0), nullptr);
    run(0.5);
}

namespace {

TEST_F(WholeGameTest, DISABLED_SecondRunAlone) {
    startAfterEndOfTheGame();
    ASSERT_FALSE(HasFatalFailure());
    secondRun();
}

} // namespace
