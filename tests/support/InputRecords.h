// Input records pushed onto the platform queue as the window queues them, for tests that drive
// screens and widgets through the input system.
#pragma once

#include "platform/PLInputSystem.h"

#include <cstdint>

namespace testinput {

inline void push(int device, int action, int x, int y, uint32_t code) {
    INEVENTPtr record(new INEVENT());
    record->device = device;
    record->action = action;
    record->x = x;
    record->y = y;
    record->code = code;
    PLInputSystem::instance()->pushEvent(record);
}

inline void move(int x, int y) {
    push(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_MOVE, x, y, 0);
}
inline void press(int x, int y, uint32_t button = 0) {
    push(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_DOWN, x, y, button);
}
inline void release(int x, int y, uint32_t button = 0) {
    push(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_UP, x, y, button);
}
inline void key(int action, uint32_t code) {
    push(INEVENT::DEVICE_KEYBOARD, action, 0, 0, code);
}
// A left click: the pointer moves there first, as a real one does.
inline void click(int x, int y) {
    move(x, y);
    press(x, y);
    release(x, y);
}

} // namespace testinput
