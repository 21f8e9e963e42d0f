/*
 * Runs the game window on a test back end that shares one state object with the test: the test
 * scripts the desktop, messages and device results there, then reads back what the window did. The
 * order is the same throughout: install the back end, get the window, give it its settings, then
 * choose a mode, which creates the device. After that processMessages() works through the queued
 * messages and polls focus and cursor, while beginRender() and present() frame the drawing and
 * meet the scripted device failures.
 */
#include "platform/PLWindow.h"

#include "os/OsSingleInstance.h"
#include "os/test/TestWindowBackend.h"
#include "platform/PLGraphics.h"
#include "platform/PLImage.h"
#include "platform/PLInputSystem.h"
#include "support/LogCapture.h"
#include "support/TestEnv.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using os::GfxStatus;
using os::Msg;

// A window on the test back end; the test shapes the desktop before calling open().
class WindowTest : public ::testing::Test {
protected:
    // This runs before the fixture's members are destroyed, so `state` outlives the window whose
    // back end works on it.
    void TearDown() override {
        PLWindow::destroy();
        PLInputSystem::destroy();
    }

    // The back end has to be in place before instance() is called. No device exists yet
    // afterwards; that takes setWindowed().
    PLWindow* open() {
        PLWindow::useBackend(std::make_unique<os::TestWindowBackend>(state));
        PLWindow* window = PLWindow::instance();
        window->initSettings(PLWindowSettings());
        return window;
    }
    PLWindow* openWindowed(bool windowed = true) {
        PLWindow* window = open();
        // An ASSERT macro returns from the function without a value, so a helper that returns a
        // pointer has to use EXPECT.
        EXPECT_TRUE(window->setWindowed(windowed));
        return window;
    }
    // Only queues the message; the window sees it at the next processMessages().
    void send(Msg message, uint64_t wParam = 0, int64_t lParam = 0) {
        state.messages.push_back({message, wParam, lParam});
    }
    void altEnter(bool repeat = false) {
        // 13 is the Enter key, bit 29 says Alt is held, bit 30 says the key was already down, and
        // the lowest bit is a repeat count of 1.
        send(Msg::SysKeyDown, 13, (int64_t(1) << 29) | (repeat ? int64_t(1) << 30 : 0) | 1);
    }

    os::TestWindowState state;
};

