/*
 * Keeps the pointer to the current application and answers the lower layers through one static
 * adapter, which reads that pointer at each call, so replacing the application needs no new
 * adapter.
 */
#include "app/KZGameApp.h"

#include "BuildConfig.h"
#include "core/KZApplicationInfo.h"

namespace {
KZGameApp* s_application = nullptr;

// Answers the lower layers for whichever object is the application at the time.
class ApplicationInfo : public KZApplicationInfo {
public:
    std::string getTitle() override { return s_application->getTitle(); }
    std::string getWindowClassName() override { return s_application->getWindowClassName(); }
    std::string getAppKey() override { return s_application->getAppKey(); }
    float getFixedTimeStep() override { return s_application->getFixedTimeStep(); }
};
ApplicationInfo s_appInfo;

void makeApplication(KZGameApp* app) {
    s_application = app;
    // The adapter is withdrawn along with the application, because its methods use the pointer
    // without a null check.
    KZApplicationInfo::set(app ? &s_appInfo : nullptr);
}
} // namespace

KZGameApp::KZGameApp() {
    makeApplication(this);
}

std::string KZGameApp::getWindowClassName() {
    return getTitle();
}

bool KZGameApp::startUp() {
    return true;
}

bool KZGameApp::update() {
    // A game that does not override this leaves the main loop at its first frame.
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
    makeApplication(app);
}
