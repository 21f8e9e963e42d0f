/*
 * Checks where a list container puts its children and how it sizes its own node, along the list
 * and across it. Tests build a list with makeList, append sized children with add, and read the
 * resulting positions, anchors and sizes straight away, because changes of settings and child
 * sizes lay out at once and need no update. Further cases cover truncated fractions, repeated
 * settings, the limit on layout passes, an invalid direction and loading from JSON.
 */
#include "SceneTestSupport.h"

#include "scene/CO2DListContainer.h"

#include <gtest/gtest.h>

namespace {

using scenetest::addNode;
using scenetest::NodeSetup;

// Braced lists fill this in the order left, right, top, bottom, so {2, 2, 5, 1} means top 5 and
// bottom 1.
struct Paddings {
    int left, right, top, bottom;
};

// A list container on a fresh entity whose node is width x height, set up before any child.
class ListTest : public scenetest::EntityTest {
protected:
    // Points box, node and list at the newest list, so a test may call it in a loop; earlier lists
    // stay under holder. The node is added before the container that sizes it.
    CO2DListContainer* makeList(Direction direction, Align align, int spacing, Paddings p,
                                bool autoSizeAll = true, float width = 0, float height = 0) {
        box = holder->appendNewChild("");
        node = addNode(box, NodeSetup(0, 0, width, height));
        list = box->addComponent<CO2DListContainer>();
        // First, so that no earlier setting sizes the container across.
        list->setAutoSizeAll(autoSizeAll);
        list->setDirection(direction);
        list->setAlign(align);
        list->setSpacing(spacing);
        list->setLeftPadding(p.left);
        list->setRightPadding(p.right);
        list->setTopPadding(p.top);
        list->setBottomPadding(p.bottom);
        return list;
    }
    // A child whose node is placed at (99, 99) before it is sized, so the list has the last word.
    CO2DNode* add(float width, float height) {
        CO2DNode* child = box->appendNewChild("")->addComponent<CO2DNode>();
        // Moving a child triggers no layout, but the size changes that follow do. A coordinate
        // still at 99 afterwards is therefore one the list left alone.
        child->setPos(99, 99);
        child->setWidth(width);
        child->setHeight(height);
        return child;
    }

