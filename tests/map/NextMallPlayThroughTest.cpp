// The way from a finished first mall to the second, in the running game on the generated assets
// and through the input queue: the main menu opens the first mall's map, whose quest marks fly
// in and whose next-mall tutorial plays; the next-mall pad shows under the pointer; the button
// opens the confirmation, OK marks the last quest, bursts, and the second mall's cinematic,
// skipped, opens the second mall's map with its welcome tutorial. Screens are drawn and checked.
#include "QuestTestSupport.h"

#include "tutorial/COTutorial.h"

#include <filesystem>

namespace {

class NextMallPlayThroughTest : public QuestTest {
protected:
    // Mostly the colour's own hue: green, yellow and so on, whatever veil lies over it.
    void expectGreenish(int x, int y, const std::string& what) {
        const Rgb c = at(x, y);
        EXPECT_GT(c.g, c.r + 30) << what << " at " << x << "," << y;
        EXPECT_GT(c.g, c.b + 20) << what << " at " << x << "," << y;
    }
};

TEST_F(NextMallPlayThroughTest, AFinishedMallOpensTheNextThroughItsQuestAndCinematic) {
    // The world view of the second mall comes with the world view's own content.
    std::filesystem::copy_file(work + "/assets/map/malAll_WhenInW1.png",
                               work + "/assets/map/malAll_WhenInW2.png",
                               std::filesystem::copy_options::skip_existing);
    newPlayer("anna");
    LogCapture log;
    MRK3Save::setMode(true);
    MRK3Save::setReachedMall(1);
    MRK3Save::setMall(1);
    MRK3Save::setNumPlay(8);
    // The first days' tutorials were seen on their maps.
    for (const int seen : {1, 2, 7, 8}) {
        MRK3Save::setMapTutorialDone(seen);
    }
    for (const char* department : {"Rio_Fruit", "Rio_Sport", "Rio_Fashion"}) {
        MRK3Save::setDepartmentOpen(department, true);
        MRK3Save::setRank(department, 1);
    }
    MRK3Save::setDepartmentUpgrade(3);
    MRK3Save::setUpgradeStar(10);
    MRK3Save::setUpgradeHeart(5);
    MRK3Save::setStationUpgrade("magicalBox", "Slot", 1);
    PLProfileSystem::instance()->save();
    KZEntity* menu = root()->appendNewChild("mainMenu");
    run(0.5);
    clickOn(menu, "play");
    run(0.3);
    KZEntity* stage = childOfType(root(), "Rio_Map");
    ASSERT_NE(stage, nullptr);
    COMap* map = stage->getComponent<COMap>();
    COMapPrivate* d = state(map);

    // Both quests done for the first time: their marks fly in under the next-mall tutorial.
    EXPECT_EQ(d->questAnimations, 2);
    EXPECT_EQ(d->tutorialName, "mapTutorial4");
    EXPECT_TRUE(d->allQuestsDone);
    run(1.0);
    shoot("next-mall-quests", 1);
    const KZ2DVec first = placeOf(mark(map, 1, 0));
    const KZ2DVec second = placeOf(mark(map, 2, 1));
    // Right of the tick, inside the round mark.
    expectGreenish(int(first.x) + 10, int(first.y) + 8, "the first quest's mark");
    expectGreenish(int(second.x) + 10, int(second.y) + 8, "the second quest's mark");
    EXPECT_FALSE(shown(mark(map, 3, 2))) << "opening the next mall is still to come";

    // The tutorial's click, then the bursts end and the buttons come back.
    click(640, 720);
    run(3.0);
    EXPECT_TRUE(MRK3Save::isMapTutorialDone(4));
    EXPECT_EQ(d->tutorialEntity, nullptr);
    EXPECT_TRUE(buttonOf(d->buyMallButton)->enabled);
    // The button's own first child is hidden; its caption, which comes before, is not it.
    KZEntity* ownFirst = d->buyMallButton->getChildAt(1);
    EXPECT_EQ(pictureOf(ownFirst), "pic_hintCountPad");
    EXPECT_FALSE(shown(ownFirst));

    // Under the pointer: what comes next.
    hoverOn(d->buyMallButton);
    KZEntity* info = stage->getByKey("infoNextMall");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->entityTypeName(), "mapPadNextMall2");
    shoot("next-mall-info", 1);
    // Its lower left corner, clear of its texts.
    const KZ2DVec corner =
        info->getComponent<CO2DNode>()->localToScreen(KZ2DVec(24.0f, 250.0f));
    const Rgb paper = at(int(corner.x), int(corner.y));
    EXPECT_GT(paper.r, 200) << "the pad's warm paper";
    EXPECT_GT(paper.g, 160);
    EXPECT_LT(paper.b, 170);
    const KZ2DVec picture = centreOf(info->getByKey("image"));
    const Rgb roof = at(int(picture.x), int(picture.y) - 25);
    EXPECT_GT(roof.r, roof.g + 60) << "the second mall's red roof";

