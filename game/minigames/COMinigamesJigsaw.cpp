/*
 * Deals a jigsaw board from a random window of a department's picture and plays it with mouse
 * events. loadBoard places the picture in the board area, draws the cuts, lays the marks over the
 * holes and builds a tray piece for each cut, then shuffles the tray. A clicked piece is held and
 * follows the pointer in update, the right button turns it, and a click on a mark accepts it only
 * if markPiece links the two. The board area has to arrive under the key "pad" before setStage
 * deals. Another attempt goes through restart, which empties the shared lists before it calls
 * loadBoard again.
 */
#include "minigames/COMinigamesJigsaw.h"

#include "base/EntityHelpers.h"
#include "base/MRK3Save.h"
#include "core/KZLog.h"
#include "core/KZMath.h"
#include "entity/KZEntitySystem.h"
#include "minigames/DepartmentPicture.h"
#include "minigames/MinigameSteps.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COAnimate.h"
#include "scene/COMouse.h"
#include "scene/KZAnimation.h"
#include "scene/KZCOInputSystem.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

constexpr const char* kMark = "minigameJigsawMark";
constexpr const char* kJigsawSlot = "minigameJigsawSlot";
constexpr const char* kGlow = "minigameJigsawGlow";
constexpr int kHoles = 8;
// The first kHoles cuts become holes with their pieces and the remaining eight are decoys, so this
// must stay above kHoles. The tray has two rows of eight to match.
constexpr int kPieces = 16;
// The window's right edge stays within kLeftMargin + kSpreadX: a window 600 wide starts at x 128
// to 552 and so ends at 1152 at most.
constexpr int kSpreadX = 1024;
constexpr float kLeftMargin = 128.0f;
constexpr int kSpreadY = 500;
// A squared distance, compared without a root: decoy corners keep at least 50 from every earlier
// cut.
constexpr float kDecoyDistance2 = 2500.0f;
constexpr float kTrayX = 300.0f;
// The tray's rows end 10 above the console bar (y 640), which every window size shows at the
// same height of the layout: the tray's frame round them stands above the bar too.
constexpr float kTrayY = 530.0f;
constexpr float kTrayPitch = 100.0f;
// Side of the square a piece shows, used both as the art's size and to decide which scenery
// reaches into the cut.
constexpr float kCut = 90.0f;
constexpr int kPictureZ = 100;
using minigames::kHeldZ;

constexpr int kJigsawShuffles = 100;
// A board area too small for its holes would redraw forever.
constexpr int kMaxRefusals = 1000;

// Half of the generator's outputs turn negative here, so callers take the absolute value of the
// remainder.
std::int32_t nextRandom() {
    return static_cast<std::int32_t>(gRandomGenerator.next());
}
// A random number 0 to m.
int randomUpTo(int m) {
    // The remainder comes before abs, because abs of the smallest int would overflow. m must not
    // be negative: -1 would divide by zero. For m = 0 the result is 0.
    return std::abs(nextRandom() % (m + 1));
}

using entityhelp::firstChild;
using minigames::setMouse;
using minigames::setVisible;

void setClip(KZEntity* entity) {
    if (auto* renderable = entity ? entity->getComponent<CO2DRenderable>() : nullptr) {
        renderable->setClipContents(true);
    }
}

void turn(KZEntity* art) {
    if (auto* node = art ? art->getComponent<CO2DNode>() : nullptr) {
        node->setRotation(node->getRotation() + 90.0f);
    }
}

// Gives an empty string for a null entity or one without a CO2DAnim, so callers can compare names
// without a check.
std::string pictureOf(KZEntity* entity) {
    auto* anim = entity ? entity->getComponent<CO2DAnim>() : nullptr;
    return anim ? anim->getResourceName() : std::string();
}

// A range 0 to `range` that the area leaves for a window or a cut; below 0 it counts as 0.
int checkedRange(int range, const char* what) {
    // Keeps negative ranges away from randomUpTo, where -1 would mean a remainder by zero. With 0
    // the draw is fixed at the near edge and the board is still dealt.
    if (range < 0) {
        KZLOG_ERROR("%s: the board area leaves no room for the %s; no spread",
                    COMinigamesJigsaw::kWho, what);
        return 0;
    }
    return range;
}

} // namespace

