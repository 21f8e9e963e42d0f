/*
 * Checks the read-only archive mount by packing small archives with KZPackWriter, storing their
 * bytes in the saves folder and reading them back through KZFSArchive. Several tests share one
 * sample archive and question the mount directly; the tree tests pack a real folder and compare it
 * with the same folder mounted from disk. The invalid-archive test edits fields in the packed
 * bytes, so it depends on the byte layout the writer gives. Log capture has to start before the
 * call whose message is expected.
 */
#include "FilesTestSupport.h"

#include "files/KZFSArchive.h"
#include "files/KZPackWriter.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace {
class ArchiveTest : public FilesTest {
protected:
    // Writes the archive into the saves folder and mounts it at "/pack/".
    std::unique_ptr<KZFSArchive> mount(const std::string& bytes) {
        // The bytes are written under the saves folder's disk path while the archive is opened by
        // its virtual path, so the fixture's file system must already serve /saves/.
        testenv::writeFile(saves + "test.kpk", bytes);
        return std::make_unique<KZFSArchive>("/pack/", "/saves/test.kpk");
    }
    std::unique_ptr<KZFSArchive> mount(const KZPackWriter& writer) {
        std::string bytes;
        // The ASSERT macros return without a value and cannot stand in a function that returns
        // one, so a failed build is recorded here and the mount still goes ahead.
        EXPECT_TRUE(writer.build(bytes));
        return mount(bytes);
    }

    static KZPackWriter sample() {
        KZPackWriter writer;
        writer.addFolder("/");
        writer.addFile("/readme.txt", "first line\nsecond line\n");
        writer.addFolder("/common/");
        writer.addFile("/common/a.png", "PNGDATA");
        writer.addFile("/common/empty.txt", "");
        writer.addFolder("/common/audio/");
        writer.addFile("/common/audio/click.ogg", "OGG");
        writer.addFile("/common/b.PNG", "B");
        writer.addFile("/zlast.png", "Z");
        return writer;
    }
};

// Overwrites four bytes with the value, lowest byte first: 2 becomes 02 00 00 00. The four
// positions must already exist, since indexing does not lengthen the string.
void putU32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

uint32_t getU32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        // Without the cast a byte such as 0xF0 could be a negative char and widen to 0xFFFFFFF0,
        // spoiling the higher bytes already gathered.
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}
} // namespace

TEST_F(ArchiveTest, ReadsEntriesWithinTheirBounds) {
    auto archive = mount(sample());
    ASSERT_EQ(archive->entryCount(), 9u);
    KZFilePtr file = archive->open("/pack/common/a.png", false);
    ASSERT_TRUE(file);
    EXPECT_EQ(archive->size(file.get()), 7);
    char buffer[100];
    // Asking for more than is left gives what is left.
    EXPECT_EQ(archive->seek(file.get(), 4), 0);
    EXPECT_EQ(archive->read(file.get(), buffer, 100), 3u);
    EXPECT_EQ(std::string(buffer, 3), "ATA");
    EXPECT_TRUE(archive->eof(file.get()));
    EXPECT_EQ(archive->read(file.get(), buffer, 100), 0u);
    EXPECT_EQ(archive->tell(file.get()), 7);

    KZFilePtr text = archive->open("/pack/readme.txt", true);
    // The limit counts characters and can split a line: 5 stops right after "first", and the next
    // call goes on from the space. A newline that is reached stays in the result.
    EXPECT_EQ(archive->readLine(text.get(), 5), "first");
    EXPECT_EQ(archive->readLine(text.get(), 100), " line\n");
    EXPECT_EQ(archive->readLine(text.get(), 100), "second line\n");
    EXPECT_EQ(archive->readLine(text.get(), 100), "");
}

TEST_F(ArchiveTest, ZeroSizeEntryIsAtItsEndAtOnce) {
    auto archive = mount(sample());
    KZFilePtr file = archive->open("/pack/common/empty.txt", false);
    ASSERT_TRUE(file);
    char buffer[8];
    EXPECT_EQ(archive->read(file.get(), buffer, sizeof buffer), 0u);
    EXPECT_TRUE(archive->eof(file.get()));
    EXPECT_EQ(archive->readLine(file.get(), 100), "");
    EXPECT_EQ(archive->size(file.get()), 0);
}

