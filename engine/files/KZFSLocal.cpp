/*
 * Serves a folder on disk under a mount prefix. Virtual paths are checked and mapped to disk paths
 * in one place, the platform layer opens the file, and the resulting object is recorded as open
 * until close removes it. Reading and writing go straight to the C stream behind the handle, with
 * "\r" dropped on reading in text mode. A failed write is noted on the handle, and close, which
 * commits the handle, reports the outcome. The set of open files is shared between threads and
 * guarded by a mutex; the streams themselves are not.
 */
#include "files/KZFSLocal.h"

#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "os/OsFiles.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>

namespace {
constexpr uint32_t kCopyChunk = 1024;

// Null once close has released the handle. The callers test for it, so using a closed file gives a
// failure value and not a crash.
std::FILE* streamOf(KZFile* file) {
    auto* local = static_cast<KZFileLocal*>(file);
    return local->handle ? local->handle->stream() : nullptr;
}

bool isText(KZFile* file) {
    return static_cast<KZFileLocal*>(file)->text;
}

void markFailed(KZFile* file, int errorNumber = 0) {
    auto* local = static_cast<KZFileLocal*>(file);
    if (local->handle) {
        local->handle->markFailed(errorNumber);
    }
}
} // namespace

KZFileLocal::KZFileLocal(KZFSAbstract* owner, PLFileHandlePtr handle, bool text, bool forWriting,
                         std::string path)
    : KZFile(owner), handle(std::move(handle)), text(text), forWriting(forWriting),
      path(std::move(path)) {}

// Must close here, while handle and path still exist, because the owner's close uses both.
KZFileLocal::~KZFileLocal() {
    closeIfOpen();
}

struct KZFSLocalPrivate {
    // The log may write from the asset watcher's thread while the main thread opens files.
    std::mutex openFilesLock;
    // Plain pointers, so being listed here does not keep a file alive; close takes each one out.
    std::set<KZFile*> openFiles;
    std::string mountPrefix;
    std::string diskFolder;
    bool writable = false;
};

KZFSLocal::KZFSLocal(const std::string& prefix, const std::string& diskFolder, bool writable)
    : d(std::make_unique<KZFSLocalPrivate>()) {
    d->mountPrefix = prefix;
    // Mapped paths are the disk folder with the rest of the virtual path joined on and nothing
    // between, so it must end with "/" whenever the prefix does, unless it is empty.
    d->diskFolder = diskFolder;
    d->writable = writable;
    PLFileSystem* disk = PLFileSystem::instance();
    // Nothing else writes here before the mount, so what a killed write left is stale.
    if (writable) {
        disk->removeStaleTempFiles(diskFolder);
    }
}

KZFSLocal::~KZFSLocal() {
    std::set<KZFile*> left;
    {
        // The lock covers just the copy. close takes the same mutex, which is not recursive, so
        // calling it with the lock held would hang; it also erases from the set, hence the copy.
        std::lock_guard<std::mutex> lock(d->openFilesLock);
        left = d->openFiles;
    }
    for (KZFile* file : left) {
        KZLOG_ERROR("File was not closed: %s", static_cast<KZFileLocal*>(file)->path.c_str());
        close(file);
    }
}

bool KZFSLocal::mapPath(const std::string& path, std::string& out) {
    // The check comes before any joining, since a ".." would lead out of the disk folder.
    // checkPath is called on failure for its log line.
    if (!isSafePath(path)) {
        KZFSAbstract::checkPath(path);
        return false;
    }
    if (path.compare(0, d->mountPrefix.size(), d->mountPrefix) != 0) {
        KZLOG_ERROR(
            "Trying to getActualPath for path not in this filesystem: %s, mapped path is %s",
            path.c_str(), d->mountPrefix.c_str());
        return false;
    }
    // With "/save/" mounted on "disk/save/", the path "/save/a.txt" gives "disk/save/a.txt". On
    // failure out is left as it was.
    out = d->diskFolder + path.substr(d->mountPrefix.size());
    return true;
}

// Takes over the new file object: the counted reference goes to the caller, and the set gets the
// bare pointer that close and the destructor look for.
KZFilePtr KZFSLocal::track(KZFileLocal* file) {
    KZFilePtr ref(file);
    std::lock_guard<std::mutex> lock(d->openFilesLock);
    d->openFiles.insert(file);
    return ref;
}

bool KZFSLocal::isWritable() {
    return d->writable;
}

