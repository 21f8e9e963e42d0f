// The customer standing at a balloon: plays the customer's animations by group with random
// choices, keeps an angry look while patience is low, and passes a click on to the balloon as
// a serve.
#pragma once

#include "entity/KZCOAutoPtr.h"
#include "entity/KZComponent.h"
#include "items/ShopCustomer.h"
#include "scene/CO2DAnim.h"
#include "scene/COMouse.h"

#include <memory>
#include <string>
#include <vector>

class COTimer;

// Groups of animations played together; one of a group's names is drawn at random.
enum CustomerAnimationGroup : int {
    CUSTOMER_IDLE = 0,
    CUSTOMER_CORRECT = 1,
    CUSTOMER_ANGRY = 2,
    CUSTOMER_LEAVE = 3,
    CUSTOMER_COMPLETED_ANGRY = 4,
    CUSTOMER_COMPLETED_HAPPY = 5,
};

// The animation names of a group; empty for an unknown group.
const std::vector<std::string>& customerAnimationGroup(int group);
// Plays a group on the entity's figure; an empty slot or an entity without one plays nothing.
void playCustomerAnimation(KZEntity* customer, int group);

struct COCustomerPrivate {
    KZCOAutoPtr<COMouse> mouse;
    KZCOAutoPtr<CO2DAnim> anim;
    COTimer* idleTimer = nullptr;
    // The balloon this customer stands at.
    KZEntity* balloonEntity = nullptr;
    int currentGroup = 0;
    // The customer's name, which prefixes every animation name.
    std::string animationPrefix;
    bool angry = false;
    bool completed = false;
};

class COCustomer : public KZComponent, public ShopCustomer {
    KZ_REFLECTED_OBJECT(COCustomer)

    explicit COCustomer(KZEntity* owner);
    ~COCustomer() override;

    COCustomerPrivate* priv() const { return d.get(); }

    // Offers the carried items, then a carried heart filler, to the balloon.
    void serve(KZEntity* clicked) override;
    KZEntity* balloonEntity() const override { return d->balloonEntity; }
    // On arrival: the customer's name, idling, and the balloon it stands at.
    void setup(const std::string& customerName, KZEntity* balloon);
    void playAnimation(int group);
    void play(const std::string& animationName);
    // Shows or hides the anger mark, the entity's first child.
    void setAngry(bool angry);

private:
    void onMouseReady();
    void onAnimReady();
    void onAnimationEnd(KZEntity* entity);
    // Holds the sprite on a random frame for 1.5 to 3 seconds.
    void showStillPose();
    void onIdleTimer(KZEntity* entity);

    std::unique_ptr<COCustomerPrivate> d;
};
