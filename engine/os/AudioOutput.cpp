/*
 * Picks the mixer's output: createAudioOutput asks one process-wide factory slot first and falls
 * back to SDL while that slot is empty.
 */
#include "os/AudioOutput.h"

namespace os {

namespace {

AudioOutputFactory& installedFactory() {
    static AudioOutputFactory factory;
    return factory;
}

} // namespace

std::unique_ptr<AudioOutput> createAudioOutput() {
    if (installedFactory()) {
        return installedFactory()();
    }
    return createSdlAudioOutput();
}

void setAudioOutputFactory(AudioOutputFactory factory) {
    installedFactory() = std::move(factory);
}

} // namespace os
