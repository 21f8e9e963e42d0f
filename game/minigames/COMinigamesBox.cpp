/*
 * Runs a packing game: shaped boxes ride a belt, the player lifts and turns them and lays them
 * into the twelve-cell grids of two big boxes, and a filled grid closes and counts as a goal. The
 * board is built on the first update, and later updates move the belt, drop boxes past its end and
 * keep the held box at the mouse. A box goes from the belt list to the held pointer and then to a
 * big box's placed list or to the bin. Whether a grid cell is taken is kept in the visibility of
 * its picture, which placing, lifting and emptying must keep in step with the placed lists.
 * Per-box records go by entity id and are dropped one update after the box leaves the tree.
 */
#include "minigames/COMinigamesBox.h"

#include "base/FrontEnd.h"
#include "base/MRK3Save.h"
#include "core/KZLog.h"
#include "core/KZMath.h"
#include "core/KZStringUtil.h"
#include "minigames/MinigameSteps.h"
#include "platform/PLWindow.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COAnimate.h"
#include "scene/COMouse.h"
#include "scene/KZAnimation.h"
#include "scene/KZCOInputSystem.h"
#include "ui/CO2DDropTarget.h"
#include "ui/COGraphicTimer.h"
#include "ui/COTimer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

// Movement and spawning use the same speed-scaled step, so the gap between boxes stays 60 * 3.5 =
// 210 pixels at any speed. At speed 10 the belt moves 600 pixels a second and a box comes every
// 0.35 seconds.
constexpr float kBeltPixelsPerSecond = 60.0f;
constexpr float kSpawnEvery = 3.5f;
constexpr float kStartSpeed = 10.0f;
constexpr float kRestartSpeed = 12.0f;
constexpr float kFastSpeed = 10.0f;
// The fast run fills an empty belt: it ends once the first box is past this x or kStartRunBoxes
// boxes are out. It starts again when at most kRearmBoxes are left and the first is still short of
// this x.
constexpr float kStartRunX = 500.0f;
constexpr std::size_t kStartRunBoxes = 5;
constexpr std::size_t kRearmBoxes = 2;
constexpr float kPastCave = 130.0f;
constexpr float kBeltY = 470.0f;
// Two big boxes at this pitch stand at x -250 and 250.
constexpr float kBigBoxX = -250.0f;
constexpr float kBigBoxPitch = 500.0f;
using minigames::kHeldZ;

constexpr float kTurn = 90.0f;
constexpr int kGoals = 4;
// Must equal kFrameColumns * kFloorRows. Cells are numbered from 1, row by row, so cell 7 is row
// 1, column 2 when both count from 0.
constexpr int kCells = 12;
constexpr int kFrameColumns = 4;
constexpr int kFloorRows = 3;
// Marks a cell that falls outside the grid. Any value outside 1 to kCells makes tryPlace refuse
// the box.
constexpr int kOffFloor = -10;
constexpr float kFlight = 0.5f;
// One step long enough to end any closing fade.
constexpr float kFinishStep = 30000.0f;
constexpr const char* kBin = "minigameBoxBin";

using minigames::randomIndex;
using minigames::setMouse;
using minigames::setVisible;

// For a grid cell this means "taken". A missing cell counts as not shown, so a big box that lacks
// a cell can never become full.
bool isShown(KZEntity* entity) {
    auto* renderable = entity ? entity->getComponent<CO2DRenderable>() : nullptr;
    return renderable && renderable->getOwnVisible();
}

using entityhelp::showPicture;

// An opacity fade over (time, value) keys.
KZAnimationPtr fade(std::initializer_list<std::pair<float, float>> keys) {
    KZAnimationPtr animation(new KZAnimation());
    for (const auto& key : keys) {
        KZAnimation::addKey(CO2DRenderable::classId(), "opacity", animation.get(), key.first,
                            key.second, 0);
    }
    return animation;
}

// Removes each occurrence. The value is taken by reference, so it must not refer to an element of
// the same list, which std::remove overwrites as it shifts.
template <class T> void eraseValue(std::vector<T>& list, const T& value) {
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

} // namespace

// The board's shared state. The entity pointers are borrowed from the scene tree, so whatever
// takes an entity out of the tree must also clear its pointer or list entry here.
struct COMinigamesBoxPrivate {
    // In spawning order, so the front box is the one furthest along. A box lifted from the belt
    // stays listed until it is placed or binned.
    std::vector<KZEntity*> beltBoxes;
    // Null when nothing is held. A held box is either still in beltBoxes or, if it was lifted out
    // of a big box, in no list at all, which restart has to allow for.
    KZEntity* heldBox = nullptr;
    // The keys must run from 1 without gaps, since spawnBox picks a shape from the size of this
    // map.
    std::map<int, std::vector<int>> shapeCells;
    std::vector<KZEntity*> bigBoxes;
    // Timers that pause stopped while they were running; resume starts just these, so a timer that
    // was idle stays idle.
    std::vector<KZEntity*> pausedTimers;
    // By big box id.
    std::map<int, KZEventConnectionRef> closeConnections;
    // By small box id: records outlive nothing, so a reused address cannot find them.
    std::map<int, BoxPlacement> placements;
    float spawnTimer = 0.0f;
    float beltSpeed = 1.0f;
    // The held box's z order before it was raised, given back once it is placed.
    int heldZOrder = 0;
    KZEntity* bigBoxLayer = nullptr;
    KZEntity* beltLayer = nullptr;
    KZEntity* overlayLayer = nullptr;
    KZEntity* speedButton = nullptr;
    KZEntity* belt = nullptr;
    KZEntity* cave = nullptr;
    KZEntity* announcement = nullptr;
    KZEntity* clickBlocker = nullptr;
    KZEntity* bin = nullptr;
    bool setUpDone = false;
    bool fastStart = false;
    std::map<int, int> boxShapes;
    // By big box id, in placing order.
    std::map<int, std::vector<KZEntity*>> placedBoxes;
    // Ids of boxes that left their parent. Their records are erased on the next running update
    // unless keepBox withdraws the id first.
    std::vector<int> forgetQueue;
    KZEventConnectionRef speedReleaseConnection;
    KZEventConnectionRef binReleaseConnection;
    bool rightConnected = false;
    // A belt box type without a node would log on every spawn.
    bool boxTypeReported = false;
};

