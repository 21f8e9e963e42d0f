// A component with reflected properties of every kind a property animation meets: floats, an
// int, a text, a value-class position; and a subclass that inherits them.
#pragma once

#include "core/KZValueTypes.h"
#include "entity/KZComponent.h"

#include <string>

// Registration ties each property name to a getter and setter pair, so a write to "alpha" by name
// runs setAlpha and is counted, while the public fields let a test preset or read values directly.
class COTweenTarget : public KZComponent {
    KZ_REFLECTED_OBJECT(COTweenTarget)
    explicit COTweenTarget(KZEntity* owner) : KZComponent(owner) {}

    float getAlpha() const { return alpha; }
    void setAlpha(float value) {
        alpha = value;
        ++alphaWrites;
    }
    KZ2DVec getPos() const { return pos; }
    void setPos(const KZ2DVec& value) { pos = value; }
    int getCount() const { return count; }
    void setCount(int value) { count = value; }
    std::string getLabel() const { return label; }
    void setLabel(const std::string& value) { label = value; }

    float alpha = 1.0f;
    // Counts calls of setAlpha, not changes: setting 0.5 twice on a new object gives 2. Assigning
    // alpha directly leaves it as it was.
    int alphaWrites = 0;
    KZ2DVec pos;
    int count = 0;
    std::string label;
};

class COTweenChild : public COTweenTarget {
    KZ_REFLECTED_OBJECT(COTweenChild)
    explicit COTweenChild(KZEntity* owner) : COTweenTarget(owner) {}
};

// Defined in a header, so inline is needed for several sources to include it without duplicate
// definitions.
inline void COTweenTarget::registerClass() {
    declareComponentClass<COTweenTarget, KZComponent>("COTweenTarget")
        .addProperty("alpha", &COTweenTarget::getAlpha, &COTweenTarget::setAlpha)
        .addProperty("pos", &COTweenTarget::getPos, &COTweenTarget::setPos)
        .addProperty("count", &COTweenTarget::getCount, &COTweenTarget::setCount)
        .addProperty("label", &COTweenTarget::getLabel, &COTweenTarget::setLabel);
}
inline void COTweenChild::registerClass() {
    // Adds no property of its own; the four are declared on COTweenTarget, named here as the base.
    declareComponentClass<COTweenChild, COTweenTarget>("COTweenChild");
}
