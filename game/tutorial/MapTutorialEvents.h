// The world map's events that map tutorials wait on. The map raises them; the map on show is
// currentMapEvents.
#pragma once

#include "core/KZEvent.h"

struct MapTutorialEvents {
    KZEvent<void()> eventBuyDepartment;
    KZEvent<void()> eventBuyDepartmentDone;
    KZEvent<void()> eventPlayDepartment;
};

// The events of the map on show; null without one.
extern MapTutorialEvents* currentMapEvents;
