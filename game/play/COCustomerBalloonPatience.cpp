// A waiting customer's patience: the hearts run down with the day clock, the balloon shakes as
// a heart is about to empty and turns red when little is left, and at zero the customer gives
// up.
#include "play/COCustomerBalloon.h"

#include "base/MRK3Save.h"
#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "items/COItem.h"
#include "items/COItemGoods.h"
#include "platform/KZSoundMgr.h"
#include "play/COCustomer.h"
#include "play/COCustomerHeart.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COAnimate.h"
#include "scene/KZAnimation.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr float kRedAlertHearts = 2.0f;
constexpr int kIdleGroup = 0;
constexpr int kAngryGroup = 2;
constexpr int kLeaveGroup = 3;
constexpr int kCompletedAngryGroup = 4;

// A short shake around (x, y), played by the entity's animator.
void shake(KZEntity* entity, const KZ2DVec& centre, bool loop) {
    // The keys below drive the node's position, so an entity without a CO2DNode has nothing to
    // shake.
    if (!entity || !entity->getComponent<CO2DNode>()) {
        return;
    }
    COAnimate* animate = entity->getComponent<COAnimate>();
    if (!animate) {
        animate = entity->addComponent<COAnimate>();
    }
    KZAnimationPtr animation(new KZAnimation());
    const int node = CO2DNode::classId();
    const float times[] = {0.0f, 0.0625f, 0.1875f, 0.25f};
    const float offsets[] = {0.0f, 3.0f, -3.0f, 0.0f};
    // Both axes get the same offset, so the shake runs along a diagonal. Around (100, 50) it goes
    // to (103, 53), then (97, 47), and is back at the centre after a quarter of a second, which
    // lets a loop join without a jump.
    for (int i = 0; i < 4; ++i) {
        KZAnimation::addKey(node, "pos.x", animation.get(), times[i], centre.x + offsets[i], 0);
        KZAnimation::addKey(node, "pos.y", animation.get(), times[i], centre.y + offsets[i], 0);
    }
    animate->setLoop(loop);
    animate->play(animation);
}

// An empty slot or a figure without its component has no look to change.
void setCustomerAngry(KZEntity* customer, bool angry) {
    if (COCustomer* figure = customer ? customer->getComponent<COCustomer>() : nullptr) {
        figure->setAngry(angry);
    }
}

// Shows a heart's fill; true when its picture changed. A heart without its component shows
// nothing.
bool setHeartFill(KZEntity* heart, float fill) {
    COCustomerHeart* component = heart->getComponent<COCustomerHeart>();
    if (!component) {
        return false;
    }
    component->setFill(fill);
    return component->priv()->changed;
}

void popHeart(KZEntity* heart, bool force) {
    if (COCustomerHeart* component = heart->getComponent<COCustomerHeart>()) {
        component->pop(force);
    }
}

} // namespace

// The place is read once and then kept. The first call must come while the balloon stands still,
// or a shaken position would become its resting place; shakeWithRepairItem meets this by asking
// before its first shake starts. Without a node nothing is remembered and the next call tries
// again.
KZ2DVec COCustomerBalloon::restingPos() {
    if (!m_restPosKnown) {
        if (CO2DNode* node = owner()->getComponent<CO2DNode>()) {
            m_restPos = node->getPos();
            m_restPosKnown = true;
        }
    }
    return m_restPos;
}

// The repair item waiting on this balloon's pad, when the first request asks for its repair.
KZEntity* COCustomerBalloon::waitingRepairItem() {
    if (d->requests.empty() || !d->requests.front().repair) {
        return nullptr;
    }
    COPlayStage* stage = playStageOf(owner());
    KZEntity* item = stage ? stage->priv()->currentRepairItem : nullptr;
    COItemGoods* goods = item ? item->getComponent<COItemGoods>() : nullptr;
    // The stage holds one current repair item, which may wait at another balloon. It counts here
    // only when its show point is this balloon.
    return goods && goods->priv()->showPoint == owner() ? item : nullptr;
}

