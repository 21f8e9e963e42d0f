/*
 * Checks the random number generator, the helpers that draw from it and the interpolation
 * functions against values worked out by hand. The generator is tested first on local objects,
 * through its seeding, its regeneration and its output. The helpers read the global
 * gRandomGenerator, so their fixture seeds it, lets tests plant a chosen word and puts the old
 * state back.
 */
#include "core/KZMath.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Reference outputs worked out separately from the seeding, twist and tempering rules.
const std::uint32_t kFirstOutputsOf4357[] = {0xd13c8af5, 0xffc27482, 0x82a6958b, 0x21ac240a,
                                             0x09110bba};
// The state word whose tempering gives 0x80000000.
const std::uint32_t kTempersTo2Pow31 = 0x80102204;

// Compares the position and the full state array, including words not yet drawn, so equal
// generators also agree on future draws. Going field by field keeps padding bytes out of the
// comparison.
bool sameGenerator(const MersenneTwister& a, const MersenneTwister& b) {
    return a.nextWord == b.nextWord && a.left == b.left && a.lastSeed == b.lastSeed &&
           std::memcmp(a.state, b.state, sizeof a.state) == 0;
}

// Tests draw from the global generator; each starts from seed 4357 and restores what it found.
class RandomTest : public ::testing::Test {
protected:
    // The copy is taken before seeding; the other way round, TearDown would restore the test's own
    // seed.
    void SetUp() override {
        saved = gRandomGenerator;
        gRandomGenerator.seed(4357);
    }
    void TearDown() override { gRandomGenerator = saved; }

    // Makes the next draw of the global generator return the tempering of `word`.
    static void queueWord(std::uint32_t word) {
        // Slot 5 is arbitrary, but nextWord must point at it. left has to be 1, because a draw
        // with left at 0 regenerates the state and would overwrite the word. The planted word
        // serves one draw; the next one regenerates.
        gRandomGenerator.state[5] = word;
        gRandomGenerator.nextWord = 5;
        gRandomGenerator.left = 1;
    }

    MersenneTwister saved;
};

TEST(MersenneTwister, SeedFillsStateWithCongruentialSteps) {
    MersenneTwister mt;
    mt.seed(4357);
    EXPECT_EQ(mt.state[0], 4357u);
    EXPECT_EQ(mt.state[1], 300933633u); // 4357 * 69069 mod 2^32
    // The product is formed in 64 bits and the cast keeps the low 32, which is the reduction
    // modulo 2^32.
    EXPECT_EQ(mt.state[2], static_cast<std::uint32_t>(300933633ull * 69069ull));
    EXPECT_EQ(mt.left, 0);
    EXPECT_EQ(mt.lastSeed, 4357);

    // The first draw regenerates the whole state before tempering its first word.
    const std::uint32_t before1 = mt.state[1];
    EXPECT_EQ(mt.next(), kFirstOutputsOf4357[0]);
    EXPECT_NE(mt.state[1], before1);
    EXPECT_EQ(mt.nextWord, 1);
    // The state has 624 words, so one draw after regeneration leaves 623 and the next index is 1.
    EXPECT_EQ(mt.left, 623);
}

TEST(MersenneTwister, SequenceFollowsItsOwnSeeding) {
    MersenneTwister mt;
    mt.seed(4357);
    for (const std::uint32_t expected : kFirstOutputsOf4357) {
        EXPECT_EQ(mt.next(), expected);
    }
    // Draws 625 and 626 come from the second regeneration.
    for (int i = 5; i < 624; ++i) {
        // Five draws are already done; i from 5 to 623 adds 619, which uses up the 624 words of
        // the first block.
        mt.next();
    }
    EXPECT_EQ(mt.next(), 0x8472d5cfu);
    EXPECT_EQ(mt.next(), 0xf4d070abu);

    MersenneTwister one;
    one.seed(1);
    EXPECT_EQ(one.next(), 0xe2450886u);
    EXPECT_EQ(one.next(), 0xf94c56fau);
}

TEST(MersenneTwister, LowestSeedBitIsForced) {
    struct Case {
        std::int32_t even, odd;
    } cases[] = {{4356, 4357}, {0, 1}, {-2, -1}, {INT_MIN, INT_MIN + 1}};
    // Setting bit 0 turns 4356 into 4357 and -2 into -1, so both seeds of a pair give one
    // sequence. 700 draws go past the regeneration after 624. lastSeed still reports the seed as
    // passed in, not the forced one.
    for (const auto& c : cases) {
        MersenneTwister a, b;
        a.seed(c.even);
        b.seed(c.odd);
        for (int i = 0; i < 700; ++i) {
            ASSERT_EQ(a.next(), b.next()) << c.even << " draw " << i;
        }
        EXPECT_EQ(a.lastSeed, c.even);
    }
}

