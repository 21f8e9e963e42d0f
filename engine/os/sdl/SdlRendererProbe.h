// Which SDL renderer the window draws with, decided in a short-lived child process: asking a GL
// driver what it is loads it, and a software GL driver (its LLVM, its threads) stays mapped in
// the asking process after SDL lets the library go, tens of megabytes for nothing.
#pragma once

#include <SDL.h>

#include <sys/types.h>

namespace os {

enum class RendererVerdict {
    Accelerated, // a GL driver on real hardware: the accelerated renderer
    Software,    // no display, or a GL driver that rasterises in software
    Unknown,     // the child could not tell: decide in this process
};

// SDL's accelerated renderer on the window when it really is accelerated, else null (nothing of
// it left but the libraries it loaded).
SDL_Renderer* createAcceleratedRenderer(SDL_Window* window);

// One child process that opens the video itself, tries the accelerated renderer on a hidden
// window and answers. Started before this process opens its own video, so that the two share
// no display connection, and read once this process needs the renderer.
class RendererProbe {
public:
    RendererProbe() = default;
    ~RendererProbe();
    RendererProbe(const RendererProbe&) = delete;
    RendererProbe& operator=(const RendererProbe&) = delete;

    // Forks the child; without a display or on a headless driver the answer is known at once.
    void start();
    // The child's answer, waiting at most the given time for it; Unknown when the child failed,
    // ended without answering or took too long (it is then ended). Later calls repeat it.
    RendererVerdict verdict(int timeoutMilliseconds);
    bool started() const { return m_child > 0 || m_answered; }

private:
    void finish();

    pid_t m_child = -1;
    int m_pipe = -1;
    bool m_answered = false;
    RendererVerdict m_verdict = RendererVerdict::Unknown;
};

} // namespace os
