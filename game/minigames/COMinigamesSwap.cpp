/*
 * Cuts a department's picture into a 4 x 4 board of tiles, shuffles them and lets the player
 * exchange two at a time until each lies at home. Every cell has a fixed target and a movable
 * tile; one map holds the tile that belongs on each target and another the tile lying there now,
 * and the board is solved when both agree. A first click lifts a tile, which then follows the
 * pointer, and a second click on another tile exchanges them. One random tile is pinned at home.
 * The board child must have been keyed before the stage is set, since building starts there.
 */
#include "minigames/COMinigamesSwap.h"

#include "base/MRK3Save.h"
#include "core/KZLog.h"
#include "core/KZMath.h"
#include "entity/KZEntitySystem.h"
#include "minigames/DepartmentPicture.h"
#include "minigames/MinigameSteps.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COMouse.h"
#include "scene/KZCOInputSystem.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr const char* kTarget = "minigameSwapTarget";
constexpr const char* kSwapSlot = "minigameSwapSlot";
constexpr const char* kPin = "minigameSwapPin";
constexpr int kSide = 4;
// Board position minus offset gives department position, so the board shows the department from x
// = 128 on. The same offset is applied to the picture window, the tile backgrounds and the cell
// rectangles, which must agree.
constexpr float kOffsetX = -128.0f;
constexpr float kOffsetY = 0.0f;
constexpr int kSwapShuffles = 100;
// A shuffle can land solved; it is dealt again this many times before two tiles are exchanged.
constexpr int kRedeals = 100;
// An absolute z order given to the tile in hand, not an amount added to its own; the old value is
// kept in liftedZOrder.
constexpr int kLiftedZ = 100;
// The lifted tile's position is held this far left of and above the pointer, so the pointer lies
// inside the tile rather than at its corner.
constexpr float kLiftedDX = 112.0f;
constexpr float kLiftedDY = 62.0f;

using minigames::randomIndex;
using minigames::setMouse;
using minigames::setVisible;

// Returns null for a missing key and, unlike the map's operator[], never inserts an entry, so it
// also works on a const map.
template <class Map> KZEntity* lookup(const Map& map, KZEntity* key) {
    auto found = map.find(key);
    return found == map.end() ? nullptr : found->second;
}

} // namespace

// Reduces a scenery object to its rectangle, z order and picture name, so the object itself can be
// released. Null or an object without a node gives a default piece.
SwapPiece makeSwapPiece(KZEntity* object) {
    SwapPiece piece;
    auto* node = object ? object->getComponent<CO2DNode>() : nullptr;
    if (!node) {
        return piece;
    }
    node->updateRefPoint();
    const float x = node->getPos().x - node->pivot.x;
    const float y = node->getPos().y - node->pivot.y;
    // The right and bottom edges are truncated after the sum, not before. With position 100.7,
    // pivot 20 and width 50.5, left is 80 and right is 131; adding the truncated width to the
    // truncated left would give 130.
    piece.left = truncateToInt(x);
    piece.top = truncateToInt(y);
    piece.right = truncateToInt(node->getWidth() + x);
    piece.bottom = truncateToInt(node->getHeight() + y);
    piece.zOrder = object->zOrder();
    if (auto* anim = object->getComponent<CO2DAnim>()) {
        piece.picture = anim->getResourceName();
    }
    return piece;
}

struct COMinigamesSwapPrivate {
    std::vector<std::string> departments;
    std::string openerDepartment;
    KZEntity* board = nullptr;
    // Both maps are keyed by target and have the same keys. homeTiles stays fixed for a board,
    // while currentTiles changes with each swap.
    std::map<KZEntity*, KZEntity*> homeTiles;
    std::map<KZEntity*, KZEntity*> currentTiles;
    // Every tile but the pinned one, 15 on a full board. Shuffling and the hiding during a pause
    // work on this list.
    std::vector<KZEntity*> movableTiles;
    std::vector<KZEntity*> targets;
    std::vector<KZEntity*> tiles;
    std::string lastDepartment;
    // The first board's department, drawn as the pictures decoded ahead of the opening.
    std::string drawnAhead;
    KZEntity* liftedTile = nullptr;
    KZEntity* pin = nullptr;
    // The global position the tile had when it was lifted; it is returned there before a swap.
    KZ2DVec liftedPos;
    int liftedZOrder = 0;
};