struct COMinigamesJigsawPrivate {
    std::vector<std::string> departments;
    std::string openerDepartment;
    bool setUpDone = false;
    // Not owned here, and null until the keyed child "pad" arrives with a child of its own;
    // loadBoard deals nothing without it.
    KZEntity* boardArea = nullptr;
    // Held so that another attempt removes this picture and nothing else the area holds.
    KZEntityPtr picture;
    // Top left corner of the window in the department's space. The picture sits at minus this
    // point, so cuts and marks can use department coordinates unchanged.
    float cropX = 0;
    float cropY = 0;
    std::vector<KZEntity*> marks;
    // Pieces not yet placed. A placed piece leaves the list, which keeps resume from showing it
    // again.
    std::vector<KZEntity*> pieces;
    // Holds the eight true pairs only. Decoys are not in it, so no mark accepts them.
    std::map<KZEntity*, KZEntity*> markPiece;
    std::vector<std::pair<float, float>> cuts;
    // The held piece's z order and tray position, taken at pick-up and put back by
    // returnHeldPiece; they mean nothing while heldPiece is null.
    int heldZOrder = 0;
    std::string lastDepartment;
    // The first board's department, drawn as the pictures decoded ahead of the opening.
    std::string drawnAhead;
    KZEntity* heldPiece = nullptr;
    KZEntity* hoveredPiece = nullptr;
    KZ2DVec heldHome;
    // Guards the connection to the shared input system, which must be made once even if the owner
    // changes parents.
    bool rightConnected = false;
};

std::vector<std::string> COMinigamesJigsaw::boardTypes() {
    return {kMark, kJigsawSlot, kGlow};
}

void COMinigamesJigsaw::registerClass() {
    declareComponentClass<COMinigamesJigsaw, COMinigames>("COMinigamesJigsaw");
}

COMinigamesJigsaw::COMinigamesJigsaw(KZEntity* owner)
    : COMinigames(owner), m(new COMinigamesJigsawPrivate()) {
    owner->eventKeyPathSet.connect(this, &COMinigamesJigsaw::onKeyedChildAdded);
    owner->eventUpdate.connect(this, &COMinigamesJigsaw::update);
    // The global right button is taken only once the minigame is in the tree.
    owner->parentNotifier.connect(this, &COMinigamesJigsaw::onParentSet);
}

COMinigamesJigsaw::~COMinigamesJigsaw() = default;

KZEntity* COMinigamesJigsaw::getBoardArea() const {
    return m->boardArea;
}
KZEntity* COMinigamesJigsaw::getPicture() const {
    return m->picture.get();
}
const std::vector<KZEntity*>& COMinigamesJigsaw::getMarks() const {
    return m->marks;
}
const std::vector<KZEntity*>& COMinigamesJigsaw::getPieces() const {
    return m->pieces;
}
const std::map<KZEntity*, KZEntity*>& COMinigamesJigsaw::getMarkPiece() const {
    return m->markPiece;
}
KZEntity* COMinigamesJigsaw::getHeldPiece() const {
    return m->heldPiece;
}
KZEntity* COMinigamesJigsaw::getHoveredPiece() const {
    return m->hoveredPiece;
}
const std::string& COMinigamesJigsaw::getLastDepartment() const {
    return m->lastDepartment;
}
float COMinigamesJigsaw::getCropX() const {
    return m->cropX;
}
float COMinigamesJigsaw::getCropY() const {
    return m->cropY;
}
const std::vector<std::pair<float, float>>& COMinigamesJigsaw::getCuts() const {
    return m->cuts;
}
// Follows the nesting loadBoard builds: piece, window, art. The scenery copies hang below the art.
// The result can be null, which turn and onMarkClick check.
KZEntity* COMinigamesJigsaw::artOf(KZEntity* piece) {
    return firstChild(firstChild(piece));
}

void COMinigamesJigsaw::onParentSet(KZEntity*, KZEntity* parent) {
    // A null parent means the owner left the tree and connects nothing. A second connection could
    // turn a piece twice for one click.
    if (parent && !m->rightConnected) {
        m->rightConnected = true;
        KZCOInputSystem::instance()->eventRightMouseUp.connect(this,
                                                               &COMinigamesJigsaw::onRightMouseUp);
    }
}

// Children under other keys are ignored. The board lives in the pad's first child, which is
// clipped because the picture placed in it later is larger than the window.
void COMinigamesJigsaw::onKeyedChildAdded(KZEntity*, KZEntity* child, const std::string& keyPath) {
    if (keyPath != "pad") {
        return;
    }
    m->boardArea = firstChild(child);
    if (!m->boardArea) {
        KZLOG_ERROR("Trying to get child out of bounds!");
        return;
    }
    setClip(m->boardArea);
}

