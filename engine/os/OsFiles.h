// Disk files and folders as the operating system offers them: status, folder creation,
// listing, renaming, removal, and the pieces of an atomic write (temporary file, sync).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace os {

struct FolderEntry {
    std::string name;
    bool isFolder = false;
};

// True when something exists at `path`; `isFolder` (when given) tells whether it is a folder.
bool pathExists(const std::string& path, bool* isFolder = nullptr);

// Creates one folder level; false when it could not be made (also when it exists).
bool makeFolder(const std::string& path, unsigned mode = 0755);

// Creates every missing level of `path`; true when the folder exists afterwards.
bool makeFolders(const std::string& path, unsigned mode = 0755);

// Every entry of a folder except "." and "..", sorted by name; false when it cannot be read.
bool listFolder(const std::string& path, std::vector<FolderEntry>& out);

bool renamePath(const std::string& from, const std::string& to);
bool removeFile(const std::string& path);

// Length of an open stream's file, from its descriptor; -1 on failure.
int64_t fileSize(std::FILE* stream);

// Creates and opens a new file for writing and reading from `pattern`, whose last six
// characters are "XXXXXX" and are replaced to make the name unique. The name made is put in
// `createdPath`. Null on failure.
std::FILE* createTempFile(const std::string& pattern, std::string& createdPath);

// Flushes the stream and asks the disk to keep its data; false when either fails.
bool syncFile(std::FILE* stream);

} // namespace os
