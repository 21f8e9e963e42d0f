/*
 * Builds and runs the screen where hearts buy station upgrades and a floor tile. Once the stage
 * has a parent, construct and setUp turn the view's child keys into items and hover zones, take
 * prices and positions from two tables, and let refresh match the pictures to the save. Pointing
 * at a zone opens a balloon, a buy button and a preview. A confirmed purchase rechecks the price,
 * writes the save and refreshes again. The hover flags live in the private struct and are settled
 * at each update, so a leave and an enter in one frame can cancel out. The exit opens the next
 * day, else the map, else the main menu.
 */
#include "map/COUpgradeStage.h"

#include "base/COPadKeys.h"
#include "base/EntityHelpers.h"
#include "base/MRK3Save.h"
#include "base/ScreenChanges.h"
#include "core/KZCheckedFormat.h"
#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "entity/KZEntitySystem.h"
#include "files/PLProfileSystem.h"
#include "files/PLStringTable.h"
#include "items/COItem.h"
#include "map/COUpgradeStagePrivate.h"
#include "map/MapUi.h"
#include "map/WorldMap.h"
#include "platform/KZSoundMgr.h"
#include "platform/PLImage.h"
#include "play/COPlayStage.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COAnimate.h"
#include "scene/COMouse.h"
#include "scene/KZAnimation.h"
#include "tutorial/COTutorial.h"
#include "tutorial/TutorialScript.h"
#include "ui/CO2DButton.h"
#include "ui/CO2DPLText.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace {

using mapui::firstChild;
using mapui::setEnabled;
using mapui::setVisible;

using entityhelp::setOpacity;

void moveTo(KZEntity* entity, float x, float y) {
    if (CO2DNode* node = entity ? entity->getComponent<CO2DNode>() : nullptr) {
        node->setPos(x, y);
    }
}

// The error is logged here, so callers just skip their text when the result is null.
CO2DPLText* textOf(KZEntity* entity, const char* what) {
    CO2DPLText* text = entity ? entity->getComponent<CO2DPLText>() : nullptr;
    if (!text) {
        KZLOG_ERROR("%s: no text for %s", COUpgradeStage::kWho, what);
    }
    return text;
}

std::string stringOf(const std::string& key) {
    return PLStringTable::instance()->getString(key);
}

// A click listener on the entity's button; an error line when it has none.
template <class Listener>
void connectClick(KZEntity* entity, const char* what, COUpgradeStage* stage, Listener listener) {
    CO2DButton* button = entity ? entity->getComponent<CO2DButton>() : nullptr;
    if (!button) {
        KZLOG_ERROR("%s: %s has no button", COUpgradeStage::kWho, what);
        return;
    }
    button->eventClick.connect(stage, listener);
}

// What readStation takes from a view key. In this file only class code 32 changes the behaviour:
// it brings the hint limits. A rule with alwaysAvailable skips the mall flag that the other
// stations need before they can be sold.
struct StationRule {
    std::string name;
    std::string level;
    int classCode;
    bool alwaysAvailable;
};

// Name, level token and class of a station key; false when the key is shorter than its rule.
bool readStation(const std::vector<std::string>& t, bool zone, StationRule& rule) {
    // Token 2 decides the layout. A plain station needs six tokens with its level in the last of
    // them, t[5]. An assembly station carries its own name in t[3], so it needs seven and the
    // level moves to t[6]. The magical box has no fixed place for its level: it is looked up by
    // the word "upgrade".
    if (t.size() < 3) {
        return false;
    }
    const std::string& kind = t[2];
    std::size_t needed = 6;
    if (kind == "restock") {
        rule = {"restock", "", 12, true};
    } else if (kind == "assembly") {
        if (t.size() < 4) {
            return false;
        }
        rule = {t[3], "", 17, false};
        needed = 7;
    } else if (kind == "treat") {
        rule = {"treat", "", 23, false};
    } else if (kind == "magicalBox") {
        rule = {"magicalBox", "", 32, false};
        if (!zone) {
            rule.level = stringAfter(t, "upgrade");
            return !rule.level.empty();
        }
        return true;
    } else {
        rule = {kind, "", 14, false};
    }
    // This must come before the length test below, because a zone's key may be shorter than six or
    // seven tokens and still be valid.
    if (zone) {
        return true; // a zone names its station; its level is never read
    }
    if (t.size() < needed) {
        return false;
    }
    rule.level = t[needed - 1];
    return true;
}

} // namespace

void COUpgradeStage::registerClass() {
    declareComponentClass<COUpgradeStage, KZComponent>("COUpgradeStage");
}

COUpgradeStage::COUpgradeStage(KZEntity* owner)
    : KZComponent(owner), d(new COUpgradeStagePrivate()) {
    // The screen is built once the stage is placed: a stage made only to read its type's
    // defaults must not read saves or append anything.
    owner->parentNotifier.connect(this, &COUpgradeStage::onAttached);
}

COUpgradeStage::~COUpgradeStage() = default;

// The returned name is compared with the items' upgrade keys in refresh, which shows the marker
// while that station is still at level 1. It has to be spelled as a station name followed by
// "Slot".
std::string COUpgradeStage::recommendedKey(int mall) {
    // The first mall's gift station is an add-on station with one level: it has nothing to sell,
    // so the mall recommends more restock slots, which every floor uses.
    switch (mall) {
    case 1:
        return "restockSlot";
    case 2:
        return "assemblyStationSlot";
    case 3:
        return "magicalBoxSlot";
    case 4:
    case 5:
        return "restockSlot";
    default:
        return "";
    }
}

// An empty name sends the exit to the map. onUpdate looks at the name until it is filled and then
// decodes that day's pictures once, so changing it later does not decode the new day's.
void COUpgradeStage::setNextStage(const std::string& name) {
    d->nextStage = name;
}

