/*
 * Steps a splash entity through its numbered logo pictures and checks the fades, clicks, pausing
 * and the hand-over to the opening cinematic. The fixture writes the pictures and the cinematic
 * before it adds the component, because the splash works with the files it finds. Time advances
 * only through steps(), at 60 steps to the second. When the last picture is over the splash leaves
 * the tree and the cinematic appears under the root, so tests that go that far hold a reference to
 * the splash entity.
 */
#include "game/ScreenTestSupport.h"

#include "frontend/COCinematic.h"
#include "frontend/COSplash.h"
#include "platform/PLWindow.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/COAnimate.h"
#include "scene/COMouse.h"

#include <cstdio>

namespace {

class SplashTest : public ScreenTest {
protected:
    // count logo pictures under "/assets/splash/", each a plain colour, and the logo's type.
    void writeLogos(int count) {
        // Written even when count is 0, so the test without pictures lacks only the pictures, not
        // the logo's type.
        writeType("splash", R"({"CO2DNode": {"width": 40, "height": 20}, "CO2DAnim": {},
                                "COAnimate": {}})");
        const uint8_t colours[][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
        for (int i = 1; i <= count; ++i) {
            char name[40];
            // Numbers start at 01 and have no gaps, which gives the resource names logoSplash01,
            // logoSplash02 and so on that shown() returns.
            std::snprintf(name, sizeof(name), "splash/logoSplash%02d.png", i);
            const uint8_t* c = colours[(i - 1) % 3];
            writeColour(name, 40, 20, c[0], c[1], c[2]);
        }
    }

    // An opening cinematic of one scene that waits for a click, so it stays to be looked at.
    void writeOpening() {
        writeAsset("Cinematics/cinematicMainMenu/scene_1.kzfe", R"({"name": "sceneRoot"})");
    }

    void makeSplash() {
        writeOpening();
        // The entity is put in the tree before the component is added, so the splash already has a
        // parent when it is constructed.
        splashEntity = holder->appendNewChild("");
        splash = splashEntity->addComponent<COSplash>();
    }

    std::string shown() const {
        return splash->logo()->getComponent<CO2DAnim>()->getResourceName();
    }
    float opacity() const { return splash->logo()->getComponent<CO2DAnim>()->getOpacity(); }
    bool inTree() const { return splashEntity->getParent() != nullptr; }
    // Raises the event on the logo directly, without a pointer position or picking, so it also
    // works once the logo has left the tree.
    void click() {
        KZEntity* logo = splash->logo();
        logo->getComponent<COMouse>()->eventLeftMouseClick.raise(logo);
    }

    // The cinematic the splash started under the root, or null.
    COCinematic* cinematic() const {
        for (int i = 0; i < root->getNumChildren(); ++i) {
            if (auto* found = root->getChildAt(i)->getComponent<COCinematic>()) {
                return found;
            }
        }
        return nullptr;
    }

    KZEntity* splashEntity = nullptr;
    COSplash* splash = nullptr;
};

TEST_F(SplashTest, EachPictureFadesInHoldsAndFadesOutOverSixSeconds) {
    writeLogos(3);
    makeSplash();
    // Keeps the entity alive after it leaves the tree; without it inTree() and splash would use a
    // destroyed object.
    const KZEntityPtr keep = splashEntity->selfRef();
    // Opacity through the first picture's fade, sampled after whole seconds of steps.
    const struct {
        // The picture fades in for two seconds, holds for two and fades out for two, so opacity is
        // half at seconds 1 and 5.
        int seconds;
        float opacity;
    } samples[] = {{0, 0.0f}, {1, 0.5f}, {2, 1.0f}, {3, 1.0f}, {4, 1.0f}, {5, 0.5f}};
    int done = 0;
    for (const auto& sample : samples) {
        // Samples are in total seconds, so only the steps still lacking are taken: for second 3,
        // 180 - 120 = 60.
        steps(sample.seconds * 60 - done);
        done = sample.seconds * 60;
        EXPECT_NEAR(opacity(), sample.opacity, 0.02f) << sample.seconds;
        EXPECT_EQ(shown(), "logoSplash01");
    }
    // Each picture takes 360 steps (one more where the float sum falls just short of 6).
    std::vector<std::string> seen{"logoSplash01"};
    int stepsTaken = done;
    std::vector<int> changes;
    // Three pictures need about 1080 steps; the limit of 1200 ends the loop if the splash never
    // finishes.
    while (inTree() && stepsTaken < 60 * 20) {
        steps(1);
        ++stepsTaken;
        // The step that ends the last picture takes the splash out of the tree, so the tree is
        // checked again before the logo is read.
        if (inTree() && shown() != seen.back()) {
            seen.push_back(shown());
            changes.push_back(stepsTaken);
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"logoSplash01", "logoSplash02", "logoSplash03"}));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_NEAR(changes[0], 360, 1);
    EXPECT_NEAR(changes[1] - changes[0], 360, 1);
    EXPECT_NEAR(stepsTaken - changes[1], 360, 1);
    EXPECT_FALSE(inTree());
    ASSERT_NE(cinematic(), nullptr);
    EXPECT_EQ(cinematic()->owner()->getComponent<CO2DNode>()->getWidth(),
              float(PLWindow::instance()->getGameWidth()));
}

