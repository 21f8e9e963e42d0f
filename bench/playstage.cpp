// Freezing and thawing a shop floor of 2,000 entities (property animations, sprites and
// particle emitters in equal parts, as children and grandchildren of the stage): the stage's
// pause with its animations, and the resume that restarts them. Target: 1 ms each.
#include "app/Game.h"
#include "app/KZRegistration.h"
#include "entity/KZEntity.h"
#include "entity/KZEntitySystem.h"
#include "files/KZFileSystem.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/COAnimate.h"
#include "scene/COParticleEmitter.h"
#include "scene/KZAnimation.h"
#include "scene/KZParticleEmitterData.h"

#include "Player.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int kEntities = 2000;

// A 2 x 2 orange picture.
const unsigned char kPicture[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72,
    0xb6, 0x0d, 0x24, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
    0xdf, 0xa0, 0xf0, 0x1f, 0x84, 0x19, 0x60, 0x0c, 0x00, 0x5f, 0x0a, 0x0a, 0x79, 0xa7, 0x18,
    0xb0, 0x38, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// The stage pointer is set only after the whole tree is laid out, so a null tells both benchmarks
// that the folder or the player could not be made.
struct Floor {
    Floor() {
        registerEngineClasses(&registerGameClasses);
        char folder[] = "/tmp/bench-playstageXXXXXX";
        if (!mkdtemp(folder)) {
            return;
        }
        // The temporary stream closes at the end of this statement, so the picture is written out
        // before the folder is mounted and addSprite asks for it by name.
        std::ofstream(std::string(folder) + "/sprite.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(kPicture), sizeof(kPicture));
        KZFileSystem::instance()->mountLocal("/assets/", std::string(folder) + "/", false);
        benchplayer::mountGeneratedAssets();
        if (!benchplayer::makeNewPlayer()) {
            return;
        }

        // One description serves all the emitters, which get a bare pointer to it, so it has to
        // stay owned here as long as the floor is in use.
        emitterData = std::make_unique<KZParticleEmitterData>();
        emitterData->life = 1e6f;
        move = new KZAnimation();
        // Two keys make the clip: pos.x is 0 at time 0 and 100 at time 5. All the holders play
        // this one animation object.
        KZAnimation::addKey(CO2DNode::classId(), "pos.x", move.get(), 0.0f, 0.0f);
        KZAnimation::addKey(CO2DNode::classId(), "pos.x", move.get(), 5.0f, 100.0f);

        COPlayStage* fruit = benchplayer::addPlayStage("Rio_Fruit");
        stageEntity = fruit->owner();
        // Groups of a holder and its two children: the floor is a shallow tree, as shelves are.
        for (int made = 0; made < kEntities;) {
            KZEntity* holder = addMoving(stageEntity);
            ++made;
            for (int child = 0; child < 2 && made < kEntities; ++child, ++made) {
                // The count before each holder is a multiple of 3, so the first child (1, 4, 7) is
                // a sprite and the second (2, 5, 8) an emitter. The last group stops after one
                // child: 2,000 entities are 667 holders, 667 sprites and 666 emitters.
                if (made % 3 == 1) {
                    addSprite(holder);
                } else {
                    addEmitter(holder);
                }
            }
        }
        stage = fruit;
    }

    KZEntity* addMoving(KZEntity* parent) {
        KZEntity* entity = parent->appendNewChild("");
        entity->addComponent<CO2DNode>();
        COAnimate* animate = entity->addComponent<COAnimate>();
        animate->play(move);
        // Looping keeps the clip from ending at its last key.
        animate->setLoop(true);
        return entity;
    }
    void addSprite(KZEntity* parent) {
        KZEntity* entity = parent->appendNewChild("");
        entity->addComponent<CO2DNode>();
        entity->addComponent<CO2DAnim>()->setResourceName("sprite");
    }
    void addEmitter(KZEntity* parent) {
        KZEntity* entity = parent->appendNewChild("");
        entity->addComponent<CO2DNode>();
        COParticleEmitter* emitter = entity->addComponent<COParticleEmitter>();
        emitter->setEmitterData(emitterData.get());
        emitter->start();
    }

    std::unique_ptr<KZParticleEmitterData> emitterData;
    KZAnimationPtr move;
    KZEntity* stageEntity = nullptr;
    COPlayStage* stage = nullptr;
};

Floor& playFloor() {
    // Both benchmarks share this floor, so each pass has to leave it running for the next: every
    // pause is matched by a resume.
    static Floor instance;
    return instance;
}

void BM_PauseFreezingTheFloor(benchmark::State& state) {
    COPlayStage* stage = playFloor().stage;
    if (!stage) {
        state.SkipWithError("the floor was not laid out");
        return;
    }
    for (auto _ : state) {
        stage->pause(true);
        state.PauseTiming();
        // Tests for at least the 2,000 laid out here, not exactly that many, which leaves room for
        // anything else the stage freezes.
        if (stage->priv()->pausedAnimations.size() < kEntities) {
            state.SkipWithError("not every entity was frozen");
        }
        // Thawed outside the timing, so that the next pass again freezes a running floor.
        stage->resume(true);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PauseFreezingTheFloor)->Unit(benchmark::kMicrosecond);

void BM_ResumeThawingTheFloor(benchmark::State& state) {
    COPlayStage* stage = playFloor().stage;
    if (!stage) {
        state.SkipWithError("the floor was not laid out");
        return;
    }
    for (auto _ : state) {
        // The freeze is the untimed half here; without it the resume would find no frozen floor to
        // thaw.
        state.PauseTiming();
        stage->pause(true);
        state.ResumeTiming();
        stage->resume(true);
    }
}
BENCHMARK(BM_ResumeThawingTheFloor)->Unit(benchmark::kMicrosecond);

} // namespace
