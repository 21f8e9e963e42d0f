/*
 * Deals a packing puzzle that can be solved because it is cut from its own answer. resetBoard
 * makes the whole slot grid solid, then dealPieces draws random shapes and carves the cells of
 * each out of it, so opacity 0 marks a slot still to be filled and 1 a solid or covered one. A
 * click takes a piece from the tray, onUpdate keeps it on the cursor, and a click on a slot puts
 * it down if its squares fit the free slots around. When no free slot remains the board counts as
 * progress, and a new one is dealt until the goal is reached.
 */
#include "minigames/COMinigamesFit.h"

#include "core/KZLog.h"
#include "core/KZMath.h"
#include "core/KZStringUtil.h"
#include "minigames/MinigameSteps.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COMouse.h"
#include "scene/KZCOInputSystem.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

// Each row lists the filled cells of a 3 x 3 frame, numbered 1 to 9 row by row, with 0 as padding:
// {2, 4, 5, 6, 8} is a plus. Every shape must contain cell 5, since createPiece records that
// square as the centre and dropOnSlot refuses a piece without one.
const int fitShapes[10][5] = {
    {4, 5, 6, 0, 0}, {1, 4, 5, 6, 9}, {2, 4, 5, 7, 0}, {2, 4, 5, 6, 8}, {3, 4, 5, 6, 0},
    {4, 5, 6, 9, 0}, {1, 4, 5, 8, 0}, {2, 4, 5, 6, 0}, {1, 2, 4, 5, 0}, {3, 4, 5, 6, 7},
};

namespace {

constexpr int kRows = COMinigamesFit::kRows;
// Matches the tray's two columns of three cells, and the pictures minigameFit_01 to
// minigameFit_06.
constexpr int kPiecesPerDeal = 6;
constexpr int kWideningTries = 100;
// Boards to fill before no further one is dealt.
constexpr int kGoal = 3;
constexpr float kCell = 66.0f;
// The storage's eight rows end above the console bar (y 640), which every window size shows at
// the same height of the layout; its columns end inside the columns a narrow window shows.
constexpr float kSlotX = 510.0f;
// Slots are placed by their centres: the last row sits at 121 + 7 * 66 = 583 and ends at 616.
constexpr float kSlotY = 121.0f;
// The tray left of the storage, inside the frame the background draws and above the console:
// two columns of three cells, one piece a cell, drawn small until it is taken, so that every
// piece shows whole and apart within the columns a narrow window shows.
constexpr float kTrayLeft = 138.0f;
constexpr float kTrayTop = 88.0f;
constexpr float kTrayCellWidth = 142.0f;
// Three rows of 176 from y 88 end at 616, level with the storage; two columns of 142 from x 138
// end at 422, left of the storage's edge at 477.
constexpr float kTrayCellHeight = 176.0f;
constexpr int kTrayColumns = 2;
// A piece three squares wide shrinks from 198 to about 131, which still fits a tray cell of 142.
constexpr float kTrayScale = 0.66f;
// The centre of a piece's middle square, its pivot.
constexpr float kPivot = 99.0f;
using minigames::kHeldZ;

using minigames::randomIndex;
using minigames::setMouse;
using minigames::setVisible;

// False for a null entity or one without a renderable. The exact comparison works on slots because
// they are given no opacity here but 0 and 1.
bool hasOpacity(KZEntity* entity, float opacity) {
    auto* renderable = entity ? entity->getComponent<CO2DRenderable>() : nullptr;
    return renderable && renderable->getOpacity() == opacity;
}

} // namespace

