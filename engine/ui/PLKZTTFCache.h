// TrueType files held in memory once per path, shared by every FreeType face and effect-layer
// buffer that names them; a file is freed when its last user lets go.
#pragma once

#include "core/KZRefCounted.h"
#include "core/KZSingleton.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class PLKZTTF : public KZRefCounted {
public:
    std::vector<uint8_t> data;
    int32_t users = 1;
    int32_t size = 0;
};

class PLKZTTFCache : public KZSingleton<PLKZTTFCache> {
    friend class KZSingleton<PLKZTTFCache>;

public:
    // The file's bytes, read on the first acquire of the path. A file that cannot be read gives
    // null and is not cached, so no release is owed for it.
    const uint8_t* acquire(const std::string& path);
    // Byte size of the cached file; 0 for a path not cached.
    int32_t find(const std::string& path) const;
    void release(const std::string& path);

private:
    PLKZTTFCache() = default;
    ~PLKZTTFCache() = default;

    static bool readWhole(const std::string& path, std::vector<uint8_t>& out);

    std::map<std::string, boost::intrusive_ptr<PLKZTTF>> m_files;
};
