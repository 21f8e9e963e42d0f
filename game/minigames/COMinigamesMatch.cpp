/*
 * Deals pads with goods thumbnails, two of each picture, and has the player click equal ones
 * together. setStage collects the thumbnails, sets hearts and goal, and calls buildBoard.
 * onPadClicked judges a pair at once, but a timer of its own settles it later, so several pairs
 * can be waiting in correctPairs and wrongPairs together. Settling a right pair empties its pads
 * and may add progress, while a wrong pair gives its pads back, its heart already lost at the
 * click. pause and resume rebuild the look of the pads from these same lists.
 */
#include "minigames/COMinigamesMatch.h"
#include "minigames/MinigameThumbnails.h"

#include "base/EntityHelpers.h"
#include "base/FrontEnd.h"
#include "base/MRK3Save.h"
#include "core/KZLog.h"
#include "core/KZMath.h"
#include "core/KZStringUtil.h"
#include "minigames/MinigameSteps.h"
#include "platform/KZSoundMgr.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COMouse.h"
#include "ui/COTimer.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace {

constexpr int kMatchColumns = 8;
// Five rows of eight, exactly two cells for each of the 20 pairs. Raising kPairs alone would leave
// buildBoard without free cells.
constexpr int kMatchCells = 40;
constexpr int kPairs = 20;
constexpr float kMatchPitch = 100.0f;
constexpr float kMatchFirstX = 243.0f;
constexpr float kMatchFirstY = 100.0f;
constexpr int kPadZ = 100;
constexpr int kMatchHearts = 5;
constexpr const char* kPad = "minigamesCirclePad";
constexpr const char* kPadSelected = "minigamesCirclePadSelected";

using Pair = std::pair<KZEntity*, KZEntity*>;

// |r mod n| with r the generator's next output read as a signed number.
using minigames::randomIndex;
using minigames::setVisible;

using entityhelp::firstChild;

// On a judged pad this is the feedback; on a pad without feedback it is the thumbnail itself.
// resume relies on both cases.
KZEntity* lastChild(KZEntity* entity) {
    const int count = entity ? entity->getNumChildren() : 0;
    return count > 0 ? entity->getChildAt(count - 1) : nullptr;
}

using entityhelp::showPicture;

using minigames::setMouse;

// Takes off the feedback a judged pad carries behind its thumbnail.
void removeFeedback(KZEntity* pad) {
    // Child 0 is the thumbnail and must stay, so a pad with a single child is left alone.
    if (pad && pad->getNumChildren() > 1) {
        pad->removeChildAt(pad->getNumChildren() - 1);
    }
}

} // namespace

struct COMinigamesMatchPrivate {
    // The full stock, from which nothing is taken: buildBoard draws from a copy so that restart
    // can deal from all of it again.
    ThumbnailMap items;
    std::vector<KZEntity*> pads;
    // Timers of pairs judged but not yet settled, kept so that pause can stop them and restart can
    // remove them.
    std::vector<KZEntity*> pairTimers;
    KZEntity* selectedPad = nullptr;
    int maxHearts = 0;
    int hearts = 0;
    // Counts settled pairs only; right pairs whose timer still runs are in correctPairs.
    int pairsFound = 0;
    // Both waiting lists are queues: clicks add at the back and timers settle the front.
    std::vector<Pair> correctPairs;
    std::vector<Pair> wrongPairs;
    // Remembered because their thumbnails are still there, only hidden, and resume has to hide
    // them again.
    std::vector<Pair> completedPairs;
    // Pairs one board deals: 20, or every thumbnail there is when fewer exist.
    int pairCount = 0;
};

void COMinigamesMatch::registerClass() {
    declareComponentClass<COMinigamesMatch, COMinigames>("COMinigamesMatch");
}

COMinigamesMatch::COMinigamesMatch(KZEntity* owner)
    : COMinigames(owner), m(new COMinigamesMatchPrivate()) {}

COMinigamesMatch::~COMinigamesMatch() = default;

