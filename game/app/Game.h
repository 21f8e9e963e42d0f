// The game's application object: the engine runs the game through these operations.
#pragma once

#include "app/KZGameApp.h"
#include "core/KZEventConnection.h"

class Game : public KZGameApp, public KZEventListener {
public:
    Game() = default;

    std::string getTitle() override;
    bool startUp() override;
    bool update() override;
    void shutDown() override;
    float getFixedTimeStep() override;
    std::string getAppKey() override;

private:
    void mountAssets();
    void openWindow();

    double m_lastSeconds = 0.0;
    double m_pendingSeconds = 0.0;
};
