#include "platform/SDSound.h"

#include "core/KZLog.h"
#include "files/KZFileSystem.h"
#include "os/AudioOutput.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <future>
#include <list>
#include <set>

namespace {

// The file a decoder reads; vorbisfile hands it back to every callback.
struct SDFileHolder {
    KZFilePtr file;
};

size_t oggRead(void* buffer, size_t size, size_t count, void* source) {
    auto* holder = static_cast<SDFileHolder*>(source);
    const size_t wanted = size * count;
    if (!holder->file || wanted == 0 || size == 0 || wanted / size != count) {
        return 0;
    }
    const uint32_t request = static_cast<uint32_t>(std::min<size_t>(wanted, UINT32_MAX));
    return KZFileSystem::instance()->read(holder->file.get(), buffer, request) / size;
}

// Streams are read front to back only, so the decoder never seeks.
int oggSeek(void*, ogg_int64_t, int) {
    return -1;
}

int oggClose(void* source) {
    delete static_cast<SDFileHolder*>(source);
    return 1;
}

long oggTell(void* source) {
    auto* holder = static_cast<SDFileHolder*>(source);
    return holder->file ? KZFileSystem::instance()->tell(holder->file.get()) : -1;
}

const ov_callbacks kCallbacks = {&oggRead, &oggSeek, &oggClose, &oggTell};

// A file's bytes held in memory: a decoder on a worker thread must not use the file system.
struct SDMemoryHolder {
    std::string bytes;
    size_t at = 0;
};

size_t memoryRead(void* buffer, size_t size, size_t count, void* source) {
    auto* holder = static_cast<SDMemoryHolder*>(source);
    if (size == 0) {
        return 0;
    }
    const size_t items = std::min(count, (holder->bytes.size() - holder->at) / size);
    std::memcpy(buffer, holder->bytes.data() + holder->at, items * size);
    holder->at += items * size;
    return items;
}

int memoryClose(void* source) {
    delete static_cast<SDMemoryHolder*>(source);
    return 1;
}

long memoryTell(void* source) {
    return static_cast<long>(static_cast<SDMemoryHolder*>(source)->at);
}

// Seeking is refused as for files, so both decode the same way.
const ov_callbacks kMemoryCallbacks = {&memoryRead, &oggSeek, &memoryClose, &memoryTell};

constexpr int kDecodeRequest = 524288;

// Short sounds are played again and again (a customer leaving, a sale), and decoding them is
// most of what loading them costs: their samples are kept, keyed by their file's exact bytes
// so that a changed file is decoded anew, up to a bound dropping the least recently loaded.
constexpr size_t kKeptDecodedBytes = 8u << 20;
constexpr size_t kKeptDecodedLargest = kKeptDecodedBytes / 4;

struct SDDecoded {
    std::string path;
    std::string encoded;
    SDFormat format;
    std::vector<uint8_t> pcm;
    size_t bytes() const { return encoded.size() + pcm.size(); }
};

struct SDLayer {
    // Shared with the workers writing streams' starts, which may outlive the layer by a moment.
    std::shared_ptr<os::AudioMixer> mixer;
    std::unique_ptr<os::AudioOutput> output;
    bool soundReady = false;
    bool resting = false;
    double restFrames = 0.0; // the part of a frame owed to the voices while resting
    std::vector<int16_t> restBlock;
    std::set<SDBUFFER*> copySet;
    std::list<SDBUFFER*> streamList;
    // Most recently loaded first.
    std::list<SDDecoded> decoded;
    size_t decodedBytes = 0;
};

SDLayer& layer() {
    static SDLayer state;
    return state;
}

os::AudioMixer* readyMixer() {
    return layer().soundReady ? layer().mixer.get() : nullptr;
}

} // namespace

struct SDDecoder {
    OggVorbis_File file;
    bool open = false;
    bool untouched = false; // no sample read since it was opened

    ~SDDecoder() { clear(); }

