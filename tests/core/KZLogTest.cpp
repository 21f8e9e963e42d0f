/*
 * Writes log lines through writeLogLine and the KZLOG macros, then checks what reached kzlib.log
 * and standard error. The file system and the log are process-wide state, so the fixture mounts a
 * fresh temporary folder as "/saves/" and calls restartLog around each test. Order matters: the
 * mount has to be in place before the first line is written, since that write creates the log
 * file. The last test swaps the mounted folder for an unreachable one and follows the message into
 * a fallback file.
 */
#include "core/KZLog.h"
#include "files/KZFileSystem.h"
#include "files/PLFileSystem.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>

namespace stdfs = std::filesystem;

namespace {
// A fresh file system whose "/saves/" is a temporary folder, and a log started over.
class LogTest : public ::testing::Test {
protected:
    // Destroying the old instance first drops mounts left by an earlier test. The trailing slash
    // is needed because tests build paths as saves + "kzlib.log". restartLog comes last, so the
    // first line of the test opens a log in the new folder and errors logged earlier do not count
    // towards the limit.
    void SetUp() override {
        KZFileSystem::destroy();
        saves = testenv::makeTempDir("logsaves") + "/";
        KZFileSystem::instance()->mountLocal("/saves/", saves, true);
        restartLog();
    }
    void TearDown() override {
        KZFileSystem::destroy();
        restartLog();
    }

    std::string logText() const { return testenv::readFile(saves + "kzlib.log"); }

    std::string saves;
};

// Counts overlapping matches, because the search resumes one character after the last hit: "aa"
// occurs twice in "aaa". An empty piece matches at each position including the end, so it gives
// text.size() + 1.
size_t countOf(const std::string& text, const std::string& piece) {
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
        ++count;
    }
    return count;
}
} // namespace

TEST_F(LogTest, FirstLineOfARunReplacesTheOldLog) {
    // The old file is planted after SetUp has restarted the log, so it is the first write, not the
    // restart, that has to discard it.
    testenv::writeFile(saves + "kzlib.log", "from an earlier run\n");
    writeLogLine("src/a.cpp", "debug", 7, "first");
    writeLogLine("src/a.cpp", "debug", 8, "second");
    const std::string text = logText();
    EXPECT_EQ(text.find("earlier"), std::string::npos);
    // Two line feeds show that the second call appended; replacing the file again would leave one.
    EXPECT_EQ(countOf(text, "\n"), 2u);
    EXPECT_NE(text.find("] first\n"), std::string::npos);
    EXPECT_NE(text.find("] second\n"), std::string::npos);
}

TEST_F(LogTest, LineFormatAndSourceNames) {
    struct Case {
        const char* source;
        const char* channel;
        int line;
        const char* expected; // everything after the time
    };
    // The name is right-aligned in 22 columns and the line number in 4; longer values widen the
    // field instead of being cut, as with 12345. A path is cut after its last slash or backslash,
    // whichever comes later. In the Lua cases the name is the text between the quotes, or after a
    // lone quote, and a source with no quote is kept whole. The ":3" inside the Lua source is
    // dropped in favour of the line argument, 9.
    const Case cases[] = {
        {"/build/engine/files/KZFSLocal.cpp", "error", 42,
         "[         KZFSLocal.cpp:  42][error] msg"},
        {"a/b\\c/mixed.cpp", "debug", 12345, "[             mixed.cpp:12345][debug] msg"},
        {"c:\\x/y\\back.cpp", "debug", 1, "[              back.cpp:   1][debug] msg"},
        {"plain.cpp", "debug", 3, "[             plain.cpp:   3][debug] msg"},
        {"[string \"menu.lua\"]:3", "lua_error", 9, "[              menu.lua:   9][lua_error] msg"},
        {"no quotes here", "lua_debug", 2, "[        no quotes here:   2][lua_debug] msg"},
        {"only\"one.lua", "lua_debug", 2, "[               one.lua:   2][lua_debug] msg"},
        {"a/AVeryLongSourceFileNameIndeed.cpp", "debug", 5,
         "[AVeryLongSourceFileNameIndeed.cpp:   5][debug] msg"},
    };
    for (const Case& c : cases) {
        writeLogLine(c.source, c.channel, c.line, "msg");
    }
    // The clock time varies between runs, so it is matched by shape alone and group 1 holds the
    // rest of the line for an exact comparison.
    const std::regex lineForm(R"(\[\d\d:\d\d:\d\d\](.*))");
    std::istringstream lines(logText());
    std::string line;
    // Lines are read back in the order they were written, so case and line stay paired. A missing
    // line stops the test, since later pairs would mean nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ASSERT_TRUE(std::getline(lines, line));
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, lineForm)) << line;
        EXPECT_EQ(match[1].str(), c.expected);
    }
}

