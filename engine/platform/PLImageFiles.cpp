// The decoders fed from files of the file system, with the error lines of each.
#include "platform/PLImageDecoders.h"

#include "core/KZLog.h"
#include "files/KZFileSystem.h"

namespace {

// Borrows the file without closing it: the function that opened it closes it once the decode has
// returned, so a reader must not be used after that.
class FileReader : public PLByteReader {
public:
    explicit FileReader(KZFile* file) : m_file(file) {}
    uint32_t read(void* buffer, uint32_t count) override {
        // The count goes back to the decoder unchanged, so 0 has to mean the end of the data, as
        // PLByteReader demands.
        return KZFileSystem::instance()->read(m_file, buffer, count);
    }

private:
    KZFile* m_file;
};

} // namespace

bool RICreateRGBAImageFromPNG(const std::string& path, std::vector<uint8_t>& pixels, int32_t& width,
                              int32_t& height, PLPixelOrder order) {
    // Emptied before the open, so a file that cannot be opened also leaves no pixels and a size of
    // 0 x 0 instead of the caller's old values.
    pixels.clear();
    width = height = 0;
    KZFilePtr file = KZFileSystem::instance()->open(path, false);
    if (!file) {
        KZLOG_ERROR("RICreateRGBAImageFromPNG: invalid file %s", path.c_str());
        return false;
    }
    FileReader reader(file.get());
    const bool ok = decodePng(reader, pixels, width, height, order);
    // Closed before the result is looked at, so a failed decode passes through here too.
    KZFileSystem::instance()->close(file.get());
    if (!ok) {
        KZLOG_ERROR("RICreateRGBAImageFromPNG: could not decode %s", path.c_str());
    }
    return ok;
}

bool loadJpegFile(const std::string& path, std::vector<uint8_t>& pixels, int32_t& width,
                  int32_t& height, PLPixelOrder order) {
    pixels.clear();
    width = height = 0;
    KZFilePtr file = KZFileSystem::instance()->open(path, false);
    if (!file) {
        KZLOG_ERROR("JPEG :\nCan't open %s\n", path.c_str());
        return false;
    }
    FileReader reader(file.get());
    // decodeJpeg sets this on success as well, to Damaged, so the branches below must test ok
    // first.
    PLJpegFailure failure = PLJpegFailure::Damaged;
    const bool ok = decodeJpeg(reader, pixels, width, height, &failure, order);
    KZFileSystem::instance()->close(file.get());
    if (!ok && failure == PLJpegFailure::Refused) {
        KZLOG_ERROR("JPEG :\nUnsupported size or colour components in %s\n", path.c_str());
    } else if (!ok && failure == PLJpegFailure::OutOfMemory) {
        KZLOG_ERROR("JpegFile :\nOut of memory");
    } else if (!ok) {
        KZLOG_ERROR("JPEG :\nCould not decode %s\n", path.c_str());
    }
    return ok;
}
