// The next mall: the information pad under the pointer, the confirmation that opens the next
// mall (or ends the game after the fifth) with a fresh start of its keys, and the cinematic that
// follows the last quest's mark.
#include "map/COMap.h"
#include "map/COMapPrivate.h"

#include "base/MRK3Save.h"
#include "base/ScreenChanges.h"
#include "core/KZCheckedFormat.h"
#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "files/PLProfileSystem.h"
#include "files/PLStringTable.h"
#include "map/WorldMap.h"
#include "platform/KZSoundMgr.h"
#include "scene/CO2DNode.h"

namespace {

using MRK3Save::kLastMall;

std::string text(const std::string& id) {
    return PLStringTable::instance()->getString(id);
}

// What a new mall starts with beyond the common keys.
struct NewMallGrant {
    std::vector<const char*> departments;
    std::vector<const char*> flags;
    std::vector<std::pair<const char*, const char*>> stations;
};

const NewMallGrant* grantOf(int mall) {
    static const NewMallGrant grants[] = {
        {{"China_Souvenir"}, {"assemblyStation", "giftStation"}, {}},
        {{"French_Bakery", "French_Souvenir"},
         {"assemblyStation", "giftStation"},
         {{"dyeStation", "Slot"}}},
        {{"Egypt_BookStore", "Egypt_SuperMarket"},
         {"assemblyStation", "giftStation"},
         {{"repair", "Slot"}, {"repair", "Speed"}}},
        {{"America_HollyWood", "America_Electronic"},
         {"assemblyStation", "giftStation"},
         {{"repair", "Slot"}, {"repair", "Speed"}, {"3x3", "Slot"}}},
    };
    return mall >= 2 && mall <= kLastMall ? &grants[mall - 2] : nullptr;
}

} // namespace

// In the order the game has always written them.
void writeNewMallKeys(int mall) {
    MRK3Save::setMall(mall);
    MRK3Save::setDepartmentUpgrade(1);
    MRK3Save::setUpgradeStar(0);
    MRK3Save::setUpgradeHeart(0);
    MRK3Save::setNumPlay(1);
    for (const char* station :
         {"assemblyStation", "addOnStation", "giftStation", "restock", "treat"}) {
        MRK3Save::setStationUpgrade(station, "Speed", 1, mall);
        MRK3Save::setStationUpgrade(station, "Slot", 1, mall);
    }
    MRK3Save::setStationUpgrade("magicalBox", "Slot", 1, mall);
    if (const std::optional<int> limit = MRK3Save::readHintLimit(0)) {
        MRK3Save::setHint(*limit);
    }
    MRK3Save::setMallFlag("magicalBox", true, mall);
    MRK3Save::setMallFlag("treat", true, mall);
    if (const NewMallGrant* grant = grantOf(mall)) {
        for (const char* department : grant->departments) {
            MRK3Save::setDepartmentOpen(department, true);
        }
        for (const char* flag : grant->flags) {
            MRK3Save::setMallFlag(flag, true, mall);
        }
        for (const auto& [station, kind] : grant->stations) {
            MRK3Save::setStationUpgrade(station, kind, 1, mall);
        }
    }
    MRK3Save::setStationUpgrade("sale", "Slot", 1, mall);
}