void COUpgradeStage::showTitle() {
    KZEntity* title = d->view ? d->view->getByKey("upgradeTxt_title") : nullptr;
    CO2DPLText* text = title ? title->getComponent<CO2DPLText>() : nullptr;
    if (!text) {
        return;
    }
    // The screen is the whole mall's, whichever floor's day follows it: its title names the
    // mall, and each station's caption the floors it serves.
    PLStringTable* strings = PLStringTable::instance();
    // Mall 2 looks up "mall.2". Without such a string the title falls back to the general
    // "upgrade.title".
    const std::string mall = formatString("mall.%d", MRK3Save::getMall());
    if (!strings->hasf("%s", mall.c_str())) {
        text->setTextST("upgrade.title");
        return;
    }
    text->setText(kzCheckedFormat(stringOf("upgrade.titleFor"), strings->getString(mall)));
}

void COUpgradeStage::onAttached(KZEntity*, KZEntity* parent) {
    // Without a parent there is nothing to build, and the attached flag keeps a second placement
    // from appending the whole screen again.
    if (!parent || d->attached) {
        return;
    }
    d->attached = true;
    construct();
}

// The order matters. The world name is part of almost every name used below. The cost table, the
// badges and the stars text must be in place before setUp, because setUp reads prices and ends in
// refresh, which writes the star count and switches the badges.
void COUpgradeStage::construct() {
    d->world = MRK3Save::getWorld();
    showBackground(MRK3Save::getCurrentBgPictured("BG_" + d->world));
    d->view = owner()->appendNewChild(d->world + "_Upgrade");
    d->exitButton = owner()->appendNewChild("upgradeExitButton");
    connectClick(d->exitButton, "the exit", this, &COUpgradeStage::onExit);
    d->maxIcons = owner()->appendNewChild(d->world + "_iconMaxUpgrade");
    loadGameTable(d->costTable, "/assets/Upgrade/" + d->world + "_upgradeCost.xml");
    d->starsText = viewChild("upgradeTxt_YourStarsDigit");
    setUp(d->view);
    showTitle();
    d->pad = owner()->appendNewChild("upgradePad");
    d->upgradeButton = owner()->appendNewChild("upgradeButton");
    connectClick(d->upgradeButton, "the buy button", this, &COUpgradeStage::openConfirmPad);
    // setUp may already have added the tutorial, and the pad and buy button were appended after
    // it, so it has to be raised above them.
    keepTutorialOnTop();
    if (COMouse* mouse = d->upgradeButton->getComponent<COMouse>()) {
        mouse->eventMouseIn.connect(this, &COUpgradeStage::onButtonMouseIn);
        mouse->eventMouseOut.connect(this, &COUpgradeStage::onButtonMouseOut);
    }
    owner()->eventUpdate.connect(this, &COUpgradeStage::onUpdate);
}

KZEntity* COUpgradeStage::viewChild(const std::string& key) const {
    KZEntity* child = d->view ? d->view->getByKey(key) : nullptr;
    if (!child) {
        KZLOG_ERROR("%s: the view has no \"%s\"", kWho, key.c_str());
    }
    return child;
}

// This changes the picture and not the save. Hovering a tile can therefore preview its floor, and
// onTileMouseOut puts the saved one back.
void COUpgradeStage::showBackground(int level) {
    CO2DAnim* background = owner()->getComponent<CO2DAnim>();
    if (!background) {
        KZLOG_ERROR("%s: the stage has no CO2DAnim for its floor", kWho);
        return;
    }
    background->setResourceName(MRK3Save::floorPictureName("BG_" + d->world, level));
}

