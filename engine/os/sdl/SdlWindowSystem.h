// The window system's connection behind an SDL window.
#pragma once

struct SDL_Window;

namespace os {

// The descriptor the window's events arrive on (the X11 or Wayland display connection), or -1
// where there is none to watch.
int windowSystemDescriptor(SDL_Window* window);

// From now on a broken connection to the X server (the server ended, the session logged out)
// ends the process: `onLost` runs once, on the thread that noticed, then the process leaves with
// exit code 0 without its exit list. Left to itself Xlib would call exit, whose teardown of the
// window waits forever on the dead connection. Where SDL does not draw through X11 this does
// nothing.
void endProcessOnLostDisplay(void (*onLost)());

} // namespace os
