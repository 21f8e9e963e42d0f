// The base of every object on a shop floor. Its first picture name is its identity: the tokens
// of that name decide its kind and which kind component joins it. It keeps the object's home
// and resting places, switches between the full picture and the thumbnail, and owns the glow
// overlay drawn additively over the picture.
#pragma once

#include "core/KZEvent.h"
#include "entity/KZComponent.h"

#include <memory>
#include <string>
#include <vector>

class CO2DAnim;
class CO2DNode;
class KZEventConnection;

// Kind codes of shop objects; the kind field is a plain int.
enum COItemKind : int {
    ITEM_SCENERY = 0,
    ITEM_GOODS = 1,
    ITEM_GOODS_ASSEMBLED = 2,
    ITEM_GOODS_ADDON = 3,
    ITEM_GOODS_DYE = 4,
    ITEM_GOODS_REPAIR = 5,
    ITEM_GOODS_3X3 = 6,
    ITEM_LABEL = 7,
    ITEM_LABEL_UNUSED = 8,
    ITEM_RESTOCK_SHOW_POINT = 9,
    ITEM_ASSEMBLED = 10,
    ITEM_ADDON = 11,
    ITEM_RESTOCK_STATION = 12,
    ITEM_BIN = 13,
    ITEM_GROUP_STATION = 14,
    ITEM_GROUP_SHOW_POINT = 15,
    ITEM_GROUP_SLOT = 16,
    ITEM_ASSEMBLY_STATION = 17,
    ITEM_ASSEMBLY_SHOW_POINT = 18,
    ITEM_ADDON_STATION = 19,
    ITEM_ADDON_SHOW_POINT = 20,
    ITEM_DYE_STATION = 21,
    ITEM_DYE_SHOW_POINT = 22,
    ITEM_TREAT_STATION = 23,
    ITEM_TREAT = 24,
    ITEM_SALE_STATION = 25,
    ITEM_SALE_SHOW_POINT = 26,
    ITEM_REPAIR_STATION = 27,
    ITEM_REPAIR_SHOW_POINT = 28,
    ITEM_3X3_STATION = 29,
    ITEM_NPC = 30,
    ITEM_REVERT_AREA = 31,
    ITEM_MAGICAL_BOX_ITEM = 33,
    ITEM_MAGICAL_BOX = 34,
    ITEM_TAG_X2 = 35,
};

struct COItemPrivate {
    std::string name;
    std::string color;
    std::string picName;
    std::string firstPicName;
    int kind = ITEM_SCENERY;
    int x = 0;
    int y = 0;
    int restX = 0;
    int restY = 0;
    bool glowPulsing = false;
    bool nameParsed = false;
    bool thumbnailShown = false;
    bool pictureMissing = false; // goods whose picture does not exist: not on the floor
    KZEntity* glowEntity = nullptr;
    CO2DNode* node = nullptr;
    CO2DAnim* anim = nullptr;
    KZEventConnection* parentConnection = nullptr;
    bool restZOrderKnown = false;
    int restRefPosType = 0;
    int restZOrder = 0;
};

class COItem : public KZComponent {
    KZ_REFLECTED_OBJECT(COItem)

    explicit COItem(KZEntity* owner);
    ~COItem() override;

    COItemPrivate* priv() const { return d.get(); }

    std::string getName() const { return d->name; }
    void setName(const std::string& name) { d->name = name; }
    std::string getColor() const { return d->color; }
    void setColor(const std::string& color) { d->color = color; }
    std::string getPicName() const { return d->picName; }
    void setPicName(const std::string& name);
    std::string getFirstPicName() const { return d->firstPicName; }
    // Goods named after a picture that does not exist can be neither seen nor picked up.
    bool isPictureMissing() const { return d->pictureMissing; }
    int getKind() const { return d->kind; }
    int getX() const { return d->x; }
    int getY() const { return d->y; }
    void setX(int x);
    void setY(int y);

    void returnToPlace();
    void returnToRestPlace();
    std::string getThumbnailName() const;
    void showThumbnail();
    void showPicture();

    // Glow: a steady overlay at an opacity, or a number of pulses.
    void setGlowOpacity(float opacity);
    void pulseGlow(float riseTime, float holdTime, float fallTime, float startDelay, int count,
                   float gapTime);
    void hideGlow();
    // End of a pulse; the stage also calls it with the item's own entity to stop one.
    void onGlowFinished(KZEntity* entity);

    KZEvent<void()> eventThumbnailShown;
    KZEvent<void()> eventPictureShown;

private:
    void parseName(const std::string& text);
    void onParentSet(KZEntity* child, KZEntity* parent);
    void createGlow();
    void onPictureChanged(KZEntity* entity, std::string name);
    void returnTo(int x, int y);

    std::unique_ptr<COItemPrivate> d;
};

// Token-list helpers of the name grammar and of everything that reads flags from names.
bool containsString(const std::vector<std::string>& list, const std::string& text);
// 0 also when the text is missing, as callers expect.
int indexOfString(const std::vector<std::string>& list, const std::string& text);
// The element after the first equal one; "" when none is equal or it is the last.
std::string stringAfter(const std::vector<std::string>& list, const std::string& text);
bool hasStringAt(const std::vector<std::string>& list, std::size_t index, const std::string& text);
bool hasIndex(const std::vector<std::string>& list, std::size_t index);