// A line that says nothing is not written, on any channel nor to the debugger, and creates no
// log file; one whose words follow a line feed still is.
TEST_F(LogTest, ALineThatSaysNothingIsNotWritten) {
    struct Case {
        const char* channel;
        const char* message;
        bool written;
    };
    // Blank here covers spaces, tabs, carriage returns and line feeds. The messages "\nWeight" and
    // " x " must arrive with their surrounding white space intact, which the search for "] " plus
    // the message checks.
    const Case cases[] = {
        {"debug", "", false},         {"debug", " ", false},         {"error", "\n", false},
        {"debug", " \t\r\n ", false}, {"lua_debug", "", false},     {"debug", "\nWeight", true},
        {"error", " x ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.channel) + " \"" + c.message + "\"");
        // Each case starts with no log file, so whether one exists afterwards depends on this
        // single call. Removing a file that is not there is not an error.
        restartLog();
        stdfs::remove(saves + "kzlib.log");
        ::testing::internal::CaptureStderr();
        writeLogLine("src/a.cpp", c.channel, 7, c.message);
        const std::string debugger = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(stdfs::exists(saves + "kzlib.log"), c.written);
        // Either half of the source name on standard error counts as a trace of the line, so a
        // blank message must leave neither behind.
        EXPECT_EQ(debugger.find("src") == std::string::npos &&
                      debugger.find("a.cpp") == std::string::npos,
                  !c.written);
        if (c.written) {
            EXPECT_NE(logText().find(std::string("] ") + c.message + "\n"), std::string::npos);
        }
    }
    // Empty errors count for nothing towards the limit.
    restartLog();
    // 600 is above the limit of 500, so if blank errors were counted the real one below would be
    // dropped. The format "%s" is not blank itself; the message turns out empty only once
    // formatted.
    for (int i = 0; i < 600; ++i) {
        KZLOG_ERROR("%s", "");
    }
    KZLOG_ERROR("a real one");
    EXPECT_NE(logText().find("][error] a real one\n"), std::string::npos);
    EXPECT_EQ(logText().find("Too Many Errors"), std::string::npos);
}

TEST_F(LogTest, ErrorsStopAfterTheFiveHundredth) {
    // Errors 1 to 499 are logged before capturing begins, so the captured text holds just the
    // calls around the limit.
    for (int i = 1; i < 500; ++i) {
        KZLOG_ERROR("error %d", i);
    }
    ::testing::internal::CaptureStderr();
    KZLOG_ERROR("error %d", 500);
    KZLOG_ERROR("error %d", 501);
    KZLOG_DEBUG("still debugging");
    const std::string debugger = ::testing::internal::GetCapturedStderr();

    const std::string text = logText();
    const size_t last = text.find("] error 500\n");
    ASSERT_NE(last, std::string::npos);
    // The notice follows the 500th error directly, after an empty line, and has no time or channel
    // of its own. That is why the count of "][error] " below stays at 500.
    const std::string tail = "] error 500\n\nToo Many Errors\n";
    EXPECT_EQ(text.substr(last, tail.size()), tail);
    EXPECT_EQ(text.find("error 501"), std::string::npos);
    EXPECT_NE(text.find("][debug] still debugging\n"), std::string::npos);
    EXPECT_EQ(countOf(text, "][error] "), 500u);

    EXPECT_NE(debugger.find("error 500"), std::string::npos);
    EXPECT_EQ(debugger.find("error 501"), std::string::npos);
    // The notice goes to the log file but not to standard error, while debug lines still reach
    // both after the limit.
    EXPECT_EQ(debugger.find("Too Many Errors"), std::string::npos);
    EXPECT_NE(debugger.find("still debugging"), std::string::npos);
}

