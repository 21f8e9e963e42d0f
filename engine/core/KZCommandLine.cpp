/*
 * Joins the program's arguments into one string and splits such a string into tokens at spaces.
 */
#include "core/KZCommandLine.h"

namespace {

// Stand-in for the trimmed split of the string utilities until they land.
// TODO: splitStringTrimmed of core/KZStringUtil.h.
void splitAtBlanks(const std::string& text, std::vector<std::string>& out) {
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = text.find_first_not_of(' ', pos);
        if (start == std::string::npos) {
            break;
        }
        const size_t end = text.find(' ', start);
        // For "-x  1" the first token is characters 0 to 1, the search resumes at 2, skips both
        // spaces and takes "1" up to the end.
        out.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        pos = end == std::string::npos ? text.size() : end;
    }
}

} // namespace

void ParseCommandLine(const std::string& raw, KZCommandLine& commandLine) {
    commandLine.m_raw = raw;
    commandLine.m_tokens.clear();
    splitAtBlanks(raw, commandLine.m_tokens);
}

std::string JoinCommandLine(int argc, char** argv) {
    std::string raw;
    // Starts at 1 to leave out the program name.
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        if (i > 1) {
            raw += ' ';
        }
        raw += argv[i];
    }
    return raw;
}