void COMinigamesJigsaw::setStage(std::string stageName) {
    COMinigames::setStage(stageName);
    KZLOG_DEBUG("jigsaw");
    m->openerDepartment = stageName;
    m->departments = MRK3Save::getOpenDepartments();
    // Needs the department list filled just before. The result must be in place before loadBoard,
    // which hands it to takeDepartment.
    m->drawnAhead = takeDepartmentDrawnAhead(owner()->entityTypeName(), m->departments);
    loadBoard();
    KZLOG_DEBUG("after jigsaw");
    buildConsole();
    // onMarkClick adds one step of progress for each accepted piece, so the goal equals the number
    // of holes.
    setGoal(kHoles);
}

void COMinigamesJigsaw::update(KZEntity*, float) {
    if (!m->setUpDone) {
        // Set whether or not the owner has a COMouse, so the lookup and the connection happen on
        // the first update only. A left click that reaches the owner puts the held piece back.
        m->setUpDone = true;
        if (auto* mouse = owner()->getComponent<COMouse>()) {
            mouse->eventLeftMouseClick.connect(this, &COMinigamesJigsaw::returnHeldPiece);
        }
    }
    // Also while paused: the held piece stays under the pointer.
    if (m->heldPiece) {
        if (auto* node = m->heldPiece->getComponent<CO2DNode>()) {
            KZCOInputSystem* input = KZCOInputSystem::instance();
            node->setScreenPos(float(input->getMouseX()), float(input->getMouseY()));
        }
    }
}

