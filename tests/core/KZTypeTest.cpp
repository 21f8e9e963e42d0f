/*
 * Checks the reflected types and the registry that holds them. Types come from typeOf or a class's
 * classType and work on values in holders; the tests pass holders, JSON or text through a type's
 * conversion, parsing, printing and comparing calls, often by tables. How failure is told differs
 * by call: convert gives a fallback or an empty holder, the parsing calls return false with a
 * message, and void throws. The registry is shared between tests, so they do not rely on exact id
 * values beyond 1.
 */
#include "core/KZClass.h"

#include "ReflectionFixtures.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <cmath>

namespace {

KZType* intType() {
    return typeOf<int>();
}
KZType* floatType() {
    return typeOf<float>();
}


} // namespace

TEST(KZTypeRegistryTest, IdsAreDenseAndClassLookupRefusesOtherIds) {
    KZTypeRegistry* registry = KZTypeRegistry::instance();
    // Asking for a type first makes sure the registry holds at least one before id 1 is read.
    typeOf<int>();
    ASSERT_NE(registry->getType(1), nullptr);
    EXPECT_EQ(registry->getType(1)->getId(), 1);
    // Ids start at 1 with no gaps, so the count itself is the last valid id.
    for (int id = 1; id <= registry->typeCount(); ++id) {
        EXPECT_EQ(registry->getType(id)->getId(), id);
    }
    EXPECT_EQ(registry->getClassType(0), nullptr);
    EXPECT_EQ(registry->getClassType(-5), nullptr);
    EXPECT_EQ(registry->getClassType(registry->typeCount() + 1), nullptr);
    // The int type has a valid id but is no class, so the class lookup gives null, as for ids out
    // of range.
    EXPECT_EQ(registry->getClassType(intType()->getId()), nullptr);
    EXPECT_EQ(registry->getClassType(TestUnrelated::classId()), TestUnrelated::classType());
}

TEST(KZTypeRegistryTest, NamesFindTypesAndPointerTypesStayUnnamed) {
    KZTypeRegistry* registry = KZTypeRegistry::instance();
    typeOf<void>();
    typeOf<bool>();
    typeOf<int>();
    typeOf<float>();
    typeOf<std::string>();
    for (const char* name : {"void", "bool", "int", "float", "std::string"}) {
        ASSERT_NE(registry->getTypeByName(name), nullptr) << name;
        EXPECT_EQ(registry->getTypeByName(name)->getName(), name);
        EXPECT_TRUE(registry->getTypeByName(name)->isRegistered());
    }
    EXPECT_EQ(registry->getTypeByName("TestUnrelated"), TestUnrelated::classType());
    // A pointer type takes its name from its pointee but is not entered under it: finding
    // "TestUnrelated*" by name fails even though the type exists.
    KZType* pointer = typeOf<TestUnrelated*>();
    EXPECT_EQ(pointer->getName(), "TestUnrelated*");
    EXPECT_EQ(pointer->getBaseName(), "TestUnrelated");
    EXPECT_FALSE(pointer->isRegistered());
    EXPECT_EQ(registry->getTypeByName("TestUnrelated*"), nullptr);
    EXPECT_EQ(registry->getTypeByName("nothing"), nullptr);
}

TEST(KZTypeRegistryTest, ALaterTypeUnderTheSameNameWins) {
    enum class First : int { A };
    enum class Second : int { A };
    // Local enums give two distinct C++ types for one name; the order of the declare calls decides
    // which one the lookup returns.
    KZEnumTypeImpl<First>::instance()->declare("TestDuplicateName");
    KZEnumTypeImpl<Second>::instance()->declare("TestDuplicateName");
    EXPECT_EQ(KZTypeRegistry::instance()->getTypeByName("TestDuplicateName"), typeOf<Second>());
}

TEST(KZTypeTest, Compatibility) {
    struct Case {
        KZType* expected;
        KZType* given;
        bool compatible;
    };
    const Case cases[] = {
        {intType(), floatType(), true},
        {floatType(), intType(), true},
        {intType(), intType(), true},
        {TestBaseA::classType(), TestBaseA::classType(), true},
        {TestBaseA::classType(), TestDerived::classType(), false},
        {typeOf<void>(), typeOf<void>(), true},
        {typeOf<void>(), intType(), false},
        {intType(), typeOf<void>(), false},
        {typeOf<TestBaseA*>(), typeOf<TestUnrelated*>(), true},
        {typeOf<TestAlign>(), typeOf<TestOrder>(), true},
        {typeOf<bool>(), intType(), false},
        {typeOf<std::string>(), intType(), false},
    };
    // Compatibility is loose for pointers, as unrelated pointees pass, and strict for classes:
    // TestDerived is not accepted where TestBaseA is expected. int and float accept each other,
    // but bool does not accept int.
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected->isCompatible(c.given), c.compatible)
            << c.expected->getName() << " <- " << c.given->getName();
    }
}

