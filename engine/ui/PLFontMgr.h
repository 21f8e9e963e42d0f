// The resource manager of font definitions ("kfn" files under the asset tree); owns the
// FreeType library that every face of the program is opened with.
#pragma once

#include "core/KZSingleton.h"
#include "entity/KZResourceManager.h"
#include "ui/PLFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

class PLFontMgr : public KZSingleton<PLFontMgr>, public KZResourceManager<PLFont*> {
    friend class KZSingleton<PLFontMgr>;

public:
    void getExtensions(std::vector<std::string>& out) override { registerExtensions(out); }
    static void registerExtensions(std::vector<std::string>& out);

    // The file recorded for a definition name; "N/A" with an error line when there is none.
    std::string getDefinitionPath(const std::string& name) const;
    // The same without the error line: false when the name has no file.
    bool findDefinitionPath(const std::string& name, std::string& path) const;

    // Null when FreeType could not start; no face opens then.
    FT_Library getLibrary() const { return m_library; }

protected:
    PLFont* loadResource(const std::string& name) override { return createResource(name); }
    void freeResource(PLFont* font) override;
    void reloadResource(PLFont* font, const std::string& path) override;

private:
    PLFontMgr();
    ~PLFontMgr() override;

    PLFont* createResource(const std::string& name);

    FT_Library m_library = nullptr;
};
