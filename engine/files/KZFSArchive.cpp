/*
 * Serves the entries of one KZPK archive as read-only files. The constructor reads the directory
 * into a sorted map, and later lookups and listings work on that map alone. Opening an entry opens
 * the archive file again and places it at the entry's first byte; reads, seeks and tells then
 * convert between positions in the archive and positions in the entry, and keep reads within its
 * range. The back end tracks its open files without owning them, so that it can detach those still
 * open when it goes.
 */
#include "files/KZFSArchive.h"

#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "files/KZFileSystem.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace {
// Magic, version and directory offset, four bytes each. A directory cannot begin before byte 12.
constexpr uint32_t kHeaderSize = 12;
// Name length, kind, offset and size: the least an entry takes.
constexpr uint64_t kMinEntrySize = 16;

// Reads the directory within the file's bytes; every field is checked against the file size.
class DirectoryReader {
public:
    // The file is borrowed and must stay open while the reader is used. Since m_position starts at
    // 0, the file must also stand at its start. A negative size, as a back end may give for a file
    // it cannot measure, makes the first read fail.
    DirectoryReader(KZFile* file, int64_t fileSize) : m_file(file), m_fileSize(fileSize) {}

    int64_t remaining() const { return m_fileSize - m_position; }
    int64_t fileSize() const { return m_fileSize; }

    bool seek(uint64_t position) {
        if (position > static_cast<uint64_t>(m_fileSize) ||
            m_file->owner()->seek(m_file, static_cast<int32_t>(position)) != 0) {
            return false;
        }
        m_position = static_cast<int64_t>(position);
        return true;
    }

    // The count is compared with what is left before reading, and a short read fails as a whole.
    // Reading 0 bytes succeeds, which lets an empty name through.
    bool bytes(void* out, uint32_t count) {
        if (static_cast<int64_t>(count) > remaining() ||
            m_file->owner()->read(m_file, out, count) != count) {
            return false;
        }
        m_position += count;
        return true;
    }

    bool u32(uint32_t& value) {
        unsigned char raw[4];
        if (!bytes(raw, 4)) {
            return false;
        }
        // The lowest byte comes first: 01 02 00 00 gives 1 + 2 * 256 = 513. Each byte is widened
        // to unsigned before the shift, as a byte of 0x80 or more shifted by 24 would not fit a
        // signed int.
        value = static_cast<uint32_t>(raw[0]) | static_cast<uint32_t>(raw[1]) << 8 |
                static_cast<uint32_t>(raw[2]) << 16 | static_cast<uint32_t>(raw[3]) << 24;
        return true;
    }

private:
    KZFile* m_file;
    int64_t m_fileSize;
    int64_t m_position = 0;
};

} // namespace

// The entry belongs to the archive's directory map and is only pointed to. The cast for end holds
// because readDirectory accepted offset + size only within the file's size, which is itself a
// 32-bit signed number.
KZFileArchive::KZFileArchive(KZFSAbstract* owner, const KZPKEntry* entry, bool text,
                             std::string path)
    : KZFile(owner), entry(entry), text(text), path(std::move(path)),
      end(static_cast<int32_t>(entry->offset + entry->size)) {}

// Closes here, while this class's members still exist; the base destructor would be too late,
// since the owner's close treats the file as a KZFileArchive.
KZFileArchive::~KZFileArchive() {
    closeIfOpen();
}

// The listings rely on the map being sorted: all keys that begin with a folder's key stand
// together, directly after it. The open files are plain pointers that keep nothing alive.
struct KZFSArchivePrivate {
    std::map<std::string, std::unique_ptr<KZPKEntry>> directory;
    std::set<KZFile*> openFiles;
    std::string mountPrefix;
    std::string archivePath;
};

KZFSArchive::KZFSArchive(const std::string& prefix, const std::string& archivePath)
    : d(std::make_unique<KZFSArchivePrivate>()) {
    d->mountPrefix = prefix;
    d->archivePath = archivePath;
    readDirectory();
}

KZFSArchive::~KZFSArchive() {
    // A copy, because close erases from the set being walked. Closing also clears each file's
    // owner, so a file that outlives this back end does not call into it later.
    const std::set<KZFile*> left = d->openFiles;
    for (KZFile* file : left) {
        KZLOG_ERROR("File was not closed: %s", static_cast<KZFileArchive*>(file)->path.c_str());
        close(file);
    }
}

