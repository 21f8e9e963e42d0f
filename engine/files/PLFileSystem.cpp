/*
 * Works on disk files directly: opens streams, replaces files by way of temporary ones, lists
 * folders and works out where user data goes. A replacing write starts in createFile, which has
 * the writer make a temporary file beside the target, and ends in the handle's commit or discard.
 * Failures on that path are noted per thread until takeWriteFailure collects them, so it has to be
 * called on the thread that wrote. Each such handle shares ownership of its writer, so
 * useFileWriter affects only handles made afterwards. The constructor changes the working folder
 * of the whole process, on which the relative assets path depends.
 */
#include "files/PLFileSystem.h"

#include "files/PLWatchThread.h"

#include "core/KZApplicationInfo.h"
#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "os/OsFiles.h"
#include "os/OsPaths.h"

#include <cctype>
#include <cerrno>

namespace {
// The first failure of a replacing write since the last takeWriteFailure, as an error number.
thread_local int t_writeError = 0;

void noteWriteFailure(int errorNumber) {
    if (t_writeError == 0) {
        // A failure with no error number (a short write) still counts.
        t_writeError = errorNumber != 0 ? errorNumber : EIO;
    }
}

// Temporary files are "." + target name + "." + six letters or digits (mkstemp's).
constexpr size_t kTempTailLength = 7;

std::string tempPatternFor(const std::string& folder, const std::string& name) {
    // The folder is empty or ends in "/": "saves/" and "a.kpf" give "saves/.a.kpf.XXXXXX".
    return folder + "." + name + ".XXXXXX";
}

bool isTempFileName(const std::string& name) {
    // The shortest match has nine characters: a dot, one character of the target name and the
    // seven of the tail, as in ".a.Xy12Zq". The size test also keeps the index below from wrapping
    // around.
    if (name.size() < 2 + kTempTailLength || name[0] != '.' ||
        name[name.size() - kTempTailLength] != '.') {
        return false;
    }
    for (size_t i = name.size() - kTempTailLength + 1; i < name.size(); ++i) {
        // The cast matters for bytes above 127, which may be negative as char and are not valid
        // arguments to isalnum.
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) {
            return false;
        }
    }
    return true;
}

} // namespace

PLFileHandle::PLFileHandle(std::FILE* stream) : m_stream(stream) {}

PLFileHandle::PLFileHandle(std::FILE* stream, std::string tempPath, std::string targetPath,
                           std::shared_ptr<os::FileWriter> writer)
    : m_stream(stream), m_tempPath(std::move(tempPath)), m_targetPath(std::move(targetPath)),
      m_writer(std::move(writer)) {}

PLFileHandle::~PLFileHandle() {
    // Does nothing after commit, which leaves no stream and no temporary path behind.
    discard();
}

void PLFileHandle::markFailed(int errorNumber) {
    // The first failure fixes the number. If that is 0, commit passes 0 on and noteWriteFailure
    // records EIO.
    if (!m_failed) {
        m_error = errorNumber;
    }
    m_failed = true;
}

bool PLFileHandle::commit() {
    if (!m_stream) {
        return false;
    }
    int error = m_error;
    bool ok = !m_failed && std::ferror(m_stream) == 0;
    // The data is synced before the rename, or a power cut could leave the target's name on
    // contents that never reached the disk. errno is read at once, before another call can change
    // it.
    if (ok && writesThroughTemp() && !m_writer->syncFile(m_stream)) {
        ok = false;
        error = errno;
    }
    // fclose stands first in the condition so that the stream is closed even after a failure. It
    // may itself fail while flushing, but that error counts only when nothing went wrong earlier.
    if (std::fclose(m_stream) != 0 && ok) {
        ok = false;
        error = errno;
    }
    m_stream = nullptr;
    if (!writesThroughTemp()) {
        return ok;
    }
    if (ok && !m_writer->renamePath(m_tempPath, m_targetPath)) {
        ok = false;
        error = errno;
    }
    if (ok) {
        // Without it the rename may still be in memory only when the power goes. A folder
        // that cannot be synced does not undo the write, which is in place.
        m_writer->syncFolder(getFolderBeforeLastSlash(m_targetPath));
    } else {
        os::removeFile(m_tempPath);
        noteWriteFailure(error);
    }
    m_tempPath.clear();
    return ok;
}

void PLFileHandle::discard() {
    if (m_stream) {
        std::fclose(m_stream);
        m_stream = nullptr;
    }
    // No failure is noted here, so takeWriteFailure reports nothing for a handle dropped without
    // commit.
    if (writesThroughTemp()) {
        os::removeFile(m_tempPath);
        m_tempPath.clear();
    }
}

struct PLFileSystemPrivate {
    std::shared_ptr<os::FileWriter> writer = os::createDiskFileWriter();
    bool computed = false;
    std::string userDataPath;
    std::string title;
};

PLFileSystem::PLFileSystem() : d(std::make_unique<PLFileSystemPrivate>()) {
    useExecutableFolder();
}

PLFileSystem::~PLFileSystem() = default;

