/*
 * Gives the test process one temporary root, made at the first rootDir call, and offers numbered
 * folders below it along with plain file helpers.
 */
#include "TestEnv.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace testenv {

const std::string& rootDir() {
    static const std::string root = [] {
        std::string pattern = (fs::temp_directory_path() / "mercanto-test-XXXXXX").string();
        // mkdtemp replaces the X's in place, so the string itself becomes the real path.
        if (!mkdtemp(pattern.data())) {
            std::abort();
        }
        return pattern;
    }();
    return root;
}

std::string makeTempDir(const std::string& hint) {
    // Shared by all hints: "a" and then "b" give a-1 and b-2.
    static int counter = 0;
    fs::path dir = fs::path(rootDir()) / (hint + "-" + std::to_string(++counter));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

bool writeFile(const std::string& path, const std::string& contents) {
    std::error_code ec;
    fs::path p(path);
    if (p.has_parent_path()) {
        // A failure here is not reported by itself; the stream then fails to open and the result
        // is false.
        fs::create_directories(p.parent_path(), ec);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    return static_cast<bool>(out);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool fileExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

} // namespace testenv
