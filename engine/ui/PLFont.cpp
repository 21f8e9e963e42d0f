#include "ui/PLFont.h"

#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "files/KZFileSystem.h"
#include "ui/PLFontMgr.h"
#include "ui/PLFreeTypeFont.h"
#include "ui/PLTextLayout.h"

#include <algorithm>
#include <deque>

namespace {

// An integer key of the merged definition, reported and rewritten when it is not a number
// within low..high, so that every later reader sees the safe value.
void boundInt(KZPropertySet& set, const std::string& path, const std::string& key, int32_t low,
              int32_t high) {
    if (!set.has(key)) {
        return;
    }
    const std::string text = set.getString(key);
    int value = 0;
    const bool number = readPropertyInt(text, value);
    if (number && value >= low && value <= high) {
        return;
    }
    const int32_t safe = number ? std::clamp(value, low, high) : low;
    KZLOG_ERROR("Font definition %s: %s=%s is outside %d..%d; using %d", path.c_str(), key.c_str(),
                text.c_str(), low, high, safe);
    set.setInt(key, safe);
}

void boundFloat(KZPropertySet& set, const std::string& path, const std::string& key, float low,
                float high) {
    if (!set.has(key)) {
        return;
    }
    const float value = set.getFloatOr(key, 0.0f);
    if (value >= low && value <= high) {
        return;
    }
    const float safe = std::clamp(value, low, high);
    KZLOG_ERROR("Font definition %s: %s=%s is outside %g..%g; using %g", path.c_str(), key.c_str(),
                set.getString(key).c_str(), double(low), double(high), double(safe));
    set.setString(key, formatString("%g", double(safe)));
}

// Bounds of what a definition can mean: a size no taller than a screen (every glyph's bitmap
// is kept, so larger sizes only cost memory), a few effect layers (each draws the whole
// text), a blur the stack blur can do, a contour no wider than the font size, offsets within
// a texture and no more gradient stops than the colour table has entries.
void boundDefinition(KZPropertySet& set, const std::string& path) {
    boundInt(set, path, "fontSize", 1, FontDefinition::maxFontSize);
    boundInt(set, path, "fx.count", 0, FontDefinition::maxLayers);
    const int32_t layers = set.has("fx.count") ? set.getInt("fx.count") : 0;
    for (int32_t i = 0; i < layers; ++i) {
        const std::string layer = "fx." + std::to_string(i) + ".";
        boundInt(set, path, layer + "blur", 0, 254);
        boundFloat(set, path, layer + "weight", -20.0f, 20.0f);
        boundInt(set, path, layer + "offsetX", -PLTextLayout::maxCanvasSide,
                 PLTextLayout::maxCanvasSide);
        boundInt(set, path, layer + "offsetY", -PLTextLayout::maxCanvasSide,
                 PLTextLayout::maxCanvasSide);
        boundInt(set, path, layer + "color.count", 0, FontDefinition::maxColorStops);
    }
}

} // namespace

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
    boundDefinition(definition.properties, path);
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
    if (openFace()) {
        return;
    }
    if (path == defaultPath) {
        KZLOG_ERROR("Font definition %s: no usable TrueType file %s; its texts stay empty",
                    path.c_str(), m_definition->trueTypePath.c_str());
        return;
    }
    // The definition's size, colours and layers stay; only the face is the default one's, so
    // a light caption on a dark banner does not turn into the default's dark letters.
    if (KZFileSystem::instance()->exists(defaultPath)) {
        FontDefinition fallback;
        FontDefinition::load(fallback, defaultPath);
        KZLOG_ERROR("Font definition %s: no usable TrueType file %s; using %s", path.c_str(),
                    m_definition->trueTypePath.c_str(), fallback.trueTypePath.c_str());
        m_definition->trueTypePath = fallback.trueTypePath;
        if (openFace()) {
            return;
        }
    }
    load(defaultPath);
}

bool PLFont::openFace() {
    const std::string& trueTypePath = m_definition->trueTypePath;
    if (!KZFileSystem::instance()->exists(trueTypePath)) {
        KZLOG_DEBUG("Font file doesn't exist: %s", trueTypePath.c_str());
        return false;
    }
    auto freeType = std::make_unique<PLFreeTypeFont>(trueTypePath, m_definition->fontSize);
    // A file that FreeType cannot open is as unusable as a missing one.
    if (!freeType->hasFace()) {
        return false;
    }
    m_freeType = std::move(freeType);
    m_loaded = true;
    eventReloaded.raise();
    return true;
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
