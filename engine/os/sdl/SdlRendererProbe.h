// Which SDL renderer the window draws with, decided in a short-lived child process: asking a GL
// driver what it is loads it, and a software GL driver (its LLVM, its threads) stays mapped in
// the asking process after SDL lets the library go, tens of megabytes for nothing.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace os {

enum class RendererVerdict {
    Accelerated, // a GL driver on real hardware: the accelerated renderer
    Software,    // no display, or a GL driver that rasterises in software
    Unknown,     // the child could not tell, or took too long: the software renderer
};

// SDL's accelerated renderer on the window when it really is accelerated, else null (nothing of
// it left but the libraries it loaded).
SDL_Renderer* createAcceleratedRenderer(SDL_Window* window);

// One child process that opens the video itself, tries the accelerated renderer on a hidden
// window and answers. Started before this process opens its own video, so that the two share
// no display connection, and before it starts any thread, so that the child inherits no lock
// another thread held. The window draws in software until the answer is in.
class RendererProbe {
public:
    RendererProbe() = default;
    ~RendererProbe();
    RendererProbe(const RendererProbe&) = delete;
    RendererProbe& operator=(const RendererProbe&) = delete;

    // Where the verdict is kept between runs, for this display and video driver; set before
    // start. A verdict kept there answers at once, without a child. Empty keeps nothing.
    void keepVerdictIn(std::string path) { m_keptPath = std::move(path); }
    // Forks the child; without a display or on a headless driver the answer is known at once.
    void start();
    // The child's answer, waiting at most the given time for it; Unknown when the child failed,
    // ended without answering or took too long (it is then ended). Never waits for the child to
    // exit. Later calls repeat it.
    RendererVerdict verdict(int timeoutMilliseconds);
    bool started() const { return m_child > 0 || m_answered; }
    // Whether verdict would answer without waiting: the child has written or ended. Never
    // blocks, never ends the child.
    bool answered();
    // Milliseconds since start forked the child; 0 once answered or when there was none.
    int64_t millisecondsWaiting() const;
    // Whether the answer is the one an earlier run kept.
    bool answeredFromKeptVerdict() const { return m_fromKept; }
    // The kept verdict proved wrong here (its renderer failed): the next run asks a child again.
    void forgetKeptVerdict();
    // Reaps the child once it has answered or been given up on and has gone, without waiting
    // for it; true when no child is left to reap.
    bool collectChild();

private:
    void finish();
    bool readKeptVerdict();
    void keepVerdict() const;

    pid_t m_child = -1;
    int m_pipe = -1;
    bool m_answered = false;
    RendererVerdict m_verdict = RendererVerdict::Unknown;
    int64_t m_startedAt = 0; // steady clock, milliseconds
    std::string m_keptPath;
    bool m_fromKept = false;
};

// What the window draws with, from its video driver (null when unknown) and what the probe says
// so far. Never waits for the probe, and never asks a GL driver in this process unless the
// probe found one on real hardware.
enum class RendererChoice {
    Accelerated,    // try the accelerated renderer; software if it fails after all
    Software,       // for good
    SoftwareForNow, // the probe has not answered yet: look again later
};
RendererChoice chooseRenderer(const char* videoDriver, RendererProbe& probe);

// What a kept verdict is valid for: the video driver asked for, the display, and the installed
// libraries (the loader's cache changes when a GL driver is installed or removed).
std::string rendererVerdictKey();

// The probe of this process, started by the entry point before any other thread exists; the
// window's device reads it.
RendererProbe& rendererProbe();

} // namespace os
