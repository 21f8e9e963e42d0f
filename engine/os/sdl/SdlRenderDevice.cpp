#include "os/sdl/SdlRenderDevice.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

namespace os {

// A picture's textures on one renderer, each made when a draw first needs it and dropped by the
// device once no draw has gone through it for a while. On the software renderer a picture of
// BGRA bytes drawn texel for pixel needs neither: it is converted or blitted straight from its
// own pixels (views: surfaces over them, which SDL blits as it would the textures). Its ARGB
// texture serves the draws that scale, turn or add it; the copy in the output's format serves
// an opaque picture of RGBA bytes, or one drawn into a render target, texel for pixel.
class SdlTexture : public DeviceTexture {
public:
    SdlTexture(const std::shared_ptr<int>& token, bool opaque, bool uniform, SDL_Color colour)
        : m_token(token), m_opaque(opaque), m_uniform(uniform), m_colour(colour) {}
    ~SdlTexture() override {
        dropTextures();
        // Views own no pixels and belong to no renderer.
        for (SDL_Surface* view : m_views) {
            SDL_FreeSurface(view);
        }
    }
    bool belongsTo(const std::shared_ptr<int>& token) const { return m_token.lock() == token; }
    SDL_Texture* texture() const { return m_texture; }
    void setTexture(SDL_Texture* texture) { m_texture = texture; }
    bool hasTextures() const { return m_texture || m_copy; }
    // Frees both textures; the next draw that needs one makes it again.
    void dropTextures() {
        // The renderer destroys its textures with it; only a live one needs telling.
        if (!m_token.expired()) {
            for (SDL_Texture* texture : {m_texture, m_copy}) {
                if (texture) {
                    SDL_DestroyTexture(texture);
                }
            }
        }
        m_texture = nullptr;
        m_copy = nullptr;
    }
    // When a draw last went through one of the textures.
    std::chrono::steady_clock::time_point lastUse() const { return m_lastUse; }
    void markUsed(std::chrono::steady_clock::time_point now) { m_lastUse = now; }
    // Every pixel of the picture is fully opaque.
    bool opaque() const { return m_opaque; }
    // Every pixel of the picture is colour().
    bool uniform() const { return m_uniform; }
    const SDL_Color& colour() const { return m_colour; }
    // The opaque picture in the output's own format, made on its first unscaled draw.
    SDL_Texture* copy() const { return m_copy; }
    void setCopy(SDL_Texture* copy) { m_copy = copy; }
    // A surface over the picture's BGRA bytes read as ARGB8888 (with its alpha) or RGB888
    // (opaque), made on first use; null when SDL cannot make one.
    SDL_Surface* view(const TextureSource& source, bool withAlpha) {
        SDL_Surface*& view = m_views[withAlpha ? 0 : 1];
        if (!view) {
            view = SDL_CreateRGBSurfaceWithFormatFrom(
                const_cast<uint8_t*>(source.pixels), source.width, source.height, 32,
                source.width * 4, withAlpha ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888);
        }
        return view;
    }

private:
    SDL_Texture* m_texture = nullptr;
    SDL_Texture* m_copy = nullptr;
    SDL_Surface* m_views[2] = {nullptr, nullptr};
    std::chrono::steady_clock::time_point m_lastUse;
    std::weak_ptr<int> m_token;
    bool m_opaque;
    bool m_uniform;
    SDL_Color m_colour;
};

namespace {

// Texels a scan takes at a time: without a branch per texel the compiler vectorises the loop.
constexpr size_t kScanBlock = 64;

uint32_t texelAt(const uint8_t* pixels, size_t i) {
    uint32_t texel;
    std::memcpy(&texel, pixels + i * 4, 4);
    return texel;
}

// Whether every texel's bits under the mask are those of `value`.
bool allTexelsMatch(const uint8_t* pixels, size_t texels, uint32_t mask, uint32_t value) {
    size_t i = 0;
    for (; i + kScanBlock <= texels; i += kScanBlock) {
        uint32_t differ = 0;
        for (size_t j = 0; j < kScanBlock; ++j) {
            differ |= (texelAt(pixels, i + j) & mask) ^ value;
        }
        if (differ != 0) {
            return false;
        }
    }
    for (; i < texels; ++i) {
        if (((texelAt(pixels, i) & mask) ^ value) != 0) {
            return false;
        }
    }
    return true;
}

bool allOpaque(const uint8_t* pixels, int32_t width, int32_t height) {
    const uint32_t alpha = SDL_BYTEORDER == SDL_LIL_ENDIAN ? 0xFF000000u : 0xFFu;
    return allTexelsMatch(pixels, size_t(width) * size_t(height), alpha, alpha);
}

// Whether every pixel is the first one's colour.
bool allOneColour(const uint8_t* pixels, int32_t width, int32_t height) {
    return allTexelsMatch(pixels, size_t(width) * size_t(height), 0xFFFFFFFFu, texelAt(pixels, 0));
}

// RGBA bytes into 32-bit pixels of ARGB8888 or RGB888 (alpha kept in its unused top byte), as
// SDL converts them: SDL's conversion takes each pixel apart through its generic blitter, several
// times slower than these shifts, which the compiler vectorises. False where the bytes of a
// pixel do not read as these shifts expect.
bool convertRgba(const uint8_t* rgba, int sourcePitch, int width, int height, Uint32 format,
                 void* pixels, int pitch) {
    if (SDL_BYTEORDER != SDL_LIL_ENDIAN ||
        (format != SDL_PIXELFORMAT_ARGB8888 && format != SDL_PIXELFORMAT_RGB888)) {
        return false;
    }
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = rgba + size_t(y) * size_t(sourcePitch);
        uint32_t* to =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + size_t(y) * size_t(pitch));
        for (int x = 0; x < width; ++x) {
            // Read little-endian: red in the low byte, alpha in the high one.
            const uint32_t texel = texelAt(from, size_t(x));
            to[x] = (texel & 0xFF00FF00u) | ((texel & 0xFFu) << 16) | ((texel >> 16) & 0xFFu);
        }
    }
    return true;
}

