// The screen changes a lower layer asks for and a higher one makes: the day's end hands its
// results to the summary, a pad or the summary enters the world map, the map and the summary
// start a minigame, the map plays the new mall's cinematic. The game hands one over at start-up
// (setScreenChanges); without one, nothing changes and each asks reports failure. Also the
// resources an entity type names, read without making an entity: what a screen will load, so
// that it can be decoded ahead of the click that opens it.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

class KZEntity;
class PLDBTable;

class ScreenChanges {
public:
    // Appends the current mall's map stage; false when none opened (the caller keeps its stage).
    virtual bool enterWorldMap() = 0;
    // Hands a finished day's results to the summary screen; false when summary is none.
    virtual bool setSummaryResults(KZEntity* summary, int takings, const std::string& department,
                                   int rating, float satisfaction, int goal, int bestCombo) = 0;
    // Whether stage is a minigame's stage.
    virtual bool isMinigame(KZEntity* stage) = 0;
    // Sets a minigame's stage going on a department's goods.
    virtual void startMinigame(KZEntity* stage, const std::string& department,
                               bool fromSummary) = 0;
    // Plays the named cinematic on a new screen of the game area's size under the root.
    virtual void playCinematic(const std::string& name) = 0;
    // Starts decoding the current mall's map's pictures on other cores and holds its fonts
    // (holdFontsAhead), so that a click onto the map finds them ready.
    virtual void decodeWorldMapAhead() = 0;
    // The picture files a minigame's stage shows as it opens, before its board is dealt: its
    // type's, its intro pad's and its consoles'. Empty when type is no minigame.
    virtual std::vector<std::string> minigamePictures(const std::string& type,
                                                      bool fromSummary) = 0;

protected:
    ~ScreenChanges() = default;
};

// Null takes it back.
void setScreenChanges(ScreenChanges* changes);
ScreenChanges& screenChanges();

// ---- what a screen opens with

class KZEntityType;

// A component class's property that names a resource.
struct ResourceProperty {
    const char* className;
    const char* property;
};

// The pictures an entity shows through its sprite and its button's normal state.
extern const ResourceProperty kShownPictures[2];

// The resource names an entity of the type sets through those properties as it is made, then
// those of its includes' children and its own children, as they are built; each name once,
// appended to out.
void resourceNamesOfType(const KZEntityType* type, const ResourceProperty* properties, size_t count,
                         std::vector<std::string>& out);
template <size_t N>
void resourceNamesOfType(const KZEntityType* type, const ResourceProperty (&properties)[N],
                         std::vector<std::string>& out) {
    resourceNamesOfType(type, properties, N, out);
}

// The file of a picture name when it is a picture file (not an animation's description); empty
// otherwise.
std::string pictureFileOf(const std::string& name);

// The picture files of the names that are picture files, each once.
std::vector<std::string> pictureFilesOf(const std::vector<std::string>& names);

// The picture files the types show, and those of the extra picture names, each once; types
// that do not exist are skipped.
std::vector<std::string> pictureFilesOfTypes(const std::vector<std::string>& typeNames,
                                             const std::vector<std::string>& pictureNames = {});

// The fonts named by the texts and buttons of the types, each once; types that do not exist
// are skipped.
std::vector<std::string> fontsOfTypes(const std::vector<std::string>& typeNames);

// Holds the fonts loaded for a screen that a click may open, as its pictures decode ahead: at
// most one hold per font, however often asked. Names without a font are skipped.
void holdFontsAhead(const std::vector<std::string>& names);
// Lets the held fonts go once a screen opened: the screen's own texts hold what it uses.
void releaseFontsHeldAhead();
// The fonts held ahead, in the order first held.
std::vector<std::string> fontsHeldAhead();

// ---- damaged game data

// A screen opens only when its entity type was made, its component is on it and no table it
// read while being made failed; otherwise it is taken away again and the player gets the
// "gameDataError" notice (shown by the front end at the root's next update, over whatever
// screen then stands), so that no damaged file leaves an empty screen, and the caller keeps
// its own.

// One error line naming the file and what is wrong with it, and the notice.
void reportGameDataDamage(const std::string& file, const std::string& what);
// The notice alone, for a file whose line was already written where it was read.
void noticeGameDataDamage();
// Reports so far: a screen whose making adds one is refused.
int gameDataDamageCount();
// Whether a notice waits to be shown; the first call after a report answers true.
bool takeGameDataNotice();

// Loads a game table; a missing or unreadable one (its reader names the file) gives the notice.
bool loadGameTable(PLDBTable& table, const std::string& path);

// The file of an entity type, for lines about it.
std::string entityTypeFileOf(const std::string& type);

// Whether the type exists and is made; a type that is not gets reported.
bool gameTypeIsMade(const std::string& type);

// The screen of the type appended under the root, when it is made, carries the component named
// (unless null) and a clickable button on each of the keys; null otherwise, with the report and
// nothing left appended.
KZEntity* openScreen(const std::string& type, const char* component,
                     std::initializer_list<const char*> buttonKeys = {});
// The same below another entity: a pad over a screen.
KZEntity* openScreenIn(KZEntity* parent, const std::string& type, const char* component,
                       std::initializer_list<const char*> buttonKeys = {});

// The main menu, with its four buttons.
KZEntity* openMainMenu();
