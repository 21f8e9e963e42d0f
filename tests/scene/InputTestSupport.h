// The input tests' pieces: records pushed onto the platform queue, entities with mice and
// keyboards made in one call, and a listener that writes down every input event it hears.
#pragma once

#include "SceneTestSupport.h"
#include "platform/PLInputSystem.h"
#include "scene/KZCOInputSystem.h"

#include <string>
#include <vector>

namespace scenetest {

using entitytest::label;

// Turns each input event it is connected to into one line of text, such as "down a 5,7" for an
// entity labelled a, so that a test can compare order, receiver and arguments as plain strings.
class InputLog : public KZEventListener {
public:
    // Read and emptied by InputTest::route. sink points here at first, so a copied InputLog would
    // still write into the original's vector.
    std::vector<std::string> log;
    // Another log to write into, so several listeners keep one order; and a mark of this one.
    std::vector<std::string>* sink = &log;
    // Put before the text as it stands: with "B:" the line "click a" becomes "B:click a".
    std::string prefix;

    void watchMouse(COMouse* mouse) {
        mouse->eventMouseIn.connect(this, &InputLog::in);
        mouse->eventMouseOut.connect(this, &InputLog::out);
        mouse->eventLeftMouseDown.connect(this, &InputLog::leftDown);
        mouse->eventLeftMouseUp.connect(this, &InputLog::leftUp);
        mouse->eventLeftMouseClick.connect(this, &InputLog::leftClick);
        mouse->eventRightMouseDown.connect(this, &InputLog::rightDown);
        mouse->eventRightMouseUp.connect(this, &InputLog::rightUp);
        mouse->eventRightMouseClick.connect(this, &InputLog::rightClick);
    }
    void watchKeyboard(COKeyboard* keyboard) {
        keyboard->eventKeyDown.connect(this, &InputLog::keyDown);
        keyboard->eventKeyUp.connect(this, &InputLog::keyUp);
        keyboard->eventChar.connect(this, &InputLog::character);
        keyboard->eventFocusChanged.connect(this, &InputLog::focusChanged);
        keyboard->eventContainsFocusChanged.connect(this, &InputLog::containsChanged);
    }
    // Connects to the input system itself and not to a component. These lines begin with "G",
    // which tells them from a component's own event for the same press. The fixture does not call
    // this, so a test that wants global events must.
    void watchGlobal(KZCOInputSystem* input) {
        input->eventLeftMouseDown.connect(this, &InputLog::globalLeftDown);
        input->eventLeftMouseUp.connect(this, &InputLog::globalLeftUp);
        input->eventRightMouseDown.connect(this, &InputLog::globalRightDown);
        input->eventMouseMove.connect(this, &InputLog::globalMove);
        input->eventKeyDown.connect(this, &InputLog::globalKeyDown);
        input->eventKeyUp.connect(this, &InputLog::globalKeyUp);
    }

