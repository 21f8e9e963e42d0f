// Decoded picture bytes: RGBA, rows top to bottom, between a decoder and an image.
#pragma once

#include "core/KZRefCounted.h"

#include <cstdint>
#include <string>
#include <vector>

class KZRGBABuffer : public KZRefCounted {
public:
    // ".png" in any letter case is read as PNG, everything else as JPEG; empty on failure.
    static boost::intrusive_ptr<KZRGBABuffer> createFromFile(const std::string& path);

    // Zero-filled; a negative size counts as 0.
    KZRGBABuffer(int width, int height);

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    uint8_t* getBytes() { return m_bytes.data(); }
    const uint8_t* getBytes() const { return m_bytes.data(); }

    // Hands the bytes over without a copy; the buffer is left empty.
    std::vector<uint8_t> takeBytes();

private:
    KZRGBABuffer() = default;

    std::vector<uint8_t> m_bytes;
    int m_width = 0;
    int m_height = 0;
};
