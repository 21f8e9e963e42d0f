// The end-of-day summary: the day's score, medal, rewards, hearts and best combo (or the missed
// goal), a short pad tutorial on the first and fourth day of mall 1, and the ways on. A passed
// day's results, with the minigame it earns, are written and saved as soon as they show, so
// closing the game on them keeps the day and what it left due; its pad offers only "Next",
// which opens that minigame or the map. A failed day's "Restart" plays the same day again, its
// "Next" goes back to the map. The play stage creates it under the root and calls setResults
// once.
#pragma once

#include "entity/KZComponent.h"

#include <memory>
#include <string>

struct COSummaryPrivate;

class COSummary : public KZComponent {
    KZ_REFLECTED_OBJECT(COSummary)

    // The tag of this class's log lines.
    static constexpr const char* kWho = "COSummary";

    explicit COSummary(KZEntity* owner);
    ~COSummary() override;

    void setResults(int score, const std::string& department, int rating, float heartFraction,
                    int goal, int maxCombo);

    void onNext(KZEntity* button);
    void onRestart(KZEntity* button);

    // Hearts won for a mean remaining-heart fraction: tenths, truncated, at most 10.
    static int heartsFor(float fraction);
    // Whether "Next" opens a minigame on the day numbered `nextDay` of a mall.
    static bool opensMinigame(int mall, int nextDay);
    // Whether "Next" after day `plays` opens the mall's first minigame: that day's summary
    // announces the minigames.
    static bool opensFirstMinigame(int mall, int plays);
    // The minigame "Next" opens after a passed day numbered `plays`, by the player's turn in
    // the minigame list; empty when it opens the map.
    static std::string minigameAfter(int mall, int plays);

    int getHearts() const;
    int getStarReward() const;
    KZEntity* getTutorial() const;
    KZEntity* getMinigame() const;

private:
    void onAttached(KZEntity* entity, KZEntity* parent);
    void onKeyedChild(KZEntity* entity, KZEntity* child, const std::string& path);
    void wireChildren();
    void answerKeys();
    void showPad();
    // Takes the hints row off the pad before the magical box opens; the rows below close up.
    void hideHintRow();
    void onPadShown(KZEntity* pad);
    void startTutorial();
    void onTutorialPadShown(KZEntity* pad);
    void onTutorialOk(KZEntity* button);
    void endTutorial();
    void onStageDestroyed(KZEntity* stage);
    void recordPassedDay();
    void nextAfterPassedDay();
    void decodeNextAhead();
    void openMap();
    void leave();
    KZEntity* tutorialPart(const char* format) const;

    std::unique_ptr<COSummaryPrivate> d;
};
