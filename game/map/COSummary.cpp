#include "map/COSummary.h"

#include "base/COPadKeys.h"
#include "base/EntityHelpers.h"
#include "base/MRK3Save.h"
#include "base/ScreenChanges.h"
#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "entity/KZEntity.h"
#include "files/KZFileSystem.h"
#include "files/PLDBTable.h"
#include "files/PLProfileSystem.h"
#include "files/PLStringTable.h"
#include "map/MapUi.h"
#include "map/WorldMap.h"
#include "platform/KZSoundMgr.h"
#include "platform/PLImage.h"
#include "play/COPlayStage.h"
#include "play/PlayStageTables.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COAnimate.h"
#include "scene/COMouse.h"
#include "scene/KZAnimation.h"
#include "ui/CO2DButton.h"
#include "ui/CO2DDraggable.h"
#include "ui/CO2DPLText.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// The distance between two rows of the results.
constexpr float kRowHeight = 50.0f;

using mapui::firstChild;
using mapui::setEnabled;
using mapui::setVisible;

struct Key {
    float time;
    float value;
};

KZAnimationPtr opacityAnimation(std::initializer_list<Key> keys) {
    KZAnimationPtr animation(new KZAnimation());
    for (const Key& key : keys) {
        KZAnimation::addKey(CO2DRenderable::classId(), "opacity", animation.get(), key.time,
                            key.value, 0);
    }
    return animation;
}

// Plays an animation on the entity's COAnimate; null (with an error line) when it has none.
COAnimate* playOn(KZEntity* entity, const KZAnimationPtr& animation, const char* what) {
    COAnimate* animate = entity ? entity->getComponent<COAnimate>() : nullptr;
    if (!animate) {
        KZLOG_ERROR("%s: %s has no COAnimate", COSummary::kWho, what);
        return nullptr;
    }
    animate->setLoop(false);
    animate->play(animation);
    return animate;
}

// The text of a part the results fill; a missing part or text is an error line.
void setText(KZEntity* entity, const char* what, const std::string& text) {
    CO2DPLText* label = entity ? entity->getComponent<CO2DPLText>() : nullptr;
    if (!label) {
        KZLOG_ERROR("%s: no text for \"%s\"", COSummary::kWho, what);
        return;
    }
    label->setText(text);
}

using entityhelp::playSound;

const char* const kRankKeys[] = {"summary.goalReached", "summary.expertReached",
                                 "summary.masterReached"};

} // namespace

struct COSummaryPrivate {
    KZEntity* scoreValue = nullptr;
    KZEntity* requirementValue = nullptr;
    KZEntity* starValue = nullptr;
    KZEntity* hintValue = nullptr;
    KZEntity* rank = nullptr;
    KZEntity* nextButton = nullptr;
    KZEntity* restartButton = nullptr;
    KZEntity* maxCombo = nullptr;
    KZEntity* minigame = nullptr;
    KZEntity* tutorial = nullptr;
    int rating = 0;
    int score = 0;
    int starReward = 0;
    std::string department;
    KZEntity* heartValue = nullptr;
    int hearts = 0;
    // The mall's play count before this day raised it.
    int plays = 0;
    int tutorialPad = 1;
    KZEventConnectionRef okConnection;
    KZEventConnectionRef padShownConnection;

    KZEntity* pad = nullptr;
    KZEntity* light = nullptr;
    KZEntity* starImg = nullptr;
    KZEntity* heartImg = nullptr;
    // The stage whose day this summarises; null once it is gone.
    KZEntity* stage = nullptr;
    KZEventConnectionRef stageConnection;
    KZEventConnectionRef padConnection;
    bool attached = false;
    bool resultsSet = false;
    // Set by the first Next or passed-day Restart: nothing is written or opened twice.
    bool leaving = false;
};

void COSummary::registerClass() {
    declareComponentClass<COSummary, KZComponent>("COSummary");
}

