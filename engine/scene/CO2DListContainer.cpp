/*
 * Stacks the child nodes along one axis and aligns them across the other. Property setters and the
 * base class's triggers lead to layout, which picks the column or row routine by direction. Each
 * routine walks the children in order, moving a running offset, and then sizes the container from
 * that offset. Resizing the container or a child raises size events, which the base class turns
 * into a further pass, so positions computed from an old size are corrected by the next one.
 */
#include "scene/CO2DListContainer.h"

#include "scene/CO2DNode.h"

namespace {

// Drops the fraction toward zero, so 10.9 becomes 10.
int trunc(float value) {
    return static_cast<int>(value);
}

// Anchors are written without events, as the list owns its children's placement.
void setAnchors(CO2DNode& node, CO2DPosType type) {
    // The same type for both puts matching points together: with CO2D_TOPCENTER and x 0, the
    // child's top centre lies on the container's top centre.
    node.setRefPosType(type);
    node.setPosType(type);
}

CO2DNode* nodeOf(KZEntity* entity) {
    return entity ? entity->getComponent<CO2DNode>() : nullptr;
}

} // namespace

void CO2DListContainer::registerClass() {
    KZEnumTypeImpl<Direction>::instance()
        ->declare("Direction")
        .addValue(DIR_VERTICAL, "DIR_VERTICAL")
        .addValue(DIR_HORIZONTAL, "DIR_HORIZONTAL");
    KZEnumTypeImpl<Align>::instance()
        ->declare("Align")
        .addValue(ALIGN_NONE, "ALIGN_NONE")
        .addValue(ALIGN_MIN, "ALIGN_MIN")
        .addValue(ALIGN_CENTER, "ALIGN_CENTER")
        .addValue(ALIGN_MAX, "ALIGN_MAX")
        .addValue(ALIGN_EXPAND, "ALIGN_EXPAND");
    declareComponentClass<CO2DListContainer, CO2DContainer>("CO2DListContainer")
        .addProperty("align", &CO2DListContainer::getAlign, &CO2DListContainer::setAlign)
        .addProperty("direction", &CO2DListContainer::getDirection,
                     &CO2DListContainer::setDirection)
        .addProperty("spacing", &CO2DListContainer::getSpacing, &CO2DListContainer::setSpacing)
        .addProperty("autoSizeAll", &CO2DListContainer::getAutoSizeAll,
                     &CO2DListContainer::setAutoSizeAll);
}

void CO2DListContainer::setAlign(Align align) {
    m_align = align;
    runLayout();
}

void CO2DListContainer::setDirection(Direction direction) {
    m_direction = direction;
    runLayout();
}

void CO2DListContainer::setSpacing(int spacing) {
    m_spacing = spacing;
    runLayout();
}

void CO2DListContainer::setAutoSizeAll(bool autoSizeAll) {
    m_autoSizeAll = autoSizeAll;
    runLayout();
}

// Without a node on the entity there is no size to lay out in, so the children stay as they are.
void CO2DListContainer::layout() {
    CO2DNode* container = nodeOf(owner());
    if (!container) {
        return;
    }
    if (m_direction == DIR_VERTICAL) {
        layoutColumn(*container);
    } else if (m_direction == DIR_HORIZONTAL) {
        layoutRow(*container);
    }
}

