#include "minigames/COMinigames.h"

#include "base/COPadKeys.h"
#include "base/EntityHelpers.h"
#include "base/FrontEnd.h"
#include "base/MRK3Save.h"
#include "base/ScreenChanges.h"
#include "core/KZCheckedFormat.h"
#include "core/KZLog.h"
#include "core/KZMath.h"
#include "core/KZStringUtil.h"
#include "entity/KZEntitySystem.h"
#include "entity/KZEntityTypeMgr.h"
#include "files/PLDBTable.h"
#include "files/PLProfileSystem.h"
#include "files/PLStringTable.h"
#include "map/WorldMap.h"
#include "minigames/COMinigamesBox.h"
#include "minigames/DepartmentPicture.h"
#include "minigames/MinigameSteps.h"
#include "platform/KZMusic.h"
#include "platform/KZSoundMgr.h"
#include "platform/PLImage.h"
#include "platform/PLWindow.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COAnimate.h"
#include "scene/KZAnimation.h"
#include "scene/KZCOInputSystem.h"
#include "ui/CO2DButton.h"
#include "ui/CO2DPLText.h"
#include "ui/COTimer.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr const char* kListTable = "/assets/miniGames/minigameList.xml";
constexpr const char* kRewardTable = "/assets/miniGames/minigameReward.xml";
constexpr int kConsoleZ = 3000;
constexpr int kTopConsoleZ = 3001;

constexpr int kKeyDelete = 150;
constexpr int kKeyNumpad5 = 165;
constexpr int kKeyNumpad9 = 169;
constexpr int kKeyNumpadPlus = 175;

KZEntity* rootEntity() {
    return KZEntitySystem::instance()->getRoot();
}

std::string text(const std::string& id) {
    return PLStringTable::instance()->getString(id);
}

void setPicture(KZEntity* root, const std::string& path, const std::string& picture) {
    if (auto* anim = findKeyedComponent<CO2DAnim>(root, path, COMinigames::kWho)) {
        anim->setResourceName(picture);
    }
}

void setLabel(KZEntity* root, const std::string& path, const std::string& shown) {
    if (auto* label = findKeyedComponent<CO2DPLText>(root, path, COMinigames::kWho)) {
        label->setText(shown);
    }
}

using minigames::setVisible;

using entityhelp::playSound;

// A reward column of the first row; a missing row, column or negative value pays nothing.
int rewardOf(const PLDBTable& table, const char* column) {
    KZPropertySet* row = table.getRecordCount() > 0 ? table.getRecordAt(0) : nullptr;
    if (!row) {
        KZLOG_ERROR("%s: the reward table has no row", COMinigames::kWho);
        return 0;
    }
    if (!row->has(column)) {
        KZLOG_ERROR("%s: the reward table has no column \"%s\"", COMinigames::kWho, column);
        return 0;
    }
    const int value = row->getInt(column);
    if (value < 0) {
        KZLOG_ERROR("%s: reward \"%s\" is %d; paying none", COMinigames::kWho, column, value);
        return 0;
    }
    return value;
}

// The hints a win of `reward` would add now: the magical box stops a gain at its limit, and a
// limit that cannot be read stops none.
int hintsOnOffer(int reward) {
    const std::optional<int> limit = MRK3Save::readHintLimit(0);
    if (!limit) {
        return reward;
    }
    return std::clamp(*limit - MRK3Save::getHint(), 0, reward);
}

// Hints in words: the key's own text with the count, its "One" text for a single hint, its
// "Full" text when the box had no room for any of the reward.
std::string hintRewardText(const std::string& key, int hints, int reward) {
    if (hints <= 0 && reward > 0) {
        return text(key + "Full");
    }
    if (hints == 1) {
        return text(key + "One");
    }
    return kzCheckedFormat(text(key), hints);
}

// The hints held, against the box's limit where the current mall has a box whose limit can be
// read; the count alone otherwise (a limit of 0 under more hints would read as nonsense).
std::string hintsHeldText() {
    const int held = MRK3Save::getHint();
    const std::optional<int> limit = MRK3Save::readHintLimit(0);
    if (limit && *limit > 0) {
        return kzCheckedFormat(text("minigame.completed.currentHint"), held, *limit);
    }
    return kzCheckedFormat(text("minigame.completed.currentHintCount"), held);
}

std::string bestTimeText(int best) {
    return best == 0 ? std::string("-:--") : formatString("%d:%02d", best / 60, best % 60);
}

} // namespace

