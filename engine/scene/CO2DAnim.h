// Shows one sprite-sheet resource by name on its entity: sizes the entity's node to the frame,
// advances frames by their delays on every update, loops from the resource's loop start or
// stops after a number of passes, draws the current frame and hit-tests its pixels.
#pragma once

#include "core/KZEventConnection.h"
#include "scene/CO2DRenderable.h"

#include <string>

class KZAnimData;

class CO2DAnim : public CO2DRenderable {
    KZ_REFLECTED_OBJECT(CO2DAnim)

    explicit CO2DAnim(KZEntity* owner);
    ~CO2DAnim() override;

    void draw(PLGraphics& graphics) override;

    const std::string& getResourceName() const { return m_resourceName; }
    // Releases the old resource and acquires the new one; an unchanged name does nothing.
    virtual void setResourceName(const std::string& name);

    // From frame 0; the loop counters stay, so a finished counted animation needs a new count.
    void play();
    void stop() { m_playing = false; }
    // Stops and raises eventFinished.
    void finish();
    // n passes, 0 endless.
    void setLoopCount(int count);
    // An index outside the resource's frames is ignored.
    void setFrame(int frame);

    // Whether the point (node space) lies in the node's box on a non-transparent pixel of the
    // current frame, inside every clipping ancestor.
    bool hitTest(int x, int y);

    // Back to an endless pass from frame 0, the node sized to the frame.
    void reset();

    KZAnimData* getData() const { return m_data; }
    int getCurrentFrame() const { return m_currentFrame; }
    bool isPlaying() const { return m_playing; }
    int getLoopCount() const { return m_loopCount; }
    int getLoopsDone() const { return m_loopsDone; }
    float getFrameTime() const { return m_frameTime; }

private:
    void onUpdate(KZEntity* entity, float step);
    void releaseData();
    bool idle() const;
    // Back on the owner's updates after a change that may give it work.
    void wake();

    KZAnimData* m_data = nullptr;
    std::string m_resourceName;
    KZEventConnectionRef m_dataConnection;
    int m_loopCount = 0;
    int m_loopsDone = 0;
    float m_frameTime = 0.0f;
    int m_currentFrame = 0;
    bool m_playing = false;
    int32_t m_updateId = 0;

public:
    KZEvent<void(KZEntity*)> eventFinished;
    KZEvent<void(KZEntity*, std::string)> eventResourceChanged;
};
