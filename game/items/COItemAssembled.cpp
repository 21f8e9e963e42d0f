/*
 * Holds a recipe: the goods it makes, the parts it needs and the station that makes it. One of
 * three setup methods reads the recipe from name tokens, builds the pad that pictures it and waits
 * until the entity stands on a shop floor. Then onParentSet hides the recipe's own sprite, fills
 * the pad with thumbnails and registers the recipe with its station. After that, matchParts finds
 * the parts among given entities and createProduct puts the finished goods on the floor.
 */
#include "items/COItemAssembled.h"

#include "base/MRK3Save.h"
#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "entity/KZEntitySystem.h"
#include "items/COItem.h"
#include "items/COItemAddition.h"
#include "items/COItemGoods.h"
#include "items/COItemStationWithShowPoint.h"
#include "items/ShopFloor.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DRenderable.h"

#include <cstdlib>

namespace {

bool hasAdditions(KZEntity* entity) {
    COItemAddition* additions = entity ? entity->getComponent<COItemAddition>() : nullptr;
    return additions && !additions->getAdditions().empty();
}

// Reads tokens 0 and 1 unchecked; the setup methods test the token count before calling this or
// joined.
std::string floorPrefix(const std::vector<std::string>& tokens) {
    return tokens[0] + "_" + tokens[1];
}

// The third token becomes "goods", so COItem later parses the result as goods: colour red and name
// cup give "shop_1_goods_red_cup_assembled".
std::string joined(const std::vector<std::string>& tokens, const char* last) {
    return tokens[0] + "_" + tokens[1] + "_goods_" + tokens[3] + "_" + tokens[4] + "_" + last;
}

} // namespace

void COItemAssembled::registerClass() {
    declareComponentClass<COItemAssembled, KZComponent>("COItemAssembled");
}

COItemAssembled::COItemAssembled(KZEntity* owner)
    : KZComponent(owner), d(new COItemAssembledPrivate()) {}

COItemAssembled::~COItemAssembled() = default;

// Token 5 is the number of parts k, followed by k pairs of colour and name, then the station at 2k
// + 6. With k = 2 the parts fill tokens 6 to 9 and the station is token 10, so at least 11 tokens
// are needed.
void COItemAssembled::setupAssembled(const std::vector<std::string>& tokens) {
    // atoi gives 0 for text that is not a number, so a bad count is rejected together with a
    // missing one.
    const int k = tokens.size() > 5 ? std::atoi(tokens[5].c_str()) : 0;
    if (k < 1 || tokens.size() < static_cast<std::size_t>(2 * k + 7)) {
        KZLOG_ERROR("COItemAssembled: the recipe \"%s\" lacks parts or its station",
                    owner()->name().c_str());
        return;
    }
    m_kind = Kind::ASSEMBLED;
    m_floor = floorPrefix(tokens);
    d->stationName = tokens[2 * k + 6];
    d->goodsName = tokens[4];
    d->goodsColor = tokens[3];
    makePad(formatString("onOverAssemblyPad_%d", k));
    d->resultName = joined(tokens, "assembled");
    for (int i = 0; i < k; ++i) {
        // The name lists colour before name, while addPart and partPairs take the name first.
        const std::string& color = tokens[6 + 2 * i];
        const std::string& name = tokens[7 + 2 * i];
        addPart(name, color);
        d->partPairs.emplace_back(name, color);
    }
    // Must come last: on an entity already on a floor this runs onParentSet at once, which reads
    // the parts, pad, station and result name.
    joinStation();
}

// Takes one part, the goods that receive the add-on: token 5 is its colour, 6 its name and 7 the
// station. Tokens 3 and 4 describe the result.
void COItemAssembled::setupAddOn(const std::vector<std::string>& tokens) {
    if (tokens.size() < 8) {
        KZLOG_ERROR("COItemAssembled: the add-on recipe is too short");
        return;
    }
    m_kind = Kind::ADD_ON;
    m_floor = floorPrefix(tokens);
    d->stationName = tokens[7];
    makePad("onOverAssemblyPad_1");
    d->resultName = joined(tokens, "addOn");
    d->goodsName = tokens[4];
    d->goodsColor = tokens[3];
    addPart(tokens[6], tokens[5]);
    d->partPairs.emplace_back(tokens[6], tokens[5]);
    joinStation();
}