void PLFileSystem::useExecutableFolder() {
    const std::string executable = os::executablePath();
    const size_t cut = executable.rfind('/');
    // Without a folder part, or with the executable directly under "/", the working folder stays
    // as it is.
    if (cut == std::string::npos || cut == 0) {
        return;
    }
    os::setWorkingFolder(executable.substr(0, cut));
}

void PLFileSystem::setTitle(const std::string& title) {
    d->title = title;
}

std::string PLFileSystem::getAppDataFolder() {
    return os::userDataBase();
}

std::string PLFileSystem::getAssetsFolder() {
    return "./assets/";
}

bool PLFileSystem::startAssetsMonitor() {
    return PLWatchThread::startAssetsMonitor(getAssetsFolder());
}

std::string PLFileSystem::getUserDataPath() {
    if (d->computed) {
        return d->userDataPath;
    }
    // Marked first: the error line below may reach the log, which asks again.
    d->computed = true;
    const std::string base = getAppDataFolder();
    if (base.empty()) {
        d->userDataPath = os::workingFolder() + "/saves/";
    } else {
        std::string title = d->title;
        if (title.empty() && KZApplicationInfo::get()) {
            title = KZApplicationInfo::get()->getTitle();
        }
        // With the title "Foo" the path ends in "/Foo/"; with no title from either source that
        // level is left out, and the path still ends in a single slash.
        d->userDataPath = base + "/Norvantis/" + (title.empty() ? "" : title + "/");
    }
    // Private to the user: saves and the log live here.
    const std::string& path = d->userDataPath;
    os::makeFolders(path.substr(0, path.size() - 1), 0700);
    // Reported last, so that a nested call from the log gets the finished path.
    if (base.empty()) {
        KZLOG_ERROR("Neither XDG_DATA_HOME nor HOME is set; keeping user data in %s", path.c_str());
    }
    return d->userDataPath;
}

PLFileHandlePtr PLFileSystem::openFile(const std::string& path, bool text) {
    // A folder opens as a stream here but reads nothing: it is no file to read.
    bool isFolder = false;
    if (os::pathExists(path, &isFolder) && isFolder) {
        return nullptr;
    }
    std::FILE* stream = std::fopen(path.c_str(), text ? "r" : "rb");
    if (!stream) {
        return nullptr;
    }
    return std::make_unique<PLFileHandle>(stream);
}

PLFileHandlePtr PLFileSystem::createFile(const std::string& path, bool /*text*/) {
    const size_t cut = path.rfind('/');
    // The folder keeps its slash, and a bare name gives an empty folder, meaning the working
    // folder. Staying beside the target keeps the later rename within one folder.
    const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    if (name.empty()) {
        return nullptr;
    }
    // A leading "." keeps the half-written file out of folder listings.
    std::string tempPath;
    std::FILE* stream = d->writer->createTempFile(tempPatternFor(folder, name), tempPath);
    if (!stream) {
        noteWriteFailure(errno);
        return nullptr;
    }
    return std::make_unique<PLFileHandle>(stream, tempPath, path, d->writer);
}

os::WriteFailure PLFileSystem::takeWriteFailure() {
    const int error = t_writeError;
    t_writeError = 0;
    return os::writeFailureOf(error);
}

void PLFileSystem::useFileWriter(std::shared_ptr<os::FileWriter> writer) {
    d->writer = writer ? std::move(writer) : os::createDiskFileWriter();
}

void PLFileSystem::removeStaleTempFiles(const std::string& folder) {
    std::vector<os::FolderEntry> entries;
    if (!os::listFolder(folder, entries)) {
        return;
    }
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    // Files are matched by name alone, so the temporary file of a write still in progress would go
    // too; call this before writing to the folder begins.
    for (const os::FolderEntry& entry : entries) {
        if (!entry.isFolder && isTempFileName(entry.name)) {
            os::removeFile(base + entry.name);
        }
    }
}

PLFileHandlePtr PLFileSystem::openForAppend(const std::string& path) {
    // "a+" creates a missing file and sends every write to its end. No temporary file is involved,
    // so commit only closes this stream.
    std::FILE* stream = std::fopen(path.c_str(), "a+");
    if (!stream) {
        return nullptr;
    }
    return std::make_unique<PLFileHandle>(stream);
}

void PLFileSystem::listFiles(const std::string& folder, const std::string& extension,
                             std::vector<std::string>& out) {
    // Names are added to `out` without clearing it, and a folder that cannot be listed adds none.
    std::vector<os::FolderEntry> entries;
    if (!os::listFolder(folder, entries)) {
        return;
    }
    for (const os::FolderEntry& entry : entries) {
        if (!entry.isFolder && entry.name[0] != '.' &&
            (extension == "*" || hasFileExtension(entry.name, extension))) {
            out.push_back(entry.name);
        }
    }
}

void PLFileSystem::listFolders(const std::string& folder, std::vector<std::string>& out) {
    std::vector<os::FolderEntry> entries;
    if (!os::listFolder(folder, entries)) {
        return;
    }
    for (const os::FolderEntry& entry : entries) {
        if (entry.isFolder && entry.name[0] != '.') {
            out.push_back(entry.name);
        }
    }
}
