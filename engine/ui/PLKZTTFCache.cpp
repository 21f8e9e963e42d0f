/*
 * Reads font files whole into memory and counts the users of each path. Every successful acquire
 * needs one release, and the byte pointer holds only until the last of them.
 */
#include "ui/PLKZTTFCache.h"

#include "files/KZFileSystem.h"

const uint8_t* PLKZTTFCache::acquire(const std::string& path) {
    auto found = m_files.find(path);
    if (found != m_files.end()) {
        ++found->second->users;
        return found->second->data.data();
    }
    // A new entry starts with one user, which stands for this first acquire.
    boost::intrusive_ptr<PLKZTTF> file(new PLKZTTF());
    if (!readWhole(path, file->data)) {
        return nullptr;
    }
    file->size = static_cast<int32_t>(file->data.size());
    m_files[path] = file;
    return file->data.data();
}

int32_t PLKZTTFCache::find(const std::string& path) const {
    auto found = m_files.find(path);
    return found == m_files.end() ? 0 : found->second->size;
}

void PLKZTTFCache::release(const std::string& path) {
    auto found = m_files.find(path);
    // Releasing an unknown path does nothing.
    if (found == m_files.end()) {
        return;
    }
    if (--found->second->users <= 0) {
        m_files.erase(found);
    }
}

bool PLKZTTFCache::readWhole(const std::string& path, std::vector<uint8_t>& out) {
    KZFileSystem* fs = KZFileSystem::instance();
    KZFilePtr file = fs->open(path, false);
    if (!file) {
        return false;
    }
    const int32_t size = fs->size(file.get());
    bool ok = size > 0;
    if (ok) {
        out.resize(static_cast<size_t>(size));
        // A short read counts as a failure, so a truncated font is not cached.
        ok = fs->read(file.get(), out.data(), static_cast<uint32_t>(size)) ==
             static_cast<uint32_t>(size);
    }
    // Reached after failures too, so the file does not stay open.
    fs->close(file.get());
    return ok;
}
