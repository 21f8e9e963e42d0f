/*
 * Asks each front-end class for its class type, in one function, so that the game's start-up has a
 * single call to make for this group.
 */
#include "frontend/FrontEndRegistration.h"

#include "frontend/COCredit.h"
#include "frontend/COHelp.h"
#include "frontend/COMainMenu.h"
#include "frontend/COMainMenuButtonText.h"
#include "frontend/COOption.h"
#include "frontend/COSaveNotice.h"

void registerFrontEndClasses() {
    COMainMenu::classType();
    COMainMenuButtonText::classType();
    COOption::classType();
    COHelp::classType();
    COCredit::classType();
    COSaveNotice::classType();
    COGameDataNotice::classType();
    COBuiltInPicture::classType();
}
