/*
 * Logs an error the first time a given text is passed, remembering reported texts in one set until
 * reset.
 */
#include "play/PlayHooks.h"

#include "core/KZLog.h"

#include <set>
#include <string>

namespace {
std::set<std::string>& reported() {
    static std::set<std::string> names;
    return names;
}
} // namespace

void notBuiltYet(const char* what) {
    if (reported().insert(what).second) {
        KZLOG_ERROR("%s: not built yet", what);
    }
}

void resetNotBuiltYet() {
    reported().clear();
}
