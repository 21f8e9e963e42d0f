// Base of every component drawn in 2D: the draw state the render pass pushes for its entity
// (from the entity's node, with opacity, tint, blending, clipping and pixel snapping), the
// visibility flag, a background fill, and a hit test that respects clipping ancestors.
// Subclasses draw their content in draw, in their node's local space.
#pragma once

#include "core/KZValueTypes.h"
#include "entity/KZCOAutoPtr.h"
#include "entity/KZComponent.h"
#include "platform/PLGraphics.h"
#include "scene/CO2DNode.h"

class CO2DRenderable : public KZComponent {
    KZ_REFLECTED_OBJECT(CO2DRenderable)

    explicit CO2DRenderable(KZEntity* owner);
    void leavingOwner() override;

    // Draws the content; the renderable's state is already on top of the graphics' stack.
    virtual void draw(PLGraphics& graphics);

    // True when this renderable and every renderable above it are visible.
    bool getVisible() const;
    // The own flag only: the render pass skips the subtree when it is off.
    bool getOwnVisible() const { return m_visible; }
    void setVisible(bool visible);

    float getOpacity() const { return drawState.opacity; }
    void setOpacity(float opacity);
    KZColor3f getColorize() const;
    void setColorize(const KZColor3f& color);
    bool getDrawBG() const { return m_drawBG; }
    void setDrawBG(bool drawBG) { m_drawBG = drawBG; }
    const KZColor3f& getBgColor() const { return m_bgColor; }
    void setBgColor(const KZColor3f& color) { m_bgColor = color; }
    bool getClipContents() const { return drawState.clipEnabled; }
    void setClipContents(bool clip);
    KZPixelSnap getPixelSnap() const { return drawState.pixelSnap; }
    void setPixelSnap(KZPixelSnap mode) { drawState.pixelSnap = mode; }

    // The renderable of the nearest ancestor entity that has one.
    CO2DRenderable* getParentRenderable() const;

    // Refreshes the draw state from the node (transform, rotation, scaling, clip size).
    void updateDrawState();
    // The state to push: refreshed, and relative to the enclosing state when there is a node.
    PLDrawState* getDrawState();

    // Hit test of a point in the renderable's own local space.
    bool containsPoint(float x, float y);

    // The render walk reads the flags, the draw state and the node's pointer for every entity
    // of every frame: they come first, together, ahead of the node's bulky event plumbing.
private:
    bool m_visible = true;
    bool m_drawBG = false;

public:
    PLDrawState drawState;
    KZCOAutoPtr<CO2DNode> node;

private:
    KZColor3f m_bgColor;
};
