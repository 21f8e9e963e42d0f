/*
 * Routes screen-change requests through one replaceable pointer, collects the resource names that
 * entity types set, and opens screens whose data proves whole. Name collection walks a type tree;
 * the picture path then turns names into files, while the font path feeds a list of held fonts
 * that is later released as one. Damage reports share a counter and a waiting flag. Opening a
 * screen compares that counter before and after the screen is made, so a failure reported deep
 * inside its components still refuses it.
 */
#include "base/ScreenChanges.h"

#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "entity/KZEntity.h"
#include "entity/KZEntitySystem.h"
#include "entity/KZEntityType.h"
#include "entity/KZEntityTypeMgr.h"
#include "files/PLDBTable.h"
#include "scene/COMouse.h"
#include "scene/KZAnimDataMgr.h"
#include "ui/CO2DButton.h"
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
    // The refusals below write no line; only the map and the cinematic, whose absence would leave
    // the player stuck or puzzled, log an error.
    bool setSummaryResults(KZEntity*, int, const std::string&, int, float, int, int) override {
        return false;
    }
    bool isMinigame(KZEntity*) override { return false; }
    void startMinigame(KZEntity*, const std::string&, bool) override {}
    void playCinematic(const std::string& name) override {
        KZLOG_ERROR("no screen changes: cinematic %s cannot play", name.c_str());
    }
    void decodeWorldMapAhead() override {}
    std::vector<std::string> minigamePictures(const std::string&, bool) override { return {}; }
};

NoScreenChanges g_noScreenChanges;
ScreenChanges* g_screenChanges = nullptr;
} // namespace

// Only the pointer is stored, so the object must outlive its registration; pass null before
// destroying it.
void setScreenChanges(ScreenChanges* changes) {
    g_screenChanges = changes;
}

// Gives a usable object even before registration, so callers need no null test. The choice is made
// on each call; a reference kept across setScreenChanges would still point at the earlier object.
ScreenChanges& screenChanges() {
    return g_screenChanges ? *g_screenChanges : g_noScreenChanges;
}

// ---- what a screen opens with

const ResourceProperty kShownPictures[2] = {{"CO2DAnim", "resourceName"},
                                            {"CO2DButton", "normalImage"}};

