// The malls the content carries, as its world table, its department table and its map types
// give them. Nothing here logs: the save reads them to decide which mall a profile plays, and the
// map tells of damage when it opens.
#pragma once

#include <string>

class PLDBTable;

// The map stage type the world table names for the mall, "<world>_Map", when that type exists;
// empty otherwise.
std::string mapTypeIn(const PLDBTable& worlds, int mall);
// The last mall the tables carry: the highest, up to the fifth, with a map or a department of its
// own; 1 when there is none.
int lastMallIn(const PLDBTable& worlds, const PLDBTable& stages);