struct COMinigamesPrivate {
    std::string name;
    bool fromSummary = false;
    KZEntity* console = nullptr;
    KZEntity* clock = nullptr;
    KZEntity* overlay = nullptr;
    int progress = 0;
    int goal = 0;
    int pauseCount = 0;
    bool timeAnnounced = false;
    bool ended = false;
    KZEntity* currentPad = nullptr;
    // Counted: the root may destroy the pad before the minigame whose destructor removes it.
    KZEntityPtr introPad;
    std::string result;
    // The last "incomplete" end came from the clock rather than a game's own rule.
    bool timeUp = false;
    // The current attempt's win is paid and saved; what it paid, for the result pad.
    bool credited = false;
    int starsPaid = 0;
    int hintReward = 0;
    int hintsAdded = 0;

    bool attached = false;
    // The window's focus loss holds one pause of its own, given back by the gain.
    bool focusPaused = false;
    // The pause series holds the clock only when it found it running.
    bool clockHeld = false;
    // Clock with its listeners and limit; untimed or limitless games have none of it.
    bool clockTimed = false;
    KZEntity* needle = nullptr;
    KZEventConnectionRef firstUpdate;
    // The frames drawn when the screen first updated.
    uint64_t presentsAtOpen = 0;
    // The map's pictures wait decoded for a click onto it; the map takes them when it opens.
    bool mapAhead = false;
    bool leftToMap = false;
};

void COMinigames::registerClass() {
    declareComponentClass<COMinigames, KZComponent>("COMinigames")
        .addProperty("name", &COMinigames::getName, &COMinigames::setName);
}

COMinigames::COMinigames(KZEntity* owner) : KZComponent(owner), d(new COMinigamesPrivate()) {
    // Focus, keys and music wait until the minigame is placed in the tree: a component made
    // only to read its type's defaults must not start them.
    owner->parentNotifier.connect(this, &COMinigames::onAttached);
}

COMinigames::~COMinigames() {
    if (d->mapAhead && !d->leftToMap) {
        PLImage::forgetDecodedAhead();
        releaseFontsHeldAhead();
    }
    if (d->introPad && d->introPad->getParent()) {
        d->introPad->removeFromParent();
    }
    d->introPad = nullptr;
    KZLOG_DEBUG("destructor");
}

void COMinigames::onAttached(KZEntity*, KZEntity* parent) {
    if (!parent || d->attached) {
        return;
    }
    d->attached = true;
    PLWindow::instance()->eventDeactivated.connect(this, &COMinigames::onFocusLost);
    PLWindow::instance()->eventActivated.connect(this, &COMinigames::onFocusGained);
    KZCOInputSystem::instance()->eventKeyDown.connect(this, &COMinigames::onKeyDown);
    KZMusic::instance()->pushTrack(
        formatString("bgm_%d_%d", MRK3Save::getMall(), MRK3Save::getMusicVariant()), 2.0f, false);
    // After the minigame's own first update, which may deal its board.
    d->firstUpdate = owner()->eventUpdate.connect(this, &COMinigames::onFirstUpdate);
    KZLOG_DEBUG("constructor");
}

std::vector<std::string> COMinigames::picturesOf(const std::string& type, bool fromSummary) {
    if (!KZEntityTypeMgr::instance()->hasResource(type)) {
        return {};
    }
    // The console's goal marks, the last one big.
    std::vector<std::string> extra = {formatString("minigamesIconIntro_%s", type.c_str()),
                                      "minigamesMarkTrueBigPad", "minigamesMarkTrueBig"};
    if (fromSummary) {
        extra.push_back("miniGamesSummaryPadStar");
        extra.push_back(formatString("minigamesIconRewardStar_%s", MRK3Save::getWorld().c_str()));
    } else {
        extra.push_back("miniGamesSummaryPadBox");
        extra.push_back("minigamesIconRewardBox");
    }
    // The box game's veil covers the whole screen, hidden until the last box closes.
    if (type == "minigamesBox") {
        extra.push_back(COMinigamesBox::kClickBlockerPicture);
    }
    std::vector<std::string> types = {type,
                                      "minigameConfirm",
                                      MRK3Save::isTimedMode() ? "minigamesConsoleTimed"
                                                              : "minigamesConsoleUntimed",
                                      "minigamesTopConsole",
                                      "fadeBlackDeactive",
                                      "minigameCheckMark"};
    const std::vector<std::string> board =
        pictureGameBoardTypes(KZEntityTypeMgr::instance()->acquire(type, true));
    types.insert(types.end(), board.begin(), board.end());
    std::vector<std::string> files = pictureFilesOfTypes(types, extra);
    // A picture game's first board shows the department drawn here.
    if (!board.empty()) {
        const std::string department = drawDepartmentAhead(type);
        for (std::string& path : departmentPictureFiles(department)) {
            if (std::find(files.begin(), files.end(), path) == files.end()) {
                files.push_back(std::move(path));
            }
        }
    }
    return files;
}

