/*
 * Creates, reloads and frees animations for the resource manager base class, keeping a stack of
 * the names in progress so that nested requests can be recognised.
 */
#include "scene/KZAnimDataMgr.h"

#include "core/KZLog.h"
#include "core/PLMisc.h"
#include "platform/PLWindow.h"

#include <algorithm>
#include <cstdarg>

KZAnimDataMgr::KZAnimDataMgr() {
    KZLOG_DEBUG("KZAnimDataMgr::KZAnimDataMgr");
    // The window goes after the manager: the pictures' textures belong to its device.
    PLWindow::instance();
    scanAssets();
}

KZAnimDataMgr::~KZAnimDataMgr() {
    KZLOG_DEBUG("KZAnimDataMgr::~KZAnimDataMgr");
    // Done here because a virtual call from the base destructor would no longer reach this class's
    // freeResource.
    destroyResources();
}

void KZAnimDataMgr::getExtensions(std::vector<std::string>& out) {
    out.insert(out.end(), {"kad", "png", "jpg"});
}

bool KZAnimDataMgr::hasf(const char* format, ...) const {
    va_list args;
    va_start(args, format);
    const std::string name = PLMisc::instance()->formatV(format, args);
    va_end(args);
    return hasResource(name);
}

bool KZAnimDataMgr::isLoading(const std::string& name) const {
    return std::find(m_loading.begin(), m_loading.end(), name) != m_loading.end();
}

KZAnimData* KZAnimDataMgr::loadResource(const std::string& name) {
    // Pushed before construction, so isLoading already reports the name to whatever the
    // constructor calls.
    m_loading.push_back(name);
    auto* data = new KZAnimData(getResourcePath(name));
    m_loading.pop_back();
    return data;
}

void KZAnimDataMgr::freeResource(KZAnimData* data) {
    delete data;
}

void KZAnimDataMgr::reloadResource(KZAnimData* data, const std::string& path) {
    // isLoading compares names, so the path is reduced to one.
    m_loading.push_back(getFileBaseName(path));
    data->load(path);
    m_loading.pop_back();
}
