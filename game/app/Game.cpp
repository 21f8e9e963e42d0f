#include "app/Game.h"

#include "base/Layout.h"
#include "BuildConfig.h"
#include "app/GameScreenChanges.h"
#include "base/COPadKeys.h"
#include "base/ScreenChanges.h"
#include "core/KZLog.h"
#include "core/KZMath.h"
#include "core/PLMisc.h"
#include "entity/KZEntitySystem.h"
#include "entity/KZEntityTypeMgr.h"
#include "files/KZFileSystem.h"
#include "files/KZPropertySet.h"
#include "files/PLFileSystem.h"
#include "files/PLProfileSystem.h"
#include "files/PLWatchThread.h"
#include "frontend/COCinematic.h"
#include "frontend/CODebugger.h"
#include "frontend/COMainMenu.h"
#include "frontend/COSaveNotice.h"
#include "frontend/COSplash.h"
#include "frontend/FrontEndRegistration.h"
#include "items/ItemsRegistration.h"
#include "map/MapRegistration.h"
#include "minigames/MinigamesRegistration.h"
#include "os/OsCrashHandler.h"
#include "os/OsPaths.h"
#include "os/OsProcess.h"
#include "platform/KZMusic.h"
#include "platform/KZSoundMgr.h"
#include "platform/PLGraphics.h"
#include "platform/PLImage.h"
#include "platform/PLInputSystem.h"
#include "platform/PLWindow.h"
#include "play/COPlayStage.h"
#include "play/PlayRegistration.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DListContainer.h"
#include "scene/CO2DNode.h"
#include "scene/KZAnimDataMgr.h"
#include "scene/KZCO2DRenderSystem.h"
#include "scene/KZCOInputSystem.h"
#include "ui/CO2DButton.h"
#include "ui/CO2DPLText.h"
#include "ui/CO2DTextbox.h"
#include "ui/PLFontMgr.h"

#include <algorithm>
#include <vector>

namespace {
constexpr float kLayoutWidth = layout::kWidth;
constexpr float kLayoutHeight = layout::kHeight;
constexpr float kMaxHeldSeconds = 1.0f;
// A window nobody can see wakes the loop every fifteenth tick: the world steps as far, at four
// wake-ups a second. The window's messages (shown again, restored) and a later start's knock
// on the instance socket wake it at once.
constexpr int64_t kUnseenFrameTicks = 15;
// A screen that has stood still for a tenth of a second (between a caret's blinks, a slow
// sprite's pictures) is looked at every third tick: a change shows two ticks late at most, and
// from then on every tick again, so anything that moves keeps every tick. Input wakes the loop
// at once.
constexpr int kStillFramesBeforeSlowing = 6;
constexpr int64_t kStillFrameTicks = 3;
// A screen whose only changes have been pictures creeping by a pixel a tick at most (drifting
// clouds) for as long is looked at every fourth tick: they step four pixels at most, at their
// own speed, and an idle map costs less than half as much. Input, or anything else that
// changes, goes back to every tick.
constexpr int64_t kCreepingFrameTicks = 4;
} // namespace

void installCrashDumpHandler(const std::string& path) {
    // Hiding the window is left out: no windowing call is safe inside a signal handler, and
    // the window goes with the process a moment later.
    os::installCrashHandler(path);
}

void registerGameClasses() {
    CODebugger::classType();
    COSplash::classType();
    COPadKeys::classType();
    COCinematic::classType();
    registerFrontEndClasses();
    registerMinigameClasses();
    registerPlayClasses();
    registerItemClasses();
    registerMapClasses();
    installScreenChanges();
}

bool Game::s_framesEnded = false;

std::string Game::crashReportPath() {
    return PLFileSystem::instance()->getUserDataPath() + "mrk3.dmp";
}

std::string Game::getTitle() {
    return "Mercanto Promenadia";
}

float Game::getFixedTimeStep() {
    return 1.0f / 60.0f;
}

std::string Game::getAppKey() {
    return MERCANTO_GAME_APP_KEY;
}

void Game::setClock(std::function<double()> clock) {
    m_clock = std::move(clock);
    m_lastFrameTime = readClock();
    m_frameGrid.reset(m_lastFrameTime);
}

double Game::readClock() const {
    return m_clock ? m_clock() : PLMisc::instance()->getSecondsDouble();
}

void Game::mountAssets() {
    KZFileSystem* files = KZFileSystem::instance();
    files->mountLocal("/assets/", PLFileSystem::instance()->getAssetsFolder(), false);
    if (files->exists("/assets/packed.kpk")) {
        files->mountArchive("/assets/", "/assets/packed.kpk");
    }
}

