/*
 * Joins the menu stage to the player profiles and the start of play. Buttons are wired as their
 * keys are set on the stage, the first update runs the checks, and from then on clicks and Enter
 * drive everything. The private struct holds the open player list, the open name pad and the
 * selected slot label, and most handlers test these pointers to decide whether they may act. The
 * profile system's current player is shared state: MRK3Save reads and writes that player's data,
 * so handlers switch the player first and read or write afterwards. refreshPlayers redraws the
 * greeting and the list after a change.
 */
#include "frontend/COMainMenu.h"

#include "base/COPadKeys.h"
#include "base/EntityHelpers.h"
#include "base/FrontEnd.h"
#include "base/MRK3Save.h"
#include "base/ScreenChanges.h"
#include "core/KZLog.h"
#include "files/KZFileSystem.h"
#include "files/KZPropertySet.h"
#include "files/PLProfileSystem.h"
#include "frontend/COCinematic.h"
#include "map/WorldMap.h"
#include "platform/KZMusic.h"
#include "platform/KZSoundMgr.h"
#include "platform/PLSoundSystem.h"
#include "platform/PLWindow.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COAnimate.h"
#include "scene/COMouse.h"
#include "scene/KZAnimation.h"
#include "scene/KZCOInputSystem.h"
#include "ui/CO2DButton.h"
#include "ui/CO2DPLText.h"
#include "ui/CO2DTextbox.h"

#include <algorithm>
#include <cctype>
#include <vector>

bool COMainMenuRunChecks::profileCheckDone = false;
bool COMainMenuRunChecks::soundCheckDone = false;
bool COMainMenuRunChecks::padCheckDone = false;

namespace {

// The player list has slots keyed "1" to "10"; refreshPlayers also disables the "new" button once
// this many players exist.
constexpr int kSlots = 10;
constexpr int kEnterKey = 115;
constexpr int kBackspaceKey = 113;
// The notices and the pads of the menu, which open long after the menu did.
constexpr const char* kPadTypes[] = {"saveError",          "gameDataError",
                                     "corruptUser",        "soundError",
                                     "optionPad",          "helpPad",
                                     "chooseModePad",      "changePlayerPad",
                                     "createUsernamePad",  "deleteUserConfirmPad",
                                     "mainMenuExitConfirm"};

PLProfileSystem* profiles() {
    return PLProfileSystem::instance();
}

std::vector<std::string> userNames() {
    std::vector<std::string> names;
    profiles()->getUserNames(names);
    return names;
}

void setVisible(KZEntity* root, const std::string& path, bool visible) {
    if (auto* renderable = findKeyedComponent<CO2DRenderable>(root, path, COMainMenu::kWho)) {
        renderable->setVisible(visible);
    }
}

// The entity itself must carry the label. Unlike in setVisible and setTextKey, the path is not
// used to find a child here; it is only handed on to requireComponent.
void setText(KZEntity* entity, const std::string& path, const std::string& text) {
    if (auto* label = requireComponent<CO2DPLText>(entity, path, COMainMenu::kWho)) {
        label->setText(text);
    }
}

void setTextKey(KZEntity* root, const std::string& path, const std::string& key) {
    if (auto* label = findKeyedComponent<CO2DPLText>(root, path, COMainMenu::kWho)) {
        label->setTextST(key);
    }
}

void setButtonEnabled(CO2DButton* button, bool enabled) {
    button->enabled = enabled;
    button->state = enabled ? CO2DButton::STATE_NORMAL : CO2DButton::STATE_DISABLED;
    button->updateImage();
    button->updateFont();
    button->updateTextPos();
}

// The first child of a slot or pad, which carries its text or its card.
using entityhelp::firstChild;

// Builds a half-second animation of position and opacity together. The name card comes in with
// slide(-700, 0, 0.2, 1), from the left and faint to the centre and opaque, and leaves with
// slide(0, 700, 1, 0.2), on to the right.
KZAnimationPtr slide(float fromX, float toX, float fromOpacity, float toOpacity) {
    KZAnimationPtr animation(new KZAnimation());
    const int node = CO2DNode::classId();
    const int renderable = CO2DRenderable::classId();
    KZAnimation::addKey(node, "pos.x", animation.get(), 0.0f, fromX, 0);
    KZAnimation::addKey(renderable, "opacity", animation.get(), 0.0f, fromOpacity, 5);
    KZAnimation::addKey(node, "pos.x", animation.get(), 0.5f, toX, 0);
    KZAnimation::addKey(renderable, "opacity", animation.get(), 0.5f, toOpacity, 0);
    return animation;
}

// A new player's "Play" starts the story; the others go to the map.
bool isNewPlayer() {
    return MRK3Save::getMode() == "NONE" || MRK3Save::getNumPlay(1) == 1;
}

// The mode is asked once: a choice made is kept, days won or not.
bool modeChosen() {
    return MRK3Save::getMode() != "NONE";
}

} // namespace

