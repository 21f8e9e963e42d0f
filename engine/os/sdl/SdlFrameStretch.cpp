/*
 * Stretches part of a frame so that its pixels equal those of SDL's whole-frame bilinear stretch.
 * setSizes builds one table per axis, cover turns a changed frame rectangle into the window pixels
 * to redraw and the frame pixels they need, and stretch then draws exactly that pair of
 * rectangles. The calls must come in that order, with sizes unchanged in between, because all
 * three work from the same tables. Each window row is mixed vertically into a 16-bit buffer and
 * then horizontally into the output.
 */
#include "os/sdl/SdlFrameStretch.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace os {

namespace {

// SDL keeps 7 bits of each weight: a weight of 8 would overflow its signed 16-bit sums.
constexpr int kWeightBits = 7;
constexpr int kWeightOne = 1 << kWeightBits;
// Positions along an axis are 16.16 fixed point, so this is one whole frame pixel.
constexpr int kFixedOne = 1 << 16;
constexpr int kMaxStretchSide = 65535;

} // namespace

// Needs at least two frame pixels and one window pixel, which setSizes ensures. Stretching 2
// pixels to 4 gives a step of 32768 and a start of -16384, so the positions are -16384, 16384,
// 49152 and 81920. The second pixel's weights come out as 0, 32, 96 and 128, with first at 0
// throughout.
void SdlFrameStretch::Axis::build(int frameSize, int windowSize) {
    first.resize(size_t(windowSize));
    weight.resize(size_t(windowSize));
    weights.resize(size_t(windowSize));
    // SDL's fixed point: a truncated step, and the first pixel's centre rounded from it.
    const int64_t step = (int64_t(frameSize) << 16) / windowSize;
    const int64_t start = (step + 1) / 2 - kFixedOne / 2;
    for (int i = 0; i < windowSize; ++i) {
        const int64_t position = start + i * step;
        const int64_t index = position >> 16;
        // Before the first centre there is nothing to blend with, so the first frame pixel is
        // taken alone.
        if (position < 0) {
            first[size_t(i)] = 0;
            weight[size_t(i)] = 0;
        } else if (index > frameSize - 2) {
            // Past the last centre SDL reads the last two pixels, all the weight on the last.
            first[size_t(i)] = frameSize - 2;
            weight[size_t(i)] = kWeightOne;
        } else {
            first[size_t(i)] = int(index);
            // Keeps the top seven bits of the fraction, cut off rather than rounded: 49152 >> 9 is
            // 96.
            weight[size_t(i)] = uint8_t((position >> (16 - kWeightBits)) & (kWeightOne - 1));
        }
        // The two halves always add up to 128, which keeps a flat colour unchanged by the mixing.
        weights[size_t(i)] =
            (uint32_t(weight[size_t(i)]) << 16) | uint32_t(kWeightOne - weight[size_t(i)]);
    }
}

bool SdlFrameStretch::Axis::readers(int changedFrom, int changedTo, int& from, int& to) const {
    // A pixel reads first and first + 1; first never falls along the window.
    from = int(std::lower_bound(first.begin(), first.end(), changedFrom - 1) - first.begin());
    to = int(std::upper_bound(first.begin(), first.end(), changedTo - 1) - first.begin());
    // When shrinking, window pixels can step over frame pixels, so a change may have no reader at
    // all.
    return from < to;
}

bool SdlFrameStretch::setSizes(int frameWidth, int frameHeight, int windowWidth, int windowHeight) {
    // Two frame pixels are the minimum because every window pixel reads a pair. A refusal leaves
    // the earlier tables and sizes in place.
    if (frameWidth < 2 || frameHeight < 2 || windowWidth < 1 || windowHeight < 1 ||
        frameWidth > kMaxStretchSide || frameHeight > kMaxStretchSide ||
        windowWidth > kMaxStretchSide || windowHeight > kMaxStretchSide) {
        return false;
    }
    // Asked every frame that changed: the tables are made again only for new sizes.
    if (frameWidth != m_frameWidth || frameHeight != m_frameHeight ||
        windowWidth != m_windowWidth || windowHeight != m_windowHeight) {
        m_columns.build(frameWidth, windowWidth);
        m_rows.build(frameHeight, windowHeight);
        m_frameWidth = frameWidth;
        m_frameHeight = frameHeight;
        m_windowWidth = windowWidth;
        m_windowHeight = windowHeight;
    }
    return true;
}

// Before any successful setSizes the tables are empty, so this returns false. The source may reach
// beyond the changed rectangle, and those extra frame pixels must hold current values too.
bool SdlFrameStretch::cover(const SDL_Rect& changed, SDL_Rect& window, SDL_Rect& source) const {
    int left = 0, right = 0, top = 0, bottom = 0;
    if (changed.w <= 0 || changed.h <= 0 ||
        !m_columns.readers(changed.x, changed.x + changed.w, left, right) ||
        !m_rows.readers(changed.y, changed.y + changed.h, top, bottom)) {
        return false;
    }
    window = {left, top, right - left, bottom - top};
    const int sourceLeft = m_columns.first[size_t(left)];
    const int sourceTop = m_rows.first[size_t(top)];
    // The last window pixel also reads the frame pixel after its first, hence the + 2: firsts
    // running from 0 to 1 need 1 + 2 - 0 = 3 columns.
    source = {sourceLeft, sourceTop, m_columns.first[size_t(right - 1)] + 2 - sourceLeft,
              m_rows.first[size_t(bottom - 1)] + 2 - sourceTop};
    return true;
}

