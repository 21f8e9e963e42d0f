/*
 * Builds a pool of goods pictures from the open departments, deals pairs with one partner removed
 * onto a fixed grid, and judges each press against the remembered odd slot. The stage call fills
 * the pool and creates the pads and items once; later deals only reuse those entities, so each
 * deal has to undo what the last animation left on them. A right press locks the board until the
 * check mark's animation ends, and that event counts the find and deals again. A wrong press costs
 * a heart and leaves the deal standing. Pausing hides the items and freezes a running find.
 */
#include "minigames/COMinigamesOddOneOut.h"

#include "base/FrontEnd.h"
#include "base/MRK3Save.h"
#include "core/KZLog.h"
#include "core/KZMath.h"
#include "core/KZStringUtil.h"
#include "files/PLDBTable.h"
#include "minigames/MinigameSteps.h"
#include "minigames/MinigameThumbnails.h"
#include "platform/KZSoundMgr.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COAnimate.h"
#include "scene/COMouse.h"
#include "scene/KZAnimation.h"

#include <cstdlib>
#include <set>

namespace {

constexpr int kOddRows = COMinigamesOddOneOut::kRows;
// Eight pictures twice make 16 items, and taking one copy away leaves 15, exactly the 3 x 5 slots.
// A change to the grid size needs a matching change here.
constexpr int kDistinct = 8;
constexpr int kOddHearts = 5;
constexpr int kOddGoal = 5;
constexpr float kOddFirstX = 528.0f;
constexpr float kOddFirstY = 200.0f;
constexpr float kOddPitch = 103.0f;

using minigames::randomIndex;
using minigames::setVisible;

using entityhelp::showPicture;

// Does nothing for a null entity or one without COAnimate, so callers may pass a check mark that
// was never found.
void setAnimPaused(KZEntity* entity, bool paused) {
    if (auto* animate = entity ? entity->getComponent<COAnimate>() : nullptr) {
        animate->setPaused(paused);
    }
}

} // namespace

struct COMinigamesOddOneOutPrivate {
    // The pool for the whole stage, in which each picture occurs once. newDeal() draws from a copy
    // and leaves this list as it is.
    std::vector<StringTriple> allItems;
    // Items of the current deal still waiting for a slot; newDeal() takes them out one by one
    // until the list is empty.
    std::vector<StringTriple> dealItems;
    // Pads and items are parallel arrays: the item at [r][c] lies on the pad at [r][c]. A press
    // arrives with the pad, and its indices lead to the item.
    KZEntity* pads[kOddRows][COMinigamesOddOneOut::kColumns] = {};
    KZEntity* itemEntities[kOddRows][COMinigamesOddOneOut::kColumns] = {};
    // The resting place of each slot, kept because a found item flies away from it and the next
    // deal must put it back.
    KZ2DVec slotPositions[kOddRows][COMinigamesOddOneOut::kColumns];
    // Slots the deal left empty stay hidden and deaf when fewer items exist than slots.
    bool slotUsed[kOddRows][COMinigamesOddOneOut::kColumns] = {};
    int oddRow = 0;
    int oddColumn = 0;
    bool setUpDone = false;
    // Set by the right press and cleared by the next deal. While it is set, presses are ignored
    // and the end of the mark's animation counts as a find.
    bool answered = false;
    KZEntity* checkMark = nullptr;
    KZEntity* boxOver = nullptr;
    // The found item, from the right press until the next deal. While it is set, pause() and
    // resume() also hold and release the mark and this item.
    KZEntity* flyingItem = nullptr;
    int heartsLost = 0;
};

void COMinigamesOddOneOut::registerClass() {
    declareComponentClass<COMinigamesOddOneOut, COMinigames>("COMinigamesOddOneOut");
}

COMinigamesOddOneOut::COMinigamesOddOneOut(KZEntity* owner)
    : COMinigames(owner), d(new COMinigamesOddOneOutPrivate()) {
    // The keyed children are looked up at the first update rather than here; setUpDone turns every
    // later update into an early return.
    owner->eventUpdate.connect(this, &COMinigamesOddOneOut::onFirstUpdate);
}

