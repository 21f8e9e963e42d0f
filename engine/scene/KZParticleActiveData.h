// One live particle: its birth values, its motion as a position and the position one update
// ago (Verlet), its look (size, rotation, opacity, colour), its sprite frame and its age.
#pragma once

#include "core/KZValueTypes.h"
#include "scene/KZParticleDescriptionHandle.h"

#include <vector>

struct PLDrawState;
class KZParticleActiveData;
class KZParticleForce;
class KZParticleSprite;
struct KZParticleParams;

// What a particle reads of its emitter during one update pass.
struct KZParticleUpdateContext {
    KZ2DVec emitterPos;      // the emitter node's pos
    float effectOpacity = 1; // the emitter's own opacity
    KZColor3f effectTint;    // the emitter's colorize colour
    float tintAmount = 0;    // how far colours are pulled toward effectTint
};

struct KZParticleState {
    // Values drawn at birth.
    struct Birth {
        float life = 0;
        float weight = 0;
        float size = 0;
        float emissionAngle = 0; // the direction the particle left in
        float velocity = 0;
        float spin = 0;
        float motionRandom = 0;
        float align = 0;
        bool keepATM = false;
        float dDegree = 0;
        float visibility = 0;
        float colorR = 0;
        float colorG = 0;
        float colorB = 0;
    };

    KZParticleState();

    void setVelocity(float angle, float speed);
    void setDirection(float angle);
    void advanceFrame(float dt);
    // Moves the particle by (dx, dy) without changing its velocity.
    void moveBy(float dx, float dy);
    // The state to push for drawing: the frame's centre on (x, y), turned and scaled about it.
    void makeDrawState(PLDrawState& out) const;

    const KZParticleParams* change = nullptr;
    Birth birth;
    float size = 0;
    float rotation = 0;
    float alpha = 0;
    float r = 0;
    float g = 0;
    float b = 0;
    float x = 0;
    float y = 0;
    float prevX = 0;
    float prevY = 0;
    float accelX = 0;
    float accelY = 0;
    float pivotX = 0;
    float pivotY = 0;
    const KZParticleSprite* anim = nullptr;
    int loopsDone = 0;
    int loopCount = 0;
    int currentFrame = 0;
    float frameTime = 0;
    bool animDone = false;
    float step; // the application's fixed step, taken at birth
    float life = 0;
    float weight = 0;
    int blend = 0;
    float age = 0;
    float motionTimer = 0;
};

class KZParticleActiveData {
public:
    KZParticleActiveData(const KZParticleDescriptionPtr& description, bool attached, int emission)
        : m_description(description), m_attached(attached), m_emission(emission) {}

    // One step of life; a particle whose age has reached its life joins the dead instead.
    void update(float dt, const KZParticleUpdateContext& context,
                std::vector<KZParticleActiveData*>& dead);

    KZParticleState& state() { return m_state; }
    const KZParticleState& state() const { return m_state; }
    // Drawn in the emitter's own space, by the emitter itself.
    bool isAttached() const { return m_attached; }
    int emission() const { return m_emission; }

private:
    void updateMotion(float t, const KZParticleUpdateContext& context);

    KZParticleState m_state;
    // Keeps the description (its change entry and forces) alive while the particle reads it.
    KZParticleDescriptionPtr m_description;
    bool m_attached;
    int m_emission;
};
