// What a day earns against its targets, on the generated assets with a seeded generator and a
// save holding what the mall's days before unlocked: a scripted player serves every waiting
// customer whose requests lie on the shelves (tying the ribbon a customer asks for at the spool
// of its colour), at a good player's pace (0.6 s a click) or an average one's (1.2 s), until the
// clock runs out. On every floor's first day and on a later one, the good player passes the
// expert and ends near the master, not many times over it; the average one passes the goal and
// stays under the master; and the later day asks no less than the first.
#include "ScriptedPlayer.h"

#include "base/MRK3Save.h"
#include "files/KZPropertySet.h"
#include "files/PLDBTable.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

namespace {

struct EconomyCase;

class EconomyDayTest : public ScriptedPlayerTest {
protected:
    // Plays the day at both paces and checks the takings against its targets.
    void expectTargetsHeld(const EconomyCase& c);

    // The targets of a floor's last day played, for the comparison with its next one.
    struct Targets {
        int play = 0, goal = 0, expert = 0, master = 0;
    };
    std::map<std::string, Targets> lastTargets;

    struct Day {
        int takings = 0, goal = 0, expert = 0, master = 0, served = 0;
        // Goods served with a ribbon tied at a spool.
        int tied = 0;
    };

    // The customers that the malls before and the mall's days before `play` unlocked, and the
    // mall's stations, as a player's save holds them on that day: each station at its first
    // levels.
    static void unlockDaysBefore(int mall, int play) {
        PLDBTable customers;
        customers.load("/assets/customer/customerUnlock.xml");
        for (int i = 0; i < customers.getRecordCount(); ++i) {
            KZPropertySet* row = customers.getRecordAt(i);
            const int world = row->getInt("world");
            if (world < mall || (world == mall && row->getInt("numPlay") < play)) {
                MRK3Save::setCustomerUnlocked(row->getString("customer"));
            }
        }
        PLDBTable stations;
        stations.load("/assets/floor/stationUnlock.xml");
        for (int i = 0; i < stations.getRecordCount(); ++i) {
            KZPropertySet* row = stations.getRecordAt(i);
            if (row->getInt("world") == mall && row->getInt("numPlay") < play) {
                const std::string station = row->getString("station");
                MRK3Save::setMallFlag(station, true);
                for (const char* kind : {"Slot", "Speed"}) {
                    if (MRK3Save::getStationUpgrade(station, kind) == -1) {
                        MRK3Save::setStationUpgrade(station, kind, 1);
                    }
                }
            }
        }
    }

    // The open requests of a customer that want a ribbon.
    static int ribbonsAskedBy(KZEntity* balloon) {
        const auto& requests = balloon->getComponent<COCustomerBalloon>()->priv()->requests;
        return static_cast<int>(
            std::count_if(requests.begin(), requests.end(), [](const CustomerRequest& r) {
                return !r.fulfilled && !r.pieces.empty();
            }));
    }

