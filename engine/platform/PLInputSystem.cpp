/*
 * Turns window messages into INEVENT records and hands them out in the order they came. Key
 * messages are translated through a table filled once in the constructor, and mouse moves and
 * buttons share a remembered position, so each of their records also carries the one before.
 * handleMessage queues nothing while queueingEnabled is off; a direct pushEvent is not held back
 * by it.
 */
#include "platform/PLInputSystem.h"

// The table starts zeroed, so a key not set below yields 0, the code for none.
PLInputSystem::PLInputSystem() : m_keyMap{} {
    m_keyMap[32] = 32;
    for (int c = '0'; c <= '9'; ++c) {
        m_keyMap[c] = c;
    }
    for (int c = 'A'; c <= 'Z'; ++c) {
        m_keyMap[c] = c;
    }
    for (int i = 0; i < 10; ++i) {
        m_keyMap[96 + i] = 160 + i; // keypad digits
    }
    for (int i = 0; i < 12; ++i) {
        m_keyMap[112 + i] = 129 + i; // F1 to F12
    }
    static const int32_t kPairs[][2] = {
        {8, 113},   {9, 114},   {13, 115},  {16, 117},  {17, 119},  {18, 121},  {19, 146},
        {20, 116},  {27, 128},  {33, 149},  {34, 152},  {35, 151},  {36, 148},  {37, 155},
        {38, 153},  {39, 156},  {40, 154},  {44, 144},  {45, 147},  {46, 150},  {91, 120},
        {92, 124},  {93, 123},  {106, 172}, {107, 175}, {109, 173}, {110, 174}, {111, 171},
        {144, 170}, {145, 145}, {186, 59},  {187, 43},  {188, 44},  {189, 45},  {190, 46},
        {191, 47},  {192, 96},  {219, 91},  {220, 92},  {221, 93},  {222, 39},
    };
    // No key listed here is set by the loops above, so the order of these steps does not matter.
    for (const auto& pair : kPairs) {
        m_keyMap[pair[0]] = pair[1];
    }
}

PLInputSystem::~PLInputSystem() = default;

int32_t PLInputSystem::keyCode(uint64_t virtualKey) const {
    // The index is unsigned, so this one comparison keeps every value inside the table.
    return virtualKey < 256 ? m_keyMap[virtualKey] : 0;
}

// The old position must be saved before it is overwritten: a message at x 10 and then one at x 15
// give the second event x 15 and prevX 10.
void PLInputSystem::setMousePosition(INEVENT& event, int64_t lParam) {
    m_prevMouseX = m_mouseX;
    m_prevMouseY = m_mouseY;
    m_mouseX = os::positionX(lParam);
    m_mouseY = os::positionY(lParam);
    event.x = m_mouseX;
    event.y = m_mouseY;
    event.prevX = m_prevMouseX;
    event.prevY = m_prevMouseY;
}

void PLInputSystem::handleMessage(const void*, os::Msg message, uint64_t wParam, int64_t lParam) {
    // Leaving this early also skips the mouse position, which stays at the last message handled.
    if (!queueingEnabled) {
        return;
    }
    INEVENTPtr event(new INEVENT());
    INEVENT& e = *event;
    using os::Msg;
    switch (message) {
    case Msg::KeyDown:
        e.device = INEVENT::DEVICE_KEYBOARD;
        // Bit 1 lies inside the repeat count: only counts of 2 or 3 read as a repeat.
        e.action = (lParam & 2) ? INEVENT::ACTION_REPEAT : INEVENT::ACTION_DOWN;
        // A key without a mapping is still queued, with code 0.
        e.code = static_cast<uint32_t>(keyCode(wParam));
        break;
    case Msg::KeyUp:
        e.device = INEVENT::DEVICE_KEYBOARD;
        e.action = INEVENT::ACTION_UP;
        e.code = static_cast<uint32_t>(keyCode(wParam));
        break;
    case Msg::Char:
        e.device = INEVENT::DEVICE_KEYBOARD;
        e.action = INEVENT::ACTION_CHAR;
        e.code = static_cast<uint32_t>(wParam & 0xFFFF);
        break;
    case Msg::MouseMove:
        e.device = INEVENT::DEVICE_MOUSE;
        e.action = INEVENT::ACTION_MOVE;
        setMousePosition(e, lParam);
        break;
    case Msg::LButtonDown:
    case Msg::LButtonUp:
    case Msg::RButtonDown:
    case Msg::RButtonUp:
        e.device = INEVENT::DEVICE_MOUSE;
        e.action = (message == Msg::LButtonDown || message == Msg::RButtonDown)
                       ? INEVENT::ACTION_DOWN
                       : INEVENT::ACTION_UP;
        e.code = (message == Msg::RButtonDown || message == Msg::RButtonUp) ? 1 : 0;
        setMousePosition(e, lParam);
        break;
    case Msg::MouseWheel:
        e.device = INEVENT::DEVICE_MOUSE;
        e.action = INEVENT::ACTION_WHEEL;
        // The high word is read as signed: 0xFF88 becomes -120.
        e.x = static_cast<int16_t>(static_cast<uint16_t>((wParam >> 16) & 0xFFFF));
        break;
    default:
        return;
    }
    pushEvent(event);
}

void PLInputSystem::pushEvent(const INEVENTPtr& event) {
    if (event) {
        m_queue.push_back(event);
    }
}

INEVENTPtr PLInputSystem::popEvent() {
    if (m_queue.empty()) {
        return nullptr;
    }
    // Takes its own reference first, since pop_front drops the queue's.
    INEVENTPtr event = m_queue.front();
    m_queue.pop_front();
    return event;
}