    void in(KZEntity* e) { add("in " + label(e)); }
    void out(KZEntity* e) { add("out " + label(e)); }
    void leftDown(KZEntity* e, int x, int y) { add("down " + label(e) + at(x, y)); }
    void leftUp(KZEntity* e, int x, int y) { add("up " + label(e) + at(x, y)); }
    void leftClick(KZEntity* e) { add("click " + label(e)); }
    // The right-button handlers leave out the position, so the expected text is just "rdown a".
    void rightDown(KZEntity* e, int, int) { add("rdown " + label(e)); }
    void rightUp(KZEntity* e, int, int) { add("rup " + label(e)); }
    void rightClick(KZEntity* e) { add("rclick " + label(e)); }
    void globalLeftDown(KZEntity* e, int x, int y) { add("G down " + label(e) + at(x, y)); }
    void globalLeftUp(KZEntity* e, int x, int y) { add("G up " + label(e) + at(x, y)); }
    void globalRightDown(KZEntity* e, int, int) { add("G rdown " + label(e)); }
    // Both pairs are written in argument order: 1, 2, 3, 4 gives "G move 1,2 3,4".
    void globalMove(int px, int py, int x, int y) { add("G move" + at(px, py) + at(x, y)); }
    void globalKeyDown(KZEntity* e, int code) { add("G key " + label(e) + code_(code)); }
    void globalKeyUp(KZEntity* e, int code) { add("G keyup " + label(e) + code_(code)); }
    void keyDown(KZEntity* e, int code) { add("key " + label(e) + code_(code)); }
    void keyUp(KZEntity* e, int code) { add("keyup " + label(e) + code_(code)); }
    void character(KZEntity* e, int code) { add("char " + label(e) + code_(code)); }
    void focusChanged(KZEntity* e) { add("focus " + label(e)); }
    void containsChanged(KZEntity* e) { add("contains " + label(e)); }

private:
    // Every handler ends here, so a changed sink or prefix applies to all of them.
    void add(const std::string& text) { sink->push_back(prefix + text); }
    // Starts with a space so that it can follow a label directly: at(5, 7) is " 5,7".
    static std::string at(int x, int y) {
        return " " + std::to_string(x) + "," + std::to_string(y);
    }
    // The trailing underscore is needed: the handlers have a parameter named code, which would
    // hide a function of that name.
    static std::string code_(int code) { return " " + std::to_string(code); }
};

// Tests build entities with the helpers, queue records with move, press, release and key, then
// call route and compare the lines it returns.
class InputTest : public EntityTest {
public:
    void SetUp() override {
        EntityTest::SetUp();
        input = KZCOInputSystem::instance();
        queue = PLInputSystem::instance();
        // The queue is a shared instance, so records left by an earlier test are thrown away
        // before the first route.
        while (queue->popEvent()) {
        }
    }

    // A named child of parent with a node of the given box.
    KZEntity* entity(KZEntity* parent, const std::string& name, const NodeSetup& setup,
                     int zOrder = 0) {
        KZEntity* e = parent->addNewChild(zOrder, "");
        e->setName(name);
        addNode(e, setup);
        return e;
    }
    KZEntity* mouseEntity(KZEntity* parent, const std::string& name, const NodeSetup& setup,
                          int zOrder = 0) {
        KZEntity* e = entity(parent, name, setup, zOrder);
        // Connected as soon as the mouse exists, so a test need not attach the log itself.
        log.watchMouse(e->addComponent<COMouse>());
        return e;
    }
    // Adds no node: keyboard records carry no position, and key() pushes them with 0, 0.
    KZEntity* keyEntity(KZEntity* parent, const std::string& name, int zOrder = 0) {
        KZEntity* e = parent->addNewChild(zOrder, "");
        e->setName(name);
        log.watchKeyboard(e->addComponent<COKeyboard>());
        return e;
    }

    // code holds the button for mouse records and the key for keyboard records. The record only
    // waits in the queue; it is handled when route updates the input system.
    void push(int device, int action, int x, int y, uint32_t code) {
        INEVENTPtr record(new INEVENT());
        record->device = device;
        record->action = action;
        record->x = x;
        record->y = y;
        record->code = code;
        queue->pushEvent(record);
    }
    void move(int x, int y) { push(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_MOVE, x, y, 0); }
    void press(int x, int y, uint32_t button = 0) {
        push(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_DOWN, x, y, button);
    }
    void release(int x, int y, uint32_t button = 0) {
        push(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_UP, x, y, button);
    }
    void key(int action, uint32_t code) { push(INEVENT::DEVICE_KEYBOARD, action, 0, 0, code); }

    // Routes what was queued and returns the events heard, clearing the log.
    std::vector<std::string> route() {
        input->update();
        // Copied before the clear, so the next call returns only newer events. It reads log.log
        // and not the sink, so a second listener shows up here in order once its sink is &log.log.
        std::vector<std::string> heard = log.log;
        log.log.clear();
        return heard;
    }

    std::string focusName() { return label(input->getFocusEntity()); }

    // Both pointers are fetched in SetUp after the base fixture is ready and are not owned here.
    KZCOInputSystem* input = nullptr;
    PLInputSystem* queue = nullptr;
    InputLog log;
};

} // namespace scenetest
