/*
 * Loads a sound's description and audio files, then plays, stops, fades and retunes them through
 * the SD functions. Construction reads the description before it adds variants, because each
 * variant takes its flags from it. Fades only move the level in m_desc; updateVolume combines that
 * level with the group's volume and passes the result to the variants. The playback methods return
 * early while the sound layer is not ready.
 */
#include "platform/KZSound.h"

#include "core/KZLog.h"
#include "core/KZMath.h"
#include "core/KZStringUtil.h"
#include "files/KZFileSystem.h"
#include "files/KZPropertySet.h"
#include "platform/KZSoundMgr.h"
#include "platform/PLSoundSystem.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Makes sure the layer exists; false while it has no sound.
bool layerReady() {
    return PLSoundSystem::instance()->isReady();
}

int32_t clampVolume(int32_t volume) {
    return std::clamp(volume, 0, 1000);
}

// The first supported extension is the default, so the list must not be empty: front() on an empty
// vector is undefined.
std::string defaultFileType() {
    std::vector<std::string> extensions;
    PLSoundSystem::getSupportedExtensions(extensions);
    return extensions.front();
}

} // namespace

KZSound::KZSound(const std::string& path) {
    std::string base;
    std::string fileType;
    std::string damage;
    readDescription(path, base, fileType, damage);
    // A "ksn" path names a description, so the audio file is built from its base: "door.ksn" with
    // fileType "wav" gives "door.wav". Any other path is itself the audio file.
    const std::string audioFile = hasFileExtension(path, "ksn") ? base + "." + fileType : path;
    KZFileSystem* files = KZFileSystem::instance();
    if (files->exists(audioFile)) {
        addVariant(audioFile);
    } else {
        // Numbering starts at 1 and ends at the first gap: with door1, door2 and door4 present,
        // only the first two become variants. Numbered files are tried only when the plain file
        // does not exist.
        for (int number = 1;; ++number) {
            const std::string variant = base + std::to_string(number) + "." + fileType;
            if (!files->exists(variant)) {
                break;
            }
            addVariant(variant);
        }
    }
    // Silence without a word would look like a muted game. A name without any file was told
    // by the manager already.
    const bool silent = m_variants.empty() && !path.empty();
    // The damage report is asked for last, so it is requested only when there is something to
    // tell.
    if ((silent || !damage.empty()) && files->firstDamageReport(path)) {
        if (!damage.empty()) {
            KZLOG_ERROR("%s", damage.c_str());
        }
        if (silent) {
            KZLOG_ERROR("Sound %s: no sound file %s (nor %s)", path.c_str(), audioFile.c_str(),
                        (base + "1." + fileType).c_str());
        }
    }
}

// Stops the variants while their PLSound objects still exist; clearing the list then destroys
// them.
KZSound::~KZSound() {
    if (layerReady()) {
        stop();
    }
    m_variants.clear();
}

// Must run before addVariant, which copies the flags set here. For a path that is not "ksn" the
// property set stays empty, so each value takes its default and told is left untouched.
void KZSound::readDescription(const std::string& path, std::string& base, std::string& fileType,
                              std::string& told) {
    KZPropertySet description;
    fileType = defaultFileType();
    base = removeFileExtension(path);
    if (hasFileExtension(path, "ksn")) {
        description.load(path);
        fileType = description.getStringOr("fileType", fileType);
    }
    // A value that is no number or lies outside what it can mean is damage; every damaged
    // value of the file goes into one line, told once per file (a sound is loaded again by
    // every screen that plays it). A number outside its range is clamped when the range is a
    // scale (a volume below it is silence, not full level); otherwise the value takes its
    // default.
    std::vector<std::string> damage;
    // With the calls below, volume=1200 is a scale value and becomes 1000, while groupId=7 is not
    // and falls back to 0. A missing key takes the fallback without counting as damage.
    auto intIn = [&](const char* key, int32_t low, int32_t high, int32_t fallback, bool scale) {
        if (!description.has(key)) {
            return fallback;
        }
        const std::string text = description.getString(key);
        int value = 0;
        const bool number = readPropertyInt(text, value);
        if (number && value >= low && value <= high) {
            return static_cast<int32_t>(value);
        }
        const int32_t used = number && scale ? std::clamp<int32_t>(value, low, high) : fallback;
        damage.push_back(number ? formatString("%s=%s is outside %d..%d; using %d", key,
                                               text.c_str(), low, high, used)
                                : formatString("%s=%s is not a number; using %d", key,
                                               text.c_str(), used));
        return used;
    };
    // A switch is 0 or 1; anything else is off, told the same way.
    auto switchOf = [&](const char* key) {
        if (!description.has(key)) {
            return false;
        }
        const std::string text = description.getString(key);
        int value = 0;
        if (readPropertyInt(text, value) && (value == 0 || value == 1)) {
            return value == 1;
        }
        damage.push_back(formatString("%s=%s is neither 0 nor 1; using 0", key, text.c_str()));
        return false;
    };
    m_desc = KZSoundDesc();
    m_desc.frequencyControl = switchOf("frequencyControl");
    m_desc.panControl = switchOf("panControl");
    m_desc.looping = switchOf("looping");
    m_desc.streaming = switchOf("streaming");
    m_desc.level = clampVolume(intIn("volume", 0, 1000, 1000, true));
    m_desc.groupId = intIn("groupId", 0, KZSoundMgr::groupCount - 1, 0, false);
    if (!damage.empty()) {
        told = "Sound " + path + ":";
        for (size_t i = 0; i < damage.size(); ++i) {
            told += (i ? ", " : " ") + damage[i];
        }
    }
}

