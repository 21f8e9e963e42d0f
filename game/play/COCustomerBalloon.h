// The request balloon of one customer slot. It lives for the whole shop day and outlives its
// customers: each arriving customer's requests become pads with product pictures, prices and
// piece icons, and a row of hearts shows the customer's patience.
//
// Constructing it adds only its own entity's mouse, drop target and animator; the stage's
// pause events and the customer's shadow are taken up once the balloon joins a tree that has a
// play stage.
#pragma once

#include "core/KZEvent.h"
#include "core/KZEventConnection.h"
#include "core/KZValueTypes.h"
#include "entity/KZComponent.h"
#include "entity/KZEntity.h"
#include "items/ShopCustomer.h"
#include "play/CustomerRequest.h"
#include "play/PlayStageTables.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// A serve waiting for its short timer: the flying pictures and the requests they fulfil.
struct PendingServe {
    KZEntity* timer = nullptr;
    std::vector<std::pair<KZEntity*, int>> items;
};

struct COCustomerBalloonPrivate {
    std::vector<std::string> requestNames;
    std::vector<KZEntity*> productIcons;
    std::vector<KZEntity*> pads;
    std::vector<CustomerRequest> requests;
    // A heart whose flag is set has already shaken the balloon.
    std::vector<bool> heartFlags;
    std::vector<PendingServe> pendingServes;
    std::vector<KZEntity*> pieceIcons;
    std::vector<KZEntity*> soldChecks;
    // 0 waiting, 1 satisfied, 2 patience ran out, 3 done.
    int state = 0;
    int slotIndex = 0;
    int comboUnit = 0;
    int maxHeart = 0;
    int bill = 0;
    int goodsPointShare = 0;
    int arrivalFrame = 0;
    KZEntity* customerEntity = nullptr;
    KZEntity* billingEntity = nullptr;
    KZEntity* scoreDisplay = nullptr;
    KZEntity* billingTimer = nullptr;
    KZEntity* tagX2 = nullptr;
    KZEntity* saleIcon = nullptr;
    KZEntity* shadowEntity = nullptr;
    KZEntity* hoveredPad = nullptr;
    KZEntity* repairIcon = nullptr;
    // The customer's name; prefixes its sounds. Empty while the slot is empty.
    std::string voicePrefix;
    std::string speciality;
    // Remaining patience in hearts.
    float patience = 0.0f;
    // Seconds per heart.
    float decreaseRate = 0.0f;
    bool alarm = false;
    bool served = false;
    bool fastServe = false;
    bool busy = false;
    KZEventConnection* fadeConnection = nullptr;
    KZEventConnection* repairConnections[3] = {nullptr, nullptr, nullptr};

    // Serving, treats and markers
    // Counts the customers this balloon has shown; a treat or tag flight that lands after its
    // customer left finds another number here and does nothing.
    int visitNumber = 0;
    // An x2 tag was taken and is flying here: the customer counts as tagged before tagX2 exists.
    bool tagX2OnItsWay = false;
    // The flights under way and the visit each belongs to.
    std::vector<std::pair<KZEntity*, int>> flights;
    // The shown marker's click and timer, connected once the pointer leaves its pad.
    KZEventConnectionRef markerConnections[2];
};

// A carried item and the index of the request it fills.
using RequestMatch = std::pair<KZEntity*, int>;

class COCustomerBalloon : public KZComponent, public ShopBalloon {
    KZ_REFLECTED_OBJECT(COCustomerBalloon)

    explicit COCustomerBalloon(KZEntity* owner);
    ~COCustomerBalloon() override;

    COCustomerBalloonPrivate* priv() const { return d.get(); }

    void setSlotIndex(int index) { d->slotIndex = index; }
    int getSlotIndex() const { return d->slotIndex; }
    const std::vector<CustomerRequest>& getRequests() const { return d->requests; }
    const std::string& getCustomerName() const { return d->voicePrefix; }

    void onPaused();
    void onResumed();

    // Builds the pads, icons and hearts of an arriving customer whose requests are set and
    // sorted; the values come from the customer's data row.
    void showRequests(int maxHeart, KZEntity* balloon, float decreaseRate,
                      const std::string& speciality);

    // Patience, in hearts: drained by the day clock's step, given back by serves and treats.
    // Force redraws the hearts even when the patience stands still.
    void updatePatience(KZEntity* balloon, float dt, bool force);
    void updateRedAlert(float previous, float patience);
    void addHearts(KZEntity* balloon, float amount);
    bool canTakeHeartFiller(KZEntity* balloon) const;
    // The customer gives up: the served part is billed.
    void loseCustomer();

    // Billing and money
    // The last open request was fulfilled: patience stops and the day's satisfaction counts it.
    void markSatisfied();
    // A serve of two or more items: a pop-up over the balloon and its bonus to the takings.
    void showServeAtOnceBonus(int delivered, int streak, int requestsLeft);
    // The bill shows 0.3 s later (showBill).
    void scheduleBilling();
    void showBill(KZEntity* timer);
    // Takes the pads, icons, checks and marks of the current customer away.
    void clearRequestDisplay();
    // Turns the bill into takings, with its bonuses; the balloon then fades and the customer
    // leaves (removeHearts).
    void collectMoney();
    void onBillAppeared(KZEntity* bill);
    void onScoreDisplayFinished(KZEntity* popup);
    // The end of the fade after collecting: the bill and hearts go and the customer leaves.
    void removeHearts(KZEntity* balloon);

