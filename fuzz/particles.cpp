// Reads arbitrary text as a particle effect description ("vfx") and runs its emitter for a
// second of fixed steps, drawing every few steps: curves, rates, lives, forces and sprite
// frames from the file must neither overflow, loop without end nor grow without bound.
#include "FuzzSupport.h"

#include "app/KZGameApp.h"
#include "core/KZMath.h"
#include "files/KZPropertySet.h"
#include "os/test/RecordingRenderDevice.h"
#include "platform/PLGraphics.h"
#include "scene/COParticleEmitterPrivate.h"
#include "scene/KZParticleEmitterData.h"
#include "scene/KZParticleSprite.h"

#include <cstdint>
#include <memory>
#include <string>

using namespace fuzzsupport;

namespace {

// Each input is parsed into a property set, read into an emitter description and run by an emitter
// whose surroundings are a small host defined here. The host supplies fixed positions, keeps
// opacity and tint, and hands out one built-in sprite, so no asset files are needed. Host, device
// and emitter are new for each input; the application object is set once and stays for the whole
// process.
constexpr float kStep = 1.0f / 60.0f;

class StepApp : public KZGameApp {
public:
    std::string getTitle() override { return "particles"; }
    // The same step the loop passes to the emitter, so code that asks the application for its step
    // agrees with it.
    float getFixedTimeStep() override { return kStep; }
};

// Three frames, the last two looping; any resource name shows it.
class Sprite : public KZParticleSprite {
public:
    int getFrameCount() const override { return 3; }
    // One pass from the start takes 40 + 40 + 100 = 180, and each later loop over frames 1 and 2
    // takes 140.
    int getFrameDelay(int frame) const override { return frame == 2 ? 100 : 40; }
    int getLoopBeginFrame() const override { return 1; }
    int getFrameWidth() const override { return 10; }
    int getFrameHeight() const override { return 6; }
    void drawFrame(PLGraphics& graphics, int frame) const override {
        // Aborts if a frame outside the sprite's three is ever asked for, whatever the file says
        // about frames.
        check(frame >= 0 && frame < 3);
        graphics.fillRect(1, 1, 1, 10, 6);
    }
};

class Host : public KZParticleHost {
public:
    KZ2DVec getEmitterPos() const override { return KZ2DVec(100, 50); }
    KZ2DVec getLayerPos() const override { return KZ2DVec(10, 5); }
    float getEffectOpacity() const override { return opacity; }
    // Kept within 0 to 1: a value of 1.7 from the file is stored as 1.
    void setEffectOpacity(float value) override { opacity = clamp01(value); }
    KZColor3f getEffectTint() const override { return tint; }
    void setEffectTint(const KZColor3f& value) override {
        tint = KZColor3f(clamp01(value.r), clamp01(value.g), clamp01(value.b));
    }
    const KZParticleSprite* acquireSprite(const std::string& name) override {
        // The name "none" stands for a sprite that cannot be had, so an input can also reach the
        // emitter's path without one.
        return name == "none" ? nullptr : &sprite;
    }
    // Nothing to free, as the sprite is a member of the host and lives as long as it does.
    void releaseSprite(const std::string&) override {}
    void onEmissionFinished() override {}
    void onAllParticlesGone() override {}
    void onFinished() override {}

    static float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

    float opacity = 1;
    KZColor3f tint{1, 1, 1};
    Sprite sprite;
};

bool setUp() {
    static StepApp app;
    KZGameApp::setApplication(&app);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = setUp();
    (void)ready;
    KZPropertySet set;
    set.parse("fuzz.vfx", std::string(reinterpret_cast<const char*>(data), size));
    auto description = std::make_unique<KZParticleEmitterData>();
    description->name = "fuzz";
    description->read(set);

    // The same seed before every input, so a failing input replays with the same random numbers
    // whatever ran before it.
    gRandomGenerator.seed(4357);
    Host host;
    os::RecordingRenderDevice device;
    PLGraphics graphics(device);
    {
        COParticleEmitterPrivate emitter(&host);
        // The emitter gets a bare pointer, so the description is declared outside this block and
        // outlives it.
        emitter.setEmitterData(description.get(), "");
        emitter.emitting = true;
        for (int step = 0; step < 60; ++step) {
            emitter.update(kStep);
            // Draws after steps 14, 29, 44 and 59, the last being the final state of the second.
            if (step % 15 == 14) {
                drawParticles(graphics, *emitter.list, true);
                drawParticles(graphics, *emitter.list, false);
                // Drops the recorded draws so they do not pile up over the run.
                device.clearDraws();
            }
        }
    }
    return 0;
}
