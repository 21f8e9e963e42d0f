// The pads the pause pad opens: options, and the confirmations before restarting the day, going
// to the world map or to the main menu.
#include "base/COPadKeys.h"
#include "base/FrontEnd.h"
#include "base/MRK3Save.h"
#include "base/ScreenChanges.h"
#include "core/KZLog.h"
#include "entity/KZEntitySystem.h"
#include "platform/PLImage.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "scene/CO2DRenderable.h"
#include "ui/CO2DButton.h"

#include <algorithm>

KZEntity* COPlayStage::openPad(const std::string& typeName) {
    KZEntity* pad = owner()->appendNewChild(typeName);
    m_openPads.push_back(pad->selfRef());
    return pad;
}

void COPlayStage::wireButton(KZEntity* pad, const std::string& key,
                             void (COPlayStage::*handler)(KZEntity*)) {
    if (CO2DButton* button = findKeyedComponent<CO2DButton>(pad, key, kWho)) {
        button->eventClick.connect(this, handler);
    }
}

void COPlayStage::closePadOf(KZEntity* button) {
    KZEntity* holder = button ? button->getParent() : nullptr;
    KZEntity* pad = holder ? holder->getParent() : nullptr;
    if (!pad) {
        KZLOG_ERROR("%s: the button is not inside a pad", kWho);
        return;
    }
    // The option pad's own OK may have removed it already.
    if (pad->getParent()) {
        pad->removeFromParent();
    }
}

void COPlayStage::releaseClosedPads() {
    m_openPads.erase(std::remove_if(m_openPads.begin(), m_openPads.end(),
                                    [](const KZEntityPtr& pad) { return !pad->getParent(); }),
                     m_openPads.end());
}

void COPlayStage::resumeFromSubMenu(KZEntity*) {
    hideSubMenu();
}

void COPlayStage::showOptionPad(KZEntity*) {
    KZEntity* pad = openPad("optionPad");
    wireButton(pad, "pad.ok", &COPlayStage::closePad);
    wireButton(pad, "pad.help", &COPlayStage::showHelpPad);
    if (CO2DRenderable* credit = findKeyedComponent<CO2DRenderable>(pad, "pad.credit", kWho)) {
        credit->setVisible(false);
    }
    d->optionPadShown = true;
}

void COPlayStage::showHelpPad(KZEntity*) {
    KZEntitySystem::instance()->getRoot()->appendNewChild("helpPad");
}

void COPlayStage::confirmMainMenu(KZEntity*) {
    KZEntity* pad = openPad("subMenuConfirmMainMenu");
    d->confirmPad = pad->selfRef();
    wireButton(pad, "pad.ok", &COPlayStage::goToMainMenu);
    wireButton(pad, "pad.cancel", &COPlayStage::closeConfirmPad);
    COPadKeys::answer(pad, "pad.ok", "pad.cancel");
    d->optionPadShown = true;
}

void COPlayStage::confirmRestart(KZEntity*) {
    KZEntity* pad = openPad("subMenuConfirmRestart");
    d->confirmPad = pad->selfRef();
    wireButton(pad, "pad.ok", &COPlayStage::restartFromPad);
    wireButton(pad, "pad.cancel", &COPlayStage::closePad);
    COPadKeys::answer(pad, "pad.ok", "pad.cancel");
    d->optionPadShown = true;
}

void COPlayStage::confirmMap(KZEntity*) {
    KZEntity* pad = openPad("subMenuConfirmMap");
    d->confirmPad = pad->selfRef();
    wireButton(pad, "pad.ok", &COPlayStage::goToMap);
    wireButton(pad, "pad.cancel", &COPlayStage::cancelMap);
    COPadKeys::answer(pad, "pad.ok", "pad.cancel");
    d->optionPadShown = true;
    // Its "OK" opens the map in one frame when the map's pictures are decoded by then.
    screenChanges().decodeWorldMapAhead();
}

void COPlayStage::cancelMap(KZEntity* button) {
    PLImage::forgetDecodedAhead();
    releaseFontsHeldAhead();
    closePad(button);
}

void COPlayStage::closePad(KZEntity* button) {
    closePadOf(button);
    d->optionPadShown = false;
}

void COPlayStage::closeConfirmPad(KZEntity* button) {
    closePadOf(button);
    d->optionPadShown = false;
}

void COPlayStage::restartFromPad(KZEntity* button) {
    closePadOf(button);
    hideSubMenu();
    restart();
    d->optionPadShown = false;
}

void COPlayStage::goToMainMenu(KZEntity* button) {
    // Without the menu the day stays under its pause pad (the player is told), unlock and all.
    if (!openMainMenu()) {
        closeConfirmPad(button);
        return;
    }
    dropUnrecordedDay();
    hideSubMenu();
    KZEntityPtr self = owner()->removeFromParent();
}

void COPlayStage::goToMap(KZEntity* button) {
    // The map builds on its first frame, after the keys below are written.
    if (!screenChanges().enterWorldMap()) {
        // No map to go to: the day stays, under its pause pad, unlock and hints as they were.
        PLImage::forgetDecodedAhead();
        releaseFontsHeldAhead();
        closeConfirmPad(button);
        return;
    }
    dropUnrecordedDay();
    KZEntityPtr self = owner()->removeFromParent();
}

void COPlayStage::dropUnrecordedDay() {
    // Today's unlock is not kept when the day is left unfinished or failed, nor its hint
    // changes: the boxes used come back and the opening bonus goes. A day refused before its
    // build took no hints and gives none back.
    if (!d->unlockedStation.empty()) {
        MRK3Save::setMallFlag(d->unlockedStation, false);
    }
    if (d->hintsCounted) {
        MRK3Save::restoreHint(d->hintsAtStart);
    }
}
