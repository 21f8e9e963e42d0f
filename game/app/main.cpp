// The program's entry point; the engine's start-up frame does the rest.
#include "app/Game.h"
#include "app/KZGameBegin.h"
#include "app/KZRegistration.h"

int main(int argc, char** argv) {
    // Constructed before anything else and, registered on the exit list first, destroyed last.
    static Game game;
    registerEngineClasses(&registerGameClasses);
    return KZGameMain(argc, argv);
}
