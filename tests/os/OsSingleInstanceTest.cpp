/*
 * Checks how a process claims a name through a Unix socket in a folder, so that a later claim of
 * the same name is turned away and leaves a request with the first. Most tests point
 * XDG_RUNTIME_DIR at a new temporary folder, then claim a name with several objects in this one
 * process, which act as separate starts of a program. Requests wait at the first claimant's socket
 * until pollActivate or answerKnocks takes them, and waitForRequest only sleeps until one comes.
 * The environment variable is shared by the whole process, so a RuntimeDir must outlive the claims
 * made under it.
 */
#include "os/OsSingleInstance.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Claim = os::SingleInstance::Claim;

// Sets or clears $XDG_RUNTIME_DIR for one test and puts the old value back.
class RuntimeDir {
public:
    explicit RuntimeDir(const char* value) {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) {
            // Copied before the variable changes, since setenv and unsetenv may invalidate the
            // pointer getenv gave.
            m_old = old;
            m_hadOld = true;
        }
        if (value != nullptr) {
            setenv("XDG_RUNTIME_DIR", value, 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
    }
    ~RuntimeDir() {
        if (m_hadOld) {
            setenv("XDG_RUNTIME_DIR", m_old.c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
    }

private:
    std::string m_old;
    // Tells a variable that was unset from one that was set but empty, so each is put back as it
    // was.
    bool m_hadOld = false;
};

// Talks to the socket without going through claim, so a test can send bytes that claim would not.
// Empty data connects and closes without a byte sent.
void sendRaw(const std::string& path, const std::string& data) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and the copy stops one byte short, so the path stays terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
    close(fd);
}

} // namespace

TEST(OsSingleInstanceTest, SocketLivesInTheRuntimeFolderElseTheFallback) {
    const std::string runtime = testenv::makeTempDir("runtime");
    {
        RuntimeDir env(runtime.c_str());
        EXPECT_EQ(os::SingleInstance::socketPath("Mercanto Promenadia", "/unused"),
                  runtime + "/Mercanto Promenadia.instance");
        // Slashes in the name become underscores, so a name cannot lead out of the folder.
        EXPECT_EQ(os::SingleInstance::socketPath("a/../b", ""), runtime + "/a_.._b.instance");
        EXPECT_EQ(os::SingleInstance::socketPath(std::string(200, 'x'), ""), "")
            << "too long for a socket address";
    }
    {
        RuntimeDir env(nullptr);
        // The fallback's trailing slash is not doubled in the result.
        EXPECT_EQ(os::SingleInstance::socketPath("Game", "/home/u/.local/share/M/G/"),
                  "/home/u/.local/share/M/G/Game.instance");
        EXPECT_EQ(os::SingleInstance::socketPath("Game", ""), "");
        // Only an absolute fallback gives a path; an empty result makes claim answer Unavailable.
        EXPECT_EQ(os::SingleInstance::socketPath("Game", "relative/folder"), "");
        os::SingleInstance nowhere;
        EXPECT_EQ(nowhere.claim("Game", ""), Claim::Unavailable);
        EXPECT_FALSE(nowhere.isFirst());
    }
}

TEST(OsSingleInstanceTest, LaterClaimActivatesTheFirst) {
    const std::string runtime = testenv::makeTempDir("runtime");
    RuntimeDir env(runtime.c_str());
    os::SingleInstance first;
    ASSERT_EQ(first.claim("Shop", ""), Claim::First);
    EXPECT_TRUE(first.isFirst());
    int handled = 0;
    first.setActivateHandler([&] { ++handled; });
    EXPECT_EQ(first.pollActivate(), 0);

    // Each later object is gone before the next claims. The second still finds OtherRunning, so a
    // turned-away claimant leaves the first one's socket in place. Both requests queue until the
    // poll below, which runs the handler once for each.
    for (int i = 0; i < 2; ++i) {
        os::SingleInstance later;
        EXPECT_EQ(later.claim("Shop", ""), Claim::OtherRunning);
        EXPECT_FALSE(later.isFirst());
    }
    EXPECT_EQ(first.pollActivate(), 2);
    EXPECT_EQ(handled, 2);

    // Another class is another program.
    os::SingleInstance other;
    EXPECT_EQ(other.claim("Other Shop", ""), Claim::First);
}

// A loop that sleeps long while its window is hidden still answers a later start at once: the
// knock ends the wait. Without one the wait runs its time.
TEST(OsSingleInstanceTest, AKnockEndsTheWaitForARequest) {
    const std::string runtime = testenv::makeTempDir("runtime");
    RuntimeDir env(runtime.c_str());
    os::SingleInstance first;
    ASSERT_EQ(first.claim("Shop", ""), Claim::First);
    const auto seconds = [](auto from) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    };