// Goes through the view's children once and sorts them by key: stations by token 1 "station",
// floor tiles by "upgradeFloorThumb", and either of them a hover zone when the key also has the
// token "area". The order of the children matters: addItem links an item to zones already met, so
// a zone must stand before its items, and a station's levels must follow each other upwards for
// the preview.
void COUpgradeStage::setUp(KZEntity* view) {
    if (!view) {
        return;
    }
    PLDBTable positions;
    const bool positionsRead = loadGameTable(positions, "/assets/Upgrade/" + d->world + "_Pos.xml");
    const int mall = MRK3Save::getMall();
    // A table that could not be read was told as a whole; a missing row is told once, however
    // many levels of its station the view shows.
    std::set<std::string> rowsTold;
    auto place = [&positions, positionsRead, &rowsTold](UpgradeItem& item, const std::string& row) {
        KZPropertySet* record = positions.getRecord(row);
        if (!record) {
            if (positionsRead && rowsTold.insert(row).second) {
                KZLOG_ERROR("%s: no position row \"%s\"", kWho, row.c_str());
            }
            item.balloon = "N/A";
            return;
        }
        item.balloonX = record->getFloat("balloon.x", -1.0f);
        item.balloonY = record->getFloat("balloon.y", -1.0f);
        item.buttonX = record->getFloat("button.x", -1.0f);
        item.buttonY = record->getFloat("button.y", -1.0f);
        item.balloon = record->getString("balloon", "N/A");
    };
    // A missing row is the last level; a row's price counts only when it is one whole number
    // of hearts (-5 or 0 would give the step away, "1e30" would read as 1).
    const std::string costFile = "/assets/Upgrade/" + d->world + "_upgradeCost.xml";
    std::set<std::string> told;
    // The -1 for a missing row is used further on: isMaxed reads it as the top level of a Slot,
    // and the hover and buying steps refuse a negative cost.
    auto costOf = [this, &costFile, &told](const std::string& row) {
        KZPropertySet* record = d->costTable.getRecord(row);
        return record ? mapui::tableNumber(record, "cost", costFile, row, 1, 99999, told) : -1;
    };

    for (int i = 0; i < view->getNumChildren(); ++i) {
        KZEntity* child = view->getChildAt(i);
        const std::string key = view->getChildKey(child);
        std::vector<std::string> t;
        splitString(key, "_", t);
        const bool zone = containsString(t, "area");
        if (t.size() >= 2 && t[1] == "station") {
            StationRule rule;
            if (!readStation(t, zone, rule)) {
                KZLOG_ERROR("%s: \"%s\" is too short for its station; skipped", kWho, key.c_str());
                continue;
            }
            const bool available = rule.alwaysAvailable || MRK3Save::getMallFlag(rule.name, mall);
            // One station can be sold in two ways: a key with the token "NPC" is its staff,
            // "Speed", and one without it is the station itself, "Slot". The kind is part of the
            // table rows, the text keys and the saved level.
            const std::string kind = containsString(t, "NPC") ? "Speed" : "Slot";
            if (zone) {
                if (available) {
                    COMouse* mouse = child->getComponent<COMouse>();
                    if (!mouse) {
                        mouse = child->addComponent<COMouse>();
                    }
                    mouse->eventMouseIn.connect(this, &COUpgradeStage::onAreaMouseIn);
                    mouse->eventMouseOut.connect(this, &COUpgradeStage::onAreaMouseOut);
                }
                // The zone of a station that is not available is recorded too, but without the
                // mouse listeners. Its level list starts empty, and addItem fills it as the item
                // pictures come by.
                d->areas[child] = UpgradeArea{{}, rule.name, kind};
                continue;
            }
            UpgradeItem item;
            item.classCode = rule.classCode;
            item.name = rule.name;
            item.kind = kind;
            item.level = std::atoi(rule.level.c_str());
            // The price is that of the step up from this picture's level. For "restock", "Slot"
            // and level 2 the row is "restockSlot.2", which is what going from 2 to 3 costs. The
            // position row below has no level, "restock.Slot", so all levels of a station share
            // one balloon place.
            item.cost =
                costOf(formatString("%s%s.%d", item.name.c_str(), kind.c_str(), item.level));
            place(item, item.name + "." + kind);
            item.available = available;
            // The key is added once per picture, so a station with three levels is in the list
            // three times and refresh handles it three times. Whatever refresh does to a station
            // must therefore give the same result when repeated.
            d->upgradeKeys.push_back(item.upgradeKey());
            d->entitiesByKey[item.upgradeKey()].push_back(child);
            if (item.classCode == 32) {
                item.hintText =
                    child->appendNewChild(formatString("upgradeHintStationText_%d", mall));
                item.hintLimit = MRK3Save::getHintLimit(item.level);
                // A limit of 0 for the level above means there is none. The item then repeats its
                // own limit, so the balloon text still has two numbers to show.
                const int next = MRK3Save::getHintLimit(item.level + 1);
                item.nextHintLimit = next != 0 ? next : item.hintLimit;
                if (CO2DPLText* text = textOf(firstChild(item.hintText), "the hint limit")) {
                    text->setText(
                        kzCheckedFormat(stringOf("upgradePad.coloredDigit"), item.hintLimit));
                }
            }
            addItem(child, item);
        } else if (t.size() >= 4 && t[1] == "upgradeFloorThumb") {
            if (zone) {
                d->floorArea = child;
                COMouse* mouse = child->getComponent<COMouse>();
                if (!mouse) {
                    mouse = child->addComponent<COMouse>();
                }
                mouse->eventMouseIn.connect(this, &COUpgradeStage::onFloorAreaMouseIn);
                mouse->eventMouseOut.connect(this, &COUpgradeStage::onAreaMouseOut);
                d->areas[child] = UpgradeArea{{}, "floorTile", ""};
                continue;
            }
            UpgradeItem item;
            item.name = "floorTile";
            // The floor as built counts as level 0, and the others carry their number in token 3.
            // These levels are what setCurrentBg saves and what the check marks are filed under.
            item.level = t[3] == "Original" ? 0 : std::atoi(t[3].c_str());
            if (COMouse* mouse = child->getComponent<COMouse>()) {
                mouse->eventLeftMouseClick.connect(this, &COUpgradeStage::onTileClick);
                mouse->eventMouseIn.connect(this, &COUpgradeStage::onTileMouseIn);
                mouse->eventMouseOut.connect(this, &COUpgradeStage::onTileMouseOut);
            } else {
                KZLOG_ERROR("%s: the tile \"%s\" has no COMouse", kWho, key.c_str());
            }
            // All tiles share one price row and one position row, because the purchase is made
            // once and afterwards any tile can be laid.
            item.cost = costOf("floorTile");
            place(item, "floorTile");
            KZEntity* check = child->appendNewChild("overFloorTileCheck");
            d->tileChecks[item.level] = check;
            child->setKeyToChild("check", check);
            // The caption reads as the tile's button: a click on it is a click on the tile,
            // and pointing at it keeps the tile pointed at.
            KZEntity* caption = child->appendNewChild("overFloorTileButton");
            child->setKeyToChild("over", caption);
            COMouse* captionMouse = caption->getComponent<COMouse>();
            if (!captionMouse) {
                captionMouse = caption->addComponent<COMouse>();
            }
            captionMouse->eventLeftMouseClick.connect(this, &COUpgradeStage::onTileCaptionClick);
            addItem(child, item);
        }
    }

    d->recommendMarker = owner()->appendNewChild(formatString("upgradeRecommend_%d", mall));
    if (CO2DNode* node = d->recommendMarker->getComponent<CO2DNode>()) {
        COAnimate* animate = d->recommendMarker->getComponent<COAnimate>();
        if (!animate) {
            animate = d->recommendMarker->addComponent<COAnimate>();
        }
        // The keys hold absolute positions, so the resting height is read first. With y at 300 the
        // marker goes 300, 280, 300 at times 0, 1 and 2. The first and last keys are equal, so the
        // loop restarts without a jump.
        const float y = node->getPos().y;
        KZAnimationPtr bob(new KZAnimation());
        KZAnimation::addKey(CO2DNode::classId(), "pos.y", bob.get(), 0.0f, y, 0);
        KZAnimation::addKey(CO2DNode::classId(), "pos.y", bob.get(), 1.0f, y - 20, 0);
        KZAnimation::addKey(CO2DNode::classId(), "pos.y", bob.get(), 2.0f, y, 0);
        animate->setLoop(true);
        animate->play(bob);
    }
    // All items must be in before this call, since it picks the visible level of each station and
    // links it to the picture of the next one.
    refresh();

    // The tutorial counts as done only when onTutorialFinished saves it, so a player who quits in
    // the middle gets it again on the next visit.
    if (!MRK3Save::isMapTutorialDone(5)) {
        d->tutorial = owner()->appendNewChild("tutorial");
        COTutorial* runner = d->tutorial->getComponent<COTutorial>();
        if (!runner) {
            KZLOG_ERROR("%s: \"tutorial\" has no COTutorial; the exit shows", kWho);
            d->tutorial->removeFromParent();
            d->tutorial = nullptr;
        } else {
            // Hidden and listening before the start: a script that ends at once shows it again.
            setVisible(d->exitButton, false);
            runner->eventFinished.connect(this, &COUpgradeStage::onTutorialFinished);
            COTutorial::start("mapTutorial5", runner, owner());
        }
    }
}

