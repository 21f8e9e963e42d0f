// Every sellable object: the goods standing on the floor and the copies the player carries,
// serves, puts on stations or throws away. A click or drag on shelf goods puts a copy into the
// hand and takes the shelf goods off the floor until they are restocked; drops are handed to
// whoever is under the pointer.
#pragma once

#include "entity/KZComponent.h"

#include <memory>
#include <string>
#include <vector>

enum COItemGoodsState : int {
    GOODS_ON_FLOOR = 0,
    GOODS_CARRIED = 1,
    GOODS_STACKED = 2,
    GOODS_REMOVED = 4,
};

struct COItemGoodsPrivate {
    KZEntity* showPoint = nullptr;
    // The station slot the goods last left, and how far its timer had run.
    KZEntity* lastStation = nullptr;
    // The show point itself: a product put back returns to the slot it was made on.
    KZEntity* lastShowPoint = nullptr;
    // For a copy of shelf goods, the shelf goods it was taken from: put back, those stand again.
    KZEntity* shelfOrigin = nullptr;
    KZEntity* saleIcon = nullptr;
    float lastProgress = 0.0f;
    // Hidden while stacked; they belong to the entity tree.
    std::vector<KZEntity*> stackedGoods;
    bool shelfGoods = true;
    // Leaving the show point leaves the show point naming the goods.
    bool keepShowPoint = false;
    bool onSale = false;
    bool repaired = false;
    int state = GOODS_ON_FLOOR;
};

class CO2DAnim;
class COItemAddition;
class KZComponent;

class COItemGoods : public KZComponent {
    KZ_REFLECTED_OBJECT(COItemGoods)

    explicit COItemGoods(KZEntity* owner);
    ~COItemGoods() override;

    COItemGoodsPrivate* priv() const { return d.get(); }
    int getState() const { return d->state; }

    void setup(const std::vector<std::string>& tokens);

    void onClick(KZEntity* item);
    void onDragBegin(KZEntity* item);
    void onDragOver(KZEntity* item, KZEntity* target);
    void onDragOut(KZEntity* item, KZEntity* target);
    void onDrop(KZEntity* item, KZEntity* target);
    void onRightClick(KZEntity* item);
    void onMouseIn(KZEntity* item);
    void onMouseOut(KZEntity* item);
    // Opaque pixels of the goods or of any add-on drawn over them.
    bool hitTest(KZEntity* entity, float x, float y);
    bool hitsPicture(KZEntity* entity, CO2DAnim* sprite, float x, float y);

    // After a drop: the first carried item goes back to its show point.
    void settleFirstCarried();
    void removeFromFloor();
    void restoreToFloor(bool force);
    void placeOnShowPoint(KZEntity* showPoint);
    void leaveShowPoint();
    void stackGoods(KZEntity* other);
    std::vector<KZEntity*> getStackedGoods() const { return d->stackedGoods; }
    // False, taking nothing, when the hand has no room for the whole stack.
    bool pickUpStack();
    void playBounce();
    void setOnSale(bool on);
    // Puts carried goods back where they came from: a copy of shelf goods goes and its shelf
    // goods stand again; a product takes its slot again. False, leaving the goods in the hand,
    // when that slot is taken.
    bool putBack();

private:
    // Both drop and hover walk from a target towards the station that serves it.
    void walkToStation(KZEntity* target, bool over);
    // Returns whether the rule that applied ended the drag itself.
    bool dispatchDrop(KZEntity* item, KZEntity* target);

    // The hit test runs for every goods under every pointer move: it keeps its components at
    // hand instead of looking them up.
    void onComponentAdded(KZEntity* entity, KZComponent* component);
    void onComponentRemoved(KZEntity* entity, KZComponent* component);

    std::unique_ptr<COItemGoodsPrivate> d;
    CO2DAnim* m_sprite = nullptr;
    COItemAddition* m_additions = nullptr;
};

// True for goods on sale; false for null or an entity without goods.
bool goodsOnSale(KZEntity* entity);
