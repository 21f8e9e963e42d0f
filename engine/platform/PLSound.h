// The platform sound of one variant of a named sound: its buffer (static or streamed, as the
// description asks) and the frequency it had when loaded.
#pragma once

#include "platform/SDSound.h"

#include <cstdint>
#include <string>

struct PLSoundFlags {
    bool frequencyControl = false;
    bool panControl = false;
    bool looping = false;
    bool streaming = false;
};

class PLSound {
public:
    PLSound(const PLSoundFlags& flags, const std::string& path);
    virtual ~PLSound();
    PLSound(const PLSound&) = delete;
    PLSound& operator=(const PLSound&) = delete;

    SDBUFFER* getBuffer() { return &m_buffer; }
    const PLSoundFlags& getFlags() const { return m_flags; }
    // 0 when it could not be read (no sound layer).
    uint32_t getFrequency() const { return m_frequency; }

private:
    SDBUFFER m_buffer;
    PLSoundFlags m_flags;
    uint32_t m_frequency = 0;
};