COMinigamesOddOneOut::~COMinigamesOddOneOut() = default;

const std::vector<StringTriple>& COMinigamesOddOneOut::getAllItems() const {
    return d->allItems;
}
// The indices are not checked: row must be 0 to 2 and column 0 to 4. The result is null until
// setStage() has built the grid.
KZEntity* COMinigamesOddOneOut::getPad(int row, int column) const {
    return d->pads[row][column];
}
KZEntity* COMinigamesOddOneOut::getItem(int row, int column) const {
    return d->itemEntities[row][column];
}
int COMinigamesOddOneOut::getOddRow() const {
    return d->oddRow;
}
int COMinigamesOddOneOut::getOddColumn() const {
    return d->oddColumn;
}
int COMinigamesOddOneOut::getHeartsLost() const {
    return d->heartsLost;
}
bool COMinigamesOddOneOut::isAnswered() const {
    return d->answered;
}
KZEntity* COMinigamesOddOneOut::getFlyingItem() const {
    return d->flyingItem;
}
KZEntity* COMinigamesOddOneOut::getCheckMark() const {
    return d->checkMark;
}
bool COMinigamesOddOneOut::isSlotUsed(int row, int column) const {
    return d->slotUsed[row][column];
}

// The board's middle column: the board stands right of the screen's middle.
float COMinigamesOddOneOut::boardCentreX() const {
    // The division is between integers, 5 / 2 = 2, which is the index of the middle column: 528 +
    // 103 * 2 = 734.
    return kOddFirstX + kOddPitch * (kColumns / 2);
}

// Meant to run once per object, since it appends to the pool and creates a full set of pads and
// items on each call.
void COMinigamesOddOneOut::setStage(std::string stageName) {
    KZLOG_DEBUG("odd");
    COMinigames::setStage(stageName);
    // A thumbnail shown by two rows would look like a pair, so each picture counts once.
    std::set<std::string> pictures;
    // Keeps every department's thumbnails after its table has been read, for the second pass that
    // runs only when the tables give too few items.
    std::vector<ThumbnailMap> floors;
    for (const std::string& department : MRK3Save::getOpenDepartments()) {
        PLDBTable table;
        const std::string path = formatString("/assets/floor/%s/items.xml", department.c_str());
        if (!table.load(path)) {
            KZLOG_ERROR("%s: cannot read %s", kWho, path.c_str());
        }
        ThumbnailMap thumbnails;
        scanThumbnails(department, thumbnails, kWho);
        for (int i = 0; i < table.getRecordCount(); ++i) {
            KZPropertySet* row = table.getRecordAt(i);
            if (!row) {
                continue;
            }
            const std::string goods = row->getString("nameKey");
            const std::string colour = row->getString("color");
            auto byGoods = thumbnails.find(goods);
            if (byGoods == thumbnails.end()) {
                continue;
            }
            auto byColour = byGoods->second.find(colour);
            // The order of the two tests matters: a picture is marked as seen only when the colour
            // exists, and a picture already seen, even from another department, is skipped.
            if (byColour == byGoods->second.end() || !pictures.insert(byColour->second).second) {
                continue;
            }
            d->allItems.push_back({goods, colour, byColour->second});
        }
        floors.push_back(std::move(thumbnails));
    }
    // A floor of few goods still fills the board: its other thumbnails (the goods' colours it
    // does not sell) join them.
    if (static_cast<int>(d->allItems.size()) < kDistinct) {
        // This pass does not stop at eight. It adds every picture not yet in the pool, so the
        // random draw has the full choice.
        for (const ThumbnailMap& thumbnails : floors) {
            for (const auto& [goods, colours] : thumbnails) {
                for (const auto& [colour, picture] : colours) {
                    if (pictures.insert(picture).second) {
                        d->allItems.push_back({goods, colour, picture});
                    }
                }
            }
        }
    }
    if (d->allItems.empty()) {
        KZLOG_ERROR("%s: the open departments have no goods with thumbnails; no deal", kWho);
    } else if (static_cast<int>(d->allItems.size()) < kDistinct) {
        KZLOG_ERROR("%s: only %d goods with thumbnails; a smaller deal", kWho,
                    static_cast<int>(d->allItems.size()));
    }
    for (int c = 0; c < COMinigamesOddOneOut::kColumns; ++c) {
        for (int r = 0; r < kOddRows; ++r) {
            // Pads and items are placed by their centres. Column 2, row 1 gives x = 528 + 206 =
            // 734 and y = 200 + 103 = 303.
            const KZ2DVec centre(kOddFirstX + kOddPitch * c, kOddFirstY + kOddPitch * r);
            KZEntity* pad = owner()->appendNewChild("");
            auto* padNode = pad->addComponent<CO2DNode>();
            padNode->setRefPosType(CO2D_CENTER);
            padNode->setPos(centre.x, centre.y);
            pad->addComponent<CO2DAnim>()->setResourceName("minigamesCirclePad");
            pad->addComponent<COMouse>()->eventLeftMouseDown.connect(
                this, &COMinigamesOddOneOut::onPadPressed);
            KZEntity* item = owner()->appendNewChild("");
            item->addComponent<CO2DNode>()->setRefPosType(CO2D_CENTER);
            item->addComponent<CO2DAnim>();
            item->addComponent<COAnimate>();
            d->pads[r][c] = pad;
            d->itemEntities[r][c] = item;
            d->slotPositions[r][c] = centre;
        }
    }
    newDeal();
    KZLOG_DEBUG("after odd");
}