    KZEntity* box = nullptr;
    CO2DNode* node = nullptr;
    CO2DListContainer* list = nullptr;
};

TEST_F(ListTest, ColumnStacksChildrenInsideThePaddings) {
    struct Case {
        const char* name;
        Paddings paddings;
        float width, height;
    };
    // The width across the list comes from the top and bottom paddings, as it always has.
    const Case cases[] = {{"even", {2, 2, 2, 2}, 34, 38}, {"uneven", {2, 2, 5, 1}, 36, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeList(DIR_VERTICAL, ALIGN_MIN, 4, c.paddings);
        CO2DNode* a = add(10, 20);
        CO2DNode* b = add(30, 10);
        scenetest::expectNear(a->getPos(), 2, static_cast<float>(c.paddings.top));
        // b starts one child height and one gap below a: 20 + 4 = 24 past the top padding.
        scenetest::expectNear(b->getPos(), 2, static_cast<float>(c.paddings.top + 24));
        EXPECT_EQ(a->getPosType(), CO2D_TOPLEFT);
        EXPECT_EQ(a->getRefPosType(), CO2D_TOPLEFT);
        EXPECT_FLOAT_EQ(node->getWidth(), c.width);
        // For the uneven case: 5 + 20 + 4 + 10 + 1 = 40 along the list, and 5 + 30 + 1 = 36 across
        // it.
        EXPECT_FLOAT_EQ(node->getHeight(), c.height);
    }
}

TEST_F(ListTest, EmptyListsTakeTheirSizeFromThePaddingsAlone) {
    makeList(DIR_VERTICAL, ALIGN_MIN, 4, {1, 2, 3, 5});
    box->appendNewChild(""); // no node: counts for nothing
    // One spacing is taken off even with no child to have added it: 3 + 5 - 4 = 4.
    EXPECT_FLOAT_EQ(node->getHeight(), 3 + 5 - 4);
    EXPECT_FLOAT_EQ(node->getWidth(), 3 + 5);

    makeList(DIR_HORIZONTAL, ALIGN_MIN, 4, {1, 2, 3, 5});
    // The result is not clamped at zero: 1 + 2 - 4 = -1.
    EXPECT_FLOAT_EQ(node->getWidth(), 1 + 2 - 4);
    EXPECT_FLOAT_EQ(node->getHeight(), 1 + 2);
}

TEST_F(ListTest, CrossAxisAlignments) {
    struct Case {
        Align align;
        float x0, x1;
        CO2DPosType anchor;
        float width0;
    };
    // Container 100 wide, no auto size; paddings left 3, right 7; children 10 and 30 wide.
    const Case cases[] = {{ALIGN_MIN, 3, 3, CO2D_TOPLEFT, 10},
                          {ALIGN_CENTER, 0, 0, CO2D_TOPCENTER, 10},
                          {ALIGN_MAX, 83, 63, CO2D_TOPLEFT, 10},
                          {ALIGN_EXPAND, 0, 0, CO2D_TOPCENTER, 90},
                          {ALIGN_NONE, 99, 99, CO2D_TOPLEFT, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        makeList(DIR_VERTICAL, c.align, 0, {3, 7, 0, 0}, false, 100, 0);
        CO2DNode* a = add(10, 20);
        CO2DNode* b = add(30, 10);
        // ALIGN_MAX measures from the right padding: 100 - 7 - 10 = 83 for a and 100 - 7 - 30 = 63
        // for b. The centred modes keep x at 0 and let the top-centre anchor do the centring, so
        // the paddings do not shift them.
        EXPECT_FLOAT_EQ(a->getPos().x, c.x0);
        EXPECT_FLOAT_EQ(b->getPos().x, c.x1);
        EXPECT_EQ(b->getPosType(), c.anchor);
        EXPECT_EQ(b->getRefPosType(), c.anchor);
        // ALIGN_EXPAND stretches the child to the room between the paddings, 100 - 3 - 7 = 90; the
        // other modes keep its 10.
        EXPECT_FLOAT_EQ(a->getWidth(), c.width0);
        EXPECT_FLOAT_EQ(node->getWidth(), 100);
        scenetest::expectNear(b->getRefPos(), 0, 0);
    }
}

TEST_F(ListTest, RowMirrorsTheColumn) {
    makeList(DIR_HORIZONTAL, ALIGN_CENTER, 3, {2, 4, 1, 1}, true, 0, 50);
    CO2DNode* a = add(10, 20);
    CO2DNode* b = add(7.9f, 12.5f);
    scenetest::expectNear(a->getPos(), 2, 0);
    scenetest::expectNear(b->getPos(), 15, 0);
    EXPECT_EQ(b->getPosType(), CO2D_MIDDLELEFT);
    EXPECT_EQ(b->getRefPosType(), CO2D_MIDDLELEFT);
    // 2 + 10 + 3 + 7 + 3 - 3 + 4; across from the left and right paddings: 2 + 20 + 4.
    EXPECT_FLOAT_EQ(node->getWidth(), 26);
    EXPECT_FLOAT_EQ(node->getHeight(), 26);
}

TEST_F(ListTest, FractionalSizesAreCutWhereTheyEnterTheSums) {
    makeList(DIR_VERTICAL, ALIGN_MIN, 2, {0, 0, 0, 0});
    add(10.9f, 12.7f);
    CO2DNode* second = add(5, 5);
    // 12.7 enters as 12, so the second child starts at 12 + 2 = 14 and the list ends at 14 + 5 =
    // 19.
    EXPECT_FLOAT_EQ(second->getPos().y, 14);
    EXPECT_FLOAT_EQ(node->getHeight(), 19);
    EXPECT_FLOAT_EQ(node->getWidth(), 10);
}

TEST_F(ListTest, SettingAValueItAlreadyHasLaysOutAgain) {
    makeList(DIR_VERTICAL, ALIGN_MIN, 4, {2, 2, 2, 2});
    CO2DNode* a = add(10, 20);
    a->setPos(50, 50);
    // The value is unchanged, yet the layout must run: it is what brings the moved child back to
    // (2, 2).
    list->setSpacing(4);
    scenetest::expectNear(a->getPos(), 2, 2);
    a->setPos(50, 50);
    list->setLeftPadding(2);
    scenetest::expectNear(a->getPos(), 2, 2);
}

TEST_F(ListTest, ChildSizeChangesAndRemovalsRelayout) {
    makeList(DIR_VERTICAL, ALIGN_MIN, 0, {0, 0, 0, 0});
    CO2DNode* a = add(10, 20);
    CO2DNode* b = add(10, 10);
    a->setHeight(30);
    EXPECT_FLOAT_EQ(b->getPos().y, 30);
    EXPECT_FLOAT_EQ(node->getHeight(), 40);
    // Index 0 is a's entity, so b moves up to 0 and the height falls from 40 to b's own 10.
    box->removeChildAt(0);
    EXPECT_FLOAT_EQ(b->getPos().y, 0);
    EXPECT_FLOAT_EQ(node->getHeight(), 10);
}

TEST_F(ListTest, AlignMaxWithAutoSizeTakesTheSecondPassResult) {
    makeList(DIR_VERTICAL, ALIGN_MAX, 4, {2, 2, 2, 2}, true, 100, 0);
    CO2DNode* a = add(10, 20);
    CO2DNode* b = add(30, 10);
    // The first pass places against 100 and shrinks the list to 34; the next places against 34.
    EXPECT_FLOAT_EQ(node->getWidth(), 34);
    // Measured from the settled width: 34 - 2 - 10 = 22, and 34 - 2 - 30 = 2 for b.
    EXPECT_FLOAT_EQ(a->getPos().x, 22);
    EXPECT_FLOAT_EQ(b->getPos().x, 2);
}

TEST_F(ListTest, AStretchedListThatGrowsEveryPassStopsAfterAFewPasses) {
    // Each pass widens the column by top + bottom - left - right = 20.
    makeList(DIR_VERTICAL, ALIGN_EXPAND, 0, {0, 0, 10, 10}, true, 100, 0);
    add(10, 10);
    // Read after add, because the layouts run so far have already widened the list.
    const float before = node->getWidth();
    list->setSpacing(0);
    // With no side paddings the child is stretched to the full width W and the list then becomes
    // 10 + W + 10, so the size never settles. A single setter call therefore uses up the whole
    // pass limit, adding 20 per pass.
    EXPECT_FLOAT_EQ(node->getWidth(), before + 20.0f * CO2DContainer::maxLayoutPasses);
}

TEST_F(ListTest, AnUnknownDirectionLaysOutNothing) {
    box = holder->appendNewChild("");
    node = addNode(box, NodeSetup(0, 0, 40, 30));
    list = box->addComponent<CO2DListContainer>();
    // The direction is the first setting made here, whereas makeList sets autoSizeAll before it;
    // the 40 x 30 node has to come through unchanged.
    list->setDirection(static_cast<Direction>(5));
    CO2DNode* a = add(10, 10);
    scenetest::expectNear(a->getPos(), 99, 99);
    EXPECT_FLOAT_EQ(node->getWidth(), 40);
    EXPECT_FLOAT_EQ(node->getHeight(), 30);
}

TEST_F(ListTest, SettingsAreReflectedWithTheirEnumNames) {
    makeList(DIR_VERTICAL, ALIGN_MIN, 0, {0, 0, 0, 0});
    KZErrorList errors;
    // The values loaded differ from those given to makeList, so a setting that was skipped would
    // fail its check below.
    ASSERT_TRUE(list->fromJsonString(
        R"({"direction": "DIR_HORIZONTAL", "align": "ALIGN_EXPAND", "spacing": 6,
            "autoSizeAll": false, "topPadding": 3})",
        errors));
    EXPECT_EQ(list->getDirection(), DIR_HORIZONTAL);
    EXPECT_EQ(list->getAlign(), ALIGN_EXPAND);
    EXPECT_EQ(list->getSpacing(), 6);
    EXPECT_FALSE(list->getAutoSizeAll());
    EXPECT_EQ(list->getTopPadding(), 3);
}

} // namespace
