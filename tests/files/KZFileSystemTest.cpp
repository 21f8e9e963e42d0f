/*
 * Tests the whole file system as callers use it, with the fixture's read-only assets folder and
 * writable saves folder behind "/assets/" and "/saves/". Tests prepare files by disk path, act
 * through virtual paths and then look at the disk again, so that a wrong mapping cannot hide
 * behind matching reads and writes. Much of the checking concerns failure: the return value, the
 * log message, the untouched target and the absence of leftover files are looked at separately.
 */
#include "FilesTestSupport.h"

#include "files/KZPackWriter.h"

#include <filesystem>

namespace stdfs = std::filesystem;

namespace {
std::vector<std::string> listRecursive(KZFileSystem* fs, const std::string& folder,
                                       const std::string& extension) {
    std::vector<std::string> out;
    fs->listRecursive(out, folder, extension);
    return out;
}

// Names in a disk folder, to catch temporary files left behind; the log file is left out.
std::vector<std::string> diskNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : stdfs::directory_iterator(folder)) {
        if (entry.path().filename() != "kzlib.log") {
            names.push_back(entry.path().filename().string());
        }
    }
    // A directory iterator gives names in no fixed order, so they are sorted to be comparable with
    // a written list.
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace

TEST_F(FilesTest, RootExistsEvenWithoutMountsAndPrefixNeedsItsSlash) {
    EXPECT_TRUE(fs->exists("/"));
    EXPECT_TRUE(fs->exists("/assets/"));
    // Without its final slash the path does not begin with the mount point "/assets/", so no mount
    // answers for it.
    EXPECT_FALSE(fs->exists("/assets"));
    EXPECT_FALSE(fs->exists("/nowhere/"));
}

TEST_F(FilesTest, NewestFolderWinsAndFolderWinsOverArchive) {
    testenv::writeFile(assets + "a.txt", "old folder");
    testenv::writeFile(assets + "only.png", "");
    const std::string newer = testenv::makeTempDir("newer") + "/";
    testenv::writeFile(newer + "a.txt", "new folder");

    KZPackWriter pack;
    pack.addFolder("/");
    pack.addFile("/a.txt", "archive");
    pack.addFile("/b.png", "archive png");
    ASSERT_TRUE(pack.writeTo(saves + "packed.kpk"));

    // The archive is mounted after the assets folder, yet a.txt still comes from the folder: being
    // newer counts only among folders. The archive serves b.png because no folder has it.
    fs->mountArchive("/assets/", "/saves/packed.kpk");
    EXPECT_EQ(fs->readFileText("/assets/a.txt"), "old folder");
    EXPECT_EQ(fs->readFileText("/assets/b.png"), "archive png");

    fs->mountLocal("/assets/", newer, false);
    EXPECT_EQ(fs->readFileText("/assets/a.txt"), "new folder");

    // Folder files first (newest folder first), then the archive's.
    EXPECT_EQ(listRecursive(fs, "/assets/", "png"),
              (std::vector<std::string>{"/assets/only.png", "/assets/b.png"}));
    // Listings do not merge equal paths: each of the three mounts holding a.txt adds its own line,
    // although opening the path reaches only one of them.
    EXPECT_EQ(listRecursive(fs, "/assets/", "txt"),
              (std::vector<std::string>{"/assets/a.txt", "/assets/a.txt", "/assets/a.txt"}));
}

TEST_F(FilesTest, CreatingUnderAssetsFailsAndUnderSavesWorks) {
    captureLog();
    EXPECT_FALSE(fs->create("/assets/new.txt", true));
    EXPECT_FALSE(fs->writeFile("/assets/new.txt", "x"));
    const std::string log = capturedLog();
    EXPECT_NE(log.find("Could not create file: /assets/new.txt"), std::string::npos) << log;
    EXPECT_NE(log.find("writeFile failed for: /assets/new.txt"), std::string::npos) << log;
    EXPECT_FALSE(testenv::fileExists(assets + "new.txt"));

    EXPECT_TRUE(fs->writeFile("/saves/new.txt", "x"));
    EXPECT_EQ(testenv::readFile(saves + "new.txt"), "x");
}

TEST_F(FilesTest, CreateFolderMakesEachLevelOnce) {
    fs->createFolder("/saves/a/b/");
    EXPECT_TRUE(stdfs::is_directory(saves + "a/b"));
    captureLog();
    // Creating a folder that is already there is no error and logs nothing.
    fs->createFolder("/saves/a/b/");
    EXPECT_EQ(capturedLog(), "");

    captureLog();
    fs->createFolder("/assets/x/");
    const std::string log = capturedLog();
    EXPECT_NE(log.find("unable to create folder [/assets/x/]"), std::string::npos) << log;
    EXPECT_FALSE(stdfs::exists(assets + "x"));
}

