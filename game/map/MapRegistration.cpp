#include "map/MapRegistration.h"

#include "map/COMap.h"
#include "map/COSummary.h"
#include "map/COUpgradeStage.h"
#include "tutorial/TutorialRegistration.h"

void registerMapClasses() {
    // Each class registers itself on first use of its classType(); listing them here makes the
    // names known before any entity type is read.
    COMap::classType();
    COSummary::classType();
    COUpgradeStage::classType();
    registerTutorialClasses();
}
