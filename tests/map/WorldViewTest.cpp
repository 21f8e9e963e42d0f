// The zoomed-out world view on the generated assets: its balloon groups by reached and current
// mall, the zoom around a mall, travel to another mall (once per click, and not at all when that
// mall's map is missing), the clouds, the airship caption, the purchase particles and the
// end-game view with its tip and fireworks.
#include "MapTestSupport.h"

#include "core/KZMath.h"
#include "scene/CO2DNode.h"
#include "scene/COAnimate.h"
#include "scene/COParticleEmitter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

struct Point {
    float x, y;
};
const Point kZoomIn[] = {{416, 509}, {365, 206}, {930, 174}, {905, 500}, {622, 363}};
const Point kZoomOut[] = {{769, 256}, {575, 350}, {637, 326}, {611, 284}, {592, 395}};

class WorldViewTest : public MapTest {
protected:
    static KZEntity* viewOf(COMap* map) { return state(map)->zoomOutView; }
    static KZEntity* groupOf(COMap* map, int mall) {
        return viewOf(map)->getByKey(std::to_string(mall));
    }
    static CO2DNode* nodeOf(KZEntity* entity) {
        return entity ? entity->getComponent<CO2DNode>() : nullptr;
    }
    static float opacityOf(KZEntity* entity) {
        return entity->getComponent<CO2DRenderable>()->getOpacity();
    }
    static int mapsUnderRoot() {
        int maps = 0;
        for (int i = 0; i < root()->getNumChildren(); ++i) {
            maps += root()->getChildAt(i)->getComponent<COMap>() != nullptr;
        }
        return maps;
    }

    // A build carrying all five malls, the third to fifth with the first mall's layout; before
    // the game starts.
    void carryFiveMalls() {
        for (const char* world : {"Harbour", "Snowpeak", "Galleria"}) {
            writeAsset(std::string("entityTypes/map/") + world + "_Map.kze",
                       "{\"includes\": \"Rio_Map\"}");
        }
    }

    // The first mall's map, then the keys of a player who has reached `reached` and looks at
    // `current`, and the view opened on them.
    COMap* openViewOn(int reached, int current) {
        MRK3Save::setMall(1);
        COMap* map = openMap();
        if (!map) {
            return nullptr;
        }
        MRK3Save::setReachedMall(reached);
        MRK3Save::setMall(current);
        map->openWorldView(nullptr);
        return map;
    }
};

