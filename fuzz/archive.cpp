// Feeds arbitrary bytes to the KZPK archive reader as an archive file and reads every entry
// it accepts: reads, seeks and line reads must stay inside the file.
#include "files/KZFSArchive.h"
#include "files/KZFileSystem.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {
// Each input overwrites one file in a private folder, and a new archive object over it lists the
// entries, which are then opened and read in turn. The first call makes the folder and mounts it
// as "/fuzz/", so it has to come before the archive is built on that path. Later inputs reuse
// both.
const std::string& workFolder() {
    static const std::string folder = [] {
        // Static because the exit handler captures nothing. It is built before the handler is
        // registered, so it is destroyed only after the handler has run.
        static const auto path = std::filesystem::temp_directory_path() /
                                 ("kzpk-fuzz-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(path);
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(path, error);
        });
        KZFileSystem::instance()->mountLocal("/fuzz/", path.string() + "/", true);
        return path.string() + "/";
    }();
    return folder;
}

void exercise(KZFSArchive& archive, const std::string& path) {
    KZFilePtr file = archive.open(path, false);
    if (!file) {
        return;
    }
    char buffer[64];
    archive.read(file.get(), buffer, sizeof buffer);
    archive.seek(file.get(), archive.size(file.get()) / 2);
    archive.readLine(file.get(), 32);
    archive.tell(file.get());
    archive.eof(file.get());
    // Ten past the end, so the next read starts where the entry has no bytes.
    archive.seek(file.get(), archive.size(file.get()) + 10);
    archive.read(file.get(), buffer, sizeof buffer);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = workFolder() + "input.kpk";
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        // An empty input still truncates the file, so the previous input's bytes are not read
        // again.
        if (size > 0) {
            std::fwrite(data, 1, size, out);
        }
        std::fclose(out);
    }
    KZFSArchive archive("/pack/", "/fuzz/input.kpk");
    std::vector<std::string> files;
    archive.listRecursive(files, "/pack/", "*");
    for (const std::string& file : files) {
        exercise(archive, file);
    }
    return 0;
}