void COMinigames::onFirstUpdate(KZEntity*, float) {
    if (d->firstUpdate) {
        d->firstUpdate->disconnect();
        d->firstUpdate = nullptr;
    }
    // Whatever the opener decoded for this screen and it did not show goes; the intro pad's
    // "skip" can open the map.
    PLImage::forgetDecodedAhead();
    forgetDepartmentsDrawnAhead();
    releaseFontsHeldAhead();
    // The map decodes once this screen's first frame is drawn: its reads and its decodes would
    // take the cores that frame is drawn on.
    if (!d->introPad || !d->introPad->getParent()) {
        return;
    }
    // Without a window no frame is drawn to wait for.
    PLWindow* window = PLWindow::existingInstance();
    if (!window) {
        decodeMapAhead();
        return;
    }
    d->presentsAtOpen = window->presentCount();
    d->firstUpdate = owner()->eventUpdate.connect(this, &COMinigames::onFirstFrameDrawn);
}

void COMinigames::onFirstFrameDrawn(KZEntity*, float) {
    // Several steps may run before a frame is drawn.
    PLWindow* window = PLWindow::existingInstance();
    if (window && window->presentCount() == d->presentsAtOpen) {
        return;
    }
    cutConnection(d->firstUpdate);
    if (!d->mapAhead && d->introPad && d->introPad->getParent()) {
        decodeMapAhead();
    }
}

void COMinigames::decodeMapAhead() {
    decodeWorldMapAhead();
    d->mapAhead = true;
}

void COMinigames::dropMapAhead() {
    if (d->mapAhead) {
        PLImage::forgetDecodedAhead();
        releaseFontsHeldAhead();
        d->mapAhead = false;
    }
}

const std::string& COMinigames::getName() const {
    return d->name;
}
void COMinigames::setName(const std::string& name) {
    d->name = name;
    if (!PLProfileSystem::instance()->getUserSet()) {
        MRK3Save::setMinigameUnlocked(name, true); // tells the slip
        return;
    }
    if (MRK3Save::isMinigameUnlocked(name)) {
        return;
    }
    MRK3Save::setMinigameUnlocked(name, true);
    // The summary that opens a minigame saves before making it, and "skip" from the map saves
    // nothing: an unlock kept only in memory is lost when the game ends on the map.
    PLProfileSystem::instance()->save();
}
void COMinigames::setFromSummary(bool fromSummary) {
    d->fromSummary = fromSummary;
}
bool COMinigames::isFromSummary() const {
    return d->fromSummary;
}
int COMinigames::getPauseCount() const {
    return d->pauseCount;
}
int COMinigames::getProgress() const {
    return d->progress;
}
int COMinigames::getGoal() const {
    return d->goal;
}
bool COMinigames::isEnded() const {
    return d->ended;
}
bool COMinigames::isWinCredited() const {
    return d->credited;
}
bool COMinigames::isTimeAnnounced() const {
    return d->timeAnnounced;
}
const std::string& COMinigames::getResult() const {
    return d->result;
}
KZEntity* COMinigames::getConsole() const {
    return d->console;
}
KZEntity* COMinigames::getClock() const {
    return d->clock;
}
KZEntity* COMinigames::getOverlay() const {
    return d->overlay;
}
KZEntity* COMinigames::getCurrentPad() const {
    return d->currentPad;
}
KZEntity* COMinigames::getIntroPad() const {
    return d->introPad.get();
}

std::string COMinigames::backgroundPicture() const {
    auto* anim = owner()->getComponent<CO2DAnim>();
    return anim ? anim->getResourceName() : std::string();
}

void COMinigames::connectClick(KZEntity* root, const std::string& path,
                               void (COMinigames::*listener)(KZEntity*)) {
    if (auto* button = findKeyedComponent<CO2DButton>(root, path, kWho)) {
        button->eventClick.connect(this, listener);
    }
}

// ---- pause

void COMinigames::pause() {
    if (!d->overlay) {
        d->overlay = owner()->appendNewChild("fadeBlackDeactive");
    }
    // Any pause holds a running clock, also one started under an earlier pause (the console
    // built while the window was in the background).
    auto* timer = d->clock ? d->clock->getComponent<COTimer>() : nullptr;
    if (timer && timer->state == TIMER_RUNNING) {
        timer->pause();
        d->clockHeld = true;
    }
    ++d->pauseCount;
    holdCurrentPad();
}

