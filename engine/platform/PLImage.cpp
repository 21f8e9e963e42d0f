#include "platform/PLImage.h"

#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "files/KZFileSystem.h"
#include "platform/PLImageDecoders.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

namespace {

struct DecodedPicture {
    std::vector<uint8_t> rgba;
    int32_t width = 0;
    int32_t height = 0;
};

// Pictures decoded ahead, by normalised path, until a load takes them.
std::map<std::string, DecodedPicture>& decodedAhead() {
    static std::map<std::string, DecodedPicture> pictures;
    return pictures;
}

bool readWhole(const std::string& path, std::string& out) {
    KZFileSystem* files = KZFileSystem::instance();
    KZFilePtr file = files->open(path, false);
    if (!file) {
        return false;
    }
    const int32_t size = files->size(file.get());
    out.resize(size > 0 ? size_t(size) : 0);
    const bool ok = size >= 0 && files->read(file.get(), out.data(), uint32_t(out.size())) ==
                                     uint32_t(out.size());
    files->close(file.get());
    return ok;
}

// Sizes whose byte count fits comfortably in memory and in the devices' int arithmetic.
bool acceptableSize(int width, int height) {
    return width > 0 && height > 0 && width <= 16384 && height <= 16384;
}

} // namespace

// Pictures never change their pixels: a new one gets a new id, which tells a redrawn frame
// that what it shows there changed even when the old picture's memory was reused.
PLImage::PLImage(std::vector<uint8_t>&& pixels, int width, int height)
    : m_pixels(std::move(pixels)), m_width(width), m_height(height) {
    static std::atomic<uint64_t> lastId{0};
    m_id = ++lastId;
}

PLImage::Ptr PLImage::createFromRGBA(const uint8_t* bytes, int width, int height) {
    if (!bytes || !acceptableSize(width, height)) {
        return nullptr;
    }
    std::vector<uint8_t> pixels(bytes, bytes + size_t(width) * height * 4);
    return Ptr(new PLImage(std::move(pixels), width, height));
}

void PLImage::decodeAhead(const std::vector<std::string>& paths) {
    struct Job {
        std::string key;
        std::string bytes;
        bool png = false;
        bool ok = false;
        DecodedPicture picture;
    };
    std::vector<Job> jobs;
    for (const std::string& path : paths) {
        Job job;
        job.key = KZFileSystem::instance()->normalisePath(path);
        job.png = toLowerCase(getFileExtension(path)) == "png";
        if (!job.key.empty() && readWhole(path, job.bytes)) {
            jobs.push_back(std::move(job));
        }
    }
    // Only the decoders run on the workers: they touch nothing but their own job.
    std::atomic<size_t> next{0};
    auto work = [&jobs, &next] {
        for (size_t i = next++; i < jobs.size(); i = next++) {
            Job& job = jobs[i];
            PLMemoryReader reader(reinterpret_cast<const uint8_t*>(job.bytes.data()),
                                  job.bytes.size());
            DecodedPicture& out = job.picture;
            job.ok = job.png ? decodePng(reader, out.rgba, out.width, out.height)
                             : decodeJpeg(reader, out.rgba, out.width, out.height);
        }
    };
    const size_t workers =
        std::min<size_t>({4, std::max(1u, std::thread::hardware_concurrency()), jobs.size()});
    std::vector<std::thread> threads;
    for (size_t i = 1; i < workers; ++i) {
        threads.emplace_back(work);
    }
    work();
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (Job& job : jobs) {
        if (job.ok) {
            decodedAhead()[job.key] = std::move(job.picture);
        }
    }
}

void PLImage::forgetDecodedAhead() {
    decodedAhead().clear();
}

PLImage::Ptr PLImage::load(const std::string& path) {
    auto& ahead = decodedAhead();
    if (!ahead.empty()) {
        const auto found = ahead.find(KZFileSystem::instance()->normalisePath(path));
        if (found != ahead.end()) {
            DecodedPicture picture = std::move(found->second);
            ahead.erase(found);
            if (acceptableSize(picture.width, picture.height)) {
                return Ptr(new PLImage(std::move(picture.rgba), picture.width, picture.height));
            }
        }
    }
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
    source.id = m_id;
    return source;
}
