/*
 * Checks how entities hold components: at most one per interface, found by class, interface or
 * name, and released later than they are removed. Listeners log added and removed components, and
 * a component notifier replays those already present when a listener connects. Some listeners
 * change or drop the entity from inside a handler, which tests the lifetime rules. The last tests
 * reach the same entity through reflection.
 */
#include "EntityTestSupport.h"
#include "TestComponents.h"

#include <gmock/gmock.h>

using namespace entitytest;
using ::testing::ElementsAre;

namespace {

// The prefix of each entry tells which event sent it, so one log can show the order between the
// entity's event and the component's own.
class ComponentLog : public KZEventListener {
public:
    std::vector<std::string> log;
    void added(KZEntity*, KZComponent* c) { log.push_back("added " + c->getClassName()); }
    void entityRemoved(KZEntity*, KZComponent* c) {
        log.push_back("entity removed " + c->getClassName());
    }
    void componentRemoved(KZComponent* c) { log.push_back("own removed " + c->getClassName()); }
};

using KZComponentTest = EntityTest;

TEST_F(KZComponentTest, OneComponentPerInterface) {
    KZEntityPtr e = named("e");
    COAnim* anim = e->addComponent<COAnim>();
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->owner(), e.get());
    EXPECT_EQ(anim->interfaceName(), "CORender");
    // COText shares the CORender interface with the COAnim already there, so it is refused and the
    // COAnim stays.
    EXPECT_EQ(e->addComponent<COText>(), nullptr);
    EXPECT_EQ(e->getComponent<CORender>(), anim);
    EXPECT_EQ(e->getComponent<COAnim>(), anim);
    // The interface is taken, but by another class, so asking for COText gives null.
    EXPECT_EQ(e->getComponent<COText>(), nullptr);
    EXPECT_EQ(e->getCO("CORender"), anim);
    // An unknown name and the name of a type that is no component both give null.
    EXPECT_EQ(e->getCO("NoSuchClass"), nullptr);
    EXPECT_EQ(e->getCO("int"), nullptr);
    // The base class itself cannot be added, and neither can an id that belongs to int.
    EXPECT_EQ(e->addComponent(KZComponent::classId()), nullptr);
    EXPECT_EQ(e->addComponent(typeOf<int>()->getId()), nullptr);
    EXPECT_EQ(e->createComponent("int"), nullptr);
    // Removing by a sibling class removes whatever holds the interface.
    EXPECT_TRUE(e->removeComponent(COText::classId()));
    EXPECT_EQ(e->getComponent<CORender>(), nullptr);
    // The slot is already empty, so the second removal reports false.
    EXPECT_FALSE(e->removeComponent(CORender::classId()));
}

TEST_F(KZComponentTest, RemovalEventsAndDeferredRelease) {
    KZEntityPtr e = named("e");
    holder->appendChild(e);
    ComponentLog log;
    e->eventComponentRemoved.connect(&log, &ComponentLog::entityRemoved);
    registerTestComponents();
    COAlpha* alpha = static_cast<COAlpha*>(e->createComponent("COAlpha"));
    ASSERT_NE(alpha, nullptr);
    alpha->eventRemoved.connect(&log, &ComponentLog::componentRemoved);
    // Adds a reference of its own, so the component can still be examined after the entity has let
    // it go.
    boost::intrusive_ptr<KZComponent> watch(alpha);
    e->removeComponent(COAlpha::classId());
    // The entity's event comes before the component's own.
    EXPECT_THAT(log.log, ElementsAre("entity removed COAlpha", "own removed COAlpha"));
    EXPECT_EQ(watch->refCount(), 2); // the removed list still holds it
    holder->update(0);
    // The update empties the removed list, which leaves the reference held by watch.
    EXPECT_EQ(watch->refCount(), 1);
}

TEST_F(KZComponentTest, NotifierReplaysPresentComponentsInInterfaceOrder) {
    KZEntityPtr e = named("e");
    e->addComponent<COText>();
    e->addComponent<COAlpha>();
    ComponentLog log;
    e->componentNotifier.connect(&log, &ComponentLog::added);
    // COText is stored under the CORender interface. Interface ids are not fixed in the test, so
    // the expected order is worked out from them: if CORender has the lower id, the two entries
    // change places.
    std::vector<std::string> expected = {"added COAlpha", "added COText"};
    if (CORender::classId() < COAlpha::classId()) {
        std::swap(expected[0], expected[1]);
    }
    EXPECT_EQ(log.log, expected);
    std::vector<int> ids = e->getComponents();
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(ids.size(), 2u);
}

