#include "app/KZGameBegin.h"

#include "app/KZCommandLine.h"
#include "app/KZGameApp.h"
#include "core/KZEventConnection.h"
#include "core/KZLog.h"
#include "core/KZProfileReport.h"
#include "core/PLMisc.h"
#include "files/KZFileSystem.h"
#include "files/PLFileSystem.h"
#include "os/OsPaths.h"
#include "os/OsProcess.h"
#include "os/OsSingleInstance.h"
#include "os/WindowBackend.h"

KZLibShutdownGuard::~KZLibShutdownGuard() {
    // No frame is left to take a request to end: one that comes while the shut-down hangs (on a
    // display that has gone, say) ends the process.
    os::releaseTerminationRequests();
    os::noteProgramEnding();
    if (KZGameApp* app = KZGameApp::getApplication()) {
        app->shutDown();
    }
    PrintProfileReport();
}

int KZLib() {
    // Makes the executable's folder the working folder and mounts "/saves/".
    KZFileSystem::instance();
    KZEventConnection::classType();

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
    // Without $XDG_RUNTIME_DIR the socket goes to the per-user folder. When the system names no
    // base for that folder the check is skipped: finding the fallback would log, and a second
    // start must leave no trace.
    std::string perUserFolder;
    if (os::SingleInstance::needsFallbackFolder() && !os::userDataBase().empty()) {
        perUserFolder = PLFileSystem::instance()->getUserDataPath();
    }
    return os::processInstance().claim(app.getWindowClassName(), perUserFolder) ==
           os::SingleInstance::Claim::OtherRunning;
}

} // namespace

int KZGameMain(int argc, char** argv) {
    if (!os::displayAvailable()) {
        // Logged, not only written to standard error: a launcher started from a desktop entry
        // shows its standard error nowhere.
        KZGameApp* app = KZGameApp::getApplication();
        KZLOG_ERROR("%s needs a display: neither DISPLAY nor WAYLAND_DISPLAY is set. Start it "
                    "from a desktop session, or name a video driver in SDL_VIDEODRIVER.",
                    app ? app->getWindowClassName().c_str() : "The game");
        return 1;
    }
    // Without an application there is no window class to look for; KZLib reports it below.
    if (KZGameApp* app = KZGameApp::getApplication(); app != nullptr && anotherInstanceRuns(*app)) {
        return 0;
    }
    // Forked before any thread exists: a child must not inherit a lock a worker held. The
    // verdict is kept in the per-user folder, so that later starts on this display need no
    // child; without a base for that folder nothing is kept (finding the fallback would log).
    std::string verdictFile;
    if (KZGameApp::getApplication() && !os::userDataBase().empty()) {
        verdictFile = PLFileSystem::instance()->getUserDataPath() + "renderer.txt";
    }
    os::startRendererProbe(verdictFile);
    os::catchTerminationRequests();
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
