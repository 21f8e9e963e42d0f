/*
 * Converts between vectors and y-down screen angles, normalises vectors and tests points against
 * polygons.
 */
#include "scene/KZParticleMath.h"

#include <cmath>
#include <cstdint>

float angleOfVector(float x, float y) {
    const float e = 0.0001f;
    const float length = std::sqrt(x * x + y * y);
    if (length < e) {
        return 0.0f;
    }
    if (std::fabs(y) < e) {
        return x > 0.0f ? 0.0f : 180.0f;
    }
    if (std::fabs(x) < e) {
        return y > 0.0f ? -90.0f : 90.0f;
    }
    // atan covers only -90..90, so vectors pointing left are shifted by half a turn: (-1, -1)
    // gives -45, then 135; (-1, 1) gives 45, then -135.
    const float a = std::atan(-y / x) * kParticleRadToDeg;
    if (x > 0.0f) {
        return a;
    }
    return y < 0.0f ? a + 180.0f : a - 180.0f;
}

KZ2DVec vectorFromAngle(float degrees, float length) {
    const float a = degrees * kParticleDegToRad;
    return KZ2DVec(std::cos(a) * length, -std::sin(a) * length);
}

KZ2DVec normalise(const KZ2DVec& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    if (length == 0.0f) {
        return KZ2DVec(0.0f, 0.0f);
    }
    return KZ2DVec(v.x / length, v.y / length);
}

bool pointInPolygon(const KZ2DVec& point, const std::vector<KZ2DVec>& polygon) {
    bool inside = false;
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i) {
        const KZ2DVec& a = polygon[i];
        const KZ2DVec& b = polygon[(i + 1) % n];
        // Counts the edges crossed to the left of the point. Each edge includes its upper y but
        // not its lower one, so a boundary passing through a corner is counted once, and a
        // horizontal edge never reaches the division by b.y - a.y.
        if ((a.y < point.y && point.y <= b.y) || (b.y < point.y && point.y <= a.y)) {
            const float cross = (point.y - a.y) / (b.y - a.y) * (b.x - a.x) + a.x;
            if (point.x > cross) {
                inside = !inside;
            }
        }
    }
    return inside;
}

