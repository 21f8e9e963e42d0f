/*
 * Tests the asset watcher in three layers: its filtering and classification with scripted notices,
 * the operating system's watcher on a temporary folder, and the delivery of changes to resource
 * managers. Notices are turned into records on a background thread and wait in a queue until the
 * test thread takes them with dispatchPending() or the pump. Most tests therefore poll until an
 * expected record arrives or ten seconds pass, and then check what was collected. A watcher has to
 * be started before it reports and stopped before the objects it delivers to go away.
 */
#include "files/PLWatchThread.h"
#include "os/test/TestFolderWatcher.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using os::WatchAction;

namespace {

// A copy of one change record that owns its strings, so it can be kept and compared after the
// dispatch callback has returned.
struct Seen {
    std::string path;
    std::string oldPath;
    int kind;
    bool operator==(const Seen& other) const {
        return path == other.path && oldPath == other.oldPath && kind == other.kind;
    }
};

// Lets a failed comparison print the records readably instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    return out << "{" << seen.path << ", " << seen.oldPath << ", " << seen.kind << "}";
}

// Takes records from the watcher until the predicate holds or a generous deadline passes.
template <class Pred> std::vector<Seen> collectUntil(PLWatchThread& watcher, Pred done) {
    std::vector<Seen> seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Running out of time is not reported here; the caller must check the result. One dispatch may
    // deliver several records, so the list can also hold some that came after the one waited for.
    while (!done(seen) && std::chrono::steady_clock::now() < deadline) {
        watcher.dispatchPending([&](const PLAssetChange& change) {
            seen.push_back({change.path, change.oldPath, change.kind});
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return seen;
}

bool contains(const std::vector<Seen>& seen, const Seen& wanted) {
    return std::find(seen.begin(), seen.end(), wanted) != seen.end();
}

std::vector<Seen> collectUntilSeen(PLWatchThread& watcher, const Seen& wanted) {
    // Capturing by reference is fine because the predicate is not used after this call returns.
    return collectUntil(watcher, [&](const std::vector<Seen>& s) { return contains(s, wanted); });
}

// The thread's filter and classification, driven by scripted notices and a hand-set clock.
class WatchLogicTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto scripted = std::make_unique<os::TestFolderWatcher>();
        // The raw pointer is taken before ownership moves into the watcher; it is valid only as
        // long as the watcher lives.
        script = scripted.get();
        // The folder is given without a closing slash, yet records read "assets/a.png"; other
        // tests pass "assets/", so both forms have to work.
        watcher = std::make_unique<PLWatchThread>(std::move(scripted), "assets",
                                                  [this] { return now.load(); });
        ASSERT_TRUE(watcher->start());
    }

    // Feeds a batch followed by a marker notice and returns the records before the marker.
    std::vector<Seen> feed(const std::vector<os::WatchNotice>& batch) {
        // The marker makes "nothing was reported" provable: once its record arrives, everything
        // queued before it has been handled, so an empty result is not just a wait cut short. The
        // running number keeps a marker from matching an earlier one. It also becomes the last
        // notice, which matters to tests of repeats.
        std::vector<os::WatchNotice> withMarker = batch;
        const std::string marker = "marker" + std::to_string(++markers);
        withMarker.push_back({WatchAction::Removed, marker});
        script->feed(withMarker);
        const Seen markerSeen{"assets/" + marker, "", PLAssetChange::kindDeleted};
        std::vector<Seen> seen = collectUntilSeen(*watcher, markerSeen);
        EXPECT_TRUE(contains(seen, markerSeen));
        seen.erase(std::remove(seen.begin(), seen.end(), markerSeen), seen.end());
        return seen;
    }

    // Atomic because the test sets it while the watch thread may be reading it through the clock
    // callback.
    std::atomic<double> now{100.0};
    int markers = 0;
    os::TestFolderWatcher* script = nullptr;
    // Declared last and so destroyed first, while the clock value its callback reads still exists.
    std::unique_ptr<PLWatchThread> watcher;
};

TEST_F(WatchLogicTest, RepeatOfTheLastNoticeWithinTheWindowIsDropped) {
    const Seen modified{"assets/a.png", "", PLAssetChange::kindModified};
    // Both notices carry the same time, 100.0, and nothing lies between them, so the second is
    // dropped.
    EXPECT_EQ(feed({{WatchAction::Modified, "a.png"}, {WatchAction::Modified, "a.png"}}),
              std::vector<Seen>{modified});

    // Only the last queued notice is the repeat candidate (here the marker).
    now = 100.1;
    // Only 0.1 after the first pair, but the marker of the previous feed came in between, so this
    // one is reported.
    EXPECT_EQ(feed({{WatchAction::Modified, "a.png"}}), std::vector<Seen>{modified});

    struct Case {
        double later;
        os::WatchAction action;
        bool reported;
    };
    const Case cases[] = {
        {0.1, WatchAction::Modified, false}, // saved twice quickly: once
        {0.3, WatchAction::Modified, true},  // saved again later: again
        {0.1, WatchAction::Removed, true},   // another action on the same name
    };
    double base = 200.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.later);
        now = base;
        const Seen first{"assets/b.png", "", PLAssetChange::kindModified};
        // Fed directly and not through feed(), whose marker would become the last notice and hide
        // the repeat under test.
        script->feed({{WatchAction::Modified, "b.png"}});
        // The first notice must be handled before the clock moves; otherwise the thread could
        // stamp it with the later time and the gap would vanish.
        EXPECT_TRUE(contains(collectUntilSeen(*watcher, first), first));
        now = base + c.later;
        // In the first row the clock goes from 200.0 to 200.1 and nothing is reported; in the
        // second from 300.0 to 300.3, and one record comes. In the third the gap is 0.1 again, but
        // the action differs, so it is reported too.
        EXPECT_EQ(feed({{c.action, "b.png"}}).size(), c.reported ? 1u : 0u);
        base += 100.0;
    }
}