// A picture's bytes (RGBA, or BGRA when bgra) converted into the format, by convertRgba where it
// can. BGRA bytes already are ARGB8888, and RGB888 with their alpha in its unused byte: their
// rows are copied.
bool convertPicture(const uint8_t* from, bool bgra, int sourcePitch, int width, int height,
                    Uint32 format, void* pixels, int pitch) {
    if (bgra && SDL_BYTEORDER == SDL_LIL_ENDIAN &&
        (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888)) {
        for (int y = 0; y < height; ++y) {
            std::memcpy(static_cast<uint8_t*>(pixels) + size_t(y) * size_t(pitch),
                        from + size_t(y) * size_t(sourcePitch), size_t(width) * 4);
        }
        return true;
    }
    if (!bgra && convertRgba(from, sourcePitch, width, height, format, pixels, pitch)) {
        return true;
    }
    return SDL_ConvertPixels(width, height, bgra ? SDL_PIXELFORMAT_BGRA32 : SDL_PIXELFORMAT_RGBA32,
                             from, sourcePitch, format, pixels, pitch) == 0;
}

bool fullColour(const SDL_Vertex v[4]) {
    for (int i = 0; i < 4; ++i) {
        const SDL_Color& c = v[i].color;
        if (c.r != 255 || c.g != 255 || c.b != 255 || c.a != 255) {
            return false;
        }
    }
    return true;
}

SDL_BlendMode sdlBlend(Blend blend) {
    switch (blend) {
    case Blend::None:
        return SDL_BLENDMODE_NONE;
    case Blend::Add:
        return SDL_BLENDMODE_ADD;
    case Blend::Alpha:
        break;
    }
    return SDL_BLENDMODE_BLEND;
}

// The two triangles share the top-left to bottom-right diagonal: that is the pair SDL's
// software renderer recognises as an upright rectangle and copies exactly, at any size.
const int kQuadIndices[6] = {0, 1, 3, 0, 3, 2};

