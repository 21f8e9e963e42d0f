#include "ui/PLFontMgr.h"

#include "core/KZLog.h"

PLFontMgr::PLFontMgr() {
    KZLOG_DEBUG("PLFontMgr::PLFontMgr");
    scanAssets();
    if (FT_Init_FreeType(&m_library) != 0) {
        KZLOG_ERROR("FreeType could not be initialised");
        m_library = nullptr;
    }
}

PLFontMgr::~PLFontMgr() {
    KZLOG_DEBUG("PLFontMgr::~PLFontMgr");
    // Every face belongs to the library, so the fonts go first.
    destroyResources();
    if (m_library) {
        FT_Done_FreeType(m_library);
    }
}

void PLFontMgr::registerExtensions(std::vector<std::string>& out) {
    out.push_back("kfn");
}

std::string PLFontMgr::getDefinitionPath(const std::string& name) const {
    std::string path;
    if (!findDefinitionPath(name, path)) {
        KZLOG_ERROR("Resource not found: [%s]", name.c_str());
        return "N/A";
    }
    return path;
}

bool PLFontMgr::findDefinitionPath(const std::string& name, std::string& path) const {
    // A name acquired without a file has an entry with no path: it reads as not found too.
    const Entry* entry = getEntry(name);
    if (!entry || entry->path.empty()) {
        return false;
    }
    path = entry->path;
    return true;
}

PLFont* PLFontMgr::createResource(const std::string& name) {
    return new PLFont(getDefinitionPath(name));
}

void PLFontMgr::freeResource(PLFont* font) {
    delete font;
}

void PLFontMgr::reloadResource(PLFont* font, const std::string& path) {
    font->load(path);
}