TEST_F(WorldViewTest, GroupsFollowTheReachedAndTheCurrentMall) {
    carryFiveMalls();
    startWithPlayer(7, 0);
    // One letter a group: '-' hidden, 'R' the reached mall's balloon, 'H' the reached mall the
    // player is in (no "Fly there": they are there), 'c' the current mall below the reached
    // one (no "Visit" either), 'p' another earlier mall. Reached 6 is the finished game.
    const struct {
        int reached, current;
        const char* groups;
    } cases[] = {
        {1, 1, "H----"}, {2, 2, "pH---"}, {3, 1, "cpR--"}, {3, 2, "pcR--"},
        {5, 3, "ppcpR"}, {6, 5, "ppppc"}, {6, 2, "pcppp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.reached) + "/" + std::to_string(c.current));
        COMap* map = openViewOn(c.reached, c.current);
        ASSERT_NE(map, nullptr);
        COMapPrivate* d = state(map);
        EXPECT_TRUE(shown(viewOf(map)));
        EXPECT_FLOAT_EQ(opacityOf(viewOf(map)->getByKey("clouds")), 0.8f);
        KZEntity* reachButton = nullptr;
        float restY = 0;
        for (int m = 1; m <= 5; ++m) {
            SCOPED_TRACE(m);
            const char look = c.groups[m - 1];
            KZEntity* group = groupOf(map, m);
            ASSERT_NE(group, nullptr);
            EXPECT_EQ(shown(group), look != '-');
            if (look == '-') {
                continue;
            }
            EXPECT_FALSE(shown(group->getByKey("icon")));
            EXPECT_FALSE(shown(group->getByKey("play")));
            EXPECT_EQ(shown(group->getByKey("currentBalloon")), look == 'c' || look == 'H');
            EXPECT_EQ(shown(group->getByKey("reachBalloon")), look == 'R');
            EXPECT_EQ(shown(group->getByKey("shadow")), look == 'R' || look == 'H');
            if (look == 'H' || look == 'c') {
                EXPECT_EQ(d->worldViewState.count(group->getByKey("reachBalloon.button")), 0u);
                EXPECT_EQ(d->worldViewState.count(group->getByKey("play")), 0u);
                continue;
            }
            KZEntity* clickable = group->getByKey(look == 'R' ? "reachBalloon.button" : "play");
            EXPECT_EQ(d->worldViewState[clickable], group);
            if (look == 'R') {
                reachButton = clickable;
                restY = nodeOf(group->getByKey("reachBalloon"))->getPos().y;
            }
        }
        const int shownMalls = std::min(c.reached, 5);
        EXPECT_EQ(d->worldViewState.size(), size_t(shownMalls - 1)) << "all but where one is";
        if (c.reached == c.current || c.reached > 5) {
            run(0.8);
            EXPECT_FALSE(shown(groupOf(map, shownMalls)->getByKey("reachBalloon")));
            // Pointing at the current mall offers nothing.
            KZEntity* here = groupOf(map, c.current);
            hoverOn(here);
            EXPECT_FALSE(shown(here->getByKey("play")));
            EXPECT_FALSE(shown(here->getByKey("icon")));
            clearRoot();
            continue;
        }
        ASSERT_NE(reachButton, nullptr);
        // The reached mall's balloon waits for the zoom, then bobs by 20 pixels.
        EXPECT_FALSE(buttonOf(reachButton)->enabled);
        run(0.8);
        EXPECT_TRUE(buttonOf(reachButton)->enabled);
        EXPECT_EQ(buttonOf(reachButton)->state, CO2DButton::STATE_NORMAL);
        KZEntity* balloon = reachButton->getParent();
        EXPECT_TRUE(balloon->getComponent<COAnimate>()->isLooping());
        float highest = restY;
        for (int i = 0; i < 60; ++i) {
            frame(1.0 / 60.0);
            highest = std::min(highest, nodeOf(balloon)->getPos().y);
        }
        EXPECT_NEAR(highest, restY - 20.0f, 0.5f);
        EXPECT_NEAR(nodeOf(balloon)->getPos().y, restY, 3.0f) << "back after a second";
        clearRoot();
    }
}

// The world as drawn before and after the end: an island and a name for each mall the game
// carries (green once reached), open sea where no mall is. Drawn without its clouds and
// balloons.
TEST_F(WorldViewTest, TheWorldShowsTheMallsTheGameCarriesAndNoOther) {
    startWithPlayer(7, 0);
    MRK3Save::setDepartmentOpen("China_Souvenir", true);
    MRK3Save::setEndGameAnimShown();
    const struct {
        int reached;
        const char* picture;
        const char* shot;
    } cases[] = {{1, "malAll_WhenInW1", "world-first-mall"},
                 {2, "malAll_WhenInW2", "world-second-mall"},
                 {3, "malAll_WhenInW6", "world-finished"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reached);
        MRK3Save::setReachedMall(c.reached);
        MRK3Save::setMall(1);
        COMap* map = openMap();
        ASSERT_NE(map, nullptr);
        ASSERT_EQ(state(map)->lastMall, 2) << "the game carries two malls";
        KZEntity* view = viewOf(map);
        EXPECT_EQ(pictureOf(view), c.picture);
        map->openWorldView(nullptr);
        run(0.8);
        for (const char* layer : {"clouds", "1", "2", "3", "4", "5"}) {
            view->getByKey(layer)->getComponent<CO2DRenderable>()->setVisible(false);
        }
        shoot(c.shot, 1);
        for (int m = 1; m <= 5; ++m) {
            SCOPED_TRACE(m);
            const bool carried = m <= 2;
            // Beside the house on the island's left.
            const Rgb land = at(int(kZoomIn[m - 1].x) - 60, int(kZoomIn[m - 1].y) + 10);
            if (!carried) {
                EXPECT_GT(land.b, land.r + 80)
                    << "open sea: " << int(land.r) << "," << int(land.g) << "," << int(land.b);
            } else if (m <= c.reached) {
                EXPECT_GT(land.g, land.r + 30) << "green, reached";
            } else {
                EXPECT_LT(std::abs(land.r - land.g), 20) << "bare, to come";
                EXPECT_GT(land.r, 150) << "bare, to come";
            }
            // The name on the sea below the island.
            int letters = 0;
            const int nameY = int(kZoomIn[m - 1].y) + 102;
            for (int y = nameY - 8; y <= nameY + 8; ++y) {
                for (int x = int(kZoomIn[m - 1].x) - 80; x <= int(kZoomIn[m - 1].x) + 80; ++x) {
                    const Rgb p = at(x, y);
                    letters += p.r > 220 && p.g > 220 && p.b > 200;
                }
            }
            if (carried) {
                EXPECT_GT(letters, 150) << "its name";
            } else {
                EXPECT_EQ(letters, 0) << "no name of a mall that does not exist";
            }
        }
        clearRoot();
    }
}

// The end's fireworks burst: the sparks of one rocket leave it in every direction, not along one
// line. Measured against the same view drawn without them.
TEST_F(WorldViewTest, TheEndsFireworksBurstInEveryDirection) {
    startWithPlayer(7, 0);
    MRK3Save::setDepartmentOpen("China_Souvenir", true);
    MRK3Save::setEndGameAnimShown();
    MRK3Save::setReachedMall(3);
    MRK3Save::setMall(1);
    COMap* map = openMap();
    ASSERT_NE(map, nullptr);
    COMapPrivate* d = state(map);
    map->openWorldView(nullptr);
    for (int i = 0; i < 240 && d->fireworks.empty(); ++i) {
        frame(1.0 / 60.0);
    }
    ASSERT_EQ(d->fireworks.size(), 1u);
    KZEntity* emitter = d->fireworks.front()->getChildAt(0);
    const KZ2DVec origin = emitter->getComponent<CO2DNode>()->getGlobalPos();
    run(0.45);
    ASSERT_EQ(d->fireworks.size(), 1u);
    KZEntity* view = viewOf(map);
    view->getByKey("clouds")->getComponent<CO2DRenderable>()->setVisible(false);
    // The rocket's emitter and the layer that draws its free sparks.
    const auto showRocket = [&](bool shownNow) {
        KZEntity* rocket = d->fireworks.front();
        for (int i = 0; i < rocket->getNumChildren(); ++i) {
            if (auto* drawn = rocket->getChildAt(i)->getComponent<CO2DRenderable>()) {
                drawn->setVisible(shownNow);
            }
        }
    };
    showRocket(false);
    drawTree(1);
    const std::vector<uint8_t> without = pixels;
    showRocket(true);
    shoot("world-firework", 1);
    // Spark pixels by direction from the rocket, in eight sectors of 45 degrees.
    int sectors[8] = {};
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        const int diff = std::abs(pixels[i] - without[i]) +
                         std::abs(pixels[i + 1] - without[i + 1]) +
                         std::abs(pixels[i + 2] - without[i + 2]);
        if (diff < 60) {
            continue;
        }
        const int x = int(i / 4) % kLayoutWidth;
        const int y = int(i / 4) / kLayoutWidth;
        const float dx = float(x) - origin.x;
        const float dy = float(y) - origin.y;
        if (dx * dx + dy * dy < 8.0f * 8.0f) {
            continue;
        }
        const float degrees = std::atan2(-dy, dx) * 180.0f / 3.14159265f + 360.0f;
        ++sectors[int(degrees / 45.0f) % 8];
    }
    int lit = 0;
    for (int count : sectors) {
        lit += count > 0;
    }
    EXPECT_GE(lit, 6) << sectors[0] << " " << sectors[1] << " " << sectors[2] << " " << sectors[3]
                      << " " << sectors[4] << " " << sectors[5] << " " << sectors[6] << " "
                      << sectors[7];
}