// Tests the squares one by one, so a click in a gap of the 3 x 3 frame misses the piece. The point
// is in the piece's space and is converted into each square's own before its picture is asked. A
// null piece is never hit.
bool pieceHitTest(KZEntity* piece, float x, float y) {
    for (int i = 0; piece && i < piece->getNumChildren(); ++i) {
        KZEntity* square = piece->getChildAt(i);
        auto* node = square->getComponent<CO2DNode>();
        auto* anim = square->getComponent<CO2DAnim>();
        if (!node || !anim) {
            continue;
        }
        const KZ2DVec local = node->parentToLocal(KZ2DVec(x, y));
        if (anim->hitTest(truncateToInt(local.x), truncateToInt(local.y))) {
            return true;
        }
    }
    return false;
}

// Links to the four adjacent cells, null at an edge or gap. Slots and piece squares use the same
// links, which lets buildPattern read both.
struct FitNeighbours {
    KZEntity* left = nullptr;
    KZEntity* right = nullptr;
    KZEntity* up = nullptr;
    KZEntity* down = nullptr;
};

struct COMinigamesFitPrivate {
    bool initialised = false;
    // Indexed [column][row]. Created once by the first resetBoard and kept across boards, so
    // pointers to slots in the other members stay valid.
    std::vector<std::vector<KZEntity*>> slots;
    // Each slot's own visibility, put back by resume.
    std::vector<std::vector<bool>> savedSlotVisible;
    // Piece to its cell 5 square, where dropOnSlot starts reading the shape.
    std::map<KZEntity*, KZEntity*> centreSquare;
    // Keyed by slots and by piece squares alike. resetBoard clears both kinds and restores the
    // slots' links alone, so it has to run before pieces are dealt.
    std::map<KZEntity*, FitNeighbours> neighbours;
    // The slots a placed piece fills, so that picking it up can free exactly those. A piece in the
    // tray has no entry or an empty one.
    std::map<KZEntity*, std::vector<KZEntity*>> coveredSlots;
    std::map<KZEntity*, std::pair<int, int>> slotIndex;
    std::vector<KZEntity*> pieces;
    // The held piece's z order from before it was raised; one value is enough because one piece is
    // held at a time.
    int savedZOrder = 0;
    // Never emptied: the places of earlier boards steer where later pieces go.
    std::vector<KZEntity*> reservedSlots;
    // The grid places of reservedSlots, read by every near try of a deal.
    std::vector<std::pair<int, int>> reservedAt;
    KZEntity* storage = nullptr;
    KZEntity* heldPiece = nullptr;
    // The slots' renderables, read on every try of a deal.
    CO2DAnim* slotLook[COMinigamesFit::kColumns][kRows] = {};
    int lastDeals = 0;

    // Null for a null or unknown entity, so lookups can be chained across the edge of a grid or
    // shape.
    const FitNeighbours* neighboursOf(KZEntity* entity) const {
        auto found = entity ? neighbours.find(entity) : neighbours.end();
        return found == neighbours.end() ? nullptr : &found->second;
    }
};

void COMinigamesFit::registerClass() {
    declareComponentClass<COMinigamesFit, COMinigames>("COMinigamesFit");
}

COMinigamesFit::COMinigamesFit(KZEntity* owner)
    : COMinigames(owner), m(new COMinigamesFitPrivate()) {
    owner->eventUpdate.connect(this, &COMinigamesFit::onUpdate);
}

COMinigamesFit::~COMinigamesFit() = default;

// Null outside the grid and before the first resetBoard; the links of border slots rely on this.
KZEntity* COMinigamesFit::getSlot(int column, int row) const {
    if (column < 0 || column >= int(m->slots.size()) || row < 0 || row >= kRows) {
        return nullptr;
    }
    return m->slots[column][row];
}
bool COMinigamesFit::isSlotFree(int column, int row) const {
    return hasOpacity(getSlot(column, row), 0.0f);
}
const std::vector<KZEntity*>& COMinigamesFit::getPieces() const {
    return m->pieces;
}
const std::vector<KZEntity*>& COMinigamesFit::getReservedSlots() const {
    return m->reservedSlots;
}
const std::map<KZEntity*, KZEntity*>& COMinigamesFit::getCentreSquares() const {
    return m->centreSquare;
}
const std::map<KZEntity*, std::vector<KZEntity*>>& COMinigamesFit::getCoveredSlots() const {
    return m->coveredSlots;
}
KZEntity* COMinigamesFit::getHeldPiece() const {
    return m->heldPiece;
}
KZEntity* COMinigamesFit::getStorage() const {
    return m->storage;
}
int COMinigamesFit::getLastDeals() const {
    return m->lastDeals;
}

