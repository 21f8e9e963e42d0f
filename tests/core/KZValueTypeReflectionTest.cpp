/*
 * Uses the reflected classes for vectors and colours: member names, access by name, JSON,
 * construction and copying. Values reach the class type inside holders, either as the object
 * itself or as a pointer to it; setting and getting members goes through the pointer and so acts
 * on the original. Objects made by invoke or copy come back as pointers and are released with
 * deleteInstance.
 */
#include "core/KZValueTypes.h"

#include "ReflectionFixtures.h"

#include <gtest/gtest.h>

TEST(KZValueTypeReflectionTest, ClassesAndMembers) {
    KZClassType* vec = KZ2DVec::classType();
    EXPECT_EQ(vec->getName(), "KZ2DVec");
    EXPECT_TRUE(vec->isCopyable());
    EXPECT_EQ(vec->getPropertyNames(), (std::vector<std::string>{"x", "y"}));
    // Names come in alphabetical order, not in the r, g, b, a order of the constructor.
    EXPECT_EQ(KZColor4f::classType()->getPropertyNames(),
              (std::vector<std::string>{"a", "b", "g", "r"}));
    EXPECT_EQ(KZColor3f::classType()->getPropertyType("g"), typeOf<float>());
    EXPECT_EQ(KZColor4f::classType()->getConstructor(), nullptr);
}

TEST(KZValueTypeReflectionTest, MemberSetAcceptsNumbersOnly) {
    KZ2DVec value(1, 2);
    KZValueHolderPtr pointer = makeValueHolder<KZ2DVec*>(&value);
    KZClassType* vec = KZ2DVec::classType();
    vec->setPropertyValue("x", pointer, makeValueHolder<int>(3));
    EXPECT_EQ(value.x, 3.0f);
    // Bool and string are not converted to float: the call changes nothing, and x keeps the 3 from
    // the int.
    vec->setPropertyValue("x", pointer, makeValueHolder<bool>(true));
    vec->setPropertyValue("x", pointer, makeValueHolder<std::string>("5"));
    EXPECT_EQ(value.x, 3.0f);
    // The returned holder refers to the member itself, so writing 8 through it changes value.
    KZValueHolderPtr y = vec->getPropertyValue(pointer, "y");
    y->as<float>() = 8.0f;
    EXPECT_EQ(value.y, 8.0f);
}

TEST(KZValueTypeReflectionTest, JsonStartsFromTheDefault) {
    KZValueHolderPtr out;
    KZErrorList errors;
    ASSERT_TRUE(KZ2DVec::classType()->fromJson(out, parseJson(R"({"y": 4.5})"), errors));
    // x was not in the JSON and keeps its default of 0.
    EXPECT_EQ(out->as<KZ2DVec>(), KZ2DVec(0, 4.5f));
    ASSERT_TRUE(KZColor4f::classType()->fromString(out, R"({"r": 1, "a": 0.5})", errors));
    EXPECT_EQ(out->as<KZColor4f>(), KZColor4f(1, 0, 0, 0.5f));
    EXPECT_TRUE(errors.empty());

    KZValueHolderPtr before = out;
    EXPECT_FALSE(KZ2DVec::classType()->fromJson(out, parseJson(R"({"z": 1})"), errors));
    EXPECT_EQ(out, before);
    EXPECT_EQ(errors, KZErrorList{"KZ2DVec: there is no prop named: z"});

    Json::Value json;
    KZColor4f::classType()->toJson(json, makeValueHolder(KZColor4f(0.25f, 0.5f, 0.75f, 1)));
    EXPECT_EQ(json.getMemberNames(), (std::vector<std::string>{"a", "b", "g", "r"}));
    EXPECT_EQ(json["g"].asDouble(), 0.5);
}

TEST(KZValueTypeReflectionTest, ConstructorCopyAndEquality) {
    KZClassType* vec = KZ2DVec::classType();
    KZValueHolderPtr created =
        vec->getConstructor()->invoke({makeValueHolder(1.0f), makeValueHolder(2.0f)});
    KZ2DVec* made = created->as<KZ2DVec*>();
    EXPECT_EQ(*made, KZ2DVec(1, 2));
    vec->deleteInstance(created);

    KZValueHolderPtr held = makeValueHolder(KZColor3f(0.1f, 0.2f, 0.3f));
    KZValueHolderPtr copy = KZColor3f::classType()->copy(held);
    // copy holds a separate object: changing its r leaves the held colour at 0.1.
    copy->as<KZColor3f*>()->r = 9;
    EXPECT_EQ(held->as<KZColor3f>().r, 0.1f);
    KZColor3f::classType()->deleteInstance(copy);

    EXPECT_TRUE(valuesEqual(makeValueHolder(KZ2DVec(1, 2)), makeValueHolder(KZ2DVec(1, 2))));
    EXPECT_FALSE(valuesEqual(makeValueHolder(KZ2DVec(1, 2)), makeValueHolder(KZ2DVec(1, 3))));
}
