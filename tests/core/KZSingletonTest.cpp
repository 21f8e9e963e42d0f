/*
 * Checks when singletons are created and destroyed. Classes that report their construction and
 * destruction run in a forked child, whose exit triggers the destructors; the parent reads the
 * report through a pipe and compares the order. Counted covers explicit destruction inside the
 * test process by counting instead of writing.
 */
#include "core/KZSingleton.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int g_outFd = -1;

void say(const char* text) {
    // An unbuffered write reaches the pipe even from destructors running during exit. On failure
    // _exit ends the child without running those destructors, which would call say again.
    if (write(g_outFd, text, std::char_traits<char>::length(text)) < 0) {
        _exit(3);
    }
}

class Inner : public KZSingleton<Inner> {
public:
    Inner() { say("+inner "); }
    ~Inner() { say("-inner "); }
};

class Outer : public KZSingleton<Outer> {
public:
    Outer() {
        say("+outer ");
        Inner::instance();
    }
    ~Outer() { say("-outer "); }
};

class Later : public KZSingleton<Later> {
public:
    Later() { say("+later "); }
    ~Later() { say("-later "); }
};

// Nothing destroys this one at exit, so the expected output has no "-kept ".
class Kept : public KZSingleton<Kept, KZSingletonNoDestroy> {
public:
    Kept() { say("+kept "); }
    ~Kept() { say("-kept "); }
};

// Exit-time destruction only shows in a process that exits, so a child runs it.
TEST(KZSingleton, DestroyedAtExitInReverseOrderOfFinishedConstruction) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        g_outFd = fds[1];
        Outer::instance();
        Later::instance();
        Kept::instance();
        std::exit(0);
    }
    // The parent must drop its own write end, or read would never report the end of the data once
    // the child exits.
    close(fds[1]);
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) {
        out.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Inner finished constructing before Outer, so it is destroyed after it.
    EXPECT_EQ(out, "+outer +inner +later +kept -later -outer -inner ");
}

class Counted : public KZSingleton<Counted> {
public:
    static inline int made = 0;
    static inline int gone = 0;
    Counted() { ++made; }
    ~Counted() { ++gone; }
};

TEST(KZSingleton, DestroyEndsTheInstanceAndALaterCallMakesANewOne) {
    Counted::destroy();
    EXPECT_EQ(Counted::made, 0) << "destroying a missing instance makes none";
    EXPECT_EQ(Counted::existingInstance(), nullptr);

    Counted* first = Counted::instance();
    EXPECT_EQ(Counted::instance(), first);
    Counted::destroy();
    EXPECT_EQ(Counted::gone, 1);
    EXPECT_EQ(Counted::existingInstance(), nullptr);

    Counted::instance();
    EXPECT_EQ(Counted::made, 2);
    Counted::destroy();
    // A second destroy finds no instance, so gone stays at 2.
    Counted::destroy();
    EXPECT_EQ(Counted::gone, 2);
}

} // namespace
