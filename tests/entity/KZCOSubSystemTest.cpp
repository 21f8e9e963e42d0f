/*
 * Checks the tree of wrappers that KZCOSubSystem keeps beside the entity tree for one component
 * interface. An entity with a component gets a wrapper, and ancestors without one get placeholders
 * that link it up to the root and go when nothing below needs them. The tests change components,
 * parents and z-orders, then compare the wrapper tree as text, written by RenderRegistry.
 */
#include "entity/KZCOSubSystem.h"
#include "EntityTestSupport.h"
#include "TestComponents.h"

#include <gmock/gmock.h>

using namespace entitytest;
using ::testing::ElementsAre;

namespace {

class RenderRegistry : public KZCOSubSystem<CORender> {
public:
    // Registers for the CORender interface, so COAnim and COText both count. The destructor undoes
    // it, so the entity system keeps no pointer to a dead registry.
    RenderRegistry() { KZEntitySystem::instance()->registerSubSystem(CORender::classId(), this); }
    ~RenderRegistry() override {
        KZEntitySystem::instance()->unregisterSubSystem(CORender::classId());
    }

    // "name[C]" for a wrapper with a component, "name" for a placeholder, children in braces.
    std::string describe(const Wrapper* w) const {
        // Recurses in the stored order of the children, so the text also shows sorting: a
        // placeholder H over a wrapped leaf reads "H{leaf[C]}".
        std::string out = label(w->entity) + (w->component ? "[C]" : "");
        if (!w->children.empty()) {
            out += "{";
            for (size_t i = 0; i < w->children.size(); ++i) {
                out += (i ? " " : "") + describe(w->children[i]);
            }
            out += "}";
        }
        return out;
    }
    std::string below(KZEntity* entity) const {
        // Wrappers are found by entity id; "none" means the entity has neither a component nor a
        // placeholder.
        auto found = wrappers.find(entity->id());
        return found == wrappers.end() ? "none" : describe(found->second.get());
    }
};

class KZCOSubSystemTest : public EntityTest {
public:
    void SetUp() override {
        EntityTest::SetUp();
        holder->setName("H");
    }
    // Built before SetUp runs and destroyed after TearDown, so it sees the holder being attached
    // and detached.
    RenderRegistry registry;
};

TEST_F(KZCOSubSystemTest, PlaceholdersLinkAComponentToTheRootAndArePruned) {
    KZEntityPtr leaf = named("leaf"), mid = named("mid");
    // The component comes first and the branch is attached last, so a single attach has to bring
    // in the whole chain.
    leaf->addComponent<COAnim>();
    mid->appendChild(leaf);
    holder->appendChild(mid);
    EXPECT_EQ(registry.below(holder), "H{mid{leaf[C]}}");
    // Searched for as a part, because the root may have other children in the tree.
    EXPECT_NE(registry.describe(registry.rootWrapper).find("H{mid{leaf[C]}}"), std::string::npos);
    // Nothing below mid or H has a component any more, so the whole chain of placeholders goes.
    leaf->removeComponent(COAnim::classId());
    EXPECT_EQ(registry.below(mid.get()), "none");
    EXPECT_EQ(registry.below(holder), "none");
    EXPECT_EQ(registry.below(leaf.get()), "none");
}

TEST_F(KZCOSubSystemTest, ComponentUnderAnAttachedChainAndFillingAPlaceholder) {
    KZEntity* mid = holder->appendNewChild("");
    mid->setName("mid");
    KZEntity* leaf = mid->appendNewChild("");
    leaf->setName("leaf");
    leaf->addComponent<COText>();
    EXPECT_EQ(registry.below(holder), "H{mid{leaf[C]}}");
    mid->addComponent<COAnim>();
    EXPECT_EQ(registry.below(holder), "H{mid[C]{leaf[C]}}");
    // Removing by the interface id takes the COAnim. The leaf still needs a link, so mid turns
    // back into a placeholder and is not dropped.
    mid->removeComponent(CORender::classId());
    EXPECT_EQ(registry.below(holder), "H{mid{leaf[C]}}");
}

TEST_F(KZCOSubSystemTest, ChildrenInZOrderThenIdAndMoves) {
    KZEntityPtr a = named("a"), b = named("b"), c = named("c");
    for (const KZEntityPtr& e : {a, b, c}) {
        e->addComponent<COAnim>();
    }
    holder->addChild(c, 2);
    // b and a share z-order 1 and b is added first, yet a comes first in the result: the tie is
    // settled by id, and a was created earlier.
    holder->addChild(b, 1);
    holder->addChild(a, 1);
    EXPECT_EQ(registry.below(holder), "H{a[C] b[C] c[C]}");
    c->changeZOrder(0, false);
    EXPECT_EQ(registry.below(holder), "H{c[C] a[C] b[C]}");
    b->removeFromParent();
    EXPECT_EQ(registry.below(holder), "H{c[C] a[C]}");
    // Detached, b keeps its wrapper because it still has its component.
    EXPECT_EQ(registry.below(b.get()), "b[C]");
    a->appendChild(b);
    EXPECT_EQ(registry.below(holder), "H{c[C] a[C]{b[C]}}");
}

// Uses the plain fixture so that the registry can be made after the tree; registering then has to
// find the components already there.
TEST_F(EntityTest, RegisteringLearnsPresentComponentsInTreeOrder) {
    holder->setName("H");
    KZEntity* a = holder->appendNewChild("");
    a->setName("a");
    a->addComponent<COAnim>();
    KZEntity* a1 = a->appendNewChild("");
    a1->setName("a1");
    a1->addComponent<COText>();
    RenderRegistry registry;
    EXPECT_EQ(registry.below(holder), "H{a[C]{a1[C]}}");
}

TEST_F(KZCOSubSystemTest, PlaceholderGoesWithItsEntity) {
    KZEntityPtr mid = named("mid"), leaf = named("leaf");
    mid->appendChild(leaf);
    leaf->addComponent<COAnim>();
    holder->appendChild(mid);
    mid->removeFromParent();
    // The placeholder of mid survives the detaching, since the leaf below it still has a
    // component.
    EXPECT_EQ(registry.below(mid.get()), "mid{leaf[C]}");
    leaf.reset();
    mid.reset();
    // Gives releases that wait for an update their turn before the wrappers are counted.
    holder->update(0);
    EXPECT_EQ(registry.wrappers.size(), 2u); // the root's and H's placeholder
}

TEST_F(KZCOSubSystemTest, RootWrapperKeepsLivingWithoutComponent) {
    KZEntity* root = system->getRoot();
    root->addComponent<COAnim>();
    EXPECT_NE(registry.rootWrapper->component, nullptr);
    root->removeComponent(COAnim::classId());
    // The root's wrapper itself stays and only its component pointer is cleared, so rootWrapper
    // can still be used.
    EXPECT_EQ(registry.rootWrapper->component, nullptr);
    EXPECT_EQ(registry.below(root).substr(0, 4), "root");
}

} // namespace
