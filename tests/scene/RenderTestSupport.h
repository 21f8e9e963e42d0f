// The render tests' pieces: a renderable that writes down what it saw when drawn, and a
// fixture with a recording device and a frame's graphics over it.
#pragma once

#include "SceneTestSupport.h"
#include "os/test/RecordingRenderDevice.h"
#include "platform/PLGraphics.h"
#include "scene/CO2DRenderable.h"
#include "scene/KZCO2DRenderSystem.h"

#include <string>
#include <vector>

namespace scenetest {

// What one draw call saw.
struct Drawn {
    std::string name;
    PLDrawState state;
    bool clippedOut = false;
    size_t deviceDrawsBefore = 0;
};

// Where TestDrawable writes; tests clear it.
inline std::vector<Drawn>& drawLog() {
    static std::vector<Drawn> log;
    return log;
}
inline os::RecordingRenderDevice*& drawLogDevice() {
    static os::RecordingRenderDevice* device = nullptr;
    return device;
}

class TestDrawable : public CO2DRenderable {
    KZ_REFLECTED_OBJECT(TestDrawable)

    explicit TestDrawable(KZEntity* owner) : CO2DRenderable(owner) {}

    void draw(PLGraphics& graphics) override {
        Drawn drawn;
        drawn.name = owner()->name();
        drawn.state = graphics.getCurrentState();
        drawn.clippedOut = graphics.isClippedOut();
        drawn.deviceDrawsBefore = drawLogDevice() ? drawLogDevice()->draws().size() : 0;
        drawLog().push_back(drawn);
        if (fill) {
            graphics.fillRect(fillColor.r, fillColor.g, fillColor.b, fillWidth, fillHeight);
        }
    }

    bool fill = false;
    KZColor3f fillColor{1, 1, 1};
    int fillWidth = 0;
    int fillHeight = 0;
};

inline void TestDrawable::registerClass() {
    declareComponentClass<TestDrawable, CO2DRenderable>("TestDrawable");
}

class RenderTest : public EntityTest {
public:
    void SetUp() override {
        EntityTest::SetUp();
        renderSystem = KZCO2DRenderSystem::instance();
        drawLog().clear();
        drawLogDevice() = &device;
    }
    void TearDown() override {
        drawLogDevice() = nullptr;
        EntityTest::TearDown();
    }

    // A named child of parent with a node and a drawable.
    TestDrawable* drawable(KZEntity* parent, const std::string& name, const NodeSetup& setup,
                           int zOrder = 0) {
        KZEntity* entity = parent->addNewChild(zOrder, "");
        entity->setName(name);
        addNode(entity, setup);
        return entity->addComponent<TestDrawable>();
    }

    // One frame over the whole tree; returns the names drawn, in order.
    std::vector<std::string> frame() {
        drawLog().clear();
        device.clearDraws();
        PLGraphics graphics(device);
        renderSystem->drawTree(graphics);
        EXPECT_EQ(graphics.getStackDepth(), 0u);
        std::vector<std::string> names;
        for (const Drawn& d : drawLog()) {
            names.push_back(d.name);
        }
        return names;
    }

    const Drawn* drawnAs(const std::string& name) const {
        for (const Drawn& d : drawLog()) {
            if (d.name == name) {
                return &d;
            }
        }
        return nullptr;
    }

    os::RecordingRenderDevice device;
    KZCO2DRenderSystem* renderSystem = nullptr;
};

} // namespace scenetest