// Sets the board up on the first update, not in the constructor, then moves the held piece to the
// cursor on each update. Without a usable storage child the game still runs, but a piece can then
// be put down on a fitting slot alone.
void COMinigamesFit::onUpdate(KZEntity*, float) {
    if (!m->initialised) {
        m->initialised = true;
        m->storage = owner()->getByKey("storage");
        if (!m->storage) {
            KZLOG_ERROR("%s: no child keyed \"storage\"; a held piece goes down on a slot only",
                        kWho);
        } else if (auto* mouse = m->storage->getComponent<COMouse>()) {
            mouse->eventLeftMouseClick.connect(this, &COMinigamesFit::releasePiece);
        } else {
            KZLOG_ERROR("%s: \"storage\" has no COMouse; a held piece goes down on a slot only",
                        kWho);
        }
        resetBoard();
        dealPieces();
        buildConsole();
        setGoal(kGoal);
    }
    if (m->heldPiece) {
        if (auto* node = m->heldPiece->getComponent<CO2DNode>()) {
            KZCOInputSystem* input = KZCOInputSystem::instance();
            node->setScreenPos(float(input->getMouseX()), float(input->getMouseY()));
        }
    }
}

bool COMinigamesFit::hitPiece(KZEntity* piece, float x, float y) {
    return pieceHitTest(piece, x, y);
}

void COMinigamesFit::resetBoard() {
    // Slots are built and their clicks connected once; later resets just make them solid again.
    if (m->slots.empty()) {
        m->slots.assign(COMinigamesFit::kColumns, std::vector<KZEntity*>(kRows, nullptr));
        m->savedSlotVisible.assign(COMinigamesFit::kColumns, std::vector<bool>(kRows, false));
        for (int c = 0; c < COMinigamesFit::kColumns; ++c) {
            for (int r = 0; r < kRows; ++r) {
                KZEntity* slot = owner()->appendNewChild("");
                auto* node = slot->addComponent<CO2DNode>();
                node->setRefPosType(CO2D_CENTER);
                node->setPos(kSlotX + kCell * c, kSlotY + kCell * r);
                m->slotLook[c][r] = slot->addComponent<CO2DAnim>();
                slot->addComponent<COMouse>()->eventLeftMouseClick.connect(
                    this, &COMinigamesFit::dropOnSlot);
                m->slots[c][r] = slot;
                m->slotIndex[slot] = {c, r};
            }
        }
    }
    m->neighbours.clear();
    m->coveredSlots.clear();
    m->heldPiece = nullptr;
    for (int c = 0; c < COMinigamesFit::kColumns; ++c) {
        for (int r = 0; r < kRows; ++r) {
            FitNeighbours& around = m->neighbours[m->slots[c][r]];
            around.left = getSlot(c - 1, r);
            around.right = getSlot(c + 1, r);
            around.up = getSlot(c, r - 1);
            around.down = getSlot(c, r + 1);
            CO2DAnim* look = m->slotLook[c][r];
            look->setResourceName("minigameFit_00");
            look->setOpacity(1.0f);
        }
    }
}

// Drops the records keyed by the piece and its squares before the entity leaves the tree, so no
// map keeps a stale key. The pieces list is left alone, because removePieces is iterating over it.
void COMinigamesFit::removePiece(KZEntity* piece) {
    for (int i = 0; i < piece->getNumChildren(); ++i) {
        m->neighbours.erase(piece->getChildAt(i));
    }
    m->centreSquare.erase(piece);
    m->coveredSlots.erase(piece);
    if (m->heldPiece == piece) {
        m->heldPiece = nullptr;
    }
    piece->removeFromParent();
}

