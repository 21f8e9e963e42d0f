#include "FilesTestSupport.h"
#include "support/LogCapture.h"

#include "files/KZEncryptedData.h"
#include "files/KZPropertySet.h"
#include "files/PLFileSystem.h"
#include "files/PLProfileSystem.h"
#include "os/test/TestFileWriter.h"

#include <cerrno>
#include <filesystem>

namespace {

// Each test starts from an empty "/saves/" folder and a profile system built afresh;
// restart() builds it again from the files, as the next run of the program would.
class ProfileTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        PLProfileSystem::destroy();
    }
    void TearDown() override {
        PLProfileSystem::destroy();
        FilesTest::TearDown();
    }

    PLProfileSystem* profiles() { return PLProfileSystem::instance(); }
    PLProfileSystem* restart() {
        PLProfileSystem::destroy();
        return PLProfileSystem::instance();
    }
    std::vector<std::string> names() {
        std::vector<std::string> out{"stale"};
        profiles()->getUserNames(out);
        return out;
    }
    std::string disk(const std::string& name) const { return saves + name; }

    void writeGlobal(const std::string& currentUser) {
        KZPropertySet set;
        set.setString("debug.global.currentUser", currentUser);
        ASSERT_TRUE(KZEncryptedData::instance()->savePropertySet(set, "/saves/global_debug.kzs"));
    }
};

TEST_F(ProfileTest, TheFirstUserBecomesCurrentAndIsFoundAgainAtTheNextStart) {
    EXPECT_TRUE(names().empty());
    EXPECT_EQ(profiles()->getCurrentUser(), "");
    EXPECT_EQ(profiles()->getUserSet(), nullptr);

    ASSERT_TRUE(profiles()->addUser("anna"));
    EXPECT_EQ(profiles()->getCurrentUser(), "anna");
    ASSERT_NE(profiles()->getUserSet(), nullptr);
    EXPECT_TRUE(testenv::fileExists(disk("anna_debug.kpf")));
    EXPECT_TRUE(testenv::fileExists(disk("global_debug.kzs")));

    profiles()->getUserSet()->setInt("level", 7);
    profiles()->getGlobalSet()->setBool("fullScreen", true);
    profiles()->save();

    restart();
    EXPECT_EQ(names(), std::vector<std::string>{"anna"});
    EXPECT_EQ(profiles()->getCurrentUser(), "anna");
    EXPECT_EQ(profiles()->getUserSet()->getInt("level"), 7);
    EXPECT_TRUE(profiles()->getGlobalSet()->getBool("fullScreen"));
}

TEST_F(ProfileTest, AddingAnotherUserKeepsTheCurrentOneAndSwitchingLoadsEachUsersData) {
    ASSERT_TRUE(profiles()->addUser("anna"));
    profiles()->getUserSet()->setString("hint", "a");
    profiles()->save();
    ASSERT_TRUE(profiles()->addUser("bob"));
    EXPECT_EQ(profiles()->getCurrentUser(), "anna");
    EXPECT_TRUE(testenv::fileExists(disk("bob_debug.kpf")));
    EXPECT_FALSE(profiles()->addUser("bob"));

    ASSERT_TRUE(profiles()->switchUser("bob"));
    EXPECT_FALSE(profiles()->getUserSet()->has("hint"));
    ASSERT_TRUE(profiles()->switchUser("anna"));
    EXPECT_EQ(profiles()->getUserSet()->getStringOr("hint", ""), "a");

    EXPECT_FALSE(profiles()->switchUser("carl"));
    EXPECT_EQ(profiles()->getCurrentUser(), "anna");

    // Names differing only in case are different users, though userExists ignores case.
    EXPECT_TRUE(profiles()->userExists("ANNA"));
    EXPECT_TRUE(profiles()->addUser("Anna"));
    EXPECT_EQ(names(), (std::vector<std::string>{"Anna", "anna", "bob"}));

    // A user named like the profile key is listed again at the next start.
    ASSERT_TRUE(profiles()->addUser("debug"));
    EXPECT_TRUE(testenv::fileExists(disk("debug_debug.kpf")));
    restart();
    EXPECT_EQ(names(), (std::vector<std::string>{"Anna", "anna", "bob", "debug"}));
    EXPECT_EQ(profiles()->getCurrentUser(), "anna");
}