struct COMainMenuPrivate {
    bool started = false;
    // Chooses the listeners and header when the name pad opens, and the handler that Enter
    // reaches. It must be set before openNamePad is called.
    bool renameMode = false;
    KZEntity* usernameText = nullptr;
    KZEntity* changePlayerButton = nullptr;
    KZEntity* changePlayerPad = nullptr;
    // Stays set until the closing slide has finished, so a second name pad cannot open while the
    // first is still leaving.
    KZEntity* namePad = nullptr;
    // The label inside the chosen slot, not the slot and not a copy of the name: when
    // refreshPlayers rewrites the slots, the selected name changes with the label's text. It
    // belongs to the player list and must be cleared when that pad goes.
    KZEntity* selectedName = nullptr;
    bool attached = false;
};

void COMainMenu::registerClass() {
    declareComponentClass<COMainMenu, KZComponent>("COMainMenu");
}

COMainMenu::COMainMenu(KZEntity* owner) : KZComponent(owner), d(new COMainMenuPrivate()) {
    owner->eventKeyPathSet.connect(this, &COMainMenu::onChildKeySet);
    owner->eventUpdate.connect(this, &COMainMenu::onUpdate);
    // Input and music wait until the stage is placed: a menu made only to read the type's
    // defaults must not start them.
    owner->parentNotifier.connect(this, &COMainMenu::onAttached);
}

COMainMenu::~COMainMenu() = default;

KZEntity* COMainMenu::getChangePlayerPad() const {
    return d->changePlayerPad;
}
KZEntity* COMainMenu::getNamePad() const {
    return d->namePad;
}
bool COMainMenu::isRenameMode() const {
    return d->renameMode;
}

void COMainMenu::onAttached(KZEntity*, KZEntity* parent) {
    // A call without a parent is ignored, and the flag keeps a second placement from connecting
    // the key listener twice or pushing the track again.
    if (!parent || d->attached) {
        return;
    }
    d->attached = true;
    KZCOInputSystem::instance()->eventKeyUp.connect(this, &COMainMenu::onKeyUp);
    KZMusic::instance()->pushTrack(kMusicTrack, 1.0f, true);
}

void COMainMenu::connectClick(KZEntity* root, const std::string& path,
                              void (COMainMenu::*listener)(KZEntity*)) {
    if (auto* button = findKeyedComponent<CO2DButton>(root, path, kWho)) {
        button->eventClick.connect(this, listener);
    }
}

// Children get their keys one by one while the stage is built, so each button is wired when its
// own key arrives and not in the constructor, where it could not be found yet.
void COMainMenu::onChildKeySet(KZEntity* stage, KZEntity*, const std::string& path) {
    if (path == "exit") {
        connectClick(stage, path, &COMainMenu::onExit);
    } else if (path == "play") {
        connectClick(stage, path, &COMainMenu::onPlay);
    } else if (path == "option") {
        connectClick(stage, path, &COMainMenu::onOption);
    } else if (path == "help") {
        connectClick(stage, path, &COMainMenu::onHelp);
    } else if (path == "usernameText") {
        d->usernameText = stage->getByKey(path);
        // No player list is open at this point, so only the greeting half of refreshPlayers runs.
        refreshPlayers();
    } else if (path == "changePlayerButton") {
        d->changePlayerButton = stage->getByKey(path);
        connectClick(stage, path, &COMainMenu::openChangePlayerPad);
    }
}

