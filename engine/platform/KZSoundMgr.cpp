/*
 * Loads and frees sounds by name, holds the group volumes and advances fades. A loaded sound sits
 * in m_sounds, and also in m_trackedSounds if it loops or streams, until freeResource removes it
 * from both. A sound started by play keeps one reference per entry in m_playing, which update
 * gives back once the sound has stopped.
 */
#include "platform/KZSoundMgr.h"

#include "core/KZLog.h"
#include "files/KZPropertySet.h"
#include "files/PLProfileSystem.h"
#include "platform/PLSoundSystem.h"
#include "platform/SDSound.h"

#include <algorithm>

namespace {

int32_t globalSetting(const char* key, int32_t fallback) {
    const KZPropertySet* settings = PLProfileSystem::instance()->getGlobalSet();
    return settings->has(key) ? settings->getInt(key) : fallback;
}

bool muted() {
    const KZPropertySet* settings = PLProfileSystem::instance()->getGlobalSet();
    return settings->has("mute") && settings->getBool("mute");
}

} // namespace

KZSoundMgr::KZSoundMgr() {
    KZLOG_DEBUG("KZSoundMgr::KZSoundMgr");
    PLSoundSystem::instance();
    restoreGroupVolume(0, "soundVolume");
    restoreGroupVolume(1, "musicVolume");
    restoreGroupVolume(2, "voiceVolume");
    scanAssets();
}

KZSoundMgr::~KZSoundMgr() {
    KZLOG_DEBUG("KZSoundMgr::~KZSoundMgr");
    // The references of sounds played by name are the manager's own: a click still sounding
    // when the program ends is no leak to report.
    for (const std::string& name : m_playing) {
        release(name);
    }
    m_playing.clear();
    destroyResources();
    m_trackedSounds.clear();
    m_sounds.clear();
    m_playing.clear();
}

// A missing setting counts as 750, and setVolume still applies mute on top.
void KZSoundMgr::restoreGroupVolume(int32_t group, const char* setting) {
    setVolume(group, globalSetting(setting, 750));
}

int32_t KZSoundMgr::getVolume(int32_t group) const {
    auto found = m_groupVolumes.find(group);
    return found == m_groupVolumes.end() ? 1000 : found->second;
}

void KZSoundMgr::setVolume(int32_t group, int32_t volume) {
    // While muted, the stored volume is 0 and the requested one is not kept, so the group must be
    // set again after mute is switched off.
    m_groupVolumes[group] = muted() ? 0 : std::clamp(volume, 0, 1000);
    // Only tracked sounds that are playing need the change now; the others pick it up in
    // KZSound::play.
    for (KZSound* sound : m_trackedSounds) {
        if (sound->getDesc().groupId == group && sound->isPlaying()) {
            sound->updateVolume();
        }
    }
}

void KZSoundMgr::refreshPlayingVolumes() {
    for (KZSound* sound : m_trackedSounds) {
        if (sound->isPlaying()) {
            sound->updateVolume();
        }
    }
}

// Volumes come back from the settings, not from what the groups held before focus was lost.
void KZSoundMgr::onFocusChanged(bool hasFocus) {
    if (hasFocus) {
        restoreGroupVolume(0, "soundVolume");
        restoreGroupVolume(1, "musicVolume");
    } else {
        setVolume(0, 0);
        setVolume(1, 0);
    }
}

void KZSoundMgr::update(float seconds) {
    SDRestWhileUnheard(!m_windowSeen, seconds);
    SDUpdate();
    for (KZSound* sound : m_sounds) {
        if (sound->getDesc().fading) {
            sound->updateFade(seconds);
        }
    }
    // Runs after the fades, so a sound stopped by its fade out is released in the same step. It
    // also stays outside the loop because freeing a sound erases it from m_sounds.
    releaseFinishedPlays();
}

void KZSoundMgr::play(const std::string& name, bool restart) {
    // Each call takes its own reference, so a name played twice can appear twice in m_playing and
    // is released once per entry.
    KZSound* sound = acquire(name, false);
    if (sound) {
        sound->play(restart);
    }
    // Releasing at once would free, and so stop, a sound that nothing else holds.
    if (sound && sound->isPlaying()) {
        m_playing.push_back(name);
    } else {
        release(name);
    }
}

void KZSoundMgr::releaseFinishedPlays() {
    std::vector<std::string> finished;
    auto still = std::remove_if(m_playing.begin(), m_playing.end(), [&](const std::string& name) {
        const Entry* entry = getEntry(name);
        if (entry && entry->resource && entry->resource->isPlaying()) {
            return false;
        }
        // The name is copied before remove_if can overwrite its slot. A name with no entry or
        // resource counts as finished too.
        finished.push_back(name);
        return true;
    });
    m_playing.erase(still, m_playing.end());
    for (const std::string& name : finished) {
        release(name);
    }
}

void KZSoundMgr::getExtensions(std::vector<std::string>& out) {
    out.push_back("ksn");
    PLSoundSystem::getSupportedExtensions(out);
}

void KZSoundMgr::release(const std::string& name) {
    releaseResource(name);
}

KZSound* KZSoundMgr::loadResource(const std::string& name) {
    auto* sound = new KZSound(getResourcePath(name));
    if (PLSoundSystem::instance()->isReady() && sound->isTracked()) {
        m_trackedSounds.push_back(sound);
    }
    m_sounds.push_back(sound);
    sound->updateVolume();
    return sound;
}

// Both lists hold plain pointers, so the sound must leave them before deletion, or update and
// setVolume would reach freed memory.
void KZSoundMgr::freeResource(KZSound* sound) {
    if (!sound) {
        return;
    }
    m_trackedSounds.remove(sound);
    m_sounds.remove(sound);
    delete sound;
}

void KZSoundMgr::reloadResource(KZSound*, const std::string&) {}

void KZSoundMgr::releaseAll() {
    // Forgetting the names first keeps releaseFinishedPlays from releasing them again later.
    m_playing.clear();
    KZResourceManager<KZSound*>::releaseAll();
}
