/*
 * Each draw becomes a RecordedDraw appended in call order and stamped with the clip in force at
 * that moment. A textured quad also passes through prepareTexture, which imitates a device's
 * upload cache: the picture's cache slot holds a mark naming the device and generation that made
 * it, and an upload is counted only when that mark is missing or stale.
 */
#include "os/test/RecordingRenderDevice.h"

#include <algorithm>

namespace os {

namespace {

class RecordedTexture : public DeviceTexture {
public:
    RecordedTexture(const RecordingRenderDevice* device, int generation)
        : device(device), generation(generation) {}
    const RecordingRenderDevice* device;
    int generation;
};

} // namespace

void RecordingRenderDevice::setClip(const ClipRect& clip) {
    m_clip = clip;
    m_clipSet = true;
}

void RecordingRenderDevice::prepareTexture(const TextureSource& source) {
    if (!source.cache) {
        return;
    }
    auto* cached = dynamic_cast<RecordedTexture*>(source.cache->get());
    // After reset() raises m_generation from 0 to 1, a mark made at 0 no longer matches, so the
    // picture's next draw counts a second upload.
    if (cached && cached->device == this && cached->generation == m_generation) {
        return;
    }
    *source.cache = std::make_shared<RecordedTexture>(this, m_generation);
    ++m_uploads;
}

void RecordingRenderDevice::drawQuad(const Vertex quad[4], const TextureSource* texture,
                                     Blend blend) {
    RecordedDraw draw;
    draw.kind = RecordedDraw::Kind::Quad;
    std::copy(quad, quad + 4, draw.vertices.begin());
    draw.blend = blend;
    draw.clip = m_clip;
    draw.clipSet = m_clipSet;
    if (texture) {
        prepareTexture(*texture);
        // Only the pointer is recorded, so the pixels must outlive any read through it.
        draw.texture = texture->pixels;
        draw.textureWidth = texture->width;
        draw.textureHeight = texture->height;
    }
    m_draws.push_back(std::move(draw));
}

void RecordingRenderDevice::drawLine(const Vertex& from, const Vertex& to, Blend blend) {
    RecordedDraw draw;
    draw.kind = RecordedDraw::Kind::Line;
    draw.vertices[0] = from;
    draw.vertices[1] = to;
    draw.blend = blend;
    draw.clip = m_clip;
    draw.clipSet = m_clipSet;
    m_draws.push_back(std::move(draw));
}

} // namespace os