void COMainMenu::onUpdate(KZEntity*, float) {
    if (d->started) {
        return;
    }
    // This flag belongs to one menu, while the flags in COMainMenuRunChecks hold for the whole
    // run: a later menu comes through here again, skips the three checks and still reaches the
    // decoding below.
    d->started = true;
    checkProfiles();
    checkSound();
    checkPads();
    // The map's pictures decode on other cores while the player looks at the menu, so that
    // "Play" opens the map in one frame.
    if (!profiles()->getCurrentUser().empty() && !isNewPlayer()) {
        decodeWorldMapAhead();
    }
}

// Tries every save by switching to its player, then puts the right player back. The outcome is one
// of three: a notice when players were dropped, a name pad without cancel when there are no
// players, or a refreshed greeting.
void COMainMenu::checkProfiles() {
    if (COMainMenuRunChecks::profileCheckDone) {
        return;
    }
    COMainMenuRunChecks::profileCheckDone = true;
    const std::string current = profiles()->getCurrentUser();
    bool someBroken = false;
    bool currentBroken = false;
    // The loop walks a list of names fetched beforehand, so deleting a player inside it does not
    // disturb the iteration.
    for (const std::string& name : userNames()) {
        if (profiles()->switchUser(name)) {
            continue;
        }
        // The profile system has set an unreadable file aside; one still in place could not
        // be moved, and dropping the player would delete it.
        if (KZFileSystem::instance()->exists(profiles()->userFileName(name))) {
            KZLOG_ERROR("%s: the save of %s cannot be read and stays in place", kWho, name.c_str());
            continue;
        }
        profiles()->deleteUser(name);
        someBroken = true;
        currentBroken = currentBroken || name == current;
    }
    // Read again because the loop may have deleted players.
    const std::vector<std::string> names = userNames();
    // No current player means the profile system could not load it at start-up.
    currentBroken = currentBroken || current.empty();
    if (someBroken) {
        if (!names.empty()) {
            // The loop has left some other player current. If the one from before was dropped, the
            // first remaining player takes over; otherwise the earlier one is restored.
            profiles()->switchUser(currentBroken ? names.front() : current);
        }
        // With no players left nothing is switched above, and onCorruptUserOk then opens the name
        // pad instead of the player list.
        KZEntity* notice = owner()->appendNewChild("corruptUser");
        connectClick(notice, "pad.ok", &COMainMenu::onCorruptUserOk);
        COPadKeys::answer(notice, "pad.ok", "");
    } else if (names.empty()) {
        openNamePad(true);
    } else {
        if (!current.empty()) {
            // With players A, B and C and B current at the start, the loop ends on C; this goes
            // back to B before the greeting is drawn.
            profiles()->switchUser(current);
        }
        refreshPlayers();
    }
}

void COMainMenu::checkSound() {
    if (COMainMenuRunChecks::soundCheckDone) {
        return;
    }
    if (!PLSoundSystem::instance()->isReady()) {
        KZEntity* notice = owner()->appendNewChild("soundError");
        connectClick(notice, "pad.ok", &COMainMenu::onClosePad);
        COPadKeys::answer(notice, "pad.ok", "");
    }
    COMainMenuRunChecks::soundCheckDone = true;
}

// A damaged pad or game table is told as the game starts, not when the player first needs it
// (a table first read while a day is made would refuse the day).
void COMainMenu::checkPads() {
    if (COMainMenuRunChecks::padCheckDone) {
        return;
    }
    COMainMenuRunChecks::padCheckDone = true;
    // The answer for each type is not used: the loop goes on to the next type whatever the result.
    for (const char* type : kPadTypes) {
        gameTypeIsMade(type);
    }
    // Called only so that the tables are loaded now; the returned object is not needed.
    GameDataTables::instance();
}

void COMainMenu::onKeyUp(KZEntity*, int key) {
    // A confirmation over the name pads or the player list answers its own Enter.
    if (key != kEnterKey || COPadKeys::padTakes(key)) {
        return;
    }
    // The name pad is asked first because it can lie over the player list, and Enter must go to
    // the pad on top. Within it, renameMode picks the same handler that the OK button got in
    // openNamePad.
    if (d->namePad) {
        if (d->renameMode) {
            onRenameOk();
        } else {
            onNewNameOk();
        }
    } else if (d->changePlayerPad) {
        onChangePlayerOk();
    }
}

