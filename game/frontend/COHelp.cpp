/*
 * Runs the pad from a single number, the current page. The first update makes the three buttons
 * and hooks up their clicks. Next and previous go through turnBy, which looks for a child keyed
 * with the neighbouring number, swaps the visibility of the two pages and has updateButtons
 * disable a direction that leads nowhere. Skip takes the whole pad off its parent.
 */
#include "frontend/COHelp.h"

#include "base/COPadKeys.h"
#include "base/FrontEnd.h"
#include "core/KZLog.h"
#include "scene/CO2DRenderable.h"
#include "ui/CO2DButton.h"

#include <string>

struct COHelpPrivate {
    KZEntity* skipButton = nullptr;
    KZEntity* nextButton = nullptr;
    KZEntity* previousButton = nullptr;
    int page = 1;
};

void COHelp::registerClass() {
    declareComponentClass<COHelp, KZComponent>("COHelp");
}

COHelp::COHelp(KZEntity* owner) : KZComponent(owner), d(new COHelpPrivate()) {
    owner->eventUpdate.connect(this, &COHelp::onFirstUpdate);
}

COHelp::~COHelp() = default;

int COHelp::getPage() const {
    return d->page;
}
KZEntity* COHelp::getSkipButton() const {
    return d->skipButton;
}
KZEntity* COHelp::getNextButton() const {
    return d->nextButton;
}
KZEntity* COHelp::getPreviousButton() const {
    return d->previousButton;
}

KZEntity* COHelp::makeButton(const char* typeName, void (COHelp::*listener)(KZEntity*)) {
    KZEntity* button = owner()->appendNewChild(typeName);
    if (CO2DButton* component = requireComponent<CO2DButton>(button, typeName, "COHelp")) {
        component->eventClick.connect(this, listener);
    }
    return button;
}

void COHelp::onFirstUpdate(KZEntity*, float) {
    // The listener stays connected after the first update, so a skip button that exists is the
    // mark that the set-up is done.
    if (d->skipButton) {
        return;
    }
    d->skipButton = makeButton("helpSkipButton", &COHelp::onSkip);
    d->nextButton = makeButton("helpNextButton", &COHelp::onNext);
    d->previousButton = makeButton("helpPreviousButton", &COHelp::onPrevious);
    // Skip closes the pad: Escape does the same.
    owner()->setKeyToChild("skip", d->skipButton);
    COPadKeys::answer(owner(), "", "skip");
    updateButtons();
}

static void setButtonEnabled(KZEntity* button, bool enabled) {
    CO2DButton* component = button ? button->getComponent<CO2DButton>() : nullptr;
    if (!component) {
        return;
    }
    if (enabled) {
        component->enable();
    } else {
        component->disable();
    }
    component->updateImage();
    component->updateFont();
    component->updateTextPos();
}

void COHelp::updateButtons() {
    // With pages "1" to "3" and page 1 showing, the keys looked up are "0" and "2": previous is
    // disabled and next enabled. On page 3 it is the reverse.
    setButtonEnabled(d->previousButton, owner()->getByKey(std::to_string(d->page - 1)) != nullptr);
    setButtonEnabled(d->nextButton, owner()->getByKey(std::to_string(d->page + 1)) != nullptr);
}

void COHelp::showPage(int page, bool visible) {
    const std::string key = std::to_string(page);
    if (CO2DRenderable* renderable = findKeyedComponent<CO2DRenderable>(owner(), key, "COHelp")) {
        renderable->setVisible(visible);
    }
}

void COHelp::turnBy(int delta) {
    // The number changes only together with the swap of pages, so a turn towards a missing key
    // leaves both as they were.
    if (owner()->getByKey(std::to_string(d->page + delta))) {
        showPage(d->page, false);
        showPage(d->page + delta, true);
        d->page += delta;
    }
    updateButtons();
}

void COHelp::onNext(KZEntity*) {
    turnBy(1);
}

void COHelp::onPrevious(KZEntity*) {
    turnBy(-1);
}

void COHelp::onSkip(KZEntity*) {
    setButtonEnabled(d->skipButton, false);
    owner()->removeFromParent();
}
