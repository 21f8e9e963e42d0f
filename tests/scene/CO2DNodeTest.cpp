/*
 * Checks the 2D node: how position, anchor, pivot, rotation and scale combine into a transform,
 * and how points travel between local, parent and screen space. Most tests build small trees under
 * holder with childNode and compare the conversions with hand-worked numbers or with a second
 * route to the same point. The rest cover which events the setters raise, when the cached local
 * transform is marked dirty, hit testing, and access through reflection. NodeEvents turns the
 * events into text so that their order and old values can be compared in one go.
 */
#include "SceneTestSupport.h"

#include "core/KZErrorList.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace scenetest;

namespace {

// Records a node's events as short strings, in the order they arrive. The numbers are the values
// before the change, except that a width entry adds the current width: going from 10 to 25 gives
// "w 10 25".
class NodeEvents : public KZEventListener {
public:
    std::vector<std::string> log;
    void watch(CO2DNode* node) {
        node->eventPosChanged.connect(this, &NodeEvents::pos);
        node->eventPosXChanged.connect(this, &NodeEvents::posX);
        node->eventPosYChanged.connect(this, &NodeEvents::posY);
        node->eventWidthChanged.connect(this, &NodeEvents::width);
        node->eventHeightChanged.connect(this, &NodeEvents::height);
    }
    void pos(KZEntity*, float x, float y) { add("pos", x, y); }
    void posX(KZEntity*, float x) { add("x", x); }
    void posY(KZEntity*, float y) { add("y", y); }
    // Reading the width back from the node shows whether it was stored before the event went out.
    void width(KZEntity* e, float old) { add("w", old, e->getComponent<CO2DNode>()->getWidth()); }
    void height(KZEntity*, float old) { add("h", old); }

private:
    void add(const std::string& what, float a) { log.push_back(what + " " + fmt(a)); }
    void add(const std::string& what, float a, float b) {
        log.push_back(what + " " + fmt(a) + " " + fmt(b));
    }
    static std::string fmt(float v) {
        // NaN is handled first because converting it to int is undefined. Other values lose their
        // fraction, so tests should use whole numbers.
        return std::isnan(v) ? "nan" : std::to_string(static_cast<int>(v));
    }
};

class CO2DNodeTest : public EntityTest {};

// Where local points land in the parent's space, for one node under a node-less holder.
TEST_F(CO2DNodeTest, LocalToParentPlacesThePivotOnPos) {
    // The setups list x, y, width, height, rotation, scale, anchor type, pivot type and pivot
    // offset; trailing entries may be left out.
    struct Case {
        const char* name;
        NodeSetup setup;
        KZ2DVec local;
        KZ2DVec expected;
    };
    // The local point is taken relative to the pivot, scaled and turned, then moved to pos. For
    // the scaled corner the pivot is (50, 25), so x is 200 + (0 - 50) * 2 = 100 and y is 100 + (0
    // - 25) * 2 = 50. With a pivot offset, the bottom right (100, 50) plus (-10, -5) gives (90,
    // 45), the point that lands on pos.
    const std::vector<Case> cases = {
        {"plain offset", {10, 20, 100, 50}, {0, 0}, {10, 20}},
        {"centre pivot scaled 2, corner",
         {200, 100, 100, 50, 0, 2, CO2D_TOPLEFT, CO2D_CENTER},
         {0, 0},
         {100, 50}},
        {"centre pivot scaled 2, far corner",
         {200, 100, 100, 50, 0, 2, CO2D_TOPLEFT, CO2D_CENTER},
         {100, 50},
         {300, 150}},
        // A positive rotation turns counter-clockwise on the y-down screen: right becomes up.
        {"rotated 90", {0, 0, 100, 50, 90}, {10, 0}, {0, -10}},
        {"rotated -90", {0, 0, 100, 50, -90}, {10, 0}, {0, 10}},
        {"rotated 180 about the centre",
         {50, 25, 100, 50, 180, 1, CO2D_TOPLEFT, CO2D_CENTER},
         {0, 0},
         {100, 50}},
        {"refPos added to the anchor",
         {0, 0, 100, 50, 0, 1, CO2D_TOPLEFT, CO2D_BOTTOMRIGHT, {-10, -5}},
         {90, 45},
         {0, 0}},
        {"unknown anchor counts as top-left",
         {5, 5, 100, 50, 0, 1, CO2D_TOPLEFT, static_cast<CO2DPosType>(42)},
         {0, 0},
         {5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CO2DNode* node = childNode(holder, c.setup);
        KZ2DVec out;
        node->getTransform().apply(c.local.x, c.local.y, out.x, out.y);
        expectNear(out, c.expected.x, c.expected.y);
        // With no node above, parent space and screen space coincide, so both calls must agree;
        // parentToLocal then has to undo the step.
        expectNear(node->localToScreen(c.local), c.expected.x, c.expected.y);
        expectNear(node->parentToLocal(c.expected), c.local.x, c.local.y);
    }
}

TEST_F(CO2DNodeTest, PosTypeAnchorsInTheNearestParentNodeBox) {
    CO2DNode* parent = childNode(holder, {0, 0, 400, 300});
    struct Case {
        CO2DPosType type;
        float x, y;
    };
    const std::vector<Case> cases = {
        {CO2D_TOPLEFT, 0, 0},         {CO2D_TOPCENTER, 200, 0},     {CO2D_TOPRIGHT, 400, 0},
        {CO2D_MIDDLERIGHT, 400, 150}, {CO2D_BOTTOMRIGHT, 400, 300}, {CO2D_BOTTOMCENTER, 200, 300},
        {CO2D_BOTTOMLEFT, 0, 300},    {CO2D_MIDDLELEFT, 0, 150},    {CO2D_CENTER, 200, 150},
    };
    // A node-less entity between the node and its parent node changes nothing.
    KZEntity* between = parent->owner()->addNewChild(0, "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        for (KZEntity* above : {parent->owner(), between}) {
            CO2DNode* node = childNode(above, {1, 2, 10, 10});
            node->setPosType(c.type);
            const PLTransform2D& t = node->getTransform();
            // The pivot is the unscaled top-left corner, so the translation is simply the anchor
            // point plus pos: 200 + 1 for the top centre of a 400 wide parent.
            EXPECT_FLOAT_EQ(t.tx, c.x + 1);
            EXPECT_FLOAT_EQ(t.ty, c.y + 2);
            expectNear(node->parentToLocal({c.x + 1, c.y + 2}), 0, 0);
        }
    }
    // No node among the ancestors: nothing is added.
    CO2DNode* orphan = childNode(holder, {1, 2, 10, 10, 0, 1, CO2D_BOTTOMRIGHT});
    EXPECT_FLOAT_EQ(orphan->getTransform().tx, 1);
    EXPECT_FLOAT_EQ(orphan->getTransform().ty, 2);
    // The anchor follows the parent's size without the child being told.
    CO2DNode* child = childNode(parent->owner(), {0, 0, 10, 10, 0, 1, CO2D_BOTTOMRIGHT});
    parent->setWidth(100);
    // The anchor is worked out from the parent's current box when the transform is asked for: the
    // width is now 100, while the height of 300 still applies.
    EXPECT_FLOAT_EQ(child->getTransform().tx, 100);
    expectNear(child->localToScreen({0, 0}), 100, 300);
}

TEST_F(CO2DNodeTest, ScreenConversionsWalkTheChainAndSkipTheRootNode) {
    KZEntity* root = system->getRoot();
    CO2DNode* rootNode = addNode(root, {-128, 0, 1280, 768});
    // Rotation, scale, a centre pivot, an entity without a node and a rotation above 360 are mixed
    // on purpose, so that a wrong order of steps anywhere in the chain shows up.
    CO2DNode* a = childNode(holder, {100, 50, 400, 300, 30, 2, CO2D_TOPLEFT, CO2D_CENTER});
    KZEntity* gap = a->owner()->addNewChild(0, "");
    CO2DNode* b = childNode(gap, {10, 20, 50, 40, -45, 0.5f, CO2D_BOTTOMRIGHT});
    CO2DNode* c = childNode(b->owner(), {3, 4, 8, 8, 370, 3, CO2D_CENTER, CO2D_BOTTOMLEFT});
    for (const KZ2DVec& u : {KZ2DVec{0, 0}, KZ2DVec{7.5f, -3}, KZ2DVec{100, 200}}) {
        for (CO2DNode* node : {a, b, c}) {
            const KZ2DVec screen = node->localToScreen(u);
            // The round trip passes through every inverse in the chain and gathers rounding
            // errors, hence the wider tolerance.
            expectNear(node->screenToLocal(screen), u.x, u.y, 2e-3f);
        }
        // Going up by hand through each parent-relative transform gives the same point.
        KZ2DVec byHand;
        c->getTransform().apply(u.x, u.y, byHand.x, byHand.y);
        // byHand is both input and output, which works only as long as apply has read both
        // coordinates before it writes either.
        b->getTransform().apply(byHand.x, byHand.y, byHand.x, byHand.y);
        a->getTransform().apply(byHand.x, byHand.y, byHand.x, byHand.y);
        expectNear(c->localToScreen(u), byHand.x, byHand.y);
    }
    // The root's own offset of -128 is never part of a conversion.
    expectNear(childNode(holder, {5, 6})->localToScreen({0, 0}), 5, 6);
    CO2DNode* top = childNode(root, {5, 6, 0, 0, 0, 1, CO2D_BOTTOMRIGHT});
    // ... but the root's box gives its children their anchor.
    expectNear(top->localToScreen({0, 0}), 1285, 774);
    expectNear(top->getGlobalPos(), 1285, 774);
    // The root node and this last child hang on the system's root and not under holder, so the
    // test takes them off itself.
    root->removeComponent(rootNode->getClassTypeId());
    root->removeChild(top->owner());
}

TEST_F(CO2DNodeTest, NodeToLocalThroughAncestorsDescendantsAndCousins) {
    CO2DNode* a = childNode(holder, {100, 50, 400, 300, 30, 2, CO2D_TOPLEFT, CO2D_CENTER});
    KZEntity* gap = a->owner()->addNewChild(0, "");
    CO2DNode* b = childNode(gap, {10, 20, 50, 40, -45, 0.5f, CO2D_BOTTOMRIGHT});
    CO2DNode* c = childNode(b->owner(), {3, 4, 8, 8, 10, 3});
    CO2DNode* cousin = childNode(a->owner(), {-40, 7, 20, 20, 75, 1.5f, CO2D_CENTER});
    const KZ2DVec u{6, -2};
    struct Case {
        const char* name;
        CO2DNode* self;
        CO2DNode* other;
    };
    // Each pair takes another route through the tree: straight up, straight down, or up to a
    // common ancestor and down again.
    const std::vector<Case> cases = {
        {"from an ancestor two nodes up", c, a},
        {"from the parent node", c, b},
        {"from a descendant", a, c},
        {"from a cousin", c, cousin},
        {"from a parent's sibling", cousin, b},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Going through the screen is the reference: any shorter route that nodeToLocal takes has
        // to give the same point.
        const KZ2DVec viaScreen = k.self->screenToLocal(k.other->localToScreen(u));
        expectNear(k.self->nodeToLocal(k.other, u), viaScreen.x, viaScreen.y, 2e-3f);
    }
    // A tolerance of 0: a node asked about its own space must hand the point back without any
    // rounding.
    expectNear(c->nodeToLocal(c, u), u.x, u.y, 0);
}

TEST_F(CO2DNodeTest, PositionSettersRaiseOnlyWhatTheirFlagsAskFor) {
    CO2DNode* node = childNode(holder, {10, 20});
    NodeEvents events;
    events.watch(node);
    node->setPos(30, 40);
    // The position did change, but neither notify flag is set yet, so nothing is raised.
    EXPECT_TRUE(events.log.empty());

    node->notifyPosChanged = true;
    // Clears localDirty, so the check below can tell that setting an equal position leaves the
    // cached transform valid.
    node->updateLocalTransform();
    node->setPos(30, 40);
    EXPECT_TRUE(events.log.empty());
    EXPECT_FALSE(node->localDirty);
    node->setPos(30, 41);
    node->setPosX(31);
    node->setPosY(42);
    // The values are those before each call: the move to y = 41 reports (30, 40), and setPosX(31)
    // then reports (30, 41).
    EXPECT_EQ(events.log, (std::vector<std::string>{"pos 30 40", "pos 30 41", "pos 31 41"}));
    EXPECT_TRUE(node->localDirty);

    events.log.clear();
    node->notifyAxisChanged = true;
    node->setPos(1, 2);
    node->setPosX(5);
    node->setPosY(5);
    node->setPos(5, std::numeric_limits<float>::quiet_NaN());
    node->setPos(5, std::numeric_limits<float>::quiet_NaN()); // NaN always differs
    // Axis events come before the combined one, and only for an axis that changed: setPos(5, NaN)
    // from (5, 5) gives "y 5" and "pos 5 5" but no x entry.
    EXPECT_EQ(events.log,
              (std::vector<std::string>{"x 31", "y 42", "pos 31 42", "x 1", "pos 1 2", "y 2",
                                        "pos 5 2", "y 5", "pos 5 5", "y nan", "pos 5 nan"}));
}

TEST_F(CO2DNodeTest, SizeSettersAlwaysRaiseOnARealChange) {
    CO2DNode* node = childNode(holder, {0, 0, 10, 10});
    NodeEvents events;
    events.watch(node);
    node->setWidth(10);
    node->setWidth(25);
    node->setHeight(10);
    // A negative height is stored as it is and raises the event like any other change.
    node->setHeight(-3);
    // The listener sees the new width already.
    EXPECT_EQ(events.log, (std::vector<std::string>{"w 10 25", "h 10"}));
    // With a height of -3 the box holds no point; y = -1 must not count as lying between 0 and -3.
    EXPECT_FALSE(node->containsLocalPoint(0, -1));
}

TEST_F(CO2DNodeTest, RotationIsReducedByTheRemainderAfterTheComparison) {
    CO2DNode* node = childNode(holder, {});
    // The remainder keeps the sign of the input: 725 - 720 = 5, while -450 + 360 = -90 and not
    // 270.
    const std::vector<std::pair<float, float>> cases = {
        {725, 5}, {-30, -30}, {370, 10}, {-450, -90}, {360, 0}};
    for (const auto& [in, stored] : cases) {
        node->setRotation(in);
        EXPECT_FLOAT_EQ(node->getRotation(), stored) << in;
    }
    node->setRotation(10);
    node->updateLocalTransform();
    node->setRotation(10);
    EXPECT_FALSE(node->localDirty);
    // 370 is compared with the stored 10 before it is reduced, so the transform is marked dirty
    // although the stored angle ends up the same.
    node->setRotation(370);
    EXPECT_TRUE(node->localDirty);
    EXPECT_FLOAT_EQ(node->getRotation(), 10);
}

TEST_F(CO2DNodeTest, AnchorCenterKeepsThePlaceAndTurnsAboutTheCentre) {
    CO2DNode* node = childNode(holder, {10, 20, 64, 32});
    const KZ2DVec cornerBefore = node->localToScreen({0, 0});
    node->anchorCenter();
    // The pivot moves to the centre, so pos grows by half the size: 10 + 32 = 42 and 20 + 16 = 36.
    // The drawn corner must not move.
    expectNear(node->getPos(), 42, 36, 0);
    EXPECT_EQ(node->getRefPosType(), CO2D_CENTER);
    expectNear(node->localToScreen({0, 0}), cornerBefore.x, cornerBefore.y);
    node->setRotation(180);
    // Half a turn about (42, 36) carries the top-left corner to where the bottom right was: 10 +
    // 64 = 74 and 20 + 32 = 52.
    expectNear(node->localToScreen({0, 0}), 74, 52);
}

TEST_F(CO2DNodeTest, ContainsLocalPointIsHalfOpenAndFailsWithoutInverse) {
    CO2DNode* node = childNode(holder, {0, 0, 100, 50});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x, y;
        bool inside;
    };
    // The left and top edges belong to the box, the right and bottom ones do not, so boxes that
    // touch never both claim a point. Comparisons with NaN are false and have to lead to
    // "outside".
    const std::vector<Case> cases = {{0, 0, true},    {99.9f, 49.9f, true}, {100, 0, false},
                                     {0, 50, false},  {-0.1f, 10, false},   {nan, 10, false},
                                     {10, nan, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(node->containsLocalPoint(c.x, c.y), c.inside) << c.x << "," << c.y;
    }
    // Scaled to nothing: every point converts to NaN, nothing is inside.
    node->setScaling(0);
    CO2DNode* child = childNode(node->owner(), {0, 0, 10, 10});
    for (const KZ2DVec& p : {KZ2DVec{0, 0}, KZ2DVec{5, 5}}) {
        const KZ2DVec local = node->parentToLocal(p);
        EXPECT_FALSE(node->containsLocalPoint(local.x, local.y));
        // The child has a normal scale, but its conversion passes through the parent that cannot
        // be inverted, so it must fail as well.
        const KZ2DVec childLocal = child->screenToLocal(p);
        EXPECT_FALSE(child->containsLocalPoint(childLocal.x, childLocal.y));
    }
}

TEST_F(CO2DNodeTest, ScreenPlacementPutsThePivotOnThePointForAnyAnchor) {
    CO2DNode* parent = childNode(holder, {300, 200, 400, 300, 90, 2, CO2D_TOPLEFT, CO2D_CENTER});
    // Relies on the enumerators running without gaps from CO2D_TOPLEFT to CO2D_CENTER.
    for (int type = CO2D_TOPLEFT; type <= CO2D_CENTER; ++type) {
        SCOPED_TRACE(type);
        CO2DNode* node =
            childNode(parent->owner(), {0, 0, 30, 20, 0, 1, static_cast<CO2DPosType>(type)});
        node->setScreenPos(250, 180);
        expectNear(node->getGlobalPos(), 250, 180);
        // The parent is turned by 90 degrees, so one screen axis maps onto the other parent axis.
        // Changing the screen x must still leave the screen y at 180.
        node->setScreenPosX(260);
        expectNear(node->getGlobalPos(), 260, 180);
        node->setScreenPosY(170);
        expectNear(node->getGlobalPos(), 260, 170);
        // The pivot (the top-left corner here) is drawn at that point.
        expectNear(node->localToScreen({0, 0}), 260, 170);
        // The result is measured in the parent's own space and not from the node's anchor, so it
        // is the same for all anchor types.
        EXPECT_NEAR(node->getPosXIn(parent), parent->screenToLocal({260, 170}).x, 1e-3f);
        EXPECT_NEAR(node->getPosYIn(parent), parent->screenToLocal({260, 170}).y, 1e-3f);
        node->setScreenPos(7, 8);
        expectNear(node->getGlobalPos(), 7, 8);
    }
}

TEST_F(CO2DNodeTest, PropertiesReadAndWriteThroughReflection) {
    CO2DNode* node = childNode(holder, {});
    KZErrorList errors;
    Json::Value settings;
    settings["pos"]["x"] = 3;
    settings["pos"]["y"] = 4;
    settings["posType"] = "CO2D_BOTTOMRIGHT";
    settings["refPosType"] = "CO2D_CENTER";
    settings["width"] = 20;
    settings["rotation"] = 400;
    ASSERT_TRUE(node->fromJson(settings, errors)) << errors.size();
    EXPECT_EQ(node->getPosType(), CO2D_BOTTOMRIGHT);
    EXPECT_EQ(node->getRefPosType(), CO2D_CENTER);
    expectNear(node->getPos(), 3, 4, 0);
    // Loading gives the angle the same reduction as the setter: 400 - 360 = 40.
    EXPECT_FLOAT_EQ(node->getRotation(), 40);
    Json::Value out;
    node->toJson(out, KZValueHolderPtr());
    // Enum values are written by name, the form in which they were read above.
    EXPECT_EQ(out["refPosType"].asString(), "CO2D_CENTER");
    EXPECT_FLOAT_EQ(out["width"].asFloat(), 20);
    EXPECT_EQ(CO2DNode::classType()->getInterfaceClass(), CO2DNode::classType());
}

} // namespace
