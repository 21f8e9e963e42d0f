// Reads arbitrary text as a sound description ("ksn") beside two Ogg variants and plays the
// sound on the mixer of a test output: looping, streaming, volume, group and file type from
// the file must neither crash the mixer nor leave a voice that the next input hears.
#include "FuzzSupport.h"

#include "os/AudioOutput.h"
#include "os/test/TestAudioOutput.h"
#include "platform/KZSound.h"
#include "platform/KZSoundMgr.h"
#include "platform/PLSoundSystem.h"

#include <cstdint>
#include <memory>
#include <string>

using namespace fuzzsupport;

namespace {

struct Layer {
    std::string description;
    os::TestAudioOutput* output = nullptr;
};

Layer setUp() {
    static AssetFolder folder("ksn");
    const std::string assets = folder.assets();
    // No "voice.ogg": the description's sound is its numbered variants.
    copyFromFuzzFolder("corpus/ogg/stereo44100", assets + "sfx/voice1.ogg");
    copyFromFuzzFolder("corpus/ogg/mono8000", assets + "sfx/voice2.ogg");
    writeText(assets + "sfx/voice.ksn", "");
    folder.mount();
    os::TestAudioOutput* output = nullptr;
    os::setAudioOutputFactory([&output] {
        auto made = std::make_unique<os::TestAudioOutput>();
        output = made.get();
        return made;
    });
    PLSoundSystem::instance();
    os::setAudioOutputFactory(nullptr);
    KZSoundMgr::instance();
    return Layer{assets + "sfx/voice.ksn", output};
}

// A few fixed steps of the mix and of the manager's fades.
void run(os::TestAudioOutput* output, int steps) {
    for (int i = 0; i < steps; ++i) {
        if (output) {
            output->render(735);
        }
        KZSoundMgr::instance()->update(1.0f / 60.0f);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Layer layer = setUp();
    writeText(layer.description, std::string(reinterpret_cast<const char*>(data), size));
    KZSoundMgr* manager = KZSoundMgr::instance();
    // Loaded anew from the file for each input: the last release frees it.
    if (KZSound* sound = manager->acquire("voice", false)) {
        const KZSoundDesc& desc = sound->getDesc();
        check(desc.level >= 0 && desc.level <= 1000);
        sound->play(true);
        run(layer.output, 3);
        sound->setFrequency(1.5f);
        sound->fadeOut(0.02f);
        run(layer.output, 3);
        sound->fadeIn(0.02f);
        manager->setVolume(desc.groupId, 400);
        run(layer.output, 3);
        manager->setVolume(desc.groupId, 1000);
        manager->play("voice", false);
        run(layer.output, 2);
        sound->stop();
        manager->release("voice");
    }
    // Stopped plays are released on the next update; nothing is left for the next input.
    run(layer.output, 1);
    return 0;
}
