/*
 * Ties an entity's text component, cursor child and input handlers together. Keyboard and mouse
 * handlers are attached when those components arrive on the entity, so both are optional. Typing
 * and Backspace take a copy of the text through getText(), change it and hand it to setText(),
 * which writes it back, places the cursor and raises eventTextChanged. The cursor is made once in
 * the constructor and blinks through a looped animation that needs no further calls from here.
 */
#include "ui/CO2DTextbox.h"

#include "core/KZLog.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COAnimate.h"
#include "scene/COKeyboard.h"
#include "scene/COMouse.h"
#include "scene/KZAnimation.h"
#include "scene/KZCOInputSystem.h"
#include "ui/CO2DPLText.h"

struct CO2DTextboxPrivate {
    int maxChars = 0;
    // Made by the constructor through appendNewChild(); a plain pointer that this class never
    // deletes.
    KZEntity* cursor = nullptr;
};

namespace {
const int kBackspaceKey = 113;
const char* const kCursorType = "textboxCursor";
} // namespace

// The private data must exist before the cursor is stored in it, and the cursor before
// startBlinking() reads it, so these steps keep their order.
CO2DTextbox::CO2DTextbox(KZEntity* owner) : KZComponent(owner), d(new CO2DTextboxPrivate()) {
    owner->componentNotifier.connect(this, &CO2DTextbox::onComponentAdded);
    d->cursor = owner->appendNewChild(kCursorType);
    startBlinking();
}

// Defaulted here and not in the header, because unique_ptr can delete CO2DTextboxPrivate only
// where the struct is complete.
CO2DTextbox::~CO2DTextbox() = default;

void CO2DTextbox::startBlinking() {
    COAnimate* animate = d->cursor->getComponent<COAnimate>();
    if (!animate) {
        KZLOG_ERROR("Text box cursor has no COAnimate");
        return;
    }
    // Fully visible for half a second, then gone for the other half.
    KZAnimationPtr blink(new KZAnimation());
    const int renderable = CO2DRenderable::classId();
    KZAnimation::addKey(renderable, "opacity", blink.get(), 0.0f, 1.0f, 0);
    KZAnimation::addKey(renderable, "opacity", blink.get(), 0.5f, 1.0f, 0);
    // Standing 0.0001 after the previous key, this one turns the drop into a jump; without it the
    // opacity would slide from 1 at 0.5 down to 0 at 1.0.
    KZAnimation::addKey(renderable, "opacity", blink.get(), 0.5001f, 0.0f, 0);
    KZAnimation::addKey(renderable, "opacity", blink.get(), 1.0f, 0.0f, 0);
    animate->play(blink);
    animate->setLoop(true);
}

KZEntity* CO2DTextbox::getCursor() const {
    return d->cursor;
}

void CO2DTextbox::onComponentAdded(KZEntity*, KZComponent* component) {
    if (component->getClassType()->isKindOf(COKeyboard::classType())) {
        auto* keyboard = static_cast<COKeyboard*>(component);
        keyboard->eventChar.connect(this, &CO2DTextbox::onChar);
        keyboard->eventKeyDown.connect(this, &CO2DTextbox::onKeyDown);
        keyboard->eventFocusChanged.connect(this, &CO2DTextbox::onFocusChanged);
        keyboard->eventContainsFocusChanged.connect(this, &CO2DTextbox::onFocusChanged);
    } else if (component->getClassType()->isKindOf(COMouse::classType())) {
        auto* mouse = static_cast<COMouse*>(component);
        mouse->eventLeftMouseDown.connect(this, &CO2DTextbox::onMouseDown);
        mouse->eventMouseIn.connect(this, &CO2DTextbox::onMouseHover);
        mouse->eventMouseOut.connect(this, &CO2DTextbox::onMouseHover);
    }
    updateHighlight();
}

std::string CO2DTextbox::getText() const {
    CO2DPLText* text = owner()->getComponent<CO2DPLText>();
    return text ? text->getText() : "";
}

void CO2DTextbox::setText(const std::string& value) {
    CO2DPLText* text = owner()->getComponent<CO2DPLText>();
    // Equal text ends here without an event, so a listener that sets the same text again does not
    // start an endless round.
    if (!text || text->getText() == value) {
        return;
    }
    text->setText(value);
    CO2DNode* node = owner()->getComponent<CO2DNode>();
    CO2DNode* cursorNode = d->cursor->getComponent<CO2DNode>();
    if (!node || !cursorNode) {
        KZLOG_ERROR("Text box or its cursor has no CO2DNode");
    } else {
        const KZ2DVec pos = node->getPos();
        cursorNode->setPos(pos.x + node->getWidth(), pos.y + node->getHeight() * 0.5f);
    }
    // The entity carries the text box's owner: listeners may call setText again.
    eventTextChanged.raise(owner(), value);
}

void CO2DTextbox::setMaxChars(int n) {
    if (n >= 0) {
        d->maxChars = n;
    }
}

int CO2DTextbox::getMaxChars() const {
    return d->maxChars;
}

// Codes 8 and 9 are the backspace and tab characters: the first is dealt with as a key in
// onKeyDown(), the second must not end up in the text.
void CO2DTextbox::onChar(KZEntity* entity, int code) {
    // Characters bubbling up from a focused descendant are not ours.
    if (entity != owner() || code == 8 || code == 9) {
        return;
    }
    std::string text = getText();
    text.push_back(static_cast<char>(code & 0xFF));
    // With maxChars 5 a fifth byte is taken and a sixth is dropped, the shown text staying as it
    // was. The limit is tested here alone, so setText() can exceed it.
    if (d->maxChars <= 0 || static_cast<int64_t>(text.size()) <= d->maxChars) {
        setText(text);
    }
}

void CO2DTextbox::onKeyDown(KZEntity* entity, int key) {
    if (entity != owner() || key != kBackspaceKey) {
        return;
    }
    std::string text = getText();
    // pop_back() on an empty string is undefined, so Backspace in an empty box must end here.
    if (text.empty()) {
        return;
    }
    text.pop_back();
    setText(text);
}

void CO2DTextbox::onMouseDown(KZEntity*, int, int) {
    // Without a keyboard component the entity has no use for the focus, so none is requested.
    if (owner()->getComponent<COKeyboard>()) {
        KZCOInputSystem::instance()->requestFocusOn(owner());
    }
}

void CO2DTextbox::onFocusChanged(KZEntity*) {
    updateHighlight();
}

void CO2DTextbox::onMouseHover(KZEntity*) {
    updateHighlight();
}

void CO2DTextbox::updateHighlight() {
    if (CO2DRenderable* renderable = owner()->getComponent<CO2DRenderable>()) {
        renderable->setBgColor(KZColor3f(0.86f, 0.86f, 0.86f));
    }
}

void CO2DTextbox::registerClass() {
    declareComponentClass<CO2DTextbox, KZComponent>("CO2DTextbox")
        .addProperty("text", &CO2DTextbox::getText, &CO2DTextbox::setText)
        .addProperty("maxChars", &CO2DTextbox::getMaxChars, &CO2DTextbox::setMaxChars);
}
