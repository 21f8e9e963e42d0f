#include "os/AudioMixer.h"
#include "os/AudioOutput.h"

#include <SDL.h>

namespace os {

namespace {

class SdlAudioOutput : public AudioOutput {
public:
    ~SdlAudioOutput() override { close(); }

    bool open(AudioMixer& mixer) override {
        close();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            return false;
        }
        m_mixer = &mixer;
        if (!openDevice()) {
            m_mixer = nullptr;
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        return true;
    }

    void close() override {
        if (!m_mixer) {
            return;
        }
        closeDevice();
        m_mixer = nullptr;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // A paused SDL device still wakes its thread every buffer to play silence; only a closed
    // one lets it sleep, so resting closes the device and coming back opens it again.
    bool suspend() override {
        if (!m_mixer) {
            return false;
        }
        closeDevice();
        return true;
    }

    bool resume() override {
        return m_mixer && (m_device != 0 || openDevice());
    }

private:
    bool openDevice() {
        SDL_AudioSpec wanted{};
        wanted.freq = AudioMixer::kOutputRate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = AudioMixer::kOutputChannels;
        wanted.samples = 1024;
        wanted.callback = &SdlAudioOutput::fill;
        wanted.userdata = this;
        // No changes allowed: SDL converts to whatever the card takes.
        m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        if (m_device == 0) {
            return false;
        }
        SDL_PauseAudioDevice(m_device, 0);
        return true;
    }

    // Returns once the device's thread has stopped calling fill.
    void closeDevice() {
        if (m_device != 0) {
            SDL_CloseAudioDevice(m_device);
            m_device = 0;
        }
    }

    static void fill(void* userdata, Uint8* stream, int length) {
        auto* self = static_cast<SdlAudioOutput*>(userdata);
        const size_t frames = static_cast<size_t>(length) / (AudioMixer::kOutputChannels * 2);
        self->m_mixer->render(reinterpret_cast<int16_t*>(stream), frames);
    }

    SDL_AudioDeviceID m_device = 0;
    AudioMixer* m_mixer = nullptr;
};

} // namespace

std::unique_ptr<AudioOutput> createSdlAudioOutput() {
    return std::make_unique<SdlAudioOutput>();
}

} // namespace os
