// The mall on the map: the refresh from the tables, the star counter, the next-mall button and
// the fireworks of the zoomed-out view.
#include "map/COMap.h"
#include "map/COMapPrivate.h"
#include "map/MapUi.h"

#include "base/COPadKeys.h"
#include "base/EntityHelpers.h"
#include "base/MRK3Save.h"
#include "base/ScreenChanges.h"
#include "core/KZCheckedFormat.h"
#include "core/KZLog.h"
#include "core/KZMath.h"
#include "core/KZStringUtil.h"
#include "files/KZFileSystem.h"
#include "files/PLStringTable.h"
#include "map/WorldMap.h"
#include "scene/CO2DNode.h"
#include "scene/COParticleEmitter.h"
#include "ui/CO2DButton.h"
#include "ui/CO2DPLText.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

using entityhelp::randomIndex;

} // namespace

// The parts join with underscores, so a world "w" with a count of 2 gives "mapZoom_w_2". A picture
// must exist under that exact name for each count the save can report.
std::string mapZoomPictureName(const std::string& world, int count) {
    return formatString("mapZoom_%s_%d", world.c_str(), count);
}

// There is no count here: a mall left behind uses one picture however many upgrades it had.
std::string mapPastPictureName(const std::string& world) {
    return "mapZoomPast_" + world;
}

// Builds the parts that refreshNextMallButton later looks up by key: "starOnMap" for the price
// badge, "pad" for the tag and "text" for the caption. It has to run before the first refresh of
// the button, and a key renamed here must be renamed there too.
void COMap::setUpNextMallButton(KZEntity* button) {
    mapui::setVisible(mapui::firstOwnChild(button), false);
    KZEntity* badge = button->appendNewChild("starOnMapButton");
    mapui::setPicture(badge->getByKey("star"), "pic_iconMiniStar_" + MRK3Save::getWorld());
    button->setKeyToChild("starOnMap", badge);
    button->setKeyToChild("pad", button->appendNewChild("textOnMapBigButton"));
    KZEntity* caption = button->appendNewChild("textUnderMapBigButton");
    button->setKeyToChild("text", caption);
    // The caption below compares against this value, so it is read here as well and does not wait
    // for refreshMap to set it.
    d->lastMall = lastMall();
    mapui::setTextST(caption,
                     MRK3Save::getMall() < d->lastMall ? "map.nextMall" : "map.nextMall.end");
}