// The balloon and the repair item on its pad shake together but around separate centres. With no
// such item, the balloon shakes alone.
void COCustomerBalloon::shakeWithRepairItem(bool loop) {
    shake(owner(), restingPos(), loop);
    KZEntity* item = waitingRepairItem();
    COItem* shopItem = item ? item->getComponent<COItem>() : nullptr;
    CO2DNode* node = item ? item->getComponent<CO2DNode>() : nullptr;
    if (shopItem && node) {
        // Around its resting place, which is kept in screen space.
        const KZ2DVec rest = node->screenToParent(
            {static_cast<float>(shopItem->priv()->restX), static_cast<float>(shopItem->priv()->restY)});
        shake(item, rest, loop);
    }
}

void COCustomerBalloon::updatePatience(KZEntity* balloon, float dt, bool force) {
    if (!balloon) {
        balloon = owner();
    }
    // Patience stands still in states 1 and 3, once the customer is served, and in an empty slot.
    // The force flag passes all of these, which addHearts uses to redraw the hearts.
    if (!force && (d->state == 1 || d->state == 3 || d->served || !d->customerEntity)) {
        return;
    }
    COPlayStage* stage = playStageOf(owner());
    // Patience is counted in hearts and d->decreaseRate is the time one heart lasts, so it must be
    // above zero. At a rate of 10, a dt of 0.5 costs 0.05 hearts; state 2 halves that to 0.025,
    // and a floor tile brings it down to 0.02.
    float loss = dt / d->decreaseRate;
    if (d->state == 2) {
        loss *= 0.5f;
    }
    if (MRK3Save::hasFloorTile()) {
        loss *= 0.8f;
    }
    const float previous = d->patience;
    // A pending tutorial stops the loss, but the hearts and alarms below are still brought up to
    // date.
    if (!(stage && stage->priv()->tutorialPending)) {
        d->patience -= loss;
    }
    d->patience = std::max(d->patience, 0.0f);

    m_heartsChanged = false;
    for (int i = 1; i <= d->maxHeart; ++i) {
        KZEntity* heart = balloon->getByKey(std::to_string(i));
        if (!heart) {
            continue;
        }
        // Heart i shows the part of patience between i - 1 and i. At 2.3 hearts 1 and 2 are full,
        // heart 3 is at 0.3 and heart 4 is empty.
        const float fill = std::min(std::max(d->patience - static_cast<float>(i - 1), 0.0f), 1.0f);
        // setHeartFill stands first on purpose: with the operands swapped, the hearts after the
        // first changed one would not be redrawn.
        m_heartsChanged = setHeartFill(heart, fill) || m_heartsChanged;
    }

    // The heart that will be running one second from now; none outside the row.
    const int k = static_cast<int>(std::trunc(d->patience - 1.0f / d->decreaseRate));
    // At a rate of 10 and patience 3.05, k is trunc(2.95) = 2, so the balloon shakes just before
    // the third heart starts to empty. The flag for that heart keeps the following ticks from
    // starting the shake again.
    if (k >= 0 && k < d->maxHeart && k < static_cast<int>(d->heartFlags.size()) &&
        !d->heartFlags[static_cast<size_t>(k)]) {
        d->heartFlags[static_cast<size_t>(k)] = true;
        shakeWithRepairItem(false);
    }

    // This is the patience lost in four seconds at the plain rate: at a rate of 10, 0.4 of a
    // heart. Below it the shake loops; once patience is back above it the loop is switched off, so
    // the balloon finishes its current swing.
    const float alarmLevel = 4.0f / d->decreaseRate;
    if (!d->alarm && d->patience < alarmLevel && d->state != 2 && d->state != 3) {
        d->alarm = true;
        shakeWithRepairItem(true);
    } else if (d->alarm && d->patience > alarmLevel) {
        d->alarm = false;
        if (COAnimate* animate = owner()->getComponent<COAnimate>()) {
            animate->setLoop(false);
        }
    }

    updateRedAlert(previous, d->patience);

    // This runs once per customer who gives up, because loseCustomer moves the state from 0 to 2.
    // The figure's animation depends on whether at least one request was fulfilled before patience
    // ran out.
    if (d->patience <= 0.0f && d->state == 0) {
        const bool anyServed = std::any_of(d->requests.begin(), d->requests.end(),
                                           [](const CustomerRequest& r) { return r.fulfilled; });
        playCustomerAnimation(d->customerEntity, anyServed ? kCompletedAngryGroup : kLeaveGroup);
        for (int i = 1; i <= d->maxHeart; ++i) {
            KZEntity* heart = balloon->getByKey(formatString("%d", i));
            if (!heart) {
                continue;
            }
            setHeartFill(heart, 0.0f);
            if (CO2DRenderable* renderable = heart->getComponent<CO2DRenderable>()) {
                renderable->setVisible(false);
            }
        }
        loseCustomer();
        // The served part is billed at once.
        collectMoney();
    }
}

