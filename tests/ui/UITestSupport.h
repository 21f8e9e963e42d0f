// Shared pieces of the widget tests: a mounted asset folder with pictures made by the test, a
// fresh parent entity per test under the root, and a listener that records the events it hears
// as short texts.
#pragma once

#include "app/KZRegistration.h"
#include "core/KZEvent.h"
#include "entity/KZEntity.h"
#include "entity/KZEntitySystem.h"
#include "entity/KZEntityTypeMgr.h"
#include "files/PLProfileSystem.h"
#include "files/PLStringTable.h"
#include "platform/KZSoundMgr.h"
#include "platform/PLInputSystem.h"
#include "platform/PLSoundSystem.h"
#include "scene/CO2DNode.h"
#include "scene/KZAnimDataMgr.h"
#include "scene/KZCOInputSystem.h"
#include "support/ImageFiles.h"
#include "support/MountedFilesTest.h"
#include "ui/PLFontMgr.h"
#include "ui/PLKZTTFCache.h"

#include <gtest/gtest.h>

#include <filesystem>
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
        // Entity types name components by class.
        registerEngineClasses();
        system = KZEntitySystem::instance();
        holder = system->getRoot()->appendNewChild("");
        input = KZCOInputSystem::instance();
        queue = PLInputSystem::instance();
        while (queue->popEvent()) {
        }
    }
    void TearDown() override {
        // The pointer leaves whatever it was over, so no hover state reaches the next test.
        move(-1000, -1000);
        input->update();
        holder->removeFromParent();
        system->getRoot()->update(0.0f);
        KZEntityTypeMgr::destroy();
        KZAnimDataMgr::destroy();
        PLFontMgr::destroy();
        PLKZTTFCache::destroy();
        PLStringTable::destroy();
        KZSoundMgr::destroy();
        PLSoundSystem::destroy();
        PLProfileSystem::destroy();
        MountedFilesTest::TearDown();
    }

    // DejaVu as "sans.ttf" with a default definition and one definition per name given.
    void writeFonts(const std::vector<std::string>& names) {
        std::filesystem::create_directories(assets + "fonts");
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                   assets + "fonts/sans.ttf",
                                   std::filesystem::copy_options::overwrite_existing);
        writeAsset("fonts/default.kfn", "fontFile=sans.ttf;\nfontSize=16;\n");
        for (const std::string& name : names) {
            writeAsset("fonts/" + name + ".kfn", "fontFile=sans.ttf;\nfontSize=16;\n");
        }
    }

    // An entity type file, written before the entity-type manager's first use.
    void writeType(const std::string& name, const std::string& json) {
        writeAsset(name + ".kze", json);
    }

    // A named child of parent with a node at (x, y) of w x h.
    KZEntity* boxed(const std::string& name, float x, float y, float w, float h,
                    KZEntity* parent = nullptr) {
        KZEntity* entity = child(name, parent);
        CO2DNode* node = entity->addComponent<CO2DNode>();
        node->setPos(x, y);
        node->setWidth(w);
        node->setHeight(h);
        return entity;
    }

    // Input records pushed onto the platform queue and routed as one frame does.
    void push(int device, int action, int x, int y, uint32_t code) {
        INEVENTPtr record(new INEVENT());
        record->device = device;
        record->action = action;
        record->x = x;
        record->y = y;
        record->code = code;
        queue->pushEvent(record);
    }
    void move(int x, int y) { push(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_MOVE, x, y, 0); }
    void press(int x, int y) { push(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_DOWN, x, y, 0); }
    void release(int x, int y) { push(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_UP, x, y, 0); }
    void key(int action, uint32_t code) { push(INEVENT::DEVICE_KEYBOARD, action, 0, 0, code); }
    void typeChar(uint32_t code) { key(INEVENT::ACTION_CHAR, code); }
    void route() { input->update(); }
    // Pointer to the point, press and release there, routed.
    void click(int x, int y) {
        move(x, y);
        press(x, y);
        release(x, y);
        route();
    }

    // A strip of frames laid side by side, each w x h, opaque where alphaOf(x, y) says so
    // (x, y within the frame); written before the animation manager's first use.
    template <class F>
    void writeStrip(const std::string& name, int frames, int w, int h, F alphaOf, uint8_t red = 255,
                    uint8_t green = 0, uint8_t blue = 0) {
        std::vector<uint8_t> rgba(size_t(w) * frames * h * 4);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w * frames; ++x) {
                uint8_t* p = &rgba[(size_t(y) * w * frames + x) * 4];
                p[0] = red;
                p[1] = green;
                p[2] = blue;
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
    // One opaque frame in one colour.
    void writeColour(const std::string& name, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
        writeStrip(
            name, 1, w, h, [](int, int) { return 255; }, r, g, b);
    }

    // A named child of the test's parent.
    KZEntity* child(const std::string& name, KZEntity* parent = nullptr) {
        KZEntity* entity = (parent ? parent : holder)->appendNewChild("");
        entity->setName(name);
        return entity;
    }

    KZEntitySystem* system = nullptr;
    KZEntity* holder = nullptr;
    KZCOInputSystem* input = nullptr;
    PLInputSystem* queue = nullptr;
};

} // namespace uitest
