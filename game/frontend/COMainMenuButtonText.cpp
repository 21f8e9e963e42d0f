/*
 * Moves and turns the owner's node as the state of the parent's button changes. The owner's node
 * supplies the normal position and the parent's button sends the state changes. Each state has a
 * stored position and rotation, and a change of state applies that pair to the node. Over and down
 * values copy the normal ones until they are set on their own, so a text with only normal values
 * looks the same in each state.
 */
#include "frontend/COMainMenuButtonText.h"

#include "entity/KZCOAutoPtr.h"
#include "scene/CO2DNode.h"

struct COMainMenuButtonTextPrivate {
    KZCOAutoPtr<CO2DButton> button;
    float normalRotation = 0.0f;
    float overRotation = 0.0f;
    float downRotation = 0.0f;
    KZ2DVec normalPos;
    KZ2DVec overPos;
    KZ2DVec downPos;
    // One flag covers both over values: setting either the position or the rotation stops both
    // from following the normal ones.
    bool overSet = false;
    // Nothing sets it: the down state always follows the normal one.
    bool downSet = false;
    bool applying = false;
};

void COMainMenuButtonText::registerClass() {
    declareComponentClass<COMainMenuButtonText, KZComponent>("COMainMenuButtonText")
        .addProperty("normalRotation", &COMainMenuButtonText::getNormalRotation,
                     &COMainMenuButtonText::setNormalRotation)
        .addProperty("overRotation", &COMainMenuButtonText::getOverRotation,
                     &COMainMenuButtonText::setOverRotation)
        .addProperty("overPos", &COMainMenuButtonText::getOverPos,
                     &COMainMenuButtonText::setOverPos);
}

COMainMenuButtonText::COMainMenuButtonText(KZEntity* owner)
    : KZComponent(owner), d(new COMainMenuButtonTextPrivate()) {
    d->button.notifier.connect(this, &COMainMenuButtonText::onButtonReady);
    owner->parentNotifier.connect(this, &COMainMenuButtonText::onParentSet);
    // Only a node present now is taken; the pointer goes with this scope.
    KZCOAutoPtr<CO2DNode> node;
    node.setEntity(owner);
    node.notifier.connect(this, &COMainMenuButtonText::onNodeReady);
}

COMainMenuButtonText::~COMainMenuButtonText() = default;

float COMainMenuButtonText::getNormalRotation() const {
    return d->normalRotation;
}
// Only stores the value; the node turns at the next button state. With no over value set, 5 here
// makes the over and down rotations 5 as well.
void COMainMenuButtonText::setNormalRotation(float degrees) {
    d->normalRotation = degrees;
    if (!d->overSet) {
        d->overRotation = degrees;
    }
    if (!d->downSet) {
        d->downRotation = degrees;
    }
}
float COMainMenuButtonText::getOverRotation() const {
    return d->overRotation;
}
void COMainMenuButtonText::setOverRotation(float degrees) {
    d->overRotation = degrees;
    d->overSet = true;
}
KZ2DVec COMainMenuButtonText::getOverPos() const {
    return d->overPos;
}
void COMainMenuButtonText::setOverPos(const KZ2DVec& pos) {
    d->overPos = pos;
    d->overSet = true;
}

void COMainMenuButtonText::onNodeReady() {
    CO2DNode* node = owner()->getComponent<CO2DNode>();
    if (!node) {
        return;
    }
    // The place the node has now counts as normal; later moves come in through onPosChanged.
    takeNormalPos(node->getPos());
    node->eventPosChanged.connect(this, &COMainMenuButtonText::onPosChanged);
}

void COMainMenuButtonText::takeNormalPos(const KZ2DVec& pos) {
    d->normalPos = pos;
    if (!d->overSet) {
        d->overPos = pos;
    }
    if (!d->downSet) {
        d->downPos = pos;
    }
}

void COMainMenuButtonText::onPosChanged(KZEntity*, float, float) {
    CO2DNode* node = owner()->getComponent<CO2DNode>();
    if (!d->applying && node) {
        takeNormalPos(node->getPos());
    }
}

void COMainMenuButtonText::onParentSet(KZEntity*, KZEntity* parent) {
    // The watched button is the one on the parent, so a new parent changes which button drives the
    // text.
    d->button.setEntity(parent);
}

void COMainMenuButtonText::onButtonReady() {
    if (CO2DButton* button = d->button.get()) {
        button->eventStateChanged.connect(this, &COMainMenuButtonText::onButtonState);
    }
}

void COMainMenuButtonText::onButtonState(KZEntity*, CO2DButton::ButtonStateType state) {
    const KZ2DVec* pos = nullptr;
    float rotation = 0.0f;
    switch (state) {
    case CO2DButton::STATE_NORMAL:
        pos = &d->normalPos;
        rotation = d->normalRotation;
        break;
    case CO2DButton::STATE_OVER:
        pos = &d->overPos;
        rotation = d->overRotation;
        break;
    case CO2DButton::STATE_DOWN:
        pos = &d->downPos;
        rotation = d->downRotation;
        break;
    // Any other state leaves the text as the last one put it.
    default:
        return;
    }
    CO2DNode* node = owner()->getComponent<CO2DNode>();
    if (!node) {
        return;
    }
    // Marks the move below as our own. Without it onPosChanged could take overPos for the normal
    // position, and the text would not find its way back.
    d->applying = true;
    node->setPos(pos->x, pos->y);
    node->setRotation(rotation);
    d->applying = false;
}
