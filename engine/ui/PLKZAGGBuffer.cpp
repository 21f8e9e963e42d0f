/*
 * Draws glyph outlines as filled shapes into a buffer of straight-alpha RGBA pixels. A glyph goes
 * from the font engine through the cache manager, has its curves flattened and, with a weight, its
 * contour moved, and is then rasterized and blended in as a solid colour or a vertical gradient
 * read from a 256-entry table. The setters leave state that later glyphs use, and setColor scales
 * the gradient by the font size, so setFontSize has to come first. Pixels are not cleared between
 * passes, so each pass lands on top of the earlier ones.
 */
#include "ui/PLKZAGGBuffer.h"

#include "core/KZStringUtil.h"
#include "ui/PLKZTTFCache.h"

#include <agg_array.h>
#include <agg_conv_contour.h>
#include <agg_conv_curve.h>
#include <agg_font_cache_manager.h>
#include <agg_font_freetype.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>
#include <agg_span_gradient.h>
#include <agg_span_interpolator_linear.h>
#include <agg_trans_affine.h>

// Needs the renderer declared first.
#include <agg_blur.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Straight-alpha blending with the text pipeline's own rounding: the coverage scales the
// colour's alpha as a = alpha * (cover + 1) / 256, a full result copies the colour, and
// anything less moves the pixel toward it by a / 256.
struct TextBlender : agg::conv_rgba_plain<agg::rgba8, agg::order_rgba> {
    using color_type = agg::rgba8;
    using order_type = agg::order_rgba;
    using value_type = color_type::value_type;

    static void blend_pix(value_type* p, value_type cr, value_type cg, value_type cb,
                          value_type alpha, agg::cover_type cover) {
        // The + 1 lets full coverage, 255, keep the alpha unchanged; alpha 200 at coverage 127
        // gives 200 * 128 / 256 = 100.
        blendScaled(p, cr, cg, cb, (unsigned(alpha) * (unsigned(cover) + 1)) >> 8);
    }
    static void blend_pix(value_type* p, value_type cr, value_type cg, value_type cb,
                          value_type alpha) {
        blend_pix(p, cr, cg, cb, alpha, agg::cover_full);
    }

    static void blendScaled(value_type* p, unsigned cr, unsigned cg, unsigned cb, unsigned a) {
        // Full alpha needs its own branch because the weights below divide by 256: white over
        // black at a = 255 would come out as 255 * 255 / 256 = 254.
        if (a == 255) {
            p[0] = value_type(cr);
            p[1] = value_type(cg);
            p[2] = value_type(cb);
            p[3] = 255;
            return;
        }
        p[0] = value_type((cr * a + p[0] * (256 - a)) >> 8);
        p[1] = value_type((cg * a + p[1] * (256 - a)) >> 8);
        p[2] = value_type((cb * a + p[2] * (256 - a)) >> 8);
        const unsigned alpha = p[3];
        // Adding 255 before the shift keeps an opaque pixel opaque: alpha 255 with a = 100 loses
        // 25755 / 256 = 100 and stays 255. An empty pixel loses nothing and ends with a itself.
        p[3] = value_type(alpha + a - ((alpha * a + 255) >> 8));
    }
};

using PixelFormat = agg::pixfmt_alpha_blend_rgba<TextBlender, agg::rendering_buffer>;
using BaseRenderer = agg::renderer_base<PixelFormat>;
using SolidRenderer = agg::renderer_scanline_aa_solid<BaseRenderer>;
using FontEngine = agg::font_engine_freetype_int32;
using FontManager = agg::font_cache_manager<FontEngine>;
using Curves = agg::conv_curve<FontManager::path_adaptor_type>;
using Contour = agg::conv_contour<Curves>;
using Interpolator = agg::span_interpolator_linear<>;
using ColorTable = agg::pod_auto_array<agg::rgba8, 256>;
using GradientSpan = agg::span_gradient<agg::rgba8, Interpolator, agg::gradient_y, ColorTable>;

