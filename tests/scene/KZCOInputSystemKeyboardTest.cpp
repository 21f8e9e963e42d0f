#include "InputTestSupport.h"

#include "support/LogCapture.h"

#include <functional>

using namespace scenetest;
using V = std::vector<std::string>;

namespace {

constexpr uint32_t kTab = 114, kShift = 117, kCtrl = 119;

using Step = std::function<void(KZCOInputSystem*)>;
const Step kNext = [](KZCOInputSystem* input) { input->focusNext(); };
const Step kPrevious = [](KZCOInputSystem* input) { input->focusPrevious(); };
const Step kNextGroup = [](KZCOInputSystem* input) { input->focusNextGroup(); };
const Step kPreviousGroup = [](KZCOInputSystem* input) { input->focusPreviousGroup(); };

class KeyboardTest : public InputTest {
public:
    // A keyboard whose events go into the shared log marked with its name.
    COKeyboard* markedKeyboard(KZEntity* e) {
        marks.emplace_back(new InputLog());
        marks.back()->sink = &log.log;
        marks.back()->prefix = e->name() + ":";
        COKeyboard* keyboard = e->addComponent<COKeyboard>();
        marks.back()->watchKeyboard(keyboard);
        return keyboard;
    }
    void focusOn(KZEntity* e) {
        ASSERT_TRUE(input->requestFocusOn(e));
        log.log.clear();
    }
    std::vector<std::unique_ptr<InputLog>> marks;
};

class ShiftProbe : public KZEventListener {
public:
    KZCOInputSystem* input = nullptr;
    std::vector<bool> seen;
    void onKey(KZEntity*, int) { seen.push_back(input->getShiftIsDown()); }
};

class KeyboardRemover : public KZEventListener {
public:
    void onKey(KZEntity* e, int) { e->removeComponent(COKeyboard::classId()); }
};

TEST_F(KeyboardTest, KeysBubbleFromTheFocusToEveryAncestorKeyboard) {
    KZEntity* group = holder->addNewChild(0, "");
    group->setName("G");
    markedKeyboard(group);
    KZEntity* gap = group->addNewChild(0, "");
    KZEntity* field = keyEntity(gap, "F");
    focusOn(field);
    log.watchGlobal(input);
    key(INEVENT::ACTION_DOWN, 65);
    key(INEVENT::ACTION_CHAR, 97);
    key(INEVENT::ACTION_REPEAT, 65);
    key(INEVENT::ACTION_UP, 65);
    push(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_WHEEL, 120, 0, 0);
    EXPECT_EQ(route(), (V{"key F 65", "G:key F 65", "G key F 65", "char F 97", "G:char F 97",
                          "keyup F 65", "G:keyup F 65", "G keyup F 65"}));

    // A focused keyboard removed by its own listener: no ancestor hears it, the global gets null.
    KeyboardRemover remover;
    field->getComponent<COKeyboard>()->eventKeyDown.connect(&remover, &KeyboardRemover::onKey);
    key(INEVENT::ACTION_DOWN, 66);
    EXPECT_EQ(route(), (V{"key F 66", "G key null 66"}));
}

TEST_F(KeyboardTest, ModifierFlagsChangeAfterTheirOwnKeyEvents) {
    KZEntity* field = keyEntity(holder, "F");
    focusOn(field);
    ShiftProbe probe;
    probe.input = input;
    input->eventKeyDown.connect(&probe, &ShiftProbe::onKey);
    input->eventKeyUp.connect(&probe, &ShiftProbe::onKey);
    key(INEVENT::ACTION_DOWN, kShift);
    key(INEVENT::ACTION_DOWN, 65);
    key(INEVENT::ACTION_UP, kShift);
    key(INEVENT::ACTION_UP, 65);
    route();
    EXPECT_EQ(probe.seen, (std::vector<bool>{false, true, true, false}));
    key(INEVENT::ACTION_DOWN, 125);
    route();
    EXPECT_TRUE(input->getCtrlIsDown());
    key(INEVENT::ACTION_UP, 125);
    route();
    EXPECT_FALSE(input->getCtrlIsDown());
}

TEST_F(KeyboardTest, RequestsFindAFocusableEntityAtOrBelowAndRememberIt) {
    // A text box whose children carry no keyboards takes the focus itself.
    KZEntity* textBox = keyEntity(holder, "box");
    textBox->addNewChild(0, "");
    EXPECT_TRUE(input->requestFocusOn(textBox));
    EXPECT_EQ(focusName(), "box");

    // A panel with keyboard-bearing children never holds it: the first child, then the last.
    KZEntity* panel = keyEntity(holder, "panel");
    KZEntity* second = keyEntity(panel, "second", 2);
    KZEntity* first = keyEntity(panel, "first", 1);
    EXPECT_TRUE(input->requestFocusOn(panel));
    EXPECT_EQ(focusName(), "first");
    input->requestFocusOn(second);
    input->requestFocusOn(textBox);
    EXPECT_TRUE(input->requestFocusOn(panel));
    EXPECT_EQ(focusName(), "second");

    // Disabled keyboards refuse; entities outside the registry fail without effect.
    first->getComponent<COKeyboard>()->setEnabled(false);
    EXPECT_FALSE(input->requestFocusOn(first));
    EXPECT_FALSE(input->requestFocusOn(holder->addNewChild(0, "")));
    EXPECT_FALSE(input->requestFocusOn(nullptr));
    EXPECT_EQ(focusName(), "second");
    EXPECT_TRUE(second->getComponent<COKeyboard>()->hasFocus());
    EXPECT_TRUE(panel->getComponent<COKeyboard>()->containsFocus());
}

TEST_F(KeyboardTest, FocusChangesTellTheNewPlaceFirstAndOnlyAncestorsWhoseStateChanged) {
    KZEntity* common = holder->addNewChild(0, "");
    common->setName("common");
    markedKeyboard(common);
    KZEntity* left = common->addNewChild(0, "");
    left->setName("L");
    markedKeyboard(left);
    KZEntity* x = keyEntity(left, "X");
    KZEntity* y = keyEntity(common, "Y");
    focusOn(x);
    input->requestFocusOn(y);
    EXPECT_EQ(log.log, (V{"focus Y", "contains Y", "focus X", "contains X", "L:contains L"}));

    // A keyboard added to an ancestor of the focus knows at once that it contains it.
    EXPECT_TRUE(holder->addComponent<COKeyboard>()->containsFocus());
    EXPECT_FALSE(keyEntity(holder, "elsewhere")->getComponent<COKeyboard>()->containsFocus());
    EXPECT_EQ(focusName(), "Y");
}

// Fields A1, A2, A3 in a group G, and a second group H with B1, B2, all under the holder.
class TraversalTest : public KeyboardTest {
public:
    void SetUp() override {
        KeyboardTest::SetUp();
        g = keyEntity(holder, "G", 1);
        for (int i = 3; i >= 1; --i) {
            keyEntity(g, "A" + std::to_string(i), i);
        }
        h = keyEntity(holder, "H", 2);
        keyEntity(h, "B1", 1);
        keyEntity(h, "B2", 2);
    }
    KZEntity* named(const std::string& name) { return system->getByName(name); }

