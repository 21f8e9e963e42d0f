// One named sound: its description (from a "ksn" file or the audio file alone) and its
// variants, one of which is picked at random for every play; it fades in and out on a 0..1000
// level that multiplies its group's volume.
#pragma once

#include "platform/PLSound.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct KZSoundDesc {
    bool frequencyControl = false;
    bool panControl = false;
    bool looping = false;
    bool streaming = false;
    int32_t level = 1000;
    int32_t groupId = 0;
    bool fading = false;
    bool fadingIn = false;
    float fadeTime = 0.0f;
    float fadeElapsed = 0.0f;
};

class KZSound {
public:
    explicit KZSound(const std::string& path);
    virtual ~KZSound();
    KZSound(const KZSound&) = delete;
    KZSound& operator=(const KZSound&) = delete;

    void play(bool restart);
    void stop();
    bool isPlaying();
    void fadeIn(float seconds);
    void fadeOut(float seconds);
    void updateFade(float seconds);
    void updateVolume();
    void setFrequency(float factor);
    // Streamed variants that have not played yet decode their start on a worker thread.
    void prime();

    const KZSoundDesc& getDesc() const { return m_desc; }
    size_t getVariantCount() const { return m_variants.size(); }
    PLSound* getVariant(size_t index) { return m_variants[index].get(); }
    // Loops or streams: group volume changes and focus refreshes reach it while it plays.
    bool isTracked() const { return m_desc.looping || m_desc.streaming; }

private:
    // Sets up a fade in or out from the current state; false when the sound layer is down.
    bool startFade(bool in, float seconds);
    // Fills the description from the file; told is the line naming its damaged values, if any.
    void readDescription(const std::string& path, std::string& base, std::string& fileType,
                         std::string& told);
    void addVariant(const std::string& path);

    KZSoundDesc m_desc;
    std::vector<std::unique_ptr<PLSound>> m_variants;
};
