/*
 * Spreads file calls over the mounted back ends, held in a deque whose order decides which mount
 * wins when several hold the same path. Calls that take a path walk the deque and ask each back
 * end whether it has the path or may be written; calls that take an open handle go straight to the
 * back end that owns it. The whole-file helpers are built from those same calls. A stage flag
 * tells the log output at the end whether the singleton may be used, and a locked set of paths
 * remembers which damaged files were already reported until a change notice clears them.
 */
#include "files/KZFileSystem.h"

#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "core/KZVector.h"
#include "core/PLMisc.h"
#include "files/KZFSArchive.h"
#include "files/KZFSLocal.h"
#include "files/PLFileSystem.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>

namespace {
// Where the singleton is in its life, for the log: while it is built or destroyed its back
// ends are incomplete, and once destroyed the log does not bring it back.
enum class Stage { NotYet, Busy, Alive, Gone };
// Constant-initialised, so it already reads NotYet if a static object in another source file logs
// before this file's own statics are made.
std::atomic<Stage> g_stage{Stage::NotYet};

} // namespace

struct KZFileSystemPrivate {
    // Owned raw pointers, deleted in the destructor. Mounting folder A, archive X and then folder
    // B gives the order B, A, /saves/, X. A push invalidates deque iterators, so nothing may mount
    // while a loop over this is running.
    std::deque<KZFSAbstract*> backEnds;
    KZVecSet<KZFileChangeListener*> resourceManagers;
    // Guards damagedTold alone; the other members are used without it.
    std::mutex damagedLock;
    std::set<std::string> damagedTold;
};

KZFileSystem::KZFileSystem() : d(std::make_unique<KZFileSystemPrivate>()) {
    // A log line written during the mount below gets null from instanceForLog() instead of
    // entering instance() again from inside this constructor.
    g_stage = Stage::Busy;
    mountLocal("/saves/", PLFileSystem::instance()->getUserDataPath(), true);
    g_stage = Stage::Alive;
}

KZFileSystem::~KZFileSystem() {
    // Keeps the log out while the back ends go: until the clear below, the deque still holds
    // pointers to deleted objects.
    g_stage = Stage::Busy;
    for (KZFSAbstract* backEnd : d->backEnds) {
        delete backEnd;
    }
    d->backEnds.clear();
    g_stage = Stage::Gone;
}

KZFileSystem* KZFileSystem::instanceForLog() {
    // Read once, so that both comparisons judge the same value even if the stage changes in
    // between.
    const Stage stage = g_stage;
    return stage == Stage::NotYet || stage == Stage::Alive ? instance() : nullptr;
}

void KZFileSystem::mountLocal(const std::string& prefix, const std::string& diskFolder,
                              bool writable) {
    d->backEnds.push_front(new KZFSLocal(prefix, diskFolder, writable));
}

void KZFileSystem::mountArchive(const std::string& prefix, const std::string& archivePath) {
    // The archive object is complete before its pointer joins the deque, so anything its
    // constructor reads through this file system meets only the earlier mounts.
    d->backEnds.push_back(new KZFSArchive(prefix, archivePath));
}

bool KZFileSystem::isWritable() {
    // The constructor mounts /saves/ as writable, so there is a writable back end from the start.
    return true;
}

KZFilePtr KZFileSystem::open(const std::string& path, bool text) {
    if (checkPath(path)) {
        for (KZFSAbstract* backEnd : d->backEnds) {
            // The first back end that has the path decides. If its open fails, that null is
            // returned as it is, with no try at a later mount.
            if (backEnd->exists(path)) {
                return backEnd->open(path, text);
            }
        }
    }
    KZLOG_ERROR("File not found for opening: %s", path.c_str());
    return nullptr;
}

KZFilePtr KZFileSystem::create(const std::string& path, bool text) {
    if (checkPath(path)) {
        const std::string folder = getFolderBeforeLastSlash(path);
        for (KZFSAbstract* backEnd : d->backEnds) {
            // The test is on the parent folder, since the file itself need not exist yet. A
            // missing folder is not made here; createFolder() has to come first.
            if (backEnd->isWritable() && backEnd->exists(folder)) {
                return backEnd->create(path, text);
            }
        }
    }
    KZLOG_ERROR("Could not create file: %s", path.c_str());
    return nullptr;
}

bool KZFileSystem::copyFile(const std::string& source, const std::string& destination) {
    if (checkPath(source) && checkPath(destination)) {
        const std::string folder = getFolderBeforeLastSlash(source);
        for (KZFSAbstract* backEnd : d->backEnds) {
            if (backEnd->isWritable() && backEnd->exists(folder)) {
                return backEnd->copyFile(source, destination);
            }
        }
    }
    KZLOG_ERROR("Could not copy file: %s to %s", source.c_str(), destination.c_str());
    return false;
}

