// Feeds arbitrary bytes to the sound layer as an Ogg Vorbis file: loaded whole as a static
// sound and opened as a stream that plays through a few refills of its ring.
#include "files/KZFileSystem.h"
#include "os/AudioOutput.h"
#include "os/test/TestAudioOutput.h"
#include "platform/PLSound.h"
#include "platform/PLSoundSystem.h"
#include "platform/SDSound.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

os::TestAudioOutput* gOutput = nullptr;

const std::string& workFolder() {
    static const std::string folder = [] {
        static const auto path = std::filesystem::temp_directory_path() /
                                 ("ogg-fuzz-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(path);
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(path, error);
        });
        KZFileSystem::instance()->mountLocal("/fuzz/", path.string() + "/", true);
        os::setAudioOutputFactory([] {
            auto output = std::make_unique<os::TestAudioOutput>();
            gOutput = output.get();
            return output;
        });
        PLSoundSystem::instance();
        return path.string() + "/";
    }();
    return folder;
}

void playStream() {
    PLSoundFlags flags;
    flags.streaming = true;
    PLSound stream(flags, "/fuzz/input.ogg");
    if (!SDPlay(stream.getBuffer(), false)) {
        return;
    }
    // Enough for a short input to reach its end and stop.
    for (int step = 0; step < 8 && SDIsPlaying(stream.getBuffer()); ++step) {
        gOutput->render(4096);
        SDUpdate();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = workFolder() + "input.ogg";
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        if (size > 0) {
            std::fwrite(data, 1, size, out);
        }
        std::fclose(out);
    }
    {
        PLSound sound(PLSoundFlags(), "/fuzz/input.ogg");
        if (SDPlay(sound.getBuffer(), false)) {
            gOutput->render(2048);
            SDUpdate();
        }
    }
    playStream();
    return 0;
}
