/*
 * Feeds window messages to the input singleton and checks the event that each one leaves in its
 * queue. The fixture turns queueing on and destroys the singleton after each test, so no queue or
 * mouse position passes from one test to the next. Within a test the last mouse position does
 * carry over: it becomes prevX and prevY of the next mouse event, which several tests use to see
 * what a message left behind.
 */
#include "platform/PLInputSystem.h"

#include <gtest/gtest.h>

namespace {

using os::Msg;

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        input = PLInputSystem::instance();
        input->queueingEnabled = true;
    }
    void TearDown() override { PLInputSystem::destroy(); }

    // Pops one event only, so the result belongs to this message as long as the queue was empty
    // before. It is null when the message queued nothing.
    INEVENTPtr handle(Msg message, uint64_t wParam = 0, int64_t lParam = 0) {
        input->handleMessage(nullptr, message, wParam, lParam);
        return input->popEvent();
    }

    PLInputSystem* input = nullptr;
};

TEST_F(InputTest, KeyMapGivesEngineCodes) {
    // Each pair is a Windows virtual-key number and the engine code expected for it. Runs shift by
    // a constant, such as 96 to 105 becoming 160 to 169. Keys without an engine code give 0, and
    // so do numbers past the table, such as 256 and 70000.
    const std::pair<uint64_t, int32_t> cases[] = {
        {32, 32},   {'0', '0'}, {'9', '9'}, {'A', 'A'}, {'Z', 'Z'}, {96, 160},  {105, 169},
        {112, 129}, {123, 140}, {124, 0},   {8, 113},   {9, 114},   {13, 115},  {16, 117},
        {17, 119},  {18, 121},  {19, 146},  {20, 116},  {27, 128},  {33, 149},  {34, 152},
        {35, 151},  {36, 148},  {37, 155},  {38, 153},  {39, 156},  {40, 154},  {44, 144},
        {45, 147},  {46, 150},  {91, 120},  {92, 124},  {93, 123},  {106, 172}, {107, 175},
        {108, 0},   {109, 173}, {110, 174}, {111, 171}, {144, 170}, {145, 145}, {160, 0},
        {165, 0},   {186, 59},  {187, 43},  {188, 44},  {189, 45},  {190, 46},  {191, 47},
        {192, 96},  {219, 91},  {220, 92},  {221, 93},  {222, 39},  {255, 0},   {256, 0},
        {70000, 0},
    };
    for (const auto& [vk, code] : cases) {
        SCOPED_TRACE(vk);
        EXPECT_EQ(input->keyCode(vk), code);
        INEVENTPtr down = handle(Msg::KeyDown, vk, 1);
        // A key that maps to 0 still queues its event, so this holds for every row.
        ASSERT_TRUE(down);
        EXPECT_EQ(down->device, INEVENT::DEVICE_KEYBOARD);
        EXPECT_EQ(down->code, uint32_t(code));
    }
}

TEST_F(InputTest, KeyActionsFollowTheRepeatCount) {
    struct Case {
        Msg message;
        // The low bits hold the repeat count and bit 30 says the key was already down. Only a
        // count above 1 makes a repeat; bit 30 with a count of 1 stays a plain press.
        int64_t lParam;
        int32_t action;
    } cases[] = {{Msg::KeyDown, 1, INEVENT::ACTION_DOWN},
                 {Msg::KeyDown, 1 | (int64_t(1) << 30), INEVENT::ACTION_DOWN}, // auto-repeat
                 {Msg::KeyDown, 2, INEVENT::ACTION_REPEAT},
                 {Msg::KeyDown, 3, INEVENT::ACTION_REPEAT},
                 {Msg::KeyUp, 1, INEVENT::ACTION_UP}};
    for (const Case& c : cases) {
        INEVENTPtr e = handle(c.message, 'A', c.lParam);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->action, c.action);
    }
}

