// Small reflected classes for the reflection tests: two bases under one derived class, an
// unrelated class, and KZObject classes with properties of every kind; and a helper that
// catches the layer's exception.
#pragma once

#include "core/KZObject.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <string>

// The JSON a test writes inline; a typing error in it fails the test.
inline Json::Value parseJson(const std::string& text) {
    Json::Value value;
    EXPECT_TRUE(Json::Reader().parse(text, value)) << text;
    return value;
}

// The message of the KZException call throws, or "(nothing thrown)".
template <class Call> std::string thrownMessage(Call call) {
    try {
        call();
    } catch (const KZException& e) {
        return e.getMessage();
    }
    return "(nothing thrown)";
}

enum class TestAlign : int { Left = 0, Center = 8, Right = 9 };
// Shares value names with TestAlign; each type must look names up in its own maps.
enum class TestOrder : int { Center = 1, Left = 2 };

class TestBaseA {
    KZ_REFLECTED_CLASS(TestBaseA)
    virtual ~TestBaseA() = default;
    int getA() const { return a; }
    void setA(int value) { a = value; }
    int getShared() const { return 1; }
    int a = 0;
};

class TestBaseB {
    KZ_REFLECTED_CLASS(TestBaseB)
    virtual ~TestBaseB() = default;
    float getB() const { return b; }
    void setB(float value) { b = value; }
    int getShared() const { return 2; }
    std::string getOnlyInB() const { return "from B"; }
    int addBias(int value) {
        ++calls;
        return value + bias;
    }
    float b = 0.0f;
    int bias = 100;
    int calls = 0;
};

// TestBaseB starts after TestBaseA inside it, at another address.
class TestDerived : public TestBaseA, public TestBaseB {
    KZ_REFLECTED_CLASS(TestDerived)
    int getOwnA() const { return 42; }
    int d = 0;
};

class TestUnrelated {
    KZ_REFLECTED_CLASS(TestUnrelated)
    virtual ~TestUnrelated() = default;
    int getX() const { return x; }
    void setX(int value) { x = value; }
    int x = 0;
};

class TestWidget : public KZObject {
    KZ_REFLECTED_OBJECT(TestWidget)
    int getCount() const { return count; }
    void setCount(int value) { count = value; }
    float getScale() const { return scale; }
    void setScale(float value) { scale = value; }
    bool getVisible() const { return visible; }
    void setVisible(bool value) { visible = value; }
    const std::string& getLabel() const { return label; }
    void setLabel(const std::string& value) { label = value; }
    TestAlign getAlign() const { return align; }
    void setAlign(TestAlign value) { align = value; }
    int getArea() const { return count * 2; }

    int count = 0;
    float scale = 1.0f;
    bool visible = true;
    std::string label;
    TestAlign align = TestAlign::Left;
};

// A widget with a writable pointer-typed property, which has no JSON form.
class TestLinkedWidget : public TestWidget {
    KZ_REFLECTED_OBJECT(TestLinkedWidget)
    TestWidget* getBuddy() const { return buddy; }
    void setBuddy(TestWidget* value) { buddy = value; }
    TestWidget* buddy = nullptr;
};

// A C++ base before KZObject puts the KZObject part at an offset.
struct TestPadding {
    virtual ~TestPadding() = default;
    double padding[3] = {};
};

class TestOffsetObject : public TestPadding, public KZObject {
    KZ_REFLECTED_OBJECT(TestOffsetObject)
    int getLevel() const { return level; }
    void setLevel(int value) { level = value; }
    int level = 5;
};
