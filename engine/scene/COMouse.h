// Makes an entity a target of mouse picking: decides whether a point hits the entity, carries
// its mouse events and tells whether the pointer is over it. The input system raises the events.
#pragma once

#include "core/FastDelegate.h"
#include "entity/KZCOAutoPtr.h"
#include "entity/KZComponent.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"

#include <memory>
#include <vector>

// The owner's components the hit test looks at, each following the owner's current one.
struct COMouseTargets : public KZEventListener {
    explicit COMouseTargets(KZEntity* owner);
    KZCOAutoPtr<CO2DNode> node;
    KZCOAutoPtr<CO2DRenderable> renderable;

private:
    void onChanged();
    KZEntity* m_owner;
};

class COMouse : public KZComponent {
    KZ_REFLECTED_OBJECT(COMouse)

    explicit COMouse(KZEntity* owner);
    ~COMouse() override;

    // A point in the owner's local space: the delegate alone when set, else a visible sprite's
    // opaque pixels, a visible renderable's clipped box, or the node's box.
    bool hitTest(float x, float y);
    bool getMouseIsOver() const { return mouseOver; }

    // The pixel test of sprites, installed by the sprite component: true when the owner carries
    // a sprite, with the answer for the whole-pixel point in hit.
    using SpriteHitTest = bool (*)(KZEntity* owner, int x, int y, bool& hit);
    static void setSpriteHitTest(SpriteHitTest test);

    bool getPickEnabled() const { return m_pickEnabled; }
    // Cleared, the entity and its whole subtree are left out of picking.
    void setPickEnabled(bool enabled);

    // The input system looks under a still pointer again only when something there changed:
    // the scene notes here each entity whose place, box, look or mouse changed. Past a bound
    // the list stops and everything counts as changed.
    static void noteChange(const KZEntity* entity);
    // Hands the noted ids over and starts a new list; false when the bound was passed.
    static bool takeChanges(std::vector<int>& ids);
    // Noting is on while an input system exists.
    static void setNotingChanges(bool on);

    std::unique_ptr<COMouseTargets> targets;
    FastDelegate<bool(KZEntity*, float, float)> hitTestDelegate;
    // Written only by the input system's mouse-over bookkeeping.
    bool mouseOver = false;

private:
    // Beside the members picking reads first, in the same cache line.
    bool m_pickEnabled = true;

public:
    KZEvent<void(KZEntity*)> eventMouseOut;
    KZEvent<void(KZEntity*)> eventMouseIn;
    KZEvent<void(KZEntity*, int, int)> eventLeftMouseDown;
    KZEvent<void(KZEntity*, int, int)> eventLeftMouseUp;
    KZEvent<void(KZEntity*)> eventLeftMouseClick;
    KZEvent<void(KZEntity*, int, int)> eventRightMouseDown;
    KZEvent<void(KZEntity*, int, int)> eventRightMouseUp;
    KZEvent<void(KZEntity*)> eventRightMouseClick;
    // Declared for listeners; routing drops wheel records.
    KZEvent<void(KZEntity*, int)> eventWheelScroll;
};
