// Treats and x2 tags fly from the hand to the balloon; the repair customer's icon shows when
// the broken item has been mended or taken.
#include "play/COCustomerBalloon.h"

#include "base/EntityHelpers.h"
#include "items/COItem.h"
#include "items/COItemHeartFiller.h"
#include "platform/KZSoundMgr.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COAnimate.h"
#include "scene/KZAnimation.h"

#include <algorithm>

namespace {

constexpr float kTreatFlightTime = 0.3f;
// Added when the treat lands, not when it is used, so a customer who leaves during the flight gets
// none of it.
constexpr float kTreatHearts = 3.0f;

using entityhelp::posOf;

// A straight 0.3 s flight from a point to another, played on the entity's animator.
COAnimate* fly(KZEntity* flight, const KZ2DVec& from, const KZ2DVec& to) {
    KZAnimationPtr path(new KZAnimation());
    const int node = CO2DNode::classId();
    KZAnimation::addKey(node, "pos.x", path.get(), 0.0f, from.x, 0);
    KZAnimation::addKey(node, "pos.x", path.get(), kTreatFlightTime, to.x, 0);
    KZAnimation::addKey(node, "pos.y", path.get(), 0.0f, from.y, 0);
    KZAnimation::addKey(node, "pos.y", path.get(), kTreatFlightTime, to.y, 0);
    COAnimate* animate = flight->getComponent<COAnimate>();
    // An animator already on the entity is reused; one is added only when it is missing, so the
    // returned pointer can be used to connect a landing handler.
    if (!animate) {
        animate = flight->addComponent<COAnimate>();
    }
    animate->play(path);
    return animate;
}

// Works on whichever of the two components the icon has; full opacity brings out an icon that was
// drawn fainter.
void showDone(KZEntity* icon) {
    if (CO2DAnim* anim = icon->getComponent<CO2DAnim>()) {
        anim->setResourceName("repairIconDone");
    }
    if (CO2DRenderable* renderable = icon->getComponent<CO2DRenderable>()) {
        renderable->setOpacity(1.0f);
    }
}

} // namespace

// The balloon's place on the floor, in the stage's space.
static KZ2DVec balloonPosIn(KZEntity* balloon, COPlayStage* stage) {
    CO2DNode* node = balloon->getComponent<CO2DNode>();
    CO2DNode* stageNode = stage->owner()->getComponent<CO2DNode>();
    // Without both nodes no conversion is possible, so the balloon's own position stands in.
    if (!node || !stageNode) {
        return posOf(balloon);
    }
    return KZ2DVec(node->getPosXIn(stageNode), node->getPosYIn(stageNode));
}

// Whether a landing flight still belongs to the customer it left for; it is forgotten either way.
static bool landsForItsCustomer(COCustomerBalloonPrivate* d, KZEntity* flight) {
    // Each flight was stored with the visit number current at its launch. A treat launched in
    // visit 4 that lands in visit 5 finds its entry, but the numbers differ and the result is
    // false.
    auto found =
        std::find_if(d->flights.begin(), d->flights.end(),
                     [flight](const std::pair<KZEntity*, int>& f) { return f.first == flight; });
    if (found == d->flights.end()) {
        return false;
    }
    const bool same = found->second == d->visitNumber && d->customerEntity;
    // The comparison has to come first, because erasing the entry invalidates the iterator.
    d->flights.erase(found);
    return same;
}

// Uses up the first carried heart filler the customer can take and sends a picture of it to the
// balloon. True means the treat is spent; the hearts follow in onHeartFillerArrived.
bool COCustomerBalloon::useHeartFiller() {
    if (d->busy) {
        return false;
    }
    COPlayStage* stage = playStageOf(owner());
    if (!stage) {
        return false;
    }
    KZEntity* treat = nullptr;
    for (KZEntity* item : stage->getCarriedItems()) {
        if (!item->getComponent<COItemHeartFiller>()) {
            continue;
        }
        // Recorded before the customer is asked, so a refused treat counts as an action too. With
        // two refused treats in the hand, one call records it twice and the streak grows by each.
        stage->recordAction("heartFill");
        if (canTakeHeartFiller(owner())) {
            treat = item;
            break;
        }
    }
    if (!treat) {
        return false;
    }
    // Holds the treat until the method returns, since it is still used while the stage takes it
    // out of play.
    KZEntityPtr keep(treat);
    COItem* item = treat->getComponent<COItem>();
    KZEntity* flight = stage->owner()->appendNewChild("heartFillerItemAnim");
    if (CO2DAnim* anim = flight->getComponent<CO2DAnim>()) {
        anim->setResourceName(item ? item->getThumbnailName() : std::string());
    }
    const KZ2DVec at = balloonPosIn(owner(), stage);
    COAnimate* animate = fly(flight, posOf(treat), KZ2DVec(at.x + 30.0f, at.y + 30.0f));
    animate->eventFinished.connect(this, &COCustomerBalloon::onHeartFillerArrived);
    // The visit number ties the flight to the present customer; landsForItsCustomer looks it up on
    // landing.
    d->flights.emplace_back(flight, d->visitNumber);

    treat->getComponent<COItemHeartFiller>()->priv()->treatState = TREAT_USED;
    stage->onTreatTaken(treat);
    KZSoundMgr::instance()->play("treatHeart", true);
    eventHeartFillerUsed.raise(owner());
    return true;
}

