#include "base/ScreenChanges.h"

#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "entity/KZEntityType.h"
#include "entity/KZEntityTypeMgr.h"
#include "scene/KZAnimDataMgr.h"
#include "ui/PLFontMgr.h"

#include <algorithm>

namespace {
// Until the game hands one over, every change is refused.
class NoScreenChanges final : public ScreenChanges {
public:
    bool enterWorldMap() override {
        KZLOG_ERROR("no screen changes: the world map cannot open");
        return false;
    }
    bool setSummaryResults(KZEntity*, int, const std::string&, int, float, int, int) override {
        return false;
    }
    bool isMinigame(KZEntity*) override { return false; }
    void startMinigame(KZEntity*, const std::string&, bool) override {}
    void playCinematic(KZEntity*, const std::string& name) override {
        KZLOG_ERROR("no screen changes: cinematic %s cannot play", name.c_str());
    }
    void decodeWorldMapAhead() override {}
    std::vector<std::string> minigamePictures(const std::string&, bool) override { return {}; }
};

NoScreenChanges g_noScreenChanges;
ScreenChanges* g_screenChanges = nullptr;
} // namespace

void setScreenChanges(ScreenChanges* changes) {
    g_screenChanges = changes;
}

ScreenChanges& screenChanges() {
    return g_screenChanges ? *g_screenChanges : g_noScreenChanges;
}

// ---- what a screen opens with

const ResourceProperty kShownPictures[2] = {{"CO2DAnim", "resourceName"},
                                            {"CO2DButton", "normalImage"}};

namespace {

void namesOfType(const KZEntityType* type, int depth, const ResourceProperty* properties,
                 size_t count, std::vector<std::string>& out) {
    if (!type || depth > KZEntityType::maxNesting) {
        return;
    }
    for (int id : type->getComponentOrder()) {
        const KZComponentSettings* settings = type->getMergedSettings(id);
        const std::string className = settings ? settings->getClassName() : std::string();
        for (size_t i = 0; i < count; ++i) {
            const KZValueHolderPtr value = className == properties[i].className
                                               ? settings->getSettingValue(properties[i].property)
                                               : nullptr;
            if (value && value->getType() == typeOf<std::string>() &&
                !value->as<std::string>().empty() &&
                std::find(out.begin(), out.end(), value->as<std::string>()) == out.end()) {
                out.push_back(value->as<std::string>());
            }
        }
    }
    for (const std::string& name : type->getIncludes()) {
        if (const KZEntityType* include = type->getIncludeType(name)) {
            for (const KZEntityTypePtr& child : include->getChildren().elements()) {
                namesOfType(child.get(), depth + 1, properties, count, out);
            }
        }
    }
    for (const KZEntityTypePtr& child : type->getChildren().elements()) {
        namesOfType(child.get(), depth + 1, properties, count, out);
    }
}

} // namespace

void resourceNamesOfType(const KZEntityType* type, const ResourceProperty* properties, size_t count,
                         std::vector<std::string>& out) {
    namesOfType(type, 0, properties, count, out);
}

std::string pictureFileOf(const std::string& name) {
    KZAnimDataMgr* anims = KZAnimDataMgr::instance();
    if (name.empty() || !anims->hasResource(name)) {
        return std::string();
    }
    const std::string path = anims->getResourcePath(name);
    const bool picture = hasFileExtension(path, "png") || hasFileExtension(path, "jpg") ||
                         hasFileExtension(path, "jpeg");
    return picture ? path : std::string();
}

std::vector<std::string> pictureFilesOfTypes(const std::vector<std::string>& typeNames,
                                             const std::vector<std::string>& pictureNames) {
    std::vector<std::string> names = pictureNames;
    KZEntityTypeMgr* types = KZEntityTypeMgr::instance();
    for (const std::string& typeName : typeNames) {
        if (types->hasResource(typeName)) {
            resourceNamesOfType(types->acquire(typeName, true), kShownPictures, names);
        }
    }
    return pictureFilesOf(names);
}

std::vector<std::string> pictureFilesOf(const std::vector<std::string>& names) {
    std::vector<std::string> files;
    for (const std::string& name : names) {
        std::string path = pictureFileOf(name);
        if (!path.empty() && std::find(files.begin(), files.end(), path) == files.end()) {
            files.push_back(std::move(path));
        }
    }
    return files;
}

std::vector<std::string> fontsOfTypes(const std::vector<std::string>& typeNames) {
    const ResourceProperty used[] = {{"CO2DPLText", "font"}, {"CO2DButton", "font"}};
    std::vector<std::string> names;
    KZEntityTypeMgr* types = KZEntityTypeMgr::instance();
    for (const std::string& typeName : typeNames) {
        if (types->hasResource(typeName)) {
            resourceNamesOfType(types->acquire(typeName, true), used, names);
        }
    }
    return names;
}

namespace {
std::vector<std::string>& heldAhead() {
    static std::vector<std::string> names;
    return names;
}
} // namespace

void holdFontsAhead(const std::vector<std::string>& names) {
    PLFontMgr* fonts = PLFontMgr::instance();
    std::vector<std::string>& held = heldAhead();
    for (const std::string& name : names) {
        if (fonts->hasResource(name) && std::find(held.begin(), held.end(), name) == held.end()) {
            fonts->acquire(name, false);
            held.push_back(name);
        }
    }
}

void releaseFontsHeldAhead() {
    PLFontMgr* fonts = PLFontMgr::existingInstance();
    for (const std::string& name : heldAhead()) {
        if (fonts) {
            fonts->release(name);
        }
    }
    heldAhead().clear();
}

std::vector<std::string> fontsHeldAhead() {
    return heldAhead();
}
