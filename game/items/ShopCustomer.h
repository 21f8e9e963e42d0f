// A waiting customer and its request balloon as the hand's drops see them. The customers
// implement these; an item asks the entity a drop landed on.
#pragma once

class KZEntity;

class ShopBalloon {
public:
    // Takes every carried item that fits an open request; entity is what the drop landed on.
    virtual void serveCarriedItems(KZEntity* entity) = 0;
    virtual bool useHeartFiller() = 0;
    // Whether a serve of its own runs: the balloon then hands back what it is given.
    virtual bool isBusy() const = 0;

protected:
    ~ShopBalloon() = default;
};

class ShopCustomer {
public:
    // Offers the carried items, then a carried heart filler, to the balloon.
    virtual void serve(KZEntity* clicked) = 0;
    // The balloon this customer stands at; null before it arrived.
    virtual KZEntity* balloonEntity() const = 0;

protected:
    ~ShopCustomer() = default;
};

// The balloon or the customer an entity holds (not its parents'); null when none.
ShopBalloon* shopBalloonOf(KZEntity* entity);
ShopCustomer* shopCustomerOf(KZEntity* entity);
