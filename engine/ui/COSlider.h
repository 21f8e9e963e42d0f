// A horizontal slider for an integer between 0 and maxValue: the entity is the bar, a child
// is the knob; dragging the knob changes the value.
#pragma once

#include "entity/KZComponent.h"

#include <cstdint>
#include <string>

class CO2DAnim;
class CO2DNode;

class COSlider : public KZComponent {
    KZ_REFLECTED_OBJECT(COSlider)

    explicit COSlider(KZEntity* owner);

    // Places the knob, stores v (unclamped) and raises eventValueChanged, on every call.
    void setValue(int32_t v);
    int32_t getValue() const { return value; }
    void setMaxValue(int32_t m) { maxValue = m; }
    int32_t getMaxValue() const { return maxValue; }
    void setBarResourceName(const std::string& name);
    const std::string& getBarResourceName() const { return barResourceName; }
    void setSliderResourceName(const std::string& name);
    const std::string& getSliderResourceName() const { return sliderResourceName; }

    KZEntity* getKnob() const { return knob; }
    bool isDragging() const { return dragging; }

    std::string barResourceName;
    std::string sliderResourceName;
    int32_t value = 0;
    int32_t maxValue = 100;

    KZEvent<void(int)> eventValueChanged;
    KZEvent<void(int)> eventDragEnded;

private:
    void onDragBegin(KZEntity* entity, int x, int y);
    void onDragMove(int previousX, int previousY, int x, int y);
    void onDragEnd(KZEntity* entity, int x, int y);
    // The bar's and knob's components; null with an error line when missing.
    CO2DAnim* barPicture() const;
    CO2DNode* barNode() const;

    KZEntity* knob = nullptr;
    bool dragging = false;
    bool moved = false;
};