void KZSound::addVariant(const std::string& path) {
    PLSoundFlags flags;
    flags.frequencyControl = m_desc.frequencyControl;
    flags.panControl = m_desc.panControl;
    flags.looping = m_desc.looping;
    flags.streaming = m_desc.streaming;
    m_variants.push_back(std::make_unique<PLSound>(flags, path));
}

// Scales the group's volume by the level in thousandths and drops the fraction: group 750 at level
// 500 gives 375. All variants get it, so whichever one is picked next already has the right
// volume.
void KZSound::updateVolume() {
    if (!layerReady()) {
        return;
    }
    const float group = static_cast<float>(KZSoundMgr::instance()->getVolume(m_desc.groupId));
    const auto volume = static_cast<int32_t>(group * static_cast<float>(m_desc.level) / 1000.0f);
    for (auto& variant : m_variants) {
        SDSetVolume(volume, variant->getBuffer());
    }
}

// Without restart, a sound that is already playing is left alone. The volume is set before the
// start, so the variant does not begin at a stale level.
void KZSound::play(bool restart) {
    if (!layerReady() || (!restart && isPlaying())) {
        return;
    }
    updateVolume();
    // An empty list would make the remainder below divide by zero.
    if (m_variants.empty()) {
        return;
    }
    // Narrowing to 32 bits and then widening to 64 lets llabs handle the most negative 32-bit
    // value, whose magnitude does not fit in 32 bits. For example, -7 with three variants picks
    // index 1.
    const int64_t next = static_cast<int32_t>(gRandomGenerator.next());
    const size_t index = static_cast<size_t>(std::llabs(next) % int64_t(m_variants.size()));
    SDPlay(m_variants[index]->getBuffer(), m_desc.looping);
}

// Stops all variants, since repeated plays may have started more than one.
void KZSound::stop() {
    if (!layerReady()) {
        return;
    }
    for (auto& variant : m_variants) {
        SDStop(variant->getBuffer());
    }
}

bool KZSound::isPlaying() {
    if (!layerReady()) {
        return false;
    }
    return std::any_of(m_variants.begin(), m_variants.end(),
                       [](auto& variant) { return SDIsPlaying(variant->getBuffer()); });
}

// startFade drops the level to 0 before play starts the sound, so it begins silent. With a time of
// 0 or less the fade is already complete and the sound starts at level 1000.
void KZSound::fadeIn(float seconds) {
    if (startFade(true, seconds)) {
        play(true);
    }
}

// Only starts the fade; updateFade stops the sound once the level has fallen far enough.
void KZSound::fadeOut(float seconds) {
    startFade(false, seconds);
}

// The level starts at one end of the scale, 0 for a fade in and 1000 for a fade out, whatever it
// was before.
bool KZSound::startFade(bool in, float seconds) {
    if (!layerReady()) {
        return false;
    }
    m_desc.fading = true;
    m_desc.fadingIn = in;
    m_desc.fadeTime = seconds;
    m_desc.fadeElapsed = 0.0f;
    m_desc.level = in ? 0 : 1000;
    updateVolume();
    // Finishes an instant fade here instead of leaving it for the next update.
    if (seconds <= 0.0f) {
        updateFade(0.0f);
    }
    return true;
}

// A fade time of 0 or less has nothing to divide by: the fade completes at once.
void KZSound::updateFade(float seconds) {
    if (!layerReady() || !m_desc.fading) {
        return;
    }
    m_desc.fadeElapsed += seconds;
    // Progress runs in thousandths: 0.5 seconds into a 2 second fade gives 250, so level 250
    // fading in or 750 fading out.
    const float progress =
        m_desc.fadeTime > 0.0f ? m_desc.fadeElapsed * 1000.0f / m_desc.fadeTime : 1001.0f;
    int32_t b = 1000;
    // Ending at 1001 rather than 1000 lets truncation reach exactly 1000 first, and b can never go
    // above 1000.
    if (progress >= 1001.0f) {
        m_desc.fading = false;
    } else {
        b = std::max(0, static_cast<int32_t>(progress));
    }
    m_desc.level = m_desc.fadingIn ? b : 1000 - b;
    updateVolume();
    // The fade that stops the sound is over, so the stop happens once.
    if (!m_desc.fadingIn && m_desc.level < 5) {
        // A fade out counts as silent below level 5, that is from b = 996 on, and ends there.
        m_desc.fading = false;
        stop();
    }
}

void KZSound::setFrequency(float factor) {
    if (!layerReady()) {
        return;
    }
    for (auto& variant : m_variants) {
        // Calculated in double because float cannot hold every 32-bit frequency exactly. The range
        // test keeps the cast to uint32_t defined and also rejects NaN, which fails both
        // comparisons.
        const double hz = double(factor) * variant->getFrequency();
        if (variant->getBuffer()->buffer != os::kNoVoice && hz >= 0.0 && hz <= 4294967295.0) {
            SDSetFrequency(variant->getBuffer(), static_cast<uint32_t>(hz));
        }
    }
}

// Sounds that do not stream have nothing to prime and are skipped.
void KZSound::prime() {
    if (!layerReady() || !m_desc.streaming) {
        return;
    }
    for (auto& variant : m_variants) {
        SDPrimeStream(variant->getBuffer());
    }
}