// Appends to pieces, marks and markPiece without clearing them, so they must be empty on entry;
// restart sees to that. Only cuts is cleared here. The early returns leave a board without pieces.
void COMinigamesJigsaw::loadBoard() {
    auto* areaNode = m->boardArea ? m->boardArea->getComponent<CO2DNode>() : nullptr;
    if (!areaNode) {
        KZLOG_ERROR("%s: the minigame has no board area under \"pad\"; no board", kWho);
        return;
    }
    const std::string department =
        takeDepartment(m->drawnAhead, m->departments, m->lastDepartment, m->openerDepartment);
    KZLOG_DEBUG("pre load jigsaw");

    const float w = areaNode->getWidth();
    const float h = areaNode->getHeight();
    // For an area 600 wide the draw is 0 to 424, which gives 128 to 552. Margin and draw are whole
    // numbers, so cropX has no fraction.
    m->cropX = kLeftMargin + randomUpTo(checkedRange(kSpreadX - truncateToInt(w), "window"));
    m->cropY = float(randomUpTo(checkedRange(kSpreadY - truncateToInt(h), "window")));
    // Drops a fraction of the area's size, 600.5 becoming 600, so that the clipped area agrees
    // with the whole-number window below.
    if (areaNode->getWidth() != float(truncateToInt(w))) {
        areaNode->setWidth(float(truncateToInt(w)));
    }
    if (areaNode->getHeight() != float(truncateToInt(h))) {
        areaNode->setHeight(float(truncateToInt(h)));
    }
    const NodeRect window{truncateToInt(m->cropX), truncateToInt(m->cropY),
                          truncateToInt(m->cropX + w), truncateToInt(m->cropY + h)};
    DepartmentPicture scene;
    // Built before any entity is added, so a failure here leaves nothing in the tree to undo.
    if (!buildDepartmentPicture(department, window, scene)) {
        return;
    }

    KZEntity* picture = m->boardArea->addNewChild(kPictureZ, "");
    m->picture = picture->selfRef();
    // Moves the department's point (cropX, cropY) onto the board area's top left corner.
    // Everything added below the picture is therefore placed in department coordinates.
    picture->addComponent<CO2DNode>()->setPos(-m->cropX, -m->cropY);
    picture->addComponent<CO2DAnim>()->setResourceName(scene.background);
    for (const KZEntityPtr& object : scene.scenery) {
        picture->appendChild(object);
    }
    scene.scenery.clear();
    KZLOG_DEBUG("after load stage");

    // A mark made only to be measured: its size limits the draws and its picture name tells marks
    // from scenery further down. It is not added to the tree.
    KZEntityPtr probe = KZEntitySystem::instance()->createEntity(kMark);
    auto* probeNode = probe->getComponent<CO2DNode>();
    if (!probeNode) {
        KZLOG_ERROR("%s: %s has no node; no holes", kWho, kMark);
        return;
    }
    const float mw = probeNode->getWidth();
    const float mh = probeNode->getHeight();
    const std::string markPicture = pictureOf(probe.get());
    // Leaves room for a whole mark inside the window: with w 600 and a mark 90 wide, x runs from 0
    // to 510.
    const int rx = checkedRange(truncateToInt(w - mw), "holes");
    const int ry = checkedRange(truncateToInt(h - mh), "holes");

    m->cuts.clear();
    for (int i = 0; i < kPieces; ++i) {
        float cx = 0;
        float cy = 0;
        // Draws again until a place is accepted or kMaxRefusals draws are spent; in the second
        // case the last draw is kept, so there is a cut for every i.
        for (int refusals = 0;; ++refusals) {
            // y is drawn before x. Swapping the two lines would give another board from the same
            // state of the generator.
            const int y = randomUpTo(ry);
            const int x = randomUpTo(rx);
            cx = x + m->cropX;
            cy = y + m->cropY;
            bool refused = false;
            // Holes must not overlap the marks already placed, since each has to be clickable by
            // itself. Decoys have no mark and only need to differ enough from the cuts before
            // them.
            if (i < kHoles) {
                const NodeRect candidate{truncateToInt(cx), truncateToInt(cy),
                                         truncateToInt(cx + mw), truncateToInt(cy + mh)};
                for (KZEntity* mark : m->marks) {
                    refused = refused || rectsOverlap(candidate, getNodeRect(mark));
                }
            } else {
                for (const auto& cut : m->cuts) {
                    const float dx = cut.first - cx;
                    const float dy = cut.second - cy;
                    // Offsets of 30 and 39 give 900 + 1521 = 2421 and are refused; 30 and 40 give
                    // exactly 2500 and pass.
                    refused = refused || dx * dx + dy * dy < kDecoyDistance2;
                }
            }
            if (!refused) {
                break;
            }
            if (refusals + 1 >= kMaxRefusals) {
                // An overlapping hole stays solvable: a filled hole uncovers the one below.
                KZLOG_ERROR("%s: no free place for cut %d after %d draws; keeping the last", kWho,
                            i, kMaxRefusals);
                break;
            }
        }
        KZLOG_DEBUG("load jigsaw %d", i);
        KZEntity* mark = nullptr;
        if (i < kHoles) {
            // Marks go below the same parent as the scenery, so the copy loop for this and later
            // pieces meets them and has to skip them.
            mark = picture->appendNewChild(kMark);
            if (auto* node = mark->getComponent<CO2DNode>()) {
                node->setPos(cx, cy);
            }
            if (auto* mouse = mark->getComponent<COMouse>()) {
                mouse->eventLeftMouseClick.connect(this, &COMinigamesJigsaw::onMarkClick);
            }
            m->marks.push_back(mark);
        }
        // Cuts and pieces are filled in step, so entry i of both belongs together until a placed
        // piece is erased from its list.
        m->cuts.emplace_back(cx, cy);

        KZEntity* piece = owner()->addNewChild(kPictureZ, kJigsawSlot);
        if (auto* node = piece->getComponent<CO2DNode>()) {
            // Piece 10 has column 2 and row 1, which puts it at x 300 + 200 = 500 and y 530 + 100
            // = 630.
            node->setPos(kTrayX + kTrayPitch * (i % 8), kTrayY + kTrayPitch * (i / 8));
        }
        if (auto* mouse = piece->getComponent<COMouse>()) {
            mouse->eventLeftMouseClick.connect(this, &COMinigamesJigsaw::onPieceClick);
            mouse->eventMouseIn.connect(this, &COMinigamesJigsaw::onPieceIn);
            mouse->eventMouseOut.connect(this, &COMinigamesJigsaw::onPieceOut);
        }
        m->pieces.push_back(piece);
        KZEntity* window = firstChild(piece);
        auto* windowNode = window ? window->getComponent<CO2DNode>() : nullptr;
        if (!windowNode) {
            KZLOG_ERROR("%s: %s has no window with a node", kWho, kJigsawSlot);
        } else {
            // The art below is the whole department picture, so without the clip the piece would
            // show more than its cut.
            setClip(window);
            const float ww = windowNode->getWidth();
            const float wh = windowNode->getHeight();
            KZEntity* art = window->appendNewChild("");
            auto* artNode = art->addComponent<CO2DNode>();
            art->addComponent<CO2DAnim>()->setResourceName(scene.background);
            // Pins the middle of the cut to the middle of the window. With a window of 90 x 90 and
            // a cut at (400, 200), picture point (445, 245) comes to rest at (45, 45).
            artNode->setRefPos(KZ2DVec(ww / 2 + cx, wh / 2 + cy));
            artNode->setPos(ww / 2, wh / 2);
            artNode->setWidth(kCut);
            artNode->setHeight(kCut);
            artNode->setRotation(float(std::abs(nextRandom() % 5) * 90));
            const int left = truncateToInt(cx);
            const int top = truncateToInt(cy);
            const NodeRect square{0, 0, truncateToInt(kCut), truncateToInt(kCut)};
            for (int s = 0; s < picture->getNumChildren(); ++s) {
                KZEntity* scenery = picture->getChildAt(s);
                auto* sceneryNode = scenery->getComponent<CO2DNode>();
                const std::string shown = pictureOf(scenery);
                // Skips entities that have no node or picture to copy, and the marks, which would
                // otherwise show on the pieces and give holes away.
                if (!sceneryNode || !scenery->getComponent<CO2DAnim>() || shown == markPicture) {
                    continue;
                }
                KZEntity* copy = art->appendNewChild("");
                auto* copyNode = copy->addComponent<CO2DNode>();
                copyNode->setPosVec(sceneryNode->getPos());
                copyNode->setRefPosType(sceneryNode->getRefPosType());
                copy->addComponent<CO2DAnim>()->setResourceName(shown);
                // Measured on the copy once its position, reference type and picture are set,
                // since the rectangle depends on them. It is then shifted to the cut's corner:
                // scenery from 420 to 480 with left 400 becomes 20 to 80 and meets the square of 0
                // to 90.
                NodeRect rect = getNodeRect(copy);
                rect.left -= left;
                rect.right -= left;
                rect.top -= top;
                rect.bottom -= top;
                if (!rectsOverlap(rect, square)) {
                    // Removes the copy from the art, not from the picture, so the loop over the
                    // picture's children is undisturbed.
                    copy->removeFromParent();
                }
            }
        }
        // mark is null for a decoy, which therefore gets no entry.
        if (mark) {
            m->markPiece[mark] = piece;
        }
    }

    KZLOG_DEBUG("pre swap");
    // Swaps tray positions, not list entries, so the order of pieces and the links in markPiece
    // stay as dealt. Drawing the same piece twice changes nothing. The index needs all sixteen
    // pieces, which the loop above has added.
    for (int s = 0; s < kJigsawShuffles; ++s) {
        KZEntity* a = m->pieces[std::abs(nextRandom() % kPieces)];
        KZEntity* b = m->pieces[std::abs(nextRandom() % kPieces)];
        auto* nodeA = a->getComponent<CO2DNode>();
        auto* nodeB = b->getComponent<CO2DNode>();
        if (nodeA && nodeB) {
            const KZ2DVec posA = nodeA->getPos();
            nodeA->setPosVec(nodeB->getPos());
            nodeB->setPosVec(posA);
        }
    }
    KZLOG_DEBUG("end load");
}