// The entity types buildBoard() creates. A type added there belongs in this list too.
std::vector<std::string> COMinigamesSwap::boardTypes() {
    return {kTarget, kSwapSlot, kPin};
}

void COMinigamesSwap::registerClass() {
    declareComponentClass<COMinigamesSwap, COMinigames>("COMinigamesSwap");
}

COMinigamesSwap::COMinigamesSwap(KZEntity* owner)
    : COMinigames(owner), m(new COMinigamesSwapPrivate()) {
    // The board is caught as it receives its key, so this connection has to exist before the
    // children are keyed.
    owner->eventKeyPathSet.connect(this, &COMinigamesSwap::onKeyedChildAdded);
    owner->eventUpdate.connect(this, &COMinigamesSwap::followPointer);
}

COMinigamesSwap::~COMinigamesSwap() = default;

KZEntity* COMinigamesSwap::getBoard() const {
    return m->board;
}
const std::map<KZEntity*, KZEntity*>& COMinigamesSwap::getHomeTiles() const {
    return m->homeTiles;
}
const std::map<KZEntity*, KZEntity*>& COMinigamesSwap::getCurrentTiles() const {
    return m->currentTiles;
}
const std::vector<KZEntity*>& COMinigamesSwap::getMovableTiles() const {
    return m->movableTiles;
}
const std::vector<KZEntity*>& COMinigamesSwap::getTargets() const {
    return m->targets;
}
const std::vector<KZEntity*>& COMinigamesSwap::getTiles() const {
    return m->tiles;
}
KZEntity* COMinigamesSwap::getLiftedTile() const {
    return m->liftedTile;
}
KZEntity* COMinigamesSwap::getPin() const {
    return m->pin;
}
const std::string& COMinigamesSwap::getLastDepartment() const {
    return m->lastDepartment;
}

void COMinigamesSwap::onKeyedChildAdded(KZEntity*, KZEntity* child, const std::string& keyPath) {
    if (keyPath == "pad") {
        m->board = child;
    }
}

void COMinigamesSwap::setStage(std::string stageName) {
    KZLOG_DEBUG("swap");
    COMinigames::setStage(stageName);
    m->openerDepartment = stageName;
    // The open departments must be read before the next call, which takes the list as an argument.
    m->departments = MRK3Save::getOpenDepartments();
    m->drawnAhead = takeDepartmentDrawnAhead(owner()->entityTypeName(), m->departments);
    buildBoard();
    buildConsole();
    // The whole board is a single goal: solving it adds the one step of progress.
    setGoal(1);
    KZLOG_DEBUG("after swap");
}

