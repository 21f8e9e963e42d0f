#include "os/RetainedFrame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace os {

namespace {

static_assert(sizeof(Vertex) == 20, "vertices are compared and hashed as bytes");

// Past this many rectangles the closest two are merged: each costs a pass over the draws.
constexpr size_t kMostRectangles = 8;
// Two rectangles are drawn as one when that adds at most this share of their area again,
// plus a little: one larger rectangle is cheaper than two close ones.
constexpr int64_t kMergeSlackPixels = 1024;
// Past this share of the output, in hundredths, the frame is drawn whole.
constexpr int64_t kWholeFramePercent = 60;
// Pixels around a draw's corners that a renderer's rounding may still touch.
constexpr double kMargin = 2;
// Pictures up to this many texels are looked through once for their transparent margins.
constexpr int64_t kMostTexelsLookedThrough = 512 * 512;

int64_t area(const ClipRect& r) {
    return r.right > r.left && r.bottom > r.top
               ? int64_t(r.right - r.left) * int64_t(r.bottom - r.top)
               : 0;
}

bool empty(const ClipRect& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

ClipRect intersection(const ClipRect& a, const ClipRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

ClipRect unionOf(const ClipRect& a, const ClipRect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

bool intersects(const ClipRect& a, const ClipRect& b) {
    return !empty(intersection(a, b));
}

bool contains(const ClipRect& outer, const ClipRect& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The pixels within clip that points spanning [minX, maxX] x [minY, maxY] may touch.
ClipRect boundsWithin(const ClipRect& clip, double minX, double minY, double maxX, double maxY) {
    if (!std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(maxX) ||
        !std::isfinite(maxY)) {
        return clip;
    }
    auto edge = [](double v) { return int32_t(std::clamp(v, -2147483520.0, 2147483520.0)); };
    const ClipRect box{edge(std::floor(minX) - kMargin), edge(std::floor(minY) - kMargin),
                       edge(std::ceil(maxX) + kMargin), edge(std::ceil(maxY) + kMargin)};
    return intersection(clip, box);
}

// Mixes bytes into the hash eight at a time; a draw is hashed every frame, so the byte-wise
// form cost a multiplication a byte. Equal bytes give equal hashes, as the matching needs.
uint64_t mixWord(uint64_t hash, uint64_t word) {
    hash = (hash ^ word) * 0x9e3779b97f4a7c15ULL;
    return hash ^ (hash >> 29);
}

uint64_t mix(uint64_t hash, const void* bytes, size_t size) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (; size >= 8; p += 8, size -= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        hash = mixWord(hash, word);
    }
    if (size > 0) {
        uint64_t word = 0;
        std::memcpy(&word, p, size);
        hash = mixWord(hash, word ^ uint64_t(size) << 56);
    }
    return hash;
}

// A stretched picture on an upright rectangle: SDL's software renderer cuts its stretch at
// the clip with its own rounding, so a clip through it moves its texels. Drawn texel for
// pixel, or through triangles, a picture is cut exactly.
bool stretchedUpright(const Vertex v[4], int32_t textureWidth, int32_t textureHeight) {
    if (!(v[0].x == v[2].x && v[1].x == v[3].x && v[0].y == v[1].y && v[2].y == v[3].y)) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        if (!(std::fabs(v[i].x) < float(1 << 24) && std::fabs(v[i].y) < float(1 << 24))) {
            return true;
        }
    }
    // In the whole pixels and texels the renderer truncates to.
    const float tw = float(textureWidth), th = float(textureHeight);
    const int64_t sx = int64_t(v[0].u * tw), sy = int64_t(v[0].v * th);
    const int64_t pixelsAcross = int64_t(v[3].x - v[0].x);
    const int64_t pixelsDown = int64_t(v[3].y - v[0].y);
    const int64_t texelsAcross = int64_t(v[3].u * tw - float(sx));
    const int64_t texelsDown = int64_t(v[3].v * th - float(sy));
    return pixelsAcross != texelsAcross || pixelsDown != texelsDown;
}

// Upright, unflipped and drawn texel for pixel: each texel lands on the pixel its offset gives.
bool texelForPixel(const Vertex v[4], int32_t textureWidth, int32_t textureHeight) {
    if (!(v[0].x == v[2].x && v[1].x == v[3].x && v[0].y == v[1].y && v[2].y == v[3].y &&
          v[0].u == v[2].u && v[1].u == v[3].u && v[0].v == v[1].v && v[2].v == v[3].v)) {
        return false;
    }
    const double across = double(v[1].x) - v[0].x, down = double(v[2].y) - v[0].y;
    const double texelsAcross = (double(v[1].u) - v[0].u) * textureWidth;
    const double texelsDown = (double(v[2].v) - v[0].v) * textureHeight;
    return across > 0 && down > 0 && std::fabs(across - texelsAcross) < 1e-3 &&
           std::fabs(down - texelsDown) < 1e-3;
}

} // namespace

bool RetainedFrame::Draw::sameAs(const Draw& other) const {
    if (hash != other.hash || line != other.line || textured != other.textured ||
        blend != other.blend || !(clip == other.clip) ||
        std::memcmp(placed, other.placed, sizeof placed) != 0) {
        return false;
    }
    if (!textured) {
        return true;
    }
    const TextureSource& a = texture;
    const TextureSource& b = other.texture;
    return a.id == b.id && (a.id != 0 || a.pixels == b.pixels) && a.width == b.width &&
           a.height == b.height;
}

RetainedFrame::RetainedFrame(RenderDevice& target) : m_target(target) {}

RetainedFrame::~RetainedFrame() = default;

void RetainedFrame::begin() {
    m_current.clear();
    m_output = {0, 0, m_target.outputWidth(), m_target.outputHeight()};
    m_clip = m_output;
    m_recording = true;
}

void RetainedFrame::invalidate() {
    m_whole = true;
}

void RetainedFrame::setClip(const ClipRect& clip) {
    m_clip = clip;
}

void RetainedFrame::record(Draw& draw) {
    draw.clip = intersection(m_clip, ClipRect{0, 0, outputWidth(), outputHeight()});
    if (empty(draw.clip)) {
        // Nothing shows; every empty clip is the same one.
        draw.clip = {};
    }
    const int corners = draw.line ? 2 : 4;
    double minX = draw.vertices[0].x, maxX = minX, minY = draw.vertices[0].y, maxY = minY;
    for (int i = 1; i < corners; ++i) {
        minX = std::min(minX, double(draw.vertices[i].x));
        maxX = std::max(maxX, double(draw.vertices[i].x));
        minY = std::min(minY, double(draw.vertices[i].y));
        maxY = std::max(maxY, double(draw.vertices[i].y));
    }
    draw.bounds = empty(draw.clip) ? ClipRect{} : boundsWithin(draw.clip, minX, minY, maxX, maxY);
    draw.cutsInexactly =
        draw.line ||
        (draw.textured && stretchedUpright(draw.vertices, draw.texture.width, draw.texture.height));
    if (draw.textured && !draw.cutsInexactly && !empty(draw.bounds)) {
        boundToVisibleTexels(draw);
    }
    uint64_t hash = 0xcbf29ce484222325ULL;
    const uint64_t kind = uint64_t(draw.line) | uint64_t(draw.textured) << 1;
    hash = mixWord(hash, kind << 32 | uint32_t(draw.blend));
    hash = mix(hash, &draw.clip, sizeof draw.clip);
    hash = mix(hash, draw.placed, sizeof draw.placed);
    if (draw.textured) {
        hash = mixWord(hash, draw.texture.id);
    }
    draw.hash = hash;
}

// A picture's wholly transparent texels change nothing under a blend that weighs the picture by
// its alpha: a soft-edged sprite marks only the pixels its visible texels land on.
void RetainedFrame::boundToVisibleTexels(Draw& draw) {
    const Vertex* v = draw.vertices;
    if ((draw.blend != Blend::Alpha && draw.blend != Blend::Add) ||
        !texelForPixel(v, draw.texture.width, draw.texture.height)) {
        return;
    }
    const ClipRect* box = visibleTexels(draw.texture);
    if (!box) {
        return;
    }
    if (empty(*box)) {
        draw.bounds = {};
        return;
    }
    // The pixel of the texel at the quad's corner, and the visible ones' offsets from it.
    const double left = double(v[0].x) - double(v[0].u) * draw.texture.width;
    const double top = double(v[0].y) - double(v[0].v) * draw.texture.height;
    draw.bounds =
        intersection(draw.bounds, boundsWithin(draw.clip, left + box->left, top + box->top,
                                               left + box->right, top + box->bottom));
    if (empty(draw.bounds)) {
        draw.bounds = {};
    }
}

RetainedFrame::PictureFacts* RetainedFrame::factsFor(const TextureSource& texture) {
    // Without an id the same bytes may hold another picture next frame.
    if (texture.id == 0 || !texture.pixels || texture.width <= 0 || texture.height <= 0) {
        return nullptr;
    }
    RecentPicture& recent = m_recentPictures[((texture.id * 0x9e3779b97f4a7c15ULL) >> 32) &
                                             (m_recentPictures.size() - 1)];
    if (recent.id != texture.id || !recent.facts) {
        recent.id = texture.id;
        recent.facts = &m_pictures[texture.id];
    }
    PictureFacts* facts = recent.facts;
    if (facts->width != texture.width || facts->height != texture.height) {
        *facts = PictureFacts{};
        facts->width = texture.width;
        facts->height = texture.height;
    }
    facts->lastFrame = m_frames;
    return facts;
}

const ClipRect* RetainedFrame::visibleTexels(const TextureSource& texture) {
    if (int64_t(texture.width) * texture.height > kMostTexelsLookedThrough) {
        return nullptr;
    }
    PictureFacts* facts = factsFor(texture);
    if (!facts) {
        return nullptr;
    }
    if (!facts->boxKnown) {
        facts->boxKnown = true;
        ClipRect box{texture.width, texture.height, 0, 0};
        for (int32_t y = 0; y < texture.height; ++y) {
            const uint8_t* row = texture.pixels + size_t(y) * size_t(texture.width) * 4;
            int32_t first = 0;
            while (first < texture.width && row[size_t(first) * 4 + 3] == 0) {
                ++first;
            }
            if (first == texture.width) {
                continue;
            }
            int32_t last = texture.width - 1;
            while (row[size_t(last) * 4 + 3] == 0) {
                --last;
            }
            box = {std::min(box.left, first), std::min(box.top, y), std::max(box.right, last + 1),
                   y + 1};
        }
        facts->box = empty(box) ? ClipRect{} : box;
    }
    return &facts->box;
}

// Whether the draw sets every pixel of the rectangle to its picture's texels whatever lay
// there: an opaque picture at full colour, copied or blended by its alpha, upright and texel
// for pixel on whole pixels, unflipped, within the picture, its quad and clip taking in the
// whole rectangle. What was drawn under it there, the black included, never shows.
bool RetainedFrame::replacesWhole(const Draw& draw, const ClipRect& rect) {
    // Without a place to keep its copy a device draws no picture.
    if (!draw.textured || draw.line || !draw.texture.cache ||
        (draw.blend != Blend::Alpha && draw.blend != Blend::None) || !contains(draw.clip, rect)) {
        return false;
    }
    const Vertex* v = draw.vertices;
    for (int i = 0; i < 4; ++i) {
        if (v[i].r != 255 || v[i].g != 255 || v[i].b != 255 || v[i].a != 255) {
            return false;
        }
    }
    if (!texelForPixel(v, draw.texture.width, draw.texture.height) ||
        !(v[0].u >= 0 && v[0].v >= 0 && v[3].u <= 1 && v[3].v <= 1)) {
        return false;
    }
    for (int i : {0, 3}) {
        if (!(std::fabs(v[i].x) < float(1 << 24) && std::fabs(v[i].y) < float(1 << 24)) ||
            v[i].x != std::floor(v[i].x) || v[i].y != std::floor(v[i].y)) {
            return false;
        }
    }
    if (!(v[0].x <= float(rect.left) && v[0].y <= float(rect.top) && v[3].x >= float(rect.right) &&
          v[3].y >= float(rect.bottom))) {
        return false;
    }
    PictureFacts* facts = factsFor(draw.texture);
    if (!facts) {
        return false;
    }
    if (facts->opaque < 0) {
        const size_t texels = size_t(draw.texture.width) * size_t(draw.texture.height);
        const uint8_t* pixels = draw.texture.pixels;
        size_t i = 0;
        while (i < texels && pixels[i * 4 + 3] == 255) {
            ++i;
        }
        facts->opaque = i == texels ? 1 : 0;
    }
    return facts->opaque == 1;
}

void RetainedFrame::drawQuad(const Vertex quad[4], const TextureSource* texture, Blend blend) {
    // Made in place: a draw is a few hundred bytes, and there are hundreds a frame.
    Draw& draw = m_current.emplace_back();
    draw.textured = texture != nullptr;
    draw.blend = blend;
    std::copy(quad, quad + 4, draw.vertices);
    if (texture) {
        draw.texture = *texture;
    }
    std::copy(quad, quad + 4, draw.placed);
    m_target.placeOnPixels(draw.placed, texture);
    record(draw);
}

void RetainedFrame::drawLine(const Vertex& from, const Vertex& to, Blend blend) {
    Draw& draw = m_current.emplace_back();
    draw.line = true;
    draw.blend = blend;
    draw.vertices[0] = from;
    draw.vertices[1] = to;
    std::copy(draw.vertices, draw.vertices + 4, draw.placed);
    record(draw);
}

const std::vector<ClipRect>& RetainedFrame::finish() {
    m_recording = false;
    const int32_t width = m_target.outputWidth(), height = m_target.outputHeight();
    if (width != m_width || height != m_height) {
        m_width = width;
        m_height = height;
        m_whole = true;
    }
    gatherChanges();
    m_move = m_whole ? -1 : measureMove();
    if (!m_whole && !m_changed.empty()) {
        mergeRectangles();
        growOverInexactDraws();
    }
    m_drawnArea = 0;
    for (const ClipRect& rect : m_changed) {
        m_drawnArea += area(rect);
    }
    if (!m_whole && m_drawnArea * 100 > int64_t(width) * height * kWholeFramePercent) {
        m_whole = true;
    }
    if (m_whole) {
        m_changed.assign(1, ClipRect{0, 0, width, height});
        m_drawnArea = area(m_changed[0]);
    }
    for (const ClipRect& rect : m_changed) {
        drawRectangle(rect);
    }
    m_previous.swap(m_current);
    m_current.clear();
    m_whole = false;
    // The pictures not drawn in this frame or the one before are forgotten.
    bool forgot = false;
    for (auto it = m_pictures.begin(); it != m_pictures.end();) {
        if (it->second.lastFrame + 1 < m_frames) {
            it = m_pictures.erase(it);
            forgot = true;
        } else {
            ++it;
        }
    }
    if (forgot) {
        m_recentPictures.fill(RecentPicture{});
    }
    ++m_frames;
    return m_changed;
}

void RetainedFrame::indexPrevious() {
    // Buckets by the hash's low bits, at least twice as many as draws; each bucket lists its
    // draws in frame order. Built in two passes over the draws instead of a sort.
    size_t buckets = 16;
    while (buckets < 2 * m_previous.size()) {
        buckets *= 2;
    }
    m_bucketMask = buckets - 1;
    m_bucketStart.assign(buckets + 1, 0);
    for (const Draw& draw : m_previous) {
        ++m_bucketStart[(draw.hash & m_bucketMask) + 1];
    }
    for (size_t b = 0; b < buckets; ++b) {
        m_bucketStart[b + 1] += m_bucketStart[b];
    }
    m_bucketFill.assign(m_bucketStart.begin(), m_bucketStart.end() - 1);
    m_byBucket.resize(m_previous.size());
    for (size_t i = 0; i < m_previous.size(); ++i) {
        m_byBucket[m_bucketFill[m_previous[i].hash & m_bucketMask]++] = uint32_t(i);
    }
}

void RetainedFrame::gatherChanges() {
    m_changed.clear();
    if (m_whole) {
        return;
    }
    // Matched in order: the draws kept are the same, in the same order, in both frames, so
    // a pixel that no other draw touches shows what it showed.
    bool indexed = false;
    std::vector<bool>& kept = m_previousKept;
    kept.assign(m_previous.size(), false);
    m_currentKept.assign(m_current.size(), false);
    int64_t last = -1;
    for (size_t index = 0; index < m_current.size(); ++index) {
        const Draw& draw = m_current[index];
        // Most draws equal the one after the last matched: the earliest match there can be.
        const size_t next = size_t(last + 1);
        if (next < m_previous.size() && m_previous[next].sameAs(draw)) {
            kept[next] = true;
            m_currentKept[index] = true;
            last = int64_t(next);
            continue;
        }
        if (!indexed) {
            indexPrevious();
            indexed = true;
        }
        // The earliest equal draw after the last matched one.
        const size_t bucket = draw.hash & m_bucketMask;
        const auto first = m_byBucket.begin() + std::ptrdiff_t(m_bucketStart[bucket]);
        const auto end = m_byBucket.begin() + std::ptrdiff_t(m_bucketStart[bucket + 1]);
        bool matched = false;
        for (auto at = std::lower_bound(first, end, uint32_t(last + 1)); at != end; ++at) {
            const Draw& before = m_previous[*at];
            if (before.hash == draw.hash && before.sameAs(draw)) {
                kept[*at] = true;
                m_currentKept[index] = true;
                last = *at;
                matched = true;
                break;
            }
        }
        if (!matched && !empty(draw.bounds)) {
            m_changed.push_back(draw.bounds);
        }
    }
    for (size_t i = 0; i < m_previous.size(); ++i) {
        if (!kept[i] && !empty(m_previous[i].bounds)) {
            m_changed.push_back(m_previous[i].bounds);
        }
    }
}

int32_t RetainedFrame::measureMove() const {
    // The draws left unmatched in each frame, paired in order.
    size_t p = 0;
    int32_t most = 0;
    for (size_t c = 0; c < m_current.size(); ++c) {
        if (m_currentKept[c]) {
            continue;
        }
        while (p < m_previous.size() && m_previousKept[p]) {
            ++p;
        }
        if (p == m_previous.size()) {
            return -1; // a draw appeared
        }
        const Draw& now = m_current[c];
        const Draw& before = m_previous[p++];
        // A line's ends are placed by the renderer's own rounding: not measured.
        if (now.line || before.line || now.textured != before.textured ||
            now.blend != before.blend || !(now.clip == before.clip) ||
            (now.textured && !(now.texture.id == before.texture.id &&
                               (now.texture.id != 0 || now.texture.pixels == before.texture.pixels) &&
                               now.texture.width == before.texture.width &&
                               now.texture.height == before.texture.height))) {
            return -1;
        }
        const float dx = now.placed[0].x - before.placed[0].x;
        const float dy = now.placed[0].y - before.placed[0].y;
        if (!(std::fabs(dx) <= 65536.0f && std::fabs(dy) <= 65536.0f) || dx != std::trunc(dx) ||
            dy != std::trunc(dy) || (dx == 0 && dy == 0)) {
            return -1; // off whole pixels, or the same draw in another order
        }
        for (int i = 0; i < 4; ++i) {
            const Vertex& a = now.placed[i];
            const Vertex& b = before.placed[i];
            if (a.x - b.x != dx || a.y - b.y != dy || a.u != b.u || a.v != b.v || a.r != b.r ||
                a.g != b.g || a.b != b.b || a.a != b.a) {
                return -1;
            }
        }
        most = std::max({most, int32_t(std::fabs(dx)), int32_t(std::fabs(dy))});
    }
    while (p < m_previous.size() && m_previousKept[p]) {
        ++p;
    }
    return p == m_previous.size() ? most : -1; // else a draw went
}

void RetainedFrame::mergeRectangles() {
    auto worthMerging = [](const ClipRect& a, const ClipRect& b) {
        const int64_t both = area(a) + area(b);
        return area(unionOf(a, b)) <= both + both / 4 + kMergeSlackPixels;
    };
    std::vector<ClipRect> merged;
    for (const ClipRect& rect : m_changed) {
        merged.push_back(rect);
        // The newest rectangle takes in every one worth merging, again after each growth.
        for (size_t i = 0; i + 1 < merged.size();) {
            if (worthMerging(merged[i], merged.back())) {
                merged.back() = unionOf(merged[i], merged.back());
                merged.erase(merged.begin() + std::ptrdiff_t(i));
                i = 0;
            } else {
                ++i;
            }
        }
    }
    while (merged.size() > kMostRectangles) {
        size_t bestA = 0, bestB = 1;
        int64_t bestCost = INT64_MAX;
        for (size_t a = 0; a < merged.size(); ++a) {
            for (size_t b = a + 1; b < merged.size(); ++b) {
                const int64_t cost =
                    area(unionOf(merged[a], merged[b])) - area(merged[a]) - area(merged[b]);
                if (cost < bestCost) {
                    bestCost = cost;
                    bestA = a;
                    bestB = b;
                }
            }
        }
        merged[bestA] = unionOf(merged[bestA], merged[bestB]);
        merged.erase(merged.begin() + std::ptrdiff_t(bestB));
    }
    m_changed.swap(merged);
}

void RetainedFrame::growOverInexactDraws() {
    for (ClipRect& rect : m_changed) {
        for (bool grew = true; grew;) {
            grew = false;
            for (const Draw& draw : m_current) {
                if (draw.cutsInexactly && intersects(rect, draw.bounds) &&
                    !contains(rect, draw.bounds)) {
                    rect = unionOf(rect, draw.bounds);
                    grew = true;
                }
            }
        }
    }
}

void RetainedFrame::drawRectangle(const ClipRect& rect) {
    // The draws reaching the rectangle, from the last one that covers all of it.
    m_reaching.clear();
    bool covered = false;
    for (size_t i = 0; i < m_current.size(); ++i) {
        const Draw& draw = m_current[i];
        if (!intersects(draw.bounds, rect)) {
            continue;
        }
        if (replacesWhole(draw, rect)) {
            m_reaching.clear();
            covered = true;
        }
        m_reaching.push_back(uint32_t(i));
    }
    if (!covered) {
        Vertex black[4];
        for (int i = 0; i < 4; ++i) {
            black[i].x = float(i % 2 ? rect.right : rect.left);
            black[i].y = float(i / 2 ? rect.bottom : rect.top);
            black[i].r = black[i].g = black[i].b = 0;
            black[i].a = 255;
        }
        m_target.setClip(rect);
        m_target.drawQuad(black, nullptr, Blend::None);
    }
    for (uint32_t index : m_reaching) {
        const Draw& draw = m_current[index];
        m_target.setClip(intersection(draw.clip, rect));
        if (draw.line) {
            m_target.drawLine(draw.vertices[0], draw.vertices[1], draw.blend);
        } else {
            m_target.drawQuad(draw.vertices, draw.textured ? &draw.texture : nullptr, draw.blend);
        }
    }
}

} // namespace os
