// The scripted tutorial a play stage hosts, as the stage sees it. The tutorial layer hands one
// over at start-up (setStageTutorial); without one, no entity holds a tutorial. Each call takes
// the stage's "tutorial" entity.
#pragma once

#include "core/KZEvent.h"

#include <string>
#include <vector>

class KZEntity;

class StageTutorial {
public:
    // Raised once when the script on tutorial ends; null when the entity holds no tutorial.
    virtual KZEvent<void(KZEntity*)>* finishedEvent(KZEntity* tutorial) = 0;
    // Runs the named script on the tutorial entity.
    virtual void start(KZEntity* tutorial, const std::string& name) = 0;
    virtual void setBalloonShown(KZEntity* tutorial, bool shown) = 0;
    virtual void cancelPendingClick(KZEntity* tutorial) = 0;
    // Whether the running step lets item be picked up with carried in hand; true without one.
    virtual bool isDropAllowed(KZEntity* tutorial, KZEntity* item,
                               std::vector<KZEntity*> carried) = 0;
    // Lifts the tutorial's restrictions and takes it off the entity.
    virtual void end(KZEntity* tutorial) = 0;

protected:
    ~StageTutorial() = default;
};

// Null takes it back.
void setStageTutorial(StageTutorial* tutorial);
StageTutorial& stageTutorial();