    bool openFile(const std::string& path) {
        clear();
        KZFilePtr handle = KZFileSystem::instance()->open(path, false);
        if (!handle) {
            return false;
        }
        auto* holder = new SDFileHolder{handle};
        // A failed open leaves the source to the caller.
        if (ov_open_callbacks(holder, &file, nullptr, 0, kCallbacks) != 0) {
            delete holder;
            return false;
        }
        open = untouched = true;
        return true;
    }

    // Touches nothing but the decoder: safe on any thread.
    bool openMemory(std::string&& bytes) {
        clear();
        auto* holder = new SDMemoryHolder{std::move(bytes)};
        if (ov_open_callbacks(holder, &file, nullptr, 0, kMemoryCallbacks) != 0) {
            delete holder;
            return false;
        }
        open = untouched = true;
        return true;
    }

    void clear() {
        if (open) {
            ov_clear(&file); // closes the source through its close callback
            open = false;
        }
    }

    SDFormat format() {
        SDFormat result;
        if (const vorbis_info* info = open ? ov_info(&file, -1) : nullptr) {
            result.channels = info->channels;
            result.rate = static_cast<int>(std::min<long>(info->rate, INT_MAX));
        }
        return result;
    }

    // Bytes of 16-bit signed little-endian samples; 0 at the end or on an error.
    long read(char* destination, int count) {
        if (!open) {
            return 0;
        }
        untouched = false;
        int section = 0;
        const long got = ov_read(&file, destination, count, 0, 2, 1, &section);
        return got > 0 ? got : 0;
    }

    // Reads until count bytes are in or the data ends.
    uint32_t readFully(uint8_t* destination, uint32_t count) {
        uint32_t done = 0;
        while (done < count) {
            const int request = static_cast<int>(std::min<uint32_t>(count - done, INT_MAX));
            const long got = read(reinterpret_cast<char*>(destination + done), request);
            if (got <= 0) {
                break;
            }
            done += static_cast<uint32_t>(got);
        }
        return done;
    }
};

SDPrime::~SDPrime() {
    cancelled = true;
    if (done.valid()) {
        done.wait();
    }
}

