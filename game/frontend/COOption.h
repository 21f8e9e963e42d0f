// The options pad: music, sound and voice volume sliders, mute and full-screen check boxes,
// credits and OK buttons, all found by key path and kept in the global settings.
#pragma once

#include "entity/KZComponent.h"

#include <string>

class COOption : public KZComponent {
    KZ_REFLECTED_OBJECT(COOption)

    // The tag of this class's log lines.
    static constexpr const char* kWho = "COOption";

    explicit COOption(KZEntity* owner);

    static bool isMuted();
    // Muting keeps the three volumes aside and sets them to 0; unmuting brings them back.
    void setMute(bool mute);
    // Hands the stored volumes to the sound groups 0 (sound), 1 (music) and 2 (voice).
    static void applyVolumes();

private:
    void onAttached(KZEntity* entity, KZEntity* parent);
    void onChildKeySet(KZEntity* entity, KZEntity* child, const std::string& path);
    void wireSlider(KZEntity* child, const std::string& path, const char* key);
    void wireFullScreenCheck(KZEntity* child, const std::string& path);
    void onOk(KZEntity* button);
    void onCredits(KZEntity* button);
    void onMusicChanged(int value);
    void onSoundDragEnded(int value);
    void onVoiceDragEnded(int value);
    void takeVolume(const char* key, int value);
    void onMuteToggled(bool checked);
    void onFullScreenToggled(bool checked);
    void onWindowModeChanged();

    KZEntity* m_muteCheck = nullptr;
    KZEntity* m_fullScreenCheck = nullptr;
    bool m_attached = false;
};
