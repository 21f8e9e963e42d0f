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
    // Loads a track about to be pushed and decodes its start on a worker thread, so that the
    // push only copies it in; held until the next push that changes the stack, or popAll.
    void prepareTrack(const std::string& name);
    // Lets go of the prepared track (a screen left without pushing it).
    void dropPrepared();
    void popAll();
    // Appends the names, bottom first.
    void getTracks(std::vector<std::string>& out) const;

private:
    KZMusic();
    virtual ~KZMusic();

    std::deque<MusicTrack> m_tracks;
    std::string m_prepared;
};
