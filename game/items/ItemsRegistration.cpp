#include "items/ItemsRegistration.h"

#include "items/COItem.h"
#include "items/COItemDraggable.h"

void registerItemClasses() {
    COItem::classType();
    COItemDraggable::classType();
}
