/*
 * Connects the controls of the options pad to the global settings, the sound groups and the
 * window. Controls are wired one by one as their key paths are set, each filled from the settings
 * before its listener is connected. A volume change is written to the settings first and then
 * handed to the sound manager by applyVolumes, which reads it back from there. Muting works on the
 * same settings, with the real volumes kept under a second key. The window also reports its mode
 * changes, so the full-screen box follows it.
 */
#include "frontend/COOption.h"

#include "base/COPadKeys.h"
#include "base/FrontEnd.h"
#include "files/KZPropertySet.h"
#include "files/PLProfileSystem.h"
#include "frontend/COCredit.h"
#include "platform/KZSoundMgr.h"
#include "platform/PLWindow.h"
#include "scene/CO2DRenderable.h"
#include "scene/COMouse.h"
#include "ui/CO2DButton.h"
#include "ui/CO2DCheckBox.h"
#include "ui/COSlider.h"

namespace {

KZPropertySet& settings() {
    return *PLProfileSystem::instance()->getGlobalSet();
}

// A missing setting counts as full screen.
bool isFullScreenSetting() {
    return settings().getBoolOr("fullScreen", true);
}

// The manager holds the sound while it plays and frees it when it stops.
void playOnce(const std::string& name) {
    KZSoundMgr::instance()->play(name, true);
}

} // namespace

void COOption::registerClass() {
    declareComponentClass<COOption, KZComponent>("COOption");
}

COOption::COOption(KZEntity* owner) : KZComponent(owner) {
    owner->eventKeyPathSet.connect(this, &COOption::onChildKeySet);
    // The window is reached once the pad is placed: a component made only to read defaults
    // must leave the window alone.
    owner->parentNotifier.connect(this, &COOption::onAttached);
}

void COOption::onAttached(KZEntity*, KZEntity* parent) {
    // Connects once, at the first real parent. A null parent is passed over, and a later move to
    // another parent must not add a second connection.
    if (!parent || m_attached) {
        return;
    }
    m_attached = true;
    PLWindow::instance()->eventModeChanged.connect(this, &COOption::onWindowModeChanged);
}

bool COOption::isMuted() {
    return settings().getBoolOr("mute", false);
}

// Works from the settings alone, so a new volume has to be stored before this call to be heard.
void COOption::applyVolumes() {
    KZPropertySet& set = settings();
    KZSoundMgr* sounds = KZSoundMgr::instance();
    sounds->setVolume(0, set.getInt("soundVolume"));
    sounds->setVolume(1, set.getInt("musicVolume"));
    sounds->setVolume(2, set.getInt("voiceVolume"));
}

// With musicVolume at 70, muting stores 70 under musicVolumeTmp and 0 under musicVolume; unmuting
// copies the 70 back.
void COOption::setMute(bool mute) {
    KZPropertySet& set = settings();
    static const char* const kVolumes[] = {"musicVolume", "soundVolume", "voiceVolume"};
    for (const char* key : kVolumes) {
        const std::string kept = std::string(key) + "Tmp";
        if (mute) {
            set.setInt(kept, set.getInt(key));
        } else {
            set.setInt(key, set.getInt(kept));
        }
    }
    // The copies are complete by now, so the zeros destroy nothing that unmuting needs.
    if (mute) {
        for (const char* key : kVolumes) {
            set.setInt(key, 0);
        }
    }
    if (CO2DCheckBox* box = requireComponent<CO2DCheckBox>(m_muteCheck, "pad.muteCheck", kWho)) {
        box->setChecked(mute);
    }
    set.setBool("mute", mute);
    applyVolumes();
}

// Each path is handled on its own, so the children may arrive in any order; paths not listed here
// are ignored.
void COOption::onChildKeySet(KZEntity*, KZEntity* child, const std::string& path) {
    if (path == "pad.ok" || path == "pad.credit") {
        if (CO2DButton* button = requireComponent<CO2DButton>(child, path, kWho)) {
            button->eventClick.connect(this,
                                       path == "pad.ok" ? &COOption::onOk : &COOption::onCredits);
        }
        if (path == "pad.ok") {
            COPadKeys::answer(owner(), path, "");
        }
    } else if (path == "pad.musicValue") {
        wireSlider(child, path, "musicVolume");
    } else if (path == "pad.soundValue") {
        wireSlider(child, path, "soundVolume");
    } else if (path == "pad.voiceValue") {
        wireSlider(child, path, "voiceVolume");
    } else if (path == "pad.muteCheck") {
        // Kept so that setMute can also update the box when moving a slider ends the mute.
        m_muteCheck = child;
        if (CO2DCheckBox* box = requireComponent<CO2DCheckBox>(child, path, kWho)) {
            box->eventToggled.connect(this, &COOption::onMuteToggled);
            box->setChecked(isMuted());
        }
    } else if (path == "pad.fullScreenCheck") {
        wireFullScreenCheck(child, path);
    } else if (path == "pad.fullscreenableText") {
        // The text is made visible only where the game cannot run in a window.
        if (!PLWindow::instance()->canGoWindowed()) {
            if (auto* renderable = requireComponent<CO2DRenderable>(child, path, kWho)) {
                renderable->setVisible(true);
            }
        }
    }
}