    auto start = std::chrono::steady_clock::now();
    first.waitForRequest(0.05);
    EXPECT_GE(seconds(start), 0.05) << "nothing knocked";

    std::thread knock([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        os::SingleInstance later;
        EXPECT_EQ(later.claim("Shop", ""), Claim::OtherRunning);
    });
    start = std::chrono::steady_clock::now();
    // The knock comes after about 50 ms, so the limit of 30 seconds leaves a slow machine ample
    // room and still tells a knock from the full minute.
    first.waitForRequest(60.0);
    EXPECT_LT(seconds(start), 30.0) << "the knock ended the minute's wait";
    // Joined before polling, so the later claim has finished. The wait did not consume the
    // request: the poll still counts it.
    knock.join();
    EXPECT_EQ(first.pollActivate(), 1);

    os::SingleInstance notFirst;
    start = std::chrono::steady_clock::now();
    notFirst.waitForRequest(0.05);
    EXPECT_GE(seconds(start), 0.05) << "without a socket it sleeps";
}

// The wait tells whether the window system's connection had something to read: a quiet one
// spares the frame another look at it.
TEST(OsSingleInstanceTest, TheWaitSaysWhetherTheWindowConnectionSpoke) {
    const std::string runtime = testenv::makeTempDir("runtime");
    RuntimeDir env(runtime.c_str());
    os::SingleInstance first;
    ASSERT_EQ(first.claim("Shop", ""), Claim::First);
    // A pipe plays the window connection: the wait watches the read end, and the test writes to
    // the other.
    int connection[2];
    ASSERT_EQ(pipe(connection), 0);
    EXPECT_FALSE(first.waitForRequest(0.01, connection[0])) << "quiet all along";
    ASSERT_EQ(write(connection[1], "x", 1), 1);
    // The wait leaves the byte unread; it is still there for the read further down.
    EXPECT_TRUE(first.waitForRequest(60.0, connection[0])) << "something to read";
    EXPECT_TRUE(first.waitForRequest(0.0, connection[0])) << "no wait, nothing watched";
    // False means a connection was watched and stayed quiet. With none given the answer is true,
    // so the caller looks for itself.
    EXPECT_TRUE(first.waitForRequest(0.01)) << "no connection to watch";
    close(connection[1]);
    char drained;
    // Drained first, so that the closed write end is all the last wait can report.
    ASSERT_EQ(read(connection[0], &drained, 1), 1);
    EXPECT_TRUE(first.waitForRequest(0.01, connection[0])) << "hung up";
    close(connection[0]);
}

