// The end of a customer's visit: the satisfied state, the serve-at-once bonus, the bill over the
// balloon, and the money collected into the day's takings before the customer leaves.
#include "play/COCustomerBalloon.h"

#include "play/PlayHooks.h"

void COCustomerBalloon::markSatisfied() {
    notBuiltYet("COCustomerBalloon::markSatisfied");
}

void COCustomerBalloon::showServeAtOnceBonus(int, int, int) {
    notBuiltYet("COCustomerBalloon::showServeAtOnceBonus");
}

void COCustomerBalloon::scheduleBilling() {
    notBuiltYet("COCustomerBalloon::scheduleBilling");
}

void COCustomerBalloon::showBill(KZEntity*) {
    notBuiltYet("COCustomerBalloon::showBill");
}

void COCustomerBalloon::clearRequestDisplay() {
    notBuiltYet("COCustomerBalloon::clearRequestDisplay");
}

void COCustomerBalloon::collectMoney() {
    notBuiltYet("COCustomerBalloon::collectMoney");
}

void COCustomerBalloon::onBillAppeared(KZEntity*) {
    notBuiltYet("COCustomerBalloon::onBillAppeared");
}

void COCustomerBalloon::onScoreDisplayFinished(KZEntity*) {
    notBuiltYet("COCustomerBalloon::onScoreDisplayFinished");
}

void COCustomerBalloon::removeHearts(KZEntity*) {
    notBuiltYet("COCustomerBalloon::removeHearts");
}
