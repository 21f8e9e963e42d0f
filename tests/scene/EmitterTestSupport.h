// Fixture of the emitter component tests: pictures and "vfx" descriptions written before the
// managers scan them, a parent entity under the root per test, the game's 1/60 s step, and a
// listener that writes down the emitter's events.
#pragma once

#include "ParticleTestSupport.h"

#include "entity/KZEntitySystem.h"
#include "scene/CO2DNode.h"
#include "scene/COParticleDrawer.h"
#include "scene/COParticleEmitter.h"
#include "scene/KZAnimDataMgr.h"
#include "scene/KZCO2DRenderSystem.h"
#include "scene/KZParticleMgr.h"
#include "support/ImageFiles.h"
#include "support/LogCapture.h"
#include "support/MountedFilesTest.h"

#include <string>
#include <vector>

namespace particletest {

// Writes down the emitter's three events by name in the order they are raised, so a test can
// compare the whole sequence with one EXPECT_EQ.
class EventLog : public KZEventListener {
public:
    void emissionFinished(KZEntity* e) { add("emissionFinished", e); }
    void allParticlesGone(KZEntity* e) { add("allParticlesGone", e); }
    void finished(KZEntity* e) { add("finished", e); }

    void listen(COParticleEmitter* emitter) {
        emitter->eventEmissionFinished.connect(this, &EventLog::emissionFinished);
        emitter->eventAllParticlesGone.connect(this, &EventLog::allParticlesGone);
        emitter->eventFinished.connect(this, &EventLog::finished);
    }

    std::vector<std::string> events;
    // The entity that events must name; null accepts any. makeEmitter points it at the newest
    // emitter's entity, so a test with several emitters has to clear it.
    KZEntity* expectedEntity = nullptr;

private:
    void add(const char* name, KZEntity* entity) {
        if (expectedEntity) {
            EXPECT_EQ(entity, expectedEntity) << name;
        }
        // Runs even after a mismatch, because EXPECT_EQ does not leave the function, so the
        // sequence stays complete.
        events.push_back(name);
    }
};

// One particle kind of a description as property-set text.
inline std::string kindText(int index, const std::string& extra) {
    // index only forms the key prefix: 0 gives start0.name, start0.resName and so on. extra is
    // appended unchanged, so its keys must carry the same prefix and their own line ends.
    const std::string s = "start" + std::to_string(index);
    return s + ".name=k;\n" + s + ".resName=spark;\n" + s + ".drawMode=0;\n" + s +
           ".randStartFrame=0;\n" + s + ".attachEmitter=0;\n" + s + ".zOrder=0;\n" + s +
           ".alignToMotion=0;\n" + s + ".keepATM=0;\n" + s + ".dDegree=0;\n" + s + ".size0=1;\n" +
           s + ".visibility0=1;\n" + s + ".colorR0=1;\n" + s + ".colorG0=1;\n" + s +
           ".colorB0=1;\n" + extra;
}

// Gives each test fresh managers, three descriptions that share the spark picture, and an empty
// parent entity to build under.
class EmitterTest : public MountedFilesTest {
protected:
    void SetUp() override {
        MountedFilesTest::SetUp();
        // Drops managers left from earlier use, so that the next instance() call builds new ones
        // that find the files written below.
        KZParticleMgr::destroy();
        KZAnimDataMgr::destroy();
        // A fixed seed makes random choices repeat from run to run.
        gRandomGenerator.seed(4357);
        writePicture("spark.png", 4, 4, 255, 255, 255);
        const std::string bounds = "left=0;\ntop=0;\nright=0;\nbottom=0;\n"
                                   "global.visibility0=1;\nglobal.tintR=1;\nglobal.tintG=1;\n"
                                   "global.tintB=1;\n";
        // Half a second at 60 particles a second, each living 0.3 s, moving right at 60 px/s.
        writeAsset("burst.vfx", "life=0.5;\n" + bounds +
                                    kindText(0, "start0.number0=60;\nstart0.life0=0.3;\n"
                                                "start0.velocity0=60;\n"));
        writeAsset("nolife.vfx", bounds + kindText(0, "start0.number0=60;\nstart0.life0=1;\n"));
        // Emits for 5 s, far longer than a test lets it run, and sets no velocity0, so its
        // particles stay where they are born.
        writeAsset("slow.vfx",
                   "life=5;\n" + bounds + kindText(0, "start0.number0=60;\nstart0.life0=1;\n"));
        setUpScene();
    }
    void TearDown() override {
        // The order matters: emitters hold references into both managers, so the scene goes first,
        // the zero-length update lets removed entities go, and only then are the managers
        // destroyed.
        parent->removeFromParent();
        KZEntitySystem::instance()->getRoot()->update(0.0f);
        KZParticleMgr::destroy();
        KZAnimDataMgr::destroy();
        MountedFilesTest::TearDown();
    }

    void setUpScene() {
        parent = KZEntitySystem::instance()->getRoot()->appendNewChild("");
        // Called so that the render system exists; the returned pointer is not needed.
        KZCO2DRenderSystem::instance();
    }

    std::string writePicture(const std::string& relative, int w, int h, uint8_t r, uint8_t g,
                             uint8_t b) {
        std::vector<uint8_t> rgba;
        for (int i = 0; i < w * h; ++i) {
            // Four bytes per pixel with alpha fixed at 255, so a 4 x 4 picture takes 64 bytes.
            rgba.insert(rgba.end(), {r, g, b, 255});
        }
        return writeAsset(relative, testimg::encodeRgbaPng(w, h, rgba));
    }

    // An emitter entity under parent; with a node at (x, y) unless withNode is false.
    COParticleEmitter* makeEmitter(bool withNode = true, float x = 0, float y = 0) {
        emitterEntity = parent->appendNewChild("");
        if (withNode) {
            // The node is added before the emitter, so the emitter can find it on joining the
            // entity.
            emitterEntity->addComponent<CO2DNode>()->setPos(x, y);
        }
        COParticleEmitter* emitter = emitterEntity->addComponent<COParticleEmitter>();
        log.expectedEntity = emitterEntity;
        log.listen(emitter);
        return emitter;
    }
    void steps(int count) {
        for (int i = 0; i < count; ++i) {
            // Only parent's subtree advances. An entity placed elsewhere under the root stands
            // still.
            parent->update(kStep);
        }
    }
    // Children of parent carrying a drawer.
    std::vector<KZEntity*> layersOf(KZEntity* of) {
        std::vector<KZEntity*> layers;
        // Looks at direct children only, in child order. A layer below a grandchild is not found,
        // and no match gives an empty vector.
        for (int i = 0; i < of->getNumChildren(); ++i) {
            if (of->getChildAt(i)->getComponent<COParticleDrawer>()) {
                layers.push_back(of->getChildAt(i));
            }
        }
        return layers;
    }

    StepAppScope app;
    KZEntity* parent = nullptr;
    // The entity of the latest makeEmitter call; a second call replaces it.
    KZEntity* emitterEntity = nullptr;
    EventLog log;
};

} // namespace particletest
