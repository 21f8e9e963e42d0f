/*
 * Runs a button as a small state machine whose state selects the picture, the caption font and the
 * caption position. Mouse events and setEnabled() change the state and then call refresh(), which
 * applies it to the animation and to a child entity holding the caption. A press listens for its
 * release at the input system, and a toggle button latches in the pressed look when released over
 * itself. Clicks arrive separately from presses, by mouse or by key, and raise eventClick.
 */
#include "ui/CO2DButton.h"

#include "core/KZLog.h"
#include "platform/KZSoundMgr.h"
#include "scene/KZAnimDataMgr.h"
#include "scene/KZCOInputSystem.h"
#include "ui/CO2DPLText.h"
#include "ui/PLFontMgr.h"

namespace {
const int kEnterKey = 115;

bool isZero(const KZ2DVec& v) {
    return v.x == 0.0f && v.y == 0.0f;
}
} // namespace

CO2DButton::CO2DButton(KZEntity* owner) : KZComponent(owner) {
    anim.setEntity(owner);
    mouse.setEntity(owner);
    mouse.notifier.connect(this, &CO2DButton::connectMouseEvents);
    anim.notifier.connect(this, &CO2DButton::onAnimBound);

    // The caption lives on a child entity, so it can be placed and turned apart from the button's
    // own node. captionText() and captionNode() look up its components at each call instead of
    // caching them.
    textEntity = owner->appendNewChild("");
    if (CO2DNode* node = textEntity->addComponent<CO2DNode>()) {
        node->setPosType(CO2D_CENTER);
        node->setRefPosType(CO2D_CENTER);
    }
    textEntity->addComponent<CO2DPLText>();

    KZCOInputSystem::instance()->eventKeyUp.connect(this, &CO2DButton::onKeyUp);
}

// The release is not connected here; onMouseDown() does that for the length of one press.
void CO2DButton::connectMouseEvents() {
    COMouse* source = mouse.get();
    source->eventLeftMouseDown.connect(this, &CO2DButton::onMouseDown);
    source->eventLeftMouseClick.connect(this, &CO2DButton::onClick);
    source->eventMouseIn.connect(this, &CO2DButton::onMouseIn);
    source->eventMouseOut.connect(this, &CO2DButton::onMouseOut);
}

void CO2DButton::onAnimBound() {
    updateImage();
    updateFont();
}

// Logs and returns null when the child or its component is absent, so callers have to test the
// result.
CO2DPLText* CO2DButton::captionText() const {
    CO2DPLText* text = textEntity ? textEntity->getComponent<CO2DPLText>() : nullptr;
    if (!text) {
        KZLOG_ERROR("Button caption has no CO2DPLText");
    }
    return text;
}

CO2DNode* CO2DButton::captionNode() const {
    CO2DNode* node = textEntity ? textEntity->getComponent<CO2DNode>() : nullptr;
    if (!node) {
        KZLOG_ERROR("Button caption has no CO2DNode");
    }
    return node;
}

// updateImage() raises eventStateChanged before the other two steps, so its listeners still see
// the caption with the font and position of the earlier state.
void CO2DButton::refresh() {
    updateImage();
    updateFont();
    updateTextPos();
}

// Enabling goes to the normal look even with the pointer over the button; updateState() is the
// call that takes the pointer into account.
void CO2DButton::setEnabled(bool value) {
    enabled = value;
    state = value ? STATE_NORMAL : STATE_DISABLED;
    refresh();
}

// ---- state application ----------------------------------------------------------------------

