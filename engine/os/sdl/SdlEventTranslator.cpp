/*
 * Turns each SDL event into zero or more window messages appended to the caller's list, in the
 * order the window procedure should read them. Key events pass through virtualKeyOf and are then
 * split into system keys and ordinary ones. Characters come from two sources that must not
 * overlap: SDL's text events, and the key-downs of the few control keys for which SDL sends no
 * text. Nothing is remembered between events, but text events also consult SDL's current modifier
 * state.
 */
#include "os/sdl/SdlEventTranslator.h"

namespace os {

namespace {

// These are the places Windows gives the Alt state and the previous key state in a key message's
// lParam.
const int64_t kAltBit = int64_t(1) << 29;
const int64_t kWasDownBit = int64_t(1) << 30;

// Returns 0 for keys outside the digits and the period, which lets virtualKeyOf go on to its
// table. Keypad 7 gives 96 + 7 = 103 with Num Lock and kNavigation[7] = 36, the Home key, without
// it.
uint32_t keypadKey(SDL_Keycode key, bool numLock) {
    // Without Num Lock the keypad moves the cursor, as the navigation keys do.
    static const uint32_t kNavigation[10] = {45, 35, 40, 34, 37, 12, 39, 36, 38, 33};
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) {
        const int digit = key - SDLK_KP_1 + 1;
        return numLock ? 96 + digit : kNavigation[digit];
    }
    // SDL numbers keypad 0 after keypad 9, so it falls outside the range above and needs its own
    // case.
    if (key == SDLK_KP_0) {
        return numLock ? 96 : kNavigation[0];
    }
    if (key == SDLK_KP_PERIOD) {
        return numLock ? 110 : 46;
    }
    return 0;
}

// Left and right Shift, Ctrl and Alt share one number each, as do both Enter keys, so a reader of
// the messages cannot tell the sides apart. Zero means the key has no entry.
uint32_t otherKey(SDL_Keycode key) {
    struct Entry {
        SDL_Keycode key;
        uint32_t vk;
    };
    static const Entry kTable[] = {
        {SDLK_BACKSPACE, 8},      {SDLK_TAB, 9},
        {SDLK_RETURN, 13},        {SDLK_KP_ENTER, 13},
        {SDLK_LSHIFT, 16},        {SDLK_RSHIFT, 16},
        {SDLK_LCTRL, 17},         {SDLK_RCTRL, 17},
        {SDLK_LALT, 18},          {SDLK_RALT, 18},
        {SDLK_PAUSE, 19},         {SDLK_CAPSLOCK, 20},
        {SDLK_ESCAPE, 27},        {SDLK_SPACE, 32},
        {SDLK_PAGEUP, 33},        {SDLK_PAGEDOWN, 34},
        {SDLK_END, 35},           {SDLK_HOME, 36},
        {SDLK_LEFT, 37},          {SDLK_UP, 38},
        {SDLK_RIGHT, 39},         {SDLK_DOWN, 40},
        {SDLK_PRINTSCREEN, 44},   {SDLK_INSERT, 45},
        {SDLK_DELETE, 46},        {SDLK_LGUI, 91},
        {SDLK_RGUI, 92},          {SDLK_APPLICATION, 93},
        {SDLK_KP_MULTIPLY, 106},  {SDLK_KP_PLUS, 107},
        {SDLK_KP_MINUS, 109},     {SDLK_KP_DIVIDE, 111},
        {SDLK_NUMLOCKCLEAR, 144}, {SDLK_SCROLLLOCK, 145},
        {SDLK_SEMICOLON, 186},    {SDLK_EQUALS, 187},
        {SDLK_COMMA, 188},        {SDLK_MINUS, 189},
        {SDLK_PERIOD, 190},       {SDLK_SLASH, 191},
        {SDLK_BACKQUOTE, 192},    {SDLK_LEFTBRACKET, 219},
        {SDLK_BACKSLASH, 220},    {SDLK_RIGHTBRACKET, 221},
        {SDLK_QUOTE, 222},
    };
    for (const Entry& e : kTable) {
        if (e.key == key) {
            return e.vk;
        }
    }
    return 0;
}

// Alt without Ctrl, and F10, go to the system keys (menu keys), which queue no input.
bool isSystemKey(const SDL_Keysym& keysym) {
    const bool alt = (keysym.mod & KMOD_ALT) != 0;
    const bool ctrl = (keysym.mod & KMOD_CTRL) != 0;
    // Alt together with Ctrl remains ordinary input, while F10 is a system key whatever the
    // modifiers.
    return (alt && !ctrl) || keysym.sym == SDLK_F10;
}

// SDL sends no text for these keys; the characters come from their key-downs.
uint32_t controlCharacter(SDL_Keycode key) {
    switch (key) {
    case SDLK_BACKSPACE:
        return 8;
    case SDLK_TAB:
        return 9;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return 13;
    default:
        return 0;
    }
}

// Decodes the UTF-8 text and queues one Char message per UTF-16 unit, so a character above U+FFFF
// takes two messages.
void appendText(const char* utf8, std::vector<WindowMessage>& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        uint32_t cp = 0;
        int extra = 0;
        if (*p < 0x80) {
            cp = *p;
        } else if ((*p & 0xE0) == 0xC0) {
            cp = *p & 0x1F;
            extra = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            cp = *p & 0x0F;
            extra = 2;
        } else if ((*p & 0xF8) == 0xF0) {
            cp = *p & 0x07;
            extra = 3;
        } else {
            // A byte that cannot start a sequence is dropped alone, and decoding resumes at the
            // next one.
            ++p;
            continue;
        }
        ++p;
        bool valid = true;
        for (int i = 0; i < extra; ++i, ++p) {
            // The terminating zero fails this test too, so a sequence cut short never reads past
            // the string. The offending byte is not consumed: the outer loop looks at it again as
            // a possible start.
            if ((*p & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (*p & 0x3F);
        }
        if (!valid || cp > 0x10FFFF) {
            continue;
        }
        // Split into a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give
        // 0xD83D and whose lower ten bits 0x200 give 0xDE00. The high unit has to be queued first.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back({Msg::Char, 0xD800 + (cp >> 10), 1});
            out.push_back({Msg::Char, 0xDC00 + (cp & 0x3FF), 1});
        } else {
            out.push_back({Msg::Char, cp, 1});
        }
    }
}

void translateKey(const SDL_KeyboardEvent& key, std::vector<WindowMessage>& out) {
    // A key without a number is still queued, with 0 as its virtual key.
    const uint32_t vk = virtualKeyOf(key.keysym.sym, (key.keysym.mod & KMOD_NUM) != 0);
    const bool down = key.type == SDL_KEYDOWN;
    // The low bits hold the repeat count: each SDL event stands for one press, even while a key is
    // held.
    int64_t lParam = 1;
    if (key.keysym.mod & KMOD_ALT) {
        lParam |= kAltBit;
    }
    if (down && key.repeat) {
        lParam |= kWasDownBit;
    }
    // Returning here keeps system keys from producing characters, so Alt+Tab queues no tab.
    if (isSystemKey(key.keysym)) {
        out.push_back({down ? Msg::SysKeyDown : Msg::SysKeyUp, vk, lParam});
        return;
    }
    out.push_back({down ? Msg::KeyDown : Msg::KeyUp, vk, lParam});
    if (down) {
        // The character follows its own key-down, and auto-repeats pass here too, so a held
        // Backspace keeps sending 8.
        if (const uint32_t c = controlCharacter(key.keysym.sym)) {
            out.push_back({Msg::Char, c, lParam});
        }
    }
}

void translateButton(const SDL_MouseButtonEvent& button, std::vector<WindowMessage>& out) {
    const bool down = button.type == SDL_MOUSEBUTTONDOWN;
    Msg message;
    switch (button.button) {
    case SDL_BUTTON_LEFT:
        message = down ? Msg::LButtonDown : Msg::LButtonUp;
        break;
    case SDL_BUTTON_RIGHT:
        message = down ? Msg::RButtonDown : Msg::RButtonUp;
        break;
    case SDL_BUTTON_MIDDLE:
        message = down ? Msg::MButtonDown : Msg::MButtonUp;
        break;
    default:
        // Other buttons, such as the side ones, queue nothing.
        return;
    }
    out.push_back({message, 0, packPosition(button.x, button.y)});
}

} // namespace

