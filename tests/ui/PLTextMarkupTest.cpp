/*
 * Checks how text with colour tags is cut into tokens. readAll calls nextMarkupToken until the
 * text is used up and writes the tokens in a short notation, which the table test compares row by
 * row. The position and the colour stack carry the state from one call to the next. The last test
 * calls nextMarkupToken directly for what the notation leaves out: the alpha and the position
 * reached.
 */
#include "ui/PLTextMarkup.h"

#include "core/KZStringUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Tokens written as "[text]" words, "_" per space run, "|" line feeds, "+rrggbb" colour pushes
// and "-" pops, so a table row shows the whole reading at a glance.
std::string readAll(const std::u16string& text, std::vector<PLTextColor>& stack) {
    std::string out;
    size_t position = 0;
    // Relies on the call below moving position forward; a token that used up no text would loop
    // forever.
    while (position < text.size()) {
        const size_t depth = stack.size();
        const PLTextToken token = nextMarkupToken(text, position, stack);
        switch (token.kind) {
        case PLTextTokenKind::LineFeed:
            out += "|";
            break;
        case PLTextTokenKind::Spaces:
            out += "_" + std::to_string(token.text.size());
            break;
        case PLTextTokenKind::Word:
            out += "[" + wideToUtf8(token.text) + "]";
            break;
        case PLTextTokenKind::Empty:
            // Opening and closing tags both come back as Empty, so the depth from before the call
            // tells them apart. A stray closing tag also prints "-", though the stack was at 0 and
            // stays there.
            if (stack.size() > depth) {
                const PLTextColor& c = stack.back();
                out += formatString("+%02x%02x%02x", c.r, c.g, c.b);
            } else {
                out += "-";
            }
            break;
        }
    }
    return out;
}

struct MarkupCase {
    const char* text;
    const char* tokens;
    // Colours left on the stack at the end: two pushes and one pop leave 1.
    size_t openAfter;
};

TEST(TextMarkup, TokensOfTheMarkUp) {
    const MarkupCase cases[] = {
        {"a\nb", "[a]|[b]", 0},
        {"\n\n", "||", 0},
        {"  x   y ", "_2[x]_3[y]_1", 0},
        {"<font color=#ff0000#>red</font> plain", "+ff0000[red]-_1[plain]", 0},
        {"<font color='00FF80'>", "+00ff80", 1},
        {"re<font color=\"0000ff\">d", "[re]+0000ff[d]", 1},
        // Pairs that do not start with a hexadecimal digit read as 0; "fz" reads its "f".
        {"<font color=#zzfz0g#>x", "+000f00[x]", 1},
        // 19 and 22 units: shown as written, cut into words.
        {"<font color=ff0000>x", "[<font]_1[color=ff0000>x]", 0},
        {"<font color= #ff0000#>x", "[<font]_1[color=]_1[#ff0000#>x]", 0},
        {"</font>stray", "-[stray]", 0},
        {"<font color=#111111#><font color=#222222#>a</font>b", "+111111+222222[a]-[b]", 1},
        {"<b>bold", "[<b>bold]", 0},
        {"a<b", "[a][<b]", 0},
        {"x < y", "[x]_1[<]_1[y]", 0},
        {"<", "[<]", 0},
        {"tail<font color=#010203#", "[tail][<font]_1[color=#010203#]", 0},
        {"a<<b>", "[a][<][<b>]", 0},
    };
    for (const MarkupCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<PLTextColor> stack;
        EXPECT_EQ(readAll(utf8ToWide(c.text), stack), c.tokens);
        EXPECT_EQ(stack.size(), c.openAfter);
    }
}

TEST(TextMarkup, ColourTagsAreOpaque) {
    std::vector<PLTextColor> stack;
    size_t position = 0;
    nextMarkupToken(u"<font color=#102030#>", position, stack);
    ASSERT_EQ(stack.size(), 1u);
    EXPECT_EQ(stack[0].r, 0x10);
    EXPECT_EQ(stack[0].g, 0x20);
    EXPECT_EQ(stack[0].b, 0x30);
    EXPECT_EQ(stack[0].a, 255);
    // One call takes the whole tag: 12 units up to "=", 8 for "#102030#" and 1 for the bracket.
    EXPECT_EQ(position, 21u);
}

} // namespace
