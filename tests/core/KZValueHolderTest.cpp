/*
 * Exercises holders of values, references and pointers, and the moves between them. addressOf and
 * makePointerHolder go from a value or reference to a pointer, and dereference goes back to a
 * reference on the same object. Access through as needs the exact held type, and pointers are one
 * level deep; breaking either rule throws. Class pointers change type through castToClassPointer,
 * and the pointer type adds equality, conversion and raw access.
 */
#include "core/KZValueHolder.h"

#include "ReflectionFixtures.h"

#include <gtest/gtest.h>

TEST(KZValueHolderTest, AsMakesNoConversion) {
    KZValueHolderPtr number = makeValueHolder<int>(3);
    EXPECT_EQ(number->as<int>(), 3);
    // Even where C++ converts by itself, as from int to float, as throws.
    EXPECT_EQ(thrownMessage([&] { number->as<float>(); }), "invalid as request");
    KZValueHolderPtr align = makeValueHolder(TestAlign::Center);
    EXPECT_EQ(thrownMessage([&] { align->as<int>(); }), "invalid as request");

    TestDerived object;
    KZValueHolderPtr derived = makeValueHolder<TestDerived*>(&object);
    EXPECT_EQ(thrownMessage([&] { derived->as<TestBaseA*>(); }), "invalid as request");
    KZValueHolderPtr asBase;
    ASSERT_TRUE(castToClassPointer(derived, asBase, TestBaseA::classType()));
    // A base part may lie at another address than the whole object, so the result must equal what
    // static_cast gives, not just carry a new type.
    EXPECT_EQ(asBase->as<TestBaseA*>(), static_cast<TestBaseA*>(&object));
    KZValueHolderPtr untouched = derived;
    // A refused cast leaves the output holder alone; a reference is refused even for its own
    // class, since a pointer is wanted.
    EXPECT_FALSE(castToClassPointer(derived, untouched, TestUnrelated::classType()));
    EXPECT_EQ(untouched, derived);
    EXPECT_FALSE(
        castToClassPointer(makeReferenceHolder(object), untouched, TestDerived::classType()));
}

TEST(KZValueHolderTest, AddressOfPointsIntoTheHolder) {
    KZValueHolderPtr number = makeValueHolder<int>(5);
    KZValueHolderPtr pointer = number->addressOf();
    EXPECT_EQ(pointer->getType(), typeOf<int*>());
    *pointer->as<int*>() = 9;
    EXPECT_EQ(number->as<int>(), 9);

    // The pointer keeps the holder it points into alive.
    KZValueHolderPtr orphan = makeValueHolder<std::string>("kept")->addressOf();
    EXPECT_EQ(*orphan->as<std::string*>(), "kept");
}

TEST(KZValueHolderTest, ReferencesAndDereference) {
    TestUnrelated object;
    object.x = 4;
    KZValueHolderPtr reference = makeReferenceHolder(object);
    EXPECT_TRUE(reference->isReference());
    EXPECT_EQ(reference->getType(), TestUnrelated::classType());
    // The holder records the object's address, so object has to outlive it.
    EXPECT_EQ(reference->getData(), &object);
    KZValueHolderPtr pointer = makePointerHolder(reference);
    EXPECT_EQ(pointer->as<TestUnrelated*>(), &object);
    KZValueHolderPtr again = pointer->dereference();
    EXPECT_EQ(&again->as<TestUnrelated>(), &object);

    EXPECT_EQ(thrownMessage([&] { makePointerHolder(pointer); }),
              "trying to get pointer to pointer!");
    EXPECT_EQ(thrownMessage([&] { pointer->addressOf(); }), "trying to create pointer to pointer!");
    EXPECT_EQ(thrownMessage([&] { reference->dereference(); }),
              "can't make references from references");
    EXPECT_EQ(thrownMessage([&] { makeValueHolder<int>(1)->dereference(); }),
              "trying to make reference from pointer that is not pointer!");
    // The pointer type is right here; it is the null value that is refused.
    EXPECT_EQ(thrownMessage([&] { makeValueHolder<TestUnrelated*>(nullptr)->dereference(); }),
              "trying to dereference null pointer!");
}

TEST(KZPointerTypeTest, NameEqualityAndConversion) {
    TestDerived object;
    TestDerived other;
    KZPointerType* derivedPointer = TestDerived::classType()->getPointerType();
    // Pointer text is the name of the type, even when an int holder is passed.
    EXPECT_EQ(derivedPointer->toString(makeValueHolder<int>(1)), "TestDerived*");
    EXPECT_EQ(derivedPointer->getPointeeType(), TestDerived::classType());
    EXPECT_TRUE(derivedPointer->isCopyable());

    KZValueHolderPtr a = makeValueHolder<TestDerived*>(&object);
    EXPECT_TRUE(derivedPointer->equals(a, makeValueHolder<TestDerived*>(&object)));
    EXPECT_FALSE(derivedPointer->equals(a, makeValueHolder<TestUnrelated*>(nullptr)));
    EXPECT_FALSE(derivedPointer->equals(a, makeValueHolder<TestDerived*>(&other)));

    KZValueHolderPtr failed = derivedPointer->convert(makeValueHolder<float>(1.0f));
    // A failed conversion gives int 0, not an empty holder, so the result's type tells success
    // from failure.
    EXPECT_EQ(failed->getType(), typeOf<int>());
    EXPECT_EQ(failed->as<int>(), 0);
    EXPECT_EQ(derivedPointer->getRawPointer(a), &object);
    // Raw access wants the exact pointer type: the TestBaseA pointer leads to the same object but
    // yields null.
    EXPECT_EQ(derivedPointer->getRawPointer(makeValueHolder<TestBaseA*>(&object)), nullptr);

    KZValueHolderPtr out;
    KZErrorList errors;
    EXPECT_EQ(thrownMessage([&] { derivedPointer->fromJson(out, Json::Value(), errors); }),
              "cannot convert anything to/from ptr type!");
    Json::Value json;
    EXPECT_EQ(thrownMessage([&] { derivedPointer->toJson(json, a); }),
              "cannot convert anything to/from ptr type!");
}
