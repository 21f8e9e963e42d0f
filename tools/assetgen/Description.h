// The content description's line format shared by pictures and sounds: one command a line,
// words split on blanks, "quoted text" kept whole, key=value options, '#' starts a comment.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace assetgen {

struct Line {
    std::string file;
    int number = 0;
    int indent = 0;                             // leading blanks: a block's body is indented
    std::vector<std::string> words;             // positional words, quotes removed
    std::map<std::string, std::string> options; // key=value words

    // Positional word i, or a failure naming the file and line when it is missing.
    const std::string& word(size_t i) const;
    double number_(size_t i) const;
    int integer(size_t i) const;
    double option(const std::string& key, double fallback) const;
    std::string optionText(const std::string& key, const std::string& fallback) const;
    [[noreturn]] void fail(const std::string& message) const;
};

// Reads a description file into its non-empty lines; throws std::runtime_error on bad quoting.
std::vector<Line> readLines(const std::string& path);

// "#rrggbb" or "#rrggbbaa" into four bytes; throws on anything else.
struct Colour {
    unsigned char r = 0, g = 0, b = 0, a = 255;
};
Colour parseColour(const Line& line, const std::string& text);

} // namespace assetgen