TEST_F(WorldViewTest, TheViewZoomsInOntoTheCurrentMall) {
    // A mall without a map is played at an earlier one: each mall here has its own.
    carryFiveMalls();
    startWithPlayer(7, 0);
    for (int mall = 1; mall <= 5; ++mall) {
        SCOPED_TRACE(mall);
        COMap* map = openViewOn(5, mall);
        ASSERT_NE(map, nullptr);
        CO2DNode* node = nodeOf(viewOf(map));
        const Point point = kZoomIn[mall - 1];
        EXPECT_EQ(node->getRefPos(), KZ2DVec(point.x, point.y));
        EXPECT_EQ(node->getPos(), KZ2DVec(point.x, point.y));
        // Ten times its size and faint, with the mall's point held in place on the screen.
        EXPECT_FLOAT_EQ(node->getScaling(), 10.0f);
        EXPECT_FLOAT_EQ(opacityOf(viewOf(map)), 0.2f);
        const KZ2DVec onScreen = node->localToScreen(KZ2DVec(point.x, point.y));
        EXPECT_NEAR(onScreen.x, point.x, 0.01);
        EXPECT_NEAR(onScreen.y, point.y, 0.01);
        const KZ2DVec corner = node->localToScreen(KZ2DVec(point.x + 10, point.y));
        EXPECT_NEAR(corner.x, point.x + 100, 0.01);
        if (mall == 1) {
            run(0.375);
            EXPECT_NEAR(node->getScaling(), 5.5f, 0.2f);
            EXPECT_NEAR(opacityOf(viewOf(map)), 0.6f, 0.03f);
        }
        run(0.8);
        EXPECT_FLOAT_EQ(node->getScaling(), 1.0f);
        EXPECT_FLOAT_EQ(opacityOf(viewOf(map)), 1.0f);
        clearRoot();
    }
}

