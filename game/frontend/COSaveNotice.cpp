#include "frontend/COSaveNotice.h"

#include "base/FrontEnd.h"
#include "core/KZLog.h"
#include "files/PLProfileSystem.h"
#include "ui/CO2DButton.h"
#include "ui/CO2DPLText.h"

namespace {

const char* messageKeyOf(int result) {
    switch (result) {
    case PLProfileSystem::SAVE_DISK_FULL:
        return "save.diskfull";
    case PLProfileSystem::SAVE_NO_PERMISSION:
        return "save.nopermission";
    default:
        return "save.failed";
    }
}
} // namespace

void COSaveNotice::registerClass() {
    declareComponentClass<COSaveNotice, KZComponent>("COSaveNotice");
}

COSaveNotice::COSaveNotice(KZEntity* owner) : KZComponent(owner) {
    PLProfileSystem::instance()->eventSaveFailed.connect(this, &COSaveNotice::onSaveFailed);
    owner->eventUpdate.connect(this, &COSaveNotice::onUpdate);
}

COSaveNotice::~COSaveNotice() {
    if (m_noticeRemoval) {
        m_noticeRemoval->disconnect();
    }
}

void COSaveNotice::onSaveFailed(int result) {
    m_pending = result;
}

void COSaveNotice::onUpdate(KZEntity*, float) {
    if (m_pending < 0) {
        return;
    }
    const int result = m_pending;
    m_pending = -1;
    // A notice still open already tells the player; a later failure needs no second one.
    if (!m_notice) {
        show(result);
    }
}

void COSaveNotice::show(int result) {
    m_notice = owner()->appendNewChild("saveError");
    m_noticeRemoval =
        m_notice->eventRemovedFromParent.connect(this, &COSaveNotice::onNoticeRemoved);
    if (auto* message = findKeyedComponent<CO2DPLText>(m_notice, "pad.message", kWho)) {
        message->setTextST(messageKeyOf(result));
    }
    if (auto* ok = findKeyedComponent<CO2DButton>(m_notice, "pad.ok", kWho)) {
        ok->eventClick.connect(this, &COSaveNotice::onOk);
    }
}

void COSaveNotice::onOk(KZEntity* button) {
    closePadOfButton(button);
}

void COSaveNotice::onNoticeRemoved(KZEntity* notice, KZEntity*) {
    if (notice == m_notice) {
        m_notice = nullptr;
        if (m_noticeRemoval) {
            m_noticeRemoval->disconnect();
        }
    }
}
