// Tells the player that progress could not be saved, and why: a notice pad over whatever screen
// is up, closed by its OK button. It appears at the root's next update after the failed save,
// so that it lands above a screen the saving one opens on its way out; one notice at a time.
#pragma once

#include "core/KZEventConnection.h"
#include "entity/KZComponent.h"
#include "platform/PLImage.h"
#include "scene/CO2DRenderable.h"

class COSaveNotice : public KZComponent {
    KZ_REFLECTED_OBJECT(COSaveNotice)

    // The tag of this class's log lines.
    static constexpr const char* kWho = "COSaveNotice";

    explicit COSaveNotice(KZEntity* owner);
    ~COSaveNotice() override;

    void onSaveFailed(int result);
    void onUpdate(KZEntity* entity, float step);
    void onOk(KZEntity* button);
    void onNoticeRemoved(KZEntity* notice, KZEntity* parent);

    // The notice on screen, or null.
    KZEntity* notice() const { return m_notice; }

private:
    void show(int result);

    // The result of the last failed save not shown yet; -1 when none waits.
    int m_pending = -1;
    KZEntity* m_notice = nullptr;
    KZEventConnectionRef m_noticeRemoval;
};

// Tells the player that the game's data files are missing or damaged: the "gameDataError" pad
// over whatever screen stands, at the root's next update after a report (base/ScreenChanges.h); one
// notice at a time. When that type cannot be made either, a plain pad built here says the
// same. Its OK closes it; when no screen is left under it, OK ends the game, which has nothing
// it could show.
class COGameDataNotice : public KZComponent {
    KZ_REFLECTED_OBJECT(COGameDataNotice)

    // The tag of this class's log lines.
    static constexpr const char* kWho = "COGameDataNotice";

    explicit COGameDataNotice(KZEntity* owner);
    ~COGameDataNotice() override;

    void onUpdate(KZEntity* entity, float step);
    void onOk(KZEntity* button);
    void onNoticeRemoved(KZEntity* notice, KZEntity* parent);

    // The notice on screen, or null.
    KZEntity* notice() const { return m_notice; }

private:
    void show();
    // The pad made without any content file.
    KZEntity* makeBuiltInNotice();

    KZEntity* m_notice = nullptr;
    KZEventConnectionRef m_noticeRemoval;
};

// A picture compiled into the program, drawn at its natural size: the damaged-data notice's
// words when no font can be read.
class COBuiltInPicture : public CO2DRenderable {
    KZ_REFLECTED_OBJECT(COBuiltInPicture)

    explicit COBuiltInPicture(KZEntity* owner) : CO2DRenderable(owner) {}

    void draw(PLGraphics& graphics) override;

    PLImage::Ptr picture;
};
