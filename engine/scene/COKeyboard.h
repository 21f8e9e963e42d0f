// Lets an entity hold the keyboard focus and hear key and character events, which bubble from
// the focused entity up to its ancestors' keyboards. The focus itself lives in the input system.
#pragma once

#include "entity/KZComponent.h"

class COKeyboard : public KZComponent {
    KZ_REFLECTED_OBJECT(COKeyboard)

    explicit COKeyboard(KZEntity* owner);
    ~COKeyboard() override;

    bool getEnabled() const { return m_enabled; }
    // Every write moves a focus held here on and raises eventEnableChanged.
    void setEnabled(bool enabled);

    bool requestFocus();
    bool hasFocus();
    bool containsFocus() const { return m_containsFocus; }

    // Recomputes whether the focus entity is the owner or lies below it.
    void updateContainsFocus();
    // The keyboard of the nearest ancestor entity that has one.
    COKeyboard* findAncestorKeyboard() const;

    // Tab and Shift+Tab on the focused owner move the focus by entity.
    bool tabNavigation = false;
    // Ctrl+Tab and Ctrl+Shift+Tab on the focused owner move the focus by group.
    bool groupNavigation = false;
    // When false, group traversal that runs out of this group's children stays inside it.
    bool groupMayBeLeft = true;

private:
    void onKeyDown(KZEntity* entity, int key);

    bool m_enabled = true;
    bool m_containsFocus = false;

public:
    KZEvent<void(KZEntity*)> eventEnableChanged;
    KZEvent<void(KZEntity*, int)> eventKeyDown;
    KZEvent<void(KZEntity*, int)> eventKeyUp;
    KZEvent<void(KZEntity*, int)> eventChar;
    KZEvent<void(KZEntity*)> eventFocusChanged;
    KZEvent<void(KZEntity*)> eventContainsFocusChanged;
};