// A listener that changes the entity's components while the notifier replays to it.
class ReplayChanger : public KZEventListener {
public:
    // Runs once, on the first component heard, so a change it makes cannot set off another.
    std::function<void(KZEntity*)> onFirst;
    std::vector<std::string> heard;
    void added(KZEntity* entity, KZComponent* c) {
        heard.push_back(c->getClassName());
        // The name is already in the list, so a size of 1 means this is the first call.
        if (heard.size() == 1 && onFirst) {
            onFirst(entity);
        }
    }
};

TEST_F(KZComponentTest, ReplayFollowsChangesTheListenerMakes) {
    // The replay goes in interface id order: the first interface and the one after it.
    const bool alphaFirst = COAlpha::classId() < CORender::classId();
    // Which interface comes later depends on the ids. With COAlpha first, the later one is
    // CORender, filled by a COAnim: it is removed through the interface id but added through the
    // class id.
    const int laterInterface = alphaFirst ? CORender::classId() : COAlpha::classId();
    const std::string first = alphaFirst ? "COAlpha" : "COAnim";
    const std::string later = alphaFirst ? "COAnim" : "COAlpha";
    const int laterClass = alphaFirst ? COAnim::classId() : COAlpha::classId();

    struct Case {
        const char* what;
        bool laterPresent;
        bool removeLater; // else add it
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"a later component removed meanwhile is not reported", true, true, {first}},
        {"a later component added meanwhile is reported", false, false, {first, later}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KZEntityPtr e = named("replayed");
        // The first interface is filled in both cases, so the replay has something to report and
        // the listener gets its chance to change the rest.
        e->addComponent(alphaFirst ? COAlpha::classId() : COAnim::classId());
        if (c.laterPresent) {
            e->addComponent(laterClass);
        }
        ReplayChanger listener;
        listener.onFirst = [&](KZEntity* entity) {
            if (c.removeLater) {
                entity->removeComponent(laterInterface);
            } else {
                entity->addComponent(laterClass);
            }
        };
        // The replay runs inside connect(), so the listener has already heard everything when its
        // list is compared.
        e->componentNotifier.connect(&listener, &ReplayChanger::added);
        EXPECT_EQ(listener.heard, c.heard);
    }
}

TEST_F(KZComponentTest, AncestorsAndStaticGet) {
    registerTestComponents();
    KZEntityPtr top = named("top"), mid = named("mid"), leaf = named("leaf");
    top->appendChild(mid);
    mid->appendChild(leaf);
    leaf->addComponent<COAlpha>();
    // The leaf has a COAlpha itself, but the search starts at its parent, so the result is null.
    EXPECT_EQ(leaf->getComponentInAncestors(COAlpha::classId()), nullptr);
    COAlpha* alpha = top->addComponent<COAlpha>();
    // The search passes mid, which has none, and ends at top.
    EXPECT_EQ(leaf->getComponentInAncestors(COAlpha::classId()), alpha);

    // The reflected static function takes an entity in a holder and returns its component; a null
    // entity gives null, not an exception.
    KZFunction* get = COAlpha::classType()->findStaticFunction("get");
    ASSERT_NE(get, nullptr);
    EXPECT_EQ(get->invoke(KZHolderList{makeValueHolder<KZEntity*>(nullptr)})->as<COAlpha*>(),
              nullptr);
    EXPECT_EQ(get->invoke(KZHolderList{makeValueHolder<KZEntity*>(top.get())})->as<COAlpha*>(),
              alpha);
    EXPECT_TRUE(KZEntitySystem::isComponentClassId(COAnim::classId()));
    EXPECT_FALSE(KZEntitySystem::isComponentClassId(0));
    EXPECT_FALSE(KZEntitySystem::isComponentClassName("KZEntity"));
    EXPECT_TRUE(KZEntitySystem::isComponentClassName("COText"));
}

