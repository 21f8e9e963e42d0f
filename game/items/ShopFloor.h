// The shop floor as its items, stations and staff see it: the player's hand, the registries the
// floor keeps of its shop objects, and the figures and services they ask of it. The play stage
// is the floor; an item reaches it through findShopFloor, by walking up its parents once
// attached, or through currentShopFloor.
#pragma once

#include "core/KZEvent.h"
#include "core/KZValueTypes.h"
#include "entity/KZEntity.h"

#include <string>
#include <vector>

class ShopFloor {
public:
    // The entity the floor stands on; items and effects made for the floor go under it.
    virtual KZEntity* floorEntity() const = 0;
    virtual std::string getWorldName() const = 0;
    // Whether the day is being put back to its start.
    virtual bool isRestarting() const = 0;
    // Whether a tutorial waits to start before the day goes on.
    virtual bool isTutorialPending() const = 0;
    // Whether the day is paused (a pad, a lost focus, the summary): the floor takes no drops
    // then, nor the clicks of presses made while it ran.
    virtual bool isPaused() const = 0;
    virtual bool isAllowedByTutorial(KZEntity* entity) = 0;
    // The layer alerts show on; null when the floor has none.
    virtual KZEntity* alertLayer() const = 0;
    // The frames the day has run, for the log.
    virtual int frameCount() const = 0;
    virtual void recordAction(const std::string& name) = 0;

    // The player's hand: at most maxCarriedItems() items following the pointer.
    virtual bool pickUpItem(KZEntity* item) = 0;
    virtual void putDownItem(KZEntity* item, bool removeAddition) = 0;
    // (0, 0) lays the hand out at the pointer; the first two arguments are ignored.
    virtual void arrangeCarriedItems(int, int, int x, int y) = 0;
    // Ends a drag of the hand: what the drag picked up is put down and the hand comes back.
    virtual void endDrag() = 0;
    // A drag of the hand starts: the carried list goes aside while the dragged items travel on
    // their own. Nothing happens while one runs.
    virtual void startGroupDrag() = 0;
    virtual bool isDragging() const = 0;
    // The hand itself, live.
    virtual const std::vector<KZEntity*>& carriedItems() const = 0;
    virtual int maxCarriedItems() const = 0;
    virtual std::vector<KZEntity*> getCarriedItems() const = 0;
    virtual std::vector<KZEntity*> getCarriedAndDraggedItems() const = 0;
    // The customers' request pads follow the hand at the next update.
    virtual void markHandChanged() = 0;
    virtual void serveCustomers(KZEntity* entity, int x, int y) = 0;
    // Raised with each item the hand picks up.
    virtual KZEvent<void(KZEntity*)>& itemPickedUpEvent() = 0;
    virtual void useMagicalBox() = 0;

    // Goods on the floor.
    virtual std::string getGoodsPicName(const std::string& name,
                                        const std::string& color) const = 0;
    virtual std::string getStationPicName(const std::string& name) const = 0;
    virtual std::vector<KZEntity*> getGoodsItems(const std::string& name,
                                                 const std::string& color) const = 0;
    virtual bool isRegisteredGoods(KZEntity* goods) const = 0;
    virtual void unregisterGoods(const std::string& name, const std::string& color) = 0;
    virtual int countRemovedGoods(const std::string& name, const std::string& color) const = 0;
    virtual void onGoodsRemoved(const std::string& name, const std::string& color) = 0;
    virtual void restockGoods(const std::string& name, const std::string& color) = 0;
    virtual void consumeItem(KZEntity* item, bool countCombo) = 0;
    // Items a station made during the day; they go with the day.
    virtual void addSpawnedItem(KZEntity* item) = 0;
    virtual void destroySpawnedItem(KZEntity* entity) = 0;
    virtual void addFinishedProduct(KZEntity* goods) = 0;
    virtual void removeFinishedProduct(KZEntity* goods) = 0;
    virtual std::vector<KZEntity*> getFinishedProducts() const = 0;
    // The label's place from the floor's goods table; (0, 0) for goods it does not list.
    virtual KZ2DVec getLabelEntry(const std::string& name, const std::string& color) = 0;
    virtual void addTagItem(KZEntity* tag) = 0;

    // Stations and staff.
    virtual void registerStation(int level, KZEntity* station) = 0;
    // The station of that name and level; null when none registered (never enters one).
    virtual KZEntity* findStation(const std::string& name, int level) const = 0;
    virtual std::vector<KZEntity*> getAssemblyStations() const = 0;
    virtual KZEntity* magicalBoxStation() const = 0;
    virtual void setMagicalBoxStation(KZEntity* station) = 0;
    virtual void set3x3Station(KZEntity* station) = 0;
    virtual KZEntity* saleStation() const = 0;
    virtual void setSaleStation(KZEntity* station) = 0;
    virtual KZEntity* repairStation() const = 0;
    virtual void setRepairStation(KZEntity* station) = 0;
    virtual void registerNpc(KZEntity* npc) = 0;
    virtual void registerNpcSpot(KZEntity* spot, int index, int npcCount) = 0;
    virtual void assignNpcToStation(KZEntity* npc) = 0;
    virtual void checkNpcLinks() = 0;
    // The staff's speed factor of an upgrade level; 0 for a level the tables lack.
    virtual float npcMultiplier(int level) const = 0;

    // Restocking: labels wait here until the restock station has a free slot.
    virtual bool queueRestock(KZEntity* label) = 0;
    virtual bool hasQueuedRestock() const = 0;
    // The first waiting label, taken off the queue.
    virtual KZEntity* takeQueuedRestock() = 0;

    // Repair items, put out one at a time for repair customers.
    virtual void setupRepairItems(KZEntity* repairStation) = 0;
    virtual KZEntity* currentRepairItem() const = 0;
    virtual void removeRepairItem() = 0;

    // Figures over the waiting customers' requests, fulfilled ones included unless "open".
    virtual int countOpenRequests(const std::string& name, const std::string& color) const = 0;
    virtual int countOpenAssemblyRequests(const std::string& name, const std::string& color,
                                          const std::vector<std::string>& pieces) const = 0;
    virtual void removeCustomerMarker(KZEntityPtr marker) = 0;

protected:
    ~ShopFloor() = default;
};

// The current play stage's entity; null when none exists.
extern KZEntity* g_playStageEntity;
// The tutorial's locks on the player's actions.
extern bool tutorialLockDrag;
extern bool tutorialLockClick;
extern bool tutorialLockServe;
extern bool tutorialLockRightClick;
// Goods handed over by a drop on a customer: refused while a step waits for them in the hand.
extern bool tutorialLockDropServe;

// The floor of the current play stage's entity; null when none.
ShopFloor* currentShopFloor();
// The floor an entity belongs to: its own or its nearest ancestor's.
ShopFloor* findShopFloor(KZEntity* entity);
