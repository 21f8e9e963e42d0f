/*
 * Drives CO2DButton with pointer and key input and checks what comes out: its state, events,
 * picture, caption and click sound. makeButton builds a button and hooks it to the shared
 * listener. Input from move, press, release and key is delivered by route(), while click() needs
 * no route() after it. The listener turns events into text lines, and take() hands them over and
 * empties the log, so tests also call it just to drop lines left by set-up. In those lines the
 * states are numbers: 0 normal, 1 over, 2 down, 3 disabled.
 */
#include "ui/CO2DButton.h"

#include "UITestSupport.h"
#include "platform/KZSoundMgr.h"
#include "platform/SoundTestSupport.h"
#include "scene/CO2DNode.h"
#include "scene/COMouse.h"
#include "support/LogCapture.h"
#include "ui/CO2DPLText.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using State = CO2DButton::ButtonStateType;

class ButtonListener : public uitest::Recorder {
public:
    // Set by makeButton to the button made last. With two buttons in a test, the state in a click
    // line is therefore that of the newer one, whichever was clicked.
    CO2DButton* watched = nullptr;
    // Reads the state while the event is being raised, not afterwards, so the line pins the order
    // of state change and click: a plain button logs "in state 0", a latched toggle "in state 2".
    void clicked(KZEntity* entity) {
        // Click listeners find the release already applied.
        log.push_back("click " + uitest::label(entity) + " in state " +
                      std::to_string(watched ? watched->state : -1));
    }
    void stateChanged(KZEntity*, State state) { log.push_back("state " + std::to_string(state)); }
};

class ButtonTest : public uitest::UITest {
public:
    // The names decide which fallbacks exist: "okUp" has Over and Down companions but no Disabled
    // one, "plain" has none, and font "f" has an "fDisabled" while "g" has no such partner. Adding
    // a strip or font with one of the absent names would change what the fallback tests expect.
    void SetUp() override {
        UITest::SetUp();
        writeOpaqueStrip("okUp", 2, 40, 20);
        writeOpaqueStrip("okUpOver", 1, 40, 20);
        writeOpaqueStrip("okUpDown", 3, 40, 20);
        writeOpaqueStrip("plain", 2, 40, 20);
        writeFonts({"f", "fDisabled", "g"});
    }

    // A button at (100, 100), 40 x 20, with a picture and a mouse.
    CO2DButton* makeButton(const std::string& name, bool withAnim = true) {
        KZEntity* entity = boxed(name, 100, 100, 40, 20);
        if (withAnim) {
            entity->addComponent<CO2DAnim>();
        }
        entity->addComponent<COMouse>();
        CO2DButton* button = entity->addComponent<CO2DButton>();
        // Connected before any picture is set, so later set-up calls on the button reach the log
        // too.
        button->eventClick.connect(&listener, &ButtonListener::clicked);
        button->eventStateChanged.connect(&listener, &ButtonListener::stateChanged);
        listener.watched = button;
        return button;
    }
    CO2DButton* makeButtonWithImage() {
        CO2DButton* button = makeButton("ok");
        // Setting the picture reapplies the state and so logs a state line. The take() below drops
        // it, and tests start with an empty log.
        button->setNormalImage("okUp");
        listener.take();
        return button;
    }

    // The caption lives on a child entity of the button, which carries the text component as well
    // as the node that captionPos reads.
    static CO2DPLText* caption(CO2DButton* button) {
        return button->textEntity->getComponent<CO2DPLText>();
    }
    static KZ2DVec captionPos(CO2DButton* button) {
        return button->textEntity->getComponent<CO2DNode>()->getPos();
    }

    ButtonListener listener;
};

