// The combo counter: counting, the gauge, the praise, its effect and sound, the bonus into the
// takings, draining while paused, and the day's close waiting for a running combo.
#include "PlayTestSupport.h"

#include "ui/CO2DPLText.h"

#include "platform/SoundTestSupport.h"
#include "support/LogCapture.h"

#include <cmath>
#include <cstdio>

using play::PlayStageTest;

// Drives a combo counter through counts, frames and pauses, and checks what it shows, pays and
// signals. SetUp hangs the counter on a stage without a running day and sets the average price,
// from which the bonus is worked out. Tests then add counts and advance time with steps(), where
// 60 steps make one second. A count adds 2.5 s, the drain grows with the number of counts, and a
// combo that ends pays into the stage's takings, shows its praise and about two seconds later
// raises the stage's event.
class ComboTest : public PlayStageTest {
protected:
    void SetUp() override {
        PlayStageTest::SetUp();
        // Five font files, with sizes 16, 20, 24, 28 and 32, are written before the counter is
        // created.
        for (int i = 1; i <= 5; ++i) {
            writeAsset("fonts/txtComboSize" + std::to_string(i) + ".kfn",
                       "fontFile=sans.ttf;\nfontSize=" + std::to_string(12 + 4 * i) + ";\n");
        }
        stage = makeStageWithoutDay();
        d = stage->priv();
        // With a price of 10 a count is worth 10 x 0.4 = 4. The goals lie far above what these
        // short combos earn, so a day closed here counts as failed.
        d->averagePrice = 10;
        d->goal = 1000;
        d->expert = 2000;
        d->master = 3000;
        d->comboCounter = stageEntity->appendNewChild("");
        d->comboCounter->addComponent<CO2DNode>();
        combo = d->comboCounter->addComponent<COComboCounter>();
        combo->priv();
        // The end of a combo is heard through the stage's event, not through the counter itself;
        // onComboEnded() tallies it in ended.
        stage->eventComboEnded.connect(this, &ComboTest::onComboEnded);
        steps(1);
    }
    void onComboEnded() { ++ended; }
    // Relies on the gauge holder being the counter's first child; the gauge and the praise are
    // both looked up by key beneath it.
    KZEntity* gaugeHolder() { return d->comboCounter->getChildAt(0); }
    KZEntity* keyed(const std::string& key) { return gaugeHolder()->getByKey(key); }
    std::string praiseText() { return shownText(keyed("praise")); }
    float gaugeWidth() { return keyed("gauge")->getComponent<CO2DNode>()->getWidth(); }

    COPlayStage* stage = nullptr;
    COPlayStagePrivate* d = nullptr;
    COComboCounter* combo = nullptr;
    int ended = 0;
};

// After one step at a rate of 1.2, about 0.02 s of the 5 s are gone, so the width must still be
// close to 120.
TEST_F(ComboTest, TheGaugeShowsFromTheSecondCount) {
    EXPECT_FALSE(isVisible(gaugeHolder()));
    combo->addCombo();
    EXPECT_FALSE(isVisible(gaugeHolder()));
    combo->addCombo();
    EXPECT_TRUE(isVisible(gaugeHolder()));
    EXPECT_EQ(shownText(keyed("numCombo")), "2");
    steps(1);
    EXPECT_NEAR(gaugeWidth(), 120.0f, 2.0f);
    // The string consists of lines with a name and a value. The newline in the search keeps a
    // count such as 20 from matching.
    EXPECT_NE(combo->toJsonString().find("numCombo 2\n"), std::string::npos);
}

TEST_F(ComboTest, CountsAddTimeToWhatIsLeft) {
    combo->addCombo();
    steps(30);
    combo->addCombo();
    // 2.5 s, half a second drained at 1.1 s a second, then 2.5 s more.
    float time = 0, maxTime = 0;
    // This needs time and maxTime to be the first two lines of the string, in that order; sscanf
    // returns 2 when both were read.
    ASSERT_EQ(std::sscanf(combo->toJsonString().c_str(), "time %f\nmaxTime %f", &time, &maxTime),
              2);
    EXPECT_NEAR(maxTime, 4.45f, 0.01f);
    // A new count also resets the maximum to the new total, so the gauge starts full again: 2.5 -
    // 0.55 + 2.5 = 4.45 for both.
    EXPECT_FLOAT_EQ(time, maxTime);
}

// One count lasts 2.5 / 1.1 = 2.27 s, so four seconds are enough to end it. Three more cover the
// time in which a praised combo would have raised its event.
TEST_F(ComboTest, ASingleCountRunsOutWithoutBonusOrPraise) {
    combo->addCombo();
    steps(4 * 60);
    EXPECT_EQ(combo->getNumCombo(), 0);
    EXPECT_EQ(combo->getBestCombo(), 1);
    EXPECT_EQ(d->takings, 0);
    steps(3 * 60);
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(praiseText(), "");
}

