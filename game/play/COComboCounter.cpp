/*
 * Keeps the combo count, its draining timer, the gauge and the praise text, and pays a bonus when
 * the combo ends. The constructor waits for a parent before build creates the gauge and connects
 * onUpdate. From then on addCombo raises the count and tops up the timer, onUpdate drains it, and
 * endCombo pays out and resets once it is empty. The closing praise then plays, and
 * onPraiseFinished hides the gauge and lets a waiting day be rated. All these steps share the
 * state in COComboCounterPrivate.
 */
#include "play/COComboCounter.h"

#include "base/EntityHelpers.h"
#include "base/FrontEnd.h"
#include "core/KZLog.h"
#include "core/KZMath.h"
#include "core/KZStringUtil.h"
#include "files/KZPropertySet.h"
#include "files/PLStringTable.h"
#include "platform/KZSound.h"
#include "platform/KZSoundMgr.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COAnimate.h"
#include "scene/COParticleEmitter.h"
#include "scene/KZAnimation.h"
#include "ui/CO2DPLText.h"

#include <algorithm>
#include <cmath>
#include <sstream>

float COMBO_TIME_CONST = 2.5f;
float COMBO_MULTIPLIER = 0.4f;
float COMBO_CONSUMTION_DECREASE_RATE = 0.1f;

namespace {

void readComboConstants() {
    const char* const path = "/assets/entityTypes/gameplay/combo/comboConst.kzc";
    KZPropertySet constants;
    constants.load(path);
    // Below their floors the combo would never drain, and the day never close behind it.
    const struct {
        const char* key;
        float* value;
        float low;
        float high;
    } keys[] = {{"COMBO_TIME_CONST", &COMBO_TIME_CONST, 0.1f, 60.0f},
                {"COMBO_MULTIPLIER", &COMBO_MULTIPLIER, 0.0f, 100.0f},
                {"COMBO_CONSUMTION_DECREASE_RATE", &COMBO_CONSUMTION_DECREASE_RATE, 0.0f, 10.0f}};
    for (const auto& key : keys) {
        if (!constants.has(key.key)) {
            continue;
        }
        // The NaN default makes a value that cannot be read fail the isfinite test instead of
        // passing as a real number.
        const float value = constants.getFloatOr(key.key, std::nanf(""));
        if (std::isfinite(value) && value >= key.low && value <= key.high) {
            *key.value = value;
        } else {
            KZLOG_ERROR("%s, \"%s\": \"%s\" is not a number from %g to %g; %g is kept", path,
                        key.key, constants.getStringOr(key.key, "").c_str(), key.low, key.high,
                        *key.value);
        }
    }
}

using entityhelp::setVisible;

// Room the praise keeps from the gauge's frame.
constexpr float kPraiseMargin = 4.0f;

// A long word in a large size, or the closing praise on two lines, would run past the gauge's
// frame: the praise shrinks until it fits beside the count and under the bar.
void fitPraise(KZEntity* gauge, KZEntity* praise) {
    CO2DNode* frame = gauge ? gauge->getComponent<CO2DNode>() : nullptr;
    CO2DNode* node = praise ? praise->getComponent<CO2DNode>() : nullptr;
    if (!frame || !node || node->getWidth() <= 0.0f || node->getHeight() <= 0.0f) {
        return;
    }
    // Room runs from the praise's position to the frame's edge, less the margin: in a frame 200
    // wide with the praise at x 100, 96 is left.
    const float roomX = frame->getWidth() - kPraiseMargin - node->getPos().x;
    const float roomY = frame->getHeight() - kPraiseMargin - node->getPos().y;
    if (roomX <= 0.0f || roomY <= 0.0f) {
        return;
    }
    // The tighter direction sets one scale for both axes, and 1 is the ceiling, so short words are
    // not enlarged. A praise 120 wide with room for 96 gets 0.8 if its height allows.
    node->setScaling(std::min({1.0f, roomX / node->getWidth(), roomY / node->getHeight()}));
}

} // namespace

