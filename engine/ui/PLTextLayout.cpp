/*
 * Turns marked-up text into lines of measured runs and draws them into one image. render first
 * works out the room the effect layers need, because word wrap has to fit inside it, then builds
 * the lines and hands them to the plain or the layered path. Both paths share drawPass for
 * alignment and pen positions, and both may enlarge the size passed to them, so the reported size
 * is the canvas size. The lines in m_lines serve as working storage for one render and are cleared
 * at its end.
 */
#include "ui/PLTextLayout.h"

#include "core/KZLog.h"
#include "core/KZMath.h"
#include "files/KZPropertySet.h"
#include "ui/PLFont.h"
#include "ui/PLFreeTypeDrawer.h"
#include "ui/PLFreeTypeFont.h"
#include "ui/PLKZAGGBuffer.h"
#include "ui/PLTextMarkup.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

int32_t intOr(const KZPropertySet& set, const char* key, int32_t absent) {
    return set.has(key) ? set.getInt(key) : absent;
}

// The keys of one effect layer, below "fx.<layer>.".
void readLayer(KZPropertySet& keys, const FontDefinition* definition, int32_t layer) {
    keys.clear();
    if (definition) {
        keys.extractSubSetf(definition->properties, "fx.%d", layer);
    }
}

bool fitsTexture(int32_t width, int32_t height) {
    if (width <= PLTextLayout::maxCanvasSide && height <= PLTextLayout::maxCanvasSide) {
        return true;
    }
    KZLOG_ERROR("Text too large for a texture: %d x %d", width, height);
    return false;
}

} // namespace

PLTextLayout::PLTextLayout(PLFont& font, WidthMode widthMode, AlignMode alignMode, float wrapWidth,
                           float lineHeight)
    : m_font(font), m_widthMode(widthMode), m_alignMode(alignMode), m_wrapWidth(wrapWidth),
      m_lineHeight(lineHeight) {}

int32_t PLTextLayout::truncate(double value) {
    return truncateToInt(value);
}

PLTextLayoutResult PLTextLayout::render(const std::u16string& text,
                                        std::vector<PLTextColor>& colorStack) {
    colorStack.clear();
    const Padding padding = measurePadding();
    const bool wrap = m_widthMode == WIDTH_WORD_WRAP;
    // Word wrap keeps the node's width, padding included: the text wraps inside the padding,
    // so rendering again at the width it gave comes out the same.
    buildLines(text, colorStack, wrap ? m_wrapWidth - padding.growX : m_wrapWidth);

    PLTextLayoutResult result;
    result.lineCount = static_cast<int32_t>(m_lines.size());
    int32_t widest = 0;
    for (const Line& line : m_lines) {
        widest = std::max(widest, line.width);
    }
    result.width = wrap ? m_wrapWidth : float(widest);
    // The line height loses its fraction before the multiplication: three lines of 20.7 give 60.
    result.height = float(truncate(m_lineHeight) * int64_t(m_lines.size()));
    // Without word wrap an empty text stops here with width 0 and no texture, though its line
    // count is 1.
    if (result.width == 0 || result.height == 0) {
        m_lines.clear();
        return result;
    }
    if (padding.layers > 0) {
        result.texture = drawLayers(padding, result.width, result.height);
    } else {
        result.texture = drawPlain(result.width, result.height);
    }
    m_lines.clear();
    return result;
}

// Takes the largest weight, blur and offsets over all layers, invisible ones included, so every
// layer fits the same canvas. The maxima start at 0, so negative values never shrink it.
PLTextLayout::Padding PLTextLayout::measurePadding() const {
    Padding padding;
    padding.layers = m_font.getFxCount();
    const FontDefinition* definition = m_font.getDefinition();
    if (padding.layers <= 0 || !definition) {
        // Zero layers sends render down the plain path.
        padding.layers = 0;
        return padding;
    }
    float weight = 0;
    int32_t blur = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    for (int32_t i = 0; i < padding.layers; ++i) {
        KZPropertySet layer;
        readLayer(layer, definition, i);
        weight = std::max(weight, layer.getFloatOr("weight", 0));
        blur = std::max(blur, intOr(layer, "blur", 0));
        offsetX = std::max(offsetX, intOr(layer, "offsetX", 0));
        offsetY = std::max(offsetY, intOr(layer, "offsetY", 0));
        padding.visible.push_back(layer.getBoolOr("visible", true));
    }
    // The result is zero or negative, and subtracting it below adds room. Font size 50 with weight
    // 1 gives -2; blur 5 adds 5 / 2 = 2, so the padding is 4, and with offsetX 3 growX is 2 * 4 +
    // 3 = 11.
    const int32_t grow = truncate(definition->fontSize * double(weight) / -25.0);
    padding.padding = truncate(double(blur / 2) - grow);
    padding.growX = truncate(2.0 * padding.padding + offsetX);
    padding.growY = truncate(2.0 * padding.padding + offsetY);
    return padding;
}

void PLTextLayout::buildLines(const std::u16string& text, std::vector<PLTextColor>& colorStack,
                              float wrapWidth) {
    // There is one line from the start, so addRun can rely on m_lines.back() and an empty text
    // counts as one line.
    m_lines.assign(1, Line());
    PLFreeTypeFont* freeType = m_font.getFreeTypeFont();
    int32_t lineWidth = 0;
    size_t position = 0;
    while (position < text.size()) {
        PLTextToken token = nextMarkupToken(text, position, colorStack);
        if (token.kind == PLTextTokenKind::LineFeed) {
            m_lines.emplace_back();
            lineWidth = 0;
            continue;
        }
        if (token.kind == PLTextTokenKind::Empty) {
            continue;
        }
        PLFreeTypeMeasurePtr run(new PLFreeTypeMeasure());
        run->text = std::move(token.text);
        if (!colorStack.empty()) {
            run->hasColor = true;
            // The colour is copied into the run now, since later tags change the stack.
            run->color = colorStack.back();
        }
        // A font without a face measures nothing: its runs are empty.
        if (freeType) {
            freeType->measureRun(*run);
        }
        addRun(run, token.kind == PLTextTokenKind::Spaces, wrapWidth, lineWidth);
    }
}

