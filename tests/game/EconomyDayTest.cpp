// What a day earns against its targets, on the generated assets with a seeded generator: a
// scripted player serves every waiting customer whose requests lie on the shelves (tying the
// ribbon a customer asks for at the spool of its colour), at a good player's pace (0.6 s a
// click) or an average one's (1.2 s), until the clock runs out. The good player passes the
// expert and ends near the master, not many times over it; the average one passes the goal.
#include "GameTestSupport.h"

#include "base/MRK3Save.h"
#include "items/COItem.h"
#include "items/COItemAddition.h"
#include "items/COItemGoods.h"
#include "items/COItemStationWithShowPoint.h"
#include "play/COCustomerBalloon.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

class EconomyDayTest : public GeneratedAssetsTest {
protected:
    struct Day {
        int takings = 0, goal = 0, expert = 0, master = 0, served = 0;
    };

    static KZEntity* goodsOnFloor(COPlayStagePrivate* d, const CustomerRequest& request) {
        const auto byName = d->goodsItems.find(request.goodsName);
        if (byName == d->goodsItems.end()) {
            return nullptr;
        }
        const auto byColour = byName->second.find(request.color);
        if (byColour == byName->second.end()) {
            return nullptr;
        }
        for (KZEntity* goods : byColour->second) {
            COItemGoods* component = goods->getComponent<COItemGoods>();
            if (component && component->getState() == GOODS_ON_FLOOR) {
                return goods;
            }
        }
        return nullptr;
    }

    // The spool of the one ribbon a request asks for, or null.
    static KZEntity* spoolFor(COPlayStagePrivate* d, const CustomerRequest& request) {
        const std::string ribbon = "ribbon_";
        if (request.pieces.size() != 1 || request.pieces[0].rfind(ribbon, 0) != 0) {
            return nullptr;
        }
        const auto levels = d->stations.find("ribbon");
        if (levels == d->stations.end()) {
            return nullptr;
        }
        for (const auto& level : levels->second) {
            COItemStationWithShowPoint* group = level.second ? stationOf(level.second) : nullptr;
            if (group && group->priv()->groupSlots) {
                const auto spool =
                    group->priv()->groupSlots->find(request.pieces[0].substr(ribbon.size()));
                if (spool != group->priv()->groupSlots->end()) {
                    return spool->second;
                }
            }
        }
        return nullptr;
    }

    // A waiting customer whose open requests are all goods on the shelves, plain or with a
    // ribbon the floor ties, or null.
    static KZEntity* servableCustomer(COPlayStagePrivate* d) {
        for (const auto& slot : d->customerBalloons) {
            COCustomerBalloon* balloon =
                slot.second ? slot.second->getComponent<COCustomerBalloon>() : nullptr;
            if (!balloon || !balloon->priv()->customerEntity || balloon->priv()->state != 0) {
                continue;
            }
            const auto& requests = balloon->priv()->requests;
            if (!requests.empty() &&
                std::all_of(requests.begin(), requests.end(), [&](const CustomerRequest& r) {
                    return r.fulfilled ||
                           (r.kind == ITEM_GOODS && !r.onSale &&
                            (r.pieces.empty() || spoolFor(d, r) != nullptr) &&
                            goodsOnFloor(d, r) != nullptr);
                })) {
                return slot.second;
            }
        }
        return nullptr;
    }

    // A point of the goods' own picture (goods are not square).
    void clickGoods(KZEntity* item) {
        CO2DNode* node = item->getComponent<CO2DNode>();
        COItemGoods* goods = item->getComponent<COItemGoods>();
        for (int ly = 0; ly < static_cast<int>(node->getHeight()); ly += 2) {
            for (int lx = 0; lx < static_cast<int>(node->getWidth()); lx += 2) {
                if (goods->hitTest(item, lx, ly)) {
                    const KZ2DVec at = node->localToScreen(KZ2DVec(lx + 1.0f, ly + 1.0f));
                    click(static_cast<int>(at.x), static_cast<int>(at.y));
                    return;
                }
            }
        }
        clickOn(item);
    }

    // The carried goods left at the spool until the ribbon is on, then taken back.
    bool tieRibbon(COPlayStagePrivate* d, KZEntity* goods, KZEntity* spool,
                   const std::string& ribbon, double pace) {
        clickOn(spool);
        run(pace);
        if (!d->carriedItems.empty()) {
            return false;
        }
        for (int i = 0; i < 60; ++i) {
            run(0.25);
            COItemAddition* added = goods->getComponent<COItemAddition>();
            CO2DRenderable* look = goods->getComponent<CO2DRenderable>();
            if (added && look && look->getOpacity() >= 1.0f &&
                added->getAdditions() == std::vector<std::string>{ribbon}) {
                clickGoods(goods);
                run(pace);
                return d->carriedItems.size() == 1;
            }
        }
        return false;
    }

    // Each open request's goods taken from the shelf (and tied) and given, one at a time,
    // `pace` seconds after each click.
    bool serve(COPlayStagePrivate* d, KZEntity* balloonEntity, double pace) {
        COCustomerBalloonPrivate* b = balloonEntity->getComponent<COCustomerBalloon>()->priv();
        for (size_t i = 0; i < b->requests.size(); ++i) {
            if (b->requests[i].fulfilled) {
                continue;
            }
            // A copy: a customer who leaves while the goods are fetched takes her requests.
            const CustomerRequest request = b->requests[i];
            KZEntity* goods = goodsOnFloor(d, request);
            if (!goods) {
                return false;
            }
            clickGoods(goods);
            run(pace);
            if (d->carriedItems.size() != 1) {
                return false;
            }
            if (!request.pieces.empty()) {
                KZEntity* spool = spoolFor(d, request);
                if (!spool || !tieRibbon(d, goods, spool, request.pieces[0], pace)) {
                    return false;
                }
            }
            if (b->state != 0 || i >= b->requests.size()) {
                return false;
            }
            clickOn(balloonEntity);
            run(pace);
        }
        return true;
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
                for (const auto& slot : d->customerBalloons) {
                    if (!d->carriedItems.empty() && slot.second) {
                        clickOn(slot.second);
                    }
                }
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
            if (balloon && serve(d, balloon, pace)) {
                ++day.served;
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
        std::printf("%s mall %d play %d, %.1f s a click: $%d from %d customers (goal $%d, "
                    "expert $%d, master $%d, mean price $%d)\n",
                    department.c_str(), mall, play, pace, day.takings, day.served, day.goal,
                    day.expert, day.master, d->averagePrice);
        return day;
    }
};

TEST_F(EconomyDayTest, AGoodPlayerReachesTheMasterAndAnAverageOneTheGoal) {
    newPlayer("Eco");
    const struct {
        const char* department;
        int mall, play;
    } days[] = {{"Rio_Fruit", 1, 1}, {"Rio_Sport", 1, 2}, {"Rio_Fashion", 1, 6}};
    for (const auto& c : days) {
        SCOPED_TRACE(std::string(c.department) + " play " + std::to_string(c.play));
        const Day good = playDay(c.department, c.mall, c.play, 0.6);
        const Day average = playDay(c.department, c.mall, c.play, 1.2);
        EXPECT_GE(good.takings, good.expert) << "a good player";
        EXPECT_LE(good.takings, good.master * 3 / 2) << "a good player";
        EXPECT_GE(average.takings, average.goal) << "an average player";
        EXPECT_LT(average.takings, average.master) << "an average player";
    }
}

} // namespace
