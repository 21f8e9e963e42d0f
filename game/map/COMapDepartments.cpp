// The departments on the map: their buttons, the detail pad, playing a bought one and buying
// one with stars behind a cross-fade of the map's background.
#include "map/COMap.h"
#include "map/COMapPrivate.h"
#include "map/COUpgradeStage.h"
#include "map/MapUi.h"

#include "base/COPadKeys.h"
#include "base/FrontEnd.h"
#include "base/MRK3Save.h"
#include "base/ScreenChanges.h"
#include "core/KZCheckedFormat.h"
#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "entity/KZEntitySystem.h"
#include "files/KZFileSystem.h"
#include "files/PLProfileSystem.h"
#include "files/PLStringTable.h"
#include "platform/KZMusic.h"
#include "platform/KZSoundMgr.h"
#include "platform/PLImage.h"
#include "play/COPlayStage.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COAnimate.h"
#include "scene/COMouse.h"
#include "scene/KZAnimation.h"
#include "scene/KZParticleMgr.h"
#include "tutorial/TutorialScript.h"
#include "ui/CO2DButton.h"
#include "ui/CO2DPLText.h"

#include <algorithm>
#include <set>

namespace {

// Ranks outside 1 to 3 give an empty name, which buildDepartmentButtons tests to record that no
// medal is shown.
const char* medalPicture(int rank) {
    switch (rank) {
    case 3:
        return "pic_medal-reached-master";
    case 2:
        return "pic_medal-reached-expert";
    case 1:
        return "pic_medal-reached-goal";
    default:
        return "";
    }
}

// The upgrade screen under the root, handed the day it leads to; false when the screen cannot
// be made, and the map then opens the day itself.
bool openUpgradeStage(const std::string& department) {
    // A null stage makes playDepartment fall through to opening the day directly, so a failed
    // upgrade screen does not block play.
    KZEntity* stage = openScreen("upgradeStage", "COUpgradeStage");
    if (!stage) {
        return false;
    }
    stage->getComponent<COUpgradeStage>()->setNextStage(department);
    return true;
}

} // namespace