TEST_F(ProfileTest, InvalidNamesAreRefusedForAddingAndRenaming) {
    ASSERT_TRUE(profiles()->addUser("anna"));
    const std::string refused[] = {"",
                                   "a b",
                                   "../x",
                                   "a/b",
                                   "a\\b",
                                   "x.kpf",
                                   "a_b",
                                   "\xc3\xa4",
                                   "a\nb",
                                   std::string(33, 'z'),
                                   std::string("a\0b", 3)};
    for (const std::string& name : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(profiles()->addUser(name));
        EXPECT_FALSE(profiles()->renameUser("anna", name));
    }
    EXPECT_FALSE(profiles()->renameUser("anna", "anna"));
    EXPECT_EQ(names(), std::vector<std::string>{"anna"});
    EXPECT_TRUE(profiles()->addUser(std::string(32, 'z')));
    EXPECT_TRUE(profiles()->addUser("Z9"));
}

TEST_F(ProfileTest, RenamingMovesTheFileAndKeepsTheCurrentUserCurrent) {
    ASSERT_TRUE(profiles()->addUser("anna"));
    profiles()->getUserSet()->setInt("level", 3);
    profiles()->save();
    ASSERT_TRUE(profiles()->addUser("bob"));

    EXPECT_FALSE(profiles()->renameUser("anna", "bob"));
    EXPECT_FALSE(profiles()->renameUser("nobody", "carl"));
    EXPECT_EQ(names(), (std::vector<std::string>{"anna", "bob"}));

    ASSERT_TRUE(profiles()->renameUser("anna", "annie"));
    EXPECT_EQ(profiles()->getCurrentUser(), "annie");
    EXPECT_FALSE(testenv::fileExists(disk("anna_debug.kpf")));
    EXPECT_TRUE(testenv::fileExists(disk("annie_debug.kpf")));

    ASSERT_TRUE(profiles()->renameUser("bob", "bert"));
    EXPECT_EQ(profiles()->getCurrentUser(), "annie");

    restart();
    EXPECT_EQ(names(), (std::vector<std::string>{"annie", "bert"}));
    EXPECT_EQ(profiles()->getCurrentUser(), "annie");
    EXPECT_EQ(profiles()->getUserSet()->getInt("level"), 3);
}

TEST_F(ProfileTest, DeletingTheCurrentUserSwitchesToTheFirstRemainingOne) {
    for (const char* name : {"carl", "anna", "bob"}) {
        ASSERT_TRUE(profiles()->addUser(name));
    }
    ASSERT_EQ(profiles()->getCurrentUser(), "carl");
    profiles()->deleteUser("carl");
    EXPECT_FALSE(testenv::fileExists(disk("carl_debug.kpf")));
    EXPECT_EQ(profiles()->getCurrentUser(), "anna");

    profiles()->deleteUser("nobody");
    profiles()->deleteUser("anna");
    profiles()->deleteUser("bob");
    EXPECT_TRUE(names().empty());
    EXPECT_EQ(profiles()->getUserSet(), nullptr);

    restart();
    EXPECT_EQ(profiles()->getCurrentUser(), "");
    EXPECT_TRUE(profiles()->getGlobalSet()->has("currentUser"));
    EXPECT_EQ(profiles()->getGlobalSet()->getStringOr("currentUser", "x"), "");
}

TEST_F(ProfileTest, DeletingAnotherUserLeavesTheCurrentUsersUnsavedDataAlone) {
    ASSERT_TRUE(profiles()->addUser("anna"));
    ASSERT_TRUE(profiles()->addUser("bob"));
    profiles()->getUserSet()->setInt("coins", 12); // not saved yet

    profiles()->deleteUser("bob");
    EXPECT_EQ(profiles()->getCurrentUser(), "anna");
    EXPECT_EQ(profiles()->getUserSet()->getInt("coins"), 12);
    EXPECT_FALSE(testenv::fileExists(disk("bob_debug.kpf")));
}