// The draw is read as a signed number and its magnitude is divided by max + 1. The first draw,
// 0xd13c8af5, has magnitude 784561419, so max 99 gives 19, and INT_MAX, with divisor 2^31, returns
// it unchanged.
TEST_F(RandomTest, RandomIntTakesMagnitudeModuloMaxPlusOne) {
    EXPECT_EQ(randomInt(99), 19);
    EXPECT_EQ(randomInt(99), 6);
    EXPECT_EQ(randomInt(99), 57);

    gRandomGenerator.seed(4357);
    EXPECT_EQ(randomInt(INT_MAX), 784561419);
    EXPECT_EQ(randomInt(INT_MAX), 4033406);

    struct Case {
        std::int32_t max, expected;
    } cases[] = {
        {9, 8},       // 2^31 mod 10
        {INT_MAX, 0}, // 2^31 mod 2^31, computed without overflow
        {-3, 0},      // divisor |-2|
        {INT_MIN, 2147483648 % 2147483647},
    };
    // The planted draw is 0x80000000, whose magnitude 2^31 does not fit a signed 32-bit integer.
    // For INT_MIN the divisor is |INT_MIN + 1| = 2147483647, which leaves 1. The word is queued
    // again for each case because a draw consumes it.
    for (const auto& c : cases) {
        queueWord(kTempersTo2Pow31);
        EXPECT_EQ(randomInt(c.max), c.expected) << c.max;
    }
}

TEST_F(RandomTest, RandomIntDrawsExceptForMinusOne) {
    MersenneTwister reference = gRandomGenerator;
    // max + 1 would be a divisor of zero here, so the result is 0 and the generator is not
    // advanced.
    EXPECT_EQ(randomInt(-1), 0);
    EXPECT_TRUE(sameGenerator(gRandomGenerator, reference));

    // The divisor is 1, so the result can only be 0, yet a draw is still consumed. Skipping it
    // would shift the sequence for later callers.
    EXPECT_EQ(randomInt(0), 0);
    reference.next();
    EXPECT_TRUE(sameGenerator(gRandomGenerator, reference));
}

TEST_F(RandomTest, RandomIntStaysInRange) {
    for (int i = 0; i < 2000; ++i) {
        // Both ends are allowed: max 6 has seven possible results.
        const std::int32_t r = randomInt(6);
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 6);
    }
}

TEST_F(RandomTest, RandomPercentScaleGivesWholePercents) {
    // k = 129, 140, 11 for the first three draws of seed 4357.
    EXPECT_FLOAT_EQ(randomPercentScale(10.0f), 12.9f);
    EXPECT_FLOAT_EQ(randomPercentScale(10.0f), 14.0f);
    EXPECT_FLOAT_EQ(randomPercentScale(-10.0f), -1.1f);

    // k is the draw's magnitude modulo 201, so the scale runs from 0 to 200 percent. The set is
    // searched by exact equality, so its values must be rounded the same way as the function's:
    // computed in double, then narrowed to float.
    std::set<float> allowed;
    for (int k = 0; k <= 200; ++k) {
        allowed.insert(static_cast<float>(k * 10.0 / 100.0));
    }
    for (int i = 0; i < 2000; ++i) {
        const float v = randomPercentScale(10.0f);
        ASSERT_TRUE(allowed.count(v)) << v;
    }
    queueWord(kTempersTo2Pow31); // 2^31 mod 201 = 50
    EXPECT_FLOAT_EQ(randomPercentScale(1.0f), 0.5f);
}

TEST_F(RandomTest, SeedFromTimeReseedsTheGlobalGenerator) {
    ::testing::internal::CaptureStderr();
    // The returned seed must agree with the logged one and with lastSeed, and a generator seeded
    // with it must give the same next draw.
    const std::int32_t seed = seedRandomFromTime();
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("[debug] time seed " +
                                                            std::to_string(seed) + "\n"),
              std::string::npos);
    EXPECT_EQ(gRandomGenerator.lastSeed, seed);
    MersenneTwister fresh;
    fresh.seed(seed);
    EXPECT_EQ(gRandomGenerator.next(), fresh.next());
}

// Each curve runs from its start value at 0 to its end value at 1; the four-point forms run
// between the second and third arguments, with the outer two shaping the bend. The Catmull-Rom
// middle is 0.5 * (4 + 1.5 + 0/4 + 1/8) = 2.8125. Evenly spaced points must give a straight line,
// so 0, 1, 2, 3 at a quarter is 1.25.
TEST(Interpolation, EndsAndMiddles) {
    struct Case {
        const char* name;
        float result, expected;
    } cases[] = {
        {"cosine start", cosineInterpolate(2, 10, 0), 2},
        {"cosine middle", cosineInterpolate(0, 10, 0.5f), 5},
        {"cosine end", cosineInterpolate(2, 10, 1), 10},
        {"cosine quarter", cosineInterpolate(0, 1, 0.25f),
         static_cast<float>((1 - std::cos(0.25 * M_PI)) * 0.5)},
        {"cubic start", cubicInterpolate(1, 2, 4, 8, 0), 2},
        {"cubic end", cubicInterpolate(1, 2, 4, 8, 1), 4},
        // a0 = 8-4-1+2 = 5, a1 = 1-2-5 = -6, a2 = 3: 5/8 - 6/4 + 3/2 + 2
        {"cubic middle", cubicInterpolate(1, 2, 4, 8, 0.5f), 2.625f},
        {"catmull-rom start", catmullRomInterpolate(1, 2, 4, 8, 0), 2},
        {"catmull-rom end", catmullRomInterpolate(1, 2, 4, 8, 1), 4},
        // 0.5 * (4 + 1.5 + (2-10+16-8)/4 + (6-1-12+8)/8)
        {"catmull-rom middle", catmullRomInterpolate(1, 2, 4, 8, 0.5f), 2.8125f},
        {"catmull-rom straight line", catmullRomInterpolate(0, 1, 2, 3, 0.25f), 1.25f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(c.result, c.expected, 1e-5f) << c.name;
    }
}

} // namespace
