// A render device that draws nothing and records every call, so tests of any layer can check
// what was drawn: kind, vertices, blend mode, clip and which picture.
#pragma once

#include "os/RenderDevice.h"

#include <array>
#include <string>
#include <vector>

namespace os {

struct RecordedDraw {
    enum class Kind { Quad, Line };
    Kind kind = Kind::Quad;
    // Four for a quad (strip order), two for a line and two unused; held in place, as a frame
    // records hundreds of draws.
    std::array<Vertex, 4> vertices{};
    Blend blend = Blend::Alpha;
    ClipRect clip;
    bool clipSet = false;
    // The picture's pixels and size; null for untextured draws.
    const uint8_t* texture = nullptr;
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
};

class RecordingRenderDevice : public RenderDevice {
public:
    RecordingRenderDevice(int32_t width = 1280, int32_t height = 768)
        : m_width(width), m_height(height) {}

    void setOutputSize(int32_t width, int32_t height) {
        m_width = width;
        m_height = height;
    }
    int32_t outputWidth() const override { return m_width; }
    int32_t outputHeight() const override { return m_height; }
    void setClip(const ClipRect& clip) override;
    void drawQuad(const Vertex quad[4], const TextureSource* texture, Blend blend) override;
    void drawLine(const Vertex& from, const Vertex& to, Blend blend) override;

    // Stands for a reset: every texture made so far is no longer the device's.
    void reset() { ++m_generation; }

    const std::vector<RecordedDraw>& draws() const { return m_draws; }
    void clearDraws() { m_draws.clear(); }
    // How many textures were made from pictures' CPU copies.
    int uploads() const { return m_uploads; }

private:
    void prepareTexture(const TextureSource& source);

    int32_t m_width, m_height;
    ClipRect m_clip;
    bool m_clipSet = false;
    int m_generation = 0;
    int m_uploads = 0;
    std::vector<RecordedDraw> m_draws;
};

} // namespace os
