// Reading a dealt storage-fitting board: the place each piece's deal reserved for it and the
// free slots, so tests and the play-through can fill the storage as the player would.
#pragma once

#include "minigames/COMinigamesFit.h"

#include "entity/KZEntity.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DRenderable.h"

#include <set>
#include <vector>

// Refuses every place of the fourth piece, so no deal ever places all six.
class RefusingFit : public COMinigamesFit {
    KZ_REFLECTED_OBJECT(RefusingFit)

    explicit RefusingFit(KZEntity* owner) : COMinigamesFit(owner) {}
    bool reserveShape(int shape, int column, int row) override {
        // The piece being made is the screen's last child.
        KZEntity* piece = owner()->getChildAt(owner()->getNumChildren() - 1);
        KZEntity* square = piece->getNumChildren() > 0 ? piece->getChildAt(0) : nullptr;
        auto* anim = square ? square->getComponent<CO2DAnim>() : nullptr;
        if (anim && anim->getResourceName() == "minigameFit_04") {
            return false;
        }
        return COMinigamesFit::reserveShape(shape, column, row);
    }
};

inline void RefusingFit::registerClass() {
    declareComponentClass<RefusingFit, COMinigamesFit>("RefusingFit");
}

namespace fittest {

// The current board's share of the reserved slots: the last ones, one per square of its pieces.
inline std::vector<KZEntity*> boardReservations(const COMinigamesFit* fit) {
    std::size_t squares = 0;
    for (KZEntity* piece : fit->getPieces()) {
        squares += std::size_t(piece->getNumChildren());
    }
    const std::vector<KZEntity*>& all = fit->getReservedSlots();
    if (squares > all.size()) {
        return {};
    }
    return std::vector<KZEntity*>(all.end() - std::ptrdiff_t(squares), all.end());
}

// The slot that the piece's middle square was reserved on: its squares are its children in the
// shape's order, which is the order their slots were reserved in.
inline KZEntity* placeOf(const COMinigamesFit* fit, KZEntity* piece) {
    const std::vector<KZEntity*> tail = boardReservations(fit);
    std::size_t offset = 0;
    for (KZEntity* each : fit->getPieces()) {
        if (each == piece) {
            const int centre = piece->getChildIndex(fit->getCentreSquares().at(piece));
            return offset + std::size_t(centre) < tail.size() ? tail[offset + centre] : nullptr;
        }
        offset += std::size_t(each->getNumChildren());
    }
    return nullptr;
}

inline std::set<KZEntity*> freeSlots(const COMinigamesFit* fit) {
    std::set<KZEntity*> free;
    for (int c = 0; c < COMinigamesFit::kColumns; ++c) {
        for (int r = 0; r < COMinigamesFit::kRows; ++r) {
            if (fit->isSlotFree(c, r)) {
                free.insert(fit->getSlot(c, r));
            }
        }
    }
    return free;
}

} // namespace fittest
