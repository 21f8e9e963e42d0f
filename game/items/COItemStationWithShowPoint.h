// The working part of a station: its show points (the slots goods and labels wait on while the
// station works), one timer per slot, its NPC staff and the places they stand, and the records of
// its mode. A station is a family of entities named with one station word: the station itself,
// its show points, NPCs, NPC spots and extra parts, each joining the station at its set-up.
// Restocking with labels is done here; the other stations' jobs start nothing yet.
#pragma once

#include "core/KZEvent.h"
#include "core/KZEventConnection.h"
#include "entity/KZComponent.h"
#include "entity/KZEntity.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct NpcPlace {
    float x = 0.0f;
    float y = 0.0f;
    int zOrder = 0;
};

struct StationProductRecord {
    std::vector<KZEntity*> products;
    KZEntity* reminder = nullptr;
    // Drops that matched nothing since the reminder last flashed.
    int failedDrops = 0;
};

struct StationGroupSlotRecord {
    KZEntity* groupStation = nullptr;
    std::string slotName;
    float additionTimer = 0.0f;
    std::vector<KZEntity*> slotShowPoints;
};

struct StationDyeRecord {
    std::map<KZEntity*, KZEntity*> popups;
    // The dye job's dyeing and dyed timers.
    std::set<KZEntity*> suspendedTimers;
    std::set<KZEntity*> activeTimers;
    std::vector<KZEntity*> fxList;
    std::vector<KZEntity*> products;
    std::map<std::string, std::map<std::string, std::map<std::string, KZEntity*>>> productMap;
    // The colour each popup button offers now, and the colours the tutorial locks.
    std::map<KZEntity*, std::string> buttonColors;
    std::map<std::string, bool> colorLocks;
};

// ---- repair and 3x3 records
struct StationRepairRecord {
    // The open repair pad; null when none is open.
    KZEntity* repairPad = nullptr;
    // The pad's mark, held by reference: the pad's own children come before it, so no child
    // path finds it reliably.
    KZEntityPtr mark;
    // The marker a waiting repair customer shows; kept outside the tree.
    KZEntityPtr hoverPad;
};

struct Station3x3Record {
    KZEntity* upperLeft = nullptr;
    KZEntity* lowerLeft = nullptr;
    KZEntity* upperRight = nullptr;
    KZEntity* lowerRight = nullptr;
    KZEntity* upper = nullptr;
    KZEntity* lower = nullptr;
    KZEntity* lever = nullptr;
    KZEntity* pressedButton = nullptr;
    int upperChoice = 2;
    int lowerChoice = 2;
    // upper option key -> lower option key -> product picture name
    std::map<std::string, std::map<std::string, std::string>> pictureMap;
    // Where each reel option stands once its scroll ends.
    std::map<KZEntity*, float> restPositions;
    bool upperScrolling = false;
    bool lowerScrolling = false;
    bool held = false;
    // Reel (true: upper) and direction (true: left) of the last scroll that started.
    bool lastUpper = true;
    bool lastLeft = true;
    // Reel and direction of the button held down: holding repeats this button's own scroll.
    bool heldUpper = true;
    bool heldLeft = true;
    KZEventConnectionRef mouseUpConnection;
    KZEventConnectionRef overConnection;
    // The marker a customer with a 3x3 request shows; kept outside the tree.
    KZEntityPtr hoverPad;
};

struct StationRestockRecord {
    std::map<KZEntity*, KZEventConnectionRef> dragBeginConnections;
    std::map<KZEntity*, KZEventConnectionRef> clickConnections;
    std::map<KZEntity*, KZEventConnectionRef> dropConnections;
    // label -> (slot, temporary label)
    std::map<KZEntity*, std::pair<KZEntity*, KZEntity*>> placements;
};