void COMinigamesBox::registerClass() {
    declareComponentClass<COMinigamesBox, COMinigames>("COMinigamesBox");
}

COMinigamesBox::COMinigamesBox(KZEntity* owner)
    : COMinigames(owner), m(new COMinigamesBoxPrivate()) {
    // Each shape is drawn around cell 6, the pivot for turning and the cell that lands on the
    // clicked one. Shapes must include cell 6 and stay within the first three columns, or
    // rotateCells would give rows below 0.
    m->shapeCells = {{1, {6}},          {2, {2, 6}},         {3, {2, 3, 6}},
                     {4, {1, 2, 5, 6}}, {5, {5, 6, 7}},      {6, {2, 3, 6, 10}},
                     {7, {1, 2, 6, 10}}};
    // The board is not built here, because the keyed children it needs are not attached yet; the
    // first update builds it.
    owner->eventUpdate.connect(this, &COMinigamesBox::update);
    owner->eventKeyPathSet.connect(this, &COMinigamesBox::onKeyedChildAdded);
    // The global right button is taken only once the minigame is in the tree, like the host's
    // keys: a component made to read its type's defaults must not listen.
    owner->parentNotifier.connect(this, &COMinigamesBox::onParentSet);
}

COMinigamesBox::~COMinigamesBox() = default;

// ---- state

const std::vector<KZEntity*>& COMinigamesBox::getBeltBoxes() const {
    return m->beltBoxes;
}
KZEntity* COMinigamesBox::getHeldBox() const {
    return m->heldBox;
}
const std::vector<KZEntity*>& COMinigamesBox::getBigBoxes() const {
    return m->bigBoxes;
}
// Returns a copy, so callers may lift or remove boxes while they walk the list.
std::vector<KZEntity*> COMinigamesBox::getPlacedBoxes(KZEntity* bigBox) const {
    auto found = bigBox ? m->placedBoxes.find(bigBox->id()) : m->placedBoxes.end();
    return found == m->placedBoxes.end() ? std::vector<KZEntity*>() : found->second;
}
// Returns 0 for a null or forgotten box. No shape has that number, so shapeCells gives an empty
// list and tryPlace refuses the box.
int COMinigamesBox::shapeOf(KZEntity* box) const {
    auto found = box ? m->boxShapes.find(box->id()) : m->boxShapes.end();
    return found == m->boxShapes.end() ? 0 : found->second;
}
const BoxPlacement* COMinigamesBox::placementOf(KZEntity* box) const {
    auto found = box ? m->placements.find(box->id()) : m->placements.end();
    return found == m->placements.end() ? nullptr : &found->second;
}
const std::vector<int>& COMinigamesBox::shapeCells(int shape) const {
    static const std::vector<int> none;
    auto found = m->shapeCells.find(shape);
    return found == m->shapeCells.end() ? none : found->second;
}
std::size_t COMinigamesBox::getShapeRecordCount() const {
    return m->boxShapes.size();
}
std::size_t COMinigamesBox::getPlacementRecordCount() const {
    return m->placements.size();
}
std::size_t COMinigamesBox::getForgetQueueSize() const {
    return m->forgetQueue.size();
}
float COMinigamesBox::getBeltSpeed() const {
    return m->beltSpeed;
}
bool COMinigamesBox::isFastStart() const {
    return m->fastStart;
}
float COMinigamesBox::getSpawnTimer() const {
    return m->spawnTimer;
}
KZEntity* COMinigamesBox::getAnnouncement() const {
    return m->announcement;
}
KZEntity* COMinigamesBox::getClickBlocker() const {
    return m->clickBlocker;
}
KZEntity* COMinigamesBox::getBigBoxLayer() const {
    return m->bigBoxLayer;
}
KZEntity* COMinigamesBox::getBeltLayer() const {
    return m->beltLayer;
}
KZEntity* COMinigamesBox::getOverlayLayer() const {
    return m->overlayLayer;
}
KZEntity* COMinigamesBox::getBin() const {
    return m->bin;
}
KZEntity* COMinigamesBox::getSpeedButton() const {
    return m->speedButton;
}
bool COMinigamesBox::isSpeedReleaseConnected() const {
    return m->speedReleaseConnection && m->speedReleaseConnection->connected();
}
bool COMinigamesBox::isBinReleaseConnected() const {
    return m->binReleaseConnection && m->binReleaseConnection->connected();
}

