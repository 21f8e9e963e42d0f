// SDL's bilinear stretch of a whole frame to the window, worked out for any part of the
// window on its own. SDL stretches a part with its own step and edges, so a part stretched
// by SDL differs from the same pixels of the whole stretch; here each window pixel reads the
// frame pixels and weights the whole stretch gives it, and a frame that changed in a few
// places is stretched only there.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace os {

class SdlFrameStretch {
public:
    // False for sizes not worked out here: a frame under two pixels a side, or a side over
    // SDL's stretch limit.
    bool setSizes(int frameWidth, int frameHeight, int windowWidth, int windowHeight);

    // The window pixels that read any frame pixel of `changed`, and the frame pixels those
    // window pixels read. False when no window pixel reads it.
    bool cover(const SDL_Rect& changed, SDL_Rect& window, SDL_Rect& source) const;

    // Writes the window pixels `window` from `pixels`, the frame's pixels `source` as given by
    // cover, in SDL's 32-bit layout, rows `pitch` bytes apart.
    void stretch(const uint8_t* pixels, int pitch, const SDL_Rect& source, uint8_t* out,
                 int outPitch, const SDL_Rect& window);

private:
    // Per window column or row: the first of the two frame pixels it reads, and the weight
    // of the second, out of 128.
    struct Axis {
        std::vector<int> first;
        std::vector<uint8_t> weight;
        // Both weights of each, the first's in the low half: one multiply-add's operand.
        std::vector<uint32_t> weights;
        void build(int frameSize, int windowSize);
        // The window pixels [from, to) reading the frame pixels [changedFrom, changedTo).
        bool readers(int changedFrom, int changedTo, int& from, int& to) const;
    };

    static void mixVertically(const uint8_t* upper, const uint8_t* lower, int above, int below,
                              size_t count, uint16_t* mixed);
    static void mixHorizontally(const uint16_t* mixed, int right, uint8_t* target);
    // The window pixels of one row, `count` of them: each from the two mixed pixels at its
    // offset (in pixels) into `mixed`, with its pair of weights.
    static void mixRow(const uint16_t* mixed, const int* offsets, const uint32_t* weights,
                       int count, uint8_t* target);

    Axis m_columns;
    Axis m_rows;
    // The sizes the tables were made for; none yet.
    int m_frameWidth = 0, m_frameHeight = 0, m_windowWidth = 0, m_windowHeight = 0;
    // One row of the frame's pixels mixed vertically, four channels each.
    std::vector<uint16_t> m_mixed;
    // The changed columns' first pixels, counted from the part's left edge.
    std::vector<int> m_offsets;
};

} // namespace os
