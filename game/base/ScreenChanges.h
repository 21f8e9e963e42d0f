// The screen changes a lower layer asks for and a higher one makes: the day's end hands its
// results to the summary, a pad or the summary enters the world map, the map and the summary
// start a minigame, the map plays the new mall's cinematic. The game hands one over at start-up
// (setScreenChanges); without one, nothing changes and each asks reports failure. Also the
// resources an entity type names, read without making an entity: what a screen will load, so
// that it can be decoded ahead of the click that opens it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class KZEntity;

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
    // Plays the named cinematic on screen, a full-size node of its own.
    virtual void playCinematic(KZEntity* screen, const std::string& name) = 0;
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
