/*
 * Checks a slider whose knob is a child entity placed along a bar. A value becomes a whole
 * percentage of the maximum and then a position on the bar's width; dragging goes the opposite
 * way, from pointer to percentage to value. Each drag move uses the pointer position before it, so
 * results lag one move behind. Events go to a log that each check empties, which makes the order
 * and number of events part of what is tested.
 */
#include "ui/COSlider.h"

#include "UITestSupport.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using Log = std::vector<std::string>;

class SliderLog : public uitest::Recorder {
public:
    void changed(int v) { log.push_back("value " + std::to_string(v)); }
    void ended(int v) { log.push_back("end " + std::to_string(v)); }
};

class SliderTest : public uitest::UITest {
public:
    void SetUp() override {
        UITest::SetUp();
        writeOpaqueStrip("bar", 1, 300, 10);
        writeOpaqueStrip("short", 1, 100, 10);
        writeOpaqueStrip("knob", 1, 10, 10);
    }
    // A bar 300 wide at (100, 100).
    COSlider* makeSlider() {
        // The box has no size of its own; the bar picture set below makes it 300 wide.
        bar = boxed("bar", 100, 100, 0, 0);
        COSlider* slider = bar->addComponent<COSlider>();
        slider->setBarResourceName("bar");
        slider->setSliderResourceName("knob");
        slider->eventValueChanged.connect(&log, &SliderLog::changed);
        slider->eventDragEnded.connect(&log, &SliderLog::ended);
        return slider;
    }
    // Position relative to the bar, so 0 is its left end wherever the bar stands on screen.
    float knobX(COSlider* slider) {
        return slider->getKnob()->getComponent<CO2DNode>()->getPos().x;
    }

    SliderLog log;
    KZEntity* bar = nullptr;
};

TEST_F(SliderTest, ValuesPlaceTheKnobByTheirShareOfTheBar) {
    COSlider* slider = makeSlider();
    EXPECT_EQ(bar->getComponent<CO2DNode>()->getWidth(), 300.0f);
    EXPECT_EQ(slider->getKnob()->getComponent<CO2DNode>()->getRefPosType(), CO2D_CENTER);
    struct Case {
        const char* bar;
        int maxValue;
        int value;
        float x;
    };
    // The percentage is cut to a whole number before it is applied: 2 of 7 is 28.57, so 28, and on
    // a bar 100 wide the knob is at 28. Values outside 0 to the maximum put the knob at 195 of
    // 300, which is 65 percent.
    const Case cases[] = {
        {"bar", 100, 50, 150},  {"bar", 100, 101, 195}, {"bar", 100, -1, 195},
        {"bar", 100, 100, 300}, {"bar", 100, 0, 0},     {"short", 3, 1, 33},
        {"short", 3, 3, 100},   {"short", 7, 2, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bar) + " " + std::to_string(c.value));
        slider->setBarResourceName(c.bar);
        slider->setMaxValue(c.maxValue);
        slider->setValue(c.value);
        EXPECT_EQ(knobX(slider), c.x);
        // The value is stored as given, even 101 or -1, and the event reports the same number.
        EXPECT_EQ(slider->getValue(), c.value);
        EXPECT_EQ(log.take(), Log{"value " + std::to_string(c.value)});
    }
    // The same value again still raises the event.
    slider->setValue(2);
    slider->setValue(2);
    EXPECT_EQ(log.take(), (Log{"value 2", "value 2"}));
}

TEST_F(SliderTest, WithoutAPositiveMaximumNothingMoves) {
    COSlider* slider = makeSlider();
    slider->setValue(50);
    log.take();
    // Zero would be a division by zero in the percentage. With either maximum, setValue leaves the
    // value, the knob and the log untouched.
    for (int maximum : {0, -5}) {
        slider->setMaxValue(maximum);
        slider->setValue(10);
        EXPECT_EQ(slider->getValue(), 50);
        EXPECT_EQ(knobX(slider), 150);
        EXPECT_TRUE(log.take().empty());
    }
}