TEST_F(LogTest, LinesFromSeveralThreadsStayWhole) {
    auto writer = [](const char* name) {
        for (int i = 0; i < 100; ++i) {
            KZLOG_DEBUG("%s line %d", name, i);
        }
    };
    std::thread first(writer, "first");
    std::thread second(writer, "second");
    // Both threads must finish before the file is read, or lines could still be on their way.
    first.join();
    second.join();
    const std::string text = logText();
    // Two writers with 100 lines each make 200. The count would fall short if the second thread's
    // first write replaced the file again.
    EXPECT_EQ(countOf(text, "\n"), 200u);
    const std::regex lineForm(
        R"(\[\d\d:\d\d:\d\d\]\[ *KZLogTest\.cpp: *\d+\]\[debug\] (first|second) line \d+)");
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // The whole line has to match, so two messages mixed into one line fail here even when the
        // total is right.
        EXPECT_TRUE(std::regex_match(line, lineForm)) << line;
    }
}

TEST_F(LogTest, UnwritableUserFolderFallsBackToTheWorkingFolder) {
    // Tests run as root, so the per-user folder is made unreachable: it lies under a file.
    const std::string work = testenv::makeTempDir("work");
    const std::string blocker = work + "/blocker";
    testenv::writeFile(blocker, "a file, not a folder");
    const char* oldData = std::getenv("XDG_DATA_HOME");
    // The value is copied at once because setenv may invalidate the pointer that getenv returned.
    const std::string savedData = oldData ? oldData : "";
    setenv("XDG_DATA_HOME", (blocker + "/data").c_str(), 1);
    // Both singletons are dropped so that the instances made next are built under the changed
    // variable.
    KZFileSystem::destroy();
    PLFileSystem::destroy();
    KZFileSystem::instance();
    // The fallback file is looked for in the working folder, so that is moved to the temporary
    // folder before anything is logged.
    stdfs::current_path(work);
    restartLog();

    ::testing::internal::CaptureStderr();
    KZLOG_DEBUG("first line");
    for (int i = 0; i < 20; ++i) {
        KZLOG_DEBUG("line %d", i);
    }
    KZLOG_DEBUG("last line");
    const std::string debugger = ::testing::internal::GetCapturedStderr();
    const std::string fallback = testenv::readFile(work + "/fatalerror.log");

    // The variable is put back and the singletons dropped again, so that later tests do not
    // inherit the unreachable folder.
    setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    KZFileSystem::destroy();
    PLFileSystem::destroy();

    EXPECT_NE(debugger.find("[debug] first line"), std::string::npos) << debugger;
    EXPECT_NE(debugger.find("[debug] last line"), std::string::npos) << debugger;
    // Every line tries to create the log again, but the fallback file is told only once.
    const std::regex note(R"(\d\d:\d\d:\d\d Fatal Error: Could not create error log!\n)");
    // Counts the matches from first to last. The test logs 22 lines, so a note for each failed
    // attempt would give far more than one.
    const auto notes = std::distance(std::sregex_iterator(fallback.begin(), fallback.end(), note),
                                     std::sregex_iterator());
    EXPECT_EQ(notes, 1) << fallback;
    EXPECT_EQ(fallback.find("first line"), std::string::npos) << fallback;
    // The file system reports the failed creation, and logging that report fails the same way:
    // the third call in progress leaves its raw message there, without the line format. That
    // entry, naming the log file, is the one kept.
    const std::regex nested(R"(^\d\d:\d\d:\d\d Fatal Error: Could not create error log!\n)"
                            R"( Log message was:\n[^\[\n][^\n]*kzlib\.log[^\n]*$)");
    EXPECT_TRUE(std::regex_search(fallback, nested)) << fallback;
    EXPECT_EQ(debugger.find("Log message was"), std::string::npos) << debugger;
}
