/*
 * Registers both text component classes, the plain one before the word-wrapped one.
 */
#include "ui/CO2DPLText.h"

void registerTextComponentClasses() {
    CO2DPLText::classType();
    CO2DPLWordWrappedText::classType();
}
