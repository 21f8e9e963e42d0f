// The world view in the running game, driven through the input queue: a player of the second
// mall comes from the main menu to its map, opens the world, points at the first mall and
// travels back there. Each screen is drawn, kept and checked by its pixels.
#include "MapTestSupport.h"

#include "scene/CO2DNode.h"

namespace {

class WorldViewPlayThroughTest : public MapTest {};

TEST_F(WorldViewPlayThroughTest, FromTheSecondMallBackToTheFirst) {
    newPlayer("anna");
    MRK3Save::setMode(true);
    MRK3Save::setReachedMall(2);
    MRK3Save::setMall(1);
    MRK3Save::setNumPlay(8);
    MRK3Save::setDepartmentUpgrade(1);
    MRK3Save::setDepartmentOpen("Rio_Fruit", true);
    MRK3Save::setMall(2);
    MRK3Save::setNumPlay(2);
    MRK3Save::setDepartmentUpgrade(1);
    MRK3Save::setUpgradeStar(0);
    MRK3Save::setDepartmentOpen("China_Souvenir", true);
    for (int n = 1; n <= 9; ++n) {
        MRK3Save::setMapTutorialDone(n);
    }
    PLProfileSystem::instance()->save();
    steadyDraws();
    LogCapture log;

    KZEntity* menu = root()->appendNewChild("mainMenu");
    run(0.5);
    clickOn(menu, "play");
    run(0.3);
    KZEntity* china = childOfType(root(), "China_Map");
    ASSERT_NE(china, nullptr);
    COMap* map = china->getComponent<COMap>();
    COMapPrivate* d = state(map);
    KZEntity* view = d->zoomOutView;
    EXPECT_EQ(pictureOf(view), "malAll_WhenInW2");

    clickOn(d->zoomButton);
    run(0.2);
    // Mid-zoom the view is several times its size around the second mall.
    EXPECT_GT(view->getComponent<CO2DNode>()->getScaling(), 4.0f);
    shoot("world-zooming");
    run(0.7);
    shoot("world-view");
    // Below the clouds' band: the first mall's island, green; where a fourth mall would lie, the
    // sea: the game carries two malls.
    expectNear(346, 530, Rgb{0x52, 0xb7, 0x88}, 12, "the first mall, reached");
    const Rgb noFourth = at(965, 530);
    EXPECT_GT(noFourth.b, noFourth.r + 80) << "open sea, no island of a mall to come";
    expectNear(100, 740, Rgb{0x45, 0xc6, 0xe2}, 16, "the sea");
    // The game's malls have their names written on the sea below their islands; no other mall is
    // named.
    const struct {
        int x, y;
        bool named;
        const char* mall;
    } names[] = {
        {416, 611, true, "the first"}, {905, 602, false, "a fourth"}, {622, 465, false, "a fifth"}};
    for (const auto& name : names) {
        int letters = 0;
        for (int y = name.y - 8; y <= name.y + 8; y += 2) {
            for (int x = name.x - 80; x <= name.x + 80; x += 2) {
                const Rgb c = at(x, y);
                letters += c.r > 220 && c.g > 220 && c.b > 200;
            }
        }
        if (name.named) {
            EXPECT_GT(letters, 40) << name.mall << " mall's name";
        } else {
            EXPECT_LT(letters, 4) << name.mall << " mall's name";
        }
    }
    // The second mall, where the player is: its red marker, and no yellow "Fly there" balloon.
    const Rgb marker = at(356, 172);
    EXPECT_GT(marker.r, 200);
    EXPECT_LT(marker.g, 100);
    const Rgb noBalloon = at(340, 150);
    EXPECT_FALSE(noBalloon.r > 230 && noBalloon.g > 120 && noBalloon.b < 60);

    // The first mall under the pointer shows its name plate and its play button.
    KZEntity* first = view->getByKey("1");
    hoverAt(416, 509);
    EXPECT_TRUE(shown(first->getByKey("icon")));
    EXPECT_TRUE(shown(first->getByKey("play")));
    shoot("world-pointing");
    expectNear(380, 565, Rgb{0xee, 0x88, 0x59}, 24, "the play button");
    expectNear(455, 425, Rgb{251, 243, 222}, 16, "the name plate");

    clickOn(first, "play");
    EXPECT_EQ(MRK3Save::getMall(), 1);
    KZEntity* rio = childOfType(root(), "Rio_Map");
    ASSERT_NE(rio, nullptr);
    run(0.2);
    shoot("world-leaving");
    run(0.7);
    EXPECT_EQ(childOfType(root(), "China_Map"), nullptr);
    EXPECT_EQ(currentMapEntity, rio);
    shoot("world-arrived");
    // The first mall's map, a mall left behind: its buttons sit 120 pixels further right.
    expectNear(180, 620, Rgb{0xe9, 0xc4, 0x6a}, 14, "the promenade's path");
    expectNear(420, 300, Rgb{0xf4, 0x90, 0x50}, 60, "the fruit thumbnail in its frame");
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

} // namespace
