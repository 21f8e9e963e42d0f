#include "minigames/DepartmentPicture.h"

#include "core/KZLog.h"
#include "core/KZMath.h"
#include "core/KZStringUtil.h"
#include "entity/KZEntitySystem.h"
#include "entity/KZEntityTypeMgr.h"
#include "minigames/MinigameSteps.h"
#include "play/COPlayStage.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "ui/COTimer.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr const char* kPictureWho = "DepartmentPicture";
constexpr int kDraws = 100;
constexpr const char* k3x3Mock = "miniGames3x3Mock";

using minigames::randomIndex;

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

} // namespace

std::string chooseDepartment(const std::vector<std::string>& open, std::string& last,
                             const std::string& fallback) {
    if (open.empty()) {
        KZLOG_ERROR("%s: no open department; using %s", kPictureWho, fallback.c_str());
        last = fallback;
        return fallback;
    }
    std::string name;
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
    return a.top < b.bottom && a.bottom > b.top && a.left < b.right && a.right > b.left;
}

bool buildDepartmentPicture(const std::string& department, const NodeRect& window,
                            DepartmentPicture& out) {
    out = DepartmentPicture();
    out.department = department;
    if (!KZEntityTypeMgr::instance()->hasResource(department)) {
        KZLOG_ERROR("%s: no entity type for department %s; no picture", kPictureWho,
                    department.c_str());
        return false;
    }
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
                anim->setResourceName(k3x3Mock);
            }
            removeFirstChild(station);
        }
    } else {
        KZLOG_ERROR("%s: department %s has no play stage", kPictureWho, department.c_str());
    }
    while (floor->getNumChildren() > 0) {
        KZEntityPtr object = floor->removeChildAt(0);
        auto* anim = object->getComponent<CO2DAnim>();
        if (!anim || !isPictureScenery(anim->getResourceName()) ||
            !object->getComponent<CO2DNode>() || !rectsOverlap(getNodeRect(object.get()), window)) {
            continue;
        }
        stripToPicture(object.get());
        out.scenery.push_back(object);
    }
    return true;
}
