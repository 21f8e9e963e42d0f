/*
 * Reads sampled curves by linear interpolation and combines a base, a percent and a variation
 * curve into one value.
 */
#include "scene/KZParticleCurve.h"

#include "core/KZMath.h"

#include <cmath>

float sampleCurve(const KZParticleCurve& curve, float t) {
    const int n = static_cast<int>(curve.size());
    if (n == 0) {
        return 0.0f;
    }
    // Written so that a NaN fraction lands on the first sample instead of outside the curve.
    if (!(t > 0.0f)) {
        t = 0.0f;
    } else if (t > 1.0f) {
        t = 1.0f;
    }
    // Five samples at t = 0.6 give pos 2.4: sample 2 plus 0.4 of the way to sample 3.
    const float pos = static_cast<float>(n - 1) * t;
    const int k = static_cast<int>(pos);
    // A single sample or t = 1 ends here, where k + 1 would lie past the end.
    if (k >= n - 1) {
        return curve[n - 1];
    }
    return curve[k] + (curve[k + 1] - curve[k]) * (pos - static_cast<float>(k));
}

float sampleFactor(const KZParticleCurve& curve, float t) {
    return curve.empty() ? 1.0f : sampleCurve(curve, t);
}

float evaluateCurve(float t, const KZParticleCurve& base, const KZParticleCurve* percent,
                    const KZParticleCurve* variation) {
    if (base.empty()) {
        return 0.0f;
    }
    float value = sampleCurve(base, t);
    if (percent && !percent->empty()) {
        value = sampleCurve(*percent, t) * value;
    }
    // Added after the percent factor, which therefore does not scale the variation.
    if (variation && !variation->empty()) {
        value = value + randomPercentScale(sampleCurve(*variation, t));
    }
    return value;
}
