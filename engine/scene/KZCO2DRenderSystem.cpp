#include "scene/KZCO2DRenderSystem.h"

#include "platform/PLGraphics.h"

KZCO2DRenderSystem::KZCO2DRenderSystem() {
    KZEntitySystem* entities = KZEntitySystem::instance();
    entities->registerSubSystem(CO2DRenderable::classId(), this);
    entities->eventRootReleased.connect(this, &KZCO2DRenderSystem::onRootReleased);
}

KZCO2DRenderSystem::~KZCO2DRenderSystem() {
    if (KZEntitySystem* entities = KZEntitySystem::existingInstance()) {
        if (entities->getSubSystem(CO2DRenderable::classId()) == this) {
            entities->unregisterSubSystem(CO2DRenderable::classId());
        }
    }
}

void KZCO2DRenderSystem::onRootReleased() {
    destroy();
}

void KZCO2DRenderSystem::drawNode(PLGraphics& graphics, const Wrapper* wrapper) {
    CO2DRenderable* renderable = wrapper->component;
    if (renderable && !renderable->getOwnVisible()) {
        return;
    }
    bool pushed = false;
    CO2DNode* node = nullptr;
    if (renderable) {
        graphics.pushState(*renderable->getDrawState());
        pushed = true;
        node = renderable->node.get();
    } else if ((node = wrapper->entity->getComponent<CO2DNode>())) {
        const PLTransform2D& transform = node->getTransform();
        graphics.pushNodeTransform(transform, node->getRotation(), node->getScaling());
        pushed = true;
    }
    size_t index = 0;
    drawChildren(graphics, wrapper, index, true);
    if (renderable) {
        // Without a node there is no box to fill.
        if (renderable->getDrawBG() && node) {
            const KZColor3f& bg = renderable->getBgColor();
            graphics.fillRect(bg.r, bg.g, bg.b, truncateToInt(node->getWidth()),
                              truncateToInt(node->getHeight()));
        }
        renderable->draw(graphics);
    }
    drawChildren(graphics, wrapper, index, false);
    if (pushed) {
        graphics.popState();
    }
}

void KZCO2DRenderSystem::drawChildren(PLGraphics& graphics, const Wrapper* wrapper, size_t& index,
                                      bool behind) {
    for (; index < wrapper->children.size(); ++index) {
        const Wrapper* child = wrapper->children[index];
        if (behind && child->entity->zOrder() >= 0) {
            return;
        }
        drawNode(graphics, child);
    }
}