// ---- help, options, quitting

void COMainMenu::onHelp(KZEntity*) {
    openScreen("helpPad", nullptr);
}

void COMainMenu::onOption(KZEntity*) {
    if (KZEntity* pad = openScreen("optionPad", nullptr)) {
        setVisible(pad, "pad.help", false);
    }
}

void COMainMenu::onExit(KZEntity*) {
    KZEntity* pad = owner()->appendNewChild("mainMenuExitConfirm");
    connectClick(pad, "pad.ok", &COMainMenu::onExitConfirmed);
    connectClick(pad, "pad.cancel", &COMainMenu::onClosePad);
    COPadKeys::answer(pad, "pad.ok", "pad.cancel");
}

void COMainMenu::onExitConfirmed(KZEntity*) {
    // Saved before the window is destroyed, while the profile system can still be relied on to be
    // there.
    profiles()->save();
    PLWindow::instance()->destroyWindow();
}

void COMainMenu::onClosePad(KZEntity* button) {
    closePadOfButton(button);
}

// ---- play and the mode choice

void COMainMenu::onPlay(KZEntity*) {
    if (!modeChosen()) {
        KZEntity* pad = owner()->appendNewChild("chooseModePad");
        connectClick(pad, "pad.timed", &COMainMenu::onTimed);
        connectClick(pad, "pad.untimed", &COMainMenu::onUntimed);
        connectClick(pad, "pad.back", &COMainMenu::onClosePad);
        // Two answers and no single one: Enter is left alone.
        COPadKeys::answer(pad, "", "pad.back");
        return;
    }
    // A mode is known here, so this is true only when mall 1's count is still 1. A count of 3, for
    // example, goes on to the map.
    if (isNewPlayer()) {
        startNewGame();
        return;
    }
    openWorldMap();
}

void COMainMenu::openWorldMap() {
    // The end of the game still owed (the game ended during it) comes before the map.
    if (COCinematic::openDueEndOfGame() || enterWorldMap()) {
        owner()->removeFromParent();
        return;
    }
    // The map's tables are missing or damaged: the player is told and the menu stays.
}

void COMainMenu::onTimed(KZEntity* button) {
    chooseMode(button, true);
}

void COMainMenu::onUntimed(KZEntity* button) {
    chooseMode(button, false);
}

void COMainMenu::chooseMode(KZEntity* button, bool timed) {
    MRK3Save::setMode(timed);
    // Kept from now on, whenever this session ends: the menu runs no day.
    profiles()->save();
    if (auto* component = requireComponent<CO2DButton>(button, "pad.timed", kWho)) {
        component->disable();
    }
    // A player who has played days before lost only the mode (a damaged save): the game goes
    // on from where the profile stands, not through the intro and the first day again.
    if (MRK3Save::getNumPlay(1) > 1) {
        closePadOfButton(button);
        openWorldMap();
        return;
    }
    startNewGame();
}

void COMainMenu::startNewGame() {
    COCinematic::playOnNewScreen("cinematic1");
    owner()->removeFromParent();
}

// ---- the player name and the player list

std::string COMainMenu::selectedNameText() const {
    CO2DPLText* label = d->selectedName ? d->selectedName->getComponent<CO2DPLText>() : nullptr;
    return label ? label->getText() : std::string();
}

