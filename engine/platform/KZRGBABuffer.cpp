/*
 * Decodes an image file into RGBA bytes, or allocates a blank picture of four bytes per pixel. A
 * file's width and height are stored only after its decode succeeds.
 */
#include "platform/KZRGBABuffer.h"

#include "core/KZStringUtil.h"
#include "platform/PLImageDecoders.h"

KZRGBABuffer::KZRGBABuffer(int width, int height)
    : m_width(width > 0 ? width : 0), m_height(height > 0 ? height : 0) {
    // Widening to size_t before multiplying keeps the product out of int arithmetic, which a large
    // picture could overflow.
    m_bytes.assign(size_t(m_width) * m_height * 4, 0);
}

std::vector<uint8_t> KZRGBABuffer::takeBytes() {
    m_width = m_height = 0;
    return std::move(m_bytes);
}

boost::intrusive_ptr<KZRGBABuffer> KZRGBABuffer::createFromFile(const std::string& path) {
    boost::intrusive_ptr<KZRGBABuffer> buffer(new KZRGBABuffer());
    int32_t width = 0, height = 0;
    const bool ok = hasFileExtension(path, "png")
                        ? RICreateRGBAImageFromPNG(path, buffer->m_bytes, width, height)
                        : loadJpegFile(path, buffer->m_bytes, width, height);
    if (!ok) {
        return nullptr;
    }
    buffer->m_width = width;
    buffer->m_height = height;
    return buffer;
}
