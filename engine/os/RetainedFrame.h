// A frame drawn only where it differs from the last one. The frame's draws are recorded and
// matched, in order, against the last frame's; a draw without its equal there (a picture,
// place, size, turn, colour, clip or order that changed, or one that appeared or went) marks
// the pixels it covered and covers. Those are gathered into a few rectangles; each is cleared
// to opaque black and every draw reaching it drawn again, clipped to it, in the frame's order.
// The rest of the target keeps the last frame's pixels.
#pragma once

#include "os/RenderDevice.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace os {

class RetainedFrame : public RenderDevice {
public:
    explicit RetainedFrame(RenderDevice& target);
    ~RetainedFrame() override;

    // Starts recording a frame; it begins opaque black, like a cleared one.
    void begin();
    // Draws what changed since the last frame finished on the target and returns the
    // rectangles drawn; empty when nothing changed. The pictures drawn must still be alive.
    const std::vector<ClipRect>& finish();
    // The target no longer holds the last frame's pixels: the next frame is drawn whole.
    void invalidate();

    // Area of the rectangles drawn by the last finish(), in pixels.
    int64_t lastDrawnArea() const { return m_drawnArea; }
    // How far the last finish()'s changes moved, in whole pixels along either axis, when each
    // was a draw of the frame before moved and nothing else (the same picture, colours, clip
    // and size, in the same order); 0 when nothing changed, -1 for any other change.
    int32_t lastMove() const { return m_move; }

    // While a frame is recorded, the target's size read at its begin: every draw asks for it.
    int32_t outputWidth() const override {
        return m_recording ? m_output.right : m_target.outputWidth();
    }
    int32_t outputHeight() const override {
        return m_recording ? m_output.bottom : m_target.outputHeight();
    }
    void setClip(const ClipRect& clip) override;
    void drawQuad(const Vertex quad[4], const TextureSource* texture, Blend blend) override;
    void drawLine(const Vertex& from, const Vertex& to, Blend blend) override;

private:
    struct Draw {
        bool line = false;
        bool textured = false;
        // A renderer may clip it inexactly (a stretched upright picture, a line): a
        // rectangle reaching part of it grows to take all of it.
        bool cutsInexactly = false;
        Blend blend = Blend::Alpha;
        ClipRect clip;
        Vertex vertices[4];
        // The vertices as the target rounds them: what two frames' draws are matched by.
        Vertex placed[4];
        TextureSource texture;
        // The pixels it may touch; empty when it draws nothing.
        ClipRect bounds;
        uint64_t hash = 0;
        bool sameAs(const Draw& other) const;
    };

    void record(Draw& draw);
    void indexPrevious();
    void boundToVisibleTexels(Draw& draw);
    struct PictureFacts;
    PictureFacts* factsFor(const TextureSource& texture);
    const ClipRect* visibleTexels(const TextureSource& texture);
    bool replacesWhole(const Draw& draw, const ClipRect& rect);
    void gatherChanges();
    int32_t measureMove() const;
    void mergeRectangles();
    void growOverInexactDraws();
    void drawRectangle(const ClipRect& rect);

    RenderDevice& m_target;
    ClipRect m_clip;
    ClipRect m_output;
    bool m_recording = false;
    std::vector<Draw> m_current;
    std::vector<Draw> m_previous;
    std::vector<ClipRect> m_changed;
    // The draws a rectangle redraws, in frame order.
    std::vector<uint32_t> m_reaching;
    // Per draw of either frame: matched by an equal draw of the other.
    std::vector<bool> m_currentKept, m_previousKept;
    // The last frame's draws bucketed by hash, built once a frame needs them: the draws of
    // bucket b are m_byBucket[m_bucketStart[b] .. m_bucketStart[b + 1]), in frame order.
    std::vector<uint32_t> m_byBucket;
    std::vector<uint32_t> m_bucketStart, m_bucketFill;
    size_t m_bucketMask = 0;
    // Per picture drawn lately, each learnt when a draw first asks: the texels that are not
    // wholly transparent, and whether every texel is opaque.
    struct PictureFacts {
        int32_t width = 0, height = 0;
        uint64_t lastFrame = 0;
        bool boxKnown = false;
        ClipRect box;
        int8_t opaque = -1;
    };
    std::unordered_map<uint64_t, PictureFacts> m_pictures;
    // The entries looked up lately, by their id's hash: most draws find theirs here, without
    // the map's lookup. Emptied whenever an entry is forgotten.
    struct RecentPicture {
        uint64_t id = 0;
        PictureFacts* facts = nullptr;
    };
    std::array<RecentPicture, 128> m_recentPictures{};
    uint64_t m_frames = 0;
    int32_t m_width = 0, m_height = 0;
    bool m_whole = true;
    int64_t m_drawnArea = 0;
    int32_t m_move = -1;
};

} // namespace os
