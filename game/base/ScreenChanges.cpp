#include "base/ScreenChanges.h"

#include "core/KZLog.h"

namespace {
// Until the game hands one over, every change is refused.
class NoScreenChanges final : public ScreenChanges {
public:
    bool enterWorldMap() override {
        KZLOG_ERROR("no screen changes: the world map cannot open");
        return false;
    }
    bool setSummaryResults(KZEntity*, int, const std::string&, int, float, int, int) override {
        return false;
    }
    bool isMinigame(KZEntity*) override { return false; }
    void startMinigame(KZEntity*, const std::string&, bool) override {}
    void playCinematic(KZEntity*, const std::string& name) override {
        KZLOG_ERROR("no screen changes: cinematic %s cannot play", name.c_str());
    }
};

NoScreenChanges g_noScreenChanges;
ScreenChanges* g_screenChanges = nullptr;
} // namespace

void setScreenChanges(ScreenChanges* changes) {
    g_screenChanges = changes;
}

ScreenChanges& screenChanges() {
    return g_screenChanges ? *g_screenChanges : g_noScreenChanges;
}