void Game::openWindow() {
    PLWindow* window = PLWindow::instance();
    window->setDisplayLostHook([] { saveOnLostDisplay(); });
    // The window's first focus comes before the sound starts, and the sound starts focused.
    window->setFocusHook([](bool hasFocus) {
        if (KZSoundMgr* sounds = KZSoundMgr::existingInstance()) {
            sounds->onFocusChanged(hasFocus);
        }
    });
    window->initSettings(PLWindowSettings());
    KZPropertySet* global = PLProfileSystem::instance()->getGlobalSet();
    // The setting keeps the player's choice even where this screen cannot show a window, so
    // no later save carries full screen to the next start on a screen that can.
    const bool windowed = !global->getBoolOr("fullScreen", true) && window->canGoWindowed();
    window->setWindowed(windowed);
}

void Game::preloadCommonResources() {
    std::vector<std::string> names;
    KZSoundMgr* sounds = KZSoundMgr::instance();
    sounds->getResourceNames(names, "/assets/common/audio/");
    for (const std::string& name : names) {
        sounds->acquire(name, true);
    }
    names.clear();
    KZAnimDataMgr* animData = KZAnimDataMgr::instance();
    animData->getResourceNames(names, "/assets/common/");
    for (const std::string& name : names) {
        animData->acquire(name, true);
    }
}

// The splash's pictures, then the common ones and those of the opening cinematic and the main
// menu, decode on several cores while the window opens: the first frame waits only for the
// splash's. The opening cinematic drops what it left when it opens the menu.
void Game::decodeFirstPicturesAhead() {
    std::vector<std::string> pictures;
    for (const char* folder :
         {"/assets/splash/", "/assets/common/", "/assets/Cinematics/", "/assets/mainMenu/"}) {
        for (const char* extension : {"png", "jpg", "jpeg"}) {
            KZFileSystem::instance()->listRecursive(pictures, folder, extension);
        }
    }
    PLImage::decodeAhead(pictures);
}

void Game::setUpRoot() {
    KZEntity* root = KZEntitySystem::instance()->getRoot();
    root->addComponent<CO2DAnim>();
    CO2DNode* node = root->addComponent<CO2DNode>();
    node->setWidth(kLayoutWidth);
    node->setHeight(kLayoutHeight);
    if (PLWindow::instance()->getGameWidth() < kLayoutWidth) {
        // The narrow area shows the middle 1024 columns of the 1280-wide layout.
        node->setPosX(node->getPos().x - (kLayoutWidth - PLWindow::instance()->getGameWidth()) / 2);
    }
}

bool Game::startUp() {
    s_framesEnded = false;
    // Before the first pictures decode on other threads.
    os::tuneAllocator();
    mountAssets();
    decodeFirstPicturesAhead();
    installCrashDumpHandler(crashReportPath());

    KZAnimDataMgr::instance();
    PLFontMgr::instance();
    KZEntityTypeMgr::instance();
    KZEntitySystem::instance();
    seedRandomFromTime();

    // Registered before the window exists, as the entity types that use them expect.
    CO2DTextbox::classType();
    CO2DListContainer::classType();
    CO2DButton::classType();
    CO2DPLWordWrappedText::classType();

    openWindow();
    setUpRoot();
    KZEntity* root = KZEntitySystem::instance()->getRoot();
    root->addComponent<CODebugger>();
    root->addComponent<COSaveNotice>();
    root->addComponent<COGameDataNotice>();
    // A notice left waiting by an earlier run in this process is not this run's.
    takeGameDataNotice();

    KZLOG_DEBUG("run from: %s", os::executablePath().c_str());
    KZLOG_DEBUG("build time : %s", __DATE__ " " __TIME__);

    root->appendNewChild("")->addComponent<COSplash>();

    // Started once the mounts exist, so changes map back to "/assets/" paths.
    PLFileSystem::instance()->startAssetsMonitor();
    PLInputSystem::instance()->queueingEnabled = true;
    PLWindow::instance()->eventModeChanged.connect(this, &Game::onWindowModeChanged);

    m_lastFrameTime = readClock();
    m_stepAccumulator = 0.0f;
    m_frameGrid.reset(m_lastFrameTime);
    m_startUpFinished = false;
    return true;
}

// What the splash does not show waits until its first frame is on screen: opening the sound
// device alone can take a tenth of a second. Done before the second frame, so the splash's
// first click, and every screen after it, finds it all in place.
void Game::finishStartUp() {
    m_startUpFinished = true;
    KZSoundMgr* sounds = KZSoundMgr::instance();
    sounds->setWindowSeen(PLWindow::instance()->isVisible());
    preloadCommonResources();
    // The menu's music starts with the splash: the logos, the opening cinematic and the name
    // pad would otherwise pass in silence. The menu finds it playing and keeps it; without the
    // track the menu's own push reports it.
    std::vector<std::string> tracks;
    KZMusic::instance()->getTracks(tracks);
    if (tracks.empty() && sounds->hasResource(COMainMenu::kMusicTrack)) {
        KZMusic::instance()->pushTrack(COMainMenu::kMusicTrack, 1.0f, true);
    }
}