struct COItemStationWithShowPointPrivate {
    std::vector<KZEntity*> showPoints;
    std::vector<KZEntity*> extras;
    std::vector<KZEntity*> slotHolders;
    std::vector<KZEntity*> timers;
    std::vector<KZEntity*> staff;
    KZEntity* homeNpc = nullptr;
    std::map<std::pair<int, int>, NpcPlace> npcPlaces;
    std::unique_ptr<StationProductRecord> productRecord;
    std::unique_ptr<std::vector<KZEntity*>> treatItems;
    std::unique_ptr<StationGroupSlotRecord> groupSlotRecord;
    std::unique_ptr<std::map<std::string, KZEntity*>> groupSlots;
    std::unique_ptr<std::map<KZEntity*, KZEntity*>> saleRecord;
    std::unique_ptr<StationDyeRecord> dyeRecord;
    std::unique_ptr<StationRepairRecord> repairRecord;
    std::unique_ptr<Station3x3Record> record3x3;
    std::unique_ptr<StationRestockRecord> restockRecord;
    int stationLevel = 0;
    bool sideFlag = false;

    // ---- treats, timer pause, groups and sale
    // The timers the standing pause stopped; a resume restarts only these.
    std::vector<KZEntity*> pausedTimers;
    bool timersPaused = false;
};

class ShopFloor;

class COItemStationWithShowPoint : public KZComponent {
    KZ_REFLECTED_OBJECT(COItemStationWithShowPoint)

    explicit COItemStationWithShowPoint(KZEntity* owner);
    ~COItemStationWithShowPoint() override;

    COItemStationWithShowPointPrivate* priv() const { return d.get(); }
    int getKind() const;

    // ---- set-up and removal
    void setup(const std::vector<std::string>& tokens);
    void addShowPoint(KZEntity* showPoint);
    void addExtra(KZEntity* entity);
    void registerNpcPosition(const std::string& stationWord);
    std::vector<KZEntity*> getShowPoints() const { return d->showPoints; }
    void flushQueues();
    void destroyContents();

    // ---- timers
    void createTimers();
    bool isBusy() const;
    KZEntity* getRunningSlotTimer(KZEntity* showPoint) const;
    void resumeSlot(KZEntity* showPoint);
    // The goods a slot worked on left the floor: a timer their drag held goes back to rest, so
    // the slot's next job runs its whole time.
    void releaseSlot(KZEntity* showPoint);
    void completeWork();
    bool hitTestVisible(KZEntity* entity, float x, float y);

    // ---- use, hover and staff
    void onDrop(KZEntity* target);
    void onHoverIn(KZEntity* entity);
    void onHoverOut(KZEntity* entity);
    void showNpcHighlight();
    void hideNpcHighlight();
    KZEntity* findCarriedNpc() const;
    KZEntity* findFreeSlot() const;
    int countFreeSlots() const;
    std::vector<KZEntity*> getRestockCandidates() const;
    void setHomeNpc(KZEntity* npc);
    bool addNpc(KZEntity* npc);
    void removeNpc(KZEntity* npc);
    void releaseNpcs();
    void callHomeNpc();
    bool isStaffFull() const;
    void applyNpcSpeed();
    void setNpcSpot(int index, int npcCount, int zOrder, float x, float y);
    void layoutNpcs();
    void checkNpcLinks();

    // ---- restocking
    void restockFromHand();
    void startRestock(std::vector<KZEntity*> labels, bool fromQueue);
    void processRestockQueue();
    void onRestockTimerFinished(KZEntity* timer);
    void onRestockLabelDragBegin(KZEntity* label);
    void onRestockLabelDrop(KZEntity* label, KZEntity* target);
    void onRestockLabelClick(KZEntity* label);
    void completeRestocks();

    // ---- queries
    bool showsGoods(const std::string& name, const std::string& color) const;
    std::vector<KZEntity*> getShownGoods() const;
    std::vector<std::string> getProductNames() const;
    void registerDyeProduct(KZEntity* product);
    KZEntityPtr lookupAssembledResult(const std::string& name, const std::string& color) const;
    std::vector<std::string> collectGroupNames() const;
    KZEntity* getOwnerStation(KZEntity* entity) const;
    float getSlotElapsed(KZEntity* slot) const;