void COUpgradeStage::addItem(KZEntity* entity, const UpgradeItem& item) {
    // A zone and an item belong together when both name and kind match. The zone's map then
    // answers "which picture stands for level n"; a second picture of the same level would replace
    // the first.
    for (auto& [zone, area] : d->areas) {
        if (area.name == item.name && area.kind == item.kind) {
            area.levels[item.level] = entity;
        }
    }
    d->items[entity] = item;
}

// Does nothing when the tutorial is gone or already the last child. Otherwise it goes one above
// the last child, for example to 8 when that one is at 7. It has to be called after anything is
// appended to the stage while the tutorial may be running.
void COUpgradeStage::keepTutorialOnTop() {
    if (!d->tutorial || d->tutorial->getParent() != owner()) {
        return;
    }
    KZEntity* last = owner()->getChildAt(owner()->getNumChildren() - 1);
    if (last != d->tutorial) {
        d->tutorial->changeZOrder(last->zOrder() + 1, false);
    }
}

// The finished flag is saved first, then the runner's restrictions are lifted while it still
// exists, and only then is the entity removed. The pointer is cleared so that openRingedBuy finds
// no runner at the next update. The exit, hidden when the tutorial started, comes back last.
void COUpgradeStage::onTutorialFinished(KZEntity* tutorial) {
    MRK3Save::setMapTutorialDone(5);
    PLProfileSystem::instance()->save();
    KZEntity* entity = tutorial ? tutorial : d->tutorial;
    if (COTutorial* runner = entity ? entity->getComponent<COTutorial>() : nullptr) {
        runner->liftRestrictions();
    }
    if (entity && entity->getParent()) {
        entity->removeFromParent();
    }
    d->tutorial = nullptr;
    closeRingedBuy();
    setVisible(d->exitButton, true);
}

void COUpgradeStage::onExit(KZEntity*) {
    // A second click on the exit must not open a second screen.
    if (d->leaving) {
        return;
    }
    d->leaving = true;
    // Holds a reference to the stage's entity until the method ends, since the steps below open
    // another screen and take this one out of the tree.
    const KZEntityPtr self = owner()->selfRef();
    bool dayOpened = false;
    if (!d->nextStage.empty()) {
        if (KZEntity* day = openScreen(d->nextStage, "COPlayStage")) {
            dayOpened = true;
            // The tutorial must be handed to the day's play stage right after it opens, and its
            // number is the current play count.
            if (MRK3Save::isLevelTutorialDue()) {
                day->getComponent<COPlayStage>()->setTutorial(MRK3Save::getNumPlay(0));
            }
        } else {
            KZLOG_ERROR("%s: \"%s\" did not open; the map instead", kWho, d->nextStage.c_str());
        }
    }
    if (!dayOpened) {
        // onUpdate may have had the day's pictures decoded already. The map does not use that set,
        // so it is dropped before the map opens.
        PLImage::forgetDecodedAhead();
        if (!enterWorldMap()) {
            openMainMenu();
        }
    }
    owner()->removeFromParent();
}

// ---- hover

int COUpgradeStage::savedLevel(const std::string& name, const std::string& kind) const {
    // A missing Speed level is read as 1, which refresh shows as staff not yet hired. For a Slot
    // the -1 is passed on, and shownItem then finds no picture for it.
    const int level = MRK3Save::getStationUpgrade(name, kind);
    if (level == -1 && kind == "Speed") {
        KZLOG_ERROR("%s: no saved level for %s%s; level 1", kWho, name.c_str(), kind.c_str());
        return 1;
    }
    return level;
}

bool COUpgradeStage::isMaxed(const std::string& upgradeKey, const UpgradeItem& item) const {
    // A locked station has reached nothing yet, and one with a single level was never raised:
    // a badge there would contradict the "Lv 1" or "Opens on a later day" it shows.
    if (!item.available) {
        return false;
    }
    // A Slot is at its top when its level has no price row and is above 1: level 3 without a row
    // is maxed, level 1 without a row is not, though it still cannot be bought. Staff has a single
    // step, from 1 to 2, so 2 is the top.
    if (item.kind == "Slot") {
        return item.cost == -1 && item.level > 1;
    }
    return item.kind == "Speed" && MRK3Save::getStationLevel(upgradeKey) == 2;
}

// Settles the hover flags at once instead of at the next update, because a new zone or the buy
// button is being entered. Going from a zone to the buy button shows how: the leave sets
// hideRequested, the enter sets keepOpen, so nothing is hidden here and all three flags are
// cleared.
void COUpgradeStage::flushHover() {
    if (d->hoveredArea) {
        if (!d->justEntered) {
            d->hideRequested = true;
        }
        if (d->hideRequested && !d->keepOpen) {
            hidePad();
        }
        d->hideRequested = d->justEntered = d->keepOpen = false;
    }
    d->hoveredArea = nullptr;
}

