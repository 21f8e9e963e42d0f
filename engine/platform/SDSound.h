// The sound layer: Ogg Vorbis files read through the engine's file system and played as
// buffers of the platform mixer. Short sounds are decoded whole into static buffers (one-shot
// plays run as overlapping copies); long ones play through a 2 MB ring refilled by halves from
// SDUpdate, each half decoded a slice an update so that no frame pays for a whole half. Volumes
// come in the engine's 0..1000 and become hundredths of a decibel here.
#pragma once

#include "os/AudioMixer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// An open Ogg Vorbis stream together with the file it reads.
struct SDDecoder;
// The start of a stream being decoded ahead on a worker thread.
struct SDPrime;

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
    bool endReached = false; // the data ran out; the rest of the ring is silence
    bool secondHalfNext = false;
    // The half being refilled: where its next slice goes and how much of it is still to come.
    uint32_t fillAt = 0;
    uint32_t fillLeft = 0;
    uint32_t lastPosition = 0; // the play cursor at the last update
    bool looping = false;
    bool needsStart = false;
    std::string name;
    std::vector<os::VoiceId> copies;
    // Where a stream's data ends in the ring, and whether playback has entered that half.
    uint32_t endOffset = 0;
    bool endHalfEntered = false;
    // A stream's samples from its file's start while they fit half the ring; once the file has
    // ended within that (whole), passes come from here instead of reopening the decoder.
    std::vector<uint8_t> pcm;
    bool pcmCapturing = true;
    bool pcmWhole = false;
    uint32_t pcmAt = 0;
    // The start decoded ahead: handed over on the first play, then read before the decoder.
    std::unique_ptr<SDPrime> prime;
    std::vector<uint8_t> primed;
    uint32_t primedAt = 0;
};

static constexpr uint32_t SD_STREAM_SIZE = 2097152;
// The bytes of a ring half decoded an update at least: about a tenth of a second of 44100 Hz
// stereo, so a half is written in about a second of frames, long before playback needs it.
static constexpr uint32_t SD_STREAM_SLICE = 16384;
// What a play writes before playback starts when its start was not decoded ahead.
static constexpr uint32_t SD_STREAM_START = 4 * SD_STREAM_SLICE;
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
// Decodes the first half ring of a loaded stream that has not played yet on a worker thread
// (its file is read here), so that its first play only copies it in, waiting for the worker
// if it has not finished. False, changing nothing, for anything else.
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
