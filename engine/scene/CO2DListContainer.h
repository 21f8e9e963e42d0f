// Lays out the children of its entity as a column or a row: stacked with a spacing inside the
// paddings, aligned across the list, the container sized to the stack (and across, on request).
#pragma once

#include "scene/CO2DContainer.h"

#include <cstdint>

enum Direction : int32_t { DIR_VERTICAL = 0, DIR_HORIZONTAL = 1 };
enum Align : int32_t {
    ALIGN_NONE = 0,
    ALIGN_MIN = 1,
    ALIGN_CENTER = 2,
    ALIGN_MAX = 3,
    ALIGN_EXPAND = 4,
};

class CO2DNode;

class CO2DListContainer : public CO2DContainer {
    KZ_REFLECTED_OBJECT(CO2DListContainer)

    explicit CO2DListContainer(KZEntity* owner) : CO2DContainer(owner) {}

    void layout() override;

    Align getAlign() const { return m_align; }
    Direction getDirection() const { return m_direction; }
    int getSpacing() const { return m_spacing; }
    bool getAutoSizeAll() const { return m_autoSizeAll; }
    // Each setter lays out again, also for an unchanged value.
    void setAlign(Align align);
    void setDirection(Direction direction);
    void setSpacing(int spacing);
    void setAutoSizeAll(bool autoSizeAll);

private:
    void layoutColumn(CO2DNode& container);
    void layoutRow(CO2DNode& container);

    int m_spacing = 0;
    Direction m_direction = DIR_VERTICAL;
    Align m_align = ALIGN_CENTER;
    bool m_autoSizeAll = true;
};
