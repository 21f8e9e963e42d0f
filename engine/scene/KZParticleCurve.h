// Float samples spread evenly over a fraction 0..1, read by straight lines between neighbours.
// Particle descriptions give every value as such a curve over the emission or a particle's life.
#pragma once

#include <vector>

using KZParticleCurve = std::vector<float>;

// The curve at fraction t (clamped into 0..1); an empty curve reads 0.
float sampleCurve(const KZParticleCurve& curve, float t);

// A factor read from a "percent" or "change" curve: an empty one leaves the value as it is.
float sampleFactor(const KZParticleCurve& curve, float t);

// The base curve at t, times the percent curve, plus a random 0..200 % of the variation curve.
// An empty base gives 0 without looking further; an empty percent curve is a factor of 1 and an
// empty variation adds nothing (and draws no random number).
float evaluateCurve(float t, const KZParticleCurve& base, const KZParticleCurve* percent = nullptr,
                    const KZParticleCurve* variation = nullptr);
