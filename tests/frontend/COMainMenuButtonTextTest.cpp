/*
 * Checks how a caption below a button changes place and rotation as the button's state changes.
 * The fixture builds a fresh button and caption for each setup, applies the setters under test,
 * and then drives the button either by setting its state directly or by moving the pointer.
 * Results are read from the caption's node as a short text of position and rotation. The order in
 * which the setters are called matters to the result, and the table of cases pins that down.
 */
#include "frontend/COMainMenuButtonText.h"

#include "game/FrontEndTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace frontend;

namespace {

using State = CO2DButton::ButtonStateType;

// A button at (100, 100), 80 x 30, and a caption child at (20, 5) turned by 30 degrees.
class ButtonTextTest : public FrontEndTest {
public:
    void SetUp() override {
        FrontEndTest::SetUp();
        writePicture("menuButton", 80, 30, 90, 60, 30);
        writeType("menuButton", button("", "menuButton", 100, 100));
    }

    // The caption gets its node, then the text component with the setters applied in the
    // order given, then its parent.
    COMainMenuButtonText* caption(const std::function<void(COMainMenuButtonText*)>& setUp) {
        buttonEntity = make("menuButton");
        KZEntityPtr entity = KZEntitySystem::instance()->createEntity("");
        captionNode = entity->addComponent<CO2DNode>();
        captionNode->setPos(20, 5);
        captionNode->setRotation(30);
        auto* text = entity->addComponent<COMainMenuButtonText>();
        setUp(text);
        // The caption joins the button last, so the setters have to work while it has no parent,
        // and the node already stands at 20,5 by then.
        buttonEntity->appendChild(entity);
        return text;
    }
    void showState(State state) {
        CO2DButton* button = buttonEntity->getComponent<CO2DButton>();
        button->state = state;
        // The caption follows within this call, which is why its place can be read straight after
        // without an update.
        button->updateImage();
    }
    std::string place() const {
        // The casts cut off fractions, so a shift of less than one pixel or degree may go
        // unnoticed here.
        const KZ2DVec& pos = captionNode->getPos();
        return std::to_string(int(pos.x)) + "," + std::to_string(int(pos.y)) + " @" +
               std::to_string(int(captionNode->getRotation()));
    }

    KZEntity* buttonEntity = nullptr;
    CO2DNode* captionNode = nullptr;
};

TEST_F(ButtonTextTest, StatesPlaceAndTurnTheCaptionAsItsPropertiesSay) {
    struct Case {
        const char* name;
        std::function<void(COMainMenuButtonText*)> setUp;
        std::vector<std::string> overDownNormal;
    };
    // The over rotation follows the normal one only until an over value is set. Setting the
    // rotation 5 first gives 5 in both states, while setting the over position first fixes the
    // over rotation at 0. The node's initial 30 degrees survive in none of the cases.
    const Case cases[] = {
        {"rotation before the over position: over turns too, down only turns",
         [](COMainMenuButtonText* t) {
             t->setNormalRotation(5);
             t->setOverPos({10, -4});
         },
         {"10,-4 @5", "20,5 @5", "20,5 @5"}},
        {"over position first: the over rotation no longer follows",
         [](COMainMenuButtonText* t) {
             t->setOverPos({10, -4});
             t->setNormalRotation(5);
         },
         {"10,-4 @0", "20,5 @5", "20,5 @5"}},
        {"over rotation before the normal one",
         [](COMainMenuButtonText* t) {
             t->setOverRotation(-8);
             t->setNormalRotation(5);
         },
         {"20,5 @-8", "20,5 @5", "20,5 @5"}},
        {"over rotation after the normal one",
         [](COMainMenuButtonText* t) {
             t->setNormalRotation(5);
             t->setOverRotation(-8);
         },
         {"20,5 @-8", "20,5 @5", "20,5 @5"}},
        {"nothing set: the place stays and the first state straightens it",
         [](COMainMenuButtonText*) {},
         {"20,5 @0", "20,5 @0", "20,5 @0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        caption(c.setUp);
        std::vector<std::string> seen;
        // One caption passes through the states in turn, so the down result also shows that the
        // place was restored after over.
        for (State state : {State::STATE_OVER, State::STATE_DOWN, State::STATE_NORMAL}) {
            showState(state);
            seen.push_back(place());
        }
        EXPECT_EQ(seen, c.overDownNormal);
        buttonEntity->removeFromParent();
    }
}

TEST_F(ButtonTextTest, DisablingLeavesTheCaptionWhereItWas) {
    caption([](COMainMenuButtonText* t) { t->setOverPos({10, -4}); });
    showState(State::STATE_OVER);
    buttonEntity->getComponent<CO2DButton>()->disable();
    // Disabling from the over state does not send the caption back to 20,5.
    EXPECT_EQ(place(), "10,-4 @0");
}

TEST_F(ButtonTextTest, PointerOverAndPressMoveTheCaptionAndAMovedNodeIsTheNewNormalPlace) {
    caption([](COMainMenuButtonText* t) {
        t->setOverPos({12, 2});
        t->setOverRotation(4);
    });
    // This point lies inside the button, which spans 100 to 180 across and 100 to 130 down; the
    // next one lies well outside.
    hover(110, 110);
    EXPECT_EQ(place(), "12,2 @4");
    hover(400, 300);
    EXPECT_EQ(place(), "20,5 @0");
    // A move made by someone else while positions are reported becomes the normal place.
    captionNode->notifyPosChanged = true;
    // The flag must be on before this move, or the move would not be reported. The later return to
    // 30,6 also shows that the component's own move to 12,2 is not taken as the normal place.
    captionNode->setPos(30, 6);
    showState(State::STATE_OVER);
    showState(State::STATE_NORMAL);
    EXPECT_EQ(place(), "30,6 @0");
}

} // namespace