void CO2DButton::updateImage() {
    // Without an animation there is nothing to show, and eventStateChanged is not raised either.
    CO2DAnim* picture = anim.get();
    if (!picture) {
        return;
    }
    std::string name;
    switch (state) {
    case STATE_NORMAL:
        name = normalImage;
        break;
    case STATE_OVER:
        name = getOverImage();
        break;
    case STATE_DOWN:
        name = getDownImage();
        break;
    case STATE_DISABLED:
        name = getDisabledImage();
        break;
    }
    // An empty name, as when normalImage and the state's own image are both unset, leaves the
    // current picture in place.
    if (!name.empty()) {
        picture->setResourceName(name);
        // The pressed picture plays once and rests on its last frame.
        if (state == STATE_DOWN) {
            picture->setLoopCount(1);
        }
    }
    // Raised on each pass, not only on a change: setting an image name also comes through here
    // with the state unchanged.
    eventStateChanged.raise(owner(), state);
}

void CO2DButton::updateFont() {
    std::string name;
    if (state == STATE_NORMAL) {
        name = font;
    } else if (state == STATE_DISABLED) {
        name = getDisabledFont();
    }
    // Over and down keep the font of the state before.
    if (name.empty()) {
        return;
    }
    if (CO2DPLText* text = captionText()) {
        text->setFont(name);
    }
}

void CO2DButton::updateTextPos() {
    CO2DNode* node = captionNode();
    if (!node) {
        return;
    }
    node->setRotation(textRotation);
    // With textPos (0, 0) and downTextPos (0, 2), a press moves the caption to (0, 2) and the
    // return to normal puts it back at (0, 0). Going from down to over with a zero overTextPos
    // would leave it at (0, 2).
    const KZ2DVec* pos = nullptr;
    switch (state) {
    case STATE_NORMAL:
        pos = &textPos;
        break;
    case STATE_OVER:
        pos = &overTextPos;
        break;
    case STATE_DOWN:
        pos = &downTextPos;
        break;
    case STATE_DISABLED:
        pos = &disabledTextPos;
        break;
    }
    // Only the normal state always applies its position; (0, 0) elsewhere means "stay".
    if (pos && (state == STATE_NORMAL || !isZero(*pos))) {
        node->setPos(pos->x, pos->y);
    }
}

// Works the state out afresh from the pointer position, dropping a latch or a pressed look. A
// disabled button stays disabled and is only refreshed.
void CO2DButton::updateState() {
    latched = false;
    if (state != STATE_DISABLED) {
        bool over = false;
        CO2DAnim* picture = anim.get();
        CO2DNode* node = owner()->getComponent<CO2DNode>();
        if (picture && node) {
            KZCOInputSystem* input = KZCOInputSystem::instance();
            // hitTest() takes whole coordinates in the node's own space, so the mouse position is
            // converted first and then truncated.
            const KZ2DVec local = node->screenToLocal(KZ2DVec(
                static_cast<float>(input->getMouseX()), static_cast<float>(input->getMouseY())));
            over = picture->hitTest(truncateToInt(local.x), truncateToInt(local.y));
        }
        state = over ? STATE_OVER : STATE_NORMAL;
    }
    refresh();
}

// ---- properties ----------------------------------------------------------------------------

std::string CO2DButton::imageWithFallback(const std::string& stored, const char* suffix) const {
    // A stored name is used without checking that it exists. Otherwise a normalImage of "play"
    // gives "playOver" for the over state if the manager has that resource, and plain "play" if
    // not.
    if (!stored.empty()) {
        return stored;
    }
    const std::string suffixed = normalImage + suffix;
    return KZAnimDataMgr::instance()->hasResource(suffixed) ? suffixed : normalImage;
}

// Gives the name in effect, not the stored one; storing an empty name brings the fallback back.
std::string CO2DButton::getOverImage() const {
    return imageWithFallback(overImage, "Over");
}
std::string CO2DButton::getDownImage() const {
    return imageWithFallback(downImage, "Down");
}
std::string CO2DButton::getDisabledImage() const {
    return imageWithFallback(disabledImage, "Disabled");
}

