// The canvas of texts with effect layers: an RGBA buffer that Anti-Grain Geometry draws glyph
// outlines on (thickened or thinned, in a solid colour or a vertical gradient) and blurs.
#pragma once

#include "files/KZPropertySet.h"
#include "ui/PLTextTypes.h"

#include <cstdint>
#include <memory>
#include <string>

struct PLKZAGGBufferPrivate;

class PLKZAGGBuffer {
public:
    PLKZAGGBuffer(int32_t width, int32_t height);
    virtual ~PLKZAGGBuffer();
    PLKZAGGBuffer(const PLKZAGGBuffer&) = delete;
    PLKZAGGBuffer& operator=(const PLKZAGGBuffer&) = delete;

    void setFont(const std::string& path);
    void setFontSize(int32_t size);
    // The layer's weight; also sets the contour width from the font size.
    void setWeight(float weight);
    void setSolidColor(int32_t r, int32_t g, int32_t b, int32_t a);
    // From a layer's "color" keys: one stop is a solid colour, anything else a gradient.
    void setColor(const KZPropertySet& colors);
    void drawRun(const PLFreeTypeMeasure& run, int32_t ascent);
    void drawGlyph(int32_t code, int32_t x, int32_t y);
    void blur(double radius);

    int32_t getWidth() const;
    int32_t getHeight() const;
    const uint8_t* getPixels() const;
    // One entry of the gradient's colour table, RGBA.
    const uint8_t* getColorTableEntry(int32_t index) const;
    double getContourWidth() const;

    // The origin of the next run, set by the layout.
    int32_t penX = 0;
    int32_t penY = 0;

private:
    void fillColorTable(const KZPropertySet& colors, int32_t count);

    std::unique_ptr<PLKZAGGBufferPrivate> d;
};