uint32_t virtualKeyOf(SDL_Keycode key, bool numLock) {
    if (key >= SDLK_a && key <= SDLK_z) {
        // SDL's letter codes are the lowercase characters, while virtual keys use the uppercase
        // ones: SDLK_c gives 67.
        return 'A' + (key - SDLK_a);
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return key;
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) {
        return 112 + (key - SDLK_F1);
    }
    // SDL's codes for F13 onwards do not follow F12 directly, though the virtual keys do: F12 is
    // 123 and F13 is 124.
    if (key >= SDLK_F13 && key <= SDLK_F24) {
        return 124 + (key - SDLK_F13);
    }
    // Keypad Enter and the operators get 0 here and are found in the table instead.
    if (const uint32_t vk = keypadKey(key, numLock)) {
        return vk;
    }
    return otherKey(key);
}

void translateSdlEvent(const SDL_Event& event, std::vector<WindowMessage>& out) {
    switch (event.type) {
    case SDL_QUIT:
        out.push_back({Msg::Destroy, 0, 0});
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        translateKey(event.key, out);
        break;
    case SDL_TEXTINPUT: {
        // A text event carries no modifiers, so SDL's current state is asked. The test matches
        // isSystemKey: text typed with Alt alone must not become input when its key-down went to
        // the system keys.
        const SDL_Keymod mod = SDL_GetModState();
        if ((mod & KMOD_ALT) && !(mod & KMOD_CTRL)) {
            break;
        }
        appendText(event.text.text, out);
        break;
    }
    case SDL_MOUSEMOTION:
        out.push_back({Msg::MouseMove, 0, packPosition(event.motion.x, event.motion.y)});
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        translateButton(event.button, out);
        break;
    case SDL_MOUSEWHEEL: {
        int32_t delta = event.wheel.y * 120;
        // SDL reports a flipped wheel with its sign reversed, so negating restores the usual
        // direction.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
            delta = -delta;
        }
        // The delta sits in the upper half of the low 32 bits. One notch down is -120, which
        // becomes 0xFF88 and then 0xFF880000; the unsigned 16-bit step keeps the sign from
        // spreading into the bits above.
        out.push_back({Msg::MouseWheel, uint64_t(uint16_t(int16_t(delta))) << 16, 0});
        break;
    }
    default:
        break;
    }
}

} // namespace os
