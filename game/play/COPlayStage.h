// The component on a department's shop floor: runs one shop day. It keeps the day's record,
// counts pauses (freezing the floor's animations on request), adds up the takings against the
// day's targets on the console, runs the day clock and rates the day at its end.
//
// Constructing it touches nothing outside its own entity: the stage becomes the current one
// (and reads its tables, listens to input) when its entity joins the tree, so a copy made on a
// scratch entity for reload defaults never takes over. Its children reach it through
// findPlayStage, by walking up their parents once attached; the shop items, which sit below
// play, reach it the same way as their ShopFloor.
#pragma once

#include "core/KZEvent.h"
#include "core/KZValueTypes.h"
#include "entity/KZComponent.h"
#include "entity/KZEntity.h"
#include "items/ShopFloor.h"
#include "play/CustomerRequest.h"
#include "play/PlayStageTables.h"
#include "scene/KZAnimation.h"

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct COPlayStagePrivate;
class COItemStationWithShowPoint;

class COPlayStage : public KZComponent, public ShopFloor {
    KZ_REFLECTED_OBJECT(COPlayStage)

    // The tag of this class's log lines.
    static constexpr const char* kWho = "COPlayStage";

    explicit COPlayStage(KZEntity* owner);
    ~COPlayStage() override;

    COPlayStagePrivate* priv() const { return d.get(); }

    // The picture files a day of the department decodes as it opens: its floor's and its
    // background's.
    static std::vector<std::string> picturesOf(const std::string& department);
    // Loads the fonts of what every day puts on its floor, held until a day is built or
    // releaseFurnitureFonts() (a screen left without opening a day).
    static void holdFurnitureFonts();
    static void releaseFurnitureFonts();
    // The music the next day plays.
    static std::string musicOfDay();

    // Keyboard: Escape opens or closes the pause pad.
    void onKeyUp(KZEntity* entity, int key);

    // Pauses and freezing.
    void pause(bool stopAnimations);
    void resume(bool restartAnimations);
    void stopAnimations(KZEntity* entity);
    void restartAnimations();
    void forgetPausedEntity(KZEntity* entity, KZEntity* parent);
    void onFocusLost();
    void onFocusGained();
    // The window's focus edges; the day set-up connects them.
    void connectFocusHandlers();

    // The pause pad.
    void showSubMenu();
    void hideSubMenu();
    void openSubMenu(KZEntity* button);

    // The action record read when money is collected.
    void recordAction(const std::string& name) override;
    std::string getLastAction() const;

    // Takings, targets, console and the day clock.
    void addTakings(int amount);
    void showTargets();
    void setConsole(KZEntity* console);
    void startDayClock();
    void startClockIfReady();
    void onClockTick(KZEntity* timer, float elapsed);
    void onDayTimeUp(KZEntity* timer);
    void showCloseShopButton();
    void onCloseShopClicked(KZEntity* button);
    void closeCloseShopTutorial(KZEntity* button);
    void openShop();
    void playTargetEffect(const std::string& effect, float x, float y);

    // The player's hand: at most nine items following the pointer in rows of three.
    bool pickUpItem(KZEntity* item) override;
    void putDownItem(KZEntity* item, bool removeAddition) override;
    // A customer took the item: it leaves the hand as put down, but a magical box keeps the
    // hint it cost when it was taken.
    void handOverItem(KZEntity* item);
    // (0, 0) lays the hand out at the pointer; the first two arguments are ignored.
    void arrangeCarriedItems(int, int, int x, int y) override;
    void clearHand();
    // Ends a drag of the hand: what the drag picked up is put down and the hand comes back.
    void endDrag() override;
    void serveCustomers(KZEntity* entity, int x, int y) override;
    std::vector<KZEntity*> getCarriedItems() const override;
    std::vector<KZEntity*> getCarriedAndDraggedItems() const override;
    void refreshRequestPads();
    void useMagicalBox() override;
    void returnMagicalBox();

    // Registries of the floor's shop objects, filled as they join the stage entity.
    int countGoodsOnFloor(const std::string& name, const std::string& color) const;
    int countRemovedGoods(const std::string& name, const std::string& color) const override;
    void refreshLabelStock(KZEntity* label);
    void onGoodsRemoved(const std::string& name, const std::string& color) override;
    void restockGoods(const std::string& name, const std::string& color) override;
    void consumeItem(KZEntity* item, bool countCombo) override;
    void destroySpawnedItem(KZEntity* entity) override;
    int getGoodsPrice(const std::string& name, const std::string& color);
    void registerStation(int level, KZEntity* station) override;
    // Null for a pair never registered, which is then entered with null.
    KZEntity* getStation(const std::string& name, int level);
    void registerNpc(KZEntity* npc) override;
    void registerNpcSpot(KZEntity* spot, int index, int npcCount) override;
    void onTreatTaken(KZEntity* item);
    void addFinishedProduct(KZEntity* goods) override;
    void removeFinishedProduct(KZEntity* goods) override;
    std::vector<KZEntity*> getFinishedProducts() const override;
    std::vector<std::pair<std::string, std::string>> getAssemblyList(const std::string& name,
                                                                     const std::string& color);

