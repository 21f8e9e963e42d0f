// Small float records passed by value through the engine (positions and sizes, colours with and
// without opacity) and the integer rectangle of the renderer's clip stack. Colour channels are
// not clamped here: users clamp where they need to. The three float records are reflected classes
// held by value, so properties of these types are set from data and written to JSON.
#pragma once

#include "core/KZClass.h"

#include <cstdint>

struct KZ2DVec {
    KZ_REFLECTED_CLASS(KZ2DVec)

    KZ2DVec() = default;
    KZ2DVec(float x, float y) : x(x), y(y) {}

    bool operator==(const KZ2DVec& other) const { return x == other.x && y == other.y; }
    bool operator!=(const KZ2DVec& other) const { return !(*this == other); }

    float x = 0;
    float y = 0;
};

struct KZColor4f {
    KZ_REFLECTED_CLASS(KZColor4f)

    KZColor4f() = default;
    KZColor4f(float r, float g, float b, float a) : r(r), g(g), b(b), a(a) {}

    bool operator==(const KZColor4f& other) const {
        return r == other.r && g == other.g && b == other.b && a == other.a;
    }
    bool operator!=(const KZColor4f& other) const { return !(*this == other); }

    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;
};

struct KZColor3f {
    KZ_REFLECTED_CLASS(KZColor3f)

    KZColor3f() = default;
    KZColor3f(float r, float g, float b) : r(r), g(g), b(b) {}

    bool operator==(const KZColor3f& other) const {
        return r == other.r && g == other.g && b == other.b;
    }
    bool operator!=(const KZColor3f& other) const { return !(*this == other); }

    float r = 0;
    float g = 0;
    float b = 0;
};

struct KZRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// Cuts rect to its common part with other when they overlap on both axes (touching edges do not
// count) and returns true; otherwise leaves rect unchanged and returns false.
bool intersectRect(KZRect& rect, const KZRect& other);
