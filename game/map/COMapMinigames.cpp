// The airship on the map: the hint count on hover, the minigame choice pad that plays a chosen
// minigame on a randomly drawn bought department, and the magical-box upgrade paid in hearts.
#include "map/COMap.h"
#include "map/COMapPrivate.h"

#include "base/COPadKeys.h"
#include "base/FrontEnd.h"
#include "base/MRK3Save.h"
#include "base/ScreenChanges.h"
#include "core/KZCheckedFormat.h"
#include "core/KZLog.h"
#include "core/KZMath.h"
#include "core/KZStringUtil.h"
#include "entity/KZEntitySystem.h"
#include "files/PLProfileSystem.h"
#include "files/PLStringTable.h"
#include "platform/KZSoundMgr.h"
#include "platform/PLImage.h"
#include "scene/CO2DNode.h"
#include "scene/COAnimate.h"
#include "scene/KZAnimation.h"
#include "ui/CO2DButton.h"
#include "ui/CO2DPLText.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Returns an index from 0 to n - 1; n must be above zero, as the remainder by zero is undefined.
// The draw can be negative and the remainder keeps its sign: -7 % 3 is -1, which becomes 1. Taking
// the absolute value after the remainder also avoids the one 32-bit value that has no positive
// counterpart.
int drawIndexBelow(int n) {
    const auto r = static_cast<std::int32_t>(gRandomGenerator.next());
    return std::abs(r % n);
}

// The hearts that take the magical box from level to level + 1; false when the table has no
// usable price for that level, which counts as fully upgraded. Never inserts.
bool magicalBoxPrice(const COMapPrivate* d, int level, int* price) {
    const auto it = d->magicalBoxSlotCost.find(level);
    // A row without its "cost" reads -1: a negative price would pay the player for the level.
    if (it == d->magicalBoxSlotCost.end() || it->second < 0) {
        return false;
    }
    *price = it->second;
    // The price is written only on this path, so callers may use it only after a true result.
    return true;
}

// The same level serves as the key into magicalBoxSlotCost: a box at level 2 pays the price stored
// under 2 to reach level 3.
int magicalBoxLevel() {
    return MRK3Save::getStationUpgrade("magicalBox", "Slot");
}

// A null entity or one without a text component is ignored, so callers can pass the result of a
// lookup directly.
void setTextOf(KZEntity* entity, const std::string& text) {
    if (auto* label = entity ? entity->getComponent<CO2DPLText>() : nullptr) {
        label->setText(text);
    }
}

// Used by both the hover pad and the choice pad, so the two show the same figure, such as "3/5"
// for 3 hints with a limit of 5.
std::string hintCount() {
    return formatString("%d/%d", MRK3Save::getHint(), MRK3Save::getHintLimit(0));
}

} // namespace

// ---- hint count

void COMap::showHintCount(KZEntity* airship) {
    mapui::setVisible(mapui::firstOwnChild(airship), true);
    KZEntity* pad = d->have(d->bonusTaskPad, "bonusTaskPad");
    mapui::setVisible(pad, true);
    setTextOf(d->need(pad, "value"), hintCount());
}

// Undoes showHintCount and must hide the same two things, or one would stay on the map after the
// pointer leaves.
void COMap::hideHintCount(KZEntity* airship) {
    mapui::setVisible(mapui::firstOwnChild(airship), false);
    mapui::setVisible(d->bonusTaskPad, false);
}

// ---- the choice pad

