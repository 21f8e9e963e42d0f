/*
 * Exercises a single disk folder mounted at "/assets/" through KZFSLocal, without the file system
 * that normally combines mounts. Each test gets a fresh temporary folder, puts files into it by
 * their disk paths and then asks the mount by virtual paths. The checks cover path mapping, the
 * order and limits of listings, reading in text and binary mode, and what becomes of handles when
 * they or the mount go away.
 */
#include "files/KZFSLocal.h"

#include "support/LogCapture.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {
class LocalTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testenv::makeTempDir("local") + "/";
        // The last argument makes the mount read-only, so tests have to create their files on disk
        // directly. The folder's final slash lets a file name simply be appended to it.
        local = std::make_unique<KZFSLocal>("/assets/", folder, false);
    }

    std::string folder;
    std::unique_ptr<KZFSLocal> local;
};
} // namespace

TEST_F(LocalTest, ExistsNeedsTheWholePrefixAndIgnoresAFinalSlash) {
    std::filesystem::create_directories(folder + "sub");
    EXPECT_TRUE(local->exists("/assets/"));
    // The two questions differ: exists needs a path that starts with all of "/assets/", while
    // coversMountPoint needs an argument that is itself a beginning of "/assets/". That is why
    // "/assets" fails the first and passes the second.
    EXPECT_FALSE(local->exists("/assets"));
    EXPECT_TRUE(local->coversMountPoint("/assets"));
    EXPECT_TRUE(local->coversMountPoint("/"));
    EXPECT_FALSE(local->coversMountPoint("/assets/sub/"));
    EXPECT_TRUE(local->exists("/assets/sub/"));
    EXPECT_TRUE(local->exists("/assets/sub"));
    EXPECT_FALSE(local->exists("/assets/none/"));
    EXPECT_FALSE(local->exists("/saves/sub/"));
}

TEST_F(LocalTest, ListingsSkipHiddenNamesAndMatchExtensionsInAnyCase) {
    testenv::writeFile(folder + "b.PNG", "");
    testenv::writeFile(folder + "a.png", "");
    testenv::writeFile(folder + ".hidden.png", "");
    testenv::writeFile(folder + "c.txt", "");
    // A folder whose name ends like an image: it must show up among the folders and not in the
    // "png" file listing.
    testenv::writeFile(folder + "x.png/inner.png", "");
    testenv::writeFile(folder + ".git/y.png", "");

    std::vector<std::string> out;
    // "/" lies above the mount point, yet it lists the mount's own top folder, and the results
    // carry the full virtual path.
    local->list(out, "/", "png");
    EXPECT_EQ(out, (std::vector<std::string>{"/assets/a.png", "/assets/b.PNG"}));
    out.clear();
    local->listFolders(out, "/assets/");
    EXPECT_EQ(out, (std::vector<std::string>{"/assets/x.png/"}));
    out.clear();
    local->list(out, "/assets/x.png/", "*");
    EXPECT_EQ(out, (std::vector<std::string>{"/assets/x.png/inner.png"}));
}

TEST_F(LocalTest, RecursiveListingGivesAFolderBeforeItsSubfolders) {
    testenv::writeFile(folder + "z.txt", "");
    testenv::writeFile(folder + "a/b/deep.txt", "");
    testenv::writeFile(folder + "a/mid.txt", "");
    testenv::writeFile(folder + "c/other.txt", "");
    std::vector<std::string> out;
    // A folder's own files come first, then its subfolders by name, each walked to its end. So
    // z.txt precedes everything under a/, and a/b/ is finished before c/ begins.
    local->listRecursive(out, "/assets/", "txt");
    EXPECT_EQ(out, (std::vector<std::string>{"/assets/z.txt", "/assets/a/mid.txt",
                                             "/assets/a/b/deep.txt", "/assets/c/other.txt"}));
}