void KZFSArchive::readDirectory() {
    KZFilePtr file = KZFileSystem::instance()->open(d->archivePath, false);
    if (!file) {
        return;
    }
    DirectoryReader in(file.get(), file->owner()->size(file.get()));
    const char* archive = d->archivePath.c_str();

    char magic[4];
    if (!in.bytes(magic, 4) || std::memcmp(magic, "KZPK", 4) != 0) {
        KZLOG_ERROR("Invalid KZPK file!: %s", archive);
        return;
    }
    uint32_t version = 0;
    uint32_t directoryOffset = 0;
    uint32_t count = 0;
    if (!in.u32(version) || version != 1) {
        KZLOG_ERROR("Invalid KZPK file version: %s v.%d", archive, static_cast<int>(version));
        return;
    }
    // Nothing is kept unless the whole directory fits the file.
    std::map<std::string, std::unique_ptr<KZPKEntry>> directory;
    // The steps run in file order and stop at the first failure. The smallest possible size of all
    // entries must fit in what is left, which bounds the loop before it starts. The product needs
    // 64 bits: 268435456 entries of 16 bytes make 4294967296, which would wrap to 0 in 32 bits and
    // pass.
    bool valid =
        in.u32(directoryOffset) && directoryOffset >= kHeaderSize && in.seek(directoryOffset) &&
        in.u32(count) &&
        static_cast<uint64_t>(count) * kMinEntrySize <= static_cast<uint64_t>(in.remaining());
    for (uint32_t i = 0; valid && i < count; ++i) {
        auto entry = std::make_unique<KZPKEntry>();
        uint32_t nameLength = 0;
        uint32_t kind = 0;
        // The length is checked before the resize, so a damaged value cannot ask for gigabytes of
        // memory.
        valid = in.u32(nameLength) && static_cast<int64_t>(nameLength) <= in.remaining();
        if (valid) {
            entry->name.resize(nameLength);
            valid = in.bytes(entry->name.data(), nameLength);
        }
        // The end of the entry is summed in 64 bits. An offset of 0xFFFFFFF0 with a size of 0x20
        // would wrap to 0x10 in 32 bits and seem to lie within the file.
        valid = valid && in.u32(kind) && in.u32(entry->offset) && in.u32(entry->size) &&
                static_cast<uint64_t>(entry->offset) + entry->size <=
                    static_cast<uint64_t>(in.fileSize());
        if (valid) {
            // A name counts up to its first zero byte, so the bytes after it do not become part of
            // the key.
            const size_t zero = entry->name.find('\0');
            if (zero != std::string::npos) {
                entry->name.resize(zero);
            }
            entry->folder = kind == 1;
            const std::string key = entry->name;
            // A key that could compose a path outside the mount is never listed or served.
            if (!KZFSAbstract::isSafePath(key)) {
                KZLOG_ERROR("Dropped unsafe entry %s from %s", key.c_str(), archive);
                continue;
            }
            // When two entries share a name, the later one replaces the earlier, so entryCount can
            // be lower than the count in the file.
            directory[key] = std::move(entry);
        }
    }
    if (!valid) {
        KZLOG_ERROR("Invalid KZPK directory: %s", archive);
        return;
    }
    d->directory = std::move(directory);
}

size_t KZFSArchive::entryCount() const {
    return d->directory.size();
}

// Turns a virtual path into a directory key. With the mount prefix "/data/", "/data/ui/a.png"
// becomes "/ui/a.png" and "/data/" itself becomes "/". The prefix must end with "/" for this to
// work. A key is never empty, so callers may look at its last character.
bool KZFSArchive::keyOf(const std::string& path, std::string& key) {
    if (path.compare(0, d->mountPrefix.size(), d->mountPrefix) != 0) {
        KZLOG_ERROR("Trying to getActualPath for path not in this filesystem: %s not in %s",
                    path.c_str(), d->archivePath.c_str());
        return false;
    }
    key = "/" + path.substr(d->mountPrefix.size());
    return true;
}

bool KZFSArchive::isWritable() {
    return false;
}

KZFilePtr KZFSArchive::open(const std::string& path, bool text) {
    std::string key;
    if (!keyOf(path, key)) {
        return nullptr;
    }
    const auto found = d->directory.find(key);
    if (found == d->directory.end()) {
        KZLOG_ERROR("File not found: %s in %s", key.c_str(), d->archivePath.c_str());
        return nullptr;
    }
    // Each open entry gets a handle of its own, so two open entries do not move each other's
    // position. It is opened in binary mode because the directory's offsets count raw bytes.
    KZFilePtr underlying = KZFileSystem::instance()->open(d->archivePath, false);
    if (!underlying) {
        return nullptr;
    }
    auto* file = new KZFileArchive(this, found->second.get(), text, path);
    KZFilePtr ref(file);
    file->underlying = underlying;
    // The entry's position 0 is its offset in the archive. Without this seek the handle would
    // stand at the archive's header, and read would take that as outside the entry.
    underlying->owner()->seek(underlying.get(), static_cast<int32_t>(file->entry->offset));
    d->openFiles.insert(file);
    return ref;
}

