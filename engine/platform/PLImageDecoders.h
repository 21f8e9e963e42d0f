// The PNG and JPEG decoders behind KZRGBABuffer and PLImage: four bytes a pixel, rows top to
// bottom, in RGBA order or, for the pictures the renderers draw, BGRA. A decode either delivers
// the whole picture or fails and leaves the output empty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Pictures beyond these are refused before anything of their size is allocated.
constexpr int32_t kMaxImageSide = 8192;
constexpr int64_t kMaxImagePixels = int64_t(8192) * 4096;

// The encoded bytes, in pieces; read returns 0 at the end.
class PLByteReader {
public:
    virtual ~PLByteReader() = default;
    virtual uint32_t read(void* buffer, uint32_t count) = 0;
};

enum class PLPixelOrder { RGBA, BGRA };

class PLMemoryReader : public PLByteReader {
public:
    PLMemoryReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint32_t read(void* buffer, uint32_t count) override;

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

bool decodePng(PLByteReader& in, std::vector<uint8_t>& pixels, int32_t& width, int32_t& height,
               PLPixelOrder order = PLPixelOrder::RGBA);
enum class PLJpegFailure { Damaged, Refused, OutOfMemory };
// failure (when given) says why a decode failed: damaged data, a size or colour form refused
// before decoding, or no memory for the pixels.
bool decodeJpeg(PLByteReader& in, std::vector<uint8_t>& pixels, int32_t& width, int32_t& height,
                PLJpegFailure* failure = nullptr, PLPixelOrder order = PLPixelOrder::RGBA);

// The same, reading a file through the file system and logging what went wrong. The PNG
// reader keeps its long-standing name: RGBA is its default order, not the only one.
bool RICreateRGBAImageFromPNG(const std::string& path, std::vector<uint8_t>& pixels, int32_t& width,
                              int32_t& height, PLPixelOrder order = PLPixelOrder::RGBA);
bool loadJpegFile(const std::string& path, std::vector<uint8_t>& pixels, int32_t& width,
                  int32_t& height, PLPixelOrder order = PLPixelOrder::RGBA);
