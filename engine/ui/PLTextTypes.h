// Small value types of the text pipeline: the colour of a text run, one measured run, and the
// width and alignment modes of a text component.
#pragma once

#include "core/KZRefCounted.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <string>
#include <vector>

struct PLTextColor {
    int32_t r = 0;
    int32_t g = 0;
    int32_t b = 0;
    int32_t a = 0;
};

enum WidthMode : int32_t {
    WIDTH_AUTO_EXPAND_CONTRACT = 0,
    WIDTH_AUTO_EXPAND = 1,
    WIDTH_WORD_WRAP = 2,
};

enum AlignMode : int32_t {
    ALIGN_LEFT = 0,
    ALIGN_RIGHT = 1,
    ALIGN_CENTER = 2,
};

// One measured word or run of spaces; the sequences hold one entry per glyph that loaded.
class PLFreeTypeMeasure : public KZRefCounted {
public:
    struct Position {
        int32_t x = 0;
        int32_t y = 0;
    };

    std::u16string text;
    bool hasColor = false;
    PLTextColor color;
    std::vector<Position> positions;
    std::vector<uint32_t> glyphIndices;
    std::vector<int32_t> charCodes;
    int32_t width = 0;
};

using PLFreeTypeMeasurePtr = boost::intrusive_ptr<PLFreeTypeMeasure>;
