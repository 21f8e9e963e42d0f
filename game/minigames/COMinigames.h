// The frame every minigame shares: the intro pad with the reward on offer, a counted pause under
// a dimming overlay, the guide, the console with its clock, best time and goal marks, the end
// announcement and result pads with their rewards, another attempt and the way back to the map.
// A minigame component derives from it, builds its board, then calls buildConsole and setGoal
// and reports each reached goal through addProgress.
#pragma once

#include "entity/KZComponent.h"

#include <memory>
#include <string>
#include <vector>

struct COMinigamesPrivate;

// The integer box of an entity's node from its position, pivot and size alone.
struct NodeRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
NodeRect getNodeRect(KZEntity* entity);

class COMinigames : public KZComponent {
    KZ_REFLECTED_OBJECT(COMinigames)

    // The tag of this class's log lines.
    static constexpr const char* kWho = "COMinigames";

    explicit COMinigames(KZEntity* owner);
    ~COMinigames() override;

    const std::string& getName() const;
    // Also marks the minigame unlocked for the current player, saved when it is new.
    void setName(const std::string& name);

    // The picture files a minigame of the type shows as it opens, before its board is dealt:
    // its stage's, its intro pad's and its consoles'. Empty when no such type exists.
    static std::vector<std::string> picturesOf(const std::string& type, bool fromSummary);

    // Set by the day's summary before setStage: stars are paid instead of hints.
    void setFromSummary(bool fromSummary);
    bool isFromSummary() const;

    virtual void pause();
    virtual void resume();
    // Deals a new attempt; the host has reset progress, marks and clock.
    virtual void restart();
    // The department is the opener's choice; the host shows the intro pad.
    virtual void setStage(std::string department);
    // Where the end announcement rests: over the middle of the game's board.
    virtual float boardCentreX() const { return 640.0f; }

    // Console and goal marks.
    void buildConsole();
    void setGoal(int count);
    void addProgress(int amount);
    void announceTime();
    // End of an attempt: "completed", "incomplete" or "map". Once the attempt is won, only
    // "completed" is heard: the win stands.
    void endGame(const std::string& result);
    // The attempt is won: the clock stops and the reward, the best time and the end of a due
    // turn are saved at once, before any announcement. Once per attempt, never after it ended.
    void creditWin();
    // The win is sure once the goals counted plus those earned but not counted yet (a game whose
    // goal counts only after its feedback) make the goal: it is credited then.
    void creditWinIfSure(int uncounted);

    // Button and event handlers, public so that pads and tests can reach them.
    void startPlay(KZEntity* button);
    void skipToMap(KZEntity* button);
    void leaveToMap(KZEntity* button);
    void closePad(KZEntity* button);
    void showGuide(KZEntity* button);
    void playAgain(KZEntity* button);
    void onKeyDown(KZEntity* entity, int code);

    int getPauseCount() const;
    int getProgress() const;
    int getGoal() const;
    bool isEnded() const;
    // The current attempt's win is credited.
    bool isWinCredited() const;
    bool isTimeAnnounced() const;
    const std::string& getResult() const;
    KZEntity* getConsole() const;
    KZEntity* getClock() const;
    KZEntity* getOverlay() const;
    KZEntity* getCurrentPad() const;
    KZEntity* getIntroPad() const;

protected:
    // The minigame entity's own picture, shown behind the intro, guide and failure pads.
    std::string backgroundPicture() const;

private:
    void onAttached(KZEntity* entity, KZEntity* parent);
    void onFirstUpdate(KZEntity* entity, float dt);
    void onFirstFrameDrawn(KZEntity* entity, float dt);
    // The map's pictures decode on other cores while a click can open it.
    void decodeMapAhead();
    void dropMapAhead();
    void onFocusLost();
    void onFocusGained();
    void checkCompleted(KZEntity* tick);
    void onClockTick(KZEntity* clock, float elapsed);
    void onTimeUp(KZEntity* clock);
    void quitToMap(KZEntity* button);
    void showResult(KZEntity* announcement);
    void answerResultKeys(KZEntity* pad);
    void removeCurrentPad(KZEntity* entity = nullptr);
    // Freezes the announcement on screen while a pause beyond the end's own is held.
    void holdCurrentPad();
    void refreshBestTime();
    // A minigame the summary opened is the due turn: it ends with the attempt's result or with
    // the player's way to the map. True when the save's key was cleared (not yet saved).
    bool endDueTurn();
    // Leaves for the map; the minigame goes only once the map is there.
    void leave();
    void connectClick(KZEntity* root, const std::string& path,
                      void (COMinigames::*listener)(KZEntity*));
    KZEntity* tickOf(int mark) const;

    std::unique_ptr<COMinigamesPrivate> d;
};
