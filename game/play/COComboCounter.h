// The HUD's combo counter: every count tops up a time budget that drains while the day runs;
// from two counts on a gauge and a number show it, and when the budget runs out a combo of two
// or more pays a bonus into the takings and a praise fades in and out.
#pragma once

#include "entity/KZComponent.h"

#include <memory>
#include <string>

// Shared by every counter; the constants file may change them.
extern float COMBO_TIME_CONST;
extern float COMBO_MULTIPLIER;
extern float COMBO_CONSUMTION_DECREASE_RATE;

struct COComboCounterPrivate;

class COComboCounter : public KZComponent {
    KZ_REFLECTED_OBJECT(COComboCounter)

    // The tag of this class's log lines.
    static constexpr const char* kWho = "COComboCounter";

    explicit COComboCounter(KZEntity* owner);
    ~COComboCounter() override;

    void addCombo();
    void endCombo();
    void reset();
    void setShown(bool shown);
    void updateGauge();

    std::string toJsonString() override;

    COComboCounterPrivate* priv() const { return d.get(); }
    int getNumCombo() const;
    int getBestCombo() const;
    void setFastDrainMultiplier(float multiplier);
    // Set by the tutorial: stops the draining and the gauge.
    void setPause(bool paused);
    // The day's combo constant makes combos drain faster.
    void addToDrainRate(float amount);
    float getDrainRate() const;

private:
    void onParentSet(KZEntity* entity, KZEntity* parent);
    void build();
    void onUpdate(KZEntity* entity, float step);
    void onPraiseFinished(KZEntity* entity);
    void playPraise();

    std::unique_ptr<COComboCounterPrivate> d;
};
