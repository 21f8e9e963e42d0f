/*
 * Binds the sound layer to the singleton's lifetime: construction calls SDInit, destruction calls
 * SDClose, and readiness is asked afresh.
 */
#include "platform/PLSoundSystem.h"

#include "platform/SDSound.h"

PLSoundSystem::PLSoundSystem() {
    SDInit(nullptr);
}

PLSoundSystem::~PLSoundSystem() {
    SDClose();
}

void PLSoundSystem::getSupportedExtensions(std::vector<std::string>& out) {
    out.push_back("ogg");
}

bool PLSoundSystem::isReady() const {
    return SDIsReady();
}
