/*
 * Places a box in its parent by position, anchor, reference point, rotation and scale, and
 * converts points between its own, its parent's and screen space. Setters only store values and
 * flag caches; the pivot, the local matrix and its inverse are rebuilt when a conversion next
 * needs them. The anchor offset depends on the parent's size, so it is added at each use and never
 * cached. Longer conversions walk up the ancestors that have a node and stop below the root
 * entity. Setters for position and size also raise events, which containers use to lay out again.
 */
#include "scene/CO2DNode.h"

#include "core/KZEnum.h"
#include "entity/KZEntitySystem.h"
#include "scene/COMouse.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

namespace {

// The single-precision value of pi/180; the product is rounded to float before sine and cosine.
constexpr float kDegreesToRadians = 0.01745329238474369f;

KZ2DVec applyTo(const PLTransform2D& t, const KZ2DVec& point) {
    KZ2DVec out;
    t.apply(point.x, point.y, out.x, out.y);
    return out;
}

PLTransform2D translation(float x, float y) {
    PLTransform2D t;
    t.tx = x;
    t.ty = y;
    return t;
}

// m := step after m.
void thenApply(PLTransform2D& m, const PLTransform2D& step) {
    // The later step goes in as the left factor, and multiply writes into its first argument,
    // hence the copy.
    PLTransform2D product = step;
    PLTransform2D::multiply(product, m);
    m = product;
}


// The walk starts at the entity itself, so an entity counts as its own ancestor here; a null
// entity gives false.
bool isSelfOrAncestor(const KZEntity* candidate, const KZEntity* entity) {
    for (; entity; entity = entity->getParent()) {
        if (entity == candidate) {
            return true;
        }
    }
    return false;
}

} // namespace

// Fractions of a box's width and height: in a 200 by 100 box, CO2D_BOTTOMCENTER gives the point
// (100, 100). CO2D_TOPLEFT and unknown values fall to the default.
KZ2DVec anchorFactors(int posType) {
    switch (posType) {
    case CO2D_TOPCENTER:
        return {0.5f, 0.0f};
    case CO2D_TOPRIGHT:
        return {1.0f, 0.0f};
    case CO2D_MIDDLERIGHT:
        return {1.0f, 0.5f};
    case CO2D_BOTTOMRIGHT:
        return {1.0f, 1.0f};
    case CO2D_BOTTOMCENTER:
        return {0.5f, 1.0f};
    case CO2D_BOTTOMLEFT:
        return {0.0f, 1.0f};
    case CO2D_MIDDLELEFT:
        return {0.0f, 0.5f};
    case CO2D_CENTER:
        return {0.5f, 0.5f};
    default:
        return {0.0f, 0.0f};
    }
}

void CO2DNode::registerClass() {
    KZEnumTypeImpl<CO2DPosType>::instance()
        ->declare("CO2DPosType")
        .addValue(CO2D_TOPLEFT, "CO2D_TOPLEFT")
        .addValue(CO2D_TOPCENTER, "CO2D_TOPCENTER")
        .addValue(CO2D_TOPRIGHT, "CO2D_TOPRIGHT")
        .addValue(CO2D_MIDDLERIGHT, "CO2D_MIDDLERIGHT")
        .addValue(CO2D_BOTTOMRIGHT, "CO2D_BOTTOMRIGHT")
        .addValue(CO2D_BOTTOMCENTER, "CO2D_BOTTOMCENTER")
        .addValue(CO2D_BOTTOMLEFT, "CO2D_BOTTOMLEFT")
        .addValue(CO2D_MIDDLELEFT, "CO2D_MIDDLELEFT")
        .addValue(CO2D_CENTER, "CO2D_CENTER");
    declareComponentClass<CO2DNode, KZComponent>("CO2DNode")
        .addProperty("pos", &CO2DNode::getPos, &CO2DNode::setPosVec)
        .addProperty("refPos", &CO2DNode::getRefPos, &CO2DNode::setRefPos)
        .addProperty("width", &CO2DNode::getWidth, &CO2DNode::setWidth)
        .addProperty("height", &CO2DNode::getHeight, &CO2DNode::setHeight)
        .addProperty("rotation", &CO2DNode::getRotation, &CO2DNode::setRotation)
        .addProperty("scaling", &CO2DNode::getScaling, &CO2DNode::setScaling)
        .addProperty("posType", &CO2DNode::getPosType, &CO2DNode::setPosType)
        .addProperty("refPosType", &CO2DNode::getRefPosType, &CO2DNode::setRefPosType)
        .addEvent("eventWidthChanged", &CO2DNode::eventWidthChanged)
        .addEvent("eventHeightChanged", &CO2DNode::eventHeightChanged)
        .addEvent("eventPosChanged", &CO2DNode::eventPosChanged)
        .addEvent("eventPosXChanged", &CO2DNode::eventPosXChanged)
        .addEvent("eventPosYChanged", &CO2DNode::eventPosYChanged);
}

