// A restocking label: the price card of one kind of goods on a shelf. It shows how much of its
// goods is left, goes to the restock queue on a right click, and restocks the shelf when it is
// brought (carried or dragged) to a restock station. While queued it shows a temporary picture;
// a finished restock shows a fading "restocked" text above it.
#pragma once

#include "core/KZEventConnection.h"
#include "entity/KZComponent.h"

#include <memory>
#include <string>
#include <vector>

struct COItemLabelPrivate {
    bool temporary = false;
    // Child of the stage's alert layer; made at the first restock and reused.
    KZEntity* restockedAlert = nullptr;
    // Shown at the label's place while it sits on a station slot; owned by the stage entity.
    KZEntity* tempLabel = nullptr;
    // The slot the label was last placed on; cleared when its restock completes.
    KZEntity* restockShowPoint = nullptr;
    // How far that slot's timer had run when the label was taken back.
    float restockElapsed = 0.0f;
};

class COItemLabel : public KZComponent {
    KZ_REFLECTED_OBJECT(COItemLabel)

    explicit COItemLabel(KZEntity* owner);
    ~COItemLabel() override;

    COItemLabelPrivate* priv() const { return d.get(); }

    void setup(const std::vector<std::string>& tokens);

    void onRightClick(KZEntity* entity);
    void onDragBegin(KZEntity* item);
    void onClick(KZEntity* item);
    void onDrop(KZEntity* item, KZEntity* target);
    void onDragOver(KZEntity* item, KZEntity* target);
    void onDragOut(KZEntity* item, KZEntity* target);

    void highlightMatchingStations(KZEntity* label);
    void showTempPicture();
    void showRunOut();
    void showAlmostRunOut();
    void showNormal();
    void showRestockedAlert();
    void refreshRestockLink();
    std::string getTempPictureName() const;

private:
    void onFirstUpdate(KZEntity* entity, float step);
    void hover(KZEntity* target, bool over);

    std::unique_ptr<COItemLabelPrivate> d;
    KZEventConnectionRef m_updateConnection;
};