COSummary::COSummary(KZEntity* owner) : KZComponent(owner), d(new COSummaryPrivate()) {
    owner->eventKeyPathSet.connect(this, &COSummary::onKeyedChild);
    // The pointer target and the buttons' wiring wait until the summary is placed: a summary
    // made only to read its type's defaults must not touch anything.
    owner->parentNotifier.connect(this, &COSummary::onAttached);
}

COSummary::~COSummary() = default;

int COSummary::heartsFor(float fraction) {
    if (!(fraction > 0.0f)) {
        return 0; // negative or not a number
    }
    const double tenths = static_cast<double>(fraction) * 10.0;
    return tenths >= 10.0 ? 10 : static_cast<int>(tenths);
}

bool COSummary::opensMinigame(int mall, int nextDay) {
    if (mall == 1) {
        return nextDay >= 4 && nextDay % 2 == 0;
    }
    return nextDay % 2 != 0;
}

bool COSummary::opensFirstMinigame(int mall, int plays) {
    for (int raised = 2; raised <= plays; ++raised) {
        if (opensMinigame(mall, raised)) {
            return false;
        }
    }
    return opensMinigame(mall, plays + 1);
}

int COSummary::getHearts() const {
    return d->hearts;
}
int COSummary::getStarReward() const {
    return d->starReward;
}
KZEntity* COSummary::getTutorial() const {
    return d->tutorial;
}
KZEntity* COSummary::getMinigame() const {
    return d->minigame;
}

void COSummary::onKeyedChild(KZEntity*, KZEntity* child, const std::string& path) {
    static const std::map<std::string, KZEntity* COSummaryPrivate::*> parts = {
        {"pad", &COSummaryPrivate::pad},
        {"light", &COSummaryPrivate::light},
        {"pad.scoreValue", &COSummaryPrivate::scoreValue},
        {"pad.requirementValue", &COSummaryPrivate::requirementValue},
        {"pad.hintValue", &COSummaryPrivate::hintValue},
        {"pad.starValue", &COSummaryPrivate::starValue},
        {"pad.rank", &COSummaryPrivate::rank},
        {"pad.maxCombo", &COSummaryPrivate::maxCombo},
        {"pad.heart", &COSummaryPrivate::heartValue},
        {"pad.starImg", &COSummaryPrivate::starImg},
        {"pad.heartImg", &COSummaryPrivate::heartImg},
        {"pad.restartButton", &COSummaryPrivate::restartButton},
        {"pad.nextButton", &COSummaryPrivate::nextButton},
    };
    auto part = parts.find(path);
    if (part != parts.end()) {
        d.get()->*(part->second) = child;
    }
}

void COSummary::onAttached(KZEntity*, KZEntity* parent) {
    if (!parent || d->attached) {
        return;
    }
    d->attached = true;
    if (!owner()->getComponent<COMouse>()) {
        owner()->addComponent<COMouse>();
    }
    CO2DDraggable* draggable = owner()->getComponent<CO2DDraggable>();
    if (!draggable) {
        draggable = owner()->addComponent<CO2DDraggable>();
    }
    draggable->enabled = false;
    wireChildren();
}

void COSummary::wireChildren() {
    const std::string world = MRK3Save::getWorld();
    if (CO2DAnim* star = d->starImg ? d->starImg->getComponent<CO2DAnim>() : nullptr) {
        star->setResourceName("summaryIconStar_" + world);
    }
    if (CO2DAnim* heart = d->heartImg ? d->heartImg->getComponent<CO2DAnim>() : nullptr) {
        heart->setResourceName("summaryIconHeart_" + world);
    }
    if (CO2DButton* restart =
            d->restartButton ? d->restartButton->getComponent<CO2DButton>() : nullptr) {
        setEnabled(d->restartButton, false);
        restart->eventClick.connect(this, &COSummary::onRestart);
    } else {
        KZLOG_ERROR("%s: no restart button", kWho);
    }
    if (CO2DButton* next = d->nextButton ? d->nextButton->getComponent<CO2DButton>() : nullptr) {
        setEnabled(d->nextButton, false);
        next->eventClick.connect(this, &COSummary::onNext);
    } else {
        KZLOG_ERROR("%s: no next button", kWho);
    }
}

