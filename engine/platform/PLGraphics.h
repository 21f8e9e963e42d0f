// One frame's drawing interface: a stack of draw states composed on each push, and textured
// quads, filled rectangles and lines sent to a render device in output pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace os {
class RenderDevice;
}
class PLImage;

enum KZBlendMode : int32_t { KZ_BLEND_NORMAL = 0, KZ_BLEND_DISABLE = 1, KZ_BLEND_ADDITIVE = 2 };
enum KZPixelSnap : int32_t { KZ_PIXEL_AUTO = 0, KZ_PIXEL_SNAP = 1, KZ_PIXEL_NOSNAP = 2 };

// Row-major 2x3 affine transform: (x, y) -> (m00 x + m01 y + tx, m10 x + m11 y + ty).
struct PLTransform2D {
    float m00 = 1, m01 = 0, tx = 0, m10 = 0, m11 = 1, ty = 0;

    // a = a x b: the transform that applies b first, then a.
    static void multiply(PLTransform2D& a, const PLTransform2D& b);
    // Maps the corners (left, top) and (right, bottom), truncating toward zero.
    void transformRect(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const;
    void apply(float x, float y, float& outX, float& outY) const;
};

struct PLDrawState {
    PLTransform2D transform;
    float rotation = 0; // degrees
    float scaling = 1;
    float opacity = 1;
    float tint[3] = {1, 1, 1};
    KZBlendMode blendMode = KZ_BLEND_NORMAL;
    int32_t clipRect[4]; // left, top, right, bottom in the state's local space
    bool relativeTransform = true, relativeColour = true, clipEnabled = false, clipAbsolute = false;
    KZPixelSnap pixelSnap = KZ_PIXEL_AUTO;

    // The clip defaults to the whole game area.
    PLDrawState();
};

struct PLRect {
    int32_t left, top, right, bottom;
};

class PLGraphics {
public:
    explicit PLGraphics(os::RenderDevice& device);
    virtual ~PLGraphics();
    PLGraphics(const PLGraphics&) = delete;
    PLGraphics& operator=(const PLGraphics&) = delete;

    // Back to a new frame's start: no saved states, the default state on the current game area.
    void restart();

    void pushState(const PLDrawState& state);
    // For nodes without a renderable: composes only the transform, rotation and scaling.
    void pushNodeTransform(const PLTransform2D& transform, float rotation, float scaling);
    void popState();

    void drawImage(const PLImage& image, int32_t x, int32_t y, const PLRect* source = nullptr);
    void fillRect(float r, float g, float b, int32_t width, int32_t height);
    // A line between two points in game coordinates, untinted and untransformed.
    void drawOutline(float r, float g, float b, float x1, float y1, float x2, float y2);

    const PLDrawState& getCurrentState() const { return m_current; }
    bool isClippedOut() const { return m_clippedOut; }
    size_t getStackDepth() const { return m_saved.size(); }

    // The game area that default clips cover and that the device's output shows; the window
    // sets it, before one exists it is 1280 x 768.
    static void setGameArea(int32_t width, int32_t height);
    static int32_t getGameWidth();
    static int32_t getGameHeight();

private:
    struct Saved {
        float originX, originY;
        bool clippedOut;
        PLDrawState state;
    };

    void composeClip(const PLDrawState& pushed);
    void applyScissor();
    void drawLocalQuad(float x, float y, float w, float h, const float uv[4], uint32_t argb,
                       const PLImage* image, bool snap);

    os::RenderDevice& m_device;
    float m_originX = 0, m_originY = 0;
    bool m_clippedOut = false;
    PLDrawState m_current;
    // A vector, reserved once: a frame pushes and pops a state for every node it draws.
    std::vector<Saved> m_saved;
};
