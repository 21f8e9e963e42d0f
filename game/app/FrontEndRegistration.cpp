/*
 * Calls classType() on the front end's own classes; registerGameClasses() runs this after the
 * cinematic's and before the minigames' registration.
 */
#include "app/FrontEndRegistration.h"

#include "app/COCredit.h"
#include "app/COHelp.h"
#include "app/COMainMenu.h"
#include "app/COMainMenuButtonText.h"
#include "app/COOption.h"
#include "app/COSaveNotice.h"

void registerFrontEndClasses() {
    COMainMenu::classType();
    COMainMenuButtonText::classType();
    COOption::classType();
    COHelp::classType();
    COCredit::classType();
    COSaveNotice::classType();
}
