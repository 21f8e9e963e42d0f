#include "InputTestSupport.h"

#include "scene/CO2DRenderable.h"

#include <algorithm>
#include <functional>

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

    // The entities below top whose mice are marked under the pointer, sorted.
    static std::vector<std::string> overNow(KZEntity* top) {
        std::vector<std::string> over;
        std::function<void(KZEntity*)> walk = [&](KZEntity* e) {
            if (COMouse* mouse = e->getComponent<COMouse>(); mouse && mouse->getMouseIsOver()) {
                over.push_back(label(e));
            }
            for (int i = 0; i < e->getNumChildren(); ++i) {
                walk(e->getChildAt(i));
            }
        };
        for (int i = 0; i < top->getNumChildren(); ++i) {
            walk(top->getChildAt(i));
        }
        std::sort(over.begin(), over.end());
        return over;
    }
    // What a look taken afresh at the point finds: the picked entity and its mouse-sensitive
    // ancestors below the holder, sorted.
    std::vector<std::string> freshLook(float x, float y) {
        std::vector<std::string> chain;
        const KZCOInputSystem::MouseNode* node = input->pick({x, y}, input->mouseRoot());
        for (KZEntity* e = node ? node->entity : nullptr; e && e != holder; e = e->getParent()) {
            if (e->getComponent<COMouse>()) {
                chain.push_back(label(e));
            }
        }
        std::sort(chain.begin(), chain.end());
        return chain;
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
    p->getComponent<COMouse>()->setPickEnabled(false);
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

// A listener of the global release that answers it claims the click: the pressed entity hears
// its up and no click. A claim holds for the release it was made in only.
TEST_F(MouseRoutingTest, AClaimedReleaseClicksNothing) {
    struct Claimer : KZEventListener {
        bool claiming = false;
        void onUp(KZEntity*, int, int) {
            if (claiming) {
                KZCOInputSystem::instance()->claimClick();
            }
        }
    } claimer;
    input->eventLeftMouseUp.connect(&claimer, &Claimer::onUp);
    input->eventRightMouseUp.connect(&claimer, &Claimer::onUp);
    mouseEntity(holder, "A", {0, 0, 100, 100});
    move(10, 10);
    route();
    const struct {
        const char* name;
        bool claiming;
        uint32_t button;
        V heard;
    } cases[] = {
        {"claimed", true, 0, {"down A 10,10", "up A 10,10"}},
        {"the next one, unclaimed", false, 0, {"down A 10,10", "up A 10,10", "click A"}},
        {"claimed right", true, 1, {"rdown A", "rup A"}},
        {"the next right one", false, 1, {"rdown A", "rup A", "rclick A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        claimer.claiming = c.claiming;
        press(10, 10, c.button);
        release(10, 10, c.button);
        EXPECT_EQ(route(), c.heard);
    }
    // A claim made outside a release is gone by the next one.
    input->claimClick();
    claimer.claiming = false;
    press(10, 10);
    release(10, 10);
    EXPECT_EQ(route(), (V{"down A 10,10", "up A 10,10", "click A"}));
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

// Counts how often picking asks it, and is hit nowhere: laid over everything, it is asked
// first by every whole look under the pointer.
void setPickable(KZEntity* entity, bool on) {
    entity->getComponent<COMouse>()->setPickEnabled(on);
}

// A delegate that answers as told, reading nothing the scene would note.
struct ToldHitTest {
    bool answer = false;
    bool test(KZEntity*, float, float) { return answer; }
};

// Counts the hit tests of renderables: each look asks the cover, the topmost, first.
struct CountingLooks {
    CountingLooks() : previous(COMouse::getSpriteHitTest()) {
        asked = 0;
        COMouse::setSpriteHitTest(&count);
    }
    ~CountingLooks() { COMouse::setSpriteHitTest(previous); }
    static bool count(KZEntity*, int, int, bool&) {
        ++asked;
        return false;
    }
    static int asked;
    COMouse::SpriteHitTest previous;
};
int CountingLooks::asked = 0;

TEST_F(MouseRoutingTest, AStillPointerIsLookedUnderAgainOnlyWhenSomethingThereChanges) {
    CountingLooks counter;
    ToldHitTest told;
    // Hidden, so never hit, over everything else.
    KZEntity* cover = mouseEntity(holder, "cover", {0, 0, 1000, 1000}, 1);
    cover->addComponent<CO2DRenderable>()->setVisible(false);
    KZEntity* p = mouseEntity(holder, "P", {0, 0, 100, 100});
    KZEntity* c = mouseEntity(p, "C", {10, 10, 20, 20});
    KZEntity* far = mouseEntity(holder, "far", {500, 500, 50, 50});
    move(15, 15);
    EXPECT_EQ(route(), (V{"in P", "in C"}));
    struct Step {
        const char* what;
        std::function<void()> change;
        int looks;
        V heard;
    };
    const std::vector<Step> steps = {
        {"nothing", [] {}, 0, {}},
        {"nothing again", [] {}, 0, {}},
        {"a box away from the pointer moves",
         [&] { far->getComponent<CO2DNode>()->setPos(520, 500); },
         0,
         {}},
        {"one appears away from it",
         [&] {
             mouseEntity(holder, "new", {300, 300, 10, 10});
         },
         0,
         {}},
        {"one away from it is hidden", [&] { setPickable(far, false); }, 0, {}},
        {"the hovered box moves", [&] { c->getComponent<CO2DNode>()->setPos(11, 10); }, 1, {}},
        {"then nothing", [] {}, 0, {}},
        {"its parent moves it off",
         [&] { p->getComponent<CO2DNode>()->setPos(10, 0); },
         1,
         {"out C"}},
        // A delegate reads what nobody notes: while one is set anywhere, every frame looks.
        {"a delegate is set away from the pointer",
         [&] {
             far->getComponent<COMouse>()->hitTestDelegate =
                 FastDelegate<bool(KZEntity*, float, float)>(&told, &ToldHitTest::test);
         },
         1,
         {}},
        {"while it is set", [] {}, 1, {}},
        {"it is cleared",
         [&] {
             far->getComponent<COMouse>()->hitTestDelegate = COMouseHitTestDelegate::Delegate();
         },
         0,
         {}},
        {"the pointer moves", [&] { move(16, 15); }, 1, {}},
        {"and stays", [] {}, 0, {}},
        {"one appears under it",
         [&] {
             mouseEntity(holder, "D", {0, 0, 30, 30});
         },
         1,
         {"out P", "in D"}},
    };
    for (const Step& step : steps) {
        counter.asked = 0;
        step.change();
        EXPECT_EQ(route(), step.heard) << step.what;
        EXPECT_EQ(counter.asked, step.looks) << step.what;
    }
}

// What enters and leaves under a still pointer, one change a case, each on a fresh tree:
// P holds C and both lie under the pointer; the sprite-less renderables can be hidden. The
// mouse-over flags then agree with a fresh look at the pointer.
TEST_F(MouseRoutingTest, OverAndOutUnderAStillPointerFollowEveryChangeThere) {
    struct Tree {
        KZEntity* top; // holds P and away, with neither a mouse nor a node
        KZEntity* p;
        KZEntity* c;
        KZEntity* away;
        ToldHitTest told;
    };
    struct Case {
        const char* what;
        std::function<void(MouseRoutingTest&, Tree&)> change;
        V heard;
        // C starts with its pick flag cleared.
        bool cHidden = false;
        // Run on the fresh tree before the pointer comes, and what the pointer's coming hears.
        std::function<void(MouseRoutingTest&, Tree&)> prepare = nullptr;
        V first = {"in P", "in C"};
    };
    auto node = [](KZEntity* e) { return e->getComponent<CO2DNode>(); };
    // A box over P whose delegate answers as told, first false.
    auto toldBox = [](MouseRoutingTest& test, Tree& t) {
        KZEntity* box = test.mouseEntity(t.top, "told", {0, 0, 50, 50}, 1);
        box->getComponent<COMouse>()->hitTestDelegate =
            FastDelegate<bool(KZEntity*, float, float)>(&t.told, &ToldHitTest::test);
    };
    const std::vector<Case> cases = {
        {"C slides off", [&](MouseRoutingTest&, Tree& t) { node(t.c)->setPos(60, 60); }, {"out C"}},
        {"P slides off",
         [&](MouseRoutingTest&, Tree& t) { node(t.p)->setPos(500, 0); },
         {"out P", "out C"}},
        {"C shrinks", [&](MouseRoutingTest&, Tree& t) { node(t.c)->setWidth(4); }, {"out C"}},
        {"C is scaled down",
         [&](MouseRoutingTest&, Tree& t) { node(t.c)->setScaling(0.2f); },
         {"out C"}},
        {"C turns away",
         [&](MouseRoutingTest&, Tree& t) { node(t.c)->setRotation(180); },
         {"out C"}},
        {"C is hidden",
         [&](MouseRoutingTest&, Tree& t) {
             t.c->getComponent<CO2DRenderable>()->setVisible(false);
         },
         {"out C"}},
        {"P is hidden, and C with it",
         [&](MouseRoutingTest&, Tree& t) {
             t.p->getComponent<CO2DRenderable>()->setVisible(false);
         },
         {"out P", "out C"}},
        {"C's pick flag is cleared",
         [&](MouseRoutingTest&, Tree& t) { setPickable(t.c, false); },
         {"out C"}},
        {"P's pick flag is cleared",
         [&](MouseRoutingTest&, Tree& t) { setPickable(t.p, false); },
         {"out P", "out C"}},
        {"C loses its mouse",
         [&](MouseRoutingTest&, Tree& t) { t.c->removeComponent(COMouse::classId()); },
         {}},
        {"C loses its node",
         [&](MouseRoutingTest&, Tree& t) { t.c->removeComponent(CO2DNode::classId()); },
         {"out C"}},
        {"C is taken out", [&](MouseRoutingTest&, Tree& t) { t.c->removeFromParent(); }, {}},
        {"C goes under P",
         [&](MouseRoutingTest&, Tree& t) { t.c->changeZOrder(-1, false); },
         {"out C"}},
        {"another child of P comes over C",
         [&](MouseRoutingTest& test, Tree& t) {
             test.mouseEntity(t.p, "D", {0, 0, 50, 50}, 1);
         },
         {"out C", "in D"}},
        {"a box away slides under the pointer",
         [&](MouseRoutingTest&, Tree& t) { node(t.away)->setPos(0, 0); },
         {"out P", "out C", "in away"}},
        {"a box away slides under the pointer with its pick flag cleared",
         [&](MouseRoutingTest&, Tree& t) {
             setPickable(t.away, false);
             node(t.away)->setPos(0, 0);
         },
         {}},
        {"a box under the pointer gets its pick flag back",
         [&](MouseRoutingTest&, Tree& t) { setPickable(t.c, true); },
         {"in C"},
         true},
        {"P is moved under another parent",
         [&](MouseRoutingTest&, Tree& t) { t.away->appendChild(t.p->removeFromParent()); },
         {"out P", "out C"}},
        {"a delegate off the hovered chain starts answering",
         [&](MouseRoutingTest&, Tree& t) { t.told.answer = true; },
         {"out P", "out C", "in told"},
         false,
         toldBox},
        {"a delegate on a child of the hovered box starts answering",
         [&](MouseRoutingTest&, Tree& t) { t.told.answer = true; },
         {"in told"},
         false,
         [&](MouseRoutingTest& test, Tree& t) {
             KZEntity* box = test.mouseEntity(t.c, "told", {0, 0, 5, 5}, 1);
             box->getComponent<COMouse>()->hitTestDelegate =
                 FastDelegate<bool(KZEntity*, float, float)>(&t.told, &ToldHitTest::test);
         }},
        {"a node that kept C away is removed from an ancestor without a mouse",
         [&](MouseRoutingTest&, Tree& t) { t.top->removeComponent(CO2DNode::classId()); },
         {"in C"},
         false,
         [&](MouseRoutingTest&, Tree& t) {
             addNode(t.top, {10, 10});
         },
         {"in P"}},
        {"a hidden renderable is removed from an ancestor without a mouse",
         [&](MouseRoutingTest&, Tree& t) { t.top->removeComponent(CO2DRenderable::classId()); },
         {"in P", "in C"},
         false,
         [&](MouseRoutingTest&, Tree& t) {
             t.top->addComponent<CO2DRenderable>()->setVisible(false);
         },
         {}},
        {"a clipping renderable is removed from an ancestor without a mouse",
         [&](MouseRoutingTest&, Tree& t) { t.top->removeComponent(CO2DRenderable::classId()); },
         {"in P", "in C"},
         false,
         [&](MouseRoutingTest&, Tree& t) {
             addNode(t.top, {0, 0, 12, 12});
             t.top->addComponent<CO2DRenderable>()->setClipContents(true);
         },
         {}},
    };
    for (const Case& c : cases) {
        KZEntity* top = holder->appendNewChild("");
        Tree tree;
        tree.top = top;
        tree.p = mouseEntity(top, "P", {0, 0, 100, 100});
        tree.p->addComponent<CO2DRenderable>();
        tree.c = mouseEntity(tree.p, "C", {10, 10, 20, 20});
        tree.c->addComponent<CO2DRenderable>();
        tree.away = mouseEntity(top, "away", {600, 0, 100, 100}, 1);
        setPickable(tree.c, !c.cHidden);
        if (c.prepare) {
            c.prepare(*this, tree);
        }
        move(15, 15);
        EXPECT_EQ(route(), (c.cHidden ? V{"in P"} : c.first)) << c.what;
        c.change(*this, tree);
        EXPECT_EQ(route(), c.heard) << c.what;
        EXPECT_EQ(overNow(top), freshLook(15, 15)) << c.what;
        EXPECT_EQ(route(), V{}) << c.what;
        top->removeFromParent();
        holder->update(0);
        move(-5000, -5000);
        route();
    }
}

// A delegate may read what lies below its entity: a part without a mouse of its own that moves
// under a still pointer brings its owner in, and takes it out again.
TEST_F(MouseRoutingTest, ADelegateFollowsThePartsItReads) {
    struct PartHitTest {
        KZEntity* part = nullptr;
        bool test(KZEntity*, float x, float y) {
            CO2DNode* node = part->getComponent<CO2DNode>();
            const KZ2DVec local = node->parentToLocal({x, y});
            return node->containsLocalPoint(local.x, local.y);
        }
    } parts;
    KZEntity* owner = mouseEntity(holder, "owner", {0, 0, 10, 10});
    parts.part = entity(owner, "part", {200, 0, 20, 20});
    owner->getComponent<COMouse>()->hitTestDelegate =
        FastDelegate<bool(KZEntity*, float, float)>(&parts, &PartHitTest::test);
    move(50, 5);
    EXPECT_EQ(route(), V{});
    EXPECT_EQ(route(), V{});
    parts.part->getComponent<CO2DNode>()->setPos(45, 0);
    EXPECT_EQ(route(), V{"in owner"});
    parts.part->getComponent<CO2DNode>()->setPos(200, 0);
    EXPECT_EQ(route(), V{"out owner"});
}

// A delegate that reads only its own subtree: hit in its owner's box or in any child's box.
struct SubtreeHitTest {
    bool test(KZEntity* owner, float x, float y) {
        if (owner->getComponent<CO2DNode>()->containsLocalPoint(x, y)) {
            return true;
        }
        for (int i = 0; i < owner->getNumChildren(); ++i) {
            CO2DNode* part = owner->getChildAt(i)->getComponent<CO2DNode>();
            const KZ2DVec local = part ? part->parentToLocal({x, y}) : KZ2DVec();
            if (part && part->containsLocalPoint(local.x, local.y)) {
                return true;
            }
        }
        return false;
    }
};

// Such a delegate does not make every frame look under a still pointer, yet every change it
// reads is followed: its owner or a part without a mouse moving, a part taken out or put in.
TEST_F(MouseRoutingTest, ADelegateReadingItsSubtreeIsAskedAgainOnlyWhenItChanges) {
    CountingLooks counter;
    SubtreeHitTest subtree;
    KZEntity* cover = mouseEntity(holder, "cover", {0, 0, 1000, 1000}, 1);
    cover->addComponent<CO2DRenderable>()->setVisible(false);
    KZEntity* owner = mouseEntity(holder, "owner", {300, 300, 50, 50});
    owner->getComponent<COMouse>()->setSubtreeHitTest(
        FastDelegate<bool(KZEntity*, float, float)>(&subtree, &SubtreeHitTest::test));
    KZEntity* part = entity(owner, "part", {400, 0, 20, 20});
    KZEntity* far = mouseEntity(holder, "far", {500, 500, 50, 50});
    KZEntityPtr loose;
    move(15, 15);
    EXPECT_EQ(route(), V{});
    auto place = [](KZEntity* e, float x, float y) { e->getComponent<CO2DNode>()->setPos(x, y); };
    struct Step {
        const char* what;
        std::function<void()> change;
        int looks;
        V heard;
    };
    const std::vector<Step> steps = {
        {"nothing", [] {}, 0, {}},
        {"a box away moves", [&] { place(far, 520, 500); }, 0, {}},
        {"the owner's part moves away from the pointer", [&] { place(part, 410, 0); }, 0, {}},
        {"the owner slides under the pointer", [&] { place(owner, 0, 0); }, 1, {"in owner"}},
        {"nothing again", [] {}, 0, {}},
        {"its part moves", [&] { place(part, 400, 10); }, 1, {}},
        {"the owner slides off", [&] { place(owner, 300, 300); }, 1, {"out owner"}},
        {"its part slides under the pointer", [&] { place(part, -290, -290); }, 1, {"in owner"}},
        {"the part is taken out", [&] { loose = part->removeFromParent(); }, 1, {"out owner"}},
        {"the part is moved while out", [&] { place(loose.get(), -290, -290); }, 0, {}},
        {"it is put back, under the pointer",
         [&] { owner->appendChild(loose); },
         1,
         {"in owner"}},
        {"the delegate is cleared",
         [&] { owner->getComponent<COMouse>()->hitTestDelegate = COMouseHitTestDelegate::Delegate(); },
         1,
         {"out owner"}},
        {"and with it gone", [] {}, 0, {}},
    };
    for (const Step& step : steps) {
        counter.asked = 0;
        step.change();
        EXPECT_EQ(route(), step.heard) << step.what;
        EXPECT_EQ(counter.asked, step.looks) << step.what;
    }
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