// Rebuilds what the map shows from the tables and the save. The order matters: price and
// departments are read first, the flags drawn from them come next, and the quests and the
// next-mall button, which depend on those flags, come last.
void COMap::refreshMap() {
    const int mall = MRK3Save::getMall();
    d->lastMall = lastMall();
    {
        PLDBTable worlds;
        loadGameTable(worlds, "/assets/floor/world.xml");
        // The row is keyed by the mall the player stands in, so its cost is the price of leaving
        // for the next one. In mall 2 the row "2" is read, not "3".
        KZPropertySet* row = worlds.getRecordf("%d", mall);
        // Without a price the next mall must stay shut: -1 would open it for nothing.
        d->mallCostMissing = !row || !row->has("cost");
        // A price that is no whole number (-5 would pay the player) keeps the mall shut too.
        const int cost =
            d->mallCostMissing
                ? -1
                : mapui::tableNumber(row, "cost", "/assets/floor/world.xml",
                                     formatString("%d", mall), 0, 99999, d->missingReported);
        // The stored price is clamped to zero or more, so it cannot show by itself that the price
        // was unusable. Code that offers or sells the mall has to test mallCostMissing as well.
        d->mallCost = std::max(cost, 0);
        // At this point the flag still means only that the row or its "cost" is absent. An
        // unusable value is caught after this message, because tableNumber is given
        // missingReported to deal with that case.
        if (d->mallCostMissing) {
            KZLOG_ERROR(
                "COMap: no \"cost\" for mall %d in the world table; the next mall stays shut",
                mall);
        }
        d->mallCostMissing = d->mallCostMissing || cost < 0;
    }
    const std::string world = MRK3Save::getWorld();
    mapui::setPicture(d->have(d->detailPad, "detailPad"), "pic_detailPad_" + world);
    // A mall left behind has its department buttons moved right: its own picture has the lots
    // there.
    mapui::setPicture(
        owner(), MRK3Save::getReachedMall() > mall
                     ? mapPastPictureName(world)
                     : mapZoomPictureName(world, MRK3Save::getDepartmentUpgradePictured(world)));

    // The prices belong to one world, so levels kept from another would offer upgrades this
    // world's list does not have.
    d->magicalBoxSlotCost.clear();
    {
        PLDBTable costs;
        // A world without an upgrade screen has no price list: only one that is there and cannot
        // be read is damage.
        const std::string costsPath = "/assets/Upgrade/" + world + "_upgradeCost.xml";
        if (KZFileSystem::instance()->exists(costsPath)) {
            loadGameTable(costs, costsPath);
        }
        // Levels count up from 1 without a known end, and the first absent row ends the list. With
        // rows magicalBoxSlot.1, .2 and .4 only levels 1 and 2 are stored, so the table must have
        // no gaps.
        for (int level = 1;; ++level) {
            KZPropertySet* row = costs.getRecordf("%s%s.%d", "magicalBox", "Slot", level);
            if (!row) {
                break;
            }
            // An unusable price is stored too, so one bad row does not cut off the levels after
            // it. magicalBoxPrice later refuses the negative entry.
            d->magicalBoxSlotCost[level] =
                mapui::tableNumber(row, "cost", costsPath, formatString("magicalBoxSlot.%d", level),
                                   1, 99999, d->missingReported);
        }
    }

    // The entries are the link to the entities made for the last refresh. They must leave the map
    // before the list is cleared, or old markers and labels would remain under the new ones. Some
    // entries lack one or more of the three, hence the null test.
    for (DepartmentEntry& entry : d->departments) {
        for (KZEntity* child : {entry.marker, entry.hoverLabel, entry.nameLabel}) {
            if (child) {
                child->removeFromParent();
            }
        }
    }
    d->departments.clear();
    {
        PLDBTable stages;
        loadGameTable(stages, "/assets/floor/stageDB.xml");
        const std::string lastStage = MRK3Save::getLastStage();
        // Starts as true and is turned off by the first department of this mall that is not open.
        // Rows of other malls are skipped before that test and cannot affect it.
        d->allDepartmentsBought = true;
        for (int i = 0; i < stages.getRecordCount(); ++i) {
            KZPropertySet* row = stages.getRecordAt(i);
            // A row without a mall belongs to no map.
            if (!row->has("mall") || row->getInt("mall") != mall) {
                continue;
            }
            DepartmentEntry entry;
            entry.name = stages.getRecordKey(i);
            // -1 when the table gives no whole number: the department is not for sale.
            entry.starRequire =
                mapui::tableNumber(row, "upgradeStarRequire", "/assets/floor/stageDB.xml",
                                   entry.name, 0, 99999, d->missingReported);
            if (!MRK3Save::isDepartmentOpen(entry.name)) {
                entry.state = DepartmentEntry::NOT_BOUGHT;
                d->allDepartmentsBought = false;
            } else {
                // Only a department that is already open can be restocking, and it is the one
                // whose name equals the last stage in the save. The others that are open count as
                // plainly bought.
                entry.state =
                    entry.name == lastStage ? DepartmentEntry::RESTOCKING : DepartmentEntry::BOUGHT;
            }
            d->departments.push_back(entry);
        }
    }
    // Needs the finished list, since it compares the buttons on the map with the entries just
    // read.
    reportDepartmentsWithoutRow();

    updateStarsText();
    buildDepartmentButtons();
    // The quests offer the next mall only when it can open.
    checkNextMallMap();
    showQuests();
    // Reads the price, department and map flags settled above together with allQuestsDone, so it
    // must not move ahead of those steps.
    refreshNextMallButton();
    keepNextMallButtonHeld();

    // The airship appears from a count of 7 on; at 6 its button and its text are both still
    // hidden.
    const bool airship = MRK3Save::getNumPlay(1) > 6;
    mapui::setVisible(d->have(d->bonusTaskButton, "bonusTaskButton"), airship);
    mapui::setVisible(d->have(d->bonusTaskText, "bonusTaskButtonText"), airship);

    // The picture is changed while the view is put away, so a refresh also leaves the zoomed-out
    // view closed.
    if (d->zoomOutView) {
        mapui::setPicture(d->zoomOutView, worldViewPictureName());
        mapui::setVisible(d->zoomOutView, false);
    }
}