void KZFileSystem::copyFolder(const std::string& source, const std::string& destination) {
    if (checkPath(source) && checkPath(destination)) {
        for (KZFSAbstract* backEnd : d->backEnds) {
            if (backEnd->isWritable()) {
                if (backEnd->exists(getFolderBeforeLastSlash(source))) {
                    backEnd->copyFolder(source, destination);
                    return;
                }
                // Only the foremost writable back end is considered: when it lacks the source's
                // parent folder, the loop ends and the error line follows.
                break;
            }
        }
    }
    KZLOG_ERROR("Could not copy folder: %s to %s", source.c_str(), destination.c_str());
}

void KZFileSystem::createFolder(const std::string& path) {
    if (!checkPath(path)) {
        return;
    }
    std::vector<std::string> pieces;
    splitString(path, "/", pieces);
    // Works down one level at a time. For the pieces saves, a and b of /saves/a/b, current becomes
    // /saves/, /saves/a/ and /saves/a/b/, while parent trails one level behind, starting at /.
    std::string current = !path.empty() && path[0] == '/' ? "/" : "";
    for (const std::string& piece : pieces) {
        const std::string parent = current;
        current += piece + "/";

        if (!exists(parent)) {
            KZLOG_ERROR("base path doesn't exist! [%s]", parent.c_str());
        }
        bool present = false;
        for (KZFSAbstract* backEnd : d->backEnds) {
            if (backEnd->exists(current)) {
                present = true;
                break;
            }
        }
        if (present) {
            continue;
        }
        KZFSAbstract* target = nullptr;
        for (KZFSAbstract* backEnd : d->backEnds) {
            // The parent must be in the same back end that gets the new folder, so each level made
            // in one round is what the next round finds its target by.
            if (backEnd->exists(parent) && backEnd->isWritable()) {
                target = backEnd;
                break;
            }
        }
        if (!target) {
            KZLOG_DEBUG("unable to create folder [%s] when creating folder [%s]", current.c_str(),
                        path.c_str());
            // Levels made in earlier rounds stay on disk, and the caller gets no result; it must
            // ask exists() to learn whether the whole path is there.
            return;
        }
        target->createFolder(current);
    }
}

KZFilePtr KZFileSystem::append(const std::string& path) {
    if (checkPath(path)) {
        for (KZFSAbstract* backEnd : d->backEnds) {
            // Appending never creates a file: it must already exist in a writable back end, and a
            // copy in a read-only mount does not count.
            if (backEnd->isWritable() && backEnd->exists(path)) {
                return backEnd->append(path);
            }
        }
    }
    KZLOG_ERROR("File not found for appending: %s", path.c_str());
    return nullptr;
}

void KZFileSystem::deleteFile(const std::string& path) {
    if (checkPath(path)) {
        for (KZFSAbstract* backEnd : d->backEnds) {
            if (backEnd->isWritable() && backEnd->exists(path)) {
                backEnd->deleteFile(path);
                return;
            }
        }
    }
    KZLOG_ERROR("File not found for deleting: %s", path.c_str());
}

uint32_t KZFileSystem::read(KZFile* file, void* buffer, uint32_t count) {
    // This and the other handle calls below need a non-null, still open file: a closed handle has
    // a null owner, and nothing here checks for it.
    return file->owner()->read(file, buffer, count);
}

bool KZFileSystem::write(KZFile* file, const void* buffer, uint32_t count) {
    return file->owner()->write(file, buffer, count);
}

std::string KZFileSystem::readLine(KZFile* file, int32_t maxLength) {
    return file->owner()->readLine(file, maxLength);
}

bool KZFileSystem::writeString(KZFile* file, const std::string& text) {
    return file->owner()->writeString(file, text);
}

int32_t KZFileSystem::seek(KZFile* file, int32_t position) {
    return file->owner()->seek(file, position);
}

int32_t KZFileSystem::tell(KZFile* file) {
    return file->owner()->tell(file);
}

bool KZFileSystem::eof(KZFile* file) {
    return file->owner()->eof(file);
}

void KZFileSystem::flush(KZFile* file) {
    file->owner()->flush(file);
}

bool KZFileSystem::close(KZFile* file) {
    return file->owner()->close(file);
}

int32_t KZFileSystem::size(KZFile* file) {
    return file->owner()->size(file);
}

bool KZFileSystem::exists(const std::string& path) {
    // The root counts as present whatever is mounted, which lets createFolder() accept / as the
    // parent of a path's first level.
    if (path == "/") {
        return true;
    }
    if (!checkPath(path)) {
        return false;
    }
    for (KZFSAbstract* backEnd : d->backEnds) {
        if (backEnd->exists(path)) {
            return true;
        }
    }
    return false;
}

