#include "minigames/MinigamesRegistration.h"

#include "minigames/COMinigames.h"
#include "minigames/COMinigamesMatch.h"
// Picture games.
#include "minigames/COMinigamesJigsaw.h"
#include "minigames/COMinigamesSwap.h"

void registerMinigameClasses() {
    COMinigames::classType();
    COMinigamesMatch::classType();
    // Picture games.
    COMinigamesSwap::classType();
    COMinigamesJigsaw::classType();
}