// ---- cells

std::vector<int> COMinigamesBox::rotateCells(const std::vector<int>& cells, int turns) {
    std::vector<int> out = cells;
    for (int t = 0; t < turns; ++t) {
        for (int& cell : out) {
            const int r = (cell - 1) / kFrameColumns;
            const int c = (cell - 1) % kFrameColumns;
            // A quarter turn about cell 6: row r, column c goes to row 2 - c, column r. Cell 2
            // (row 0, column 1) becomes 1 * 4 + 0 + 1 = 5, cell 7 becomes 2, and cell 6 stays.
            // Four turns give the start again.
            cell = (2 - c) * kFrameColumns + r + 1;
        }
    }
    return out;
}

// Shifts a shape so that its cell 6 lies on the anchor; the - 1 terms take off cell 6's own row
// and column. Shape {2, 6} on anchor 7 gives {3, 7}, while on anchor 1 its cell 2 falls in row -1
// and becomes kOffFloor.
std::vector<int> COMinigamesBox::anchorCells(const std::vector<int>& cells, int anchor) {
    const int ar = (anchor - 1) / kFrameColumns;
    const int ac = (anchor - 1) % kFrameColumns;
    std::vector<int> out;
    for (int cell : cells) {
        const int row = ar + (cell - 1) / kFrameColumns - 1;
        const int column = ac + (cell - 1) % kFrameColumns - 1;
        // The column needs its own test: without it a cell beyond the right edge would wrap to the
        // start of the next row and look valid.
        const bool onFloor = row >= 0 && row < kFloorRows && column >= 0 && column < kFrameColumns;
        out.push_back(onFloor ? row * kFrameColumns + column + 1 : kOffFloor);
    }
    return out;
}

KZEntity* COMinigamesBox::cellOf(KZEntity* bigBox, int n) {
    return bigBox ? bigBox->getByKey(formatString("smallbox.%d", n)) : nullptr;
}

KZEntity* COMinigamesBox::timerOf(KZEntity* bigBox) {
    return bigBox ? bigBox->getByKey("timer") : nullptr;
}

// Climbs two levels, as the cells sit under the "smallbox" child of the big box. Returns 0 when
// the entity is no cell, which tryPlace refuses.
int COMinigamesBox::cellNumber(KZEntity* cell) {
    KZEntity* bigBox = cell && cell->getParent() ? cell->getParent()->getParent() : nullptr;
    for (int n = 1; bigBox && n <= kCells; ++n) {
        if (cellOf(bigBox, n) == cell) {
            return n;
        }
    }
    return 0;
}

// True while the fade started by closeBigBox is running. A paused fade does not count as closing.
bool COMinigamesBox::isClosing(KZEntity* bigBox) {
    auto* animate = bigBox ? bigBox->getComponent<COAnimate>() : nullptr;
    return animate && animate->animation() && !animate->isFinished() && !animate->isPaused();
}

bool COMinigamesBox::cellHitTest(KZEntity* cell, float x, float y) {
    // The whole square, also while the cell's picture is hidden (an empty cell).
    auto* renderable = cell ? cell->getComponent<CO2DRenderable>() : nullptr;
    return renderable && renderable->containsPoint(x, y);
}

// ---- building

void COMinigamesBox::onParentSet(KZEntity*, KZEntity* parent) {
    // The flag keeps a second attachment to a parent from connecting the global button twice,
    // which would turn the held box two quarters for one click.
    if (parent && !m->rightConnected) {
        m->rightConnected = true;
        KZCOInputSystem::instance()->eventRightMouseUp.connect(this,
                                                               &COMinigamesBox::onRightMouseUp);
    }
}

void COMinigamesBox::onKeyedChildAdded(KZEntity*, KZEntity* child, const std::string& keyPath) {
    // The layers are appended as soon as the belt is keyed, so children attached later come after
    // them. The second test keeps another "belt" from making a second set.
    if (keyPath != "belt" || m->beltLayer) {
        return;
    }
    makeLayers();
    m->belt = child;
}

void COMinigamesBox::makeLayers() {
    // The order sets the stacking: boxes remain in the belt layer even when placed and must lie
    // over the big boxes, and the lids and marks must lie over both.
    m->bigBoxLayer = owner()->appendNewChild("");
    m->beltLayer = owner()->appendNewChild("");
    m->overlayLayer = owner()->appendNewChild("");
}

