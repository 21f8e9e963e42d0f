// The command line the program was started with, kept whole and split into words.
#pragma once

#include "core/KZSingleton.h"

#include <string>
#include <vector>

class KZCommandLine : public KZSingleton<KZCommandLine> {
    friend class KZSingleton<KZCommandLine>;

public:
    const std::vector<std::string>& getTokens() const { return m_tokens; }
    const std::string& getRaw() const { return m_raw; }

private:
    KZCommandLine() = default;
    ~KZCommandLine() = default;
    friend void ParseCommandLine(const std::string& raw, KZCommandLine& commandLine);

    std::vector<std::string> m_tokens;
    std::string m_raw;
};

// Stores the raw text and its words: runs of blanks separate words and give no empty ones.
void ParseCommandLine(const std::string& raw, KZCommandLine& commandLine);

// The command line of a process: its arguments after the program name joined by single blanks.
std::string JoinCommandLine(int argc, char** argv);
