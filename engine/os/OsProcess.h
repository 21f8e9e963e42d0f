// Process services of the platform: requests to end, debugger output and the warning box.
#pragma once

#include <string>

namespace os {

// From now on SIGTERM and SIGINT only note a request to end, whatever the program is doing;
// the window's message pump ends the program on it.
void catchTerminationRequests();
// True once when a request to end arrived since the last call.
bool takeTerminationRequest();
// From now on SIGTERM and SIGINT end the process at once again: for when the program is ending
// and no message pump is left to take a request, so that a shut-down that hangs can still be
// ended.
void releaseTerminationRequests();

// The program's last shut-down has begun: what the end of the process takes away anyway (the
// window, the display's connection) is left to it rather than waited for.
void noteProgramEnding();
bool programEnding();

// Whether a window can be shown: SDL_VIDEODRIVER names a driver, or DISPLAY or WAYLAND_DISPLAY
// names a display server. Without either SDL falls back to a driver nobody can see.
bool displayAvailable();

// Seconds since this process started, as the system counts it (to its clock tick, a hundredth
// of a second as a rule); negative when the system does not say.
double secondsSinceProcessStart();

// Every thread allocates from one pool of the allocator, so that the memory of pictures decoded
// on worker threads serves the next screen's pictures once freed, rather than staying resident
// in pools of their own; and large blocks stay in that pool for reuse rather than going back to
// the system with each screen. SDL's picture-sized blocks are mapped on their own, in huge pages
// where the system grants them (see SdlLargeBlocks.h). Called before other threads start.
void tuneAllocator();
// Gives the allocator's free pages back to the system, wherever they lie in its pool: for when a
// screen has settled after a change, whose freed memory the pool would otherwise keep resident.
void returnFreeHeap();

// Writes the text and a line break to the debugger output (standard error).
void writeDebugOutput(const std::string& text);

// Shows a modal warning box with one OK button and returns when it is closed. Without a
// display the text goes to standard error instead.
void showWarningBox(const std::string& text, const std::string& caption);

} // namespace os
