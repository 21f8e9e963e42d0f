// The front of the sound layer: made on first use, it starts the layer (the mixer and its
// audio output) and closes it at exit. Without an audio device it stays, and all sound is
// silent.
#pragma once

#include "core/KZSingleton.h"

#include <string>
#include <vector>

class PLSoundSystem : public KZSingleton<PLSoundSystem> {
    friend class KZSingleton<PLSoundSystem>;

public:
    // The audio file extensions the layer decodes.
    static void getSupportedExtensions(std::vector<std::string>& out);

    bool isReady() const;

private:
    PLSoundSystem();
    ~PLSoundSystem();
};