agg::rgba8 stopColor(const KZPropertySet& colors, int32_t stop) {
    // Absent channels read as -1, whose low byte is 255.
    return agg::rgba8(colors.getIntf("%d.R", stop) & 0xFF, colors.getIntf("%d.G", stop) & 0xFF,
                      colors.getIntf("%d.B", stop) & 0xFF, colors.getIntf("%d.A", stop) & 0xFF);
}

// Rounds toward negative infinity, where plain division rounds toward zero: -1 gives -1, -256
// gives -1 and -257 gives -2.
int32_t floorDiv256(int32_t value) {
    return value >= 0 ? value / 256 : -((-value + 255) / 256);
}

// Moves from one channel value to the other by t / 256, so t = 0 gives from and t = 256 gives
// exactly to. From 200 to 100 at t = 128 is 200 + floorDiv256(-12800) = 150.
uint8_t blendChannel(uint8_t from, uint8_t to, int32_t t) {
    return static_cast<uint8_t>((from + floorDiv256((int32_t(to) - int32_t(from)) * t)) & 0xFF);
}

} // namespace

// The members form a chain in which each one refers to one declared above it: buffer to pixels,
// format to buffer, base to format, solid to base, and contour through curves to fonts and engine.
// Members are initialised in declaration order, so reordering them would hand out references to
// unbuilt objects. The pixel vector must keep its size, as buffer holds a raw pointer into it.
struct PLKZAGGBufferPrivate {
    PLKZAGGBufferPrivate(int32_t w, int32_t h)
        : pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0),
          buffer(pixels.data(), unsigned(w), unsigned(h), w * 4), format(buffer), base(format),
          solid(base), fonts(engine), curves(fonts.path_adaptor()), contour(curves), width(w),
          height(h) {
        // The clip box includes its far edges, hence the - 1.
        base.clip_box(0, 0, w - 1, h - 1);
        engine.hinting(true);
        // Font outlines have y pointing up, while the buffer's rows run downward.
        engine.flip_y(true);
        contour.width(0);
    }

    std::vector<uint8_t> pixels;
    agg::rendering_buffer buffer;
    PixelFormat format;
    BaseRenderer base;
    SolidRenderer solid;
    agg::rasterizer_scanline_aa<> rasterizer;
    agg::scanline_u8 scanline;
    FontEngine engine;
    FontManager fonts;
    Curves curves;
    Contour contour;
    agg::trans_affine gradientMatrix;
    ColorTable colorTable;
    double d1 = 0;
    double d2 = 0;
    float weight = 0;
    int32_t fontSize = 0;
    int32_t width;
    int32_t height;
    bool gradient = false;
    // The path this buffer holds a cache user for; empty when there is nothing to release.
    std::string trueTypePath;
    bool fontLoaded = false;
};

PLKZAGGBuffer::PLKZAGGBuffer(int32_t width, int32_t height)
    : d(std::make_unique<PLKZAGGBufferPrivate>(std::max(width, 0), std::max(height, 0))) {}

PLKZAGGBuffer::~PLKZAGGBuffer() {
    // The path is copied out because it lives in the private data. That data goes first, since the
    // engine's face reads the cached bytes until it is destroyed, and release may free them.
    const std::string path = d->trueTypePath;
    d.reset();
    if (!path.empty()) {
        PLKZTTFCache::instance()->release(path);
    }
}

void PLKZAGGBuffer::setFont(const std::string& path) {
    if (!d->trueTypePath.empty()) {
        PLKZTTFCache::instance()->release(d->trueTypePath);
        d->trueTypePath.clear();
    }
    const uint8_t* data = PLKZTTFCache::instance()->acquire(path);
    // Without bytes the engine would look for a file of that name in the working folder.
    if (!data) {
        d->fontLoaded = false;
        return;
    }
    d->trueTypePath = path;
    const std::string name = getFileBaseName(path) + "." + getFileExtension(path);
    // The face is opened over the cached bytes without copying them, so the user taken by acquire
    // is kept until the font changes or the buffer dies. Outline rendering gives paths, which the
    // contour step can thicken.
    d->fontLoaded = d->engine.load_font(name.c_str(), 0, agg::glyph_ren_outline,
                                        reinterpret_cast<const char*>(data),
                                        PLKZTTFCache::instance()->find(path));
}