TEST_F(WorldViewTest, PointingAtAnEarlierMallShowsItsPlayButton) {
    carryFiveMalls();
    startWithPlayer(7, 0);
    // The pointer rests on the second mall before the view opens: the group shows at once.
    hoverAt(365, 206);
    COMap* map = openViewOn(3, 3);
    ASSERT_NE(map, nullptr);
    KZEntity* second = groupOf(map, 2);
    run(0.4);
    EXPECT_FALSE(shown(second->getByKey("play"))) << "nothing listens during the zoom";
    run(0.4);
    EXPECT_TRUE(shown(second->getByKey("icon")));
    EXPECT_TRUE(shown(second->getByKey("play")));
    // Away and back, through the pointer.
    hoverAt(640, 700);
    EXPECT_FALSE(shown(second->getByKey("icon")));
    EXPECT_FALSE(shown(second->getByKey("play")));
    hoverAt(416, 509);
    KZEntity* first = groupOf(map, 1);
    EXPECT_TRUE(shown(first->getByKey("play")));
    EXPECT_FALSE(shown(second->getByKey("play")));
    // The badge beside the button says what its number is: "MALL" over it, right of the house.
    shoot("world-view-badge", 1);
    const KZ2DVec badge = centreOf(first->getByKey("icon"));
    int ink = 0;
    for (int y = int(badge.y) - 20; y < int(badge.y) - 6; ++y) {
        for (int x = int(badge.x) + 2; x < int(badge.x) + 14; ++x) {
            const Rgb c = at(x, y);
            ink += c.r + c.g + c.b < 300;
        }
    }
    EXPECT_GT(ink, 15) << "the word's first letter";
    // The reached mall has no play button to show.
    hoverAt(930, 174);
    EXPECT_FALSE(shown(groupOf(map, 3)->getByKey("play")));
    EXPECT_FALSE(shown(first->getByKey("play")));
}

TEST_F(WorldViewTest, TravelEntersTheMallAndTheOldMapZoomsAway) {
    startWithPlayer(7, 0);
    MRK3Save::setReachedMall(2);
    PLProfileSystem::instance()->save();
    COMap* map = openMap();
    ASSERT_NE(map, nullptr);
    COMapPrivate* d = state(map);
    KZEntity* oldStage = stageOf(map);
    KZEntityPtr oldView = viewOf(map)->selfRef();
    clickOn(d->zoomButton);
    run(0.8);
    // Fireworks burning at the travel go out with it; one has lost its emitter.
    d->fireworksOn = true;
    run(1.1);
    ASSERT_EQ(d->fireworks.size(), 1u);
    d->fireworks.push_back(d->fireworkContainer->appendNewChild(""));
    std::vector<KZEntityPtr> fireworks;
    for (KZEntity* firework : d->fireworks) {
        fireworks.push_back(firework->selfRef());
    }

    KZEntity* reach = groupOf(map, 2)->getByKey("reachBalloon.button");
    KZEntity* firstPlay = groupOf(map, 1)->getByKey("play");
    clickOn(reach);
    EXPECT_EQ(MRK3Save::getMall(), 2);
    KZEntity* china = childOfType(root(), "China_Map");
    ASSERT_NE(china, nullptr);
    EXPECT_EQ(currentMapEntity, china);
    EXPECT_EQ(oldView->zOrder(), china->zOrder() + 1) << "the old view stays on top";
    EXPECT_EQ(nodeOf(oldView.get())->getRefPos(), KZ2DVec(575, 350));
    EXPECT_EQ(nodeOf(oldView.get())->getPos(), KZ2DVec(575, 350));
    for (int m = 1; m <= 5; ++m) {
        EXPECT_FALSE(shown(oldView->getByKey(std::to_string(m)))) << m;
    }
    EXPECT_FALSE(d->fireworksOn);
    EXPECT_TRUE(d->fireworks.empty());
    for (const KZEntityPtr& firework : fireworks) {
        EXPECT_EQ(firework->getParent(), nullptr);
    }
    // A second click in the zoom-out, whether the balloon still hears it or the pointer finds
    // it, opens no third map.
    buttonOf(firstPlay)->eventClick.raise(firstPlay);
    buttonOf(reach)->eventClick.raise(reach);
    clickOn(reach);
    EXPECT_EQ(mapsUnderRoot(), 2);
    EXPECT_EQ(MRK3Save::getMall(), 2);

    // Saved: a fresh read of the player's file has the mall.
    PLProfileSystem::destroy();
    ASSERT_TRUE(PLProfileSystem::instance()->switchUser("anna"));
    EXPECT_EQ(MRK3Save::getMall(), 2);

    run(0.4);
    EXPECT_EQ(oldStage->getParent(), root()) << "the old map waits for its zoom";
    EXPECT_GT(nodeOf(oldView.get())->getScaling(), 4.0f);
    run(0.4);
    EXPECT_EQ(childOfType(root(), "Rio_Map"), nullptr);
    EXPECT_EQ(oldView->getParent(), nullptr);
    EXPECT_EQ(mapsUnderRoot(), 1);
    EXPECT_EQ(currentMapEntity, china);
    COMapPrivate* now = china->getComponent<COMap>()->getPrivate();
    ASSERT_NE(now->zoomOutView, nullptr);
    EXPECT_FALSE(shown(now->zoomOutView));
}