// A component removed from inside its own removal handler's entity destruction stays valid.
class SelfDestroyer : public KZEventListener {
public:
    KZEntityPtr entity;
    bool componentAlive = false;
    void onRemoved(KZComponent* c) {
        // Drops the test's reference to the entity while its removeComponent() is still running.
        // The component has to keep an owner and a reference until this handler returns.
        entity.reset();
        componentAlive = c->owner() != nullptr && c->refCount() > 0;
    }
};

TEST_F(KZComponentTest, EntityDroppedInsideAComponentHandlerLivesUntilTheHandlerReturns) {
    SelfDestroyer destroyer;
    // Never attached to a parent, so this member is what keeps the entity alive.
    destroyer.entity = named("doomed");
    destroyer.entity->addComponent<COAlpha>()->eventRemoved.connect(&destroyer,
                                                                    &SelfDestroyer::onRemoved);
    // Read beforehand, because the entity is gone after the next call and only its id can still be
    // looked up.
    int id = destroyer.entity->id();
    destroyer.entity->removeComponent(COAlpha::classId());
    EXPECT_TRUE(destroyer.componentAlive);
    // The entity was kept for the duration of the handler only; it is no longer registered once
    // removeComponent() has returned.
    EXPECT_EQ(system->getById(id), nullptr);
}

TEST_F(KZComponentTest, DestructionRemovesComponentsAfterTheDestroyedEvent) {
    // Both listeners are declared outside the block, so they are still there for the events sent
    // while e is destroyed.
    ComponentLog log;
    Recorder recorder;
    {
        KZEntityPtr e = named("e");
        e->addComponent<COAlpha>();
        e->eventComponentRemoved.connect(&log, &ComponentLog::entityRemoved);
        e->eventEntityDestroyed.connect(&recorder, &Recorder::destroyed);
    }
    EXPECT_THAT(recorder.log, ElementsAre("destroyed e"));
    EXPECT_THAT(log.log, ElementsAre("entity removed COAlpha"));
}

TEST_F(KZComponentTest, ReflectedEntityInterface) {
    KZEntityPtr e = named("refl");
    holder->appendChild(e);
    KZClassType* type = KZEntity::classType();
    KZValueHolderPtr self = e->makeTypedHolder();
    EXPECT_EQ(type->getPropertyValue(self, "zOrder")->as<int>(), e->zOrder());
    // Arguments travel as a list of holders in parameter order; the 4 comes back as the z-order of
    // the new child.
    KZValueHolderPtr child =
        type->findMethod("addNewChild")
            ->call(self, KZHolderList{makeValueHolder<int>(4), makeValueHolder<std::string>("")});
    ASSERT_TRUE(child);
    EXPECT_EQ(child->as<KZEntity*>()->zOrder(), 4);
    type->setPropertyValue("name", self, makeValueHolder<std::string>("renamed"));
    // A name set through reflection must also reach the system's lookup by name.
    EXPECT_EQ(system->getByName("renamed"), e.get());
    Json::Value json;
    KZErrorList errors;
    // An entity does not take its state from JSON, and says so by returning false.
    EXPECT_FALSE(e->fromJson(json, errors));
}

TEST_F(KZComponentTest, EventsAreReadOnlyReflectedProperties) {
    KZEntityPtr e = named("events");
    KZClassType* type = KZEntity::classType();
    KZValueHolderPtr self = e->makeTypedHolder();
    KZValueHolderPtr update = type->getPropertyValue(self, "eventUpdate");
    ASSERT_TRUE(update);
    // Comparing addresses proves that the holder refers to the entity's own event and not to a
    // copy.
    EXPECT_EQ(&update->as<KZEvent<void(KZEntity*, float)>>(), &e->eventUpdate);
    // The type name is put together from KZEvent and the parameter types, while childNotifier has
    // a type name of its own.
    EXPECT_EQ(type->getPropertyType("eventUpdate")->getName(), "KZEvent_KZEntity_float");
    EXPECT_EQ(type->getPropertyType("childNotifier")->getName(), "KZChildNotifier");
    // Events can be read but not replaced: setting one throws, even with the value it already has.
    EXPECT_THROW(type->findProperty("eventUpdate")->set(self, update), KZException);
    EXPECT_EQ(KZComponent::classType()->getPropertyType("eventRemoved")->getName(),
              "KZEvent_KZComponent");
    EXPECT_FALSE(type->hasProperty("eventKeyPathSet"));
}

} // namespace