    // The day's build on the first frame and its start behind the intro pad.
    void buildDay();
    void setupRequestWeights();
    void onIntroOk(KZEntity* button);
    void startTutorial();
    void onOpenAnnouncementEnd(KZEntity* animated);
    void forwardRestockStationItem(KZEntity* item);
    // The NPC's level, its spots and its home at the station of that name.
    void handOverNpc(const std::string& name, COItemStationWithShowPoint* station, KZEntity* npc);

    // The pads the pause pad opens.
    void resumeFromSubMenu(KZEntity* button);
    void showOptionPad(KZEntity* button);
    void showHelpPad(KZEntity* button);
    void confirmMainMenu(KZEntity* button);
    void confirmRestart(KZEntity* button);
    void confirmMap(KZEntity* button);
    // The map confirmation's cancel: what was decoded for the map goes.
    void cancelMap(KZEntity* button);
    void closePad(KZEntity* button);
    void closeConfirmPad(KZEntity* button);
    void restartFromPad(KZEntity* button);
    void goToMainMenu(KZEntity* button);
    void goToMap(KZEntity* button);
    // Puts the whole day back to its start without leaving the stage; the stage stays paused
    // behind its intro pad (or an introduction).
    void restart();

    // Scripted tutorials: the stage chooses them, hosts the "tutorial" entity, continues the day
    // when one ends, and offers the operations their steps use.
    void setTutorial(int number);
    // An empty name runs the stage's numbered tutorial, with its skip button.
    void runTutorial(const std::string& name);
    void onTutorialFinished(KZEntity* entity);
    void onSkipTutorial(KZEntity* button);
    void setCustomerRequests(const std::string& customer, int slot,
                             std::vector<CustomerRequest> requests);
    CustomerRequest pickRequestOfType(const std::string& type);
    void setComboConst(float value);
    // Only restock stations are held; the others' timers run on.
    void setStationTimersPaused(bool paused);
    void disableNpcDragging();
    void glowAllTags();
    void stopTagsGlow();
    bool isAllowedByTutorial(KZEntity* entity) override;

    // Picking the next customer and what it asks for; every draw takes the shared generator.
    // An empty request or row means the floor allows none (logged).
    CustomerRequest pickRequest(bool plainOnly, bool specialOnly, bool saleAllowed);
    // The customers who ask for goods of their own taste: the rich man, the detective and the
    // negative customer. Whether any goods on the floor suit such a customer now (plain goods
    // it can supply, not banned for him, not asked for twice already), and one of them drawn
    // as pickRequest draws, redrawn while refused, then among the suiting goods alone; an empty
    // request when none suits.
    static bool asksForGoods(const std::string& speciality);
    bool hasGoodsFor(const std::string& speciality);
    CustomerRequest pickRequestFor(const std::string& speciality);
    // A customer who asks for goods comes only while some suit him.
    CustomerData pickCustomer();
    int getGoodsPointAllowance() const;
    std::string pickAddOn();
    CustomerRequest pickRepairRequest();
    // False for goods that only a station missing or switched off today makes.
    bool canSupply(const std::string& name, const std::string& color) const;

    // Services to items, stations and NPC staff. Lookups into the goods never add entries.
    std::string getGoodsPicName(const std::string& name,
                                const std::string& color) const override;
    std::string getStationPicName(const std::string& name) const override;
    std::vector<KZEntity*> getGoodsItems(const std::string& name,
                                         const std::string& color) const override;
    bool isRegisteredGoods(KZEntity* goods) const override;
    void unregisterGoods(const std::string& name, const std::string& color) override;
    // The label's place from the floor's goods table; (0, 0) for goods it does not list.
    KZ2DVec getLabelEntry(const std::string& name, const std::string& color) override;
    std::vector<KZEntity*> getAssemblyStations() const override;
    KZEntity* findDyeStation() const;
    KZEntity* get3x3Station() const;
    void setMagicalBoxItem(KZEntity* item);
    void assignNpcToStation(KZEntity* npc) override;
    void checkNpcLinks() override;
    void chooseTagItems();
    std::string getWorldName() const override;
    std::string getStageName() const;

