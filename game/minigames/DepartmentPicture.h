// The picture of a department that the jigsaw and the swap game cut: the department's entity
// type is built apart from the tree as for a shop day, its stations readied for a still picture,
// and the shop objects that show inside a window are kept, stripped of everything but their
// nodes and renderables so that nothing in the picture reacts or reaches a play stage.
#pragma once

#include "entity/KZEntity.h"
#include "items/COItem.h"
#include "minigames/COMinigames.h"

#include <memory>
#include <string>
#include <vector>

class KZAnimDataHold;
class KZEntityType;

struct DepartmentPicture {
    std::string department;
    // The picture of the department's own background; empty when it has none.
    std::string background;
    // Accepted objects in the department's order, taken off the department; their positions
    // are still in the department's space.
    std::vector<KZEntityPtr> scenery;
    // Keeps every picture the department loaded, shown or not, until the board that cuts it
    // is dealt: the board shows the same ones again, and each decodes once.
    std::shared_ptr<KZAnimDataHold> hold;
};

// The department of a new board: up to 100 draws for one that differs from `last`, which then
// records it. With nothing open, the opener's department stands in.
std::string chooseDepartment(const std::vector<std::string>& open, std::string& last,
                             const std::string& fallback);

// The department drawn ahead for a board (then cleared and recorded in `last`), else a new
// draw by chooseDepartment.
std::string takeDepartment(std::string& drawnAhead, const std::vector<std::string>& open,
                           std::string& last, const std::string& fallback);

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

// The picture files a department's picture shows: its background's and its objects'.
std::vector<std::string> departmentPictureFiles(const std::string& department);

// The entity types the board of a game that cuts a department picture (the jigsaw and the swap
// game) adds as it is dealt; empty for any other type.
std::vector<std::string> pictureGameBoardTypes(const KZEntityType* type);

// The department the first board of a picture game of `type` will show, drawn now so that the
// pictures decoded ahead of its opening are the ones it shows: the draw stays until that board
// takes it, and a second call while it waits gives the same one. Empty, with no draw, when
// nothing is open.
std::string drawDepartmentAhead(const std::string& type);
// The draw waiting for `type`, taken once; empty without one, or when the open departments are
// no longer those it was drawn from (the board then draws its own).
std::string takeDepartmentDrawnAhead(const std::string& type, const std::vector<std::string>& open);
// Drops every draw still waiting: a screen opened and its own pictures are dropped.
void forgetDepartmentsDrawnAhead();