    // Serving, treats and markers
    // Which carried items fill which open requests: ordinary goods first, in the hand's order,
    // then magical boxes taking what is left. Null takes the stage's hand.
    std::vector<RequestMatch> matchCarriedItems(const std::vector<KZEntity*>* items = nullptr);
    // Pads show what the hand holds, what the floor lacks and what is done. The two lists are
    // shared along one pass over every customer in serve order.
    void updatePadLooks(std::vector<KZEntity*>& carried, std::vector<KZEntity*>& reserved);
    bool takeMatchingItem(std::vector<KZEntity*>& carried, const CustomerRequest& request);
    bool needsRestock(std::vector<KZEntity*>& reserved, const CustomerRequest& request,
                      std::vector<KZEntity*>& carried);
    int countOpenRequests(const std::string& name, const std::string& color) const;
    int countOpenAssemblyRequests(const std::string& name, const std::string& color,
                                  const std::vector<std::string>& pieces) const;
    // Takes every carried item that fits an open request; the serve completes 0.4 s later.
    void serveCarriedItems(KZEntity* entity) override;
    void onServeTimer(KZEntity* timer);
    void markServed(int index);
    bool useHeartFiller() override;
    bool isBusy() const override { return d->busy; }
    void onHeartFillerArrived(KZEntity* flight);
    bool useTagX2();
    void onTagX2Arrived(KZEntity* flight);
    void attachTagX2();
    // Tagged from the tag's take-off: the bill doubles even before it lands.
    bool isTaggedX2() const { return d->tagX2 || d->tagX2OnItsWay; }
    void onRepairStationUsed();
    void onRepairItemPickedUp(KZEntity* item);
    void onRepairStationItem(KZEntity* station, KZEntity* item);
    void onPadMouseIn(KZEntity* pad);
    void onPadMouseOut(KZEntity* pad);
    void showMarker(KZEntity* pad, const KZEntityPtr& marker);
    KZEntity* getMarker() const;
    void removeMarker();
    void onMarkerDone(KZEntity* entity);

    // Arrival and leaving
    // The next customer steps into this slot, unless a tutorial brings its own.
    void callNextCustomer();
    // Makes the request list by the customer's speciality, then shows the customer.
    void arrive(const CustomerData& row);
    // An ordinary customer's requests within a budget of goods points; returns the points
    // spent, which may pass the budget by the last request's cost.
    int generateRequests(std::vector<CustomerRequest>& out, int count, int budget);
    // The customers of their own taste ask only for goods that suit them (the stage draws
    // among those); the stage sends none of them while no goods do.
    void makeRichManRequests(std::vector<CustomerRequest>& out);
    void makeDetectiveRequests(std::vector<CustomerRequest>& out);
    void makeNegativeRequests(std::vector<CustomerRequest>& out);
    // Two or three requests, the detective's or the negative customer's.
    void makeTastedRequests(const std::string& speciality, std::vector<CustomerRequest>& out);
    void makeRepairRequest(std::vector<CustomerRequest>& out);
    void showCustomer(const CustomerData& row, const std::vector<CustomerRequest>& list);
    void setRequests(const std::vector<CustomerRequest>& list);
    bool hasCustomer() const { return d->customerEntity != nullptr; }
    // Clears the slot, gives the goods points back, calls the next customer and tells so.
    void leave();
    // Completes every serve still flying at once.
    void flushPendingServes();
    // Takes what still flies to the balloon off the floor: the pictures of the serves (which stay
    // pending), the treats and tags.
    void dropFlights();
    // Sends the current customer away at once; nothing on an empty slot.
    void dismissCustomer();
    // How many requests an ordinary customer asks for: roll is 0..100, allowance the goods
    // points the stage allows.
    static int arrivalRequestCount(int roll, int allowance);
    // What a request costs in goods points.
    static int requestCost(const CustomerRequest& request);
    // Set while a new customer replaces one still standing here: no third is called.
    bool m_noNextCustomer = false;

    KZEvent<void()> eventCustomerLeft;
    KZEvent<void(KZEntity*, int)> eventServed;
    KZEvent<void(KZEntity*, KZEntity*)> eventPadHovered;
    KZEvent<void(KZEntity*)> eventHeartFillerUsed;
    KZEvent<void(KZEntity*)> eventTagX2Used;

private:
    void onParentSet(KZEntity* entity, KZEntity* parent);
    void handRepairItem(KZEntity* pad);
    // Where the balloon stands when it is not shaking; taken at the first shake.
    KZ2DVec restingPos();
    KZEntity* waitingRepairItem();
    void shakeWithRepairItem(bool loop);

    std::unique_ptr<COCustomerBalloonPrivate> d;
    bool m_joinedStage = false;
    bool m_restPosKnown = false;
    KZ2DVec m_restPos;
    // Whether the last redraw changed a heart's look.
    bool m_heartsChanged = false;
};

// The balloon component of an entity; null for null or an entity without one.
COCustomerBalloon* balloonOf(KZEntity* entity);

// x rounded up to the next half: 2.3 gives 2.5, 2.5 gives 3; a fraction under 0.0001 is none.
float roundUpToHalf(float x);
