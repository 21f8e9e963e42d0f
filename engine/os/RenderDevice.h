// The drawing half of the graphics device: coloured and textured quads, lines, a blend mode
// and a clip rectangle. Vertices arrive in output pixels, already transformed by the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace os {

enum class Blend : int32_t {
    None,  // source replaces the target
    Alpha, // source alpha over inverse source alpha
    Add,   // source alpha over one
};

struct Vertex {
    float x = 0, y = 0;
    uint8_t r = 255, g = 255, b = 255, a = 255;
    float u = 0, v = 0;
};

// Output pixels, right and bottom exclusive.
struct ClipRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const ClipRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// A device's copy of a picture. Whoever holds the last reference frees it; a device that is
// gone or was reset no longer owns it and makes a new one on the next draw.
class DeviceTexture {
public:
    virtual ~DeviceTexture() = default;
};

// A picture as the devices read it: four bytes a pixel on the CPU (rows top to bottom), RGBA
// or BGRA, and the place where the device keeps what it made of them between draws.
struct TextureSource {
    const uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    std::shared_ptr<DeviceTexture>* cache = nullptr;
    // Tells pictures apart across frames: two pictures never share one, so the same id means
    // the same pixels. 0 when unknown; then the bytes' address stands in.
    uint64_t id = 0;
    // The bytes are BGRA (ARGB words on little-endian machines), not RGBA.
    bool bgra = false;
};

class RenderDevice {
public:
    virtual ~RenderDevice() = default;

    // Size of the back buffer in pixels.
    virtual int32_t outputWidth() const = 0;
    virtual int32_t outputHeight() const = 0;

    // The scissor of later draws; it stays until set again.
    virtual void setClip(const ClipRect& clip) = 0;

    // A quad in strip order (top-left, top-right, bottom-left, bottom-right) drawn as the
    // triangles 0,1,3 and 0,3,2; the vertex colour modulates the texture. Without a texture
    // the colour alone fills it.
    virtual void drawQuad(const Vertex quad[4], const TextureSource* texture, Blend blend) = 0;

    // One straight line in the colour of the first vertex.
    virtual void drawLine(const Vertex& from, const Vertex& to, Blend blend) = 0;

    // Moves the quad onto the whole pixels and texels this device rounds it to, when it does:
    // two quads with equal placed forms draw the same pixels. Others are left as they are.
    virtual void placeOnPixels(Vertex quad[4], const TextureSource* texture) const {
        (void)quad;
        (void)texture;
    }
};

// A software-rendered surface without a visible window, for pictures checked by pixels.
class OffscreenCanvas : public RenderDevice {
public:
    // Fills the whole surface with one colour, clip ignored.
    virtual void clear(uint8_t r, uint8_t g, uint8_t b, uint8_t a) = 0;
    // The surface as RGBA bytes, rows top to bottom; false when it cannot be read.
    virtual bool readPixels(std::vector<uint8_t>& rgba) = 0;
};

// SDL's software renderer on a window of the current video driver (offscreen or dummy in
// tests); null when SDL cannot make one. Initialises SDL's video subsystem when needed.
std::unique_ptr<OffscreenCanvas> createOffscreenCanvas(int32_t width, int32_t height);

} // namespace os
