// The platform layer beneath the virtual file system: fixes the working folder to the
// executable's folder, finds the per-user data folder, names the asset folder, opens disk files
// as buffered streams and lists disk folders.
#pragma once

#include "core/KZSingleton.h"
#include "os/OsFiles.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// One open buffered stream, closed when the handle is destroyed. A handle made by
// PLFileSystem::createFile writes to a temporary file beside its target; commit() puts it in
// the target's place, and a handle destroyed without commit() leaves the target as it was.
class PLFileHandle {
public:
    explicit PLFileHandle(std::FILE* stream);
    PLFileHandle(std::FILE* stream, std::string tempPath, std::string targetPath,
                 std::shared_ptr<os::FileWriter> writer);
    ~PLFileHandle();
    PLFileHandle(const PLFileHandle&) = delete;
    PLFileHandle& operator=(const PLFileHandle&) = delete;

    std::FILE* stream() const { return m_stream; }
    bool writesThroughTemp() const { return !m_tempPath.empty(); }

    // Remembers that a write went wrong (and the system's error number), so commit() refuses.
    void markFailed(int errorNumber = 0);
    bool failed() const { return m_failed; }

    // Flushes and closes the stream. For a temporary file it also syncs it, renames it over
    // the target and syncs the folder, so that a power cut leaves the old file or the new one.
    // False, with the target untouched, when any step or an earlier write failed.
    bool commit();
    // Closes the stream without putting a temporary file in place (which is removed).
    void discard();

private:
    std::FILE* m_stream;
    std::string m_tempPath;
    std::string m_targetPath;
    std::shared_ptr<os::FileWriter> m_writer;
    bool m_failed = false;
    int m_error = 0;
};

using PLFileHandlePtr = std::unique_ptr<PLFileHandle>;

struct PLFileSystemPrivate;

class PLFileSystem : public KZSingleton<PLFileSystem> {
    friend class KZSingleton<PLFileSystem>;

public:
    // The title naming the last folder of the per-user data folder, in place of the
    // application's; set it before the first getUserDataPath.
    void setTitle(const std::string& title);

    // The per-user data folder with a final "/", created (mode 0700) on the first call.
    std::string getUserDataPath();
    // The base folder for per-user data of every program; "" when the system names none.
    std::string getAppDataFolder();
    // The asset folder, relative to the working folder.
    std::string getAssetsFolder();
    // Starts the asset watcher on the assets folder; call once the mounts exist.
    bool startAssetsMonitor();

    // Makes the executable's folder the working folder (done once by the constructor).
    void useExecutableFolder();

    PLFileHandlePtr openFile(const std::string& path, bool text);
    // Writes go to a temporary file in the same folder until the handle is committed.
    PLFileHandlePtr createFile(const std::string& path, bool text);
    PLFileHandlePtr openForAppend(const std::string& path);

    // Why the first replacing write (createFile to commit) that failed on this thread since the
    // last call failed; None when none did. Clears it.
    os::WriteFailure takeWriteFailure();
    // The disk steps that replacing writes take; null puts the real disk's back.
    void useFileWriter(std::shared_ptr<os::FileWriter> writer);
    // Removes the temporary files that writes interrupted by a crash or a kill left in a folder.
    void removeStaleTempFiles(const std::string& folder);

    // Names (not paths) of the files in `folder` whose extension matches, ignoring case ("*":
    // every file); names beginning with "." are left out.
    void listFiles(const std::string& folder, const std::string& extension,
                   std::vector<std::string>& out);
    // Names of the subfolders of `folder`, leaving out those beginning with ".".
    void listFolders(const std::string& folder, std::vector<std::string>& out);

private:
    PLFileSystem();
    ~PLFileSystem();

    std::unique_ptr<PLFileSystemPrivate> d;
};
