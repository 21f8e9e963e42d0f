// The sound layer: Ogg Vorbis files read through the engine's file system and played as
// buffers of the platform mixer. Short sounds are decoded whole into static buffers (one-shot
// plays run as overlapping copies); long ones play through a 2 MB ring: a worker writes its
// first half while playback starts, then SDUpdate refills it by halves, each half decoded a
// slice an update so that no frame pays for a whole half. The mixer plays a ring only as far as
// it was written for the current pass, so a late update costs silence, never an earlier pass.
// Volumes come in the engine's 0..1000 and become hundredths of a decibel here.
#pragma once

#include "os/AudioMixer.h"

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

// An open Ogg Vorbis stream together with the file it reads.
struct SDDecoder;

// A worker writing the first half of a stream's ring from the file's bytes, a slice at a time,
// so that playback can start at once and goes on through a long frame. Its results are read
// only after `done` has been waited for. Destroying the job stops its worker and waits for it.
struct SDPrime {
    SDPrime() = default;
    ~SDPrime();
    SDPrime(const SDPrime&) = delete;
    SDPrime& operator=(const SDPrime&) = delete;

    bool finished() const;
    // The worker's body: everything but the two flags is its own until it returns.
    void run(os::AudioMixer& mixer, os::VoiceId voice, uint32_t wanted, std::string&& bytes);

    std::unique_ptr<SDDecoder> decoder; // over the file's bytes, just after `pcm`
    std::vector<uint8_t> pcm;           // the samples from the file's start
    bool fileEnded = false;             // pcm is the whole file
    uint32_t written = 0;               // the bytes appended to the ring
    uint32_t passAt = 0;                // where in pcm the pass being written stands
    bool ok = false;
    // Set by the play: a file that ends within the half goes on from its start.
    std::atomic<bool> looping{false};
    std::atomic<bool> cancelled{false};
    std::future<void> done;
};

struct SDFormat {
    int channels = 0;
    int rate = 0;
};

// One sound buffer: a static buffer or a stream's ring.
struct SDBUFFER {
    SDBUFFER();
    ~SDBUFFER();
    SDBUFFER(const SDBUFFER&) = delete;
    SDBUFFER& operator=(const SDBUFFER&) = delete;
    SDBUFFER& operator=(SDBUFFER&& other);

    os::VoiceId buffer = os::kNoVoice; // none when creation failed
    int32_t isStream = 0;
    float duration = 0.0f; // seconds of the buffer
    std::unique_ptr<SDDecoder> decoder;
    uint32_t size = 0;
    bool endReached = false; // the data ran out: playback ends where it was written
    bool secondHalfNext = false;
    // The half being refilled: where its next slice goes and how much of it is still to come.
    uint32_t fillAt = 0;
    uint32_t fillLeft = 0;
    uint32_t lastPosition = 0; // the play cursor at the last update
    bool looping = false;
    bool needsStart = false;
    std::string name;
    std::vector<os::VoiceId> copies;
    // A stream's samples from its file's start while they fit half the ring; once the file has
    // ended within that (whole), passes come from here instead of reopening the decoder.
    std::vector<uint8_t> pcm;
    bool pcmCapturing = true;
    bool pcmWhole = false;
    uint32_t pcmAt = 0;
    // The worker writing the start: before the stream plays (primed), then while it plays until
    // an update takes its decoder over.
    std::unique_ptr<SDPrime> prime;
    std::unique_ptr<SDPrime> starting;
};

static constexpr uint32_t SD_STREAM_SIZE = 2097152;
// The bytes of a ring half decoded an update at least: about a tenth of a second of 44100 Hz
// stereo, so a half is written in about a second of frames, long before playback needs it.
static constexpr uint32_t SD_STREAM_SLICE = 16384;
// What a play writes before playback starts when no worker writes its start (a file held whole
// in memory is copied in up to the half at once).
static constexpr uint32_t SD_STREAM_START = 4 * SD_STREAM_SLICE;
// The longest the main thread may go without an update, from a stream's play on, while a
// stream of 44100 Hz stereo (or less) plays on without a gap: a worker writes the first half
// (5.9 s), and each update writes more than such a stall played, so that at least half a ring
// less this stays written ahead of playback. A longer stall makes the stream wait, silent,
// where the written samples end, and go on from there.
static constexpr float SD_STREAM_STALL_SECONDS = 2.0f;
// The most an update decodes: half as much again as such a stall played, so the frame after a
// longer one pays for half of a ring half, not for all of it.
static constexpr uint32_t SD_STREAM_CATCH_UP =
    static_cast<uint32_t>(SD_STREAM_STALL_SECONDS * 1.5f * 44100) * 4;
static constexpr size_t SD_MAX_COPIED_SOUNDS = 16;

// The window is not needed by the mixer; the parameter stays for the callers' sake.
bool SDInit(const void* window);
void SDClose();
// Purges finished copies and refills every playing stream; always true.
bool SDUpdate();
bool SDIsReady();
// Called once a fixed step of `seconds`: while `allowed` and nothing playing can be heard, the
// sound card's device rests and the voices move on here instead, as the card would have
// taken them, so streams keep being refilled and everything comes back in step.
void SDRestWhileUnheard(bool allowed, float seconds);
bool SDIsOutputResting();

// Decodes the file whole, or takes the samples kept from an earlier load of the same bytes.
bool SDLoadStatic(const std::string& path, SDBUFFER* s, bool pan, bool frequency);
bool SDLoadStream(SDBUFFER* s, const std::string& path, bool pan, bool frequency);
// Writes the first half ring of a loaded stream that has not played yet from a worker thread
// (its file is read here), ahead of its first play. A play without it starts the same worker.
// False, changing nothing, for anything else.
bool SDPrimeStream(SDBUFFER* s);
bool SDCreateBuffer(SDBUFFER* s, const SDFormat& format, uint32_t size, bool pan, bool frequency);

bool SDPlay(SDBUFFER* s, bool looping);
bool SDStop(SDBUFFER* s);
bool SDIsPlaying(SDBUFFER* s);
// s null sets the master volume.
bool SDSetVolume(int32_t volume, SDBUFFER* s);
// Needs the frequency control; 0 returns to the buffer's own rate.
bool SDSetFrequency(SDBUFFER* s, uint32_t hz);
// The buffer's playback frequency; the master rate (44100) when s has no buffer.
bool SDGetFrequency(SDBUFFER* s, uint32_t& hz);
void SDFree(SDBUFFER* s);

// 0..1000 to hundredths of a decibel (-10000 is silence).
int32_t SDVolumeToHundredthsDb(int32_t volume);

// The mixer while the layer is ready, else null (for measuring in tests and tools).
os::AudioMixer* SDGetMixer();
// How many sound buffers have live one-shot copies, and how many streams are refilled.
size_t SDCopiedSoundCount();
size_t SDStreamCount();
// The bytes held by the samples kept for loading short sounds again.
size_t SDKeptDecodedBytes();
