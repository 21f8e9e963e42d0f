#include "ui/PLFont.h"

#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "files/KZFileSystem.h"
#include "ui/PLFontMgr.h"
#include "ui/PLFreeTypeFont.h"
#include "ui/PLTextLayout.h"

#include <algorithm>
#include <charconv>
#include <deque>
#include <limits>

namespace {

// The number that is the whole text, with at most blanks and a '+' before it: "12px" or
// "2.5" is no size.
template <typename Number> bool readWholeNumber(const std::string& text, Number& out) {
    size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t");
    if (first == std::string::npos) {
        return false;
    }
    if (text[first] == '+') {
        ++first;
    }
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    const auto result = std::from_chars(begin, end, out);
    return begin < end && result.ec == std::errc() && result.ptr == end;
}

// An integer key of the merged definition, reported and rewritten with its default when it is
// not a number within low..high, so that every later reader sees a value the key can mean.
void boundInt(KZPropertySet& set, const std::string& path, const std::string& key, int32_t low,
              int32_t high, int32_t absent) {
    if (!set.has(key)) {
        return;
    }
    const std::string text = set.getString(key);
    int value = 0;
    if (readWholeNumber(text, value) && value >= low && value <= high) {
        return;
    }
    KZLOG_ERROR("Font definition %s: %s=%s is outside %d..%d; using %d", path.c_str(), key.c_str(),
                text.c_str(), low, high, absent);
    set.setInt(key, absent);
}

void boundFloat(KZPropertySet& set, const std::string& path, const std::string& key, float low,
                float high) {
    if (!set.has(key)) {
        return;
    }
    const std::string text = set.getString(key);
    float value = 0.0f;
    if (readWholeNumber(text, value) && value >= low && value <= high) {
        return;
    }
    KZLOG_ERROR("Font definition %s: %s=%s is outside %g..%g; using 0", path.c_str(), key.c_str(),
                text.c_str(), double(low), double(high));
    set.setString(key, "0");
}

// Bounds of what a definition can mean: a size no taller than a screen (every glyph's bitmap
// is kept, so larger sizes only cost memory), colours of one byte, a few effect layers (each
// draws the whole text), a blur the stack blur can do, a contour no wider than the font size,
// offsets within a texture and no more gradient stops than the colour table has entries.
void boundDefinition(KZPropertySet& set, const std::string& path) {
    constexpr int32_t anyInt = std::numeric_limits<int32_t>::max();
    boundInt(set, path, "fontSize", 1, FontDefinition::maxFontSize, 255);
    boundInt(set, path, "colorR", 0, 255, 0);
    boundInt(set, path, "colorG", 0, 255, 0);
    boundInt(set, path, "colorB", 0, 255, 0);
    boundInt(set, path, "colorA", 0, 255, 255);
    boundInt(set, path, "lineHeightAdjust", -anyInt, anyInt, 100);
    boundInt(set, path, "fx.count", 0, FontDefinition::maxLayers, 0);
    const int32_t layers = set.has("fx.count") ? set.getInt("fx.count") : 0;
    for (int32_t i = 0; i < layers; ++i) {
        const std::string layer = "fx." + std::to_string(i) + ".";
        boundInt(set, path, layer + "blur", 0, 254, 0);
        boundFloat(set, path, layer + "weight", -20.0f, 20.0f);
        boundInt(set, path, layer + "offsetX", -PLTextLayout::maxCanvasSide,
                 PLTextLayout::maxCanvasSide, 0);
        boundInt(set, path, layer + "offsetY", -PLTextLayout::maxCanvasSide,
                 PLTextLayout::maxCanvasSide, 0);
        boundInt(set, path, layer + "color.count", 0, FontDefinition::maxColorStops, 0);
        const int32_t stops =
            set.has(layer + "color.count") ? set.getInt(layer + "color.count") : 0;
        for (int32_t k = 0; k < stops; ++k) {
            const std::string stop = layer + "color." + std::to_string(k) + ".";
            boundInt(set, path, stop + "R", 0, 255, 0);
            boundInt(set, path, stop + "G", 0, 255, 0);
            boundInt(set, path, stop + "B", 0, 255, 0);
            boundInt(set, path, stop + "A", 0, 255, 255);
        }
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
    // The definition's size, colours and layers stay; only the face is another one, so a
    // light caption on a dark banner does not turn into the default's dark letters. Each
    // unusable file is told once, however many definitions name it.
    const std::string unusable = m_definition->trueTypePath;
    const bool tell = KZFileSystem::instance()->firstDamageReport(unusable);
    for (const std::string& candidate : fallbackFaces(path, unusable)) {
        m_definition->trueTypePath = candidate;
        if (openFace()) {
            if (tell) {
                KZLOG_ERROR("Font definition %s: no usable TrueType file %s; using %s",
                            path.c_str(), unusable.c_str(), candidate.c_str());
            }
            return;
        }
    }
    m_definition->trueTypePath = unusable;
    if (tell) {
        KZLOG_ERROR("Font definition %s: no usable TrueType file %s and no other face opens; "
                    "its texts stay empty",
                    path.c_str(), unusable.c_str());
    }
}

std::vector<std::string> PLFont::fallbackFaces(const std::string& path,
                                               const std::string& unusable) {
    std::vector<std::string> faces;
    KZFileSystem* files = KZFileSystem::instance();
    if (path != defaultPath && files->exists(defaultPath)) {
        FontDefinition fallback;
        FontDefinition::load(fallback, defaultPath);
        faces.push_back(fallback.trueTypePath);
    }
    // Then every face the game ships, in name order.
    std::vector<std::string> shipped;
    files->list(shipped, "/assets/fonts/", "ttf");
    std::sort(shipped.begin(), shipped.end());
    faces.insert(faces.end(), shipped.begin(), shipped.end());
    std::vector<std::string> distinct;
    for (const std::string& face : faces) {
        if (face != unusable &&
            std::find(distinct.begin(), distinct.end(), face) == distinct.end()) {
            distinct.push_back(face);
        }
    }
    return distinct;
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
