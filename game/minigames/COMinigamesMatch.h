// The pairs minigame: forty round pads on an 8 x 5 grid, each showing one of twenty goods
// thumbnails twice. Two equal pads clear as a pair, two different ones cost a heart; every
// second pair cleared ticks a goal mark, and the last heart lost ends the attempt.
#pragma once

#include "minigames/COMinigames.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct COMinigamesMatchPrivate;

class COMinigamesMatch : public COMinigames {
    KZ_REFLECTED_OBJECT(COMinigamesMatch)

    // The tag of this class's log lines.
    static constexpr const char* kWho = "COMinigamesMatch";

    explicit COMinigamesMatch(KZEntity* owner);
    ~COMinigamesMatch() override;

    void pause() override;
    void resume() override;
    void restart() override;
    void setStage(std::string stageName) override;

    void buildBoard();
    void onPadClicked(KZEntity* pad);

    // State for tests and the play-through.
    const std::vector<KZEntity*>& getPads() const;
    int getHearts() const;
    int getPairsFound() const;
    int getPairCount() const;
    KZEntity* getSelectedPad() const;
    const std::vector<KZEntity*>& getPairTimers() const;
    const std::vector<std::pair<KZEntity*, KZEntity*>>& getWrongPairs() const;
    const std::vector<std::pair<KZEntity*, KZEntity*>>& getCorrectPairs() const;
    const std::vector<std::pair<KZEntity*, KZEntity*>>& getCompletedPairs() const;
    // The thumbnail picture a pad shows.
    static std::string thumbnailOf(KZEntity* pad);

private:
    void onCorrectPairTimer(KZEntity* timer);
    void onWrongPairTimer(KZEntity* timer);
    void updateHearts();
    void dropTimer(KZEntity* timer);
    // The goal marks that many cleared pairs tick: one every second pair, and one for the last.
    int goalsOf(int pairs) const;
    void fillItems();

    std::unique_ptr<COMinigamesMatchPrivate> m;
};
