/*
 * Calls classType() on the item classes one after another and drops the results, so only the
 * effect of each call counts. The function keeps no state of its own, and a class left off the
 * list is not touched here.
 */
#include "items/ItemsRegistration.h"

#include "items/COItem.h"
#include "items/COItemAddition.h"
#include "items/COItemAssembled.h"
#include "items/COItemDraggable.h"
#include "items/COItemGoods.h"
#include "items/COItemHeartFiller.h"
#include "items/COItemLabel.h"
#include "items/COItemRevertArea.h"
#include "items/COItemShowPoint.h"
#include "items/COItemStation.h"
#include "items/COItemStationWithShowPoint.h"
#include "items/COItemTag.h"
#include "items/CONpc.h"

void registerItemClasses() {
    COItem::classType();
    COItemDraggable::classType();
    COItemGoods::classType();
    COItemAddition::classType();
    COItemRevertArea::classType();
    COItemShowPoint::classType();
    COItemStation::classType();
    COItemStationWithShowPoint::classType();
    COItemLabel::classType();
    CONpc::classType();
    COItemTag::classType();
    COItemHeartFiller::classType();
    COItemAssembled::classType();
}
