/*
 * Random helpers take their draws from one global generator: seeding fills its state words, and
 * next() rebuilds them in a batch when they run out, then scrambles one word per call. Each draw
 * advances that shared state, so adding or dropping a call shifts later results for the same seed.
 * The interpolations and the truncation depend on their arguments alone.
 */
#include "core/KZMath.h"

#include "core/KZLog.h"

#include <algorithm>
#include <cmath>
#include <ctime>

MersenneTwister gRandomGenerator;

void MersenneTwister::seed(std::int32_t value) {
    // No words left makes the next draw regenerate first, so the raw seed words are never handed
    // out.
    left = 0;
    // Seeds 4 and 5 both start from 5 and give the same sequence.
    std::uint32_t x = static_cast<std::uint32_t>(value) | 1u;
    state[0] = x;
    for (int i = 1; i < kStateSize; ++i) {
        x *= 69069u;
        state[i] = x;
    }
    lastSeed = value;
}

void MersenneTwister::regenerate() {
    const int shift = 397;
    // Works in place and in ascending order: from k = 227 on, (k + 397) % 624 wraps round to words
    // already rewritten in this pass.
    for (int k = 0; k < kStateSize; ++k) {
        const std::uint32_t following = state[(k + 1) % kStateSize];
        const std::uint32_t mixed = (state[k] & 0x80000000u) | (following & 0x7FFFFFFFu);
        state[k] =
            state[(k + shift) % kStateSize] ^ (mixed >> 1) ^ ((following & 1u) ? 0x9908B0DFu : 0u);
    }
}

std::uint32_t MersenneTwister::next() {
    std::uint32_t y;
    if (--left < 0) {
        regenerate();
        nextWord = 1;
        // Word 0 goes out in this very call, so 623 remain and one regeneration serves 624 draws.
        left = kStateSize - 1;
        y = state[0];
    } else {
        y = state[nextWord++];
    }
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

namespace {

// |r| as a signed 32-bit number, in 64 bits so that -2^31 gives 2^31.
std::int64_t drawMagnitude() {
    const auto r = static_cast<std::int32_t>(gRandomGenerator.next());
    const std::int64_t wide = r;
    return wide < 0 ? -wide : wide;
}

} // namespace

std::int32_t seedRandomFromTime() {
    const auto seed = static_cast<std::int32_t>(std::time(nullptr));
    KZLOG_DEBUG("time seed %d", seed);
    gRandomGenerator.seed(seed);
    return seed;
}

std::int32_t randomInt(std::int32_t max) {
    if (max == -1) {
        return 0;
    }
    // max + 1 in 64 bits: INT_MAX must not wrap.
    std::int64_t divisor = static_cast<std::int64_t>(max) + 1;
    // A max of -5 gives -4, turned into 4, so the result is 0..3.
    if (divisor < 0) {
        divisor = -divisor;
    }
    return static_cast<std::int32_t>(drawMagnitude() % divisor);
}

float randomPercentScale(float value) {
    // The 201 remainders are 0..200, both ends included: k = 150 with value 8 gives 12.
    const std::int64_t k = drawMagnitude() % 201;
    return static_cast<float>(static_cast<double>(k) * value / 100.0);
}

float cosineInterpolate(float a, float b, float t) {
    const float pi = 3.1415927f;
    const float f = (1.0f - std::cos(t * pi)) * 0.5f;
    return a + (b - a) * f;
}

// Runs from y1 at t = 0 to y2 at t = 1; y0 and y3 only bend the curve.
float cubicInterpolate(float y0, float y1, float y2, float y3, float t) {
    const float a0 = y3 - y2 - y0 + y1;
    const float a1 = y0 - y1 - a0;
    const float a2 = y2 - y0;
    const float t2 = t * t;
    return a0 * t * t2 + a1 * t2 + a2 * t + y1;
}

// Has the same end points as cubicInterpolate, but leaves y1 with slope (y2 - y0) / 2 instead of
// y2 - y0.
float catmullRomInterpolate(float y0, float y1, float y2, float y3, float t) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    return 0.5f * (2.0f * y1 + (y2 - y0) * t + (2.0f * y0 - 5.0f * y1 + 4.0f * y2 - y3) * t2 +
                   (3.0f * y1 - y0 - 3.0f * y2 + y3) * t3);
}

std::int32_t truncateToInt(double value) {
    // NaN has to leave here: its comparisons are all false, so the clamp would not bring it into
    // range.
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<std::int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}
