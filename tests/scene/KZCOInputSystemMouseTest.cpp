#include "InputTestSupport.h"

#include "scene/CO2DRenderable.h"

using namespace scenetest;
using V = std::vector<std::string>;

namespace {

class MouseRoutingTest : public InputTest {
public:
    void SetUp() override {
        InputTest::SetUp();
        move(-5000, -5000);
        route();
    }

    std::string pickedAt(float x, float y) {
        const KZCOInputSystem::MouseNode* node = input->pick({x, y}, input->mouseRoot());
        return node ? label(node->entity) : "none";
    }
};

// Where the topmost mouse-sensitive entity is found; the tree mirrors the drawing order.
TEST_F(MouseRoutingTest, PickingFollowsTheDrawingOrder) {
    KZEntity* p = mouseEntity(holder, "P", {100, 100, 100, 100});
    mouseEntity(p, "A", {10, 10, 50, 50});
    // No mouse on the node-only entity: it only passes picking on.
    KZEntity* pass = entity(p, "pass", {0, 0, 10, 10});
    mouseEntity(pass, "B", {40, 40, 50, 50});
    mouseEntity(p, "N", {-50, -50, 300, 300}, -1);
    struct Case {
        float x, y;
        const char* picked;
    };
    const std::vector<Case> cases = {
        {150, 150, "B"},                  // A and B overlap: the later one is on top
        {120, 120, "A"}, {195, 195, "P"}, // the parent lies over its negative child
        {260, 260, "N"}, {500, 500, "none"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pickedAt(c.x, c.y), c.picked) << c.x << "," << c.y;
    }
    // A cleared pick flag hides the whole subtree, mouse-bearing descendants too.
    p->getComponent<COMouse>()->pickEnabled = false;
    for (const Case& c : cases) {
        EXPECT_EQ(pickedAt(c.x, c.y), "none");
    }
}

TEST_F(MouseRoutingTest, HitTestChainOfDelegateRenderableAndNode) {
    KZEntity* box = mouseEntity(holder, "box", {0, 0, 100, 50});
    COMouse* mouse = box->getComponent<COMouse>();
    struct Case {
        float x, y;
        bool hit;
    };
    for (const Case& c : std::vector<Case>{
             {0, 0, true}, {99.9f, 49.9f, true}, {100, 10, false}, {-0.1f, 10, false}}) {
        EXPECT_EQ(mouse->hitTest(c.x, c.y), c.hit) << c.x;
    }
    // A hidden renderable parent makes a child renderable unhittable, not a node-only child.
    CO2DRenderable* shown = box->addComponent<CO2DRenderable>();
    KZEntity* drawn = mouseEntity(box, "drawn", {0, 0, 10, 10});
    drawn->addComponent<CO2DRenderable>();
    KZEntity* bare = mouseEntity(box, "bare", {0, 0, 10, 10});
    shown->setVisible(false);
    EXPECT_FALSE(mouse->hitTest(5, 5));
    EXPECT_FALSE(drawn->getComponent<COMouse>()->hitTest(5, 5));
    EXPECT_TRUE(bare->getComponent<COMouse>()->hitTest(5, 5));
    // A clipping renderable cuts its children's boxes.
    shown->setVisible(true);
    shown->setClipContents(true);
    drawn->getComponent<CO2DNode>()->setPos(95, 0);
    EXPECT_TRUE(drawn->getComponent<COMouse>()->hitTest(4, 5));
    EXPECT_FALSE(drawn->getComponent<COMouse>()->hitTest(6, 5));

    // A delegate decides alone: here the entity is hit everywhere, over its lower siblings.
    struct Always {
        bool test(KZEntity*, float, float) { return true; }
    } always;
    KZEntity* low = mouseEntity(holder, "low", {0, 0, 1000, 1000}, 1);
    KZEntity* top = mouseEntity(holder, "top", {0, 0, 0, 0}, 2);
    EXPECT_EQ(pickedAt(500, 500), "low");
    top->getComponent<COMouse>()->hitTestDelegate =
        FastDelegate<bool(KZEntity*, float, float)>(&always, &Always::test);
    EXPECT_EQ(pickedAt(500, 500), "top");
    EXPECT_EQ(pickedAt(-500, 9999), "top");
    (void)low;
}

TEST_F(MouseRoutingTest, OverAndOutFollowTheChainOfMouseSensitiveAncestors) {
    KZEntity* p = mouseEntity(holder, "P", {0, 0, 100, 100});
    KZEntity* c = mouseEntity(entity(p, "gap", {}), "C", {10, 10, 20, 20});
    move(15, 15);
    EXPECT_EQ(route(), (V{"in P", "in C"}));
    EXPECT_TRUE(p->getComponent<COMouse>()->getMouseIsOver());
    EXPECT_TRUE(c->getComponent<COMouse>()->getMouseIsOver());
    move(50, 50);
    EXPECT_EQ(route(), V{"out C"});
    EXPECT_FALSE(c->getComponent<COMouse>()->getMouseIsOver());
    // With an empty queue the pointer's place is looked at again.
    c->getComponent<CO2DNode>()->setPos(45, 45);
    EXPECT_EQ(route(), V{"in C"});
    p->getComponent<CO2DNode>()->setPos(500, 0);
    EXPECT_EQ(route(), (V{"out P", "out C"}));
    // A destroyed entity is simply dropped from the set.
    p->getComponent<CO2DNode>()->setPos(0, 0);
    EXPECT_EQ(route(), (V{"in P", "in C"}));
    p->removeFromParent();
    holder->update(0);
    EXPECT_EQ(route(), V{});
}

TEST_F(MouseRoutingTest, AClickNeedsTheReleaseOverThePressedEntity) {
    KZEntity* a = mouseEntity(holder, "A", {0, 0, 100, 100});
    mouseEntity(a, "child", {50, 50, 20, 20});
    mouseEntity(holder, "B", {200, 0, 100, 100});

    // Off A and back onto its child: A gets the click, the child only the up.
    move(10, 10);
    press(10, 10);
    move(250, 10);
    move(55, 55);
    release(55, 55);
    EXPECT_EQ(route(), (V{"in A", "down A 10,10", "out A", "in B", "out B", "in A", "in child",
                          "up child 55,55", "click A"}));

    // Pressed on A, released over B: nobody clicks.
    move(10, 10);
    press(10, 10);
    move(210, 10);
    release(210, 10);
    V heard = route();
    EXPECT_EQ(heard.back(), "up B 210,10");
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "click A"), 0);

    // The right button in between does not disturb the left one's click.
    move(10, 10);
    press(10, 10);
    press(210, 10, 1);
    release(210, 10, 1);
    release(10, 10);
    heard = route();
    EXPECT_EQ(heard.back(), "click A");
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "rclick B"), 0);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "rup B"), 1);
}