void COSummary::setResults(int score, const std::string& department, int rating,
                           float heartFraction, int goal, int maxCombo) {
    if (d->resultsSet) {
        KZLOG_ERROR("%s: the results are set once", kWho);
        return;
    }
    d->resultsSet = true;
    d->department = department;
    d->rating = rating;
    // The stage that made this summary, not whatever is the current stage later on.
    d->stage = g_playStageEntity;
    if (d->stage) {
        d->stageConnection =
            d->stage->eventEntityDestroyed.connect(this, &COSummary::onStageDestroyed);
    }
    const std::string unit = PLStringTable::instance()->getString("currency.unit");
    setText(d->scoreValue, "pad.scoreValue", unit + std::to_string(score));
    d->score = score;
    d->hearts = heartsFor(heartFraction);

    if (rating > 0) {
        PLDBTable rewards;
        loadGameTable(rewards, "/assets/floor/reward.xml");
        KZPropertySet* row = rewards.getRecordAt(rating);
        int hint = 0;
        if (row) {
            // More than a day can earn is damaged: no stars, as the day's own read of the
            // table told.
            const int stars = row->getInt("upgradeStar");
            d->starReward = stars >= 0 && stars <= kLargestReward ? stars : 0;
            hint = std::max(row->getInt("hint"), 0);
        } else {
            KZLOG_ERROR("%s: the reward table has no row %d; no stars", kWho, rating);
        }
        if (CO2DPLText* rank = d->rank ? d->rank->getComponent<CO2DPLText>() : nullptr) {
            rank->setTextST(kRankKeys[std::min(rating, 3) - 1]);
        } else {
            KZLOG_ERROR("%s: no text for \"pad.rank\"", kWho);
        }
        setText(d->starValue, "pad.starValue", "+ " + std::to_string(d->starReward));
        // The hint reward is only shown: hints come from the magical box, so the row waits
        // for the box to open in this mall.
        if (d->hintValue) {
            setText(d->hintValue, "pad.hintValue", "+ " + std::to_string(hint));
            if (!MRK3Save::getMallFlag("magicalBox", MRK3Save::getMall())) {
                hideHintRow();
            }
        }
        if (d->heartValue) {
            setText(d->heartValue, "pad.heart", "+ " + std::to_string(d->hearts));
        }
        setText(d->maxCombo, "pad.maxCombo", std::to_string(maxCombo));
        playSound("complete_level");
        recordPassedDay();
        // The day is the player's: only Next leads on, through what the day left due. A
        // "Retry" here would promise the same day and play the next one. Next keeps its place,
        // where the minigames' tutorial pad points.
        setVisible(d->restartButton, false);
        startTutorial();
    } else {
        setText(d->requirementValue, "pad.requirementValue", unit + std::to_string(goal));
        if (MRK3Save::getLastStage() == "NONE") {
            // No day of this mall was ever recorded, so there is no map to go back to.
            setVisible(d->nextButton, false);
            if (CO2DNode* node =
                    d->restartButton ? d->restartButton->getComponent<CO2DNode>() : nullptr) {
                node->setPosX(0.0f);
            }
        }
        playSound("level_fail");
    }
    decodeNextAhead();
    answerKeys();
    showPad();
}

// Enter takes the forward button: "Next", or the retry of a failed day that offers nothing
// else. Escape has no back here. Either works only once the pad shows the button enabled, and
// a tutorial pad over it takes Enter for its own OK.
void COSummary::answerKeys() {
    const bool nextOffered =
        d->nextButton && (d->rating != 0 || MRK3Save::getLastStage() != "NONE");
    COPadKeys::answer(owner(), nextOffered ? "pad.nextButton" : "pad.restartButton", "");
}

