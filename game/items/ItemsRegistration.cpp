#include "items/ItemsRegistration.h"

#include "items/COItem.h"
#include "items/COItemDraggable.h"
#include "items/COItemStation.h"

void registerItemClasses() {
    COItem::classType();
    COItemDraggable::classType();
    COItemStation::classType();
}
