// The read-only back end over one KZPK archive: a header, the files' bytes and a directory of
// entries keyed "/" + path below the archive's root (folder keys end with "/").
#pragma once

#include "files/KZFSAbstract.h"

#include <memory>

struct KZPKEntry {
    std::string name;
    bool folder = false;
    uint32_t offset = 0;
    uint32_t size = 0;
};

// An open entry: reads through its own handle on the archive file, kept inside the entry.
class KZFileArchive : public KZFile {
public:
    KZFileArchive(KZFSAbstract* owner, const KZPKEntry* entry, bool text, std::string path);
    ~KZFileArchive() override;

    const KZPKEntry* entry;
    KZFilePtr underlying;
    bool text;
    std::string path;
    int32_t end;
};

struct KZFSArchivePrivate;

class KZFSArchive : public KZFSAbstract {
public:
    // Reads the directory at once, through the file system's earlier mounts. An archive that
    // cannot be read or whose directory does not fit the file mounts empty.
    KZFSArchive(const std::string& prefix, const std::string& archivePath);
    ~KZFSArchive() override;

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

    // Number of entries read from the directory.
    size_t entryCount() const;

private:
    void readDirectory();
    bool keyOf(const std::string& path, std::string& key);
    // The files (or the folders) directly inside a folder.
    void listChildren(std::vector<std::string>& out, const std::string& folder,
                      const std::string& extension, bool folders);
    // Position of the underlying archive file, in the archive.
    int64_t position(KZFileArchive* file);

    std::unique_ptr<KZFSArchivePrivate> d;
};
