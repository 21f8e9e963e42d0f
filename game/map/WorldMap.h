// The one way onto the world map: the current mall's map stage appended to the root, with the
// map music.
#pragma once

// Appends the current mall's map stage ("<world>_Map") under the root and pushes the map music.
// False, with an error line and nothing appended, when the world table has no row for the
// current mall, the department table cannot be read, or no map type exists for its world: the
// caller then keeps its own stage.
bool enterWorldMap();
// Puts an entry in the map's place (tests); null restores the real one.
void setWorldMapEntry(bool (*entry)());