struct COComboCounterPrivate {
    // Time left before the combo ends; maxTime is its value at the last addCombo, which counts as
    // a full gauge.
    float time = 0.0f;
    float maxTime = 0.0f;
    int numCombo = 0;
    // Timer units lost per unit of step. It grows with each addCombo on a stage and returns to 1
    // when the combo ends.
    float drainRate = 1.0f;
    // The gauge's width as built, kept because updateGauge overwrites the node's own width.
    float gaugeWidth = 0.0f;
    int bestCombo = 0;
    bool pause = false;
    bool shown = true;
    // Set by addCombo and cleared by onUpdate, so several increases between two updates give one
    // sound.
    bool comboIncreased = false;
    bool effectReady = false;
    float fastDrainMultiplier = 1.0f;
    KZEntity* numComboText = nullptr;
    KZEntity* comboGauge = nullptr;
    KZEntity* gauge = nullptr;
    KZEntity* praise = nullptr;
    KZEntity* effect = nullptr;
    KZAnimationPtr praiseAnimation;
    bool built = false;
};

void COComboCounter::registerClass() {
    declareComponentClass<COComboCounter, KZComponent>("COComboCounter");
}

COComboCounter::COComboCounter(KZEntity* owner)
    : KZComponent(owner), d(new COComboCounterPrivate()) {
    d->praiseAnimation = new KZAnimation();
    const int renderable = CO2DRenderable::classId();
    // The praise fades in by 0.2, stays full until 1.8 and is gone at 2.0.
    const std::pair<float, float> keys[] = {{0.0f, 0.0f}, {0.2f, 1.0f}, {1.8f, 1.0f}, {2.0f, 0.0f}};
    for (const auto& key : keys) {
        KZAnimation::addKey(renderable, "opacity", d->praiseAnimation.get(), key.first, key.second,
                            0);
    }
    // The gauge is made once the counter is in the tree (at once when it already is).
    owner->parentNotifier.connect(this, &COComboCounter::onParentSet);
}

COComboCounter::~COComboCounter() = default;

void COComboCounter::onParentSet(KZEntity*, KZEntity* parent) {
    // The built flag keeps a later change of parent from making a second gauge and connecting the
    // events twice.
    if (parent && !d->built) {
        d->built = true;
        build();
    }
}

void COComboCounter::build() {
    readComboConstants();
    d->comboGauge = owner()->appendNewChild("comboGauge");
    d->gauge = findKeyed(d->comboGauge, "gauge", kWho);
    d->numComboText = findKeyed(d->comboGauge, "numCombo", kWho);
    d->praise = findKeyed(d->comboGauge, "praise", kWho);
    if (CO2DRenderable* gauge = requireComponent<CO2DRenderable>(d->gauge, "gauge", kWho)) {
        gauge->setClipContents(true);
    }
    if (CO2DNode* node = requireComponent<CO2DNode>(d->gauge, "gauge", kWho)) {
        d->gaugeWidth = node->getWidth();
    }
    if (COAnimate* animate = requireComponent<COAnimate>(d->praise, "praise", kWho)) {
        animate->eventFinished.connect(this, &COComboCounter::onPraiseFinished);
    }
    owner()->eventUpdate.connect(this, &COComboCounter::onUpdate);
    setVisible(d->comboGauge, false);
}

int COComboCounter::getNumCombo() const {
    return d->numCombo;
}
int COComboCounter::getBestCombo() const {
    return d->bestCombo;
}
void COComboCounter::setFastDrainMultiplier(float multiplier) {
    d->fastDrainMultiplier = multiplier;
}
void COComboCounter::setPause(bool paused) {
    d->pause = paused;
}
void COComboCounter::addToDrainRate(float amount) {
    d->drainRate += amount;
}
float COComboCounter::getDrainRate() const {
    return d->drainRate;
}

