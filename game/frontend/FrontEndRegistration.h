// The front end's reflected classes, registered with the game's own classes.
#pragma once

void registerFrontEndClasses();
