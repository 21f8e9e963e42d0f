// The end of a customer's visit: the satisfied state, the serve-at-once bonus, the bill over the
// balloon, and the money collected into the day's takings before the customer leaves.
#include "play/COCustomerBalloon.h"

#include "base/Layout.h"
#include "core/KZLog.h"
#include "core/KZMath.h"
#include "core/KZStringUtil.h"
#include "files/PLStringTable.h"
#include "platform/KZSoundMgr.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "play/PlayStageTables.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COAnimate.h"
#include "scene/KZAnimation.h"
#include "ui/CO2DPLText.h"
#include "ui/COTimer.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPopupZOrder = 1200;
// The interval of the timer between scheduleBilling and showBill.
constexpr float kBillingDelay = 0.3f;
// Compared with a request's kind in clearRequestDisplay, so it has to keep step with the numbering
// of the item kinds.
constexpr int k3x3Kind = 6;

// Takes the entity out of the tree (its parent keeps it until its own update is over) and
// forgets it.
void detachAndForget(KZEntity*& entity) {
    // An entity without a parent is only forgotten. The pointer is taken by reference and ends as
    // null in both cases, so the caller's field can be tested or detached again without harm.
    if (entity && entity->getParent()) {
        KZEntityPtr gone = entity->removeFromParent();
    }
    entity = nullptr;
}

// Reuses the entity's animator or adds one, so layouts need not declare it. A null entity gives
// null, which is why callers test the result.
COAnimate* animatorOf(KZEntity* entity) {
    if (!entity) {
        return nullptr;
    }
    COAnimate* animate = entity->getComponent<COAnimate>();
    return animate ? animate : entity->addComponent<COAnimate>();
}

void setText(KZEntity* entity, const std::string& text) {
    if (CO2DPLText* component = entity ? entity->getComponent<CO2DPLText>() : nullptr) {
        component->setText(text);
    }
}

std::string currency() {
    return PLStringTable::instance()->getString("currency.unit");
}

// Where the balloon's middle top lies on the screen: pop-ups rise from there.
KZ2DVec popupOrigin(KZEntity* balloon) {
    CO2DNode* node = balloon->getComponent<CO2DNode>();
    if (!node) {
        return {0.0f, 0.0f};
    }
    KZ2DVec at = node->getGlobalPos();
    // A balloon at x 40 with a width of 100 gives 90; y stays that of the node's own position.
    at.x += node->getWidth() * 0.5f;
    return at;
}

// A new pop-up over the balloon, under the play stage, in place of the last one.
KZEntity* newScoreDisplay(COCustomerBalloon* balloon, const std::string& type, KZ2DVec* origin) {
    COCustomerBalloonPrivate* d = balloon->priv();
    // The last pop-up goes even if no new one can be made. The origin is also written before the
    // stage is looked up, so the caller gets it along with a null result.
    detachAndForget(d->scoreDisplay);
    *origin = popupOrigin(balloon->owner());
    COPlayStage* stage = playStageOf(balloon->owner());
    if (!stage) {
        KZLOG_ERROR("COCustomerBalloon: no play stage for the pop-up \"%s\"", type.c_str());
        return nullptr;
    }
    KZEntity* popup = stage->owner()->addNewChild(kPopupZOrder, type);
    if (CO2DNode* node = popup->getComponent<CO2DNode>()) {
        // The position from the layout is kept as an offset from the origin. For y this holds only
        // until the caller's animation starts, as its keys set pos.y outright; x stays as set
        // here.
        const KZ2DVec own = node->getPos();
        node->setPos(own.x + origin->x, own.y + origin->y);
    }
    d->scoreDisplay = popup;
    return popup;
}

using layout::kShownLeft;
using layout::kShownRight;

// Widens [left, right] to the shown boxes of `entity` and its shown children.
void widenToShown(KZEntity* entity, float& left, float& right) {
    // A hidden entity ends the walk for its whole subtree. One without a renderable counts as
    // shown, and one without a width adds no box of its own but still has its children visited.
    CO2DRenderable* renderable = entity->getComponent<CO2DRenderable>();
    if (renderable && !renderable->getOwnVisible()) {
        return;
    }
    CO2DNode* node = entity->getComponent<CO2DNode>();
    if (node && node->getWidth() > 0.0f) {
        left = std::min(left, node->localToScreen(KZ2DVec(0.0f, 0.0f)).x);
        right = std::max(right, node->localToScreen(KZ2DVec(node->getWidth(), 0.0f)).x);
    }
    for (int i = 0; i < entity->getNumChildren(); ++i) {
        widenToShown(entity->getChildAt(i), left, right);
    }
}

