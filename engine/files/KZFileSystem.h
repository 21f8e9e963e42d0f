// The one door to files: dispatches every back-end operation over the mounted back ends (disk
// folders first, the most recently mounted first, then archives) and adds whole-file reads
// and writes.
#pragma once

#include "core/KZSingleton.h"
#include "files/KZFSAbstract.h"
#include "files/KZFileChangeListener.h"

#include <memory>

struct KZFileSystemPrivate;

class KZFileSystem : public KZSingleton<KZFileSystem>, public KZFSAbstract {
    friend class KZSingleton<KZFileSystem>;

public:
    // A disk folder ("/"-terminated) at a virtual prefix, consulted before every earlier mount.
    void mountLocal(const std::string& prefix, const std::string& diskFolder, bool writable);
    // A read-only archive, read through the mounts made before it, consulted after them.
    void mountArchive(const std::string& prefix, const std::string& archivePath);

    bool isWritable() override;
    KZFilePtr open(const std::string& path, bool text) override;
    KZFilePtr create(const std::string& path, bool text) override;
    bool copyFile(const std::string& source, const std::string& destination) override;
    void copyFolder(const std::string& source, const std::string& destination) override;
    void createFolder(const std::string& path) override;
    KZFilePtr append(const std::string& path) override;
    void deleteFile(const std::string& path) override;

    uint32_t read(KZFile* file, void* buffer, uint32_t count) override;
    bool write(KZFile* file, const void* buffer, uint32_t count) override;
    std::string readLine(KZFile* file, int32_t maxLength) override;
    bool writeString(KZFile* file, const std::string& text) override;
    int32_t seek(KZFile* file, int32_t position) override;
    int32_t tell(KZFile* file) override;
    bool eof(KZFile* file) override;
    void flush(KZFile* file) override;
    bool close(KZFile* file) override;
    int32_t size(KZFile* file) override;

    bool exists(const std::string& path) override;
    bool normalisePath(std::string& out, const std::string& path) override;
    bool getActualPath(std::string& out, const std::string& path) override;
    bool coversMountPoint(const std::string& path) override;
    void list(std::vector<std::string>& out, const std::string& folder,
              const std::string& extension) override;
    void listFolders(std::vector<std::string>& out, const std::string& folder) override;
    void listRecursive(std::vector<std::string>& out, const std::string& folder,
                       const std::string& extension) override;

    bool existsf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    std::string normalisePath(const std::string& path);
    // The whole file as text, without a leading UTF-8 byte-order mark and cut at a zero byte.
    bool readFile(const std::string& path, std::string& out);
    // The file's bytes as they are, for decoders; false when it cannot be read whole.
    bool readBytes(const std::string& path, std::string& out);
    std::string readFileText(const std::string& path);
    // Replaces a file with the text; false when it could not be stored.
    bool writeFile(const std::string& path, const std::string& text);

    // True the first time a damaged or missing file is reported, false after, until the file
    // changes: a file read again and again is told once, not at every read.
    bool firstDamageReport(const std::string& path);
    // Whether the file's damage was reported and the file has not changed since.
    bool damageTold(const std::string& path);
    // One asset change, passed to every registered manager that handles the file's extension
    // (compared in lower case, as the managers' scans list the files).
    void onFileChanged(const std::string& path, bool deleted);
    // Managers register once, at the end of their asset scan, and stay registered.
    void registerResourceManager(KZFileChangeListener* manager);

    // The instance for the log, made on first use: null while it is being built or torn down
    // and after it was destroyed (until instance() makes it again).
    static KZFileSystem* instanceForLog();

private:
    KZFileSystem();
    ~KZFileSystem() override;

    std::unique_ptr<KZFileSystemPrivate> d;
};

// Writes a text to an open file through its owner.
bool writeStringToFile(KZFile* file, const std::string& text);
