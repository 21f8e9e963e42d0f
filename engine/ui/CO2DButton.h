// The push button of the 2D interface: four visual states with a picture, caption font and
// caption position each, a click sound and click event, latching as a toggle, disabling itself
// after a click, and the Enter key. Its caption is a child entity with a text component.
#pragma once

#include "core/KZValueTypes.h"
#include "entity/KZCOAutoPtr.h"
#include "entity/KZComponent.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/COMouse.h"

#include <cstdint>
#include <string>

class CO2DPLText;

class CO2DButton : public KZComponent {
    KZ_REFLECTED_OBJECT(CO2DButton)

    enum ButtonStateType : int32_t {
        STATE_NORMAL = 0,
        STATE_OVER = 1,
        STATE_DOWN = 2,
        STATE_DISABLED = 3,
    };

    explicit CO2DButton(KZEntity* owner);

    void enable() { setEnabled(true); }
    void disable() { setEnabled(false); }
    void setEnabled(bool value);
    bool getEnabled() const { return enabled; }

    // Apply the current state; callers that change state run all three, in this order.
    void updateImage();
    void updateFont();
    void updateTextPos();
    // Ends a latch and takes the hover state from the pointer's position over the picture.
    void updateState();

    const std::string& getNormalImage() const { return normalImage; }
    void setNormalImage(const std::string& name);
    // The suffixed fallbacks: "Over", "Down" or "Disabled" when such a resource exists.
    std::string getOverImage() const;
    void setOverImage(const std::string& name);
    std::string getDownImage() const;
    void setDownImage(const std::string& name);
    std::string getDisabledImage() const;
    void setDisabledImage(const std::string& name);
    std::string getText() const;
    void setText(const std::string& text);
    void setTextST(const std::string& key);
    const std::string& getFont() const { return font; }
    void setFont(const std::string& name);
    std::string getDisabledFont() const;
    void setDisabledFont(const std::string& name);
    CO2DPosType getTextPosType() const;
    void setTextPosType(CO2DPosType type);
    CO2DPosType getTextRefPosType() const;
    void setTextRefPosType(CO2DPosType type);
    float getTextRotation() const { return textRotation; }
    void setTextRotation(float degrees);
    const KZ2DVec& getTextPos() const { return textPos; }
    void setTextPos(const KZ2DVec& pos);
    const KZ2DVec& getDisabledTextPos() const { return disabledTextPos; }
    void setDisabledTextPos(const KZ2DVec& pos);
    const KZ2DVec& getOverTextPos() const { return overTextPos; }
    void setOverTextPos(const KZ2DVec& pos);
    const KZ2DVec& getDownTextPos() const { return downTextPos; }
    void setDownTextPos(const KZ2DVec& pos);
    bool getToggle() const { return toggle; }
    void setToggle(bool value) { toggle = value; }
    bool getAutoDisable() const { return autoDisable; }
    void setAutoDisable(bool value) { autoDisable = value; }
    bool getEnter() const { return enter; }
    void setEnter(bool value) { enter = value; }
    const std::string& getSoundName() const { return soundName; }
    void setSoundName(const std::string& name) { soundName = name; }

    ButtonStateType state = STATE_NORMAL;
    std::string normalImage;
    std::string overImage;
    std::string downImage;
    std::string disabledImage;
    std::string font;
    std::string disabledFont;
    KZ2DVec textPos;
    KZ2DVec disabledTextPos;
    KZ2DVec overTextPos;
    KZ2DVec downTextPos;
    KZCOAutoPtr<CO2DAnim> anim;
    KZCOAutoPtr<COMouse> mouse;
    KZEntity* textEntity = nullptr;
    KZEventConnectionRef releaseConnection;
    bool enabled = true;
    // Mouse in and out switch the state even while disabled.
    bool hoverWhenDisabled = false;
    bool toggle = false;
    bool latched = false;
    bool autoDisable = false;
    bool enter = false;
    std::string soundName;
    float textRotation = 0.0f;

    KZEvent<void(KZEntity*)> eventClick;
    KZEvent<void(KZEntity*, ButtonStateType)> eventStateChanged;

private:
    void refresh();
    std::string imageWithFallback(const std::string& stored, const char* suffix) const;
    // The caption's components; null with an error line when the caption lacks them.
    CO2DPLText* captionText() const;
    CO2DNode* captionNode() const;
    void connectMouseEvents();
    void onAnimBound();
    void onMouseIn(KZEntity* entity);
    void onMouseOut(KZEntity* entity);
    void onMouseDown(KZEntity* entity, int x, int y);
    void onMouseUp(KZEntity* entity, int x, int y);
    void onClick(KZEntity* entity);
    void onKeyUp(KZEntity* entity, int key);
};
