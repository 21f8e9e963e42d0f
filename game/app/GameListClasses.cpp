// Apart from Game.cpp: the list container's alignment names clash with the text component's,
// so one source cannot include both headers.
#include "scene/CO2DListContainer.h"

void registerListContainerClass() {
    CO2DListContainer::classType();
}
