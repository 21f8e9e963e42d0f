#include "platform/PLImage.h"

#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "files/KZFileSystem.h"
#include "platform/PLImageDecoders.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <thread>

namespace {

// Decoded pictures at least this large that are of one colour wait for their load as that
// colour alone.
constexpr size_t kSmallestHeldAsOneColour = size_t(64) << 10;

struct DecodedPicture {
    std::vector<uint8_t> pixels; // BGRA
    int32_t width = 0;
    int32_t height = 0;
    // pixels holds the one colour of every pixel.
    bool oneColour = false;

    // Whole-screen veils and blockers are one colour: megabytes that would wait for the next
    // screen to open hold four bytes instead, and their load fills the pixels again, far
    // quicker than decoding them.
    void holdOneColourAsItsColour() {
        if (pixels.size() < kSmallestHeldAsOneColour) {
            return;
        }
        for (size_t i = 4; i < pixels.size(); i += 4) {
            if (std::memcmp(pixels.data() + i, pixels.data(), 4) != 0) {
                return;
            }
        }
        std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4).swap(pixels);
        oneColour = true;
    }

    // The pixels in full, taken from this picture.
    std::vector<uint8_t> takePixels() {
        if (!oneColour) {
            return std::move(pixels);
        }
        const size_t bytes = size_t(width) * size_t(height) * 4;
        std::vector<uint8_t> filled(bytes);
        std::memcpy(filled.data(), pixels.data(), 4);
        // Each copy doubles the part filled.
        for (size_t done = 4; done < bytes; done *= 2) {
            std::memcpy(filled.data() + done, filled.data(), std::min(done, bytes - done));
        }
        return filled;
    }
};

struct AheadJob {
    enum State { Queued, Running, Done, Taken };
    std::string bytes;
    bool png = false;
    bool ok = false;
    State state = Queued;
    DecodedPicture picture;

    // Touches nothing but the job itself: safe on any thread.
    void decode() {
        PLMemoryReader reader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ok = png ? decodePng(reader, picture.pixels, picture.width, picture.height,
                             PLPixelOrder::BGRA)
                 : decodeJpeg(reader, picture.pixels, picture.width, picture.height, nullptr,
                              PLPixelOrder::BGRA);
        std::string().swap(bytes);
        if (ok && picture.pixels.size() == size_t(picture.width) * size_t(picture.height) * 4) {
            picture.holdOneColourAsItsColour();
        }
    }
};
using AheadJobPtr = std::shared_ptr<AheadJob>;

// Pictures to decode ahead, by normalised path, until a load takes them, and the workers that
// decode them. A worker ends when the queue is empty; each is joined by the next batch or at
// shut-down, and a job it holds stays alive through its own reference.
class DecodeAhead {
public:
    ~DecodeAhead() { stop(); }

    bool has(const std::string& key) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_jobs.count(key) != 0;
    }

    std::vector<std::string> keys() {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> out;
        for (const auto& entry : m_jobs) {
            out.push_back(entry.first);
        }
        return out;
    }

    size_t decodedBytes() {
        std::lock_guard<std::mutex> lock(m_mutex);
        size_t bytes = 0;
        for (const auto& entry : m_jobs) {
            if (entry.second->state == AheadJob::Done) {
                bytes += entry.second->picture.pixels.size();
            }
        }
        return bytes;
    }

    void add(std::vector<std::pair<std::string, AheadJobPtr>>&& jobs) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = false;
        for (auto& [key, job] : jobs) {
            m_queue.push_back(job);
            m_jobs[key] = std::move(job);
        }
        joinEnded();
        const size_t cores = std::max(1u, std::thread::hardware_concurrency());
        const size_t wanted = std::min<size_t>({4, cores, m_queue.size()});
        while (m_running < wanted) {
            ++m_running;
            m_workers.emplace_back();
            Worker& worker = m_workers.back();
            worker.thread = std::thread([this, &worker] { work(worker); });
        }
    }

    // The job of the path, no longer listed; empty when none was. A queued job is the
    // caller's to decode; a running one is waited for.
    AheadJobPtr take(const std::string& key) {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto found = m_jobs.find(key);
        if (found == m_jobs.end()) {
            return nullptr;
        }
        AheadJobPtr job = std::move(found->second);
        m_jobs.erase(found);
        if (job->state == AheadJob::Queued) {
            job->state = AheadJob::Taken;
            lock.unlock();
            job->decode();
            return job;
        }
        m_changed.wait(lock, [&job] { return job->state == AheadJob::Done; });
        return job;
    }

    void forget() {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& entry : m_jobs) {
            if (entry.second->state == AheadJob::Queued) {
                entry.second->state = AheadJob::Taken;
            }
        }
        m_jobs.clear();
        m_queue.clear();
    }

    void finish() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_queue.empty() && m_running == 0; });
    }

    void stop() {
        std::list<Worker> workers;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
            workers.swap(m_workers);
        }
        forget();
        for (Worker& worker : workers) {
            worker.thread.join();
        }
    }

