#include "play/COTimerNeedle.h"

#include "scene/CO2DNode.h"

void COTimerNeedle::registerClass() {
    declareComponentClass<COTimerNeedle, KZComponent>("COTimerNeedle")
        .addProperty("maxRotation", &COTimerNeedle::getMaxRotation, &COTimerNeedle::setMaxRotation);
}

COTimerNeedle::COTimerNeedle(KZEntity* owner) : KZComponent(owner) {
    // The pointer only sees nodes added after it is bound, so a node already there is taken.
    if (CO2DNode* node = owner->getComponent<CO2DNode>()) {
        m_node.set(node);
    } else {
        m_node.setEntity(owner);
    }
}

void COTimerNeedle::turn(float percentLeft) {
    if (CO2DNode* node = m_node.get()) {
        node->setRotation(m_maxRotation * (percentLeft - 100.0f) / 100.0f);
    }
}

void COMenuBar::registerClass() {
    declareComponentClass<COMenuBar, KZComponent>("COMenuBar");
}
