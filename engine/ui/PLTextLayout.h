// Lays a marked-up UTF-16 text out in lines (line feeds, and word wrap at a given width) and
// draws it once into a texture: in one pass with the FreeType drawer, or once per effect layer
// of the font definition with the Anti-Grain Geometry buffer.
#pragma once

#include "platform/PLImage.h"
#include "ui/PLTextTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class PLFont;
class KZPropertySet;

struct PLTextLayoutResult {
    float width = 0;
    float height = 0;
    // Set only when the text had an area to draw.
    PLImage::Ptr texture;
    int32_t lineCount = 0;
};

class PLTextLayout {
public:
    PLTextLayout(PLFont& font, WidthMode widthMode, AlignMode alignMode, float wrapWidth,
                 float lineHeight);

    // The colour stack is the caller's, emptied first, so tags never carry over.
    PLTextLayoutResult render(const std::u16string& text, std::vector<PLTextColor>& colorStack);

    // Largest side of a canvas: anything larger could not become a texture.
    static constexpr int32_t maxCanvasSide = 16384;

    // Float to int toward zero, kept inside int range (NaN gives 0).
    static int32_t truncate(double value);

private:
    struct Line {
        std::vector<PLFreeTypeMeasurePtr> runs;
        int32_t width = 0;
    };
    // What the effect layers add around the text.
    struct Padding {
        int32_t layers = 0;
        int32_t padding = 0;
        int32_t growX = 0;
        int32_t growY = 0;
        std::vector<bool> visible;
    };

    Padding measurePadding() const;
    void buildLines(const std::u16string& text, std::vector<PLTextColor>& colorStack,
                    float wrapWidth);
    void addRun(PLFreeTypeMeasurePtr run, bool spaces, float wrapWidth, int32_t& lineWidth);
    PLImage::Ptr drawPlain(float& width, float& height);
    PLImage::Ptr drawLayers(const Padding& padding, float& width, float& height);
    template <class Canvas, class DrawRun>
    void drawPass(Canvas& canvas, const KZPropertySet& layer, int32_t padding, int32_t width,
                  DrawRun drawRun);

    PLFont& m_font;
    WidthMode m_widthMode;
    AlignMode m_alignMode;
    float m_wrapWidth;
    float m_lineHeight;
    std::vector<Line> m_lines;
};
