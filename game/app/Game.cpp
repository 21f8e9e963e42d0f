#include "app/Game.h"

#include <algorithm>

#include "BuildConfig.h"
#include "core/KZLog.h"
#include "core/KZMath.h"
#include "core/PLMisc.h"
#include "entity/KZEntitySystem.h"
#include "entity/KZEntityTypeMgr.h"
#include "files/KZFileSystem.h"
#include "files/PLFileSystem.h"
#include "files/PLWatchThread.h"
#include "os/OsPaths.h"
#include "platform/PLGraphics.h"
#include "platform/PLWindow.h"
#include "scene/KZCO2DRenderSystem.h"

std::string Game::getTitle() {
    return "Mercanto Promenadia";
}

void Game::openWindow() {
    PLWindow* window = PLWindow::instance();
    window->initSettings(PLWindowSettings());
    // Until the options exist: a window where the screen allows one, else full screen.
    window->setWindowed(window->canGoWindowed());
}

void Game::mountAssets() {
    KZFileSystem* files = KZFileSystem::instance();
    files->mountLocal("/assets/", PLFileSystem::instance()->getAssetsFolder(), false);
    if (files->exists("/assets/packed.kpk")) {
        files->mountArchive("/assets/", "/assets/packed.kpk");
    }
}

bool Game::startUp() {
    mountAssets();
    // The resource managers scan the mounted assets as they are created.
    KZEntityTypeMgr::instance();
    KZEntitySystem::instance();
    seedRandomFromTime();
    openWindow();
    KZLOG_DEBUG("run from: %s", os::executablePath().c_str());
    KZLOG_DEBUG("build time : %s", __DATE__ " " __TIME__);
    // Started once the mounts exist, so changes map back to "/assets/" paths.
    PLFileSystem::instance()->startAssetsMonitor();
    m_lastSeconds = PLMisc::instance()->getSecondsDouble();
    m_pendingSeconds = 0.0;
    return true;
}

bool Game::update() {
    if (!PLWindow::instance()->processMessages()) {
        return false;
    }
    PLWatchThread::pumpAssetChanges();

    // The world advances in fixed steps over the real time since the last frame; the clock is
    // read in double so it keeps its precision over long runs.
    const double now = PLMisc::instance()->getSecondsDouble();
    m_pendingSeconds += std::max(0.0, now - m_lastSeconds);
    m_lastSeconds = now;
    const double step = getFixedTimeStep();
    while (m_pendingSeconds > step) {
        m_pendingSeconds -= step;
        KZEntitySystem::instance()->getRoot()->update(getFixedTimeStep());
    }
    // Whatever the game puts under the root is drawn, each frame until the window is closed.
    if (PLGraphics* graphics = PLWindow::instance()->beginRender()) {
        KZCO2DRenderSystem::instance()->drawTree(*graphics);
        delete graphics;
    }
    PLWindow::instance()->present();
    return true;
}

void Game::shutDown() {
    PLWatchThread::stopAssetsMonitor();
    KZEntitySystem::destroy();
    PLWindow::destroy();
}

float Game::getFixedTimeStep() {
    return 1.0f / 60.0f;
}

std::string Game::getAppKey() {
    return MERCANTO_GAME_APP_KEY;
}