// Redraws two independent parts, the greeting and the open player list, and skips whichever is not
// there. It may be called at any time, and is called after every change to the players.
void COMainMenu::refreshPlayers() {
    if (d->usernameText) {
        const std::string current = profiles()->getCurrentUser();
        setText(d->usernameText, "usernameText", current);
        // The name's label carries the greeting, which would otherwise greet nobody.
        if (auto* label = d->usernameText->getComponent<CO2DRenderable>()) {
            label->setVisible(!current.empty());
        }
        // A player who has not finished a day yet (mall 1's count starts at 1) is new here,
        // not back.
        KZEntity* greeting = d->usernameText->getByKey("welcome");
        auto* greetingText = greeting ? greeting->getComponent<CO2DPLText>() : nullptr;
        if (greetingText && !current.empty()) {
            // Both conditions must hold: a player in mall 1 with a count of 2, or one who has
            // reached mall 2, gets the returning player's greeting.
            const bool isNew =
                MRK3Save::getReachedMall() <= 1 && MRK3Save::getValue("numPlay_1") <= 1;
            greetingText->setTextST(isNew ? "mainmenu.welcomeNew" : "mainmenu.welcome");
        }
    }
    KZEntity* pad = d->changePlayerPad;
    if (!pad) {
        return;
    }
    // All slots are emptied and unhooked before any is filled. Without this, each refresh would
    // add the listeners once more, and a slot whose player was deleted would keep its old name and
    // still react to the mouse.
    for (int n = 1; n <= kSlots; ++n) {
        KZEntity* slot = findKeyed(pad, std::to_string(n), kWho);
        if (!slot) {
            continue;
        }
        setText(firstChild(slot), std::to_string(n), "");
        if (auto* mouse = requireComponent<COMouse>(slot, std::to_string(n), kWho)) {
            mouse->eventMouseIn.disconnectAll();
            mouse->eventMouseOut.disconnectAll();
            mouse->eventLeftMouseClick.disconnectAll();
        }
    }
    const std::vector<std::string> names = userNames();
    const std::string current = profiles()->getCurrentUser();
    // Three players fill slots "1" to "3", and slots "4" to "10" stay blank without listeners.
    // Names past the tenth are not shown.
    for (size_t i = 0; i < names.size() && i < size_t(kSlots); ++i) {
        const std::string key = std::to_string(i + 1);
        KZEntity* slot = pad->getByKey(key);
        if (!slot) {
            continue;
        }
        setText(firstChild(slot), key, names[i]);
        if (auto* mouse = slot->getComponent<COMouse>()) {
            mouse->eventMouseIn.connect(this, &COMainMenu::onNameSlotOver);
            mouse->eventMouseOut.connect(this, &COMainMenu::onNameSlotOut);
            mouse->eventLeftMouseClick.connect(this, &COMainMenu::selectNameSlot);
        }
        // Selecting here also moves the highlight, so a newly opened list starts with the current
        // player chosen.
        if (names[i] == current) {
            selectNameSlot(slot);
        }
    }
    if (auto* button = findKeyedComponent<CO2DButton>(pad, "new", kWho)) {
        setButtonEnabled(button, names.size() < size_t(kSlots));
    }
}

void COMainMenu::openChangePlayerPad(KZEntity*) {
    if (d->changePlayerPad) {
        return;
    }
    KZEntity* pad = owner()->appendNewChild("changePlayerPad");
    // Must be stored before refreshPlayers, which fills the list only through this pointer. It
    // also stops a second click from opening another list.
    d->changePlayerPad = pad;
    connectClick(pad, "ok", &COMainMenu::onChangePlayerOk);
    connectClick(pad, "new", &COMainMenu::onNewPlayer);
    connectClick(pad, "rename", &COMainMenu::onRenamePlayer);
    connectClick(pad, "delete", &COMainMenu::onDeletePlayer);
    refreshPlayers();
}

// Moves the highlight to the slot's height and remembers the slot's label. The current player does
// not change here; that waits for onChangePlayerOk.
void COMainMenu::selectNameSlot(KZEntity* slot) {
    if (!d->changePlayerPad || !slot) {
        return;
    }
    auto* slotNode = requireComponent<CO2DNode>(slot, "slot", kWho);
    auto* highlight = findKeyedComponent<CO2DNode>(d->changePlayerPad, "highlight", kWho);
    if (slotNode && highlight) {
        highlight->setPosY(slotNode->getPos().y);
    }
    d->selectedName = slot->getChildAt(0);
}