// Turns the entries of d->departments into live buttons. Each entry's name, state and starRequire
// must be filled in beforehand; its button, labels, marker, score and rank are written here. The
// listeners of an earlier run are cut first, since otherwise one click after a rebuild would be
// handled twice.
void COMap::buildDepartmentButtons() {
    for (const KZEventConnectionRef& connection : d->departmentConnections) {
        connection->disconnect();
    }
    d->departmentConnections.clear();
    // The price badges of the last run go too, so a department bought since then does not keep its
    // price.
    for (KZEntity* badge : d->starBadges) {
        badge->removeFromParent();
    }
    d->starBadges.clear();

    const std::string world = MRK3Save::getWorld();
    const int stars = MRK3Save::getUpgradeStar();
    const bool pastMall = MRK3Save::getReachedMall() > MRK3Save::getMall();
    for (size_t i = 0; i < d->departments.size(); ++i) {
        DepartmentEntry& entry = d->departments[i];
        KZEntity* button = d->need(owner(), entry.name);
        KZEntity* image = d->need(owner(), entry.name + "_img");
        entry.button = button;
        CO2DButton* buttonComponent = button ? button->getComponent<CO2DButton>() : nullptr;
        COMouse* mouse = button ? button->getComponent<COMouse>() : nullptr;
        if (!buttonComponent || !mouse) {
            if (button) {
                KZLOG_ERROR("%s: department \"%s\" is not a button", kWho, entry.name.c_str());
            }
            // One faulty department is skipped and the rest are still built. Its entry gets no
            // labels and no listeners.
            continue;
        }
        if (pastMall) {
            for (KZEntity* moved : {button, image}) {
                if (auto* node = moved ? moved->getComponent<CO2DNode>() : nullptr) {
                    node->setPosX(node->getPos().x + 120.0f);
                }
            }
        }
        const int index = static_cast<int>(i);
        // The picture is remembered on the first run only, before the NOT_BOUGHT case can replace
        // it with the question mark. A rebuild after the purchase takes the real picture from
        // here; reading it again then would return the question mark.
        if (!d->departmentPictures.count(index)) {
            d->departmentPictures[index] = mapui::picture(image);
        }
        KZEntity* nameLabel = button->appendNewChild("textUnderMapButton");
        entry.nameLabel = nameLabel;
        const std::string mapName = "map" + entry.name;
        // A text made for the map wins over the plain name: for "Rio_Sport" the key "mapRio_Sport"
        // is looked up first, and "Rio_Sport" is used when the table lacks it.
        mapui::setTextST(nameLabel, PLStringTable::instance()->hasf("%s", mapName.c_str())
                                        ? mapName
                                        : entry.name);
        entry.hoverLabel = button->appendNewChild("textOnMapButton");
        KZEntity* hoverText = mapui::firstChild(entry.hoverLabel);
        d->departmentConnections.push_back(
            mouse->eventMouseIn.connect(this, &COMap::showDepartmentDetail));
        d->departmentConnections.push_back(
            mouse->eventMouseOut.connect(this, &COMap::hideDepartmentDetail));
        entry.marker = nullptr;

        switch (entry.state) {
        // No click listener is connected in this case, and the hover label is left showing; the
        // two detail methods leave that label alone for this state.
        case DepartmentEntry::RESTOCKING:
            mapui::setEnabled(button, false);
            buttonComponent->hoverWhenDisabled = false;
            buttonComponent->disabledImage = "btnThumbFrameSmallDisable";
            buttonComponent->updateImage();
            mapui::setTextST(hoverText, "map.restocking");
            mapui::setFont(hoverText, "txtMapOnOverRestock");
            mapui::setPicture(entry.hoverLabel, "pic_pad-restocking");
            entry.marker = button->appendNewChild("mapPadMedal");
            mapui::setPicture(image, d->departmentPictures[index]);
            break;
        case DepartmentEntry::NOT_BOUGHT: {
            // Only an unbought department shows its price.
            KZEntity* badge = button->appendNewChild("starOnMapButton");
            if (auto* text = requireComponent<CO2DPLText>(badge->getByKey("text"), "text", kWho)) {
                // A requirement the table does not give whole shows as unknown.
                text->setText(entry.starRequire >= 0 ? formatString("%d", entry.starRequire)
                                                     : std::string("?"));
            }
            mapui::setPicture(badge->getByKey("star"), "pic_iconMiniStar_" + world);
            d->starBadges.push_back(badge);
            d->departmentConnections.push_back(
                buttonComponent->eventClick.connect(this, &COMap::openBuyDepartmentPad));
            // A price equal to the stars in hand is enough: 5 stars buy a department that costs 5.
            // An unknown price is negative and must be ruled out first, or any number of stars
            // would cover it.
            const bool affordable = entry.starRequire >= 0 && stars >= entry.starRequire;
            if (!affordable) {
                mapui::setEnabled(button, false);
                buttonComponent->hoverWhenDisabled = true;
                buttonComponent->disabledImage = "btnThumbFrameSmall";
                buttonComponent->updateImage();
            } else {
                // Runs once for each affordable department, but starts at most one tutorial:
                // checkMapTutorial leaves a running one alone. An earlier rule in its table can
                // also win over this trigger.
                checkMapTutorial("mapTutorial3");
                entry.marker = button->appendNewChild("mapPadNew");
            }
            mapui::setFont(hoverText, "txtMapOnOver");
            mapui::setVisible(entry.hoverLabel, false);
            mapui::setPicture(image, "pic_thumb-questionMark-small");
            mapui::setPicture(entry.hoverLabel,
                              affordable ? "pic_pad-build02" : "pic_pad-notEnoughStarSmall");
            mapui::setTextST(hoverText, affordable ? "map.buyDept" : "map.notEnoughStar");
            break;
        }
        // A bought department: the click plays it, and its label stays hidden until the pointer
        // comes in.
        default:
            d->departmentConnections.push_back(
                buttonComponent->eventClick.connect(this, &COMap::playDepartment));
            mapui::setPicture(entry.hoverLabel, "pic_pad-build02");
            mapui::setTextST(hoverText, "map.play");
            mapui::setFont(hoverText, "txtMapOnOver");
            mapui::setVisible(entry.hoverLabel, false);
            entry.marker = button->appendNewChild("mapPadMedal");
            mapui::setPicture(image, d->departmentPictures[index]);
            break;
        }
        // Taken after the switch, because the cases above may have disabled the button.
        // restoreMapButtons gives back this flag, so a value read earlier could wake a restocking
        // or unaffordable department.
        d->buttonStates[button] = buttonComponent->enabled;
        entry.bestScore = MRK3Save::getScore(entry.name);
        entry.rank = MRK3Save::getRank(entry.name);
        // An unbought department has either no marker or the "new" one, which a medal picture must
        // not replace.
        if (entry.state != DepartmentEntry::NOT_BOUGHT) {
            const char* medal = medalPicture(entry.rank);
            // Only ranks with a picture are kept: rank 2 is stored as 2, while a rank such as 0 or
            // 4 is stored as 0.
            entry.medalShown = *medal ? entry.rank : 0;
            mapui::setPicture(entry.marker, medal);
        }
    }
}

