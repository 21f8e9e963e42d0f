// A customer steps into a free slot: its requests are made by its speciality and shown. An
// ordinary customer's requests are bounded by goods points that the stage lends it until it
// leaves; the special customers take none.
#include "play/COCustomerBalloon.h"

#include "base/MRK3Save.h"
#include "core/KZLog.h"
#include "core/KZMath.h"
#include "items/COItem.h"
#include "play/COCustomer.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COAnimate.h"
#include "scene/KZAnimation.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// After this many refused picks the floor cannot answer; the loop stops with what it has.
constexpr int kMaxRefused = 100;

bool isEmpty(const CustomerRequest& request) {
    return request.goodsName.empty();
}

} // namespace

void COCustomerBalloon::callNextCustomer() {
    COPlayStage* stage = playStageOf(owner());
    if (!stage) {
        KZLOG_ERROR("COCustomerBalloon: no play stage: no customer comes");
        return;
    }
    // A tutorial sends its own customers.
    if (stage->priv()->tutorialPending) {
        return;
    }
    const CustomerData row = stage->pickCustomer();
    // The floor allows no customer (logged by the picking): the slot stays empty.
    if (row.name.empty()) {
        return;
    }
    arrive(row);
}

void COCustomerBalloon::arrive(const CustomerData& row) {
    COPlayStage* stage = playStageOf(owner());
    if (!stage) {
        KZLOG_ERROR("COCustomerBalloon: no play stage: \"%s\" does not come", row.name.c_str());
        return;
    }
    // A customer still standing here leaves first, so it gives back its own goods points and
    // the new one's share is not taken for them.
    if (d->customerEntity) {
        m_noNextCustomer = true;
        dismissCustomer();
        m_noNextCustomer = false;
    }
    std::vector<CustomerRequest> list;
    if (row.speciality == "richMan") {
        makeRichManRequests(list);
    } else if (row.speciality == "detective") {
        makeDetectiveRequests(list);
    } else if (row.speciality == "negative") {
        makeNegativeRequests(list);
    } else if (row.speciality == "repairGirl") {
        makeRepairRequest(list);
    } else {
        const int roll = randomInt(100);
        const int allowance = stage->getGoodsPointAllowance();
        const int count = arrivalRequestCount(roll, allowance);
        const int budget = std::min(row.goodsPoint, allowance);
        d->goodsPointShare = generateRequests(list, count, budget);
        stage->priv()->goodsPoint -= d->goodsPointShare;
    }
    showCustomer(row, list);
}

int COCustomerBalloon::generateRequests(std::vector<CustomerRequest>& out, int count,
                                        int budget) {
    COPlayStage* stage = playStageOf(owner());
    if (!stage) {
        KZLOG_ERROR("COCustomerBalloon: no play stage: no requests");
        return 0;
    }
    int remaining = budget;
    std::vector<std::string> names;
    bool saleTaken = false;
    int made = 0;
    const int piecesWaiting = stage->countAllPieces();
    int assembledWithPieces = stage->countAssembledRequestsWithPieces();

    // Only refused picks count towards the limit; an accepted one is a request made.
    int refused = 0;
    while (count > 0 && remaining > 0 && made < count) {
        if (refused >= kMaxRefused) {
            // A customer who asks for something already asks for less when the floor's goods
            // are all asked for twice; one who would ask for nothing is a fault.
            if (made == 0) {
                logError("COCustomerBalloon", __LINE__, "Error : 0x0239192f");
            }
            break;
        }
        CustomerRequest request = stage->pickRequest(remaining < 2, false, !saleTaken);
        // No goods to give: a refused try.
        if (isEmpty(request)) {
            ++refused;
            continue;
        }
        // No third open request for the same goods, unless on sale.
        if (!request.onSale &&
            stage->maxRequestsForGoods(request.kind, request.goodsName, request.color) >= 2) {
            ++refused;
            continue;
        }
        // The request by its kind now; its pieces, with an add-on taken below, after.
        remaining -= requestCost(request) - static_cast<int>(request.pieces.size());
        saleTaken = saleTaken || request.onSale;

        const int mall = MRK3Save::getMall();
        const bool earlyAssembly =
            mall != 0 && MRK3Save::getNumPlay(0) <= 5 && request.kind == ITEM_GOODS_ASSEMBLED;
        const bool considerAddOn =
            !earlyAssembly && !request.onSale && request.kind != ITEM_GOODS_ADDON &&
            request.kind != ITEM_GOODS_DYE &&
            static_cast<int>(names.size()) + piecesWaiting <= 2 && request.kind != ITEM_GOODS_3X3;
        if (remaining > 0 && considerAddOn) {
            const std::string addOn = stage->pickAddOn();
            if (!addOn.empty() && std::find(names.begin(), names.end(), addOn) == names.end() &&
                stage->maxPieceDemand({addOn}) < 2) {
                bool take = true;
                if (request.kind == ITEM_GOODS_ASSEMBLED) {
                    take = assembledWithPieces < 1 && stage->getRemainingTimePercent() < 0.5f;
                }
                if (take) {
                    request.pieces.push_back(addOn);
                    names.push_back(addOn);
                    if (request.kind == ITEM_GOODS_ASSEMBLED) {
                        ++assembledWithPieces;
                    }
                }
            }
        }
        remaining -= static_cast<int>(request.pieces.size());
        out.push_back(request);
        ++made;
    }
    sortRequestsByPriority(out);
    return budget - remaining;
}

