/*
 * Asks for the class type of the play components in one call; COMenuBar has no header of its own
 * here and comes in through COTimerNeedle.h.
 */
#include "play/PlayRegistration.h"

#include "play/COComboCounter.h"
#include "play/COCustomer.h"
#include "play/COCustomerBalloon.h"
#include "play/COCustomerHeart.h"
#include "play/COPlayStage.h"
#include "play/COProgressBar.h"
#include "play/COTimerNeedle.h"

void registerPlayClasses() {
    COPlayStage::classType();
    COProgressBar::classType();
    COTimerNeedle::classType();
    COMenuBar::classType();
    COComboCounter::classType();
    COCustomerHeart::classType();
    COCustomer::classType();
    COCustomerBalloon::classType();
}
