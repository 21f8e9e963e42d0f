// Where the program lives and where its per-user data goes, as the operating system says.
#pragma once

#include <string>

namespace os {

// Full path of the running executable; "" when it cannot be found.
std::string executablePath();

// Makes `folder` the process's current folder; false when that fails.
bool setWorkingFolder(const std::string& folder);

// The process's current folder; "" when it cannot be found.
std::string workingFolder();

// The base folder for per-user data: $XDG_DATA_HOME, else $HOME/.local/share; "" when neither
// variable is set (or both are empty).
std::string userDataBase();

} // namespace os
