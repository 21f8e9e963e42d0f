// The minigames' reflected classes, registered with the game's own classes: the host first,
// then the games derived from it.
#pragma once

void registerMinigameClasses();
