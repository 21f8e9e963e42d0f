// The world map's first frame on the generated assets: the tables read, the department buttons
// dressed, the next-mall button and the zoomed-out view set up. Once on the first mall's map
// (three departments) and once on it with 27 more, 30 in all, from a table mounted over the
// assets; each cold (every picture decoded again, as on a first visit) and warm
// (the map's pictures already held, as after one). Making the stage's entities and its first
// update are timed; removing it is not. Target: under 16 ms.
#include "GameBench.h"

#include "base/MRK3Save.h"
#include "core/KZStringUtil.h"
#include "files/KZFileSystem.h"
#include "files/PLProfileSystem.h"
#include "files/PLStringTable.h"
#include "map/COMap.h"
#include "map/COMapPrivate.h"
#include "platform/KZMusic.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/KZAnimDataMgr.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace {

using namespace frontend;

constexpr int kManyDepartments = 30;
// The first mall's own departments, each with its button on the map, and the stars each asks.
const char* const kOwnDepartments[][2] = {
    {"Rio_Fruit", "0"}, {"Rio_Sport", "3"}, {"Rio_Fashion", "6"}};
constexpr int kAddedDepartments = kManyDepartments - static_cast<int>(std::size(kOwnDepartments));

bool g_ready = false;
std::string g_tableFolder;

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
    // The added departments: every other one bought, some with medals.
    for (int i = 0; i < kAddedDepartments; ++i) {
        const std::string name = formatString("Bench_%02d", i);
        MRK3Save::setDepartmentOpen(name, i % 2 == 0);
        MRK3Save::setRank(name, i % 4);
        MRK3Save::setScore(name, i * 100);
    }
    char folderTemplate[] = "/tmp/mercanto-bench-map-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (!folder) {
        return;
    }
    g_tableFolder = std::string(folder) + "/";
    mkdir((g_tableFolder + "floor").c_str(), 0700);
    // The added departments' names under their buttons: the assets' texts with theirs added,
    // read afresh once mounted.
    std::string texts;
    if (!KZFileSystem::instance()->readFile("/assets/strings.xml", texts)) {
        return;
    }
    const size_t tableEnd = texts.rfind("</Table>");
    if (tableEnd == std::string::npos) {
        return;
    }
    std::string names;
    for (int i = 0; i < kAddedDepartments; ++i) {
        names += formatString("<Row><Cell><Data>mapBench_%02d</Data></Cell><Cell><Data>Bench "
                              "%02d</Data></Cell></Row>",
                              i, i);
    }
    texts.insert(tableEnd, names);
    if (!static_cast<bool>(std::ofstream(g_tableFolder + "strings.xml") << texts)) {
        return;
    }
    KZFileSystem::instance()->mountLocal("/assets/", g_tableFolder, false);
    PLStringTable::destroy();
    g_ready = true;
}

// The department table the map reads: with many departments, one mounted over the assets that
// gives the first mall its own three and the added ones; otherwise the assets' own.
bool useDepartmentTable(bool manyDepartments) {
    const std::string path = g_tableFolder + "floor/stageDB.xml";
    if (!manyDepartments) {
        std::remove(path.c_str());
        return true;
    }
    auto row = [](std::ostream& out, const std::string& a, const std::string& b,
                  const std::string& c) {
        out << "<Row><Cell><Data>" << a << "</Data></Cell><Cell><Data>" << b
            << "</Data></Cell><Cell><Data>" << c << "</Data></Cell></Row>";
    };
    std::ofstream table(path);
    table << "<?xml version=\"1.0\"?><Workbook><Worksheet><Table>";
    row(table, "department", "mall", "upgradeStarRequire");
    for (const auto& own : kOwnDepartments) {
        row(table, own[0], "1", own[1]);
    }
    for (int i = 0; i < kAddedDepartments; ++i) {
        row(table, formatString("Bench_%02d", i), "1", std::to_string(i));
    }
    table << "</Table></Worksheet></Workbook>";
    return static_cast<bool>(table.flush());
}

// The first mall's map, with the added departments' buttons and pictures keyed on it when
// asked.
KZEntity* makeMap(bool manyDepartments) {
    KZEntity* stage = KZEntitySystem::instance()->getRoot()->appendNewChild("Rio_Map");
    if (manyDepartments) {
        for (int i = 0; i < kAddedDepartments; ++i) {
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
    if (!useDepartmentTable(manyDepartments)) {
        state.SkipWithError("the department table could not be written");
        return;
    }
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
    if (manyDepartments && departments != static_cast<size_t>(kManyDepartments)) {
        state.SkipWithError("the map did not list the mounted table's departments");
    }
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