// The two buffers are addressed differently: pixels points at the source's top left corner, while
// out points at the start of the whole window and window.x and window.y are added here. The
// scratch vectors are members, so one object cannot run two stretches at once.
void SdlFrameStretch::stretch(const uint8_t* pixels, int pitch, const SDL_Rect& source,
                              uint8_t* out, int outPitch, const SDL_Rect& window) {
    m_mixed.resize(size_t(source.w) * 4);
    m_offsets.resize(size_t(window.w));
    for (int x = 0; x < window.w; ++x) {
        // Made relative to the source because the mixed row starts at the source's left edge.
        m_offsets[size_t(x)] = m_columns.first[size_t(window.x + x)] - source.x;
    }
    for (int y = window.y; y < window.y + window.h; ++y) {
        // Vertically first, kept at full precision, as SDL's SSE2 path does.
        const int row = m_rows.first[size_t(y)] - source.y;
        const int below = m_rows.weight[size_t(y)];
        const int above = kWeightOne - below;
        const uint8_t* upper = pixels + size_t(row) * size_t(pitch);
        // The lower row is read even at weight 0, and it lies inside the source because cover
        // counts first + 1 for every row.
        mixVertically(upper, upper + pitch, above, below, size_t(source.w) * 4, m_mixed.data());
        uint8_t* target = out + size_t(y) * size_t(outPitch) + size_t(window.x) * 4;
        mixRow(m_mixed.data(), m_offsets.data(), m_columns.weights.data() + window.x, window.w,
               target);
    }
}

void SdlFrameStretch::mixRow(const uint16_t* mixed, const int* offsets, const uint32_t* weights,
                             int count, uint8_t* target) {
    // Shared by both loops: the vector loop stops at the last full group of four and the plain
    // loop finishes the rest. Ten pixels go as 4 + 4 + 2.
    int x = 0;
#if defined(__SSE2__)
    // Four window pixels at a time: the same sums as one by one, packed and stored together.
    auto sums = [&](int i) {
        const __m128i pair =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(mixed + size_t(offsets[i]) * 4));
        // Puts each channel's left and right values side by side, left one lower, matching the
        // order of the halves in weights.
        const __m128i interleaved = _mm_unpacklo_epi16(pair, _mm_srli_si128(pair, 8));
        const __m128i weight = _mm_set1_epi32(int(weights[i]));
        // Both passes scale by 128, so the sum is 2^14 times the colour and the shift removes both
        // at once.
        return _mm_srli_epi32(_mm_madd_epi16(interleaved, weight), 2 * kWeightBits);
    };
    for (; x + 4 <= count; x += 4) {
        // The sums are at most 255 by now, so neither pack step saturates.
        const __m128i low = _mm_packs_epi32(sums(x), sums(x + 1));
        const __m128i high = _mm_packs_epi32(sums(x + 2), sums(x + 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + size_t(x) * 4),
                         _mm_packus_epi16(low, high));
    }
#endif
    for (; x < count; ++x) {
        mixHorizontally(mixed + size_t(offsets[x]) * 4, int(weights[x] >> 16),
                        target + size_t(x) * 4);
    }
}

// The results stay scaled by 128. With weights 96 and 32, values 200 and 100 give 22400, which is
// 175 times 128.
void SdlFrameStretch::mixVertically(const uint8_t* upper, const uint8_t* lower, int above,
                                    int below, size_t count, uint16_t* mixed) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // The weights total 128, so a sum is at most 255 * 128 = 32640 and the low 16 bits of each
    // product suffice.
    const __m128i upperWeight = _mm_set1_epi16(short(above));
    const __m128i lowerWeight = _mm_set1_epi16(short(below));
    for (; i + 16 <= count; i += 16) {
        const __m128i up = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + i));
        const __m128i down = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + i));
        const __m128i first =
            _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(up, zero), upperWeight),
                          _mm_mullo_epi16(_mm_unpacklo_epi8(down, zero), lowerWeight));
        const __m128i second =
            _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(up, zero), upperWeight),
                          _mm_mullo_epi16(_mm_unpackhi_epi8(down, zero), lowerWeight));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mixed + i), first);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mixed + i + 8), second);
    }
#endif
    for (; i < count; ++i) {
        mixed[i] = uint16_t(upper[i] * above + lower[i] * below);
    }
}

// One window pixel from two neighbouring vertically mixed pixels, `right` the second's weight.
void SdlFrameStretch::mixHorizontally(const uint16_t* mixed, int right, uint8_t* target) {
#if defined(__SSE2__)
    // SDL's own sums: the mixed values stay under 2^15, so its signed multiply-add is exact.
    const __m128i pair = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mixed));
    const __m128i interleaved = _mm_unpacklo_epi16(pair, _mm_srli_si128(pair, 8));
    const __m128i weights =
        _mm_set1_epi32(int((uint32_t(right) << 16) | uint32_t(kWeightOne - right)));
    const __m128i sums = _mm_srli_epi32(_mm_madd_epi16(interleaved, weights), 2 * kWeightBits);
    // Only the low four bytes matter; the repeated sums and the zeros just fill the register.
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(sums, sums), _mm_setzero_si128());
    const int pixel = _mm_cvtsi128_si32(packed);
    // Copied as bytes because target need not be aligned for an int.
    std::memcpy(target, &pixel, 4);
#else
    const int left = kWeightOne - right;
    for (int c = 0; c < 4; ++c) {
        // Truncates like the vector shift above, so builds with and without SSE2 give the same
        // bytes.
        target[c] = uint8_t((mixed[c] * left + mixed[c + 4] * right) >> (2 * kWeightBits));
    }
#endif
}

} // namespace os