TEST_F(WindowTest, DesktopDecidesGameAreaWindowAndFullScreenSize) {
    // The rows sit around the decision limits. A desktop ratio above 1.5 gives a game area 1280
    // wide, as 1280/800 = 1.6 does, while exactly 1.5 still gives 1024. Full screen takes the
    // desktop's size, except that 800x600 moves up to 1024x768 if that mode is listed. At 120 DPI
    // the window is ruled out but mode switching stays allowed, so the two flags need separate
    // columns.
    struct Case {
        const char* name;
        os::DisplayMode desktop;
        int32_t dpi;
        std::vector<os::DisplayMode> modes;
        int32_t gameWidth;
        bool wide, canGoWindowed, modeSwitchAllowed;
        int32_t fullWidth, fullHeight;
    } cases[] = {
        {"1920x1080",
         {1920, 1080, 32},
         96,
         {{800, 600, 32}, {1920, 1080, 32}},
         1280,
         true,
         true,
         true,
         1920,
         1080},
        {"1280x1024",
         {1280, 1024, 32},
         96,
         {{1280, 1024, 32}},
         1024,
         false,
         true,
         true,
         1280,
         1024},
        {"1280x800", {1280, 800, 32}, 96, {}, 1280, true, false, false, 1280, 800},
        {"1024x768", {1024, 768, 32}, 96, {}, 1024, false, false, false, 1024, 768},
        {"800x600 with 1024x768 listed",
         {800, 600, 32},
         96,
         {{1024, 768, 16}},
         1024,
         false,
         false,
         false,
         1024,
         768},
        {"800x600 without",
         {800, 600, 32},
         96,
         {{640, 480, 32}},
         1024,
         false,
         false,
         false,
         800,
         600},
        {"ratio exactly 1.5", {1920, 1280, 32}, 96, {}, 1024, false, true, true, 1920, 1280},
        {"120 DPI", {1920, 1080, 32}, 120, {}, 1280, true, false, true, 1920, 1080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replacing the state is possible here because the previous round destroyed its window at
        // the end of the loop body.
        state = os::TestWindowState();
        state.desktop = c.desktop;
        state.dpi = c.dpi;
        state.modes = c.modes;
        // The capture has to exist before open(), which writes the lines counted below.
        LogCapture log;
        PLWindow* window = open();
        EXPECT_EQ(window->getGameWidth(), c.gameWidth);
        EXPECT_EQ(window->getGameHeight(), 768);
        EXPECT_EQ(PLGraphics::getGameWidth(), c.gameWidth);
        EXPECT_EQ(window->isWideDesktop(), c.wide);
        EXPECT_EQ(window->canGoWindowed(), c.canGoWindowed);
        EXPECT_EQ(window->isModeSwitchAllowed(), c.modeSwitchAllowed);
        EXPECT_EQ(window->getFullScreenWidth(), c.fullWidth);
        EXPECT_EQ(window->getFullScreenHeight(), c.fullHeight);
        // This line goes with the mode switch flag, not with canGoWindowed(): the 120 DPI row logs
        // only the dpi line.
        EXPECT_EQ(log.count("can't go windowed"), c.modeSwitchAllowed ? 0 : 1);
        EXPECT_EQ(log.count("dpi != 100%"), c.dpi == 96 ? 0 : 1);
        PLWindow::destroy();
    }
}

TEST_F(WindowTest, UnknownDpiLeavesWindowedPossible) {
    // A DPI that cannot be read is logged but does not rule out a window, unlike one known to
    // differ from 96.
    state.dpiKnown = false;
    LogCapture log;
    EXPECT_TRUE(open()->canGoWindowed());
    EXPECT_EQ(log.count("could not confirm dpi"), 1);
}

TEST_F(WindowTest, WindowIsCentredShownWithIconAndEventsRaisedEachTime) {
    PLWindow* window = open();
    struct Counter : KZEventListener {
        int applied = 0, changed = 0;
        void onApplied() { ++applied; }
        void onChanged() { ++changed; }
    } counter;
    window->eventModeApplied.connect(&counter, &Counter::onApplied);
    window->eventModeChanged.connect(&counter, &Counter::onChanged);

    EXPECT_TRUE(window->setWindowed(true));
    EXPECT_TRUE(state.windowCreated);
    EXPECT_TRUE(state.shown);
    EXPECT_EQ(state.title, "");
    EXPECT_EQ(state.iconSize, 32);
    // Centred on the 1920x1080 desktop: (1920 - 1280) / 2 = 320 across and (1080 - 768) / 2 = 156
    // down.
    EXPECT_EQ(state.x, 320);
    EXPECT_EQ(state.y, 156);
    EXPECT_EQ(state.width, 1280);
    EXPECT_TRUE(state.params.windowed);
    EXPECT_EQ(state.params.width, 1280);
    EXPECT_EQ(window->getWidth(), 1280);

    // The mode already in force still raises both events, without touching the device.
    EXPECT_TRUE(window->setWindowed(true));
    EXPECT_EQ(counter.applied, 2);
    EXPECT_EQ(counter.changed, 2);
    EXPECT_EQ(state.createAttempts, 1);
    EXPECT_EQ(state.resets, 0);

    EXPECT_TRUE(window->setWindowed(false));
    EXPECT_FALSE(state.params.windowed);
    EXPECT_EQ(state.params.width, 1920);
    // A real mode change resets the existing device instead of creating a second one.
    EXPECT_EQ(state.resets, 1);
    EXPECT_EQ(window->getWidth(), 1920);
    EXPECT_EQ(counter.changed, 3);
}

TEST_F(WindowTest, AltEnterTogglesUnlessWindowedIsImpossibleAndIgnoresRepeats) {
    PLWindow* window = openWindowed();
    altEnter();
    EXPECT_TRUE(window->processMessages());
    EXPECT_FALSE(window->isWindowed());
    // A held Alt+Enter sends repeats with bit 30 set; if they counted, the mode would flip back
    // and forth until the keys were released.
    altEnter(true);
    EXPECT_TRUE(window->processMessages());
    EXPECT_FALSE(window->isWindowed());
    altEnter();
    window->processMessages();
    EXPECT_TRUE(window->isWindowed());
    // Enter without Alt is no toggle.
    send(Msg::SysKeyDown, 13, 1);
    window->processMessages();
    EXPECT_TRUE(window->isWindowed());
    PLWindow::destroy();

    state = os::TestWindowState();
    // This desktop is exactly as large as the game area, so a window is impossible.
    state.desktop = {1024, 768, 32};
    window = openWindowed(false);
    altEnter();
    window->processMessages();
    EXPECT_FALSE(window->isWindowed());
    // A toggle that cannot change anything still reports success and stays in full screen.
    EXPECT_TRUE(window->toggleFullScreen());
    EXPECT_FALSE(window->isWindowed());
}

TEST_F(WindowTest, MousePositionsAreScaledToTheGameAreaOnlyInFullScreen) {
    PLInputSystem::instance()->queueingEnabled = true;
    for (bool windowed : {false, true}) {
        SCOPED_TRACE(windowed);
        state = os::TestWindowState();
        PLWindow* window = openWindowed(windowed);
        // Full screen maps 1920x1080 to 1280x768: 960 * 1280 / 1920 = 640 and 540 * 768 / 1080 =
        // 384. In a window the position is already in game units, so the same result needs 640 and
        // 384 to be sent.
        const int32_t x = windowed ? 640 : 960, y = windowed ? 384 : 540;
        send(Msg::LButtonDown, 0, os::packPosition(x, y));
        send(Msg::MouseMove, 0, os::packPosition(1919, 1079));
        window->processMessages();
        INEVENTPtr down = PLInputSystem::instance()->popEvent();
        ASSERT_TRUE(down);
        EXPECT_EQ(down->x, 640);
        EXPECT_EQ(down->y, 384);
        INEVENTPtr move = PLInputSystem::instance()->popEvent();
        ASSERT_TRUE(move);
        // The far corner rounds down and so stays inside the area: 1919 * 1280 / 1920 is 1279.3
        // and gives 1279. The window passes 1919 on unchanged, although it lies outside the area.
        EXPECT_EQ(move->x, windowed ? 1919 : 1279);
        EXPECT_EQ(move->y, windowed ? 1079 : 767);
        PLWindow::destroy();
    }
}

TEST_F(WindowTest, LeavingWithAButtonHeldQueuesItsReleaseAtTheOrigin) {
    PLInputSystem* input = PLInputSystem::instance();
    input->queueingEnabled = true;
    state.cursorInside = true;
    state.cursorX = 10;
    state.cursorY = 10;
    PLWindow* window = openWindowed();
    struct Case {
        const char* name;
        bool left, right;
        bool queued;
        // With both buttons held only the left one's release is queued, as the first row expects.
        uint32_t button;
    } cases[] = {{"left", true, true, true, 0},
                 {"right", false, true, true, 1},
                 {"none", false, false, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The release comes from the step from inside to outside, so each round first lets the
        // window see the cursor inside.
        state.cursorInside = true;
        window->processMessages();
        state.cursorInside = false;
        state.leftHeld = c.left;
        state.rightHeld = c.right;
        window->processMessages();
        window->processMessages(); // still outside: nothing more
        INEVENTPtr up = input->popEvent();
        EXPECT_EQ(bool(up), c.queued);
        if (up) {
            EXPECT_EQ(up->action, INEVENT::ACTION_UP);
            EXPECT_EQ(up->code, c.button);
            EXPECT_EQ(up->x, 0);
            EXPECT_EQ(up->y, 0);
        }
        EXPECT_FALSE(input->popEvent());
    }
}

TEST_F(WindowTest, LostDevicePictureShowsOncePerLoss) {
    PLWindow* window = openWindowed();
    // One result is used per present(). The three losses in a row show one picture, the Ok ends
    // that loss, and the next two losses show the second picture.
    state.presentResults = {GfxStatus::Lost, GfxStatus::Lost, GfxStatus::Lost,
                            GfxStatus::Ok,   GfxStatus::Lost, GfxStatus::Lost};
    for (int frame = 0; frame < 3; ++frame) {
        window->present();
    }
    EXPECT_EQ(state.picturesShown, 1);
    window->present();
    window->present();
    window->present();
    EXPECT_EQ(state.picturesShown, 2);
}

TEST_F(WindowTest, LostDeviceDrawsNothingAndNotResetIsResetWithTexturesMadeAgain) {
    PLWindow* window = openWindowed();
    std::vector<uint8_t> pixels(4, 255);
    PLImage::Ptr image = PLImage::createFromRGBA(pixels.data(), 1, 1);

    PLGraphics* graphics = window->beginRender();
    ASSERT_TRUE(graphics);
    graphics->drawImage(*image, 0, 0);
    window->present();
    // The texture was uploaded when the image was first drawn.
    EXPECT_EQ(state.device->uploads(), 1);
    EXPECT_EQ(state.clears, 1);

    state.deviceStatus = GfxStatus::Lost;
    // A device that is still lost cannot be reset yet, so the frame is skipped.
    EXPECT_EQ(window->beginRender(), nullptr);
    state.deviceStatus = GfxStatus::NotReset;
    // This call does the reset but still gives no graphics; drawing resumes with the next
    // beginRender().
    EXPECT_EQ(window->beginRender(), nullptr);
    EXPECT_EQ(state.resets, 1);

    graphics = window->beginRender();
    ASSERT_TRUE(graphics);
    graphics->drawImage(*image, 0, 0);
    // The reset dropped the texture, so drawing the same image uploads it a second time.
    EXPECT_EQ(state.device->uploads(), 2);
    EXPECT_EQ(state.device->draws().size(), 1u);
}

// The window keeps one drawing interface; whatever a frame left on it is gone by the next.
TEST_F(WindowTest, EachFrameGetsTheSameGraphicsStartedAfresh) {
    PLWindow* window = openWindowed();
    PLGraphics* first = window->beginRender();
    ASSERT_TRUE(first);
    PLDrawState moved;
    moved.transform.tx = 40;
    moved.opacity = 0.5f;
    first->pushState(moved);
    PLDrawState outside;
    outside.clipEnabled = true;
    // A clip from 5000 to 5010 lies beyond the right edge of the game area, so nothing is left to
    // draw in.
    outside.clipRect[0] = 5000;
    outside.clipRect[2] = 5010;
    first->pushState(outside);
    ASSERT_TRUE(first->isClippedOut());
    window->present();

    PLGraphics* second = window->beginRender();
    EXPECT_EQ(second, first);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->getStackDepth(), 0u);
    EXPECT_FALSE(second->isClippedOut());
    // This name hides the fixture's `state` until the end of the test.
    const PLDrawState& state = second->getCurrentState();
    EXPECT_EQ(state.transform.tx, 0.0f);
    EXPECT_EQ(state.opacity, 1.0f);
    const int32_t whole[4] = {0, 0, window->getGameWidth(), window->getGameHeight()};
    EXPECT_TRUE(std::equal(whole, whole + 4, state.clipRect));
    window->present();
}

TEST_F(WindowTest, RefusedFullScreenFallsBackToWindowedForGood) {
    // Only the first creation is scripted to fail. The full screen attempt uses that result up,
    // and the second attempt, in a window, succeeds.
    state.createResults = {GfxStatus::InvalidCall};
    LogCapture log;
    PLWindow* window = openWindowed(false);
    EXPECT_TRUE(window->isWindowed());
    EXPECT_FALSE(window->isModeSwitchAllowed());
    EXPECT_EQ(state.createAttempts, 2);
    EXPECT_TRUE(state.params.windowed);
    EXPECT_FALSE(window->isSwitching());
}

TEST_F(WindowTest, FailedModeChangeStillLetsTheWindowClose) {
    PLWindow* window = openWindowed();
    // The device already exists, so the change to full screen goes through a reset, and that is
    // the call made to fail.
    state.resetResults = {GfxStatus::NotAvailable};
    LogCapture log;
    EXPECT_FALSE(window->setWindowed(false));
    // The switching flag has to be cleared on the failure path too, not just after a successful
    // change.
    EXPECT_FALSE(window->isSwitching());
    send(Msg::Destroy);
    EXPECT_FALSE(window->processMessages());
}

TEST_F(WindowTest, ClosingEndsThePump) {
    PLWindow* window = openWindowed();
    EXPECT_TRUE(window->processMessages());
    send(Msg::MouseMove);
    send(Msg::Destroy);
    EXPECT_FALSE(window->processMessages());
    // The last wait asked of the back end is the pump's short one of 1, not the 500 used between
    // device attempts.
    EXPECT_EQ(state.delays.back(), 1u);
}

using WindowDeathTest = WindowTest;

TEST_F(WindowDeathTest, ThreeFailedDeviceCreationsEndTheProgram) {
    // The threadsafe style starts the test program again for the child process, so the child does
    // not inherit a copy of running threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // One failure for each of the three attempts; with only two, the third would succeed and the
    // program would go on.
    state.createResults = {GfxStatus::NotAvailable, GfxStatus::Failed, GfxStatus::OutOfMemory};
    EXPECT_EXIT(openWindowed(), ::testing::ExitedWithCode(1),
                "Crash! Plaese re run this application");
}

// A display that cannot be opened ends the program at once with the back end's one line
// naming it, as an error in the log and on standard error; no box, which nothing could show.
TEST_F(WindowDeathTest, ADisplayThatCannotBeOpenedEndsTheProgramWithItsName) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    state.graphicsAvailable = false;
    state.graphicsFailure = "Cannot open the X display \":99999\" (DISPLAY)";
    using ::testing::HasSubstr;
    using ::testing::Not;
    // open() alone is enough to end the program: the failure comes before any mode is set.
    EXPECT_EXIT(open(), ::testing::ExitedWithCode(1),
                ::testing::AllOf(HasSubstr("[error] Cannot open the X display \":99999\" "
                                           "(DISPLAY)\n"),
                                 Not(HasSubstr("Crash!")), Not(HasSubstr("supports"))));
}

