/*
 * Checks the lifetime of the entity system and its bookkeeping of ids and names. The lifecycle
 * tests tear down the shared instance themselves and let instance() build a new one, while the
 * others use the common fixture. Names are compared from both sides, the entity's own name and the
 * system's lookup, because a rename has to keep the two in step.
 */
#include "EntityTestSupport.h"

using namespace entitytest;

namespace {

TEST(KZEntitySystemLifecycle, RootAndIdsAfterConstruction) {
    // Starts from a new system so that the ids are predictable: the root takes 1 and the next
    // entity 2.
    KZEntitySystem::destroy();
    KZEntitySystem* system = KZEntitySystem::instance();
    EXPECT_EQ(system->getRoot()->id(), 1);
    EXPECT_EQ(system->getByName("root"), system->getRoot());
    EXPECT_TRUE(system->exists("root"));
    KZEntityPtr first = system->createEntity("");
    EXPECT_EQ(first->id(), 2);
    // Releases the only reference, which destroys the entity. Its id 2 is not handed out again, so
    // the next entity gets 3.
    first.reset();
    EXPECT_EQ(system->getById(2), nullptr);
    EXPECT_EQ(system->createEntity("")->id(), 3);
}

class Shutdown : public KZEventListener {
public:
    std::vector<std::string> log;
    void started() { log.push_back(std::string("started ") + (rootAlive() ? "tree" : "no tree")); }
    void released() {
        log.push_back(std::string("released ") + (rootAlive() ? "tree" : "no tree"));
    }
    void destroyed(KZEntity* e) { log.push_back("destroyed " + label(e)); }
    // Called while destroy() is running, so it relies on instance() still returning the system
    // that is shutting down. A null root is logged as "no tree".
    bool rootAlive() const { return KZEntitySystem::instance()->getRoot() != nullptr; }
};

TEST(KZEntitySystemLifecycle, ShutdownReleasesTheTreeBetweenItsTwoEvents) {
    // Declared outside the block because its handlers run during destroy(), after the block has
    // ended.
    Shutdown listener;
    {
        KZEntitySystem* system = KZEntitySystem::instance();
        system->eventDestroyStarted.connect(&listener, &Shutdown::started);
        system->eventRootReleased.connect(&listener, &Shutdown::released);
        KZEntity* child = system->getRoot()->appendNewChild("");
        child->setName("leaf");
        child->eventEntityDestroyed.connect(&listener, &Shutdown::destroyed);
        system->getRoot()->eventEntityDestroyed.connect(&listener, &Shutdown::destroyed);
    }
    KZEntitySystem::destroy();
    // The child goes before the root, and its name can still be read inside its destroyed event.
    EXPECT_EQ(listener.log, (std::vector<std::string>{"started tree", "destroyed leaf",
                                                      "destroyed root", "released no tree"}));
}

using KZEntitySystemTest = EntityTest;

TEST_F(KZEntitySystemTest, NameClashes) {
    KZEntityPtr three = named("three"), five = named("five");
    // With false, a name held by another entity is refused and both entities keep their names.
    system->setEntityName(five->id(), "three", false);
    EXPECT_EQ(five->name(), "five");
    EXPECT_EQ(system->getByName("three"), three.get());

    // Setting an entity's own current name again is not a clash.
    system->setEntityName(three->id(), "three", false);
    EXPECT_EQ(three->name(), "three");

    // With true, five takes the name over: three becomes unnamed, and "five" no longer finds
    // anything.
    system->setEntityName(five->id(), "three", true);
    EXPECT_EQ(five->name(), "three");
    EXPECT_EQ(three->name(), "");
    EXPECT_EQ(system->getByName("three"), five.get());
    EXPECT_EQ(system->getByName("five"), nullptr);

    // An id without an entity must not leave a name registered.
    system->setEntityName(12345678, "ghost", true);
    EXPECT_FALSE(system->exists("ghost"));
}

TEST_F(KZEntitySystemTest, RenamingToEmptyFreesTheName) {
    KZEntityPtr a = named("a"), b = named("b");
    a->setName("");
    EXPECT_EQ(a->name(), "");
    EXPECT_FALSE(system->exists("a"));
    // The empty name means unnamed and is not entered in the lookup.
    EXPECT_FALSE(system->exists(""));
    // Two unnamed entities never clash, and naming one does not touch the other.
    b->setName("");
    a->setName("a2");
    EXPECT_EQ(b->name(), "");
    EXPECT_EQ(system->getByName("a2"), a.get());
}

TEST_F(KZEntitySystemTest, DestroyedEntityFreesItsIdAndName) {
    KZEntityPtr a = named("gone");
    int id = a->id();
    a.reset();
    EXPECT_EQ(system->getById(id), nullptr);
    EXPECT_FALSE(system->exists("gone"));
    KZEntityPtr again = named("gone");
    EXPECT_EQ(again->name(), "gone");
    // The name can be reused after destruction, but the id keeps rising.
    EXPECT_GT(again->id(), id);
}

} // namespace