// Measures a cell, fetches the department picture, then deals until the shuffle is not solved. A
// failure before the loop leaves no tiles; a failure inside it removes what was already built. The
// picture is fetched once, so a redeal changes only the pin and the order.
void COMinigamesSwap::buildBoard() {
    if (!m->board) {
        KZLOG_ERROR("%s: the minigame has no child keyed \"pad\"; no board", kWho);
        return;
    }
    auto* boardNode = m->board->getComponent<CO2DNode>();
    if (!boardNode) {
        KZLOG_ERROR("%s: \"pad\" has no node; no board", kWho);
        return;
    }
    // A throwaway target is created only to read the cell size and is released before the real
    // ones are made.
    KZEntityPtr probe = KZEntitySystem::instance()->createEntity(kTarget);
    auto* probeNode = probe->getComponent<CO2DNode>();
    if (!probeNode) {
        KZLOG_ERROR("%s: %s has no node; no board", kWho, kTarget);
        return;
    }
    const float cellW = probeNode->getWidth();
    const float cellH = probeNode->getHeight();
    probe.reset();

    const std::string department =
        takeDepartment(m->drawnAhead, m->departments, m->lastDepartment, m->openerDepartment);
    NodeRect window;
    // The board's rectangle in department space. A board 600 wide gives left = 128 and right =
    // 728.
    window.left = truncateToInt(-kOffsetX);
    window.top = truncateToInt(-kOffsetY);
    window.right = truncateToInt(boardNode->getWidth() - kOffsetX);
    window.bottom = truncateToInt(boardNode->getHeight() - kOffsetY);
    DepartmentPicture picture;
    if (!buildDepartmentPicture(department, window, picture)) {
        return;
    }
    // The pieces stay in the department's space, as the tile's background is.
    std::vector<SwapPiece> pieces;
    for (const KZEntityPtr& object : picture.scenery) {
        pieces.push_back(makeSwapPiece(object.get()));
    }
    // The pieces hold copies of all that is needed from the scenery, so the objects can go before
    // the tiles are built.
    picture.scenery.clear();

    for (int redeal = 0;; ++redeal) {
        const int pinColumn = randomIndex(kSide);
        const int pinRow = randomIndex(kSide);
        int z0 = 0;
        bool broken = false;
        for (int i = 0; i < kSide && !broken; ++i) {
            for (int j = 0; j < kSide; ++j) {
                const float x = i * cellW + 2 + 15;
                const float y = j * cellH + 15;
                KZEntity* target = m->board->appendNewChild(kTarget);
                KZEntity* tile = m->board->appendNewChild(kSwapSlot);
                if (i == 0 && j == 0) {
                    z0 = target->zOrder();
                }
                // Both entities are registered before the background check below, so that
                // clearBoard() finds and removes them if that check fails.
                m->targets.push_back(target);
                m->tiles.push_back(tile);
                m->homeTiles[target] = tile;
                m->currentTiles[target] = tile;
                if (auto* node = target->getComponent<CO2DNode>()) {
                    node->setPos(x, y);
                }
                if (auto* node = tile->getComponent<CO2DNode>()) {
                    node->setPos(x, y);
                }
                if (auto* mouse = target->getComponent<COMouse>()) {
                    mouse->eventLeftMouseClick.connect(this, &COMinigamesSwap::onTargetClicked);
                }
                if (auto* mouse = tile->getComponent<COMouse>()) {
                    mouse->eventLeftMouseClick.connect(this, &COMinigamesSwap::onTileClicked);
                }
                KZEntity* bg = tile->getByKey("bg");
                auto* bgNode = bg ? bg->getComponent<CO2DNode>() : nullptr;
                auto* bgAnim = bg ? bg->getComponent<CO2DAnim>() : nullptr;
                if (!bgNode || !bgAnim) {
                    KZLOG_ERROR("%s: %s has no \"bg\" with a node and a picture; no board", kWho,
                                kSwapSlot);
                    broken = true;
                    break;
                }
                bgAnim->setResourceName(picture.background);
                bgAnim->setPixelSnap(KZ_PIXEL_SNAP);
                // Puts the background's reference point at the cell's corner in department space,
                // so each tile shows its own part of the one big picture. The first tile, at x =
                // 17 and y = 15, uses the point (145, 15).
                bgNode->setRefPos(KZ2DVec(x - kOffsetX, y - kOffsetY));
                // The pinned tile is greyed and loses its mouse component, as does its target, so
                // neither takes part in clicks. It is also left out of movableTiles, so no shuffle
                // moves it.
                if (i == pinColumn && j == pinRow) {
                    bgAnim->setColorize(KZColor3f(0.5f, 0.5f, 0.5f));
                    tile->removeComponent(COMouse::classId());
                    target->removeComponent(COMouse::classId());
                    m->pin = m->board->appendNewChild(kPin);
                    if (auto* node = m->pin->getComponent<CO2DNode>()) {
                        node->setPos(node->getPos().x + x, node->getPos().y + y);
                    }
                } else {
                    m->movableTiles.push_back(tile);
                }
                const int left = truncateToInt(x - kOffsetX);
                const int top = truncateToInt(y - kOffsetY);
                const NodeRect cell{left, top, left + truncateToInt(cellW),
                                    top + truncateToInt(cellH)};
                // A piece is copied into every cell it touches. With cells 100 wide, a piece from
                // x = 200 to 300 overlaps both 145 to 245 and 245 to 345, and each tile carries a
                // copy.
                for (const SwapPiece& piece : pieces) {
                    if (!rectsOverlap(NodeRect{piece.left, piece.top, piece.right, piece.bottom},
                                      cell)) {
                        continue;
                    }
                    KZEntity* copy = bg->addNewChild(piece.zOrder, "");
                    // The copy is a child of the background and keeps its department position, so
                    // it moves along with the background's shift.
                    copy->addComponent<CO2DNode>()->setPos(float(piece.left), float(piece.top));
                    auto* anim = copy->addComponent<CO2DAnim>();
                    anim->setResourceName(piece.picture);
                    anim->finish();
                }
            }
        }
        if (broken) {
            clearBoard();
            return;
        }
        // Targets and tiles were created in turn, so their orders are mixed. Here the targets take
        // z0 to z0 + 15, the tiles z0 + 16 to z0 + 31 and the pin z0 + 32. The 16 is the number of
        // cells and has to follow kSide.
        for (std::size_t k = 0; k < m->targets.size(); ++k) {
            m->targets[k]->changeZOrder(z0 + int(k), false);
            m->tiles[k]->changeZOrder(z0 + 16 + int(k), false);
        }
        if (m->pin) {
            m->pin->changeZOrder(m->tiles.back()->zOrder() + 1, false);
        }
        const int n = static_cast<int>(m->movableTiles.size());
        // Index 0 is never drawn, so the first movable tile starts at home, though the player may
        // still move it. Both draws can give the same tile, and that swap changes nothing.
        for (int s = 0; s < kSwapShuffles && n > 1; ++s) {
            KZEntity* a = m->movableTiles[1 + randomIndex(n - 1)];
            KZEntity* b = m->movableTiles[1 + randomIndex(n - 1)];
            swapTiles(a, b);
        }
        if (!isSolved()) {
            break;
        }
        // Reached after the hundredth solved deal in a row; this bound keeps the loop from running
        // on without end.
        if (redeal + 1 >= kRedeals) {
            // Still solved: exchange two tiles that may move.
            KZLOG_ERROR("%s: every shuffle came out solved; exchanging two tiles", kWho);
            if (n > 2) {
                swapTiles(m->movableTiles[1], m->movableTiles[2]);
            }
            break;
        }
        clearBoard();
    }
    logTiles();
}