void COMap::openMinigamePad(KZEntity*) {
    KZEntity* pad = owner()->appendNewChild("minigameChoose");
    d->minigamePad = pad;
    // The selection and the button list point into the pad opened before, so they are emptied
    // before this pad fills them again.
    d->selectedMinigameButton = nullptr;
    d->minigameButtons.clear();
    // A part that is absent or has no button leaves just that one control unconnected, and the
    // rest of the pad still works.
    auto wire = [&](const char* path, void (COMap::*handler)(KZEntity*)) {
        if (auto* button = requireComponent<CO2DButton>(d->need(pad, path), path, kWho)) {
            button->eventClick.connect(this, handler);
        }
    };
    // Play, back and the minigame buttons share one handler, which tells them apart by their key
    // under the holder. The path "pad.play" therefore arrives there as "play".
    wire("pad.play", &COMap::onMinigamePadButton);
    wire("pad.back", &COMap::onMinigamePadButton);
    wire("pad.upgrade", &COMap::openMagicalBoxUpgrade);
    COPadKeys::answer(pad, "pad.play", "pad.back");
    refreshMinigamePad();

    if (KZEntity* holder = d->need(pad, "pad")) {
        for (int i = 0; i < holder->getNumChildren(); ++i) {
            KZEntity* child = holder->getChildAt(i);
            const std::string key = holder->getChildKey(child);
            // Only children with "minigames" in their key are choices; play, back, the texts and
            // the airship sit under the same holder and are passed over.
            if (key.find("minigames") == std::string::npos) {
                continue;
            }
            auto* button = requireComponent<CO2DButton>(child, key, kWho);
            if (!button) {
                continue;
            }
            // Locked minigames join the list too, since the lock is applied afterwards and only
            // disables the button and changes its picture and text.
            d->minigameButtons.push_back(child);
            button->eventClick.connect(this, &COMap::onMinigamePadButton);
            if (!MRK3Save::isMinigameUnlocked(key)) {
                mapui::setEnabled(child, false);
                mapui::setPicture(child->getByKey("pic"), "iconMiniGameLocked");
                mapui::setTextST(child->getByKey("text"), "minigame.locked.header");
            }
        }
    }

    KZEntity* airship = d->need(pad, "pad.airShip");
    auto* node = airship ? airship->getComponent<CO2DNode>() : nullptr;
    auto* animate = airship ? requireComponent<COAnimate>(airship, "pad.airShip", kWho) : nullptr;
    if (node && animate) {
        // The keys are absolute positions, so the bob starts from where the layout put the
        // airship. From y = 300 it runs 300, 260, 300, and since the first and last keys are equal
        // the loop repeats without a jump.
        const float y = node->getPos().y;
        KZAnimationPtr bob(new KZAnimation());
        const int nodeClass = CO2DNode::classId();
        KZAnimation::addKey(nodeClass, "pos.y", bob.get(), 0.0f, y, 0);
        KZAnimation::addKey(nodeClass, "pos.y", bob.get(), 4.0f, y - 40.0f, 0);
        KZAnimation::addKey(nodeClass, "pos.y", bob.get(), 8.0f, y, 0);
        animate->play(bob);
        animate->setLoop(true);
    }
}

// Called when the pad opens and again after an upgrade, which can change the hint limit, the next
// price and the hearts. With no choice pad open it does nothing.
void COMap::refreshMinigamePad() {
    KZEntity* pad = d->minigamePad;
    if (!pad) {
        return;
    }
    setTextOf(d->need(pad, "pad.hint"), hintCount());
    KZEntity* upgrade = d->need(pad, "pad.upgrade");
    int price = 0;
    // No usable price for the current level is taken as the top level: the button gives way to the
    // "fully upgraded" sign.
    if (!magicalBoxPrice(d, magicalBoxLevel(), &price)) {
        mapui::setVisible(d->need(pad, "pad.fullyUpgraded"), true);
        mapui::setVisible(upgrade, false);
        mapui::setEnabled(upgrade, false);
        return;
    }
    mapui::setEnabled(upgrade, MRK3Save::getUpgradeHeart() >= price);
}

void COMap::onMinigamePadButton(KZEntity* button) {
    KZEntity* holder = button ? button->getParent() : nullptr;
    // A null button gives an empty key, which falls through to the last branch; there nothing
    // counts as held, so play is disabled and the selection cleared.
    const std::string key = holder ? holder->getChildKey(button) : std::string();
    if (key == "play") {
        playSelectedMinigame();
    } else if (key == "back") {
        // The pointers into the pad are dropped along with it, so a later refreshMinigamePad finds
        // no pad and returns.
        d->selectedMinigameButton = nullptr;
        d->minigameButtons.clear();
        closePadOfButton(button);
        d->minigamePad = nullptr;
    } else {
        auto* clicked = button ? button->getComponent<CO2DButton>() : nullptr;
        KZEntity* play = d->minigamePad ? d->minigamePad->getByKey("pad.play") : nullptr;
        // A toggle stays down after its click.
        const bool held = clicked && clicked->toggle && clicked->latched;
        // Play follows the toggle: pressing a minigame enables it, and releasing the same one
        // disables it and clears the selection.
        mapui::setEnabled(play, held);
        d->selectedMinigameButton = held ? button : nullptr;
        // "Play" opens the chosen minigame: its pictures decode while the player reaches it.
        if (held) {
            PLImage::decodeAhead(screenChanges().minigamePictures(key, false));
        }
        for (KZEntity* other : d->minigameButtons) {
            if (other == button) {
                continue;
            }
            if (auto* otherButton = other->getComponent<CO2DButton>()) {
                otherButton->updateState();
            }
        }
    }
}