const std::vector<KZEntity*>& COMinigamesMatch::getPads() const {
    return m->pads;
}
int COMinigamesMatch::getHearts() const {
    return m->hearts;
}
int COMinigamesMatch::getPairsFound() const {
    return m->pairsFound;
}
int COMinigamesMatch::getPairCount() const {
    return m->pairCount;
}
KZEntity* COMinigamesMatch::getSelectedPad() const {
    return m->selectedPad;
}
const std::vector<KZEntity*>& COMinigamesMatch::getPairTimers() const {
    return m->pairTimers;
}
const std::vector<Pair>& COMinigamesMatch::getWrongPairs() const {
    return m->wrongPairs;
}
const std::vector<Pair>& COMinigamesMatch::getCorrectPairs() const {
    return m->correctPairs;
}
const std::vector<Pair>& COMinigamesMatch::getCompletedPairs() const {
    return m->completedPairs;
}

// This name is what decides a match. A pad without a thumbnail picture gives an empty string.
std::string COMinigamesMatch::thumbnailOf(KZEntity* pad) {
    auto* anim = firstChild(pad) ? firstChild(pad)->getComponent<CO2DAnim>() : nullptr;
    return anim ? anim->getResourceName() : std::string();
}

void COMinigamesMatch::fillItems() {
    for (const std::string& department : MRK3Save::getOpenDepartments()) {
        scanThumbnails(department, m->items, kWho);
    }
    int thumbnails = 0;
    for (const auto& goods : m->items) {
        thumbnails += static_cast<int>(goods.second.size());
    }
    // With 13 thumbnails the board has 13 pairs on 26 of its 40 cells.
    m->pairCount = std::min(thumbnails, kPairs);
}

void COMinigamesMatch::setStage(std::string stageName) {
    KZLOG_DEBUG("match");
    COMinigames::setStage(stageName);
    // Sets pairCount, which the goal and the board below are both worked out from.
    fillItems();
    m->maxHearts = kMatchHearts;
    m->hearts = kMatchHearts;
    updateHearts();
    buildConsole();
    if (m->pairCount == 0) {
        KZLOG_ERROR("%s: the open departments have no goods thumbnails; no board", kWho);
    } else if (m->pairCount < kPairs) {
        KZLOG_ERROR("%s: only %d goods thumbnails; a smaller board", kWho, m->pairCount);
    }
    // Two pairs a goal; an odd last pair counts too.
    setGoal((m->pairCount + 1) / 2);
    buildBoard();
    KZLOG_DEBUG("after match");
}

void COMinigamesMatch::buildBoard() {
    auto pool = m->items;
    std::vector<int> free;
    for (int cell = 0; cell < kMatchCells; ++cell) {
        free.push_back(cell);
    }
    // The goods is drawn first and then one of its colours, so a goods with many colours is no
    // likelier to be picked than one with a single colour.
    for (int pair = 0; pair < m->pairCount && !pool.empty(); ++pair) {
        auto goods = pool.begin();
        std::advance(goods, randomIndex(static_cast<int>(pool.size())));
        auto colour = goods->second.begin();
        std::advance(colour, randomIndex(static_cast<int>(goods->second.size())));
        // A copy, since the entry it comes from is erased before the next pair.
        const std::string picture = colour->second;
        for (int twice = 0; twice < 2; ++twice) {
            const int k = randomIndex(static_cast<int>(free.size()));
            const int cell = free[k];
            // A used cell leaves the list, so no two pads share a place.
            free.erase(free.begin() + k);
            KZEntity* pad = owner()->addNewChild(kPadZ, "");
            m->pads.push_back(pad);
            // The node first, so the picture sizes it.
            auto* node = pad->addComponent<CO2DNode>();
            // Cell 19 has column 3 and row 2, which gives x 243 + 300 = 543 and y 100 + 200 = 300.
            node->setPos(kMatchFirstX + (cell % kMatchColumns) * kMatchPitch,
                         kMatchFirstY + (cell / kMatchColumns) * kMatchPitch);
            pad->addComponent<CO2DAnim>()->setResourceName(kPad);
            pad->addComponent<COMouse>()->eventLeftMouseClick.connect(
                this, &COMinigamesMatch::onPadClicked);
            // The thumbnail must be the pad's first child: thumbnailOf, pause and removeFeedback
            // all count on that.
            KZEntity* thumbnail = pad->appendNewChild("");
            auto* thumbnailNode = thumbnail->addComponent<CO2DNode>();
            thumbnailNode->setPosType(CO2D_CENTER);
            thumbnailNode->setRefPosType(CO2D_CENTER);
            thumbnail->addComponent<CO2DAnim>()->setResourceName(picture);
        }
        // Each thumbnail is dealt to one pair at most. A goods with none left must go too, or a
        // later draw would ask randomIndex for an index out of 0.
        goods->second.erase(colour);
        if (goods->second.empty()) {
            pool.erase(goods);
        }
    }
}