TEST_F(WatchLogicTest, ModificationOfAFileThatCannotBeReadIsDroppedUntilItCan) {
    // The script is asked about full paths with the folder in front, whereas notices name files
    // relative to the folder.
    script->setUnreadable("assets/busy.kze", true);
    EXPECT_TRUE(feed({{WatchAction::Modified, "busy.kze"}}).empty());
    script->setUnreadable("assets/busy.kze", false);
    EXPECT_EQ(feed({{WatchAction::Modified, "busy.kze"}}),
              (std::vector<Seen>{{"assets/busy.kze", "", PLAssetChange::kindModified}}));
}

TEST_F(WatchLogicTest, RenamesAreClassifiedByWhatIsOnDisk) {
    // A file renamed: the old name is gone, the new one written.
    EXPECT_EQ(feed({{WatchAction::RenamedOld, "a.png"}, {WatchAction::RenamedNew, "b.png"}}),
              (std::vector<Seen>{{"assets/a.png", "", PLAssetChange::kindDeleted},
                                 {"assets/b.png", "", PLAssetChange::kindModified}}));

    // A folder renamed: the new folder carries the old one's path.
    script->setFolder("assets/common/y", true);
    // The old path is carried from the RenamedOld notice to the RenamedNew one that follows it;
    // the old name is no folder any more, so it is also posted as deleted.
    EXPECT_EQ(feed({{WatchAction::RenamedOld, "common/x"}, {WatchAction::RenamedNew, "common/y"}}),
              (std::vector<Seen>{
                  {"assets/common/x", "", PLAssetChange::kindDeleted},
                  {"assets/common/y", "assets/common/x", PLAssetChange::kindFolderRenamed}}));

    // An old name that is still a folder posts nothing but is remembered.
    script->setFolder("assets/p", true);
    script->setFolder("assets/q", true);
    // Here "assets/p" still counts as a folder, so no deletion is posted, but its path must still
    // appear as the old path of "q".
    EXPECT_EQ(feed({{WatchAction::RenamedOld, "p"}, {WatchAction::RenamedNew, "q"}}),
              (std::vector<Seen>{{"assets/q", "assets/p", PLAssetChange::kindFolderRenamed}}));
}

TEST(WatchThreadLifecycle, StopWakesTheBlockedThreadAndFreesUntakenRecords) {
    auto scripted = std::make_unique<os::TestFolderWatcher>();
    os::TestFolderWatcher* script = scripted.get();
    PLWatchThread watcher(std::move(scripted), "assets/");
    ASSERT_TRUE(watcher.start());
    // A second start while the thread runs is refused.
    EXPECT_FALSE(watcher.start());

    script->feed({{WatchAction::Removed, "a.png"}, {WatchAction::Removed, "b.png"}});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits until the thread has taken the batch, so that stop() meets records nobody has
    // dispatched.
    while (script->batchesTaken() < 1 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    watcher.stop(); // the thread is blocked in wait() again or about to be
    EXPECT_FALSE(watcher.isRunning());
    // Nothing may be handed out after stop(), although two records were fed and never taken.
    EXPECT_EQ(watcher.dispatchPending([](const PLAssetChange&) {}), 0u);
    // Stopping a watcher that is already stopped has to be harmless.
    watcher.stop();
}

TEST(WatchThreadLifecycle, AFolderThatCannotBeOpenedStartsNoThread) {
    auto scripted = std::make_unique<os::TestFolderWatcher>();
    scripted->setOpenFails(true);
    PLWatchThread watcher(std::move(scripted), "assets/");
    EXPECT_FALSE(watcher.start());
    EXPECT_FALSE(watcher.isRunning());

    // The same refusal from the real watcher, caused by a folder that does not exist.
    PLWatchThread real(os::createFolderWatcher(), testenv::rootDir() + "/no-such-folder");
    EXPECT_FALSE(real.start());
}

// The real watcher against a temporary folder.
class DiskWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = testenv::makeTempDir("assets");
        // The tree is built before the watcher starts, so that setting it up is not itself
        // reported as changes.
        fs::create_directories(root + "/common/x/sub");
        ASSERT_TRUE(testenv::writeFile(root + "/common/a.png", "a"));
        ASSERT_TRUE(testenv::writeFile(root + "/common/x/sub/f.kze", "f"));
        watcher = std::make_unique<PLWatchThread>(os::createFolderWatcher(), root);
        ASSERT_TRUE(watcher->start());
    }

    // Records begin with the folder given to the watcher, so paths built from the same root
    // compare equal to them.
    std::string at(const std::string& name) const { return root + "/" + name; }

    std::string root;
    std::unique_ptr<PLWatchThread> watcher;
};