void COOption::wireSlider(KZEntity* child, const std::string& path, const char* key) {
    COSlider* slider = requireComponent<COSlider>(child, path, kWho);
    if (!slider) {
        return;
    }
    // Set before the listener is connected, so filling the pad writes no setting.
    const std::string shown = isMuted() ? std::string(key) + "Tmp" : std::string(key);
    // While muted the live volume is 0, so the slider is filled from the kept one: with 70 kept,
    // it shows 70.
    slider->setValue(settings().getInt(shown));
    // Music answers each change of value. Sound and voice wait for the end of the drag, because
    // their handlers play a sample that would otherwise start again at each step.
    if (path == "pad.musicValue") {
        slider->eventValueChanged.connect(this, &COOption::onMusicChanged);
    } else if (path == "pad.soundValue") {
        slider->eventDragEnded.connect(this, &COOption::onSoundDragEnded);
    } else {
        slider->eventDragEnded.connect(this, &COOption::onVoiceDragEnded);
    }
}

void COOption::wireFullScreenCheck(KZEntity* child, const std::string& path) {
    m_fullScreenCheck = child;
    CO2DCheckBox* box = requireComponent<CO2DCheckBox>(child, path, kWho);
    if (!box) {
        return;
    }
    // Where no window is possible the game runs full screen whatever the player chose.
    box->setChecked(isFullScreenSetting() || !PLWindow::instance()->canGoWindowed());
    // Connected after the box is filled, so the first tick cannot reach onFullScreenToggled and be
    // stored as the player's choice.
    box->eventToggled.connect(this, &COOption::onFullScreenToggled);
    if (!PLWindow::instance()->canGoWindowed()) {
        if (COMouse* mouse = requireComponent<COMouse>(child, path, kWho)) {
            mouse->setPickEnabled(false);
        }
    }
}

void COOption::onOk(KZEntity*) {
    // The settings are kept wherever they were changed; in the middle of a day the player's
    // progress waits for the day's own saves (the day holds the player's file).
    PLProfileSystem::instance()->save();
    owner()->removeFromParent();
}

void COOption::onCredits(KZEntity*) {
    // A damaged pad opens nothing; the player is told.
    KZEntity* pad = COCredit::open();
    // Credits read in the middle of play do not end the game's last mall.
    if (COCredit* credit = pad ? pad->getComponent<COCredit>() : nullptr) {
        credit->setFromOptions(true);
    }
}

// Moving any slider ends the mute. The order matters: setMute(false) copies all three kept volumes
// back, so the new value has to be written after it or the old one would replace it.
void COOption::takeVolume(const char* key, int value) {
    if (isMuted()) {
        setMute(false);
    }
    settings().setInt(key, value);
    applyVolumes();
}

void COOption::onMusicChanged(int value) {
    takeVolume("musicVolume", value);
}

void COOption::onSoundDragEnded(int value) {
    takeVolume("soundVolume", value);
    playOnce("correct_object");
}

void COOption::onVoiceDragEnded(int value) {
    takeVolume("voiceVolume", value);
    playOnce("richMan_thank_you1");
}

void COOption::onMuteToggled(bool checked) {
    setMute(checked);
}

void COOption::onFullScreenToggled(bool checked) {
    PLWindow* window = PLWindow::instance();
    // When the window refuses a switch, neither the setting nor the mode is changed.
    if (!window->isModeSwitchAllowed()) {
        return;
    }
    settings().setBool("fullScreen", checked);
    window->setWindowed(!checked);
}

void COOption::onWindowModeChanged() {
    auto* box = requireComponent<CO2DCheckBox>(m_fullScreenCheck, "pad.fullScreenCheck", kWho);
    if (box) {
        // Shows the mode the window is really in, including changes not made through this box; the
        // stored setting is left alone.
        box->setChecked(!PLWindow::instance()->isWindowed());
    }
}