CO2DNode::CO2DNode(KZEntity* owner) : KZComponent(owner) {
    COMouse::noteChange(owner);
}

// Without it the entity's subtree is placed as if at its parent's origin.
void CO2DNode::leavingOwner() {
    COMouse::noteChange(owner());
}

void CO2DNode::markTransformsDirty() {
    // The pivot has its own flag, which setters that change the size or the reference point must
    // set themselves.
    localDirty = inverseDirty = true;
    COMouse::noteChange(owner());
}

// ---- setters --------------------------------------------------------------------------------

void CO2DNode::setPos(float x, float y) {
    const float oldX = m_pos.x;
    const float oldY = m_pos.y;
    bool changed = false;
    if (x != m_pos.x) {
        m_pos.x = x;
        changed = true;
        if (notifyAxisChanged) {
            eventPosXChanged.raise(owner(), oldX);
        }
    }
    if (y != m_pos.y) {
        m_pos.y = y;
        changed = true;
        if (notifyAxisChanged) {
            eventPosYChanged.raise(owner(), oldY);
        }
    }
    if (!changed) {
        return;
    }
    markTransformsDirty();
    // One event covers a move along both axes and carries both old values: going from (1, 2) to
    // (5, 2) passes 1 and 2.
    if (notifyPosChanged) {
        eventPosChanged.raise(owner(), oldX, oldY);
    }
}

void CO2DNode::setPosX(float x) {
    if (x == m_pos.x) {
        return;
    }
    const float oldX = m_pos.x;
    m_pos.x = x;
    markTransformsDirty();
    if (notifyAxisChanged) {
        eventPosXChanged.raise(owner(), oldX);
    }
    if (notifyPosChanged) {
        // Only x moved, so the current y is also the old one.
        eventPosChanged.raise(owner(), oldX, m_pos.y);
    }
}

void CO2DNode::setPosY(float y) {
    if (y == m_pos.y) {
        return;
    }
    const float oldY = m_pos.y;
    m_pos.y = y;
    markTransformsDirty();
    if (notifyAxisChanged) {
        eventPosYChanged.raise(owner(), oldY);
    }
    if (notifyPosChanged) {
        eventPosChanged.raise(owner(), m_pos.x, oldY);
    }
}

// No comparison with the stored value and no event, so each call flags the caches.
void CO2DNode::setRefPos(const KZ2DVec& refPos) {
    m_refPos = refPos;
    pivotDirty = true;
    markTransformsDirty();
}

void CO2DNode::setWidth(float width) {
    if (width == m_width) {
        return;
    }
    const float old = m_width;
    m_width = width;
    pivotDirty = true;
    // Flagged before the event is raised, so a listener that asks for a transform gets one built
    // from the new width.
    markTransformsDirty();
    eventWidthChanged.raise(owner(), old);
}

void CO2DNode::setHeight(float height) {
    if (height == m_height) {
        return;
    }
    const float old = m_height;
    m_height = height;
    pivotDirty = true;
    markTransformsDirty();
    eventHeightChanged.raise(owner(), old);
}

void CO2DNode::setRotation(float degrees) {
    // Compared before the reduction: 370 over a stored 10 only flags the caches.
    if (degrees == m_rotation) {
        return;
    }
    // fmod keeps the sign: -370 is stored as -10.
    m_rotation = std::fmod(degrees, 360.0f);
    markTransformsDirty();
}

void CO2DNode::setScaling(float scaling) {
    m_scaling = scaling;
    markTransformsDirty();
}

void CO2DNode::setPosType(CO2DPosType type) {
    m_posType = type;
    markTransformsDirty();
}

void CO2DNode::setRefPosType(CO2DPosType type) {
    m_refPosType = type;
    pivotDirty = true;
    markTransformsDirty();
}

// Shifts the position by half the size and moves the reference point to the centre. An unrotated,
// unscaled 100 by 50 box at (10, 20) with a top-left reference point and no refPos goes to (60,
// 45) with pivot (50, 25), so it stays where it was.
void CO2DNode::anchorCenter() {
    setPos(m_pos.x + 0.5f * m_width, m_pos.y + 0.5f * m_height);
    m_refPosType = CO2D_CENTER;
    pivotDirty = true;
    markTransformsDirty();
}

// ---- transforms -----------------------------------------------------------------------------

void CO2DNode::updateRefPoint() {
    const KZ2DVec factors = anchorFactors(m_refPosType);
    // With refPos (5, 0), CO2D_CENTER and a 100 by 50 box, the pivot is (55, 25).
    pivot.x = m_refPos.x + factors.x * m_width;
    pivot.y = m_refPos.y + factors.y * m_height;
    pivotDirty = false;
}

