// The window system's connection behind an SDL window.
#pragma once

struct SDL_Window;

namespace os {

// The descriptor the window's events arrive on (the X11 or Wayland display connection), or -1
// where there is none to watch.
int windowSystemDescriptor(SDL_Window* window);

} // namespace os
