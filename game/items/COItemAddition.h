// The add-ons a goods item carries: their names in the order they were put on, a picture of
// each drawn over the goods (a child made from the entity type named like the add-on), kept in
// place when the goods switch between their picture and their thumbnail, and the answers that
// customers and stations ask of the list.
#pragma once

#include "core/KZValueTypes.h"
#include "entity/KZComponent.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct COItemAdditionPrivate {
    // Never shortened; the same name may come twice.
    std::vector<std::string> additions;
    // Children of the goods; not owned.
    std::map<std::string, KZEntity*> visuals;
    std::map<std::string, KZ2DVec> thumbnailOffsets;
};

class COItemAddition : public KZComponent {
    KZ_REFLECTED_OBJECT(COItemAddition)

    explicit COItemAddition(KZEntity* owner);
    ~COItemAddition() override;

    COItemAdditionPrivate* priv() const { return d.get(); }

    std::vector<std::string> getAdditions() const { return d->additions; }
    std::map<std::string, KZEntity*> getVisuals() const { return d->visuals; }
    void addAddition(const std::string& name);
    // addAddition, and the visuals follow the goods' picture switches from then on.
    void attachAddition(const std::string& name);
    // The names and prices stay; only the pictures go.
    void removeAdditionVisuals();
    // Compares first tokens: "bell_gold" counts as "bell".
    bool hasAddition(const std::string& name) const;
    // Same length, and every requested name is among the add-ons.
    bool matches(const std::vector<std::string>& requested) const;
    int getAdditionsPrice() const;

    void onAdditionRightClick(KZEntity* visual);
    void placeVisualsForThumbnail();
    void placeVisualsForPicture();

private:
    std::unique_ptr<COItemAdditionPrivate> d;
};