TEST(KZTypeTest, ConversionTable) {
    struct Case {
        KZType* target;
        KZValueHolderPtr source;
        KZType* resultType; // null: the empty holder
        std::string resultText;
    };
    // Failure depends on the target. int and float fall back to an int holder with 0, so a float
    // target may return an int and a caller must look at the result's type; bool and string return
    // an empty holder. Float to int drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
    // A bool is not taken as a number here, though fromJson reads true as 1.
    const Case cases[] = {
        {intType(), makeValueHolder<int>(7), intType(), "7"},
        {intType(), makeValueHolder<float>(2.9f), intType(), "2"},
        {intType(), makeValueHolder<float>(-2.9f), intType(), "-2"},
        // Beyond the int range the value stops at its ends; NaN has no integer and gives 0.
        {intType(), makeValueHolder<float>(1e10f), intType(), "2147483647"},
        {intType(), makeValueHolder<float>(-1e10f), intType(), "-2147483648"},
        {intType(), makeValueHolder<float>(std::nanf("")), intType(), "0"},
        {intType(), makeValueHolder<std::string>("5"), intType(), "0"},
        {intType(), makeValueHolder<bool>(true), intType(), "0"},
        {floatType(), makeValueHolder<int>(3), floatType(), "3"},
        {floatType(), makeValueHolder<float>(1.5f), floatType(), "1.5"},
        {floatType(), makeValueHolder<std::string>("1.5"), intType(), "0"},
        {typeOf<bool>(), makeValueHolder<bool>(false), typeOf<bool>(), "false"},
        {typeOf<bool>(), makeValueHolder<int>(1), nullptr, ""},
        {typeOf<std::string>(), makeValueHolder<std::string>("x"), typeOf<std::string>(), "x"},
        {typeOf<std::string>(), makeValueHolder<int>(1), nullptr, ""},
    };
    for (const Case& c : cases) {
        KZValueHolderPtr result = c.target->convert(c.source);
        if (!c.resultType) {
            EXPECT_FALSE(result) << c.target->getName();
            continue;
        }
        ASSERT_TRUE(result) << c.target->getName();
        EXPECT_EQ(result->getType(), c.resultType) << c.target->getName();
        // The result's own type prints it; a float target would print "N/A" for the fallback int.
        EXPECT_EQ(result->getType()->toString(result), c.resultText) << c.target->getName();
    }
}

TEST(KZTypeTest, BoolAndStringConvertShareTheirOwnHolder) {
    KZValueHolderPtr flag = makeValueHolder<bool>(true);
    // The comparison is between holder pointers: no copy is made, so a later write through the
    // result would show in the source.
    EXPECT_EQ(typeOf<bool>()->convert(flag), flag);
    KZValueHolderPtr text = makeValueHolder<std::string>("abc");
    EXPECT_EQ(typeOf<std::string>()->convert(text), text);
}

TEST(KZTypeTest, FromJsonTable) {
    struct Case {
        KZType* type;
        const char* json;
        bool ok;
        std::string valueOrError;
    };
    // The JSON type decides, not the value: 3.0 is a whole number but a real in JSON, so int
    // refuses it. 4294967295 is above the int maximum of 2147483647 and is refused with the same
    // message. true counts as 1 for both number types, while bool does not accept 1.
    const Case cases[] = {
        {intType(), "[5]", true, "5"},
        {intType(), "[true]", true, "1"},
        {intType(), "[2.5]", false, "value type is not integral"},
        {intType(), "[3.0]", false, "value type is not integral"},
        {intType(), "[\"4\"]", false, "value type is not integral"},
        {intType(), "[null]", false, "value type is not integral"},
        {intType(), "[4294967295]", false, "value type is not integral"},
        {floatType(), "[3]", true, "3"},
        {floatType(), "[2.5]", true, "2.5"},
        {floatType(), "[true]", true, "1"},
        {floatType(), "[\"x\"]", false, "value type is not numeric"},
        {typeOf<bool>(), "[false]", true, "false"},
        {typeOf<bool>(), "[1]", false, "value type is not bool"},
        {typeOf<std::string>(), "[\"hi\"]", true, "hi"},
        {typeOf<std::string>(), "[1]", false, "value type is not string"},
        {typeOf<std::string>(), "[null]", false, "value type is not string"},
    };
    for (const Case& c : cases) {
        // out starts with a value of its own, so the check below can tell an untouched holder from
        // one reset or overwritten.
        KZValueHolderPtr out = makeValueHolder<int>(-99);
        KZValueHolderPtr before = out;
        KZErrorList errors;
        const bool ok = c.type->fromJson(out, parseJson(c.json)[0], errors);
        EXPECT_EQ(ok, c.ok) << c.type->getName() << " " << c.json;
        if (c.ok) {
            EXPECT_TRUE(errors.empty());
            EXPECT_EQ(out->getType(), c.type);
            EXPECT_EQ(c.type->toString(out), c.valueOrError) << c.json;
        } else {
            EXPECT_EQ(errors, KZErrorList{c.valueOrError}) << c.json;
            EXPECT_EQ(out, before) << "a failure leaves out as it was";
        }
    }
}

