/*
 * Holds the one definition of the shared pointer, null at first.
 */
#include "tutorial/MapTutorialEvents.h"

MapTutorialEvents* currentMapEvents = nullptr;