// The other states can fall back on this name, so the picture is reapplied whatever the current
// state is.
void CO2DButton::setNormalImage(const std::string& name) {
    normalImage = name;
    updateImage();
}
void CO2DButton::setOverImage(const std::string& name) {
    overImage = name;
    updateImage();
}
void CO2DButton::setDownImage(const std::string& name) {
    downImage = name;
    updateImage();
}
void CO2DButton::setDisabledImage(const std::string& name) {
    disabledImage = name;
    updateImage();
}

std::string CO2DButton::getText() const {
    CO2DPLText* text = captionText();
    return text ? text->getText() : "";
}
// The text is kept by the caption component alone; if that is absent, the value is dropped after
// the logged error.
void CO2DButton::setText(const std::string& value) {
    if (CO2DPLText* text = captionText()) {
        text->setText(value);
    }
}
void CO2DButton::setTextST(const std::string& key) {
    if (CO2DPLText* text = captionText()) {
        text->setTextST(key);
    }
}

// During over or down the new font is only stored, and it reaches the caption at the next refresh
// in the normal state.
void CO2DButton::setFont(const std::string& name) {
    font = name;
    updateFont();
}
std::string CO2DButton::getDisabledFont() const {
    if (!disabledFont.empty()) {
        return disabledFont;
    }
    // The same fallback as for images, but looked up among the fonts: "main" becomes
    // "mainDisabled" if that exists.
    const std::string suffixed = font + "Disabled";
    return PLFontMgr::instance()->hasResource(suffixed) ? suffixed : font;
}
void CO2DButton::setDisabledFont(const std::string& name) {
    disabledFont = name;
    updateFont();
}

CO2DPosType CO2DButton::getTextPosType() const {
    CO2DNode* node = captionNode();
    return node ? node->getPosType() : CO2D_TOPLEFT;
}
// The anchor types are held by the caption's node, unlike the positions and the rotation, which
// the button stores and reapplies per state.
void CO2DButton::setTextPosType(CO2DPosType type) {
    if (CO2DNode* node = captionNode()) {
        node->setPosType(type);
    }
}
CO2DPosType CO2DButton::getTextRefPosType() const {
    CO2DNode* node = captionNode();
    return node ? node->getRefPosType() : CO2D_TOPLEFT;
}
void CO2DButton::setTextRefPosType(CO2DPosType type) {
    if (CO2DNode* node = captionNode()) {
        node->setRefPosType(type);
    }
}

void CO2DButton::setTextRotation(float degrees) {
    textRotation = degrees;
    updateTextPos();
}
void CO2DButton::setTextPos(const KZ2DVec& pos) {
    textPos = pos;
    updateTextPos();
}
// Moves the caption at once only in the disabled state; in another state the call just reapplies
// that state's own position.
void CO2DButton::setDisabledTextPos(const KZ2DVec& pos) {
    disabledTextPos = pos;
    updateTextPos();
}
void CO2DButton::setOverTextPos(const KZ2DVec& pos) {
    overTextPos = pos;
    updateTextPos();
}
void CO2DButton::setDownTextPos(const KZ2DVec& pos) {
    downTextPos = pos;
    updateTextPos();
}

// ---- input --------------------------------------------------------------------------------

void CO2DButton::onMouseIn(KZEntity*) {
    // A latched toggle ignores the pointer coming and going, which keeps its pressed look.
    if ((enabled || hoverWhenDisabled) && !(toggle && latched)) {
        state = STATE_OVER;
        refresh();
    }
}

void CO2DButton::onMouseOut(KZEntity*) {
    // Leaving during a press shows the normal look, but the release connection remains, so
    // onMouseUp() still runs.
    if ((enabled || hoverWhenDisabled) && !(toggle && latched)) {
        state = STATE_NORMAL;
        refresh();
    }
}

void CO2DButton::onMouseDown(KZEntity*, int, int) {
    if (!enabled) {
        return;
    }
    state = STATE_DOWN;
    refresh();
    // A second press before the release (the release was lost) keeps one connection.
    if (releaseConnection) {
        releaseConnection->disconnect();
    }
    // Listening at the input system rather than at the button's COMouse also catches a release
    // outside the button.
    releaseConnection =
        KZCOInputSystem::instance()->eventLeftMouseUp.connect(this, &CO2DButton::onMouseUp);
}