void COMinigamesJigsaw::onPieceClick(KZEntity* piece) {
    // Only one piece is held at a time. The earlier one goes home first, because heldZOrder and
    // heldHome have room for a single piece.
    if (m->heldPiece) {
        returnHeldPiece(nullptr);
    }
    if (!piece) {
        return;
    }
    m->heldZOrder = piece->zOrder();
    piece->changeZOrder(kHeldZ, false);
    // The held piece lies under the pointer, so it must not take the mouse itself, or the click
    // meant for a mark would land on it.
    setMouse(piece, false);
    m->heldPiece = piece;
    if (auto* node = piece->getComponent<CO2DNode>()) {
        // Read before the next update moves the piece to the pointer, after which its place in the
        // tray would be lost.
        m->heldHome = node->getPos();
    }
}

void COMinigamesJigsaw::returnHeldPiece(KZEntity*) {
    KZEntity* piece = m->heldPiece;
    if (!piece) {
        return;
    }
    piece->changeZOrder(m->heldZOrder, false);
    if (auto* node = piece->getComponent<CO2DNode>()) {
        node->setPosVec(m->heldHome);
    }
    setMouse(piece, true);
    m->heldPiece = nullptr;
}

// A wrong piece, a decoy or a turned piece is simply refused: it stays in the hand and costs
// nothing.
void COMinigamesJigsaw::onMarkClick(KZEntity* mark) {
    KZEntity* piece = m->heldPiece;
    auto found = m->markPiece.find(mark);
    if (!piece || found == m->markPiece.end() || found->second != piece) {
        return;
    }
    auto* artNode = artOf(piece) ? artOf(piece)->getComponent<CO2DNode>() : nullptr;
    if (!artNode || artNode->getRotation() != 0.0f) {
        return;
    }
    // Taken off the list, hidden and let go before progress is reported, so that update no longer
    // moves it and a later click on the owner does not bring it back.
    m->pieces.erase(std::remove(m->pieces.begin(), m->pieces.end(), piece), m->pieces.end());
    setVisible(mark, false);
    setVisible(piece, false);
    m->heldPiece = nullptr;
    if (m->hoveredPiece == piece) {
        m->hoveredPiece = nullptr;
    }
    addProgress(1);

    KZEntity* glow = m->boardArea->appendNewChild(kGlow);
    auto* glowNode = glow->getComponent<CO2DNode>();
    auto* markNode = mark->getComponent<CO2DNode>();
    if (glowNode && markNode) {
        // The mark lies below the shifted picture and the glow directly below the board area, so
        // the mark's centre is handed over in screen coordinates.
        const KZ2DVec at = markNode->getGlobalPos();
        glowNode->setScreenPos(at.x + markNode->getWidth() / 2, at.y + markNode->getHeight() / 2);
    }
    if (auto* animate = glow->getComponent<COAnimate>()) {
        KZAnimationPtr flash(new KZAnimation());
        const int renderable = CO2DRenderable::classId();
        // Fades in until 0.5, holds until 0.7 and is gone at 1.2. The finish is connected before
        // play so that removeGlow cannot miss it.
        KZAnimation::addKey(renderable, "opacity", flash.get(), 0.0f, 0.0f, 0);
        KZAnimation::addKey(renderable, "opacity", flash.get(), 0.5f, 1.0f, 0);
        KZAnimation::addKey(renderable, "opacity", flash.get(), 0.7f, 1.0f, 0);
        KZAnimation::addKey(renderable, "opacity", flash.get(), 1.2f, 0.0f, 0);
        animate->eventFinished.connect(this, &COMinigamesJigsaw::removeGlow);
        animate->play(flash);
    } else {
        KZLOG_ERROR("%s: %s has no animation", kWho, kGlow);
    }
}

