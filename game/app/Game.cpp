#include "app/Game.h"

#include "BuildConfig.h"
#include "core/PLMisc.h"

std::string Game::getTitle() {
    return "Mercanto Promenadia";
}

bool Game::startUp() {
    m_lastSeconds = PLMisc::instance()->getSecondsDouble();
    m_pendingSeconds = 0.0;
    return true;
}

bool Game::update() {
    // The world advances in fixed steps over the real time that passed since the last frame.
    const double now = PLMisc::instance()->getSecondsDouble();
    m_pendingSeconds += now - m_lastSeconds;
    m_lastSeconds = now;
    const double step = getFixedTimeStep();
    while (m_pendingSeconds >= step) {
        m_pendingSeconds -= step;
    }
    // No screens yet: one frame and the run ends.
    return false;
}

void Game::shutDown() {}

float Game::getFixedTimeStep() {
    return 1.0f / 60.0f;
}

std::string Game::getAppKey() {
    return MERCANTO_GAME_APP_KEY;
}
