// The storage-fitting game: a storage of 10 x 8 slots and six pieces of three to five squares.
// Each deal reserves a place for every piece, so the free slots are exactly what the pieces
// fill; every other slot is blocked. A click picks a piece up, a click on a slot puts it down
// where each of its squares covers a free slot. A full storage is one goal; three win.
#pragma once

#include "minigames/COMinigames.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct COMinigamesFitPrivate;

// Ten shapes of up to five squares, each a position 1 to 9 of a 3 x 3 box read row by row from
// the top left; 0 is no square. Every shape holds the middle, position 5.
extern const int fitShapes[10][5];

// Whether a point of the piece's space lies on one of its squares' pictures, so that clicks on
// the empty parts of its 3 x 3 box reach what lies below.
bool pieceHitTest(KZEntity* piece, float x, float y);

// The 3 x 3 neighbourhood of an entity, numbered as the shapes: which positions hold an entity
// of the asked opacity, and those entities.
struct FitPattern {
    std::array<bool, 9> set{};
    std::array<KZEntity*, 9> at{};
};

class COMinigamesFit : public COMinigames {
    KZ_REFLECTED_OBJECT(COMinigamesFit)

    // The tag of this class's log lines.
    static constexpr const char* kWho = "COMinigamesFit";

    explicit COMinigamesFit(KZEntity* owner);
    ~COMinigamesFit() override;

    static constexpr int kColumns = 10;
    static constexpr int kRows = 8;
    // A deal that cannot place every piece is dealt again, this many deals at most.
    static constexpr int kMaxDeals = 100;

    void pause() override;
    void resume() override;
    void restart() override;

    void resetBoard();
    void dealPieces();
    // The piece with its place reserved, or null when no place was found.
    KZEntity* createPiece(const std::string& picture);
    // Reserves the shape's squares around (column, row) when every one lands on a slot that is
    // not reserved yet.
    virtual bool reserveShape(int shape, int column, int row);
    FitPattern buildPattern(KZEntity* centre, float opacity) const;
    void pickUpPiece(KZEntity* piece);
    void dropOnSlot(KZEntity* slot);
    void releasePiece(KZEntity* clicked);
    void checkBoardFull();

    // State for tests, the play-through and the benchmark.
    KZEntity* getSlot(int column, int row) const;
    bool isSlotFree(int column, int row) const;
    const std::vector<KZEntity*>& getPieces() const;
    const std::vector<KZEntity*>& getReservedSlots() const;
    const std::map<KZEntity*, KZEntity*>& getCentreSquares() const;
    const std::map<KZEntity*, std::vector<KZEntity*>>& getCoveredSlots() const;
    KZEntity* getHeldPiece() const;
    KZEntity* getStorage() const;
    // Deals the last dealPieces made, the kept one included.
    int getLastDeals() const;

private:
    void onUpdate(KZEntity* entity, float step);
    bool hitPiece(KZEntity* piece, float x, float y);
    void removePiece(KZEntity* piece);
    void removePieces();
    bool placePiece(int shape);
    // Puts a new piece in its cell of the tray, numbered from 0, shifted by a draw of 0 to 50.
    void placeInTray(KZEntity* piece, int cell, int draw);

    std::unique_ptr<COMinigamesFitPrivate> m;
};
