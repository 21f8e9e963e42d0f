// Disk files and folders as the operating system offers them: status, folder creation,
// listing, renaming, removal, and the pieces of an atomic write (temporary file, sync).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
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

// The device and inode a path leads to (through links): two paths to one folder give the same.
bool pathIdentity(const std::string& path, uint64_t& device, uint64_t& inode);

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

// Asks the disk to keep a folder's entries (a rename into it); false when that fails.
bool syncFolder(const std::string& folder);

// Why a write failed, from the system's error number: the player is told which it was.
enum class WriteFailure { None, DiskFull, NoPermission, Other };
WriteFailure writeFailureOf(int errorNumber);

// The disk steps of replacing a file: a temporary file beside it, its sync, the rename over the
// target and the sync of the folder. A step that fails returns false (or null) with errno set.
class FileWriter {
public:
    virtual ~FileWriter() = default;
    virtual std::FILE* createTempFile(const std::string& pattern, std::string& createdPath) = 0;
    virtual bool syncFile(std::FILE* stream) = 0;
    virtual bool renamePath(const std::string& from, const std::string& to) = 0;
    virtual bool syncFolder(const std::string& folder) = 0;
};

// The writer on the real disk.
std::unique_ptr<FileWriter> createDiskFileWriter();

} // namespace os