// This reacts to crossing the threshold, not to being below it, so the animation is not restarted
// on each tick. Going from 2.1 to 1.95 turns the balloon red, and going from 1.95 to 2.45 turns it
// back.
void COCustomerBalloon::updateRedAlert(float previous, float patience) {
    CO2DAnim* picture = owner()->getComponent<CO2DAnim>();
    if (previous > kRedAlertHearts && patience <= kRedAlertHearts) {
        playCustomerAnimation(d->customerEntity, kAngryGroup);
        setCustomerAngry(d->customerEntity, true);
        if (picture) {
            picture->setResourceName("guiBalloonRedAlert");
        }
    } else if (previous < kRedAlertHearts && patience >= kRedAlertHearts) {
        playCustomerAnimation(d->customerEntity, kIdleGroup);
        setCustomerAngry(d->customerEntity, false);
        if (picture) {
            picture->setResourceName("guiBalloon");
        }
    }
}

void COCustomerBalloon::addHearts(KZEntity* balloon, float amount) {
    if (!balloon) {
        balloon = owner();
    }
    if (d->state == 3) {
        return;
    }
    const float previous = d->patience;
    // Patience may rise a little above the full row, by what five seconds cost. With 5 hearts and
    // a rate of 10 the cap is 5.5, and the top heart begins to empty only after the extra 0.5 is
    // used up.
    d->patience = std::min(d->patience + amount,
                           static_cast<float>(d->maxHeart) + 5.0f / d->decreaseRate);
    // A zero dt redraws the hearts and the alarm without taking patience away. Inside that call
    // the patience before and after is the same, so it sees no crossing of the red threshold; the
    // next line passes the value from before the gain to catch one.
    updatePatience(balloon, 0.0f, true);
    updateRedAlert(previous, d->patience);
    if (m_heartsChanged) {
        for (int i = 1; i <= d->maxHeart; ++i) {
            if (KZEntity* heart = balloon->getByKey(formatString("%d", i))) {
                popHeart(heart, false);
            }
        }
    } else if (KZEntity* top = balloon->getByKey(formatString("%d", d->maxHeart))) {
        // When no heart changed its picture, as when the row was already full, the top heart is
        // popped by force so that the gain is still seen.
        popHeart(top, true);
    }
}

bool COCustomerBalloon::canTakeHeartFiller(KZEntity*) const {
    return d->customerEntity && d->state != 3 && d->patience < 4.5f;
}

void COCustomerBalloon::loseCustomer() {
    // The repair item is taken away even when the customer has already given up, which is why this
    // stands before the state check.
    if (!d->requests.empty() && d->requests.front().repair) {
        if (COPlayStage* stage = playStageOf(owner())) {
            stage->removeRepairItem();
        }
    }
    if (d->state == 2) {
        return;
    }
    KZSoundMgr::instance()->play("loseCustomer", true);
    // Billing is scheduled while d->state and d->served still hold their old values. Moving the
    // call below them would change what it can see.
    scheduleBilling();
    d->state = 2;
    d->served = false;
    if (COAnimate* animate = owner()->getComponent<COAnimate>()) {
        animate->setLoop(false);
        // Playing an empty animation takes the place of the shake, which may have been looping.
        animate->play(KZAnimationPtr());
    }
    // A shake cut short would leave the balloon off its place.
    if (m_restPosKnown) {
        if (CO2DNode* node = owner()->getComponent<CO2DNode>()) {
            node->setPos(m_restPos.x, m_restPos.y);
        }
    }
    KZSoundMgr::instance()->play("noticeToBilling", true);
    d->fastServe = false;
}