TEST_F(ProfileTest, ABrokenSaveIsSetAsideAndTheDeletedUserNeverComesBack) {
    ASSERT_TRUE(profiles()->addUser("anna"));
    ASSERT_TRUE(profiles()->addUser("bob"));
    ASSERT_TRUE(testenv::writeFile(disk("bob_debug.kpf"), "kzencrypted=QUJD;\nkzchecksum=1;\n"));

    // The current user goes and the next one cannot be read: nobody is current, and the
    // deleted user's file is not written again.
    {
        LogCapture log;
        profiles()->deleteUser("anna");
        EXPECT_EQ(log.count("checksum error reading file /saves/bob_debug.kpf"), 1);
        EXPECT_EQ(log.count("Could not load user file bob"), 1);
    }
    EXPECT_EQ(profiles()->getCurrentUser(), "");
    EXPECT_EQ(profiles()->getUserSet(), nullptr);
    EXPECT_FALSE(testenv::fileExists(disk("anna_debug.kpf")));
    EXPECT_FALSE(testenv::fileExists(disk("bob_debug.kpf")));
    EXPECT_EQ(testenv::readFile(disk("bob_debug.kpf.broken")),
              "kzencrypted=QUJD;\nkzchecksum=1;\n");

    // The main menu then deletes the user whose file was broken; the aside copy stays.
    LogCapture log;
    profiles()->deleteUser("bob");
    EXPECT_EQ(log.count("[error]"), 0);
    EXPECT_TRUE(names().empty());
    EXPECT_TRUE(testenv::fileExists(disk("bob_debug.kpf.broken")));
}

// A key or value the save's reader could not give back costs that key, never the profile: the
// next start reads every other key, and values over several lines come back whole.
TEST_F(ProfileTest, AKeyWithALineBreakIsLeftOutAndTheProfileLoads) {
    ASSERT_TRUE(profiles()->addUser("anna"));
    KZPropertySet* user = profiles()->getUserSet();
    user->setInt("numPlay_1", 4);
    user->setBool("giftStation\n_1", true);
    user->setBool("giftStation\ndebug.user.numPlay_1=0;\nx_1", true);
    user->setString("note", "two\nlines; and a semicolon");
    {
        LogCapture log;
        profiles()->save();
        EXPECT_EQ(log.count("is not written"), 2) << log.text();
        EXPECT_EQ(log.count("/saves/anna_debug.kpf"), 2) << log.text();
    }
    LogCapture log;
    restart();
    EXPECT_EQ(profiles()->getCurrentUser(), "anna");
    ASSERT_NE(profiles()->getUserSet(), nullptr);
    EXPECT_EQ(profiles()->getUserSet()->getInt("numPlay_1"), 4);
    EXPECT_EQ(profiles()->getUserSet()->getStringOr("note", ""), "two\nlines; and a semicolon");
    EXPECT_FALSE(testenv::fileExists(disk("anna_debug.kpf.broken")));
    EXPECT_EQ(log.count("[error]"), 0) << log.text();
}

// A line the reader would stop at leaves the rest of the profile unread: the player would load
// with nothing past it, and the next save would write that for good. The file is set aside as
// one that does not decode, with one line naming it and the line; the menu then tells the player.
TEST_F(ProfileTest, ASaveWithALineTheReaderStopsAtIsSetAsideNotReadInPart) {
    const struct {
        const char* what;
        std::string lines;
        int line;
        const char* why;
    } cases[] = {
        {"a line holding only ';'", "debug.user.numPlay_1=4;\n;\ndebug.user.hint=7;\n", 2,
         "line began with ';'"},
        {"a line beginning with ';'",
         "debug.user.numPlay_1=4;\ndebug.user.upgradeStar_1=3;\n;x\ndebug.user.hint=7;\n", 3,
         "line began with ';'"},
        {"a line beginning with a blank", "debug.user.numPlay_1=4;\n hint=7;\n", 2,
         "line began with space"},
        {"a value over several lines with no closing line",
         "debug.user.numPlay_1=4;\ndebug.user.note=\ndebug.user.hint=7;\n", 2,
         "debug.user.note has no closing ';' line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* file : {"anna_debug.kpf.broken", "global_debug.kzs"}) {
            std::filesystem::remove(disk(file));
        }
        restart();
        ASSERT_TRUE(profiles()->addUser("anna"));
        ASSERT_TRUE(KZEncryptedData::instance()->writeFile(c.lines, "/saves/anna_debug.kpf"));
        const std::string stored = testenv::readFile(disk("anna_debug.kpf"));
        LogCapture log;
        restart();
        EXPECT_EQ(profiles()->getCurrentUser(), "");
        EXPECT_EQ(profiles()->getUserSet(), nullptr);
        EXPECT_EQ(log.count("Error in /saves/anna_debug.kpf at line " + std::to_string(c.line) +
                            ", " + c.why),
                  1)
            << log.text();
        EXPECT_EQ(log.count("Could not load user file anna"), 1) << log.text();
        EXPECT_EQ(testenv::readFile(disk("anna_debug.kpf.broken")), stored);
        EXPECT_FALSE(testenv::fileExists(disk("anna_debug.kpf")));
        // Nothing of it is written back.
        profiles()->save();
        EXPECT_FALSE(testenv::fileExists(disk("anna_debug.kpf")));
    }
}

