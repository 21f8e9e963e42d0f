/*
 * Exercises the platform file layer against real temporary folders: where the program finds its
 * assets and the user's data, how a file is replaced through a temporary file and a commit, and
 * which leftovers are cleared when a folder is mounted for writing. PLFileSystem is a singleton,
 * so its user folder, recorded write failure and installed writer carry over from one test to the
 * next. Tests therefore destroy the instance, take the old failure or use a scope object before
 * checking anything. Failing disks are simulated by a scripted writer that refuses one chosen step
 * with a chosen errno.
 */
#include "files/PLFileSystem.h"
#include "files/KZFileSystem.h"
#include "os/test/TestFileWriter.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace stdfs = std::filesystem;

namespace {
// Sets or clears an environment variable for one scope.
class EnvOverride {
public:
    // The old value is copied into a string before anything is set, because the pointer from
    // getenv may no longer be valid after setenv. A null value clears the variable instead of
    // setting it.
    EnvOverride(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
            m_had = true;
        }
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~EnvOverride() {
        // The flag keeps a variable that was set but empty apart from one that was not set at all;
        // the empty string in m_old could not tell them apart.
        if (m_had) {
            setenv(m_name, m_old.c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

// A fresh platform layer, so the per-user folder is worked out again.
PLFileSystem* freshPlatform(const std::string& title) {
    // Destroying comes first: instance() would otherwise hand back the existing object with the
    // folder it worked out earlier.
    PLFileSystem::destroy();
    PLFileSystem* platform = PLFileSystem::instance();
    platform->setTitle(title);
    return platform;
}
} // namespace

TEST(PLFileSystemTest, WorkingFolderIsTheExecutablesFolder) {
    const stdfs::path executable = stdfs::read_symlink("/proc/self/exe");
    // Moves away first, so the check below cannot pass merely because the test was started from
    // the executable's folder.
    stdfs::current_path(testenv::makeTempDir("elsewhere"));
    PLFileSystem::instance()->useExecutableFolder();
    EXPECT_EQ(stdfs::current_path(), executable.parent_path());
    EXPECT_EQ(PLFileSystem::instance()->getAssetsFolder(), "./assets/");
}

TEST(PLFileSystemTest, UserFolderIsMadePrivateOnceBelowTheDataHome) {
    const std::string home = testenv::makeTempDir("xdg");
    // Set before the fresh platform is asked for its path, and kept until the end of the test,
    // since the environment decides the result.
    EnvOverride data("XDG_DATA_HOME", home.c_str());
    PLFileSystem* platform = freshPlatform("Mercanto Promenadia");
    const std::string expected = home + "/Norvantis/Mercanto Promenadia/";
    EXPECT_EQ(platform->getUserDataPath(), expected);
    ASSERT_TRUE(stdfs::is_directory(expected));
    // The whole permission set is compared, so one bit for group or others fails the test. The
    // parent folder is checked too, as both levels are newly made here.
    EXPECT_EQ(stdfs::status(expected).permissions(), stdfs::perms::owner_all);
    EXPECT_EQ(stdfs::status(home + "/Norvantis").permissions(), stdfs::perms::owner_all);

    // With the folder gone, a second call must give the same path without making it again: the
    // work is done once per instance.
    stdfs::remove_all(home + "/Norvantis");
    EXPECT_EQ(platform->getUserDataPath(), expected);
    EXPECT_FALSE(stdfs::exists(expected));
    // Drops the instance that remembers a path in this test's temporary folder, so later tests do
    // not inherit it.
    PLFileSystem::destroy();
}

TEST(PLFileSystemTest, UserFolderFallsBackToHomeThenToTheWorkingFolder) {
    const std::string home = testenv::makeTempDir("home");
    {
        EnvOverride data("XDG_DATA_HOME", nullptr);
        EnvOverride homeVar("HOME", home.c_str());
        EXPECT_EQ(freshPlatform("T")->getUserDataPath(), home + "/.local/share/Norvantis/T/");
        EXPECT_TRUE(stdfs::is_directory(home + "/.local/share/Norvantis/T"));
    }
    {
        EnvOverride data("XDG_DATA_HOME", nullptr);
        EnvOverride homeVar("HOME", nullptr);
        ::testing::internal::CaptureStderr();
        PLFileSystem* platform = freshPlatform("T");
        const std::string path = platform->getUserDataPath();
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(path, stdfs::current_path().string() + "/saves/");
        EXPECT_TRUE(stdfs::is_directory(path));
        EXPECT_NE(log.find("Neither XDG_DATA_HOME nor HOME is set"), std::string::npos) << log;
        // This fallback lies in the real working folder, not in a temporary one, so it has to be
        // removed by hand.
        stdfs::remove_all(path);
    }
    PLFileSystem::destroy();
}

TEST(PLFileSystemTest, CreatedFileAppearsOnlyWhenCommitted) {
    const std::string folder = testenv::makeTempDir("plcreate") + "/";
    testenv::writeFile(folder + "t.bin", "old");
    {
        // The handle leaves scope without commit(), which must throw the written text away and
        // leave the old content in place.
        PLFileHandlePtr handle = PLFileSystem::instance()->createFile(folder + "t.bin", false);
        ASSERT_TRUE(handle);
        std::fputs("discarded", handle->stream());
    }
    EXPECT_EQ(testenv::readFile(folder + "t.bin"), "old");
    PLFileHandlePtr handle = PLFileSystem::instance()->createFile(folder + "t.bin", false);
    std::fputs("new", handle->stream());
    EXPECT_TRUE(handle->commit());
    EXPECT_EQ(testenv::readFile(folder + "t.bin"), "new");
    // One entry means that neither the discarded write nor the committed one left a temporary file
    // beside t.bin.
    EXPECT_EQ(std::distance(stdfs::directory_iterator(folder), stdfs::directory_iterator()), 1);

    EXPECT_FALSE(PLFileSystem::instance()->createFile(folder + "missing/t.bin", false));
    EXPECT_FALSE(PLFileSystem::instance()->openFile(folder + "missing.bin", false));
}

namespace {
std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& entry : stdfs::directory_iterator(folder)) {
        out.push_back(entry.path().filename().string());
    }
    // Directory iteration has no defined order; sorting lets callers compare whole lists.
    std::sort(out.begin(), out.end());
    return out;
}

// Gives false both when no handle is returned and when the commit fails; takeWriteFailure() is
// what tells the reasons apart.
bool replaceFile(const std::string& path, const std::string& text) {
    PLFileHandlePtr handle = PLFileSystem::instance()->createFile(path, false);
    if (!handle) {
        return false;
    }
    std::fputs(text.c_str(), handle->stream());
    return handle->commit();
}

// Puts a test writer in place for one scope.
class WriterOverride {
public:
    // The writer's default initializer has already run when this body executes, although the
    // member is declared below.
    WriterOverride() { PLFileSystem::instance()->useFileWriter(writer); }
    ~WriterOverride() { PLFileSystem::instance()->useFileWriter(nullptr); }
    std::shared_ptr<os::TestFileWriter> writer = std::make_shared<os::TestFileWriter>();
};
} // namespace

// The rename is made to last as well as the data: the folder is synced after it.
TEST(PLFileSystemTest, AReplacingWriteSyncsTheFileThenRenamesThenSyncsTheFolder) {
    const std::string folder = testenv::makeTempDir("plsteps") + "/";
    WriterOverride test;
    PLFileSystem::instance()->takeWriteFailure(); // what earlier tests left
    ASSERT_TRUE(replaceFile(folder + "t.bin", "new"));
    const std::vector<std::string>& steps = test.writer->steps();
    ASSERT_EQ(steps.size(), 4u);
    // The step holds the name template, not the final name. The temporary file lies in the
    // target's own folder, so the rename stays within one file system.
    EXPECT_EQ(steps[0], "create " + folder + ".t.bin.XXXXXX");
    EXPECT_EQ(steps[1], "sync");
    // Searching backwards from position 0 is a test for a prefix; the random ending of the
    // temporary name cannot be known here.
    EXPECT_EQ(steps[2].rfind("rename " + folder + ".t.bin.", 0), 0u) << steps[2];
    // Compares the tail: one blank, the folder and the five characters of "t.bin", hence the
    // folder's length plus 6.
    EXPECT_EQ(steps[2].substr(steps[2].size() - folder.size() - 6), " " + folder + "t.bin");
    EXPECT_EQ(steps[3], "syncFolder " + folder);
    EXPECT_EQ(PLFileSystem::instance()->takeWriteFailure(), os::WriteFailure::None);

    // A folder that cannot be synced does not undo a write that is in place.
    test.writer->refuse(os::TestFileWriter::Step::SyncFolder, EINVAL);
    EXPECT_TRUE(replaceFile(folder + "t.bin", "newer"));
    EXPECT_EQ(testenv::readFile(folder + "t.bin"), "newer");
    EXPECT_EQ(PLFileSystem::instance()->takeWriteFailure(), os::WriteFailure::None);
}

// Each refused step leaves the old file and nothing beside it, and says why it failed; the
// first failure is kept until it is taken.
TEST(PLFileSystemTest, ARefusedWriteKeepsTheOldFileAndTellsWhy) {
    using Step = os::TestFileWriter::Step;
    struct Case {
        Step step;
        int errorNumber;
        os::WriteFailure expected;
    };
    // The errno decides the reason, not the step: ENOSPC gives DiskFull both when creating and
    // when syncing, while EPERM and EBUSY at the same rename differ.
    const Case cases[] = {
        {Step::CreateTemp, EROFS, os::WriteFailure::NoPermission},
        {Step::CreateTemp, ENOSPC, os::WriteFailure::DiskFull},
        {Step::SyncFile, ENOSPC, os::WriteFailure::DiskFull},
        {Step::SyncFile, EFBIG, os::WriteFailure::DiskFull},
        {Step::Rename, EPERM, os::WriteFailure::NoPermission},
        {Step::Rename, EBUSY, os::WriteFailure::Other},
    };
    const std::string folder = testenv::makeTempDir("plrefused") + "/";
    testenv::writeFile(folder + "t.bin", "old");
    PLFileSystem::instance()->takeWriteFailure(); // what earlier tests left
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.step));
        SCOPED_TRACE(c.errorNumber);
        WriterOverride test;
        test.writer->refuse(c.step, c.errorNumber);
        EXPECT_FALSE(replaceFile(folder + "t.bin", "new"));
        // A second failure does not hide the first one's reason.
        test.writer->refuse(Step::CreateTemp, EIO);
        EXPECT_FALSE(replaceFile(folder + "t.bin", "new"));
        EXPECT_EQ(testenv::readFile(folder + "t.bin"), "old");
        EXPECT_EQ(entriesOf(folder), std::vector<std::string>{"t.bin"});
        EXPECT_EQ(PLFileSystem::instance()->takeWriteFailure(), c.expected);
        // Taking the reason also clears it, so the next row starts with nothing recorded.
        EXPECT_EQ(PLFileSystem::instance()->takeWriteFailure(), os::WriteFailure::None);
    }
}