void COMainMenu::onNameSlotOver(KZEntity* slot) {
    KZEntity* pad = d->changePlayerPad;
    if (!pad) {
        return;
    }
    auto* slotNode = requireComponent<CO2DNode>(slot, "slot", kWho);
    for (const char* path : {"overHighlight", "onOverPad"}) {
        setVisible(pad, path, true);
        auto* node = findKeyedComponent<CO2DNode>(pad, path, kWho);
        if (node && slotNode) {
            node->setPosY(slotNode->getPos().y);
        }
    }
    CO2DPLText* label = requireComponent<CO2DPLText>(firstChild(slot), "slot", kWho);
    if (label) {
        // The mall and mode shown below come from MRK3Save, which reads the current player, so the
        // hovered player has to become current first. Moving the mouse out does not switch back.
        profiles()->switchUser(label->getText());
    }
    // A finished game names its last mall.
    const int mall = std::min(MRK3Save::getReachedMall(), lastMall());
    setTextKey(pad, "onOverPad.mall", "mall." + std::to_string(mall));
    setTextKey(pad, "onOverPad.mode",
               modeChosen() ? "mode." + MRK3Save::getMode() : "mode.unselected");
}

void COMainMenu::onNameSlotOut(KZEntity*) {
    if (d->changePlayerPad) {
        setVisible(d->changePlayerPad, "onOverPad", false);
        setVisible(d->changePlayerPad, "overHighlight", false);
    }
}

void COMainMenu::onChangePlayerOk(KZEntity*) {
    // An open name pad blocks this, even while it slides out, because rename and new player still
    // work with the list underneath.
    if (d->namePad || !d->selectedName || !d->changePlayerPad) {
        return;
    }
    // Hovering may have left another player current, so the selected one is switched to
    // explicitly. The name is read from a label inside the list and must be fetched before the
    // list is removed.
    profiles()->switchUser(selectedNameText());
    d->changePlayerPad->removeFromParent();
    d->changePlayerPad = nullptr;
    // The label went with the list, so the pointer is dropped too; the handlers that need a
    // selection then refuse to act.
    d->selectedName = nullptr;
    refreshPlayers();
    profiles()->save();
}

void COMainMenu::onNewPlayer(KZEntity*) {
    openNamePad(false);
}

void COMainMenu::onRenamePlayer(KZEntity*) {
    // Set before the call because openNamePad reads the flag to choose header, text and listeners.
    d->renameMode = true;
    openNamePad(false);
}

// ---- the name pad

KZEntity* COMainMenu::card() const {
    return firstChild(d->namePad);
}

// Opens the pad for a new name or, in rename mode, for changing the selected one. noCancel is
// passed when no players are left, so that a name must be given before the menu can be used.
void COMainMenu::openNamePad(bool noCancel) {
    if (d->namePad) {
        return;
    }
    KZEntity* pad = owner()->appendNewChild("createUsernamePad");
    KZEntity* card = firstChild(pad);
    if (!card) {
        KZLOG_ERROR("%s: the name pad has no card", kWho);
        pad->removeFromParent();
        // namePad has not been set yet, so only the rename flag needs undoing; otherwise the next
        // new-player pad would open as a rename.
        d->renameMode = false;
        return;
    }
    d->namePad = pad;
    auto* box = findKeyedComponent<CO2DTextbox>(card, "text", kWho);
    if (d->renameMode) {
        connectClick(card, "buttonOk", &COMainMenu::onRenameOk);
        setTextKey(card, "header", "mainmenu.rename");
        if (box && d->selectedName) {
            // The old name is put in before the text listener is connected below, so filling the
            // box does not count as typing.
            box->setText(selectedNameText());
        }
    } else {
        connectClick(card, "buttonOk", &COMainMenu::onNewNameOk);
    }
    if (box) {
        box->eventTextChanged.connect(this, d->renameMode ? &COMainMenu::onRenameTextChanged
                                                          : &COMainMenu::onNewNameTextChanged);
    }
    if (noCancel) {
        // Without cancel, its button is hidden and gets no click listener, and OK moves to x 0.
        setVisible(card, "buttonCancel", false);
        if (auto* ok = findKeyedComponent<CO2DNode>(card, "buttonOk", kWho)) {
            ok->setPosX(0.0f);
        }
    } else {
        connectClick(card, "buttonCancel", &COMainMenu::onNamePadCancel);
    }
    // Enter stays with onKeyUp, which also answers it while the card slides.
    COPadKeys::answer(card, "", "buttonCancel");
    COAnimate* animate = requireComponent<COAnimate>(card, "card", kWho);
    if (!animate) {
        onNamePadShown(card);
        return;
    }
    // The same COAnimate plays both slides. A listener left from one would also run at the end of
    // the other, so each slide clears the event before connecting its own.
    animate->eventFinished.disconnectAll();
    animate->eventFinished.connect(this, &COMainMenu::onNamePadShown);
    animate->play(slide(-700.0f, 0.0f, 0.2f, 1.0f));
}