void COMinigamesFit::removePieces() {
    for (KZEntity* piece : m->pieces) {
        removePiece(piece);
    }
    m->pieces.clear();
}

// Deals six pieces, each carving its own cells. If one finds no room the whole board is thrown
// away and dealt again, up to kMaxDeals times. The places reserved by failed deals stay in
// reservedAt and are tried first by the next one.
void COMinigamesFit::dealPieces() {
    for (int deal = 1;; ++deal) {
        bool failed = false;
        for (int n = 1; n <= kPiecesPerDeal; ++n) {
            KZEntity* piece = createPiece(formatString("minigameFit_0%d", n));
            if (!piece) {
                failed = true;
                continue;
            }
            placeInTray(piece, n - 1, randomIndex(51));
            m->pieces.push_back(piece);
        }
        for (int c = 0; c < int(m->slots.size()); ++c) {
            for (int r = 0; r < kRows; ++r) {
                m->savedSlotVisible[c][r] = m->slotLook[c][r]->getOwnVisible();
            }
        }
        m->lastDeals = deal;
        if (!failed) {
            return;
        }
        if (deal >= kMaxDeals) {
            // The pieces made reserved exactly the free slots, so the smaller board can be
            // filled; dealing on would never end on a storage that keeps refusing.
            KZLOG_ERROR("%s: %d deals could not place every piece; keeping %d pieces", kWho, deal,
                        int(m->pieces.size()));
            return;
        }
        // Solid slots again, then the partial set of pieces goes; without the reset the next deal
        // would find the old holes still taken.
        resetBoard();
        removePieces();
    }
}

// Centres the piece's filled squares, not its 3 x 3 frame, in a tray cell. Cells count row by row:
// cell 3 is column 1, row 1, centred on x 138 + 142 * 1.5 = 351 and y 88 + 176 * 1.5 = 352. The
// draw runs from 0 to 50, and 25 means no sideways shift.
void COMinigamesFit::placeInTray(KZEntity* piece, int cell, int draw) {
    // Starts from an inverted box, so the first square sets all four sides.
    float left = kCell * 3, top = kCell * 3, right = 0.0f, bottom = 0.0f;
    for (int i = 0; i < piece->getNumChildren(); ++i) {
        const KZ2DVec at = piece->getChildAt(i)->getComponent<CO2DNode>()->getPos();
        left = std::min(left, at.x);
        top = std::min(top, at.y);
        right = std::max(right, at.x + kCell);
        bottom = std::max(bottom, at.y + kCell);
    }
    // The squares' box centred in the cell, shifted sideways by the draw within what the cell
    // leaves free.
    const float slack = std::max(kTrayCellWidth - kTrayScale * (right - left) - 8.0f, 0.0f);
    // A shape 132 wide leaves 142 - 0.66 * 132 - 8 = 46.88 of slack and moves up to 23.44 either
    // way; one 198 wide moves at most 1.66.
    const float shift = (float(draw) / 50.0f - 0.5f) * slack;
    const float cellX = kTrayLeft + kTrayCellWidth * (float(cell % kTrayColumns) + 0.5f) + shift;
    const float cellY = kTrayTop + kTrayCellHeight * (float(cell / kTrayColumns) + 0.5f);
    auto* node = piece->getComponent<CO2DNode>();
    node->setScaling(kTrayScale);
    // The node is positioned by its pivot, so the scaled distance from the pivot to the middle of
    // the squares is taken off. Squares spanning 0 to 132 have their middle at 66, which puts the
    // pivot 0.66 * 33 = 21.78 right of the cell's centre.
    node->setPos(cellX - kTrayScale * ((left + right) / 2 - kPivot),
                 cellY - kTrayScale * ((top + bottom) / 2 - kPivot));
}