// Places a run on the current line or wraps it; lineWidth is the caller's running width of that
// line. At wrap width 100 with 80 used, a word of 20 still fits, while one of 30 opens a new line
// and sets lineWidth to 30.
void PLTextLayout::addRun(PLFreeTypeMeasurePtr run, bool spaces, float wrapWidth,
                          int32_t& lineWidth) {
    const int64_t wanted = int64_t(lineWidth) + run->width;
    if (m_widthMode == WIDTH_WORD_WRAP && double(wrapWidth) < double(wanted)) {
        // Spaces that do not fit are dropped and become the line break.
        if (spaces) {
            m_lines.emplace_back();
            lineWidth = 0;
            return;
        }
        // A word wider than the wrap width stays whole, and on an empty line it does not leave a
        // blank line above itself.
        if (!m_lines.back().runs.empty()) {
            m_lines.emplace_back();
        }
        lineWidth = run->width;
    } else {
        lineWidth = truncate(double(wanted));
    }
    m_lines.back().width = truncate(double(m_lines.back().width) + run->width);
    m_lines.back().runs.push_back(std::move(run));
}

PLImage::Ptr PLTextLayout::drawPlain(float& width, float& height) {
    // Odd sizes keep the text's centre on a whole pixel.
    if (truncate(width) % 2 == 0) {
        width += 1;
    }
    if (truncate(height) % 2 == 0) {
        height += 1;
    }
    PLFreeTypeFont* freeType = m_font.getFreeTypeFont();
    // The size has already been adjusted here, so the caller gets it even without a texture.
    if (!freeType || !fitsTexture(truncate(width), truncate(height))) {
        return nullptr;
    }
    PLFreeTypeDrawer drawer(&m_font, truncate(width), truncate(height));
    KZPropertySet layer;
    readLayer(layer, m_font.getDefinition(), 0);
    drawPass(drawer, layer, 0, truncate(width),
             [&](const PLFreeTypeMeasure& run) { drawer.drawRun(*freeType, run); });
    PLImage::Ptr image;
    drawer.toImage(image);
    return image;
}

PLImage::Ptr PLTextLayout::drawLayers(const Padding& padding, float& width, float& height) {
    // Under word wrap the width already includes the padding, which render took off before
    // wrapping.
    if (m_widthMode != WIDTH_WORD_WRAP) {
        width += padding.growX;
    }
    height += padding.growY;
    for (Line& line : m_lines) {
        // Lines grow along with the canvas so that alignment still works. For a right-aligned text
        // of 60 on a canvas of 100 + 11, with padding 4 and offsetX 3, drawPass starts at 7 + 111
        // - 71 = 47; the text ends at 107, leaving the padding of 4.
        line.width = truncate(double(line.width) + padding.growX);
    }
    if (truncate(width) <= 0 || truncate(height) <= 0 ||
        !fitsTexture(truncate(width), truncate(height))) {
        return nullptr;
    }
    // The pointer is set, because measurePadding reports layers only when there is a definition.
    const FontDefinition& definition = *m_font.getDefinition();
    PLKZAGGBuffer buffer(truncate(width), truncate(height));
    buffer.setFont(definition.trueTypePath);
    // Must precede setColor in the loop, which multiplies the gradient positions by this size.
    buffer.setFontSize(definition.fontSize);
    const int32_t ascent = m_font.getAscent();
    for (int32_t i = 0; i < padding.layers; ++i) {
        if (!padding.visible[size_t(i)]) {
            continue;
        }
        KZPropertySet layer;
        readLayer(layer, &definition, i);
        buffer.setWeight(layer.getFloatOr("weight", 0));
        KZPropertySet colors;
        colors.extractSubSet(layer, "color");
        buffer.setColor(colors);
        drawPass(buffer, layer, padding.padding, truncate(width),
                 [&](const PLFreeTypeMeasure& run) { buffer.drawRun(run, ascent); });
        // Comes after the layer's text and affects the layers below it as well; layers drawn later
        // stay sharp on top.
        buffer.blur(intOr(layer, "blur", 0));
    }
    return PLImage::createFromRGBA(buffer.getPixels(), truncate(width), truncate(height));
}

// Works with any canvas that has penX and penY; the pen is set before each drawRun call, which
// draws from it.
template <class Canvas, class DrawRun>
void PLTextLayout::drawPass(Canvas& canvas, const KZPropertySet& layer, int32_t padding,
                            int32_t width, DrawRun drawRun) {
    // Kept as a double so that fractions of the line height add up: at 20.7 the lines start at 0,
    // 20 and 41.
    double penY = double(intOr(layer, "offsetY", 0)) + padding;
    const int64_t left = int64_t(intOr(layer, "offsetX", 0)) + padding;
    for (const Line& line : m_lines) {
        int64_t x = left;
        if (m_alignMode == ALIGN_CENTER) {
            x += width / 2 - line.width / 2;
        } else if (m_alignMode == ALIGN_RIGHT) {
            x += int64_t(width) - line.width;
        }
        for (const PLFreeTypeMeasurePtr& run : line.runs) {
            canvas.penX = truncate(double(x));
            canvas.penY = truncate(penY);
            drawRun(*run);
            x += run->width;
        }
        penY += m_lineHeight;
    }
}
