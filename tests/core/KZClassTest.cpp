/*
 * Tests class descriptions used at run time: finding properties and methods by name, using them on
 * an object carried in a value holder, and creating, comparing and converting objects. A lookup
 * starts at the class that was asked and goes through its bases in declared order, and the object
 * pointer is adjusted to the base that owns the member. Values that don't fit give an empty holder
 * or leave the object as it was, while misuse such as reading an unknown property throws.
 */
#include "core/KZClass.h"

#include "ReflectionFixtures.h"

#include <gtest/gtest.h>

TEST(KZClassTypeTest, RegistrationRunsOnceAndKeepsTheObject) {
    KZClassType* first = TestDerived::classType();
    EXPECT_EQ(TestDerived::classType(), first);
    EXPECT_EQ(KZClassTypeImpl<TestDerived>::instance(), first);
    EXPECT_TRUE(first->isRegistered());
    EXPECT_EQ(first->getName(), "TestDerived");
    EXPECT_EQ(first->getKind(), KZTypeKindClass);
    ASSERT_EQ(first->getBases().size(), 2u);
    EXPECT_EQ(first->getBases()[0].type, TestBaseA::classType());
    EXPECT_EQ(first->getBases()[1].type, TestBaseB::classType());
}

TEST(KZClassTypeTest, PropertyLookupOwnFirstThenBasesInOrder) {
    KZClassType* derived = TestDerived::classType();
    TestDerived object;
    // 7 differs from the 42 that the class's own property gives, so picking the base's "a" instead
    // would show.
    object.a = 7;
    KZValueHolderPtr pointer = makeValueHolder<TestDerived*>(&object);

    // Declared by the class and by its first base: the class's own wins.
    EXPECT_EQ(derived->getPropertyValue(pointer, "a")->as<int>(), 42);
    // Declared by both bases: the first base wins.
    EXPECT_EQ(derived->getPropertyValue(pointer, "shared")->as<int>(), 1);
    // Only in the second base: found after the first base was searched.
    EXPECT_EQ(derived->getPropertyValue(pointer, "onlyInB")->as<std::string>(), "from B");
    EXPECT_EQ(derived->getPropertyType("b"), typeOf<float>());
    EXPECT_EQ(derived->getPropertyType("missing"), nullptr);
    EXPECT_FALSE(derived->hasProperty("missing"));
    // The names come back sorted and without repeats: "a" and "shared" are each declared twice but
    // listed once.
    EXPECT_EQ(derived->getPropertyNames(),
              (std::vector<std::string>{"a", "b", "onlyInB", "rawA", "rawB", "shared"}));
}

TEST(KZClassTypeTest, SecondBaseIsReachedAtItsOwnAddress) {
    TestDerived object;
    object.b = 2.5f;
    object.bias = 10;
    // Precondition for the rest of the test: if both addresses were equal, a lookup that forgot to
    // adjust the pointer would pass unnoticed.
    ASSERT_NE(static_cast<void*>(static_cast<TestBaseB*>(&object)), static_cast<void*>(&object));
    KZValueHolderPtr pointer = makeValueHolder<TestDerived*>(&object);

    KZValueHolderPtr asB;
    ASSERT_TRUE(castToClassPointer(pointer, asB, TestBaseB::classType()));
    EXPECT_EQ(asB->getType(), typeOf<TestBaseB*>());
    EXPECT_EQ(asB->as<TestBaseB*>(), static_cast<TestBaseB*>(&object));

    // Getter, setter, data member and method of the second base all see the right object.
    KZClassType* derived = TestDerived::classType();
    EXPECT_EQ(derived->getPropertyValue(pointer, "b")->as<float>(), 2.5f);
    // The setter takes the name before the object, while getPropertyValue takes the object first.
    derived->setPropertyValue("b", pointer, makeValueHolder<float>(4.0f));
    EXPECT_EQ(object.b, 4.0f);
    // rawB is a data member of type float, so the int 3 is converted and stored as 3.0.
    derived->setPropertyValue("rawB", pointer, makeValueHolder<int>(3));
    EXPECT_EQ(object.b, 3.0f);
    // The result is bias plus the argument, 10 + 5 = 15. Reading bias through an unadjusted
    // pointer would give some other number.
    KZValueHolderPtr result =
        derived->findMethod("addBias")->call(pointer, {makeValueHolder<int>(5)});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->as<int>(), 15);

    // And back down: a TestBaseB* retyped as the derived class finds the whole object.
    KZValueHolderPtr down = TestDerived::classType()->getPointerType()->convert(asB);
    // Going down has to undo the offset that the cast to TestBaseB* added; keeping the address
    // would point into the middle of the object.
    EXPECT_EQ(down->as<TestDerived*>(), &object);
}