TEST_F(FilesTest, ReadFileDropsByteOrderMarkAndStopsAtZero) {
    testenv::writeFile(assets + "bom.txt", "\xEF\xBB\xBFhello");
    testenv::writeFile(assets + "empty.txt", "");
    // The length of 5 is needed to keep the zero byte and what follows it; without it the string
    // would end at "ab" and the test would prove nothing.
    testenv::writeFile(assets + "zero.txt", std::string("ab\0cd", 5));
    std::string text = "unchanged";
    EXPECT_TRUE(fs->readFile("/assets/bom.txt", text));
    EXPECT_EQ(text, "hello");
    // An empty file counts as read: the result is true and the previous "hello" is replaced by
    // nothing. A missing file gives false and keeps the old text, so callers can tell the two
    // apart.
    EXPECT_TRUE(fs->readFile("/assets/empty.txt", text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(fs->readFileText("/assets/zero.txt"), "ab");

    text = "unchanged";
    captureLog();
    EXPECT_FALSE(fs->readFile("/assets/missing.txt", text));
    EXPECT_NE(capturedLog().find("readFile failed for: /assets/missing.txt"), std::string::npos);
    EXPECT_EQ(text, "unchanged");
}

TEST_F(FilesTest, ReadBytesKeepsEveryByte) {
    // The literal is split because a hex escape takes every hex digit that follows, and "a" and
    // "b" are hex digits. The length is 3 + 2 + 1 + 2 = 8, with the zero byte included.
    const std::string raw("\xEF\xBB\xBF" "ab\0cd", 8);
    testenv::writeFile(assets + "raw.bin", raw);
    std::string bytes;
    EXPECT_TRUE(fs->readBytes("/assets/raw.bin", bytes));
    EXPECT_EQ(bytes, raw);

    EXPECT_FALSE(fs->readBytes("/assets/missing.bin", bytes));
}

TEST_F(FilesTest, ReadFileRefusesAFileTooLargeToDescribe) {
    writeAsset("huge.txt", "");
    // Sparse, and 4 GiB + 3 so that a 32-bit size would read as 3.
    std::filesystem::resize_file(assets + "huge.txt", 0x100000003ull);
    std::string text = "stale";
    captureLog();
    // Only a size taken in 64 bits leads to this refusal; a size of 3 would let the read succeed.
    EXPECT_FALSE(fs->readFile("/assets/huge.txt", text));
    EXPECT_NE(capturedLog().find("readFile failed for: /assets/huge.txt"), std::string::npos);
}

TEST_F(FilesTest, WriteFileRoundTripsAndLeavesNoTemporaryFile) {
    const std::string text = "line one\nline two\n\nend";
    ASSERT_TRUE(fs->writeFile("/saves/round.txt", text));
    EXPECT_EQ(fs->readFileText("/saves/round.txt"), text);
    EXPECT_EQ(testenv::readFile(saves + "round.txt"), text);
    // The second text is shorter than the first, so any remainder of the old contents would show
    // here.
    ASSERT_TRUE(fs->writeFile("/saves/round.txt", "short"));
    EXPECT_EQ(testenv::readFile(saves + "round.txt"), "short");
    EXPECT_EQ(diskNames(saves), (std::vector<std::string>{"round.txt"}));
}

TEST_F(FilesTest, CreatedFileReplacesTheOldOneOnlyWhenClosed) {
    testenv::writeFile(saves + "save.dat", "old contents");
    KZFilePtr file = fs->create("/saves/save.dat", false);
    ASSERT_TRUE(file);
    EXPECT_TRUE(fs->writeString(file.get(), "new"));
    // Flushing makes the three new bytes count in the size, but the target keeps its old contents.
    // Only close puts the new file in its place.
    fs->flush(file.get());
    EXPECT_EQ(fs->size(file.get()), 3);
    EXPECT_EQ(testenv::readFile(saves + "save.dat"), "old contents");
    EXPECT_TRUE(fs->close(file.get()));
    EXPECT_EQ(file->owner(), nullptr);
    EXPECT_EQ(testenv::readFile(saves + "save.dat"), "new");
    EXPECT_EQ(diskNames(saves), (std::vector<std::string>{"save.dat"}));
}

TEST_F(FilesTest, WriteFileReportsAFileThatCannotBeStored) {
    // A folder in the target's place: everything is written, but the final move fails.
    stdfs::create_directories(saves + "blocked.txt/inner");
    captureLog();
    // The failure appears only when the file is closed, so writeFile must take the result of
    // closing into account and not just that of writing. The folder in the way stays, and the
    // unfinished file is removed.
    EXPECT_FALSE(fs->writeFile("/saves/blocked.txt", "data"));
    EXPECT_NE(capturedLog().find("writeFile failed for: /saves/blocked.txt"), std::string::npos);
    EXPECT_TRUE(stdfs::is_directory(saves + "blocked.txt/inner"));
    EXPECT_EQ(diskNames(saves), (std::vector<std::string>{"blocked.txt"}));
}

TEST_F(FilesTest, UnsafePathsAreRefused) {
    testenv::writeFile(saves + "secret.txt", "s");
    const std::string outside = testenv::makeTempDir("outside");
    testenv::writeFile(outside + "/x.txt", "outside");
    // The folder's last name is used to build a path that climbs out of /saves/ with "..".
    const std::string outsideName = stdfs::path(outside).filename().string();
    // A path is refused for its form, not for where it ends up: "/saves/sub/../secret.txt" would
    // stay inside the folder and is refused too. The length 22 is 17 characters of path, the zero
    // byte and ".png"; a C string call would stop at the zero and see secret.txt.
    const std::vector<std::string> refused = {
        "/saves/../" + outsideName + "/x.txt",
        "/saves/sub/../secret.txt",
        "/saves//secret.txt",
        "/saves/a\\secret.txt",
        std::string("/saves/secret.txt\0.png", 22),
        "/saves/..",
    };
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        captureLog();
        EXPECT_FALSE(fs->exists(path));
        EXPECT_FALSE(fs->open(path, false));
        EXPECT_FALSE(fs->writeFile(path, "overwritten"));
        std::vector<std::string> listed;
        fs->list(listed, path, "*");
        EXPECT_TRUE(listed.empty());
        EXPECT_NE(capturedLog().find("Refused unsafe path"), std::string::npos);
    }
    EXPECT_EQ(testenv::readFile(outside + "/x.txt"), "outside");
    EXPECT_EQ(testenv::readFile(saves + "secret.txt"), "s");
}

TEST_F(FilesTest, ColonIsAnOrdinaryCharacter) {
    EXPECT_TRUE(fs->writeFile("/saves/c:x.txt", "colon"));
    EXPECT_EQ(testenv::readFile(saves + "c:x.txt"), "colon");
    EXPECT_TRUE(fs->exists("/saves/c:x.txt"));
}

TEST_F(FilesTest, CopyFileChecksTheSourceFirst) {
    captureLog();
    EXPECT_FALSE(fs->copyFile("/saves/missing.txt", "/saves/copy.txt"));
    // Ends the capture; the text itself is not needed.
    capturedLog();
    EXPECT_FALSE(testenv::fileExists(saves + "copy.txt"));

    // Exactly two chunks, then an empty read.
    const std::string data(2048, 'z');
    testenv::writeFile(saves + "big.bin", data);
    testenv::writeFile(saves + "copy.bin", "to be replaced");
    EXPECT_TRUE(fs->copyFile("/saves/big.bin", "/saves/copy.bin"));
    EXPECT_EQ(testenv::readFile(saves + "copy.bin"), data);
    // Covers a last chunk that is only partly filled: 1500 bytes are one chunk of 1024 and 476
    // more.
    testenv::writeFile(saves + "odd.bin", std::string(1500, 'q'));
    EXPECT_TRUE(fs->copyFile("/saves/odd.bin", "/saves/odd2.bin"));
    EXPECT_EQ(testenv::readFile(saves + "odd2.bin"), std::string(1500, 'q'));
}

TEST_F(FilesTest, CopyFileOfAnUnreadableSourceLeavesNoDestination) {
    stdfs::create_directories(saves + "dir");
    // Opens as a file of size 0, but reading at its start fails.
    stdfs::create_symlink("/proc/self/mem", saves + "mem.bin");
    testenv::writeFile(saves + "keep.bin", "kept");
    for (const char* source : {"/saves/dir", "/saves/dir/", "/saves/mem.bin"}) {
        SCOPED_TRACE(source);
        captureLog();
        EXPECT_FALSE(fs->copyFile(source, "/saves/copy.bin"));
        // The same copy onto an existing file: the failed read must not replace it, so the old
        // contents have to survive until the whole source has been copied.
        EXPECT_FALSE(fs->copyFile(source, "/saves/keep.bin"));
        capturedLog();
        EXPECT_FALSE(testenv::fileExists(saves + "copy.bin"));
        EXPECT_EQ(testenv::readFile(saves + "keep.bin"), "kept");
        EXPECT_EQ(diskNames(saves), (std::vector<std::string>{"dir", "keep.bin", "mem.bin"}));
    }
}

TEST_F(FilesTest, AFolderIsNoFileToRead) {
    stdfs::create_directories(saves + "sub");
    for (const char* path : {"/saves/sub", "/saves/sub/"}) {
        SCOPED_TRACE(path);
        std::string text = "unchanged";
        captureLog();
        // On Linux a folder can be opened for reading and only the read itself fails, so a
        // successful open by the system is not enough to accept the path as a file.
        EXPECT_FALSE(fs->open(path, false));
        EXPECT_FALSE(fs->readFile(path, text));
        const std::string log = capturedLog();
        EXPECT_EQ(text, "unchanged");
        // The message carries the disk path, and searching for it up to "sub" fits both spellings,
        // with and without the final slash.
        EXPECT_NE(log.find("File could not be opened: " + saves + "sub"), std::string::npos) << log;
        EXPECT_NE(log.find(std::string("readFile failed for: ") + path), std::string::npos) << log;
    }
}

TEST_F(FilesTest, CopyFolderCopiesTheTree) {
    testenv::writeFile(saves + "src/a.txt", "a");
    // A file without an extension shows that the copy does not select files by extension.
    testenv::writeFile(saves + "src/noext", "n");
    testenv::writeFile(saves + "src/sub/b.txt", "b");
    fs->copyFolder("/saves/src/", "/saves/dst/");
    EXPECT_EQ(testenv::readFile(saves + "dst/a.txt"), "a");
    EXPECT_EQ(testenv::readFile(saves + "dst/noext"), "n");
    EXPECT_EQ(testenv::readFile(saves + "dst/sub/b.txt"), "b");

    captureLog();
    fs->copyFolder("/assets/src/", "/assets/dst/");
    const std::string log = capturedLog();
    EXPECT_NE(log.find("Could not copy folder: /assets/src/ to /assets/dst/"), std::string::npos)
        << log;
}

TEST_F(FilesTest, AppendAndDeleteNeedAnExistingWritableFile) {
    testenv::writeFile(saves + "log.txt", "one\n");
    KZFilePtr file = fs->append("/saves/log.txt");
    ASSERT_TRUE(file);
    EXPECT_TRUE(fs->writeString(file.get(), "two\n"));
    // Releasing the last handle closes the file, which has to happen before its contents are
    // checked on disk.
    file.reset();
    EXPECT_EQ(testenv::readFile(saves + "log.txt"), "one\ntwo\n");

    testenv::writeFile(assets + "ro.txt", "ro");
    captureLog();
    EXPECT_FALSE(fs->append("/saves/missing.txt"));
    EXPECT_FALSE(fs->append("/assets/ro.txt"));
    fs->deleteFile("/assets/ro.txt");
    const std::string log = capturedLog();
    EXPECT_NE(log.find("File not found for appending: /saves/missing.txt"), std::string::npos);
    // A file that exists in a read-only mount is reported as not found for deleting, just as a
    // missing one would be, and it stays on disk.
    EXPECT_NE(log.find("File not found for deleting: /assets/ro.txt"), std::string::npos);
    EXPECT_TRUE(testenv::fileExists(assets + "ro.txt"));

    fs->deleteFile("/saves/log.txt");
    EXPECT_FALSE(testenv::fileExists(saves + "log.txt"));
}

TEST_F(FilesTest, NormaliseAndActualPathMapBothWays) {
    std::string out;
    EXPECT_TRUE(fs->normalisePath(out, assets + "x/y.png"));
    EXPECT_EQ(out, "/assets/x/y.png");
    // With no mount for the path the result is false, but the output is still set, with
    // backslashes turned into slashes. A single local mount leaves its output alone in that case.
    EXPECT_FALSE(fs->normalisePath(out, "/elsewhere\\a.png"));
    EXPECT_EQ(out, "/elsewhere/a.png");
    // The mapping works on the path alone; no file a/b.txt was created here.
    EXPECT_TRUE(fs->getActualPath(out, "/saves/a/b.txt"));
    EXPECT_EQ(out, saves + "a/b.txt");
    EXPECT_TRUE(fs->existsf("/%s/", "assets"));
}