bool sameColour(const SDL_Color& a, const SDL_Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// An evenly coloured quad with its corners on an upright rectangle in strip order, and its
// texture the right way round: the software renderer copies it as a rectangle.
bool isUprightRectangle(const SDL_Vertex v[4], bool textured) {
    const auto& p0 = v[0].position;
    const auto& p1 = v[1].position;
    const auto& p2 = v[2].position;
    const auto& p3 = v[3].position;
    if (!(p0.x == p2.x && p1.x == p3.x && p0.y == p1.y && p2.y == p3.y && p1.x > p0.x &&
          p2.y > p0.y)) {
        return false;
    }
    for (int i = 1; i < 4; ++i) {
        if (!sameColour(v[0].color, v[i].color)) {
            return false;
        }
    }
    if (!textured) {
        return true;
    }
    const auto& t0 = v[0].tex_coord;
    const auto& t1 = v[1].tex_coord;
    const auto& t2 = v[2].tex_coord;
    const auto& t3 = v[3].tex_coord;
    return t0.x == t2.x && t1.x == t3.x && t0.y == t1.y && t2.y == t3.y && t1.x > t0.x &&
           t2.y > t0.y;
}

// The software renderer's triangle filler multiplies a texel coordinate by four times a
// triangle's doubled area in 32-bit integers. Cells no longer than this many pixels a side
// keep that product below 2^30 for a picture whose larger side has texelSpan texels.
double gridCellSide(int32_t texelSpan) {
    return std::min(512.0, std::sqrt(double(1 << 28) / std::max(texelSpan, 1)));
}

// One axis of an upright picture as the software renderer takes it: the whole texels
// [tex, tex + texels) stretched over the whole pixels [pos, pos + pixels).
struct Span {
    int64_t pos, pixels, tex, texels;
};

int64_t floorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

int64_t ceilDiv(int64_t a, int64_t b) {
    return -floorDiv(-a, b);
}

// The spans of an upright textured rectangle, truncated to whole pixels and texels as the
// renderer truncates them.
void spansOf(const SDL_Vertex v[4], int32_t textureWidth, int32_t textureHeight, Span& across,
             Span& down) {
    const float tw = float(textureWidth), th = float(textureHeight);
    const int64_t sx = int64_t(v[0].tex_coord.x * tw), sy = int64_t(v[0].tex_coord.y * th);
    across = {int64_t(v[0].position.x), int64_t(v[3].position.x - v[0].position.x), sx,
              int64_t(v[3].tex_coord.x * tw - float(sx))};
    down = {int64_t(v[0].position.y), int64_t(v[3].position.y - v[0].position.y), sy,
            int64_t(v[3].tex_coord.y * th - float(sy))};
}

// The spans of an upright textured rectangle, when its texels lie inside the picture.
bool texelsInside(const SDL_Vertex v[4], const TextureSource& source, Span& across, Span& down) {
    spansOf(v, source.width, source.height, across, down);
    return across.texels > 0 && down.texels > 0 && across.tex >= 0 && down.tex >= 0 &&
           across.tex + across.texels <= source.width && down.tex + down.texels <= source.height;
}

// Drawn texel for pixel: the renderer copies such a rectangle without stretching it.
bool unscaled(const SDL_Vertex v[4], int32_t textureWidth, int32_t textureHeight) {
    for (int i : {0, 3}) {
        if (!(std::fabs(v[i].position.x) < float(1 << 24) &&
              std::fabs(v[i].position.y) < float(1 << 24))) {
            return false;
        }
    }
    Span across, down;
    spansOf(v, textureWidth, textureHeight, across, down);
    return across.pixels == across.texels && down.pixels == down.texels;
}

// Past this many pixels a whole number of texels may not end on a whole pixel: the cut is
// rounded to the nearest one instead.
constexpr int64_t kMostAlignedPixels = 256;

// Narrows a span reaching past [0, size) to the texels that show there, with one more on each
// side for the linear filter, cut where a whole number of texels ends on a whole pixel: the
// renderer then stretches every pixel that shows exactly as in the whole span. Given the whole
// span, it would first stretch all of it into a temporary picture of that size. False when
// nothing of the span shows.
bool cropSpan(Span& s, int64_t size) {
    const int64_t from = std::max<int64_t>(s.pos, 0);
    const int64_t to = std::min(s.pos + s.pixels, size);
    if (to <= from) {
        return false;
    }
    if (from == s.pos && to == s.pos + s.pixels) {
        return true;
    }
    const int64_t common = std::gcd(s.pixels, s.texels);
    const int64_t step = s.pixels / common <= kMostAlignedPixels ? s.texels / common : 1;
    int64_t first = floorDiv((from - s.pos) * s.texels, s.pixels) - 1;
    int64_t last = ceilDiv((to - s.pos) * s.texels, s.pixels) + 1;
    first = std::max<int64_t>(0, floorDiv(first, step) * step);
    last = std::min(s.texels, ceilDiv(last, step) * step);
    const int64_t start = s.pos + (first * s.pixels + s.texels / 2) / s.texels;
    const int64_t end = s.pos + (last * s.pixels + s.texels / 2) / s.texels;
    s = {start, end - start, s.tex + first, last - first};
    return true;
}

// A texture coordinate that the renderer turns back into the whole texel given.
float texelCoordinate(int64_t texel, int32_t size) {
    return texel >= size ? 1.0f : (float(texel) + 0.5f) / float(size);
}

// Cuts an upright textured rectangle down to the part that shows on an output of the given
// size, in the whole pixels and texels the software renderer works in. False when none shows.
bool cropUprightRectangle(SDL_Vertex v[4], int32_t textureWidth, int32_t textureHeight,
                          int outputWidth, int outputHeight) {
    const float limit = float(1 << 24);
    for (int i : {0, 3}) {
        if (!(std::fabs(v[i].position.x) < limit && std::fabs(v[i].position.y) < limit)) {
            return true; // beyond exact float pixels: left as it is
        }
    }
    Span across, down;
    spansOf(v, textureWidth, textureHeight, across, down);
    if (across.pixels <= 0 || down.pixels <= 0 || across.texels <= 0 || down.texels <= 0) {
        return true; // the renderer's own odd cases
    }
    const bool inside = across.pos >= 0 && down.pos >= 0 &&
                        across.pos + across.pixels <= outputWidth &&
                        down.pos + down.pixels <= outputHeight;
    if (inside) {
        return true;
    }
    if (!cropSpan(across, outputWidth) || !cropSpan(down, outputHeight)) {
        return false;
    }
    const float x0 = float(across.pos), x1 = float(across.pos + across.pixels);
    const float y0 = float(down.pos), y1 = float(down.pos + down.pixels);
    const float u0 = texelCoordinate(across.tex, textureWidth);
    const float u1 = texelCoordinate(across.tex + across.texels, textureWidth);
    const float t0 = texelCoordinate(down.tex, textureHeight);
    const float t1 = texelCoordinate(down.tex + down.texels, textureHeight);
    v[0].position = {x0, y0};
    v[1].position = {x1, y0};
    v[2].position = {x0, y1};
    v[3].position = {x1, y1};
    v[0].tex_coord = {u0, t0};
    v[1].tex_coord = {u1, t0};
    v[2].tex_coord = {u0, t1};
    v[3].tex_coord = {u1, t1};
    return true;
}

// An upright rectangle whose corners sit on whole pixels within exact float range: the pixels
// it covers are plainly [left, right) x [top, bottom).
bool onWholePixels(const SDL_Vertex v[4], SDL_Rect& rect) {
    const float limit = float(1 << 24);
    for (int i : {0, 3}) {
        const SDL_FPoint& p = v[i].position;
        if (!(std::fabs(p.x) < limit && std::fabs(p.y) < limit) || p.x != std::floor(p.x) ||
            p.y != std::floor(p.y)) {
            return false;
        }
    }
    rect = {int(v[0].position.x), int(v[0].position.y), int(v[3].position.x - v[0].position.x),
            int(v[3].position.y - v[0].position.y)};
    return true;
}

double distance(const SDL_FPoint& a, const SDL_FPoint& b) {
    return std::hypot(double(b.x) - a.x, double(b.y) - a.y);
}

// The point at (s, t) of the quad, 0..1 across and down, with its colour and texture
// coordinates; the same (s, t) always gives the same bits, so neighbouring cells meet exactly.
SDL_Vertex gridPoint(const SDL_Vertex c[4], double s, double t) {
    const double w[4] = {(1 - s) * (1 - t), s * (1 - t), (1 - s) * t, s * t};
    double x = 0, y = 0, u = 0, v = 0, r = 0, g = 0, b = 0, a = 0;
    for (int i = 0; i < 4; ++i) {
        x += w[i] * c[i].position.x;
        y += w[i] * c[i].position.y;
        u += w[i] * c[i].tex_coord.x;
        v += w[i] * c[i].tex_coord.y;
        r += w[i] * c[i].color.r;
        g += w[i] * c[i].color.g;
        b += w[i] * c[i].color.b;
        a += w[i] * c[i].color.a;
    }
    auto byte = [](double value) { return Uint8(std::clamp(std::lround(value), 0L, 255L)); };
    SDL_Vertex out;
    out.position = {float(x), float(y)};
    out.tex_coord = {float(u), float(v)};
    out.color = {byte(r), byte(g), byte(b), byte(a)};
    return out;
}

void toSdlVertices(const Vertex quad[4], SDL_Vertex out[4]) {
    for (int i = 0; i < 4; ++i) {
        out[i].position = {quad[i].x, quad[i].y};
        out[i].color = {quad[i].r, quad[i].g, quad[i].b, quad[i].a};
        out[i].tex_coord = {quad[i].u, quad[i].v};
    }
}

} // namespace

