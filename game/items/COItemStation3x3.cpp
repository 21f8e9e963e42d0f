// The 3x3 station's job: two reels of three options each, scrolled by their buttons (held, they
// keep scrolling), and a lever that makes the goods of the two middle options on the station's
// slot while its timer runs. The station also lends a customer with a 3x3 request its hover pad.
#include "items/COItemStationWithShowPoint.h"

#include "base/EntityHelpers.h"
#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "entity/KZEntitySystem.h"
#include "items/COItem.h"
#include "items/COItemGoods.h"
#include "items/COItemShowPoint.h"
#include "items/ShopFloor.h"
#include "items/StationHelpers.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/COAnimate.h"
#include "scene/COMouse.h"
#include "scene/KZCOInputSystem.h"
#include "ui/CO2DButton.h"
#include "ui/COGraphicTimer.h"
#include "ui/COTimer.h"

#include <string>

namespace {

using entityhelp::setPickable;
using entityhelp::showPicture;
using stationhelp::setShown;

// Gives null for a null entity as well as for one without a node, so a caller can pass a lookup
// straight in and test the result once.
CO2DNode* nodeOf(KZEntity* entity) {
    return entity ? entity->getComponent<CO2DNode>() : nullptr;
}

// Lets a missing reel or lever pass through as a null child, so callers need no test of their own
// for the parent.
KZEntity* child(KZEntity* parent, const char* key) {
    return parent ? parent->getByKey(key) : nullptr;
}

KZEntity* leverText(Station3x3Record& r) {
    return child(r.lever, "text");
}

// Button and picking change together, so the lever never stays pickable while its button is
// disabled, or the other way round.
void setLeverEnabled(Station3x3Record& r, bool on) {
    if (CO2DButton* button = r.lever ? r.lever->getComponent<CO2DButton>() : nullptr) {
        button->setEnabled(on);
    }
    setPickable(r.lever, on);
}

// The side comes from comparing the entity with the record, and the state is appended as it is:
// the upper left button with "_Hit" gives "bt_3x3_left_Hit", and an empty state gives the resting
// picture "bt_3x3_left". Upper and lower buttons of one side share their pictures.
std::string buttonPicture(const Station3x3Record& r, KZEntity* button, const char* state) {
    const bool left = button == r.upperLeft || button == r.lowerLeft;
    return std::string(left ? "bt_3x3_left" : "bt_3x3_right") + state;
}

} // namespace

