/*
 * Closes pads and looks up entities by key path; a miss is logged and leaves the tree unchanged.
 */
#include "base/FrontEnd.h"

#include "core/KZLog.h"

void closePadOfButton(KZEntity* button) {
    KZEntity* holder = button ? button->getParent() : nullptr;
    KZEntity* pad = holder ? holder->getParent() : nullptr;
    if (!pad || !pad->getParent()) {
        KZLOG_ERROR("closePadOfButton: the button is not inside a pad");
        return;
    }
    // The returned pointer is dropped here, so the pad and the clicked button may be gone
    // afterwards.
    pad->removeFromParent();
}

KZEntity* findKeyed(KZEntity* root, const std::string& path, const char* who) {
    // A null root logs the same line as an unknown key.
    KZEntity* entity = root ? root->getByKey(path) : nullptr;
    if (!entity) {
        KZLOG_ERROR("%s: no child keyed \"%s\"", who, path.c_str());
    }
    return entity;
}

void logMissingComponent(const char* who, const std::string& path, const std::string& className) {
    KZLOG_ERROR("%s: \"%s\" has no %s", who, path.c_str(), className.c_str());
}