TEST(KZClassTypeTest, MethodCallChecksObjectAndExactArguments) {
    TestDerived object;
    KZMethod* addBias = TestBaseB::classType()->findMethod("addBias");
    ASSERT_NE(addBias, nullptr);
    EXPECT_EQ(addBias->getOwnerType(), TestBaseB::classType());
    KZValueHolderPtr pointer = makeValueHolder<TestDerived*>(&object);
    TestUnrelated unrelated;

    // Refused in turn: one argument too many, a float where an int is declared (arguments are not
    // converted), no argument, a pointer to an unrelated class, and a holder with no pointer in
    // it.
    EXPECT_FALSE(addBias->call(pointer, {makeValueHolder<int>(1), makeValueHolder<int>(2)}));
    EXPECT_FALSE(addBias->call(pointer, {makeValueHolder<float>(1.0f)}));
    EXPECT_FALSE(addBias->call(pointer, {}));
    EXPECT_FALSE(
        addBias->call(makeValueHolder<TestUnrelated*>(&unrelated), {makeValueHolder<int>(1)}));
    EXPECT_FALSE(addBias->call(makeValueHolder<int>(1), {makeValueHolder<int>(1)}));
    // The checks come before the call, so a refused call must not have entered the method even
    // once.
    EXPECT_EQ(object.calls, 0);
    // An object of the derived class is accepted for a method of its base. The bias starts at 100
    // here, so 1 gives 101.
    EXPECT_EQ(addBias->call(pointer, {makeValueHolder<int>(1)})->as<int>(), 101);
    EXPECT_EQ(object.calls, 1);
}

TEST(KZClassTypeTest, DataMemberSetConvertsCompatibleValuesOnly) {
    TestBaseB object;
    KZValueHolderPtr pointer = makeValueHolder<TestBaseB*>(&object);
    KZClassType* type = TestBaseB::classType();
    type->setPropertyValue("rawB", pointer, makeValueHolder<int>(3));
    EXPECT_EQ(object.b, 3.0f);
    // Neither a string that looks like a number nor a bool counts as compatible with a float
    // member; both are dropped and the 3 stays.
    type->setPropertyValue("rawB", pointer, makeValueHolder<std::string>("9"));
    type->setPropertyValue("rawB", pointer, makeValueHolder<bool>(true));
    EXPECT_EQ(object.b, 3.0f);

    // Reading gives a reference to the member itself.
    KZValueHolderPtr member = type->getPropertyValue(pointer, "rawB");
    EXPECT_TRUE(member->isReference());
    // Writing through the holder changes the object, so such a holder must not be used after the
    // object is gone.
    member->as<float>() = 6.0f;
    EXPECT_EQ(object.b, 6.0f);
    TestUnrelated unrelated;
    EXPECT_FALSE(type->getPropertyValue(makeValueHolder<TestUnrelated*>(&unrelated), "rawB"));
}

TEST(KZClassTypeTest, GetterSetterPropertiesNeedTheExactType) {
    TestBaseA object;
    KZValueHolderPtr pointer = makeValueHolder<TestBaseA*>(&object);
    KZClassType* type = TestBaseA::classType();
    type->setPropertyValue("a", pointer, makeValueHolder<int>(4));
    EXPECT_EQ(object.a, 4);
    // The setter takes an int and the float is not converted to it, unlike the int given to the
    // float member rawB in the test above. Setting an unknown name is ignored too, whereas reading
    // one throws.
    type->setPropertyValue("a", pointer, makeValueHolder<float>(8.0f));
    type->setPropertyValue("nothing", pointer, makeValueHolder<int>(8));
    EXPECT_EQ(object.a, 4);
    // Read-only through the class: logged and ignored.
    type->setPropertyValue("shared", pointer, makeValueHolder<int>(8));
    EXPECT_TRUE(type->findProperty("shared")->isReadOnly());
}

