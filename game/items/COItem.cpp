/*
 * Turns a picture name into a shop object. The first name given to setPicName is split at
 * underscores, and its tokens pick the kind, colour, name and kind component of the entity; later
 * names just change the picture. The first parent to arrive fixes the resting z order, while setX
 * and setY fix the places the object can be sent back to. Switching between picture and thumbnail
 * raises events for other components, and the sprite's resource event keeps the glow child in step
 * with the picture.
 */
#include "items/COItem.h"

#include "base/EntityHelpers.h"
#include "core/KZEventConnection.h"
#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "items/COItemAssembled.h"
#include "items/COItemGoods.h"
#include "items/COItemLabel.h"
#include "items/COItemRevertArea.h"
#include "items/COItemStation.h"
#include "items/COItemTag.h"
#include "items/CONpc.h"
#include "items/ShopFloor.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/COAnimate.h"
#include "scene/KZAnimData.h"
#include "scene/KZAnimDataMgr.h"

#include <cstdlib>

namespace {

using entityhelp::ownOrNew;

// Kind words whose names carry a colour (token 3) and a goods name (token 4).
struct NamedKind {
    const char* word;
    int kind;
    const char* component;
};
// "addOn" and "dye" share one kind, so code that must tell them apart has to look at the word, as
// parseName does.
constexpr NamedKind kNamedKinds[] = {
    {"goods", ITEM_GOODS, "COItemGoods"},
    {"label", ITEM_LABEL, "COItemLabel"},
    {"assembled", ITEM_ASSEMBLED, "COItemAssembled"},
    {"addOn", ITEM_ADDON, "COItemAssembled"},
    {"dye", ITEM_ADDON, "COItemAssembled"},
    {"revertArea", ITEM_REVERT_AREA, "COItemRevertArea"},
};

} // namespace

// ---- token lists

bool containsString(const std::vector<std::string>& list, const std::string& text) {
    for (const std::string& element : list) {
        if (element == text) {
            return true;
        }
    }
    return false;
}

// A result of 0 means either the first element or no match; containsString tells the two apart.
int indexOfString(const std::vector<std::string>& list, const std::string& text) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == text) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

std::string stringAfter(const std::vector<std::string>& list, const std::string& text) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == text) {
            return i + 1 < list.size() ? list[i + 1] : std::string();
        }
    }
    return std::string();
}

// A list that is too short gives false, which lets parseName test token 1 before it has checked
// the number of tokens.
bool hasStringAt(const std::vector<std::string>& list, std::size_t index, const std::string& text) {
    return index < list.size() && list[index] == text;
}

bool hasIndex(const std::vector<std::string>& list, std::size_t index) {
    return index < list.size();
}

// ---- the item

void COItem::registerClass() {
    declareComponentClass<COItem, KZComponent>("COItem")
        .addProperty("picName", &COItem::getPicName, &COItem::setPicName)
        .addProperty("x", &COItem::getX, &COItem::setX)
        .addProperty("y", &COItem::getY, &COItem::setY);
}

COItem::COItem(KZEntity* owner) : KZComponent(owner), d(new COItemPrivate()) {
    // An entity type that already gave a node or a sprite keeps it.
    d->node = ownOrNew<CO2DNode>(owner);
    d->anim = ownOrNew<CO2DAnim>(owner);
    // Connected before a picture name is set, so the glow overlay hears of picture and thumbnail
    // changes alike.
    d->anim->eventResourceChanged.connect(this, &COItem::onPictureChanged);
}

COItem::~COItem() = default;