void COMinigames::resume() {
    if (d->pauseCount <= 0) {
        KZLOG_ERROR("%s: resume without a pause", kWho);
        return;
    }
    --d->pauseCount;
    holdCurrentPad();
    if (d->pauseCount != 0) {
        return;
    }
    if (d->overlay) {
        d->overlay->removeFromParent();
        d->overlay = nullptr;
    }
    auto* timer = d->clock ? d->clock->getComponent<COTimer>() : nullptr;
    if (timer && d->clockHeld) {
        timer->start();
    }
    d->clockHeld = false;
}

void COMinigames::holdCurrentPad() {
    auto* animate = d->currentPad ? d->currentPad->getComponent<COAnimate>() : nullptr;
    if (!animate) {
        return;
    }
    // The end announcement slides under the end's own pause; any pause beyond it holds it, and
    // with it the result pad and the reward.
    const int ownPauses = d->ended ? 1 : 0;
    animate->setPaused(d->pauseCount > ownPauses);
}

void COMinigames::restart() {}

void COMinigames::onFocusLost() {
    if (d->focusPaused) {
        return;
    }
    d->focusPaused = true;
    pause();
}

void COMinigames::onFocusGained() {
    if (!d->focusPaused) {
        return;
    }
    d->focusPaused = false;
    resume();
}

// ---- intro, guide, leaving

void COMinigames::setStage(std::string) {
    KZLOG_DEBUG("set stage");
    PLDBTable rewards;
    loadGameTable(rewards, kRewardTable);
    if (d->introPad && d->introPad->getParent()) {
        d->introPad->removeFromParent();
    }
    KZEntity* pad = rootEntity()->appendNewChild("minigameConfirm");
    d->introPad = pad->selfRef();
    setPicture(pad, "bg", backgroundPicture());
    connectClick(pad, "pad.play", &COMinigames::startPlay);
    connectClick(pad, "pad.skip", &COMinigames::skipToMap);
    // The summary's skip gives the earned stars up for good: only a click does that.
    COPadKeys::answer(pad, "pad.play", d->fromSummary ? "" : "pad.skip");
    setLabel(pad, "pad.header", text(formatString("minigame.%s.header", d->name.c_str())));
    setPicture(pad, "pad.icon", formatString("minigamesIconIntro_%s", d->name.c_str()));
    if (d->fromSummary) {
        const int stars = rewardOf(rewards, "upgradeStar");
        setPicture(pad, "pad.pad", "miniGamesSummaryPadStar");
        setLabel(pad, "pad.reward", kzCheckedFormat(text("minigame.intro.star"), stars));
        const std::string star =
            formatString("minigamesIconRewardStar_%s", MRK3Save::getWorld().c_str());
        setPicture(pad, "pad.reward1", star);
        setPicture(pad, "pad.reward2", star);
        KZLOG_DEBUG("set Text");
    } else {
        const int hints = rewardOf(rewards, "hint");
        setPicture(pad, "pad.pad", "miniGamesSummaryPadBox");
        setLabel(pad, "pad.reward",
                 hintRewardText("minigame.intro.hint", hintsOnOffer(hints), hints));
        setPicture(pad, "pad.reward1", "minigamesIconRewardBox");
        setPicture(pad, "pad.reward2", "minigamesIconRewardBox");
        if (auto* skip = findKeyedComponent<CO2DButton>(pad, "pad.skip", kWho)) {
            skip->setTextST("default.map");
        }
    }
}

void COMinigames::startPlay(KZEntity*) {
    // Before the console the board is not paused yet; nothing to start.
    if (!d->console) {
        KZLOG_ERROR("%s: play pressed before the console was built", kWho);
        return;
    }
    if (d->introPad && d->introPad->getParent()) {
        d->introPad->removeFromParent();
    }
    d->introPad = nullptr;
    dropMapAhead();
    KZLOG_DEBUG("remove intro");
    resume();
    KZLOG_DEBUG("after resume");
    MRK3Save::nextMusicVariant();
    if (globalPause) {
        KZLOG_DEBUG("set timer back");
        globalPause = false;
        eventGlobalPauseChanged.raise();
    }
    KZLOG_DEBUG("before show guide");
    if (!MRK3Save::isMinigamePlayed(d->name)) {
        showGuide(nullptr);
        MRK3Save::setMinigamePlayed(d->name, true);
        PLProfileSystem::instance()->save();
        KZLOG_DEBUG("after show guide");
    }
}

bool COMinigames::endDueTurn() {
    if (!d->fromSummary || MRK3Save::getDueMinigame() != owner()->entityTypeName()) {
        return false;
    }
    MRK3Save::setDueMinigame("");
    return true;
}

void COMinigames::leave() {
    // Skip or Map clicked: the player gives the due turn up, and the map must not bring it
    // back.
    if (endDueTurn()) {
        PLProfileSystem::instance()->save();
    }
    // The minigame stays until the map is there to take over.
    if (!enterWorldMap()) {
        return;
    }
    d->leftToMap = true;
    owner()->removeFromParent();
}

