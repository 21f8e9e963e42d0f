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

// The hit-test delegate of a mouse. What a delegate reads is nobody's to note, so the input
// system looks under the pointer afresh every frame while any such delegate is set: they are
// counted. A delegate set through COMouse::setSubtreeHitTest says what it reads instead.
class COMouseHitTestDelegate {
public:
    using Delegate = FastDelegate<bool(KZEntity*, float, float)>;

    COMouseHitTestDelegate() = default;
    COMouseHitTestDelegate(const COMouseHitTestDelegate&) = delete;
    COMouseHitTestDelegate& operator=(const COMouseHitTestDelegate&) = delete;
    ~COMouseHitTestDelegate() { set(Delegate(), 0); }

    COMouseHitTestDelegate& operator=(const Delegate& delegate) {
        set(delegate, 0);
        return *this;
    }
    explicit operator bool() const { return static_cast<bool>(m_delegate); }
    bool operator()(KZEntity* owner, float x, float y) const { return m_delegate(owner, x, y); }

    // How many delegates that may read anything are set, on any mouse.
    static int setCount();
    // Whether any delegate, or one set on the entity's mouse, reads only its own subtree.
    static bool anyReadsOwnSubtree();
    static bool readsOwnSubtree(const KZEntity* entity);

private:
    friend class COMouse;
    // ownerId names the entity whose subtree alone the delegate reads; 0: it may read anything.
    void set(const Delegate& delegate, int ownerId);
    Delegate m_delegate;
    int m_ownerId = 0;
};

class COMouse : public KZComponent {
    KZ_REFLECTED_OBJECT(COMouse)

    explicit COMouse(KZEntity* owner);
    ~COMouse() override;

    // A point in the owner's local space: the delegate alone when set, else a visible sprite's
    // opaque pixels, a visible renderable's clipped box, or the node's box.
    bool hitTest(float x, float y);
    bool getMouseIsOver() const { return mouseOver; }

    // A delegate that reads only what the scene notes on the owner, its ancestors and its
    // descendants (places, boxes, pictures and their frames, visibility, opacity, clipping) and
    // which children the owner has: a still pointer is looked under again only when one of
    // those changed, as for a mouse without a delegate.
    void setSubtreeHitTest(const COMouseHitTestDelegate::Delegate& delegate);

    // The pixel test of sprites, installed by the sprite component: true when the owner carries
    // a sprite, with the answer for the whole-pixel point in hit.
    using SpriteHitTest = bool (*)(KZEntity* owner, int x, int y, bool& hit);
    static void setSpriteHitTest(SpriteHitTest test);
    static SpriteHitTest getSpriteHitTest();

    bool getPickEnabled() const { return m_pickEnabled; }
    // Cleared, the entity and its whole subtree are left out of picking.
    void setPickEnabled(bool enabled);

    // Without delegates, the input system looks under a still pointer again only when something
    // there changed: the scene notes here each entity whose place, box, look or mouse changed.
    // Past a bound the list stops and everything counts as changed.
    static void noteChange(const KZEntity* entity);
    // Hands the noted ids over and starts a new list; false when the bound was passed.
    static bool takeChanges(std::vector<int>& ids);
    // Noting is on while an input system exists.
    static void setNotingChanges(bool on);

    std::unique_ptr<COMouseTargets> targets;
    COMouseHitTestDelegate hitTestDelegate;
    // Written only by the input system's mouse-over bookkeeping.
    bool mouseOver = false;

private:
    void onChildrenChanged(KZEntity*, KZEntity*);

    // Beside the members picking reads first, in the same cache line.
    bool m_pickEnabled = true;
    bool m_watchingChildren = false;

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