private:
    struct Worker {
        std::thread thread;
        bool ended = false;
    };

    void work(Worker& worker) {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stopping && !m_queue.empty()) {
            AheadJobPtr job = std::move(m_queue.front());
            m_queue.pop_front();
            if (job->state != AheadJob::Queued) {
                continue; // taken by a load, or forgotten
            }
            job->state = AheadJob::Running;
            lock.unlock();
            job->decode();
            lock.lock();
            job->state = AheadJob::Done;
            m_changed.notify_all();
        }
        --m_running;
        worker.ended = true;
        m_changed.notify_all();
    }

    // Under the lock.
    void joinEnded() {
        for (auto it = m_workers.begin(); it != m_workers.end();) {
            if (it->ended) {
                it->thread.join();
                it = m_workers.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, AheadJobPtr> m_jobs;
    std::deque<AheadJobPtr> m_queue;
    std::list<Worker> m_workers;
    size_t m_running = 0;
    bool m_stopping = false;
};

DecodeAhead& decodeAheadPool() {
    static DecodeAhead pool;
    return pool;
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
    const size_t count = size_t(width) * size_t(height);
    std::vector<uint8_t> pixels(count * 4);
    uint8_t* to = pixels.data();
    // Red and blue trade places; written without branches, the loop is vectorised.
    for (size_t i = 0; i < count; ++i) {
        uint32_t texel;
        std::memcpy(&texel, bytes + i * 4, 4);
        const uint8_t swapped[4] = {uint8_t(texel >> 16), uint8_t(texel >> 8), uint8_t(texel),
                                    uint8_t(texel >> 24)};
        std::memcpy(to + i * 4, swapped, 4);
    }
    return Ptr(new PLImage(std::move(pixels), width, height));
}

void PLImage::decodeAhead(const std::vector<std::string>& paths) {
    DecodeAhead& pool = decodeAheadPool();
    std::vector<std::pair<std::string, AheadJobPtr>> jobs;
    for (const std::string& path : paths) {
        std::string key = KZFileSystem::instance()->normalisePath(path);
        if (key.empty() || pool.has(key)) {
            continue;
        }
        auto job = std::make_shared<AheadJob>();
        job->png = hasFileExtension(path, "png");
        if (KZFileSystem::instance()->readBytes(path, job->bytes)) {
            jobs.emplace_back(std::move(key), std::move(job));
        }
    }
    if (!jobs.empty()) {
        pool.add(std::move(jobs));
    }
}

void PLImage::forgetDecodedAhead() {
    decodeAheadPool().forget();
}

std::vector<std::string> PLImage::picturesDecodedAhead() {
    return decodeAheadPool().keys();
}

size_t PLImage::bytesDecodedAhead() {
    return decodeAheadPool().decodedBytes();
}

void PLImage::finishDecodingAhead() {
    decodeAheadPool().finish();
}

void PLImage::stopDecodingAhead() {
    decodeAheadPool().stop();
}

PLImage::Ptr PLImage::load(const std::string& path) {
    if (AheadJobPtr job = decodeAheadPool().take(KZFileSystem::instance()->normalisePath(path))) {
        DecodedPicture& picture = job->picture;
        if (job->ok && acceptableSize(picture.width, picture.height)) {
            return Ptr(new PLImage(picture.takePixels(), picture.width, picture.height));
        }
    }
    std::vector<uint8_t> pixels;
    int32_t width = 0, height = 0;
    const bool decoded =
        hasFileExtension(path, "png")
            ? RICreateRGBAImageFromPNG(path, pixels, width, height, PLPixelOrder::BGRA)
            : loadJpegFile(path, pixels, width, height, PLPixelOrder::BGRA);
    if (!decoded || !acceptableSize(width, height)) {
        KZLOG_ERROR("Could not create image buffer from file: %s", path.c_str());
        return nullptr;
    }
    return Ptr(new PLImage(std::move(pixels), width, height));
}

int PLImage::getAlphaAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return 0;
    }
    return m_pixels[(size_t(y) * m_width + x) * 4 + 3];
}

os::TextureSource PLImage::getTextureSource() const {
    os::TextureSource source;
    source.pixels = m_pixels.data();
    source.bgra = true;
    source.width = m_width;
    source.height = m_height;
    source.cache = &m_texture;
    source.id = m_id;
    return source;
}