// A link back up the tree (to a parent, to the folder itself, to the listed folder by its
// full path) is walked no further, and a second way into a folder lists it once: every file
// is listed once and the walk ends at once.
TEST_F(LocalTest, RecursiveListingFollowsNoLinkLoop) {
    struct Case {
        const char* name;
        const char* link;   // made in the case's folder
        const char* target; // relative to the link's folder; null: the case's folder by full path
        std::vector<std::string> listed;
    };
    // In the sibling case a/ is walked before shared/, so one.txt is reached through the link
    // first and listed as a/elsewhere/one.txt; shared/ is then a second way into the same folder
    // and adds nothing.
    const Case cases[] = {
        {"parent", "a/up", "..", {"top.txt", "a/mid.txt", "a/b/deep.txt", "shared/one.txt"}},
        {"self", "a/b/self", ".", {"top.txt", "a/mid.txt", "a/b/deep.txt", "shared/one.txt"}},
        {"root", "a/b/root", nullptr, {"top.txt", "a/mid.txt", "a/b/deep.txt", "shared/one.txt"}},
        {"sibling",
         "a/elsewhere",
         "../shared",
         {"top.txt", "a/mid.txt", "a/b/deep.txt", "a/elsewhere/one.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = folder + c.name + "/";
        for (const char* file : {"top.txt", "a/mid.txt", "a/b/deep.txt", "shared/one.txt"}) {
            testenv::writeFile(base + file, "");
        }
        std::filesystem::create_directory_symlink(c.target ? c.target : base, base + c.link);
        std::vector<std::string> out;
        local->listRecursive(out, std::string("/assets/") + c.name + "/", "txt");
        std::vector<std::string> expected;
        for (const std::string& file : c.listed) {
            expected.push_back(std::string("/assets/") + c.name + "/" + file);
        }
        EXPECT_EQ(out, expected);
    }
}

TEST_F(LocalTest, NormalisePathMapsOnlyPathsBelowItsFolder) {
    std::string out = "kept";
    EXPECT_TRUE(local->normalisePath(out, folder + "x/y.png"));
    EXPECT_EQ(out, "/assets/x/y.png");
    out = "kept";
    // A disk path outside the folder gives false and leaves the output string as it was.
    EXPECT_FALSE(local->normalisePath(out, "/somewhere/else/y.png"));
    EXPECT_EQ(out, "kept");
}

TEST_F(LocalTest, ReadOnlyMountRefusesFolders) {
    ::testing::internal::CaptureStderr();
    local->createFolder("/assets/new/");
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Trying to write to non-writable folder! (creating folder /assets/new/)"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder + "new"));
}

TEST_F(LocalTest, ReadLineHonoursItsLimitAndTextModeDropsCarriageReturns) {
    testenv::writeFile(folder + "lines.txt", "0123456789abcdef\r\nsecond\r\nlast");
    KZFilePtr file = local->open("/assets/lines.txt", true);
    ASSERT_TRUE(file);
    // The limit of 10 cuts the 16-character line, and the next call returns the remaining 6
    // characters with the newline.
    EXPECT_EQ(local->readLine(file.get(), 10), "0123456789");
    EXPECT_EQ(local->readLine(file.get(), 100), "abcdef\n");
    EXPECT_EQ(local->readLine(file.get(), 100), "second\n");
    EXPECT_EQ(local->readLine(file.get(), 100), "last");
    EXPECT_TRUE(local->eof(file.get()));
    EXPECT_EQ(local->readLine(file.get(), 100), "");

    KZFilePtr text = local->open("/assets/lines.txt", true);
    char buffer[64] = {};
    const uint32_t got = local->read(text.get(), buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, got), "0123456789abcdef\nsecond\nlast");

    KZFilePtr binary = local->open("/assets/lines.txt", false);
    // The size counts the bytes on disk, 16 + 2 + 6 + 2 + 4 = 30. The text read above gave 28,
    // without the two carriage returns.
    EXPECT_EQ(local->size(binary.get()), 30);
    EXPECT_EQ(local->readLine(binary.get(), 100), "0123456789abcdef\r\n");
    EXPECT_EQ(local->seek(binary.get(), 4), 0);
    EXPECT_EQ(local->tell(binary.get()), 4);
}

TEST_F(LocalTest, LastReleaseClosesAndDestructionReportsOpenFiles) {
    testenv::writeFile(folder + "f.txt", "x");
    KZFilePtr kept = local->open("/assets/f.txt", false);
    {
        KZFilePtr dropped = local->open("/assets/f.txt", false);
        ASSERT_TRUE(dropped);
    }
    KZFilePtr closed = local->open("/assets/f.txt", false);
    // Closing ends the file at once and clears the owner although the handle is still held.
    // Resetting the handle afterwards must not close it a second time.
    EXPECT_TRUE(local->close(closed.get()));
    EXPECT_EQ(closed->owner(), nullptr);
    closed.reset();

    ::testing::internal::CaptureStderr();
    local.reset();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("File was not closed: /assets/f.txt"), std::string::npos);
    // Only the one still open is reported.
    EXPECT_EQ(log.find("File was not closed", log.find("File was not closed") + 1),
              std::string::npos);
    EXPECT_EQ(kept->owner(), nullptr);
}

// Sizes are measured in 64 bits; files the 32-bit interface cannot describe are refused.
TEST_F(LocalTest, FilesOfTwoGibibytesOrMoreAreRefused) {
    struct Case {
        uint64_t length;
        int32_t size;
    };
    // The limits are tried from both sides: 0x7FFFFFFF is the largest int32_t and still reported,
    // one byte more gives -1. The last length would read as 252 if it were cut to 32 bits.
    const Case cases[] = {
        {252, 252}, {0x7FFFFFFFull, 0x7FFFFFFF}, {0x80000000ull, -1}, {0x100000000ull + 252, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // Sparse: no disk space is used.
        testenv::writeFile(folder + "big.bin", "");
        std::filesystem::resize_file(folder + "big.bin", c.length);
        KZFilePtr file = local->open("/assets/big.bin", false);
        // Opening such a file still works; it is the size query that refuses it, with one log
        // message.
        ASSERT_TRUE(file);
        LogCapture log;
        EXPECT_EQ(local->size(file.get()), c.size);
        EXPECT_EQ(log.count("/assets/big.bin is 2 GiB or larger"), c.size < 0 ? 1 : 0);
    }
}
