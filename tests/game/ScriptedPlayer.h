// A scripted shop player for the tests that play days on the generated assets: it finds a
// waiting customer whose requests lie on the shelves (plain, or with a ribbon the floor's
// ribbon group ties), clicks each goods item up, ties its ribbon at the spool of its colour and
// gives it to the customer, at a pace the test chooses.
#pragma once

#include "GameTestSupport.h"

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
#include <string>
#include <vector>

class ScriptedPlayerTest : public GeneratedAssetsTest {
protected:
    // Seconds the clock runs on after each kind of click.
    struct Pace {
        double take = 0.1;  // goods clicked into the hand (and taken back from a spool)
        double spool = 0.3; // the hand left at a spool
        double give = 0.45; // the hand given to the customer
    };
    static Pace evenPace(double seconds) { return Pace{seconds, seconds, seconds}; }

    static COPlayStagePrivate* shop(KZEntity* stage) {
        COPlayStage* play = stage ? stage->getComponent<COPlayStage>() : nullptr;
        return play ? play->priv() : nullptr;
    }

    // The first station registered under the name, at any level, or null.
    static KZEntity* stationNamed(COPlayStagePrivate* d, const std::string& name) {
        const auto levels = d->stations.find(name);
        if (levels == d->stations.end()) {
            return nullptr;
        }
        for (const auto& level : levels->second) {
            if (level.second) {
                return level.second;
            }
        }
        return nullptr;
    }

    // Shelf goods for the request lying on the floor, or null.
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

    // The spool that ties the request's one ribbon, or null.
    static KZEntity* spoolFor(COPlayStagePrivate* d, const CustomerRequest& request) {
        const std::string ribbon = "ribbon_";
        if (request.pieces.size() != 1 || request.pieces[0].rfind(ribbon, 0) != 0) {
            return nullptr;
        }
        COItemStationWithShowPoint* group = stationOf(stationNamed(d, "ribbon"));
        if (!group || !group->priv()->groupSlots) {
            return nullptr;
        }
        const auto spool = group->priv()->groupSlots->find(request.pieces[0].substr(ribbon.size()));
        return spool != group->priv()->groupSlots->end() ? spool->second : nullptr;
    }

    // The balloon of a waiting customer with a request still open whose every open request is
    // goods on the floor, plain or with a ribbon the floor ties, or null.
    static KZEntity* servableCustomer(COPlayStagePrivate* d) {
        for (const auto& slot : d->customerBalloons) {
            COCustomerBalloon* balloon =
                slot.second ? slot.second->getComponent<COCustomerBalloon>() : nullptr;
            if (!balloon || !balloon->priv()->customerEntity || balloon->priv()->state != 0) {
                continue;
            }
            const auto& requests = balloon->priv()->requests;
            const auto open = [](const CustomerRequest& r) { return !r.fulfilled; };
            if (std::any_of(requests.begin(), requests.end(), open) &&
                std::all_of(requests.begin(), requests.end(), [&](const CustomerRequest& r) {
                    return r.fulfilled || (r.kind == ITEM_GOODS && !r.onSale &&
                                           (r.pieces.empty() || spoolFor(d, r) != nullptr) &&
                                           goodsOnFloor(d, r) != nullptr);
                })) {
                return slot.second;
            }
        }
        return nullptr;
    }

    // A point in screen pixels that the item's own picture covers (goods are not square): the
    // covered point nearest the middle, so that a thin edge (a hanging string) is never the
    // one clicked; other items' middle.
    static bool pointOn(KZEntity* item, int& x, int& y) {
        CO2DNode* node = item ? item->getComponent<CO2DNode>() : nullptr;
        if (!node) {
            return false;
        }
        COItemGoods* component = item->getComponent<COItemGoods>();
        if (!component) {
            const KZ2DVec centre = centreOf(item);
            x = static_cast<int>(centre.x);
            y = static_cast<int>(centre.y);
            return true;
        }
        const int width = static_cast<int>(node->getWidth());
        const int height = static_cast<int>(node->getHeight());
        int best = -1;
        for (int ly = 0; ly < height; ++ly) {
            for (int lx = 0; lx < width; ++lx) {
                const int dx = 2 * lx - width, dy = 2 * ly - height;
                const int distance = dx * dx + dy * dy;
                if ((best < 0 || distance < best) && component->hitTest(item, lx, ly)) {
                    const KZ2DVec screen = node->localToScreen(KZ2DVec(lx + 0.5f, ly + 0.5f));
                    x = static_cast<int>(screen.x);
                    y = static_cast<int>(screen.y);
                    best = distance;
                }
            }
        }
        return best >= 0;
    }
    void clickItem(KZEntity* item) {
        int x = 0, y = 0;
        ASSERT_TRUE(pointOn(item, x, y)) << "no point of the item's picture";
        click(x, y);
    }

    // The goods in the hand left at the spool until their ribbon is on, then taken back. The
    // hand holds a copy of the shelf goods, and that copy is the one the spool ties.
    bool tieRibbon(COPlayStagePrivate* d, KZEntity* spool, const std::string& ribbon,
                   const Pace& pace) {
        if (d->carriedItems.size() != 1) {
            return false;
        }
        KZEntity* goods = d->carriedItems.back();
        const KZEntityPtr hold = goods->selfRef();
        clickOn(spool);
        run(pace.spool);
        if (!d->carriedItems.empty()) {
            return false;
        }
        for (int i = 0; i < 60 && goods->getParent(); ++i) {
            run(0.25);
            COItemAddition* added = goods->getComponent<COItemAddition>();
            CO2DRenderable* look = goods->getComponent<CO2DRenderable>();
            if (added && look && look->getOpacity() >= 1.0f &&
                added->getAdditions() == std::vector<std::string>{ribbon}) {
                clickItem(goods);
                run(pace.take);
                return d->carriedItems.size() == 1 && d->carriedItems[0] == goods;
            }
        }
        return false;
    }

    // Each open request's goods taken from the shelf (and tied) and given, one at a time; true
    // when every request of the customer was served.
    bool serve(COPlayStagePrivate* d, KZEntity* balloonEntity, const Pace& pace) {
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
            clickItem(goods);
            run(pace.take);
            if (d->carriedItems.size() != 1) {
                return false;
            }
            if (!request.pieces.empty()) {
                KZEntity* spool = spoolFor(d, request);
                if (!spool || !tieRibbon(d, spool, request.pieces[0], pace)) {
                    return false;
                }
            }
            if (b->state != 0 || i >= b->requests.size()) {
                return false;
            }
            clickOn(balloonEntity);
            run(pace.give);
        }
        return std::all_of(b->requests.begin(), b->requests.end(),
                           [](const CustomerRequest& r) { return r.fulfilled; });
    }

    // Goods left in the hand by a serve half done go to whichever customer takes them.
    void handToCustomers(COPlayStagePrivate* d) {
        for (const auto& slot : d->customerBalloons) {
            if (!d->carriedItems.empty() && slot.second) {
                clickOn(slot.second);
            }
        }
    }
};