void COMinigamesBox::buildBoard() {
    // Set before the work, so the board is built once even when parts are missing; each missing
    // part is logged and the code below goes on without it.
    m->setUpDone = true;
    if (!m->beltLayer) {
        KZLOG_ERROR("%s: the minigame has no \"belt\"; its layers are made now", kWho);
        makeLayers();
    }
    m->speedButton = findKeyed(owner(), "speedBox", kWho);
    if (auto* mouse = requireComponent<COMouse>(m->speedButton, "speedBox", kWho)) {
        mouse->eventLeftMouseDown.connect(this, &COMinigamesBox::onSpeedDown);
    }
    for (int k = 0; k < 2; ++k) {
        KZEntity* bigBox = m->bigBoxLayer->appendNewChild("minigameBoxBigBox");
        if (auto* node = requireComponent<CO2DNode>(bigBox, "minigameBoxBigBox", kWho)) {
            node->setPosX(kBigBoxX + kBigBoxPitch * k);
        }
        KZEntity* timer = findKeyed(bigBox, "timer", kWho);
        if (auto* clock = requireComponent<COTimer>(timer, "timer", kWho)) {
            // The timers stay stopped and hidden until a box is placed in timed mode.
            clock->stop();
            clock->eventFinish.connect(this, &COMinigamesBox::onBigBoxTimeUp);
        }
        setVisible(timer, false);
        int missing = 0;
        for (int n = 1; n <= kCells; ++n) {
            const std::string path = formatString("smallbox.%d", n);
            KZEntity* cell = cellOf(bigBox, n);
            if (!cell) {
                ++missing;
                continue;
            }
            // Cells are prepared one by one, and a missing one is just counted, so a faulty big
            // box gives one summary line in the log instead of up to twelve.
            cell->addComponent<CO2DDropTarget>();
            if (auto* mouse = requireComponent<COMouse>(cell, path, kWho)) {
                mouse->eventLeftMouseClick.connect(this, &COMinigamesBox::onCellClick);
                mouse->hitTestDelegate = FastDelegate<bool(KZEntity*, float, float)>(
                    this, &COMinigamesBox::cellHitTest);
            }
        }
        if (missing > 0) {
            KZLOG_ERROR("%s: a big box lacks %d of its 12 cells \"smallbox.1\" to \"smallbox.12\"",
                        kWho, missing);
        }
        m->bigBoxes.push_back(bigBox);
    }
    m->bin = findKeyed(owner(), "bin", kWho);
    if (auto* mouse = requireComponent<COMouse>(m->bin, "bin", kWho)) {
        mouse->eventMouseIn.connect(this, &COMinigamesBox::onBinIn);
        mouse->eventMouseOut.connect(this, &COMinigamesBox::onBinOut);
        mouse->eventLeftMouseDown.connect(this, &COMinigamesBox::onBinDown);
        mouse->eventLeftMouseClick.connect(this, &COMinigamesBox::onBinClick);
        m->bin->addComponent<CO2DDropTarget>();
    }
    m->cave = owner()->getByKey("cave");
    if (!m->cave || !m->cave->getComponent<CO2DNode>()) {
        KZLOG_ERROR("%s: the minigame has no \"cave\" with a node; the belt ends at the screen's "
                    "edge", kWho);
        // Clearing the pointer makes caveX fall back to the game's width, so boxes still leave the
        // belt.
        m->cave = nullptr;
    }
    spawnBox();
    m->fastStart = true;
    m->beltSpeed = kStartSpeed;
    buildConsole();
    setGoal(kGoals);
    // Appended after the board and the console so that it can cover them. It stays hidden until
    // the last needed big box starts to close.
    m->clickBlocker = owner()->appendNewChild("");
    m->clickBlocker->addComponent<CO2DNode>();
    m->clickBlocker->addComponent<CO2DAnim>()->setResourceName(kClickBlockerPicture);
    m->clickBlocker->addComponent<COMouse>();
    setVisible(m->clickBlocker, false);
}

float COMinigamesBox::caveX() const {
    if (auto* node = m->cave ? m->cave->getComponent<CO2DNode>() : nullptr) {
        return node->getPos().x;
    }
    return float(PLWindow::instance()->getGameWidth());
}

KZEntity* COMinigamesBox::spawnBox() {
    KZEntity* box = m->beltLayer->addNewChild(1, "minigameBoxBelt");
    // The shapes are numbered from 1 while the random index starts at 0. The same number picks the
    // picture, so shape 3 shows "minigameBox_03".
    const int shape = randomIndex(static_cast<int>(m->shapeCells.size())) + 1;
    auto* anim = box->getComponent<CO2DAnim>();
    auto* mouse = box->getComponent<COMouse>();
    auto* node = box->getComponent<CO2DNode>();
    if ((!anim || !mouse || !node) && !m->boxTypeReported) {
        m->boxTypeReported = true;
        KZLOG_ERROR("%s: \"minigameBoxBelt\" lacks a node, a picture or a mouse", kWho);
    }
    if (anim) {
        anim->setResourceName(formatString("minigameBox_%02d", shape));
    }
    if (mouse) {
        mouse->eventLeftMouseClick.connect(this, &COMinigamesBox::pickUp);
    }
    // The shape is kept by id apart from the entity. Without this record the box could be lifted
    // but not placed.
    m->boxShapes[box->id()] = shape;
    box->eventRemovedFromParent.connect(this, &COMinigamesBox::forgetBox);
    box->eventZOrderChanged.connect(this, &COMinigamesBox::keepBox);
    const int turns = randomIndex(4);
    if (node) {
        for (int t = 0; t < turns; ++t) {
            // The starting turn is kept in the node's rotation alone. tryPlace reads it back from
            // there, so the picture and the cells it takes cannot drift apart.
            node->setRotation(node->getRotation() + kTurn);
        }
        // One box width left of zero, so that the box slides in instead of popping up.
        node->setPos(-node->getWidth(), kBeltY);
    }
    m->beltBoxes.push_back(box);
    return box;
}

// Queues the id instead of erasing the records at once, since leaving the parent may be just one
// step of a z-order change.
void COMinigamesBox::forgetBox(KZEntity* box, KZEntity*) {
    m->forgetQueue.push_back(box->id());
}

