#include "platform/PLImage.h"

#include "core/KZLog.h"
#include "platform/PLImageDecoders.h"

namespace {

// Sizes whose byte count fits comfortably in memory and in the devices' int arithmetic.
bool acceptableSize(int width, int height) {
    return width > 0 && height > 0 && width <= 16384 && height <= 16384;
}

} // namespace

PLImage::PLImage(std::vector<uint8_t>&& pixels, int width, int height)
    : m_pixels(std::move(pixels)), m_width(width), m_height(height) {}

PLImage::Ptr PLImage::createFromRGBA(const uint8_t* bytes, int width, int height) {
    if (!bytes || !acceptableSize(width, height)) {
        return nullptr;
    }
    std::vector<uint8_t> pixels(bytes, bytes + size_t(width) * height * 4);
    return Ptr(new PLImage(std::move(pixels), width, height));
}

PLImage::Ptr PLImage::load(const std::string& path) {
    boost::intrusive_ptr<KZRGBABuffer> buffer = KZRGBABuffer::createFromFile(path);
    if (!buffer || !acceptableSize(buffer->getWidth(), buffer->getHeight())) {
        KZLOG_ERROR("Could not create image buffer from file: %s", path.c_str());
        return nullptr;
    }
    const int width = buffer->getWidth(), height = buffer->getHeight();
    return Ptr(new PLImage(buffer->takeBytes(), width, height));
}

int PLImage::getAlphaAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return 0;
    }
    return m_pixels[(size_t(y) * m_width + x) * 4 + 3];
}

os::TextureSource PLImage::getTextureSource() const {
    os::TextureSource source;
    source.rgba = m_pixels.data();
    source.width = m_width;
    source.height = m_height;
    source.cache = &m_texture;
    return source;
}