void COMap::showNextMallInfo(KZEntity*) {
    // One pad at a time, however the pointer came and went.
    hideNextMallInfo(nullptr);
    // Once confirmed, the saved mall is already the new one while this map waits for the last
    // quest's mark: a pad now would tell of the mall after it at this mall's price.
    if (d->newMallCinematicDue) {
        return;
    }
    // Nothing to tell of a mall the content carries no map for: the button says it is not
    // there yet, and no price or picture promises it.
    if (d->nextMallWithoutMap) {
        return;
    }
    const bool open = d->allDepartmentsBought && d->allQuestsDone;
    KZEntity* pad = owner()->appendNewChild(open ? "mapPadNextMall2" : "mapPadNextMall");
    owner()->setKeyToChild("infoNextMall", pad);
    const int mall = MRK3Save::getMall();
    // The end has its own picture, whichever mall is the last.
    mapui::setPicture(
        d->need(pad, "image"),
        formatString("pic_nextMall_%02d", mall < d->lastMall ? mall + 1 : kGameEndNumber));
    KZEntity* starRequire = d->need(pad, "starRequire");
    if (mall < d->lastMall) {
        mapui::setText(d->need(pad, "image.description"),
                       kzCheckedFormat(text(formatString("mall.description.%d", mall + 1)),
                                       text(formatString("mall.%d", mall + 1))));
        mapui::setText(d->need(pad, "description3"),
                       kzCheckedFormat(text("map.buymall.starRequire"), d->mallCost));
    } else {
        mapui::setTextST(d->need(pad, "image.description"), "mall.description.end");
        mapui::setTextST(d->need(pad, "title"), "mall.end");
        if (auto* node = starRequire ? starRequire->getComponent<CO2DNode>() : nullptr) {
            node->setPosX(node->getPos().x + 20.0f);
        }
        mapui::setText(d->need(pad, "description3"),
                       kzCheckedFormat(text("map.buymall.starRequire2"), d->mallCost));
    }
    mapui::setText(d->need(pad, "starRequire.num"), formatString("%d", d->mallCost));
    mapui::setVisible(d->need(pad, "description2"), !open);
    mapui::setVisible(starRequire, open);
    if (open) {
        mapui::setPicture(starRequire, "pic_toUnlockFloatPad_" + MRK3Save::getWorld());
    }
}

void COMap::hideNextMallInfo(KZEntity*) {
    if (KZEntity* pad = owner()->getByKey("infoNextMall")) {
        pad->removeFromParent();
    }
}

void COMap::confirmNextMall(KZEntity* button) {
    // The pad may have stood open while the stars or the mall changed; and one OK opens one mall.
    const int mall = MRK3Save::getMall();
    const int reached = MRK3Save::getReachedMall();
    if (d->newMallCinematicDue || reached != mall || d->mallCostMissing || d->nextMallWithoutMap ||
        !d->allDepartmentsBought || !d->allQuestsDone || MRK3Save::getUpgradeStar() < d->mallCost) {
        KZLOG_ERROR("%s: the next mall cannot be opened now", kWho);
        closePad(button);
        return;
    }
    // The pad under the pointer told of the mall just opened.
    hideNextMallInfo(nullptr);
    MRK3Save::setReachedMall(reached + 1);
    // Past the last mall the game has ended: the finished mall stays current, and the end's
    // cinematic and credits are owed until shown.
    if (reached + 1 <= d->lastMall) {
        writeNewMallKeys(reached + 1);
    } else {
        MRK3Save::setEndGameCinematicDue(true);
        MRK3Save::setEndGameCreditDue(true);
    }
    d->newMallCinematicDue = true;
    // The last quest belongs to the mall just finished, not to the new one.
    if (const int rows = d->questTable.getRecordCount(); rows > 0) {
        MRK3Save::setFlag(formatString("quest_%d_%d", mall, rows - 1), true);
    }
    KZSoundMgr::instance()->play("environment_upgrade", true);
    // Held until this handler returns: the pad and, without a mark to wait for, the map go.
    KZEntityPtr self = owner()->selfRef();
    closePad(button);
    if (d->questEntry) {
        animateQuestMark(d->questEntry);
        return;
    }
    KZLOG_ERROR("%s: no mark for the quest of the next mall; the cinematic starts at once", kWho);
    startNewMallCinematic();
    PLProfileSystem::instance()->save();
    leaveScreen();
}

void COMap::startNewMallCinematic() {
    // The end of the game has its own cinematic, whichever mall was the last.
    const int reached = MRK3Save::getReachedMall();
    screenChanges().playCinematic(
        formatString("cinematic%d", reached > d->lastMall ? kGameEndNumber : reached));
}