void COMainMenu::onNamePadShown(KZEntity*) {
    if (KZEntity* text = card() ? card()->getByKey("text") : nullptr) {
        KZCOInputSystem::instance()->requestFocusOn(text);
    }
}

void COMainMenu::closeNamePad() {
    KZEntity* card = this->card();
    if (!card) {
        return;
    }
    // The card stays on screen for the length of the slide, so the buttons are unhooked first; a
    // second click on OK or cancel then does nothing.
    for (const char* path : {"buttonCancel", "buttonOk"}) {
        if (KZEntity* button = card->getByKey(path)) {
            if (auto* component = button->getComponent<CO2DButton>()) {
                component->eventClick.disconnectAll();
            }
        }
    }
    d->renameMode = false;
    COAnimate* animate = requireComponent<COAnimate>(card, "card", kWho);
    if (!animate) {
        // Without an animation no finish event would come, so the pad is removed at once. Callers
        // must therefore have read the typed name before closing.
        onNamePadClosed(card);
        return;
    }
    animate->eventFinished.disconnectAll();
    animate->eventFinished.connect(this, &COMainMenu::onNamePadClosed);
    animate->play(slide(0.0f, 700.0f, 1.0f, 0.2f));
}

void COMainMenu::onNamePadCancel(KZEntity*) {
    closeNamePad();
}

void COMainMenu::onNamePadClosed(KZEntity*) {
    KZEntity* pad = d->namePad;
    if (!pad) {
        return;
    }
    KZEntity* text = card() ? card()->getByKey("text") : nullptr;
    if (auto* box = text ? text->getComponent<CO2DTextbox>() : nullptr) {
        box->eventTextChanged.disconnectAll();
    }
    pad->removeFromParent();
    d->namePad = nullptr;
}

// Reduces the box to ASCII letters and digits. The result is false when there is no text box or
// the text ends in a carriage return, and the text is then left untouched.
bool COMainMenu::filterName(KZEntity* box, const std::string& text) {
    if (!text.empty() && text.back() == '\r') {
        return false;
    }
    auto* component = box ? box->getComponent<CO2DTextbox>() : nullptr;
    if (!component) {
        return false;
    }
    if (!text.empty() && text.back() == ' ') {
        component->onKeyDown(box, kBackspaceKey);
    }
    std::string filtered;
    for (char c : text) {
        // std::isalnum is undefined for negative values, which a plain char can hold, so the byte
        // is made unsigned first. Bytes from 128 up are dropped whatever the locale says.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 128 && std::isalnum(byte)) {
            filtered += c;
        }
    }
    // "Bob-7" is written back as "Bob7"; a text with nothing to remove is not set again.
    if (filtered != text) {
        component->setText(filtered);
    }
    return true;
}

std::string COMainMenu::typedName() {
    KZEntity* text = card() ? card()->getByKey("text") : nullptr;
    auto* box = text ? text->getComponent<CO2DTextbox>() : nullptr;
    return box ? box->getText() : std::string();
}

void COMainMenu::showDuplicate(bool shown) {
    if (card()) {
        setVisible(card(), "duplicate", shown);
    }
}

void COMainMenu::onNewNameTextChanged(KZEntity* box, const std::string& text) {
    if (filterName(box, text)) {
        // The name is read from the box again, because filterName may have shortened the text that
        // came with the event.
        showDuplicate(profiles()->userExists(typedName()));
    }
}

// Held by a player other than the one being renamed: hovering the list makes the hovered player
// current, so the current one is not necessarily the selected one.
bool COMainMenu::isOtherPlayersName(const std::string& name) {
    // Renaming "Ann", the name "Ann" itself is accepted although it exists, while "Bob" is refused
    // if Bob is a player. With nothing selected, any existing name counts as taken.
    return profiles()->userExists(name) && (!d->selectedName || name != selectedNameText());
}