void COMinigames::skipToMap(KZEntity*) {
    leave();
}

void COMinigames::leaveToMap(KZEntity*) {
    leave();
}

void COMinigames::closePad(KZEntity* button) {
    closePadOfButton(button);
    // The exit confirmation's cancel; under the intro pad its "skip" still leads to the map.
    if (!d->introPad) {
        dropMapAhead();
    }
    resume();
}

void COMinigames::showGuide(KZEntity*) {
    pause();
    KZEntity* guide = owner()->appendNewChild("minigameGuide");
    setPicture(guide, "bg", backgroundPicture());
    connectClick(guide, "pad.play", &COMinigames::closePad);
    COPadKeys::answer(guide, "pad.play", "");
    setLabel(guide, "pad.header", text(formatString("minigame.%s.header", d->name.c_str())));
    const std::string rules = text(formatString("minigame.%s.text", d->name.c_str()));
    setLabel(guide, "pad.text",
             d->fromSummary ? text("minigame.intro.fromSummary") + rules : rules);
}

void COMinigames::onKeyDown(KZEntity*, int code) {
    switch (code) {
    case kKeyDelete:
        if (auto* timer = d->clock ? d->clock->getComponent<COTimer>() : nullptr) {
            timer->elapsed += 30.0f;
            timer->update(d->clock, 0.0f);
        }
        break;
    case kKeyNumpad5:
        announceTime();
        break;
    case kKeyNumpad9:
        addProgress(d->goal - d->progress);
        break;
    case kKeyNumpadPlus:
        addProgress(1);
        break;
    default:
        break;
    }
}

NodeRect getNodeRect(KZEntity* entity) {
    NodeRect rect;
    auto* node = entity ? entity->getComponent<CO2DNode>() : nullptr;
    if (!node) {
        KZLOG_ERROR("getNodeRect: the entity has no node");
        return rect;
    }
    node->updateRefPoint();
    rect.left = truncateToInt(node->getPos().x - node->pivot.x);
    rect.top = truncateToInt(node->getPos().y - node->pivot.y);
    rect.right = truncateToInt(rect.left + node->getWidth());
    rect.bottom = truncateToInt(rect.top + node->getHeight());
    return rect;
}

// ---- console, clock and goal marks

void COMinigames::buildConsole() {
    PLDBTable list;
    loadGameTable(list, kListTable);
    KZPropertySet* row = nullptr;
    for (int i = 0; i < list.getRecordCount(); ++i) {
        KZPropertySet* candidate = list.getRecordAt(i);
        if (candidate && candidate->getString("minigame", "") == d->name) {
            row = candidate;
        }
    }
    float limit = -1.0f;
    if (!row) {
        KZLOG_ERROR("%s: %s has no row in the minigame list; no time limit", kWho,
                    d->name.c_str());
    } else {
        limit = row->getFloat("time", -1.0f);
        if (!(limit > 0.0f)) {
            KZLOG_ERROR("%s: %s has a time limit of %g; no time limit", kWho, d->name.c_str(),
                        limit);
        }
    }
    const bool timed = MRK3Save::isTimedMode();
    if (timed) {
        d->console = owner()->addNewChild(kConsoleZ, "minigamesConsoleTimed");
        refreshBestTime();
    } else {
        d->console = owner()->addNewChild(kConsoleZ, "minigamesConsoleUntimed");
    }
    connectClick(d->console, "map", &COMinigames::quitToMap);
    d->clock = d->console->getByKey("clock");
    connectClick(d->console, "guide", &COMinigames::showGuide);
    if (timed) {
        auto* timer = d->clock ? requireComponent<COTimer>(d->clock, "clock", kWho) : nullptr;
        if (!d->clock) {
            KZLOG_ERROR("%s: the timed console has no clock", kWho);
        }
        if (timer && limit > 0.0f) {
            d->clockTimed = true;
            d->needle = findKeyed(d->console, "clock.needle", kWho);
            timer->eventTick.connect(this, &COMinigames::onClockTick);
            timer->eventFinish.connect(this, &COMinigames::onTimeUp);
            timer->interval = limit;
            timer->start();
        } else {
            // Without a limit nothing can run out: no clock at all.
            d->clock = nullptr;
        }
    }
    KZEntity* top = owner()->addNewChild(kTopConsoleZ, "minigamesTopConsole");
    setLabel(top, "gameName", text(formatString("minigame.%s.header", d->name.c_str())));
    pause();
}

void COMinigames::refreshBestTime() {
    setLabel(d->console, "bestTime", bestTimeText(MRK3Save::getValue(d->name)));
}