// Finds the entry by comparing button pointers, so it works only after buildDepartmentButtons has
// stored them. The result points into d->departments and must not be kept across a refill of that
// list.
DepartmentEntry* COMap::findDepartment(KZEntity* button) {
    for (DepartmentEntry& entry : d->departments) {
        if (entry.button == button) {
            return &entry;
        }
    }
    return nullptr;
}

// Fills the one detail pad that all departments share. Whatever a state does not use has to be
// blanked or hidden, or the pad would still show the values of the department hovered before.
void COMap::showDepartmentDetail(KZEntity* button) {
    DepartmentEntry* entry = findDepartment(button);
    if (!entry) {
        return;
    }
    if (entry->state != DepartmentEntry::RESTOCKING) {
        mapui::setVisible(entry->hoverLabel, true);
    }
    KZEntity* pad = d->have(d->detailPad, "detailPad");
    if (!pad) {
        return;
    }
    mapui::setVisible(pad, true);
    mapui::setPicture(d->need(pad, "image"), "ProductsBouguet_" + entry->name);
    mapui::setTextST(d->need(pad, "departmentName"), entry->name);
    {
        // The table is loaded on each hover and lives only in this block, and the row pointers are
        // not used beyond it.
        PLDBTable rewards;
        loadGameTable(rewards, "/assets/floor/reward.xml");
        const char* rows[] = {"master", "expert", "goal"};
        const char* keys[] = {"masterStar", "expertStar", "goalStar"};
        // The two arrays are paired by index, so "master" fills "masterStar" and so on; their
        // orders must match. A row the table lacks shows as -1.
        for (int i = 0; i < 3; ++i) {
            KZPropertySet* row = rewards.getRecord(rows[i]);
            mapui::setText(d->need(pad, keys[i]),
                           formatString("%d", row ? row->getInt("upgradeStar") : -1));
        }
    }
    KZEntity* title = d->need(pad, "title");
    KZEntity* starRequire = d->need(pad, "starRequire");
    // There is no score or medal to tell yet, so those fields are emptied, the price is shown
    // instead, and the method ends here.
    if (entry->state == DepartmentEntry::NOT_BOUGHT) {
        mapui::setTextST(title, "map.needUpgrade");
        mapui::setFont(title, "txtMapInPadTopicWait");
        mapui::setText(d->need(pad, "reached"), "");
        mapui::setText(d->need(pad, "bestScore"), "");
        mapui::setPicture(d->need(pad, "medal"), "");
        mapui::setPicture(starRequire, "pic_toUnlockFloatPad_" + MRK3Save::getWorld());
        mapui::setVisible(starRequire, true);
        mapui::setText(d->need(pad, "starRequire.num"), entry->starRequire >= 0
                                                            ? formatString("%d", entry->starRequire)
                                                            : std::string("?"));
        return;
    }
    static const char* const reachedTexts[] = {"", "map.goalReached", "map.expertReached",
                                               "map.masterReached"};
    static const char* const bigMedals[] = {"", "pic_medal-reached-goal-big",
                                            "pic_medal-reached-expert-big",
                                            "pic_medal-reached-master-big"};
    // Keeps the index inside the two four-entry arrays above. A medalShown of 2 picks
    // "map.expertReached" and the big expert medal; anything outside 1 to 3 becomes 0, the empty
    // entry.
    const int medal = entry->medalShown >= 1 && entry->medalShown <= 3 ? entry->medalShown : 0;
    const std::string reached =
        medal ? PLStringTable::instance()->getString(reachedTexts[medal]) : std::string();
    mapui::setTextST(title, "map.bestScore");
    mapui::setFont(title, "txtMapInPadTopic");
    mapui::setText(d->need(pad, "reached"), reached);
    // A score of zero or less shows as "-"; 250 shows as the currency unit followed by 250.
    mapui::setText(d->need(pad, "bestScore"),
                   entry->bestScore > 0 ? PLStringTable::instance()->getString("currency.unit") +
                                              formatString("%d", entry->bestScore)
                                        : std::string("-"));
    mapui::setPicture(d->need(pad, "medal"), bigMedals[medal]);
    mapui::setVisible(starRequire, false);
}

