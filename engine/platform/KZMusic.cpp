/*
 * Keeps a stack of tracks and pairs each acquire from the sound manager with a release by name. A
 * push silences the sound below and starts its own; single tracks are not popped, so sounds stay
 * held until popAll() releases them from the top down. A prepared track is held separately, by
 * name, beside the stack.
 */
#include "platform/KZMusic.h"

#include "core/KZLog.h"
#include "platform/KZSound.h"
#include "platform/KZSoundMgr.h"

KZMusic::KZMusic() {
    // Made first, so the sound manager outlives the music at exit.
    KZSoundMgr::instance();
    KZLOG_DEBUG("KZMusic::KZMusic");
}

KZMusic::~KZMusic() {
    KZLOG_DEBUG("KZMusic::~KZMusic");
    popAll();
}

void KZMusic::pushTrack(const std::string& name, float fadeTime, bool onlyIfNew) {
    // Only the top is compared: with A below B, pushing A again still adds a third entry.
    // Returning here also keeps the prepared track held.
    if (!m_tracks.empty() && m_tracks.back().name == name && onlyIfNew) {
        return;
    }
    KZLOG_DEBUG("pushing track %s", name.c_str());
    KZSound* sound = KZSoundMgr::instance()->acquire(name, false);
    if (!m_tracks.empty() && m_tracks.back().sound) {
        if (fadeTime > 0.0f) {
            m_tracks.back().sound->fadeOut(fadeTime);
        } else {
            m_tracks.back().sound->stop();
        }
    }
    if (sound) {
        if (fadeTime > 0.0f) {
            sound->fadeIn(fadeTime);
        } else {
            sound->play(true);
        }
    }
    // Pushed even when the sound is null, so the name still shows in getTracks() and in the test
    // for a repeated push.
    m_tracks.push_back({name, sound});
    // Let go only now: a prepared track that was just pushed stays loaded.
    dropPrepared();
    KZLOG_DEBUG("now tracks left %d", static_cast<int>(m_tracks.size()));
}

void KZMusic::prepareTrack(const std::string& name) {
    dropPrepared();
    KZSoundMgr* sounds = KZSoundMgr::instance();
    if (!sounds->hasResource(name)) {
        return; // the push says so
    }
    if (KZSound* sound = sounds->acquire(name, false)) {
        sound->prime();
    }
    m_prepared = name;
}

void KZMusic::dropPrepared() {
    if (!m_prepared.empty()) {
        const std::string name = std::move(m_prepared);
        // A moved-from string has no promised content; clearing it makes a second drop do nothing.
        m_prepared.clear();
        KZSoundMgr::instance()->release(name);
    }
}

void KZMusic::popAll() {
    KZLOG_DEBUG("KZMusic::popAll");
    dropPrepared();
    while (!m_tracks.empty()) {
        // Copied because pop_back destroys the entry that owns the name.
        const std::string name = m_tracks.back().name;
        m_tracks.pop_back();
        KZSoundMgr::instance()->release(name);
    }
}

void KZMusic::getTracks(std::vector<std::string>& out) const {
    for (const MusicTrack& track : m_tracks) {
        out.push_back(track.name);
    }
}
