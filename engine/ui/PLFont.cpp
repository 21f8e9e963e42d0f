#include "ui/PLFont.h"

#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "files/KZFileSystem.h"
#include "ui/PLFontMgr.h"
#include "ui/PLFreeTypeFont.h"
#include "ui/PLTextLayout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <limits>

namespace {

// One file of a definition's "extends" chain, as read on its own.
struct ChainFile {
    std::string path;
    KZPropertySet keys;
};

// What is wrong in the files of one load, told in one line per file, once until the file
// changes: every text that uses a font loads it again.
class FileProblems {
public:
    FileProblems() = default;
    FileProblems(const FileProblems&) = delete;
    FileProblems& operator=(const FileProblems&) = delete;
    ~FileProblems() {
        for (const auto& told : m_problems) {
            if (KZFileSystem::instance()->firstDamageReport(told.first)) {
                KZLOG_ERROR("Font definition %s: %s", told.first.c_str(), told.second.c_str());
            }
        }
    }

    void note(const std::string& file, const std::string& problem) {
        for (auto& told : m_problems) {
            if (told.first == file) {
                told.second += "; " + problem;
                return;
            }
        }
        m_problems.emplace_back(file, problem);
    }

private:
    std::vector<std::pair<std::string, std::string>> m_problems;
};

// Checks the merged definition's numbers. A value is read as its leading number, as every
// reader of the set does ("12px" is 12). A value with no number, or one outside what the key can
// mean, is replaced by the nearest usable value of the same key along the chain (the font's own
// file first, then its ancestors), then, for the size, by the default definition's size, and
// only then by the key's absent value.
class DefinitionBounds {
public:
    DefinitionBounds(KZPropertySet& set, const std::deque<ChainFile>& chain,
                     const std::string& path, FileProblems& problems)
        : m_set(set), m_chain(chain), m_path(path), m_problems(problems) {}
    DefinitionBounds(const DefinitionBounds&) = delete;
    DefinitionBounds& operator=(const DefinitionBounds&) = delete;

    void boundInt(const std::string& key, int32_t low, int32_t high, int32_t absent) {
        if (!m_set.has(key)) {
            // Without a size the face would open at the absent key's 255 pixels.
            if (key == "fontSize") {
                const int32_t used = defaultSize(absent);
                note(key, formatString("names no %s; using %d", key.c_str(), used));
                m_set.setInt(key, used);
            }
            return;
        }
        const std::string text = m_set.getString(key);
        int value = 0;
        const bool number = readPropertyInt(text, value);
        const bool misread = number && writtenOtherwise(text, value);
        if (number && !misread && value >= low && value <= high) {
            return;
        }
        int32_t used = absent;
        if (!usableInChain(key, low, high, used) && key == "fontSize") {
            used = defaultSize(absent);
        }
        const std::string why = misread
                                    ? formatString("reads as %d, not as the number written", value)
                                : number ? formatString("is outside %d..%d", low, high)
                                         : std::string("holds no number");
        note(key, formatString("%s=%s %s; using %d", key.c_str(), text.c_str(), why.c_str(), used));
        m_set.setInt(key, used);
    }

    void boundFloat(const std::string& key, float low, float high) {
        if (!m_set.has(key)) {
            return;
        }
        const float value = readFloat(m_set, key);
        if (value >= low && value <= high) {
            return;
        }
        float used = 0.0f;
        for (auto file = m_chain.rbegin(); file != m_chain.rend(); ++file) {
            const float candidate = readFloat(file->keys, key);
            if (candidate >= low && candidate <= high) {
                used = candidate;
                break;
            }
        }
        const std::string why = std::isnan(value)
                                    ? std::string("holds no number")
                                    : formatString("is outside %g..%g", double(low), double(high));
        note(key, formatString("%s=%s %s; using %g", key.c_str(), m_set.getString(key).c_str(),
                               why.c_str(), double(used)));
        m_set.setString(key, formatString("%g", double(used)));
    }

private:
    // Whether the leading number goes on past the whole number read from it as an exponent
    // ("1e2" reads as 1): a fraction only loses what whole pixels cannot show.
    static bool writtenOtherwise(const std::string& text, int value) {
        const char* first = text.data();
        const char* last = first + text.size();
        while (first != last && (*first == ' ' || *first == '\t' || *first == '\n')) {
            ++first;
        }
        if (first != last && *first == '+') {
            ++first;
        }
        double written = 0.0;
        const auto result = std::from_chars(first, last, written, std::chars_format::general);
        if (result.ec == std::errc::result_out_of_range) {
            return true;
        }
        return result.ec == std::errc() && std::trunc(written) != double(value);
    }