void COComboCounter::onUpdate(KZEntity*, float step) {
    COPlayStage* stage = currentPlayStage();
    if (!stage) {
        return;
    }
    // The particle effect is made on the first update that finds a play stage, and once only.
    if (!d->effectReady) {
        d->effectReady = true;
        KZEntity* holder = owner()->appendNewChild("");
        CO2DNode* node = holder->addComponent<CO2DNode>();
        node->setPosType(CO2D_CENTER);
        node->setRefPosType(CO2D_CENTER);
        node->setPosY(node->getPos().y + 110.0f);
        d->effect = holder->appendNewChild("KZParticleEmitter");
        if (COParticleEmitter* emitter =
                requireComponent<COParticleEmitter>(d->effect, "KZParticleEmitter", kWho)) {
            emitter->setEmitter("combo");
        }
    }
    // A paused stage freezes the whole combo; the counter's own pause stops just the draining and
    // the gauge's redraw.
    if (d->numCombo > 0 && stage->priv()->pauseCount < 1) {
        if (!d->pause) {
            d->time -= d->drainRate * step * d->fastDrainMultiplier;
        }
        if (d->time <= 0.0f) {
            endCombo();
        }
        updateGauge();
    }
    if (d->comboIncreased) {
        d->comboIncreased = false;
        KZSoundMgr* sounds = KZSoundMgr::instance();
        if (KZSound* sound = sounds->acquire("comboIncrease", false)) {
            // The value rises with the count towards 1.5: a combo of 10 gives 1.0, one of 20 gives
            // 1.25.
            sound->setFrequency(1.5f - std::pow(0.5f, static_cast<float>(d->numCombo) / 10.0f));
            // Through the manager, which holds the sound until it stops: released here
            // straight after playing, it would be freed and fall silent at once.
            sounds->play("comboIncrease", true);
        }
        sounds->release("comboIncrease");
    }
}

void COComboCounter::playPraise() {
    if (COAnimate* animate = getComponentOf<COAnimate>(d->praise)) {
        animate->play(d->praiseAnimation);
    }
}

void COComboCounter::addCombo() {
    ++d->numCombo;
    // Left-over time is kept: with 1.0 remaining and the default 2.5, both time and maxTime become
    // 3.5 and the gauge reads full again.
    d->time += COMBO_TIME_CONST;
    d->maxTime = d->time;
    // A single count shows nothing; the gauge, the number and the sound start at two.
    if (d->numCombo >= 2) {
        if (d->shown) {
            setVisible(d->comboGauge, true);
        }
        if (CO2DPLText* text = getComponentOf<CO2DPLText>(d->numComboText)) {
            text->setText(formatString("%d", d->numCombo));
        }
        if (d->numCombo % 10 == 0) {
            // Capped at 99 so that the indexes stop at size 5 and text 10. A combo of 20 takes
            // size 2 and text 3.
            const int n = std::min(d->numCombo, 99);
            if (CO2DPLText* praise = getComponentOf<CO2DPLText>(d->praise)) {
                praise->setFont(formatString("txtComboSize%d", n / 20 + 1));
                praise->setTextSTF("gameplay.combo.text.%d", n / 10 + 1);
            }
            // Fitted after the font and text are set, since both affect the size being measured.
            fitPraise(d->comboGauge, d->praise);
            playPraise();
        }
        if (d->numCombo % 50 == 0 || d->numCombo == 10 || d->numCombo == 20) {
            if (COParticleEmitter* emitter = getComponentOf<COParticleEmitter>(d->effect)) {
                // The emission time is put back to zero before each start, so a later milestone
                // begins from the same state.
                emitter->state->emissionTime = 0.0f;
                emitter->start();
            }
        }
        d->comboIncreased = true;
    }
    if (COPlayStage* stage = currentPlayStage()) {
        // Each step makes the combo drain faster, so a long one is harder to hold.
        d->drainRate += stage->priv()->comboConst * COMBO_CONSUMTION_DECREASE_RATE;
    }
}