// The first call fixes the identity and parses it; later calls leave kind, colour and name alone
// and change the picture. On the first call a sprite that already has a resource keeps it.
void COItem::setPicName(const std::string& text) {
    d->picName = text;
    const bool namedBefore = d->nameParsed;
    if (!namedBefore) {
        // Marked first: a kind set-up that names the picture again must not parse it again.
        d->nameParsed = true;
        d->firstPicName = text;
        parseName(text);
    }
    // Still empty means that neither the entity type nor a nested setPicName from the kind set-up
    // gave a picture. If a nested call did, its picture stays, because namedBefore is false in
    // this outer call.
    if (d->anim->getResourceName().empty()) {
        const bool named = KZAnimDataMgr::instance()->hasResource(text);
        if (named) {
            d->anim->setResourceName(text);
        }
        // A picture file that does not decode shows as little as a missing one.
        const KZAnimData* data = named ? d->anim->getData() : nullptr;
        // A resource counts as shown when its data is valid and has at least one frame; being
        // listed by the manager is not enough.
        const bool shown = data && data->isValid() && data->getFrameCount() > 0;
        if (shown) {
            d->pictureMissing = false;
        } else if (owner()->getComponent<COItemGoods>()) {
            d->pictureMissing = true;
            // Goods without a picture can be neither seen nor picked up: damaged content.
            KZLOG_ERROR("COItem: no picture \"%s\" for the goods \"%s\" \"%s\"; they cannot "
                        "be seen or picked up",
                        text.c_str(), getName().c_str(), d->color.c_str());
        } else if (!named) {
            KZLOG_DEBUG("Resource %s is not found", text.c_str());
        }
    } else if (namedBefore) {
        d->anim->setResourceName(d->picName);
    }
}

// Reads names such as "shop_1_goods_red_cup": token 2 is the kind word, token 3 the colour and
// token 4 the name. The magical box and the X2 tag are tested first because their names may have
// fewer than three tokens.
void COItem::parseName(const std::string& text) {
    std::vector<std::string> tokens;
    splitString(text, "_", tokens);
    if (text == "magicalBox") {
        d->kind = ITEM_MAGICAL_BOX;
        setName("magicalBox");
    } else if (hasStringAt(tokens, 1, "tagX2")) {
        d->kind = ITEM_TAG_X2;
        setName("tagX2");
        ownOrNew<COItemTag>(owner());
    } else if (tokens.size() < 3) {
        KZLOG_ERROR("COItem: \"%s\" is too short for a shop object's name", text.c_str());
    } else {
        const std::string& word = tokens[2];
        if (word == "noClick") {
            d->kind = ITEM_SCENERY;
            setName(text);
        } else if (word == "station") {
            // Station names have their own layout, so the tokens go to the station component and
            // neither kind nor name is set here.
            ownOrNew<COItemStation>(owner())->setup(tokens);
        } else if (word == "NPC") {
            d->kind = ITEM_NPC;
            ownOrNew<CONpc>(owner())->setup();
        } else {
            // A word that is not in the table matches nothing: the kind keeps its value and no
            // kind component is added.
            for (const NamedKind& named : kNamedKinds) {
                if (word != named.word) {
                    continue;
                }
                // "shop_1_goods_red" has four tokens, so it is logged and left without kind,
                // colour, name or component.
                if (tokens.size() < 5) {
                    KZLOG_ERROR("COItem: \"%s\" lacks a colour or a name", text.c_str());
                    break;
                }
                // Kind, colour and name are stored before the component's setup runs, so the item
                // is already identified if setup asks for them.
                d->kind = named.kind;
                d->color = tokens[3];
                setName(tokens[4]);
                if (named.kind == ITEM_GOODS) {
                    ownOrNew<COItemGoods>(owner())->setup(tokens);
                } else if (named.kind == ITEM_LABEL) {
                    ownOrNew<COItemLabel>(owner())->setup(tokens);
                } else if (named.kind == ITEM_REVERT_AREA) {
                    ownOrNew<COItemRevertArea>(owner())->setup();
                } else if (word == "assembled") {
                    ownOrNew<COItemAssembled>(owner())->setupAssembled(tokens);
                } else if (word == "addOn") {
                    ownOrNew<COItemAssembled>(owner())->setupAddOn(tokens);
                } else {
                    ownOrNew<COItemAssembled>(owner())->setupDye(tokens);
                }
                break;
            }
        }
    }
    // This comes after the kind set-up and serves to catch the z order the object has under its
    // first parent.
    KZEventConnection* connection = owner()->parentNotifier.connect(this, &COItem::onParentSet);
    // Already attached: the notifier called back before the connection existed.
    if (d->restZOrderKnown) {
        connection->disconnect();
    } else {
        d->parentConnection = connection;
    }
}