// A long pop-up over a balloon at either end of the row would run off the screen: it moves in
// just far enough to show whole, with what it shows beside its text.
void keepShown(KZEntity* popup) {
    CO2DNode* node = popup ? popup->getComponent<CO2DNode>() : nullptr;
    if (!node) {
        return;
    }
    // The bounds start inside out, so the first box found replaces both. If they are still crossed
    // after the walk, nothing with a width is shown and there is nothing to move.
    float left = 1e9f;
    float right = -1e9f;
    widenToShown(popup, left, right);
    if (right < left) {
        return;
    }
    // The right edge is corrected first and the left edge has the last word. With limits of 0 and
    // 320, a box from 250 to 350 shifts by -30. One from 5 to 350 would then start at -25, so its
    // shift becomes -5 and the overrun stays on the right.
    float shift = 0.0f;
    if (right > kShownRight) {
        shift = kShownRight - right;
    }
    if (left + shift < kShownLeft) {
        shift = kShownLeft - left;
    }
    if (shift != 0.0f) {
        const KZ2DVec at = node->getPos();
        node->setPos(at.x + shift, at.y);
    }
}

void playScoreDisplay(COCustomerBalloon* balloon, KZEntity* popup,
                      const KZAnimationPtr& animation) {
    if (COAnimate* animate = animatorOf(popup)) {
        animate->play(animation);
        // Every pop-up is a new entity, so this connection is made once for each and goes with it.
        animate->eventFinished.connect(balloon, &COCustomerBalloon::onScoreDisplayFinished);
    }
}

} // namespace

void COCustomerBalloon::markSatisfied() {
    // Given up or billed: the visit is over.
    if (d->state >= 2) {
        return;
    }
    // State 0 is set on arrival, 1 here and 3 by collectMoney. State 1 passes the check above, so
    // this must be called once per visit or the customer is counted twice.
    d->state = 1;
    d->served = true;
    if (COPlayStage* stage = playStageOf(owner())) {
        stage->priv()->satisfactionCount += 1;
        // Patience is added as a share of five: 5 adds 1.0 and 2.5 adds 0.5. Count and sum grow
        // together, so that an average can be taken from them.
        stage->priv()->satisfactionSum += d->patience / 5.0f;
    }
}

void COCustomerBalloon::showServeAtOnceBonus(int delivered, int streak, int requestsLeft) {
    KZ2DVec origin;
    KZEntity* popup = newScoreDisplay(this, "scoreDisplay2", &origin);
    COPlayStage* stage = playStageOf(owner());
    // A third of the average price in whole numbers: 100 gives 33. Without a stage the unit is 0,
    // and so is the bonus.
    const int unit = stage ? stage->priv()->averagePrice / 3 : 0;

    int bonus = 0;
    CO2DPLText* text = popup ? popup->getComponent<CO2DPLText>() : nullptr;
    PLStringTable* strings = PLStringTable::instance();
    // While requests remain, only the number delivered counts: a unit of 33 and 2 goods give 66.
    // The serve that empties the list is multiplied by the streak as well, so a streak of 3 gives
    // 198. With nothing left and no streak, the bonus stays 0 and the pop-up keeps its layout's
    // text.
    if (requestsLeft > 0) {
        bonus = unit * delivered;
        if (text) {
            text->setText(formatString("%d %s%d", delivered,
                                       strings->getString("gameplay.serveAtOnce").c_str(), bonus));
            text->setFont("txtScoreDisplay_AmountDelivery");
        }
    } else if (streak != 0) {
        bonus = unit * delivered * streak;
        // A streak of 1 multiplies by one, so the factor is left out of the text; from 2 on it is
        // shown, as in " x2 +".
        const std::string middle = streak < 2 ? " +" : formatString(" x%d +", streak);
        if (text) {
            text->setText(formatString("%s%s%d", strings->getString("gameplay.bonus").c_str(),
                                       middle.c_str(), bonus));
            text->setFont("txtScoreDisplay_AllInOneDelivery_1");
        }
    }

    if (popup) {
        // This has to follow setText, because the boxes are measured as they stand now. It moves
        // only x and the animation below only y, so neither undoes the other.
        keepShown(popup);
        KZAnimationPtr animation(new KZAnimation());
        const int node = CO2DNode::classId();
        const int renderable = CO2DRenderable::classId();
        // It rises from the balloon's top edge, clear of the bill that the last serve brings
        // up below it while it still shows.
        KZAnimation::addKey(node, "pos.y", animation.get(), 0.0f, origin.y + 5.0f, 0);
        KZAnimation::addKey(node, "pos.y", animation.get(), 1.0f, origin.y - 25.0f, 0);
        // The last key still leaves the pop-up at 0.6 opacity; onScoreDisplayFinished is what
        // removes it from view.
        const float opacity[][2] = {{0.0f, 0.0f}, {0.3f, 1.0f}, {2.25f, 1.0f}, {2.75f, 0.6f}};
        for (const auto& key : opacity) {
            KZAnimation::addKey(renderable, "opacity", animation.get(), key[0], key[1], 0);
        }
        playScoreDisplay(this, popup, animation);
    }
    if (stage) {
        stage->addTakings(bonus);
    }
}

