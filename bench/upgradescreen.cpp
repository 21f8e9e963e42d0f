// The floor upgrade screen's set-up and first refresh, which run inside the click that opens
// it: the generated "Rio_Upgrade" floor as the map opens it for a player on her second day, and
// a view of 200 station items in 40 zones (five levels each, staff places among them, their
// positions and staff from a folder of their own) set up on a stage built by hand. Only
// the set-up is timed, with the pictures decoded afresh and, for the floor, also with them
// already held. Target: under 16 ms, one frame.
#include "GameBench.h"

#include "base/MRK3Save.h"
#include "core/KZStringUtil.h"
#include "files/KZFileSystem.h"
#include "files/PLProfileSystem.h"
#include "map/COUpgradeStage.h"
#include "map/COUpgradeStagePrivate.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"

#include "Player.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace frontend;

bool g_ready = false;
constexpr int kZones = 40;
constexpr int kLevels = 5;
// The world of the view built by hand: its stations' positions are its own table's.
const char* const kViewWorld = "Bench";

// What the view's own stations need beside the content, in a folder mounted at "/assets/": the
// staff's types and pictures and the balloons' position rows. False when it could not be
// written.
bool writeViewAssets() {
    char folder[] = "/tmp/mercanto-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        return false;
    }
    const std::string dir = std::string(folder) + "/";
    std::string rows;
    bool written = true;
    for (int i = 0; i < kZones; ++i) {
        const std::string name = formatString("bench%02d", i);
        const bool staff = i % 4 == 3;
        rows += formatString("<Row><Cell><Data ss:Type=\"String\">%s.%s</Data></Cell>"
                             "<Cell><Data ss:Type=\"Number\">%d</Data></Cell>"
                             "<Cell><Data ss:Type=\"Number\">%d</Data></Cell>"
                             "<Cell><Data ss:Type=\"Number\">%d</Data></Cell>"
                             "<Cell><Data ss:Type=\"Number\">%d</Data></Cell>"
                             "<Cell><Data ss:Type=\"String\">upgradeBalloon</Data></Cell></Row>\n",
                             name.c_str(), staff ? "Speed" : "Slot", 100 + 25 * i, 150,
                             150 + 25 * i, 300);
        if (staff) {
            const std::string npc = "mall1_NPC_" + name;
            written = written && benchplayer::writePicture(dir, npc + "_L") &&
                      benchplayer::writePicture(dir, npc + "_idle1_L");
            std::ofstream(dir + npc + "_L.kze")
                << "{\"CO2DNode\": {}, \"CO2DAnim\": {\"resourceName\": \"" << npc << "_L\"}}";
        }
    }
    std::filesystem::create_directories(dir + "Upgrade");
    std::ofstream(dir + "Upgrade/" + kViewWorld + "_Pos.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-"
           "com:office:spreadsheet\" xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">"
           "\n<Worksheet ss:Name=\"pos\"><Table>\n<Row><Cell><Data ss:Type=\"String\">row</Data>"
           "</Cell><Cell><Data ss:Type=\"String\">balloon.x</Data></Cell><Cell><Data ss:Type="
           "\"String\">balloon.y</Data></Cell><Cell><Data ss:Type=\"String\">button.x</Data>"
           "</Cell><Cell><Data ss:Type=\"String\">button.y</Data></Cell><Cell><Data ss:Type="
           "\"String\">balloon</Data></Cell></Row>\n"
        << rows << "</Table></Worksheet></Workbook>\n";
    KZFileSystem::instance()->mountLocal("/assets/", dir, false);
    return written;
}

void prepare() {
    if (!writeViewAssets() || !startWithProfile("Bench")) {
        return;
    }
    MRK3Save::setMall(1);
    MRK3Save::setNumPlay(5);
    MRK3Save::setUpgradeHeart(20);
    MRK3Save::setMapTutorialDone(5);
    for (int i = 0; i < kZones; ++i) {
        MRK3Save::setStationUpgrade(formatString("bench%02d", i), i % 4 == 3 ? "Speed" : "Slot", 2);
        MRK3Save::setMallFlag(formatString("bench%02d", i), i % 5 != 0);
    }
    for (const char* station : {"giftStation", "assemblyStation", "treat", "magicalBox"}) {
        MRK3Save::setMallFlag(station, true);
    }
    g_ready = true;
}