TEST_F(ArchiveTest, SeeksStayInsideTheEntry) {
    auto archive = mount(sample());
    KZFilePtr file = archive->open("/pack/common/a.png", false);
    captureLog();
    // An offset outside 0 to 7 is moved to the nearer end and logged: 50 becomes 7 and -5 becomes
    // 0. The handle stays usable, as the read of "PNG" below confirms.
    archive->seek(file.get(), 50);
    EXPECT_EQ(archive->tell(file.get()), 7);
    archive->seek(file.get(), -5);
    EXPECT_EQ(archive->tell(file.get()), 0);
    const std::string log = capturedLog();
    EXPECT_NE(log.find("trying to seek past end of file!: /pack/common/a.png in /saves/test.kpk"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("trying to seek before beginning of file!"), std::string::npos) << log;
    char buffer[8];
    EXPECT_EQ(archive->read(file.get(), buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "PNG");
}

TEST_F(ArchiveTest, ExistenceAndListingsFollowTheDirectory) {
    auto archive = mount(sample());
    EXPECT_TRUE(archive->exists("/pack/common/"));
    EXPECT_TRUE(archive->exists("/pack/common"));
    EXPECT_FALSE(archive->exists("/pack/comm"));
    EXPECT_FALSE(archive->exists("/pack/readme.txt/"));
    EXPECT_TRUE(archive->exists("/pack/common/audio/click.ogg"));
    EXPECT_FALSE(archive->exists("/other/common/"));
    // Here the question runs the other way: the argument has to be a beginning of the mount point
    // "/pack/", and it need not end at a slash.
    EXPECT_TRUE(archive->coversMountPoint("/pa"));

    // A folder's own files and folders, as a folder on disk lists them.
    std::vector<std::string> out;
    // Results come in key order, not in the order of packing: sample() adds empty.txt before
    // b.PNG, yet b.PNG is listed first.
    archive->list(out, "/pack/common/", "*");
    EXPECT_EQ(out, (std::vector<std::string>{"/pack/common/a.png", "/pack/common/b.PNG",
                                             "/pack/common/empty.txt"}));
    out.clear();
    archive->list(out, "/pack/common", "png");
    EXPECT_EQ(out, (std::vector<std::string>{"/pack/common/a.png", "/pack/common/b.PNG"}));
    out.clear();
    archive->list(out, "/pack/", "*");
    EXPECT_EQ(out, (std::vector<std::string>{"/pack/readme.txt", "/pack/zlast.png"}));
    out.clear();
    archive->listFolders(out, "/pack/");
    archive->listFolders(out, "/pack/common/");
    EXPECT_EQ(out, (std::vector<std::string>{"/pack/common/", "/pack/common/audio/"}));
    out.clear();
    archive->list(out, "/pack/nowhere/", "*");
    archive->list(out, "/pack/readme.txt", "*");
    archive->listFolders(out, "/pack/common/audio/");
    EXPECT_TRUE(out.empty());

    archive->listRecursive(out, "/pack/", "png");
    // Extensions match in any letter case, as in folder listings.
    EXPECT_EQ(out, (std::vector<std::string>{"/pack/common/a.png", "/pack/common/b.PNG",
                                             "/pack/zlast.png"}));
    out.clear();
    archive->listRecursive(out, "/pack/common/", "*");
    EXPECT_EQ(out, (std::vector<std::string>{"/pack/common/a.png", "/pack/common/audio/click.ogg",
                                             "/pack/common/b.PNG", "/pack/common/empty.txt"}));
    out.clear();
    archive->listRecursive(out, "/pack/common/", "PNG");
    EXPECT_EQ(out, (std::vector<std::string>{"/pack/common/a.png", "/pack/common/b.PNG"}));
    out.clear();
    archive->listRecursive(out, "/pack/common/", "pn");
    EXPECT_TRUE(out.empty());
}

// A listing starts from the folder's own entry, so without a "/" entry a recursive listing of the
// mount gives nothing although files are there. "/sub/" has its entry and lists normally, and
// opening a file needs no folder entry.
TEST_F(ArchiveTest, WithoutARootEntryNothingIsListedButFilesOpen) {
    KZPackWriter writer;
    writer.addFile("/a.png", "A");
    writer.addFolder("/sub/");
    writer.addFile("/sub/b.png", "B");
    auto archive = mount(writer);
    std::vector<std::string> out;
    archive->listRecursive(out, "/pack/", "*");
    EXPECT_TRUE(out.empty());
    archive->listRecursive(out, "/pack/sub/", "*");
    EXPECT_EQ(out, (std::vector<std::string>{"/pack/sub/b.png"}));
    EXPECT_TRUE(archive->open("/pack/a.png", false));
}

// The writer accepts the same key twice; the mounted archive then serves the contents added last.
TEST_F(ArchiveTest, LaterEntryWithTheSameKeyWins) {
    KZPackWriter writer;
    writer.addFile("/a.txt", "first");
    writer.addFile("/a.txt", "second");
    auto archive = mount(writer);
    KZFilePtr file = archive->open("/pack/a.txt", false);
    char buffer[16];
    EXPECT_EQ(std::string(buffer, archive->read(file.get(), buffer, sizeof buffer)), "second");
}

TEST_F(ArchiveTest, MissingEntriesAndWritesAreRefused) {
    auto archive = mount(sample());
    captureLog();
    EXPECT_FALSE(archive->open("/pack/none.txt", false));
    EXPECT_NE(capturedLog().find("File not found: /none.txt in /saves/test.kpk"),
              std::string::npos);
    EXPECT_FALSE(archive->isWritable());
    EXPECT_FALSE(archive->create("/pack/new.txt", false));
    EXPECT_FALSE(archive->append("/pack/readme.txt"));
    EXPECT_FALSE(archive->copyFile("/pack/readme.txt", "/pack/copy.txt"));
    std::string out;
    EXPECT_FALSE(archive->getActualPath(out, "/pack/readme.txt"));
}

// The handle outlives the archive here. Destruction logs the open file and clears the handle's
// owner, so releasing the handle later does not reach back into an object that is gone.
TEST_F(ArchiveTest, DestructionReportsFilesLeftOpen) {
    auto archive = mount(sample());
    KZFilePtr file = archive->open("/pack/readme.txt", false);
    captureLog();
    archive.reset();
    EXPECT_NE(capturedLog().find("File was not closed: /pack/readme.txt"), std::string::npos);
    EXPECT_EQ(file->owner(), nullptr);
}

// Apart from the empty file, each case damages one part of a good archive. The layout used is the
// magic at byte 0, the version at 4 and the directory's offset at 8; the directory begins with an
// entry count, followed by the entries.
TEST_F(ArchiveTest, InvalidArchivesMountEmpty) {
    std::string good;
    ASSERT_TRUE(sample().build(good));
    const uint32_t directory = getU32(good, 8);

    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    std::vector<Case> cases;
    cases.push_back({"empty file", "", "Invalid KZPK file!: /saves/test.kpk"});
    cases.push_back({"wrong magic", "KZPX" + good.substr(4), "Invalid KZPK file!"});
    std::string version = good;
    putU32(version, 4, 2);
    cases.push_back({"version 2", version, "Invalid KZPK file version: /saves/test.kpk v.2"});
    cases.push_back(
        {"truncated directory", good.substr(0, good.size() - 6), "Invalid KZPK directory"});
    std::string offset = good;
    putU32(offset, 8, 0xFFFFFFF0u);
    cases.push_back({"directory past the end", offset, "Invalid KZPK directory"});
    std::string count = good;
    // This count times 4 is 0x100000000, which is 0 in 32 bits, as is its product with any
    // multiple of 4. A size check done in 32 bits would let it through.
    putU32(count, directory, 0x40000000u);
    cases.push_back({"huge entry count", count, "Invalid KZPK directory"});
    std::string nameLength = good;
    putU32(nameLength, directory + 4, 0xFFFFFFFFu);
    cases.push_back({"huge name length", nameLength, "Invalid KZPK directory"});
    // The first entry is the root "/": its data offset follows length, name and kind.
    std::string dataEnd = good;
    // Past the 4-byte count lie a 4-byte length, the 1-byte name "/" and a 4-byte kind, so the
    // data offset is at 13 and the size at 17. The sum 0xFFFFFFFF + 2 = 0x100000001 cut to 32 bits
    // is 1, which would look like a place inside the file.
    putU32(dataEnd, directory + 4 + 4 + 1 + 4, 0xFFFFFFFFu);
    putU32(dataEnd, directory + 4 + 4 + 1 + 8, 2);
    cases.push_back({"data wraps past 4 GiB", dataEnd, "Invalid KZPK directory"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        captureLog();
        auto archive = mount(c.bytes);
        const std::string log = capturedLog();
        // One bad entry empties the whole archive: in the last case only the root entry is
        // damaged, yet the other eight are gone too.
        EXPECT_EQ(archive->entryCount(), 0u);
        EXPECT_FALSE(archive->exists("/pack/readme.txt"));
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
    }
}

TEST_F(ArchiveTest, PackedFolderTreeRoundTrips) {
    const std::string tree = testenv::makeTempDir("tree") + "/";
    testenv::writeFile(tree + "top.txt", "top");
    testenv::writeFile(tree + ".hidden", "no");
    testenv::writeFile(tree + "dir/inner.bin", std::string("\0\1\2", 3));
    EXPECT_FALSE(KZPackWriter().addTree(tree + "missing/"));
    KZPackWriter writer;
    ASSERT_TRUE(writer.addTree(tree));
    ASSERT_TRUE(writer.writeTo(saves + "tree.kpk"));

    fs->mountArchive("/assets/", "/saves/tree.kpk");
    EXPECT_EQ(fs->readFileText("/assets/top.txt"), "top");
    EXPECT_TRUE(fs->exists("/assets/dir/"));
    EXPECT_FALSE(fs->exists("/assets/.hidden"));
    KZFilePtr file = fs->open("/assets/dir/inner.bin", false);
    ASSERT_TRUE(file);
    char buffer[4];
    EXPECT_EQ(fs->read(file.get(), buffer, 4), 3u);
    EXPECT_EQ(std::string(buffer, 3), std::string("\0\1\2", 3));
    std::vector<std::string> out;
    fs->listRecursive(out, "/assets/", "*");
    EXPECT_EQ(out, (std::vector<std::string>{"/assets/dir/inner.bin", "/assets/top.txt"}));

    // Listings of the packed tree give what the folder gives.
    fs->mountLocal("/tree/", tree, false);
    for (const std::string folder : {"", "dir/"}) {
        std::vector<std::string> packed;
        std::vector<std::string> onDisk;
        fs->list(packed, "/assets/" + folder, "*");
        fs->listFolders(packed, "/assets/" + folder);
        fs->list(onDisk, "/tree/" + folder, "*");
        fs->listFolders(onDisk, "/tree/" + folder);
        for (std::string& path : onDisk) {
            // Puts the packed mount point in place of the 6 characters of "/tree/", so
            // "/tree/dir/inner.bin" becomes "/assets/dir/inner.bin".
            path.replace(0, 6, "/assets/");
        }
        std::sort(packed.begin(), packed.end());
        std::sort(onDisk.begin(), onDisk.end());
        EXPECT_EQ(packed, onDisk) << folder;
        // Two empty listings would be equal as well, so this makes sure there was something to
        // compare.
        EXPECT_FALSE(packed.empty()) << folder;
    }
}

// A folder named without its final "/" is the folder, packed as on disk: it is there and lists
// its own files and folders, never those of a neighbour whose name begins with its name.
TEST_F(ArchiveTest, AFolderNamedWithoutItsSlashListsAsOnDisk) {
    const std::string tree = testenv::makeTempDir("tree") + "/";
    testenv::writeFile(tree + "top.txt", "top");
    testenv::writeFile(tree + "dir/inner.bin", "inner");
    testenv::writeFile(tree + "dir/sub/deep.txt", "deep");
    // "dirt" begins with "dir", so a lookup by bare prefix would mix this file into the listings
    // of "dir".
    testenv::writeFile(tree + "dirt/other.txt", "other");
    KZPackWriter writer;
    ASSERT_TRUE(writer.addTree(tree));
    ASSERT_TRUE(writer.writeTo(saves + "tree.kpk"));
    fs->mountArchive("/assets/", "/saves/tree.kpk");
    fs->mountLocal("/tree/", tree, false);

    for (const std::string folder : {"dir", "dir/sub", "dir/", "dirt"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(fs->exists("/assets/" + folder), fs->exists("/tree/" + folder));
        std::vector<std::string> packed;
        std::vector<std::string> onDisk;
        fs->list(packed, "/assets/" + folder, "*");
        fs->listFolders(packed, "/assets/" + folder);
        // The three listings share one vector, so a file directly in the folder appears twice:
        // "dir" gives inner.bin twice, sub/ once and sub/deep.txt once, on both sides.
        fs->listRecursive(packed, "/assets/" + folder, "*");
        fs->list(onDisk, "/tree/" + folder, "*");
        fs->listFolders(onDisk, "/tree/" + folder);
        fs->listRecursive(onDisk, "/tree/" + folder, "*");
        for (std::string& path : onDisk) {
            path.replace(0, 6, "/assets/");
        }
        std::sort(packed.begin(), packed.end());
        std::sort(onDisk.begin(), onDisk.end());
        EXPECT_EQ(packed, onDisk);
        EXPECT_FALSE(packed.empty());
    }
}

// Keys that would compose a path leaving its folder are never listed or served.
TEST_F(ArchiveTest, UnsafeKeysAreDroppedAtMount) {
    KZPackWriter writer;
    writer.addFolder("/");
    writer.addFile("/ok.png", "ok");
    // The writer takes these keys as they are; the check is made at mount. Dropped are keys with a
    // ".." part, an empty part between two slashes or a backslash, for files and folders alike.
    writer.addFile("/../up.png", "x");
    writer.addFile("/a//b.png", "x");
    writer.addFile("/a\\b.png", "x");
    writer.addFolder("/sub/");
    writer.addFile("/sub/../x.png", "x");
    writer.addFile("/sub/fine.png", "fine");
    writer.addFolder("/bad\\dir/");
    LogCapture log;
    auto archive = mount(writer);
    EXPECT_EQ(log.count("Dropped unsafe entry"), 5);
    EXPECT_EQ(log.count("/a\\b.png"), 1);
    EXPECT_EQ(archive->entryCount(), 4u);
    std::vector<std::string> out;
    archive->listRecursive(out, "/pack/", "*");
    EXPECT_EQ(out, (std::vector<std::string>{"/pack/ok.png", "/pack/sub/fine.png"}));
    EXPECT_FALSE(archive->exists("/pack/a\\b.png"));
    EXPECT_FALSE(archive->exists("/pack/bad\\dir/"));
}

TEST_F(ArchiveTest, PackingRefusesBackslashNamesAndLeavesOutTheArchiveItself) {
    const std::string tree = testenv::makeTempDir("tree") + "/";
    testenv::writeFile(tree + "top.txt", "top");
    testenv::writeFile(tree + "packed.kpk", "previous archive");
    KZPackWriter writer;
    // Has to come before addTree: the tree already holds a file with the archive's name, and
    // without this the previous archive would be packed into the new one.
    writer.skipDiskFile(tree + "packed.kpk");
    ASSERT_TRUE(writer.addTree(tree));
    ASSERT_TRUE(writer.writeTo(tree + "packed.kpk"));
    fs->mountLocal("/tree/", tree, false);
    auto archive = std::make_unique<KZFSArchive>("/pack/", "/tree/packed.kpk");
    std::vector<std::string> out;
    archive->listRecursive(out, "/pack/", "*");
    EXPECT_EQ(out, std::vector<std::string>{"/pack/top.txt"});

    // On POSIX systems a backslash is an ordinary character in a file name, so such names can
    // exist on disk. A mounted archive would drop them, so packing fails instead of losing the
    // file later.
    for (const std::string name : {"a\\b.txt", "dir\\x/inner.txt"}) {
        SCOPED_TRACE(name);
        const std::string other = testenv::makeTempDir("tree") + "/";
        testenv::writeFile(other + name, "x");
        KZPackWriter refusing;
        EXPECT_FALSE(refusing.addTree(other));
        EXPECT_THAT(refusing.lastError(), ::testing::HasSubstr("backslash"));
        EXPECT_THAT(refusing.lastError(), ::testing::HasSubstr(name.substr(0, name.find('/'))));
    }
}