SdlRenderDevice::SdlRenderDevice(SDL_Renderer* renderer) {
    attach(renderer);
}

SdlRenderDevice::~SdlRenderDevice() {
    SDL_FreeSurface(m_stretch);
}

void SdlRenderDevice::attach(SDL_Renderer* renderer, SDL_Surface* output) {
    m_renderer = renderer;
    m_output = renderer ? output : nullptr;
    m_token = renderer ? std::make_shared<int>(0) : nullptr;
    m_textured.clear();
    m_clipApplied = false;
    m_software = false;
    m_outputFormat = SDL_PIXELFORMAT_UNKNOWN;
    if (m_output) {
        m_outputFormat = m_output->format->format;
    } else if (SDL_Window* window = renderer ? SDL_RenderGetWindow(renderer) : nullptr) {
        m_outputFormat = SDL_GetWindowPixelFormat(window);
    }
    SDL_RendererInfo info;
    if (renderer && SDL_GetRendererInfo(renderer, &info) == 0) {
        m_software = (info.flags & SDL_RENDERER_SOFTWARE) ||
                     (info.name && std::strcmp(info.name, "software") == 0);
    }
}

int32_t SdlRenderDevice::outputWidth() const {
    int w = 0, h = 0;
    if (m_renderer) {
        SDL_GetRendererOutputSize(m_renderer, &w, &h);
    }
    return w;
}

int32_t SdlRenderDevice::outputHeight() const {
    int w = 0, h = 0;
    if (m_renderer) {
        SDL_GetRendererOutputSize(m_renderer, &w, &h);
    }
    return h;
}

void SdlRenderDevice::setClip(const ClipRect& clip) {
    if (m_clipSet && clip == m_clip) {
        return;
    }
    m_clip = clip;
    m_clipSet = true;
    m_clipApplied = false;
}

const SDL_Rect* SdlRenderDevice::clipRect(SDL_Rect& rect) const {
    if (!m_clipSet) {
        return nullptr;
    }
    rect = {m_clip.left, m_clip.top, m_clip.right - m_clip.left, m_clip.bottom - m_clip.top};
    return &rect;
}

void SdlRenderDevice::applyClip() {
    if (m_clipApplied || !m_renderer) {
        return;
    }
    SDL_Rect rect;
    SDL_RenderSetClipRect(m_renderer, clipRect(rect));
    m_clipApplied = true;
}

SdlTexture* SdlRenderDevice::entryFor(const TextureSource& source) {
    if (!source.cache || !source.pixels || source.width <= 0 || source.height <= 0) {
        return nullptr;
    }
    auto* cached = dynamic_cast<SdlTexture*>(source.cache->get());
    if (cached && cached->belongsTo(m_token)) {
        return cached;
    }
    const uint8_t* first = source.pixels;
    const SDL_Color colour = source.bgra ? SDL_Color{first[2], first[1], first[0], first[3]}
                                         : SDL_Color{first[0], first[1], first[2], first[3]};
    auto entry = std::make_shared<SdlTexture>(
        m_token, m_software && allOpaque(source.pixels, source.width, source.height),
        m_software && allOneColour(source.pixels, source.width, source.height), colour);
    *source.cache = entry;
    return entry.get();
}

SDL_Texture* SdlRenderDevice::textureFor(const TextureSource& source, SdlTexture& entry) {
    if (SDL_Texture* texture = entry.texture()) {
        return texture;
    }
    SDL_Texture* texture = nullptr;
    if (m_software) {
        // The software renderer blends a picture whose colour masks match its output's
        // (ARGB8888 over XRGB8888) with a dedicated per-pixel blitter; RGBA bytes go through
        // its generic one, several times slower. The bytes are converted once, here.
        texture = convertedTexture(source, SDL_PIXELFORMAT_ARGB8888);
    } else {
        texture = SDL_CreateTexture(m_renderer,
                                    source.bgra ? SDL_PIXELFORMAT_BGRA32 : SDL_PIXELFORMAT_RGBA32,
                                    SDL_TEXTUREACCESS_STATIC, source.width, source.height);
        if (texture) {
            SDL_UpdateTexture(texture, nullptr, source.pixels, source.width * 4);
        }
    }
    if (texture) {
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        const bool tracked = entry.hasTextures();
        entry.setTexture(texture);
        if (!tracked) {
            keepTrackOf(source);
        }
    }
    return texture;
}

void SdlRenderDevice::keepTrackOf(const TextureSource& source) {
    // entryFor put the entry into the picture's cache.
    if (auto entry = std::dynamic_pointer_cast<SdlTexture>(*source.cache)) {
        m_textured.push_back(entry);
    }
}

size_t SdlRenderDevice::releaseTexturesIdleFor(double seconds) {
    using Clock = std::chrono::steady_clock;
    const auto before = Clock::now() - std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(seconds));
    size_t dropped = 0;
    auto kept = m_textured.begin();
    for (auto it = m_textured.begin(); it != m_textured.end(); ++it) {
        const std::shared_ptr<SdlTexture> entry = it->lock();
        if (!entry || !entry->hasTextures()) {
            continue; // the picture is gone, or its textures already are
        }
        if (entry->lastUse() <= before) {
            entry->dropTextures();
            ++dropped;
            continue;
        }
        *kept++ = *it;
    }
    m_textured.erase(kept, m_textured.end());
    if (m_stretch && m_stretchUse <= before) {
        SDL_FreeSurface(m_stretch);
        m_stretch = nullptr;
    }
    return dropped;
}