    // The department's day of the mall's play, served to its close at `pace` seconds a click;
    // what it took against its targets.
    Day playDay(const std::string& department, int mall, int play, double pace) {
        Day day;
        while (root()->getNumChildren() > 0) {
            root()->removeChildAt(0);
        }
        run(0.1);
        MRK3Save::setMall(mall);
        MRK3Save::setNumPlay(play);
        MRK3Save::setLastStage(department);
        MRK3Save::setDepartmentOpen(department, true);
        unlockDaysBefore(mall, play);
        gRandomGenerator.seed(4242);
        KZEntity* floor = root()->appendNewChild(department);
        // Held: the day's summary may take the floor from the tree before its takings are read.
        const KZEntityPtr hold = floor->selfRef();
        run(0.2);
        COPlayStage* stage = floor->getComponent<COPlayStage>();
        COPlayStagePrivate* d = stage ? stage->priv() : nullptr;
        if (!d || !d->introPad) {
            ADD_FAILURE() << department << ": no day";
            return day;
        }
        clickOn(d->introPad, "pad.ok");
        if (!untilUnpaused()) {
            ADD_FAILURE() << department << ": the day does not start";
            return day;
        }
        // A tutorial of the day is skipped.
        if (d->tutorialSkip) {
            clickOn(d->tutorialSkip);
            run(0.5);
        }
        for (int guard = 0; guard < 20000 && !d->departmentClosed; ++guard) {
            // Goods left in the hand by a serve half done go to whoever takes them, else wait.
            if (!d->carriedItems.empty()) {
                handToCustomers(d);
                // Nobody wants them (a spool that took none): into the bin.
                for (int i = 0; i < floor->getNumChildren() && !d->carriedItems.empty(); ++i) {
                    COItem* item = floor->getChildAt(i)->getComponent<COItem>();
                    if (item && item->getKind() == ITEM_BIN) {
                        clickOn(floor->getChildAt(i));
                        run(pace);
                    }
                }
            }
            KZEntity* balloon = servableCustomer(d);
            const int ribbons = balloon ? ribbonsAskedBy(balloon) : 0;
            if (balloon && serve(d, balloon, evenPace(pace))) {
                ++day.served;
                day.tied += ribbons;
            } else {
                frame(0.25);
            }
        }
        // The last bills and a running combo are paid before the day is rated.
        run(8.0);
        day.takings = d->takings;
        day.goal = d->goal;
        day.expert = d->expert;
        day.master = d->master;
        std::printf("%s mall %d play %d, %.1f s a click: $%d from %d customers, %d ribbons tied "
                    "(goal $%d, expert $%d, master $%d, mean price $%d)\n",
                    department.c_str(), mall, play, pace, day.takings, day.served, day.tied,
                    day.goal, day.expert, day.master, d->averagePrice);
        std::fflush(stdout);
        return day;
    }
};

struct EconomyCase {
    const char* department;
    int mall, play;
    // A later sports day has the ribbon group its fourth day unlocked: customers ask for
    // ribbons and the player ties them.
    bool ribbons;
};

// Each floor is a suite of its own, so that ctest plays them side by side.
class EconomyFruitTest : public EconomyDayTest {};
class EconomySportTest : public EconomyDayTest {};
class EconomyFashionTest : public EconomyDayTest {};
class EconomySouvenirTest : public EconomyDayTest {};
class EconomyDecorTest : public EconomyDayTest {};

void EconomyDayTest::expectTargetsHeld(const EconomyCase& c) {
    SCOPED_TRACE(std::string(c.department) + " play " + std::to_string(c.play));
    const Day good = playDay(c.department, c.mall, c.play, 0.6);
    const Day average = playDay(c.department, c.mall, c.play, 1.2);
    EXPECT_GE(good.takings, good.expert) << "a good player";
    EXPECT_LE(good.takings, good.master * 3 / 2) << "a good player";
    EXPECT_GE(average.takings, average.goal) << "an average player";
    EXPECT_LT(average.takings, average.master) << "an average player";
    if (c.ribbons) {
        EXPECT_GE(good.tied, 5) << "a good player ties the ribbons asked for";
        EXPECT_GE(average.tied, 3) << "an average player ties the ribbons asked for";
    }
    // A floor's targets never fall from one of its days to a later one, whichever table the
    // day's targets come from.
    Targets& last = lastTargets[c.department];
    EXPECT_GE(good.goal, last.goal) << "the goal fell since play " << last.play;
    EXPECT_GE(good.expert, last.expert) << "the expert target fell since play " << last.play;
    EXPECT_GE(good.master, last.master) << "the master target fell since play " << last.play;
    last = Targets{c.play, good.goal, good.expert, good.master};
}

// Each floor's first day, at the earliest play the stars of the days before allow, then a later
// day with the stations and customers the days between unlocked, on one save.
TEST_F(EconomyFruitTest, TheFirstAndALaterDayHoldTheirTargets) {
    newPlayer("Eco");
    expectTargetsHeld({"Rio_Fruit", 1, 1, false});
    expectTargetsHeld({"Rio_Fruit", 1, 7, false});
}

TEST_F(EconomySportTest, TheFirstAndALaterDayHoldTheirTargets) {
    newPlayer("Eco");
    expectTargetsHeld({"Rio_Sport", 1, 2, false});
    expectTargetsHeld({"Rio_Sport", 1, 5, true});
}

TEST_F(EconomyFashionTest, TheFirstAndALaterDayHoldTheirTargets) {
    newPlayer("Eco");
    expectTargetsHeld({"Rio_Fashion", 1, 3, false});
    expectTargetsHeld({"Rio_Fashion", 1, 6, false});
}

TEST_F(EconomySouvenirTest, TheFirstAndALaterDayHoldTheirTargets) {
    newPlayer("Eco");
    writeSecondMallOpening();
    expectTargetsHeld({"China_Souvenir", 2, 1, false});
    expectTargetsHeld({"China_Souvenir", 2, 4, false});
}

TEST_F(EconomyDecorTest, TheFirstAndALaterDayHoldTheirTargets) {
    newPlayer("Eco");
    writeSecondMallOpening();
    expectTargetsHeld({"China_Decor", 2, 3, false});
    expectTargetsHeld({"China_Decor", 2, 5, false});
}

} // namespace
