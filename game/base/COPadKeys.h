// Escape and Enter on a pad: Escape does what its No, Back or Cancel button does, Enter what its
// single or Yes/OK button does. Of the pads open, only the one drawn on top answers (a pad
// without a button for the key keeps it from those under it), and only through a button that
// is shown and enabled, as a click on it would.
#pragma once

#include "entity/KZComponent.h"

#include <string>
#include <vector>

class COPadKeys : public KZComponent {
    KZ_REFLECTED_OBJECT(COPadKeys)

    static constexpr const char* kWho = "COPadKeys";
    static constexpr int kEscapeKey = 128;
    static constexpr int kEnterKey = 115;

    explicit COPadKeys(KZEntity* owner);
    ~COPadKeys() override;

    // Makes the pad answer the two keys: the buttons are key paths below the pad, an empty
    // path leaving that key to whoever else listens for it.
    static COPadKeys* answer(KZEntity* pad, const std::string& yesPath, const std::string& noPath);

    // Whether the pad on top answers the key. Screens that give Escape or Enter a meaning of
    // their own ask first: they heard the key before any pad opened over them did.
    static bool padTakes(int key);

    void onKeyUp(KZEntity* focus, int key);

    // The button the key clicks on this pad when shown and enabled, or null.
    KZEntity* buttonFor(int key) const;

    // The pad drawn on top of those shown, or null.
    static COPadKeys* topPad();

private:

    std::string m_yesPath;
    std::string m_noPath;
    bool m_listening = false;
};
