/*
 * Tests how events appear to the reflection system: as classes named after their argument types,
 * and as read-only properties of the object that owns them. The sample emitter registers one
 * ordinary property and one event, so the tests can show that the event is reachable by name and
 * can be connected to, but is neither assigned, copied nor written to JSON.
 */
#include "core/KZEvent.h"
#include "core/KZObject.h"

#include "ReflectionFixtures.h"

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

namespace {

class TestEmitter : public KZObject {
    KZ_REFLECTED_OBJECT(TestEmitter)
    int getValue() const { return value; }
    void setValue(int newValue) { value = newValue; }
    int value = 0;
    KZEvent<void(int)> eventChanged;
};

void TestEmitter::registerClass() {
    // addEvent registers the member by address and takes no setter, which is why the property it
    // makes is read-only.
    KZClassTypeImpl<TestEmitter>::instance()
        ->declare("TestEmitter")
        .addBase<KZObject>()
        .setSerializer(new KZObjectSerializer())
        .addProperty("value", &TestEmitter::getValue, &TestEmitter::setValue)
        .addEvent("eventChanged", &TestEmitter::eventChanged);
}

struct Counter : KZEventListener {
    void onChanged(int value) { total += value; }
    int total = 0;
};

} // namespace

TEST(KZEventReflectionTest, EventClassNamesFollowTheArgumentTypes) {
    KZEvent<void()> none;
    KZEvent<void(int, float)> numbers;
    // The name drops the pointer, const and reference, so this event gives TestUnrelated and
    // std::string. An argument type without a known name, such as the vector, becomes "unknown".
    KZEvent<void(TestUnrelated*, const std::string&)> mixed;
    KZEvent<void(bool, std::vector<int>)> container;
    EXPECT_EQ(KZEvent<void()>::classType()->getName(), "KZEvent_void");
    EXPECT_EQ(KZEvent<void(int, float)>::classType()->getName(), "KZEvent_int_float");
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // template list.
    EXPECT_EQ((KZEvent<void(TestUnrelated*, const std::string&)>::classType()->getName()),
              "KZEvent_TestUnrelated_std::string");
    EXPECT_EQ((KZEvent<void(bool, std::vector<int>)>::classType()->getName()),
              "KZEvent_bool_unknown");

    KZClassType* base = KZEventBase::classType();
    EXPECT_EQ(base->getName(), "KZEvent");
    ASSERT_EQ(KZEvent<void()>::classType()->getBases().size(), 1u);
    // The typed events share one base class, so code can recognise any of these through
    // KZEventBase.
    EXPECT_EQ(KZEvent<void()>::classType()->getBases()[0].type, base);
    EXPECT_EQ(KZTypeRegistry::instance()->getTypeByName("KZEvent_int_float"),
              KZEvent<void(int, float)>::classType());
}

TEST(KZEventReflectionTest, EventsAreReadOnlyPropertiesOfTheirOwner) {
    boost::intrusive_ptr<TestEmitter> emitter(new TestEmitter());
    KZValueHolderPtr event = emitter->getPropertyValue("eventChanged");
    ASSERT_TRUE(event);
    EXPECT_TRUE(event->isReference());
    EXPECT_EQ(event->getType(), KZEvent<void(int)>::classType());

    Counter counter;
    // The holder refers to the emitter's own event. The raise below goes through the member
    // directly and still reaches the counter, which a copy of the event would not allow.
    event->as<KZEvent<void(int)>>().connect(&counter, &Counter::onChanged);
    emitter->eventChanged.raise(4);
    EXPECT_EQ(counter.total, 4);

    KZClassType* type = TestEmitter::classType();
    EXPECT_TRUE(type->findProperty("eventChanged")->isReadOnly());
    // The property's own set throws even when the value is the very event it already holds.
    EXPECT_THROW(type->findProperty("eventChanged")->set(emitter->makeTypedHolder(), event),
                 KZException);
    EXPECT_EQ(thrownMessage([&] { KZEvent<void(int)>::classType()->copy(event); }),
              "Can't copy this type!");

    // The JSON form leaves events out, and naming one in a document is an error.
    Json::Value json;
    emitter->toJson(json, emptyHolder());
    EXPECT_EQ(json.getMemberNames(), std::vector<std::string>{"value"});
    KZErrorList errors;
    // Unlike the silent omission on writing, reading reports the event by owner and name and the
    // whole call fails.
    EXPECT_FALSE(emitter->fromJsonString(R"({"eventChanged": 1})", errors));
    EXPECT_EQ(errors, KZErrorList{"TestEmitter: Cannot set read-only prop eventChanged"});
}

TEST(KZEventReflectionTest, ConnectionsAreReflectedWithoutMembers) {
    KZClassType* type = KZEventConnection::classType();
    EXPECT_EQ(type->getName(), "KZEventConnection");
    // A connection can be named and passed as a type, but offers no properties to read.
    EXPECT_TRUE(type->getPropertyNames().empty());
    EXPECT_EQ(KZTypeRegistry::instance()->getTypeByName("KZEventConnection"), type);
}
