/*
 * Holds one unowned pointer through which lower layers reach the installed answers.
 */
#include "core/KZApplicationInfo.h"

namespace {
KZApplicationInfo* s_info = nullptr;
}

KZApplicationInfo* KZApplicationInfo::get() {
    return s_info;
}

void KZApplicationInfo::set(KZApplicationInfo* info) {
    s_info = info;
}