void COSummary::hideHintRow() {
    KZEntity* pad = d->pad;
    const float rowY = d->hintValue->getComponent<CO2DNode>()
                           ? d->hintValue->getComponent<CO2DNode>()->getPos().y
                           : 0.0f;
    for (const char* key : {"hintImg", "hintLabel"}) {
        setVisible(pad ? pad->getByKey(key) : nullptr, false);
    }
    setVisible(d->hintValue, false);
    // The rows below close up; the buttons, placed from the pad's bottom, stay.
    for (int i = 0; pad && i < pad->getNumChildren(); ++i) {
        CO2DNode* node = pad->getChildAt(i)->getComponent<CO2DNode>();
        if (node && node->getPosType() == CO2D_TOPCENTER && node->getPos().y > rowY) {
            node->setPosY(node->getPos().y - kRowHeight);
        }
    }
}

void COSummary::showPad() {
    const KZAnimationPtr fadeIn = opacityAnimation({{0.0f, 0.0f}, {1.0f, 1.0f}});
    if (d->light) {
        playOn(d->light, fadeIn, "\"light\"");
    }
    COAnimate* pad = d->pad ? playOn(d->pad, fadeIn, "\"pad\"") : nullptr;
    if (!pad) {
        // Without the pad's fade the buttons come at once.
        KZLOG_ERROR("%s: no pad to fade in; the buttons show at once", kWho);
        onPadShown(nullptr);
        return;
    }
    d->padConnection = pad->eventFinished.connect(this, &COSummary::onPadShown);
}

void COSummary::onPadShown(KZEntity*) {
    if (d->padConnection) {
        d->padConnection->disconnect();
        d->padConnection = nullptr;
    }
    const KZAnimationPtr fadeIn = opacityAnimation({{0.0f, 0.0f}, {0.25f, 1.0f}});
    for (KZEntity* button : {d->restartButton, d->nextButton}) {
        if (!button || (button == d->restartButton && d->rating != 0)) {
            continue;
        }
        if (COAnimate* animate = button->getComponent<COAnimate>()) {
            animate->setLoop(false);
            animate->play(fadeIn);
        }
        setEnabled(button, true);
    }
    if (d->rating != 0 && d->stage) {
        // The summary stays alone on the screen.
        KZEntity* stage = d->stage;
        d->stage = nullptr;
        if (d->stageConnection) {
            d->stageConnection->disconnect();
        }
        if (stage->getParent()) {
            stage->removeFromParent();
        }
    }
}

void COSummary::onStageDestroyed(KZEntity*) {
    d->stage = nullptr;
}

// ---- the pad tutorial of mall 1's first day and of the day before its first minigame

KZEntity* COSummary::tutorialPart(const char* format) const {
    if (!d->tutorial) {
        return nullptr;
    }
    char key[64];
    snprintf(key, sizeof key, format, d->tutorialPad);
    return d->tutorial->getByKey(key);
}

namespace {

// A pad's pointer picture moves around its place, for ever.
void playWobble(KZEntity* entity) {
    CO2DNode* node = entity ? entity->getComponent<CO2DNode>() : nullptr;
    COAnimate* animate = entity ? entity->getComponent<COAnimate>() : nullptr;
    if (!node || !animate) {
        KZLOG_ERROR("%s: the tutorial pointer has no node or COAnimate", COSummary::kWho);
        return;
    }
    const float x = node->getPos().x;
    const float y = node->getPos().y;
    KZAnimationPtr wobble(new KZAnimation());
    const int nodeClass = CO2DNode::classId();
    const Key xs[] = {{0.0f, x}, {0.25f, x - 10}, {0.75f, x + 10}, {1.0f, x}};
    const Key ys[] = {{0.0f, y}, {0.25f, y + 10}, {0.75f, y - 10}, {1.0f, y}};
    for (const Key& key : xs) {
        KZAnimation::addKey(nodeClass, "pos.x", wobble.get(), key.time, key.value, 0);
    }
    for (const Key& key : ys) {
        KZAnimation::addKey(nodeClass, "pos.y", wobble.get(), key.time, key.value, 0);
    }
    animate->setLoop(true);
    animate->play(wobble);
}

bool hasOkButton(KZEntity* ok) {
    return ok && ok->getComponent<CO2DButton>();
}

} // namespace