// An idle frame makes no system call for the socket: a knock is taken on the frame after a
// wait saw it, and a loop that never waits looks itself every kFramesBetweenLooks frames.
TEST(OsSingleInstanceTest, FramesTakeTheKnocksAWaitSawAndLookThemselvesOnlyNowAndThen) {
    const std::string runtime = testenv::makeTempDir("runtime");
    RuntimeDir env(runtime.c_str());
    const int every = os::SingleInstance::kFramesBetweenLooks;
    const struct {
        const char* name;
        bool waitAfterKnock;
        int framesUntilTaken;
    } rows[] = {
        {"a wait saw the knock", true, 1},
        {"no wait in between", false, every},
    };
    // Each row claims the same name anew, which works because the previous row's object gave it up
    // when it went out of scope.
    for (const auto& row : rows) {
        os::SingleInstance first;
        ASSERT_EQ(first.claim("Shop", ""), Claim::First);
        int handled = 0;
        first.setActivateHandler([&] { ++handled; });
        EXPECT_EQ(first.answerKnocks(), 0) << row.name << ": the first frame looks";
        {
            os::SingleInstance later;
            ASSERT_EQ(later.claim("Shop", ""), Claim::OtherRunning);
        }
        if (row.waitAfterKnock) {
            first.waitForRequest(60.0);
        }
        // Counts the call that takes the knock: a first call that returns 1 leaves frames at 1,
        // while without a wait every - 1 calls return 0 before one succeeds. The bound of 2 *
        // every ends the loop if none does.
        int frames = 1;
        while (first.answerKnocks() == 0 && frames < 2 * every) {
            ++frames;
        }
        EXPECT_EQ(frames, row.framesUntilTaken) << row.name;
        EXPECT_EQ(handled, 1) << row.name;
    }
}

TEST(OsSingleInstanceTest, OnlyTheExactWordActivates) {
    const std::string runtime = testenv::makeTempDir("runtime");
    RuntimeDir env(runtime.c_str());
    os::SingleInstance first;
    ASSERT_EQ(first.claim("Shop", ""), Claim::First);
    const std::string path = os::SingleInstance::socketPath("Shop", "");
    // One letter too many, nothing at all and an overlong run are sent ahead of the exact word, so
    // the count of 1 also shows that bad requests do not hold up a good one behind them.
    sendRaw(path, "activated");
    sendRaw(path, "");
    sendRaw(path, std::string(1000, 'a'));
    sendRaw(path, "activate");
    EXPECT_EQ(first.pollActivate(), 1);
}

TEST(OsSingleInstanceTest, ReleasedOrLeftOverSocketDoesNotBlockTheNextStart) {
    const std::string runtime = testenv::makeTempDir("runtime");
    RuntimeDir env(runtime.c_str());
    const std::string path = os::SingleInstance::socketPath("Shop", "");
    {
        os::SingleInstance first;
        ASSERT_EQ(first.claim("Shop", ""), Claim::First);
        first.release();
        EXPECT_FALSE(testenv::fileExists(path));
        // The released object is still alive here, so it is release, not the destructor, that
        // frees the name.
        os::SingleInstance next;
        EXPECT_EQ(next.claim("Shop", ""), Claim::First);
    }
    // A crash leaves the socket file behind but no process holding the lock.
    ASSERT_TRUE(testenv::writeFile(path, "stale"));
    os::SingleInstance afterCrash;
    EXPECT_EQ(afterCrash.claim("Shop", ""), Claim::First);
    os::SingleInstance later;
    EXPECT_EQ(later.claim("Shop", ""), Claim::OtherRunning);
    // The request arrives, so the claim replaced the stale file with a socket that listens.
    EXPECT_EQ(afterCrash.pollActivate(), 1);
}

TEST(OsSingleInstanceTest, FallbackFolderIsMadeWhenMissing) {
    // Two levels below the temporary folder, so claim has to create nested folders.
    const std::string folder = testenv::makeTempDir("user") + "/Maker/Title";
    RuntimeDir env(nullptr);
    os::SingleInstance first;
    ASSERT_EQ(first.claim("Shop", folder), Claim::First);
    EXPECT_TRUE(testenv::fileExists(folder + "/Shop.instance"));
    os::SingleInstance later;
    EXPECT_EQ(later.claim("Shop", folder), Claim::OtherRunning);
    EXPECT_EQ(first.pollActivate(), 1);
}
