#include "scene/COMouse.h"

namespace {

COMouse::SpriteHitTest gSpriteHitTest = nullptr;

} // namespace

COMouseTargets::COMouseTargets(KZEntity* owner) {
    node.setEntity(owner);
    renderable.setEntity(owner);
}

void COMouse::registerClass() {
    declareComponentClass<COMouse, KZComponent>("COMouse")
        .addEvent("eventMouseOut", &COMouse::eventMouseOut)
        .addEvent("eventMouseIn", &COMouse::eventMouseIn)
        .addEvent("eventLeftMouseDown", &COMouse::eventLeftMouseDown)
        .addEvent("eventLeftMouseUp", &COMouse::eventLeftMouseUp)
        .addEvent("eventLeftMouseClick", &COMouse::eventLeftMouseClick)
        .addEvent("eventRightMouseDown", &COMouse::eventRightMouseDown)
        .addEvent("eventRightMouseUp", &COMouse::eventRightMouseUp)
        .addEvent("eventRightMouseClick", &COMouse::eventRightMouseClick)
        .addEvent("eventWheelScroll", &COMouse::eventWheelScroll)
        .addMethod("getMouseIsOver", &COMouse::getMouseIsOver);
}

COMouse::COMouse(KZEntity* owner) : KZComponent(owner), targets(new COMouseTargets(owner)) {}

COMouse::~COMouse() = default;

void COMouse::setSpriteHitTest(SpriteHitTest test) {
    gSpriteHitTest = test;
}

bool COMouse::hitTest(float x, float y) {
    if (hitTestDelegate) {
        return hitTestDelegate(owner(), x, y);
    }
    if (CO2DRenderable* renderable = targets->renderable.get()) {
        bool hit = false;
        if (!gSpriteHitTest || !gSpriteHitTest(owner(), truncateToInt(x), truncateToInt(y), hit)) {
            hit = renderable->containsPoint(x, y);
        }
        // A sprite is the entity's renderable, so one visibility test serves both; it comes
        // last because it walks every ancestor while the box rejects most points at once.
        return hit && renderable->getVisible();
    }
    if (CO2DNode* node = targets->node.get()) {
        return node->containsLocalPoint(x, y);
    }
    return false;
}
