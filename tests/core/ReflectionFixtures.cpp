/*
 * Registers the fixture classes with the reflection layer, each through its own registerClass,
 * which declares a name and then chains bases, properties, members and methods onto the type's
 * single instance. The plain classes cover name clashes between two bases, raw member access and a
 * method call. The KZObject classes add serializers and properties of several kinds, among them an
 * enum, a pointer and a read-only value.
 */
#include "ReflectionFixtures.h"

// "a" goes through the getter and setter, while "rawA" reaches the same field directly.
void TestBaseA::registerClass() {
    KZClassTypeImpl<TestBaseA>::instance()
        ->declare("TestBaseA")
        .addProperty("a", &TestBaseA::getA, &TestBaseA::setA)
        .addReadOnlyProperty("shared", &TestBaseA::getShared)
        .addMember("rawA", &TestBaseA::a);
}

// "shared" gives 2 here and 1 in TestBaseA, so the value tells which base answered. addBias also
// uses the object's state: 5 gives 105 and counts one call.
void TestBaseB::registerClass() {
    KZClassTypeImpl<TestBaseB>::instance()
        ->declare("TestBaseB")
        .addProperty("b", &TestBaseB::getB, &TestBaseB::setB)
        .addReadOnlyProperty("shared", &TestBaseB::getShared)
        .addReadOnlyProperty("onlyInB", &TestBaseB::getOnlyInB)
        .addMember("rawB", &TestBaseB::b)
        .addMethod("addBias", &TestBaseB::addBias);
}

// Its own "a" is read-only and gives 42, beside the writable "a" of TestBaseA, so a reader can
// tell which one was found.
void TestDerived::registerClass() {
    KZClassTypeImpl<TestDerived>::instance()
        ->declare("TestDerived")
        .addConstructor<>()
        .addBase<TestBaseA>()
        .addBase<TestBaseB>()
        .addReadOnlyProperty("a", &TestDerived::getOwnA);
}

// "x" and "eventX" are backed by the same int field.
void TestUnrelated::registerClass() {
    KZClassTypeImpl<TestUnrelated>::instance()
        ->declare("TestUnrelated")
        .addProperty("x", &TestUnrelated::getX, &TestUnrelated::setX)
        .addEvent("eventX", &TestUnrelated::x);
}

void TestWidget::registerClass() {
    // The enum is declared ahead of the class whose "align" property has that type. Its values 0,
    // 8 and 9 leave a gap, so a value is not the same as its position.
    KZEnumTypeImpl<TestAlign>::instance()
        ->declare("TestAlign")
        .addValue(TestAlign::Left, "TA_LEFT")
        .addValue(TestAlign::Center, "TA_CENTER")
        .addValue(TestAlign::Right, "TA_RIGHT");
    // "area" is computed as twice the count, so 3 gives 6, and it has no setter to write it back.
    KZClassTypeImpl<TestWidget>::instance()
        ->declare("TestWidget")
        .addBase<KZObject>()
        .setSerializer(new KZObjectSerializer())
        .addProperty("count", &TestWidget::getCount, &TestWidget::setCount)
        .addProperty("scale", &TestWidget::getScale, &TestWidget::setScale)
        .addProperty("visible", &TestWidget::getVisible, &TestWidget::setVisible)
        .addProperty("label", &TestWidget::getLabel, &TestWidget::setLabel)
        .addProperty("align", &TestWidget::getAlign, &TestWidget::setAlign)
        .addReadOnlyProperty("area", &TestWidget::getArea);
}

void TestLinkedWidget::registerClass() {
    KZClassTypeImpl<TestLinkedWidget>::instance()
        ->declare("TestLinkedWidget")
        .addBase<TestWidget>()
        .setSerializer(new KZObjectSerializer())
        .addProperty("buddy", &TestLinkedWidget::getBuddy, &TestLinkedWidget::setBuddy);
}

// TestPadding is not declared as a base. It lies before the KZObject part, so going from this
// class to KZObject has to shift the address.
void TestOffsetObject::registerClass() {
    KZClassTypeImpl<TestOffsetObject>::instance()
        ->declare("TestOffsetObject")
        .addBase<KZObject>()
        .setSerializer(new KZObjectSerializer())
        .addProperty("level", &TestOffsetObject::getLevel, &TestOffsetObject::setLevel);
}