KZEntity* COMinigames::tickOf(int mark) const {
    KZEntity* entity =
        d->console ? d->console->getByKey(formatString("%d", mark)) : nullptr;
    if (!entity || entity->getNumChildren() == 0) {
        KZLOG_ERROR("%s: goal mark %d has no tick", kWho, mark);
        return nullptr;
    }
    return entity->getChildAt(0);
}

void COMinigames::setGoal(int count) {
    d->goal = count;
    if (!d->console) {
        KZLOG_ERROR("%s: goal marks need the console", kWho);
        return;
    }
    const float base = MRK3Save::isTimedMode() ? 610.0f : 365.0f;
    for (int i = 1; i <= count; ++i) {
        KZEntity* mark = d->console->appendNewChild("minigameCheckMark");
        d->console->setKeyToChild(formatString("%d", i), mark);
        auto* node = requireComponent<CO2DNode>(mark, "minigameCheckMark", kWho);
        const float w = node ? node->getWidth() : 0.0f;
        float x = base - count * w / 2 + (i - 1) * w + (count * 0.5f - i) * 15;
        KZEntity* tick = tickOf(i);
        if (auto* animate = requireComponent<COAnimate>(tick, "tick", kWho)) {
            animate->eventFinished.connect(this, &COMinigames::checkCompleted);
        }
        if (i == count) {
            if (auto* anim = requireComponent<CO2DAnim>(mark, "minigameCheckMark", kWho)) {
                anim->setResourceName("minigamesMarkTrueBigPad");
            }
            if (auto* anim = requireComponent<CO2DAnim>(tick, "tick", kWho)) {
                anim->setResourceName("minigamesMarkTrueBig");
            }
            x += 20;
        }
        if (node) {
            node->setPosX(x);
        }
    }
}

void COMinigames::addProgress(int amount) {
    // An ended attempt is lost or won for good: no key or late feedback counts in it.
    if (d->ended || d->progress == d->goal) {
        return;
    }
    const int old = d->progress;
    d->progress = std::min(d->progress + amount, d->goal);
    if (d->progress > old) {
        playSound("gotTrueMark");
    }
    for (int i = 1; i <= old; ++i) {
        setVisible(tickOf(i), true);
    }
    for (int i = old + 1; i <= d->progress; ++i) {
        KZEntity* tick = tickOf(i);
        setVisible(tick, true);
        if (auto* animate = requireComponent<COAnimate>(tick, "tick", kWho)) {
            KZAnimationPtr fade(new KZAnimation());
            KZAnimation::addKey(CO2DRenderable::classId(), "opacity", fade.get(), 0.0f, 0.0f);
            KZAnimation::addKey(CO2DRenderable::classId(), "opacity", fade.get(), 1.0f, 1.0f);
            animate->play(fade);
        }
    }
    for (int i = d->progress + 1; i <= d->goal; ++i) {
        setVisible(tickOf(i), false);
    }
    creditWinIfSure(0);
}

void COMinigames::creditWinIfSure(int uncounted) {
    if (d->progress + uncounted >= d->goal) {
        creditWin();
    }
}

void COMinigames::checkCompleted(KZEntity*) {
    if (d->progress >= d->goal) {
        endGame("completed");
    }
}

void COMinigames::onClockTick(KZEntity* clock, float elapsed) {
    auto* timer = clock ? clock->getComponent<COTimer>() : nullptr;
    if (!timer || !d->clockTimed || timer->interval <= 0.0f) {
        return;
    }
    const float remaining = (timer->interval - elapsed) / timer->interval * 100.0f;
    if (auto* needle = d->needle ? d->needle->getComponent<CO2DNode>() : nullptr) {
        needle->setRotation(static_cast<float>(double(remaining) * double(3.6f)));
    }
    if (!d->timeAnnounced && remaining < 20.0f) {
        announceTime();
    }
}

void COMinigames::announceTime() {
    // The end announcement leads to the result pad; nothing may take its place.
    if (d->ended) {
        return;
    }
    d->timeAnnounced = true;
    // A second announcement (the developer key) replaces the first, whose end would otherwise
    // remove the new one.
    if (d->currentPad) {
        removeCurrentPad();
    }
    d->currentPad = owner()->appendNewChild("minigameTimeAnnounce");
    auto* node = requireComponent<CO2DNode>(d->currentPad, "minigameTimeAnnounce", kWho);
    auto* animate = requireComponent<COAnimate>(d->currentPad, "minigameTimeAnnounce", kWho);
    if (!node || !animate) {
        return;
    }
    const float y = node->getPos().y;
    KZAnimationPtr bounce(new KZAnimation());
    const int nodeClass = CO2DNode::classId();
    const int renderable = CO2DRenderable::classId();
    for (float burst : {0.0f, 8.0f, 16.0f}) {
        for (int k = 0; k < 7; ++k) {
            KZAnimation::addKey(nodeClass, "pos.y", bounce.get(), burst + 0.15f * k,
                                k % 2 ? y - 20 : y);
        }
    }
    const float opacity[][2] = {{0.9f, 1},      {0.9001f, 0}, {7.9999f, 0}, {8.0f, 1},
                                {8.9f, 1},      {8.9001f, 0}, {15.9999f, 0}, {16.0f, 1}};
    for (const auto& key : opacity) {
        KZAnimation::addKey(renderable, "opacity", bounce.get(), key[0], key[1]);
    }
    animate->play(bounce);
    holdCurrentPad();
    animate->eventFinished.connect(this, &COMinigames::removeCurrentPad);
}