void COMinigamesMatch::onPadClicked(KZEntity* pad) {
    if (!m->selectedPad) {
        m->selectedPad = pad;
        showPicture(pad, kPadSelected);
        return;
    }
    // A second click on the selected pad neither deselects it nor counts as a pair.
    if (pad == m->selectedPad) {
        return;
    }
    KZEntity* first = m->selectedPad;
    showPicture(pad, kPadSelected);
    // One timer for each pair, so the player can go on to other pads while this feedback is
    // showing.
    KZEntity* timer = owner()->appendNewChild("minigamesMatchTimer");
    m->pairTimers.push_back(timer);
    auto* clock = requireComponent<COTimer>(timer, "minigamesMatchTimer", kWho);
    if (clock) {
        clock->start();
    }
    // Judged pads take no clicks while they wait. onWrongPairTimer turns the mouse on again; a
    // right pair stays off for good.
    setMouse(pad, false);
    setMouse(first, false);
    const bool right = thumbnailOf(first) == thumbnailOf(pad);
    if (right) {
        pad->appendNewChild("minigamesMatchCorrect");
        first->appendNewChild("minigamesMatchCorrect");
        if (clock) {
            clock->eventFinish.connect(this, &COMinigamesMatch::onCorrectPairTimer);
        }
        m->correctPairs.emplace_back(pad, first);
        // The last pair wins the board as it is clicked: the reward must not wait for its
        // feedback and the goal mark's fade.
        const int cleared = m->pairsFound + int(m->correctPairs.size());
        // Counts the right pairs still waiting as if they were settled. With 20 pairs, 18 found
        // and 2 waiting, this passes goalsOf(20) - goalsOf(18) = 10 - 9 = 1.
        creditWinIfSure(goalsOf(cleared) - goalsOf(m->pairsFound));
    } else {
        --m->hearts;
        KZSoundMgr::instance()->play("minigameLoseHeart", true);
        // May end the attempt; the pair is still judged.
        updateHearts();
        if (clock) {
            clock->eventFinish.connect(this, &COMinigamesMatch::onWrongPairTimer);
        }
        m->wrongPairs.emplace_back(pad, first);
        pad->appendNewChild("minigamesMatchIncorrect");
        first->appendNewChild("minigamesMatchIncorrect");
    }
    m->selectedPad = nullptr;
    // Without its timer the pair settles at once.
    if (!clock) {
        if (right) {
            onCorrectPairTimer(timer);
        } else {
            onWrongPairTimer(timer);
        }
    }
}

void COMinigamesMatch::dropTimer(KZEntity* timer) {
    // Taken off the list before it leaves the tree, so pause and resume do not reach a removed
    // timer. A null or unlisted timer is tolerated.
    auto found = std::find(m->pairTimers.begin(), m->pairTimers.end(), timer);
    if (found != m->pairTimers.end()) {
        m->pairTimers.erase(found);
    }
    if (timer) {
        timer->removeFromParent();
    }
}

void COMinigamesMatch::onCorrectPairTimer(KZEntity* timer) {
    dropTimer(timer);
    if (!m->correctPairs.empty()) {
        // Settles the oldest waiting pair without asking which pair the timer was made for, so it
        // depends on timers finishing in the order of the clicks.
        const Pair pair = m->correctPairs.front();
        m->correctPairs.erase(m->correctPairs.begin());
        m->completedPairs.push_back(pair);
        for (KZEntity* pad : {pair.first, pair.second}) {
            showPicture(pad, kPad);
            // The thumbnail is hidden and not removed; the empty pad keeps its place on the board.
            setVisible(firstChild(pad), false);
            removeFeedback(pad);
        }
    }
    ++m->pairsFound;
    // Adds only what this pair completes: with 20 pairs the first adds 0 and the second adds 1.
    const int goals = goalsOf(m->pairsFound) - goalsOf(m->pairsFound - 1);
    if (goals > 0) {
        addProgress(goals);
    }
}

