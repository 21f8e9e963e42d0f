// The picture of a department that the jigsaw and the swap game cut: the department's entity
// type is built apart from the tree as for a shop day, its stations readied for a still picture,
// and the shop objects that show inside a window are kept, stripped of everything but their
// nodes and renderables so that nothing in the picture reacts or reaches a play stage.
#pragma once

#include "entity/KZEntity.h"
#include "items/COItem.h"
#include "minigames/COMinigames.h"

#include <string>
#include <vector>

struct DepartmentPicture {
    std::string department;
    // The picture of the department's own background; empty when it has none.
    std::string background;
    // Accepted objects in the department's order, taken off the department; their positions
    // are still in the department's space.
    std::vector<KZEntityPtr> scenery;
};

// The department of a new board: up to 100 draws for one that differs from `last`, which then
// records it. With nothing open, the opener's department stands in.
std::string chooseDepartment(const std::vector<std::string>& open, std::string& last,
                             const std::string& fallback);

// Whether a shop object's picture belongs in a department picture: not upgraded beyond level
// "1", not a temporary or running-out picture.
bool isPictureScenery(const std::string& picture);

// Strict overlap: touching edges do not count.
bool rectsOverlap(const NodeRect& a, const NodeRect& b);

// Builds the department and collects the objects overlapping `window` (department space).
// False, with an error line, when no entity type has that name. The global play-stage pointer
// and the global pause are as before afterwards; the department itself is released.
bool buildDepartmentPicture(const std::string& department, const NodeRect& window,
                            DepartmentPicture& out);