void COMainMenu::onRenameTextChanged(KZEntity* box, const std::string& text) {
    filterName(box, text);
    showDuplicate(isOtherPlayersName(typedName()));
}

void COMainMenu::onNewNameOk(KZEntity*) {
    const std::string name = typedName();
    if (name.empty() || profiles()->userExists(name)) {
        return;
    }
    // A name the profiles refuse (too long for a file name) keeps the pad open with its mark.
    if (!PLProfileSystem::isValidUserName(name)) {
        showDuplicate(true);
        return;
    }
    // name is a copy, so the pad may go before the profile is made. refreshPlayers comes last so
    // that the greeting and the list include the new player.
    closeNamePad();
    createProfile(name);
    refreshPlayers();
}

void COMainMenu::onRenameOk(KZEntity*) {
    const std::string name = typedName();
    if (name.empty() || !d->selectedName) {
        return;
    }
    // Either refusal uses the same mark and keeps the pad open, so the player can correct the
    // name.
    if (isOtherPlayersName(name) || !PLProfileSystem::isValidUserName(name)) {
        showDuplicate(true);
        return;
    }
    // Taken before refreshPlayers, which rewrites the labels the selected name is read from.
    const std::string oldName = selectedNameText();
    closeNamePad();
    profiles()->renameUser(oldName, name);
    refreshPlayers();
}

// ---- deleting, broken profiles, new profiles

void COMainMenu::onDeletePlayer(KZEntity*) {
    if (!d->selectedName) {
        return;
    }
    KZEntity* pad = owner()->appendNewChild("deleteUserConfirmPad");
    // Shows whose save is about to go; onDeleteConfirmed reads the selection again when OK is
    // clicked.
    setText(findKeyed(pad, "pad.name", kWho), "pad.name", selectedNameText());
    connectClick(pad, "pad.ok", &COMainMenu::onDeleteConfirmed);
    connectClick(pad, "pad.cancel", &COMainMenu::onClosePad);
    COPadKeys::answer(pad, "pad.ok", "pad.cancel");
}

void COMainMenu::onDeleteConfirmed(KZEntity* button) {
    if (!d->selectedName) {
        return;
    }
    // Copied before the deletion, since the label behind the selection is rewritten by the refresh
    // further down.
    const std::string name = selectedNameText();
    profiles()->switchUser(name);
    profiles()->deleteUser(name);
    if (userNames().empty()) {
        profiles()->save();
        // The last player is gone, so the name pad opens without a cancel button.
        openNamePad(true);
    } else if (d->changePlayerPad) {
        // The selection moves to the first slot before the refresh gives that slot its new text.
        // If the current player is in the list, refreshPlayers then selects that one instead.
        selectNameSlot(findKeyed(d->changePlayerPad, "1", kWho));
    }
    refreshPlayers();
    profiles()->save();
    closePadOfButton(button);
}

void COMainMenu::onCorruptUserOk(KZEntity* button) {
    closePadOfButton(button);
    if (userNames().empty()) {
        openNamePad(true);
    } else {
        openChangePlayerPad();
    }
}

// Adds the player, makes it current and writes its first save. A failure in either of the first
// two steps is logged and leaves the save data unwritten.
void COMainMenu::createProfile(const std::string& name) {
    // Without the new player current, the keys below would land in someone else's save.
    if (!profiles()->addUser(name) || !profiles()->switchUser(name)) {
        KZLOG_ERROR("%s: could not create the player %s", kWho, name.c_str());
        return;
    }
    KZPropertySet& settings = *profiles()->getGlobalSet();
    static const char* const kVolumes[] = {"soundVolume", "musicVolume", "voiceVolume"};
    // The index is both the position in kVolumes and the group asked of the sound manager, so the
    // order of the names matters. Volumes already in the global set are kept; only missing ones
    // are filled in.
    for (int group = 0; group < 3; ++group) {
        if (!settings.has(kVolumes[group])) {
            settings.setInt(kVolumes[group], KZSoundMgr::instance()->getVolume(group));
        }
    }
    MRK3Save::writeNewPlayer();
    profiles()->save();
}
