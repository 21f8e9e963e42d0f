#include "core/KZEvent.h"

void KZEventBase::registerClass() {
    KZClassTypeImpl<KZEventBase>::instance()->declare("KZEvent");
}

void KZEventBase::removeListener(int32_t, bool) {}

void KZEventBase::applyPendingChanges() {
    // The size is read again each step, so a change queued while applying is applied as well.
    for (size_t i = 0; i < m_pendingChanges.size(); ++i) {
        boost::intrusive_ptr<KZEventChange> change = m_pendingChanges[i];
        change->apply();
    }
    m_pendingChanges.clear();
}

std::string KZEventBase::makeClassName(const std::vector<std::string>& argumentBaseNames) {
    if (argumentBaseNames.empty()) {
        return "KZEvent_void";
    }
    std::string name = "KZEvent";
    for (const std::string& argument : argumentBaseNames) {
        name += "_";
        name += argument;
    }
    return name;
}