void addKeyed(KZEntity* parent, const std::string& key, bool picture) {
    KZEntityPtr child = KZEntitySystem::instance()->createEntity("");
    child->addComponent<CO2DNode>();
    if (picture) {
        child->addComponent<CO2DAnim>()->setResourceName("upg_restock_1");
    }
    parent->appendChild(child);
    parent->setKeyToChild(key, child.get());
}

// 40 zones of 5 item levels each, with their labels; every fourth zone a staff place.
KZEntity* makeView(KZEntity* stage) {
    KZEntityPtr view = KZEntitySystem::instance()->createEntity("");
    view->addComponent<CO2DNode>();
    for (int i = 0; i < kZones; ++i) {
        const bool staff = i % 4 == 3;
        const std::string name = formatString("bench%02d", i);
        addKeyed(view.get(), formatString("z_station_%s%s_area_0", name.c_str(), staff ? "_NPC" : "_x"),
                 false);
        addKeyed(view.get(), "upgradeTxt_" + name + (staff ? "_NPC" : ""), false);
        for (int level = 1; level <= kLevels; ++level) {
            addKeyed(view.get(),
                     staff ? formatString("i_station_%s_NPC_x_%d_%d", name.c_str(), level, level)
                           : formatString("i_station_%s_x_slot_%d", name.c_str(), level),
                     true);
        }
    }
    stage->appendChild(view);
    return view.get();
}

void BM_UpgradeScreenRio(benchmark::State& state) {
    if (!g_ready) {
        state.SkipWithError("the game did not start");
        return;
    }
    KZEntity* root = KZEntitySystem::instance()->getRoot();
    size_t items = 0;
    for (auto _ : state) {
        KZEntity* stage = root->appendNewChild("upgradeStage");
        state.PauseTiming();
        items = stage->getComponent<COUpgradeStage>()->priv()->items.size();
        stage->removeFromParent();
        root->update(0.0f);
        state.ResumeTiming();
    }
    state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_UpgradeScreenRio)->Unit(benchmark::kMillisecond);

// The same with the screen's pictures already decoded (a first screen kept open holds them):
// the screen's own work without the picture decoding that any first showing of them costs.
void BM_UpgradeScreenRioPicturesLoaded(benchmark::State& state) {
    if (!g_ready) {
        state.SkipWithError("the game did not start");
        return;
    }
    KZEntity* root = KZEntitySystem::instance()->getRoot();
    KZEntity* holder = root->appendNewChild("upgradeStage");
    for (auto _ : state) {
        KZEntity* stage = root->appendNewChild("upgradeStage");
        state.PauseTiming();
        stage->removeFromParent();
        root->update(0.0f);
        state.ResumeTiming();
    }
    holder->removeFromParent();
    root->update(0.0f);
}
BENCHMARK(BM_UpgradeScreenRioPicturesLoaded)->Unit(benchmark::kMillisecond);

void BM_UpgradeScreen200Items(benchmark::State& state) {
    if (!g_ready) {
        state.SkipWithError("the game did not start");
        return;
    }
    KZEntity* root = KZEntitySystem::instance()->getRoot();
    size_t items = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A stage outside the tree builds nothing by itself; the view is set up by hand.
        KZEntityPtr stage = KZEntitySystem::instance()->createEntity("");
        stage->addComponent<CO2DNode>();
        stage->addComponent<CO2DAnim>();
        COUpgradeStage* upgrade = stage->addComponent<COUpgradeStage>();
        upgrade->priv()->world = kViewWorld;
        upgrade->priv()->costTable.load("/assets/Upgrade/Rio_upgradeCost.xml");
        KZEntity* view = makeView(stage.get());
        upgrade->priv()->view = view;
        state.ResumeTiming();
        upgrade->setUp(view);
        state.PauseTiming();
        items = upgrade->priv()->items.size();
        stage.reset();
        root->update(0.0f);
        state.ResumeTiming();
    }
    state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_UpgradeScreen200Items)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runGameBenchmarks(argc, argv, &prepare);
}