void COMinigames::removeCurrentPad(KZEntity*) {
    if (d->currentPad) {
        d->currentPad->removeFromParent();
    }
    d->currentPad = nullptr;
}

void COMinigames::onTimeUp(KZEntity*) {
    endGame("incomplete");
}

void COMinigames::quitToMap(KZEntity*) {
    endGame("map");
}

// ---- end of an attempt

void COMinigames::endGame(const std::string& result) {
    KZLOG_DEBUG("end");
    if (d->ended || (d->credited && result != "completed")) {
        return;
    }
    pause();
    if (d->currentPad) {
        removeCurrentPad();
    }
    d->result = result;
    auto fadeOverlay = [this] {
        if (auto* anim = requireComponent<CO2DAnim>(d->overlay, "fadeBlackDeactive", kWho)) {
            anim->setResourceName("guiFadeBlack30Percent");
        }
    };
    if (result == "completed") {
        // Paid before it is announced.
        creditWin();
        d->currentPad = owner()->appendNewChild("minigameEndAnnounceComplete");
        if (auto* label = requireComponent<CO2DPLText>(d->currentPad, "announcement", kWho)) {
            label->setTextST("minigame.end.completed");
        }
        playSound("minigameWin");
        d->ended = true;
        fadeOverlay();
    } else if (result == "map") {
        KZEntity* confirm = owner()->appendNewChild("minigameExitConfirm");
        decodeMapAhead();
        connectClick(confirm, "pad.ok", &COMinigames::leaveToMap);
        connectClick(confirm, "pad.cancel", &COMinigames::closePad);
        COPadKeys::answer(confirm, "pad.ok", "pad.cancel");
    } else if (result == "incomplete") {
        // The turn is played: a game ended on the announcement or the pad does not bring it
        // back.
        if (endDueTurn()) {
            PLProfileSystem::instance()->save();
        }
        d->currentPad = owner()->appendNewChild("minigameEndAnnounceFail");
        auto* timer = d->clock ? d->clock->getComponent<COTimer>() : nullptr;
        d->timeUp = timer && timer->interval - timer->elapsed == 0.0f;
        if (auto* label = requireComponent<CO2DPLText>(d->currentPad, "announcement", kWho)) {
            label->setTextST(d->timeUp ? "minigame.end.timeup" : "minigame.end.fail");
        }
        playSound("level_fail");
        d->ended = true;
        fadeOverlay();
    } else {
        // Nothing would ever take this pause back and the screen would stay frozen.
        KZLOG_ERROR("%s: unknown end \"%s\"", kWho, result.c_str());
        resume();
        return;
    }
    if (!d->currentPad) {
        return;
    }
    auto* node = requireComponent<CO2DNode>(d->currentPad, "announcement", kWho);
    auto* animate = requireComponent<COAnimate>(d->currentPad, "announcement", kWho);
    if (!node || !animate) {
        // Without its slide the announcement would never hand over to the result.
        showResult(d->currentPad);
        return;
    }
    const float w = node->getWidth();
    const float rest = boardCentreX() - 640.0f;
    KZAnimationPtr slide(new KZAnimation());
    const int nodeClass = CO2DNode::classId();
    KZAnimation::addKey(nodeClass, "pos.x", slide.get(), 0.0f, -640 - w / 2);
    KZAnimation::addKey(nodeClass, "pos.x", slide.get(), 0.5f, rest);
    KZAnimation::addKey(nodeClass, "pos.x", slide.get(), 2.5f, rest);
    KZAnimation::addKey(nodeClass, "pos.x", slide.get(), 3.0f, 640 + w / 2);
    animate->play(slide);
    holdCurrentPad();
    animate->eventFinished.connect(this, &COMinigames::showResult);
}