// The checks that can refuse come before leaveScreen, so a refused start leaves the player on the
// map. The minigame's type is the key of the selected button in its holder.
void COMap::playSelectedMinigame() {
    KZEntity* selected = d->selectedMinigameButton;
    if (!selected || !selected->getParent()) {
        return;
    }
    const std::string type = selected->getParent()->getChildKey(selected);
    // The draw below repeats until it meets a bought department; without one it never ends.
    bool anyBought = false;
    for (const DepartmentEntry& entry : d->departments) {
        anyBought = anyBought || entry.state != DepartmentEntry::NOT_BOUGHT;
    }
    if (!anyBought) {
        KZLOG_ERROR("%s: no bought department to play \"%s\" on; the map stays", kWho,
                    type.c_str());
        return;
    }
    if (!gameTypeIsMade(type)) {
        return;
    }
    keepAnsweredTutorial();
    KZEntity* root = KZEntitySystem::instance()->getRoot();
    KZEntity* stage = root->appendNewChild(type);
    // Whether the entity is a minigame can be asked only once it exists, so it is created first
    // and taken out again if the answer is no.
    if (!screenChanges().isMinigame(stage)) {
        KZLOG_ERROR("%s: \"%s\" is no minigame; the map stays", kWho, type.c_str());
        stage->removeFromParent();
        return;
    }
    // At least one department is bought here, so n is above zero and the loop can end. Drawing
    // again on a miss gives the bought ones equal chances: with indexes 1 and 4 bought out of 5, a
    // draw of 0, 2 or 3 is thrown away. Stepping to the next bought one would favour those that
    // follow a gap.
    const int n = static_cast<int>(d->departments.size());
    int i = drawIndexBelow(n);
    while (d->departments[i].state == DepartmentEntry::NOT_BOUGHT) {
        i = drawIndexBelow(n);
    }
    screenChanges().startMinigame(stage, d->departments[i].name, false);
    d->minigameOpened = true;
    // Held until this handler returns: the click came from the map's own child.
    KZEntityPtr self = leaveScreen();
}

// ---- the magical box

void COMap::openMagicalBoxUpgrade(KZEntity*) {
    // Shows the offer without charging anything; buyMagicalBoxUpgrade does the payment.
    const int level = magicalBoxLevel();
    int price = 0;
    if (!magicalBoxPrice(d, level, &price)) {
        KZLOG_ERROR("%s: the magical box has no price for level %d", kWho, level);
        return;
    }
    KZEntity* pad = owner()->appendNewChild("minigamesUpgrade");
    const std::string format =
        PLStringTable::instance()->getString("map.bonusTaskPad.magicalBoxUpgrade");
    // The text sets two hint limits side by side, the second being that of the level on offer, so
    // the string's format must take two whole numbers.
    setTextOf(d->need(pad, "pad.text"), kzCheckedFormat(format, MRK3Save::getHintLimit(0),
                                                        MRK3Save::getHintLimit(level + 1)));
    setTextOf(d->need(pad, "pad.starRequired"),
              formatString("<font color=\"00ff00\">x%d</font>", price));
    // The confirm button is connected only when the hearts suffice. With a price of 30 and 29
    // hearts the pad keeps its "not enough" sign and a click on ok buys nothing.
    if (MRK3Save::getUpgradeHeart() >= price) {
        mapui::setVisible(d->need(pad, "pad.notEnoughStar"), false);
        if (auto* ok = requireComponent<CO2DButton>(d->need(pad, "pad.ok"), "pad.ok", kWho)) {
            ok->eventClick.connect(this, &COMap::buyMagicalBoxUpgrade);
        }
    }
    if (auto* cancel =
            requireComponent<CO2DButton>(d->need(pad, "pad.cancel"), "pad.cancel", kWho)) {
        cancel->eventClick.connect(this, &COMap::closePad);
    }
    COPadKeys::answer(pad, "pad.ok", "pad.cancel");
}

void COMap::buyMagicalBoxUpgrade(KZEntity* button) {
    const int level = magicalBoxLevel();
    int price = 0;
    // The hearts or the level may have changed since the pad opened.
    if (!magicalBoxPrice(d, level, &price) || MRK3Save::getUpgradeHeart() < price) {
        KZLOG_ERROR("%s: the magical box cannot be upgraded now", kWho);
        closePad(button);
        return;
    }
    // Payment and level change together before the save, so the stored profile has both. With 45
    // hearts, a price of 30 and level 1, it ends with 15 hearts and level 2.
    MRK3Save::setUpgradeHeart(MRK3Save::getUpgradeHeart() - price);
    MRK3Save::setStationUpgrade("magicalBox", "Slot", level + 1);
    KZSoundMgr::instance()->play("buyUpgrade", true);
    PLProfileSystem::instance()->save();
    // The choice pad is still open beneath this one and must show the new hint limit and the price
    // of the following level.
    refreshMinigamePad();
    closePad(button);
}