KZFilePtr KZFSLocal::open(const std::string& path, bool text) {
    std::string mapped;
    if (!mapPath(path, mapped)) {
        return nullptr;
    }
    PLFileHandlePtr handle = PLFileSystem::instance()->openFile(mapped, text);
    if (!handle) {
        KZLOG_ERROR("File could not be opened: %s", mapped.c_str());
        return nullptr;
    }
    return track(new KZFileLocal(this, std::move(handle), text, false, path));
}

KZFilePtr KZFSLocal::create(const std::string& path, bool text) {
    std::string mapped;
    if (!mapPath(path, mapped)) {
        return nullptr;
    }
    PLFileHandlePtr handle = PLFileSystem::instance()->createFile(mapped, text);
    if (!handle) {
        KZLOG_ERROR("File could not be created: %s", mapped.c_str());
        return nullptr;
    }
    // Marked as opened for writing, which makes close report a failed commit and size flush the
    // stream first.
    return track(new KZFileLocal(this, std::move(handle), text, true, path));
}

KZFilePtr KZFSLocal::append(const std::string& path) {
    std::string mapped;
    if (!mapPath(path, mapped)) {
        return nullptr;
    }
    PLFileHandlePtr handle = PLFileSystem::instance()->openForAppend(mapped);
    if (!handle) {
        // Unlike open and create, a failure here returns null without a log line.
        return nullptr;
    }
    return track(new KZFileLocal(this, std::move(handle), true, true, path));
}

bool KZFSLocal::copyFile(const std::string& source, const std::string& destination) {
    // The source first: a missing source must not leave an empty destination behind.
    KZFilePtr in = open(source, false);
    if (!in) {
        return false;
    }
    KZFilePtr out = create(destination, false);
    if (!out) {
        return false;
    }
    char buffer[kCopyChunk];
    for (;;) {
        const uint32_t count = read(in.get(), buffer, kCopyChunk);
        // A short read means either the end of the file or an error, and the stream's error flag
        // tells which. Taking an error for the end would commit a truncated copy.
        if (count < kCopyChunk && std::ferror(streamOf(in.get()))) {
            // Closing a failed file leaves the destination as it was.
            markFailed(out.get());
            close(out.get());
            return false;
        }
        // write has already marked the output as failed, so closing it discards the partial copy.
        // The count test skips the empty last read of a file whose size is a multiple of the
        // chunk.
        if (count > 0 && !write(out.get(), buffer, count)) {
            close(out.get());
            return false;
        }
        // A 2500-byte file is read as 1024, 1024 and 452 bytes, and the 452 ends the loop. The
        // contents count as stored after the commit inside close, so its result is the result of
        // the copy.
        if (count < kCopyChunk) {
            close(in.get());
            return close(out.get());
        }
    }
}

void KZFSLocal::copyFolder(const std::string& source, const std::string& destination) {
    if (!exists(destination)) {
        createFolder(destination);
    }
    std::vector<std::string> files;
    list(files, source, "*");
    for (const std::string& file : files) {
        // Names are appended directly, so destination must end with "/"; the recursive call below
        // adds it for subfolders.
        const std::string target = destination + getFileName(file);
        if (!copyFile(file, target)) {
            // One failed file is logged and the rest are still copied; the caller learns of it
            // through the log alone.
            KZLOG_ERROR("Could not copy file: %s to %s", file.c_str(), target.c_str());
        }
    }
    std::vector<std::string> folders;
    listFolders(folders, source);
    for (const std::string& folder : folders) {
        // folder ends with "/": its own name is the piece before that.
        copyFolder(folder, destination + getFileName(folder.substr(0, folder.size() - 1)) + "/");
    }
}

void KZFSLocal::createFolder(const std::string& path) {
    if (!d->writable) {
        KZLOG_ERROR("Trying to write to non-writable folder! (creating folder %s)", path.c_str());
        return;
    }
    std::string mapped;
    if (mapPath(path, mapped)) {
        os::makeFolder(mapped);
    }
}

void KZFSLocal::deleteFile(const std::string& path) {
    std::string mapped;
    if (mapPath(path, mapped)) {
        os::removeFile(mapped);
    }
}

