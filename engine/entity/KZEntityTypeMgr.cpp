/*
 * Loads entity types by name and keeps the chain of names being read on a stack, so that an
 * include met during a load can be refused when it closes a cycle or nests too deep.
 */
#include "entity/KZEntityTypeMgr.h"

#include "core/KZLog.h"

#include <algorithm>

KZEntityTypeMgr::KZEntityTypeMgr() {
    KZLOG_DEBUG("KZEntityTypeMgr::KZEntityTypeMgr");
    // Calls the getExtensions override, so it has to run here: in the base constructor that
    // function is still pure virtual.
    scanAssets();
}

KZEntityTypeMgr::~KZEntityTypeMgr() {
    KZLOG_DEBUG("KZEntityTypeMgr::~KZEntityTypeMgr");
    destroyResources();
}

void KZEntityTypeMgr::getExtensions(std::vector<std::string>& out) {
    out.push_back("kze");
}

bool KZEntityTypeMgr::isLoading(const std::string& name) const {
    return std::find(m_loading.begin(), m_loading.end(), name) != m_loading.end();
}

std::string KZEntityTypeMgr::loadingType() const {
    return m_loading.empty() ? std::string() : m_loading.back();
}

KZEntityType* KZEntityTypeMgr::loadResource(const std::string& name) {
    if (isLoading(name)) {
        KZLOG_ERROR("Entity type %s includes itself", name.c_str());
        return nullptr;
    }
    // With 64 names on the stack a 65th is refused.
    if (static_cast<int>(m_loading.size()) >= KZEntityType::maxNesting) {
        KZLOG_ERROR("Entity type %s is included more than %d levels deep", name.c_str(),
                    KZEntityType::maxNesting);
        return nullptr;
    }
    m_loading.push_back(name);
    KZEntityTypePtr type(new KZEntityType());
    const bool loaded = type->load(getResourcePath(name));
    // Popped on failure too; a name left behind would make the next load of it look like a cycle.
    m_loading.pop_back();
    if (!loaded) {
        return nullptr;
    }
    // The manager's own reference; freeResource drops it.
    type->addRef();
    return type.get();
}

void KZEntityTypeMgr::freeResource(KZEntityType* type) {
    if (type) {
        type->releaseRef();
    }
}

void KZEntityTypeMgr::reloadResource(KZEntityType* type, const std::string& path) {
    // A deleted file leaves the type as it was last read.
    if (!path.empty()) {
        type->reload(path);
    }
}
