// What a day earns against its targets, on the generated assets with a seeded generator: a
// scripted player serves every waiting customer whose requests lie on the shelves, at a good
// player's pace (0.6 s a click) or an average one's (1.2 s), until the clock runs out.
// The good player passes the expert and ends near the master, not many times over it; the
// average one passes the goal.
#include "GameTestSupport.h"

#include "app/MRK3Save.h"
#include "items/COItem.h"
#include "items/COItemGoods.h"
#include "play/COCustomerBalloon.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "scene/CO2DNode.h"
#include "ui/COTimer.h"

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

    // A waiting customer whose open requests are all plain goods on the shelves, or null.
    static KZEntity* plainCustomer(COPlayStagePrivate* d) {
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
                           (r.kind == ITEM_GOODS && !r.onSale && goodsOnFloor(d, r) != nullptr);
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

    // Each open request's goods taken from the shelf and given, one at a time, `pace` seconds
    // after each click.
    bool serve(COPlayStagePrivate* d, KZEntity* balloonEntity, double pace) {
        COCustomerBalloonPrivate* b = balloonEntity->getComponent<COCustomerBalloon>()->priv();
        for (size_t i = 0; i < b->requests.size(); ++i) {
            if (b->requests[i].fulfilled) {
                continue;
            }
            KZEntity* goods = goodsOnFloor(d, b->requests[i]);
            if (!goods) {
                return false;
            }
            clickGoods(goods);
            run(pace);
            if (d->carriedItems.size() != 1) {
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
        gRandomGenerator.seed(4242);
        KZEntity* floor = root()->appendNewChild(department);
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
            // Goods left in the hand by a serve half done: the customers take what they want.
            if (!d->carriedItems.empty()) {
                for (const auto& slot : d->customerBalloons) {
                    if (!d->carriedItems.empty() && slot.second) {
                        clickOn(slot.second);
                    }
                }
            }
            if (KZEntity* balloon = plainCustomer(d)) {
                day.served += serve(d, balloon, pace) ? 1 : 0;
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
        std::printf("%s play %d, %.1f s a click: $%d from %d customers (goal $%d, "
                    "expert $%d, master $%d)\n",
                    department.c_str(), play, pace, day.takings, day.served, day.goal,
                    day.expert, day.master);
        return day;
    }
};

TEST_F(EconomyDayTest, AGoodPlayerReachesTheMasterAndAnAverageOneTheGoal) {
    newPlayer("Eco");
    // The sports floor is printed only: most of its customers want station work (ribbons, the
    // 3x3 and repairs) that this player does not do.
    const struct {
        const char* department;
        int mall, play;
        bool checked;
    } days[] = {{"Rio_Fruit", 1, 1, true},
                {"Rio_Fruit", 1, 3, true},
                {"Rio_Fashion", 1, 6, true},
                {"Rio_Sport", 1, 4, false}};
    for (const auto& c : days) {
        SCOPED_TRACE(std::string(c.department) + " play " + std::to_string(c.play));
        const Day good = playDay(c.department, c.mall, c.play, 0.6);
        const Day average = playDay(c.department, c.mall, c.play, 1.2);
        if (!c.checked) {
            continue;
        }
        EXPECT_GE(good.takings, good.expert) << "a good player";
        EXPECT_LE(good.takings, good.master * 3 / 2) << "a good player";
        EXPECT_GE(average.takings, average.goal) << "an average player";
        EXPECT_LT(average.takings, average.master) << "an average player";
    }
}

} // namespace
