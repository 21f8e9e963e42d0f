// A picture: its pixels kept on the CPU as BGRA bytes (ARGB words on little-endian machines, the
// order the software renderer blends fastest). The software device draws straight from them; a
// device that needs a texture makes it when the picture is first drawn so, and again after it
// was reset.
#pragma once

#include "core/KZRefCounted.h"
#include "os/RenderDevice.h"
#include "platform/KZRGBABuffer.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class PLImage : public KZRefCounted {
public:
    using Ptr = boost::intrusive_ptr<PLImage>;

    // From RGBA bytes. Empty when a size is not positive, the bytes are missing or the picture
    // is too large.
    static Ptr createFromRGBA(const uint8_t* bytes, int width, int height);
    // Empty, with an error line, when the file cannot be decoded.
    static Ptr load(const std::string& path);

    // Reads the picture files on the calling thread and decodes them on worker threads,
    // returning at once; the next load() of each path takes its result, waiting for it or
    // decoding it itself when no worker has started it yet. Paths already waiting are not
    // read again. Files that fail are left to load() and its error lines.
    static void decodeAhead(const std::vector<std::string>& paths);
    // Drops the results no load() took; decodes under way finish on their workers and are
    // thrown away.
    static void forgetDecodedAhead();
    // The normalised paths whose results wait for a load, decoded or not yet: what the
    // decoding ahead holds in memory.
    static std::vector<std::string> picturesDecodedAhead();
    // The bytes of the pictures decoded ahead that wait for a load (one of a single colour
    // waits as that colour).
    static size_t bytesDecodedAhead();
    // Waits until the workers have decoded every picture waiting for them, so that what the
    // decoding ahead holds no longer depends on their pace (a memory reading's moment).
    static void finishDecodingAhead();
    // Forgets, then waits for the workers to end (at shut-down).
    static void stopDecodingAhead();

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    // The texture has exactly the picture's size.
    int getTextureWidth() const { return m_width; }
    int getTextureHeight() const { return m_height; }
    // 0 outside the picture.
    int getAlphaAt(int x, int y) const;
    // BGRA bytes, rows top to bottom.
    const uint8_t* getBgraPixels() const { return m_pixels.data(); }

    // What a render device draws from.
    os::TextureSource getTextureSource() const;

private:
    PLImage(std::vector<uint8_t>&& pixels, int width, int height);

    std::vector<uint8_t> m_pixels;
    int m_width;
    int m_height;
    uint64_t m_id;
    mutable std::shared_ptr<os::DeviceTexture> m_texture;
};
