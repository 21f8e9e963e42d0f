// A story sequence between screens: scenes of positioned sprites and texts read from JSON files
// under "/assets/Cinematics/<name>/", animated by key frames, paused at wait intervals until
// the player clicks, with a skip button; its end opens the next screen and saves the profile.
#pragma once

#include "core/KZEventConnection.h"
#include "entity/KZComponent.h"
#include "scene/KZAnimation.h"

#include <json/value.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Where a channel's keys go: the node it names (empty: the scene root) and its property.
struct CinematicChannelTarget {
    bool sceneRoot = false;
    bool found = false; // false: the name addresses no node piece
    std::string node;
    std::string property;
};
CinematicChannelTarget parseCinematicChannel(const std::string& name);

// The animated path, its class and the sign of the values for a channel property; usable is
// false for properties that animate nothing, skip for a channel left out entirely.
struct CinematicPropertyMapping {
    bool usable = false;
    bool skip = false;
    int classId = 0;
    std::string path;
    float sign = 1.0f;
    float low = 0.0f, high = 0.0f; // the values a key may take
};
CinematicPropertyMapping mapCinematicProperty(const std::string& property);

struct COCinematicPrivate;
class CinematicDamageReport;

class COCinematic : public KZComponent {
    KZ_REFLECTED_OBJECT(COCinematic)

    explicit COCinematic(KZEntity* owner);
    ~COCinematic() override;

    void play(const std::string& name);
    // Plays the cinematic on a new screen of the game area's size under the root.
    static void playOnNewScreen(const std::string& name);
    // Opens what the end of the game still owes, its cinematic or else its credits; false when
    // nothing is owed (or the credits cannot open).
    static bool openDueEndOfGame();

    void onUpdate(KZEntity* entity, float step);
    void onMouseUp(KZEntity* entity, int x, int y);
    void onSkip(KZEntity* button);
    void onSceneFinished(KZEntity* entity);

    // For tests and the screens that follow.
    int sceneNumber() const;
    KZEntity* sceneRoot() const;
    KZEntity* timingEntity() const;
    KZEntity* skipButton() const;
    KZEntity* entityByName(const std::string& name) const;
    const std::vector<std::pair<float, float>>& waits() const;
    int nextWait() const;
    bool isPaused() const;
    bool isFinished() const;

private:
    void nextScene();
    bool loadScene();
    void buildSceneNode(KZEntity* entity, const Json::Value& node, CinematicDamageReport& report);
    void loadAnimation(const Json::Value& document, CinematicDamageReport& report);
    void loadSequence(const Json::Value& document, CinematicDamageReport& report);
    void startScene();
    void pauseScene();
    void resumeScene();
    void seek(float time);
    void onFinished();
    void openNextScreen();
    void readyFirstDayAhead();
    float timingElapsed() const;
    void advanceWait();

    std::unique_ptr<COCinematicPrivate> d;
};