void COCustomerBalloon::onHeartFillerArrived(KZEntity* flight) {
    // The check also drops the flight's entry, so it has to run on each landing, even when no
    // hearts are given.
    if (landsForItsCustomer(d.get(), flight)) {
        addHearts(owner(), kTreatHearts);
    }
    // The flying picture goes whether or not its customer is still there; one already out of the
    // tree is left alone.
    if (flight && flight->getParent()) {
        KZEntityPtr gone = flight->removeFromParent();
    }
}

// Refused while the balloon is already tagged or its state is anything but 0. The tag itself is
// attached only on landing, in onTagX2Arrived.
bool COCustomerBalloon::useTagX2() {
    if (isTaggedX2() || d->state != 0) {
        return false;
    }
    COPlayStage* stage = playStageOf(owner());
    if (!stage) {
        return false;
    }
    KZEntity* tag = nullptr;
    // The loop runs to the end, so with several tags in the hand the last one is used, unlike the
    // heart filler, where the first match wins.
    for (KZEntity* item : stage->getCarriedItems()) {
        COItem* shopItem = item->getComponent<COItem>();
        if (shopItem && shopItem->getKind() == ITEM_TAG_X2) {
            tag = item;
        }
    }
    if (!tag) {
        return false;
    }
    // Marks the time between use and landing, when tagX2 is not yet set; attachTagX2 clears it.
    d->tagX2OnItsWay = true;
    KZEntity* flight = stage->owner()->appendNewChild("tagX2Anim");
    const KZ2DVec at = balloonPosIn(owner(), stage);
    // The start point is read while the tag is still carried, before putDownItem below lets go of
    // it.
    COAnimate* animate = fly(flight, posOf(tag), KZ2DVec(at.x + 180.0f, at.y));
    animate->eventFinished.connect(this, &COCustomerBalloon::onTagX2Arrived);
    d->flights.emplace_back(flight, d->visitNumber);

    stage->putDownItem(tag, false);
    // Hidden once put down, so the tag is not seen lying there while its flying copy is under way.
    if (CO2DRenderable* renderable = tag->getComponent<CO2DRenderable>()) {
        renderable->setVisible(false);
    }
    eventTagX2Used.raise(owner());
    KZSoundMgr::instance()->play("use_tagx2", false);
    return true;
}

void COCustomerBalloon::onTagX2Arrived(KZEntity* flight) {
    if (landsForItsCustomer(d.get(), flight)) {
        attachTagX2();
    }
    if (flight && flight->getParent()) {
        KZEntityPtr gone = flight->removeFromParent();
    }
}

void COCustomerBalloon::attachTagX2() {
    d->tagX2 = owner()->appendNewChild("tagX2OnBalloon");
    d->tagX2OnItsWay = false;
}

// Changes the picture only and leaves the opacity as it was, where the two handlers below go
// through showDone.
void COCustomerBalloon::onRepairStationUsed() {
    if (d->repairIcon) {
        if (CO2DAnim* anim = d->repairIcon->getComponent<CO2DAnim>()) {
            anim->setResourceName("repairIconDone");
        }
    }
}

void COCustomerBalloon::onRepairItemPickedUp(KZEntity* item) {
    COPlayStage* stage = playStageOf(owner());
    // A pickup during a drag does not count, nor does an item other than the one the stage has as
    // its current repair item.
    if (!d->repairIcon || !stage || stage->priv()->dragging ||
        item != stage->priv()->currentRepairItem) {
        return;
    }
    showDone(d->repairIcon);
}

// The station is ignored; the item alone decides, and a drag in progress makes no difference here.
void COCustomerBalloon::onRepairStationItem(KZEntity*, KZEntity* item) {
    COPlayStage* stage = playStageOf(owner());
    if (!d->repairIcon || !stage || item != stage->priv()->currentRepairItem) {
        return;
    }
    showDone(d->repairIcon);
}