TEST_F(ComboTest, ARunOutComboPaysItsBonusAndPraises) {
    for (int i = 0; i < 35; ++i) {
        combo->addCombo();
    }
    combo->endCombo();
    // trunc(10 x 0.4 x 35) = 140, and the text of 29 / 3 + 1 = 10.
    EXPECT_EQ(d->takings, 140);
    EXPECT_EQ(praiseText(), "T10 Combo 35\n+$140");
    EXPECT_EQ(combo->getBestCombo(), 35);
    EXPECT_EQ(combo->getNumCombo(), 0);
    // The bonus and the text are there at once, but the event follows only after the praise, a
    // little over two seconds later.
    steps(2 * 60 + 2);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(isVisible(gaugeHolder()));
}

// The praise text and the particle effect are checked apart: the effect restarts at 10, 20, 50,
// 100 and 150, not at each multiple of ten.
TEST_F(ComboTest, EveryTenthCountPraisesInItsOwnSize) {
    COParticleEmitter* effect = nullptr;
    // The emitter has no key to look up, so it is found by shape: the first child of a counter
    // child that is not the gauge holder.
    for (int i = 0; i < d->comboCounter->getNumChildren(); ++i) {
        KZEntity* child = d->comboCounter->getChildAt(i);
        if (child != gaugeHolder() && child->getNumChildren() > 0) {
            effect = child->getChildAt(0)->getComponent<COParticleEmitter>();
        }
    }
    ASSERT_TRUE(effect);
    EXPECT_FALSE(effect->state->emitting);
    std::vector<int> restarts;
    for (int n = 1; n <= 150; ++n) {
        // Cleared before each count, so that a true value afterwards can only come from this count
        // and not from an effect still running.
        effect->state->emitting = false;
        combo->addCombo();
        if (effect->state->emitting) {
            restarts.push_back(n);
        }
        if (n == 10) {
            EXPECT_EQ(praiseText(), "T2");
        }
        if (n == 100) {
            EXPECT_EQ(praiseText(), "T10");
        }
    }
    EXPECT_EQ(restarts, (std::vector<int>{10, 20, 50, 100, 150}));
}

// Two separate pauses are tried, the stage's and the counter's own. Ten seconds would be ample
// otherwise, since two counts last 5 / 1.2 = 4.17 s.
TEST_F(ComboTest, NothingDrainsWhileTheStageIsPaused) {
    combo->addCombo();
    combo->addCombo();
    stage->pause(false);
    steps(10 * 60);
    EXPECT_EQ(combo->getNumCombo(), 2);
    stage->resume(false);
    // The tutorial's pause stops the draining, but a time at 0 still ends the combo.
    combo->setPause(true);
    steps(10 * 60);
    EXPECT_EQ(combo->getNumCombo(), 2);
    combo->setPause(false);
    steps(10 * 60);
    EXPECT_EQ(combo->getNumCombo(), 0);
}

// The checks bracket the end: 210 steps drain 3.5 x 1.4 = 4.9 of the 5 s, and ten more bring it to
// 5.13.
TEST_F(ComboTest, TheDrainQuickensWithTheDaysComboConstant) {
    d->comboConst = 2.0f;
    combo->addCombo();
    combo->addCombo();
    // Two counts: the rate is 1 + 2 x (2 x 0.1) = 1.4; 5 s last 5 / 1.4 = 3.57 s.
    steps(210);
    EXPECT_EQ(combo->getNumCombo(), 2);
    steps(10);
    EXPECT_EQ(combo->getNumCombo(), 0);
}

// setShown(true) does not force the gauge into view: at two counts it stays hidden, and the same
// call after the third count shows it.
TEST_F(ComboTest, TheTutorialShowsTheGaugeOnlyFromThreeCounts) {
    combo->setShown(false);
    combo->addCombo();
    combo->addCombo();
    EXPECT_FALSE(isVisible(gaugeHolder()));
    combo->setShown(true);
    EXPECT_FALSE(isVisible(gaugeHolder()));
    combo->addCombo();
    combo->setShown(true);
    EXPECT_TRUE(isVisible(gaugeHolder()));
}

// The bonus is paid before the count is lost: 10 x 0.4 x 2 = 8. Unlike endCombo(), reset() also
// clears the best combo and leaves the praise fully transparent.
TEST_F(ComboTest, ResetPaysARunningComboAndClearsTheBest) {
    combo->addCombo();
    combo->addCombo();
    combo->reset();
    EXPECT_EQ(d->takings, 8);
    EXPECT_EQ(combo->getBestCombo(), 0);
    EXPECT_FLOAT_EQ(keyed("praise")->getComponent<CO2DRenderable>()->getOpacity(), 0.0f);
}