TEST(KZClassTypeTest, KindOfAndInterfaceClass) {
    KZClassType* derived = TestDerived::classType();
    EXPECT_TRUE(derived->isKindOf(TestBaseA::classType()));
    EXPECT_TRUE(derived->isKindOf(TestBaseB::classType()));
    EXPECT_TRUE(derived->isKindOf(derived));
    EXPECT_FALSE(TestBaseA::classType()->isKindOf(derived));
    EXPECT_FALSE(derived->isKindOf(TestUnrelated::classType()));

    // With KZObject as the root: itself, a direct child, a grandchild, an unrelated class.
    KZClassType* root = KZObject::classType();
    // findInterfaceClass walks up from the class and returns the ancestor that sits directly below
    // the given root. TestLinkedWidget therefore answers with TestWidget, and a class that never
    // reaches the root gives null, which callers have to expect.
    EXPECT_EQ(root->findInterfaceClass(root), root);
    EXPECT_EQ(TestWidget::classType()->findInterfaceClass(root), TestWidget::classType());
    EXPECT_EQ(TestLinkedWidget::classType()->findInterfaceClass(root), TestWidget::classType());
    EXPECT_EQ(derived->findInterfaceClass(root), nullptr);
}

TEST(KZClassTypeTest, ConstructorAndInstances) {
    KZFunction* constructor = TestDerived::classType()->getConstructor();
    ASSERT_NE(constructor, nullptr);
    EXPECT_EQ(constructor->getResultType(), typeOf<TestDerived*>());
    // A wrong argument count gives an empty holder and creates nothing, as with methods.
    EXPECT_FALSE(constructor->invoke({makeValueHolder<int>(1)}));
    KZValueHolderPtr created = constructor->invoke({});
    ASSERT_TRUE(created);
    EXPECT_EQ(created->as<TestDerived*>()->getOwnA(), 42);
    // The constructor's result is a plain TestDerived*, so the test hands the object back through
    // the class that made it.
    TestDerived::classType()->deleteInstance(created);
    // A class can be registered and still have no constructor, so check for null before invoking.
    EXPECT_EQ(TestBaseA::classType()->getConstructor(), nullptr);
}

TEST(KZClassTypeTest, ClassEqualityComparesEveryProperty) {
    TestDerived one;
    TestDerived two;
    KZClassType* type = TestDerived::classType();
    // equals compares the objects themselves and needs holders that refer to them. A holder with a
    // pointer to the very same object is unequal, because its type is another one.
    KZValueHolderPtr first = makeReferenceHolder(one);
    KZValueHolderPtr second = makeReferenceHolder(two);
    EXPECT_TRUE(type->equals(first, second));
    // b belongs to the second base, which shows that inherited properties take part in the
    // comparison.
    two.b = 1.0f;
    EXPECT_FALSE(type->equals(first, second));
    EXPECT_FALSE(type->equals(first, makeValueHolder<TestDerived*>(&one)));
    EXPECT_EQ(type->convert(first), first);
    EXPECT_FALSE(type->convert(makeValueHolder<int>(1)));
}

TEST(KZClassTypeTest, MisuseThrows) {
    TestBaseA object;
    KZValueHolderPtr pointer = makeValueHolder<TestBaseA*>(&object);
    EXPECT_EQ(thrownMessage([&] { TestBaseA::classType()->getPropertyValue(pointer, "none"); }),
              "Error: getting non-existing property type!");
    // Setting through the property itself throws, while setPropertyValue on the class only logs
    // and ignores a read-only property. The pointer here is not even to the owning class, yet the
    // message is the read-only one.
    EXPECT_EQ(thrownMessage([&] {
                  TestUnrelated::classType()->findProperty("eventX")->set(pointer,
                                                                          makeValueHolder<int>(1));
              }),
              "cannot set read-only property!");
    EXPECT_EQ(thrownMessage([&] { TestBaseA::classType()->copy(makeReferenceHolder(object)); }),
              "Can't copy this type!");
    // copy throws only for a value of the class itself; an int passed to the same description is
    // copied as an int.
    EXPECT_EQ(TestBaseA::classType()->copy(makeValueHolder<int>(1))->getType(), typeOf<int>());
}

TEST(KZClassTypeTest, DefaultSerializerRefusesValuesFromData) {
    KZClassType* type = TestUnrelated::classType();
    EXPECT_FALSE(type->isCopyable());
    KZValueHolderPtr out;
    // One list is shared by the three calls. Each refusal appends its message and leaves the
    // earlier ones, so the order below is the order of the calls.
    KZErrorList errors;
    EXPECT_FALSE(type->fromJson(out, Json::Value(Json::objectValue), errors));
    EXPECT_FALSE(type->fromString(out, "{}", errors));
    KZPropertyTable table;
    EXPECT_FALSE(type->getSerializer()->valueTableFromJson(table, type, Json::Value(), errors));
    EXPECT_EQ(errors, (KZErrorList{"from json on this type not supported!",
                                   "from string on this type not supported!",
                                   "value table from json on this type not supported!"}));
}
