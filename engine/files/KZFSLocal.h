// The back end over one disk folder mounted at a virtual prefix ("/saves/", "/assets/").
// Files it creates are written beside their target and moved into place when closed.
#pragma once

#include "files/KZFSAbstract.h"
#include "files/PLFileSystem.h"

#include <memory>

class KZFileLocal : public KZFile {
public:
    KZFileLocal(KZFSAbstract* owner, PLFileHandlePtr handle, bool text, bool forWriting,
                std::string path);
    ~KZFileLocal() override;

    PLFileHandlePtr handle;
    bool text;
    bool forWriting;
    std::string path;
};

struct KZFSLocalPrivate;

class KZFSLocal : public KZFSAbstract {
public:
    // diskFolder ends with "/"; prefix is the virtual folder it appears as.
    KZFSLocal(const std::string& prefix, const std::string& diskFolder, bool writable);
    ~KZFSLocal() override;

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
    // Each disk folder once, however many links lead to it: a link back to a parent is no
    // endless tree.
    void listRecursive(std::vector<std::string>& out, const std::string& folder,
                       const std::string& extension) override;

private:
    // Maps a virtual path below the prefix to its disk path; false (with an error line) for a
    // path outside the prefix or one that could leave the folder.
    bool mapPath(const std::string& path, std::string& out);
    // The disk folder and virtual folder a listing works on.
    bool listingFolders(const std::string& folder, std::string& disk, std::string& virtualFolder);
    KZFilePtr track(KZFileLocal* file);

    std::unique_ptr<KZFSLocalPrivate> d;
};