// A box whose z order changed is still in play. If its id stayed queued, the next update would
// erase its shape and no cell would accept it.
void COMinigamesBox::keepBox(KZEntity* box) {
    eraseValue(m->forgetQueue, box->id());
}

// ---- frames

void COMinigamesBox::update(KZEntity*, float dt) {
    if (!m->setUpDone) {
        // Comes before the overlay test so that the board and console exist even while the intro
        // pad covers them.
        buildBoard();
    }
    // Everything below stands still under a pad or a pause, the cleanup of records included.
    if (getOverlay()) {
        return;
    }
    for (int id : m->forgetQueue) {
        m->boxShapes.erase(id);
        m->placements.erase(id);
    }
    m->forgetQueue.clear();

    const float step = dt * m->beltSpeed;
    m->spawnTimer += step;
    if (m->spawnTimer > kSpawnEvery) {
        // Keeps the remainder instead of setting zero, so the spacing stays even: 3.6 leaves 0.1
        // towards the next box.
        m->spawnTimer -= kSpawnEvery;
        spawnBox();
    }
    const float cave = caveX();
    for (std::size_t i = 0; i < m->beltBoxes.size();) {
        KZEntity* box = m->beltBoxes[i];
        auto* node = box->getComponent<CO2DNode>();
        if (node) {
            node->setPosX(node->getPos().x + kBeltPixelsPerSecond * step);
        }
        // The extra distance lets a box go well past the cave's x before it vanishes. The held box
        // is spared because it follows the mouse and its x says nothing about the belt.
        if (node && node->getPos().x > cave + kPastCave && box != m->heldBox) {
            removeBox(box, true, false);
            // The removal moved the next box to index i, so going on without the increment keeps
            // it from being skipped.
            continue;
        }
        ++i;
    }
    if (m->fastStart && !m->beltBoxes.empty()) {
        auto* first = m->beltBoxes.front()->getComponent<CO2DNode>();
        if ((first && first->getPos().x > kStartRunX) || m->beltBoxes.size() >= kStartRunBoxes) {
            m->fastStart = false;
            m->beltSpeed = 1.0f;
        }
    }
    if (auto* node = m->heldBox ? m->heldBox->getComponent<CO2DNode>() : nullptr) {
        KZCOInputSystem* input = KZCOInputSystem::instance();
        // Done after the belt's movement, which also shifts a held box that is still in beltBoxes;
        // the mouse position has the last word.
        node->setScreenPos(input->getMouseX(), input->getMouseY());
    }
}

// ---- taking, turning, placing

void COMinigamesBox::pickUp(KZEntity* box) {
    // Just one box can be held, and a box already taken out of the tree is refused. Callers such
    // as onRightMouseUp rely on this and call without checking.
    if (m->heldBox || !box || !box->getParent()) {
        return;
    }
    m->heldBox = box;
    // The held box lies under the cursor, so its own mouse handling must be off for clicks to
    // reach the cells and the bin below it.
    setMouse(box, false);
    m->heldZOrder = box->zOrder();
    box->changeZOrder(kHeldZ, false);
    releaseFromBigBox(box);
}

// Frees the cells the box covers when it is lifted out of a big box. A box that was never placed
// has no record, and one already lifted is in no placed list, so both leave the grids alone. The
// old record stays until the next placing overwrites it.
void COMinigamesBox::releaseFromBigBox(KZEntity* box) {
    const BoxPlacement* placement = placementOf(box);
    if (!placement) {
        return;
    }
    for (KZEntity* bigBox : m->bigBoxes) {
        std::vector<KZEntity*>& placed = m->placedBoxes[bigBox->id()];
        auto found = std::find(placed.begin(), placed.end(), box);
        if (found == placed.end()) {
            continue;
        }
        placed.erase(found);
        for (int n : placement->cells) {
            setVisible(cellOf(bigBox, n), false);
        }
        return;
    }
}

void COMinigamesBox::onRightMouseUp(KZEntity* entity, int x, int y) {
    // Under the intro pad, a guide or a result pad the board is not in play.
    if (getOverlay()) {
        return;
    }
    for (KZEntity* box : m->beltBoxes) {
        auto* node = box->getComponent<CO2DNode>();
        auto* mouse = box->getComponent<COMouse>();
        if (!node || !mouse) {
            continue;
        }
        const KZ2DVec local = node->screenToLocal(KZ2DVec(float(x), float(y)));
        // The hit test works in the box's own coordinates, so the screen point is converted first
        // and a turned box is hit where it is drawn.
        if (mouse->hitTest(local.x, local.y)) {
            pickUp(box);
            break;
        }
    }
    for (KZEntity* bigBox : m->bigBoxes) {
        const std::vector<KZEntity*> placed = getPlacedBoxes(bigBox);
        if (entity && std::find(placed.begin(), placed.end(), entity) != placed.end()) {
            pickUp(entity);
        }
    }
    if (auto* node = m->heldBox ? m->heldBox->getComponent<CO2DNode>() : nullptr) {
        // Runs for a box lifted just above as well as for one already held, so a right click on a
        // belt box both takes and turns it.
        node->setRotation(node->getRotation() + kTurn);
    }
}

void COMinigamesBox::onCellClick(KZEntity* cell) {
    if (!m->heldBox) {
        return;
    }
    // Copied first because tryPlace clears heldBox on success, and the z order has to be given
    // back afterwards.
    KZEntity* box = m->heldBox;
    if (tryPlace(cell, cellNumber(cell))) {
        box->changeZOrder(m->heldZOrder, false);
    }
}

