// The day clock's needle: turns from 0 to -maxRotation degrees as the day runs out.
#pragma once

#include "entity/KZCOAutoPtr.h"
#include "entity/KZComponent.h"

class CO2DNode;

class COTimerNeedle : public KZComponent {
    KZ_REFLECTED_OBJECT(COTimerNeedle)

    explicit COTimerNeedle(KZEntity* owner);

    float getMaxRotation() const { return m_maxRotation; }
    void setMaxRotation(float degrees) { m_maxRotation = degrees; }

    // Places the needle for the share of the day left, in percent.
    void turn(float percentLeft);

private:
    float m_maxRotation = 0.0f;
    KZCOAutoPtr<CO2DNode> m_node;
};

// A marker for a menu bar entity; it does nothing itself.
class COMenuBar : public KZComponent {
    KZ_REFLECTED_OBJECT(COMenuBar)

    explicit COMenuBar(KZEntity* owner) : KZComponent(owner) {}
};
