#include "files/PLFileSystem.h"

#include "files/PLWatchThread.h"

#include "core/KZApplicationInfo.h"
#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "os/OsFiles.h"
#include "os/OsPaths.h"

PLFileHandle::PLFileHandle(std::FILE* stream, std::string tempPath, std::string targetPath)
    : m_stream(stream), m_tempPath(std::move(tempPath)), m_targetPath(std::move(targetPath)) {}

PLFileHandle::~PLFileHandle() {
    discard();
}

bool PLFileHandle::commit() {
    if (!m_stream) {
        return false;
    }
    bool ok = !m_failed && std::ferror(m_stream) == 0;
    if (writesThroughTemp()) {
        ok = ok && os::syncFile(m_stream);
    }
    ok = std::fclose(m_stream) == 0 && ok;
    m_stream = nullptr;
    if (writesThroughTemp()) {
        if (ok) {
            ok = os::renamePath(m_tempPath, m_targetPath);
        }
        if (!ok) {
            os::removeFile(m_tempPath);
        }
        m_tempPath.clear();
    }
    return ok;
}

void PLFileHandle::discard() {
    if (m_stream) {
        std::fclose(m_stream);
        m_stream = nullptr;
    }
    if (writesThroughTemp()) {
        os::removeFile(m_tempPath);
        m_tempPath.clear();
    }
}

struct PLFileSystemPrivate {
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
        d->userDataPath = base + "/Norvantis/" + (title.empty() ? "" : title + "/");
    }
    // Private to the user: saves and the log live here.
    const std::string& path = d->userDataPath;
    os::makeFolders(path.substr(0, path.size() - 1), 0700);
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
    const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    if (name.empty()) {
        return nullptr;
    }
    // A leading "." keeps the half-written file out of folder listings.
    std::string tempPath;
    std::FILE* stream = os::createTempFile(folder + "." + name + ".XXXXXX", tempPath);
    if (!stream) {
        return nullptr;
    }
    return std::make_unique<PLFileHandle>(stream, tempPath, path);
}

PLFileHandlePtr PLFileSystem::openForAppend(const std::string& path) {
    std::FILE* stream = std::fopen(path.c_str(), "a+");
    if (!stream) {
        return nullptr;
    }
    return std::make_unique<PLFileHandle>(stream);
}

namespace {
// Letter case is ignored, in ASCII only; the extension may hold dots of its own ("tar.gz").
bool hasExtension(const std::string& name, const std::string& extension) {
    if (extension == "*") {
        return true;
    }
    const std::string tail = "." + toLowerCase(extension);
    const std::string lower = toLowerCase(name);
    return lower.size() > tail.size() &&
           lower.compare(lower.size() - tail.size(), tail.size(), tail) == 0;
}
} // namespace

void PLFileSystem::listFiles(const std::string& folder, const std::string& extension,
                             std::vector<std::string>& out) {
    std::vector<os::FolderEntry> entries;
    if (!os::listFolder(folder, entries)) {
        return;
    }
    for (const os::FolderEntry& entry : entries) {
        if (!entry.isFolder && entry.name[0] != '.' && hasExtension(entry.name, extension)) {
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