// Only reports; it changes nothing on the map. It finds the department buttons by their pictures:
// a child keyed "x_img" stands for a department "x", which should be in the list read from the
// stage table.
void COMap::reportDepartmentsWithoutRow() {
    // A department button is keyed by its name beside its picture "<name>_img".
    const std::string suffix = "_img";
    for (int i = 0; i < owner()->getNumChildren(); ++i) {
        const std::string key = owner()->getChildKey(owner()->getChildAt(i));
        // The length test comes first because the subtraction after it is unsigned and would wrap
        // for a key shorter than the suffix. A key that is just "_img" is skipped as well, since
        // it would leave an empty name.
        if (key.size() <= suffix.size() ||
            key.compare(key.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        const std::string name = key.substr(0, key.size() - suffix.size());
        const bool listed = std::any_of(d->departments.begin(), d->departments.end(),
                                        [&](const DepartmentEntry& e) { return e.name == name; });
        // A picture without a button of the same name is no department and is passed over. The
        // insert stands last so that a name is recorded only when it is really reported, and its
        // result limits the message to once per name.
        if (!listed && owner()->getByKey(name) && d->missingReported.insert("row " + name).second) {
            KZLOG_ERROR("%s: /assets/floor/stageDB.xml has no row \"%s\" of mall %d; the "
                        "department is left off the map",
                        "COMap", name.c_str(), MRK3Save::getMall());
        }
    }
}

// Sets the flag that keeps the next mall shut when its world has no map. With lastMall at 5, mall
// 4 is checked against the map of mall 5, while in mall 5 the flag is simply false.
void COMap::checkNextMallMap() {
    const int mall = MRK3Save::getMall();
    // The last mall ends the game and needs no map after it.
    d->nextMallWithoutMap = mall < d->lastMall && worldMapType(mall + 1).empty();
    // The flag is worked out on each call, but the tables are loaded and searched only the first
    // time it is true, because the key stays in missingReported.
    if (d->nextMallWithoutMap && d->missingReported.insert("next mall map").second) {
        // Malls still to come have neither map nor departments; one with departments but no
        // map is a world table naming a world this build does not carry.
        PLDBTable stages;
        loadGameTable(stages, "/assets/floor/stageDB.xml");
        bool hasDepartments = false;
        for (int i = 0; i < stages.getRecordCount() && !hasDepartments; ++i) {
            KZPropertySet* row = stages.getRecordAt(i);
            hasDepartments = row->has("mall") && row->getInt("mall") == mall + 1;
        }
        if (hasDepartments) {
            PLDBTable worlds;
            loadGameTable(worlds, "/assets/floor/world.xml");
            // Two different faults are told apart in the log: no row for the mall at all, or a row
            // whose world has no map.
            KZPropertySet* row = worlds.getRecordf("%d", mall + 1);
            if (!row) {
                KZLOG_ERROR("COMap: /assets/floor/world.xml has no row for mall %d; the next mall "
                            "stays shut",
                            mall + 1);
            } else {
                const std::string world = row->getString("world");
                KZLOG_ERROR("COMap: /assets/floor/world.xml names world \"%s\" for mall %d, which "
                            "has no map \"%s_Map\"; the next mall stays shut",
                            world.c_str(), mall + 1, world.c_str());
            }
        }
    }
}

// The button ends in one of three states: hidden in a mall that is not the furthest reached,
// priced when the next step can be bought, or disabled with the reason on its tag.
void COMap::refreshNextMallButton() {
    const int mall = MRK3Save::getMall();
    KZEntity* button = d->have(d->buyMallButton, "buyMall");
    if (!button) {
        return;
    }
    KZEntity* pad = d->need(button, "pad");
    KZEntity* caption = d->need(button, "text");
    // The badge is fetched with a plain lookup and may be null, which is why its text is set only
    // after a test below.
    KZEntity* badge = button->getByKey("starOnMap");
    if (mall != MRK3Save::getReachedMall()) {
        mapui::setVisible(button, false);
        mapui::setVisible(d->have(d->buildMallThumb, "thumbBuildMall"), false);
        return;
    }
    // All four conditions are needed before a price is shown. Stars are left out on purpose:
    // having too few still shows the price, but with the button disabled.
    if (d->allDepartmentsBought && d->allQuestsDone && !d->mallCostMissing &&
        !d->nextMallWithoutMap) {
        button->appendNewChild("mapPadNew");
        mapui::setVisible(badge, true);
        if (badge) {
            mapui::setText(badge->getByKey("text"), formatString("%d", d->mallCost));
        }
        // The exact price is enough: with a cost of 40, 40 stars enable the button and 39 do not.
        if (MRK3Save::getUpgradeStar() >= d->mallCost) {
            mapui::setEnabled(button, true);
            mapui::setHoverWhenDisabled(button, false);
            mapui::setPicture(pad, "pic_pad-enter02");
            mapui::setTextST(mapui::firstChild(pad),
                             mall >= d->lastMall ? "map.nextMall.end" : "map.buyMall");
            checkMapTutorial("mapTutorial4");
        } else {
            // Hover stays on while clicking is off, so the player can still get at the tag that
            // says the stars are short.
            mapui::setEnabled(button, false);
            mapui::setHoverWhenDisabled(button, true);
            mapui::setPicture(pad, "pic_pad-notEnoughStarBig");
            mapui::setTextST(mapui::firstChild(pad), "map.notEnoughStar");
            checkMapTutorial("mapTutorial6");
        }
        mapui::setTextST(caption, mall < d->lastMall ? "map.nextMall" : "map.nextMall.end");
        return;
    }
    // Reached when departments or quests are open, or when the price or map is unusable. The badge
    // is hidden at the end because no price can be offered yet.
    mapui::setEnabled(button, false);
    mapui::setHoverWhenDisabled(button, true);
    mapui::setPicture(pad, "pic_pad-enter02");
    // Quests still open: the tag names them, in the pad's own words; a next step without its
    // price or map (damaged data) is only not yet there.
    const bool questsOpen = !d->allDepartmentsBought || !d->allQuestsDone;
    mapui::setTextST(mapui::firstChild(pad), questsOpen ? "map.nextMall.needs" : "map.soon");
    mapui::setTextST(caption, mall < d->lastMall ? "map.nextMall.2" : "map.nextMall.end");
    mapui::setVisible(badge, false);
}

// The label does not follow the save by itself, so this has to be called again after the stars
// change. With 12 stars it reads "x12".
void COMap::updateStarsText() {
    mapui::setText(d->have(d->starsText, "yourStarsDigit"),
                   formatString("x%d", MRK3Save::getUpgradeStar()));
}

// Only asks for confirmation; the purchase is left to confirmNextMall. The price, map and star
// tests are repeated here, so the pad does not open on a button state that has gone stale.
void COMap::openNextMallPad(KZEntity*) {
    if (d->mallCostMissing || d->nextMallWithoutMap || MRK3Save::getUpgradeStar() < d->mallCost) {
        return;
    }
    const int mall = MRK3Save::getMall();
    const bool end = mall >= d->lastMall;
    KZEntity* pad = owner()->appendNewChild(end ? "mapConfirmEndGamePad" : "mapConfirmNextMallPad");
    // The body names what opens and what it costs.
    PLStringTable* strings = PLStringTable::instance();
    // In mall 2 the name comes from "mall.3"; in the last mall it comes from "mall.end", to match
    // the end-game pad chosen above.
    const std::string name =
        strings->getString(end ? std::string("mall.end") : formatString("mall.%d", mall + 1));
    // The format comes from the string table, so its placeholders must fit a name followed by a
    // whole number, in that order.
    mapui::setText(
        d->need(pad, "pad.text"),
        kzCheckedFormat(strings->getString("map.confirm.nextMall.text"), name, d->mallCost));
    // If the part or its button component is absent, ok stays null and only this connection is
    // skipped; the pad still opens.
    if (auto* ok = d->need(pad, "pad.ok") ? pad->getByKey("pad.ok")->getComponent<CO2DButton>()
                                          : nullptr) {
        ok->eventClick.connect(this, &COMap::confirmNextMall);
    }
    if (auto* cancel = d->need(pad, "pad.cancel")
                           ? pad->getByKey("pad.cancel")->getComponent<CO2DButton>()
                           : nullptr) {
        cancel->eventClick.connect(this, &COMap::closePad);
    }
    COPadKeys::answer(pad, "pad.ok", "pad.cancel");
}

void COMap::launchFirework() {
    if (!d->fireworkContainer) {
        return;
    }
    // Each firework is a holder entity with the emitter as its child. The list keeps the holder,
    // and onFireworkFinished gets back to it through the emitter's parent, so this nesting must
    // stay one level deep.
    KZEntity* firework = d->fireworkContainer->appendNewChild("");
    KZEntity* emitterEntity = firework->appendNewChild("KZParticleEmitter");
    d->fireworks.push_back(firework);
    const int x = 228 + randomIndex(825);
    const int y = 100 + randomIndex(569);
    const int description = 1 + randomIndex(6);
    if (auto* node = emitterEntity->getComponent<CO2DNode>()) {
        node->setScreenPos(x, y);
    }
    auto* emitter = emitterEntity->getComponent<COParticleEmitter>();
    if (!emitter) {
        KZLOG_ERROR("COMap: \"KZParticleEmitter\" has no COParticleEmitter");
        return;
    }
    emitter->setEmitter(formatString("fireworkMap%d", description));
    emitter->start();
    emitter->eventFinished.connect(this, &COMap::onFireworkFinished);
}

void COMap::onFireworkFinished(KZEntity* emitter) {
    // Fireworks end out of order: the finished one's own entry goes.
    KZEntity* firework = emitter ? emitter->getParent() : nullptr;
    // A null emitter or an emitter without a parent gives a null firework, which is not in the
    // list, so the handler returns without touching anything.
    auto it = std::find(d->fireworks.begin(), d->fireworks.end(), firework);
    if (it == d->fireworks.end()) {
        return;
    }
    // The entry goes before the entity, so the list does not hold a pointer to something already
    // removed. The local pointer is used afterwards because the iterator is no longer valid.
    d->fireworks.erase(it);
    firework->removeFromParent();
}
