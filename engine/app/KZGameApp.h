// The application contract: the game derives one class from KZGameApp and constructs one
// object of it before the entry point runs; the engine reaches the game only through it.
#pragma once

#include <string>

class KZGameApp {
public:
    // Makes this object the engine's application.
    KZGameApp();
    virtual ~KZGameApp() = default;
    KZGameApp(const KZGameApp&) = delete;
    KZGameApp& operator=(const KZGameApp&) = delete;

    // Window class of the main window and key of the single-instance check.
    virtual std::string getWindowClassName();
    // Window caption and name of the per-user folder.
    virtual std::string getTitle() = 0;
    // False ends the program with exit code 1.
    virtual bool startUp();
    // One frame; false ends the main loop.
    virtual bool update();
    virtual void shutDown();
    virtual float getFixedTimeStep();
    // Key of the save-data cipher. Never log it.
    virtual std::string getAppKey();

    // The application object, or null before one is constructed. Destroying the object does
    // not clear it: the application is the last object to go.
    static KZGameApp* getApplication();
    // For hosts that run the engine more than once in a process (tests).
    static void setApplication(KZGameApp* app);
};