size_t SdlRenderDevice::textureCount() const {
    size_t count = 0;
    for (const std::weak_ptr<SdlTexture>& tracked : m_textured) {
        const std::shared_ptr<SdlTexture> entry = tracked.lock();
        count += entry && entry->hasTextures() ? 1 : 0;
    }
    return count;
}

SDL_Texture* SdlRenderDevice::convertedTexture(const TextureSource& source, Uint32 format) {
    SDL_Texture* texture = SDL_CreateTexture(m_renderer, format, SDL_TEXTUREACCESS_STREAMING,
                                             source.width, source.height);
    void* pixels = nullptr;
    int pitch = 0;
    if (!texture || SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) {
        if (texture) {
            SDL_DestroyTexture(texture);
        }
        return nullptr;
    }
    const bool converted = convertPicture(source.pixels, source.bgra, source.width * 4,
                                          source.width, source.height, format, pixels, pitch);
    SDL_UnlockTexture(texture);
    if (!converted) {
        SDL_DestroyTexture(texture);
        return nullptr;
    }
    return texture;
}

SDL_Texture* SdlRenderDevice::copyTextureFor(const TextureSource& source, SdlTexture& entry) {
    if (!entry.opaque() || m_outputFormat != SDL_PIXELFORMAT_RGB888) {
        return nullptr;
    }
    if (SDL_Texture* copy = entry.copy()) {
        return copy;
    }
    SDL_Texture* copy = convertedTexture(source, SDL_PIXELFORMAT_RGB888);
    if (copy) {
        const bool tracked = entry.hasTextures();
        entry.setCopy(copy);
        if (!tracked) {
            keepTrackOf(source);
        }
    }
    return copy;
}

SDL_Surface* SdlRenderDevice::outputSurface() const {
    if (m_output) {
        return m_output;
    }
    SDL_Window* window = SDL_RenderGetWindow(m_renderer);
    return window ? SDL_GetWindowSurface(window) : nullptr;
}

bool SdlRenderDevice::drawsOnSurface() const {
    return m_software && !SDL_GetRenderTarget(m_renderer) &&
           (m_output || SDL_RenderGetWindow(m_renderer));
}

bool SdlRenderDevice::visibleArea(int width, int height, SDL_Rect& area) const {
    area = {0, 0, width, height};
    SDL_Rect clip;
    if (const SDL_Rect* set = clipRect(clip)) {
        return SDL_IntersectRect(&area, set, &area) == SDL_TRUE;
    }
    return width > 0 && height > 0;
}

bool SdlRenderDevice::copyToOutput(const TextureSource& source, const SDL_Vertex v[4]) {
    if (m_outputFormat != SDL_PIXELFORMAT_RGB888 || !drawsOnSurface()) {
        return false;
    }
    Span across, down;
    if (!texelsInside(v, source, across, down)) {
        return false;
    }
    // What the renderer has queued lies under this picture.
    SDL_RenderFlush(m_renderer);
    SDL_Surface* surface = outputSurface();
    if (!surface || surface->format->format != SDL_PIXELFORMAT_RGB888) {
        return false;
    }
    SDL_Rect area;
    if (!visibleArea(surface->w, surface->h, area)) {
        return true;
    }
    const int64_t left = std::max<int64_t>(across.pos, area.x);
    const int64_t top = std::max<int64_t>(down.pos, area.y);
    const int64_t right = std::min<int64_t>(across.pos + across.pixels, area.x + area.w);
    const int64_t bottom = std::min<int64_t>(down.pos + down.pixels, area.y + area.h);
    if (right <= left || bottom <= top) {
        return true;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        return false;
    }
    const size_t firstTexel = size_t(down.tex + top - down.pos) * size_t(source.width) +
                              size_t(across.tex + left - across.pos);
    const uint8_t* from = source.pixels + firstTexel * 4;
    uint8_t* to = static_cast<uint8_t*>(surface->pixels) + size_t(top) * size_t(surface->pitch) +
                  size_t(left) * 4;
    const bool copied =
        convertPicture(from, source.bgra, source.width * 4, int(right - left), int(bottom - top),
                       SDL_PIXELFORMAT_RGB888, to, surface->pitch);
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    return copied;
}

bool SdlRenderDevice::blitToOutput(const TextureSource& source, SdlTexture& entry,
                                   const SDL_Vertex v[4], bool withAlpha, SDL_BlendMode mode) {
    if (!source.bgra || !drawsOnSurface()) {
        return false;
    }
    Span across, down;
    if (!texelsInside(v, source, across, down) || across.pixels != across.texels ||
        down.pixels != down.texels || std::abs(across.pos) > INT32_MAX / 2 ||
        std::abs(down.pos) > INT32_MAX / 2) {
        return false;
    }
    SDL_Surface* view = entry.view(source, withAlpha);
    if (!view) {
        return false;
    }
    // What the renderer has queued lies under this picture.
    SDL_RenderFlush(m_renderer);
    SDL_Surface* surface = outputSurface();
    if (!surface) {
        return false;
    }
    // The texture's modulation and blend mode as the renderer sets them on its surface.
    const SDL_Color& tint = v[0].color;
    SDL_SetSurfaceColorMod(view, tint.r, tint.g, tint.b);
    SDL_SetSurfaceAlphaMod(view, tint.a);
    SDL_SetSurfaceBlendMode(view, mode);
    SDL_Rect kept, clip;
    SDL_GetClipRect(surface, &kept);
    SDL_SetClipRect(surface, clipRect(clip));
    SDL_Rect from{int(across.tex), int(down.tex), int(across.texels), int(down.texels)};
    SDL_Rect to{int(across.pos), int(down.pos), int(across.pixels), int(down.pixels)};
    SDL_BlitSurface(view, &from, surface, &to);
    SDL_SetClipRect(surface, &kept);
    return true;
}