// From here to flush, the writing half of the interface is refused: calls with a result give null
// or false, and those without one do nothing and log nothing.
KZFilePtr KZFSArchive::create(const std::string&, bool) {
    return nullptr;
}
bool KZFSArchive::copyFile(const std::string&, const std::string&) {
    return false;
}
void KZFSArchive::copyFolder(const std::string&, const std::string&) {}
void KZFSArchive::createFolder(const std::string&) {}
KZFilePtr KZFSArchive::append(const std::string&) {
    return nullptr;
}
void KZFSArchive::deleteFile(const std::string&) {}
bool KZFSArchive::write(KZFile*, const void*, uint32_t) {
    return false;
}
bool KZFSArchive::writeString(KZFile*, const std::string&) {
    return false;
}
void KZFSArchive::flush(KZFile*) {}

// The handle's own position is the only one kept; callers subtract the entry's offset where they
// need a position within the entry.
int64_t KZFSArchive::position(KZFileArchive* file) {
    KZFile* underlying = file->underlying.get();
    return underlying->owner()->tell(underlying);
}

uint32_t KZFSArchive::read(KZFile* file, void* buffer, uint32_t count) {
    auto* entryFile = static_cast<KZFileArchive*>(file);
    const int64_t at = position(entryFile);
    if (at < entryFile->entry->offset || at >= entryFile->end) {
        return 0;
    }
    // Cuts the request at the entry's end, since the archive's bytes go on after it. With offset
    // 100 and size 50, end is 150; a read of 30 bytes at 140 becomes one of 10.
    const auto allowed = static_cast<uint32_t>(std::min<int64_t>(count, entryFile->end - at));
    KZFile* underlying = entryFile->underlying.get();
    return underlying->owner()->read(underlying, buffer, allowed);
}

std::string KZFSArchive::readLine(KZFile* file, int32_t maxLength) {
    auto* entryFile = static_cast<KZFileArchive*>(file);
    const int64_t at = position(entryFile);
    if (at < entryFile->entry->offset || at >= entryFile->end) {
        return {};
    }
    // The limit also ends the last line of an entry that has no final newline; otherwise the line
    // would run on into the bytes that follow the entry.
    const auto allowed = static_cast<int32_t>(std::min<int64_t>(maxLength, entryFile->end - at));
    KZFile* underlying = entryFile->underlying.get();
    return underlying->owner()->readLine(underlying, allowed);
}

int32_t KZFSArchive::seek(KZFile* file, int32_t position) {
    auto* entryFile = static_cast<KZFileArchive*>(file);
    // Computed in 64 bits so that a large position cannot overflow before it is compared. A target
    // outside the entry is logged and moved to the nearest edge: with offset 100 and size 50,
    // seeking to 60 gives 160 and ends at 150. The result is then that of the corrected seek, so 0
    // does not prove the requested position was reached. Seeking exactly to the end is allowed.
    int64_t target = static_cast<int64_t>(entryFile->entry->offset) + position;
    if (position < 0) {
        KZLOG_ERROR("trying to seek before beginning of file!: %s in %s", entryFile->path.c_str(),
                    d->archivePath.c_str());
        target = entryFile->entry->offset;
    } else if (target > entryFile->end) {
        KZLOG_ERROR("trying to seek past end of file!: %s in %s", entryFile->path.c_str(),
                    d->archivePath.c_str());
        target = entryFile->end;
    }
    KZFile* underlying = entryFile->underlying.get();
    return underlying->owner()->seek(underlying, static_cast<int32_t>(target));
}

int32_t KZFSArchive::tell(KZFile* file) {
    auto* entryFile = static_cast<KZFileArchive*>(file);
    const int64_t at = position(entryFile);
    if (at > entryFile->end) {
        KZLOG_ERROR("file position after end of file!: %s in %s", entryFile->path.c_str(),
                    d->archivePath.c_str());
    } else if (at < entryFile->entry->offset) {
        KZLOG_ERROR("file position before beginning of file!: %s in %s", entryFile->path.c_str(),
                    d->archivePath.c_str());
    }
    // A position outside the entry is logged but not corrected, so the result can be negative or
    // larger than the size.
    return static_cast<int32_t>(at - entryFile->entry->offset);
}

bool KZFSArchive::eof(KZFile* file) {
    auto* entryFile = static_cast<KZFileArchive*>(file);
    const int64_t at = position(entryFile);
    if (at > entryFile->end) {
        KZLOG_ERROR("file position after end of file!: %s in %s", entryFile->path.c_str(),
                    d->archivePath.c_str());
        KZLOG_ERROR("position %d after %d", static_cast<int>(at), static_cast<int>(entryFile->end));
    }
    // True as soon as the position reaches the end, even before a read has come up short. The disk
    // back end differs: its stream reports the end after a read has run into it.
    return at >= entryFile->end;
}