void COMinigamesOddOneOut::onFirstUpdate(KZEntity*, float) {
    if (d->setUpDone) {
        return;
    }
    d->setUpDone = true;
    d->checkMark = findKeyed(owner(), "check", kWho);
    if (d->checkMark) {
        // The mark goes 500 above the minigame and the box 1000 above it, so the box ranks over
        // the mark.
        d->checkMark->changeZOrder(owner()->zOrder() + 500, false);
        if (auto* animate = requireComponent<COAnimate>(d->checkMark, "check", kWho)) {
            animate->eventFinished.connect(this, &COMinigamesOddOneOut::onMarkFinished);
        }
    }
    d->boxOver = findKeyed(owner(), "boxOver", kWho);
    if (d->boxOver) {
        d->boxOver->changeZOrder(owner()->zOrder() + 1000, false);
    }
    buildConsole();
    setGoal(kOddGoal);
}

// Draws up to eight different items, doubles them, removes one copy and scatters the rest at
// random. It also resets the lock, the flight and each item's look, so it can follow a find as
// well as a restart in the middle of one.
void COMinigamesOddOneOut::newDeal() {
    d->answered = false;
    d->flyingItem = nullptr;
    d->dealItems.clear();
    std::vector<StringTriple> pool = d->allItems;
    const int distinct = std::min(kDistinct, static_cast<int>(pool.size()));
    for (int i = 0; i < distinct; ++i) {
        const int k = randomIndex(static_cast<int>(pool.size()));
        d->dealItems.push_back(pool[k]);
        pool.erase(pool.begin() + k);
    }
    // The copies are appended behind the originals while reading only the first `distinct`
    // entries, so the growing list is never read past its originals.
    for (int i = 0; i < distinct; ++i) {
        d->dealItems.push_back(d->dealItems[i]);
    }
    std::string oddPicture;
    // The front entry loses one of its two copies, so its picture is now the one without a
    // partner. As the draw was random, taking the front is a random choice too.
    if (!d->dealItems.empty()) {
        oddPicture = d->dealItems.front().third;
        d->dealItems.erase(d->dealItems.begin());
    }
    for (int c = 0; c < COMinigamesOddOneOut::kColumns; ++c) {
        for (int r = 0; r < kOddRows; ++r) {
            KZEntity* item = d->itemEntities[r][c];
            if (!item) {
                continue;
            }
            // An item flown in the last attempt must not be carried on by its old flight.
            if (auto* animate = item->getComponent<COAnimate>()) {
                animate->play(nullptr);
            }
            // Slots fill column by column until the items run out. With three different pictures,
            // 3 * 2 - 1 = 5 items fill column 0 and the top two rows of column 1; the other pads
            // are hidden and cannot be picked.
            const bool used = !d->dealItems.empty();
            d->slotUsed[r][c] = used;
            if (auto* mouse = d->pads[r][c]->getComponent<COMouse>()) {
                mouse->setPickEnabled(used);
            }
            setVisible(d->pads[r][c], used);
            if (!used) {
                setVisible(item, false);
                continue;
            }
            const int k = randomIndex(static_cast<int>(d->dealItems.size()));
            const StringTriple dealt = d->dealItems[k];
            d->dealItems.erase(d->dealItems.begin() + k);
            showPicture(item, dealt.third);
            auto* node = item->getComponent<CO2DNode>();
            // Position, scale and opacity are all set again because the flight may have moved the
            // item to the box and faded it to nothing.
            node->setPos(d->slotPositions[r][c].x, d->slotPositions[r][c].y);
            node->setScaling(1.0f);
            item->getComponent<CO2DRenderable>()->setOpacity(1.0f);
            // A deal made during a pause keeps its items hidden; resume() shows them through
            // showItems().
            setVisible(item, getPauseCount() == 0);
            // Pool pictures are unique, so just one dealt item can match and the slot is set once
            // per deal.
            if (dealt.third == oddPicture) {
                d->oddRow = r;
                d->oddColumn = c;
            }
        }
    }
}