TEST_F(SliderTest, DraggingTheKnobFollowsThePreviousPointerPositionAndEndsOnce) {
    COSlider* slider = makeSlider();
    slider->setMaxValue(10);
    slider->setValue(0);
    log.take();
    // The knob's centre sits on the bar's top-left corner.
    move(100, 100);
    // A drag has to start on the knob, which value 0 has put at the bar's left end.
    press(100, 100);
    move(160, 100); // uses (100, 100): x 0
    move(250, 90);  // uses (160, 100): x 60, 20 percent
    move(150, 100); // uses (250, 90): x 150
    route();
    // Positions are measured from the bar's left edge at 100. 60 of 300 is 20 percent, and of a
    // maximum of 10 that is 2; 150 of 300 is half, so 5.
    EXPECT_EQ(log.take(), (Log{"value 0", "value 2", "value 5"}));
    EXPECT_TRUE(slider->isDragging());
    // 50 of 300 is 16.67 percent, cut to 16, and 16 percent of 10 is 1.6, cut to 1.
    move(900, 100); // uses (150, 100): x 50, 16 percent
    move(901, 100); // beyond the right end: the maximum
    release(901, 100);
    route();
    EXPECT_EQ(log.take(), (Log{"value 1", "value 10", "end 10"}));
    EXPECT_EQ(knobX(slider), 300);

    // Beyond the left end gives 0.
    move(400, 100);
    // The last drag left the knob at 300 on the bar, which is 400 on screen, so this press catches
    // it again.
    press(400, 100);
    move(0, 0);
    // Uses (0, 0), which is 100 left of the bar. The move before it still used the press position
    // at the right end and gave 10.
    move(1, 1);
    release(1, 1);
    route();
    EXPECT_EQ(log.take(), (Log{"value 10", "value 0", "end 0"}));
}

TEST_F(SliderTest, PressAndReleaseWithoutMoveAndStrayReleasesRaiseNothing) {
    COSlider* slider = makeSlider();
    slider->setValue(50);
    log.take();
    // Value 50 puts the knob at 150 on the bar, so 250 on screen.
    move(250, 100);
    press(250, 100);
    // The end event needs a move in between; a press and release on the knob alone is not a drag.
    release(250, 100);
    release(10, 10);
    // This press misses the knob, so the move and release after it belong to no drag.
    press(10, 10);
    move(20, 20);
    release(20, 20);
    route();
    EXPECT_TRUE(log.take().empty());
    EXPECT_FALSE(slider->isDragging());
}

TEST_F(SliderTest, ABarWithoutWidthDividesNothingWhenDragged) {
    // No bar picture is ever set, so the width stays 0 and a pointer position has no percentage.
    KZEntity* flat = boxed("flat", 100, 100, 0, 0);
    COSlider* slider = flat->addComponent<COSlider>();
    slider->setSliderResourceName("knob");
    slider->setValue(40);
    EXPECT_EQ(knobX(slider), 0);
    // Connected after setValue, so the log holds only what the drag raises.
    slider->eventValueChanged.connect(&log, &SliderLog::changed);
    slider->eventDragEnded.connect(&log, &SliderLog::ended);
    move(100, 100);
    press(100, 100);
    move(150, 100);
    move(160, 100);
    release(160, 100);
    route();
    // The moves raise no value event and keep 40, yet the drag still ends once with that value.
    EXPECT_EQ(log.take(), (Log{"end 40"}));
    EXPECT_EQ(slider->getValue(), 40);
}

TEST_F(SliderTest, AnEntityWithAnotherRenderableKeepsItAndTheSliderLogsWhatItLacks) {
    KZEntity* other = boxed("other", 0, 0, 50, 10);
    // Already present when the slider is added, so it is kept and no sprite is created for the bar
    // picture.
    other->addComponent<CO2DRenderable>();
    LogCapture capture;
    COSlider* slider = other->addComponent<COSlider>();
    slider->setBarResourceName("bar");
    EXPECT_EQ(capture.count("Slider bar has no CO2DAnim"), 1);
    slider->setValue(50);
    // Without the picture the bar keeps its own width of 50, and half of that is 25. The resource
    // name is stored all the same.
    EXPECT_EQ(knobX(slider), 25);
    EXPECT_EQ(slider->getBarResourceName(), "bar");
    KZClassType* type = COSlider::classType();
    EXPECT_EQ(type->ownProperties().size(), 4u);
    type->setPropertyValue("value", slider->makeTypedHolder(), makeValueHolder<int>(20));
    // Setting the property by name also moves the knob: 20 percent of 50 is 10.
    EXPECT_EQ(knobX(slider), 10);
}

} // namespace
