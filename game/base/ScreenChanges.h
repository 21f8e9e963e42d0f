// The screen changes a lower layer asks for and a higher one makes: the day's end hands its
// results to the summary, a pad or the summary enters the world map, the map and the summary
// start a minigame, the map plays the new mall's cinematic. The game hands one over at start-up
// (setScreenChanges); without one, nothing changes and each asks reports failure.
#pragma once

#include <string>

class KZEntity;

class ScreenChanges {
public:
    // Appends the current mall's map stage; false when none opened (the caller keeps its stage).
    virtual bool enterWorldMap() = 0;
    // Hands a finished day's results to the summary screen; false when summary is none.
    virtual bool setSummaryResults(KZEntity* summary, int takings, const std::string& department,
                                   int rating, float satisfaction, int goal, int bestCombo) = 0;
    // Whether stage is a minigame's stage.
    virtual bool isMinigame(KZEntity* stage) = 0;
    // Sets a minigame's stage going on a department's goods.
    virtual void startMinigame(KZEntity* stage, const std::string& department,
                               bool fromSummary) = 0;
    // Plays the named cinematic on screen, a full-size node of its own.
    virtual void playCinematic(KZEntity* screen, const std::string& name) = 0;

protected:
    ~ScreenChanges() = default;
};

// Null takes it back.
void setScreenChanges(ScreenChanges* changes);
ScreenChanges& screenChanges();
