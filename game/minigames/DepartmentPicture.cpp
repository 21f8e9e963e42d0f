/*
 * Builds the department picture that picture games cut into pieces, and picks which department it
 * shows. buildDepartmentPicture creates the department's entity, readies its stations, then moves
 * the child objects that pass isPictureScenery and overlap the window into the result. A draw can
 * be made before a board exists: drawDepartmentAhead stores it by game type in the map behind
 * drawsAhead(), and takeDepartmentDrawnAhead removes it again. takeDepartment uses such a draw if
 * it gets one and otherwise falls back on chooseDepartment.
 */
#include "minigames/DepartmentPicture.h"

#include "base/MRK3Save.h"
#include "base/ScreenChanges.h"
#include "core/KZLog.h"
#include "core/KZMath.h"
#include "core/KZStringUtil.h"
#include "entity/KZEntitySystem.h"
#include "entity/KZEntityType.h"
#include "entity/KZEntityTypeMgr.h"
#include "minigames/COMinigamesJigsaw.h"
#include "minigames/COMinigamesSwap.h"
#include "minigames/MinigameSteps.h"
#include "play/COPlayStage.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/KZAnimDataMgr.h"
#include "ui/COTimer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <utility>

namespace {

constexpr const char* kPictureWho = "DepartmentPicture";
constexpr int kDraws = 100;
constexpr const char* k3x3Mock = "miniGames3x3Mock";

using minigames::randomIndex;

// A null entity or one without children is left as it is.
void removeFirstChild(KZEntity* entity) {
    if (entity && entity->getNumChildren() > 0) {
        entity->removeChildAt(0);
    }
}

// Only the node and the renderables stay, in the whole subtree: a show point or figure below
// an object would otherwise still take clicks and call a stage that is gone.
void stripToPicture(KZEntity* entity) {
    CO2DRenderable* renderable = entity->getComponent<CO2DRenderable>();
    for (int classId : entity->getComponents()) {
        if (classId == CO2DNode::classId()) {
            continue;
        }
        KZComponent* component = entity->getComponent(classId);
        // The pointer marks the renderable to keep, not its class id, so one listed under a
        // derived class's id stays too.
        if (component && component == renderable) {
            continue;
        }
        entity->removeComponent(classId);
    }
    for (int i = 0; i < entity->getNumChildren(); ++i) {
        stripToPicture(entity->getChildAt(i));
    }
}

// Puts back what building a department may change in the globals.
class StageGlobalsGuard {
public:
    StageGlobalsGuard() : m_stage(g_playStageEntity), m_pause(globalPause) {}
    ~StageGlobalsGuard() {
        g_playStageEntity = m_stage;
        globalPause = m_pause;
    }

private:
    KZEntity* m_stage;
    bool m_pause;
};

// A draw made as a picture game's pictures began decoding, with the departments it was drawn
// from.
struct DrawnAhead {
    std::string department;
    std::vector<std::string> open;
};

// One map for the whole program, keyed by game type and made on first use.
std::map<std::string, DrawnAhead>& drawsAhead() {
    static std::map<std::string, DrawnAhead> draws;
    return draws;
}

} // namespace

std::string takeDepartment(std::string& drawnAhead, const std::vector<std::string>& open,
                           std::string& last, const std::string& fallback) {
    if (drawnAhead.empty()) {
        return chooseDepartment(open, last, fallback);
    }
    // The exchange empties the caller's string, so its next board makes a fresh draw.
    last = std::exchange(drawnAhead, std::string());
    return last;
}

std::string chooseDepartment(const std::vector<std::string>& open, std::string& last,
                             const std::string& fallback) {
    if (open.empty()) {
        KZLOG_ERROR("%s: no open department; using %s", kPictureWho, fallback.c_str());
        last = fallback;
        return fallback;
    }
    std::string name;
    // The limit ends the loop when the sole open department is also the last one shown; the final
    // draw then stands, repeat or not.
    for (int draw = 0; draw < kDraws; ++draw) {
        name = open[randomIndex(static_cast<int>(open.size()))];
        if (name != last) {
            break;
        }
    }
    last = name;
    return name;
}

bool isPictureScenery(const std::string& picture) {
    if (picture.empty()) {
        return false;
    }
    if (picture.find("upgrade") != std::string::npos) {
        std::vector<std::string> tokens;
        splitString(picture, "_", tokens);
        // With "upgrade" in the name, the token after it decides: "shelf_upgrade_1" goes on to the
        // next test, "shelf_upgrade_2" is refused.
        if (stringAfter(tokens, "upgrade") != "1") {
            return false;
        }
    }
    for (const char* part : {"_tmp", "_runOut", "_almostRunOut"}) {
        if (picture.find(part) != std::string::npos) {
            return false;
        }
    }
    return true;
}

bool rectsOverlap(const NodeRect& a, const NodeRect& b) {
    // A box whose right is 100 misses one whose left is 100, but meets one whose left is 99 if
    // their heights overlap too.
    return a.top < b.bottom && a.bottom > b.top && a.left < b.right && a.right > b.left;
}

