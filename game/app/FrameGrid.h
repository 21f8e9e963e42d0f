// The grid of 1/60 s ticks that frames keep to where present does not wait for the display: a
// frame sleeps after its present until the tick a display's refresh would have shown it on.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

class FrameGrid {
public:
    static constexpr double kPeriod = 1.0 / 60.0;

    // Lays the grid's tick 0 on `origin`; no tick has been waited for yet.
    void reset(double origin) {
        m_origin = origin;
        m_lastTick = 0;
    }

    // The seconds to sleep before the frame `ticks` ticks after this one, for a frame that began
    // (woke) at `frameStart` and presented at `now`. A frame is held to the tick it woke in, as
    // if it had woken on it: a wake-up late within its tick costs that frame's present, never
    // the next tick. A frame whose own work overran the ticks waits for the tick after, no tick
    // serves two frames, and no wait is longer than those ticks' time (the clock may have gone
    // back). Never negative.
    double wait(double frameStart, double now, int64_t ticks) {
        // How far into its tick the frame woke: a sleep that overshot, the pump's own short
        // sleep. A frame woken on its tick may read a hair before it.
        const double sinceOrigin = frameStart - m_origin;
        const double wokeTick = std::floor(sinceOrigin / kPeriod + 1e-6);
        const double late = std::max(0.0, sinceOrigin - wokeTick * kPeriod);
        const double due = std::max(0.0, now - late - m_origin);
        const auto dueTick = static_cast<int64_t>(std::floor(due / kPeriod + 1e-6));
        const int64_t tick = std::max(dueTick + ticks, m_lastTick + 1);
        m_lastTick = tick;
        const double wait = std::min(m_origin + static_cast<double>(tick) * kPeriod - now,
                                     static_cast<double>(ticks) * kPeriod);
        return std::max(0.0, wait);
    }

    int64_t lastTick() const { return m_lastTick; }

private:
    double m_origin = 0.0;
    int64_t m_lastTick = 0;
};
