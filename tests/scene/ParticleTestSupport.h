// Shared pieces of the particle tests: an application with the game's 1/60 s step, sprites of
// chosen frames, a host that records what the simulation tells its component, and descriptions
// built in code.
#pragma once

#include "app/KZGameApp.h"
#include "core/KZMath.h"
#include "platform/PLGraphics.h"
#include "scene/COParticleEmitterPrivate.h"
#include "scene/KZParticleEmitterData.h"
#include "scene/KZParticleSprite.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace particletest {

constexpr float kStep = 1.0f / 60.0f;

class StepApp : public KZGameApp {
public:
    std::string getTitle() override { return "particles"; }
    float getFixedTimeStep() override { return kStep; }
};

// Installs the 1/60 s application for one test and puts the previous one back.
class StepAppScope {
public:
    StepAppScope() : m_previous(KZGameApp::getApplication()) { KZGameApp::setApplication(&m_app); }
    ~StepAppScope() { KZGameApp::setApplication(m_previous); }

private:
    KZGameApp* m_previous;
    StepApp m_app;
};

class TestSprite : public KZParticleSprite {
public:
    TestSprite(std::vector<int> delays, int loopBegin = 0, int width = 10, int height = 6)
        : delays(std::move(delays)), loopBegin(loopBegin), width(width), height(height) {}

    int getFrameCount() const override { return static_cast<int>(delays.size()); }
    int getFrameDelay(int frame) const override { return delays.at(frame); }
    int getLoopBeginFrame() const override { return loopBegin; }
    int getFrameWidth() const override { return width; }
    int getFrameHeight() const override { return height; }
    // A white box of the frame's size, so recordings show where and how a frame went.
    void drawFrame(PLGraphics& graphics, int frame) const override {
        drawnFrames.push_back(frame);
        graphics.fillRect(1, 1, 1, width, height);
    }

    std::vector<int> delays;
    int loopBegin;
    int width;
    int height;
    mutable std::vector<int> drawnFrames;
};

class RecordingHost : public KZParticleHost {
public:
    KZ2DVec getEmitterPos() const override { return emitterPos; }
    KZ2DVec getLayerPos() const override { return layerPos; }
    float getEffectOpacity() const override { return opacity; }
    void setEffectOpacity(float value) override { opacity = value; }
    KZColor3f getEffectTint() const override { return tint; }
    void setEffectTint(const KZColor3f& value) override {
        tint = KZColor3f(clamp01(value.r), clamp01(value.g), clamp01(value.b));
    }
    const KZParticleSprite* acquireSprite(const std::string& name) override {
        acquired.push_back(name);
        auto found = sprites.find(name);
        return found == sprites.end() ? nullptr : found->second.get();
    }
    void releaseSprite(const std::string& name) override { released.push_back(name); }
    void onEmissionFinished() override { events.push_back("emissionFinished"); }
    void onAllParticlesGone() override { events.push_back("allParticlesGone"); }
    void onFinished() override { events.push_back("finished"); }

    static float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

    KZ2DVec emitterPos;
    KZ2DVec layerPos;
    float opacity = 1;
    KZColor3f tint{1, 1, 1};
    std::map<std::string, std::unique_ptr<TestSprite>> sprites;
    std::vector<std::string> acquired;
    std::vector<std::string> released;
    std::vector<std::string> events;
};

// One particle kind "dot" showing the sprite "dot": rate, life, speed, direction and fan as
// given, opacity 1 over the whole emission, a 0 x 0 spawn rectangle.
inline std::unique_ptr<KZParticleEmitterData> oneKind(float emissionLife, float rate,
                                                      float particleLife, float velocity = 0,
                                                      float angle = 0, float range = 0) {
    auto data = std::make_unique<KZParticleEmitterData>();
    data->name = "test";
    data->life = emissionLife;
    KZParticleParams start;
    start.name = "dot";
    start.resName = "dot";
    start.number = {rate};
    start.life = {particleLife};
    start.size = {1};
    start.velocity = {velocity};
    start.visibility = {1};
    start.colorR = {1};
    start.colorG = {1};
    start.colorB = {1};
    start.emissionAngle = {angle};
    start.emissionRange = {range};
    data->start.push_back(start);
    data->globalVisibility = {1};
    data->tintR = 1;
    data->tintG = 1;
    data->tintB = 1;
    return data;
}

// A simulation over a recording host, seeded so every run draws the same numbers.
class SimulationTest : public ::testing::Test {
protected:
    void SetUp() override {
        gRandomGenerator.seed(4357);
        host.sprites["dot"] = std::make_unique<TestSprite>(std::vector<int>{100});
    }

    // Binds the description (kept by the fixture; nothing to release).
    void bind(std::unique_ptr<KZParticleEmitterData> description) {
        data = std::move(description);
        sim.setEmitterData(data.get(), "");
    }
    void start() {
        sim.emitting = true;
        sim.suspended = false;
    }
    void steps(int count) {
        for (int i = 0; i < count; ++i) {
            sim.update(kStep);
        }
    }
    KZParticleState& particle(int index) { return sim.list->particles.at(index)->state(); }

    StepAppScope app;
    RecordingHost host;
    std::unique_ptr<KZParticleEmitterData> data;
    COParticleEmitterPrivate sim{&host};
};

} // namespace particletest