bool SdlRenderDevice::stretchToOutput(const TextureSource& source, SdlTexture& entry,
                                      const SDL_Vertex v[4], SDL_BlendMode mode) {
    if (!source.bgra || !drawsOnSurface() || !isUprightRectangle(v, true)) {
        return false;
    }
    SDL_Surface* surface = outputSurface();
    if (!surface) {
        return false;
    }
    // Cut to what shows, as the renderer's copy is: a zoomed picture stretches only that part.
    SDL_Vertex cut[4];
    std::copy(v, v + 4, cut);
    if (!cropUprightRectangle(cut, source.width, source.height, surface->w, surface->h)) {
        return true;
    }
    // A span far past the output was left uncut: the renderer's own case.
    Span across, down;
    if (!texelsInside(cut, source, across, down) || across.pixels <= 0 || down.pixels <= 0 ||
        across.pixels > 4 * int64_t(surface->w) + 64 ||
        down.pixels > 4 * int64_t(surface->h) + 64 || std::abs(across.pos) > INT32_MAX / 2 ||
        std::abs(down.pos) > INT32_MAX / 2) {
        return false;
    }
    SDL_Surface* view = entry.view(source, true);
    if (!view) {
        return false;
    }
    if (!m_stretch || m_stretch->w < across.pixels || m_stretch->h < down.pixels) {
        const int w = std::max(int(across.pixels), m_stretch ? m_stretch->w : 0);
        const int h = std::max(int(down.pixels), m_stretch ? m_stretch->h : 0);
        SDL_FreeSurface(m_stretch);
        m_stretch = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!m_stretch) {
            return false;
        }
    }
    m_stretchUse = std::chrono::steady_clock::now();
    // The drawn size's part of it: the same stretch the renderer makes, into a surface kept.
    SDL_Surface* part =
        SDL_CreateRGBSurfaceWithFormatFrom(m_stretch->pixels, int(across.pixels), int(down.pixels),
                                           32, m_stretch->pitch, SDL_PIXELFORMAT_ARGB8888);
    if (!part) {
        return false;
    }
    SDL_Rect from{int(across.tex), int(down.tex), int(across.texels), int(down.texels)};
    if (SDL_SoftStretchLinear(view, &from, part, nullptr) != 0) {
        SDL_FreeSurface(part);
        return false;
    }
    // What the renderer has queued lies under this picture.
    SDL_RenderFlush(m_renderer);
    const SDL_Color& tint = v[0].color;
    SDL_SetSurfaceColorMod(part, tint.r, tint.g, tint.b);
    SDL_SetSurfaceAlphaMod(part, tint.a);
    SDL_SetSurfaceBlendMode(part, mode);
    SDL_Rect kept, clip;
    SDL_GetClipRect(surface, &kept);
    SDL_SetClipRect(surface, clipRect(clip));
    SDL_Rect to{int(across.pos), int(down.pos), int(across.pixels), int(down.pixels)};
    SDL_BlitSurface(part, nullptr, surface, &to);
    SDL_SetClipRect(surface, &kept);
    SDL_FreeSurface(part);
    return true;
}

