/*
 * Keeps an entity's draw state and answers whether it is visible and whether a point hits it.
 * Setters write straight into drawState, while transform, rotation, scaling and clip size are
 * copied from the node only when updateDrawState runs, so they can be stale until getDrawState is
 * called. Visibility and hit tests climb the ancestors through getParentRenderable. Changes that
 * can alter picking are reported to COMouse.
 */
#include "scene/CO2DRenderable.h"

#include "core/KZEnum.h"
#include "scene/COMouse.h"

#include <algorithm>
#include <cmath>

namespace {

// Clamps into 0..1; a NaN stays as it is.
float clampUnit(float v) {
    if (v < 0.0f) {
        return 0.0f;
    }
    if (v > 1.0f) {
        return 1.0f;
    }
    return v;
}

} // namespace

void CO2DRenderable::registerClass() {
    KZEnumTypeImpl<KZPixelSnap>::instance()
        ->declare("KZPixelSnap")
        .addValue(KZ_PIXEL_AUTO, "KZ_PIXEL_AUTO")
        .addValue(KZ_PIXEL_SNAP, "KZ_PIXEL_SNAP")
        .addValue(KZ_PIXEL_NOSNAP, "KZ_PIXEL_NOSNAP");
    // The visible property is not symmetric: it writes the own flag but reads the combined result,
    // so true written under a hidden ancestor reads back as false.
    declareComponentClass<CO2DRenderable, KZComponent>("CO2DRenderable")
        .addProperty("visible", &CO2DRenderable::getVisible, &CO2DRenderable::setVisible)
        .addProperty("opacity", &CO2DRenderable::getOpacity, &CO2DRenderable::setOpacity)
        .addProperty("drawBG", &CO2DRenderable::getDrawBG, &CO2DRenderable::setDrawBG)
        .addProperty("bgColor", &CO2DRenderable::getBgColor, &CO2DRenderable::setBgColor)
        .addProperty("colorize", &CO2DRenderable::getColorize, &CO2DRenderable::setColorize)
        .addProperty("clipContents", &CO2DRenderable::getClipContents,
                     &CO2DRenderable::setClipContents)
        .addProperty("pixelSnap", &CO2DRenderable::getPixelSnap, &CO2DRenderable::setPixelSnap);
}

CO2DRenderable::CO2DRenderable(KZEntity* owner) : KZComponent(owner) {
    node.setEntity(owner);
    COMouse::noteChange(owner);
}

// A hidden or clipping one no longer hides or cuts its subtree.
void CO2DRenderable::leavingOwner() {
    COMouse::noteChange(owner());
}

void CO2DRenderable::draw(PLGraphics&) {}

bool CO2DRenderable::getVisible() const {
    for (const CO2DRenderable* r = this; r; r = r->getParentRenderable()) {
        if (!r->m_visible) {
            return false;
        }
    }
    return true;
}

void CO2DRenderable::setVisible(bool visible) {
    // Compared with the own flag, not getVisible, so a change made under a hidden ancestor is
    // still stored.
    if (visible != m_visible) {
        m_visible = visible;
        COMouse::noteChange(owner());
    }
}

void CO2DRenderable::setClipContents(bool clip) {
    if (clip != drawState.clipEnabled) {
        drawState.clipEnabled = clip;
        COMouse::noteChange(owner());
    }
}

void CO2DRenderable::setOpacity(float opacity) {
    // Clamped before the comparison: at opacity 1, setting 1.5 changes nothing and notes nothing.
    const float clamped = clampUnit(opacity);
    // Hit tests of their own may ignore the transparent.
    if (clamped != drawState.opacity) {
        drawState.opacity = clamped;
        COMouse::noteChange(owner());
    }
}

KZColor3f CO2DRenderable::getColorize() const {
    return {drawState.tint[0], drawState.tint[1], drawState.tint[2]};
}

void CO2DRenderable::setColorize(const KZColor3f& color) {
    drawState.tint[0] = clampUnit(color.r);
    drawState.tint[1] = clampUnit(color.g);
    drawState.tint[2] = clampUnit(color.b);
}

CO2DRenderable* CO2DRenderable::getParentRenderable() const {
    for (KZEntity* entity = owner()->getParent(); entity; entity = entity->getParent()) {
        if (CO2DRenderable* renderable = entity->getComponent<CO2DRenderable>()) {
            return renderable;
        }
    }
    return nullptr;
}

void CO2DRenderable::updateDrawState() {
    CO2DNode* own = node.get();
    // Without a node the values of the last refresh stay in place.
    if (!own) {
        return;
    }
    drawState.transform = own->getTransform();
    drawState.rotation = own->getRotation();
    drawState.scaling = own->getScaling();
    // Only the size is written here, cut to whole pixels: a width of 99.9 clips at 99.
    drawState.clipRect[2] = truncateToInt(own->getWidth());
    drawState.clipRect[3] = truncateToInt(own->getHeight());
}

PLDrawState* CO2DRenderable::getDrawState() {
    updateDrawState();
    if (node) {
        drawState.relativeTransform = true;
    }
    return &drawState;
}

bool CO2DRenderable::containsPoint(float x, float y) {
    // Logs when the entity has no node; without a box nothing is hit.
    CO2DNode* own = node.operator->();
    if (!own || !own->containsLocalPoint(x, y)) {
        return false;
    }
    // Only clipping ancestors can reject the point.
    for (CO2DRenderable* r = getParentRenderable(); r; r = r->getParentRenderable()) {
        // Ancestors that do not clip are passed over before any conversion is paid for.
        if (!r->getClipContents()) {
            continue;
        }
        CO2DNode* clipNode = r->node.operator->();
        if (!clipNode) {
            return false;
        }
        // The original point is converted afresh for each clipping ancestor. With plain top-left
        // placement, (30, 5) in a child at (80, 0) becomes (110, 5) in its parent, so a parent 100
        // wide rejects it even if the child is 50 wide.
        const KZ2DVec p = clipNode->nodeToLocal(own, {x, y});
        if (!clipNode->containsLocalPoint(p.x, p.y)) {
            return false;
        }
    }
    return true;
}