void COCustomerBalloon::onScoreDisplayFinished(KZEntity* popup) {
    if (CO2DRenderable* renderable = popup ? popup->getComponent<CO2DRenderable>() : nullptr) {
        // Hidden at once, since a detached entity may live on until its parent's update is over.
        renderable->setVisible(false);
    }
    if (popup && popup->getParent()) {
        KZEntityPtr gone = popup->removeFromParent();
    }
    // A newer pop-up may have taken the field by now; only the one that finished may be forgotten.
    if (popup == d->scoreDisplay) {
        d->scoreDisplay = nullptr;
    }
}

void COCustomerBalloon::scheduleBilling() {
    // The timer sits on a child of its own, so showBill can drop it after use and removeHearts can
    // drop it when the customer goes first. The field is overwritten here, so no earlier timer may
    // be pending.
    d->billingTimer = owner()->appendNewChild("");
    COTimer* timer = d->billingTimer->addComponent<COTimer>();
    timer->setInterval(kBillingDelay);
    timer->eventFinish.connect(this, &COCustomerBalloon::showBill);
    timer->start();
}

// Puts up the bill and leads to collectMoney by one of two ways: an amount above zero waits for
// the appearing sprite to finish and goes through onBillAppeared, while an empty bill collects
// directly at the end.
void COCustomerBalloon::showBill(KZEntity*) {
    detachAndForget(d->billingTimer);
    if (!d->billingEntity) {
        d->billingEntity = owner()->appendNewChild("collectMoney");
    }
    KZEntity* bill = d->billingEntity;
    CO2DNode* node = bill->getComponent<CO2DNode>();
    // collectMoney works out the same sum again from the same fields, so a change to the doubling
    // has to be made in both places or the bill shows one amount and pays another.
    const int amount = isTaggedX2() ? d->bill * 2 : d->bill;
    if (amount != 0) {
        if (node) {
            node->setPosX(node->getPos().x - 30.0f);
        }
        if (CO2DAnim* sprite = bill->getComponent<CO2DAnim>()) {
            sprite->setResourceName("BTBillingAppear");
            sprite->setLoopCount(1);
            sprite->play();
            sprite->eventFinished.connect(this, &COCustomerBalloon::onBillAppeared);
        }
        setText(bill->getByKey("text"), formatString("+%s%d", currency().c_str(), amount));
        if (d->tagX2) {
            KZAnimationPtr pulse(new KZAnimation());
            const float keys[][2] = {{0.0f, 1.0f}, {0.2f, 1.4f}, {0.4f, 1.0f}, {0.6f, 1.4f},
                                     {0.8f, 1.0f}};
            for (const auto& key : keys) {
                KZAnimation::addKey(CO2DNode::classId(), "scaling", pulse.get(), key[0], key[1],
                                    0);
            }
            if (COAnimate* animate = animatorOf(d->tagX2)) {
                animate->play(pulse);
            }
        }
    } else {
        // An empty bill shows no amount: it holds its place until 0.05, then drifts up by 50 while
        // it fades out.
        const float y = node ? node->getPos().y : 0.0f;
        KZAnimationPtr away(new KZAnimation());
        const int nodeClass = CO2DNode::classId();
        KZAnimation::addKey(nodeClass, "pos.y", away.get(), 0.0f, y, 0);
        KZAnimation::addKey(nodeClass, "pos.y", away.get(), 0.05f, y, 0);
        KZAnimation::addKey(nodeClass, "pos.y", away.get(), 1.5f, y - 50.0f, 0);
        KZAnimation::addKey(CO2DRenderable::classId(), "opacity", away.get(), 0.0f, 1.0f, 0);
        KZAnimation::addKey(CO2DRenderable::classId(), "opacity", away.get(), 1.5f, 0.0f, 1);
        if (COAnimate* animate = animatorOf(bill)) {
            animate->play(away);
        }
    }
    // The payment depends on the bill and not on the request list, so the requests can go before
    // the money is collected.
    clearRequestDisplay();
    // An empty bill has no appearance to wait for: a satisfied customer who owes nothing
    // pays at once, or the slot would wait for ever.
    if (amount == 0 && d->state != 3) {
        collectMoney();
    }
}