void COMinigamesJigsaw::removeGlow(KZEntity* glow) {
    if (glow) {
        glow->removeFromParent();
    }
}

void COMinigamesJigsaw::onRightMouseUp(KZEntity*, int, int) {
    // This event comes from the input system and not from a piece's own mouse, so the pause has to
    // be checked here. The held piece goes before the hovered one.
    if (getPauseCount() > 0) {
        return;
    }
    if (m->heldPiece) {
        turn(artOf(m->heldPiece));
    } else if (m->hoveredPiece) {
        turn(artOf(m->hoveredPiece));
    }
}

void COMinigamesJigsaw::onPieceIn(KZEntity* piece) {
    m->hoveredPiece = piece;
}

void COMinigamesJigsaw::onPieceOut(KZEntity* piece) {
    // When the pointer passes between neighbours, the new piece's entry may come before the old
    // one's exit; the comparison keeps the new one.
    if (m->hoveredPiece == piece) {
        m->hoveredPiece = nullptr;
    }
}

void COMinigamesJigsaw::pause() {
    COMinigames::pause();
    // Only the outermost pause hides the pieces. The count is read after the base call here but
    // before it in resume, so both act at a count of 1: after two pauses the first resume shows
    // nothing and the second shows the pieces.
    if (getPauseCount() == 1) {
        for (KZEntity* piece : m->pieces) {
            setVisible(piece, false);
        }
    }
}

void COMinigamesJigsaw::resume() {
    if (getPauseCount() == 1) {
        for (KZEntity* piece : m->pieces) {
            setVisible(piece, true);
        }
    }
    COMinigames::resume();
}

void COMinigamesJigsaw::restart() {
    // The pieces are children of the owner and must be removed one by one, while the marks go with
    // the picture they belong to.
    for (KZEntity* piece : m->pieces) {
        piece->removeFromParent();
    }
    m->pieces.clear();
    m->marks.clear();
    m->markPiece.clear();
    if (m->picture) {
        m->picture->removeFromParent();
        m->picture.reset();
    }
    // Both may point at pieces just removed, and update would move a stale held piece on the next
    // frame.
    m->heldPiece = nullptr;
    m->hoveredPiece = nullptr;
    loadBoard();
}
