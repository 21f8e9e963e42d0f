/*
 * Tests enum descriptions that translate between enum values, their numbers and their registered
 * names, as plain text and as JSON. Each enum has its own table, filled once by a chain of declare
 * and addValue calls, so the same name can stand for different numbers in two enums. Bad data adds
 * a message to an error list, whereas asking for the number of a holder of the wrong type throws.
 */
#include "core/KZEnum.h"

#include "ReflectionFixtures.h"

#include <gtest/gtest.h>

namespace {

// The enum is declared while TestWidget registers, so that call has to come before the table is
// used.
KZEnumTypeImpl<TestAlign>* alignType() {
    TestWidget::classType(); // declares TestAlign
    return KZEnumTypeImpl<TestAlign>::instance();
}

KZEnumTypeImpl<TestOrder>* orderType() {
    // The static local makes the chain run once, however many tests ask for the type.
    static KZEnumTypeImpl<TestOrder>* type = &KZEnumTypeImpl<TestOrder>::instance()
                                                  ->declare("TestOrder")
                                                  .addValue(TestOrder::Center, "TA_CENTER")
                                                  .addValue(TestOrder::Left, "TA_LEFT");
    return type;
}

} // namespace

TEST(KZEnumTypeTest, NamesAndValues) {
    KZEnumType* align = alignType();
    EXPECT_EQ(align->getName(), "TestAlign");
    EXPECT_EQ(align->getBaseName(), "TestAlign");
    EXPECT_EQ(KZTypeRegistry::instance()->getTypeByName("TestAlign"), align);

    KZValueHolderPtr out;
    KZErrorList errors;
    ASSERT_TRUE(align->fromString(out, "TA_CENTER", errors));
    EXPECT_EQ(out->getType(), align);
    EXPECT_EQ(align->getValue(out), 8);
    EXPECT_EQ(align->toString(out), "TA_CENTER");
    Json::Value json;
    align->toJson(json, out);
    EXPECT_EQ(json.asString(), "TA_CENTER");

    // The same names in another enum give that enum's values.
    ASSERT_TRUE(orderType()->fromString(out, "TA_CENTER", errors));
    EXPECT_EQ(orderType()->getValue(out), 1);
    EXPECT_TRUE(errors.empty());
}

TEST(KZEnumTypeTest, BadDataMessages) {
    KZEnumType* align = alignType();
    KZValueHolderPtr out;
    KZErrorList errors;
    EXPECT_FALSE(align->fromString(out, "ta_center", errors));
    // JSON is read by name only: the number 8 is refused although it is the value of TA_CENTER.
    EXPECT_FALSE(align->fromJson(out, Json::Value(8), errors));
    // A good value still succeeds with errors already in the list, and adds none.
    EXPECT_TRUE(align->fromJson(out, Json::Value("TA_RIGHT"), errors));
    EXPECT_EQ(errors, (KZErrorList{"TestAlign: ta_center is not a valid value",
                                   "TestAlign: invalid value"}));
    EXPECT_EQ(align->getValue(out), 9);
}

TEST(KZEnumTypeTest, ConvertTakesAnyIntegerOnly) {
    KZEnumType* align = alignType();
    // Conversion doesn't check that the number has a name. 42 becomes a valid enum holder that
    // prints as N/A, and toJson leaves its output untouched for it.
    KZValueHolderPtr unnamed = align->convert(makeValueHolder<int>(42));
    EXPECT_EQ(unnamed->getType(), align);
    EXPECT_EQ(align->getValue(unnamed), 42);
    EXPECT_EQ(align->toString(unnamed), "N/A");
    Json::Value untouched("keep");
    align->toJson(untouched, unnamed);
    EXPECT_EQ(untouched.asString(), "keep");

    EXPECT_EQ(align->convert(unnamed), unnamed);
    // A failed conversion gives an int holder with 0, not an empty one, so callers must look at
    // the type to notice it.
    KZValueHolderPtr failed = align->convert(makeValueHolder<float>(1.0f));
    EXPECT_EQ(failed->getType(), typeOf<int>());
    EXPECT_EQ(failed->as<int>(), 0);
    // Another enum is not an integer.
    EXPECT_EQ(align->convert(makeValueHolder(TestOrder::Left))->getType(), typeOf<int>());
}

TEST(KZEnumTypeTest, EqualityAndMisuse) {
    KZEnumType* align = alignType();
    EXPECT_TRUE(align->equals(makeValueHolder(TestAlign::Left), makeValueHolder(TestAlign::Left)));
    EXPECT_FALSE(
        align->equals(makeValueHolder(TestAlign::Left), makeValueHolder(TestAlign::Right)));
    // The types must match as well as the numbers, so an int never equals an enum value.
    EXPECT_FALSE(align->equals(makeValueHolder(TestAlign::Left), makeValueHolder<int>(0)));
    EXPECT_EQ(align->toString(makeValueHolder<int>(0)), "N/A");
    EXPECT_TRUE(align->isCopyable());
    EXPECT_EQ(thrownMessage([&] { align->getValue(makeValueHolder<int>(8)); }),
              "invalid as request");
}

TEST(KZEnumTypeTest, ALaterPairReplacesTheEarlierEntry) {
    enum class Replaced : int { One = 1, Two = 2 };
    auto& type = KZEnumTypeImpl<Replaced>::instance()
                     ->declare("TestReplaced")
                     .addValue(Replaced::One, "ONE")
                     .addValue(Replaced::One, "UNO")
                     .addValue(Replaced::Two, "UNO");
    // The two directions are separate maps, each keeping its latest entry. After the three calls 1
    // is written as UNO, UNO reads as 2, and ONE still reads as 1, so writing 1 and reading it
    // back gives 2.
    EXPECT_EQ(type.valueNames().at(1), "UNO");
    EXPECT_EQ(type.nameValues().at("UNO"), 2);
    EXPECT_EQ(type.nameValues().at("ONE"), 1);
}
