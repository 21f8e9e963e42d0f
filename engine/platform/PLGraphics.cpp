/*
 * Draws pictures, filled rectangles and lines through a render device, under a stack of drawing
 * states. A push saves the whole current state before changing it and a pop restores it, so the
 * two must be paired. Positions are worked out in game coordinates and stretched to the device's
 * output size last. Pictures and fills share drawLocalQuad, which also sets the clip; drawing
 * calls return at once while the clip is empty.
 */
#include "platform/PLGraphics.h"

#include "os/RenderDevice.h"
#include "platform/PLImage.h"

#include <algorithm>
#include <cmath>

namespace {

// Shared by all PLGraphics objects and read when a PLDrawState is constructed, whose default clip
// is the whole game area.
int32_t gGameWidth = 1280;
int32_t gGameHeight = 768;

const float kDegreesToRadians = 0.0174532924f;

// The nearest whole pixel, halves up everywhere: a picture's width in whole pixels stays that
// width wherever it lands.
float nearestPixel(float x) {
    // For example, 2.5 goes to 3 and -2.5 to -2, where std::round would give -3 and break the even
    // spacing across zero.
    return std::floor(x + 0.5f);
}

// Cosine and sine of a turn in degrees, exact for right angles: there the float functions miss
// by a hair (cos 90 degrees is -4.4e-8), and corners meant to share a half pixel would round
// apart and shear a snapped picture.
void turnCosSin(float degrees, float& c, float& s) {
    // Nearly every picture is upright: no need for the remainder.
    if (degrees == 0.0f) {
        c = 1.0f;
        s = 0.0f;
        return;
    }
    // fmod keeps the sign of its input, so negative turns are moved up by 360: -90 becomes 270,
    // quarter 3, with cosine 0 and sine -1.
    float turn = std::fmod(degrees, 360.0f);
    if (turn < 0.0f) {
        turn += 360.0f;
    }
    if (turn == 0.0f || turn == 90.0f || turn == 180.0f || turn == 270.0f) {
        static const float kCosines[4] = {1.0f, 0.0f, -1.0f, 0.0f};
        static const float kSines[4] = {0.0f, 1.0f, 0.0f, -1.0f};
        const int quarter = static_cast<int>(turn / 90.0f);
        c = kCosines[quarter];
        s = kSines[quarter];
        return;
    }
    const float angle = degrees * kDegreesToRadians;
    c = std::cos(angle);
    s = std::sin(angle);
}

// Truncates like the colour conversion of the Part's ARGB values, kept inside a byte.
uint8_t toByte(float value) {
    const float scaled = value * 255.0f;
    // Written as a negated test so that NaN also gives 0; casting it would be undefined. An
    // ordinary value such as 0.5 scales to 127.5 and truncates to 127.
    if (!(scaled > 0.0f)) {
        return 0;
    }
    return scaled >= 255.0f ? 255 : static_cast<uint8_t>(scaled);
}

// A value outside the listed modes also ends up as alpha blending.
os::Blend deviceBlend(KZBlendMode mode) {
    switch (mode) {
    case KZ_BLEND_DISABLE:
        return os::Blend::None;
    case KZ_BLEND_ADDITIVE:
        return os::Blend::Add;
    case KZ_BLEND_NORMAL:
        break;
    }
    return os::Blend::Alpha;
}

// Multiplies in 64 bits before dividing, which avoids overflow and loses only the final fraction:
// edge 100 at output 1920 and game 1280 gives 150. A game size of 0 or less leaves the edge
// unchanged.
int32_t scaleEdge(int32_t edge, int32_t output, int32_t game) {
    return game > 0 ? static_cast<int32_t>(static_cast<int64_t>(edge) * output / game) : edge;
}

// The clip on an output of the given size.
os::ClipRect scaledClip(const int32_t clip[4], int32_t ow, int32_t oh) {
    const int32_t gw = PLGraphics::getGameWidth(), gh = PLGraphics::getGameHeight();
    // An output the game's own size, the usual case, needs no division per edge.
    if (ow == gw && oh == gh) {
        return {clip[0], clip[1], clip[2], clip[3]};
    }
    return {scaleEdge(clip[0], ow, gw), scaleEdge(clip[1], oh, gh), scaleEdge(clip[2], ow, gw),
            scaleEdge(clip[3], oh, gh)};
}

} // namespace

