// The registry of every drop target in the entity tree, and the search for the targets under a
// point, topmost first (the reverse of the drawing order).
#pragma once

#include "core/KZSingleton.h"
#include "core/KZValueTypes.h"
#include "entity/KZCOSubSystem.h"
#include "ui/CO2DDropTarget.h"

#include <vector>

class CO2DDraggable;

class KZCODropTargetSystem : public KZSingleton<KZCODropTargetSystem, KZSingletonAutoDestroy>,
                             public KZCOSubSystem<CO2DDropTarget> {
public:
    ~KZCODropTargetSystem() override;

    // Every target under the point (root space) that accepts the draggable, in search order.
    std::vector<CO2DDropTarget*> getTargetsAt(CO2DDraggable* draggable, int x, int y);
    // point is in the space of the parent of wrapper's entity.
    Wrapper* findTopTargetAt(CO2DDraggable* draggable, Wrapper* wrapper, KZ2DVec point);
    void collectTargetsAt(CO2DDraggable* draggable, Wrapper* wrapper, KZ2DVec point,
                          std::vector<Wrapper*>& found);

private:
    friend class KZSingleton<KZCODropTargetSystem, KZSingletonAutoDestroy>;
    KZCODropTargetSystem();

    // Walks the subtree in search order; stops when visit returns true.
    template <class Visit>
    bool search(CO2DDraggable* draggable, Wrapper* wrapper, KZ2DVec point, Visit& visit);
    bool qualifies(CO2DDraggable* draggable, Wrapper* wrapper, const KZ2DVec& point);
    // The registry mirrors the entity system's root: it goes when that root is released.
    void onRootReleased();
};
