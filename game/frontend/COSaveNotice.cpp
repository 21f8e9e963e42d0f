#include "frontend/COSaveNotice.h"

#include "base/COPadKeys.h"
#include "base/FrontEnd.h"
#include "base/ScreenChanges.h"
#include "core/KZLog.h"
#include "entity/KZEntityTypeMgr.h"
#include "files/KZFileSystem.h"
#include "files/PLProfileSystem.h"
#include "files/PLStringTable.h"
#include "platform/PLBuiltInArt.h"
#include "platform/PLWindow.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COMouse.h"
#include "ui/CO2DButton.h"
#include "ui/CO2DPLText.h"
#include "ui/PLFont.h"
#include "ui/PLFontMgr.h"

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
    COPadKeys::answer(m_notice, "pad.ok", "");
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

// ---- game data damaged

namespace {

constexpr const char* kNoticeType = "gameDataError";

// A string of the table, or the text given when the table lacks it (it may be what is damaged).
std::string textOr(const std::string& id, const char* fallback) {
    PLStringTable* strings = PLStringTable::instance();
    return strings->hasf("%s", id.c_str()) ? strings->getString(id) : fallback;
}

CO2DNode* placeCentred(KZEntity* entity, float x, float y, float width, float height) {
    CO2DNode* node = entity->addComponent<CO2DNode>();
    node->setPosType(CO2D_CENTER);
    node->setRefPosType(CO2D_CENTER);
    node->setPos(x, y);
    node->setWidth(width);
    node->setHeight(height);
    return node;
}

void fill(KZEntity* entity, const KZColor3f& colour, float opacity) {
    CO2DRenderable* renderable = entity->addComponent<CO2DRenderable>();
    renderable->setDrawBG(true);
    renderable->setBgColor(colour);
    renderable->setOpacity(opacity);
}

void addText(KZEntity* parent, float y, const std::string& text) {
    KZEntity* line = parent->appendNewChild("");
    placeCentred(line, 0, y, 0, 0);
    CO2DPLText* label = line->addComponent<CO2DPLText>();
    label->setFont("default");
    label->setAlignMode(ALIGN_CENTER);
    label->setText(text);
}

// Whether the font the notice's texts use opens a face: not when the game's files cannot be
// read at all.
bool defaultFontDraws() {
    PLFontMgr* fonts = PLFontMgr::instance();
    if (!fonts->hasResource("default")) {
        return false;
    }
    PLFont* font = fonts->acquire("default", false);
    const bool draws = font && font->isLoaded();
    fonts->release("default");
    return draws;
}

// The words drawn at build time, centred on a point of the parent.
void addBuiltInWords(KZEntity* parent, float y, PLBuiltInPicture which) {
    PLImage::Ptr picture = builtInPicture(which);
    if (!picture) {
        return;
    }
    KZEntity* words = parent->appendNewChild("");
    placeCentred(words, 0, y, static_cast<float>(picture->getWidth()),
                 static_cast<float>(picture->getHeight()));
    words->addComponent<COBuiltInPicture>()->picture = picture;
}

// The type's pad, when it is made and its OK is a button that takes clicks: a button without
// its mouse is drawn but cannot close the notice.
bool isUsable(KZEntity* notice) {
    KZEntity* ok = notice->getByKey("pad.ok");
    return ok && ok->getComponent<CO2DButton>() && ok->getComponent<COMouse>();
}

} // namespace

void COGameDataNotice::registerClass() {
    declareComponentClass<COGameDataNotice, KZComponent>("COGameDataNotice");
}

COGameDataNotice::COGameDataNotice(KZEntity* owner) : KZComponent(owner) {
    owner->eventUpdate.connect(this, &COGameDataNotice::onUpdate);
}

COGameDataNotice::~COGameDataNotice() {
    if (m_noticeRemoval) {
        m_noticeRemoval->disconnect();
    }
}

void COGameDataNotice::onUpdate(KZEntity*, float) {
    // A notice still open already tells the player.
    if (takeGameDataNotice() && !m_notice) {
        show();
    }
}