// Sets a to a times b, so b acts on a point first and a second: a parent moved by (100, 0) and a
// child moved by (10, 5) give (110, 5). The result is built in r because later terms still need
// the old fields of a.
void PLTransform2D::multiply(PLTransform2D& a, const PLTransform2D& b) {
    const PLTransform2D r{a.m00 * b.m00 + a.m01 * b.m10,      a.m00 * b.m01 + a.m01 * b.m11,
                          a.m00 * b.tx + a.m01 * b.ty + a.tx, a.m10 * b.m00 + a.m11 * b.m10,
                          a.m10 * b.m01 + a.m11 * b.m11,      a.m10 * b.tx + a.m11 * b.ty + a.ty};
    a = r;
}

void PLTransform2D::apply(float x, float y, float& outX, float& outY) const {
    outX = m00 * x + m01 * y + tx;
    outY = m10 * x + m11 * y + ty;
}

// Maps only the top left and bottom right corners, so the result may come back with its edges
// swapped; composeClip puts them in order. For turns other than multiples of 90 degrees it is the
// box between those two corners, not the bounds of the turned rectangle.
void PLTransform2D::transformRect(int32_t& left, int32_t& top, int32_t& right,
                                  int32_t& bottom) const {
    float x, y;
    apply(static_cast<float>(left), static_cast<float>(top), x, y);
    const float l = x, t = y;
    apply(static_cast<float>(right), static_cast<float>(bottom), x, y);
    // Out-of-range values would make the casts undefined; the ends of the range stand in.
    auto trunc = [](float v) {
        // NaN is the one value that differs from itself, and clamp would pass it through to the
        // cast.
        if (!(v == v)) {
            return int32_t(0);
        }
        // 2147483520 is the largest float below 2 to the 31st. Written as a float, 2147483647
        // would round up to 2147483648, which does not fit int32_t.
        return static_cast<int32_t>(std::clamp(v, -2147483520.0f, 2147483520.0f));
    };
    left = trunc(l);
    top = trunc(t);
    right = trunc(x);
    bottom = trunc(y);
}

PLDrawState::PLDrawState()
    : clipRect{0, 0, PLGraphics::getGameWidth(), PLGraphics::getGameHeight()} {}

// States that already exist keep the clip they were built with; restart builds a new one from the
// new size.
void PLGraphics::setGameArea(int32_t width, int32_t height) {
    gGameWidth = width;
    gGameHeight = height;
}

int32_t PLGraphics::getGameWidth() {
    return gGameWidth;
}

int32_t PLGraphics::getGameHeight() {
    return gGameHeight;
}

PLGraphics::PLGraphics(os::RenderDevice& device) : m_device(device) {
    m_saved.reserve(64);
}

PLGraphics::~PLGraphics() = default;

// Drops states still on the stack and returns to the defaults, with the clip covering the current
// game area.
void PLGraphics::restart() {
    m_saved.clear();
    m_current = PLDrawState();
    m_originX = 0;
    m_originY = 0;
    m_clippedOut = false;
}

void PLGraphics::pushState(const PLDrawState& s) {
    // Saved before anything changes, including the clipped-out flag, so popState can undo the
    // whole push.
    m_saved.push_back({m_originX, m_originY, m_clippedOut, m_current});
    PLDrawState& c = m_current;

    if (s.relativeTransform) {
        // Rotation and scaling are carried beside the matrix because drawLocalQuad uses them
        // directly and takes only the origin from the matrix. They have to describe the same turn
        // and scale as the matrix, or pictures would not match their clips. Opacity multiplies
        // down the stack: 0.5 inside 0.5 draws at 0.25.
        PLTransform2D::multiply(c.transform, s.transform);
        c.rotation += s.rotation;
        c.scaling *= s.scaling;
        c.opacity *= s.opacity;
    } else {
        c.transform = s.transform;
        c.rotation = s.rotation;
        c.scaling = s.scaling;
        c.opacity = s.opacity;
    }
    m_originX = c.transform.tx;
    m_originY = c.transform.ty;

    // KZ_PIXEL_AUTO keeps the snapping inherited from the state below.
    if (s.pixelSnap != KZ_PIXEL_AUTO) {
        c.pixelSnap = s.pixelSnap;
    }
    for (int i = 0; i < 3; ++i) {
        // Tint has its own relative switch, independent of the one for the transform.
        c.tint[i] = s.relativeColour ? c.tint[i] * s.tint[i] : s.tint[i];
    }
    // Blending is only switched off for fully opaque drawing.
    c.blendMode = s.blendMode;
    if (c.blendMode == KZ_BLEND_DISABLE && !(c.opacity > 0.99f && c.opacity <= 1.01f)) {
        c.blendMode = KZ_BLEND_NORMAL;
    }
    // Comes after the transform is combined, because a relative clip is mapped through the new
    // m_current.transform.
    composeClip(s);
}