bool SDPrime::finished() const {
    return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void SDPrime::run(os::AudioMixer& mixer, os::VoiceId voice, uint32_t wanted, std::string&& bytes) {
    auto reader = std::make_unique<SDDecoder>();
    if (!reader->openMemory(std::move(bytes))) {
        return;
    }
    pcm.resize(wanted);
    uint32_t got = 0;
    while (got < wanted && !fileEnded && !cancelled) {
        const uint32_t slice = std::min(SD_STREAM_SLICE, wanted - got);
        const uint32_t read = reader->readFully(pcm.data() + got, slice);
        if (read > 0 && !mixer.appendVoice(voice, pcm.data() + got, read)) {
            return;
        }
        got += read;
        fileEnded = read < slice;
    }
    pcm.resize(got);
    written = passAt = got;
    while (fileEnded && looping && got > 0 && written < wanted && !cancelled) {
        passAt %= got;
        const uint32_t part = std::min(wanted - written, got - passAt);
        if (!mixer.appendVoice(voice, pcm.data() + passAt, part)) {
            return;
        }
        passAt += part;
        written += part;
    }
    decoder = std::move(reader);
    ok = !cancelled;
}

SDBUFFER::SDBUFFER() = default;
SDBUFFER::~SDBUFFER() = default;
SDBUFFER& SDBUFFER::operator=(SDBUFFER&& other) = default;

namespace {

bool openDecoder(SDBUFFER* s, const std::string& path) {
    s->decoder = std::make_unique<SDDecoder>();
    if (!s->decoder->openFile(path)) {
        KZLOG_ERROR("Could not open sound file %s", path.c_str());
        s->decoder.reset();
        return false;
    }
    return true;
}

bool checkFormat(const SDFormat& format, const std::string& path) {
    if (!os::AudioMixer::isSupportedFormat(format.channels, format.rate)) {
        KZLOG_ERROR("Could not create sound buffer for file %s", path.c_str());
        return false;
    }
    return true;
}

uint32_t SDReadData(SDBUFFER* s, uint8_t* destination, uint32_t count) {
    return s->decoder ? s->decoder->readFully(destination, count) : 0;
}

// The next bytes of a stream's current pass: from memory once the file is held whole, else
// from the decoder, kept while the pass from the file's start still fits half the ring.
uint32_t readStream(SDBUFFER* s, uint8_t* destination, uint32_t count) {
    if (s->pcmWhole) {
        const uint32_t got = std::min<uint32_t>(count, uint32_t(s->pcm.size()) - s->pcmAt);
        std::copy_n(s->pcm.data() + s->pcmAt, got, destination);
        s->pcmAt += got;
        return got;
    }
    const uint32_t got = SDReadData(s, destination, count);
    if (s->pcmCapturing) {
        if (s->pcm.size() + got <= s->size / 2) {
            s->pcm.insert(s->pcm.end(), destination, destination + got);
        } else {
            s->pcmCapturing = false;
            std::vector<uint8_t>().swap(s->pcm);
        }
    }
    return got;
}

// The decoder cannot seek, so a restart opens the file again; a file held whole in memory
// restarts there.
void SDRewindStream(SDBUFFER* s) {
    if (s->pcmWhole) {
        s->pcmAt = 0;
        return;
    }
    s->pcmCapturing = true;
    s->pcm.clear();
    if (!s->decoder) {
        s->decoder = std::make_unique<SDDecoder>();
    }
    if (!s->decoder->openFile(s->name)) {
        s->decoder.reset();
    }
}

// Decodes outside the mixer's lock and appends under it, after what was written last. A looping
// stream restarts its file as often as the region needs; one that gives nothing right after a
// restart ends like a one-shot stream, whose region ends with its data: the mixer plays no
// further, so nothing follows the end.
bool SDRefill(SDBUFFER* s, uint32_t length) {
    os::AudioMixer* mixer = readyMixer();
    if (!mixer) {
        return false;
    }
    std::vector<uint8_t> data(length, 0);
    uint32_t filled = 0;
    bool restarted = false;
    while (!s->endReached && filled < length) {
        const uint32_t got = readStream(s, data.data() + filled, length - filled);
        filled += got;
        if (filled == length) {
            break;
        }
        const bool emptyAfterRestart = restarted && got == 0;
        // A short file loops from memory: reopening the decoder for each of its passes would
        // cost far more than the sound lasts.
        if (s->pcmCapturing && !s->pcm.empty()) {
            s->pcmWhole = true;
            s->pcmCapturing = false;
        }
        SDRewindStream(s);
        restarted = true;
        if (!s->looping || emptyAfterRestart) {
            s->endReached = true;
        }
    }
    return mixer->appendVoice(s->buffer, data.data(), filled);
}

void releaseCopies(SDBUFFER* s, bool onlyFinished) {
    os::AudioMixer* mixer = layer().mixer.get();
    auto kept = s->copies.begin();
    for (os::VoiceId copy : s->copies) {
        if (mixer && onlyFinished && mixer->isPlaying(copy)) {
            *kept++ = copy;
        } else if (mixer) {
            mixer->releaseVoice(copy);
        }
    }
    s->copies.erase(kept, s->copies.end());
}

void SDPurgeCopies(SDBUFFER* s) {
    releaseCopies(s, true);
}

void removeStream(SDBUFFER* s) {
    layer().streamList.remove(s);
}

// Begins refilling the ring half at `offset`; fillStream writes it over the next updates.
void beginFill(SDBUFFER* s, uint32_t offset) {
    s->fillAt = offset;
    s->fillLeft = s->size / 2;
}

// Writes the next `count` bytes of the half being refilled; a file held whole in memory is only
// copied, which costs no decoding, so the rest of the half is written at once. Nothing follows
// the data's end.
bool fillStream(SDBUFFER* s, uint32_t count) {
    count = s->pcmWhole ? s->fillLeft : std::min(count, s->fillLeft);
    const bool ok = SDRefill(s, count);
    s->fillAt += count;
    s->fillLeft = s->endReached ? 0 : s->fillLeft - count;
    return ok;
}

// What an update writes of the half being refilled: a slice, or twice what playback took since
// the last update so that slow updates still gain on it, but never more than the catch-up: the
// frame after a long stall pays for a part of a half, not for all of it.
uint32_t fillWanted(SDBUFFER* s, uint32_t position) {
    const uint32_t played = (position + s->size - s->lastPosition) % s->size;
    return std::min(std::max(SD_STREAM_SLICE, 2 * played), SD_STREAM_CATCH_UP);
}

// Starts a worker writing the first half of the ring from the file's start. False, changing
// nothing, when the stream is not at its start, or its file cannot be read whole.
bool startWorker(SDBUFFER* s) {
    if (!s->needsStart || s->prime || s->starting || s->pcmWhole || !s->decoder ||
        !s->decoder->untouched) {
        return false;
    }
    std::string bytes;
    if (!KZFileSystem::instance()->readBytes(s->name, bytes)) {
        return false;
    }
    readyMixer()->setPosition(s->buffer, 0);
    auto job = std::make_unique<SDPrime>();
    job->looping = s->looping;
    job->done =
        std::async(std::launch::async, [job = job.get(), mixer = layer().mixer, voice = s->buffer,
                                        wanted = s->size / 2, bytes = std::move(bytes)]() mutable {
            job->run(*mixer, voice, wanted, std::move(bytes));
        });
    s->prime = std::move(job);
    return true;
}

// The worker has written the start: the stream carries on after it with the worker's decoder,
// or from memory when the file ended within the half. A worker that failed ends the stream
// where it stopped writing.
void takeStart(SDBUFFER* s) {
    const std::unique_ptr<SDPrime> job = std::move(s->starting);
    job->done.wait();
    if (!job->ok) {
        KZLOG_ERROR("Error reading data from sound file");
        s->endReached = true;
        return;
    }
    s->decoder = std::move(job->decoder);
    s->pcm = std::move(job->pcm);
    s->pcmWhole = job->fileEnded && !s->pcm.empty();
    s->pcmCapturing = !s->pcmWhole;
    s->pcmAt = job->passAt;
    s->fillAt = job->written;
    s->fillLeft = s->size / 2 - job->written;
    if (s->pcmWhole) {
        fillStream(s, s->fillLeft);
    }
}

bool startStream(SDBUFFER* s) {
    os::AudioMixer* mixer = readyMixer();
    s->endReached = false;
    s->lastPosition = 0;
    s->fillLeft = 0;
    s->secondHalfNext = true;
    if (s->prime || startWorker(s)) {
        // Written by a worker; the updates go on from where it stops.
        s->starting = std::move(s->prime);
        s->starting->looping = s->looping;
        if (s->starting->finished()) {
            takeStart(s);
        }
    } else {
        // From memory, or from a file that cannot be read whole: a few slices give playback
        // its lead.
        mixer->setPosition(s->buffer, 0);
        beginFill(s, 0);
        if (!fillStream(s, SD_STREAM_START)) {
            KZLOG_ERROR("Error reading data from sound file");
            return false;
        }
    }
    s->needsStart = false;
    if (std::find(layer().streamList.begin(), layer().streamList.end(), s) ==
        layer().streamList.end()) {
        layer().streamList.push_back(s);
    }
    return true;
}

bool playStream(SDBUFFER* s) {
    os::AudioMixer* mixer = readyMixer();
    if (mixer->isPlaying(s->buffer)) {
        return true;
    }
    if (s->needsStart && !startStream(s)) {
        return false;
    }
    // The ring always loops; whether the sound does is decided by the refills.
    return mixer->play(s->buffer, true);
}

bool playStatic(SDBUFFER* s, bool looping) {
    os::AudioMixer* mixer = readyMixer();
    if (looping) {
        return mixer->play(s->buffer, true);
    }
    if (layer().copySet.size() >= SD_MAX_COPIED_SOUNDS) {
        return true; // the play is dropped
    }
    const os::VoiceId copy = mixer->duplicateVoice(s->buffer);
    if (copy == os::kNoVoice) {
        return false;
    }
    mixer->play(copy, false);
    s->copies.push_back(copy);
    layer().copySet.insert(s);
    return true;
}

// One step of a stream's refill: end it once it has played past its data, else go on writing
// the half being refilled, or begin on the half that playback has just left.
void updateStream(SDBUFFER* s, uint32_t position) {
    const uint32_t half = s->size / 2;
    if (s->starting) {
        if (!s->starting->finished()) {
            s->lastPosition = position;
            return;
        }
        takeStart(s);
    }
    // What is written and not yet played: the cursor waits where it ends.
    uint32_t queued = 0;
    readyMixer()->getQueued(s->buffer, queued);
    if (s->endReached) {
        if (queued == 0) {
            readyMixer()->stop(s->buffer);
            s->needsStart = true;
        }
        return;
    }
    // The next half is begun once playback has left it: all that is still to play lies in the
    // half before it.
    if (s->fillLeft == 0 && queued < half) {
        beginFill(s, s->secondHalfNext ? half : 0);
        s->secondHalfNext = !s->secondHalfNext;
    }
    if (s->fillLeft > 0) {
        fillStream(s, fillWanted(s, position));
    }
    s->lastPosition = position;
}

} // namespace

bool SDInit(const void* /*window*/) {
    KZLOG_DEBUG("SDInit");
    SDLayer& state = layer();
    if (state.soundReady) {
        return true;
    }
    state.mixer = std::make_shared<os::AudioMixer>();
    state.output = os::createAudioOutput();
    if (!state.output || !state.output->open(*state.mixer)) {
        state.output.reset();
        state.mixer.reset();
        return false;
    }
    state.soundReady = true;
    return true;
}

void SDClose() {
    KZLOG_DEBUG("SDClose");
    SDLayer& state = layer();
    if (!state.soundReady) {
        return;
    }
    while (!state.copySet.empty()) {
        SDStop(*state.copySet.begin());
    }
    state.streamList.clear();
    state.decoded.clear();
    state.decodedBytes = 0;
    state.resting = false;
    state.output->close();
    state.output.reset();
    state.mixer.reset();
    // Buffers that outlive the layer must find nothing to act on.
    state.soundReady = false;
}

bool SDIsReady() {
    return layer().soundReady;
}

os::AudioMixer* SDGetMixer() {
    return readyMixer();
}

void SDRestWhileUnheard(bool allowed, float seconds) {
    os::AudioMixer* mixer = readyMixer();
    if (!mixer) {
        return;
    }
    SDLayer& state = layer();
    const bool rest = allowed && !mixer->isHeard();
    if (rest && !state.resting) {
        state.resting = state.output->suspend();
        state.restFrames = 0.0;
    } else if (!rest && state.resting) {
        // A card that cannot be had back leaves the voices moving on here.
        state.resting = !state.output->resume();
    }
    if (!state.resting) {
        return;
    }
    state.restFrames += static_cast<double>(std::max(seconds, 0.0f)) * os::AudioMixer::kOutputRate;
    const auto frames = static_cast<size_t>(state.restFrames);
    state.restFrames -= static_cast<double>(frames);
    state.restBlock.resize(frames * os::AudioMixer::kOutputChannels);
    mixer->render(state.restBlock.data(), frames);
}

bool SDIsOutputResting() {
    return layer().resting;
}

size_t SDCopiedSoundCount() {
    return layer().copySet.size();
}

size_t SDStreamCount() {
    return layer().streamList.size();
}

bool SDUpdate() {
    os::AudioMixer* mixer = readyMixer();
    if (!mixer) {
        return true;
    }
    SDLayer& state = layer();
    for (auto it = state.copySet.begin(); it != state.copySet.end();) {
        SDPurgeCopies(*it);
        it = (*it)->copies.empty() ? state.copySet.erase(it) : std::next(it);
    }
    for (auto it = state.streamList.begin(); it != state.streamList.end();) {
        SDBUFFER* s = *it;
        uint32_t position = 0;
        if (!s->needsStart && mixer->isPlaying(s->buffer) &&
            mixer->getPosition(s->buffer, position)) {
            updateStream(s, position);
        }
        it = s->needsStart || !mixer->isPlaying(s->buffer) ? state.streamList.erase(it)
                                                           : std::next(it);
    }
    return true;
}

bool SDCreateBuffer(SDBUFFER* s, const SDFormat& format, uint32_t size, bool pan, bool frequency) {
    os::AudioMixer* mixer = readyMixer();
    if (!mixer || !s) {
        return false;
    }
    const unsigned caps = (pan ? os::VOICE_CAP_PAN : 0u) |
                          (frequency ? os::VOICE_CAP_FREQUENCY : 0u) |
                          (s->isStream ? os::VOICE_CAP_STREAM : 0u);
    s->buffer = mixer->createVoice(format.channels, format.rate, size, caps);
    if (s->buffer == os::kNoVoice) {
        return false;
    }
    const double bytesPerSecond = double(format.channels) * 2 * format.rate;
    s->duration = static_cast<float>(size / bytesPerSecond);
    return true;
}

namespace {

// The kept samples of path when its file still holds encoded; moved to the front.
const SDDecoded* findDecoded(const std::string& path, const std::string& encoded) {
    std::list<SDDecoded>& kept = layer().decoded;
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->path == path) {
            if (it->encoded != encoded) {
                layer().decodedBytes -= it->bytes();
                kept.erase(it);
                return nullptr;
            }
            kept.splice(kept.begin(), kept, it);
            return &kept.front();
        }
    }
    return nullptr;
}

