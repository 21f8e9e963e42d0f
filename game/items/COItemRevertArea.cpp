/*
 * Returns one carried item when its place on the floor is clicked. The hand is searched from
 * newest to oldest for an item whose name and colour equal those of the area's own item, and the
 * search ends at the first match. Without a match the hand stays as it is.
 */
#include "items/COItemRevertArea.h"

#include "items/COItem.h"
#include "items/COItemGoods.h"
#include "items/ShopFloor.h"
#include "scene/COMouse.h"

namespace {

bool sameKind(KZEntity* entity, const std::string& name, const std::string& color) {
    COItem* item = entity ? entity->getComponent<COItem>() : nullptr;
    return item && item->getName() == name && item->getColor() == color;
}

} // namespace

void COItemRevertArea::registerClass() {
    declareComponentClass<COItemRevertArea, KZComponent>("COItemRevertArea");
}

COItemRevertArea::COItemRevertArea(KZEntity* owner) : KZComponent(owner) {}

void COItemRevertArea::setup() {
    COMouse* mouse = owner()->getComponent<COMouse>();
    if (!mouse) {
        mouse = owner()->addComponent<COMouse>();
    }
    mouse->eventLeftMouseClick.connect(this, &COItemRevertArea::onClick);
}

void COItemRevertArea::onClick(KZEntity*) {
    ShopFloor* stage = currentShopFloor();
    COItem* area = owner()->getComponent<COItem>();
    if (!stage || !area) {
        return;
    }
    const std::string name = area->getName();
    const std::string color = area->getColor();
    // Taken by value, so putting an item back cannot disturb the list being walked.
    const std::vector<KZEntity*> hand = stage->getCarriedItems();
    for (auto it = hand.rbegin(); it != hand.rend(); ++it) {
        KZEntity* carried = *it;
        bool matches = sameKind(carried, name, color);
        if (!matches) {
            // A product counts as the goods it was made from.
            COItemGoods* goods = carried->getComponent<COItemGoods>();
            const std::vector<KZEntity*> stacked =
                goods ? goods->getStackedGoods() : std::vector<KZEntity*>();
            matches = !stacked.empty() && sameKind(stacked.front(), name, color);
        }
        if (matches) {
            if (COItemGoods* goods = carried->getComponent<COItemGoods>()) {
                // Goods know where they came from and may refuse when their slot is taken; the
                // click ends here even then, and no older item is tried.
                goods->putBack();
            } else {
                // Items without goods have no such record, so the stage puts them down directly.
                stage->putDownItem(carried, false);
            }
            return;
        }
    }
}