    // ---- treats, timer pause, groups and sale
    // Treat i stands for slot i; the first treats are ready, the next one is made under the
    // station's one timer, the rest wait.
    void addTreat(KZEntity* treat);
    void onTreatTimerFinished(KZEntity* timer);
    void onTreatTaken(KZEntity* treat);
    void layoutTreats();
    void makeTreatsReady();
    void finishTreats();
    void returnTreatFromHand();
    void setTimersPaused(bool paused);
    // The carried goods a sub-station of a group would take; null when none or no free slot.
    KZEntity* findAdditionItem() const;
    void addAdditionFromHand();
    // A copy of goods to work on; the goods go off the floor (or away, when made in play).
    KZEntity* cloneForWork(KZEntity* goods);
    void onAdditionTimerFinished(KZEntity* timer);
    void onGroupItemPickedUp(KZEntity* item);
    void completeGroupWork();
    KZEntity* findSaleItem() const;
    void saleFromHand();
    void completeSales();

    // ---- repair and 3x3 jobs
    void repairFromHand();
    KZEntity* findRepairItem() const;
    void onRepairClick(KZEntity* target);
    void onRepairMarked(KZEntity* mark);
    void onRepairTimerFinished(KZEntity* timer);
    void finishRepair();
    KZEntityPtr showPendingItem();
    void scroll3x3Reel(bool upper, bool left);
    void on3x3ButtonDown(KZEntity* button, int x, int y);
    void on3x3ButtonUp(KZEntity* entity, int x, int y);
    void on3x3ButtonOver(KZEntity* button);
    void on3x3ButtonOut(KZEntity* button);
    void on3x3ReelStopped(KZEntity* option);
    void on3x3LeverDown(KZEntity* lever, int x, int y);
    void on3x3LeverUp(KZEntity* entity, int x, int y);
    void on3x3LeverClick(KZEntity* lever);
    void on3x3TimerFinished(KZEntity* timer);
    void on3x3ItemRemoved(KZEntity* showPoint, KZEntity* item);
    void on3x3ItemPickedUp(KZEntity* item);
    void complete3x3();
    KZEntityPtr createResultItem(const std::string& name, const std::string& color);
    // The product picture of a pair of option keys; "" when the map has none.
    std::string lookup3x3Picture(const std::string& upperKey, const std::string& lowerKey) const;

    // ---- assembly and add-on jobs (COItemStationAssembly.cpp)
    // A recipe item of this station, in set-up order.
    void addProduct(KZEntity* product);
    // The carried goods the best product consumes, in part order; empty when none fits or no
    // slot is free.
    std::vector<KZEntity*> findAssembly(unsigned* productIndex) const;
    KZEntity* findAddOnItem(unsigned* productIndex) const;
    void assembleFromHand();
    void addOnFromHand();
    void onProductTimerFinished(KZEntity* timer);
    void onProductPickedUp(KZEntity* item);
    void onReminderClick(KZEntity* reminder);
    void completeAssemblies();
    void completeAddOns();
    std::vector<std::pair<std::string, std::string>> getAssemblyList(const std::string& name,
                                                                     const std::string& color) const;
    KZEntityPtr findAssembledResult(const std::string& name, const std::string& color) const;

    // ---- dye job (COItemStationDye.cpp)
    KZEntity* findDyeItem(unsigned* productIndex) const;
    void dyeFromHand();
    void onDyeColorOver(KZEntity* button);
    void onDyeColorOut(KZEntity* button);
    void onDyeColorClick(KZEntity* button);
    void onDyeTimerFinished(KZEntity* timer);
    void onDyeItemPickedUp(KZEntity* item);
    void completeDyes();
    KZEntity* getSlotTimer(KZEntity* slot) const { return timerOfSlot(slot); }
    // A locked colour ignores clicks.
    void setDyeColorEnabled(const std::string& color, bool locked);