void keepDecoded(SDDecoded&& decoded) {
    SDLayer& state = layer();
    if (decoded.bytes() > kKeptDecodedLargest) {
        return;
    }
    state.decodedBytes += decoded.bytes();
    state.decoded.push_front(std::move(decoded));
    while (state.decodedBytes > kKeptDecodedBytes) {
        state.decodedBytes -= state.decoded.back().bytes();
        state.decoded.pop_back();
    }
}

bool createStatic(SDBUFFER* s, const SDDecoded& decoded, bool pan, bool frequency) {
    if (decoded.pcm.size() > UINT32_MAX ||
        !SDCreateBuffer(s, decoded.format, static_cast<uint32_t>(decoded.pcm.size()), pan,
                        frequency)) {
        KZLOG_ERROR("Could not create sound buffer for file %s", decoded.path.c_str());
        return false;
    }
    s->size = static_cast<uint32_t>(decoded.pcm.size());
    return readyMixer()->writeVoice(s->buffer, 0, decoded.pcm.data(), s->size);
}

} // namespace

bool SDLoadStatic(const std::string& path, SDBUFFER* s, bool pan, bool frequency) {
    if (!readyMixer() || !s) {
        return false;
    }
    SDFree(s);
    *s = SDBUFFER();
    SDDecoded decoded;
    decoded.path = path;
    if (!KZFileSystem::instance()->readBytes(path, decoded.encoded)) {
        KZLOG_ERROR("Could not open sound file %s", path.c_str());
        return false;
    }
    if (const SDDecoded* kept = findDecoded(path, decoded.encoded)) {
        return createStatic(s, *kept, pan, frequency);
    }
    s->decoder = std::make_unique<SDDecoder>();
    if (!s->decoder->openMemory(std::string(decoded.encoded))) {
        KZLOG_ERROR("Could not open sound file %s", path.c_str());
        s->decoder.reset();
        return false;
    }
    decoded.format = s->decoder->format();
    if (!checkFormat(decoded.format, path)) {
        s->decoder.reset();
        return false;
    }
    std::vector<char> request(kDecodeRequest);
    for (long got; (got = s->decoder->read(request.data(), kDecodeRequest)) > 0;) {
        decoded.pcm.insert(decoded.pcm.end(), request.begin(), request.begin() + got);
    }
    s->decoder.reset();
    if (!createStatic(s, decoded, pan, frequency)) {
        return false;
    }
    keepDecoded(std::move(decoded));
    return true;
}

