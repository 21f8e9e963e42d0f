// The engine's random generator (a 32-bit Mersenne Twister with a 69069 seeding rule, so its
// sequences differ from std::mt19937 for the same seed), random helpers on the global generator,
// and the scalar interpolations used by property animation.
#pragma once

#include <cstdint>

struct MersenneTwister {
    static const int kStateSize = 624;

    // Forces the lowest bit to 1 and fills the state with 69069 congruential steps.
    void seed(std::int32_t value);
    std::uint32_t next();

    std::uint32_t state[kStateSize] = {};
    int nextWord = 0;      // index of the word to temper next
    std::int32_t left = 0; // words left before the state is regenerated
    std::int32_t lastSeed = 0;

private:
    void regenerate();
};

// The one generator of the engine; start-up seeds it with 4357.
extern MersenneTwister gRandomGenerator;

// Re-seeds gRandomGenerator from the calendar time and returns the seed.
std::int32_t seedRandomFromTime();
// 0..max; max == -1 gives 0 without drawing; below -1 the divisor's magnitude is used.
std::int32_t randomInt(std::int32_t max);
// One of 0, 1%, ... 200% of value.
float randomPercentScale(float value);

// Truncates toward zero like a cast, but values beyond the int range stop at its ends and NaN
// gives 0, where the cast would be undefined.
std::int32_t truncateToInt(double value);

float cosineInterpolate(float a, float b, float t);
float cubicInterpolate(float y0, float y1, float y2, float y3, float t);
float catmullRomInterpolate(float y0, float y1, float y2, float y3, float t);
