// Packs a folder into a KZPK archive: kzpack <folder> <archive>
#include "files/KZPackWriter.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <folder> <archive>\n", argv[0]);
        return 2;
    }
    // The engine's platform layer moves to the executable's folder: fix the paths first.
    // Both in the same canonical form, so an archive inside the folder is recognised.
    std::error_code error;
    std::string folder = std::filesystem::weakly_canonical(argv[1], error).string();
    const std::string archive =
        error ? std::string() : std::filesystem::weakly_canonical(argv[2], error).string();
    if (error) {
        std::fprintf(stderr, "kzpack: bad path\n");
        return 1;
    }
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    KZPackWriter writer;
    // The previous archive must not go into the new one.
    writer.skipDiskFile(archive);
    if (!writer.addTree(folder)) {
        std::fprintf(stderr, "kzpack: %s\n", writer.lastError().c_str());
        return 1;
    }
    if (!writer.writeTo(archive)) {
        std::fprintf(stderr, "kzpack: could not write %s\n", archive.c_str());
        return 1;
    }
    return 0;
}