// Runs each row on a new button at the same spot of one fixture, so the end of the loop has to
// undo whatever the row left behind: pointer position and button.
TEST_F(ButtonTest, StateTableOverPointerAndButton) {
    struct Case {
        const char* name;
        // Runs before the log is emptied, so state lines caused by configuring the button are not
        // mixed with those from the input.
        std::function<void(CO2DButton*)> setup;
        std::function<void(ButtonTest&)> input;
        State state;
        // Exact number of click events, not just whether one came, so a double report fails the
        // row.
        int clicks;
        bool enabled;
    };
    const Case cases[] = {
        {"pointer in", [](CO2DButton*) {},
         [](ButtonTest& t) {
             t.move(110, 110);
             t.route();
         },
         State::STATE_OVER, 0, true},
        {"pointer in and out", [](CO2DButton*) {},
         [](ButtonTest& t) {
             // Both moves are queued before one route(), so entering and leaving are handled in
             // the same pass and the button must still end up normal.
             t.move(110, 110);
             t.move(300, 300);
             t.route();
         },
         State::STATE_NORMAL, 0, true},
        {"pressed", [](CO2DButton*) {},
         [](ButtonTest& t) {
             t.move(110, 110);
             t.press(110, 110);
             t.route();
         },
         State::STATE_DOWN, 0, true},
        {"press and release over: normal, then one click", [](CO2DButton*) {},
         [](ButtonTest& t) { t.click(110, 110); }, State::STATE_NORMAL, 1, true},
        {"press, leave, release outside", [](CO2DButton*) {},
         [](ButtonTest& t) {
             t.move(110, 110);
             t.press(110, 110);
             // Leaving with the button held cancels the press: the release at (300, 300) lies
             // outside the 40 x 20 box at (100, 100), so no click is counted.
             t.move(300, 300);
             t.release(300, 300);
             t.route();
         },
         State::STATE_NORMAL, 0, true},
        {"disabled ignores everything", [](CO2DButton* b) { b->disable(); },
         [](ButtonTest& t) {
             t.click(110, 110);
             t.key(INEVENT::ACTION_UP, 115);
             t.route();
         },
         State::STATE_DISABLED, 0, false},
        {"disabled hovers when asked",
         [](CO2DButton* b) {
             b->disable();
             // Only the hover reaction is switched on; the row still expects enabled to be false.
             // State and enabled are separate, so STATE_OVER does not mean the button can be
             // clicked.
             b->hoverWhenDisabled = true;
         },
         [](ButtonTest& t) {
             t.move(110, 110);
             t.route();
         },
         State::STATE_OVER, 0, false},
        {"disabled hover leaves to normal",
         [](CO2DButton* b) {
             b->disable();
             b->hoverWhenDisabled = true;
         },
         [](ButtonTest& t) {
             // The click shows that hovering does not bring clicking back. Leaving then gives
             // normal rather than disabled, although enabled stays false.
             t.click(110, 110);
             t.move(300, 300);
             t.route();
         },
         State::STATE_NORMAL, 0, false},
        {"toggle latches at the release over itself", [](CO2DButton* b) { b->setToggle(true); },
         [](ButtonTest& t) {
             t.click(110, 110);
             // Leaving and coming back would turn an unlatched button to normal and then over. The
             // latch keeps it down through both moves.
             t.move(300, 300);
             t.move(110, 110);
             t.route();
         },
         State::STATE_DOWN, 1, true},
        {"toggle released outside does not latch", [](CO2DButton* b) { b->setToggle(true); },
         [](ButtonTest& t) {
             t.move(110, 110);
             t.press(110, 110);
             t.move(300, 300);
             t.release(300, 300);
             t.route();
         },
         State::STATE_NORMAL, 0, true},
        {"auto-disable acts after the click", [](CO2DButton* b) { b->setAutoDisable(true); },
         [](ButtonTest& t) {
             // Two clicks are sent but one is counted: the first is reported and then disables the
             // button, so the second meets a disabled one.
             t.click(110, 110);
             t.click(110, 110);
         },
         State::STATE_DISABLED, 1, false},
        {"Enter clicks a button that asks for it", [](CO2DButton* b) { b->setEnter(true); },
         [](ButtonTest& t) {
             t.key(INEVENT::ACTION_UP, 115);
             // Key 116 is there as a counterexample: 115 gives the one expected click, and a
             // button reacting to other keys as well would count two.
             t.key(INEVENT::ACTION_UP, 116);
             t.route();
         },
         State::STATE_NORMAL, 1, true},
        {"Enter does nothing without the flag", [](CO2DButton*) {},
         [](ButtonTest& t) {
             t.key(INEVENT::ACTION_UP, 115);
             t.route();
         },
         State::STATE_NORMAL, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CO2DButton* button = makeButtonWithImage();
        c.setup(button);
        listener.take();
        c.input(*this);
        EXPECT_EQ(button->state, c.state);
        EXPECT_EQ(button->enabled, c.enabled);
        int clicks = 0;
        for (const std::string& line : listener.take()) {
            // rfind with position 0 can match only at the start of the line, so this is a prefix
            // test. Its result adds 1 for a click line and 0 for a state line.
            clicks += line.rfind("click", 0) == 0;
        }
        EXPECT_EQ(clicks, c.clicks);
        // Parks the pointer far outside the box, so that the next row's button, made at the same
        // place, does not start under it.
        move(-1000, -1000);
        route();
        // Destroyed, so it no longer hears the Enter key.
        button->owner()->removeFromParent();
        holder->update(0.0f);
    }
}

// A latched button skips the return to normal at release, which the log shows by having no third
// state line: the pointer arriving gives 1, the press 2, and the click follows while the state is
// still 2.
TEST_F(ButtonTest, ClickListenersSeeTheReleasedStateAndTheLatchEndsWithUpdateState) {
    CO2DButton* button = makeButtonWithImage();
    button->setToggle(true);
    click(110, 110);
    EXPECT_EQ(listener.take(),
              (std::vector<std::string>{"state 1", "state 2", "click ok in state 2"}));
    EXPECT_TRUE(button->latched);
    // Further presses keep it down.
    click(110, 110);
    EXPECT_EQ(button->state, State::STATE_DOWN);
    // updateState drops the latch and works the state out again from the pointer, which is still
    // at (110, 110), hence over and not normal. The second call further down, with the pointer
    // gone, gives normal.
    button->updateState();
    EXPECT_FALSE(button->latched);
    EXPECT_EQ(button->state, State::STATE_OVER);
    move(300, 300);
    route();
    EXPECT_EQ(button->state, State::STATE_NORMAL);
    button->updateState();
    EXPECT_EQ(button->state, State::STATE_NORMAL);

    // With toggling off the same click ends differently: the release sets state 0 first and the
    // click is reported after it.
    button->setToggle(false);
    click(110, 110);
    EXPECT_EQ(listener.take().back(), "click ok in state 0");
}

// No over, down or disabled name is stored here, so the getters try the normal name plus a suffix
// and take it if such a resource exists. "okUpDisabled" does not, so the disabled picture is
// "okUp" itself.
TEST_F(ButtonTest, SuffixedPicturesStandInForEmptyStateImages) {
    CO2DButton* button = makeButtonWithImage();
    CO2DAnim* anim = button->anim.get();
    EXPECT_EQ(button->getOverImage(), "okUpOver");
    EXPECT_EQ(button->getDownImage(), "okUpDown");
    EXPECT_EQ(button->getDisabledImage(), "okUp");
    move(110, 110);
    route();
    EXPECT_EQ(anim->getResourceName(), "okUpOver");
    press(110, 110);
    route();
    EXPECT_EQ(anim->getResourceName(), "okUpDown");
    EXPECT_EQ(anim->getLoopCount(), 1);
    release(110, 110);
    route();
    // The pointer is still over the button, yet the release shows the normal picture, not
    // "okUpOver", in line with the normal state that follows a press and release.
    EXPECT_EQ(anim->getResourceName(), "okUp");

    // Without suffixed resources the normal picture stays and plays once when pressed.
    button->setNormalImage("plain");
    EXPECT_EQ(button->getOverImage(), "plain");
    press(110, 110);
    route();
    EXPECT_EQ(anim->getResourceName(), "plain");
    EXPECT_EQ(anim->getLoopCount(), 1);
    release(110, 110);
    route();

    // A stored name wins over the fallback.
    button->setOverImage("okUpDown");
    EXPECT_EQ(button->getOverImage(), "okUpDown");
}

// Setters do not compare with the held value first. Three calls that change nothing still give
// three state lines, so a listener must cope with being told the same state again.
TEST_F(ButtonTest, SettersReapplyEvenWithTheValueHeld) {
    CO2DButton* button = makeButtonWithImage();
    button->setNormalImage("okUp");
    button->setEnabled(true);
    button->enable();
    EXPECT_EQ(listener.take(), (std::vector<std::string>{"state 0", "state 0", "state 0"}));
    button->disable();
    EXPECT_EQ(listener.take(), (std::vector<std::string>{"state 3"}));
    EXPECT_FALSE(button->enabled);
}

TEST_F(ButtonTest, WithoutAPictureFontAndCaptionStillFollowTheState) {
    // Made without a CO2DAnim, so the state has no picture to act on and only the caption shows
    // it.
    CO2DButton* button = makeButton("bare", false);
    button->setFont("f");
    button->setTextPos(KZ2DVec(1, 2));
    // (0, 0) counts as "no position of its own" for the over state rather than as a place, so a
    // caption cannot be sent to exactly (0, 0) this way.
    button->setOverTextPos(KZ2DVec(0, 0));
    button->setDownTextPos(KZ2DVec(5, 6));
    button->setDisabledTextPos(KZ2DVec(7, 8));
    button->setTextRotation(30);
    EXPECT_EQ(caption(button)->getFont(), "f");
    EXPECT_EQ(captionPos(button), KZ2DVec(1, 2));

    move(110, 110);
    route();
    // Over has (0, 0): the caption stays where normal put it.
    EXPECT_EQ(button->state, State::STATE_OVER);
    EXPECT_EQ(captionPos(button), KZ2DVec(1, 2));
    press(110, 110);
    route();
    EXPECT_EQ(captionPos(button), KZ2DVec(5, 6));
    // One pixel of movement with the button held must not disturb the pressed state, so the
    // caption keeps its down position.
    move(110, 111);
    route();
    EXPECT_EQ(captionPos(button), KZ2DVec(5, 6));
    release(110, 111);
    route();
    EXPECT_EQ(captionPos(button), KZ2DVec(1, 2));

    move(300, 300);
    route();
    // The pointer has left beforehand, so the disabled look is tested without hover. Disabling
    // swaps font and position at once, with no route() needed, and leaves the rotation of 30
    // alone.
    button->disable();
    EXPECT_EQ(caption(button)->getFont(), "fDisabled");
    EXPECT_EQ(captionPos(button), KZ2DVec(7, 8));
    EXPECT_EQ(button->textEntity->getComponent<CO2DNode>()->getRotation(), 30.0f);
    // Over straight from disabled changes no font.
    button->hoverWhenDisabled = true;
    move(120, 110);
    route();
    EXPECT_EQ(button->state, State::STATE_OVER);
    EXPECT_EQ(caption(button)->getFont(), "fDisabled");
    // Without a picture no state event is raised; the one press and release made one click.
    EXPECT_EQ(listener.take(), std::vector<std::string>{"click bare in state 0"});
}

// The order of choice is the stored name, then the font name plus "Disabled" if that font exists,
// then the font itself. So "g" gives "g", "f" gives "fDisabled", and a stored "g" wins even though
// "fDisabled" exists.
TEST_F(ButtonTest, DisabledFontFallsBackToTheFont) {
    CO2DButton* button = makeButton("b");
    button->setFont("g");
    EXPECT_EQ(button->getDisabledFont(), "g");
    button->setFont("f");
    EXPECT_EQ(button->getDisabledFont(), "fDisabled");
    button->setDisabledFont("g");
    EXPECT_EQ(button->getDisabledFont(), "g");
    button->disable();
    EXPECT_EQ(caption(button)->getFont(), "g");
}

// The key is not used up by the first button that takes it: one press of 115 gives two clicks.
// Only the "click" prefix is compared, because the state in the lines is that of the second
// button.
TEST_F(ButtonTest, EveryEnterButtonClicksOnOneKeyWhateverItsScreen) {
    CO2DButton* first = makeButtonWithImage();
    CO2DButton* second = makeButton("other");
    first->setEnter(true);
    second->setEnter(true);
    // A hidden, paused screen does not stop it.
    second->owner()->setPaused(true);
    second->anim.get()->setVisible(false);
    listener.take();
    key(INEVENT::ACTION_UP, 115);
    route();
    int clicks = 0;
    for (const std::string& line : listener.take()) {
        clicks += line.rfind("click", 0) == 0;
    }
    EXPECT_EQ(clicks, 2);
}

TEST_F(ButtonTest, CaptionPropertiesReachTheChildAndAreReflected) {
    CO2DButton* button = makeButton("c");
    KZClassType* type = CO2DButton::classType();
    KZValueHolderPtr self = button->makeTypedHolder();
    // Pins the number of reflected properties, so adding or removing one on CO2DButton means
    // changing this figure too.
    EXPECT_EQ(type->ownProperties().size(), 20u);
    // Set through reflection, the text ends up on the child's component with "<br>" turned into a
    // line break, and "textST" reads back that converted text.
    type->setPropertyValue("text", self, makeValueHolder<std::string>("Go<br>on"));
    EXPECT_EQ(caption(button)->getText(), "Go\non");
    EXPECT_EQ(type->getPropertyValue(self, "textST")->as<std::string>(), "Go\non");
    EXPECT_EQ(button->getTextPosType(), CO2D_CENTER);
    button->setTextPosType(CO2D_TOPLEFT);
    button->setTextRefPosType(CO2D_BOTTOMRIGHT);
    CO2DNode* node = button->textEntity->getComponent<CO2DNode>();
    EXPECT_EQ(node->getPosType(), CO2D_TOPLEFT);
    EXPECT_EQ(node->getRefPosType(), CO2D_BOTTOMRIGHT);
    type->setPropertyValue("normalImage", self, makeValueHolder<std::string>("okUp"));
    // Reading by name goes through the same fallback as getOverImage: only normalImage was set,
    // and "okUpOver" comes back.
    EXPECT_EQ(type->getPropertyValue(self, "overImage")->as<std::string>(), "okUpOver");
}

TEST_F(ButtonTest, AMissingCaptionComponentIsLoggedNotFollowed) {
    CO2DButton* button = makeButton("d");
    // Takes away the component the caption calls rely on but leaves the child entity. setText,
    // getText and setFont each have to find it gone, which is why at least three messages are
    // expected.
    button->textEntity->removeComponent(CO2DPLText::classId());
    LogCapture log;
    button->setText("x");
    EXPECT_EQ(button->getText(), "");
    button->setFont("f");
    EXPECT_GE(log.count("Button caption has no CO2DPLText"), 3);
}

TEST_F(ButtonTest, TheClickSoundPlaysToItsEndAndIsThenReleased) {
    os::TestAudioOutput* output = soundtest::startLayer();
    // Stops the test here on failure, since the output is used below for rendering.
    ASSERT_NE(output, nullptr);
    writeAsset("click.ogg", soundtest::oneShotOgg());
    CO2DButton* button = makeButtonWithImage();
    button->setSoundName("click");
    click(110, 110);
    KZSoundMgr* sounds = KZSoundMgr::instance();
    ASSERT_NE(sounds->getEntry("click"), nullptr);
    // One reference is held while the click sound plays. It is what the last check expects to be
    // given back.
    EXPECT_EQ(sounds->getEntry("click")->refCount, 1);
    // Renders one second, twice the length of the clip, and updates the manager along the way, so
    // there is time left after the sound ends for its reference to be dropped. The length may
    // differ by 0.05 s either way.
    const std::vector<int16_t> heard =
        soundtest::renderSteps(output, 1.0, [&] { sounds->update(1.0f / 60.0f); });
    // The whole half second is heard, then the manager lets the sound go.
    EXPECT_NEAR(double(soundtest::audibleLength(heard)), 0.5 * soundtest::kRate,
                0.05 * soundtest::kRate);
    EXPECT_EQ(sounds->getEntry("click")->refCount, 0);
}

// A sound that cannot be found costs one log message and nothing else: the click event still
// reaches the listener in state 0.
TEST_F(ButtonTest, ClickSoundIsPlayedThroughTheSoundManager) {
    CO2DButton* button = makeButtonWithImage();
    button->setSoundName("nosuchclick");
    LogCapture log;
    click(110, 110);
    EXPECT_EQ(log.count("Trying to acquire non-existant resource nosuchclick"), 1);
    EXPECT_EQ(listener.take().back(), "click ok in state 0");
}

} // namespace