size_t SDKeptDecodedBytes() {
    return layer().decodedBytes;
}

bool SDLoadStream(SDBUFFER* s, const std::string& path, bool pan, bool frequency) {
    if (!readyMixer() || !s) {
        return false;
    }
    SDFree(s);
    *s = SDBUFFER();
    s->isStream = 1;
    s->size = SD_STREAM_SIZE;
    s->needsStart = true;
    s->name = path;
    if (!openDecoder(s, path)) {
        return false;
    }
    const SDFormat format = s->decoder->format();
    if (!checkFormat(format, path)) {
        s->decoder.reset();
        return false;
    }
    if (!SDCreateBuffer(s, format, s->size, pan, frequency)) {
        KZLOG_ERROR("Could not create sound buffer for file %s", path.c_str());
        s->decoder.reset();
        return false;
    }
    return true;
}

bool SDPrimeStream(SDBUFFER* s) {
    return readyMixer() && s && s->isStream && s->buffer != os::kNoVoice && startWorker(s);
}

bool SDPlay(SDBUFFER* s, bool looping) {
    if (!readyMixer() || !s || s->buffer == os::kNoVoice) {
        return false;
    }
    s->looping = looping;
    return s->isStream ? playStream(s) : playStatic(s, looping);
}

bool SDStop(SDBUFFER* s) {
    os::AudioMixer* mixer = readyMixer();
    if (!mixer || !s || s->buffer == os::kNoVoice) {
        return false;
    }
    if (s->isStream) {
        // A start being written belongs to the pass that ends here.
        s->prime.reset();
        s->starting.reset();
    }
    if (!mixer->stop(s->buffer) || !mixer->setPosition(s->buffer, 0)) {
        return false;
    }
    if (s->isStream) {
        removeStream(s);
        SDRewindStream(s);
        s->needsStart = true;
    } else {
        // Copies that finished before the stop go too, not only the playing ones.
        releaseCopies(s, false);
        layer().copySet.erase(s);
    }
    return true;
}