void COMinigames::creditWin() {
    if (d->credited || d->ended) {
        return;
    }
    d->credited = true;
    auto* timer = d->clock ? d->clock->getComponent<COTimer>() : nullptr;
    if (timer) {
        timer->stop();
        // Stopped for good: a pause's end must not set it running again.
        d->clockHeld = false;
    }
    PLDBTable rewards;
    loadGameTable(rewards, kRewardTable);
    if (d->fromSummary) {
        d->starsPaid = rewardOf(rewards, "upgradeStar");
        // A missing key reads -1; it holds no stars.
        MRK3Save::setUpgradeStar(std::max(MRK3Save::getUpgradeStar(), 0) + d->starsPaid);
    } else {
        d->hintReward = rewardOf(rewards, "hint");
        const int before = MRK3Save::getHint();
        MRK3Save::setHint(before + d->hintReward);
        // What the save took, not what the box was thought to hold.
        d->hintsAdded = MRK3Save::getHint() - before;
    }
    if (MRK3Save::isTimedMode() && timer) {
        const int seconds = truncateToInt(timer->elapsed);
        const int best = MRK3Save::getValue(d->name);
        if (best == 0 || best > seconds) {
            MRK3Save::setValue(d->name, seconds);
        }
        if (d->console) {
            refreshBestTime();
        }
    }
    endDueTurn();
    PLProfileSystem::instance()->save();
}

void COMinigames::showResult(KZEntity*) {
    if (d->result == "completed") {
        // Paid as the board was done (creditWin): the pad only says what was paid.
        KZEntity* pad = nullptr;
        if (d->fromSummary) {
            const int stars = d->starsPaid;
            pad = owner()->appendNewChild("minigameSummary");
            setLabel(pad, "pad.text", kzCheckedFormat(text("minigame.completed.summary"), stars));
            const std::string star =
                formatString("minigamesIconRewardStar_%s", MRK3Save::getWorld().c_str());
            setPicture(pad, "pad.reward1", star);
            setPicture(pad, "pad.reward2", star);
            // The row shows one star for each star earned, as the text counts them.
            for (int i = 1;; ++i) {
                KZEntity* picture = pad->getByKey(formatString("pad.reward%d", i));
                if (!picture) {
                    break;
                }
                if (auto* anim = picture->getComponent<CO2DAnim>()) {
                    anim->setResourceName(star);
                }
                setVisible(picture, i <= stars);
            }
        } else {
            pad = owner()->appendNewChild("minigameSummary2");
            setLabel(pad, "pad.text",
                     hintRewardText("minigame.completed.getHint", d->hintsAdded, d->hintReward));
            setLabel(pad, "pad.textHint", hintsHeldText());
            connectClick(pad, "pad.again", &COMinigames::playAgain);
        }
        connectClick(pad, "pad.ok", &COMinigames::leaveToMap);
        answerResultKeys(pad);
    } else if (d->result == "incomplete") {
        KZEntity* pad =
            owner()->appendNewChild(d->fromSummary ? "minigameSummaryFail" : "minigameSummaryFail2");
        if (!d->fromSummary) {
            connectClick(pad, "pad.again", &COMinigames::playAgain);
        }
        connectClick(pad, "pad.ok", &COMinigames::leaveToMap);
        answerResultKeys(pad);
        setPicture(pad, "bg", backgroundPicture());
        // The announcement has gone by: the pad says why the attempt ended.
        setLabel(pad, "pad.text",
                 text(d->timeUp ? "minigame.failed.timeup" : "minigame.failed.fail"));
    }
    if (d->result == "completed" || d->result == "incomplete") {
        decodeMapAhead();
    }
    removeCurrentPad();
}

// Enter takes the button drawn as the main one: another attempt where the pad offers it, the
// map otherwise; Escape takes the map where it stands beside another attempt, as a way back.
void COMinigames::answerResultKeys(KZEntity* pad) {
    if (pad->getByKey("pad.again")) {
        COPadKeys::answer(pad, "pad.again", "pad.ok");
    } else {
        COPadKeys::answer(pad, "pad.ok", "");
    }
}

void COMinigames::playAgain(KZEntity* button) {
    closePadOfButton(button);
    dropMapAhead();
    resume();
    d->timeAnnounced = false;
    d->ended = false;
    d->credited = false;
    auto* timer = d->clock ? d->clock->getComponent<COTimer>() : nullptr;
    if (timer) {
        timer->stop();
    }
    d->progress = 0;
    addProgress(0);
    restart();
    if (timer) {
        timer->start();
        // A pad still open over the board (the guide) holds the new attempt's clock until the
        // last resume.
        if (d->pauseCount > 0) {
            timer->pause();
            d->clockHeld = true;
        }
    }
    if (MRK3Save::isTimedMode() && d->console) {
        refreshBestTime();
    }
}
