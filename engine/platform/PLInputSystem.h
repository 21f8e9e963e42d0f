// The queue between the window procedure and the engine's input routing: keyboard, character,
// mouse and wheel messages become counted INEVENT records, drained once a frame.
#pragma once

#include "core/KZRefCounted.h"
#include "core/KZSingleton.h"
#include "os/WindowBackend.h"

#include <cstdint>
#include <deque>

// One queued input record; fields an action does not use are left as they are.
class INEVENT : public KZRefCounted {
public:
    enum Device : int32_t { DEVICE_KEYBOARD = 0, DEVICE_MOUSE = 1 };
    enum Action : int32_t {
        ACTION_DOWN = 0,
        ACTION_UP = 1,
        ACTION_MOVE = 2,
        ACTION_REPEAT = 3,
        ACTION_CHAR = 4,
        ACTION_WHEEL = 5,
    };

    int32_t device = 0;
    int32_t action = 0;
    int32_t x = 0; // mouse: game position; wheel: signed delta
    int32_t y = 0;
    int32_t prevX = 0; // mouse: position of the previous mouse message
    int32_t prevY = 0;
    uint32_t code = 0; // engine key code, UTF-16 unit, or button (0 left, 1 right)
};

using INEVENTPtr = boost::intrusive_ptr<INEVENT>;

class PLInputSystem : public KZSingleton<PLInputSystem> {
    friend class KZSingleton<PLInputSystem>;

public:
    // A window message as the window procedure received it, mouse positions already in game
    // coordinates. Character messages carry one UTF-16 unit.
    void handleMessage(const void* window, os::Msg message, uint64_t wParam, int64_t lParam);

    void pushEvent(const INEVENTPtr& event);
    // The oldest event; empty when none is waiting.
    INEVENTPtr popEvent();

    // The engine key code of a virtual key; 0 for none.
    int32_t keyCode(uint64_t virtualKey) const;

    // Off until the game has its first screens: input during loading is dropped.
    bool queueingEnabled = false;

private:
    PLInputSystem();
    ~PLInputSystem();

    void setMousePosition(INEVENT& event, int64_t lParam);

    int32_t m_mouseX = 0, m_mouseY = 0;
    int32_t m_prevMouseX = 0, m_prevMouseY = 0;
    std::deque<INEVENTPtr> m_queue;
    int32_t m_keyMap[256];
};