// With clipping off, the inherited clip stays, or is reset to the whole game area if absolute. An
// absolute clip replaces the inherited one, mapped by the state's own transform alone. A relative
// clip is mapped by the combined transform and intersected with the inherited one.
void PLGraphics::composeClip(const PLDrawState& s) {
    int32_t* clip = m_current.clipRect;
    if (!s.clipEnabled) {
        if (s.clipAbsolute) {
            clip[0] = 0;
            clip[1] = 0;
            clip[2] = getGameWidth();
            clip[3] = getGameHeight();
        }
        return;
    }
    int32_t l = s.clipRect[0], t = s.clipRect[1], r = s.clipRect[2], b = s.clipRect[3];
    // A half turn swaps the mapped corners; the clip must still run left to right, top to bottom.
    auto normalise = [&] {
        if (l > r) {
            std::swap(l, r);
        }
        if (t > b) {
            std::swap(t, b);
        }
    };
    if (s.clipAbsolute) {
        s.transform.transformRect(l, t, r, b);
        normalise();
        clip[0] = l;
        clip[1] = t;
        clip[2] = r;
        clip[3] = b;
        return;
    }
    m_current.transform.transformRect(l, t, r, b);
    normalise();
    // For example, an inherited 0..100 and a new 50..150 leave 50..100.
    const int32_t left = std::max(l, clip[0]), top = std::max(t, clip[1]);
    const int32_t right = std::min(r, clip[2]), bottom = std::min(b, clip[3]);
    if (left < right && top < bottom) {
        clip[0] = left;
        clip[1] = top;
        clip[2] = right;
        clip[3] = bottom;
    } else {
        // An empty overlap leaves the old rectangle in place and sets the flag instead. States
        // pushed on top inherit the flag until popState restores the earlier value.
        m_clippedOut = true;
    }
}

// A lighter push that always combines with the current transform; opacity, tint, blending,
// snapping and clip carry on unchanged.
void PLGraphics::pushNodeTransform(const PLTransform2D& transform, float rotation, float scaling) {
    m_saved.push_back({m_originX, m_originY, m_clippedOut, m_current});
    PLTransform2D::multiply(m_current.transform, transform);
    m_current.rotation += rotation;
    m_current.scaling *= scaling;
    m_originX = m_current.transform.tx;
    m_originY = m_current.transform.ty;
}

void PLGraphics::popState() {
    // A pop on an empty stack is ignored, because back() would be undefined there.
    if (m_saved.empty()) {
        return;
    }
    // This is a reference into the vector, so everything must be copied out before pop_back
    // destroys the element.
    const Saved& saved = m_saved.back();
    m_originX = saved.originX;
    m_originY = saved.originY;
    m_clippedOut = saved.clippedOut;
    m_current = saved.state;
    m_saved.pop_back();
}

// Sets the same clip that drawLocalQuad sets for each quad, for drawing such as drawOutline that
// does not set one itself.
void PLGraphics::applyScissor() {
    m_device.setClip(
        scaledClip(m_current.clipRect, m_device.outputWidth(), m_device.outputHeight()));
}

void PLGraphics::drawLocalQuad(float x, float y, float w, float h, const float uv[4], uint32_t argb,
                               const PLImage* image, bool snap) {
    // Scaled, then rotated, then moved to the origin; the game area fills the output.
    float c = 1.0f, s = 0.0f;
    turnCosSin(m_current.rotation, c, s);
    const float k = m_current.scaling;
    const float ox = m_originX, oy = m_originY;
    // Asked once a quad: the device may ask the window each time.
    const int32_t ow = m_device.outputWidth(), oh = m_device.outputHeight();
    // Output pixels per game unit, separately for each axis: an output 1920 wide over a game 1280
    // wide gives 1.5.
    const float sx = static_cast<float>(ow) / getGameWidth();
    const float sy = static_cast<float>(oh) / getGameHeight();
    // The four arrays share one corner order: top left, top right, bottom left, bottom right.
    // Positions and texture coordinates must keep it together, or the picture would be drawn
    // twisted.
    const float px[4] = {x, x + w, x, x + w};
    const float py[4] = {y, y, y + h, y + h};
    const float pu[4] = {uv[0], uv[2], uv[0], uv[2]};
    const float pv[4] = {uv[1], uv[1], uv[3], uv[3]};

    os::Vertex quad[4];
    for (int i = 0; i < 4; ++i) {
        const float lx = px[i] * k, ly = py[i] * k;
        // With y running down, a positive rotation turns counter-clockwise: at 90 degrees the
        // point (10, 0) lands at (0, -10) from the origin.
        float gx = lx * c + ly * s + ox;
        float gy = -lx * s + ly * c + oy;
        // Each corner goes to its own nearest pixel, never to a rounded origin plus a rounded
        // offset: two pictures sharing an edge then share its pixel column, with no seam.
        if (snap) {
            // Rounds in game coordinates, before the stretch to the output, so snapped corners are
            // whole output pixels only where the stretch keeps them whole.
            gx = nearestPixel(gx);
            gy = nearestPixel(gy);
        }
        quad[i].x = gx * sx;
        quad[i].y = gy * sy;
        // Each cast keeps the low byte of the shifted colour: 0x80FF0000 gives alpha 128, red 255,
        // green 0 and blue 0.
        quad[i].a = static_cast<uint8_t>(argb >> 24);
        quad[i].r = static_cast<uint8_t>(argb >> 16);
        quad[i].g = static_cast<uint8_t>(argb >> 8);
        quad[i].b = static_cast<uint8_t>(argb);
        quad[i].u = pu[i];
        quad[i].v = pv[i];
    }
    m_device.setClip(scaledClip(m_current.clipRect, ow, oh));
    const os::Blend blend = deviceBlend(m_current.blendMode);
    if (image) {
        const os::TextureSource source = image->getTextureSource();
        m_device.drawQuad(quad, &source, blend);
    } else {
        m_device.drawQuad(quad, nullptr, blend);
    }
}