// Finds the pad's slot, starts the mark and the item's pulse, then takes the right or the wrong
// path. The progress itself is added in countFound(), not here, unless there is no mark to wait
// for.
void COMinigamesOddOneOut::onPadPressed(KZEntity* pad, int, int) {
    if (d->answered) {
        return;
    }
    int row = -1;
    int column = -1;
    for (int c = 0; c < COMinigamesOddOneOut::kColumns; ++c) {
        for (int r = 0; r < kOddRows; ++r) {
            if (d->pads[r][c] == pad) {
                row = r;
                column = c;
            }
        }
    }
    // The row is tested first, so a pad that is not on the grid never indexes slotUsed with -1.
    if (row < 0 || !d->slotUsed[row][column]) {
        return;
    }
    d->answered = row == d->oddRow && column == d->oddColumn;
    KZEntity* pressed = d->itemEntities[row][column];
    auto* mark = d->checkMark ? d->checkMark->getComponent<COAnimate>() : nullptr;
    if (mark) {
        // The mark fades in over 0.1 s, holds until 1.0 s and is gone at 1.3 s. The same animation
        // serves right and wrong presses; only the picture differs.
        KZAnimationPtr fade(new KZAnimation());
        const int renderable = CO2DRenderable::classId();
        for (const auto& key : {std::make_pair(0.0f, 0.0f), std::make_pair(0.1f, 1.0f),
                                std::make_pair(1.0f, 1.0f), std::make_pair(1.3f, 0.0f)}) {
            KZAnimation::addKey(renderable, "opacity", fade.get(), key.first, key.second);
        }
        mark->play(fade);
    }
    // Two beats up to 1.2 times the size, ending at normal size after 0.4 s. The flight keys for a
    // right press are added to this same animation.
    KZAnimationPtr pulse(new KZAnimation());
    const int nodeClass = CO2DNode::classId();
    for (const auto& key : {std::make_pair(0.0f, 1.0f), std::make_pair(0.1f, 1.2f),
                            std::make_pair(0.2f, 1.0f), std::make_pair(0.3f, 1.2f),
                            std::make_pair(0.4f, 1.0f)}) {
        KZAnimation::addKey(nodeClass, "scaling", pulse.get(), key.first, key.second);
    }
    auto* animate = pressed->getComponent<COAnimate>();
    if (d->answered) {
        // The last find wins as it is pressed: the reward must not wait for the mark's fade.
        creditWinIfSure(1);
        showPicture(d->checkMark, "pic_miniGamesMarkTrue");
        // Without the box the found item only pulses where it lies.
        if (auto* box = d->boxOver ? d->boxOver->getComponent<CO2DNode>() : nullptr) {
            // The flight starts at 0.4 s, when the pulse ends, and arrives at 0.8 s. The item
            // fades out between 0.6 s and 0.7 s, before arrival, and all of it is over before the
            // mark ends at 1.3 s and triggers the next deal.
            const KZ2DVec from = pressed->getComponent<CO2DNode>()->getPos();
            const KZ2DVec to = box->getPos();
            KZAnimation::addKey(nodeClass, "pos.x", pulse.get(), 0.4f, from.x);
            KZAnimation::addKey(nodeClass, "pos.x", pulse.get(), 0.8f, to.x);
            KZAnimation::addKey(nodeClass, "pos.y", pulse.get(), 0.4f, from.y);
            KZAnimation::addKey(nodeClass, "pos.y", pulse.get(), 0.8f, to.y);
            const int renderable = CO2DRenderable::classId();
            KZAnimation::addKey(renderable, "opacity", pulse.get(), 0.6f, 1.0f);
            KZAnimation::addKey(renderable, "opacity", pulse.get(), 0.7f, 0.0f);
        }
        d->flyingItem = pressed;
        animate->play(pulse);
        // The goal is counted at the mark's end; without a mark it is counted now.
        if (!mark) {
            KZLOG_ERROR("%s: no mark to wait for; the find counts at once", kWho);
            countFound();
        }
        return;
    }
    showPicture(d->checkMark, "pic_miniGamesMarkFalse");
    ++d->heartsLost;
    KZSoundMgr::instance()->play("minigameLoseHeart", true);
    bool ended = false;
    if (d->heartsLost >= kOddHearts) {
        endGame("incomplete");
        ended = true;
    }
    updateHearts();
    // The press that loses the last heart starts no pulse, because the attempt has already been
    // ended above.
    if (!ended) {
        animate->play(pulse);
    }
}

