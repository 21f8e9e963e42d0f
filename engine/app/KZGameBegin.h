// The engine's start-up frame: the entry point the executable's main calls, the engine start
// KZLib and the shutdown step that ends a run.
#pragma once

#include "core/KZSingleton.h"

// Exists from a successful start-up until the shutdown step; destroying it runs that step
// (the application's shutDown, then the profiler report), at most once.
class KZLibShutdownGuard : public KZSingleton<KZLibShutdownGuard> {
    friend class KZSingleton<KZLibShutdownGuard>;

private:
    KZLibShutdownGuard() = default;
    ~KZLibShutdownGuard();
};

// Starts the engine and the application: 0 when both started, 1 otherwise.
int KZLib();

// Runs the program: single-instance check, start-up, the frame loop, shutdown. Returns the
// exit code: 0 after a normal end or when another instance runs, 1 when start-up failed.
int KZGameMain(int argc, char** argv);
