// The caption of a main-menu button: a child of the button that moves and turns with the
// button's state (normal, over, down); the normal place is where the entity type put it.
#pragma once

#include "core/KZValueTypes.h"
#include "entity/KZComponent.h"
#include "ui/CO2DButton.h"

#include <memory>

struct COMainMenuButtonTextPrivate;

class COMainMenuButtonText : public KZComponent {
    KZ_REFLECTED_OBJECT(COMainMenuButtonText)

    explicit COMainMenuButtonText(KZEntity* owner);
    ~COMainMenuButtonText() override;

    float getNormalRotation() const;
    void setNormalRotation(float degrees);
    float getOverRotation() const;
    void setOverRotation(float degrees);
    KZ2DVec getOverPos() const;
    void setOverPos(const KZ2DVec& pos);

private:
    void onParentSet(KZEntity* entity, KZEntity* parent);
    void onButtonReady();
    void onButtonState(KZEntity* button, CO2DButton::ButtonStateType state);
    void onNodeReady();
    void onPosChanged(KZEntity* entity, float oldX, float oldY);
    void takeNormalPos(const KZ2DVec& pos);

    std::unique_ptr<COMainMenuButtonTextPrivate> d;
};