void COMap::hideDepartmentDetail(KZEntity* button) {
    DepartmentEntry* entry = findDepartment(button);
    if (entry && entry->state != DepartmentEntry::RESTOCKING) {
        mapui::setVisible(entry->hoverLabel, false);
    }
    // The pad is hidden even when the button matches no department, so it cannot stay open by
    // mistake.
    mapui::setVisible(d->detailPad, false);
}

void COMap::decodeFloorsAhead() {
    // Set first, since onUpdate calls this method for as long as the flag is false. The destructor
    // also reads it to know that a prepared track and held fonts may need releasing.
    d->floorsAhead = true;
    // What earlier screens left is no longer wanted.
    PLImage::forgetDecodedAhead();
    std::vector<std::string> pictures;
    std::set<std::string> listed; // every day has the same furniture
    for (const DepartmentEntry& entry : d->departments) {
        // Only bought departments open a day on a click; restocking ones are disabled and unbought
        // ones lead to the purchase pad.
        if (entry.state == DepartmentEntry::BOUGHT) {
            for (std::string& path : COPlayStage::picturesOf(entry.name)) {
                // insert reports true only for a path not seen before. The set keeps its own copy,
                // so the path can be moved into the list afterwards.
                if (listed.insert(path).second) {
                    pictures.push_back(std::move(path));
                }
            }
        }
    }
    PLImage::decodeAhead(pictures);
    KZMusic::instance()->prepareTrack(COPlayStage::musicOfDay());
    // Paired with releaseFurnitureFonts in the destructor, which runs when the map goes without
    // having opened a day.
    COPlayStage::holdFurnitureFonts();
    // Its scan of the asset tree would otherwise fall on the first day's first frame.
    KZParticleMgr::instance();
}

