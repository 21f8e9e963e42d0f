// Routes the platform's queued input into the entity tree once a frame: keys to the focused
// entity's keyboard and its ancestors', mouse records to the topmost mouse-sensitive entity
// under the pointer, with mouse-over tracking, clicks and the keyboard focus and its traversal.
#pragma once

#include "core/KZObject.h"
#include "core/KZSingleton.h"
#include "entity/KZCOSubSystem.h"
#include "scene/COKeyboard.h"
#include "scene/COMouse.h"

#include <memory>

class INEVENT;

class KZCOInputSystem : public KZObject,
                        public KZSingleton<KZCOInputSystem, KZSingletonNoDestroy>,
                        public KZEventListener {
    KZ_REFLECTED_OBJECT(KZCOInputSystem)

    using MouseNode = KZCOWrapper<COMouse>;
    using KeyboardNode = KZCOWrapper<COKeyboard>;

    ~KZCOInputSystem() override;

    // Routes every queued record, after refreshing the mouse-over state at the still pointer.
    void update();

    // The node whose mouse is hit at point, given in the space of the parent of node's entity.
    const MouseNode* pick(const KZ2DVec& point, const MouseNode* node);
    // Marks picked and its mouse-sensitive ancestors as under the pointer; the others go out.
    void updateMouseOver(COMouse* picked);

    // Focus
    KZEntity* getFocusEntity();
    // The id of the focus entity as stored, 0 for none; asks nobody for a new focus.
    int getFocusId() const;
    bool requestFocusOn(KZEntity* entity);
    void requestFocusWith(KZEntity* entity);
    void focusNext();
    void focusPrevious();
    void focusNextGroup();
    void focusPreviousGroup();

    // Called by a listener of the global button-up events: the release being routed has
    // answered that listener, so the pressed entity gets no click from it.
    void claimClick();

    bool getShiftIsDown() const;
    bool getCtrlIsDown() const;
    int getMouseX() const;
    int getMouseY() const;

    const MouseNode* mouseRoot() const;
    const KeyboardNode* keyboardNode(const KZEntity* entity) const;

    KZEvent<void(KZEntity*, int)> eventKeyDown;
    KZEvent<void(KZEntity*, int)> eventKeyUp;
    KZEvent<void(KZEntity*, int)> eventChar;
    // The events below down to the wheel are declared for listeners; routing raises none of
    // eventFocusChanged, the two click events and eventWheelScroll.
    KZEvent<void(KZEntity*, KZEntity*)> eventFocusChanged;
    KZEvent<void(int, int, int, int)> eventMouseMove;
    KZEvent<void(KZEntity*, int, int)> eventLeftMouseDown;
    KZEvent<void(KZEntity*, int, int)> eventLeftMouseUp;
    KZEvent<void(KZEntity*)> eventLeftMouseClick;
    KZEvent<void(KZEntity*, int, int)> eventRightMouseDown;
    KZEvent<void(KZEntity*, int, int)> eventRightMouseUp;
    KZEvent<void(KZEntity*)> eventRightMouseClick;
    KZEvent<void(KZEntity*, int)> eventWheelScroll;

private:
    friend class KZSingleton<KZCOInputSystem, KZSingletonNoDestroy>;
    KZCOInputSystem();

    struct Private;
    enum class Visit { None, Accepted, Entered };

    void refreshMouseOver();
    bool changesReach(const KZ2DVec& point);
    bool subtreeHit(KZEntity* entity, const KZ2DVec& point);
    void rememberLook(bool valid, const KZ2DVec& point, const MouseNode* picked);
    void routeKey(const INEVENT& record);
    void routeMouse(const INEVENT& record);
    void raiseKey(int action, KZEntity* focus, COKeyboard* keyboard, int code);
    void takeFocus(KZEntity* entity, COKeyboard* keyboard);
    void refocusFromRoot();
    void traverse(bool forward, bool byGroup);
    Visit visitChildren(const KeyboardNode* node, int start, bool forward, bool byGroup,
                        const KeyboardNode*& entered);
    void onEntitySystemDestroyed();

    std::unique_ptr<Private> m_private;
};