TEST_F(WindowTest, ThreeAttemptsWaitBetweenFailures) {
    state.createResults = {GfxStatus::NotAvailable, GfxStatus::Failed};
    LogCapture log;
    openWindowed();
    EXPECT_EQ(state.createAttempts, 3);
    // Counts only the waits of 500, one after each failed attempt, since the list also holds the
    // pump's waits.
    EXPECT_EQ(std::count(state.delays.begin(), state.delays.end(), 500u), 2);
}

TEST_F(WindowTest, FocusEdgesCallTheHookAndRaiseEvents) {
    PLWindow* window = openWindowed();
    std::vector<bool> edges;
    window->setFocusHook([&](bool focus) { edges.push_back(focus); });
    struct Counter : KZEventListener {
        int activated = 0, deactivated = 0;
        void onActivated() { ++activated; }
        void onDeactivated() { ++deactivated; }
    } counter;
    window->eventActivated.connect(&counter, &Counter::onActivated);
    window->eventDeactivated.connect(&counter, &Counter::onDeactivated);
    // Each focus state is pumped twice: the first pump reports the edge and the second must add
    // nothing. The very first pump already counts as gaining focus.
    window->processMessages();
    window->processMessages();
    state.focused = false;
    window->processMessages();
    window->processMessages();
    state.focused = true;
    window->processMessages();
    EXPECT_EQ(edges, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(counter.activated, 2);
    EXPECT_EQ(counter.deactivated, 1);
}

TEST_F(WindowTest, ActivateRequestOfASecondStartRestoresAndRaises) {
    const std::string folder = testenv::makeTempDir("instance");
    ASSERT_EQ(os::processInstance().claim("WindowTestClass", folder),
              os::SingleInstance::Claim::First);
    PLWindow* window = openWindowed();
    state.minimised = true;
    {
        os::SingleInstance second;
        // The claim that finds another instance running is also what leaves the request to come
        // forward. The window picks it up at its next processMessages(), after `second` is gone.
        EXPECT_EQ(second.claim("WindowTestClass", folder), os::SingleInstance::Claim::OtherRunning);
    }
    window->processMessages();
    EXPECT_EQ(state.restores, 1);
    EXPECT_FALSE(state.minimised);
    // The claim belongs to the whole process, so it is given back here for whatever runs later in
    // the same program.
    os::processInstance().release();
}

} // namespace
