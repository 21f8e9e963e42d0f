/*
 * Collects entries in memory, each with its key and a full copy of its bytes, and lays them out as
 * one archive. Entries come in one by one or from a disk folder that addTree walks depth first,
 * and both ways append to the same list. build passes over that list for the size, for the file
 * bytes and for the directory, so all of them follow adding order. writeTo builds the whole
 * archive before it creates the target, so one that is too large touches no file.
 */
#include "files/KZPackWriter.h"

#include "files/PLFileSystem.h"
#include "os/OsFiles.h"

#include <cstdint>
#include <limits>

namespace {
// Lowest byte first whatever the machine's byte order: 0x01020304 goes out as 04 03 02 01.
void putU32(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

bool readDiskFile(const std::string& path, std::string& out) {
    PLFileHandlePtr handle = PLFileSystem::instance()->openFile(path, false);
    if (!handle) {
        return false;
    }
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, handle->stream())) > 0) {
        out.append(buffer, got);
    }
    // fread returns 0 both at the end and on an error, so ferror has to tell a whole file from one
    // cut short.
    return std::ferror(handle->stream()) == 0;
}
} // namespace

void KZPackWriter::addFolder(const std::string& key) {
    m_entries.push_back({key, true, {}});
}

void KZPackWriter::addFile(const std::string& key, const std::string& data) {
    m_entries.push_back({key, false, data});
}

// Call before addTree. The match is plain text, so the path must be spelled as the walk builds it,
// folder plus name.
void KZPackWriter::skipDiskFile(const std::string& diskPath) {
    m_skipped = diskPath;
}

// The file system refuses keys with a backslash, so such a file could never be read back.
bool KZPackWriter::refuseBackslash(const std::string& diskPath) {
    if (diskPath.find('\\') == std::string::npos) {
        return true;
    }
    m_error = "a name with a backslash cannot be packed: " + diskPath;
    return false;
}

bool KZPackWriter::addTree(const std::string& diskFolder) {
    bool isFolder = false;
    if (!os::pathExists(diskFolder, &isFolder) || !isFolder) {
        m_error = "cannot read the folder " + diskFolder;
        return false;
    }
    addFolder("/");
    return addTreeBelow(diskFolder, "/");
}

bool KZPackWriter::addTreeBelow(const std::string& diskFolder, const std::string& keyFolder) {
    PLFileSystem* platform = PLFileSystem::instance();
    std::vector<std::string> files;
    platform->listFiles(diskFolder, "*", files);
    for (const std::string& name : files) {
        if (diskFolder + name == m_skipped) {
            continue;
        }
        std::string data;
        if (!refuseBackslash(diskFolder + name)) {
            return false;
        }
        if (!readDiskFile(diskFolder + name, data)) {
            m_error = "cannot read " + diskFolder + name;
            return false;
        }
        addFile(keyFolder + name, data);
    }
    std::vector<std::string> folders;
    platform->listFolders(diskFolder, folders);
    for (const std::string& name : folders) {
        if (!refuseBackslash(diskFolder + name)) {
            return false;
        }
        addFolder(keyFolder + name + "/");
        if (!addTreeBelow(diskFolder + name + "/", keyFolder + name + "/")) {
            return false;
        }
    }
    return true;
}

bool KZPackWriter::build(std::string& out) const {
    // Positions are signed 32-bit when read back.
    constexpr uint64_t kLimit = std::numeric_limits<int32_t>::max();
    uint64_t total = 12;
    for (const Entry& entry : m_entries) {
        // 16 is the four 32-bit directory fields: key length, folder flag, offset and size. For
        // "/" and a 3-byte "/a", total is 12 + 17 + 21 = 50, and the entry count's 4 bytes make
        // 54.
        total += entry.data.size() + 16 + entry.key.size();
    }
    if (total + 4 > kLimit) {
        return false;
    }
    out.clear();
    out.reserve(static_cast<size_t>(total + 4));
    out.append("KZPK", 4);
    putU32(out, 1);
    putU32(out, 0); // directory offset, filled in below
    std::vector<uint32_t> offsets;
    for (const Entry& entry : m_entries) {
        offsets.push_back(static_cast<uint32_t>(out.size()));
        out += entry.data;
    }
    const auto directoryOffset = static_cast<uint32_t>(out.size());
    // Overwrites the zero at bytes 8 to 11, in putU32's byte order.
    for (int i = 0; i < 4; ++i) {
        out[8 + i] = static_cast<char>((directoryOffset >> (8 * i)) & 0xFF);
    }
    putU32(out, static_cast<uint32_t>(m_entries.size()));
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries[i];
        putU32(out, static_cast<uint32_t>(entry.key.size()));
        out += entry.key;
        putU32(out, entry.folder ? 1 : 0);
        putU32(out, offsets[i]);
        putU32(out, static_cast<uint32_t>(entry.data.size()));
    }
    return true;
}

bool KZPackWriter::writeTo(const std::string& diskPath) const {
    std::string bytes;
    if (!build(bytes)) {
        return false;
    }
    PLFileHandlePtr handle = PLFileSystem::instance()->createFile(diskPath, false);
    if (!handle) {
        return false;
    }
    // A short write has to be marked before commit, whose result is what the caller gets.
    if (std::fwrite(bytes.data(), 1, bytes.size(), handle->stream()) != bytes.size()) {
        handle->markFailed();
    }
    return handle->commit();
}
