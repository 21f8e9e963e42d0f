// A clickable place on the floor that belongs to one kind of goods (its item's name and colour):
// a click puts back the newest carried item of that kind, or of a product made from it.
#pragma once

#include "entity/KZComponent.h"

class COItemRevertArea : public KZComponent {
    KZ_REFLECTED_OBJECT(COItemRevertArea)

    explicit COItemRevertArea(KZEntity* owner);

    void setup();
    void onClick(KZEntity* area);
};