void SdlRenderDevice::drawQuad(const Vertex quad[4], const TextureSource* texture, Blend blend) {
    if (!m_renderer) {
        return;
    }
    // SDL takes an empty clip rectangle for "no clipping"; here it means nothing shows.
    if (m_clipSet && (m_clip.right <= m_clip.left || m_clip.bottom <= m_clip.top)) {
        return;
    }
    SDL_Vertex vertices[4];
    toSdlVertices(quad, vertices);
    SDL_Texture* sdlTexture = nullptr;
    if (texture) {
        SdlTexture* entry = entryFor(*texture);
        if (!entry) {
            return;
        }
        if (entry->uniform() && fillInOneColour(vertices, entry->colour(), blend)) {
            return;
        }
        const bool opaque = entry->opaque();
        // An opaque picture at full opacity covers what lies under it exactly: the software
        // renderer copies it instead of blending every pixel.
        SDL_BlendMode mode = sdlBlend(blend);
        if (mode == SDL_BLENDMODE_BLEND && opaque && fullColour(vertices)) {
            mode = SDL_BLENDMODE_NONE;
        }
        // Drawn texel for pixel, it goes straight onto the output's surface: converted at full
        // colour, else blitted from its own pixels. Where neither can (RGBA bytes, a render
        // target), from its copy in the output's format: SDL copies that row by row, or blends
        // it at one alpha, where the ARGB one would go pixel by pixel through a converting
        // blitter. Scaled, the ARGB one is the faster.
        const bool texelForPixel = isUprightRectangle(vertices, true) &&
                                   unscaled(vertices, texture->width, texture->height);
        if (opaque && mode != SDL_BLENDMODE_ADD && texelForPixel) {
            if (fullColour(vertices) && copyToOutput(*texture, vertices)) {
                return;
            }
            if (m_outputFormat == SDL_PIXELFORMAT_RGB888) {
                const SDL_BlendMode copyMode =
                    vertices[0].color.a == 255 ? SDL_BLENDMODE_NONE : mode;
                if (blitToOutput(*texture, *entry, vertices, false, copyMode)) {
                    return;
                }
            }
            if (SDL_Texture* copy = copyTextureFor(*texture, *entry)) {
                sdlTexture = copy;
                if (vertices[0].color.a == 255) {
                    mode = SDL_BLENDMODE_NONE;
                }
            }
        }
        if (!sdlTexture && texelForPixel && blitToOutput(*texture, *entry, vertices, true, mode)) {
            return;
        }
        if (!sdlTexture && !texelForPixel && stretchToOutput(*texture, *entry, vertices, mode)) {
            return;
        }
        if (!sdlTexture) {
            sdlTexture = textureFor(*texture, *entry);
            if (!sdlTexture) {
                return;
            }
        }
        entry->markUsed(std::chrono::steady_clock::now());
        SDL_SetTextureBlendMode(sdlTexture, mode);
    } else {
        SDL_SetRenderDrawBlendMode(m_renderer, sdlBlend(blend));
    }
    applyClip();
    const bool upright = isUprightRectangle(vertices, sdlTexture != nullptr);
    SDL_Rect fill;
    if (m_software && !sdlTexture && blend == Blend::None && vertices[0].color.a == 255 &&
        upright && onWholePixels(vertices, fill)) {
        // SDL's software renderer fills such a quad triangle by triangle, pixel by pixel; its
        // rectangle fill writes the same pixels a row at a time, some twenty times faster.
        // (A translucent colour it blends even unblended: that stays with the triangles.)
        const SDL_Color& c = vertices[0].color;
        SDL_SetRenderDrawColor(m_renderer, c.r, c.g, c.b, c.a);
        SDL_RenderFillRect(m_renderer, &fill);
        return;
    }
    if (m_software && upright && sdlTexture) {
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(m_renderer, &ow, &oh);
        if (!cropUprightRectangle(vertices, texture->width, texture->height, ow, oh)) {
            return;
        }
    }
    if (m_software && !upright) {
        const double side = gridCellSide(texture ? std::max(texture->width, texture->height) : 1);
        const double across = std::max(distance(vertices[0].position, vertices[1].position),
                                       distance(vertices[2].position, vertices[3].position));
        const double down = std::max(distance(vertices[0].position, vertices[2].position),
                                     distance(vertices[1].position, vertices[3].position));
        if (!std::isfinite(across) || !std::isfinite(down)) {
            return;
        }
        if (across > side || down > side) {
            const double most = double(1 << 24);
            drawGrid(vertices, sdlTexture, int(std::min(std::ceil(across / side), most)),
                     int(std::min(std::ceil(down / side), most)));
            return;
        }
    }
    SDL_RenderGeometry(m_renderer, sdlTexture, vertices, 4, kQuadIndices, 6);
}

bool SdlRenderDevice::fillInOneColour(const SDL_Vertex v[4], const SDL_Color& texel, Blend blend) {
    SDL_Rect rect;
    if ((blend != Blend::Alpha && blend != Blend::Add) || !isUprightRectangle(v, true) ||
        !onWholePixels(v, rect)) {
        return false;
    }
    // The texture's colour and alpha modulation, as SDL's blitters apply them.
    const SDL_Color& tint = v[0].color;
    const auto modulate = [](int a, int b) { return Uint8(a * b / 255); };
    const Uint8 alpha = modulate(texel.a, tint.a);
    if (alpha == 0) {
        return true; // nothing shows
    }
    applyClip();
    SDL_SetRenderDrawBlendMode(m_renderer, sdlBlend(blend));
    SDL_SetRenderDrawColor(m_renderer, modulate(texel.r, tint.r), modulate(texel.g, tint.g),
                           modulate(texel.b, tint.b), alpha);
    SDL_RenderFillRect(m_renderer, &rect);
    return true;
}

void SdlRenderDevice::placeOnPixels(Vertex quad[4], const TextureSource* texture) const {
    // The software renderer copies an upright picture from whole texels to whole pixels,
    // truncating its corners: a picture drifting by a fraction of a pixel draws the same.
    if (!m_software || !texture || texture->width <= 0 || texture->height <= 0) {
        return;
    }
    SDL_Vertex v[4];
    toSdlVertices(quad, v);
    if (!isUprightRectangle(v, true) || !(v[0].tex_coord.x >= 0 && v[0].tex_coord.y >= 0)) {
        return;
    }
    for (int i : {0, 3}) {
        if (!(std::fabs(v[i].position.x) < float(1 << 24) &&
              std::fabs(v[i].position.y) < float(1 << 24))) {
            return;
        }
    }
    Span across, down;
    spansOf(v, texture->width, texture->height, across, down);
    // Only spans inside the picture have one form each.
    if (across.pixels <= 0 || down.pixels <= 0 || across.texels <= 0 || down.texels <= 0 ||
        across.tex + across.texels > texture->width || down.tex + down.texels > texture->height) {
        return;
    }
    const float x0 = float(across.pos), x1 = float(across.pos + across.pixels);
    const float y0 = float(down.pos), y1 = float(down.pos + down.pixels);
    const float u0 = texelCoordinate(across.tex, texture->width);
    const float u1 = texelCoordinate(across.tex + across.texels, texture->width);
    const float t0 = texelCoordinate(down.tex, texture->height);
    const float t1 = texelCoordinate(down.tex + down.texels, texture->height);
    for (int i = 0; i < 4; ++i) {
        quad[i].x = i % 2 ? x1 : x0;
        quad[i].y = i / 2 ? y1 : y0;
        quad[i].u = i % 2 ? u1 : u0;
        quad[i].v = i / 2 ? t1 : t0;
    }
}