    // NaN when the key is absent or its value holds no number.
    static float readFloat(const KZPropertySet& set, const std::string& key) {
        return set.getFloatOr(key, std::numeric_limits<float>::quiet_NaN());
    }

    bool usableInChain(const std::string& key, int32_t low, int32_t high, int32_t& out) const {
        for (auto file = m_chain.rbegin(); file != m_chain.rend(); ++file) {
            int value = 0;
            if (file->keys.has(key) && readPropertyInt(file->keys.getString(key), value) &&
                !writtenOtherwise(file->keys.getString(key), value) && value >= low &&
                value <= high) {
                out = value;
                return true;
            }
        }
        return false;
    }

    // A size no file of the chain gives is the default definition's: a caption keeps a
    // readable size instead of the absent key's 255 pixels. The default's own is the normal
    // size.
    int32_t defaultSize(int32_t absent) const {
        if (m_path == PLFont::defaultPath ||
            !KZFileSystem::instance()->exists(PLFont::defaultPath)) {
            return absent;
        }
        FontDefinition fallback;
        FontDefinition::load(fallback, PLFont::defaultPath);
        return fallback.fontSize;
    }

    // Told against the file the merged value came from: the last of the chain that sets it.
    void note(const std::string& key, const std::string& problem) {
        std::string file = m_path;
        for (auto it = m_chain.rbegin(); it != m_chain.rend(); ++it) {
            if (it->keys.has(key)) {
                file = it->path;
                break;
            }
        }
        m_problems.note(file, problem);
    }

    KZPropertySet& m_set;
    const std::deque<ChainFile>& m_chain;
    const std::string m_path;
    FileProblems& m_problems;
};

// Bounds of what a definition can mean: a size no taller than a screen (every glyph's bitmap
// is kept, so larger sizes only cost memory), colours of one byte, a few effect layers (each
// draws the whole text), a blur the stack blur can do, a contour no wider than the font size,
// offsets within a texture and no more gradient stops than the colour table has entries.
void boundDefinition(KZPropertySet& set, const std::deque<ChainFile>& chain,
                     const std::string& path, FileProblems& problems) {
    constexpr int32_t anyInt = std::numeric_limits<int32_t>::max();
    DefinitionBounds bounds(set, chain, path, problems);
    bounds.boundInt("fontSize", 1, FontDefinition::maxFontSize, FontDefinition::normalFontSize);
    bounds.boundInt("colorR", 0, 255, 0);
    bounds.boundInt("colorG", 0, 255, 0);
    bounds.boundInt("colorB", 0, 255, 0);
    bounds.boundInt("colorA", 0, 255, 255);
    bounds.boundInt("lineHeightAdjust", -anyInt, anyInt, 100);
    bounds.boundInt("fx.count", 0, FontDefinition::maxLayers, 0);
    const int32_t layers = set.has("fx.count") ? set.getInt("fx.count") : 0;
    for (int32_t i = 0; i < layers; ++i) {
        const std::string layer = "fx." + std::to_string(i) + ".";
        bounds.boundInt(layer + "blur", 0, 254, 0);
        bounds.boundFloat(layer + "weight", -20.0f, 20.0f);
        bounds.boundInt(layer + "offsetX", -PLTextLayout::maxCanvasSide,
                        PLTextLayout::maxCanvasSide, 0);
        bounds.boundInt(layer + "offsetY", -PLTextLayout::maxCanvasSide,
                        PLTextLayout::maxCanvasSide, 0);
        bounds.boundInt(layer + "color.count", 0, FontDefinition::maxColorStops, 0);
        const int32_t stops =
            set.has(layer + "color.count") ? set.getInt(layer + "color.count") : 0;
        for (int32_t k = 0; k < stops; ++k) {
            const std::string stop = layer + "color." + std::to_string(k) + ".";
            bounds.boundInt(stop + "R", 0, 255, 0);
            bounds.boundInt(stop + "G", 0, 255, 0);
            bounds.boundInt(stop + "B", 0, 255, 0);
            bounds.boundInt(stop + "A", 0, 255, 255);
        }
    }
}

} // namespace