// Writes killed half-way leave their temporary files; opening the folder for writing clears
// those of our own naming and nothing else.
TEST(PLFileSystemTest, OpeningAWritableFolderRemovesStaleTemporaryFilesOfOurNaming) {
    const std::string folder = testenv::makeTempDir("plstale") + "/";
    // The pattern is a dot, a name, another dot and exactly six letters or digits.
    const std::vector<std::string> stale = {".anna_debug.kpf.Ab12Cd", ".global_debug.kzs.x9Y8z7",
                                            ".kzlib.log.000000"};
    // Near misses, each breaking one part of the pattern: no leading dot, no name between the
    // dots, five or seven characters at the end, or a hyphen among the six.
    const std::vector<std::string> kept = {"anna_debug.kpf", ".hidden",       "x.kpf.Ab12Cd",
                                           ".a.kpf.Ab12C",   ".a.kpf.Ab-2Cd", ".Ab12Cd",
                                           ".a.kpf.Ab12Cde"};
    for (const std::string& name : stale) {
        testenv::writeFile(folder + name, "half");
    }
    for (const std::string& name : kept) {
        testenv::writeFile(folder + name, "mine");
    }
    // A folder whose name fits the pattern must stay, as only files are cleared.
    stdfs::create_directory(folder + ".folder.Ab12Cd");

    KZFileSystem::destroy();
    KZFileSystem::instance()->mountLocal("/extra/", folder, false);
    // All 11 entries are still there: 3 stale files, 7 kept ones and the folder.
    EXPECT_EQ(entriesOf(folder).size(), stale.size() + kept.size() + 1) << "read-only: untouched";
    KZFileSystem::instance()->mountLocal("/mine/", folder, true);
    KZFileSystem::destroy();

    std::vector<std::string> expected = kept;
    // Appended at the end, so the list is sorted again to match the order entriesOf() gives.
    expected.push_back(".folder.Ab12Cd");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entriesOf(folder), expected);
}
