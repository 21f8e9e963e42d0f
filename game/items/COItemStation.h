// A station on the shop floor. Its name decides what it is: the put-back bin that takes what the
// player throws away, the magical-box station that hands out the player's hints as boxes (with
// the draggable box item that stands on it), or a working station, which its own component
// takes over.
#pragma once

#include "core/KZEvent.h"
#include "core/KZEventConnection.h"
#include "entity/KZComponent.h"

#include <memory>
#include <string>
#include <vector>

class ShopFloor;

struct COItemStationPrivate {
    // Magical-box station: the child showing the number of hints.
    KZEntity* boxText = nullptr;
    // Magical-box station: the draggable box item standing on it.
    KZEntity* boxItem = nullptr;
    // While the box item cannot be dragged: its click connection.
    KZEventConnectionRef boxClickConnection;
    // Put-back bin: the bin's word in its picture names.
    std::string binName;
    // Put-back bin: its garbage animation runs.
    bool gotGarbage = false;
    // Box item: the running drag took a hint, which goes back unless a customer keeps the box.
    bool hintSpent = false;
    // Waits for the entity's parent (the stage's records) or its first update (a detach).
    KZEventConnectionRef parentConnection;
    KZEventConnectionRef updateConnection;
    bool stageLinked = false;
    // Clears boxItem should the box item go first.
    KZEventConnectionRef boxItemWatch;
};

class COItemStation : public KZComponent {
    KZ_REFLECTED_OBJECT(COItemStation)

    explicit COItemStation(KZEntity* owner);
    ~COItemStation() override;

    COItemStationPrivate* priv() const { return d.get(); }

    // Runs once, right after the name's tokens attached this component.
    void setup(const std::vector<std::string>& tokens);

    // Put-back bin. The drop of goods on the bin calls the click with the bin as target; hover
    // in and out also come from goods dragged over it. They act only on the bin.
    void onBinClick(KZEntity* target);
    void onBinHoverIn(KZEntity* target);
    void onBinHoverOut(KZEntity* target);
    void onBinAnimationFinished(KZEntity* entity);

    // Magical-box station.
    void onBoxStationClick(KZEntity* entity);
    void onBoxStationHoverIn(KZEntity* entity);
    void onBoxStationHoverOut(KZEntity* entity);

    // The box item standing on the station.
    void onBoxRightClick(KZEntity* entity);
    void onBoxHoverIn(KZEntity* entity);
    void onBoxHoverOut(KZEntity* entity);
    void onBoxClick(KZEntity* entity);
    void onBoxDragBegin(KZEntity* entity);
    void onBoxDrop(KZEntity* item, KZEntity* target);

    // Shows the box as offered or not and the number of hints; on the magical-box station.
    void updateMagicalBox();
    void setMagicalBoxDraggable(bool draggable);
    // Shows any station as not available.
    void disableMagicalBox();
    // The box item standing on this magical-box station.
    void setBoxItem(KZEntity* item);
    KZEntity* getBoxItem() const { return d->boxItem; }
    // Ends a drag of the box item as its release at the pointer would; on a paused day it lands
    // on nothing.
    void letGoOfBox();

    // The player gave a carried magical box back to the station.
    KZEvent<void()> eventBoxReturned;

private:
    // The stage this station works for: its own floor's, else the current one.
    ShopFloor* stage() const;
    // The magical-box station's component, when the stage has one.
    COItemStation* boxStation() const;
    void refreshBoxStation() const;
    std::string binPicture(const char* state) const;
    void showBinPicture(const char* state);
    KZEntity* lastCarriedMagicalBox() const;
    void onParentSet(KZEntity* child, KZEntity* parent);
    void onFirstUpdate(KZEntity* entity, float step);
    void onBoxItemDestroyed(KZEntity* entity);

    std::unique_ptr<COItemStationPrivate> d;
};

// Refreshes the box of a magical-box station entity; nothing for null or another entity.
void updateMagicalBoxOf(KZEntity* station);