bool KZFileSystem::normalisePath(std::string& out, const std::string& path) {
    for (KZFSAbstract* backEnd : d->backEnds) {
        if (backEnd->normalisePath(out, path)) {
            return true;
        }
    }
    // No back end took the path, so it only gets its slashes turned: saves\a becomes saves/a. The
    // false tells the caller that out is this plain form.
    out = path;
    for (char& c : out) {
        if (c == '\\') {
            c = '/';
        }
    }
    return false;
}

std::string KZFileSystem::normalisePath(const std::string& path) {
    std::string out;
    // The result flag is dropped, so the caller cannot tell a back end's answer from the plain
    // slash-turned form.
    normalisePath(out, path);
    return out;
}

bool KZFileSystem::getActualPath(std::string& out, const std::string& path) {
    if (!checkPath(path)) {
        return false;
    }
    // A back end that has the file answers for good, even with false. Only when none has it does
    // the second loop take the first one able to map the path, which serves files yet to be
    // created.
    for (KZFSAbstract* backEnd : d->backEnds) {
        if (backEnd->exists(path)) {
            return backEnd->getActualPath(out, path);
        }
    }
    for (KZFSAbstract* backEnd : d->backEnds) {
        if (backEnd->getActualPath(out, path)) {
            return true;
        }
    }
    return false;
}

bool KZFileSystem::coversMountPoint(const std::string& /*path*/) {
    return true;
}

void KZFileSystem::list(std::vector<std::string>& out, const std::string& folder,
                        const std::string& extension) {
    if (!checkPath(folder)) {
        return;
    }
    // Every back end with the folder adds to out, foremost first. Nothing here clears out or drops
    // repeats, so a name held by two mounts may appear twice.
    for (KZFSAbstract* backEnd : d->backEnds) {
        if (backEnd->exists(folder)) {
            backEnd->list(out, folder, extension);
        }
    }
}

void KZFileSystem::listFolders(std::vector<std::string>& out, const std::string& folder) {
    if (!checkPath(folder)) {
        return;
    }
    for (KZFSAbstract* backEnd : d->backEnds) {
        if (backEnd->exists(folder)) {
            backEnd->listFolders(out, folder);
        }
    }
}

void KZFileSystem::listRecursive(std::vector<std::string>& out, const std::string& folder,
                                 const std::string& extension) {
    if (!checkPath(folder)) {
        return;
    }
    for (KZFSAbstract* backEnd : d->backEnds) {
        // A back end can be asked even if it lacks the folder itself, as long as it reports that
        // the folder covers its mount point.
        if (backEnd->exists(folder) || backEnd->coversMountPoint(folder)) {
            backEnd->listRecursive(out, folder, extension);
        }
    }
}

bool KZFileSystem::existsf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string path = PLMisc::instance()->formatV(format, args);
    va_end(args);
    return exists(path);
}

bool KZFileSystem::readBytes(const std::string& path, std::string& out) {
    KZFilePtr file = open(path, false);
    if (!file) {
        return false;
    }
    const int32_t length = size(file.get());
    // A size below zero means failure: out is emptied, the read is skipped and the result is
    // false. After a short read out keeps its full length, so its contents count only when the
    // result is true.
    out.resize(length > 0 ? size_t(length) : 0);
    const bool ok = length >= 0 && read(file.get(), out.data(), uint32_t(out.size())) ==
                                       uint32_t(out.size());
    close(file.get());
    return ok;
}

bool KZFileSystem::readFile(const std::string& path, std::string& out) {
    KZFilePtr file = open(path, false);
    if (!file) {
        KZLOG_ERROR("readFile failed for: %s", path.c_str());
        return false;
    }
    const int32_t length = size(file.get());
    if (length < 0) {
        close(file.get());
        KZLOG_ERROR("readFile failed for: %s", path.c_str());
        return false;
    }
    std::string bytes(static_cast<size_t>(length), '\0');
    const uint32_t got = read(file.get(), bytes.data(), static_cast<uint32_t>(bytes.size()));
    close(file.get());
    // Unlike readBytes(), a short read is no failure here; the text is cut to what arrived.
    bytes.resize(got);
    const size_t zero = bytes.find('\0');
    if (zero != std::string::npos) {
        bytes.resize(zero);
    }
    // The bytes EF BB BF 41 00 42 were cut at the zero to EF BB BF 41 and now become the single
    // letter A. Comparing from position 0 is also fine for text shorter than three bytes, which
    // simply does not match.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        bytes.erase(0, 3);
    }
    out = std::move(bytes);
    return true;
}