uint32_t KZFSLocal::read(KZFile* file, void* buffer, uint32_t count) {
    std::FILE* stream = streamOf(file);
    if (!stream) {
        return 0;
    }
    auto* bytes = static_cast<char*>(buffer);
    if (!isText(file)) {
        return static_cast<uint32_t>(std::fread(bytes, 1, count, stream));
    }
    uint32_t kept = 0;
    // Dropping "\r" leaves room in the buffer, so the loop reads again until count bytes are kept
    // or the stream gives nothing. With a count of 6, "a\r\nb\r\n" keeps 4 bytes and 2 more are
    // asked for. Without this, a short result would no longer mean the end of the file.
    while (kept < count) {
        const size_t got = std::fread(bytes + kept, 1, count - kept, stream);
        if (got == 0) {
            break;
        }
        // Fixed before the inner loop, since kept grows inside it. The write index never passes
        // the read index, so the bytes can be moved down in place.
        const size_t end = kept + got;
        for (size_t i = kept; i < end; ++i) {
            if (bytes[i] != '\r') {
                bytes[kept++] = bytes[i];
            }
        }
    }
    return kept;
}

bool KZFSLocal::write(KZFile* file, const void* buffer, uint32_t count) {
    std::FILE* stream = streamOf(file);
    if (!stream) {
        return false;
    }
    if (std::fwrite(buffer, 1, count, stream) != count) {
        // Records the failure on the handle, so that close still reports it if the caller ignores
        // this false.
        markFailed(file, errno);
        return false;
    }
    return true;
}

std::string KZFSLocal::readLine(KZFile* file, int32_t maxLength) {
    std::FILE* stream = streamOf(file);
    std::string line;
    if (!stream || std::feof(stream)) {
        return line;
    }
    const bool text = isText(file);
    // Counts the bytes kept, so a dropped "\r" does not use up the limit. An empty line comes back
    // as "\n", which sets it apart from the "" at the end of the file.
    while (static_cast<int32_t>(line.size()) < maxLength) {
        // Held as an int so that a byte of 0xFF is not mistaken for EOF.
        const int c = std::fgetc(stream);
        if (c == EOF) {
            break;
        }
        if (text && c == '\r') {
            continue;
        }
        line.push_back(static_cast<char>(c));
        if (c == '\n') {
            break;
        }
    }
    return line;
}

bool KZFSLocal::writeString(KZFile* file, const std::string& text) {
    return write(file, text.c_str(), static_cast<uint32_t>(std::strlen(text.c_str())));
}

int32_t KZFSLocal::seek(KZFile* file, int32_t position) {
    std::FILE* stream = streamOf(file);
    // A successful fseek also clears the stream's end flag, so eof is false again after going
    // back.
    return stream ? std::fseek(stream, position, SEEK_SET) : -1;
}

int32_t KZFSLocal::tell(KZFile* file) {
    std::FILE* stream = streamOf(file);
    return stream ? static_cast<int32_t>(std::ftell(stream)) : -1;
}

bool KZFSLocal::eof(KZFile* file) {
    std::FILE* stream = streamOf(file);
    // The flag is set by a read that runs into the end. A freshly opened empty file is therefore
    // not at its end until something has been read, and loops must also handle an empty result.
    return !stream || std::feof(stream) != 0;
}

void KZFSLocal::flush(KZFile* file) {
    if (std::FILE* stream = streamOf(file)) {
        std::fflush(stream);
    }
}

bool KZFSLocal::close(KZFile* file) {
    auto* local = static_cast<KZFileLocal*>(file);
    bool ok = true;
    if (local->handle) {
        // commit stands first so that it runs for files opened for reading too, though its failure
        // counts only for those opened for writing.
        ok = local->handle->commit() || !local->forWriting;
        local->handle.reset();
    }
    if (!ok) {
        // Logged before the lock is taken: the log may itself open or close a file here, which
        // needs the same mutex.
        KZLOG_ERROR("File could not be written: %s", local->path.c_str());
    }
    {
        std::lock_guard<std::mutex> lock(d->openFilesLock);
        d->openFiles.erase(file);
    }
    // Ends the file's link to this back end, so the file's destructor does not close it again.
    file->setOwner(nullptr);
    return ok;
}

int32_t KZFSLocal::size(KZFile* file) {
    std::FILE* stream = streamOf(file);
    if (!stream) {
        return 0;
    }
    // The descriptor knows only what has left the stream's buffer.
    if (static_cast<KZFileLocal*>(file)->forWriting) {
        std::fflush(stream);
    }
    const int64_t length = os::fileSize(stream);
    if (length < 0) {
        return 0;
    }
    // Sizes and positions are 32-bit signed here; a larger file would pass as a smaller one.
    if (length > std::numeric_limits<int32_t>::max()) {
        KZLOG_ERROR("File %s is 2 GiB or larger, which is not supported",
                    static_cast<KZFileLocal*>(file)->path.c_str());
        return -1;
    }
    return static_cast<int32_t>(length);
}

