/*
 * Checks KZCOAutoPtr, a pointer that follows a component of one class on an entity. Binding with
 * setEntity finds a present component or waits for one to be added, and reports through notifier
 * and eventLost; set points at one component without following an entity. After a loss the pointer
 * stays empty until it is bound again. An Owner counts both events, and the tests vary whether
 * listening, binding or adding the component comes first.
 */
#include "entity/KZCOAutoPtr.h"
#include "EntityTestSupport.h"
#include "TestComponents.h"

using namespace entitytest;

namespace {

// listen() is separate from binding, so a test can connect before or after the component is found.
class Owner : public KZEventListener {
public:
    KZCOAutoPtr<COAnim> anim;
    int found = 0;
    int lost = 0;
    void onFound() { ++found; }
    void onLost() { ++lost; }
    void listen() {
        anim.notifier.connect(this, &Owner::onFound);
        anim.eventLost.connect(this, &Owner::onLost);
    }
};

using KZCOAutoPtrTest = EntityTest;

TEST_F(KZCOAutoPtrTest, FollowsAPresentComponent) {
    KZEntityPtr e = named("e");
    COAnim* anim = e->addComponent<COAnim>();
    Owner owner;
    owner.anim.setEntity(e.get());
    EXPECT_TRUE(owner.anim.isSet());
    EXPECT_EQ(owner.anim.get(), anim);
    owner.listen();
    EXPECT_EQ(owner.found, 1); // called at once
}

TEST_F(KZCOAutoPtrTest, WaitsFollowsAndLoses) {
    KZEntityPtr e = named("e");
    Owner owner;
    owner.listen();
    // Bound while the entity has no component, so the pointer is empty and nothing has been
    // reported yet.
    owner.anim.setEntity(e.get());
    EXPECT_FALSE(owner.anim.isSet());
    EXPECT_EQ(owner.anim.operator->(), nullptr); // logs
    e->addComponent<COAnim>();
    EXPECT_EQ(owner.found, 1);
    EXPECT_NE(owner.anim.get(), nullptr);
    e->removeComponent(COAnim::classId());
    EXPECT_EQ(owner.lost, 1);
    EXPECT_FALSE(owner.anim.isSet());
    EXPECT_EQ(owner.anim.get(), nullptr);
    e->addComponent<COAnim>(); // not picked up until bound again
    EXPECT_EQ(owner.found, 1);
    // Binding to the same entity again looks for a present component, so found goes from 1 to 2.
    owner.anim.setEntity(e.get());
    EXPECT_EQ(owner.found, 2);
}

TEST_F(KZCOAutoPtrTest, OtherBranchOfTheInterfaceKeepsItWaiting) {
    KZEntityPtr e = named("e");
    // COText takes the same CORender interface that COAnim would, but it is not a COAnim. The
    // pointer keeps waiting, and removing the COText is no loss because it was never found.
    e->addComponent<COText>();
    Owner owner;
    owner.anim.setEntity(e.get());
    EXPECT_FALSE(owner.anim.isSet());
    e->removeComponent(COText::classId());
    EXPECT_EQ(owner.lost, 0);
}

TEST_F(KZCOAutoPtrTest, RebindingToAnEntityWithoutTheComponentWaitsAgain) {
    KZEntityPtr a = named("a"), b = named("b");
    a->addComponent<COAnim>();
    Owner owner;
    owner.anim.setEntity(a.get());
    // The second binding replaces the first, so the COAnim on a no longer counts and listening
    // reports nothing until b gets its own.
    owner.anim.setEntity(b.get());
    EXPECT_FALSE(owner.anim.isSet());
    owner.listen();
    EXPECT_EQ(owner.found, 0);
    b->addComponent<COAnim>();
    EXPECT_EQ(owner.found, 1);
}

TEST_F(KZCOAutoPtrTest, PointingAtOneComponent) {
    KZEntityPtr e = named("e");
    COAnim* anim = e->addComponent<COAnim>();
    Owner owner;
    owner.listen();
    owner.anim.set(anim);
    EXPECT_EQ(owner.anim.get(), anim);
    // isSet() stays false after set(), although get() returns the component.
    EXPECT_FALSE(owner.anim.isSet());
    e->removeComponent(COAnim::classId());
    EXPECT_EQ(owner.anim.get(), nullptr);
    // Both counters only grow, so a sum of 0 means that neither event was sent, although the
    // pointer did become null.
    EXPECT_EQ(owner.found + owner.lost, 0);
}

// The class test is kept for the component that passed it, and made again for every other one
// pointed at, also one that replaces it on the same entity.
TEST_F(KZCOAutoPtrTest, EveryNewTargetIsTestedForTheClass) {
    KZEntityPtr e = named("e"), f = named("f");
    COAnim* anim = e->addComponent<COAnim>();
    COText* text = f->addComponent<COText>();
    KZCOAutoPtr<COAnim> pointer;
    pointer.set(anim);
    EXPECT_EQ(pointer.get(), anim);
    // Asked twice, so the second answer covers the kept result of the class test.
    EXPECT_EQ(pointer.get(), anim);
    // A COText must not pass on the result kept for the COAnim, though both share an interface.
    pointer.set(text);
    EXPECT_EQ(pointer.get(), nullptr);
    EXPECT_FALSE(pointer);
    pointer.set(anim);
    EXPECT_EQ(pointer.get(), anim);

    // Typed to the interface class, this pointer accepts both the COAnim and the COText.
    KZCOAutoPtr<CORender> render;
    render.setEntity(e.get());
    EXPECT_EQ(render.get(), anim);
    e->removeComponent(COAnim::classId());
    EXPECT_EQ(render.get(), nullptr);
    // Fills the same interface on the same entity, so neither the entity nor the interface id
    // tells it from the removed component.
    COText* replacement = e->addComponent<COText>();
    render.setEntity(e.get());
    EXPECT_EQ(render.get(), replacement);
    render.setEntity(f.get());
    EXPECT_EQ(render.get(), text);
    render.setEntity(nullptr);
    EXPECT_EQ(render.get(), nullptr);
}

TEST_F(KZCOAutoPtrTest, DestroyedPointerHearsNothingMore) {
    KZEntityPtr e = named("e");
    {
        // The pointer dies while it still waits on the living entity. The add and the removal
        // below must not call into it, and there is no value left to compare.
        Owner owner;
        owner.anim.setEntity(e.get());
    }
    e->addComponent<COAnim>();
    e->removeComponent(COAnim::classId());
    SUCCEED();
}

} // namespace