void COMap::playDepartment(KZEntity* button) {
    // Raised before any check, so a tutorial step waiting for this click can finish now and
    // keepAnsweredTutorial below can still save it. Listeners hear of the click even if no day
    // opens.
    eventPlayDepartment.raise();
    // Saves each button's enabled flag and then clears it. Each path on which the map stays must
    // call restoreMapButtons; disabling twice without it would save the cleared flags as the real
    // ones.
    disableMapButtons();
    DepartmentEntry* entry = findDepartment(button);
    if (!entry) {
        KZLOG_ERROR("%s: a click on a button that is no department", kWho);
        restoreMapButtons();
        return;
    }
    // Before the day holds the player's file.
    keepAnsweredTutorial();
    // Copied, so the name does not depend on the entry while screens are being opened.
    const std::string name = entry->name;
    const int mall = MRK3Save::getMall();
    const int numPlay = MRK3Save::getNumPlay(0);
    // The early days skip the upgrade screen. In mall 1 a count of 4 goes straight to the day and
    // 5 goes through the upgrade screen; in malls 2 to 5 only a count of exactly 1 goes straight.
    const bool direct = (mall == 1 && numPlay <= 4) || (mall >= 2 && mall <= 5 && numPlay == 1);
    // When direct is true the upgrade screen is not even tried. Otherwise the day is opened here
    // only if that screen could not be made.
    if (direct || !openUpgradeStage(name)) {
        // The floor's pictures decode on several cores, those not already decoded while the
        // map was shown; the stage takes them as it loads and builds its day, then drops the
        // rest.
        std::vector<std::string> pictures = COPlayStage::picturesOf(name);
        // Level 0 stands for no level tutorial; otherwise the play count doubles as the tutorial's
        // number, as in setTutorial below.
        const int level = direct && MRK3Save::isLevelTutorialDue() ? numPlay : 0;
        for (std::string& path : pictureFilesOf(tutorial::dayTutorialPictures(name, level))) {
            // Pictures the floor has already listed are not added a second time.
            if (std::find(pictures.begin(), pictures.end(), path) == pictures.end()) {
                pictures.push_back(std::move(path));
            }
        }
        PLImage::decodeAhead(pictures);
        // Set before the map can be destroyed, because the destructor reads it: while it is set,
        // the decoded pictures, the prepared track and the furniture fonts are left for the day. A
        // failed opening clears it again, so they are released with the map.
        d->dayOpened = true;
        KZEntity* stage = openScreen(name, "COPlayStage");
        if (!stage) {
            PLImage::forgetDecodedAhead();
            d->dayOpened = false;
            KZLOG_ERROR("%s: department \"%s\" did not open; the map stays", kWho, name.c_str());
            restoreMapButtons();
            return;
        }
        // A day reached only because the upgrade screen failed gets no level tutorial, since
        // direct is false then.
        if (direct && MRK3Save::isLevelTutorialDue()) {
            stage->getComponent<COPlayStage>()->setTutorial(numPlay);
        }
    }
    // Held until this handler returns: the click came from the map's own child.
    KZEntityPtr self = leaveScreen();
}

void COMap::openBuyDepartmentPad(KZEntity* button) {
    // No second pad may open during the cross-fade: it would change buyingButton, which
    // finishBuyDepartment still needs to know what was bought.
    if (d->purchaseRunning) {
        return;
    }
    // The confirm click brings the pad's own OK button, so the department's button has to be
    // remembered here.
    d->buyingButton = button;
    KZEntity* pad = owner()->appendNewChild("mapConfirmPad");
    if (auto* ok = requireComponent<CO2DButton>(d->need(pad, "pad.ok"), "pad.ok", kWho)) {
        ok->eventClick.connect(this, &COMap::confirmBuyDepartment);
    }
    if (auto* cancel =
            requireComponent<CO2DButton>(d->need(pad, "pad.cancel"), "pad.cancel", kWho)) {
        cancel->eventClick.connect(this, &COMap::closePad);
    }
    COPadKeys::answer(pad, "pad.ok", "pad.cancel");
    DepartmentEntry* entry = findDepartment(button);
    if (auto* name = requireComponent<CO2DPLText>(d->need(pad, "pad.name"), "pad.name", kWho)) {
        // What is built and its price, under the question.
        name->setText(entry ? kzCheckedFormat(
                                  PLStringTable::instance()->getString("map.confirm.buyDept.text"),
                                  PLStringTable::instance()->getString(entry->name),
                                  entry->starRequire)
                            : std::string());
    }
    // confirmBuyDepartment and finishBuyDepartment find the pad again through this key.
    owner()->setKeyToChild("buyDeptPad", pad);
}