void CO2DNode::updateLocalTransform() {
    if (pivotDirty) {
        updateRefPoint();
    }
    // The angle is negated: at 90 degrees and scale 1, a point one unit right of the pivot lands
    // one unit in negative y from the position.
    const float r = -m_rotation * kDegreesToRadians;
    const float cosR = std::cos(r);
    const float sinR = std::sin(r);
    localTransform.m00 = m_scaling * cosR;
    localTransform.m01 = -m_scaling * sinR;
    localTransform.m10 = m_scaling * sinR;
    localTransform.m11 = m_scaling * cosR;
    // Chosen so that the pivot lands exactly on the position, whatever the rotation and scale.
    // With scale 2, pivot (50, 25) and position (60, 45), the offset is (-40, -5), and the pivot
    // maps to (100 - 40, 50 - 5).
    localTransform.tx = m_pos.x - localTransform.m00 * pivot.x - localTransform.m01 * pivot.y;
    localTransform.ty = m_pos.y - localTransform.m10 * pivot.x - localTransform.m11 * pivot.y;
    localDirty = false;
}

// Ancestors without a node are skipped. With withRoot false the search ends at the root entity
// before its node is looked at, so screen conversions leave the root's transform out, while
// anchors may still use its size.
CO2DNode* CO2DNode::findParentNode(bool withRoot) const {
    for (KZEntity* entity = owner()->getParent(); entity; entity = entity->getParent()) {
        if (!withRoot && KZEntitySystem::isRootEntity(entity)) {
            return nullptr;
        }
        if (CO2DNode* node = entity->getComponent<CO2DNode>()) {
            return node;
        }
    }
    return nullptr;
}

KZ2DVec CO2DNode::getAnchorOffset() const {
    const KZ2DVec factors = anchorFactors(m_posType);
    // The top-left anchor is (0, 0) in any box: no need to look for the parent.
    if (factors.x == 0.0f && factors.y == 0.0f) {
        return {};
    }
    const CO2DNode* parent = findParentNode(true);
    if (!parent) {
        return {};
    }
    // In a parent of 200 by 100, CO2D_MIDDLERIGHT gives (200, 50).
    return {factors.x * parent->m_width, factors.y * parent->m_height};
}

void CO2DNode::updateTransform() {
    const KZ2DVec offset = getAnchorOffset();
    // Starts from the cached matrix each time, so offsets from earlier calls do not add up.
    transform = localTransform;
    transform.tx += offset.x;
    transform.ty += offset.y;
}

const PLTransform2D& CO2DNode::getTransform() {
    if (localDirty) {
        updateLocalTransform();
    }
    updateTransform();
    return transform;
}

void CO2DNode::updateInverseLocalTransform() {
    if (pivotDirty) {
        updateRefPoint();
    }
    // Cleared before the early return below, so the NaN matrix is also kept until a setter flags
    // it.
    inverseDirty = false;
    // A node scaled to nothing has no inverse: every point maps to NaN, so no hit test passes.
    if (m_scaling == 0.0f) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        for (float* field :
             {&inverseLocalTransform.m00, &inverseLocalTransform.m01, &inverseLocalTransform.tx,
              &inverseLocalTransform.m10, &inverseLocalTransform.m11, &inverseLocalTransform.ty}) {
            *field = nan;
        }
        return;
    }
    // Undoes the forward steps in reverse: remove the position, turn back, unscale, add the pivot.
    // With position (60, 45), scale 2 and pivot (50, 25), the point (80, 45) becomes (20, 0), then
    // (10, 0), then (60, 25).
    PLTransform2D m = translation(-m_pos.x, -m_pos.y);
    if (m_rotation != 0.0f) {
        const float r = -m_rotation * kDegreesToRadians;
        PLTransform2D rotate;
        // The transpose of the forward rotation, which is its inverse.
        rotate.m00 = std::cos(r);
        rotate.m01 = std::sin(r);
        rotate.m10 = -std::sin(r);
        rotate.m11 = std::cos(r);
        thenApply(m, rotate);
    }
    const float inverseScale = 1.0f / m_scaling;
    if (inverseScale != 1.0f) {
        PLTransform2D scale;
        scale.m00 = inverseScale;
        scale.m11 = inverseScale;
        thenApply(m, scale);
    }
    thenApply(m, translation(pivot.x, pivot.y));
    inverseLocalTransform = m;
}

const PLTransform2D& CO2DNode::updateInverseTransform() {
    if (inverseDirty) {
        updateInverseLocalTransform();
    }
    // Rebuilt at every use: the anchor follows the parent's size, which changes silently.
    const KZ2DVec offset = getAnchorOffset();
    inverseTransform = inverseLocalTransform;
    // The anchor offset was added last on the way out, so it must come off first; as the right
    // factor it acts on the point before the rest.
    PLTransform2D::multiply(inverseTransform, translation(-offset.x, -offset.y));
    return inverseTransform;
}

