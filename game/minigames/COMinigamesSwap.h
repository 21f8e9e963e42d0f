// The swap game: a department's picture cut into 4 x 4 tiles, one pinned in place and darkened,
// the other fifteen shuffled. A click lifts a tile, which follows the pointer; a second click
// exchanges it with the clicked tile. Every tile home is the single goal.
#pragma once

#include "minigames/COMinigames.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct COMinigamesSwapPrivate;

// One shop object of the picture: its box in the department's space, its z-order and picture.
struct SwapPiece {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int zOrder = 0;
    std::string picture;
};
SwapPiece makeSwapPiece(KZEntity* object);

class COMinigamesSwap : public COMinigames {
    KZ_REFLECTED_OBJECT(COMinigamesSwap)

    // The tag of this class's log lines.
    static constexpr const char* kWho = "COMinigamesSwap";
    // The entity types its board adds as it is dealt.
    static std::vector<std::string> boardTypes();

    explicit COMinigamesSwap(KZEntity* owner);
    ~COMinigamesSwap() override;

    void pause() override;
    void resume() override;
    void restart() override;
    void setStage(std::string stageName) override;

    void buildBoard();
    void clearBoard();
    void swapTiles(KZEntity* a, KZEntity* b);
    bool isSolved() const;
    void onTileClicked(KZEntity* tile);
    void onTargetClicked(KZEntity* target);

    // State for tests and the play-through.
    KZEntity* getBoard() const;
    const std::map<KZEntity*, KZEntity*>& getHomeTiles() const;
    const std::map<KZEntity*, KZEntity*>& getCurrentTiles() const;
    const std::vector<KZEntity*>& getMovableTiles() const;
    // Targets and tiles in board order (column by column).
    const std::vector<KZEntity*>& getTargets() const;
    const std::vector<KZEntity*>& getTiles() const;
    KZEntity* getLiftedTile() const;
    KZEntity* getPin() const;
    const std::string& getLastDepartment() const;

private:
    void onKeyedChildAdded(KZEntity* entity, KZEntity* child, const std::string& keyPath);
    void followPointer(KZEntity* entity, float step);
    void logTiles() const;

    std::unique_ptr<COMinigamesSwapPrivate> m;
};
