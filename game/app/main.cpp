// The program's entry point; the engine's start-up frame does the rest.
#include "app/Game.h"
#include "core/KZGameBegin.h"

int main(int argc, char** argv) {
    // Constructed before anything else and, registered on the exit list first, destroyed last.
    static Game game;
    // TODO: registerEngineClasses() from core/KZRegistration.h, once it exists.
    return KZGameMain(argc, argv);
}
