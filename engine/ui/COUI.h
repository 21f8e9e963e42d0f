// Builds a simple element (a picture, a text or a button) on its entity from one name such as
// "btn_ok_textST_strOk": kind, key under which the parent knows it, and options. x, y, refPosX
// and refPosY then move it and set its pivot.
#pragma once

#include "entity/KZComponent.h"

#include <memory>
#include <string>

struct COUIPrivate;

class COUI : public KZComponent {
    KZ_REFLECTED_OBJECT(COUI)

    explicit COUI(KZEntity* owner);
    ~COUI() override;

    // Builds the element; meant to run once per entity.
    void setName(const std::string& name);
    // The key, not the whole name.
    std::string getName() const;
    // Offsets added to the node's position.
    void setX(float v);
    float getX() const;
    void setY(float v);
    float getY() const;
    // Moves the pivot to v inside the element while the element stays where it is.
    void setRefPosX(float v);
    float getRefPosX() const;
    void setRefPosY(float v);
    float getRefPosY() const;

private:
    void onParentSet(KZEntity* entity, KZEntity* parent);
    void buildPicture(const std::string& name);
    void buildText();
    void buildButton();

    std::unique_ptr<COUIPrivate> d;
};