void CO2DButton::onMouseUp(KZEntity* entity, int, int) {
    if (releaseConnection) {
        releaseConnection->disconnect();
        releaseConnection.reset();
    }
    // Only a release over the button itself latches a toggle. One that was latched before stays so
    // even if released elsewhere, because the next test looks at the latch and not at where the
    // release happened.
    if (entity == owner() && toggle) {
        latched = true;
    }
    if (toggle && latched) {
        return;
    }
    // The look is normal even with the pointer still over the button, until a mouse-in event or
    // updateState() sets it to over.
    state = STATE_NORMAL;
    refresh();
}

void CO2DButton::onClick(KZEntity*) {
    if (!enabled) {
        return;
    }
    if (!soundName.empty()) {
        // The manager releases the sound once it has stopped, so the click is heard whole.
        KZSoundMgr::instance()->play(soundName, true);
    }
    // Listeners run while the button is still enabled. With autoDisable set, the lines after this
    // disable it even if a listener has just called setEnabled(true).
    eventClick.raise(owner());
    if (autoDisable) {
        enabled = false;
        state = STATE_DISABLED;
        refresh();
    }
}

// The key acts as a click, with the same enabled check, sound and event, but without the pressed
// look or a toggle's latch.
void CO2DButton::onKeyUp(KZEntity*, int key) {
    if (enter && key == kEnterKey) {
        onClick(owner());
    }
}

// The setters registered here are the ones that refresh the button, so a property write shows at
// once where it concerns the current state. textST is written through setTextST() but read through
// getText().
void CO2DButton::registerClass() {
    declareComponentClass<CO2DButton, KZComponent>("CO2DButton")
        .addProperty("enabled", &CO2DButton::getEnabled, &CO2DButton::setEnabled)
        .addProperty("normalImage", &CO2DButton::getNormalImage, &CO2DButton::setNormalImage)
        .addProperty("overImage", &CO2DButton::getOverImage, &CO2DButton::setOverImage)
        .addProperty("downImage", &CO2DButton::getDownImage, &CO2DButton::setDownImage)
        .addProperty("disabledImage", &CO2DButton::getDisabledImage, &CO2DButton::setDisabledImage)
        .addProperty("text", &CO2DButton::getText, &CO2DButton::setText)
        .addProperty("textST", &CO2DButton::getText, &CO2DButton::setTextST)
        .addProperty("font", &CO2DButton::getFont, &CO2DButton::setFont)
        .addProperty("disabledFont", &CO2DButton::getDisabledFont, &CO2DButton::setDisabledFont)
        .addProperty("textPosType", &CO2DButton::getTextPosType, &CO2DButton::setTextPosType)
        .addProperty("textRefPosType", &CO2DButton::getTextRefPosType,
                     &CO2DButton::setTextRefPosType)
        .addProperty("textRotation", &CO2DButton::getTextRotation, &CO2DButton::setTextRotation)
        .addProperty("textPos", &CO2DButton::getTextPos, &CO2DButton::setTextPos)
        .addProperty("disabledTextPos", &CO2DButton::getDisabledTextPos,
                     &CO2DButton::setDisabledTextPos)
        .addProperty("overTextPos", &CO2DButton::getOverTextPos, &CO2DButton::setOverTextPos)
        .addProperty("downTextPos", &CO2DButton::getDownTextPos, &CO2DButton::setDownTextPos)
        .addProperty("toggle", &CO2DButton::getToggle, &CO2DButton::setToggle)
        .addProperty("autoDisable", &CO2DButton::getAutoDisable, &CO2DButton::setAutoDisable)
        .addProperty("enter", &CO2DButton::getEnter, &CO2DButton::setEnter)
        .addProperty("soundName", &CO2DButton::getSoundName, &CO2DButton::setSoundName);
}
