#include "core/KZGameBegin.h"

#include "core/KZCommandLine.h"
#include "core/KZGameApp.h"
#include "core/KZProfileReport.h"
#include "core/PLMisc.h"
#include "os/OsProcess.h"
#include "os/OsSingleInstance.h"

KZLibShutdownGuard::~KZLibShutdownGuard() {
    if (KZGameApp* app = KZGameApp::getApplication()) {
        app->shutDown();
    }
    PrintProfileReport();
}

int KZLib() {
    // TODO: create the KZFileSystem singleton here (it makes the executable's folder the
    // working folder and mounts "/saves/"), once the file system exists.
    // TODO: register the reflected class KZEventConnection, once events exist.

    KZGameApp* app = KZGameApp::getApplication();
    if (app == nullptr) {
        PLMisc::instance()->showMessageBox("KZLib: No KZGameApp class defined!", "Error");
        return 1;
    }
    if (!app->startUp()) {
        return 1;
    }
    KZLibShutdownGuard::instance();
    return 0;
}

namespace {

// The first instance listens until the program ends; a later start only activates it.
bool anotherInstanceRuns(KZGameApp& app) {
    // TODO: pass the per-user folder, for sessions without $XDG_RUNTIME_DIR.
    const std::string perUserFolder;
    return os::processInstance().claim(app.getWindowClassName(), perUserFolder) ==
           os::SingleInstance::Claim::OtherRunning;
}

} // namespace

int KZGameMain(int argc, char** argv) {
    // Without an application there is no window class to look for; KZLib reports it below.
    if (KZGameApp* app = KZGameApp::getApplication(); app != nullptr && anotherInstanceRuns(*app)) {
        return 0;
    }
    os::pinThreadToFirstProcessor();
    ParseCommandLine(JoinCommandLine(argc, argv), *KZCommandLine::instance());

    int exitCode = 1;
    if (KZLib() == 0) {
        while (KZGameApp* app = KZGameApp::getApplication()) {
            if (!app->update()) {
                break;
            }
        }
        KZLibShutdownGuard::destroy();
        exitCode = 0;
    }
    os::processInstance().release();
    return exitCode;
}