void COMinigamesSwap::logTiles() const {
    for (const auto& entry : m->currentTiles) {
        if (auto* node = entry.second->getComponent<CO2DNode>()) {
            KZLOG_DEBUG("%.0f %.0f %.0f, %.0f", node->getPos().x, node->getPos().y,
                        node->getWidth(), node->getHeight());
        }
    }
}

// Exchanges the positions on screen and the entries in currentTiles, which must stay in step,
// because isSolved() reads only the map. If either tile is null or has no node, neither is
// changed.
void COMinigamesSwap::swapTiles(KZEntity* a, KZEntity* b) {
    auto* nodeA = a ? a->getComponent<CO2DNode>() : nullptr;
    auto* nodeB = b ? b->getComponent<CO2DNode>() : nullptr;
    if (!nodeA || !nodeB) {
        return;
    }
    const KZ2DVec posA = nodeA->getPos();
    nodeA->setPosVec(nodeB->getPos());
    nodeB->setPosVec(posA);
    // The map leads from target to tile, so the two targets are found by searching the values.
    KZEntity* ta = nullptr;
    KZEntity* tb = nullptr;
    for (const auto& entry : m->currentTiles) {
        if (entry.second == a) {
            ta = entry.first;
        }
        if (entry.second == b) {
            tb = entry.first;
        }
        if (ta && tb) {
            break;
        }
    }
    if (ta && tb) {
        m->currentTiles[ta] = b;
        m->currentTiles[tb] = a;
    }
}

// Compares the maps target by target. With no tiles at all it returns true, so it means something
// only on a built board.
bool COMinigamesSwap::isSolved() const {
    for (const auto& entry : m->homeTiles) {
        if (lookup(m->currentTiles, entry.first) != entry.second) {
            return false;
        }
    }
    return true;
}