std::string KZFileSystem::readFileText(const std::string& path) {
    std::string text;
    // A failed read leaves text empty, so the caller cannot tell it from an empty file.
    readFile(path, text);
    return text;
}

bool KZFileSystem::writeFile(const std::string& path, const std::string& text) {
    KZFilePtr file = create(path, true);
    if (!file) {
        KZLOG_ERROR("writeFile failed for: %s", path.c_str());
        return false;
    }
    const bool written = writeStringToFile(file.get(), text);
    // The close stands first in the condition so that it runs even after a failed write. Its
    // result matters as much as the write's, because a local file reaches its final name only on
    // closing.
    if (!close(file.get()) || !written) {
        KZLOG_ERROR("writeFile failed for: %s", path.c_str());
        return false;
    }
    return true;
}

bool KZFileSystem::firstDamageReport(const std::string& path) {
    std::lock_guard<std::mutex> lock(d->damagedLock);
    // The insert reports whether the path was new, making test and mark one step under the lock:
    // of two threads reporting the same file, just one gets true. Paths are compared as exact
    // strings.
    return d->damagedTold.insert(path).second;
}

bool KZFileSystem::damageTold(const std::string& path) {
    std::lock_guard<std::mutex> lock(d->damagedLock);
    return d->damagedTold.count(path) != 0;
}

void KZFileSystem::onFileChanged(const std::string& path, bool deleted) {
    KZLOG_DEBUG("%s %s", path.c_str(), deleted ? "deleted" : "modified");
    {
        // A changed file is judged afresh.
        std::lock_guard<std::mutex> lock(d->damagedLock);
        // The lock ends with this block, before any manager is called. A manager that reloads and
        // reports damage takes the same mutex, which would deadlock if it were still held.
        d->damagedTold.erase(path);
    }
    // A manager may register another one while it reloads: walk with a registered iterator.
    auto walk = d->resourceManagers.newIterator();
    for (; walk->valid(); walk->next()) {
        KZFileChangeListener* manager = walk->get();
        std::vector<std::string> extensions;
        manager->getExtensions(extensions);
        for (const std::string& handled : extensions) {
            if (hasFileExtension(path, handled)) {
                manager->onFileChanged(path, deleted);
                // One match is enough: a manager is told once per change, even if several of its
                // extensions fit.
                break;
            }
        }
    }
}

void KZFileSystem::registerResourceManager(KZFileChangeListener* manager) {
    // The bare pointer is kept and there is no call to remove it, so a manager must outlive the
    // last change notice.
    d->resourceManagers.insert(manager);
}

bool writeStringToFile(KZFile* file, const std::string& text) {
    // Unlike the member writeString(), this accepts a null or already closed file and returns
    // false for it.
    return file && file->owner() && file->owner()->writeString(file, text);
}

namespace {
// The log's files, reached through the file system while it stands.
class FileSystemLogOutput : public KZLogOutput {
public:
    CreateResult createLogFile(const std::string& path) override {
        KZFileSystem* fs = KZFileSystem::instanceForLog();
        if (!fs) {
            return CREATE_UNREACHABLE;
        }
        KZFilePtr file = fs->create(path, true);
        // Closing at once leaves an empty file in place, which appendToLogFile() needs because
        // append() opens only existing files.
        return file && fs->close(file.get()) ? CREATE_DONE : CREATE_FAILED;
    }

    bool appendToLogFile(const std::string& path, const std::string& text) override {
        KZFileSystem* fs = KZFileSystem::instanceForLog();
        KZFilePtr file = fs ? fs->append(path) : nullptr;
        if (!file) {
            return false;
        }
        // The write's own result is not passed on: true means that the file could be opened. The
        // handle closes when its last reference goes at the end of the function.
        writeStringToFile(file.get(), text);
        return true;
    }

    void appendToFallback(const std::string& path, const std::string& text) override {
        // Goes to the platform layer directly, so it works at stages when instanceForLog() gives
        // null.
        PLFileHandlePtr handle = PLFileSystem::instance()->openForAppend(path);
        if (handle) {
            std::fwrite(text.data(), 1, text.size(), handle->stream());
            handle->commit();
        }
    }
};

// Must stay above the installer: statics of one source file are made in order and destroyed in
// reverse, so this object exists before its address is handed over and outlives the taking back.
FileSystemLogOutput g_logOutput;

// Handed over while static objects are made, so that a log line may bring up the file system
// in any program that has one, with or without the start-up frame; taken back at exit.
struct LogOutputInstaller {
    LogOutputInstaller() { setLogOutput(&g_logOutput); }
    ~LogOutputInstaller() { setLogOutput(nullptr); }
} g_logOutputInstaller;
} // namespace