TEST_F(DiskWatchTest, WrittenFilesAreReportedOnceClosedAndDeletionsAsDeleted) {
    ASSERT_TRUE(testenv::writeFile(at("common/a.png"), "changed"));
    const Seen modified{at("common/a.png"), "", PLAssetChange::kindModified};
    // Looks for the record instead of comparing the whole list, so further records of the same
    // write do not matter.
    EXPECT_TRUE(contains(collectUntilSeen(*watcher, modified), modified));

    fs::remove(at("common/a.png"));
    const Seen deleted{at("common/a.png"), "", PLAssetChange::kindDeleted};
    EXPECT_TRUE(contains(collectUntilSeen(*watcher, deleted), deleted));
}

TEST_F(DiskWatchTest, ARenamedFileIsTheOldNameDeletedAndTheNewNameWritten) {
    fs::rename(at("common/a.png"), at("common/b.png"));
    const Seen added{at("common/b.png"), "", PLAssetChange::kindModified};
    const auto seen = collectUntilSeen(*watcher, added);
    // The whole list is compared here: exactly two records, with the deletion first.
    EXPECT_EQ(seen,
              (std::vector<Seen>{{at("common/a.png"), "", PLAssetChange::kindDeleted}, added}));
}

TEST_F(DiskWatchTest, ARenamedFolderKeepsReportingItsFilesUnderTheNewName) {
    fs::rename(at("common/x"), at("common/y"));
    const Seen renamed{at("common/y"), at("common/x"), PLAssetChange::kindFolderRenamed};
    const auto seen = collectUntilSeen(*watcher, renamed);
    EXPECT_EQ(seen, (std::vector<Seen>{{at("common/x"), "", PLAssetChange::kindDeleted}, renamed}));

    // The file lies two levels below the renamed folder, so the watch on the inner folder must
    // report the new path, not the one it was set up with.
    ASSERT_TRUE(testenv::writeFile(at("common/y/sub/f.kze"), "again"));
    const Seen inside{at("common/y/sub/f.kze"), "", PLAssetChange::kindModified};
    EXPECT_TRUE(contains(collectUntilSeen(*watcher, inside), inside));
}

TEST_F(DiskWatchTest, ANewFolderIsWatchedAndAFileWrittenAtOnceInsideItIsReported) {
    // Neither folder exists yet, so they are created together with the file. The file may be in
    // place before its folder is being watched, and must be reported all the same.
    ASSERT_TRUE(testenv::writeFile(at("fresh/deeper/n.png"), "n"));
    const Seen written{at("fresh/deeper/n.png"), "", PLAssetChange::kindModified};
    EXPECT_TRUE(contains(collectUntilSeen(*watcher, written), written));

    // Once watched, later writes there arrive as well.
    ASSERT_TRUE(testenv::writeFile(at("fresh/deeper/m.png"), "m"));
    const Seen later{at("fresh/deeper/m.png"), "", PLAssetChange::kindModified};
    EXPECT_TRUE(contains(collectUntilSeen(*watcher, later), later));
}

TEST_F(DiskWatchTest, ChangesOutsideTheFolderAreNeverReported) {
    const std::string outside = testenv::makeTempDir("outside");
    ASSERT_TRUE(testenv::writeFile(outside + "/o.png", "o"));
    fs::rename(outside + "/o.png", outside + "/p.png");
    // Moving a file out of the tree is a deletion there.
    fs::rename(at("common/a.png"), outside + "/a.png");
    // The deletion doubles as an end mark: the outside changes were made before it, and the exact
    // comparison below allows no record of them.
    const Seen gone{at("common/a.png"), "", PLAssetChange::kindDeleted};
    const auto seen = collectUntilSeen(*watcher, gone);
    EXPECT_EQ(seen, std::vector<Seen>{gone});
}

