// The engine's start-up registration: reflected classes and the core's global state, in one
// fixed order. main calls it first thing (C++ leaves static initialisation unordered across
// source files, so nothing registers itself from a static object).
#pragma once

void registerEngineClasses();