TEST(KZTypeTest, FromStringTable) {
    struct Case {
        KZType* type;
        std::string text;
        bool ok;
        std::string valueOrError;
    };
    // Number text is read after leading blanks up to the first character that does not fit: "
    // -7xyz" gives -7. Bool wants an exact word, so case and blanks matter, and strings are kept
    // as they are.
    const Case cases[] = {
        {intType(), "42", true, "42"},
        {intType(), "  -7xyz", true, "-7"},
        {floatType(), "2.5e1", true, "25"},
        {typeOf<bool>(), "true", true, "true"},
        {typeOf<bool>(), "1", true, "true"},
        {typeOf<bool>(), "0", true, "false"},
        {typeOf<bool>(), "TRUE", false, "string is not valid bool"},
        {typeOf<bool>(), " true", false, "string is not valid bool"},
        {typeOf<std::string>(), " as is ", true, " as is "},
    };
    for (const Case& c : cases) {
        KZValueHolderPtr out;
        KZErrorList errors;
        EXPECT_EQ(c.type->fromString(out, c.text, errors), c.ok) << c.text;
        if (c.ok) {
            ASSERT_TRUE(out);
            EXPECT_EQ(c.type->toString(out), c.valueOrError);
        } else {
            EXPECT_FALSE(out);
            EXPECT_EQ(errors, KZErrorList{c.valueOrError});
        }
    }
}

TEST(KZTypeTest, ToJsonAndToStringOnlyForTheirOwnType) {
    // A holder of another type is not converted: toString answers "N/A" and toJson leaves its
    // target alone.
    KZValueHolderPtr number = makeValueHolder<int>(12);
    EXPECT_EQ(floatType()->toString(number), "N/A");
    EXPECT_EQ(typeOf<std::string>()->toString(number), "N/A");
    EXPECT_EQ(intType()->toString(makeValueHolder<int>(-3)), "-3");
    EXPECT_EQ(floatType()->toString(makeValueHolder<float>(1.0f / 3.0f)), "0.333333");

    Json::Value untouched("keep");
    floatType()->toJson(untouched, number);
    EXPECT_EQ(untouched.asString(), "keep");
    Json::Value written;
    floatType()->toJson(written, makeValueHolder<float>(0.5f));
    EXPECT_TRUE(written.isDouble());
    EXPECT_EQ(written.asDouble(), 0.5);
}

TEST(KZTypeTest, EqualityNeedsTheSameType) {
    EXPECT_TRUE(valuesEqual(makeValueHolder<int>(3), makeValueHolder<int>(3)));
    EXPECT_FALSE(valuesEqual(makeValueHolder<int>(3), makeValueHolder<int>(4)));
    // Equal numbers are not enough: int 3 and float 3.0 differ because their types do.
    EXPECT_FALSE(valuesEqual(makeValueHolder<int>(3), makeValueHolder<float>(3.0f)));
    EXPECT_FALSE(valuesEqual(makeValueHolder<int>(3), emptyHolder()));
    EXPECT_TRUE(valuesEqual(makeValueHolder<std::string>("a"), makeValueHolder<std::string>("a")));
    EXPECT_FALSE(intType()->equals(makeValueHolder<float>(1.0f), makeValueHolder<float>(1.0f)));
}

TEST(KZTypeTest, VoidIsMisuseEverywhere) {
    KZType* voidType = typeOf<void>();
    // out stays empty throughout: toString, toJson and equals throw even with nothing held.
    KZValueHolderPtr out;
    KZErrorList errors;
    EXPECT_EQ(thrownMessage([&] { voidType->convert(makeValueHolder<int>(1)); }),
              "cannot convert anything to void type!");
    EXPECT_EQ(thrownMessage([&] { voidType->fromJson(out, Json::Value(1), errors); }),
              "cannot convert anything to/from void type!");
    EXPECT_EQ(thrownMessage([&] { voidType->fromString(out, "x", errors); }),
              "cannot convert anything to/from void type!");
    EXPECT_EQ(thrownMessage([&] { voidType->toString(out); }),
              "cannot convert anything to/from void type!");
    Json::Value json;
    EXPECT_EQ(thrownMessage([&] { voidType->toJson(json, out); }),
              "cannot convert anything to/from void type!");
    EXPECT_EQ(thrownMessage([&] { voidType->equals(out, out); }), "cannot compare void types!");
}

TEST(KZTypeTest, ValueAccessSlots) {
    auto* integral = static_cast<KZIntegralType*>(intType());
    EXPECT_EQ(integral->getValue(makeValueHolder<int>(9)), 9);
    // Reading through a type does not convert: a float 9 read as int gives 0, which looks the same
    // as a held 0. getCString gives null instead.
    EXPECT_EQ(integral->getValue(makeValueHolder<float>(9.0f)), 0);
    auto* text = KZStdStringType::instance();
    // The holder is kept in a variable so that it is still alive when the returned pointer is
    // read.
    KZValueHolderPtr held = makeValueHolder<std::string>("abc");
    EXPECT_STREQ(text->getCString(held), "abc");
    EXPECT_EQ(text->getCString(makeValueHolder<int>(1)), nullptr);
    EXPECT_EQ(KZStringType::stringOf(makeValueHolder<std::string>("xy")), "xy");
}