// Tries to lay the held box with its pivot on cell n. Each refusal returns before anything
// changes, so the box stays in hand and the grid as it was.
bool COMinigamesBox::tryPlace(KZEntity* cell, int n) {
    if (!m->heldBox || n < 1 || n > kCells) {
        return false;
    }
    KZEntity* bigBox = cell && cell->getParent() ? cell->getParent()->getParent() : nullptr;
    if (!bigBox || isClosing(bigBox)) {
        return false;
    }
    auto* heldNode = m->heldBox->getComponent<CO2DNode>();
    const float rotation = heldNode ? heldNode->getRotation() : 0.0f;
    // The small addition keeps a rotation such as 89.9999 from being cut to 89 and counted as no
    // turn. The number of turns may pass 3, since rotateCells comes round after four.
    const int turns = truncateToInt(rotation + 0.01f) / 90;
    const std::vector<int>& shape = shapeCells(shapeOf(m->heldBox));
    if (shape.empty()) {
        return false;
    }
    const std::vector<int> cells = anchorCells(rotateCells(shape, turns), n);
    // Checks the whole shape before any cell is marked, so a box that does not fit cannot leave
    // cells half taken.
    for (int c : cells) {
        KZEntity* target = c >= 1 && c <= kCells ? cellOf(bigBox, c) : nullptr;
        if (!target || isShown(target)) {
            return false;
        }
    }
    for (int c : cells) {
        setVisible(cellOf(bigBox, c), true);
    }
    KZEntity* box = m->heldBox;
    // Takes the box off the belt list without removing it from the tree. With discard false the
    // pointer is not cleared, so the next line has to do it.
    removeBox(m->heldBox, false, false);
    m->heldBox = nullptr;
    auto* anchorNode = cell->getComponent<CO2DNode>();
    if (heldNode && anchorNode) {
        const KZ2DVec at = anchorNode->parentToScreen(anchorNode->getPos());
        // The box stays a child of the belt layer, so the cell's place is passed through screen
        // coordinates. For the same reason emptyBigBox has to remove each placed box itself.
        heldNode->setScreenPos(at.x, at.y);
    }
    m->placedBoxes[bigBox->id()].push_back(box);
    m->placements[box->id()] = BoxPlacement{cells, n};
    setMouse(box, true);
    if (MRK3Save::isTimedMode()) {
        if (auto* graphic = requireComponent<COGraphicTimer>(timerOf(bigBox), "timer", kWho)) {
            graphic->start();
        }
    }
    bool full = true;
    for (int c = 1; c <= kCells; ++c) {
        full = full && isShown(cellOf(bigBox, c));
    }
    if (full) {
        closeBigBox(bigBox, true);
    }
    return true;
}

// ---- closing a big box

KZEntity* COMinigamesBox::addMark(const char* type, KZEntity* bigBox, bool offsetByType) {
    KZEntity* mark = m->overlayLayer->appendNewChild(type);
    auto* node = requireComponent<CO2DNode>(mark, type, kWho);
    auto* boxNode = bigBox->getComponent<CO2DNode>();
    if (node && boxNode) {
        const KZ2DVec own = offsetByType ? node->getPos() : KZ2DVec();
        node->setPos(own.x + boxNode->getPos().x, own.y + boxNode->getPos().y);
    }
    return mark;
}

void COMinigamesBox::removeMark(KZEntity* mark) {
    if (mark) {
        mark->removeFromParent();
    }
}

// Ends a big box's round, either full, which counts a goal, or out of time, which shows the false
// mark and counts nothing. The cells and boxes are cleared later, when the fade ends.
void COMinigamesBox::closeBigBox(KZEntity* bigBox, bool full) {
    for (KZEntity* box : getPlacedBoxes(bigBox)) {
        // A box in a closing grid must not be lifted by a click, as emptyBigBox is going to remove
        // it.
        setMouse(box, false);
    }
    // Tested before addProgress below, so a remainder of 1 means this box reaches the goal. With a
    // goal of 4, that is when progress is 3. The blocker then stops further play during the fade.
    if (full && getGoal() - getProgress() == 1) {
        setVisible(m->clickBlocker, true);
        m->announcement = owner()->appendNewChild("minigameBoxAnnounce");
    }
    KZEntity* timer = timerOf(bigBox);
    if (full) {
        if (auto* clock = timer ? timer->getComponent<COTimer>() : nullptr) {
            clock->stop();
        }
        setVisible(timer, false);
    }
    KZEntity* lid = addMark("minigameBoxLid", bigBox, false);
    if (auto* animate = requireComponent<COAnimate>(lid, "minigameBoxLid", kWho)) {
        animate->eventFinished.connect(this, &COMinigamesBox::removeMark);
        // Mirrors the big box's own fade below: the lid comes in from 0.5 to 1.5 seconds while the
        // box goes out, and at 2.801 they swap back at once. Change the two key lists together.
        animate->play(fade({{0.0f, 0.0f}, {0.5f, 0.0f}, {1.5f, 1.0f}, {2.8f, 1.0f}, {2.801f, 0.0f}}));
    }
    KZEntity* check = addMark("minigameBoxCheck", bigBox, true);
    if (!full) {
        showPicture(check, "pic_miniGamesMarkFalse");
    }
    if (auto* animate = requireComponent<COAnimate>(check, "minigameBoxCheck", kWho)) {
        animate->eventFinished.connect(this, &COMinigamesBox::removeMark);
        animate->play(fade({{0.0f, 0.0f}, {0.49f, 1.0f}, {0.5f, 1.0f}, {2.5f, 1.0f}, {3.0f, 0.0f}}));
    }
    if (auto* animate = requireComponent<COAnimate>(bigBox, "minigameBoxBigBox", kWho)) {
        // The two big boxes are used again and again, so an older listener is cut first; otherwise
        // one fade would run onBigBoxClosed several times.
        cutConnection(m->closeConnections[bigBox->id()]);
        m->closeConnections[bigBox->id()] =
            animate->eventFinished.connect(this, &COMinigamesBox::onBigBoxClosed);
        animate->play(fade({{0.0f, 1.0f}, {0.5f, 1.0f}, {1.5f, 0.0f}, {2.8f, 0.0f}, {2.801f, 1.0f}}));
    } else {
        // Nothing would ever end the closing: the box is emptied at once.
        emptyBigBox(bigBox);
    }
    if (full) {
        addProgress(1);
    }
}

