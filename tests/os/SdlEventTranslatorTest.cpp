/*
 * Feeds hand-built SDL events to the translator and checks the window messages that come out:
 * their kind, their order, and the values packed into wParam and lParam. Key events carry their
 * own modifiers, so most cases need nothing but the event. Text events carry none, so the text
 * test sets SDL's global modifier state and clears it again at the end. One event may give no
 * message, one, or several, which is why many checks look at the count before the contents.
 */
#include "os/sdl/SdlEventTranslator.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using os::Msg;
using os::WindowMessage;

// The vector starts empty on every call, so a size checked by a test counts the messages of that
// one event.
std::vector<WindowMessage> translate(const SDL_Event& event) {
    std::vector<WindowMessage> out;
    os::translateSdlEvent(event, out);
    return out;
}

// SDL_Event is a union whose members all begin with the type, so both type assignments reach the
// same storage. Zeroing the event first leaves the fields not set here, such as the scancode, at
// 0.
SDL_Event keyEvent(Uint32 type, SDL_Keycode key, Uint16 mod = KMOD_NONE, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.type = type;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

// Keypad digits and the period depend on Num Lock: keypad 7 is 103 with it and 36 without. Left
// and right modifiers share one number, and a key without a number, such as volume up, gives 0.
TEST(SdlEventTranslatorTest, KeysGetTheirVirtualKeyNumbers) {
    const struct {
        SDL_Keycode key;
        bool numLock;
        uint32_t vk;
    } cases[] = {
        {SDLK_a, false, 'A'},         {SDLK_z, false, 'Z'},
        {SDLK_0, false, '0'},         {SDLK_SPACE, false, 32},
        {SDLK_BACKSPACE, false, 8},   {SDLK_RETURN, false, 13},
        {SDLK_KP_ENTER, false, 13},   {SDLK_LSHIFT, false, 16},
        {SDLK_RSHIFT, false, 16},     {SDLK_LCTRL, false, 17},
        {SDLK_RCTRL, false, 17},      {SDLK_RALT, false, 18},
        {SDLK_ESCAPE, false, 27},     {SDLK_LEFT, false, 37},
        {SDLK_DOWN, false, 40},       {SDLK_DELETE, false, 46},
        {SDLK_F1, false, 112},        {SDLK_F12, false, 123},
        {SDLK_F13, false, 124},       {SDLK_KP_0, true, 96},
        {SDLK_KP_7, true, 103},       {SDLK_KP_PERIOD, true, 110},
        {SDLK_KP_0, false, 45},       {SDLK_KP_7, false, 36},
        {SDLK_KP_5, false, 12},       {SDLK_KP_PERIOD, false, 46},
        {SDLK_KP_PLUS, false, 107},   {SDLK_KP_DIVIDE, false, 111},
        {SDLK_SEMICOLON, false, 186}, {SDLK_QUOTE, false, 222},
        {SDLK_BACKQUOTE, false, 192}, {SDLK_LEFTBRACKET, false, 219},
        {SDLK_LGUI, false, 91},       {SDLK_NUMLOCKCLEAR, false, 144},
        {SDLK_VOLUMEUP, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.key));
        EXPECT_EQ(os::virtualKeyOf(c.key, c.numLock), c.vk);
    }
    // Num Lock travels in the event's modifiers.
    const auto messages = translate(keyEvent(SDL_KEYDOWN, SDLK_KP_1, KMOD_NUM));
    ASSERT_EQ(messages.size(), 1u);
    // Keypad digits count up from 96, so keypad 1 is 97.
    EXPECT_EQ(messages[0].wParam, 97u);
}

// The low bits of lParam hold a count of 1, bit 29 says Alt is down and bit 30 marks a repeat. Alt
// alone turns KeyDown into SysKeyDown; with Ctrl held too it stays KeyDown but keeps bit 29. F10
// is a SysKeyDown even without Alt, with bit 29 clear.
TEST(SdlEventTranslatorTest, KeyMessagesCarryRepeatAndAltAsTheWindowReadsThem) {
    const struct {
        const char* name;
        SDL_Event event;
        Msg message;
        uint64_t wParam;
        int64_t lParam;
    } cases[] = {
        {"down", keyEvent(SDL_KEYDOWN, SDLK_a), Msg::KeyDown, 'A', 1},
        {"repeat", keyEvent(SDL_KEYDOWN, SDLK_a, KMOD_NONE, true), Msg::KeyDown, 'A',
         1 | (int64_t(1) << 30)},
        {"up", keyEvent(SDL_KEYUP, SDLK_a), Msg::KeyUp, 'A', 1},
        {"alt combination", keyEvent(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT), Msg::SysKeyDown, 13,
         1 | (int64_t(1) << 29)},
        {"alt repeat", keyEvent(SDL_KEYDOWN, SDLK_RETURN, KMOD_RALT, true), Msg::SysKeyDown, 13,
         1 | (int64_t(1) << 29) | (int64_t(1) << 30)},
        {"F10", keyEvent(SDL_KEYDOWN, SDLK_F10), Msg::SysKeyDown, 121, 1},
        {"ctrl and alt", keyEvent(SDL_KEYDOWN, SDLK_a, KMOD_LALT | KMOD_LCTRL), Msg::KeyDown, 'A',
         1 | (int64_t(1) << 29)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto messages = translate(c.event);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages[0].message, c.message);
        EXPECT_EQ(messages[0].wParam, c.wParam);
        EXPECT_EQ(messages[0].lParam, c.lParam);
    }
}