TEST_F(ProfileTest, BrokenFilesAtStartLeaveNoUserCurrentAndKeepEachBrokenCopy) {
    ASSERT_TRUE(profiles()->addUser("anna"));
    ASSERT_TRUE(profiles()->addUser("bob"));
    ASSERT_TRUE(testenv::writeFile(disk("anna_debug.kpf"), "not a save"));
    ASSERT_TRUE(testenv::writeFile(disk("anna_debug.kpf.broken"), "older"));
    ASSERT_TRUE(testenv::writeFile(disk("global_debug.kzs"), "kzencrypted=QUJD;\n"));

    restart();
    // No readable global file: the first user would start, but its file is broken too.
    EXPECT_EQ(profiles()->getCurrentUser(), "");
    EXPECT_EQ(names(), (std::vector<std::string>{"anna", "bob"}));
    EXPECT_FALSE(profiles()->getGlobalSet()->has("fullScreen"));
    EXPECT_EQ(testenv::readFile(disk("global_debug.kzs.broken")), "kzencrypted=QUJD;\n");
    EXPECT_EQ(testenv::readFile(disk("anna_debug.kpf.broken")), "older");
    EXPECT_EQ(testenv::readFile(disk("anna_debug.kpf.2.broken")), "not a save");

    EXPECT_FALSE(profiles()->switchUser("anna"));
    EXPECT_TRUE(profiles()->switchUser("bob"));
}

// Another build's key deciphers to bytes that pass the checksum but hold no profile: they are
// set aside like any unreadable save instead of being taken as empty and overwritten.
TEST_F(ProfileTest, SavesEncipheredWithAnotherKeyAreSetAsideNotOverwritten) {
    KZEncryptedData* encrypted = KZEncryptedData::instance();
    const std::string global =
        encrypted->encodeText("debug.global.currentUser=anna;\ndebug.global.mute=1;\n", "other1");
    const std::string anna = encrypted->encodeText("debug.user.level=7;\n", "other1");
    // A file with an empty plain text deciphers alike with every key, and stays readable.
    const std::string bob = encrypted->encodeText("", "other1");
    ASSERT_TRUE(testenv::writeFile(disk("global_debug.kzs"), global));
    ASSERT_TRUE(testenv::writeFile(disk("anna_debug.kpf"), anna));
    ASSERT_TRUE(testenv::writeFile(disk("bob_debug.kpf"), bob));

    {
        LogCapture log;
        restart();
        EXPECT_EQ(log.count("/saves/global_debug.kzs does not hold a profile"), 1);
        EXPECT_EQ(log.count("/saves/anna_debug.kpf does not hold a profile"), 1);
        EXPECT_EQ(log.count("Could not load user file anna"), 1);
    }
    EXPECT_EQ(testenv::readFile(disk("global_debug.kzs.broken")), global);
    EXPECT_EQ(testenv::readFile(disk("anna_debug.kpf.broken")), anna);
    EXPECT_FALSE(testenv::fileExists(disk("anna_debug.kpf")));
    EXPECT_FALSE(profiles()->getGlobalSet()->has("mute"));
    // With no readable global file the first user would start; anna's file is set aside, so
    // nobody starts, and bob's empty file still switches.
    EXPECT_EQ(profiles()->getCurrentUser(), "");
    EXPECT_TRUE(profiles()->switchUser("bob"));

    profiles()->save();
    EXPECT_EQ(testenv::readFile(disk("global_debug.kzs.broken")), global);
    EXPECT_EQ(testenv::readFile(disk("anna_debug.kpf.broken")), anna);
}