void COMinigamesBox::onBigBoxTimeUp(KZEntity* timer) {
    KZEntity* bigBox = timer ? timer->getParent() : nullptr;
    // The timer must hang directly under one of the two big boxes; anything else is ignored.
    if (!bigBox || std::find(m->bigBoxes.begin(), m->bigBoxes.end(), bigBox) == m->bigBoxes.end()) {
        return;
    }
    closeBigBox(bigBox, false);
}

void COMinigamesBox::onBigBoxClosed(KZEntity* bigBox) {
    emptyBigBox(bigBox);
    auto found = m->closeConnections.find(bigBox->id());
    if (found != m->closeConnections.end()) {
        cutConnection(found->second);
        m->closeConnections.erase(found);
    }
}

// Makes a big box ready for the next round: frees the cells, removes the placed boxes and stops
// the timer. Used at the end of a closing fade, when there is no fade to play, and by restart.
void COMinigamesBox::emptyBigBox(KZEntity* bigBox) {
    for (int n = 1; n <= kCells; ++n) {
        setVisible(cellOf(bigBox, n), false);
    }
    auto placed = m->placedBoxes.find(bigBox->id());
    if (placed != m->placedBoxes.end()) {
        // The list is moved out and its entry erased before the boxes go, because each removal
        // runs listeners while the loop is still walking it.
        const std::vector<KZEntity*> boxes = std::move(placed->second);
        m->placedBoxes.erase(placed);
        for (KZEntity* box : boxes) {
            box->removeFromParent();
        }
    }
    KZEntity* timer = timerOf(bigBox);
    if (auto* clock = timer ? timer->getComponent<COTimer>() : nullptr) {
        clock->stop();
    }
    setVisible(timer, false);
    // A stopped timer must not be started again by the end of a pause.
    eraseValue(m->pausedTimers, timer);
}

// ---- leaving the belt

void COMinigamesBox::removeBox(KZEntity*& box, bool discard, bool toBin) {
    if (!box) {
        return;
    }
    eraseValue(m->beltBoxes, box);
    // A nearly empty belt is refilled at the fast speed. With two boxes left and the first at x
    // 300 the run starts again; at x 600 the belt keeps its pace.
    if (m->beltBoxes.size() <= kRearmBoxes) {
        auto* first = m->beltBoxes.empty() ? nullptr : m->beltBoxes.front()->getComponent<CO2DNode>();
        if (m->beltBoxes.empty() || (first && first->getPos().x < kStartRunX)) {
            m->fastStart = true;
            m->beltSpeed = kStartSpeed;
        }
    }
    if (!discard) {
        return;
    }
    auto* binNode = m->bin ? m->bin->getComponent<CO2DNode>() : nullptr;
    if (toBin && binNode) {
        const KZ2DVec at = binNode->getGlobalPos();
        const float cx = at.x + binNode->getWidth() / 2;
        const float cy = at.y + binNode->getHeight() / 2;
        KZCOInputSystem* input = KZCOInputSystem::instance();
        // The box fades out while flying from the mouse to the middle of the bin. It has left
        // beltBoxes already, so the belt does not pull it along.
        KZAnimationPtr flight = fade({{0.0f, 1.0f}, {kFlight, 0.0f}});
        const int nodeClass = CO2DNode::classId();
        KZAnimation::addKey(nodeClass, "pos.x", flight.get(), 0.0f, float(input->getMouseX()), 0);
        KZAnimation::addKey(nodeClass, "pos.x", flight.get(), kFlight, cx, 0);
        KZAnimation::addKey(nodeClass, "pos.y", flight.get(), 0.0f, float(input->getMouseY()), 0);
        KZAnimation::addKey(nodeClass, "pos.y", flight.get(), kFlight, cy, 0);
        // A box on its way to the bin must not be picked up again.
        box->removeComponent(COMouse::classId());
        auto* animate = box->getComponent<COAnimate>();
        if (!animate) {
            animate = box->addComponent<COAnimate>();
        }
        animate->eventFinished.connect(this, &COMinigamesBox::onFlightEnd);
        animate->play(flight);
    } else {
        box->removeFromParent();
    }
    box = nullptr;
}