namespace {

// Walks depth first: the type's components, then its includes' children, then its own. The out
// list doubles as the record of names seen, so names the caller put there are not added again. The
// depth limit ends the recursion on types nested in themselves.
void namesOfType(const KZEntityType* type, int depth, const ResourceProperty* properties,
                 size_t count, std::vector<std::string>& out) {
    if (!type || depth > KZEntityType::maxNesting) {
        return;
    }
    for (int id : type->getComponentOrder()) {
        const KZComponentSettings* settings = type->getMergedSettings(id);
        const std::string className = settings ? settings->getClassName() : std::string();
        for (size_t i = 0; i < count; ++i) {
            // Missing settings give an empty class name, which must match no row: the match is
            // what guards the dereference of settings. A row with an empty className would break
            // that.
            const KZValueHolderPtr value = className == properties[i].className
                                               ? settings->getSettingValue(properties[i].property)
                                               : nullptr;
            // The type is tested before the value is read as a string; a property holding another
            // type is passed over.
            if (value && value->getType() == typeOf<std::string>() &&
                !value->as<std::string>().empty() &&
                std::find(out.begin(), out.end(), value->as<std::string>()) == out.end()) {
                out.push_back(value->as<std::string>());
            }
        }
    }
    // Only the include's children are walked here, one level deeper, just like the type's own
    // children.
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
    // The extra names go in first, so their files lead the result and a type naming the same
    // picture adds nothing.
    std::vector<std::string> names = pictureNames;
    KZEntityTypeMgr* types = KZEntityTypeMgr::instance();
    for (const std::string& typeName : typeNames) {
        if (types->hasResource(typeName)) {
            // A type that exists but cannot be made comes back null, which the walk accepts and
            // which adds no names.
            resourceNamesOfType(types->acquire(typeName, true), kShownPictures, names);
        }
    }
    return pictureFilesOf(names);
}

std::vector<std::string> pictureFilesOf(const std::vector<std::string>& names) {
    std::vector<std::string> files;
    for (const std::string& name : names) {
        std::string path = pictureFileOf(name);
        // Compared by path, not name: two names that resolve to one file give one entry, at the
        // place of the first.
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

// The held list ensures one acquire per font, to match the single release later. Asking for the
// same name twice, in one call or two, acquires it once.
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
    // Clearing must follow the releases: names left here would be released again next time, and
    // holdFontsAhead would skip them as already held.
    heldAhead().clear();
}

std::vector<std::string> fontsHeldAhead() {
    return heldAhead();
}

// ---- damaged game data

namespace {

// The two fields are separate because showing the notice resets the flag, while the count must
// keep rising for openScreenIn to compare.
struct GameDataDamage {
    int reports = 0;
    bool noticeWaiting = false;
};

GameDataDamage& damage() {
    static GameDataDamage state;
    return state;
}

} // namespace

void reportGameDataDamage(const std::string& file, const std::string& what) {
    KZLOG_ERROR("Game data damaged: %s %s", file.c_str(), what.c_str());
    noticeGameDataDamage();
}

void noticeGameDataDamage() {
    ++damage().reports;
    damage().noticeWaiting = true;
}

int gameDataDamageCount() {
    return damage().reports;
}

// Reading clears the flag, so three reports before one call give a single notice, and the next
// call answers false.
bool takeGameDataNotice() {
    const bool waiting = damage().noticeWaiting;
    damage().noticeWaiting = false;
    return waiting;
}

bool loadGameTable(PLDBTable& table, const std::string& path) {
    if (table.load(path)) {
        return true;
    }
    noticeGameDataDamage();
    return false;
}

std::string entityTypeFileOf(const std::string& type) {
    const auto* entry = KZEntityTypeMgr::instance()->getEntry(type);
    // A type without an entry or path gets the default location: "mainMenu" gives
    // "/assets/entityTypes/mainMenu.kze".
    return entry && !entry->path.empty() ? entry->path : "/assets/entityTypes/" + type + ".kze";
}

bool gameTypeIsMade(const std::string& type) {
    KZEntityTypeMgr* types = KZEntityTypeMgr::instance();
    if (!types->hasResource(type)) {
        reportGameDataDamage(entityTypeFileOf(type), "is missing");
        return false;
    }
    if (!types->acquire(type, true)) {
        // Its reader has named the file and what fails in it; one failing field fails the
        // whole type.
        noticeGameDataDamage();
        return false;
    }
    return true;
}

KZEntity* openScreenIn(KZEntity* parent, const std::string& type, const char* component,
                       std::initializer_list<const char*> buttonKeys) {
    if (!gameTypeIsMade(type)) {
        return nullptr;
    }
    // Taken after the type check and just before the making, so older damage does not count
    // against this screen: 2 before and 2 after passes, 3 after refuses.
    const int reportsBefore = gameDataDamageCount();
    KZEntity* screen = parent->appendNewChild(type);
    std::string missing;
    if (component && !screen->getCO(component)) {
        missing = component;
    }
    for (const char* key : buttonKeys) {
        // Once something is missing the later checks are skipped, so the report names just the
        // first fault, with the component ahead of the buttons.
        KZEntity* keyed = missing.empty() ? screen->getByKey(key) : nullptr;
        // A button without its mouse is drawn but takes no click.
        if (missing.empty() &&
            !(keyed && keyed->getComponent<CO2DButton>() && keyed->getComponent<COMouse>())) {
            missing = std::string("clickable button \"") + key + "\"";
        }
    }
    if (!missing.empty()) {
        reportGameDataDamage(entityTypeFileOf(type), "has no " + missing);
    }
    // A table the screen read while being made failed (and was told): a screen built on it
    // would be empty or stuck.
    if (!missing.empty() || gameDataDamageCount() != reportsBefore) {
        // Held until the block ends, so the screen is not destroyed while it is still being
        // detached from its parent.
        const KZEntityPtr held = screen->removeFromParent();
        return nullptr;
    }
    return screen;
}

KZEntity* openScreen(const std::string& type, const char* component,
                     std::initializer_list<const char*> buttonKeys) {
    return openScreenIn(KZEntitySystem::instance()->getRoot(), type, component, buttonKeys);
}

KZEntity* openMainMenu() {
    return openScreen("mainMenu", "COMainMenu", {"play", "option", "help", "exit"});
}
