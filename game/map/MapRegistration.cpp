#include "map/MapRegistration.h"

#include "map/COMap.h"
#include "map/COTutorial.h"

void registerMapClasses() {
    // Each class registers itself on first use of its classType(); listing them here makes the
    // names known before any entity type is read.
    COMap::classType();
    COTutorial::classType();
}
