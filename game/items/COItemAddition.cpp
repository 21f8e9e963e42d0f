/*
 * Keeps the list of add-ons on a goods entity and a child entity that shows each name. Adding a
 * name records it, creates the child, places it and passes its mouse presses on to the goods. The
 * item's thumbnail and picture events then move the children between two positions. Names and
 * pictures have separate lives: removing the pictures leaves the names, which matching and pricing
 * go on using.
 */
#include "items/COItemAddition.h"

#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "items/AdditionList.h"
#include "items/COItem.h"
#include "scene/CO2DNode.h"
#include "scene/COMouse.h"
#include "ui/CO2DDraggable.h"

#include <algorithm>

namespace {

std::string firstToken(const std::string& text) {
    std::vector<std::string> tokens;
    splitString(text, "_", tokens);
    return tokens.empty() ? std::string() : tokens.front();
}

void moveVisual(KZEntity* visual, const KZ2DVec& pos) {
    if (CO2DNode* node = visual->getComponent<CO2DNode>()) {
        node->setPos(pos.x, pos.y);
    }
}

} // namespace

void COItemAddition::registerClass() {
    declareComponentClass<COItemAddition, KZComponent>("COItemAddition");
}

COItemAddition::COItemAddition(KZEntity* owner)
    : KZComponent(owner), d(new COItemAdditionPrivate()) {}

COItemAddition::~COItemAddition() = default;

// The name is recorded first and stays even when its visual lacks a component or replaces an
// earlier one, so a repeated name counts twice in the price but has one picture.
void COItemAddition::addAddition(const std::string& name) {
    d->additions.push_back(name);
    // One picture a name: a second one of the same add-on replaces the first, which would
    // otherwise stay on the goods after the visuals are taken off.
    auto earlier = d->visuals.find(name);
    // An earlier visual that has since moved to another parent is left there, and the map entry is
    // simply overwritten below.
    if (earlier != d->visuals.end() && owner()->getChildIndex(earlier->second) != -1) {
        KZEntityPtr gone = owner()->removeChild(earlier->second);
    }
    KZEntity* visual = owner()->appendNewChild(name);
    d->visuals[name] = visual;

    CO2DNode* goodsNode = owner()->getComponent<CO2DNode>();
    const float w = goodsNode ? goodsNode->getWidth() : 0.0f;
    const float h = goodsNode ? goodsNode->getHeight() : 0.0f;
    // Measured from the middle of the goods: 200 by 150 gives (54, 20). The sizes are read now,
    // and the stored offset does not follow later size changes.
    const KZ2DVec offset(w * 0.5f - 46.0f, h * 0.5f - 55.0f);
    d->thumbnailOffsets[name] = offset;

    COMouse* mouse = visual->getComponent<COMouse>();
    if (!mouse || !visual->getComponent<CO2DNode>()) {
        KZLOG_ERROR("COItemAddition: the add-on \"%s\" needs a CO2DNode and a COMouse",
                    name.c_str());
        // The visual is still placed and remembered, so the switch and removal methods treat it
        // like the others; it just passes on no clicks.
        moveVisual(visual, offset);
        return;
    }
    // A press on the add-on drags its goods.
    if (CO2DDraggable* draggable = owner()->getComponent<CO2DDraggable>()) {
        mouse->eventLeftMouseDown.connect(draggable, &CO2DDraggable::onMouseDown);
    }
    // A new visual starts at its thumbnail place; placeVisualsForPicture is what moves it to (0,
    // 0).
    moveVisual(visual, offset);
    mouse->eventRightMouseClick.connect(this, &COItemAddition::onAdditionRightClick);
}

// The handlers set fixed positions instead of shifting by an amount, so running them again after
// several add-ons gives the same result.
void COItemAddition::attachAddition(const std::string& name) {
    addAddition(name);
    if (COItem* item = owner()->getComponent<COItem>()) {
        item->eventThumbnailShown.connect(this, &COItemAddition::placeVisualsForThumbnail);
        item->eventPictureShown.connect(this, &COItemAddition::placeVisualsForPicture);
    }
}

// Raises the goods' own right-click event with the goods as its entity, so listeners act as if the
// goods had been clicked. The parent is looked up at click time.
void COItemAddition::onAdditionRightClick(KZEntity* visual) {
    KZEntity* goods = visual ? visual->getParent() : nullptr;
    if (COMouse* mouse = goods ? goods->getComponent<COMouse>() : nullptr) {
        mouse->eventRightMouseClick.raise(goods);
    }
}

void COItemAddition::placeVisualsForThumbnail() {
    for (const std::string& name : d->additions) {
        auto visual = d->visuals.find(name);
        // Names outlive their visuals, so a name without a map entry is normal after
        // removeAdditionVisuals.
        if (visual != d->visuals.end()) {
            moveVisual(visual->second, d->thumbnailOffsets[name]);
        }
    }
}

void COItemAddition::placeVisualsForPicture() {
    for (const std::string& name : d->additions) {
        auto visual = d->visuals.find(name);
        if (visual != d->visuals.end()) {
            moveVisual(visual->second, KZ2DVec(0.0f, 0.0f));
        }
    }
}

void COItemAddition::removeAdditionVisuals() {
    // A copy: removing a child may run listeners that touch the goods.
    const std::map<std::string, KZEntity*> visuals = d->visuals;
    for (const auto& entry : visuals) {
        // A visual moved to another parent is only forgotten.
        if (owner()->getChildIndex(entry.second) != -1) {
            KZEntityPtr gone = owner()->removeChild(entry.second);
        }
        // The key comes from the copy, so erasing the member's entry disturbs neither the loop nor
        // the key.
        d->visuals.erase(entry.first);
    }
}

bool COItemAddition::hasAddition(const std::string& name) const {
    const std::string wanted = firstToken(name);
    return std::any_of(d->additions.begin(), d->additions.end(),
                       [&wanted](const std::string& have) { return firstToken(have) == wanted; });
}

// Compares whole names, unlike hasAddition, so "bell_gold" does not match "bell". The order in
// which the add-ons were put on does not matter.
bool COItemAddition::matches(const std::vector<std::string>& requested) const {
    if (requested.size() != d->additions.size()) {
        return false;
    }
    for (const std::string& name : requested) {
        if (std::find(d->additions.begin(), d->additions.end(), name) == d->additions.end()) {
            return false;
        }
    }
    return true;
}

int COItemAddition::getAdditionsPrice() const {
    int total = 0;
    AdditionList* table = AdditionList::instance();
    for (const std::string& name : d->additions) {
        // The fraction is dropped for each add-on before summing: two prices of 2.5 give 4, not 5.
        total += static_cast<int>(table->getPrice(name));
    }
    return total;
}
