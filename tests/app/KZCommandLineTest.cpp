/*
 * Pins down how the raw command line is split into tokens and how program arguments are joined
 * into one line.
 */
#include "app/KZCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(KZCommandLineTest, SplitsIntoWordsAtBlanks) {
    const struct {
        const char* raw;
        std::vector<std::string> tokens;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"-windowed", {"-windowed"}},
        {"  a   b  ", {"a", "b"}},
        {"--level 3 --user Ann", {"--level", "3", "--user", "Ann"}},
        {"tab\tstays", {"tab\tstays"}},
        {"\xc3\xa9t\xc3\xa9  caf\xc3\xa9", {"\xc3\xa9t\xc3\xa9", "caf\xc3\xa9"}},
    };
    // The cases share one instance, so each parse must also replace the tokens of the case before.
    // Only the space separates: a tab stays inside its token, and multi-byte characters come
    // through whole.
    KZCommandLine* commandLine = KZCommandLine::instance();
    for (const auto& c : cases) {
        ParseCommandLine(c.raw, *commandLine);
        EXPECT_EQ(commandLine->getRaw(), c.raw);
        EXPECT_EQ(commandLine->getTokens(), c.tokens) << "raw: '" << c.raw << "'";
    }
}

TEST(KZCommandLineTest, ArgumentsAfterTheProgramJoinWithSingleBlanks) {
    char program[] = "mercanto", a[] = "a b", b[] = "", c[] = "c";
    char* none[] = {program, nullptr};
    char* some[] = {program, a, b, c, nullptr};
    EXPECT_EQ(JoinCommandLine(1, none), "");
    EXPECT_EQ(JoinCommandLine(0, none), "");
    // The empty argument still gets its separators, hence two blanks before "c"; the blank inside
    // "a b" is not quoted.
    EXPECT_EQ(JoinCommandLine(4, some), "a b  c");
}