// Finds room for the shape and carves it there, or returns false with the grid unchanged. The spot
// is not tied to the piece: any arrangement that fills the free slots counts.
bool COMinigamesFit::placePiece(int shape) {
    // Near the places already reserved; the list grows while it is read, so by index.
    for (std::size_t i = 0; i < m->reservedAt.size(); ++i) {
        const std::pair<int, int> at = m->reservedAt[i];
        const int r1 = randomIndex(3);
        const int r2 = randomIndex(3);
        // One step at most from the reserved place in each direction, held one cell off the border
        // so that the 3 x 3 frame stays inside the grid: column 0 with r1 = 0 gives -1 and becomes
        // 1.
        const int column = std::clamp(at.first + r1 - 1, 1, COMinigamesFit::kColumns - 2);
        const int row = std::clamp(at.second + r2 - 1, 1, kRows - 2);
        if (reserveShape(shape, column, row)) {
            return true;
        }
    }
    // Widening around the middle of the grid.
    for (int k = 0; k < kWideningTries; ++k) {
        const int columnLo = std::max(5 - k, 1);
        const int columnHi = std::min(5 + k, COMinigamesFit::kColumns - 2);
        const int column = columnLo + randomIndex(columnHi - columnLo + 1);
        // Row 4 alone at k = 0, rows 3 to 5 at k = 1, and the full range 1 to 6 from k = 3 on.
        const int rowLo = std::max(4 - k, 1);
        const int rowHi = std::min(4 + k, kRows - 2);
        const int row = rowLo + randomIndex(rowHi - rowLo + 1);
        if (reserveShape(shape, column, row)) {
            return true;
        }
    }
    return false;
}

// Builds a piece of random shape and reserves room for it. Returns null when there is none, after
// removing the entity and its records; the caller adds a successful piece to the list.
KZEntity* COMinigamesFit::createPiece(const std::string& picture) {
    KZEntity* piece = owner()->appendNewChild("");
    piece->addComponent<CO2DRenderable>();
    piece->addComponent<CO2DNode>()->setRefPos(KZ2DVec(kPivot, kPivot));
    auto* mouse = piece->addComponent<COMouse>();
    mouse->hitTestDelegate =
        FastDelegate<bool(KZEntity*, float, float)>(this, &COMinigamesFit::hitPiece);
    mouse->eventLeftMouseClick.connect(this, &COMinigamesFit::pickUpPiece);

    const int shape = randomIndex(10);
    KZEntity* squares[9] = {};
    for (int k : fitShapes[shape]) {
        if (k == 0) {
            continue;
        }
        KZEntity* square = piece->appendNewChild("");
        square->addComponent<CO2DNode>();
        square->addComponent<CO2DAnim>()->setResourceName(picture);
        squares[k - 1] = square;
        if (k == 5) {
            m->centreSquare[piece] = square;
        }
    }
    // A second pass, because links need all the squares to exist. With cell k at squares[k - 1],
    // left is k - 2, right k, up k - 4 and down k + 2. The column tests stop a wrap: for cell 4,
    // squares[2] is cell 3 at the end of the row above.
    for (int k = 1; k <= 9; ++k) {
        KZEntity* square = squares[k - 1];
        if (!square) {
            continue;
        }
        const int column = (k - 1) % 3;
        const int row = (k - 1) / 3;
        square->getComponent<CO2DNode>()->setPos(kCell * float(column), kCell * float(row));
        FitNeighbours& around = m->neighbours[square];
        around.left = column > 0 ? squares[k - 2] : nullptr;
        around.right = column < 2 ? squares[k] : nullptr;
        around.up = row > 0 ? squares[k - 4] : nullptr;
        around.down = row < 2 ? squares[k + 2] : nullptr;
    }
    if (!placePiece(shape)) {
        removePiece(piece);
        return nullptr;
    }
    return piece;
}

