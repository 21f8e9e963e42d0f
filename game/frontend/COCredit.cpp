#include "frontend/COCredit.h"

#include "base/COPadKeys.h"
#include "base/FrontEnd.h"
#include "base/MRK3Save.h"
#include "base/ScreenChanges.h"
#include "core/KZLog.h"
#include "entity/KZEntitySystem.h"
#include "files/PLProfileSystem.h"
#include "map/WorldMap.h"
#include "scene/CO2DNode.h"
#include "scene/COAnimate.h"
#include "ui/CO2DButton.h"

namespace {
// How far below its place the content restarts, so it rises into the frame from below.
constexpr float kRestartDepth = 620.0f;
} // namespace

struct COCreditPrivate {
    float freeze = 0.0f;
    float pps = 0.0f;
    bool started = false;
    bool fromOptions = false;
    KZEntity* container = nullptr;
    KZAnimationPtr animation;
};

void COCredit::registerClass() {
    declareComponentClass<COCredit, KZComponent>("COCredit")
        .addProperty("pps", &COCredit::getPps, &COCredit::setPps)
        .addProperty("freeze", &COCredit::getFreeze, &COCredit::setFreeze);
}

COCredit::COCredit(KZEntity* owner) : KZComponent(owner), d(new COCreditPrivate()) {
    owner->eventKeyPathSet.connect(this, &COCredit::onChildKeySet);
    owner->eventUpdate.connect(this, &COCredit::onUpdate);
}

COCredit::~COCredit() = default;

float COCredit::getPps() const {
    return d->pps;
}
void COCredit::setPps(float pps) {
    d->pps = pps;
}
float COCredit::getFreeze() const {
    return d->freeze;
}
void COCredit::setFreeze(float seconds) {
    d->freeze = seconds;
}
void COCredit::setFromOptions(bool fromOptions) {
    d->fromOptions = fromOptions;
}
KZAnimation* COCredit::getAnimation() const {
    return d->animation.get();
}
KZEntity* COCredit::container() const {
    return d->container;
}

KZEntity* COCredit::open() {
    KZEntity* pad = openScreen("creditsPad", "COCredit", {"ok"});
    if (pad && !pad->getComponent<COCredit>()->container()) {
        // Its lines would stand still, cut off by the frame.
        reportGameDataDamage(entityTypeFileOf("creditsPad"), "has no child keyed \"container\"");
        const KZEntityPtr held = pad->removeFromParent();
        return nullptr;
    }
    return pad;
}

void COCredit::onChildKeySet(KZEntity*, KZEntity* child, const std::string& key) {
    // The content may scroll inside a keyed window of its own that clips it to the frame's
    // inner area: the frame's picture leaves its corners and the rows above its border open.
    static const std::string kInWindow = ".container";
    if (key == "container" ||
        (key.size() > kInWindow.size() &&
         key.compare(key.size() - kInWindow.size(), std::string::npos, kInWindow) == 0 &&
         key.find('.') == key.size() - kInWindow.size())) {
        d->container = child;
    } else if (key == "ok") {
        if (CO2DButton* button = requireComponent<CO2DButton>(child, key, kWho)) {
            button->eventClick.connect(this, &COCredit::onOk);
        }
        COPadKeys::answer(owner(), key, "");
    } else if (key == "pad") {
        // The scrolling area takes the frame's size.
        // A pad without its container is told once, where it is opened.
        CO2DNode* frame = requireComponent<CO2DNode>(child, key, kWho);
        KZEntity* container = d->container ? d->container : owner()->getByKey("container");
        CO2DNode* area = requireComponent<CO2DNode>(container, "container", kWho);
        if (frame && area) {
            area->setWidth(frame->getWidth());
            area->setHeight(frame->getHeight());
        }
    }
}

void COCredit::onUpdate(KZEntity*, float) {
    if (d->started) {
        return;
    }
    d->started = true;
    startScroll();
}

void COCredit::startScroll() {
    if (!d->container) {
        KZLOG_ERROR("%s: no child keyed \"container\"", kWho);
        return;
    }
    float lowestY = 0.0f;
    float highestY = 99999.0f;
    CO2DNode* lowest = nullptr;
    for (int i = 0; i < d->container->getNumChildren(); ++i) {
        CO2DNode* node = d->container->getChildAt(i)->getComponent<CO2DNode>();
        if (!node) {
            continue;
        }
        const float y = node->getPos().y;
        if (y > lowestY) {
            lowestY = y;
            lowest = node;
        }
        if (y < highestY) {
            highestY = y;
        }
    }
    if (!lowest) {
        KZLOG_ERROR("%s: the container holds nothing below its top to scroll", kWho);
        return;
    }
    if (d->pps <= 0.0f) {
        // A speed of zero or less would never reach the end of a pass.
        return;
    }
    const float extent = lowestY + lowest->getHeight() - highestY;
    const float rise = d->freeze + extent / d->pps;
    const int nodeClass = CO2DNode::classId();
    d->animation = new KZAnimation();
    KZAnimation* animation = d->animation.get();
    KZAnimation::addKey(nodeClass, "pos.y", animation, 0.0f, 0.0f, 0);
    KZAnimation::addKey(nodeClass, "pos.y", animation, d->freeze, 0.0f, 0);
    KZAnimation::addKey(nodeClass, "pos.y", animation, rise, -extent, 0);
    KZAnimation::addKey(nodeClass, "pos.y", animation, rise + 0.0001f, kRestartDepth, 0);
    KZAnimation::addKey(nodeClass, "pos.y", animation, rise + kRestartDepth / d->pps, 0.0f, 0);
    COAnimate* animate = requireComponent<COAnimate>(d->container, "container", kWho);
    if (animate) {
        animate->play(d->animation);
        animate->setLoop(true);
    }
}

void COCredit::onOk(KZEntity*) {
    if (!d->fromOptions && gameFinished() &&
        (MRK3Save::isEndGameCreditDue() || !MRK3Save::isEndGameCreditShown())) {
        if (!enterWorldMap()) {
            // Nothing else follows the credits: the main menu keeps the player in the game.
            openMainMenu();
        }
        MRK3Save::setEndGameCreditShown();
        MRK3Save::setEndGameCreditDue(false);
        PLProfileSystem::instance()->save();
    }
    owner()->removeFromParent();
}