void COCustomerBalloon::clearRequestDisplay() {
    COPlayStage* stage = playStageOf(owner());
    // Icons, pads and requests share an index, so the kind must be read before the lists are
    // cleared below. Removing a 3x3 request also resets the stage's picked3x3 flag. There may be
    // fewer pads or requests than icons, hence the bounds checks.
    for (size_t i = 0; i < d->productIcons.size(); ++i) {
        if (i < d->requests.size() && d->requests[i].kind == k3x3Kind && stage) {
            stage->priv()->picked3x3 = false;
        }
        detachAndForget(d->productIcons[i]);
        if (i < d->pads.size()) {
            detachAndForget(d->pads[i]);
        }
    }
    for (KZEntity*& icon : d->pieceIcons) {
        detachAndForget(icon);
    }
    for (KZEntity*& check : d->soldChecks) {
        detachAndForget(check);
    }
    detachAndForget(d->saleIcon);
    if (d->repairIcon) {
        detachAndForget(d->repairIcon);
        // The connections are cut along with the icon, so that nothing connected for the repair
        // fires once it is gone, and the stage then drops its repair item.
        for (KZEventConnection*& connection : d->repairConnections) {
            if (connection) {
                connection->disconnect();
                connection = nullptr;
            }
        }
        if (stage) {
            stage->removeRepairItem();
        }
    }
    d->productIcons.clear();
    d->pads.clear();
    d->requests.clear();
    d->pieceIcons.clear();
    d->soldChecks.clear();
    removeMarker();
}