TEST_F(SplashTest, AClickShowsTheNextPictureAtOnceAndOnTheLastStartsTheCinematic) {
    writeLogos(2);
    makeSplash();
    const KZEntityPtr keep = splashEntity->selfRef();
    steps(60);
    EXPECT_NEAR(opacity(), 0.5f, 0.02f);
    click();
    EXPECT_EQ(shown(), "logoSplash02");
    // The next picture starts its own fade from nothing and does not take over the half opacity of
    // the one clicked away. After 30 more steps it is a quarter in: 0.5 of 2 seconds.
    EXPECT_EQ(opacity(), 0.0f);
    steps(30);
    EXPECT_NEAR(opacity(), 0.25f, 0.02f);
    EXPECT_EQ(cinematic(), nullptr);
    click();
    EXPECT_FALSE(inTree());
    ASSERT_NE(cinematic(), nullptr);
    // A second click on the leaving logo starts nothing more.
    click();
    // Counts the cinematics instead of using cinematic(), which stops at the first and would hide
    // a second one.
    int cinematics = 0;
    for (int i = 0; i < root->getNumChildren(); ++i) {
        cinematics += root->getChildAt(i)->getComponent<COCinematic>() != nullptr;
    }
    EXPECT_EQ(cinematics, 1);
}

TEST_F(SplashTest, WithoutPicturesTheCinematicStartsAtTheFirstUpdateNotDuringConstruction) {
    writeLogos(0);
    makeSplash();
    const KZEntityPtr keep = splashEntity->selfRef();
    // The splash must not leave the tree while its component is still being added, so with nothing
    // to show it waits for the first step.
    EXPECT_TRUE(inTree());
    EXPECT_EQ(cinematic(), nullptr);
    steps(1);
    EXPECT_FALSE(inTree());
    EXPECT_NE(cinematic(), nullptr);
}

TEST_F(SplashTest, TheFadeWaitsWhileTheWindowIsInTheBackground) {
    writeLogos(1);
    makeSplash();
    steps(180);
    PLWindow::instance()->eventDeactivated.raise();
    const float held = splash->logo()->getComponent<COAnimate>()->elapsed();
    // Ten seconds, longer than a whole picture, so a fade that went on running would have ended
    // the splash.
    steps(600);
    EXPECT_EQ(splash->logo()->getComponent<COAnimate>()->elapsed(), held);
    EXPECT_TRUE(inTree());
    PLWindow::instance()->eventActivated.raise();
    steps(60);
    EXPECT_NEAR(opacity(), 1.0f, 0.02f); // second 4: still holding
    // The clock resumes at second 3, so these steps bring it to second 5, half way out. The ten
    // seconds in the background do not count.
    steps(60);
    EXPECT_NEAR(opacity(), 0.5f, 0.02f);
}

TEST_F(SplashTest, TheLogoRendersFadedOverTheBlackScreen) {
    writeLogos(1);
    makeSplash();
    // Moves the 40 by 20 logo to cover x 20 to 60 and y 10 to 30, which leaves a black border
    // inside the 80 by 40 render.
    splash->logo()->getComponent<CO2DNode>()->setPos(20, 10);
    steps(60); // half way in
    const std::vector<uint8_t> half = render("splash-half", 80, 40);
    // Half opacity over black gives half of 255, so the red comes out as 127.
    expectPixel(half, 80, 30, 20, 127, 0, 0);
    expectPixel(half, 80, 5, 5, 0, 0, 0);
    steps(90); // holding
    const std::vector<uint8_t> full = render("splash-full", 80, 40);
    // This and the next sample lie just inside opposite corners of the logo, the last one just
    // outside it, so position and size are checked as well as colour.
    expectPixel(full, 80, 21, 11, 255, 0, 0);
    expectPixel(full, 80, 58, 28, 255, 0, 0);
    expectPixel(full, 80, 61, 31, 0, 0, 0);
}

} // namespace