// The back control and Escape close the view over the same map, travelling nowhere; an Escape
// in the middle of a travel changes nothing.
TEST_F(WorldViewTest, BackAndEscapeCloseTheViewAndKeepTheMap) {
    startWithPlayer(7, 0);
    MRK3Save::setReachedMall(2);
    COMap* map = openMap();
    ASSERT_NE(map, nullptr);
    COMapPrivate* d = state(map);
    KZEntity* back = viewOf(map)->getByKey("back");
    ASSERT_NE(back, nullptr);
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "back");
        clickOn(d->zoomButton);
        run(0.8);
        ASSERT_TRUE(shown(viewOf(map)));
        // Within the columns a 1024-wide screen shows.
        const KZ2DVec centre = centreOf(back);
        EXPECT_GE(centre.x - 100, 128.0f);
        EXPECT_LE(centre.y + 31, 768.0f);
        d->fireworksOn = true;
        run(1.1);
        ASSERT_EQ(d->fireworks.size(), 1u);
        if (escape) {
            pushInput(INEVENT::DEVICE_KEYBOARD, INEVENT::ACTION_DOWN, 0, 0, 128);
            pushInput(INEVENT::DEVICE_KEYBOARD, INEVENT::ACTION_UP, 0, 0, 128);
            frame(1.0 / 60.0);
        } else {
            clickOn(back);
        }
        EXPECT_FALSE(shown(viewOf(map)));
        EXPECT_FALSE(d->fireworksOn);
        EXPECT_TRUE(d->fireworks.empty());
        EXPECT_TRUE(d->balloonConnections.empty());
        KZEntity* reach = groupOf(map, 2)->getByKey("reachBalloon.button");
        buttonOf(reach)->eventClick.raise(reach);
        EXPECT_EQ(MRK3Save::getMall(), 1) << "a closed view travels nowhere";
        EXPECT_EQ(mapsUnderRoot(), 1);
        EXPECT_EQ(currentMapEntity, stageOf(map));
    }
    // Opened again, the view travels as before, and Escape during the zoom-out is ignored.
    clickOn(d->zoomButton);
    run(0.8);
    KZEntityPtr view = viewOf(map)->selfRef();
    clickOn(groupOf(map, 2), "reachBalloon.button");
    ASSERT_EQ(MRK3Save::getMall(), 2);
    pushInput(INEVENT::DEVICE_KEYBOARD, INEVENT::ACTION_UP, 0, 0, 128);
    frame(1.0 / 60.0);
    EXPECT_GT(nodeOf(view.get())->getScaling(), 1.0f) << "the zoom-out goes on";
    run(0.8);
    EXPECT_EQ(view->getParent(), nullptr);
    EXPECT_EQ(mapsUnderRoot(), 1);
}