// ---- conversions ----------------------------------------------------------------------------

KZ2DVec CO2DNode::parentToLocal(const KZ2DVec& point) {
    return applyTo(updateInverseTransform(), point);
}

// The point is already in the parent's space, so the walk starts at the parent node and this
// node's own transform is not applied.
KZ2DVec CO2DNode::parentToScreen(const KZ2DVec& point) const {
    KZ2DVec out = point;
    for (CO2DNode* node = findParentNode(false); node; node = node->findParentNode(false)) {
        out = applyTo(node->getTransform(), out);
    }
    return out;
}

KZ2DVec CO2DNode::screenToParent(const KZ2DVec& point) const {
    // The walk finds the nearest parent first, but a screen point must pass through the outermost
    // inverse first. The chain is collected and then run backwards.
    std::vector<CO2DNode*> chain;
    for (CO2DNode* node = findParentNode(false); node; node = node->findParentNode(false)) {
        chain.push_back(node);
    }
    KZ2DVec out = point;
    for (auto node = chain.rbegin(); node != chain.rend(); ++node) {
        out = applyTo((*node)->updateInverseTransform(), out);
    }
    return out;
}

KZ2DVec CO2DNode::screenToLocal(const KZ2DVec& point) {
    const KZ2DVec inParent = screenToParent(point);
    return applyTo(updateInverseTransform(), inParent);
}

KZ2DVec CO2DNode::localToScreen(const KZ2DVec& point) {
    return parentToScreen(applyTo(getTransform(), point));
}

// Takes a point in the other node's space to this one's; a null node returns it unchanged. When
// one node is above the other, the matrices between them are combined directly, without going by
// way of the screen.
KZ2DVec CO2DNode::nodeToLocal(CO2DNode* other, const KZ2DVec& point) {
    if (!other || other == this) {
        return point;
    }
    if (isSelfOrAncestor(other->owner(), owner())) {
        // A copy, as the returned reference is to this node's cache. Each ancestor's inverse is
        // multiplied in on the right, so the outermost acts on the point first.
        PLTransform2D m = updateInverseTransform();
        for (CO2DNode* node = findParentNode(false); node && node != other;
             node = node->findParentNode(false)) {
            PLTransform2D::multiply(m, node->updateInverseTransform());
        }
        return applyTo(m, point);
    }
    if (isSelfOrAncestor(owner(), other->owner())) {
        // The opposite direction: forward transforms from the other node up to, but not including,
        // this one.
        PLTransform2D m = other->getTransform();
        for (CO2DNode* node = other->findParentNode(false); node && node != this;
             node = node->findParentNode(false)) {
            thenApply(m, node->getTransform());
        }
        return applyTo(m, point);
    }
    // For nodes on separate branches, screen space is the common ground.
    return screenToLocal(other->localToScreen(point));
}

bool CO2DNode::containsLocalPoint(float x, float y) const {
    // The left and top edges are inside and the right and bottom ones outside: at width 100, x 0
    // passes and 100 does not. NaN coordinates fail the comparisons.
    return x >= 0.0f && x < m_width && y >= 0.0f && y < m_height;
}

// ---- placing --------------------------------------------------------------------------------

KZ2DVec CO2DNode::getGlobalPos() {
    // This is where the reference point appears on screen, not the box's corner, since the
    // position is where the pivot lands.
    const KZ2DVec offset = getAnchorOffset();
    return parentToScreen({m_pos.x + offset.x, m_pos.y + offset.y});
}

// The other node must not be null.
float CO2DNode::getPosXIn(CO2DNode* other) {
    return other->screenToLocal(getGlobalPos()).x;
}

float CO2DNode::getPosYIn(CO2DNode* other) {
    return other->screenToLocal(getGlobalPos()).y;
}

void CO2DNode::setPosInParent(const KZ2DVec& point) {
    // The stored position is relative to the anchor: with an anchor offset of (200, 50), the
    // parent point (180, 60) is stored as (-20, 10).
    const KZ2DVec offset = getAnchorOffset();
    setPos(point.x - offset.x, point.y - offset.y);
}

void CO2DNode::setScreenPos(float x, float y) {
    setPosInParent(screenToParent({x, y}));
}

void CO2DNode::setScreenPos(int x, int y) {
    setScreenPos(static_cast<float>(x), static_cast<float>(y));
}

void CO2DNode::setScreenPosX(float x) {
    // The current screen y is needed too: under a rotated ancestor, a move along screen x changes
    // both stored coordinates.
    const KZ2DVec screen = getGlobalPos();
    setPosInParent(screenToParent({x, screen.y}));
}

void CO2DNode::setScreenPosY(float y) {
    const KZ2DVec screen = getGlobalPos();
    setPosInParent(screenToParent({screen.x, y}));
}