TEST_F(DiskWatchTest, StopJoinsTheThreadWhileItWaits) {
    // Whether or not the thread has queued this write yet, stop must end it and free the rest.
    ASSERT_TRUE(testenv::writeFile(at("common/a.png"), "changed"));
    watcher->stop();
    EXPECT_FALSE(watcher->isRunning());
    // Zero is expected in both cases, whether the record was queued and then freed or never made.
    EXPECT_EQ(watcher->dispatchPending([](const PLAssetChange&) {}), 0u);
}

} // namespace

// From the queue to the resource managers, through the file system's asset mount.
#include "FilesTestSupport.h"
#include "entity/KZResourceManager.h"

namespace {

// Keeps each change call with its path and deleted flag, in order; the other overrides do nothing
// except name the extensions it handles.
class RecordingManager : public KZResourceManagerBase {
public:
    void release(const std::string&) override {}
    void getResourceNames(std::vector<std::string>&, const std::string&) override {}
    void onFileChanged(const std::string& path, bool deleted) override {
        calls.emplace_back(path, deleted);
    }
    // Only these two extensions are managed, which is why a changed .txt file must not reach this
    // manager.
    void getExtensions(std::vector<std::string>& out) override { out = {"png", "kze"}; }
    void releaseAll() override {}

    std::vector<std::pair<std::string, bool>> calls;
};

using Calls = std::vector<std::pair<std::string, bool>>;

class WatchDispatchTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        // Inside the fixture this name means the inherited file system pointer, not the
        // std::filesystem alias above; that is also why the test below spells out std::filesystem.
        // The base set-up has to run first to provide it.
        fs->registerResourceManager(&manager);
    }
    void TearDown() override {
        // The monitor is stopped before the file system and the manager go away, as its changes
        // are delivered through both.
        PLWatchThread::stopAssetsMonitor();
        FilesTest::TearDown(); // the file system forgets the manager with it
    }

    RecordingManager manager;
};

TEST_F(WatchDispatchTest, RecordsBecomeChangesOfVirtualPaths) {
    // These files must exist before the folder rename is dispatched, since a folder record names
    // no files and they have to be found on disk. No monitor is running in this test; the records
    // are passed in by hand.
    ASSERT_TRUE(testenv::writeFile(assets + "y/a.png", "a"));
    ASSERT_TRUE(testenv::writeFile(assets + "y/notes.txt", "t"));
    ASSERT_TRUE(testenv::writeFile(assets + "y/sub/b.kze", "b"));

    PLWatchThread::dispatchToFileSystem({assets + "common/a.png", "", PLAssetChange::kindModified});
    PLWatchThread::dispatchToFileSystem({assets + "common/a.png", "", PLAssetChange::kindDeleted});
    EXPECT_EQ(manager.calls,
              (Calls{{"/assets/common/a.png", false}, {"/assets/common/a.png", true}}));

    manager.calls.clear();
    // Nothing named "x" has to exist: the files are listed under the new folder and the old paths
    // derived from them. Each managed file gives a deletion under the old path and then a change
    // under the new one, so two files make four calls and notes.txt makes none.
    PLWatchThread::dispatchToFileSystem(
        {assets + "y", assets + "x", PLAssetChange::kindFolderRenamed});
    EXPECT_EQ(manager.calls, (Calls{{"/assets/x/a.png", true},
                                    {"/assets/y/a.png", false},
                                    {"/assets/x/sub/b.kze", true},
                                    {"/assets/y/sub/b.kze", false}}));
}

TEST_F(WatchDispatchTest, TheMonitorOfTheAssetFolderReachesTheManagersThroughThePump) {
    // Created before the monitor starts, so that only the rename produces records.
    ASSERT_TRUE(testenv::writeFile(assets + "x/sub/b.kze", "b"));
    ASSERT_TRUE(PLWatchThread::startAssetsMonitor(assets));

    std::filesystem::rename(assets + "x", assets + "y");
    // The folder itself has no managed extension: only its files reach the manager.
    const Calls wanted{{"/assets/x/sub/b.kze", true}, {"/assets/y/sub/b.kze", false}};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The managers are called from the pump on this thread, so the call list needs no lock. The
    // wait ends at two calls or at the deadline, and the comparison below fails if they did not
    // arrive.
    while (manager.calls.size() < wanted.size() && std::chrono::steady_clock::now() < deadline) {
        PLWatchThread::pumpAssetChanges();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(manager.calls, wanted);

    PLWatchThread::stopAssetsMonitor();
    EXPECT_EQ(PLWatchThread::assetsMonitor(), nullptr);
    // Without a monitor the pump has nothing to take from and must simply return.
    PLWatchThread::pumpAssetChanges();
}

} // namespace
