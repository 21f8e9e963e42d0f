// The stage drawn: the floor picture, the console with its takings bar at the expert target and
// the combo gauge over it, through SDL's software renderer.
#include "PlayTestSupport.h"

using play::PlayStageTest;

TEST_F(PlayStageTest, TheConsoleShowsTheTakingsBarAndTheComboGauge) {
    COPlayStage* stage = makeStage();
    COPlayStagePrivate* d = stage->priv();
    attachConsole(stage);
    d->comboCounter = stageEntity->appendNewChild("");
    d->comboCounter->addComponent<CO2DNode>()->setPos(300, 200);
    COComboCounter* combo = d->comboCounter->addComponent<COComboCounter>();
    stage->showTargets();
    stage->addTakings(20);
    combo->addCombo();
    combo->addCombo();
    steps(40);
    render("play-console");
    // The floor picture at the top left, under the console.
    expectPixel(5, 5, 30, 90, 30);
    // The takings bar (green, 200 wide at x 10, y 60) filled to 70 %: 140 pixels.
    expectPixel(12, 65, 0, 255, 0);
    expectPixel(148, 65, 0, 255, 0);
    expectPixel(152, 65, 0, 0, 0);
    // Past the expert target the master pad is the one ahead: full size; the others shrank.
    expectPixel(586, 28, 0, 0, 255);
    expectPixel(536, 28, 0, 0, 0);
    expectPixel(505, 15, 0, 0, 255);
    // The combo gauge's bar (orange, 120 wide) has drained a little: its end is dark.
    expectPixel(302, 205, 255, 128, 0);
    expectPixel(419, 205, 51, 51, 51);
}
