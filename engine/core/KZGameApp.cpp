/*
 * Keeps one process-wide application pointer: constructing a KZGameApp makes it the current one,
 * replacing any earlier one, while the default hooks start successfully but end the main loop at
 * the first update.
 */
#include "core/KZGameApp.h"

#include "BuildConfig.h"

namespace {
KZGameApp* s_application = nullptr;
}

KZGameApp::KZGameApp() {
    s_application = this;
}

std::string KZGameApp::getWindowClassName() {
    return getTitle();
}

bool KZGameApp::startUp() {
    return true;
}

bool KZGameApp::update() {
    return false;
}

void KZGameApp::shutDown() {}

float KZGameApp::getFixedTimeStep() {
    return 0.01f;
}

std::string KZGameApp::getAppKey() {
    return MERCANTO_ENGINE_APP_KEY;
}

KZGameApp* KZGameApp::getApplication() {
    return s_application;
}

void KZGameApp::setApplication(KZGameApp* app) {
    s_application = app;
}
