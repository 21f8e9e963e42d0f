/*
 * Asks Linux for the program's path and working folder and the environment for the data folder,
 * returning an empty string on failure.
 */
#include "os/OsPaths.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace os {

std::string executablePath() {
    std::vector<char> buffer(PATH_MAX + 1);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return {};
        }
        // readlink cuts a long path silently and adds no terminator, so a completely filled buffer
        // may be cut: double it and retry.
        if (static_cast<size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<size_t>(length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool setWorkingFolder(const std::string& folder) {
    return chdir(folder.c_str()) == 0;
}

std::string workingFolder() {
    char* path = getcwd(nullptr, 0);
    if (!path) {
        return {};
    }
    std::string result(path);
    // Given a null buffer, getcwd allocates the path with malloc, so it is freed here.
    std::free(path);
    return result;
}

std::string userDataBase() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data) {
        return data;
    }
    const char* home = std::getenv("HOME");
    if (home && *home) {
        return std::string(home) + "/.local/share";
    }
    return {};
}

} // namespace os
