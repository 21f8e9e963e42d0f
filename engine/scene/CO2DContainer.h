// Base of the layout components: four paddings, and a layout run again whenever the size of the
// entity's node or of a child's node changes, a child comes or goes, or a setting changes.
#pragma once

#include "core/KZEventConnection.h"
#include "entity/KZComponent.h"

#include <map>

class CO2DContainer : public KZComponent {
    KZ_REFLECTED_OBJECT(CO2DContainer)

    explicit CO2DContainer(KZEntity* owner);

    // Places and sizes the children; nothing here.
    virtual void layout() {}

    int getLeftPadding() const { return m_leftPadding; }
    int getRightPadding() const { return m_rightPadding; }
    int getTopPadding() const { return m_topPadding; }
    int getBottomPadding() const { return m_bottomPadding; }
    // Each setter lays out again, also for an unchanged value.
    void setLeftPadding(int padding);
    void setRightPadding(int padding);
    void setTopPadding(int padding);
    void setBottomPadding(int padding);

    // The most passes one trigger runs while passes keep changing sizes in the list.
    static const int maxLayoutPasses = 8;

protected:
    // Runs layout, and again while a pass changed a size it watches.
    void runLayout();

private:
    void onOwnComponentAdded(KZEntity* entity, KZComponent* component);
    void onChildAdded(KZEntity* parent, KZEntity* child);
    void onChildComponentAdded(KZEntity* child, KZComponent* component);
    void onChildRemoved(KZEntity* parent, KZEntity* child);
    void onSizeChanged(KZEntity* entity, float oldSize);

    // Counted handles: a child destroyed first leaves a handle to a cut connection, not a
    // dangling one.
    std::map<int, KZEventConnectionRef> m_childNotifierConnections;
    std::map<int, KZEventConnectionRef> m_childWidthConnections;
    std::map<int, KZEventConnectionRef> m_childHeightConnections;
    int m_leftPadding = 0;
    int m_rightPadding = 0;
    int m_topPadding = 0;
    int m_bottomPadding = 0;
    bool m_inLayout = false;
    bool m_layoutAgain = false;
};