TEST_F(WorldViewTest, EveryMallHasItsZoomOutPoint) {
    // The malls without a map of their own get the first mall's.
    carryFiveMalls();
    startWithPlayer(7, 0);
    for (int mall = 1; mall <= 5; ++mall) {
        SCOPED_TRACE(mall);
        COMap* map = openViewOn(5, mall == 3 ? 2 : 3);
        ASSERT_NE(map, nullptr);
        KZEntityPtr view = viewOf(map)->selfRef();
        run(0.8);
        KZEntity* clickable =
            groupOf(map, mall)->getByKey(mall == 5 ? "reachBalloon.button" : "play");
        buttonOf(clickable)->eventClick.raise(clickable);
        EXPECT_EQ(MRK3Save::getMall(), mall);
        const Point point = kZoomOut[mall - 1];
        EXPECT_EQ(nodeOf(view.get())->getRefPos(), KZ2DVec(point.x, point.y));
        EXPECT_FLOAT_EQ(nodeOf(view.get())->getScaling(), 1.0f);
        run(0.375);
        EXPECT_NEAR(nodeOf(view.get())->getScaling(), 5.5f, 0.2f);
        EXPECT_NEAR(opacityOf(view.get()), 0.6f, 0.03f);
        clearRoot();
    }
}

TEST_F(WorldViewTest, ATravelWithoutItsMapKeepsTheMallAndSavesNothing) {
    // A build whose last mall is the fifth, the third without its map.
    writeAsset("entityTypes/map/Galleria_Map.kze", "{\"includes\": \"Rio_Map\"}");
    startWithPlayer(7, 0);
    MRK3Save::setReachedMall(3);
    PLProfileSystem::instance()->save();
    COMap* map = openMap();
    ASSERT_NE(map, nullptr);
    map->openWorldView(nullptr);
    run(0.8);
    MRK3Save::setHint(9); // not saved: a save would carry it to the file
    LogCapture log;
    // The third mall's world has no map type.
    clickOn(groupOf(map, 3), "reachBalloon.button");
    EXPECT_EQ(log.count("no world map for mall 3"), 1);
    EXPECT_EQ(MRK3Save::getMall(), 1);
    EXPECT_EQ(mapsUnderRoot(), 1);
    EXPECT_TRUE(shown(viewOf(map)));
    EXPECT_FLOAT_EQ(nodeOf(viewOf(map))->getScaling(), 1.0f);
    PLProfileSystem::destroy();
    ASSERT_TRUE(PLProfileSystem::instance()->switchUser("anna"));
    EXPECT_EQ(MRK3Save::getHint(), 3);
    EXPECT_EQ(MRK3Save::getMall(), 1);
    // The view still travels where a map exists.
    hoverAt(365, 206);
    clickOn(groupOf(map, 2), "play");
    EXPECT_EQ(MRK3Save::getMall(), 2);
    EXPECT_NE(childOfType(root(), "China_Map"), nullptr);
}

TEST_F(WorldViewTest, CloudsStartSpreadOverTheirSeededPaths) {
    startWithPlayer(7, 0);
    COMap* map = openMap();
    ASSERT_NE(map, nullptr);
    // The map's own clouds drift from the start.
    KZEntity* stageClouds = stageOf(map)->getByKey("clouds");
    ASSERT_NE(stageClouds, nullptr);
    for (int i = 0; i < stageClouds->getNumChildren(); ++i) {
        EXPECT_TRUE(stageClouds->getChildAt(i)->getComponent<COAnimate>()->isLooping());
    }
    KZEntity* clouds = viewOf(map)->getByKey("clouds");
    ASSERT_EQ(clouds->getNumChildren(), 3);
    for (int seed : {1, 2024, 77777}) {
        SCOPED_TRACE(seed);
        gRandomGenerator.seed(seed);
        MersenneTwister draws = gRandomGenerator;
        auto below = [&](int n) { return std::abs(static_cast<int32_t>(draws.next()) % n); };
        map->startClouds(clouds);
        for (int i = 0; i < 3; ++i) {
            KZEntity* cloud = clouds->getChildAt(i);
            CO2DNode* node = nodeOf(cloud);
            const int y = below(401);
            const float crossing = 25.0f + below(31);
            const float start = static_cast<float>(below(26));
            EXPECT_FLOAT_EQ(node->getPos().y, float(y));
            EXPECT_GE(y, 0);
            EXPECT_LE(y, 400);
            COAnimate* animate = cloud->getComponent<COAnimate>();
            EXPECT_TRUE(animate->isLooping());
            EXPECT_FLOAT_EQ(animate->length(), crossing);
            EXPECT_FLOAT_EQ(animate->elapsed(), start);
            const float width = node->getWidth();
            EXPECT_GT(width, 100.0f) << "the cloud's picture gives its width";
            EXPECT_NEAR(node->getPos().x, -width + (1280.0f + width) * start / crossing, 0.01);
        }
    }
    // A crossing ends off the right edge and starts again off the left one.
    COAnimate* animate = clouds->getChildAt(0)->getComponent<COAnimate>();
    CO2DNode* node = nodeOf(clouds->getChildAt(0));
    const float left = animate->length() - animate->elapsed();
    run(left - 0.1);
    EXPECT_GT(node->getPos().x, 1200.0f);
    run(0.2);
    EXPECT_LT(node->getPos().x, 0.0f);
}

