#include "ui/PLFont.h"

#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "files/KZFileSystem.h"
#include "ui/PLFontMgr.h"
#include "ui/PLFreeTypeFont.h"

#include <algorithm>
#include <deque>

void FontDefinition::load(FontDefinition& definition, const std::string& path) {
    PLFontMgr* manager = PLFontMgr::instance();
    std::deque<std::string> chain{getFileBaseName(path)};
    KZPropertySet scratch;
    scratch.load(path);
    while (scratch.has("extends")) {
        const std::string parent = scratch.getString("extends");
        // A cycle would never end the walk: the first repeated name stops it.
        if (std::find(chain.begin(), chain.end(), parent) != chain.end()) {
            KZLOG_ERROR("Font definition %s extends itself through %s", chain.back().c_str(),
                        parent.c_str());
            break;
        }
        chain.push_front(parent);
        scratch.clear();
        scratch.load(manager->getDefinitionPath(parent));
    }
    for (const std::string& name : chain) {
        definition.properties.load(manager->getDefinitionPath(name));
    }
    const KZPropertySet& merged = definition.properties;
    auto intOr = [&merged](const char* key, int32_t absent) {
        return merged.has(key) ? merged.getInt(key) : absent;
    };
    definition.colorR = intOr("colorR", 0);
    definition.colorG = intOr("colorG", 0);
    definition.colorB = intOr("colorB", 0);
    definition.colorA = intOr("colorA", 255);
    definition.trueTypePath = "/assets/fonts/" + merged.getString("fontFile");
    definition.fontSize = intOr("fontSize", 255);
    definition.lineHeightAdjust = intOr("lineHeightAdjust", 100);
}

PLFont::PLFont(const std::string& path) {
    load(path);
}

PLFont::~PLFont() {
    unload();
}

void PLFont::load(const std::string& path) {
    unload();
    if (!KZFileSystem::instance()->exists(path)) {
        KZLOG_DEBUG("Font doesn't exist: %s", path.c_str());
        if (path != defaultPath) {
            load(defaultPath);
        }
        return;
    }
    m_definition = std::make_unique<FontDefinition>();
    FontDefinition::load(*m_definition, path);
    const std::string& trueTypePath = m_definition->trueTypePath;
    if (KZFileSystem::instance()->exists(trueTypePath)) {
        auto freeType = std::make_unique<PLFreeTypeFont>(trueTypePath, m_definition->fontSize);
        // A file that FreeType cannot open is as unusable as a missing one.
        if (freeType->hasFace()) {
            m_freeType = std::move(freeType);
            m_loaded = true;
            eventReloaded.raise();
            return;
        }
    } else {
        KZLOG_DEBUG("Font file doesn't exist: %s", trueTypePath.c_str());
    }
    if (path != defaultPath) {
        load(defaultPath);
    }
}

void PLFont::unload() {
    m_freeType.reset();
    m_definition.reset();
    m_loaded = false;
}

int32_t PLFont::getFxCount() const {
    if (!m_definition || !m_definition->properties.has("fx.count")) {
        return 0;
    }
    return m_definition->properties.getInt("fx.count");
}

int32_t PLFont::getHeight() const {
    return m_freeType ? m_freeType->getHeight() : 0;
}

int32_t PLFont::getAscent() const {
    return m_freeType ? m_freeType->getAscent() : 0;
}
