#include "os/OsCrashHandler.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The hook runs in the dying child, so it leaves its mark on disk.
char g_hookMark[4096];
void markHook() {
    close(open(g_hookMark, O_WRONLY | O_CREAT, 0600));
}

// Runs the crash in a child: the handler must write the report and still let the signal end
// the process, which the parent sees in the wait status.
int crashChild(const std::string& report, int signal) {
    const pid_t child = fork();
    if (child == 0) {
        os::installCrashHandler(report, &markHook);
        std::raise(signal);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

TEST(CrashHandler, FatalSignalsWriteAReportAndStillEndTheProcess) {
    const std::string folder = testenv::makeTempDir("crash");
    const std::string report = folder + "/mrk3.dmp";
    std::snprintf(g_hookMark, sizeof(g_hookMark), "%s/hook-ran", folder.c_str());
    struct Case {
        int signal;
        const char* name;
    } cases[] = {{SIGSEGV, "SEGV"}, {SIGABRT, "ABRT"}, {SIGFPE, "FPE"}};
    for (const Case& c : cases) {
        const int status = crashChild(report, c.signal);
        ASSERT_TRUE(WIFSIGNALED(status)) << c.name;
        EXPECT_EQ(WTERMSIG(status), c.signal) << c.name;
        const std::string text = readAll(report);
        EXPECT_NE(text.find("signal: " + std::to_string(c.signal) + " (" + c.name + ")"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("address: 0x"), std::string::npos);
        EXPECT_NE(text.find("backtrace:\n"), std::string::npos);
        EXPECT_FALSE(testenv::fileExists(report + ".tmp"));
        EXPECT_TRUE(testenv::fileExists(g_hookMark));
        std::remove(g_hookMark);
    }
}

} // namespace
