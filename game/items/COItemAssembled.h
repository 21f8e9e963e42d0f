// A recipe of the floor: an invisible shop object beside the station that makes its product. It
// names the product, the parts the product needs and the station; it matches carried goods
// against the parts, creates the product goods, and keeps the pad that pictures the recipe for
// a customer's request. Assembly, add-on and dye recipes share it.
#pragma once

#include "core/KZEventConnection.h"
#include "entity/KZComponent.h"
#include "entity/KZEntity.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class ShopFloor;

struct AssembledPart {
    std::string name;
    std::string color;
    // Scratch flag of a match; false outside it.
    bool matched = false;
};

struct COItemAssembledPrivate {
    std::vector<AssembledPart> parts;
    std::string resultName;
    std::vector<std::pair<std::string, std::string>> partPairs;
    std::string stationName;
    KZEntityPtr pad;
    std::string goodsName;
    std::string goodsColor;
};

class COItemAssembled : public KZComponent {
    KZ_REFLECTED_OBJECT(COItemAssembled)

    explicit COItemAssembled(KZEntity* owner);
    ~COItemAssembled() override;

    COItemAssembledPrivate* priv() const { return d.get(); }

    // The recipe kinds' set-ups from the tokens of the recipe's picture name. Each makes the pad
    // now and joins its station once the recipe stands on a play stage's floor.
    void setupAssembled(const std::vector<std::string>& tokens);
    void setupAddOn(const std::vector<std::string>& tokens);
    void setupDye(const std::vector<std::string>& tokens);

    void addPart(const std::string& name, const std::string& color);
    void setResultName(const std::string& name) { d->resultName = name; }
    // Indices of the candidates that fill the parts, in part order; empty unless every part is
    // filled. A candidate fills at most one part.
    std::vector<int> matchParts(const std::vector<KZEntity*>& candidates);
    // A new goods item of the product under the play-stage entity; the caller places it.
    KZEntity* createProduct();
    // The pad when the recipe's own name and colour are these; null otherwise.
    KZEntityPtr getResultIfMatches(const std::string& name, const std::string& color) const;
    std::vector<std::pair<std::string, std::string>> getPartPairs() const { return d->partPairs; }
    std::string getFirstPartName() const;
    std::string getFirstPartColor() const;
    std::string getGoodsName() const { return d->goodsName; }
    std::string getGoodsColor() const { return d->goodsColor; }
    std::string getStationName() const { return d->stationName; }

private:
    enum class Kind { NONE, ASSEMBLED, ADD_ON, DYE };
    void makePad(const std::string& type);
    void showOnPad(const std::string& key, const std::string& picture);
    void onParentSet(KZEntity* entity, KZEntity* parent);
    void joinStation();
    std::string partPicture(const ShopFloor& stage, const AssembledPart& part) const;

    std::unique_ptr<COItemAssembledPrivate> d;
    Kind m_kind = Kind::NONE;
    bool m_joined = false;
    // The mall and department tokens the recipe's goods are named with.
    std::string m_floor;
    KZEventConnectionRef m_parentConnection;
};
