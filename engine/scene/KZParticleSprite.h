// The sprite frames a particle shows: sizes, per-frame delays and the loop start, read by the
// simulation, and the drawing of one frame. The emitter reaches its sprite animations only
// through this, so the simulation runs without any picture loaded.
#pragma once

class PLGraphics;

class KZParticleSprite {
public:
    virtual ~KZParticleSprite() = default;

    virtual int getFrameCount() const = 0;
    // Milliseconds; frame is in 0..getFrameCount()-1.
    virtual int getFrameDelay(int frame) const = 0;
    virtual int getLoopBeginFrame() const = 0;
    virtual int getFrameWidth() const = 0;
    virtual int getFrameHeight() const = 0;
    // One frame under the current draw state, its top-left corner at the origin.
    virtual void drawFrame(PLGraphics& graphics, int frame) const = 0;
};