// Puts the shape's cell 5 on the given slot and carves its cells if all of them are inside the
// grid and still solid.
bool COMinigamesFit::reserveShape(int shape, int column, int row) {
    if (shape < 0 || shape >= 10 || m->slots.empty()) {
        return false;
    }
    const int* entries = fitShapes[shape];
    for (int i = 0; i < 5; ++i) {
        const int k = entries[i];
        if (k == 0) {
            continue;
        }
        // Offsets from the centre: cell 1 gives (-1, -1), cell 5 (0, 0) and cell 9 (1, 1).
        const int c = column + (k - 1) % 3 - 1;
        const int r = row + (k - 1) / 3 - 1;
        if (c < 0 || c >= COMinigamesFit::kColumns || r < 0 || r >= kRows) {
            return false;
        }
        if (m->slotLook[c][r]->getOpacity() == 0.0f) {
            return false;
        }
    }
    // Carving starts once every cell has passed, so a refusal leaves no half-made hole.
    for (int i = 0; i < 5; ++i) {
        const int k = entries[i];
        if (k == 0) {
            continue;
        }
        const int c = column + (k - 1) % 3 - 1;
        const int r = row + (k - 1) / 3 - 1;
        m->slotLook[c][r]->setOpacity(0.0f);
        m->reservedSlots.push_back(m->slots[c][r]);
        m->reservedAt.emplace_back(c, r);
    }
    return true;
}

// Reads the 3 x 3 cells around an entity through the neighbour links and keeps those with the
// given opacity. Works on a piece's squares (opacity 1) and on the slots (opacity 0), so the two
// results compare cell by cell.
FitPattern COMinigamesFit::buildPattern(KZEntity* centre, float opacity) const {
    auto near = [this](KZEntity* entity) { return m->neighboursOf(entity); };
    auto left = [&](KZEntity* e) { auto* n = near(e); return n ? n->left : nullptr; };
    auto right = [&](KZEntity* e) { auto* n = near(e); return n ? n->right : nullptr; };
    auto up = [&](KZEntity* e) { auto* n = near(e); return n ? n->up : nullptr; };
    auto down = [&](KZEntity* e) { auto* n = near(e); return n ? n->down : nullptr; };

    KZEntity* l = left(centre);
    KZEntity* r = right(centre);
    KZEntity* u = up(centre);
    KZEntity* d = down(centre);
    FitPattern pattern;
    // A corner has no link of its own. It is reached through the side cell, or through the cell
    // above or below when the side is missing.
    pattern.at = {l ? up(l) : left(u), u, r ? up(r) : right(u),
                  l,                   centre, r,
                  l ? down(l) : left(d), d, r ? down(r) : right(d)};
    for (int k = 0; k < 9; ++k) {
        // A cell that fails the test is nulled as well, so at[k] is non-null exactly when set[k]
        // is true.
        pattern.set[k] = pattern.at[k] && hasOpacity(pattern.at[k], opacity);
        if (!pattern.set[k]) {
            pattern.at[k] = nullptr;
        }
    }
    return pattern;
}

// Raises the piece and frees the slots it covered, so it can go back to the same spot. Ignored
// while another piece is held, which protects savedZOrder.
void COMinigamesFit::pickUpPiece(KZEntity* piece) {
    if (m->heldPiece || !piece) {
        return;
    }
    m->savedZOrder = piece->zOrder();
    piece->changeZOrder(m->savedZOrder + kHeldZ, false);
    // Out of the tray, at the storage's size.
    piece->getComponent<CO2DNode>()->setScaling(1.0f);
    auto covered = m->coveredSlots.find(piece);
    if (covered != m->coveredSlots.end()) {
        for (KZEntity* slot : covered->second) {
            slot->getComponent<CO2DRenderable>()->setOpacity(0.0f);
        }
        covered->second.clear();
    }
    setMouse(piece, false);
    m->heldPiece = piece;
}