// The character follows the key message, so it is the second of two. Releasing the key, or
// pressing it under Alt, leaves the key message alone.
TEST(SdlEventTranslatorTest, ControlKeysMakeTheirCharactersThemselves) {
    for (auto [key, character] : {std::pair{SDLK_BACKSPACE, 8u},
                                  {SDLK_TAB, 9u},
                                  {SDLK_RETURN, 13u},
                                  {SDLK_KP_ENTER, 13u}}) {
        const auto messages = translate(keyEvent(SDL_KEYDOWN, key));
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[1].message, Msg::Char);
        EXPECT_EQ(messages[1].wParam, character);
    }
    EXPECT_EQ(translate(keyEvent(SDL_KEYUP, SDLK_BACKSPACE)).size(), 1u);
    EXPECT_EQ(translate(keyEvent(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT)).size(), 1u);
}

TEST(SdlEventTranslatorTest, TextBecomesUtf16UnitsExceptUnderAlt) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", sizeof(e.text.text));
    // The modifier state is global to SDL, so it is set here rather than taken as some earlier
    // test left it.
    SDL_SetModState(KMOD_NONE);
    std::vector<uint64_t> units;
    for (const WindowMessage& m : translate(e)) {
        EXPECT_EQ(m.message, Msg::Char);
        units.push_back(m.wParam);
    }
    // The last character, U+1F600, lies beyond 16 bits and becomes a surrogate pair: less 0x10000
    // it is 0xF600, whose upper ten bits give 0xD83D and lower ten 0xDE00.
    EXPECT_EQ(units, (std::vector<uint64_t>{'a', 0xE9, 0x20AC, 0xD83D, 0xDE00}));
    // The literal is split because a hex escape takes every hex digit after it, and "b" would be
    // read as part of \xFF.
    SDL_strlcpy(e.text.text,
                "\xC3(\xFF"
                "b",
                sizeof(e.text.text));
    EXPECT_EQ(translate(e).size(), 2u); // a broken sequence is skipped, the rest stays
    SDL_SetModState(KMOD_LALT);
    EXPECT_TRUE(translate(e).empty());
    SDL_SetModState(KMOD_NONE);
}

TEST(SdlEventTranslatorTest, MouseAndWindowEvents) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.type = SDL_MOUSEBUTTONDOWN;
    e.button.x = 300;
    // A negative coordinate checks that the sign survives the packing into lParam.
    e.button.y = -2;
    const struct {
        Uint8 button;
        Msg message;
    } buttons[] = {{SDL_BUTTON_LEFT, Msg::LButtonDown},
                   {SDL_BUTTON_RIGHT, Msg::RButtonDown},
                   {SDL_BUTTON_MIDDLE, Msg::MButtonDown}};
    for (const auto& b : buttons) {
        e.button.button = b.button;
        const auto messages = translate(e);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].message, b.message);
        EXPECT_EQ(os::positionX(messages[0].lParam), 300);
        EXPECT_EQ(os::positionY(messages[0].lParam), -2);
    }
    e.button.button = SDL_BUTTON_X1;
    EXPECT_TRUE(translate(e).empty());

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    // The wheel's turn is the upper 16 bits of wParam, 120 a notch, and signed: without the cast,
    // two notches back would read 65296 instead of -240.
    EXPECT_EQ(int16_t((translate(wheel)[0].wParam >> 16) & 0xFFFF), 120);
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    EXPECT_EQ(int16_t((translate(wheel)[0].wParam >> 16) & 0xFFFF), -120);
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    wheel.wheel.y = -2;
    EXPECT_EQ(int16_t((translate(wheel)[0].wParam >> 16) & 0xFFFF), -240);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(translate(quit)[0].message, Msg::Destroy);
}

} // namespace
