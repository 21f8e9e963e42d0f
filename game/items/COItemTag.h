// The x2 price tag: carried to a customer like goods, it doubles that customer's bill. It joins
// the stage's list of tags once it stands on a play stage's floor.
#pragma once

#include "entity/KZComponent.h"

class COItemTag : public KZComponent {
    KZ_REFLECTED_OBJECT(COItemTag)

    explicit COItemTag(KZEntity* owner);

    void onClick(KZEntity* item);
    void onDrop(KZEntity* item, KZEntity* target);
    void onMouseIn(KZEntity* item);
    void onMouseOut(KZEntity* item);
    void onDragBegin(KZEntity* item);
    void onRightClick(KZEntity* item);

private:
    void onParentSet(KZEntity* entity, KZEntity* parent);
};