void COCustomerBalloon::collectMoney() {
    if (d->state == 3) {
        return;
    }
    // Set before anything is paid. showBill and onBillAppeared can both lead here, and the check
    // above lets only the first call of a visit through.
    d->state = 3;
    COPlayStage* stage = playStageOf(owner());
    COPlayStagePrivate* s = stage ? stage->priv() : nullptr;
    const int money = isTaggedX2() ? d->bill * 2 : d->bill;

    KZ2DVec origin;
    KZEntity* popup = newScoreDisplay(this, "scoreDisplay", &origin);
    // Only whole hearts count: a rounded value of 4.5 gives 4.
    const int hearts = static_cast<int>(std::trunc(roundUpToHalf(d->patience)));

    int bonus = 0;
    std::string text;
    bool streakCounts = false;
    if (d->fastServe && s) {
        // A heart count the table lacks earns nothing.
        float multiplier = 0.0f;
        if (g_playStageStatic) {
            const auto& table = g_playStageStatic->fastServeBonus;
            // Hearts above five use the entry for five. With an average price of 80, a multiplier
            // of 0.5 earns 40.
            const auto found = table.find(std::min(hearts, 5));
            multiplier = found != table.end() ? found->second : 0.0f;
        }
        bonus = truncateToInt(static_cast<float>(s->averagePrice) * multiplier);
        // The picture is only for five hearts or more; a smaller bonus is still paid, without
        // being shown.
        if (bonus != 0 && hearts >= 5 && popup) {
            if (KZEntity* pic = popup->getByKey("pic")) {
                if (CO2DRenderable* renderable = pic->getComponent<CO2DRenderable>()) {
                    renderable->setVisible(true);
                }
            }
            setText(popup->getByKey("pic.text"),
                    formatString("+%s%d", currency().c_str(), bonus));
        }
        // The last action must be read before recordAction below makes this collection the last
        // one. The text is also built from the streak as it stood before, hence its + 1.
        if (stage->getLastAction() == "collectMoney") {
            d->comboUnit = s->averagePrice / 2;
            const std::string streak =
                s->actionStreak > 0 ? formatString(" x%d! +", s->actionStreak + 1) : " +";
            text = formatString(
                "%s%s%d", PLStringTable::instance()->getString("gameplay.comboCollect").c_str(),
                streak.c_str(), d->comboUnit);
        }
        stage->recordAction("collectMoney");
        streakCounts = true;
    }

    KZSoundMgr::instance()->play("getMoney", true);
    if (popup) {
        // Set even when the text is empty, so a collection without a combo does not show the
        // layout's own text.
        setText(popup, text);
        keepShown(popup);
    }
    if (stage) {
        // Only a collection that joined the streak earns its extra; one who gave up did not.
        const int extra = streakCounts ? std::max(s->actionStreak - 1, 0) * d->comboUnit : 0;
        stage->addTakings(money + bonus + extra);
    }

    if (popup) {
        KZAnimationPtr rise(new KZAnimation());
        const int renderable = CO2DRenderable::classId();
        KZAnimation::addKey(CO2DNode::classId(), "pos.y", rise.get(), 0.0f, origin.y + 20.0f, 0);
        KZAnimation::addKey(CO2DNode::classId(), "pos.y", rise.get(), 0.6f, origin.y - 10.0f, 0);
        const float opacity[][2] = {{0.0f, 0.0f}, {0.2f, 1.0f}, {0.6f, 1.0f}, {0.8f, 0.6f}};
        for (const auto& key : opacity) {
            KZAnimation::addKey(renderable, "opacity", rise.get(), key[0], key[1], 0);
        }
        playScoreDisplay(this, popup, rise);
    }

    KZAnimationPtr fade(new KZAnimation());
    const float keys[][2] = {{0.0f, 1.0f}, {0.4f, 1.0f}, {0.7f, 0.0f}, {0.8f, 0.0f}};
    for (const auto& key : keys) {
        KZAnimation::addKey(CO2DRenderable::classId(), "opacity", fade.get(), key[0], key[1], 0);
    }
    if (COAnimate* animate = animatorOf(owner())) {
        // The customer leaves on this animation's finish event, so the fade must not loop.
        animate->setLoop(false);
        animate->play(fade);
        // One connection is enough: a second would run removeHearts, and with it leave, twice for
        // one fade.
        if (!d->fadeConnection) {
            d->fadeConnection =
                animate->eventFinished.connect(this, &COCustomerBalloon::removeHearts);
        }
    }
}

void COCustomerBalloon::onBillAppeared(KZEntity* bill) {
    if (CO2DAnim* sprite = bill ? bill->getComponent<CO2DAnim>() : nullptr) {
        // Cut before the idle picture plays on the same sprite, so that its finishing cannot come
        // back here.
        sprite->eventFinished.disconnectAll();
        sprite->setResourceName("BTBillingIdle");
        sprite->setLoopCount(0);
        sprite->play();
    }
    collectMoney();
}

void COCustomerBalloon::removeHearts(KZEntity*) {
    // The balloon's animator also plays the next customer's fade-in. A connection left in place
    // would send that customer away as soon as the fade-in ended. Clearing the field lets
    // collectMoney connect again.
    if (d->fadeConnection) {
        d->fadeConnection->disconnect();
        d->fadeConnection = nullptr;
    }
    // A bill still on its way belongs to the customer who is leaving.
    detachAndForget(d->billingTimer);
    detachAndForget(d->billingEntity);
    // Hearts are children with the keys "1" up to maxHeart. One that is not found comes back as
    // null, which detachAndForget accepts.
    for (int i = 1; i <= d->maxHeart; ++i) {
        KZEntity* heart = owner()->getByKey(formatString("%d", i));
        detachAndForget(heart);
    }
    // Called after the bill, its timer and the hearts are gone, so nothing of this visit is
    // carried into what follows.
    leave();
    if (CO2DAnim* picture = owner()->getComponent<CO2DAnim>()) {
        picture->setResourceName("guiBalloon");
    }
}
