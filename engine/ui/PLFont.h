// A font as texts use it: the merged font definition ("kfn" property sets along their
// "extends" chain) and the FreeType face it names, reloaded in place when the file changes.
#pragma once

#include "core/KZEvent.h"
#include "files/KZPropertySet.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PLFreeTypeFont;

struct FontDefinition {
    static constexpr int32_t maxFontSize = 1024;
    // The size of a definition whose chain and default definition give no usable one.
    static constexpr int32_t normalFontSize = 24;
    static constexpr int32_t maxLayers = 16;
    static constexpr int32_t maxColorStops = 256;

    std::string trueTypePath;
    int32_t fontSize = 0;
    int32_t colorR = 0;
    int32_t colorG = 0;
    int32_t colorB = 0;
    int32_t colorA = 0;
    int32_t lineHeightAdjust = 0;
    KZPropertySet properties;

    // Reads the definition at path merged over the definitions it extends, each read from the
    // path the font manager recorded for its name.
    static void load(FontDefinition& definition, const std::string& path);
};

class PLFont {
public:
    static constexpr const char* defaultPath = "/assets/fonts/default.kfn";

    explicit PLFont(const std::string& path);
    virtual ~PLFont();
    PLFont(const PLFont&) = delete;
    PLFont& operator=(const PLFont&) = delete;

    // Falls back to the default definition when the file is missing, and to the default
    // definition's face (or, failing that, any face under the fonts folder that opens) when
    // its own TrueType file is missing or unusable.
    void load(const std::string& path);
    void unload();

    int32_t getFxCount() const;
    bool isLoaded() const { return m_loaded; }
    const FontDefinition* getDefinition() const { return m_definition.get(); }
    // Null when no face could be opened, not even the default's.
    PLFreeTypeFont* getFreeTypeFont() const { return m_freeType.get(); }
    // Height in whole pixels; 0 without a face.
    int32_t getHeight() const;
    int32_t getAscent() const;

private:
    // Opens the definition's TrueType file; false when it is missing or FreeType refuses it.
    bool openFace();
    // The faces to try instead of an unusable one, best first.
    static std::vector<std::string> fallbackFaces(const std::string& path,
                                                  const std::string& unusable);

    std::unique_ptr<FontDefinition> m_definition;
    bool m_loaded = false;

public:
    KZEvent<void()> eventReloaded;

private:
    std::unique_ptr<PLFreeTypeFont> m_freeType;
};