    // Click, confirm, OK: the last mark flies in and bursts, and the cinematic follows.
    clickOn(d->buyMallButton);
    run(0.2);
    KZEntity* confirm = childOfType(stage, "mapConfirmNextMallPad");
    ASSERT_NE(confirm, nullptr);
    clickOn(confirm, "pad.ok");
    run(0.1);
    EXPECT_EQ(MRK3Save::getReachedMall(), 2);
    EXPECT_EQ(MRK3Save::getMall(), 2);
    EXPECT_TRUE(MRK3Save::isDepartmentOpen("China_Souvenir"));
    EXPECT_TRUE(spinning(d->questEntry));
    run(0.8);
    EXPECT_EQ(bursts(map).size(), 1u);
    shoot("next-mall-burst", 1);
    const KZ2DVec last = placeOf(d->questEntry);
    expectGreenish(int(last.x) + 10, int(last.y) + 8, "the last quest's mark");
    run(2.0);
    EXPECT_EQ(childOfType(root(), "Rio_Map"), nullptr);
    COCinematic* film = cinematic();
    ASSERT_NE(film, nullptr);
    EXPECT_NE(film->entityByName("c2Mall"), nullptr);
    shoot("next-mall-cinematic", 1);

    // Skipped: the second mall's map and its welcome.
    clickOn(film->skipButton());
    run(0.5);
    EXPECT_EQ(cinematic(), nullptr);
    KZEntity* china = childOfType(root(), "China_Map");
    ASSERT_NE(china, nullptr);
    COMap* secondMap = china->getComponent<COMap>();
    EXPECT_EQ(state(secondMap)->tutorialName, "mapTutorial9");
    EXPECT_EQ(state(secondMap)->questListPad->entityTypeName(), "China_mapQuestList");
    EXPECT_EQ(textOf(state(secondMap)->questListPad->getByKey("pad1.progress0")), "(1/2)");
    shoot("next-mall-china", 1);
    // The lantern market's orange sky under the tutorial's light veil.
    expectNear(640, 40, Rgb{0xc8, 0x89, 0x52}, 30, "the second mall's sky");
    click(640, 720);
    run(0.3);
    EXPECT_TRUE(MRK3Save::isMapTutorialDone(9));
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

} // namespace

// The second mall's cinematic shows the red market hall under golden eaves, not the first
// mall's gold building with its glass doors.
TEST_F(NextMallPlayThroughTest, TheSecondMallsCinematicShowsItsOwnBuilding) {
    newPlayer("anna");
    KZEntityPtr screen(root()->appendNewChild(""));
    CO2DNode* node = screen->addComponent<CO2DNode>();
    node->setWidth(1280.0f);
    node->setHeight(768.0f);
    COCinematic* film = screen->addComponent<COCinematic>();
    film->play("cinematic2");
    // Faded in and grown to its size.
    run(2.5);
    ASSERT_NE(screen->getParent(), nullptr);
    EXPECT_EQ(placeholdersShown(), std::vector<std::string>{});
    shoot("second-mall-cinematic", 1);
    // The hall's walls are deep red; the first mall has no such red, only its orange band.
    int red = 0;
    for (int y = 250; y < 590; y += 2) {
        for (int x = 400; x < 880; x += 2) {
            const Rgb c = at(x, y);
            red += c.r > 110 && c.g < 50 && c.b < 60;
        }
    }
    EXPECT_GT(red, 8000) << "red pixels of the hall, a quarter of them counted";
    // Its sign plate left of the name, where the first mall has a window of pale glass.
    const Rgb sign = at(516, 400);
    EXPECT_GT(sign.r, 200);
    EXPECT_GT(sign.g, 150);
    EXPECT_LT(sign.b, 140);
}
