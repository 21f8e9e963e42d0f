// The sounds of the asset tree by name ("ksn" descriptions, or audio files on their own) and
// the volumes of the three sound groups: 0 effects, 1 music, 2 voice. Updated once per fixed
// step: stream refills, finished copies, fades.
#pragma once

#include "core/KZSingleton.h"
#include "entity/KZResourceManager.h"
#include "platform/KZSound.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

class KZSoundMgr : public KZSingleton<KZSoundMgr>, public KZResourceManager<KZSound*> {
    friend class KZSingleton<KZSoundMgr>;

public:
    static constexpr int32_t groupCount = 3;

    // A group without a volume counts as 1000.
    int32_t getVolume(int32_t group) const;
    // Clamped to 0..1000; 0 while the global setting "mute" is on.
    void setVolume(int32_t group, int32_t volume);
    void refreshPlayingVolumes();
    void update(float seconds);
    // Plays a sound without holding it: it is released once it has stopped.
    void play(const std::string& name, bool restart);

    // The window's focus edges: losing focus silences effects and music, gaining it restores
    // them from the settings; the voice group is left alone.
    void onFocusChanged(bool hasFocus);
    // While the window cannot be seen and nothing can be heard, the sound card rests.
    void setWindowSeen(bool seen) { m_windowSeen = seen; }

    void getExtensions(std::vector<std::string>& out) override;
    void release(const std::string& name) override;
    void releaseAll() override;

    const std::list<KZSound*>& getTrackedSounds() const { return m_trackedSounds; }

protected:
    KZSound* loadResource(const std::string& name) override;
    void freeResource(KZSound* sound) override;
    void reloadResource(KZSound* sound, const std::string& path) override;

private:
    KZSoundMgr();
    ~KZSoundMgr() override;

    void restoreGroupVolume(int32_t group, const char* setting);
    void releaseFinishedPlays();

    std::map<int32_t, int32_t> m_groupVolumes;
    std::list<KZSound*> m_trackedSounds;
    // Every loaded sound, so that every fade advances.
    std::list<KZSound*> m_sounds;
    // Names played through play() and not yet released.
    std::vector<std::string> m_playing;
    bool m_windowSeen = true;
};
