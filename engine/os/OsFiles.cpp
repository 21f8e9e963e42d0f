/*
 * Wraps POSIX file calls so that a failure comes back as a plain return value, with errno left to
 * tell why. An atomic replacement runs createTempFile, the caller's writes, syncFile, renamePath
 * and syncFolder in that order, so the target's name leads to the old data or the complete new
 * data. DiskFileWriter offers these steps through the FileWriter interface by forwarding to the
 * free functions, and writeFailureOf sorts the errno of a failed step.
 */
#include "os/OsFiles.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

// stat follows links, so a link whose target is gone counts as missing. isFolder is left unset on
// failure.
bool pathExists(const std::string& path, bool* isFolder) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return false;
    }
    if (isFolder) {
        *isFolder = S_ISDIR(info.st_mode);
    }
    return true;
}

bool pathIdentity(const std::string& path, uint64_t& device, uint64_t& inode) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return false;
    }
    device = static_cast<uint64_t>(info.st_dev);
    inode = static_cast<uint64_t>(info.st_ino);
    return true;
}

bool makeFolder(const std::string& path, unsigned mode) {
    return mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

bool makeFolders(const std::string& path, unsigned mode) {
    bool isFolder = false;
    if (pathExists(path, &isFolder)) {
        return isFolder;
    }
    // Starting at 1 skips the leading slash of an absolute path: "/a/b" gives the levels "/a" (end
    // 2) and "/a/b" (end 4), then start is 5 and the loop ends.
    size_t start = 1;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string level = path.substr(0, end);
        if (!level.empty() && !pathExists(level)) {
            // EEXIST is accepted because another process may make the level between the check and
            // mkdir; the last line still refuses a path that ends in a file.
            if (mkdir(level.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) {
                return false;
            }
        }
        start = end + 1;
    }
    return pathExists(path, &isFolder) && isFolder;
}

bool listFolder(const std::string& path, std::vector<FolderEntry>& out) {
    DIR* dir = opendir(path.empty() ? "." : path.c_str());
    if (!dir) {
        return false;
    }
    std::vector<FolderEntry> entries;
    std::string base = path;
    if (!base.empty() && base.back() != '/') {
        base += '/';
    }
    while (const dirent* item = readdir(dir)) {
        const std::string name = item->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        FolderEntry entry;
        entry.name = name;
        if (item->d_type == DT_DIR) {
            entry.isFolder = true;
        } else if (item->d_type == DT_UNKNOWN || item->d_type == DT_LNK) {
            // The entry's own type does not settle it, so stat decides: a link to a folder counts
            // as a folder, a dangling link does not.
            bool isFolder = false;
            entry.isFolder = pathExists(base + name, &isFolder) && isFolder;
        }
        entries.push_back(std::move(entry));
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    // Appended: what out already held stays in front, outside the sorting.
    out.insert(out.end(), entries.begin(), entries.end());
    return true;
}

bool renamePath(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool removeFile(const std::string& path) {
    return unlink(path.c_str()) == 0;
}

// Bytes still in the stream's buffer are not counted, so flush first after writing.
int64_t fileSize(std::FILE* stream) {
    struct stat info {};
    if (!stream || fstat(fileno(stream), &info) != 0) {
        return -1;
    }
    return static_cast<int64_t>(info.st_size);
}

std::FILE* createTempFile(const std::string& pattern, std::string& createdPath) {
    // mkstemp writes the chosen name over the X characters, so it needs a copy it can change.
    std::string name = pattern;
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        return nullptr;
    }
    // mkstemp makes the file private; a written file is as readable as one made by fopen.
    fchmod(fd, 0644);
    std::FILE* stream = fdopen(fd, "w+b");
    if (!stream) {
        // close and unlink may overwrite errno, which the caller reads for the reason.
        const int error = errno;
        close(fd);
        unlink(name.c_str());
        errno = error;
        return nullptr;
    }
    createdPath = name;
    return stream;
}

bool syncFile(std::FILE* stream) {
    // fsync reaches only what the kernel has, so the stream's own buffer must go first.
    if (std::fflush(stream) != 0) {
        return false;
    }
    return fsync(fileno(stream)) == 0;
}

bool syncFolder(const std::string& folder) {
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        return false;
    }
    const bool ok = fsync(fd) == 0;
    const int error = errno;
    close(fd);
    errno = error;
    return ok;
}

WriteFailure writeFailureOf(int errorNumber) {
    switch (errorNumber) {
    case 0:
        return WriteFailure::None;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return WriteFailure::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
        return WriteFailure::NoPermission;
    default:
        return WriteFailure::Other;
    }
}

namespace {
class DiskFileWriter : public FileWriter {
public:
    std::FILE* createTempFile(const std::string& pattern, std::string& createdPath) override {
        // Without os:: the call would find this member and recurse without end.
        return os::createTempFile(pattern, createdPath);
    }
    bool syncFile(std::FILE* stream) override { return os::syncFile(stream); }
    bool renamePath(const std::string& from, const std::string& to) override {
        return os::renamePath(from, to);
    }
    bool syncFolder(const std::string& folder) override { return os::syncFolder(folder); }
};
} // namespace

std::unique_ptr<FileWriter> createDiskFileWriter() {
    return std::make_unique<DiskFileWriter>();
}

} // namespace os
