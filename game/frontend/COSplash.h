// The first screen: the logo pictures one after the other, each fading in, holding and fading
// out; a left click skips to the next; the fade waits while the window is in the background.
// After the last picture the opening cinematic starts and the splash leaves the tree.
#pragma once

#include "entity/KZComponent.h"
#include "scene/KZAnimation.h"

#include <string>
#include <vector>

class COSplash : public KZComponent {
    KZ_REFLECTED_OBJECT(COSplash)

    explicit COSplash(KZEntity* owner);
    ~COSplash() override;

    void showNext(KZEntity* entity = nullptr);
    void pauseFade();
    void resumeFade();

    KZEntity* logo() const { return m_logo; }
    unsigned int index() const { return m_index; }

private:
    void onUpdate(KZEntity* entity, float step);
    void startCinematic();

    KZEntity* m_logo = nullptr;
    KZAnimationPtr m_fade;
    unsigned int m_index = 0;
    std::vector<std::string> m_pictureNames;
    // The cinematic never starts inside the constructor: the entity is not in place yet.
    bool m_constructing = true;
    bool m_endPending = false;
    bool m_ended = false;
};
