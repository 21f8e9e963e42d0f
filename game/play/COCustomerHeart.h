// One heart of a customer's patience row: shows it full, half or empty, and pops it when a new
// fill changed its look.
#pragma once

#include "entity/KZCOAutoPtr.h"
#include "entity/KZComponent.h"
#include "scene/CO2DNode.h"
#include "scene/KZAnimation.h"

#include <memory>
#include <string>

class CO2DAnim;
class COAnimate;

struct COCustomerHeartPrivate {
    float x = 0.0f;
    float y = 0.0f;
    // The last fill changed the picture.
    bool changed = false;
    // The full heart; "Half" and "Empty" are appended for the other looks.
    std::string basePic;
    CO2DAnim* anim = nullptr;
    KZCOAutoPtr<CO2DNode> node;
    COAnimate* animate = nullptr;
    KZAnimationPtr popAnimation;
};

class COCustomerHeart : public KZComponent {
    KZ_REFLECTED_OBJECT(COCustomerHeart)

    explicit COCustomerHeart(KZEntity* owner);
    ~COCustomerHeart() override;

    COCustomerHeartPrivate* priv() const { return d.get(); }

    float getX() const { return d->x; }
    void setX(float x);
    float getY() const { return d->y; }
    void setY(float y);
    std::string getBasePic() const { return d->basePic; }
    // Shown from the next fill on.
    void setBasePic(const std::string& name) { d->basePic = name; }

    // Above 0.5 full, from 0.001 to 0.5 half, below that empty.
    void setFill(float fill);
    // Pops the heart when its last fill changed it, or always when forced.
    void pop(bool force);

private:
    std::unique_ptr<COCustomerHeartPrivate> d;
};

// The picture a heart shows for a fill.
std::string heartPictureFor(const std::string& basePic, float fill);