void COCustomerBalloon::makeRichManRequests(std::vector<CustomerRequest>& out) {
    COPlayStage* stage = playStageOf(owner());
    if (!stage) {
        return;
    }
    const CustomerRequest request = stage->pickRequestFor("richMan");
    if (isEmpty(request)) {
        KZLOG_ERROR("COCustomerBalloon: no goods on the floor suit the rich man");
        return;
    }
    out.insert(out.end(), 3, request);
}

void COCustomerBalloon::makeDetectiveRequests(std::vector<CustomerRequest>& out) {
    makeTastedRequests("detective", out);
}

void COCustomerBalloon::makeNegativeRequests(std::vector<CustomerRequest>& out) {
    makeTastedRequests("negative", out);
}

void COCustomerBalloon::makeTastedRequests(const std::string& speciality,
                                           std::vector<CustomerRequest>& out) {
    COPlayStage* stage = playStageOf(owner());
    if (!stage) {
        return;
    }
    const int n = 2 + std::abs(static_cast<std::int32_t>(gRandomGenerator.next()) % 2);
    for (int i = 0; i < n; ++i) {
        CustomerRequest request = stage->pickRequestFor(speciality);
        if (isEmpty(request)) {
            KZLOG_ERROR("COCustomerBalloon: no goods on the floor suit the %s customer",
                        speciality.c_str());
            return;
        }
        request.negative = speciality == "negative";
        out.push_back(request);
    }
}

void COCustomerBalloon::makeRepairRequest(std::vector<CustomerRequest>& out) {
    COPlayStage* stage = playStageOf(owner());
    if (!stage) {
        return;
    }
    CustomerRequest request = stage->pickRepairRequest();
    request.repair = true;
    out.push_back(request);
}

void COCustomerBalloon::showCustomer(const CustomerData& row,
                                     const std::vector<CustomerRequest>& list) {
    COPlayStage* stage = playStageOf(owner());
    if (!stage) {
        KZLOG_ERROR("COCustomerBalloon: no play stage: \"%s\" is not shown", row.name.c_str());
        return;
    }
    COPlayStagePrivate* s = stage->priv();
    if (s->departmentClosed) {
        return;
    }
    // An occupied slot is cleared first, without calling yet another customer.
    if (d->customerEntity) {
        m_noNextCustomer = true;
        dismissCustomer();
        m_noNextCustomer = false;
    }
    if (CO2DRenderable* shadow =
            d->shadowEntity ? d->shadowEntity->getComponent<CO2DRenderable>() : nullptr) {
        shadow->setVisible(true);
    }
    d->customerEntity = stage->createCustomerSlot();
    CO2DNode* balloonNode = owner()->getComponent<CO2DNode>();
    const KZ2DVec at = balloonNode ? balloonNode->getGlobalPos() : KZ2DVec{0.0f, 0.0f};
    CO2DNode* figureNode = d->customerEntity ? d->customerEntity->getComponent<CO2DNode>() : nullptr;
    if (figureNode) {
        figureNode->setScreenPos(at.x + row.x, at.y + row.y);
    }
    setRequests(list);
    d->voicePrefix = row.name;
    if (COCustomer* figure =
            d->customerEntity ? d->customerEntity->getComponent<COCustomer>() : nullptr) {
        figure->setup(row.name, owner());
    }
    if (figureNode && d->shadowEntity) {
        const KZ2DVec figureAt = figureNode->parentToScreen(figureNode->getPos());
        if (CO2DNode* shadowNode = d->shadowEntity->getComponent<CO2DNode>()) {
            shadowNode->setScreenPos(figureAt.x + row.shadowX, figureAt.y + row.shadowY);
        }
    }
    showRequests(row.maxHeart, owner(), row.decreaseRate, row.speciality);
    s->handChanged = true;
    updatePatience(owner(), 0.0f, false);

    KZAnimationPtr fadeIn(new KZAnimation());
    const int renderable = CO2DRenderable::classId();
    KZAnimation::addKey(renderable, "opacity", fadeIn.get(), 0.0f, 0.0f, 0);
    KZAnimation::addKey(renderable, "opacity", fadeIn.get(), 0.4f, 1.0f, 0);
    if (COAnimate* animate = owner()->getComponent<COAnimate>()) {
        animate->setLoop(false);
        // A dismissed customer's pause of the animator is not this one's.
        animate->setPaused(s->pauseCount > 0);
        animate->play(fadeIn);
    }
    d->state = 0;
    d->arrivalFrame = s->frameCount + (d->arrivalFrame == 0 ? d->slotIndex : 0);
}

void COCustomerBalloon::setRequests(const std::vector<CustomerRequest>& list) {
    d->requests.clear();
    d->busy = false;
    d->requests = list;
}

int COCustomerBalloon::arrivalRequestCount(int roll, int allowance) {
    if (roll < 65) {
        return allowance > 2 ? 2 : 1;
    }
    return allowance > 3 ? 3 : 1;
}

int COCustomerBalloon::requestCost(const CustomerRequest& request) {
    int cost = 1;
    if (request.kind == ITEM_GOODS_ASSEMBLED) {
        cost += 2;
    } else if (request.kind >= ITEM_GOODS_ADDON && request.kind <= ITEM_GOODS_3X3) {
        cost += 1;
    }
    return cost + static_cast<int>(request.pieces.size());
}