bool KZFSArchive::close(KZFile* file) {
    // Leaves the handle on the archive to the KZFileArchive, which lets go of it when it is
    // destroyed. Clearing the owner keeps that destructor from closing a second time.
    d->openFiles.erase(file);
    file->setOwner(nullptr);
    return true;
}

int32_t KZFSArchive::size(KZFile* file) {
    return static_cast<int32_t>(static_cast<KZFileArchive*>(file)->entry->size);
}

bool KZFSArchive::exists(const std::string& path) {
    // Tested before keyOf, which logs an error for a foreign path; asking whether a path exists
    // should stay quiet.
    if (path.compare(0, d->mountPrefix.size(), d->mountPrefix) != 0) {
        return false;
    }
    std::string key;
    if (!keyOf(path, key)) {
        return false;
    }
    if (d->directory.count(key) != 0) {
        return true;
    }
    // A folder named without its final "/" is there, as a folder on disk is.
    if (key.back() == '/') {
        return false;
    }
    // "/ui" is looked up again as "/ui/", and the entry found must also be marked as a folder.
    const auto folder = d->directory.find(key + '/');
    return folder != d->directory.end() && folder->second->folder;
}

bool KZFSArchive::normalisePath(std::string&, const std::string&) {
    return false;
}
// An entry has no disk path of its own, so out stays untouched and the caller gets false.
bool KZFSArchive::getActualPath(std::string&, const std::string&) {
    return false;
}

// With the mount prefix "/data/pack/", the paths "", "/", "/data/" and "/data/pack/" are all
// covered; anything longer is not.
bool KZFSArchive::coversMountPoint(const std::string& path) {
    return path.size() <= d->mountPrefix.size() &&
           d->mountPrefix.compare(0, path.size(), path) == 0;
}

// A folder's own entries give the same answer as the folder the archive was packed from, so
// what a listing finds does not depend on whether the game runs packed.
void KZFSArchive::listChildren(std::vector<std::string>& out, const std::string& folder,
                               const std::string& extension, bool folders) {
    std::string base = "/";
    // A folder at or above the mount point lists the archive's root, so a listing of "/" also
    // reaches archives mounted deeper.
    if (!coversMountPoint(folder)) {
        if (!keyOf(folder, base)) {
            return;
        }
        if (base.back() != '/') {
            base += '/';
        }
    }
    // The folder must have an entry of its own, the root "/" included. Without one nothing is
    // listed, even if keys below it exist.
    auto it = d->directory.find(base);
    if (it == d->directory.end() || !it->second->folder) {
        return;
    }
    for (++it; it != d->directory.end(); ++it) {
        const std::string& key = it->first;
        // The keys are sorted, so the first one without the folder's prefix ends its tree.
        if (key.compare(0, base.size(), base) != 0) {
            break;
        }
        const std::string name = key.substr(base.size());
        const size_t slash = name.find('/');
        // Only the folder's own entries; hidden names are left out as on disk.
        if (name.empty() || name[0] == '.' || it->second->folder != folders) {
            continue;
        }
        // A direct subfolder has its first "/" as its last character: in "ui/" it is at 2 of 3
        // characters, while in "ui/icons/" it is at 2 of 9 and the entry belongs deeper. A direct
        // file has no "/" at all.
        if (folders ? slash != name.size() - 1
                    : slash != std::string::npos ||
                          (extension != "*" && !hasFileExtension(name, extension))) {
            continue;
        }
        // The key's leading "/" is dropped because the mount prefix already ends with one.
        out.push_back(d->mountPrefix + key.substr(1));
    }
}

void KZFSArchive::list(std::vector<std::string>& out, const std::string& folder,
                       const std::string& extension) {
    listChildren(out, folder, extension, false);
}

void KZFSArchive::listFolders(std::vector<std::string>& out, const std::string& folder) {
    listChildren(out, folder, "*", true);
}

// Replaces the folder-by-folder walk with one pass over the sorted keys, where a folder's whole
// tree is one unbroken run. The paths come out in key order.
void KZFSArchive::listRecursive(std::vector<std::string>& out, const std::string& folder,
                                const std::string& extension) {
    std::string base = "/";
    if (!coversMountPoint(folder)) {
        if (!keyOf(folder, base)) {
            return;
        }
        // Only the folder's own tree, not the trees of folders whose names begin with its name.
        if (base.back() != '/') {
            base += '/';
        }
    }
    // Matched as in the folder listings, so a packed asset tree offers the resource managers
    // the same files as the folder it was packed from.
    auto it = d->directory.find(base);
    // Starts at the folder's own entry, which the folder test below skips.
    for (; it != d->directory.end(); ++it) {
        const std::string& key = it->first;
        if (key.compare(0, base.size(), base) != 0) {
            break;
        }
        if (it->second->folder) {
            continue;
        }
        if (extension == "*" || hasFileExtension(key, extension)) {
            out.push_back(d->mountPrefix + key.substr(1));
        }
    }
}