// Builds the station's body, fills the record the other 3x3 methods work on, and connects the
// reels, buttons, lever, slot and timer to their handlers. It needs a stage, because the goods
// items go on that stage's floor and the station registers itself there. Missing parts are logged
// and setup goes on, which is why the later steps test each part again.
void COItemStationWithShowPoint::setup3x3() {
    ShopFloor* playStage = stage();
    if (COItem* item = owner()->getComponent<COItem>()) {
        item->priv()->kind = ITEM_3X3_STATION;
    }
    KZEntity* body = owner()->appendNewChild("station_3x3");
    d->record3x3.reset(new Station3x3Record());
    Station3x3Record& r = *d->record3x3;
    r.upperLeft = body->getByKey("upperLeft");
    r.lowerLeft = body->getByKey("lowerLeft");
    r.upperRight = body->getByKey("upperRight");
    r.lowerRight = body->getByKey("lowerRight");
    r.upper = body->getByKey("upper");
    r.lower = body->getByKey("lower");
    r.lever = body->getByKey("lever");
    if (!r.upperLeft || !r.lowerLeft || !r.upperRight || !r.lowerRight || !r.upper || !r.lower ||
        !r.lever) {
        KZLOG_ERROR("COItemStationWithShowPoint: \"station_3x3\" lacks a reel, a reel button "
                    "or the lever");
    }
    if (KZEntity* showPoint = body->getByKey("showPoint")) {
        // The lever, timer and pick-up handlers use showPoints[0] as the product slot, so this
        // show point has to be the first one added.
        addShowPoint(showPoint);
        showPoint->getComponent<COItemShowPoint>()->eventGoodsRemoved.connect(
            this, &COItemStationWithShowPoint::on3x3ItemRemoved);
    } else {
        KZLOG_ERROR("COItemStationWithShowPoint: \"station_3x3\" has no show point");
    }
    KZEntity* timer = body->appendNewChild("3x3Timer");
    if (CO2DNode* station = nodeOf(body->getByKey("station"))) {
        const KZ2DVec at = station->getGlobalPos();
        // Starts from the middle of the station picture and shifts by a fixed offset. With the
        // picture at (100, 200) and 300 by 200 in size, the timer lands at x = 100 + 150 - 35 =
        // 215 and y = 200 + 100 - 63 = 237.
        if (CO2DNode* node = nodeOf(timer)) {
            node->setScreenPos(at.x + station->getWidth() * 0.5f - 35.0f,
                               at.y + station->getHeight() * 0.5f - 63.0f);
        }
    }
    // The lever click and complete3x3 reach the timer as timers[0], so it must be the first entry
    // in the list.
    d->timers.push_back(timer);
    if (COTimer* clock = timer->getComponent<COTimer>()) {
        clock->eventFinish.connect(this, &COItemStationWithShowPoint::on3x3TimerFinished);
    } else {
        KZLOG_ERROR("COItemStationWithShowPoint: \"3x3Timer\" has no COTimer");
    }
    // Prepares goods for each pairing of an upper and a lower option, using the options' child
    // keys. Upper "1" with lower "3" gives "mall0_dept0_goods_1_3_3x3", stored under
    // pictureMap["1"]["3"]. The keys must stay the numbers as text, since the lever looks them up
    // with std::to_string of the choices.
    if (r.upper && r.lower) {
        for (int a = 0; a < r.upper->getNumChildren(); ++a) {
            for (int b = 0; b < r.lower->getNumChildren(); ++b) {
                const std::string ka = r.upper->getChildKey(r.upper->getChildAt(a));
                const std::string kb = r.lower->getChildKey(r.lower->getChildAt(b));
                const std::string goods =
                    formatString("mall0_dept0_goods_%s_%s_%s", ka.c_str(), kb.c_str(), "3x3");
                r.pictureMap[ka][kb] = goods;
                KZEntityPtr entity = KZEntitySystem::instance()->createEntity("");
                COItem* item = entity->addComponent<COItem>();
                item->setPicName(goods);
                // The item is parked far above the floor's origin: it is there to exist on the
                // floor, while the product the player gets is a separate entity made by
                // on3x3LeverClick.
                item->setX(0);
                item->setY(-1000);
                entity->getComponent<CO2DNode>()->setPosY(-1000.0f);
                playStage->floorEntity()->appendChild(entity);
            }
        }
    }
    if (r.lever) {
        if (CO2DButton* button = r.lever->getComponent<CO2DButton>()) {
            button->eventClick.connect(this, &COItemStationWithShowPoint::on3x3LeverClick);
        }
        if (COMouse* mouse = r.lever->getComponent<COMouse>()) {
            mouse->eventLeftMouseDown.connect(this, &COItemStationWithShowPoint::on3x3LeverDown);
        }
    }
    // All four buttons share the same handlers, which tell reel and direction apart by comparing
    // the entity with the record's pointers.
    for (KZEntity* button : {r.upperLeft, r.lowerLeft, r.upperRight, r.lowerRight}) {
        if (COMouse* mouse = button ? button->getComponent<COMouse>() : nullptr) {
            mouse->eventMouseIn.connect(this, &COItemStationWithShowPoint::on3x3ButtonOver);
            mouse->eventLeftMouseDown.connect(this, &COItemStationWithShowPoint::on3x3ButtonDown);
        }
    }
    for (KZEntity* reel : {r.upper, r.lower}) {
        // One option per reel is enough to report the end, because the options of a reel start
        // together and their slides have the same length. Connecting all three would run
        // on3x3ReelStopped three times per scroll.
        KZEntity* first = child(reel, "1");
        if (COAnimate* animate = first ? first->getComponent<COAnimate>() : nullptr) {
            animate->eventFinished.connect(this, &COItemStationWithShowPoint::on3x3ReelStopped);
        }
    }
    // The pad is kept in the record and not attached to a parent here; createResultItem hands it
    // out.
    r.hoverPad = KZEntitySystem::instance()->createEntity("onOver3x3Pad");
    playStage->set3x3Station(owner());
    playStage->itemPickedUpEvent().connect(this, &COItemStationWithShowPoint::on3x3ItemPickedUp);
}

// The upper key comes first, as in the map that setup3x3 fills. An empty string means there is no
// record or no such pairing, and callers must test for it before using the name.
std::string COItemStationWithShowPoint::lookup3x3Picture(const std::string& upperKey,
                                                         const std::string& lowerKey) const {
    if (!d->record3x3) {
        return std::string();
    }
    // Searched only: an entry made here would stand for goods that no floor item backs.
    const auto& map = d->record3x3->pictureMap;
    auto byUpper = map.find(upperKey);
    if (byUpper == map.end()) {
        return std::string();
    }
    auto byLower = byUpper->second.find(lowerKey);
    return byLower == byUpper->second.end() ? std::string() : byLower->second;
}

