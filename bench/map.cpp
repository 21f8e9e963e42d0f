// The world map's first frame on the generated assets: the tables read, the department buttons
// dressed, the next-mall button and the zoomed-out view set up. Once on the first mall's map
// (three departments) and once on a map with 30 departments, whose table is mounted over the
// assets as a ninth mall; each cold (every picture decoded again, as on a first visit) and warm
// (the map's pictures already held, as after one). Making the stage's entities and its first
// update are timed; removing it is not. Target: under 16 ms.
#include "GameBench.h"

#include "base/MRK3Save.h"
#include "core/KZStringUtil.h"
#include "files/KZFileSystem.h"
#include "files/PLProfileSystem.h"
#include "map/COMap.h"
#include "map/COMapPrivate.h"
#include "platform/KZMusic.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/KZAnimDataMgr.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sys/stat.h>

namespace {

using namespace frontend;

constexpr int kManyDepartments = 30;

bool g_ready = false;
std::string g_tableFolder;

void mountManyDepartments();

void prepare() {
    if (!startWithProfile("Bench")) {
        return;
    }
    MRK3Save::setMall(1);
    MRK3Save::setReachedMall(1);
    MRK3Save::setNumPlay(8);
    MRK3Save::setMode(true);
    MRK3Save::setDepartmentUpgrade(1);
    MRK3Save::setUpgradeStar(12);
    MRK3Save::setDepartmentOpen("Rio_Fruit", true);
    for (int n = 1; n <= 9; ++n) {
        MRK3Save::setMapTutorialDone(n);
    }
    // The ninth mall: every other department bought, some with medals.
    MRK3Save::setMall(9);
    MRK3Save::setNumPlay(8);
    MRK3Save::setDepartmentUpgrade(1);
    MRK3Save::setUpgradeStar(12);
    MRK3Save::setMall(1);
    for (int i = 0; i < kManyDepartments; ++i) {
        const std::string name = formatString("Bench_%02d", i);
        MRK3Save::setDepartmentOpen(name, i % 2 == 0);
        MRK3Save::setRank(name, i % 4);
        MRK3Save::setScore(name, i * 100);
    }
    mountManyDepartments();
    if (g_tableFolder.empty()) {
        return;
    }
    KZFileSystem::instance()->mountLocal("/assets/", g_tableFolder, false);
    g_ready = true;
}

// Tables mounted over the assets: the world table with a ninth mall in the first mall's world,
// and the department table with the first mall's three departments and 30 of the ninth.
void mountManyDepartments() {
    char folderTemplate[] = "/tmp/mercanto-bench-map-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (!folder) {
        return;
    }
    g_tableFolder = std::string(folder) + "/";
    mkdir((g_tableFolder + "floor").c_str(), 0700);
    auto row = [](std::ostream& out, const std::string& a, const std::string& b,
                  const std::string& c) {
        out << "<Row><Cell><Data>" << a << "</Data></Cell><Cell><Data>" << b
            << "</Data></Cell><Cell><Data>" << c << "</Data></Cell></Row>";
    };
    const char* const head = "<?xml version=\"1.0\"?><Workbook><Worksheet><Table>";
    const char* const tail = "</Table></Worksheet></Workbook>";
    std::ofstream world(g_tableFolder + "floor/world.xml");
    world << head;
    row(world, "mall", "world", "cost");
    row(world, "1", "Rio", "10");
    row(world, "9", "Rio", "10");
    world << tail;
    std::ofstream table(g_tableFolder + "floor/stageDB.xml");
    table << head;
    row(table, "department", "mall", "upgradeStarRequire");
    row(table, "Rio_Fruit", "1", "0");
    row(table, "Rio_Sport", "1", "3");
    row(table, "Rio_Fashion", "1", "6");
    for (int i = 0; i < kManyDepartments; ++i) {
        row(table, formatString("Bench_%02d", i), "9", std::to_string(i));
    }
    table << tail;
}

// The first mall's map, with 30 more department buttons and pictures keyed on it when asked.
KZEntity* makeMap(bool manyDepartments) {
    KZEntity* stage = KZEntitySystem::instance()->getRoot()->appendNewChild("Rio_Map");
    if (manyDepartments) {
        for (int i = 0; i < kManyDepartments; ++i) {
            const std::string name = formatString("Bench_%02d", i);
            KZEntity* image = stage->appendNewChild("");
            image->addComponent<CO2DNode>()->setPos(40.0f + 40 * i, 600.0f);
            image->addComponent<CO2DAnim>()->setResourceName("thumbMap_Rio_Sport");
            stage->setKeyToChild(name + "_img", image);
            KZEntity* button = stage->appendNewChild("buttonBase");
            button->getComponent<CO2DNode>()->setPos(40.0f + 40 * i, 600.0f);
            stage->setKeyToChild(name, button);
        }
    }
    return stage;
}

void firstFrame(benchmark::State& state, bool manyDepartments) {
    if (!g_ready) {
        state.SkipWithError("the game did not start");
        return;
    }
    MRK3Save::setMall(manyDepartments ? 9 : 1);
    MRK3Save::setReachedMall(manyDepartments ? 9 : 1);
    KZEntity* root = KZEntitySystem::instance()->getRoot();
    size_t departments = 0;
    for (auto _ : state) {
        KZEntity* stage = makeMap(manyDepartments);
        stage->update(1.0f / 60.0f);
        state.PauseTiming();
        COMapPrivate* d = stage->getComponent<COMap>()->getPrivate();
        if (!d->built) {
            state.SkipWithError("the map was not built");
        }
        departments = d->departments.size();
        stage->removeFromParent();
        root->update(0.0f);
        state.ResumeTiming();
    }
    state.counters["departments"] = static_cast<double>(departments);
}

// Cold runs first: the warm ones hold the pictures for the rest of the run.

// The map's pictures held for good, so that a map's first frame finds them decoded.
void holdMapPictures() {
    static bool held = false;
    if (held) {
        return;
    }
    held = true;
    std::vector<std::string> names;
    KZAnimDataMgr::instance()->getResourceNames(names, "/assets/map/");
    for (const std::string& name : names) {
        KZAnimDataMgr::instance()->acquire(name, true);
    }
}

void BM_MapFirstFrame(benchmark::State& state) {
    firstFrame(state, false);
}
BENCHMARK(BM_MapFirstFrame)->Unit(benchmark::kMillisecond);

void BM_MapFirstFrameThirtyDepartments(benchmark::State& state) {
    firstFrame(state, true);
}
BENCHMARK(BM_MapFirstFrameThirtyDepartments)->Unit(benchmark::kMillisecond);

void BM_MapFirstFrameWarm(benchmark::State& state) {
    holdMapPictures();
    firstFrame(state, false);
}
BENCHMARK(BM_MapFirstFrameWarm)->Unit(benchmark::kMillisecond);

void BM_MapFirstFrameThirtyDepartmentsWarm(benchmark::State& state) {
    holdMapPictures();
    firstFrame(state, true);
}
BENCHMARK(BM_MapFirstFrameThirtyDepartmentsWarm)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runGameBenchmarks(argc, argv, &prepare);
}