void FontDefinition::load(FontDefinition& definition, const std::string& path) {
    PLFontMgr* manager = PLFontMgr::instance();
    FileProblems problems;
    // Every file is read from the path the manager recorded for its name, and once: a value
    // that cannot be used is replaced by an ancestor's, so each is kept on its own too.
    std::deque<std::string> names{getFileBaseName(path)};
    std::deque<ChainFile> files(1);
    if (!manager->findDefinitionPath(names.front(), files.front().path)) {
        files.front().path = path;
    }
    files.front().keys.load(files.front().path);
    while (files.front().keys.has("extends")) {
        const std::string parent = files.front().keys.getString("extends");
        // A cycle would never end the walk: the first repeated name stops it. It is told with
        // the file that closes it, as the chain walks it.
        const auto repeated = std::find(names.begin(), names.end(), parent);
        if (repeated != names.end()) {
            std::string cycle;
            for (auto name = std::make_reverse_iterator(repeated + 1); name != names.rend();
                 ++name) {
                cycle += *name + " > ";
            }
            problems.note(files.front().path,
                          "extends " + parent + ", which closes the cycle " + cycle + parent);
            break;
        }
        // A missing parent ends the walk; the merge uses the definitions found.
        std::string parentPath;
        if (!manager->findDefinitionPath(parent, parentPath)) {
            problems.note(files.front().path,
                          "extends " + parent + ", which has no definition file");
            break;
        }
        names.push_front(parent);
        files.emplace_front();
        files.front().path = parentPath;
        files.front().keys.load(parentPath);
    }
    for (const ChainFile& file : files) {
        definition.properties.insertSubSet(file.keys, "");
    }
    boundDefinition(definition.properties, files, path, problems);
    const KZPropertySet& merged = definition.properties;
    auto intOr = [&merged](const char* key, int32_t absent) {
        return merged.has(key) ? merged.getInt(key) : absent;
    };
    definition.colorR = intOr("colorR", 0);
    definition.colorG = intOr("colorG", 0);
    definition.colorB = intOr("colorB", 0);
    definition.colorA = intOr("colorA", 255);
    // A definition naming no face (an empty name names none) is told here, naming its file; its
    // texts take a fallback face.
    if (merged.getStringOr("fontFile", "").empty()) {
        problems.note(files.back().path, "names no fontFile");
    }
    definition.trueTypePath = "/assets/fonts/" + merged.getStringOr("fontFile", "N/A");
    definition.fontSize = intOr("fontSize", normalFontSize);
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
    // A definition naming no face was told as it was read.
    const bool named = !m_definition->properties.getStringOr("fontFile", "").empty();
    for (const std::string& candidate : fallbackFaces(path, unusable)) {
        m_definition->trueTypePath = candidate;
        if (openFace()) {
            if (tell && named) {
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
    // An empty name leaves the fonts' folder: no face, and nothing to open at every load.
    if (trueTypePath.empty() || trueTypePath.back() == '/') {
        return false;
    }
    KZFileSystem* files = KZFileSystem::instance();
    if (!files->exists(trueTypePath)) {
        KZLOG_DEBUG("Font file doesn't exist: %s", trueTypePath.c_str());
        return false;
    }
    // A folder of that name is no face; opening it would fail with a line at every load.
    std::vector<std::string> folders;
    files->listFolders(folders, trueTypePath.substr(0, trueTypePath.rfind('/') + 1));
    if (std::find(folders.begin(), folders.end(), trueTypePath + "/") != folders.end()) {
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