TEST_F(ComboTest, ClosingDuringAComboWaitsForItsPraise) {
    KZEntity* console = attachConsole(stage);
    stage->showCloseShopButton();
    ASSERT_TRUE(isVisible(console->getByKey("closeShop")));
    for (int i = 0; i < 3; ++i) {
        combo->addCombo();
    }
    click(30, 20);
    EXPECT_TRUE(d->awaitingComboEnd);
    EXPECT_EQ(d->summary, nullptr);
    // Asking for the day's end a second time must not bypass the wait, so the summary is still
    // absent.
    stage->endDay();
    EXPECT_EQ(d->summary, nullptr);
    // Drained 33 times as fast: 7.5 s of combo are gone in a quarter second, then the praise.
    steps(20);
    EXPECT_EQ(combo->getNumCombo(), 0);
    EXPECT_EQ(d->summary, nullptr);
    steps(2 * 60 + 2);
    ASSERT_NE(d->summary, nullptr);
    // Three counts pay 12, far below the goal of 1000, hence the failure screen; the count of 1
    // also shows that the two requests to close did not open two.
    EXPECT_EQ(countChildrenOfType(root, "summaryScreenFail"), 1);
}

// The counter depends on the global stage entity for its draining; with that null, time passes
// without effect and the count stays.
TEST_F(ComboTest, WithoutAStageTheCounterStandsStill) {
    combo->addCombo();
    combo->addCombo();
    g_playStageEntity = nullptr;
    steps(10 * 60);
    EXPECT_EQ(combo->getNumCombo(), 2);
}

// The count's blip rises with the combo: 1.5 - 0.5^(n / 10) times its own pitch, measured in
// the mixer's output.
TEST_F(ComboTest, TheComboSoundRisesWithTheCount) {
    writeAsset("comboIncrease.ogg", soundtest::oneShotOgg());
    writeAsset("comboIncrease.ksn", "frequencyControl=1;\n");
    // The sound files are written first, then the manager is dropped, and then startLayer()
    // replaces the layer with one whose output the test can render.
    KZSoundMgr::destroy();
    os::TestAudioOutput* output = soundtest::startLayer();
    ASSERT_TRUE(output);
    const struct {
        int count;
        double hz;
    } cases[] = {{2, 441.0 * (1.5 - std::pow(0.5, 0.2))}, {10, 441.0}, {20, 441.0 * 1.25}};
    // The expected tones are about 278, 441 and 551 Hz, so a tolerance of 6 Hz cannot confuse one
    // case with another. The reset brings the count back to 0 before each case.
    for (const auto& c : cases) {
        combo->reset();
        for (int i = 0; i < c.count; ++i) {
            combo->addCombo();
        }
        steps(1);
        // The mixer works a little ahead: the middle of the window is this count's blip.
        const std::vector<int16_t> mixed = output->render(soundtest::kRate / 4);
        // The window runs from 0.1 to 0.2 s of the rendered quarter second. The loudness check
        // comes first because pitch() would also give a figure for faint noise.
        const size_t from = soundtest::kRate / 10, to = soundtest::kRate / 5;
        EXPECT_GT(soundtest::rms(mixed, 0, from, to), 1000.0) << c.count;
        EXPECT_NEAR(soundtest::pitch(mixed, 0, from, to), c.hz, 6.0) << c.count;
        // Together with the quarter above this renders one second, longer than the slowest blip
        // (0.5 / 0.63 = 0.79 s), so that no tone runs on into the next case.
        output->render(soundtest::kRate * 3 / 4);
    }
    PLSoundSystem::destroy();
}

TEST_F(ComboTest, DamagedComboConstantsAreKeptWithAnErrorLine) {
    // The constants are globals shared by the counters, so their values are copied before the
    // first damaged file is read.
    const float kept[] = {COMBO_TIME_CONST, COMBO_MULTIPLIER, COMBO_CONSUMTION_DECREASE_RATE};
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"COMBO_CONSUMTION_DECREASE_RATE=;\n",
         "comboConst.kzc, \"COMBO_CONSUMTION_DECREASE_RATE\": \"\" is not a number from 0 to 10"},
        {"COMBO_CONSUMTION_DECREASE_RATE=-3;\n",
         "\"-3\" is not a number from 0 to 10; 0.1 is kept"},
        {"COMBO_TIME_CONST=0;\n", "\"COMBO_TIME_CONST\": \"0\" is not a number from 0.1 to 60"},
        {"COMBO_MULTIPLIER=nan;\n", "\"COMBO_MULTIPLIER\": \"nan\" is not"},
    };
    // Creating another counter is what reads the file again, so the log capture starts just before
    // it. Each file damages one constant, yet all three are compared, which shows that the ones
    // left out keep their values too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        writeAsset("entityTypes/gameplay/combo/comboConst.kzc", c.text);
        captureLog();
        KZEntity* other = stageEntity->appendNewChild("");
        other->addComponent<CO2DNode>();
        other->addComponent<COComboCounter>();
        const std::string log = capturedLog();
        EXPECT_EQ(countOf(log, c.error), 1) << log;
        EXPECT_FLOAT_EQ(COMBO_TIME_CONST, kept[0]);
        EXPECT_FLOAT_EQ(COMBO_MULTIPLIER, kept[1]);
        EXPECT_FLOAT_EQ(COMBO_CONSUMTION_DECREASE_RATE, kept[2]);
        stageEntity->removeChild(other);
    }
    // The drain goes on at the kept rate: a combo still ends.
    combo->addCombo();
    combo->addCombo();
    steps(60 * 10);
    EXPECT_EQ(ended, 1);
}
