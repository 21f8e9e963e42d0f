// The odd-one-out minigame: fifteen goods thumbnails on a 5 x 3 grid, seven pairs and one item
// without a partner. Finding it ticks a goal mark and deals anew; a pair pressed costs one of
// five hearts. Five finds win, the fifth heart lost ends the attempt.
#pragma once

#include "minigames/COMinigames.h"

#include <memory>
#include <string>
#include <vector>

struct COMinigamesOddOneOutPrivate;

// One item: goods name, colour, thumbnail picture.
struct StringTriple {
    std::string first;
    std::string second;
    std::string third;
};

class COMinigamesOddOneOut : public COMinigames {
    KZ_REFLECTED_OBJECT(COMinigamesOddOneOut)

    // The tag of this class's log lines.
    static constexpr const char* kWho = "COMinigamesOddOneOut";

    explicit COMinigamesOddOneOut(KZEntity* owner);
    ~COMinigamesOddOneOut() override;

    void pause() override;
    void resume() override;
    void restart() override;
    void setStage(std::string stageName) override;
    float boardCentreX() const override;

    void newDeal();
    void onPadPressed(KZEntity* pad, int x, int y);

    static constexpr int kRows = 3;
    static constexpr int kColumns = 5;

    // State for tests and the play-through.
    const std::vector<StringTriple>& getAllItems() const;
    KZEntity* getPad(int row, int column) const;
    KZEntity* getItem(int row, int column) const;
    int getOddRow() const;
    int getOddColumn() const;
    int getHeartsLost() const;
    bool isAnswered() const;
    KZEntity* getFlyingItem() const;
    KZEntity* getCheckMark() const;
    // Whether the current deal put an item on the slot.
    bool isSlotUsed(int row, int column) const;

private:
    void onFirstUpdate(KZEntity* entity, float step);
    void onMarkFinished(KZEntity* entity);
    void updateHearts();
    void countFound();
    void showItems(bool shown);

    std::unique_ptr<COMinigamesOddOneOutPrivate> d;
};
