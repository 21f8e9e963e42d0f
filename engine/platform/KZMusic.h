// Which music plays: screens push tracks by sound name; the new track fades in while the one
// below fades out, and the stack stays until it is emptied all at once.
#pragma once

#include "core/KZSingleton.h"

#include <deque>
#include <string>
#include <vector>

class KZSound;

class KZMusic : public KZSingleton<KZMusic> {
    friend class KZSingleton<KZMusic>;

public:
    struct MusicTrack {
        std::string name;
        KZSound* sound = nullptr;
    };

    void pushTrack(const std::string& name, float fadeTime, bool onlyIfNew);
    void popAll();
    // Appends the names, bottom first.
    void getTracks(std::vector<std::string>& out) const;

private:
    KZMusic();
    virtual ~KZMusic();

    std::deque<MusicTrack> m_tracks;
};
