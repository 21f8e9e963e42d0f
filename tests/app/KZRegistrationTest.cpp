/*
 * Checks that engine registration can be repeated: type lookups and property counts hold, and the
 * global random sequence starts over.
 */
#include "app/KZRegistration.h"

#include "core/KZMath.h"
#include "core/KZObject.h"
#include "core/KZValueTypes.h"

#include <gtest/gtest.h>

TEST(KZRegistrationTest, EngineClassesAreFoundByNameAndRegisteredOnce) {
    registerEngineClasses();
    // If this second call appended properties again, the counts of 2 below would fail.
    registerEngineClasses();
    KZTypeRegistry* registry = KZTypeRegistry::instance();
    for (const char* name : {"void", "bool", "int", "float", "std::string", "KZ2DVec", "KZColor4f",
                             "KZColor3f", "KZObject"}) {
        EXPECT_NE(registry->getTypeByName(name), nullptr) << name;
    }
    EXPECT_EQ(KZ2DVec::classType()->ownProperties().size(), 2u);
    EXPECT_EQ(KZObject::classType()->getPropertyNames().size(), 2u);
}

TEST(KZRegistrationTest, TheRandomGeneratorRepeatsWithoutReseeding) {
    registerEngineClasses();
    // Braced initialisers evaluate left to right, so index i holds draw i + 1.
    const std::uint32_t first[] = {gRandomGenerator.next(), gRandomGenerator.next(),
                                   gRandomGenerator.next()};
    // Must rewind the generator, otherwise `second` would hold draws four to six.
    registerEngineClasses();
    const std::uint32_t second[] = {gRandomGenerator.next(), gRandomGenerator.next(),
                                    gRandomGenerator.next()};
    EXPECT_EQ(gRandomGenerator.lastSeed, 4357);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(first[i], second[i]);
    }
}