void COComboCounter::updateGauge() {
    // A zero maxTime would divide by zero below. Otherwise the width follows the share of time
    // left: 1.5 of 2.5 on a gauge 200 wide gives 120.
    if (d->numCombo < 2 || d->pause || d->maxTime <= 0.0f) {
        return;
    }
    if (CO2DNode* node = getComponentOf<CO2DNode>(d->gauge)) {
        node->setWidth(d->gaugeWidth * (d->time / d->maxTime));
    }
}

void COComboCounter::endCombo() {
    if (d->numCombo >= 2) {
        COPlayStage* stage = currentPlayStage();
        const int average = stage ? stage->priv()->averagePrice : 0;
        // With an average price of 50, the default multiplier 0.4 and a combo of 5, the bonus is
        // 100. Without a stage the average is 0 and nothing is paid.
        const int bonus = truncateToInt(static_cast<float>(average) * COMBO_MULTIPLIER *
                                        static_cast<float>(d->numCombo));
        if (stage) {
            stage->addTakings(bonus);
        }
        // The cap of 29 keeps the text index within 1 to 10: a combo of 7 takes text 3.
        const int m = std::min(d->numCombo, 29);
        PLStringTable* strings = PLStringTable::instance();
        const std::string unit = strings->getString("currency.unit");
        const std::string word = strings->getString("gameplay.combo.praise");
        const std::string text = strings->getStringf("gameplay.combo.text.%d", m / 3 + 1);
        if (CO2DPLText* praise = getComponentOf<CO2DPLText>(d->praise)) {
            praise->setText(formatString("%s %s %d\n+%s%d", text.c_str(), word.c_str(), d->numCombo,
                                         unit.c_str(), bonus));
        }
        fitPraise(d->comboGauge, d->praise);
        playPraise();
        // Must run while the count still stands, because updateGauge does nothing below two.
        updateGauge();
    }
    // The best count is taken before the count is cleared. A combo of one skips the bonus and
    // praise but is still recorded and reset here.
    d->bestCombo = std::max(d->bestCombo, d->numCombo);
    d->time = 0.0f;
    d->numCombo = 0;
    d->drainRate = 1.0f;
}

void COComboCounter::onPraiseFinished(KZEntity*) {
    // A milestone's praise can finish while the combo is still running; the gauge then stays up
    // and no end is announced.
    if (d->numCombo >= 2) {
        return;
    }
    setVisible(d->comboGauge, false);
    if (COPlayStage* stage = currentPlayStage()) {
        // Listeners hear of the end before the day is rated.
        stage->eventComboEnded.raise();
        if (stage->priv()->awaitingComboEnd) {
            stage->rateDay();
        }
    }
}

void COComboCounter::reset() {
    // Comes first because it raises bestCombo from the running count; clearing that earlier would
    // carry the old combo into the new state.
    endCombo();
    d->bestCombo = 0;
    d->fastDrainMultiplier = 1.0f;
    if (CO2DRenderable* praise = getComponentOf<CO2DRenderable>(d->praise)) {
        praise->setOpacity(0.0f);
    }
}

void COComboCounter::setShown(bool shown) {
    d->shown = shown;
    setVisible(d->comboGauge, d->numCombo > 2 && shown);
}

// Writes one name and value per line, with the pause as 0 or 1. The drain rate and best combo are
// not included.
std::string COComboCounter::toJsonString() {
    std::ostringstream out;
    out << "time " << d->time << "\n"
        << "maxTime " << d->maxTime << "\n"
        << "numCombo " << d->numCombo << "\n"
        << "pause " << (d->pause ? 1 : 0) << "\n"
        << "fastDrainMultiplier " << d->fastDrainMultiplier << "\n";
    return out.str();
}