void COItemAssembled::setupDye(const std::vector<std::string>& tokens) {
    if (tokens.size() < 8) {
        KZLOG_ERROR("COItemAssembled: the dye recipe is too short");
        return;
    }
    m_kind = Kind::DYE;
    m_floor = floorPrefix(tokens);
    d->stationName = tokens[7];
    // The token layout is that of an add-on, but the pad has two places: onParentSet fills the
    // second with the station's thumbnail and the station place with the dye colour.
    makePad("onOverAssemblyPad_2");
    d->resultName = joined(tokens, "dye");
    d->goodsName = tokens[4];
    d->goodsColor = tokens[3];
    addPart(tokens[6], tokens[5]);
    d->partPairs.emplace_back(tokens[6], tokens[5]);
    joinStation();
}

void COItemAssembled::makePad(const std::string& type) {
    d->pad = KZEntitySystem::instance()->createEntity(type);
}

// A missing pad, place or sprite is logged and skipped, so the remaining pictures are still filled
// in.
void COItemAssembled::showOnPad(const std::string& key, const std::string& picture) {
    KZEntity* child = d->pad ? d->pad->getByKey(key) : nullptr;
    CO2DAnim* anim = child ? child->getComponent<CO2DAnim>() : nullptr;
    if (!anim) {
        KZLOG_ERROR("COItemAssembled: the pad of \"%s\" has no picture \"%s\"",
                    owner()->name().c_str(), key.c_str());
        return;
    }
    anim->setResourceName(picture);
}

void COItemAssembled::joinStation() {
    // The goods and stations are reached through the stage, once the recipe stands on its floor;
    // the notifier calls back at once when it already does.
    KZEventConnectionRef connection =
        owner()->parentNotifier.connect(this, &COItemAssembled::onParentSet);
    // When the callback has already run inside connect, m_parentConnection was still empty, so the
    // connection has to be ended here.
    if (m_joined) {
        connection->disconnect();
    } else {
        m_parentConnection = connection;
    }
}

// A parent with no shop floor above it is not enough; the recipe keeps listening until a floor can
// be found.
void COItemAssembled::onParentSet(KZEntity*, KZEntity* parent) {
    ShopFloor* stage = parent ? findShopFloor(owner()) : nullptr;
    if (m_joined || !stage) {
        return;
    }
    // Set before the station lookup, so the recipe joins once at most; if the station is missing,
    // that is logged and not tried again.
    m_joined = true;
    if (m_parentConnection) {
        m_parentConnection->disconnect();
        m_parentConnection.reset();
    }
    if (CO2DRenderable* sprite = owner()->getComponent<CO2DRenderable>()) {
        sprite->setVisible(false);
    }
    // Only an assembly station has variants of upgrade levels; the others stand at level 1.
    const int level =
        m_kind == Kind::ASSEMBLED ? MRK3Save::getStationUpgrade(d->stationName, "Slot", 0) : 1;
    COItemStationWithShowPoint* working = stationOf(stage->findStation(d->stationName, level));
    if (!working) {
        KZLOG_ERROR("COItemAssembled: the recipe \"%s\" has no station \"%s\" of level %d",
                    owner()->name().c_str(), d->stationName.c_str(), level);
        return;
    }
    if (m_kind == Kind::DYE) {
        // front() relies on setupDye, which adds one part before it joins the station.
        showOnPad("1", partPicture(*stage, d->parts.front()) + "_tmb");
        showOnPad("station", "guiDyeColor_" + d->goodsColor);
        showOnPad("2", d->stationName + "_tmb");
    } else {
        for (std::size_t i = 0; i < d->parts.size(); ++i) {
            showOnPad(formatString("%d", static_cast<int>(i) + 1),
                      partPicture(*stage, d->parts[i]) + "_tmb");
        }
        showOnPad("station", stage->getStationPicName(d->stationName) + "_tmb");
    }
    showOnPad("result", d->resultName + "_tmb");
    if (m_kind == Kind::DYE) {
        working->registerDyeProduct(owner());
    } else {
        working->addProduct(owner());
    }
}

