// What the lower layers read from the application object, which lives in the top layer: its
// title (the per-user folder's name), its window class, its save-data key and its fixed step. The application object
// installs one when it is constructed.
#pragma once

#include <string>

class KZApplicationInfo {
public:
    virtual std::string getTitle() = 0;
    // The window's class: the name the desktop knows the program's windows by.
    virtual std::string getWindowClassName() = 0;
    // Key of the save-data cipher. Never log it.
    virtual std::string getAppKey() = 0;
    // The application's fixed simulation step in seconds.
    virtual float getFixedTimeStep() = 0;

    // The installed one, or null while there is no application object.
    static KZApplicationInfo* get();
    static void set(KZApplicationInfo* info);

protected:
    ~KZApplicationInfo() = default;
};
