/*
 * Checks how a curve is read at a fraction of its span, and how a base curve, a percent curve and
 * a random variation combine into one value. Plain reads run from a table of named cases, while
 * combined reads are tested one by one. The random tests share the engine's global generator and
 * seed it again before two results are compared, so both sides see the same draws.
 */
#include "scene/KZParticleCurve.h"

#include "core/KZMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct SampleCase {
    const char* name;
    KZParticleCurve curve;
    float t;
    float expected;
};

// Lets the test framework print a failing case by its name.
std::ostream& operator<<(std::ostream& out, const SampleCase& c) {
    return out << c.name;
}

class CurveSample : public testing::TestWithParam<SampleCase> {};

TEST_P(CurveSample, ReadsStraightLinesBetweenEvenlySpreadSamples) {
    const SampleCase& c = GetParam();
    EXPECT_FLOAT_EQ(sampleCurve(c.curve, c.t), c.expected);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Samples sit evenly over 0..1, so three samples at 0.25 give position 0.25 * 2 = 0.5, halfway
// from 0 to 10, which is 5. The falling line gives 4 + 0.75 * (0 - 4) = 1.
INSTANTIATE_TEST_SUITE_P(Curves, CurveSample,
                         testing::Values(SampleCase{"OneSampleAtStart", {7}, 0.0f, 7},
                                         SampleCase{"OneSampleInside", {7}, 0.6f, 7},
                                         SampleCase{"OneSampleAtEnd", {7}, 1.0f, 7},
                                         SampleCase{"ThreeSamplesQuarter", {0, 10, 20}, 0.25f, 5},
                                         SampleCase{"ThreeSamplesOnASample", {0, 10, 20}, 0.5f, 10},
                                         SampleCase{"ThreeSamplesEnd", {0, 10, 20}, 1.0f, 20},
                                         SampleCase{"FallingLine", {4, 0}, 0.75f, 1},
                                         SampleCase{"Empty", {}, 0.5f, 0},
                                         // Fractions outside 0..1 never read outside the samples.
                                         SampleCase{"BeforeStart", {3, 9}, -1.0f, 3},
                                         SampleCase{"PastEnd", {3, 9}, 2.0f, 9},
                                         SampleCase{"NaNFraction", {3, 9}, kNaN, 3}),
                         [](const testing::TestParamInfo<SampleCase>& info) {
                             // This becomes part of the test name, so the case names must be
                             // unique and hold no spaces or punctuation.
                             return std::string(info.param.name);
                         });

// Runs f and tells whether it drew from the engine's generator.
template <class F> bool drawsRandom(F f) {
    // If f draws nothing, the number after it is the first one of seed 99, the same as the one
    // drawn after seeding again.
    gRandomGenerator.seed(99);
    f();
    const uint32_t after = gRandomGenerator.next();
    gRandomGenerator.seed(99);
    return gRandomGenerator.next() != after;
}

TEST(ParticleCurve, EvaluateScalesByPercentAndAddsAVariationOfZeroToTwoHundredPercent) {
    const KZParticleCurve base{8};
    const KZParticleCurve half{0.5f};
    EXPECT_FLOAT_EQ(evaluateCurve(0.3f, base, &half), 4);

    const KZParticleCurve ten{10};
    gRandomGenerator.seed(5);
    // Worked out before the second seeding, so that evaluateCurve starts from the same generator
    // state and gets the same draw.
    const float expected = 8 + randomPercentScale(10);
    gRandomGenerator.seed(5);
    EXPECT_FLOAT_EQ(evaluateCurve(0.3f, base, nullptr, &ten), expected);

    for (int i = 0; i < 200; ++i) {
        // Taking off 8 * 0.5 = 4 leaves the variation alone: 0 to 200 % of 10 is 0 to 20, and 1 %
        // of 10 is 0.1, so ten times the value is whole.
        const float added = evaluateCurve(0.3f, base, &half, &ten) - 4;
        EXPECT_GE(added, 0);
        EXPECT_LE(added, 20);
        EXPECT_NEAR(added * 10, std::round(added * 10), 1e-3) << "steps of 1 %";
    }
}

TEST(ParticleCurve, EmptyCurvesAreNeutralAndDrawNothing) {
    const KZParticleCurve base{6};
    const KZParticleCurve empty;
    const KZParticleCurve ten{10};
    EXPECT_FLOAT_EQ(evaluateCurve(0.5f, base, &empty, &empty), 6);
    EXPECT_FALSE(drawsRandom([&] { evaluateCurve(0.5f, base, &empty, &empty); }));
    // An empty base is 0 whatever the other curves say, and draws nothing.
    EXPECT_FLOAT_EQ(evaluateCurve(0.5f, empty, &base, &ten), 0);
    EXPECT_FALSE(drawsRandom([&] { evaluateCurve(0.5f, empty, &base, &ten); }));
    EXPECT_TRUE(drawsRandom([&] { evaluateCurve(0.5f, base, nullptr, &ten); }));

    // As a factor an empty curve reads 1, where sampleCurve reads 0, so an unset curve leaves a
    // product unchanged.
    EXPECT_FLOAT_EQ(sampleFactor(empty, 0.5f), 1);
    EXPECT_FLOAT_EQ(sampleFactor(KZParticleCurve{0, 2}, 0.5f), 1);
    EXPECT_FLOAT_EQ(sampleFactor(KZParticleCurve{0, 2}, 1.0f), 2);
}

} // namespace