bool KZFSLocal::exists(const std::string& path) {
    // Answers false for a foreign path before mapPath can log it as an error.
    if (path.compare(0, d->mountPrefix.size(), d->mountPrefix) != 0) {
        return false;
    }
    std::string mapped;
    if (!mapPath(path, mapped)) {
        return false;
    }
    // The final "/" is cut so that a folder is asked for by its plain name. If nothing is left,
    // the path was the mount point over an empty disk folder or over "/", and it counts as
    // present.
    if (!mapped.empty() && mapped.back() == '/') {
        mapped.pop_back();
    }
    return mapped.empty() || os::pathExists(mapped);
}

// The reverse of mapPath: with "/save/" on "disk/save/", "disk/save/a.txt" becomes "/save/a.txt".
// A path outside the disk folder returns false with out untouched.
bool KZFSLocal::normalisePath(std::string& out, const std::string& path) {
    if (path.compare(0, d->diskFolder.size(), d->diskFolder) != 0) {
        return false;
    }
    out = d->mountPrefix + path.substr(d->diskFolder.size());
    return true;
}

bool KZFSLocal::getActualPath(std::string& out, const std::string& path) {
    return mapPath(path, out);
}

bool KZFSLocal::coversMountPoint(const std::string& path) {
    return path.size() <= d->mountPrefix.size() &&
           d->mountPrefix.compare(0, path.size(), path) == 0;
}

// Finds the disk folder to read and the virtual prefix to put before its names. A folder at or
// above the mount point stands for the mount's root: with "/save/" mounted, listing "/" reads the
// disk folder and returns paths beginning "/save/". An empty folder name is caught by that case
// too, so taking the last character below is valid.
bool KZFSLocal::listingFolders(const std::string& folder, std::string& disk,
                               std::string& virtualFolder) {
    if (coversMountPoint(folder)) {
        disk = d->diskFolder;
        virtualFolder = d->mountPrefix;
        return true;
    }
    if (!mapPath(folder, disk)) {
        return false;
    }
    virtualFolder = folder;
    // A folder named without its final "/" still lists as that folder.
    if (virtualFolder.back() != '/') {
        virtualFolder += '/';
        disk += '/';
    }
    return true;
}

void KZFSLocal::list(std::vector<std::string>& out, const std::string& folder,
                     const std::string& extension) {
    std::string disk;
    std::string virtualFolder;
    if (!listingFolders(folder, disk, virtualFolder)) {
        return;
    }
    std::vector<std::string> names;
    PLFileSystem::instance()->listFiles(disk, extension, names);
    for (const std::string& name : names) {
        out.push_back(virtualFolder + name);
    }
}

void KZFSLocal::listRecursive(std::vector<std::string>& out, const std::string& folder,
                              const std::string& extension) {
    // Folders already visited, by device and inode, not by path. A link that leads back up the
    // tree reaches the same folder under ever longer paths, and this is what ends the walk. A
    // folder reachable in two ways is listed once, under the path met first.
    std::set<std::pair<uint64_t, uint64_t>> seen;
    std::vector<std::string> pending{folder};
    while (!pending.empty()) {
        const std::string current = pending.back();
        pending.pop_back();
        std::string disk;
        std::string virtualFolder;
        uint64_t device = 0;
        uint64_t inode = 0;
        // A folder that cannot be mapped or identified, such as one that does not exist, is
        // skipped and the walk goes on with the rest.
        if (!listingFolders(current, disk, virtualFolder) ||
            !os::pathIdentity(disk, device, inode) || !seen.insert({device, inode}).second) {
            continue;
        }
        list(out, current, extension);
        std::vector<std::string> folders;
        listFolders(folders, current);
        // Popped from the back: pushed in reverse, the subfolders are walked in name order.
        pending.insert(pending.end(), folders.rbegin(), folders.rend());
    }
}

void KZFSLocal::listFolders(std::vector<std::string>& out, const std::string& folder) {
    std::string disk;
    std::string virtualFolder;
    if (!listingFolders(folder, disk, virtualFolder)) {
        return;
    }
    std::vector<std::string> names;
    PLFileSystem::instance()->listFolders(disk, names);
    for (const std::string& name : names) {
        // The added "/" lets a result be passed back as a folder, and copyFolder counts on it when
        // it cuts the last character.
        out.push_back(virtualFolder + name + "/");
    }
}
