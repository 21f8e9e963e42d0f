// The credits pad: the children of its "container" scroll up in a loop (a pause, a rise by
// their whole height, a jump below the frame, a rise back), and "ok" closes the pad.
#pragma once

#include "entity/KZComponent.h"
#include "scene/KZAnimation.h"

#include <memory>

struct COCreditPrivate;

class COCredit : public KZComponent {
    KZ_REFLECTED_OBJECT(COCredit)

    // The tag of this class's log lines.
    static constexpr const char* kWho = "COCredit";

    explicit COCredit(KZEntity* owner);
    ~COCredit() override;

    float getPps() const;
    void setPps(float pps);
    float getFreeze() const;
    void setFreeze(float seconds);

    // Set by the options pad that opens these credits: only the ending's credits lead on to
    // the world map.
    void setFromOptions(bool fromOptions);
    KZAnimation* getAnimation() const;
    // The child whose children scroll; null when the pad has none.
    KZEntity* container() const;

    // The credits pad under the root, through the screens' guard; a pad without its scrolling
    // container is damaged too. Null, with the line and the notice, when it cannot open.
    static KZEntity* open();

private:
    void onChildKeySet(KZEntity* entity, KZEntity* child, const std::string& key);
    void onUpdate(KZEntity* entity, float step);
    void onOk(KZEntity* button);
    void startScroll();

    std::unique_ptr<COCreditPrivate> d;
};