void PLKZAGGBuffer::setFontSize(int32_t size) {
    d->fontSize = size;
    d->engine.height(size);
    d->engine.width(size);
    // The contour width depends on both size and weight, so both setters recompute it and may be
    // called in either order. Size 40 with weight 2 gives 40 * 2 * 0.05 = 4.
    d->contour.width(size * d->weight * 0.05);
}

void PLKZAGGBuffer::setWeight(float weight) {
    d->weight = weight;
    d->contour.width(d->fontSize * weight * 0.05);
}

void PLKZAGGBuffer::setSolidColor(int32_t r, int32_t g, int32_t b, int32_t a) {
    auto toByte = [](int32_t c) {
        // Rounds, then keeps the low byte, so 256 wraps to 0. An input of -1 also ends as 0,
        // because -0.5 truncates to 0.
        return static_cast<agg::int8u>(static_cast<int>(c / 255.0 * 255 + 0.5) & 0xFF);
    };
    d->solid.color(agg::rgba8(toByte(r), toByte(g), toByte(b), toByte(a)));
    d->gradient = false;
}

void PLKZAGGBuffer::setColor(const KZPropertySet& colors) {
    // More stops than the table has entries could never show; below 0 there are none.
    const int32_t count = std::clamp(colors.getInt("count"), -1, 256);
    if (count == 1) {
        setSolidColor(colors.getIntf("%d.R", 0), colors.getIntf("%d.G", 0),
                      colors.getIntf("%d.B", 0), colors.getIntf("%d.A", 0));
        return;
    }
    d->gradient = true;
    // Without positions the gradient spans 0 to 1, so at font size 40 it runs from 0 to 40 pixels
    // below the top of the line.
    const float p0 = colors.getFloatOrf(0.0f, "%d.pos", 0);
    const float p1 = colors.getFloatOrf(1.0f, "%d.pos", count - 1);
    // The span generator rounds the ends to int sixteenths: keep them inside int range.
    d->d1 = std::clamp(d->fontSize * double(p0), -1e8, 1e8);
    d->d2 = std::clamp(d->fontSize * double(p1), -1e8, 1e8);
    fillColorTable(colors, count);
}

void PLKZAGGBuffer::fillColorTable(const KZPropertySet& colors, int32_t count) {
    const float p0 = colors.getFloatOrf(0.0f, "%d.pos", 0);
    const float range = colors.getFloatOrf(1.0f, "%d.pos", count - 1) - p0;
    agg::rgba8 previous = stopColor(colors, 0);
    float previousPosition = p0;
    int64_t i = 0;
    // With no range the stops have no room: the whole table takes the last stop's colour.
    for (int32_t k = 1; k < count && range != 0.0f; ++k) {
        const float position = colors.getFloatOrf(1.0f, "%d.pos", k);
        const agg::rgba8 color = stopColor(colors, k);
        // Kept inside a safe range before truncating; stops out of order give a negative N.
        double span = double(position - previousPosition) * 256.0 / double(range);
        span = std::isnan(span) ? -1 : std::clamp(span, -1e9, 1e9);
        const int64_t n = static_cast<int64_t>(span);
        const int64_t start = i;
        for (int64_t j = start; j <= start + n && j <= 255; ++j) {
            // A segment with n = 0 still writes one entry, in the previous stop's colour; a
            // negative n writes none.
            const int32_t t = n == 0 ? 0 : int32_t(0.5 + 256.0 * double(j - start) / double(n));
            agg::rgba8& entry = d->colorTable[unsigned(j)];
            entry.r = blendChannel(previous.r, color.r, t);
            entry.g = blendChannel(previous.g, color.g, t);
            entry.b = blendChannel(previous.b, color.b, t);
            entry.a = blendChannel(previous.a, color.a, t);
            i = j + 1;
        }
        // Moves on even when the segment wrote nothing, so the next one starts from this stop.
        previous = color;
        previousPosition = position;
    }
    if (range == 0.0f && count >= 2) {
        previous = stopColor(colors, count - 1);
    }
    // Entries no segment reached take the last stop's colour, or stop 0's when the count is 0 or
    // less.
    for (int64_t j = i; j <= 255; ++j) {
        d->colorTable[unsigned(j)] = previous;
    }
}