// Runs after wrong marks too, where the flag is false and nothing is counted. A restart during the
// fade clears the flag as well, so the old find does not count in the new attempt.
void COMinigamesOddOneOut::onMarkFinished(KZEntity*) {
    if (d->answered) {
        countFound();
    }
}

// After the last find no new deal follows, so the answered flag stays set and the pads remain
// deaf.
void COMinigamesOddOneOut::countFound() {
    addProgress(1);
    if (getProgress() < getGoal()) {
        newDeal();
    }
}

// Redraws all five hearts from the count, so it serves both a loss and a restart. Hearts empty
// from number 1 upwards: with two lost, heart1 and heart2 are empty.
void COMinigamesOddOneOut::updateHearts() {
    for (int i = 1; i <= kOddHearts; ++i) {
        if (auto* anim =
                findKeyedComponent<CO2DAnim>(owner(), formatString("heart%d", i), kWho)) {
            anim->setResourceName(i <= d->heartsLost ? "minigamesIconHeartEmpty"
                                                     : "minigamesIconHeart");
        }
    }
}

void COMinigamesOddOneOut::restart() {
    d->heartsLost = 0;
    updateHearts();
    newDeal();
}

// Touches the items alone; the pads stay in view. Slots unused in this deal stay hidden even when
// items are shown.
void COMinigamesOddOneOut::showItems(bool shown) {
    for (int c = 0; c < COMinigamesOddOneOut::kColumns; ++c) {
        for (int r = 0; r < kOddRows; ++r) {
            setVisible(d->itemEntities[r][c], shown && d->slotUsed[r][c]);
        }
    }
}

void COMinigamesOddOneOut::pause() {
    COMinigames::pause();
    showItems(false);
    if (d->flyingItem) {
        setAnimPaused(d->checkMark, true);
        setAnimPaused(d->flyingItem, true);
    }
}

void COMinigamesOddOneOut::resume() {
    COMinigames::resume();
    // Pauses can nest, so items return and animations run on only when the last one is lifted. The
    // base call must come first, as the count is read after it.
    if (getPauseCount() != 0) {
        return;
    }
    showItems(true);
    if (d->flyingItem) {
        setAnimPaused(d->checkMark, false);
        setAnimPaused(d->flyingItem, false);
    }
}
