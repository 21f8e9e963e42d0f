#include "minigames/MinigamesRegistration.h"

#include "minigames/COMinigames.h"
#include "minigames/COMinigamesMatch.h"
#include "minigames/COMinigamesOddOneOut.h"

void registerMinigameClasses() {
    COMinigames::classType();
    COMinigamesMatch::classType();
    COMinigamesOddOneOut::classType();
}