void COSummary::startTutorial() {
    const int mall = MRK3Save::getMall();
    const int plays = d->plays;
    const char* name = nullptr;
    if (mall == 1 && plays == 1) {
        name = "summaryTutorial1";
    } else if (mall == 1 && opensFirstMinigame(mall, plays)) {
        name = "summaryTutorial2";
    }
    if (!name) {
        return;
    }
    d->tutorial = owner()->appendNewChild(name);
    d->tutorialPad = 1;
    setVisible(d->nextButton, false);
    KZEntity* pad = tutorialPart("pad%d");
    COAnimate* animate =
        pad ? playOn(pad, opacityAnimation({{0.0f, 0.0f}, {1.5f, 0.0f}, {2.0f, 1.0f}}),
                     "the tutorial pad")
            : nullptr;
    if (!animate) {
        KZLOG_ERROR("%s: \"%s\" has no pad to show", kWho, name);
        endTutorial();
        return;
    }
    d->padShownConnection = animate->eventFinished.connect(this, &COSummary::onTutorialPadShown);
    playWobble(tutorialPart("pad%d.SW"));
}

void COSummary::onTutorialPadShown(KZEntity*) {
    if (d->padShownConnection) {
        d->padShownConnection->disconnect();
        d->padShownConnection = nullptr;
    }
    KZEntity* ok = tutorialPart("pad%d.ok");
    if (!hasOkButton(ok)) {
        endTutorial();
        return;
    }
    d->okConnection =
        ok->getComponent<CO2DButton>()->eventClick.connect(this, &COSummary::onTutorialOk);
    COPadKeys::answer(tutorialPart("pad%d"), "ok", "");
}

void COSummary::onTutorialOk(KZEntity*) {
    if (d->okConnection) {
        d->okConnection->disconnect();
        d->okConnection = nullptr;
    }
    KZEntity* pad = tutorialPart("pad%d");
    COAnimate* fadeOut =
        playOn(pad, opacityAnimation({{0.0f, 1.0f}, {0.5f, 0.0f}}), "the tutorial pad");
    setEnabled(tutorialPart("pad%d.ok"), false);
    ++d->tutorialPad;
    KZEntity* nextPad = tutorialPart("pad%d");
    COAnimate* shown = nullptr;
    if (hasOkButton(tutorialPart("pad%d.ok"))) {
        shown = playOn(nextPad, opacityAnimation({{0.0f, 0.0f}, {0.5f, 0.0f}, {1.0f, 1.0f}}),
                       "the tutorial pad");
        setVisible(nextPad, true);
        playWobble(tutorialPart("pad%d.SW"));
    } else {
        shown = fadeOut;
    }
    if (!shown) {
        onTutorialPadShown(nullptr);
        return;
    }
    d->padShownConnection = shown->eventFinished.connect(this, &COSummary::onTutorialPadShown);
}

void COSummary::endTutorial() {
    setVisible(d->nextButton, true);
    if (d->tutorial && d->tutorial->getParent()) {
        d->tutorial->removeFromParent();
    }
    d->tutorial = nullptr;
}

// ---- leaving

void COSummary::onNext(KZEntity*) {
    if (d->leaving) {
        return;
    }
    d->leaving = true;
    setEnabled(d->nextButton, false);
    setEnabled(d->restartButton, false);
    const KZEntityPtr self = owner()->selfRef();
    if (d->rating != 0) {
        nextAfterPassedDay();
        return;
    }
    // A failed day writes nothing.
    if (MRK3Save::getLastStage() == "NONE") {
        if (!openMainMenu()) {
            openMap();
            return;
        }
        leave();
        return;
    }
    openMap();
}

