// The world map's, tutorials' and between-days screens' reflected classes, registered with the
// game's own classes.
#pragma once

void registerMapClasses();