    // The record's parts the floor's items read and write.
    KZEntity* floorEntity() const override { return owner(); }
    KZEvent<void(KZEntity*)>& itemPickedUpEvent() override { return eventItemPickedUp; }
    bool isRestarting() const override;
    bool isTutorialPending() const override;
    bool isPaused() const override;
    KZEntity* alertLayer() const override;
    int frameCount() const override;
    void startGroupDrag() override;
    bool isDragging() const override;
    const std::vector<KZEntity*>& carriedItems() const override;
    int maxCarriedItems() const override;
    void markHandChanged() override;
    void addSpawnedItem(KZEntity* item) override;
    void addTagItem(KZEntity* tag) override;
    KZEntity* findStation(const std::string& name, int level) const override;
    KZEntity* magicalBoxStation() const override;
    void setMagicalBoxStation(KZEntity* station) override;
    void set3x3Station(KZEntity* station) override;
    KZEntity* saleStation() const override;
    void setSaleStation(KZEntity* station) override;
    KZEntity* repairStation() const override;
    void setRepairStation(KZEntity* station) override;
    float npcMultiplier(int level) const override;
    bool hasQueuedRestock() const override;
    KZEntity* takeQueuedRestock() override;
    KZEntity* currentRepairItem() const override;
    // What the scripted tutorials watch.
    // The balloon of a customer slot; null for a slot the floor lacks.
    KZEntity* customerBalloon(int slot) const;
    KZEntity* comboCounterEntity() const;
    int pauseCount() const;

    // Figures over the waiting customers' requests, fulfilled ones included unless "open".
    int countOpenRequests(const std::string& name, const std::string& color) const override;
    int countOpenAssemblyRequests(const std::string& name, const std::string& color,
                                  const std::vector<std::string>& pieces) const override;
    std::vector<CustomerRequest> getAllRequests() const;
    int maxRequestsForGoods(int kind, const std::string& name, const std::string& color) const;
    int maxPieceDemand(const std::vector<std::string>& pieces) const;
    int countAllPieces() const;
    int countAssembledRequestsWithPieces() const;
    bool isBannedOnDetective(const std::string& name, const std::string& color);
    bool isBannedOnNegative(const std::string& name, const std::string& color);
    // The share of the day left in percent; 0 without a clock or with a day of no length.
    float getRemainingTimePercent() const;
    // The day's length in seconds on its clock; 0 without a clock.
    float dayLength() const;
    KZEntity* createCustomerSlot();
    KZEntity* createCustomerShadow();
    void showRequestMarker(const CustomerRequest& request, KZEntity* balloon, KZEntity* pad);
    void removeAllCustomerMarkers();
    void removeCustomerMarker(KZEntityPtr marker) override;

    // Repair items: made for the repair station, put out one at a time for repair customers.
    void setupRepairItems(KZEntity* repairStation) override;
    int findRepairItemIndex(const CustomerRequest& request) const;
    void removeRepairItem() override;
    bool repairItemHitTest(KZEntity* item, float x, float y);
    void onRepairStationItem(KZEntity* station, KZEntity* item);

    // Restocking: a label waits here until the restock station has a free slot.
    bool queueRestock(KZEntity* label) override;

    // End of the day.
    void checkDayEnd();
    void endDay();
    void rateDay();
    // What the day's rating handed to the summary.
    int lastRating() const { return m_lastRating; }
    float lastSatisfaction() const { return m_lastSatisfaction; }