// ---- reels

void COItemStationWithShowPoint::scroll3x3Reel(bool upper, bool left) {
    if (!d->record3x3) {
        return;
    }
    Station3x3Record& r = *d->record3x3;
    bool& scrolling = upper ? r.upperScrolling : r.lowerScrolling;
    // A reel in motion ignores further requests, since the slides below are computed from the
    // options' current positions and need them at rest. A press made meanwhile is not lost: if the
    // button is still held, on3x3ReelStopped starts the next scroll.
    if (scrolling) {
        return;
    }
    r.lastUpper = upper;
    r.lastLeft = left;
    KZEntity* reel = upper ? r.upper : r.lower;
    bool started = false;
    if (reel) {
        // Finds both ends of the row before any slide starts, because the option at one end has to
        // reappear at the other. The start values lie outside the expected positions, so the first
        // option with a node replaces both.
        float minX = 9999999.0f;
        float maxX = -9999999.0f;
        KZEntity* leftmost = nullptr;
        KZEntity* rightmost = nullptr;
        for (int i = 0; i < reel->getNumChildren(); ++i) {
            KZEntity* option = reel->getChildAt(i);
            CO2DNode* node = nodeOf(option);
            if (!node) {
                continue;
            }
            const float x = node->getPos().x;
            if (x < minX) {
                minX = x;
                leftmost = option;
            }
            if (x > maxX) {
                maxX = x;
                rightmost = option;
            }
        }
        const int classId = CO2DNode::classId();
        for (int i = 1; i <= reel->getNumChildren(); ++i) {
            KZEntity* option = reel->getByKey(std::to_string(i));
            CO2DNode* node = nodeOf(option);
            COAnimate* animate = option ? option->getComponent<COAnimate>() : nullptr;
            if (!node || !animate) {
                continue;
            }
            const float x = node->getPos().x;
            const float w = node->getWidth();
            KZAnimationPtr slide(new KZAnimation());
            float rest = 0.0f;
            // The end option leaves by half a width, jumps across between 0.1 and 0.101, and comes
            // in from the other side. With width 100 and options at -100, 0 and 100, a scroll to
            // the left takes the first from -100 to -150, then from 150 to 100, while the others
            // move to -100 and 0.
            if (left && option == leftmost) {
                KZAnimation::addKey(classId, "pos.x", slide.get(), 0.0f, minX, 0);
                KZAnimation::addKey(classId, "pos.x", slide.get(), 0.1f, minX - w / 2, 0);
                KZAnimation::addKey(classId, "pos.x", slide.get(), 0.101f, maxX + w / 2, 0);
                KZAnimation::addKey(classId, "pos.x", slide.get(), 0.2f, maxX, 0);
                rest = maxX;
            } else if (!left && option == rightmost) {
                KZAnimation::addKey(classId, "pos.x", slide.get(), 0.0f, maxX, 0);
                KZAnimation::addKey(classId, "pos.x", slide.get(), 0.1f, maxX + w / 2, 0);
                KZAnimation::addKey(classId, "pos.x", slide.get(), 0.101f, minX - w / 2, 0);
                KZAnimation::addKey(classId, "pos.x", slide.get(), 0.2f, minX, 0);
                rest = minX;
            } else {
                rest = left ? x - w : x + w;
                KZAnimation::addKey(classId, "pos.x", slide.get(), 0.0f, x, 0);
                KZAnimation::addKey(classId, "pos.x", slide.get(), 0.2f, rest, 0);
            }
            // Remembered so that on3x3ReelStopped can put the option exactly there, which keeps
            // small animation errors from adding up over many scrolls.
            r.restPositions[option] = rest;
            animate->play(slide);
            // Only option "1" reports the end of the scroll.
            started = started || i == 1;
        }
    }
    // The choice is the number of the option that will stand in the middle, and it wraps within 1
    // to 3. Scrolling left brings in the right neighbour, so 2 becomes 3 and 3 becomes 1;
    // scrolling right turns 1 into 3. It changes as the scroll starts, so a lever click during the
    // slide already uses the new option.
    int& choice = upper ? r.upperChoice : r.lowerChoice;
    choice = left ? (choice >= 3 ? 1 : choice + 1) : (choice <= 1 ? 3 : choice - 1);
    // A reel without its option "1" would never end its scroll and stay locked.
    scrolling = started;
    event3x3Chosen.raise(r.upperChoice, r.lowerChoice);
}

