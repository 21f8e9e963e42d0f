// The interface of a file-system back end: a tree of files and folders reached by virtual
// paths ("/" separators, folder paths ending with "/"), plus the operations on open files.
#pragma once

#include "files/KZFile.h"

#include <boost/noncopyable.hpp>

#include <cstdint>
#include <string>
#include <vector>

class KZFSAbstract : private boost::noncopyable {
public:
    virtual ~KZFSAbstract() = default;

    virtual bool isWritable() = 0;
    // Opens an existing file for reading; text mode drops "\r".
    virtual KZFilePtr open(const std::string& path, bool text) = 0;
    // Creates or replaces a file, open for writing and reading. The new contents replace the
    // old ones only when the file is closed without a failed write.
    virtual KZFilePtr create(const std::string& path, bool text) = 0;
    virtual bool copyFile(const std::string& source, const std::string& destination) = 0;
    virtual void copyFolder(const std::string& source, const std::string& destination) = 0;
    virtual void createFolder(const std::string& path) = 0;
    // Opens a file for appending in text mode, creating it when missing.
    virtual KZFilePtr append(const std::string& path) = 0;
    virtual void deleteFile(const std::string& path) = 0;

    virtual uint32_t read(KZFile* file, void* buffer, uint32_t count) = 0;
    virtual bool write(KZFile* file, const void* buffer, uint32_t count) = 0;
    // One line up to and including its "\n", at most maxLength bytes; "" at the end.
    virtual std::string readLine(KZFile* file, int32_t maxLength) = 0;
    // Writes the text up to its first zero byte.
    virtual bool writeString(KZFile* file, const std::string& text) = 0;
    // Absolute position from the start; 0 on success.
    virtual int32_t seek(KZFile* file, int32_t position) = 0;
    virtual int32_t tell(KZFile* file) = 0;
    virtual bool eof(KZFile* file) = 0;
    virtual void flush(KZFile* file) = 0;
    // Closes the file and detaches it from its owner. False when something written to it
    // could not be stored (the file then keeps its earlier contents).
    virtual bool close(KZFile* file) = 0;
    virtual int32_t size(KZFile* file) = 0;

    virtual bool exists(const std::string& path) = 0;
    // Maps a disk path below this back end's folder to its virtual path.
    virtual bool normalisePath(std::string& out, const std::string& path) = 0;
    // The disk path behind a virtual path.
    virtual bool getActualPath(std::string& out, const std::string& path) = 0;
    // True when the path is this back end's mount prefix or a leading part of it.
    virtual bool coversMountPoint(const std::string& path) = 0;
    // Listings append full virtual paths; extension "*" matches every file, any other matches
    // in any letter case.
    virtual void list(std::vector<std::string>& out, const std::string& folder,
                      const std::string& extension) = 0;
    virtual void listFolders(std::vector<std::string>& out, const std::string& folder) = 0;
    // A folder's own files first, then each subfolder's tree, depth first.
    virtual void listRecursive(std::vector<std::string>& out, const std::string& folder,
                               const std::string& extension);

    // Whether a virtual path may be used at all: no "..", no empty component inside it, no
    // backslash and no zero byte. Logs an error line when it is refused.
    static bool checkPath(const std::string& path);
    // The same test without the log line.
    static bool isSafePath(const std::string& path);
};
