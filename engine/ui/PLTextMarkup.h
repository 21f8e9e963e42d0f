// The text mark-up as the layout reads it: line feeds, runs of spaces, words, colour tags
// ("<font color=?rrggbb?>", exactly 21 units) and "</font>"; any other "<" is text.
#pragma once

#include "ui/PLTextTypes.h"

#include <cstddef>
#include <string>
#include <vector>

enum class PLTextTokenKind {
    LineFeed,
    Spaces,
    Word,
    Empty, // a colour tag or "</font>": nothing to lay out
};

struct PLTextToken {
    PLTextTokenKind kind = PLTextTokenKind::Empty;
    std::u16string text;
};

// Reads the token at position and moves past it (always by at least one unit); colour tags
// push onto and "</font>" pops the colour stack.
PLTextToken nextMarkupToken(const std::u16string& text, size_t& position,
                            std::vector<PLTextColor>& colorStack);
