// The engine's start-up registration: reflected classes and the core's global state, in one
// fixed order. main calls it first thing (C++ leaves static initialisation unordered across
// source files, so no class waits for a static object to register it).
#pragma once

// The game's components register through registerGameComponents, at their place in the order.
void registerEngineClasses(void (*registerGameComponents)() = nullptr);