std::string COSummary::minigameAfter(int mall, int plays) {
    if (!opensMinigame(mall, plays + 1)) {
        return std::string();
    }
    PLDBTable list;
    loadGameTable(list, "/assets/miniGames/minigameList.xml");
    const int rows = list.getRecordCount();
    if (rows == 0) {
        KZLOG_DEBUG("the minigame list has no rows; the map instead");
        return std::string();
    }
    const int last = MRK3Save::getLastMinigame();
    const int position = ((last % rows) + rows) % rows;
    const std::string name = list.getRecordAt(position)->getString("minigame");
    // The name becomes part of save keys: one that is not one word opens the map instead, told
    // once (the results screen asks ahead for what Next opens).
    if (!isOneWord(name)) {
        const std::string path = "/assets/miniGames/minigameList.xml";
        if (KZFileSystem::instance()->firstDamageReport(path)) {
            KZLOG_ERROR("%s names the minigame \"%s\", which is not one word; the map instead",
                        path.c_str(), replaceAll(name, "\n", "\\n").c_str());
        }
        return std::string();
    }
    return name;
}

// While the results show, the screen "Next" opens decodes on other cores; what the day decoded
// ahead for this summary and it did not show goes.
void COSummary::decodeNextAhead() {
    PLImage::forgetDecodedAhead();
    if (d->rating == 0) {
        if (MRK3Save::getLastStage() != "NONE") {
            decodeWorldMapAhead();
        }
        return;
    }
    const std::string minigame = MRK3Save::getDueMinigame();
    if (minigame.empty()) {
        decodeWorldMapAhead();
    } else {
        PLImage::decodeAhead(screenChanges().minigamePictures(minigame, true));
    }
}

// A passed day is the player's once its results show: a game closed on them keeps it, and the
// minigame it earns is kept due until it opens, however the summary is left. Written once.
void COSummary::recordPassedDay() {
    const int mall = MRK3Save::getMall();
    const int plays = std::max(MRK3Save::getNumPlay(0), 0);
    d->plays = plays;
    const std::string& department = d->department;
    // The first day of malls 1 and 2 keeps the last stage.
    if (!(plays == 1 && (mall == 1 || mall == 2))) {
        MRK3Save::setLastStage(department);
    }
    MRK3Save::setScore(department, std::max(MRK3Save::getScore(department), d->score));
    if (d->rating > MRK3Save::getRank(department)) {
        MRK3Save::setRank(department, d->rating);
    }
    MRK3Save::setUpgradeStar(std::max(MRK3Save::getUpgradeStar(), 0) + d->starReward);
    MRK3Save::setNumPlay(plays + 1);
    MRK3Save::setNumPlayOf(department, MRK3Save::getNumPlayOf(department) + 1);
    MRK3Save::setUpgradeHeart(std::max(MRK3Save::getUpgradeHeart(), 0) + d->hearts);
    const std::string minigame = minigameAfter(mall, plays);
    MRK3Save::setDueMinigame(minigame);
    if (!minigame.empty()) {
        // The turn moves on with the day: a game closed before the minigame keeps its place.
        MRK3Save::setLastMinigame(MRK3Save::getLastMinigame() + 1);
    }
    PLProfileSystem::instance()->save();
    KZLOG_DEBUG("saved");
}

void COSummary::nextAfterPassedDay() {
    if (KZEntity* minigame = openDueMinigame()) {
        d->minigame = minigame;
        leave();
        return;
    }
    openMap();
}

void COSummary::openMap() {
    if (!enterWorldMap()) {
        KZLOG_ERROR("%s: the map did not open; the main menu instead", kWho);
        openMainMenu();
    }
    leave();
}

void COSummary::leave() {
    if (KZEntity* stage = d->stage) {
        d->stage = nullptr;
        if (d->stageConnection) {
            d->stageConnection->disconnect();
        }
        if (stage->getParent()) {
            stage->removeFromParent();
        }
    }
    if (owner()->getParent()) {
        owner()->removeFromParent();
    }
}

void COSummary::onRestart(KZEntity* button) {
    if (d->leaving) {
        return;
    }
    if (d->rating != 0) {
        // A passed day's pad offers no restart; whatever clicks it goes the one way on.
        onNext(button);
        return;
    }
    const KZEntityPtr self = owner()->selfRef();
    // A failed day: the stage sets the day up again and removes this summary.
    if (COPlayStage* stage = d->stage ? d->stage->getComponent<COPlayStage>() : nullptr) {
        stage->restart();
    } else {
        KZLOG_ERROR("%s: the day's stage has no COPlayStage", kWho);
    }
}