void COUpgradeStage::onAreaMouseOut(KZEntity*) {
    // The leave is only noted, and onUpdate does the hiding. That gives the buy button, entered in
    // the same frame, the chance to keep the balloon open. A zone entered in this very frame
    // ignores the leave.
    if (!d->justEntered) {
        d->hideRequested = true;
    }
}

void COUpgradeStage::onButtonMouseIn(KZEntity*) {
    d->keepOpen = true;
    flushHover();
}

void COUpgradeStage::onButtonMouseOut(KZEntity*) {
    // Leaving the button closes the balloon at once. hidePad keeps hoveredItem, so a confirm pad
    // opened by the click still knows what is being bought.
    hidePad();
    d->hoveredArea = nullptr;
}

void COUpgradeStage::onUpdate(KZEntity*, float) {
    // Its exit opens the day: the day's pictures decode on other cores meanwhile. Not before
    // the first update: the map that opened this screen drops its own as it goes.
    if (!d->dayAhead && !d->nextStage.empty()) {
        d->dayAhead = true;
        std::vector<std::string> pictures = COPlayStage::picturesOf(d->nextStage);
        // The day's first tutorial is made with the day, hidden behind its intro pad.
        const int level = MRK3Save::isLevelTutorialDue() ? MRK3Save::getNumPlay(0) : 0;
        for (std::string& path :
             pictureFilesOf(tutorial::dayTutorialPictures(d->nextStage, level))) {
            // The tutorial may share pictures with the day, and each path should be decoded once.
            if (std::find(pictures.begin(), pictures.end(), path) == pictures.end()) {
                pictures.push_back(std::move(path));
            }
        }
        PLImage::decodeAhead(pictures);
    }
    // All mouse events since the last update have set their flags by now, so the hide request and
    // the reasons against it can be weighed together. The flags are cleared afterwards and so last
    // one frame at most.
    if (d->hideRequested && !d->keepOpen) {
        hidePad();
    }
    d->hideRequested = d->keepOpen = d->justEntered = false;
    openRingedBuy();
}

// Undoes what entering an item showed: balloon, buy button, next-level picture and staff figure.
// It needs hoveredItem to find them and leaves it set, because the confirm pad falls back on it.
void COUpgradeStage::hidePad() {
    if (!d->hoveredItem) {
        return;
    }
    setVisible(d->pad, false);
    setVisible(d->upgradeButton, false);
    auto found = d->items.find(d->hoveredItem);
    if (found == d->items.end()) {
        return;
    }
    const UpgradeItem& item = found->second;
    if (item.nextLevelEntity) {
        setOpacity(d->hoveredItem, 1.0f);
        setVisible(item.nextLevelEntity, false);
    }
    // At level 1 the figure was only a preview of staff to hire. At level 2 the staff is hired,
    // and the figure must stay.
    if (item.kind == "Speed" && savedLevel(item.name, item.kind) == 1) {
        setVisible(item.npcFigure, false);
    }
}

void COUpgradeStage::showBalloon(const UpgradeItem& item, const std::string& info) {
    if (!d->pad) {
        return;
    }
    setVisible(d->pad, true);
    if (CO2DAnim* picture = d->pad->getComponent<CO2DAnim>()) {
        picture->setResourceName(item.balloon);
    }
    moveTo(d->pad, item.balloonX, item.balloonY);
    if (CO2DPLText* text = textOf(d->pad->getByKey("info"), "the balloon's \"info\"")) {
        text->setText(info);
    }
    if (CO2DPLText* text = textOf(d->pad->getByKey("cost"), "the balloon's \"cost\"")) {
        text->setText("x" + std::to_string(item.cost));
    }
}

// The text key is built from name and kind, as in "upgradePad.restock.Slot.info". The text of
// class code 32 also takes two numbers, the present hint limit and the one after the upgrade.
std::string COUpgradeStage::infoOf(const UpgradeItem& item) {
    if (item.name == "floorTile") {
        return stringOf("upgradePad.floorTile.info");
    }
    const std::string key = "upgradePad." + item.name + "." + item.kind + ".info";
    return item.classCode == 32 ? kzCheckedFormat(stringOf(key), item.hintLimit, item.nextHintLimit)
                                : stringOf(key);
}

// The button shows even when the player has too few hearts, but disabled. A price of 12 with 11
// hearts disables it, and 12 hearts enable it. A negative heart count is read as 0, and a negative
// price disables the button too.
void COUpgradeStage::showBuyButton(const UpgradeItem& item) {
    if (!d->upgradeButton) {
        return;
    }
    setVisible(d->upgradeButton, true);
    moveTo(d->upgradeButton, item.buttonX, item.buttonY);
    setEnabled(d->upgradeButton,
               item.cost >= 0 && item.cost <= std::max(MRK3Save::getUpgradeHeart(), 0));
}

// To be called before hoveredItem is changed: hidePad restores the pictures of the item it still
// names. The caller then sets the new one.
void COUpgradeStage::leaveHovered() {
    // The engine raises every "out" before the "in"s: the zone left may still have a hide
    // pending, which would land on the new balloon, and its preview would stay as if bought.
    hidePad();
    d->hideRequested = false;
    d->hoveredArea = nullptr;
    // Whatever opens next is the player's.
    d->ringedItem = nullptr;
}

void COUpgradeStage::closeRingedBuy() {
    // The balloon is closed only while it is still the one the tutorial opened. If the player has
    // moved on to another item, theirs stays open.
    if (d->ringedItem && d->hoveredItem == d->ringedItem) {
        leaveHovered();
    }
    d->ringedItem = nullptr;
}

// A Slot zone stands for the picture of its saved level. A Speed zone looks up level 1 whatever is
// saved, since refresh keeps the staff picture and changes the figure on it. The result is null
// when no picture has that level.
KZEntity* COUpgradeStage::shownItem(const UpgradeArea& area) const {
    const int level = area.kind == "Slot" ? savedLevel(area.name, area.kind) : 1;
    auto entity = area.levels.find(level);
    return entity == area.levels.end() || !d->items.count(entity->second) ? nullptr
                                                                          : entity->second;
}