// The clicked slot receives the piece's middle square. If any square lacks a free slot nothing
// changes and the piece stays held.
void COMinigamesFit::dropOnSlot(KZEntity* slot) {
    KZEntity* piece = m->heldPiece;
    if (!piece) {
        return;
    }
    auto centre = m->centreSquare.find(piece);
    if (centre == m->centreSquare.end()) {
        return;
    }
    const FitPattern shape = buildPattern(centre->second, 1.0f);
    const FitPattern room = buildPattern(slot, 0.0f);
    // Just the cells the shape fills are compared: {4, 5, 6} needs the clicked slot and those left
    // and right of it, whatever lies above or below.
    for (int k = 0; k < 9; ++k) {
        if (shape.set[k] && !room.set[k]) {
            return;
        }
    }
    // Slots are positioned by their centre and the piece by the centre of its middle square, so
    // equal positions line the squares up with the slots.
    piece->getComponent<CO2DNode>()->setPosVec(slot->getComponent<CO2DNode>()->getPos());
    std::vector<KZEntity*>& covered = m->coveredSlots[piece];
    for (int k = 0; k < 9; ++k) {
        if (shape.set[k]) {
            covered.push_back(room.at[k]);
            room.at[k]->getComponent<CO2DRenderable>()->setOpacity(1.0f);
        }
    }
    piece->changeZOrder(m->savedZOrder, false);
    setMouse(piece, true);
    m->heldPiece = nullptr;
    // Has to come last: a full board removes this piece and clears the map that covered refers to.
    checkBoardFull();
}

// Puts the piece down where the cursor left it, at full size and covering no slots; it can be
// picked up again from there.
void COMinigamesFit::releasePiece(KZEntity*) {
    KZEntity* piece = m->heldPiece;
    if (!piece) {
        return;
    }
    piece->changeZOrder(m->savedZOrder, false);
    setMouse(piece, true);
    m->heldPiece = nullptr;
}

// The pieces have exactly as many squares as there were holes, so the board is full once every
// piece is in. After the last goal the filled board stays up.
void COMinigamesFit::checkBoardFull() {
    for (int c = 0; c < int(m->slots.size()); ++c) {
        for (int r = 0; r < kRows; ++r) {
            if (m->slotLook[c][r]->getOpacity() == 0.0f) {
                return;
            }
        }
    }
    addProgress(1);
    if (getProgress() < getGoal()) {
        resetBoard();
        removePieces();
        dealPieces();
    }
}

// resetBoard goes first because it would wipe the links of newly dealt squares.
void COMinigamesFit::restart() {
    resetBoard();
    removePieces();
    dealPieces();
}

void COMinigamesFit::pause() {
    COMinigames::pause();
    // Just the outermost pause hides the board; a nested one would save the slots as already
    // hidden, and resume would leave them so.
    if (getPauseCount() != 1) {
        return;
    }
    for (KZEntity* piece : m->pieces) {
        setVisible(piece, false);
    }
    for (int c = 0; c < int(m->slots.size()); ++c) {
        for (int r = 0; r < kRows; ++r) {
            m->savedSlotVisible[c][r] = m->slotLook[c][r]->getOwnVisible();
            m->slotLook[c][r]->setVisible(false);
        }
    }
}

void COMinigamesFit::resume() {
    // Checked before the base class lowers the count, so the board returns with the last resume,
    // matching the outermost pause.
    if (getPauseCount() == 1) {
        for (KZEntity* piece : m->pieces) {
            setVisible(piece, true);
        }
        for (int c = 0; c < int(m->slots.size()); ++c) {
            for (int r = 0; r < kRows; ++r) {
                m->slotLook[c][r]->setVisible(m->savedSlotVisible[c][r]);
            }
        }
    }
    COMinigames::resume();
}