// Records the resting z order once. A null parent is a removal and is ignored; moves to other
// parents later do not change the recorded value, which returnTo depends on.
void COItem::onParentSet(KZEntity* child, KZEntity* parent) {
    if (!parent || d->restZOrderKnown) {
        return;
    }
    if (d->parentConnection) {
        KZEventConnection* connection = d->parentConnection;
        // The field is emptied before disconnecting, so it does not keep a pointer to an ended
        // connection.
        d->parentConnection = nullptr;
        connection->disconnect();
    }
    d->restZOrderKnown = true;
    d->restZOrder = child->zOrder();
}

// For a centred node v is the left edge, and half the width is added to reach the centre: v = 100
// with width 81 gives 140.5, stored as 140. getX then returns 140, not 100. The width is read at
// the time of the call.
void COItem::setX(int v) {
    if (d->node->getRefPosType() == CO2D_CENTER) {
        d->x = static_cast<int>(v - d->node->getWidth() * -0.5f);
    } else {
        d->x = v;
    }
    d->node->setScreenPosX(static_cast<float>(d->x));
    d->restX = d->x;
}

// Works like setX with the height: v = 50 and height 60 store 80 for a centred node.
void COItem::setY(int v) {
    if (d->node->getRefPosType() == CO2D_CENTER) {
        d->y = static_cast<int>(v - d->node->getHeight() * -0.5f);
    } else {
        d->y = v;
    }
    d->node->setScreenPosY(static_cast<float>(d->y));
    d->restY = d->y;
}

// The reference type goes back before the position, so that the coordinates are set with the
// resting type in force. The z order is 0 until onParentSet has recorded one.
void COItem::returnTo(int x, int y) {
    d->node->setRefPosType(static_cast<CO2DPosType>(d->restRefPosType));
    d->node->setPos(static_cast<float>(x), static_cast<float>(y));
    owner()->changeZOrder(d->restZOrder, false);
}

void COItem::returnToPlace() {
    returnTo(d->x, d->y);
}

// setX and setY write both pairs of coordinates, so this differs from returnToPlace once code has
// changed one pair through priv().
void COItem::returnToRestPlace() {
    returnTo(d->restX, d->restY);
}

// Some kinds share a fixed thumbnail whatever their picture is; the rest add "_tmb" to the current
// picture name, so "shop_1_goods_red_cup" gives "shop_1_goods_red_cup_tmb".
std::string COItem::getThumbnailName() const {
    switch (d->kind) {
    case ITEM_TREAT: {
        ShopFloor* stage = currentShopFloor();
        return (stage ? stage->getWorldName() : std::string()) + "_itemTreat_tmb";
    }
    case ITEM_MAGICAL_BOX_ITEM:
    case ITEM_MAGICAL_BOX:
        return "itemMagicalBox_tmb";
    case ITEM_TAG_X2:
        return "itemX2Tag_tmb";
    case ITEM_DYE_STATION:
        return "dyeStation_tmb";
    default:
        return d->picName + "_tmb";
    }
}

// An NPC's component picks its own thumbnail. The event comes last, so listeners such as
// COItemAddition find the sprite and the flag already switched.
void COItem::showThumbnail() {
    CONpc* npc = d->kind == ITEM_NPC ? owner()->getComponent<CONpc>() : nullptr;
    if (npc) {
        npc->showThumbnail();
    } else {
        d->anim->setResourceName(getThumbnailName());
    }
    d->thumbnailShown = true;
    eventThumbnailShown.raise();
}