// When a tutorial step lights up the place of a buy button, the button is opened there, so that
// the ring does not point at nothing. This runs at every update, so a balloon that closes during
// the step opens again on a later one.
void COUpgradeStage::openRingedBuy() {
    COTutorial* runner = d->tutorial ? d->tutorial->getComponent<COTutorial>() : nullptr;
    // What a step opened goes with the step.
    if (d->ringedItem && (!runner || runner->stepNumber() != d->ringedStep)) {
        closeRingedBuy();
    }
    CO2DNode* stage = owner()->getComponent<CO2DNode>();
    CO2DNode* buy = d->upgradeButton ? d->upgradeButton->getComponent<CO2DNode>() : nullptr;
    auto* buyLook = d->upgradeButton ? d->upgradeButton->getComponent<CO2DRenderable>() : nullptr;
    // Nothing is opened while a buy button already shows or the confirm pad is up, so a balloon
    // the player opened is not replaced.
    if (!runner || !stage || !buy || !buyLook || buyLook->getOwnVisible() || d->confirmPad) {
        return;
    }
    for (const TutorialLight& light : runner->step().lights) {
        CO2DNode* ring = light.entity ? light.entity->getComponent<CO2DNode>() : nullptr;
        if (!light.shown || !ring) {
            continue;
        }
        // The middle of the ring is compared with the rectangle the button would fill at this
        // item's place, not where the hidden button last stood. With a corner at 400, 300 and a
        // size of 80 by 40, a ring centred on 440, 320 matches and one on 500, 320 does not.
        const KZ2DVec centre =
            ring->localToScreen(KZ2DVec(ring->getWidth() / 2, ring->getHeight() / 2));
        for (const auto& [zone, area] : d->areas) {
            // A zone without a COMouse belongs to a station that is not available, so it is passed
            // over.
            KZEntity* shown = zone->getComponent<COMouse>() ? shownItem(area) : nullptr;
            const UpgradeItem* item = shown ? &d->items[shown] : nullptr;
            if (!item || item->cost < 0 || isMaxed(item->upgradeKey(), *item)) {
                continue;
            }
            const KZ2DVec from = stage->localToScreen(KZ2DVec(item->buttonX, item->buttonY));
            if (centre.x >= from.x && centre.x <= from.x + buy->getWidth() && centre.y >= from.y &&
                centre.y <= from.y + buy->getHeight()) {
                onAreaMouseIn(zone);
                // Set after onAreaMouseIn, because that call goes through leaveHovered, which
                // clears ringedItem.
                d->ringedItem = d->hoveredItem;
                d->ringedStep = runner->stepNumber();
                return;
            }
        }
    }
}

void COUpgradeStage::onAreaMouseIn(KZEntity* zone) {
    // The old zone's flags are settled and its preview undone before the new zone is recorded. The
    // other way round, the late hide would hit the new balloon.
    flushHover();
    leaveHovered();
    d->justEntered = true;
    d->hoveredArea = zone;
    auto found = d->areas.find(zone);
    if (found == d->areas.end()) {
        return;
    }
    const UpgradeArea& area = found->second;
    KZEntity* shown = shownItem(area);
    if (!shown) {
        KZLOG_ERROR("%s: no item of %s%s at level %d", kWho, area.name.c_str(), area.kind.c_str(),
                    area.kind == "Slot" ? savedLevel(area.name, area.kind) : 1);
        return;
    }
    // Set before the test for sale, so hoveredItem names the item under the pointer even when no
    // balloon opens for it. onConfirmOk tests the same limits again.
    d->hoveredItem = shown;
    const UpgradeItem& item = d->items[d->hoveredItem];
    // A step without a price is not for sale.
    if (isMaxed(item.upgradeKey(), item) || item.cost < 0) {
        return;
    }
    showBalloon(item, infoOf(item));
    if (item.kind == "Speed" && savedLevel(item.name, item.kind) == 1) {
        setVisible(item.npcFigure, true);
    }
    showBuyButton(item);
    // The preview swaps two pictures: the present one is faded to almost nothing, not hidden, and
    // the next level's is shown. hidePad reverses both, so a new way of leaving an item has to go
    // through it.
    if (item.nextLevelEntity) {
        setOpacity(d->hoveredItem, 0.001f);
        setVisible(item.nextLevelEntity, true);
    }
}

void COUpgradeStage::onFloorAreaMouseIn(KZEntity* zone) {
    leaveHovered();
    d->justEntered = true;
    auto found = d->areas.find(zone);
    // The floor area offers the tile of level 1. When the area is not found, the iterator is an
    // empty one that must not be compared, so the test below checks the area first and stops
    // there.
    auto tile = found != d->areas.end() ? found->second.levels.find(1)
                                        : std::map<int, KZEntity*>::iterator();
    if (found == d->areas.end() || tile == found->second.levels.end()) {
        KZLOG_ERROR("%s: the floor area has no tile of level 1", kWho);
        return;
    }
    d->hoveredItem = tile->second;
    const UpgradeItem& item = d->items[d->hoveredItem];
    // The tile is paid for once. After that the area opens no balloon, and clicking a tile is
    // enough to change the floor.
    if (!MRK3Save::hasFloorTile() && item.cost >= 0) {
        showBalloon(item, infoOf(item));
        showBuyButton(item);
    }
}