// Unlocks the reel, then settles its options, then repeats the scroll if a button is held. The
// order matters: scroll3x3Reel refuses a locked reel and reads the positions set here.
void COItemStationWithShowPoint::on3x3ReelStopped(KZEntity* option) {
    if (!d->record3x3 || !option) {
        return;
    }
    Station3x3Record& r = *d->record3x3;
    KZEntity* reel = option->getParent();
    if (reel == r.upper) {
        r.upperScrolling = false;
    } else if (reel == r.lower) {
        r.lowerScrolling = false;
    }
    for (int i = 0; reel && i < reel->getNumChildren(); ++i) {
        KZEntity* each = reel->getChildAt(i);
        auto rest = r.restPositions.find(each);
        if (rest != r.restPositions.end()) {
            if (CO2DNode* node = nodeOf(each)) {
                node->setPosX(rest->second);
            }
        }
    }
    // The held values name the pressed button's reel, which need not be the one that just stopped.
    // If that reel is still moving, the call does nothing and its own stop continues the
    // scrolling.
    if (r.held) {
        scroll3x3Reel(r.heldUpper, r.heldLeft);
    }
}

void COItemStationWithShowPoint::on3x3ButtonDown(KZEntity* button, int, int) {
    if (!d->record3x3) {
        return;
    }
    Station3x3Record& r = *d->record3x3;
    const bool upper = button == r.upperLeft || button == r.upperRight;
    const bool left = button == r.upperLeft || button == r.lowerLeft;
    scroll3x3Reel(upper, left);
    cutConnection(r.mouseUpConnection);
    // Listens to the input system and not to the button, so letting go anywhere on the screen ends
    // the hold. The lever uses the same connection, hence the cut before connecting.
    r.mouseUpConnection = KZCOInputSystem::instance()->eventLeftMouseUp.connect(
        this, &COItemStationWithShowPoint::on3x3ButtonUp);
    r.held = true;
    r.heldUpper = upper;
    r.heldLeft = left;
    showPicture(button, buttonPicture(r, button, "_Hit"));
    r.pressedButton = button;
}

void COItemStationWithShowPoint::on3x3ButtonUp(KZEntity*, int, int) {
    if (!d->record3x3) {
        return;
    }
    Station3x3Record& r = *d->record3x3;
    cutConnection(r.mouseUpConnection);
    // A running slide still finishes and snaps into place; clearing this flag just keeps
    // on3x3ReelStopped from starting another.
    r.held = false;
    // The release can happen away from the button, so the picture to reset comes from the record
    // and not from the event's entity.
    if (r.pressedButton) {
        showPicture(r.pressedButton, buttonPicture(r, r.pressedButton, ""));
    }
}

void COItemStationWithShowPoint::on3x3ButtonOver(KZEntity* button) {
    if (!d->record3x3) {
        return;
    }
    Station3x3Record& r = *d->record3x3;
    showPicture(button, buttonPicture(r, button, "_Over"));
    // The record has room for one mouse-out connection, so the earlier one is cut before the
    // button now under the pointer gets its own.
    cutConnection(r.overConnection);
    if (COMouse* mouse = button ? button->getComponent<COMouse>() : nullptr) {
        r.overConnection =
            mouse->eventMouseOut.connect(this, &COItemStationWithShowPoint::on3x3ButtonOut);
    }
}

void COItemStationWithShowPoint::on3x3ButtonOut(KZEntity* button) {
    if (!d->record3x3) {
        return;
    }
    Station3x3Record& r = *d->record3x3;
    showPicture(button, buttonPicture(r, button, ""));
    cutConnection(r.overConnection);
}

// ---- lever and product

void COItemStationWithShowPoint::on3x3LeverDown(KZEntity*, int, int) {
    if (!d->record3x3) {
        return;
    }
    Station3x3Record& r = *d->record3x3;
    cutConnection(r.mouseUpConnection);
    // As with the reel buttons, the release is caught wherever the pointer is, so the text hidden
    // for the press returns even if the pointer has left the lever.
    r.mouseUpConnection = KZCOInputSystem::instance()->eventLeftMouseUp.connect(
        this, &COItemStationWithShowPoint::on3x3LeverUp);
    setShown(leverText(r), false);
}

