/*
 * Mixing happens inside render(), on the caller's thread, and the mixer pointer set by open()
 * doubles as the open flag. The mixer is borrowed, so it must stay alive until close() or the last
 * render().
 */
#include "os/test/TestAudioOutput.h"

#include "os/AudioMixer.h"

namespace os {

bool TestAudioOutput::open(AudioMixer& mixer) {
    if (m_failOpen) {
        return false;
    }
    m_mixer = &mixer;
    return true;
}

void TestAudioOutput::close() {
    m_mixer = nullptr;
    m_suspended = false;
}

bool TestAudioOutput::suspend() {
    m_suspended = m_mixer != nullptr;
    return m_suspended;
}

bool TestAudioOutput::resume() {
    m_suspended = false;
    return m_mixer != nullptr;
}

std::vector<int16_t> TestAudioOutput::render(size_t frames) {
    std::vector<int16_t> out;
    if (m_mixer && !m_suspended) {
        out.resize(frames * AudioMixer::kOutputChannels);
        m_mixer->render(out.data(), frames);
    }
    return out;
}

} // namespace os