void COUpgradeStage::onTileMouseIn(KZEntity* tile) {
    auto found = d->items.find(tile);
    if (found == d->items.end()) {
        return;
    }
    leaveHovered();
    d->hoveredItem = tile;
    const UpgradeItem& item = found->second;
    // The caption is chosen in this order: already bought, floor as built, too few hearts, and
    // otherwise an offer to try. With a price of 30, a player with 29 hearts reads the third and
    // one with 30 the last.
    const bool bought = MRK3Save::hasFloorTile();
    std::string key = "upgradePad.upgrade";
    std::string picture = "pic_pad-try";
    bool centred = false;
    if (bought) {
        key = "upgradePad.floorTile.over.purchased";
    } else if (item.level == 0) {
        key = "upgradePad.floorTile.over.original";
    } else if (std::max(MRK3Save::getUpgradeHeart(), 0) < item.cost) {
        key = "upgradePad.floorTile.over.insufficient";
        picture = "pic_pad-notEnoughHeart";
        centred = true;
    }
    KZEntity* over = tile->getByKey("over");
    if (over) {
        if (CO2DPLText* text = textOf(firstChild(over), "the tile caption")) {
            if (centred) {
                text->setAlignMode(ALIGN_CENTER);
            }
            text->setTextST(key);
        }
        if (CO2DAnim* anim = over->getComponent<CO2DAnim>()) {
            anim->setResourceName(picture);
        }
        setVisible(over, true);
    }
    // Before the purchase the balloon gives the price, but the buy button stays hidden, since a
    // click on the tile itself opens the question.
    if (!bought) {
        showBalloon(item, infoOf(item));
        setVisible(d->upgradeButton, false);
    }
    showBackground(item.level);
    // Moving onto a tile may come with a leave from the floor area in the same frame, and this
    // flag stops onUpdate from closing the balloon just opened.
    d->keepOpen = true;
}

void COUpgradeStage::onTileMouseOut(KZEntity* tile) {
    setVisible(d->pad, false);
    setVisible(tile->getByKey("over"), false);
    showBackground(MRK3Save::getCurrentBgPictured("BG_" + d->world));
}

void COUpgradeStage::onTileCaptionClick(KZEntity* caption) {
    if (KZEntity* tile = caption ? caption->getParent() : nullptr) {
        onTileClick(tile);
    }
}

// Once the tile purchase is made, a click lays the floor and saves it at once. Before that, a
// click on an affordable tile opens the confirm pad, and the floor shown is only a preview that
// onTileMouseOut takes back.
void COUpgradeStage::onTileClick(KZEntity* tile) {
    setVisible(tile->getByKey("over"), false);
    auto found = d->items.find(tile);
    if (found == d->items.end()) {
        d->lastClickedTile = tile;
        return;
    }
    const UpgradeItem& item = found->second;
    if (MRK3Save::hasFloorTile()) {
        MRK3Save::setCurrentBg(item.level);
        PLProfileSystem::instance()->save();
    } else if (item.level != 0 && item.cost >= 0 &&
               std::max(MRK3Save::getUpgradeHeart(), 0) >= item.cost) {
        // The floor as built is no purchase: paying for it would lay nothing.
        openConfirmPad();
    }
    showBackground(item.level);
    markCurrentTile();
    // Remembered after the pad is opened, so that onConfirmOk lays this tile and not the one the
    // balloon offers.
    d->lastClickedTile = tile;
}

void COUpgradeStage::markCurrentTile() {
    // The tile shown: a saved tile past the plan's pictures may be another floor's.
    const int current = MRK3Save::getCurrentBgPictured("BG_" + d->world);
    // At most one mark shows per level, so a changed floor also clears the old mark.
    for (const auto& [level, check] : d->tileChecks) {
        setVisible(firstChild(check), level == current);
    }
}

// ---- buying

void COUpgradeStage::openConfirmPad(KZEntity* button) {
    if (d->confirmPad) {
        return; // one pad at a time
    }
    // Bought through the balloon's button, the floor gets the tile the balloon offers, not one
    // clicked some time before.
    if (button) {
        d->lastClickedTile = nullptr;
    }
    // A Buy a tutorial step opened is the player's once clicked: the step's end leaves it and
    // its question.
    d->ringedItem = nullptr;
    d->confirmPad = owner()->appendNewChild("upgradeConfirmPad");
    keepTutorialOnTop();
    // The question names the step and its price, as the balloon showed them.
    KZEntity* shown = d->hoveredItem ? d->hoveredItem : d->lastItem;
    // After a purchase refresh moves the hovered item to lastItem. Without that fallback, buying
    // the next level with the pointer still in place would find no item.
    auto found = shown ? d->items.find(shown) : d->items.end();
    if (found != d->items.end() && found->second.cost >= 0) {
        if (CO2DPLText* text = textOf(d->confirmPad->getByKey("pad.text"), "the question")) {
            text->setText(kzCheckedFormat(stringOf("upgrade.confirm.textFor"), found->second.cost,
                                          infoOf(found->second)));
        }
    }
    connectClick(d->confirmPad->getByKey("pad.cancel"), "\"pad.cancel\"", this,
                 &COUpgradeStage::closeConfirmPad);
    connectClick(d->confirmPad->getByKey("pad.ok"), "\"pad.ok\"", this,
                 &COUpgradeStage::onConfirmOk);
    COPadKeys::answer(d->confirmPad, "pad.ok", "pad.cancel");
}

// Serves the cancel button and each end of onConfirmOk, and does nothing when no pad is open.
// Clearing the pointer is what lets openConfirmPad open another one.
void COUpgradeStage::closeConfirmPad(KZEntity*) {
    if (!d->confirmPad) {
        return;
    }
    setVisible(firstChild(d->confirmPad), false);
    if (d->confirmPad->getParent()) {
        d->confirmPad->removeFromParent();
    }
    d->confirmPad = nullptr;
}