bool SDIsPlaying(SDBUFFER* s) {
    os::AudioMixer* mixer = readyMixer();
    if (!mixer || !s || s->buffer == os::kNoVoice) {
        return false;
    }
    if (mixer->isPlaying(s->buffer)) {
        return true;
    }
    return std::any_of(s->copies.begin(), s->copies.end(),
                       [mixer](os::VoiceId copy) { return mixer->isPlaying(copy); });
}

int32_t SDVolumeToHundredthsDb(int32_t volume) {
    const int64_t x = int64_t(volume) * 10000 / 1000;
    if (x <= 1) {
        return os::AudioMixer::kSilence;
    }
    if (x > 10000) {
        return 0;
    }
    const float db = 2500.0f * std::log10(static_cast<float>(x)) - 10000.0f;
    return static_cast<int32_t>(db);
}

bool SDSetVolume(int32_t volume, SDBUFFER* s) {
    os::AudioMixer* mixer = readyMixer();
    if (!mixer) {
        return false;
    }
    const int32_t hundredthsDb = SDVolumeToHundredthsDb(volume);
    if (!s) {
        mixer->setMasterVolume(hundredthsDb);
        return true;
    }
    return mixer->setVolume(s->buffer, hundredthsDb);
}

bool SDSetFrequency(SDBUFFER* s, uint32_t hz) {
    os::AudioMixer* mixer = readyMixer();
    return mixer && s && mixer->setFrequency(s->buffer, hz);
}

bool SDGetFrequency(SDBUFFER* s, uint32_t& hz) {
    os::AudioMixer* mixer = readyMixer();
    if (!mixer) {
        return false;
    }
    if (!s || s->buffer == os::kNoVoice) {
        hz = os::AudioMixer::kOutputRate;
        return true;
    }
    return mixer->getFrequency(s->buffer, hz);
}

void SDFree(SDBUFFER* s) {
    if (!s) {
        return;
    }
    if (s->isStream) {
        removeStream(s);
        s->prime.reset();
        s->starting.reset();
        s->decoder.reset();
        s->needsStart = true;
    }
    releaseCopies(s, false);
    layer().copySet.erase(s);
    if (os::AudioMixer* mixer = layer().mixer.get()) {
        mixer->releaseVoice(s->buffer);
    }
    s->buffer = os::kNoVoice;
}