    // Runs step from each start and gives where the focus went.
    V stepsFrom(const V& starts, const std::function<void(KZCOInputSystem*)>& step) {
        V out;
        for (const std::string& start : starts) {
            input->requestFocusOn(named(start));
            step(input);
            out.push_back(focusName());
        }
        return out;
    }

    KZEntity* g = nullptr;
    KZEntity* h = nullptr;
};

TEST_F(TraversalTest, ByEntityWrapsInsideTheGroup) {
    EXPECT_EQ(stepsFrom({"A1", "A2", "A3", "B2"}, kNext), (V{"A2", "A3", "A1", "B1"}));
    EXPECT_EQ(stepsFrom({"A1", "A3", "B1"}, kPrevious), (V{"A3", "A2", "B2"}));
}

TEST_F(TraversalTest, ByGroupMovesToTheOtherGroupsRememberedPlace) {
    input->requestFocusOn(named("B2"));
    EXPECT_EQ(stepsFrom({"A2"}, kNextGroup), V{"B2"});
    EXPECT_EQ(stepsFrom({"B1"}, kNextGroup), V{"A2"});
    EXPECT_EQ(stepsFrom({"B1"}, kPreviousGroup), V{"A2"});
    // A group that may not be left keeps the focus inside.
    g->getComponent<COKeyboard>()->groupMayBeLeft = false;
    EXPECT_EQ(stepsFrom({"A3"}, kNextGroup), V{"A3"});
}

TEST_F(TraversalTest, TabKeysMoveOnlyWhenTheirNavigationIsSwitchedOn) {
    for (const char* name : {"A1", "A2", "A3", "B1", "B2"}) {
        COKeyboard* keyboard = named(name)->getComponent<COKeyboard>();
        keyboard->tabNavigation = true;
        keyboard->groupNavigation = std::string(name) == "A2";
    }
    input->requestFocusOn(named("A1"));
    key(INEVENT::ACTION_DOWN, kTab);
    route();
    EXPECT_EQ(focusName(), "A2");
    key(INEVENT::ACTION_DOWN, kShift);
    key(INEVENT::ACTION_DOWN, kTab);
    key(INEVENT::ACTION_UP, kShift);
    route();
    EXPECT_EQ(focusName(), "A1");
    input->requestFocusOn(named("A2"));
    key(INEVENT::ACTION_DOWN, kCtrl);
    key(INEVENT::ACTION_DOWN, kTab);
    key(INEVENT::ACTION_UP, kCtrl);
    route();
    EXPECT_EQ(focusName(), "B1");
    // The group flag is off on B1: Ctrl+Tab does nothing there.
    key(INEVENT::ACTION_DOWN, kCtrl);
    key(INEVENT::ACTION_DOWN, kTab);
    key(INEVENT::ACTION_UP, kCtrl);
    route();
    EXPECT_EQ(focusName(), "B1");
}

TEST_F(TraversalTest, EnablingOrDisablingTheFocusedKeyboardMovesTheFocusOn) {
    input->requestFocusOn(named("A1"));
    named("A1")->getComponent<COKeyboard>()->setEnabled(true);
    EXPECT_EQ(focusName(), "A2");
    for (const char* name : {"A1", "A3"}) {
        named(name)->getComponent<COKeyboard>()->setEnabled(false);
    }
    // Nobody else in the group accepts: the traversal comes back and the focus stays.
    named("A2")->getComponent<COKeyboard>()->setEnabled(false);
    EXPECT_EQ(focusName(), "A2");
}

TEST_F(TraversalTest, AMousePressFocusesThroughTheNearestAcceptingAncestor) {
    input->requestFocusOn(named("A3"));
    input->requestFocusOn(named("B1"));
    KZEntity* button = entity(g, "button", {0, 0, 10, 10});
    button->addComponent<COMouse>();
    move(5, 5);
    press(5, 5);
    route();
    EXPECT_EQ(focusName(), "A3");
    // Already inside that group: the focus stays where it is.
    input->requestFocusOn(named("A1"));
    press(5, 5);
    route();
    EXPECT_EQ(focusName(), "A1");
}

// Every traversal ends, even when it never meets the focus entity as a leaf again.
TEST_F(TraversalTest, TraversalsEndOnATreeWhereNothingAccepts) {
    input->requestFocusOn(named("A1"));
    keyEntity(named("A1"), "below")->getComponent<COKeyboard>()->setEnabled(false);
    for (const char* name : {"A2", "A3", "B1", "B2"}) {
        named(name)->getComponent<COKeyboard>()->setEnabled(false);
    }
    for (const auto& step : {kNext, kPrevious, kNextGroup, kPreviousGroup}) {
        step(input);
        EXPECT_EQ(input->getFocusId(), named("A1")->id());
    }
    // The focused keyboard removed (its node goes with it): forward still ends, backward
    // reports the missing child.
    named("A1")->clearChildren();
    named("A1")->removeComponent(COKeyboard::classId());
    named("A1")->update(0);
    input->focusNext();
    EXPECT_EQ(input->getFocusId(), named("A1")->id());
    LogCapture capture;
    input->focusPrevious();
    EXPECT_EQ(capture.count("parent doesn't have the child that is the focus!"), 1);
}

} // namespace