TEST_F(MouseRoutingTest, GlobalEventsFollowTheLocalOnesInTheRootSpace) {
    KZEntity* root = system->getRoot();
    CO2DNode* rootNode = addNode(root, {-128, 0, 1280, 768});
    mouseEntity(holder, "A", {100, 0, 50, 50});
    log.watchGlobal(input);
    move(0, 10);
    press(0, 10, 1);
    move(-100, 10);
    press(50, 60);
    // The record (0, 10) lies at (128, 10) in the root's space; the root, with a node and a
    // mouse, takes what nothing above it hits.
    EXPECT_EQ(route(), (V{"G move -5000,-5000 128,10", "in A", "rdown A", "G rdown A",
                          "G move 128,10 28,10", "out A", "G down root 178,60"}));
    // Only moves change the position; a press keeps the last move's.
    EXPECT_EQ(input->getMouseX(), 28);
    EXPECT_EQ(input->getMouseY(), 10);
    root->removeComponent(rootNode->getClassTypeId());
}

class RemovingListener : public KZEventListener {
public:
    void removeMouse(KZEntity* entity, int, int) { entity->removeComponent(COMouse::classId()); }
};

TEST_F(MouseRoutingTest, AMouseRemovedByItsOwnDownListenerIsNotPressedOrFocused) {
    KZEntity* a = mouseEntity(holder, "A", {0, 0, 100, 100});
    keyEntity(a, "field");
    KZEntity* other = keyEntity(holder, "other");
    input->requestFocusOn(other);
    RemovingListener remover;
    a->getComponent<COMouse>()->eventLeftMouseDown.connect(&remover,
                                                           &RemovingListener::removeMouse);
    log.watchGlobal(input);
    move(10, 10);
    press(10, 10);
    release(10, 10);
    const V heard = route();
    EXPECT_EQ(heard[heard.size() - 2], "G down null 10,10");
    EXPECT_EQ(heard.back(), "G up null 10,10");
    EXPECT_EQ(focusName(), "other");
}

} // namespace
