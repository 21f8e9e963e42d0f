// The game's application object: brings up every engine service and the first screen, runs
// the world in fixed steps of 1/60 s under one draw per frame, and remembers the window mode.
#pragma once

#include "app/FrameGrid.h"
#include "app/KZGameApp.h"
#include "core/KZEventConnection.h"

#include <cstdint>
#include <functional>
#include <string>

class Game : public KZGameApp, public KZEventListener {
public:
    Game() = default;

    std::string getTitle() override;
    bool startUp() override;
    bool update() override;
    void shutDown() override;
    float getFixedTimeStep() override;
    std::string getAppKey() override;

    // Stores the window's presentation as the "fullScreen" setting and saves it.
    void onWindowModeChanged();
    // Saves what can be kept when the display is gone and the program ends at once.
    static void saveOnLostDisplay();

    // The frame clock in seconds; tests put a clock of their own in its place. A new clock
    // counts from its own reading: the last frame's time and the frame grid move onto it.
    void setClock(std::function<double()> clock);
    // How the frame loop sleeps (seconds); tests put a recorder in its place.
    void setSleep(std::function<void(double)> sleep) { m_sleep = std::move(sleep); }
    float getStepAccumulator() const { return m_stepAccumulator; }

    // Where a crash leaves its report: "mrk3.dmp" in the per-user folder.
    static std::string crashReportPath();

private:
    double readClock() const;
    void mountAssets();
    void openWindow();
    void decodeFirstPicturesAhead();
    void preloadCommonResources();
    void setUpRoot();
    void finishStartUp();
    void waitForNextFrame(double frameStart, int64_t ticks);

    // The frame loop has ended: the shut-down has begun or is about to.
    static bool s_framesEnded;

    double m_lastFrameTime = 0.0;
    // A float as the step counts expect; never more than a second, so a machine that cannot
    // keep up drops time instead of piling up a backlog it can never work off.
    float m_stepAccumulator = 0.0f;
    std::function<double()> m_clock;
    std::function<void(double)> m_sleep;
    // Frames without a display to wait for keep to a 1/60 s grid laid at start-up.
    FrameGrid m_frameGrid;
    // Frames in a row whose present changed nothing on the screen.
    int m_stillFrames = 0;
    bool m_firstFramePresented = false;
    // The sound and the common resources come after the first frame.
    bool m_startUpFinished = true;
    // Frames in a row that changed nothing or only moved pictures by a pixel a tick at most.
    int m_creepingFrames = 0;
};

// Writes a short report to path when the process dies of a fatal signal.
void installCrashDumpHandler(const std::string& path);

// The game's own reflected classes, in the place the engine's registration order gives them.
void registerGameClasses();