void COItemStationWithShowPoint::on3x3LeverUp(KZEntity*, int, int) {
    if (!d->record3x3) {
        return;
    }
    Station3x3Record& r = *d->record3x3;
    setShown(leverText(r), true);
    cutConnection(r.mouseUpConnection);
}

// Makes the goods of the two chosen options, puts them half transparent and unpickable on the
// slot, and starts the timer. An occupied slot or an unknown pairing ends the call before anything
// is changed. The lever stays disabled until on3x3ItemRemoved hears that the slot is free.
void COItemStationWithShowPoint::on3x3LeverClick(KZEntity*) {
    ShopFloor* playStage = stage();
    if (!d->record3x3 || !playStage || d->showPoints.empty()) {
        return;
    }
    Station3x3Record& r = *d->record3x3;
    KZEntity* slot = d->showPoints[0];
    COItemShowPoint* point = slot->getComponent<COItemShowPoint>();
    if (!point || point->getGoods()) {
        return;
    }
    const std::string picture =
        lookup3x3Picture(std::to_string(r.upperChoice), std::to_string(r.lowerChoice));
    if (picture.empty()) {
        KZLOG_ERROR("COItemStationWithShowPoint: no 3x3 goods for options %d and %d", r.upperChoice,
                    r.lowerChoice);
        return;
    }
    setShown(leverText(r), false);
    KZEntity* product = playStage->floorEntity()->addNewChild(owner()->zOrder() + 1, "");
    // One step above the station in the drawing order, so the product is not hidden behind it.
    playStage->addSpawnedItem(product);
    COItem* item = product->addComponent<COItem>();
    item->setPicName(picture);
    if (COItemGoods* goods = product->getComponent<COItemGoods>()) {
        goods->setOnSale(false);
        // Made here, not taken from a shelf: a click takes the product itself.
        goods->priv()->shelfGoods = false;
    }
    CO2DNode* place = nodeOf(slot);
    CO2DNode* node = nodeOf(product);
    // Centred across the slot and standing on its lower edge. A slot at (400, 300) of 80 by 100
    // and a product of 60 by 70 give x = 400 + 10 = 410 and y = 300 + 100 - 70 = 330. The picture
    // name has to be set before this, as the sums use the product's own size.
    if (place && node) {
        const KZ2DVec at = place->getGlobalPos();
        item->setX(static_cast<int>(at.x + (place->getWidth() - node->getWidth()) * 0.5f));
        item->setY(static_cast<int>(at.y + place->getHeight() - node->getHeight()));
    }
    if (CO2DRenderable* sprite = product->getComponent<CO2DRenderable>()) {
        sprite->setOpacity(0.7f);
    }
    setPickable(product, false);
    // The slot must hold the product before the timer starts, because on3x3TimerFinished finds it
    // through the slot.
    point->setGoods(product);
    if (COGraphicTimer* graphic = !d->timers.empty() && d->timers[0]
                                      ? d->timers[0]->getComponent<COGraphicTimer>()
                                      : nullptr) {
        graphic->start();
    }
    setLeverEnabled(r, false);
    event3x3Confirmed.raise();
}

// Turns the waiting product into goods the player can take. It also runs when complete3x3 raises
// the finish event by hand, and does nothing if the slot is empty.
void COItemStationWithShowPoint::on3x3TimerFinished(KZEntity*) {
    ShopFloor* playStage = stage();
    COItemShowPoint* point =
        d->showPoints.empty() ? nullptr : d->showPoints[0]->getComponent<COItemShowPoint>();
    KZEntity* product = point ? point->getGoods() : nullptr;
    if (!product) {
        return;
    }
    if (CO2DRenderable* sprite = product->getComponent<CO2DRenderable>()) {
        sprite->setOpacity(1.0f);
    }
    setPickable(product, true);
    COItem* item = product->getComponent<COItem>();
    // Draws attention to the product when at least one open request matches its name and colour.
    if (item && playStage && playStage->countOpenRequests(item->getName(), item->getColor()) > 0) {
        if (COItemGoods* goods = product->getComponent<COItemGoods>()) {
            goods->playBounce();
        }
        item->pulseGlow(0.1f, 0.1f, 0.1f, 0.3f, 2, 0.1f);
    }
}

