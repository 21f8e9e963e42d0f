// Builds KZPK archives: header, the files' bytes, then the directory. Used by the packing tool
// and by tests that need archives of a given shape.
#pragma once

#include <string>
#include <vector>

class KZPackWriter {
public:
    // Keys are "/" + the path below the archive's root; folder keys end with "/" ("/" is the
    // root). Entries are written in the order they were added.
    void addFolder(const std::string& key);
    void addFile(const std::string& key, const std::string& data);
    // The root entry and every file and folder below a disk folder ("/"-terminated), folders
    // before their contents; names beginning with "." are left out. False when the folder or
    // a file cannot be read, or a name holds a backslash.
    bool addTree(const std::string& diskFolder);
    // Leaves one disk file out of addTree: an archive written into the folder it packs.
    void skipDiskFile(const std::string& diskPath);
    // Why addTree failed.
    const std::string& lastError() const { return m_error; }

    // The archive's bytes; false when it would not fit the format's 32-bit fields.
    bool build(std::string& out) const;
    // Writes the archive to a disk file, replacing it only once all of it is written.
    bool writeTo(const std::string& diskPath) const;

private:
    struct Entry {
        std::string key;
        bool folder = false;
        std::string data;
    };

    bool addTreeBelow(const std::string& diskFolder, const std::string& keyFolder);
    bool refuseBackslash(const std::string& diskPath);

    std::vector<Entry> m_entries;
    std::string m_skipped;
    std::string m_error;
};
