// What becomes of a product of the assembly, add-on and dye stations once it leaves the work:
// put back on the floor, thrown into the bin while it is being made, put on sale; driven
// through the pointer as the player would.
#include "items/WorkStationTestSupport.h"

#include "play/COPlayStagePrivate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace items {
namespace {

constexpr const char* kRevertRed = "mall1_dept1_revertArea_red_apple";

enum class Job { Assembly, AddOn, Dye };

std::string jobName(const ::testing::TestParamInfo<Job>& info) {
    switch (info.param) {
    case Job::Assembly:
        return "Assembly";
    case Job::AddOn:
        return "AddOn";
    case Job::Dye:
        return "Dye";
    }
    return "Unknown";
}

class WorkProductTest : public WorkStationTest {
public:
    void onFinished(KZEntity*, KZEntity* item) { finished.push_back(item); }

protected:
    void SetUp() override {
        WorkStationTest::SetUp();
        writePicture(kRevertRed, 40, 40, 80, 0, 0);
        writeSaleAssets();
        open();
        floorGoods();
        // Enough red apples for two pairs.
        for (int i = 0; i < 3; ++i) {
            redApples.push_back(goods(kRedApple, 20 + 30 * i, 340));
        }
    }

    COItemStationWithShowPoint* build(Job job) {
        COItemStationWithShowPoint* station = job == Job::Assembly ? assemblyStation()
                                              : job == Job::AddOn  ? giftStation()
                                                                   : dyeStation({"blue"});
        station->eventWorkFinished.connect(this, &WorkProductTest::onFinished);
        return station;
    }
    // Red apples taken from the shelf and brought to the station: a pair, a gift apple or a
    // blue apple starts on its first free slot. Returns the product being made there.
    KZEntity* startJob(COItemStationWithShowPoint* station, Job job) {
        for (int n = job == Job::Assembly ? 2 : 1; n > 0; --n) {
            take(redApples.at(nextApple++));
        }
        drop(station);
        if (job == Job::Dye) {
            KZEntity* popup = station->priv()->dyeRecord->popups.at(slotOf(station, 0));
            clickOn(popup->getByKey("1"));
        }
        return product(station, 0);
    }
    bool spawned(KZEntity* entity) const {
        return std::find(d->spawnedItems.begin(), d->spawnedItems.end(), entity) !=
               d->spawnedItems.end();
    }

    std::vector<KZEntity*> finished;
    std::size_t nextApple = 0;
};

class WorkProductJobTest : public WorkProductTest, public ::testing::WithParamInterface<Job> {};

TEST_P(WorkProductJobTest, AFinishedProductPutBackLandsWhereItWasMade) {
    COItemStationWithShowPoint* station = build(GetParam());
    KZEntity* made = startJob(station, GetParam());
    ASSERT_NE(made, nullptr);
    seconds(4.1f);
    ASSERT_EQ(finished, std::vector<KZEntity*>{made});
    const KZ2DVec at = posOf(made);
    clickOn(made);
    ASSERT_EQ(d->carriedItems, std::vector<KZEntity*>{made});
    // The red apples' revert area takes it as the goods it was made from.
    KZEntity* area = part(kRevertRed, 700, 420);
    clickOn(area);
    EXPECT_TRUE(d->carriedItems.empty());
    EXPECT_FLOAT_EQ(posOf(made).x, at.x);
    EXPECT_FLOAT_EQ(posOf(made).y, at.y);
    // Held by its slot again: the next job goes to the other one.
    EXPECT_EQ(product(station, 0), made);
    EXPECT_EQ(station->findFreeSlot(), slotOf(station, 1));
}

TEST_P(WorkProductJobTest, AProductBinnedWhileBeingMadeLeavesItsSlotAtRest) {
    COItemStationWithShowPoint* station = build(GetParam());
    KZEntity* bin = part(kBin, 400, 420);
    KZEntity* made = startJob(station, GetParam());
    ASSERT_NE(made, nullptr);
    seconds(3.0f);
    const KZ2DVec from = centre(made);
    const KZ2DVec to = centre(bin);
    drag(static_cast<int>(from.x), static_cast<int>(from.y), static_cast<int>(to.x),
         static_cast<int>(to.y));
    EXPECT_EQ(goodsOf(made)->getState(), GOODS_REMOVED);
    EXPECT_EQ(product(station, 0), nullptr);
    EXPECT_EQ(timerOf(station, 0)->state, TIMER_FINISHED);
    EXPECT_FALSE(visible(station->priv()->timers[0]));
    if (GetParam() == Job::Dye) {
        EXPECT_FALSE(station->priv()
                         ->dyeRecord->fxList[0]
                         ->getComponent<COParticleEmitter>()
                         ->state->emitting);
    }

    // The slot's next job takes its whole 4 s.
    KZEntity* next = startJob(station, GetParam());
    ASSERT_NE(next, nullptr);
    EXPECT_NEAR(timerOf(station, 0)->elapsed, 0.0f, 0.02f);
    seconds(3.5f);
    EXPECT_TRUE(finished.empty());
    seconds(0.6f);
    EXPECT_EQ(finished, std::vector<KZEntity*>{next});
}

INSTANTIATE_TEST_SUITE_P(Stations, WorkProductJobTest,
                         ::testing::Values(Job::Assembly, Job::AddOn, Job::Dye), jobName);

// A dyed product's work copy, the goods it was dyed from, lives as long as the product and
// goes with it however the product leaves the day.
TEST_F(WorkProductTest, ADyedProductsWorkCopyGoesWithIt) {
    struct Case {
        const char* what;
        std::function<void(COItemStationWithShowPoint*)> send;
    };
    KZEntity* bin = part(kBin, 400, 420);
    COItemStationWithShowPoint* sale = nullptr;
    const Case cases[] = {
        {"thrown into the bin", [&](COItemStationWithShowPoint*) { clickOn(bin); }},
        {"put on sale",
         [&](COItemStationWithShowPoint*) {
             if (!sale) {
                 KZEntity* table = part(kSale, 600, 500);
                 for (int i = 1; i <= 3; ++i) {
                     part(kSale + formatString("_showingPoint_%d", i), 600 + (i - 1) * 40, 560);
                 }
                 sale = stationOf(table);
             }
             clickOn(sale->owner());
         }},
    };
    COItemStationWithShowPoint* dye = build(Job::Dye);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        finished.clear();
        KZEntity* made = startJob(dye, Job::Dye);
        ASSERT_NE(made, nullptr);
        ASSERT_EQ(goodsOf(made)->getStackedGoods().size(), 1u);
        KZEntityPtr copy(goodsOf(made)->getStackedGoods().front());
        ASSERT_TRUE(spawned(copy.get()));
        seconds(4.1f);
        ASSERT_EQ(finished, std::vector<KZEntity*>{made});
        clickOn(made);
        ASSERT_EQ(d->carriedItems, std::vector<KZEntity*>{made});
        c.send(dye);
        EXPECT_TRUE(d->carriedItems.empty());
        EXPECT_FALSE(spawned(made));
        EXPECT_FALSE(spawned(copy.get()));
        EXPECT_EQ(copy->getParent(), nullptr);
    }
    EXPECT_NE(sale, nullptr);
}

} // namespace
} // namespace items