bool buildDepartmentPicture(const std::string& department, const NodeRect& window,
                            DepartmentPicture& out) {
    // Clearing first means a failed call leaves nothing of an earlier picture, just the
    // department's name.
    out = DepartmentPicture();
    out.department = department;
    if (!KZEntityTypeMgr::instance()->hasResource(department)) {
        KZLOG_ERROR("%s: no entity type for department %s; no picture", kPictureWho,
                    department.c_str());
        return false;
    }
    out.hold = std::make_shared<KZAnimDataHold>();
    // Declared before the floor, so it is destroyed after it: the globals get their old values
    // back once this function's hold on the floor has gone. It must also precede createEntity,
    // which may change them.
    StageGlobalsGuard guard;
    KZEntityPtr floor = KZEntitySystem::instance()->createEntity(department);
    if (auto* anim = floor->getComponent<CO2DAnim>()) {
        out.background = anim->getResourceName();
    }
    if (out.background.empty()) {
        KZLOG_ERROR("%s: department %s has no background", kPictureWho, department.c_str());
    }
    if (COPlayStage* stage = floor->getComponent<COPlayStage>()) {
        // The stations see this department's stage while they are readied.
        g_playStageEntity = floor.get();
        removeFirstChild(stage->saleStation());
        if (KZEntity* station = stage->get3x3Station()) {
            if (auto* anim = station->getComponent<CO2DAnim>()) {
                // This has to happen before the loop below, which judges objects by the picture
                // they carry at that moment.
                anim->setResourceName(k3x3Mock);
            }
            removeFirstChild(station);
        }
    } else {
        KZLOG_ERROR("%s: department %s has no play stage", kPictureWho, department.c_str());
    }
    // Taking child 0 each time keeps the department's order. A rejected object is let go at the
    // end of its turn, while an accepted one is held by the scenery list.
    while (floor->getNumChildren() > 0) {
        KZEntityPtr object = floor->removeChildAt(0);
        auto* anim = object->getComponent<CO2DAnim>();
        // All tests come before stripToPicture, which may remove the components they read.
        if (!anim || !isPictureScenery(anim->getResourceName()) ||
            !object->getComponent<CO2DNode>() || !rectsOverlap(getNodeRect(object.get()), window)) {
            continue;
        }
        stripToPicture(object.get());
        out.scenery.push_back(object);
    }
    // A missing background or play stage is logged but still counts as success.
    return true;
}

std::vector<std::string> departmentPictureFiles(const std::string& department) {
    KZEntityTypeMgr* types = KZEntityTypeMgr::instance();
    if (!types->hasResource(department)) {
        return {};
    }
    // Shop objects name their picture through the item; the 3x3 station shows its mock-up.
    const ResourceProperty shown[] = {kShownPictures[0], kShownPictures[1], {"COItem", "picName"}};
    // The mock-up is listed for every known department, without checking that it has a 3x3
    // station.
    std::vector<std::string> names = {k3x3Mock};
    resourceNamesOfType(types->acquire(department, true), shown, names);
    return pictureFilesOf(names);
}

std::vector<std::string> pictureGameBoardTypes(const KZEntityType* type) {
    if (!type) {
        return {};
    }
    // The first picture game found in component order decides.
    for (int id : type->getComponentOrder()) {
        if (id == COMinigamesJigsaw::classId()) {
            return COMinigamesJigsaw::boardTypes();
        }
        if (id == COMinigamesSwap::classId()) {
            return COMinigamesSwap::boardTypes();
        }
    }
    return {};
}

std::string drawDepartmentAhead(const std::string& type) {
    std::vector<std::string> open = MRK3Save::getOpenDepartments();
    if (open.empty()) {
        return std::string();
    }
    auto found = drawsAhead().find(type);
    // The whole list is compared, order included, so a newly opened department makes the old draw
    // stale and a new one replaces it.
    if (found != drawsAhead().end() && found->second.open == open) {
        return found->second.department;
    }
    // As the first board draws: no department before it.
    std::string none;
    // Braced initialisers run left to right, so chooseDepartment reads the list before it is moved
    // away. Swapping the two fields would hand it an emptied list.
    DrawnAhead draw{chooseDepartment(open, none, std::string()), std::move(open)};
    drawsAhead()[type] = draw;
    return draw.department;
}

std::string takeDepartmentDrawnAhead(const std::string& type,
                                     const std::vector<std::string>& open) {
    auto found = drawsAhead().find(type);
    if (found == drawsAhead().end()) {
        return std::string();
    }
    // Moved out before the erase, which destroys the entry. The draw is used up even when the
    // lists differ and an empty name is returned.
    DrawnAhead draw = std::move(found->second);
    drawsAhead().erase(found);
    return draw.open == open ? draw.department : std::string();
}

void forgetDepartmentsDrawnAhead() {
    drawsAhead().clear();
}
