// NPC staff: a shop assistant who works at a station and makes its timers run. It can be
// clicked into the hand or dragged to another station that takes staff, goes back home when
// dropped where it cannot work, plays an idle or working picture with an effect child, faces
// left or right and, from level 2 on, wears a hat.
#pragma once

#include "core/KZEventConnection.h"
#include "entity/KZComponent.h"

#include <memory>
#include <string>

struct CONpcPrivate {
    KZEntity* currentStation = nullptr;
    KZEntity* previousStation = nullptr;
    KZEntity* homeStation = nullptr;
    KZEntity* fxEntity = nullptr;
    float speedMultiplier = 1.0f;
    int level = 0;
    std::string baseName;
    std::string animation = "idle1";
    std::string mallToken;
    std::string roleWord;
    bool facingLeft = false;
};

class CONpc : public KZComponent {
    KZ_REFLECTED_OBJECT(CONpc)

    explicit CONpc(KZEntity* owner);
    ~CONpc() override;

    CONpcPrivate* priv() const { return d.get(); }

    // Adds the drag components, the effect child and the listeners; once, right after the
    // component joined its entity.
    void setup();

    void setAppearance(const std::string& mallToken, const std::string& roleWord,
                       const std::string& side);
    void setAppearanceSide(const std::string& mallToken, const std::string& roleWord,
                           bool facingLeft);
    void setLevel(int level);
    void setAnimation(const std::string& animation);
    bool tryAssignToStation(KZEntity* target, bool assignOnly);
    void returnToStation();
    void leaveStation();
    void showThumbnail();
    void refreshPicture();

    static std::string getThumbnailName(const std::string& mallToken, const std::string& roleWord,
                                        int level);
    static std::string hatTypeName(const std::string& mallToken, const std::string& roleWord,
                                   bool left);
    static std::string mallResourceName(int mall, const std::string& npc, const std::string& a,
                                        const std::string& b, char side);
    static std::string mallResourceNameShort(int mall, const std::string& npc,
                                             const std::string& a, char side);

    void onClick(KZEntity* item);
    void onDragBegin(KZEntity* item);
    void onDrop(KZEntity* item, KZEntity* target);
    void onDragOver(KZEntity* item, KZEntity* target);
    void onDragOut(KZEntity* item, KZEntity* target);
    void hideFx();
    void onPictureShown();

private:
    // The station a drag target stands for; null when none.
    KZEntity* resolveStation(KZEntity* target, bool& isShowPoint) const;

    std::unique_ptr<CONpcPrivate> d;
    bool m_setUp = false;
    KZEventConnectionRef m_pictureConnection;
};