TEST_F(InputTest, NothingIsQueuedOrMovedBeforeQueueingIsOn) {
    input->queueingEnabled = false;
    input->handleMessage(nullptr, Msg::MouseMove, 0, os::packPosition(50, 60));
    input->handleMessage(nullptr, Msg::KeyDown, 'A', 1);
    EXPECT_FALSE(input->popEvent());
    input->queueingEnabled = true;
    INEVENTPtr move = handle(Msg::MouseMove, 0, os::packPosition(5, 6));
    // The move to (50, 60) came while queueing was off, so it must not show up as the previous
    // position.
    EXPECT_EQ(move->prevX, 0);
    EXPECT_EQ(move->prevY, 0);
}

TEST_F(InputTest, MouseEventsCarryPositionAndPreviousPosition) {
    INEVENTPtr first = handle(Msg::MouseMove, 0, os::packPosition(10, -20));
    EXPECT_EQ(first->device, INEVENT::DEVICE_MOUSE);
    EXPECT_EQ(first->action, INEVENT::ACTION_MOVE);
    EXPECT_EQ(first->x, 10);
    EXPECT_EQ(first->y, -20);
    EXPECT_EQ(first->prevX, 0);
    // The synthetic release at the origin becomes the previous position of the next event.
    INEVENTPtr up = handle(Msg::LButtonUp, 0, 0);
    EXPECT_EQ(up->action, INEVENT::ACTION_UP);
    EXPECT_EQ(up->code, 0u);
    EXPECT_EQ(up->prevX, 10);
    INEVENTPtr down = handle(Msg::RButtonDown, 0, os::packPosition(7, 8));
    EXPECT_EQ(down->action, INEVENT::ACTION_DOWN);
    EXPECT_EQ(down->code, 1u);
    EXPECT_EQ(down->prevX, 0);
    EXPECT_EQ(down->prevY, 0);
    EXPECT_EQ(down->x, 7);
}

TEST_F(InputTest, WheelCarriesItsSignedDeltaOnly) {
    handle(Msg::MouseMove, 0, os::packPosition(3, 4));
    for (int16_t delta : {120, -120}) {
        // The delta travels in bits 16 to 31 of wParam. Going through uint16_t keeps the sign of
        // -120 out of the higher bits.
        INEVENTPtr wheel =
            handle(Msg::MouseWheel, uint64_t(uint16_t(delta)) << 16, os::packPosition(99, 99));
        ASSERT_TRUE(wheel);
        EXPECT_EQ(wheel->action, INEVENT::ACTION_WHEEL);
        EXPECT_EQ(wheel->x, delta);
        EXPECT_EQ(wheel->y, 0);
        EXPECT_EQ(wheel->prevX, 0);
    }
    // The wheel's (99, 99) was not remembered: the previous position is still that of the move to
    // (3, 4).
    EXPECT_EQ(handle(Msg::MouseMove, 0, os::packPosition(1, 1))->prevX, 3);
}

TEST_F(InputTest, MessagesWithoutInputQueueNothing) {
    for (Msg m : {Msg::SysKeyDown, Msg::SysKeyUp, Msg::MButtonDown, Msg::MButtonUp, Msg::Destroy,
                  Msg::Quit}) {
        EXPECT_FALSE(handle(m, 13, os::packPosition(1, 1)));
    }
    EXPECT_EQ(handle(Msg::MouseMove, 0, os::packPosition(2, 2))->prevX, 0);
}

TEST_F(InputTest, CharactersAreOneUtf16UnitEach) {
    // 0xD83D is the first half of a surrogate pair; it passes through alone, without waiting for
    // the second half.
    INEVENTPtr c = handle(Msg::Char, 0xD83D, 1);
    EXPECT_EQ(c->action, INEVENT::ACTION_CHAR);
    EXPECT_EQ(c->code, 0xD83Du);
}

TEST_F(InputTest, QueueIsFirstInFirstOut) {
    INEVENTPtr a(new INEVENT()), b(new INEVENT());
    input->pushEvent(a);
    input->pushEvent(b);
    EXPECT_EQ(input->popEvent(), a);
    EXPECT_EQ(input->popEvent(), b);
    EXPECT_FALSE(input->popEvent());
}

} // namespace
