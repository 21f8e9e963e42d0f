#include "minigames/MinigamesRegistration.h"

#include "minigames/COMinigames.h"
#include "minigames/COMinigamesMatch.h"

void registerMinigameClasses() {
    COMinigames::classType();
    COMinigamesMatch::classType();
}
