/*
 * Connects the play stage's tutorial interface to the tutorial component. Calls arrive with an
 * entity; the adapter looks up the component on it and forwards the call, and registration hands
 * the stage a pointer to the single adapter.
 */
#include "tutorial/TutorialRegistration.h"

#include "entity/KZEntity.h"
#include "play/StageTutorial.h"
#include "tutorial/COTutorial.h"

namespace {
// A null entity gives null too, so callers have one pointer to test.
COTutorial* tutorialOf(KZEntity* entity) {
    return entity ? entity->getComponent<COTutorial>() : nullptr;
}

class PlayStageTutorial final : public StageTutorial {
public:
    KZEvent<void(KZEntity*)>* finishedEvent(KZEntity* tutorial) override {
        COTutorial* component = tutorialOf(tutorial);
        // Points into the component, so it holds only as long as the component does.
        return component ? &component->eventFinished : nullptr;
    }
    void start(KZEntity* tutorial, const std::string& name) override {
        COTutorial::start(name, tutorialOf(tutorial), nullptr);
    }
    void setBalloonShown(KZEntity* tutorial, bool shown) override {
        if (COTutorial* component = tutorialOf(tutorial)) {
            component->setBalloonShown(shown);
        }
    }
    void cancelPendingClick(KZEntity* tutorial) override {
        if (COTutorial* component = tutorialOf(tutorial)) {
            component->cancelPendingClick();
        }
    }
    bool isDropAllowed(KZEntity* tutorial, KZEntity* item,
                       std::vector<KZEntity*> carried) override {
        return COTutorial::isDropAllowed(tutorialOf(tutorial), item, std::move(carried));
    }
    void end(KZEntity* tutorial) override {
        if (COTutorial* component = tutorialOf(tutorial)) {
            // Restrictions are lifted first, because the component pointer must not be used after
            // the removal.
            component->liftRestrictions();
            // Its blocker and lights go with it; while it raises its end it stays alive.
            tutorial->removeComponent(COTutorial::classId());
        }
    }
};

// Stateless and static, so the pointer given to the stage stays good after registration returns.
PlayStageTutorial g_playStageTutorial;
} // namespace

void registerTutorialClasses() {
    COTutorial::classType();
    setStageTutorial(&g_playStageTutorial);
}
