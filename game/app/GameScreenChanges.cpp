/*
 * Lets code that knows only the ScreenChanges interface open the world map, summary, minigames and
 * cinematics. One object without state forwards each call to the component or free function that
 * does the work. Calls given an entity look up its component first, so a null entity or one
 * lacking it yields false or does nothing.
 */
#include "app/GameScreenChanges.h"

#include "base/ScreenChanges.h"
#include "core/KZLog.h"
#include "entity/KZEntity.h"
#include "frontend/COCinematic.h"
#include "map/COSummary.h"
#include "map/WorldMap.h"
#include "minigames/COMinigames.h"

namespace {
class GameScreenChanges final : public ScreenChanges {
public:
    // The leading :: picks the free function; without it the method would call itself without end.
    bool enterWorldMap() override { return ::enterWorldMap(); }

    bool setSummaryResults(KZEntity* summary, int takings, const std::string& department,
                           int rating, float satisfaction, int goal, int bestCombo) override {
        COSummary* screen = summary ? summary->getComponent<COSummary>() : nullptr;
        if (!screen) {
            return false;
        }
        screen->setResults(takings, department, rating, satisfaction, goal, bestCombo);
        return true;
    }

    bool isMinigame(KZEntity* stage) override {
        return stage && stage->getComponent<COMinigames>();
    }

    void startMinigame(KZEntity* stage, const std::string& department, bool fromSummary) override {
        COMinigames* minigame = stage ? stage->getComponent<COMinigames>() : nullptr;
        if (!minigame) {
            return;
        }
        // Set ahead of setStage(), so the flag is already in place there; a false argument leaves
        // the component's flag untouched.
        if (fromSummary) {
            KZLOG_DEBUG("set fromsummary");
            minigame->setFromSummary(true);
            KZLOG_DEBUG("set minigame stage");
        }
        minigame->setStage(department);
    }

    void playCinematic(const std::string& name) override { COCinematic::playOnNewScreen(name); }

    void decodeWorldMapAhead() override { ::decodeWorldMapAhead(); }

    std::vector<std::string> minigamePictures(const std::string& type, bool fromSummary) override {
        return COMinigames::picturesOf(type, fromSummary);
    }
};

// Static storage, because setScreenChanges() receives only its address.
GameScreenChanges g_gameScreenChanges;
} // namespace

void installScreenChanges() {
    setScreenChanges(&g_gameScreenChanges);
}