// Goes back to the latest picName, which may differ from the first name that set the identity.
void COItem::showPicture() {
    d->anim->setResourceName(d->picName);
    d->thumbnailShown = false;
    eventPictureShown.raise();
}

// ---- glow

void COItem::createGlow() {
    // The glow is a child entity, built on first use. It copies the current resource, which may be
    // a thumbnail, and stays hidden until setGlowOpacity shows it.
    d->glowEntity = owner()->appendNewChild("");
    d->glowEntity->addComponent<CO2DNode>();
    CO2DAnim* sprite = d->glowEntity->addComponent<CO2DAnim>();
    sprite->setResourceName(d->anim->getResourceName());
    sprite->drawState.blendMode = KZ_BLEND_ADDITIVE;
    sprite->setVisible(false);
    COAnimate* animate = d->glowEntity->addComponent<COAnimate>();
    animate->eventFinished.connect(this, &COItem::onGlowFinished);
}

void COItem::setGlowOpacity(float opacity) {
    if (!d->glowEntity) {
        createGlow();
    }
    CO2DAnim* sprite = d->glowEntity->getComponent<CO2DAnim>();
    sprite->setOpacity(opacity < 0.0f ? 0.0f : (opacity > 1.0f ? 1.0f : opacity));
    sprite->setVisible(true);
}

// Each pulse adds four opacity keys. With rise 0.2, hold 0.1, fall 0.2, gap 0.3 and no delay, the
// first pulse has keys at 0, 0.2, 0.3 and 0.5, and the second starts at 0.8. A call during a
// running pulse is ignored.
void COItem::pulseGlow(float riseTime, float holdTime, float fallTime, float startDelay, int count,
                       float gapTime) {
    if (d->glowPulsing) {
        return;
    }
    d->glowPulsing = true;
    // Creates the overlay if needed and makes it visible; without this, glowEntity could be null
    // when the animation is played below.
    setGlowOpacity(0.5f);
    KZAnimationPtr animation(new KZAnimation());
    const int classId = CO2DRenderable::classId();
    float t = startDelay;
    for (int i = 0; i < count; ++i) {
        KZAnimation::addKey(classId, "opacity", animation.get(), t, 0.0f, 0);
        t += riseTime;
        KZAnimation::addKey(classId, "opacity", animation.get(), t, 0.6f, 0);
        t += holdTime;
        KZAnimation::addKey(classId, "opacity", animation.get(), t, 0.6f, 0);
        t += fallTime;
        KZAnimation::addKey(classId, "opacity", animation.get(), t, 0.0f, 0);
        t += gapTime;
    }
    d->glowEntity->getComponent<COAnimate>()->play(animation);
}

// Ends a pulse for either caller: the given entity gets full opacity back, then the overlay's
// animation is cleared and the overlay hidden. A null entity skips just the opacity step.
void COItem::onGlowFinished(KZEntity* entity) {
    if (CO2DRenderable* renderable = entity ? entity->getComponent<CO2DRenderable>() : nullptr) {
        renderable->setOpacity(1.0f);
    }
    if (d->glowEntity) {
        d->glowEntity->getComponent<COAnimate>()->play(KZAnimationPtr());
    }
    d->glowPulsing = false;
    if (d->glowEntity) {
        d->glowEntity->getComponent<CO2DAnim>()->setVisible(false);
    }
}

// Leaves a running pulse alone; onGlowFinished hides the overlay when it ends.
void COItem::hideGlow() {
    if (d->glowEntity && !d->glowPulsing) {
        d->glowEntity->getComponent<CO2DAnim>()->setVisible(false);
    }
}

void COItem::onPictureChanged(KZEntity*, std::string name) {
    if (d->glowEntity) {
        d->glowEntity->getComponent<CO2DAnim>()->setResourceName(name);
    }
}
