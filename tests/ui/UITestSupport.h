// Shared pieces of the widget tests: a mounted asset folder with pictures made by the test, a
// fresh parent entity per test under the root, and a listener that records the events it hears
// as short texts.
#pragma once

#include "core/KZEvent.h"
#include "entity/KZEntity.h"
#include "entity/KZEntitySystem.h"
#include "scene/KZAnimDataMgr.h"
#include "support/ImageFiles.h"
#include "support/MountedFilesTest.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace uitest {

inline std::string label(const KZEntity* entity) {
    return entity ? (entity->name().empty() ? "#" + std::to_string(entity->id()) : entity->name())
                  : "null";
}

inline std::string num(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// Each listener method appends one line to log; tests connect only what they watch.
class Recorder : public KZEventListener {
public:
    std::vector<std::string> log;

    std::vector<std::string> take() {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }
};

// Each test works below its own parent, attached to the root and detached afterwards.
class UITest : public MountedFilesTest {
public:
    void SetUp() override {
        MountedFilesTest::SetUp();
        system = KZEntitySystem::instance();
        holder = system->getRoot()->appendNewChild("");
    }
    void TearDown() override {
        holder->removeFromParent();
        system->getRoot()->update(0.0f);
        KZAnimDataMgr::destroy();
        MountedFilesTest::TearDown();
    }

    // A strip of frames laid side by side, each w x h, opaque where alphaOf(x, y) says so
    // (x, y within the frame); written before the animation manager's first use.
    template <class F>
    void writeStrip(const std::string& name, int frames, int w, int h, F alphaOf,
                    uint8_t red = 255) {
        std::vector<uint8_t> rgba(size_t(w) * frames * h * 4);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w * frames; ++x) {
                uint8_t* p = &rgba[(size_t(y) * w * frames + x) * 4];
                p[0] = red;
                p[1] = 0;
                p[2] = 0;
                p[3] = static_cast<uint8_t>(alphaOf(x % w, y));
            }
        }
        writeAsset(name + ".png", testimg::encodeRgbaPng(w * frames, h, rgba));
        writeAsset(name + ".kad", "fileType=png;\nframeCount=" + std::to_string(frames) +
                                      ";\nframeDelay=100000;\n");
    }
    void writeOpaqueStrip(const std::string& name, int frames, int w, int h) {
        writeStrip(name, frames, w, h, [](int, int) { return 255; });
    }

    // A named child of the test's parent.
    KZEntity* child(const std::string& name, KZEntity* parent = nullptr) {
        KZEntity* entity = (parent ? parent : holder)->appendNewChild("");
        entity->setName(name);
        return entity;
    }

    KZEntitySystem* system = nullptr;
    KZEntity* holder = nullptr;
};

} // namespace uitest