bool Game::update() {
    PLWindow* window = PLWindow::instance();
    if (!window->processMessages()) {
        s_framesEnded = true;
        return false;
    }
    PLWatchThread::pumpAssetChanges();
    KZCOInputSystem::instance()->update();

    // Read in double: a float clock loses the step's precision after some hours.
    const double now = readClock();
    const double elapsed = std::max(0.0, now - m_lastFrameTime);
    m_stepAccumulator = std::min(m_stepAccumulator + static_cast<float>(elapsed), kMaxHeldSeconds);
    // The sound manager exists from the end of the first frame on.
    if (KZSoundMgr* sounds = KZSoundMgr::existingInstance()) {
        sounds->setWindowSeen(window->isVisible());
    }
    int steps = 0;
    while (getFixedTimeStep() < m_stepAccumulator) {
        const float step = getFixedTimeStep();
        m_stepAccumulator -= step;
        ++steps;
        KZEntitySystem::instance()->getRoot()->update(step);
        if (KZSoundMgr* sounds = KZSoundMgr::existingInstance()) {
            sounds->update(step);
        }
    }
    m_lastFrameTime = now;

    // Without a drawing interface (window hidden or minimised, device lost or being reset)
    // the world still steps, and the frame keeps its pace without a present to hold it.
    bool presented = false;
    if (PLGraphics* graphics = window->beginRender()) {
        KZCO2DRenderSystem::instance()->drawTree(*graphics);
        window->present();
        presented = true;
        if (!m_firstFramePresented) {
            m_firstFramePresented = true;
            // The start-up's length as a player sees it, for comparing machines and builds.
            KZLOG_DEBUG("first frame presented %.3f s after the process started",
                        os::secondsSinceProcessStart());
        }
    }
    if (!m_startUpFinished) {
        finishStartUp();
    }
    if (!presented || !window->presentWaitsForDisplay()) {
        const bool still = presented && !window->lastPresentChangedPixels();
        const int32_t move = presented && !still ? window->lastPresentMove() : -1;
        m_stillFrames = still ? m_stillFrames + 1 : 0;
        m_creepingFrames = still || (move > 0 && move <= steps) ? m_creepingFrames + 1 : 0;
        int64_t ticks = 1;
        if (!window->isVisible()) {
            ticks = kUnseenFrameTicks;
        } else if (m_stillFrames >= kStillFramesBeforeSlowing) {
            ticks = kStillFrameTicks;
        } else if (m_creepingFrames >= kStillFramesBeforeSlowing) {
            ticks = kCreepingFrameTicks;
        }
        waitForNextFrame(now, ticks);
    }
    return true;
}

// Sleeps until the tick of the frame grid `ticks` on, as a present that waits for the
// display's refresh would, counted from the tick the frame woke in (see FrameGrid).
void Game::waitForNextFrame(double frameStart, int64_t ticks) {
    const double wait = m_frameGrid.wait(frameStart, readClock(), ticks);
    if (m_sleep) {
        m_sleep(wait);
    } else {
        PLWindow::instance()->waitForMessages(wait);
    }
}

// In the middle of a day the save keeps the settings only: the day holds the player's file.
void Game::onWindowModeChanged() {
    PLProfileSystem* profiles = PLProfileSystem::instance();
    profiles->getGlobalSet()->setBool("fullScreen", !PLWindow::instance()->isWindowed());
    profiles->save();
}

// The display went away under the game (its server ended, the session logged out) and the
// program ends at once: what the menu's Quit saves is saved (in the middle of a day the
// settings only). Once the frames have ended nothing more is: the day's stage may be gone
// by then, with what it changed still in the player's set (a logout ends the game first,
// then the display).
void Game::saveOnLostDisplay() {
    PLProfileSystem* profiles = PLProfileSystem::existingInstance();
    if (!profiles || s_framesEnded) {
        return;
    }
    profiles->save();
}

void Game::shutDown() {
    s_framesEnded = true;
    PLWatchThread::stopAssetsMonitor();
    PLImage::stopDecodingAhead();
    KZEntitySystem::destroy();
    // Before the font manager goes with the rest of the start-up's singletons: a later start in
    // the same process has a manager of its own that never took these holds.
    releaseFontsHeldAhead();
    COPlayStage::releaseFurnitureFonts();
    PLWindow::destroy();
}