void COUpgradeStage::onConfirmOk(KZEntity*) {
    KZEntity* entity = d->hoveredItem ? d->hoveredItem : d->lastItem;
    auto found = entity ? d->items.find(entity) : d->items.end();
    if (found == d->items.end()) {
        KZLOG_ERROR("%s: nothing to buy", kWho);
        closeConfirmPad();
        return;
    }
    // A copy, so the price and names used below stay the same while the save is written.
    const UpgradeItem item = found->second;
    const int hearts = std::max(MRK3Save::getUpgradeHeart(), 0);
    const bool floor = item.name == "floorTile";
    const bool maxed = floor ? MRK3Save::hasFloorTile() : isMaxed(item.upgradeKey(), item);
    // Everything is tested again, because the balloon's state may be older than the save. A
    // refused purchase changes nothing and just closes the pad.
    if (maxed || !item.available || item.cost < 0 || item.cost > hearts) {
        KZLOG_ERROR("%s: %s%s cannot be bought now (cost %d, hearts %d)", kWho, item.name.c_str(),
                    item.kind.c_str(), item.cost, hearts);
        closeConfirmPad();
        return;
    }
    // Every key of the purchase is written before the one save.
    if (floor) {
        MRK3Save::setFloorTile();
        // Paying lays a tile at once: the one clicked, else the one the balloon offered.
        KZEntity* laid = d->lastClickedTile ? d->lastClickedTile : entity;
        auto tile = d->items.find(laid);
        if (tile != d->items.end() && tile->second.name == "floorTile") {
            setVisible(laid->getByKey("over"), false);
            MRK3Save::setCurrentBg(tile->second.level);
            showBackground(tile->second.level);
        }
    } else {
        // Staff with no saved level counts as 1 and so becomes 2. A Slot goes up from its saved
        // level, for example from 2 to 3.
        MRK3Save::setStationUpgrade(item.name, item.kind, savedLevel(item.name, item.kind) + 1);
    }
    // The test above ensures that the cost is not more than the hearts, so the remainder is 0 or
    // more: 12 hearts less a cost of 5 leaves 7.
    MRK3Save::setUpgradeHeart(hearts - item.cost);
    KZSoundMgr::instance()->play("buyUpgrade", true);
    PLProfileSystem::instance()->save();
    refresh();
    closeConfirmPad();
}

// Brings all station pictures, badges, figures and marks in line with the save. It runs once after
// setUp and after each purchase, and may meet the same station several times, so each step sets a
// state instead of adding to one.
void COUpgradeStage::refresh() {
    if (CO2DPLText* stars = d->starsText ? d->starsText->getComponent<CO2DPLText>() : nullptr) {
        stars->setText("x" + std::to_string(MRK3Save::getUpgradeHeart()));
    }
    // The pointer may still rest on the item just bought. It is kept as lastItem so the next
    // question can name it, while the hover itself starts afresh.
    if (d->hoveredItem) {
        d->lastItem = d->hoveredItem;
        d->hoveredItem = nullptr;
    }
    d->hoveredArea = nullptr;
    const int mall = MRK3Save::getMall();
    const std::string recommended = recommendedKey(mall);
    for (const std::string& key : d->upgradeKeys) {
        const std::vector<KZEntity*>& entities = d->entitiesByKey[key];
        const bool speed = !entities.empty() && d->items[entities.front()].kind == "Speed";
        const int level = speed ? savedLevel(d->items[entities.front()].name, "Speed")
                                : MRK3Save::getStationLevel(key);
        bool maxed = false;
        for (std::size_t i = 0; i < entities.size(); ++i) {
            KZEntity* entity = entities[i];
            UpgradeItem& item = d->items[entity];
            // Of a Slot's pictures only the one at the saved level shows. The others are hidden
            // and skipped, so they have no say in the badge. Staff pictures are not chosen by
            // level.
            if (item.level != level && item.kind != "Speed") {
                setVisible(entity, false);
                continue;
            }
            setVisible(entity, true);
            setOpacity(entity, 1.0f);
            if (item.kind == "Slot" && !item.available) {
                CO2DAnim* picture = entity->getComponent<CO2DAnim>();
                // The suffix is added only when it is not there yet, otherwise a repeated pass
                // would build a name such as "x_na_na".
                if (picture && picture->getResourceName().find("_na") == std::string::npos) {
                    picture->setResourceName(picture->getResourceName() + "_na");
                }
                // Its name stays, and the line under it says it is not open yet: a grey
                // block alone tells the player nothing.
                KZEntity* label = viewChild("upgradeTxt_" + item.name);
                if (CO2DPLText* note = label && label->getByKey("serves")
                                           ? label->getByKey("serves")->getComponent<CO2DPLText>()
                                           : nullptr) {
                    note->setTextST("upgradePad.locked");
                }
                if (item.name == "magicalBox") {
                    setVisible(item.hintText, false);
                }
            }
            if (item.kind == "Speed") {
                if (!item.available) {
                    setVisible(entity, false);
                    setVisible(viewChild("upgradeTxt_" + item.name + "_NPC"), false);
                }
                if (CO2DAnim* picture = entity->getComponent<CO2DAnim>()) {
                    picture->setResourceName(
                        formatString("mall%d_NPC_%s_idle1_L", mall, item.name.c_str()));
                }
                // One figure per staff place, made once and shown while the staff is hired.
                if (!item.npcFigure) {
                    item.npcFigure = entity->appendNewChild(
                        formatString("mall%d_NPC_%s_L", mall, item.name.c_str()));
                }
                // Level 1 means not hired, so the figure is hidden until a purchase raises it to
                // 2. Until then onAreaMouseIn shows it as a preview.
                setVisible(item.npcFigure, level != 1);
            }
            maxed = maxed || isMaxed(key, item);
            if (item.kind == "Slot") {
                // The next level is simply the next picture in the view's order. With levels 1, 2,
                // 3 and a saved 2, the picture of 2 gets that of 3, which this loop then hides.
                // The last one gets null and so has no preview.
                item.nextLevelEntity = i + 1 < entities.size() ? entities[i + 1] : nullptr;
            }
        }
        // The badge follows the level shown, a lower one after a reset of the save included.
        if (d->maxIcons) {
            setVisible(d->maxIcons->getByKey(key), maxed);
        }
        if (key == recommended) {
            // The recommendation holds while the station is at its first level and goes away with
            // the first upgrade.
            setVisible(d->recommendMarker, level == 1);
        }
    }
    markCurrentTile();
}
