// A treat made at a treat station: carried to a customer it gives back three hearts. Its
// station switches it between not available, ready and dimmed; a customer marks it used.
#pragma once

#include "core/KZEvent.h"
#include "entity/KZComponent.h"

#include <memory>

enum TreatState : int {
    TREAT_NOT_AVAILABLE = 0,
    TREAT_READY = 1,
    TREAT_DIMMED = 2,
    TREAT_USED = 3,
};

struct COItemHeartFillerPrivate {
    int treatState = TREAT_NOT_AVAILABLE;
    KZEventConnection* rightClickConnection = nullptr;
};

class COItemHeartFiller : public KZComponent {
    KZ_REFLECTED_OBJECT(COItemHeartFiller)

    explicit COItemHeartFiller(KZEntity* owner);
    ~COItemHeartFiller() override;

    COItemHeartFillerPrivate* priv() const { return d.get(); }

    void setState(int state);
    int getState() const { return d->treatState; }

    void onClick(KZEntity* item);
    void onDrop(KZEntity* item, KZEntity* target);
    void onMouseIn(KZEntity* item);
    void onMouseOut(KZEntity* item);
    void onDragBegin(KZEntity* item);
    void onRightClick(KZEntity* item);
    // Shared with the x2 tags: a drag carries the hand, a right click serves it at once.
    static void beginDragOf(KZEntity* item);
    static void serveAtOnce(KZEntity* item);

private:
    std::unique_ptr<COItemHeartFillerPrivate> d;
};
