// Vector helpers of the particle simulation. Directions are degrees on the y-down screen: θ is
// the vector (cos θ, -sin θ), so 0 points right and 90 points up.
#pragma once

#include "core/KZValueTypes.h"

#include <vector>

// Single-precision conversion factors, so that results repeat exactly across builds.
constexpr float kParticleDegToRad = 0.01745329238474369f;
constexpr float kParticleRadToDeg = 57.295780181884766f;

// Degrees in -180..180; a vector shorter than 0.0001 gives 0.
float angleOfVector(float x, float y);
KZ2DVec vectorFromAngle(float degrees, float length);
// The unit vector along v; (0, 0) for a zero vector.
KZ2DVec normalise(const KZ2DVec& v);
// Even-odd rule; points on the lower or left edges are outside, on the upper or right ones inside.
bool pointInPolygon(const KZ2DVec& point, const std::vector<KZ2DVec>& polygon);

// Truncates toward zero, NaN giving 0; the one the 2D node defines for the whole scene layer.
int32_t truncateToInt(float value);
