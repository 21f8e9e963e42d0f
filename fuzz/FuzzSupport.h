// Set-up shared by the targets that read asset files: a private folder mounted as "/assets/"
// (and one as "/saves/") for the life of the process, and files taken from the seed corpora.
#pragma once

#include "files/KZFileSystem.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fuzzsupport {

inline void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

inline void writeText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A file of the fuzz folder's corpora, e.g. "corpus/png/rgb.png".
inline void copyFromFuzzFolder(const std::string& relative, const std::string& to) {
    std::filesystem::create_directories(std::filesystem::path(to).parent_path());
    std::filesystem::copy_file(std::string(MERCANTO_FUZZ_DIR) + "/" + relative, to,
                               std::filesystem::copy_options::overwrite_existing);
}

// Made on first use, mounted as "/assets/" (with a writable "/saves/" beside it when a target
// saves; the log file then goes there too), and removed when the process ends.
class AssetFolder {
public:
    explicit AssetFolder(const std::string& tag)
        : m_root(
              (std::filesystem::temp_directory_path() / (tag + "-fuzz-" + std::to_string(getpid())))
                  .string() +
              "/") {
        std::filesystem::create_directories(assets());
        std::filesystem::create_directories(m_root + "saves/");
    }
    ~AssetFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    AssetFolder(const AssetFolder&) = delete;
    AssetFolder& operator=(const AssetFolder&) = delete;

    void mount(bool withSaves = false) const {
        if (withSaves) {
            KZFileSystem::instance()->mountLocal("/saves/", m_root + "saves/", true);
        }
        KZFileSystem::instance()->mountLocal("/assets/", assets(), false);
    }
    std::string assets() const { return m_root + "assets/"; }

private:
    std::string m_root;
};

} // namespace fuzzsupport
