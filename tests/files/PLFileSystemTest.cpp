#include "files/PLFileSystem.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace stdfs = std::filesystem;

namespace {
// Sets or clears an environment variable for one scope.
class EnvOverride {
public:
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
        if (m_had) {
            setenv(m_name, m_old.c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

// A fresh platform layer, so the per-user folder is worked out again.
PLFileSystem* freshPlatform(const std::string& title) {
    PLFileSystem::destroy();
    PLFileSystem* platform = PLFileSystem::instance();
    platform->setTitle(title);
    return platform;
}
} // namespace

TEST(PLFileSystemTest, WorkingFolderIsTheExecutablesFolder) {
    const stdfs::path executable = stdfs::read_symlink("/proc/self/exe");
    stdfs::current_path(testenv::makeTempDir("elsewhere"));
    PLFileSystem::instance()->useExecutableFolder();
    EXPECT_EQ(stdfs::current_path(), executable.parent_path());
    EXPECT_EQ(PLFileSystem::instance()->getAssetsFolder(), "./assets/");
}

TEST(PLFileSystemTest, UserFolderIsMadePrivateOnceBelowTheDataHome) {
    const std::string home = testenv::makeTempDir("xdg");
    EnvOverride data("XDG_DATA_HOME", home.c_str());
    PLFileSystem* platform = freshPlatform("Mercanto Promenadia");
    const std::string expected = home + "/Norvantis/Mercanto Promenadia/";
    EXPECT_EQ(platform->getUserDataPath(), expected);
    ASSERT_TRUE(stdfs::is_directory(expected));
    EXPECT_EQ(stdfs::status(expected).permissions(), stdfs::perms::owner_all);
    EXPECT_EQ(stdfs::status(home + "/Norvantis").permissions(), stdfs::perms::owner_all);

    stdfs::remove_all(home + "/Norvantis");
    EXPECT_EQ(platform->getUserDataPath(), expected);
    EXPECT_FALSE(stdfs::exists(expected));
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
        stdfs::remove_all(path);
    }
    PLFileSystem::destroy();
}

TEST(PLFileSystemTest, CreatedFileAppearsOnlyWhenCommitted) {
    const std::string folder = testenv::makeTempDir("plcreate") + "/";
    testenv::writeFile(folder + "t.bin", "old");
    {
        PLFileHandlePtr handle = PLFileSystem::instance()->createFile(folder + "t.bin", false);
        ASSERT_TRUE(handle);
        std::fputs("discarded", handle->stream());
    }
    EXPECT_EQ(testenv::readFile(folder + "t.bin"), "old");
    PLFileHandlePtr handle = PLFileSystem::instance()->createFile(folder + "t.bin", false);
    std::fputs("new", handle->stream());
    EXPECT_TRUE(handle->commit());
    EXPECT_EQ(testenv::readFile(folder + "t.bin"), "new");
    EXPECT_EQ(std::distance(stdfs::directory_iterator(folder), stdfs::directory_iterator()), 1);

    EXPECT_FALSE(PLFileSystem::instance()->createFile(folder + "missing/t.bin", false));
    EXPECT_FALSE(PLFileSystem::instance()->openFile(folder + "missing.bin", false));
}