    // ---- events
    // (station, item; null when a restart finishes an empty slot)
    KZEvent<void(KZEntity*, KZEntity*)> eventWorkFinished;
    // (station, its staff now)
    KZEvent<void(KZEntity*, const std::vector<KZEntity*>&)> eventNpcsLaidOut;
    // (station, item now worked on or put on sale)
    KZEvent<void(KZEntity*, KZEntity*)> eventWorkStarted;
    // The label placed on a restock slot.
    KZEvent<void(KZEntity*)> eventLabelPlaced;
    KZEvent<void(std::string)> eventDyeColorChosen;
    KZEvent<void()> eventRepairStarted;
    KZEvent<void(int, int)> event3x3Chosen;
    KZEvent<void()> event3x3Confirmed;

private:
    void onParentSet(KZEntity* child, KZEntity* parent);
    void onFirstUpdate(KZEntity* entity, float step);
    // The set-up's work that needs the stage's registries.
    void link(const std::vector<std::string>& tokens);
    void setup3x3();
    // The registered station of a part; null, logged, when none.
    COItemStationWithShowPoint* stationNamed(const std::string& name, int level);
    void joinAsNpc(const std::string& stationWord, const std::vector<std::string>& tokens);
    static bool checkTimer(KZEntity* timer, const std::string& type);
    static float clampedLevel(int level);
    int slotIndexOfItem(KZEntity* item) const;
    static void playSound(const std::string& name);
    ShopFloor* stage() const;
    // This station, or its grouped station for a slot of a group.
    COItemStationWithShowPoint* staffStation();
    const COItemStationWithShowPoint* staffStation() const;
    int slotIndex(KZEntity* slot) const;
    KZEntity* timerOfSlot(KZEntity* slot) const;
    KZEntity* slotOfTimer(KZEntity* timer) const;
    void placeLabelOnSlot(KZEntity* label, KZEntity* slot);
    void cutRestockConnections(KZEntity* slot);
    void connectMouse();

    // ---- treats, timer pause, groups and sale
    KZEntity* treatTimer() const;
    void startTreatTimer();
    void placeTreatTimerOn(std::size_t index);
    bool timerHasWork(KZEntity* timer) const;
    // The group's slot timer of one of a sub-station's slots; null when none.
    KZEntity* groupTimerOfSlot(KZEntity* slot) const;
    void placeOnSlot(KZEntity* goods, KZEntity* slot);
    // Every slot's goods taken off the floor and off its slot.
    void clearSlotGoods();

    // ---- assembly, add-on and dye helpers
    // The choice among the products' matches over the candidates; -1 when none matches.
    static int chooseProduct(const std::vector<KZEntity*>& products,
                             const std::vector<KZEntity*>& candidates,
                             std::vector<int>& pieceOrder);
    void startProduct(KZEntity* slot, KZEntity* recipe, const std::vector<KZEntity*>& consumed);
    void flashReminder();
    void showFinishedAlert(KZEntity* slot);
    // The product made on a slot shown whole, its parts off the floor, listed once as finished
    // and announced; returns it (null for an empty slot).
    KZEntity* settleMadeProduct(KZEntity* slot);
    void onAlertFinished(KZEntity* alert);
    KZEntity* slotOfPopupButton(KZEntity* button) const;
    void fillDyeButtons(KZEntity* popup, KZEntity* goods);
    KZEntity* findDyeProduct(KZEntity* goods, const std::string& dyeColor) const;
    void setDyeEffect(int slot, const std::string& color, bool on);
    void connectDyePopup(KZEntity* popup);

    std::unique_ptr<COItemStationWithShowPointPrivate> d;
    std::vector<std::string> m_tokens;
    bool m_linked = false;
    KZEventConnectionRef m_parentConnection;
    KZEventConnectionRef m_updateConnection;
};

// The component of an entity's station; null for null or an entity without one.
COItemStationWithShowPoint* stationOf(KZEntity* entity);
