// A one-line text entry field: a press gives it the keyboard focus, typed characters are
// appended, Backspace removes the last byte, and a blinking cursor child stands at the end.
// The text lives in the entity's own text component; the text box keeps no copy.
#pragma once

#include "entity/KZComponent.h"

#include <memory>
#include <string>

struct CO2DTextboxPrivate;

class CO2DTextbox : public KZComponent {
    KZ_REFLECTED_OBJECT(CO2DTextbox)

    explicit CO2DTextbox(KZEntity* owner);
    ~CO2DTextbox() override;

    // Does nothing when the text component already shows text.
    void setText(const std::string& text);
    // The text component's text as it gives it back; "" without one.
    std::string getText() const;
    // Bytes that typing may give the text, 0 for no limit; a negative limit is ignored.
    void setMaxChars(int n);
    int getMaxChars() const;

    KZEntity* getCursor() const;

    // Backspace (113) on the text box's own entity; other components call it too.
    void onKeyDown(KZEntity* entity, int key);

private:
    std::unique_ptr<CO2DTextboxPrivate> d;

public:
    KZEvent<void(KZEntity*, const std::string&)> eventTextChanged;

private:
    void onComponentAdded(KZEntity* entity, KZComponent* component);
    void onChar(KZEntity* entity, int code);
    void onMouseDown(KZEntity* entity, int x, int y);
    void onFocusChanged(KZEntity* entity);
    void onMouseHover(KZEntity* entity);
    void updateHighlight();
    void startBlinking();
};
