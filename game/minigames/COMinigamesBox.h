// The box-packing minigame: small boxes of seven shapes ride a belt; the player takes one, turns
// it by quarter turns and puts it into one of two big boxes whose floors hold 4 x 3 cells. A
// full big box closes with a lid and counts as a goal; four goals win. In the timed mode a big
// box also runs its own timer from its first box and loses its contents when that runs out.
#pragma once

#include "minigames/COMinigames.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct COMinigamesBoxPrivate;

// Where a small box was last put: its cells in the big box and the cell its centre sits on.
struct BoxPlacement {
    std::vector<int> cells;
    int anchor = 0;
};

class COMinigamesBox : public COMinigames {
    KZ_REFLECTED_OBJECT(COMinigamesBox)

    // The tag of this class's log lines.
    static constexpr const char* kWho = "COMinigamesBox";
    // The veil that takes the clicks once the last box closes; set as the board builds.
    static constexpr const char* kClickBlockerPicture = "tutNoClick_Entire";

    explicit COMinigamesBox(KZEntity* owner);
    ~COMinigamesBox() override;

    void pause() override;
    void resume() override;
    void restart() override;

    void update(KZEntity* entity, float dt);
    void onRightMouseUp(KZEntity* entity, int x, int y);
    void pickUp(KZEntity* box);
    void onCellClick(KZEntity* cell);
    bool tryPlace(KZEntity* cell, int n);
    void onBigBoxTimeUp(KZEntity* timer);
    void onBigBoxClosed(KZEntity* bigBox);
    void emptyBigBox(KZEntity* bigBox);
    // Takes the box off the belt; with discard it goes (into the bin with toBin) and box is
    // cleared.
    void removeBox(KZEntity*& box, bool discard, bool toBin);
    KZEntity* spawnBox();
    void onSpeedDown(KZEntity* entity, int x, int y);
    void onSpeedUp(KZEntity* entity, int x, int y);
    void onBinIn(KZEntity* entity);
    void onBinOut(KZEntity* entity);
    void onBinDown(KZEntity* entity, int x, int y);
    void onBinUp(KZEntity* entity, int x, int y);
    void onBinClick(KZEntity* entity);

    // Cells are numbered row * 4 + column + 1 in a frame of four columns.
    static std::vector<int> rotateCells(const std::vector<int>& cells, int turns);
    // The shape's frame laid with its centre (cell 6) on anchor; cells off the floor read -10.
    static std::vector<int> anchorCells(const std::vector<int>& cells, int anchor);
    // The cell's number 1 to 12 in its big box, 0 when it is none of them.
    static int cellNumber(KZEntity* cell);
    static KZEntity* cellOf(KZEntity* bigBox, int n);
    static KZEntity* timerOf(KZEntity* bigBox);
    // Whether the big box is running its closing fade.
    static bool isClosing(KZEntity* bigBox);

    // State for tests, the play-through and the benchmark.
    const std::vector<KZEntity*>& getBeltBoxes() const;
    KZEntity* getHeldBox() const;
    const std::vector<KZEntity*>& getBigBoxes() const;
    std::vector<KZEntity*> getPlacedBoxes(KZEntity* bigBox) const;
    // The box's shape, 0 when no record is kept for it.
    int shapeOf(KZEntity* box) const;
    const BoxPlacement* placementOf(KZEntity* box) const;
    const std::vector<int>& shapeCells(int shape) const;
    std::size_t getShapeRecordCount() const;
    std::size_t getPlacementRecordCount() const;
    std::size_t getForgetQueueSize() const;
    float getBeltSpeed() const;
    bool isFastStart() const;
    float getSpawnTimer() const;
    KZEntity* getAnnouncement() const;
    KZEntity* getClickBlocker() const;
    KZEntity* getBigBoxLayer() const;
    KZEntity* getBeltLayer() const;
    KZEntity* getOverlayLayer() const;
    KZEntity* getBin() const;
    KZEntity* getSpeedButton() const;
    bool isSpeedReleaseConnected() const;
    bool isBinReleaseConnected() const;

private:
    void onKeyedChildAdded(KZEntity* entity, KZEntity* child, const std::string& keyPath);
    void onParentSet(KZEntity* entity, KZEntity* parent);
    void makeLayers();
    void buildBoard();
    bool cellHitTest(KZEntity* cell, float x, float y);
    void releaseFromBigBox(KZEntity* box);
    void closeBigBox(KZEntity* bigBox, bool full);
    KZEntity* addMark(const char* type, KZEntity* bigBox, bool offsetByType);
    void removeMark(KZEntity* mark);
    void onFlightEnd(KZEntity* box);
    void forgetBox(KZEntity* box, KZEntity* parent);
    void keepBox(KZEntity* box);
    float caveX() const;

    std::unique_ptr<COMinigamesBoxPrivate> m;
};