TEST_F(WorldViewTest, TheAirshipCaptionAlternatesEveryThreeAndAQuarterSeconds) {
    startWithPlayer(7, 0);
    COMap* map = openMap();
    ASSERT_NE(map, nullptr);
    KZEntity* caption = state(map)->bonusTaskText;
    auto* text = caption->getComponent<CO2DPLText>();
    // From the map's first frame: "map.minigames" first, fading in over an eighth of a second.
    EXPECT_EQ(text->getText(), stringOf("map.minigames"));
    EXPECT_EQ(text->getFont(), "txtMapDepartmentName");
    EXPECT_LT(opacityOf(caption), 0.5f);
    const struct {
        double at;
        const char* id;
        const char* font;
        float opacity;
    } timeline[] = {
        {0.25, "map.minigames", "txtMapDepartmentName", 1.0f},
        {3.1, "map.minigames", "txtMapDepartmentName", 1.0f},
        {3.35, "map.minigames2", "txtAirshipInvite", 0.5f},
        {6.35, "map.minigames2", "txtAirshipInvite", 1.0f},
        {6.6, "map.minigames", "txtMapDepartmentName", 0.4f},
        {9.85, "map.minigames2", "txtAirshipInvite", 0.3f},
    };
    double now = 1.0 / 60.0;
    for (const auto& t : timeline) {
        SCOPED_TRACE(t.at);
        run(t.at - now);
        now = t.at;
        EXPECT_EQ(text->getText(), stringOf(t.id));
        EXPECT_EQ(text->getFont(), t.font);
        EXPECT_GE(opacityOf(caption), t.opacity - 0.01f);
        if (t.at == 6.35) {
            // The coral invitation on the light sky reads by its dark rim: dark pixels ring
            // the coral ones around the caption's middle.
            shoot("airship-invite", 1);
            const KZ2DVec middle = centreOf(caption);
            int dark = 0, coral = 0;
            for (int y = int(middle.y) - 18; y < int(middle.y) + 18; ++y) {
                for (int x = int(middle.x) - 80; x < int(middle.x) + 80; ++x) {
                    const Rgb c = at(x, y);
                    dark += std::max({c.r, c.g, c.b}) < 110;
                    coral += c.r > 200 && c.g > 80 && c.g < 140 && c.b < 110;
                }
            }
            EXPECT_GT(dark, 150) << "the invitation's dark rim";
            EXPECT_GT(coral, 150) << "the invitation's coral letters";
        }
    }
}

TEST_F(WorldViewTest, APurchaseStartsBothParticleBursts) {
    startWithPlayer(2, 3);
    COMap* map = openMap();
    ASSERT_NE(map, nullptr);
    KZEntity* place = state(map)->buyDeptParticle;
    clickOn(stageOf(map), "Rio_Sport");
    clickOn(stageOf(map)->getByKey("buyDeptPad"), "pad.ok");
    const char* names[] = {"buyDept1", "buyDept2"};
    COParticleEmitter* emitters[2] = {};
    for (int i = 0; i < 2; ++i) {
        KZEntity* emitter = childOfType(place->getChildAt(i), "KZParticleEmitter");
        ASSERT_NE(emitter, nullptr) << i;
        emitters[i] = emitter->getComponent<COParticleEmitter>();
        EXPECT_EQ(emitters[i]->state->name, names[i]);
        EXPECT_TRUE(emitters[i]->state->emitting);
        EXPECT_FALSE(emitters[i]->state->suspended);
    }
    run(0.2);
    EXPECT_GT(emitters[0]->state->particleCount(), 0);
    EXPECT_GT(emitters[1]->state->particleCount(), 0);
    run(2.0);
    // The emitters stay with the map.
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(childOfType(place->getChildAt(i), "KZParticleEmitter"), nullptr) << i;
    }
}

