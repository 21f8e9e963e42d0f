/*
 * Turns a description file into Line records and gives checked access to their words and options.
 * readLines numbers the raw lines, splitLine sorts each one into positional words and options, and
 * the accessors convert them to numbers on demand. Errors about a line's content go through
 * Line::fail, which puts the file and line number in front of the message.
 */
#include "Description.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace assetgen {

const std::string& Line::word(size_t i) const {
    if (i >= words.size()) {
        fail("missing word " + std::to_string(i + 1));
    }
    return words[i];
}

// The whole word has to be a number: "12" passes, while "12px" leaves strtod's end pointer on the
// "p" and fails.
double Line::number_(size_t i) const {
    const std::string& text = word(i);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0') {
        fail("not a number: " + text);
    }
    return value;
}

// Fractions are cut towards zero, so "2.9" gives 2.
int Line::integer(size_t i) const {
    return static_cast<int>(number_(i));
}

double Line::option(const std::string& key, double fallback) const {
    auto found = options.find(key);
    if (found == options.end()) {
        return fallback;
    }
    char* end = nullptr;
    const double value = std::strtod(found->second.c_str(), &end);
    if (end == found->second.c_str() || *end != '\0') {
        fail("option " + key + " is not a number");
    }
    return value;
}

std::string Line::optionText(const std::string& key, const std::string& fallback) const {
    auto found = options.find(key);
    return found == options.end() ? fallback : found->second;
}

void Line::fail(const std::string& message) const {
    throw std::runtime_error(file + ":" + std::to_string(number) + ": " + message);
}

namespace {

Line splitLine(const std::string& text, const std::string& file, int number) {
    Line line;
    line.file = file;
    line.number = number;
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    // Only blanks count towards the indent; a tab ends it and is skipped below as a separator.
    line.indent = static_cast<int>(i);
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        // This test is made only where a word starts, so the '#' inside "C#4:1" stays part of the
        // note.
        if (text[i] == '#' &&
            (i + 1 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])))) {
            break; // a comment; "#abc123" is a colour
        }
        std::string word;
        bool quoted = false;
        if (text[i] == '"') {
            const size_t close = text.find('"', i + 1);
            if (close == std::string::npos) {
                line.fail("unclosed quote");
            }
            word = text.substr(i + 1, close - i - 1);
            quoted = true;
            i = close + 1;
        } else {
            const size_t end = text.find_first_of(" \t", i);
            word = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
            i = end == std::string::npos ? text.size() : end;
        }
        const size_t equals = word.find('=');
        // Quoted words stay positional even with a '=' inside, so a caption may contain one. A
        // word that starts with '=' has no key and stays positional too.
        if (!quoted && equals != std::string::npos && equals > 0) {
            std::string value = word.substr(equals + 1);
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            // When a key is repeated on a line, the last value wins.
            line.options[word.substr(0, equals)] = value;
        } else {
            line.words.push_back(word);
        }
    }
    return line;
}

} // namespace

std::vector<Line> readLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::vector<Line> lines;
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        // The file is opened in binary mode, so the carriage return of a Windows line end is still
        // there and would otherwise stick to the last word.
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
        Line line = splitLine(text, path, number);
        // Blank and comment lines are dropped but were counted, so the reported numbers match the
        // file.
        if (!line.words.empty() || !line.options.empty()) {
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

Colour parseColour(const Line& line, const std::string& text) {
    if (text.size() != 7 && text.size() != 9) {
        line.fail("bad colour " + text);
    }
    if (text[0] != '#') {
        line.fail("bad colour " + text);
    }
    unsigned char bytes[4] = {0, 0, 0, 255};
    // Each step reads the two digits after position i: "#ff8000" gives ff, 80 and 00 at i = 0, 2
    // and 4. The fourth byte keeps its preset 255 unless nine characters were given.
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        const std::string pair = text.substr(i + 1, 2);
        char* end = nullptr;
        const long value = std::strtol(pair.c_str(), &end, 16);
        if (*end != '\0') {
            line.fail("bad colour " + text);
        }
        bytes[i / 2] = static_cast<unsigned char>(value);
    }
    return Colour{bytes[0], bytes[1], bytes[2], bytes[3]};
}

} // namespace assetgen