void PLKZAGGBuffer::drawRun(const PLFreeTypeMeasure& run, int32_t ascent) {
    for (size_t i = 0; i < run.charCodes.size(); ++i) {
        // Adding the ascent turns the pen from the top of the line into the baseline.
        drawGlyph(run.charCodes[i], run.positions[i].x, ascent + run.positions[i].y);
    }
}

void PLKZAGGBuffer::drawGlyph(int32_t code, int32_t x, int32_t y) {
    if (!d->fontLoaded) {
        return;
    }
    const agg::glyph_cache* glyph = d->fonts.glyph(unsigned(code));
    if (!glyph) {
        return;
    }
    // Points the path adaptor under curves and contour at this glyph, so it must run before either
    // is added to the rasterizer.
    d->fonts.init_embedded_adaptors(glyph, x + penX, y + penY);
    d->rasterizer.reset();
    // A weight this close to zero skips the contour step and fills the outline as the font has it.
    if (std::fabs(d->weight) < 0.01) {
        d->rasterizer.add_path(d->curves);
    } else {
        d->rasterizer.add_path(d->contour);
    }
    if (!d->gradient) {
        agg::render_scanlines(d->rasterizer, d->scanline, d->solid);
        return;
    }
    // Gradient coordinates run from the top of the current line.
    d->gradientMatrix.reset();
    // The inverse takes penY off a pixel's row: with penY 50, row 70 reads the gradient at about
    // 20, halfway down a range of 0 to 40.
    d->gradientMatrix *= agg::trans_affine_translation(0, penY);
    d->gradientMatrix.invert();
    Interpolator interpolator(d->gradientMatrix);
    agg::gradient_y function;
    GradientSpan span(interpolator, function, d->colorTable, d->d1, d->d2);
    agg::span_allocator<agg::rgba8> allocator;
    agg::render_scanlines_aa(d->rasterizer, d->scanline, d->base, allocator, span);
}

void PLKZAGGBuffer::blur(double radius) {
    const int r = static_cast<int>(std::clamp(radius + 0.5, -1.0, 1e6));
    // Zero and negative radii blur nothing; the stack blur's tables end at 254.
    if (r <= 0 || d->width == 0 || d->height == 0) {
        return;
    }
    // Works on the whole buffer, so passes drawn earlier are blurred again along with the latest
    // one.
    agg::stack_blur_rgba32(d->format, unsigned(std::min(r, 254)), unsigned(std::min(r, 254)));
}

int32_t PLKZAGGBuffer::getWidth() const {
    return d->width;
}
int32_t PLKZAGGBuffer::getHeight() const {
    return d->height;
}
const uint8_t* PLKZAGGBuffer::getPixels() const {
    return d->pixels.data();
}
const uint8_t* PLKZAGGBuffer::getColorTableEntry(int32_t index) const {
    // The pointer leads into the table itself, so the next gradient set by setColor changes what
    // it shows.
    const agg::rgba8& entry = d->colorTable[unsigned(std::clamp(index, 0, 255))];
    return &entry.r;
}
double PLKZAGGBuffer::getContourWidth() const {
    return d->contour.width();
}