TEST_F(WorldViewTest, TheEndOfTheGameShowsTheTipOnceAndFireworks) {
    // The fifth mall's map: the first mall's layout under the fifth mall's world.
    writeAsset("entityTypes/map/Galleria_Map.kze", "{\"includes\": \"Rio_Map\"}");
    startWithPlayer(7, 0);
    MRK3Save::setReachedMall(6);
    MRK3Save::setMall(5);
    PLProfileSystem::instance()->save();
    ASSERT_TRUE(enterWorldMap());
    KZEntity* stage = childOfType(root(), "Galleria_Map");
    ASSERT_NE(stage, nullptr);
    frame(1.0 / 60.0);
    COMap* map = stage->getComponent<COMap>();
    COMapPrivate* d = state(map);
    KZEntity* view = d->zoomOutView;
    // Opened by the first frame with the short zoom: there after one more.
    EXPECT_TRUE(shown(view));
    EXPECT_FALSE(d->endGamePending);
    EXPECT_EQ(nodeOf(view)->getRefPos(), KZ2DVec(622, 363));
    frame(1.0 / 60.0);
    EXPECT_FLOAT_EQ(nodeOf(view)->getScaling(), 1.0f);
    EXPECT_TRUE(d->fireworksOn);
    for (int m = 1; m <= 5; ++m) {
        EXPECT_TRUE(shown(groupOf(map, m))) << m;
        EXPECT_FALSE(shown(groupOf(map, m)->getByKey("reachBalloon"))) << m;
    }
    KZEntityPtr tip = childOfType(root(), "tipEndGame");
    ASSERT_NE(tip, nullptr);
    KZEntityPtr ok = tip->getByKey("pad.ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(buttonOf(ok.get())->eventClick.connections().size(), 0u);
    // Hidden for 1.25 s, then fading in until 2 s; its OK listens only then.
    run(1.2);
    EXPECT_FLOAT_EQ(opacityOf(tip.get()), 0.0f);
    EXPECT_EQ(d->fireworks.size(), 1u) << "one firework a second";
    run(0.4);
    EXPECT_NEAR(opacityOf(tip.get()), 0.5f, 0.05f);
    run(0.5);
    EXPECT_FLOAT_EQ(opacityOf(tip.get()), 1.0f);
    EXPECT_EQ(buttonOf(ok.get())->eventClick.connections().size(), 1u);
    EXPECT_GE(d->fireworks.size(), 1u);
    shoot("world-end-game");
    // The tip's card over the world; the gold frame of the finished world, dimmed, beside it.
    expectNear(8, 384, Rgb{122, 108, 68}, 30, "the gold frame, dimmed");
    const Rgb card = at(640, 300);
    EXPECT_GT(card.r, 200);

    EXPECT_FALSE(MRK3Save::isEndGameAnimShown());
    clickOn(ok.get());
    EXPECT_EQ(buttonOf(ok.get())->eventClick.connections().size(), 0u);
    // Fading out: a second click changes nothing, and the fade-out's end connects nothing.
    clickOn(ok.get());
    run(0.6);
    EXPECT_EQ(tip->getParent(), nullptr);
    EXPECT_TRUE(MRK3Save::isEndGameAnimShown());
    EXPECT_EQ(buttonOf(ok.get())->eventClick.connections().size(), 0u);
    PLProfileSystem::destroy();
    ASSERT_TRUE(PLProfileSystem::instance()->switchUser("anna"));
    EXPECT_TRUE(MRK3Save::isEndGameAnimShown());

    // The next map does not open the view by itself; opened, it has fireworks and no tip.
    clearRoot();
    ASSERT_TRUE(enterWorldMap());
    frame(1.0 / 60.0);
    map = childOfType(root(), "Galleria_Map")->getComponent<COMap>();
    EXPECT_FALSE(shown(viewOf(map)));
    clickOn(state(map)->zoomButton);
    run(0.8);
    EXPECT_TRUE(state(map)->fireworksOn);
    EXPECT_EQ(childOfType(root(), "tipEndGame"), nullptr);
}

} // namespace
