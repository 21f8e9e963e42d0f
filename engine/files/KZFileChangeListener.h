// Hears from the file system of changed asset files: a listener names the extensions it
// handles and is told of each change to a file with one of them.
#pragma once

#include <string>
#include <vector>

class KZFileChangeListener {
public:
    virtual ~KZFileChangeListener() = default;

    virtual void onFileChanged(const std::string& path, bool deleted) = 0;
    // The listener's extensions, lower case, most preferred first; the same on every call.
    virtual void getExtensions(std::vector<std::string>& out) = 0;
};