// The stage reports pick-ups from the whole floor, so the item is compared with the slot's goods
// first. During a drag the slot keeps its goods. The lever is not touched here; that is left to
// on3x3ItemRemoved.
void COItemStationWithShowPoint::on3x3ItemPickedUp(KZEntity* item) {
    ShopFloor* playStage = stage();
    if (!playStage || playStage->isDragging() || d->showPoints.empty()) {
        return;
    }
    COItemShowPoint* point = d->showPoints[0]->getComponent<COItemShowPoint>();
    if (point && item && point->getGoods() == item) {
        point->clearGoods();
    }
}

// Reverses what the lever click did to the lever, so the next product can be made once the slot
// has been emptied.
void COItemStationWithShowPoint::on3x3ItemRemoved(KZEntity*, KZEntity*) {
    if (!d->record3x3) {
        return;
    }
    Station3x3Record& r = *d->record3x3;
    setShown(leverText(r), true);
    setLeverEnabled(r, true);
}

// Brings the station back to its starting state: timer stopped and hidden, slot empty, option "2"
// in the middle of both reels.
void COItemStationWithShowPoint::complete3x3() {
    if (!d->record3x3) {
        return;
    }
    Station3x3Record& r = *d->record3x3;
    KZEntity* timer = d->timers.empty() ? nullptr : d->timers[0];
    if (COTimer* clock = timer ? timer->getComponent<COTimer>() : nullptr) {
        clock->stop();
        setShown(timer, false);
        // Raised by hand so the finish handlers run although the timer was cut short. This comes
        // before the slot is cleared, while on3x3TimerFinished can still find the product.
        clock->eventFinish.raise(timer);
    }
    if (!d->showPoints.empty()) {
        COItemShowPoint* point = d->showPoints[0]->getComponent<COItemShowPoint>();
        if (KZEntity* product = point ? point->getGoods() : nullptr) {
            // Keeps the product alive through clearing and destruction, so the parent test below
            // still works on a valid entity.
            KZEntityPtr held(product);
            point->clearGoods();
            if (ShopFloor* playStage = stage()) {
                playStage->destroySpawnedItem(product);
            }
            if (product->getParent()) {
                KZEntityPtr gone = product->removeFromParent();
            }
        }
    }
    // The stopped slides are not relied on to report their end, so the locks are released here.
    // The choices of 2 must agree with the positions set below, where option "2" stands at 0.
    r.upperScrolling = false;
    r.lowerScrolling = false;
    r.upperChoice = 2;
    r.lowerChoice = 2;
    for (KZEntity* reel : {r.upper, r.lower}) {
        CO2DNode* middle = nodeOf(child(reel, "2"));
        if (!middle) {
            continue;
        }
        const float w = middle->getWidth();
        // With a width of 120 the options go to -120, 0 and 120. A reel without its option "2" is
        // skipped, since the spacing is taken from that option.
        const std::pair<const char*, float> places[] = {{"1", -w}, {"2", 0.0f}, {"3", w}};
        for (const auto& place : places) {
            KZEntity* option = child(reel, place.first);
            // A scroll still running would put the option back where it was heading.
            if (COAnimate* animate = option ? option->getComponent<COAnimate>() : nullptr) {
                animate->play(KZAnimationPtr());
            }
            // Dropped so that a later on3x3ReelStopped cannot move the option back to the target
            // of the abandoned scroll.
            r.restPositions.erase(option);
            if (CO2DNode* node = nodeOf(option)) {
                node->setPosX(place.second);
            }
        }
    }
}

// Shows the goods of a request on the hover pad and returns that pad. The colour is the upper key
// and the name the lower one: name "2" with colour "3" looks up "mall0_dept0_goods_3_2_3x3". Each
// successful call returns the same pad, so a new request replaces the picture of the last one.
// Null means there is no pad or no such goods.
KZEntityPtr COItemStationWithShowPoint::createResultItem(const std::string& name,
                                                         const std::string& color) {
    if (!d->record3x3 || !d->record3x3->hoverPad) {
        return KZEntityPtr();
    }
    const std::string picture = lookup3x3Picture(color, name);
    if (picture.empty()) {
        KZLOG_ERROR("COItemStationWithShowPoint: no 3x3 goods \"%s\" of colour \"%s\"",
                    name.c_str(), color.c_str());
        return KZEntityPtr();
    }
    // This item exists just to turn the picture name into a thumbnail name; it is not put on the
    // floor.
    KZEntityPtr temporary = KZEntitySystem::instance()->createEntity("");
    COItem* item = temporary->addComponent<COItem>();
    item->setPicName(picture);
    showPicture(d->record3x3->hoverPad->getByKey("result"), item->getThumbnailName());
    return d->record3x3->hoverPad;
}