// Before the stage knows the goods, a blue cup on floor "shop_1" gets "shop_1_goods_blue_cup".
std::string COItemAssembled::partPicture(const ShopFloor& stage,
                                         const AssembledPart& part) const {
    // A floor lists its recipes after its goods, but the stage takes in its goods only once it
    // joins the tree: the goods' own name then stands for their picture.
    const std::string known = stage.getGoodsPicName(part.name, part.color);
    return known.empty() ? m_floor + "_goods_" + part.color + "_" + part.name : known;
}

void COItemAssembled::addPart(const std::string& name, const std::string& color) {
    AssembledPart part;
    part.name = name;
    part.color = color;
    d->parts.push_back(part);
}

// Returns candidate indices in the order of the parts, or an empty list unless a candidate was
// found for every part. Candidates are searched from the end: two blue cups wanted from cup, lid,
// cup, with both cups blue, give 2 and then 0.
std::vector<int> COItemAssembled::matchParts(const std::vector<KZEntity*>& candidates) {
    std::vector<int> found;
    std::vector<bool> taken(candidates.size(), false);
    for (AssembledPart& part : d->parts) {
        for (int i = static_cast<int>(candidates.size()) - 1; i >= 0 && !part.matched; --i) {
            KZEntity* candidate = candidates[i];
            COItem* item = candidate ? candidate->getComponent<COItem>() : nullptr;
            // taken stops one entity from serving two equal parts. Goods that carry add-ons or are
            // on sale do not count as parts.
            if (taken[i] || !item || item->getKind() != ITEM_GOODS ||
                item->getName() != part.name || item->getColor() != part.color ||
                hasAdditions(candidate) || goodsOnSale(candidate)) {
                continue;
            }
            part.matched = true;
            taken[i] = true;
            found.push_back(i);
        }
    }
    // The matched flags live in the recipe between calls; without this reset the next search would
    // skip the parts found now.
    for (AssembledPart& part : d->parts) {
        part.matched = false;
    }
    if (found.size() != d->parts.size()) {
        found.clear();
    }
    return found;
}

// The product is a child of the floor, and the caller gets a plain pointer to it, or null when
// there is no floor.
KZEntity* COItemAssembled::createProduct() {
    ShopFloor* stage = findShopFloor(owner());
    if (!stage) {
        stage = currentShopFloor();
    }
    if (!stage) {
        KZLOG_ERROR("COItemAssembled: no play stage for the product of \"%s\"",
                    owner()->name().c_str());
        return nullptr;
    }
    KZEntity* product = stage->floorEntity()->appendNewChild("");
    COItem* item = product->addComponent<COItem>();
    // Parsing the result name makes the item goods and adds COItemGoods, so this must come before
    // the component is looked up below.
    item->setPicName(d->resultName);
    if (COItemGoods* goods = product->getComponent<COItemGoods>()) {
        goods->priv()->shelfGoods = false;
    }
    return product;
}

// Compares with the item on the recipe's own entity and hands out the recipe's pad itself, not a
// new one. No match gives an empty pointer.
KZEntityPtr COItemAssembled::getResultIfMatches(const std::string& name,
                                                const std::string& color) const {
    COItem* item = owner()->getComponent<COItem>();
    if (item && item->getName() == name && item->getColor() == color) {
        return d->pad;
    }
    return KZEntityPtr();
}

// Gives "" when the setup rejected the recipe and no part was added.
std::string COItemAssembled::getFirstPartName() const {
    return d->parts.empty() ? std::string() : d->parts.front().name;
}

std::string COItemAssembled::getFirstPartColor() const {
    return d->parts.empty() ? std::string() : d->parts.front().color;
}
