/*
 * Converts between an integer value, a whole percentage and the knob's x position on the bar.
 * Presses are taken from the knob, but moves and releases from the input system, so a drag goes on
 * when the pointer leaves the knob. onDragMove() turns the pointer position into a value and
 * passes it to setValue(), which places the knob and raises eventValueChanged. The dragging and
 * moved flags link the three mouse handlers.
 */
#include "ui/COSlider.h"

#include "core/KZLog.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/COMouse.h"
#include "scene/KZCOInputSystem.h"

namespace {
// An out-of-range value shows the knob here rather than at the nearer end.
const int kOutOfRangePercent = 65;
} // namespace

COSlider::COSlider(KZEntity* owner) : KZComponent(owner) {
    // An entity that already holds a renderable refuses this one; its own sprite then serves.
    owner->addComponent<CO2DAnim>();
    knob = owner->appendNewChild("");
    knob->addComponent<CO2DAnim>();
    if (CO2DNode* node = knob->addComponent<CO2DNode>()) {
        node->setRefPosType(CO2D_CENTER);
    }
    if (COMouse* mouse = knob->addComponent<COMouse>()) {
        mouse->eventLeftMouseDown.connect(this, &COSlider::onDragBegin);
    }
    KZCOInputSystem* input = KZCOInputSystem::instance();
    input->eventLeftMouseUp.connect(this, &COSlider::onDragEnd);
    input->eventMouseMove.connect(this, &COSlider::onDragMove);
}

CO2DAnim* COSlider::barPicture() const {
    CO2DAnim* picture = owner()->getComponent<CO2DAnim>();
    if (!picture) {
        KZLOG_ERROR("Slider bar has no CO2DAnim");
    }
    return picture;
}

CO2DNode* COSlider::barNode() const {
    CO2DNode* node = owner()->getComponent<CO2DNode>();
    if (!node) {
        KZLOG_ERROR("Slider bar has no CO2DNode");
    }
    return node;
}

void COSlider::setBarResourceName(const std::string& name) {
    if (CO2DAnim* picture = barPicture()) {
        picture->setResourceName(name);
    }
    // The name is kept even when there is no picture to take it, so the getter returns what was
    // set.
    barResourceName = name;
}

void COSlider::setSliderResourceName(const std::string& name) {
    if (CO2DAnim* picture = knob->getComponent<CO2DAnim>()) {
        picture->setResourceName(name);
    } else {
        KZLOG_ERROR("Slider knob has no CO2DAnim");
    }
    sliderResourceName = name;
}

// Changing maxValue does not move the knob; its place is worked out again at the next call here.
void COSlider::setValue(int32_t v) {
    // Without a positive maximum there is no share of the bar: value and knob stay.
    if (maxValue <= 0) {
        return;
    }
    CO2DNode* bar = barNode();
    CO2DNode* knobNode = knob->getComponent<CO2DNode>();
    if (!knobNode) {
        KZLOG_ERROR("Slider knob has no CO2DNode");
    }
    if (bar && knobNode) {
        // For v 30, maxValue 50 and a bar 200 wide this is 60 percent and x 120; v 60 would be 120
        // percent, is shown at 65 and gives x 130. The 64-bit product keeps a large v times 100
        // from overflowing. Division drops the fraction, so -1 of 200 counts as 0 percent and is
        // in range.
        int64_t percent = static_cast<int64_t>(v) * 100 / maxValue;
        if (percent < 0 || percent > 100) {
            percent = kOutOfRangePercent;
        }
        const int64_t x = static_cast<int64_t>(truncateToInt(bar->getWidth())) * percent / 100;
        knobNode->setPos(static_cast<float>(x), 0.0f);
    }
    value = v;
    eventValueChanged.raise(v);
}

void COSlider::onDragBegin(KZEntity*, int, int) {
    dragging = true;
}

void COSlider::onDragMove(int previousX, int previousY, int, int) {
    if (!dragging) {
        return;
    }
    moved = true;
    CO2DNode* bar = barNode();
    if (!bar) {
        return;
    }
    const float width = bar->getWidth();
    float x =
        bar->screenToLocal(KZ2DVec(static_cast<float>(previousX), static_cast<float>(previousY))).x;
    if (x < 0.0f) {
        x = 0.0f;
    } else if (x > width) {
        x = width;
    }
    // The width is cut to an integer before the zero test, since a bar 0.5 wide would otherwise
    // pass it and then divide by 0.
    const int64_t barWidth = truncateToInt(width);
    // A negative width leaves the clamped x outside the bar; a zero width or maximum divides
    // nothing.
    if (x < 0.0f || x > width || barWidth == 0 || maxValue <= 0) {
        return;
    }
    // The percentage is cut to a whole number first, so a drag moves in steps of at least one
    // percent. At x 50 on a bar 200 wide with maxValue 50, 25 percent gives 12; setValue() then
    // makes that 24 percent and puts the knob at 48, not 50.
    const int64_t v = static_cast<int64_t>(truncateToInt(x)) * 100 / barWidth * maxValue / 100;
    value = static_cast<int32_t>(v);
    setValue(value);
}

// Runs for releases anywhere, not just on the knob. As moved is set only during a drag, a plain
// click raises no eventDragEnded, and listeners already see isDragging() as false.
void COSlider::onDragEnd(KZEntity*, int, int) {
    dragging = false;
    if (moved) {
        eventDragEnded.raise(value);
    }
    moved = false;
}

void COSlider::registerClass() {
    declareComponentClass<COSlider, KZComponent>("COSlider")
        .addProperty("barResourceName", &COSlider::getBarResourceName,
                     &COSlider::setBarResourceName)
        .addProperty("sliderResourceName", &COSlider::getSliderResourceName,
                     &COSlider::setSliderResourceName)
        .addProperty("value", &COSlider::getValue, &COSlider::setValue)
        .addProperty("maxValue", &COSlider::getMaxValue, &COSlider::setMaxValue);
}