// The first click lifts a tile, the next one puts it down. While a tile is in hand, a click on
// another tile swaps the two and checks for the solution.
void COMinigamesSwap::onTileClicked(KZEntity* tile) {
    if (m->liftedTile) {
        KZEntity* lifted = m->liftedTile;
        if (tile != lifted) {
            // The lifted tile must go back to its old place first, because swapTiles() exchanges
            // the positions as they are now; otherwise the other tile would land at the pointer.
            if (auto* node = lifted->getComponent<CO2DNode>()) {
                node->setScreenPos(m->liftedPos.x, m->liftedPos.y);
            }
            swapTiles(tile, lifted);
            if (isSolved()) {
                addProgress(1);
            }
        }
        lifted->changeZOrder(m->liftedZOrder, false);
        setMouse(lifted, true);
        m->liftedTile = nullptr;
        return;
    }
    if (!tile) {
        return;
    }
    m->liftedZOrder = tile->zOrder();
    tile->changeZOrder(kLiftedZ, false);
    // The lifted tile follows the pointer, so it stops taking clicks and the next one can reach
    // what lies beneath it.
    setMouse(tile, false);
    if (auto* node = tile->getComponent<CO2DNode>()) {
        m->liftedPos = node->getGlobalPos();
    }
    m->liftedTile = tile;
}

void COMinigamesSwap::onTargetClicked(KZEntity* target) {
    logTiles();
    KZEntity* lying = lookup(m->currentTiles, target);
    // The click fell on the empty cell the lifted tile came from: it is laid back on its target
    // and no swap takes place.
    if (m->liftedTile && lying == m->liftedTile) {
        m->liftedTile->changeZOrder(m->liftedZOrder, false);
        auto* node = m->liftedTile->getComponent<CO2DNode>();
        auto* targetNode = target->getComponent<CO2DNode>();
        if (node && targetNode) {
            node->setPosVec(targetNode->getPos());
        }
        m->liftedTile = nullptr;
        return;
    }
    // A click on a target with another tile on it counts as a click on that tile.
    if (lying) {
        onTileClicked(lying);
    }
}

void COMinigamesSwap::followPointer(KZEntity*, float) {
    if (!m->liftedTile) {
        return;
    }
    if (auto* node = m->liftedTile->getComponent<CO2DNode>()) {
        KZCOInputSystem* input = KZCOInputSystem::instance();
        node->setScreenPos(float(input->getMouseX()) - kLiftedDX,
                           float(input->getMouseY()) - kLiftedDY);
    }
}

// Detaches all tiles and targets, then drops every pointer to them. The lifted tile is cleared
// too, or followPointer() would go on moving a removed tile. The board entity stays for the next
// build.
void COMinigamesSwap::clearBoard() {
    for (const auto& entry : m->homeTiles) {
        entry.first->removeFromParent();
        entry.second->removeFromParent();
    }
    m->homeTiles.clear();
    m->currentTiles.clear();
    m->movableTiles.clear();
    m->targets.clear();
    m->tiles.clear();
    m->liftedTile = nullptr;
    if (m->pin) {
        m->pin->removeFromParent();
        m->pin = nullptr;
    }
}

void COMinigamesSwap::restart() {
    clearBoard();
    buildBoard();
}

void COMinigamesSwap::pause() {
    // The count is read before the base call, so only the first of nested pauses hides the tiles.
    // Once the goal is reached the finished picture stays in view.
    if (getPauseCount() == 0 && getProgress() != getGoal()) {
        for (KZEntity* tile : m->movableTiles) {
            setVisible(tile, false);
        }
    }
    COMinigames::pause();
}

void COMinigamesSwap::resume() {
    // Here the base call comes first, so that the count tells whether this was the last pause to
    // be lifted.
    COMinigames::resume();
    if (getPauseCount() == 0 && getProgress() != getGoal()) {
        for (KZEntity* tile : m->movableTiles) {
            setVisible(tile, true);
        }
    }
}
