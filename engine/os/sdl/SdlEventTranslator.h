// SDL events turned into the window messages the window procedure reads: keys in virtual-key
// numbers, Alt combinations as system keys, text as UTF-16 units, positions packed.
#pragma once

#include "os/WindowBackend.h"

#include <SDL.h>

#include <vector>

namespace os {

// The virtual-key number of an SDL key; 0 for keys without one. The keypad follows Num Lock.
uint32_t virtualKeyOf(SDL_Keycode key, bool numLock);

// Appends the messages of one event; events without a message append nothing.
void translateSdlEvent(const SDL_Event& event, std::vector<WindowMessage>& out);

} // namespace os
