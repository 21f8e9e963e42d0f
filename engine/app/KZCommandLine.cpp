/*
 * Joins the program's arguments into one text and splits that text at blanks, so an argument that
 * itself contains a blank becomes several tokens.
 */
#include "app/KZCommandLine.h"

#include "core/KZStringUtil.h"

void ParseCommandLine(const std::string& raw, KZCommandLine& commandLine) {
    commandLine.m_raw = raw;
    commandLine.m_tokens.clear();
    splitStringTrimmed(raw, " ", commandLine.m_tokens);
}

std::string JoinCommandLine(int argc, char** argv) {
    std::string raw;
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        if (i > 1) {
            raw += ' ';
        }
        raw += argv[i];
    }
    return raw;
}