int COMinigamesMatch::goalsOf(int pairs) const {
    // Two pairs make a goal, and the last pair rounds up. With 7 pairs, 6 found give 3 goals and 7
    // give 4.
    return pairs >= m->pairCount ? (m->pairCount + 1) / 2 : pairs / 2;
}

void COMinigamesMatch::onWrongPairTimer(KZEntity* timer) {
    dropTimer(timer);
    if (m->wrongPairs.empty()) {
        return;
    }
    const Pair pair = m->wrongPairs.front();
    m->wrongPairs.erase(m->wrongPairs.begin());
    for (KZEntity* pad : {pair.first, pair.second}) {
        // The pads return to play with their thumbnails still showing, but the lost heart is not
        // given back.
        setMouse(pad, true);
        showPicture(pad, kPad);
        removeFeedback(pad);
    }
}

void COMinigamesMatch::updateHearts() {
    for (int i = 1; i <= m->maxHearts; ++i) {
        if (auto* anim =
                findKeyedComponent<CO2DAnim>(owner(), formatString("heart%d", i), kWho)) {
            // With 3 hearts left, heart1 to heart3 are full and heart4 and heart5 empty.
            anim->setResourceName(i <= m->hearts ? "minigamesIconHeart"
                                                 : "minigamesIconHeartEmpty");
        }
    }
    // Callers that start an attempt must fill hearts before calling, or this would end it at once.
    if (m->hearts == 0) {
        endGame("incomplete");
    }
}

void COMinigamesMatch::pause() {
    COMinigames::pause();
    // Runs on every pause, nested ones included; hiding what is already hidden changes nothing.
    for (KZEntity* pad : m->pads) {
        setVisible(firstChild(pad), false);
    }
    for (KZEntity* timer : m->pairTimers) {
        if (auto* clock = timer->getComponent<COTimer>()) {
            clock->pause();
        }
    }
    for (const Pair& pair : m->wrongPairs) {
        for (KZEntity* pad : {pair.first, pair.second}) {
            // A waiting wrong pair still carries its feedback, so the last child is that and not
            // the thumbnail.
            setVisible(lastChild(pad), false);
            showPicture(pad, kPad);
        }
    }
}

void COMinigamesMatch::resume() {
    const int before = getPauseCount();
    COMinigames::resume();
    // Goes on only when this call ended the last pause: a resume without a pause, or one inside an
    // outer pause, changes no pads.
    if (before == 0 || getPauseCount() != 0) {
        return;
    }
    // Shows the thumbnails of finished pairs as well, so the loop over completedPairs must come
    // after this one to hide them again.
    for (KZEntity* pad : m->pads) {
        setVisible(firstChild(pad), true);
    }
    for (KZEntity* timer : m->pairTimers) {
        if (auto* clock = timer->getComponent<COTimer>()) {
            clock->start();
        }
    }
    for (const Pair& pair : m->correctPairs) {
        for (KZEntity* pad : {pair.first, pair.second}) {
            setVisible(lastChild(pad), true);
            showPicture(pad, kPadSelected);
        }
    }
    for (const Pair& pair : m->completedPairs) {
        for (KZEntity* pad : {pair.first, pair.second}) {
            // The feedback went when the pair was settled, so the last child here is the
            // thumbnail.
            setVisible(lastChild(pad), false);
            showPicture(pad, kPad);
        }
    }
    for (const Pair& pair : m->wrongPairs) {
        for (KZEntity* pad : {pair.first, pair.second}) {
            setVisible(lastChild(pad), true);
            showPicture(pad, kPadSelected);
        }
    }
}

void COMinigamesMatch::restart() {
    // Refilled first, because updateHearts ends the attempt when it finds none.
    m->hearts = m->maxHearts;
    updateHearts();
    for (KZEntity* pad : m->pads) {
        setVisible(pad, false);
        pad->removeFromParent();
    }
    m->pads.clear();
    // A timer left running could finish during the next board and settle a pair there too early.
    for (KZEntity* timer : m->pairTimers) {
        timer->removeFromParent();
    }
    m->pairTimers.clear();
    m->correctPairs.clear();
    m->completedPairs.clear();
    m->wrongPairs.clear();
    m->selectedPad = nullptr;
    // Draws new pairs from the untouched stock. pairCount stays as setStage found it, so the goal
    // still holds.
    buildBoard();
    m->pairsFound = 0;
}
