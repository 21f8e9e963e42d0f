/*
 * Splits marked-up text into tokens, one per call, with the caller keeping the position and the
 * colour stack between calls. Only tags of the exact expected form are consumed as mark-up;
 * everything else that starts with "<" falls through to a word.
 */
#include "ui/PLTextMarkup.h"

namespace {

// 12 units of opening text, a delimiter, six digits, a delimiter and ">".
constexpr size_t colorTagLength = 21;
const std::u16string colorTagStart = u"<font color=";
const std::u16string closeTag = u"</font>";

int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    return -1;
}

// The pair's leading hexadecimal digits; a pair that starts with none reads as 0.
int32_t readPair(const std::u16string& tag, size_t at) {
    const int high = hexDigit(tag[at]);
    if (high < 0) {
        return 0;
    }
    const int low = hexDigit(tag[at + 1]);
    return low < 0 ? high : high * 16 + low;
}

bool endsWord(char16_t c) {
    return c == u' ' || c == u'\n' || c == u'<';
}

PLTextToken word(const std::u16string& text, size_t& position) {
    const size_t start = position;
    ++position; // the first unit belongs to the word, even a literal "<"
    // Stops before a "<" so that a tag inside a word is seen by the next call: "ab<c" gives "ab",
    // then "<c".
    while (position < text.size() && !endsWord(text[position])) {
        ++position;
    }
    return {PLTextTokenKind::Word, text.substr(start, position - start)};
}

} // namespace

// The position must be below the text's size, as the first unit is read unchecked.
PLTextToken nextMarkupToken(const std::u16string& text, size_t& position,
                            std::vector<PLTextColor>& colorStack) {
    const char16_t first = text[position];
    if (first == u'\n') {
        ++position;
        return {PLTextTokenKind::LineFeed, u"\n"};
    }
    if (first == u' ') {
        const size_t start = position;
        while (position < text.size() && text[position] == u' ') {
            ++position;
        }
        return {PLTextTokenKind::Spaces, text.substr(start, position - start)};
    }
    if (first == u'<') {
        const size_t close = text.find(u'>', position);
        if (close != std::u16string::npos) {
            const std::u16string tag = text.substr(position, close - position + 1);
            if (tag.size() == colorTagLength && tag.compare(0, 12, colorTagStart) == 0) {
                // The digits start at 13, past the delimiter at 12, which may be any unit.
                // "ff8000" pushes 255, 128, 0 with alpha 255.
                colorStack.push_back(
                    {readPair(tag, 13), readPair(tag, 15), readPair(tag, 17), 255});
                position = close + 1;
                return {};
            }
            if (tag == closeTag) {
                // A closing tag with no open colour is still consumed and not shown.
                if (!colorStack.empty()) {
                    colorStack.pop_back();
                }
                position = close + 1;
                return {};
            }
        }
    }
    return word(text, position);
}