void COMinigamesBox::onFlightEnd(KZEntity* box) {
    if (box) {
        box->removeFromParent();
    }
}

// ---- speed button and bin

void COMinigamesBox::onSpeedDown(KZEntity*, int, int) {
    // A press whose release was never heard must not leave a second listener behind.
    cutConnection(m->speedReleaseConnection);
    m->beltSpeed = kFastSpeed;
    // The release is heard from the input system, not the button, so it counts even when the mouse
    // has moved off the button.
    m->speedReleaseConnection =
        KZCOInputSystem::instance()->eventLeftMouseUp.connect(this, &COMinigamesBox::onSpeedUp);
}

void COMinigamesBox::onSpeedUp(KZEntity*, int, int) {
    // During the fast run the speed is left alone; update sets it to 1 when the run ends.
    if (!m->fastStart) {
        m->beltSpeed = 1.0f;
    }
    cutConnection(m->speedReleaseConnection);
}

void COMinigamesBox::onBinIn(KZEntity*) {
    showPicture(m->bin, "minigameBoxBinOver");
}

void COMinigamesBox::onBinOut(KZEntity*) {
    showPicture(m->bin, kBin);
}

void COMinigamesBox::onBinDown(KZEntity*, int, int) {
    showPicture(m->bin, "minigameBoxBinDown");
    cutConnection(m->binReleaseConnection);
    m->binReleaseConnection =
        KZCOInputSystem::instance()->eventLeftMouseUp.connect(this, &COMinigamesBox::onBinUp);
}

void COMinigamesBox::onBinUp(KZEntity*, int, int) {
    showPicture(m->bin, kBin);
    cutConnection(m->binReleaseConnection);
}

void COMinigamesBox::onBinClick(KZEntity*) {
    if (m->heldBox) {
        // Passing heldBox itself lets removeBox clear it, so the next update no longer moves the
        // flying box to the mouse.
        removeBox(m->heldBox, true, true);
    }
}

// ---- pause and another attempt

void COMinigamesBox::pause() {
    COMinigames::pause();
    if (auto* animate = m->belt ? m->belt->getComponent<COAnimate>() : nullptr) {
        animate->setPaused(true);
    }
    for (KZEntity* bigBox : m->bigBoxes) {
        KZEntity* timer = timerOf(bigBox);
        auto* clock = timer ? timer->getComponent<COTimer>() : nullptr;
        // Idle timers are skipped, and so is one within a millisecond of its end, so resume has
        // just the interrupted ones to start.
        if (clock && clock->state == TIMER_RUNNING && clock->interval - clock->elapsed > 0.001f) {
            clock->pause();
            m->pausedTimers.push_back(timer);
        }
    }
}

void COMinigamesBox::resume() {
    // The host goes first because pauses are counted: if the overlay is still up afterwards,
    // another pause is held and the belt and timers must wait.
    COMinigames::resume();
    if (getOverlay()) {
        return;
    }
    if (auto* animate = m->belt ? m->belt->getComponent<COAnimate>() : nullptr) {
        animate->setPaused(false);
    }
    for (KZEntity* timer : m->pausedTimers) {
        if (auto* clock = timer->getComponent<COTimer>()) {
            clock->start();
        }
    }
    m->pausedTimers.clear();
}

void COMinigamesBox::restart() {
    if (m->announcement) {
        m->announcement->removeFromParent();
        m->announcement = nullptr;
        setVisible(m->clickBlocker, false);
    }
    if (m->heldBox) {
        bool placed = false;
        for (const auto& entry : m->placedBoxes) {
            placed = placed ||
                     std::find(entry.second.begin(), entry.second.end(), m->heldBox) !=
                         entry.second.end();
        }
        const bool onBelt =
            std::find(m->beltBoxes.begin(), m->beltBoxes.end(), m->heldBox) != m->beltBoxes.end();
        // A held box that was lifted out of a big box is in no list, so the loops below would miss
        // it and leave it on screen.
        if (!placed && !onBelt) {
            m->heldBox->removeFromParent();
        }
    }
    m->heldBox = nullptr;
    for (KZEntity* box : m->beltBoxes) {
        box->removeFromParent();
    }
    m->beltBoxes.clear();
    for (KZEntity* bigBox : m->bigBoxes) {
        if (isClosing(bigBox)) {
            // Running the fade to its end fires its finished event, so onBigBoxClosed empties the
            // box and cuts its listener as after a normal closing.
            bigBox->update(kFinishStep);
        } else {
            emptyBigBox(bigBox);
        }
    }
    if (m->bigBoxLayer) {
        // Clears whatever else is in the layer. It goes backwards because removing a child shifts
        // the indices after it.
        for (int i = m->bigBoxLayer->getNumChildren() - 1; i >= 0; --i) {
            KZEntity* child = m->bigBoxLayer->getChildAt(i);
            if (std::find(m->bigBoxes.begin(), m->bigBoxes.end(), child) == m->bigBoxes.end()) {
                m->bigBoxLayer->removeChildAt(i);
            }
        }
    }
    // No box is spawned here; the timer in update brings the first one, at speed 12 after at most
    // 3.5 / 12, or about 0.3 seconds.
    m->fastStart = true;
    m->beltSpeed = kRestartSpeed;
}
