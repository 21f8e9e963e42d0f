/*
 * Decides whether a point hits the target by the first means present: the owner's delegate, the
 * entity's picture, or its node.
 */
#include "ui/CO2DDropTarget.h"

#include "entity/KZCOAutoPtr.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"

struct CO2DDropTargetPrivate {
    KZCOAutoPtr<CO2DAnim> anim;
    KZCOAutoPtr<CO2DNode> node;
};

CO2DDropTarget::CO2DDropTarget(KZEntity* owner)
    : KZComponent(owner), m_private(new CO2DDropTargetPrivate()) {
    m_private->anim.setEntity(owner);
    m_private->node.setEntity(owner);
}

// Defined here because unique_ptr needs the complete private struct to delete it.
CO2DDropTarget::~CO2DDropTarget() = default;

bool CO2DDropTarget::containsPoint(KZEntity* dragged, float x, float y) {
    // A set delegate decides alone: its false is not followed by the picture or node test.
    if (hitTest) {
        return hitTest(dragged, x, y);
    }
    if (CO2DAnim* anim = m_private->anim.get()) {
        return anim->hitTest(truncateToInt(x), truncateToInt(y));
    }
    if (CO2DNode* node = m_private->node.get()) {
        return node->containsLocalPoint(x, y);
    }
    return false;
}

void CO2DDropTarget::registerClass() {
    declareComponentClass<CO2DDropTarget, KZComponent>("CO2DDropTarget")
        .addEvent("eventDragOver", &CO2DDropTarget::eventDragOver)
        .addEvent("eventDragOut", &CO2DDropTarget::eventDragOut)
        .addEvent("eventDragDrop", &CO2DDropTarget::eventDragDrop);
}
