/*
 * Registers the minigame classes by calling classType() on each, the COMinigames host before the
 * games derived from it; a new minigame class needs its own call here.
 */
#include "minigames/MinigamesRegistration.h"

#include "minigames/COMinigames.h"
#include "minigames/COMinigamesBox.h"
#include "minigames/COMinigamesFit.h"
#include "minigames/COMinigamesJigsaw.h"
#include "minigames/COMinigamesMatch.h"
#include "minigames/COMinigamesOddOneOut.h"
#include "minigames/COMinigamesSwap.h"

void registerMinigameClasses() {
    COMinigames::classType();
    COMinigamesMatch::classType();
    COMinigamesOddOneOut::classType();
    COMinigamesFit::classType();
    // Picture games.
    COMinigamesSwap::classType();
    COMinigamesJigsaw::classType();
    // Box packing.
    COMinigamesBox::classType();
}
