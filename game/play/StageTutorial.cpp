/*
 * Gives the play stage the tutorial object it talks to, held as a plain pointer that this code
 * never deletes. While none is set, calls reach g_noTutorial, which does nothing and allows drops,
 * so callers need no null check.
 */
#include "play/StageTutorial.h"

namespace {
// Until the tutorial layer hands one over, no entity holds a tutorial.
class NoTutorial final : public StageTutorial {
public:
    KZEvent<void(KZEntity*)>* finishedEvent(KZEntity*) override { return nullptr; }
    void start(KZEntity*, const std::string&) override {}
    void setBalloonShown(KZEntity*, bool) override {}
    void cancelPendingClick(KZEntity*) override {}
    bool isDropAllowed(KZEntity*, KZEntity*, std::vector<KZEntity*>) override { return true; }
    void end(KZEntity*) override {}
};

NoTutorial g_noTutorial;
StageTutorial* g_stageTutorial = nullptr;
} // namespace

void setStageTutorial(StageTutorial* tutorial) {
    g_stageTutorial = tutorial;
}

StageTutorial& stageTutorial() {
    return g_stageTutorial ? *g_stageTutorial : g_noTutorial;
}
