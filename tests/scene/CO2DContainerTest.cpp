/*
 * Checks when a 2D container runs its layout, by counting the calls in a subclass whose layout
 * does nothing else. The fixture puts that container and a 50 x 50 node on one entity; the tests
 * then change paddings, children and nodes and compare the running count after the steps. The
 * expected numbers are cumulative, so adding a trigger in the middle shifts those below it.
 */
#include "SceneTestSupport.h"

#include "scene/CO2DContainer.h"

#include <gtest/gtest.h>

// A container that counts its layouts in a counter that outlives it.
class COCountingContainer : public CO2DContainer {
    KZ_REFLECTED_OBJECT(COCountingContainer)
    explicit COCountingContainer(KZEntity* owner) : CO2DContainer(owner) {}
    void layout() override { ++sharedCount; }

    static inline int sharedCount = 0;
};

void COCountingContainer::registerClass() {
    declareComponentClass<COCountingContainer, CO2DContainer>("COCountingContainer");
}

namespace {

using scenetest::addNode;
using scenetest::NodeSetup;

class ContainerTest : public scenetest::EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        COCountingContainer::sharedCount = 0;
        box = holder->appendNewChild("");
        addNode(box, NodeSetup(0, 0, 50, 50));
        box->addComponent<COCountingContainer>();
        // Attaching the container may itself lay out, so counting starts from zero here.
        COCountingContainer::sharedCount = 0;
    }
    int layouts() const { return COCountingContainer::sharedCount; }

    KZEntity* box = nullptr;
};

TEST_F(ContainerTest, TriggersRunTheLayoutOnceEach) {
    auto* container = box->getComponent<COCountingContainer>();
    container->setLeftPadding(0);
    EXPECT_EQ(layouts(), 1);

    KZEntity* child = box->appendNewChild("");
    EXPECT_EQ(layouts(), 1); // no node yet
    CO2DNode* childNode = child->addComponent<CO2DNode>();
    EXPECT_EQ(layouts(), 2);
    childNode->setWidth(5);
    childNode->setHeight(5);
    childNode->setPos(3, 3); // positions are not watched
    EXPECT_EQ(layouts(), 4);
    // The container also watches the node on its own entity: going from 50 to 70 costs one layout.
    box->getComponent<CO2DNode>()->setHeight(70);
    EXPECT_EQ(layouts(), 5);

    box->removeChild(child);
    EXPECT_EQ(layouts(), 6);
    // No update has run since the removal, so childNode can still be used; it just no longer
    // reports to the container.
    childNode->setWidth(9); // no longer one of ours
    EXPECT_EQ(layouts(), 6);

    // Destroying the container's entity removes its children without laying out.
    box->appendNewChild("")->addComponent<CO2DNode>();
    EXPECT_EQ(layouts(), 7);
    holder->removeChild(box);
    // removeChild alone does not destroy box; this update lets the destruction happen before the
    // count is read.
    holder->update(0);
    EXPECT_EQ(layouts(), 7);
}

TEST_F(ContainerTest, AChildWhoseNodeGoesFirstLeavesNoDanglingConnection) {
    KZEntity* gone = box->appendNewChild("");
    KZEntity* replaced = box->appendNewChild("");
    for (KZEntity* child : {gone, replaced}) {
        child->addComponent<CO2DNode>();
        child->removeComponent(CO2DNode::classId());
        child->update(0); // the removed node is freed here
    }
    const int before = layouts();
    box->removeChild(gone); // cuts handles whose node is already gone
    EXPECT_EQ(layouts(), before + 1);

    CO2DNode* replacement = replaced->addComponent<CO2DNode>();
    EXPECT_EQ(layouts(), before + 2);
    // Exactly one more layout: the container hears the new node once, with nothing extra from the
    // removed one.
    replacement->setWidth(12);
    EXPECT_EQ(layouts(), before + 3);
    box->removeChild(replaced);
    box->update(0);
    EXPECT_EQ(layouts(), before + 4);
}

TEST_F(ContainerTest, APlainContainerMovesAndSizesNothing) {
    KZEntity* plain = holder->appendNewChild("");
    CO2DNode* own = addNode(plain, NodeSetup(1, 2, 30, 40));
    // The base layout leaves geometry alone, so this padding of 5 shows neither in the child's
    // place nor in the node's height of 40.
    plain->addComponent<CO2DContainer>()->setTopPadding(5);
    CO2DNode* child = addNode(plain->appendNewChild(""), NodeSetup(7, 8, 9, 10));
    scenetest::expectNear(child->getPos(), 7, 8);
    EXPECT_FLOAT_EQ(child->getWidth(), 9);
    EXPECT_FLOAT_EQ(own->getHeight(), 40);
}

} // namespace