    KZEvent<void()> eventPaused;
    KZEvent<void()> eventResumed;
    KZEvent<void(KZEntity*)> eventItemPickedUp;
    KZEvent<void(KZEntity*)> eventItemPutDown;
    KZEvent<void()> eventServeDone;
    KZEvent<void(KZEntity*)> eventRestockStationItem;
    KZEvent<void()> eventComboEnded;
    KZEvent<void(KZEntity*)> eventRestockQueued;
    KZEvent<void()> eventRepairStationUsed;

private:
    void putDown(KZEntity* item, bool removeAddition, bool boxGoesBack);
    void onParentSet(KZEntity* entity, KZEntity* parent);
    void takeOver();
    void onUpdate(KZEntity* entity, float step);
    void onChildAdded(KZEntity* parent, KZEntity* child);
    // The goods items registered under a name and colour; null when none (never inserts).
    const std::vector<KZEntity*>* findGoods(const std::string& name,
                                            const std::string& color) const;
    void callAttention(KZEntity* goods);
    // Whether the goods item could be what a customer of that speciality asks for now; the
    // items of a list that could.
    bool suitsSpecialCustomer(const std::string& speciality, KZEntity* item);
    bool suitsSpecialCustomer(const std::string& speciality, int kind, const std::string& name,
                              const std::string& color);
    std::vector<KZEntity*> specialCustomerItems(const std::string& speciality,
                                                const std::vector<KZEntity*>& items);
    // The restock station: the lowest registered level under "restock"; null when none.
    KZEntity* restockStation();
    void removeFinished(KZEntity* entity);
    void removeEffectHolder(KZEntity* emitter);
    void announce(const std::string& typeName);
    void setPadScales(float goal, float expert, float master);
    void showGoldPicture(const std::string& picture);
    KZEntity* consoleChild(const std::string& key);
    // Day build pieces.
    // Whether a customer can come to this floor: her row is available and her weight here is
    // above 0.
    bool customerComesHere(const std::string& customer) const;
    void unlockTodaysCustomer();
    void refuseDayWithoutCustomers();
    void applyTodaysUnlockAndTargets();
    // Whether a station of that name stands on this floor at some level.
    bool isStationOfFloor(const std::string& name) const;
    void giveFirstLevel(const std::string& station);
    void makeBalloons();
    void takeAveragePrice();
    void buildConsole();
    void setUpStations();
    void setUpStation(const std::string& name, KZEntity* station);
    static void collectProducts(KZEntity* station,
                                std::set<std::pair<std::string, std::string>>& products);
    void setUpMagicalBoxAndRepair();
    void chooseLevelTutorial();
    void holdBackUnintroducedProducts();
    void chooseStationIntroductions();
    std::string stationIntroScript(const std::string& station) const;
    void makeIntroPad();
    void makePausePad();
    void giveHintBonus();
    // Once the department closes, the summary the day ends on decodes on other cores.
    void decodeSummaryAhead();
    // Pads: made under the stage and held until they have left it.
    KZEntity* openPad(const std::string& typeName);
    void wireButton(KZEntity* pad, const std::string& key, void (COPlayStage::*handler)(KZEntity*));
    void closePadOf(KZEntity* button);
    void releaseClosedPads();
    // Detaches an entity that may be inside its own handler; it goes at the next update.
    void detachLater(KZEntity* entity);
    // The day's first applicable introduction or numbered tutorial, once each per stage.
    void runFirstIntroduction();
    void rewindDayClock();

    // Lets the player's file be written again (the day is recorded, or the stage goes).
    void releaseUserFile();
    // A day left unrecorded keeps nothing of its start: today's unlock and the hints go back.
    void dropUnrecordedDay();

    std::unique_ptr<COPlayStagePrivate> d;
    bool m_attached = false;
    // From taking over until the day is recorded or left, saves write the settings only.
    bool m_holdsUserFile = false;
    // Console children looked up once per console.
    KZEntity* m_closeShop = nullptr;
    KZEntity* m_menu = nullptr;
    KZEntity* m_salesText = nullptr;
    KZEntity* m_clockNeedle = nullptr;
    // Pads opened over the pause pad, and the summary and tutorial entities let go of inside
    // their own handlers: each stays alive until the next update after it left the stage.
    std::vector<KZEntityPtr> m_openPads;
    // Goods names of the assembly and add-on stations kept today, for their introductions.
    std::string m_assemblyCandidate;
    std::string m_addOnCandidate;
    // Names of the stations that work today, for their introductions.
    std::set<std::string> m_openStations;
    // Products (name, colour) that a station of the floor makes but none kept today does:
    // no customer asks for them.
    std::set<std::pair<std::string, std::string>> m_unmakeable;
    std::set<std::pair<std::string, std::string>> m_madeToday;
    int m_lastRating = -1;
    float m_lastSatisfaction = 0.0f;
};

// The stage of the current play-stage entity; null when none.
COPlayStage* currentPlayStage();
// The stage an entity belongs to: its own or its nearest ancestor's.
COPlayStage* findPlayStage(KZEntity* entity);
// The stage an entity belongs to, else the current one.
inline COPlayStage* playStageOf(KZEntity* entity) {
    COPlayStage* stage = findPlayStage(entity);
    return stage ? stage : currentPlayStage();
}

// The key under which the stage holds a balloon's request marker: the balloon entity's id in
// lower-case hexadecimal.
std::string requestMarkerKey(const KZEntity* balloon);

// The tutorial number and the department name of a stage entity's name:
// "Rio_Fruit_tutorial_2" gives 2 and "Rio_Fruit".
int parseStageName(const std::string& entityName, std::string& stageName);

// The banner slides: in from the left, a rest centred, out to the right.
KZAnimationPtr makeAnnouncementSlide();
KZAnimationPtr makeShortAnnouncementSlide();

// Who is served first when the hand is offered to the waiting customers: rich customers, then
// the earlier arrival.
struct ServeOrderKey {
    std::string speciality;
    int arrivalFrame = 0;
};
bool serveOrderBefore(const ServeOrderKey& a, const ServeOrderKey& b);
bool compareServeOrder(KZEntity* a, KZEntity* b);
