// The value forms of tutorial scripts, customer files and goal files, and the file lookups.
#pragma once

#include "files/KZPropertySet.h"
#include "tutorial/COTutorial.h"

#include <string>
#include <vector>

namespace tutorial {

// The folder of scripts, customer files and goal files.
extern const char* const kFolder;

// A decimal integer: optional sign and the leading digits; none gives 0.
int readInt(const std::string& text);
// A decimal number; none gives 0.
float readFloat(const std::string& text);

// Pieces between "|", empty ones dropped.
std::vector<std::string> barList(const std::string& text);
// "x.y"; false (and an error line naming the key) when a piece is missing.
bool position(const std::string& text, const std::string& key, float& x, float& y);
// "key.x.y_key.x.y"; items with fewer than three pieces are skipped with an error line.
std::vector<TutorialArrow> arrowList(const std::string& text, const std::string& key);
// "slot-hearts_slot-hearts"; items without both pieces are skipped with an error line.
std::vector<TutorialHeartDrop> heartList(const std::string& text, const std::string& key);
// The bobbing direction of an arrow key: each E +1 and W -1 across, each S +1 and N -1 down.
void arrowDirection(const std::string& key, int& dx, int& dy);
// The kind code a goal item must have: "goods" 1, "label" 7, anything else 0 (any kind).
int itemKind(const std::string& word);

// "/assets/entityTypes/tutorial/<name>.kzc".
std::string scriptPath(const std::string& name);
// Loads a customer or goal file: the plain name, else (with a stage name) name_stage. False
// when neither exists; the set is then empty.
bool loadWithStageFallback(const std::string& name, const std::string& stageName,
                           KZPropertySet& out);

// The pictures a script's first step in this mode shows (its blocker's, its balloon's and the
// picture in it), as the tutorial starts; none when the script cannot be read.
std::vector<std::string> firstStepPictures(const std::string& name);

// The first-step pictures of the tutorials a day of the stage may open with: its level
// tutorial (level 0: none), its floor's assembly and add-on introductions and the introductions
// of its stations not yet seen.
std::vector<std::string> dayTutorialPictures(const std::string& stage, int level);

// A customer file's requests: the fixed ones, then those drawn by type (drawn through
// pickOfType, which may be empty).
std::vector<CustomerRequest> customerRequests(const KZPropertySet& file);

} // namespace tutorial