void COGameDataNotice::show() {
    KZEntityTypeMgr* types = KZEntityTypeMgr::instance();
    KZEntity* notice = nullptr;
    // Not through the screens' guard: a damaged notice must not report itself again and again.
    // A missing or unreadable type was named when the menu checked its pads; one that is made
    // but cannot be closed is told here, once.
    if (types->hasResource(kNoticeType) && types->acquire(kNoticeType, true)) {
        notice = owner()->appendNewChild(kNoticeType);
        if (!isUsable(notice)) {
            const KZEntityPtr held = notice->removeFromParent();
            notice = nullptr;
            const std::string file = entityTypeFileOf(kNoticeType);
            if (KZFileSystem::instance()->firstDamageReport(file)) {
                KZLOG_ERROR("%s has no \"pad.ok\" button that takes clicks; the game's own "
                            "notice stands in",
                            file.c_str());
            }
        }
    }
    if (!notice) {
        notice = makeBuiltInNotice();
    }
    m_notice = notice;
    m_noticeRemoval =
        notice->eventRemovedFromParent.connect(this, &COGameDataNotice::onNoticeRemoved);
    notice->getByKey("pad.ok")->getComponent<CO2DButton>()->eventClick.connect(
        this, &COGameDataNotice::onOk);
    COPadKeys::answer(notice, "pad.ok", "");
}

KZEntity* COGameDataNotice::makeBuiltInNotice() {
    KZEntity* notice = owner()->appendNewChild("");
    placeCentred(notice, 0, 0, 1280, 768);
    KZEntity* veil = notice->appendNewChild("");
    placeCentred(veil, 0, 0, 1280, 768);
    fill(veil, KZColor3f(0.05f, 0.1f, 0.16f), 0.6f);
    // Clicks stop here, not on the screen below.
    veil->addComponent<COMouse>();
    KZEntity* pad = notice->appendNewChild("");
    notice->setKeyToChild("pad", pad);
    placeCentred(pad, 0, 0, 640, 260);
    fill(pad, KZColor3f(0.93f, 0.89f, 0.8f), 1.0f);
    addText(pad, -80, textOr("mainmenu.datatitle", "Game data damaged"));
    addText(pad, -20, "The game's data files are missing or damaged.");
    addText(pad, 15, "Please reinstall the game.");
    KZEntity* ok = pad->appendNewChild("");
    pad->setKeyToChild("ok", ok);
    placeCentred(ok, 0, 80, 160, 52);
    fill(ok, KZColor3f(0.55f, 0.8f, 0.65f), 1.0f);
    ok->addComponent<COMouse>();
    CO2DButton* button = ok->addComponent<CO2DButton>();
    button->setFont("default");
    button->setText(textOr("common.ok", "OK"));
    // Without the game's files there is no font either: the words come with the program.
    if (!defaultFontDraws()) {
        addBuiltInWords(pad, -80, PLBuiltInPicture::NoticeTitle);
        addBuiltInWords(pad, -2, PLBuiltInPicture::NoticeText);
        addBuiltInWords(ok, 0, PLBuiltInPicture::NoticeOk);
    }
    return notice;
}

void COBuiltInPicture::registerClass() {
    declareComponentClass<COBuiltInPicture, CO2DRenderable>("COBuiltInPicture");
}

void COBuiltInPicture::draw(PLGraphics& graphics) {
    if (picture) {
        graphics.drawImage(*picture, 0, 0);
    }
}

void COGameDataNotice::onOk(KZEntity* button) {
    KZEntity* notice = m_notice;
    if (!notice || !button) {
        return;
    }
    const KZEntityPtr held = notice->removeFromParent();
    // Nothing is left to show (the screen that failed was the only way on): the game ends as
    // its own Quit ends it.
    if (owner()->getNumChildren() == 0) {
        PLProfileSystem::instance()->save();
        PLWindow::instance()->destroyWindow();
    }
}

void COGameDataNotice::onNoticeRemoved(KZEntity* notice, KZEntity*) {
    if (notice == m_notice) {
        m_notice = nullptr;
        if (m_noticeRemoval) {
            m_noticeRemoval->disconnect();
        }
    }
}