TEST_F(ProfileTest, TheStartUserComesFromTheGlobalFileWhenItNamesAValidKnownUser) {
    ASSERT_TRUE(profiles()->addUser("anna"));
    ASSERT_TRUE(profiles()->addUser("bob"));
    ASSERT_TRUE(testenv::writeFile(disk("bad-name_debug.kpf"), "x"));

    struct Case {
        const char* stored;
        const char* current;
        const char* message;
    };
    const Case cases[] = {
        {"bob", "bob", ""},
        {"carl", "", "Trying to switch to non-existant user carl"}, // its file was removed
        {"", "", ""},                                               // explicitly nobody
        {"../anna", "", "Ignoring invalid current user name ../anna"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        PLProfileSystem::destroy();
        writeGlobal(c.stored);
        LogCapture log;
        EXPECT_EQ(profiles()->getCurrentUser(), c.current);
        EXPECT_EQ(log.count("Ignoring save file with invalid user name /saves/bad-name_debug.kpf"),
                  1);
        if (*c.message) {
            EXPECT_EQ(log.count(c.message), 1);
        }
        EXPECT_EQ(names(), (std::vector<std::string>{"anna", "bob"}));
    }
}

} // namespace

namespace {
// Collects the results the profile system raises for failed saves.
struct SaveFailures : KZEventListener {
    std::vector<int> seen;
    void onSaveFailed(int result) { seen.push_back(result); }
};

std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        out.push_back(entry.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}
} // namespace

// A full disk or a read-only folder: the save says so and why, the files keep the last good
// save byte for byte with no half-written file left beside them, and the progress stays in
// memory for the next save, which writes it once the disk takes writes again.
TEST_F(ProfileTest, AFailedSaveSaysWhyKeepsTheLastGoodFilesAndTheNextSaveWritesThem) {
    using Step = os::TestFileWriter::Step;
    struct Case {
        const char* name;
        Step step;
        int errorNumber;
        PLProfileSystem::SaveResult expected;
    };
    const Case cases[] = {
        {"read-only folder", Step::CreateTemp, EROFS, PLProfileSystem::SAVE_NO_PERMISSION},
        {"no permission", Step::CreateTemp, EACCES, PLProfileSystem::SAVE_NO_PERMISSION},
        {"disk full at sync", Step::SyncFile, ENOSPC, PLProfileSystem::SAVE_DISK_FULL},
        {"quota at sync", Step::SyncFile, EDQUOT, PLProfileSystem::SAVE_DISK_FULL},
        {"rename refused", Step::Rename, EACCES, PLProfileSystem::SAVE_NO_PERMISSION},
        {"input/output error", Step::SyncFile, EIO, PLProfileSystem::SAVE_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        const std::string user = "anna";
        if (!profiles()->userExists(user)) {
            ASSERT_TRUE(profiles()->addUser(user));
        }
        profiles()->getUserSet()->setInt("numPlay_1", 6);
        profiles()->getUserSet()->setInt("upgradeStar_1", 15);
        ASSERT_EQ(profiles()->save(), PLProfileSystem::SAVE_DONE);
        // The log file exists before the fault, as it does in a game that has run a while.
        KZLOG_DEBUG("saved before the fault");
        const std::vector<std::string> entries = folderEntries(saves);
        const std::string userBytes = testenv::readFile(disk("anna_debug.kpf"));
        const std::string globalBytes = testenv::readFile(disk("global_debug.kzs"));

        auto writer = std::make_shared<os::TestFileWriter>();
        writer->refuse(c.step, c.errorNumber);
        PLFileSystem::instance()->useFileWriter(writer);
        SaveFailures failures;
        profiles()->eventSaveFailed.connect(&failures, &SaveFailures::onSaveFailed);
        profiles()->getUserSet()->setInt("numPlay_1", 7);
        profiles()->getUserSet()->setInt("upgradeStar_1", 23);
        {
            LogCapture log;
            EXPECT_EQ(profiles()->save(), c.expected);
            EXPECT_EQ(log.count("Progress could not be saved"), 1) << log.text();
        }
        EXPECT_EQ(failures.seen, std::vector<int>{c.expected});
        EXPECT_EQ(testenv::readFile(disk("anna_debug.kpf")), userBytes);
        EXPECT_EQ(testenv::readFile(disk("global_debug.kzs")), globalBytes);
        EXPECT_EQ(folderEntries(saves), entries);
        EXPECT_EQ(profiles()->getUserSet()->getInt("numPlay_1"), 7);

        // The next save point tries again.
        writer->refuseNothing();
        EXPECT_EQ(profiles()->save(), PLProfileSystem::SAVE_DONE);
        EXPECT_EQ(failures.seen.size(), 1u);
        PLFileSystem::instance()->useFileWriter(nullptr);
        restart();
        EXPECT_EQ(profiles()->getUserSet()->getInt("numPlay_1"), 7);
        EXPECT_EQ(profiles()->getUserSet()->getInt("upgradeStar_1"), 23);
    }
}
