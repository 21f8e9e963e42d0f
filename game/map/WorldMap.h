// The one way onto the world map: the current mall's map stage appended to the root, with the
// map music.
#pragma once

#include "base/MRK3Save.h"

#include <string>
#include <vector>

class KZEntity;

// Appends the current mall's map stage ("<world>_Map") under the root and pushes the map music;
// while a passed day's minigame is due, that minigame opens instead (openDueMinigame) and true
// is returned, so that every way onto the map meets it once.
// The mall opened is the one MRK3Save::playedMalls plays; a damaged save standing past its
// reached mall is moved back and saved. False, with an error line and nothing appended, when no
// mall can be played or the department table cannot be read or names a department twice or not
// at all: the caller then keeps its own stage.
bool enterWorldMap();
// The minigame a passed day left due, appended under the root and started as the summary starts
// it. The key stays in the save while it runs: the minigame clears it as it ends (its result
// credited, or Skip or Map clicked), so a game ended in it brings it back once. Null, with the
// key cleared and saved, when none is due or it cannot open (told: one line when this build
// does not carry it, the damaged-data notice when its type does not make).
KZEntity* openDueMinigame();

// The map stage type of a mall, "<world>_Map"; empty, with nothing logged, when the world table
// has no row for the mall or no such entity type exists.
std::string worldMapType(int mall);
// The last mall this build carries: the highest, up to the fifth, with a map or a department of
// its own. Its next step is the end of the game.
int lastMall();
// Whether the player has finished the game: the mall reached lies past the last mall.
bool gameFinished();
// The number the end of the game's own pictures and cinematic carry, whichever mall is the last.
constexpr int kGameEndNumber = MRK3Save::kLastMall + 1;
// The world view's picture for the mall reached: "malAll_WhenInW<reached>", or the finished
// world's once the game is over.
std::string worldViewPictureName();

// The picture files the current mall's map shows as it opens: its type's, its background's and
// its department buttons' dressing. Empty when the mall has no map.
std::vector<std::string> worldMapPictures();
// The fonts the current mall's map's texts use as it opens. Empty when the mall has no map.
std::vector<std::string> worldMapFonts();
// Starts decoding those pictures on other cores and holds those fonts until a screen opens, so
// that a click onto the map finds them ready.
void decodeWorldMapAhead();