namespace {

uint32_t argb(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
    // Each byte is widened before its shift; otherwise it would be promoted to signed int, and an
    // alpha of 128 or more would overflow when shifted by 24.
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

} // namespace

void PLGraphics::drawImage(const PLImage& image, int32_t x, int32_t y, const PLRect* source) {
    if (m_clippedOut) {
        return;
    }
    // Without a source rectangle the whole picture is drawn. The rectangle also sets the drawn
    // size, one game unit per picture pixel before scaling.
    const PLRect rect = source ? *source : PLRect{0, 0, image.getWidth(), image.getHeight()};
    const float w = static_cast<float>(rect.right - rect.left);
    const float h = static_cast<float>(rect.bottom - rect.top);
    const float tw = static_cast<float>(image.getTextureWidth());
    const float th = static_cast<float>(image.getTextureHeight());
    // The texture size is a divisor below, so a texture without an area draws nothing.
    if (tw <= 0 || th <= 0) {
        return;
    }
    // Divides by the texture's size, which can differ from the picture's: a 100 pixel wide picture
    // in a 128 pixel wide texture ends at u = 0.78125.
    const float uv[4] = {rect.left / tw, rect.top / th, (rect.left + w) / tw, (rect.top + h) / th};
    const PLDrawState& c = m_current;
    drawLocalQuad(static_cast<float>(x), static_cast<float>(y), w, h, uv,
                  argb(toByte(c.opacity), toByte(c.tint[0]), toByte(c.tint[1]), toByte(c.tint[2])),
                  &image, c.pixelSnap == KZ_PIXEL_SNAP);
}

// Fills from the current origin, with the colour multiplied by the tint. No image is passed, so
// the texture coordinates stay 0, and corners are not snapped whatever pixelSnap says.
void PLGraphics::fillRect(float r, float g, float b, int32_t width, int32_t height) {
    if (m_clippedOut) {
        return;
    }
    const PLDrawState& c = m_current;
    const float uv[4] = {0, 0, 0, 0};
    drawLocalQuad(0, 0, static_cast<float>(width), static_cast<float>(height), uv,
                  argb(toByte(c.opacity), toByte(c.tint[0] * r), toByte(c.tint[1] * g),
                       toByte(c.tint[2] * b)),
                  nullptr, false);
}

// Draws a single line between two points given directly in game coordinates: the current origin,
// rotation, scaling and tint do not affect it, while opacity and blend mode do.
void PLGraphics::drawOutline(float r, float g, float b, float x1, float y1, float x2, float y2) {
    if (m_clippedOut) {
        return;
    }
    const float sx = static_cast<float>(m_device.outputWidth()) / getGameWidth();
    const float sy = static_cast<float>(m_device.outputHeight()) / getGameHeight();
    os::Vertex from, to;
    from.x = x1 * sx;
    from.y = y1 * sy;
    to.x = x2 * sx;
    to.y = y2 * sy;
    from.r = to.r = toByte(r);
    from.g = to.g = toByte(g);
    from.b = to.b = toByte(b);
    from.a = to.a = toByte(m_current.opacity);
    m_device.drawLine(from, to, deviceBlend(m_current.blendMode));
}