// Example: top padding 10, spacing 5, bottom padding 10 and children 20 and 30 high. They go to y
// 10 and 35, y ends at 70, and the height becomes 70 - 5 + 10 = 75.
void CO2DListContainer::layoutColumn(CO2DNode& container) {
    int y = getTopPadding();
    // Read before the loop, so it reflects the width from before this pass. If the automatic
    // sizing below changes the width, the width event asks for another pass that uses the new
    // edge.
    const int crossEnd = trunc(container.getWidth()) - getRightPadding();
    int widest = 0;
    // The count is read at every step: a listener of a size event may add or remove children.
    for (int i = 0; i < owner()->getNumChildren(); ++i) {
        CO2DNode* node = nodeOf(owner()->getChildAt(i));
        if (!node) {
            continue;
        }
        node->setPosY(static_cast<float>(y));
        node->setRefPos(KZ2DVec(0, 0));
        // A child 20.9 high with spacing 5 moves y on by 25, which keeps the offsets whole.
        y += trunc(node->getHeight()) + m_spacing;
        switch (m_align) {
        case ALIGN_MIN:
            setAnchors(*node, CO2D_TOPLEFT);
            node->setPosX(static_cast<float>(getLeftPadding()));
            break;
        case ALIGN_CENTER:
            setAnchors(*node, CO2D_TOPCENTER);
            node->setPosX(0);
            break;
        case ALIGN_MAX:
            setAnchors(*node, CO2D_TOPLEFT);
            // With a container 200 wide, right padding 10 and a child 50 wide, x is 190 - 50 =
            // 140.
            node->setPosX(static_cast<float>(crossEnd) - node->getWidth());
            break;
        case ALIGN_EXPAND:
            setAnchors(*node, CO2D_TOPCENTER);
            // With a width of 200 and 10 of padding on both sides the child becomes 180 wide. A
            // changed width asks for another pass; once the width is the same, setWidth raises
            // nothing and the passes settle.
            node->setWidth(static_cast<float>(crossEnd - getLeftPadding()));
            node->setPosX(0);
            break;
        // ALIGN_NONE leaves the child's anchors and its x untouched.
        default:
            break;
        }
        // Measured after the switch so that a width just set by ALIGN_EXPAND counts.
        if (node->getWidth() > static_cast<float>(widest)) {
            widest = trunc(node->getWidth());
        }
    }
    // The loop adds a spacing after the last child as well; it is taken off again here.
    container.setHeight(static_cast<float>(y - m_spacing + getBottomPadding()));
    if (m_autoSizeAll) {
        // The main-axis paddings, as the list has always sized itself across.
        container.setWidth(static_cast<float>(getTopPadding() + widest + getBottomPadding()));
    }
}

// The column's steps with the axes swapped: x runs along the row, and the middle-left anchors with
// y 0 centre a child vertically.
void CO2DListContainer::layoutRow(CO2DNode& container) {
    int x = getLeftPadding();
    const int crossEnd = trunc(container.getHeight()) - getBottomPadding();
    int tallest = 0;
    for (int i = 0; i < owner()->getNumChildren(); ++i) {
        CO2DNode* node = nodeOf(owner()->getChildAt(i));
        if (!node) {
            continue;
        }
        node->setPosX(static_cast<float>(x));
        node->setRefPos(KZ2DVec(0, 0));
        x += trunc(node->getWidth()) + m_spacing;
        switch (m_align) {
        case ALIGN_MIN:
            setAnchors(*node, CO2D_TOPLEFT);
            node->setPosY(static_cast<float>(getTopPadding()));
            break;
        case ALIGN_CENTER:
            setAnchors(*node, CO2D_MIDDLELEFT);
            node->setPosY(0);
            break;
        case ALIGN_MAX:
            setAnchors(*node, CO2D_TOPLEFT);
            node->setPosY(static_cast<float>(crossEnd) - node->getHeight());
            break;
        case ALIGN_EXPAND:
            setAnchors(*node, CO2D_MIDDLELEFT);
            node->setHeight(static_cast<float>(crossEnd - getTopPadding()));
            node->setPosY(0);
            break;
        default:
            break;
        }
        if (node->getHeight() > static_cast<float>(tallest)) {
            tallest = trunc(node->getHeight());
        }
    }
    // Left padding 4, spacing 2, right padding 6 and two children 10 wide leave x at 28, giving a
    // width of 28 - 2 + 6 = 32.
    container.setWidth(static_cast<float>(x - m_spacing + getRightPadding()));
    if (m_autoSizeAll) {
        container.setHeight(static_cast<float>(getLeftPadding() + tallest + getRightPadding()));
    }
}