void SdlRenderDevice::drawGrid(const SDL_Vertex corners[4], SDL_Texture* texture, int columns,
                               int rows) {
    // Only cells that reach the visible part of the output are drawn.
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(m_renderer, &ow, &oh);
    SDL_Rect area;
    if (!visibleArea(ow, oh, area)) {
        return;
    }
    const double left = area.x, top = area.y, right = double(area.x) + area.w,
                 bottom = double(area.y) + area.h;

    // Our quads are parallelograms: the visible rectangle mapped back onto the quad's own
    // axes bounds the cells worth visiting, one cell of margin each way.
    const SDL_FPoint& p0 = corners[0].position;
    const double ax = double(corners[1].position.x) - p0.x,
                 ay = double(corners[1].position.y) - p0.y;
    const double bx = double(corners[2].position.x) - p0.x,
                 by = double(corners[2].position.y) - p0.y;
    const double det = ax * by - ay * bx;
    if (det == 0) {
        return; // no area
    }
    double sMin = 1, sMax = 0, tMin = 1, tMax = 0;
    const double qx[4] = {left, right, left, right};
    const double qy[4] = {top, top, bottom, bottom};
    for (int k = 0; k < 4; ++k) {
        const double dx = qx[k] - p0.x, dy = qy[k] - p0.y;
        const double s = (dx * by - dy * bx) / det;
        const double t = (ax * dy - ay * dx) / det;
        sMin = std::min(sMin, s);
        sMax = std::max(sMax, s);
        tMin = std::min(tMin, t);
        tMax = std::max(tMax, t);
    }
    auto cellRange = [](double from, double to, int count, int& first, int& last) {
        first = int(std::clamp(std::floor(from * count) - 1, 0.0, double(count)));
        last = int(std::clamp(std::ceil(to * count) + 1, 0.0, double(count)));
    };
    int i0 = 0, i1 = 0, j0 = 0, j1 = 0;
    cellRange(sMin, sMax, columns, i0, i1);
    cellRange(tMin, tMax, rows, j0, j1);

    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    for (int j = j0; j < j1; ++j) {
        const double t0 = double(j) / rows, t1 = double(j + 1) / rows;
        for (int i = i0; i < i1; ++i) {
            const double s0 = double(i) / columns, s1 = double(i + 1) / columns;
            const SDL_Vertex cell[4] = {gridPoint(corners, s0, t0), gridPoint(corners, s1, t0),
                                        gridPoint(corners, s0, t1), gridPoint(corners, s1, t1)};
            double cl = cell[0].position.x, cr = cl, ct = cell[0].position.y, cb = ct;
            for (const SDL_Vertex& v : cell) {
                cl = std::min(cl, double(v.position.x));
                cr = std::max(cr, double(v.position.x));
                ct = std::min(ct, double(v.position.y));
                cb = std::max(cb, double(v.position.y));
            }
            if (cr < left || cl > right || cb < top || ct > bottom) {
                continue;
            }
            const int base = int(vertices.size());
            vertices.insert(vertices.end(), cell, cell + 4);
            for (int k : kQuadIndices) {
                indices.push_back(base + k);
            }
        }
    }
    if (!indices.empty()) {
        SDL_RenderGeometry(m_renderer, texture, vertices.data(), int(vertices.size()),
                           indices.data(), int(indices.size()));
    }
}

void SdlRenderDevice::drawLine(const Vertex& from, const Vertex& to, Blend blend) {
    if (!m_renderer) {
        return;
    }
    if (m_clipSet && (m_clip.right <= m_clip.left || m_clip.bottom <= m_clip.top)) {
        return;
    }
    applyClip();
    SDL_SetRenderDrawBlendMode(m_renderer, sdlBlend(blend));
    SDL_SetRenderDrawColor(m_renderer, from.r, from.g, from.b, from.a);
    SDL_RenderDrawLineF(m_renderer, from.x, from.y, to.x, to.y);
}

namespace {

class SdlOffscreenCanvas : public OffscreenCanvas {
public:
    bool open(int32_t width, int32_t height) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            return false;
        }
        m_videoInit = true;
        // The software renderer draws into the window's own surface; no GL context is wanted.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        m_window = SDL_CreateWindow("canvas", 0, 0, width, height, SDL_WINDOW_HIDDEN);
        if (!m_window) {
            return false;
        }
        m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
        if (!m_renderer) {
            return false;
        }
        m_device.attach(m_renderer);
        return true;
    }
    ~SdlOffscreenCanvas() override {
        m_device.attach(nullptr);
        if (m_renderer) {
            SDL_DestroyRenderer(m_renderer);
        }
        if (m_window) {
            SDL_DestroyWindow(m_window);
        }
        if (m_videoInit) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }

    int32_t outputWidth() const override { return m_device.outputWidth(); }
    int32_t outputHeight() const override { return m_device.outputHeight(); }
    void setClip(const ClipRect& clip) override { m_device.setClip(clip); }
    void drawQuad(const Vertex quad[4], const TextureSource* texture, Blend blend) override {
        m_device.drawQuad(quad, texture, blend);
    }
    void drawLine(const Vertex& from, const Vertex& to, Blend blend) override {
        m_device.drawLine(from, to, blend);
    }
    void placeOnPixels(Vertex quad[4], const TextureSource* texture) const override {
        m_device.placeOnPixels(quad, texture);
    }
    void clear(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override {
        SDL_RenderSetClipRect(m_renderer, nullptr);
        SDL_SetRenderDrawColor(m_renderer, r, g, b, a);
        SDL_RenderClear(m_renderer);
        m_device.forgetAppliedClip();
    }
    bool readPixels(std::vector<uint8_t>& rgba) override {
        const int w = outputWidth(), h = outputHeight();
        rgba.assign(static_cast<size_t>(w) * h * 4, 0);
        return SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(),
                                    w * 4) == 0;
    }

private:
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SdlRenderDevice m_device;
    bool m_videoInit = false;
};

} // namespace

std::unique_ptr<OffscreenCanvas> createOffscreenCanvas(int32_t width, int32_t height) {
    auto canvas = std::make_unique<SdlOffscreenCanvas>();
    if (!canvas->open(width, height)) {
        return nullptr;
    }
    return canvas;
}

} // namespace os