// Starts the purchase but writes nothing to the save. The stars are taken and the department
// opened in finishBuyDepartment, once the fade has ended.
void COMap::confirmBuyDepartment(KZEntity* button) {
    if (d->purchaseRunning) {
        return;
    }
    DepartmentEntry* entry = findDepartment(d->buyingButton);
    // The stars may have changed since the pad opened.
    if (!entry || entry->state != DepartmentEntry::NOT_BOUGHT || entry->starRequire < 0 ||
        MRK3Save::getUpgradeStar() < entry->starRequire) {
        KZLOG_ERROR("%s: the department cannot be bought now", kWho);
        closePad(button);
        return;
    }
    // From here until the fade ends, further clicks on OK or on a department for sale are ignored.
    d->purchaseRunning = true;
    if (KZEntity* pad = owner()->getByKey("buyDeptPad")) {
        if (auto* renderable = pad->getComponent<CO2DRenderable>()) {
            // The pad stays attached, all but invisible and with its buttons disabled, until
            // finishBuyDepartment removes it.
            renderable->setOpacity(0.001f);
        }
        mapui::setEnabled(pad->getByKey("pad.ok"), false);
        mapui::setEnabled(pad->getByKey("pad.cancel"), false);
    }
    const std::string world = MRK3Save::getWorld();
    const int bought = MRK3Save::getDepartmentUpgradePictured(world);
    // The old picture goes on the fade layer and the next one on the stage beneath it. With a
    // count of 2, picture 2 fades out over picture 3. The saved count itself still has its old
    // value here.
    mapui::setPicture(d->fadeLayer, mapZoomPictureName(world, bought));
    mapui::setPicture(owner(), mapZoomPictureName(world, bought + 1));
    if (auto* fade = d->fadeLayer ? d->fadeLayer->getComponent<COAnimate>() : nullptr) {
        KZAnimationPtr animation(new KZAnimation());
        const int renderable = CO2DRenderable::classId();
        KZAnimation::addKey(renderable, "opacity", animation.get(), 0.0f, 1.0f, 0);
        // The end of this fade completes the purchase: onAttached connected the layer's
        // eventFinished to finishBuyDepartment.
        KZAnimation::addKey(renderable, "opacity", animation.get(), 1.75f, 0.0f, 1);
        fade->play(animation);
    }
    playBuyDepartmentParticles();
    KZSoundMgr::instance()->play("environment_upgrade", true);
    eventBuyDepartment.raise();
}

// Listener for the end of the fade layer's animation; an end that belongs to no purchase is
// ignored.
void COMap::finishBuyDepartment(KZEntity*) {
    if (!d->purchaseRunning) {
        return;
    }
    d->purchaseRunning = false;
    if (KZEntity* pad = owner()->getByKey("buyDeptPad")) {
        pad->removeFromParent();
    }
    DepartmentEntry* entry = findDepartment(d->buyingButton);
    if (!entry) {
        KZLOG_ERROR("%s: the purchase ended without its department; nothing is bought", kWho);
        return;
    }
    MRK3Save::setDepartmentOpen(entry->name, true);
    // confirmBuyDepartment has checked the price against the stars: 7 stars less a price of 5
    // leave 2.
    MRK3Save::setUpgradeStar(MRK3Save::getUpgradeStar() - entry->starRequire);
    MRK3Save::setDepartmentUpgrade(MRK3Save::getDepartmentUpgrade() + 1);
    // A player who has bought a department needs no purchase guide: run later, the guide's
    // window over the sports department would be the map's only way through.
    MRK3Save::setMapTutorialDone(3);
    // Comes after all four changes, so that the open department, the stars, the count and the
    // tutorial flag are saved together.
    PLProfileSystem::instance()->save();
    // Listeners run with the new save values in place but before the buttons are rebuilt.
    eventBuyDepartmentDone.raise();
    // Reads the departments afresh, so entry must be treated as stale after this call. The bought
    // department now gets its play listener and its real picture.
    refreshMap();
}
