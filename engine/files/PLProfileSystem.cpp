/*
 * Keeps a global property set and one set per user in save files, with at most one user current at
 * a time. The constructor loads the global set, gathers user names from the files in the save
 * folder and switches to the starting user. Edits made through getUserSet and getGlobalSet stay in
 * memory until a save writes them; a successful switch, addition or deletion also saves. Reading
 * goes through loadSaveFile, which sets an unusable file aside. The generation number changes when
 * the user set is reloaded or cleared, so code holding values from it can tell that they are out
 * of date.
 */
#include "files/PLProfileSystem.h"

#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "files/KZEncryptedData.h"
#include "files/KZFileSystem.h"
#include "files/KZPropertySet.h"
#include "files/PLFileSystem.h"

#include <set>

// An empty currentUser means that no user is loaded; getUserSet then returns null and save leaves
// user files alone.
struct PLProfileSystemPrivate {
    KZPropertySet userSet;
    KZPropertySet globalSet;
    std::set<std::string> userNames;
    std::string currentUser;
    std::string profileKey;
    std::string globalPath;
    bool userFileHeld = false;
    unsigned userSetGeneration = 0;
};

namespace {
constexpr size_t kMaxUserNameLength = 32;

// Counted across instances: a profile system made again never repeats an earlier number.
unsigned nextUserSetGeneration() {
    static unsigned generations = 0;
    return ++generations;
}

PLProfileSystem::SaveResult saveResultOf(os::WriteFailure failure) {
    switch (failure) {
    case os::WriteFailure::DiskFull:
        return PLProfileSystem::SAVE_DISK_FULL;
    case os::WriteFailure::NoPermission:
        return PLProfileSystem::SAVE_NO_PERMISSION;
    // None ends up here too: a save can fail without a noted write error and still has to count as
    // failed.
    default:
        return PLProfileSystem::SAVE_FAILED;
    }
}

const char* describe(PLProfileSystem::SaveResult result) {
    switch (result) {
    case PLProfileSystem::SAVE_DISK_FULL:
        return "the disk is full";
    case PLProfileSystem::SAVE_NO_PERMISSION:
        return "the save folder may not be written";
    default:
        return "the files could not be written";
    }
}

bool holdsOnlyPrefixedKeys(const KZPropertySet& set, const std::string& prefix) {
    for (const std::string& key : set.getKeyOrder()) {
        // A key shorter than the prefix compares as different and fails. With "debug.user." the
        // key "debug.user.gold" passes and "debug.username" does not, which is why the caller adds
        // the final dot. An empty set passes.
        if (key.compare(0, prefix.size(), prefix) != 0) {
            return false;
        }
    }
    return true;
}
} // namespace

PLProfileSystem::PLProfileSystem() : d(std::make_unique<PLProfileSystemPrivate>()) {
    d->userSetGeneration = nextUserSetGeneration();
    KZFileSystem* fileSystem = KZFileSystem::instance();
    d->profileKey = "debug";
    d->globalPath = formatString("/saves/global_%s.kzs", d->profileKey.c_str());

    if (fileSystem->exists(d->globalPath)) {
        KZPropertySet stored;
        if (loadSaveFile(d->globalPath, formatString("%s.global", d->profileKey.c_str()), stored)) {
            d->globalSet.extractSubSetf(stored, "%s.global", d->profileKey.c_str());
        }
    }

    std::vector<std::string> files;
    fileSystem->list(files, "/saves/", "kpf");
    const std::string suffix = "_" + d->profileKey;
    for (const std::string& file : files) {
        const std::string base = getFileBaseName(file);
        // The length is tested first because the subtraction would wrap around for a shorter name.
        // With the suffix "_debug", "player1_debug" belongs to player1 and "player1_other" is
        // passed over.
        if (base.size() < suffix.size() ||
            base.compare(base.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        const std::string name = base.substr(0, base.size() - suffix.size());
        // A file called just "_debug.kpf" leaves an empty name, which is refused here.
        if (!isValidUserName(name)) {
            KZLOG_ERROR("Ignoring save file with invalid user name %s", file.c_str());
            continue;
        }
        d->userNames.insert(name);
    }

    std::string startUser;
    // A stored entry decides even when it is empty, which means starting without a user. Only when
    // there is no entry does the first name in sorted order take over.
    if (d->globalSet.has("currentUser")) {
        startUser = d->globalSet.getStringOr("currentUser", "");
        if (!startUser.empty() && !isValidUserName(startUser)) {
            KZLOG_ERROR("Ignoring invalid current user name %s", startUser.c_str());
            startUser.clear();
        }
    } else if (!d->userNames.empty()) {
        startUser = *d->userNames.begin();
    }
    if (!startUser.empty()) {
        // On success this also saves. On failure no user is current, and the rest of the system
        // has to cope with a null user set.
        switchUser(startUser);
    }
}

PLProfileSystem::~PLProfileSystem() = default;

KZPropertySet* PLProfileSystem::getGlobalSet() {
    return &d->globalSet;
}

KZPropertySet* PLProfileSystem::getUserSet() {
    return d->currentUser.empty() ? nullptr : &d->userSet;
}

PLProfileSystem::SaveResult PLProfileSystem::save() {
    // A failure left over from an earlier write is not this save's.
    PLFileSystem::instance()->takeWriteFailure();
    bool written = writeGlobal();
    // Leaving out a held user file is not a failure: the result then depends on the global file
    // alone.
    if (!d->currentUser.empty() && !d->userFileHeld) {
        KZPropertySet user;
        user.insertSubSetf(d->userSet, "%s.user", d->profileKey.c_str());
        // The write comes before `written` in the condition, so the user file is still attempted
        // after the global one failed.
        written =
            KZEncryptedData::instance()->savePropertySet(user, userFileName(d->currentUser)) &&
            written;
    }
    return reportSave(written);
}

PLProfileSystem::SaveResult PLProfileSystem::saveGlobal() {
    PLFileSystem::instance()->takeWriteFailure();
    return reportSave(writeGlobal());
}

void PLProfileSystem::holdUserFile(bool held) {
    d->userFileHeld = held;
}

bool PLProfileSystem::isUserFileHeld() const {
    return d->userFileHeld;
}

bool PLProfileSystem::writeGlobal() {
    // Refreshed at each write, so the constructor finds the latest current user at the next start.
    d->globalSet.setString("currentUser", d->currentUser);
    KZPropertySet global;
    global.insertSubSetf(d->globalSet, "%s.global", d->profileKey.c_str());
    return KZEncryptedData::instance()->savePropertySet(global, d->globalPath);
}

PLProfileSystem::SaveResult PLProfileSystem::reportSave(bool written) {
    if (written) {
        return SAVE_DONE;
    }
    // If both files failed, the reason is that of the first failure, as later ones do not replace
    // it.
    const SaveResult result = saveResultOf(PLFileSystem::instance()->takeWriteFailure());
    KZLOG_ERROR("Progress could not be saved (%s)", describe(result));
    eventSaveFailed.raise(static_cast<int>(result));
    return result;
}

bool PLProfileSystem::switchUser(const std::string& name) {
    if (d->userNames.count(name) == 0) {
        KZLOG_ERROR("Trying to switch to non-existant user %s", name.c_str());
        return false;
    }
    const std::string path = userFileName(name);
    if (!KZFileSystem::instance()->exists(path)) {
        return false;
    }
    // Loading into a local set means that a failed load leaves the current user and the data in
    // memory as they were.
    KZPropertySet stored;
    if (!loadSaveFile(path, formatString("%s.user", d->profileKey.c_str()), stored)) {
        KZLOG_ERROR("Could not load user file %s", name.c_str());
        return false;
    }
    d->userSet.extractSubSetf(stored, "%s.user", d->profileKey.c_str());
    // From here on save writes under the new name, and nothing has saved the former user. A caller
    // that wants unsaved changes kept has to call save before switching.
    d->currentUser = name;
    d->userSetGeneration = nextUserSetGeneration();
    save();
    return true;
}

bool PLProfileSystem::addUser(const std::string& name) {
    if (!isValidUserName(name) || d->userNames.count(name) != 0) {
        return false;
    }
    d->userNames.insert(name);
    if (!d->currentUser.empty()) {
        // The file has to exist for the user to be switched to (and found at the next start).
        KZEncryptedData::instance()->savePropertySet(KZPropertySet(), userFileName(name));
    } else {
        // With nobody current the new user takes over at once with an empty set, and the save
        // below creates the file. Otherwise the current user stays, and the new one only gets a
        // file.
        d->currentUser = name;
        d->userSet.clear();
        d->userSetGeneration = nextUserSetGeneration();
    }
    save();
    return true;
}

bool PLProfileSystem::renameUser(const std::string& oldName, const std::string& newName) {
    if (!isValidUserName(newName) || newName == oldName || d->userNames.count(newName) != 0) {
        return false;
    }
    if (d->userNames.count(oldName) == 0) {
        KZLOG_ERROR("Trying to rename non-existant user %s", oldName.c_str());
        return false;
    }
    KZFileSystem* fileSystem = KZFileSystem::instance();
    // Copying before deleting means that a failed copy leaves the old file and the old name in
    // use.
    if (!fileSystem->copyFile(userFileName(oldName), userFileName(newName))) {
        KZLOG_ERROR("Error copying save file %s", oldName.c_str());
        return false;
    }
    fileSystem->deleteFile(userFileName(oldName));
    d->userNames.erase(oldName);
    d->userNames.insert(newName);
    // The set in memory stays the same, so the generation does not change. Saving records the new
    // current name; for another user the renamed file is enough, since names are read from the
    // files at the next start.
    if (d->currentUser == oldName) {
        d->currentUser = newName;
        save();
    }
    return true;
}

void PLProfileSystem::deleteUser(const std::string& name) {
    if (d->userNames.count(name) == 0) {
        KZLOG_ERROR("Trying to delete non-existant user %s", name.c_str());
        return;
    }
    KZFileSystem* fileSystem = KZFileSystem::instance();
    const std::string path = userFileName(name);
    // A broken file has already been set aside.
    if (fileSystem->exists(path)) {
        fileSystem->deleteFile(path);
    }
    d->userNames.erase(name);

    // Another user's deletion leaves the current user's unsaved data alone. When the current
    // user goes, it is forgotten before the switch, so a failed switch cannot bring it back.
    if (name == d->currentUser) {
        d->currentUser.clear();
        d->userSet.clear();
        d->userSetGeneration = nextUserSetGeneration();
        if (!d->userNames.empty()) {
            // If this fails, no user is current, and the save below stores an empty name, so the
            // next start does not pick a user by itself.
            switchUser(*d->userNames.begin());
        }
    }
    save();
}

unsigned PLProfileSystem::getUserSetGeneration() const {
    return d->userSetGeneration;
}

void PLProfileSystem::getUserNames(std::vector<std::string>& out) const {
    // The names come out sorted, as the set holds them, and replace whatever `out` contained.
    out.assign(d->userNames.begin(), d->userNames.end());
}

std::string PLProfileSystem::getCurrentUser() const {
    return d->currentUser;
}

bool PLProfileSystem::userExists(const std::string& name) const {
    const std::string wanted = toLowerCase(name);
    for (const std::string& known : d->userNames) {
        // Case is ignored here, unlike in the exact lookups elsewhere: with "Hero" known, "hero"
        // exists for this test, but switchUser would not find it.
        if (toLowerCase(known) == wanted) {
            return true;
        }
    }
    return false;
}

std::string PLProfileSystem::userFileName(const std::string& name) const {
    // An empty name stands for the current user. The pattern below has to match the suffix the
    // constructor strips: player1 gives "/saves/player1_debug.kpf".
    const std::string& user = name.empty() ? d->currentUser : name;
    return "/saves/" + user + "_" + d->profileKey + ".kpf";
}

bool PLProfileSystem::isValidUserName(const std::string& name) {
    if (name.empty() || name.size() > kMaxUserNameLength) {
        return false;
    }
    for (const char c : name) {
        // Plain ASCII ranges keep the locale out of the decision. Leaving out "/" and "." matters
        // because the name becomes part of a path.
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit) {
            return false;
        }
    }
    return true;
}

// A save that does not read is kept beside its place for inspection and recovery. The
// checksum covers only the enciphered text: a file written with another application key
// passes it and deciphers to bytes that hold no profile, so those count as unreadable too.
bool PLProfileSystem::loadSaveFile(const std::string& path, const std::string& prefix,
                                   KZPropertySet& out) {
    std::string plainText;
    // A line the reader stops at would leave the rest of the profile behind, and the next save
    // would make the loss for good.
    if (!KZEncryptedData::instance()->readFile(path, plainText) ||
        !out.parseWhole(path, plainText)) {
        setAside(path);
        return false;
    }
    // Only an empty set writes an empty text; bytes without a key are no profile.
    const bool empty = out.getKeyOrder().empty();
    // An empty text without keys is accepted as an empty profile, such as the one addUser writes.
    // A text that yields no keys is refused, and so is a single key outside the prefix.
    if (empty != plainText.empty() || !holdsOnlyPrefixedKeys(out, prefix + ".")) {
        KZLOG_ERROR("Save file %s does not hold a profile (written with another key?)",
                    path.c_str());
        setAside(path);
        return false;
    }
    return true;
}

void PLProfileSystem::setAside(const std::string& path) {
    KZFileSystem* fileSystem = KZFileSystem::instance();
    std::string target = path + ".broken";
    // Earlier broken copies are kept: "a.kpf.broken" comes first, then "a.kpf.2.broken", then
    // "a.kpf.3.broken".
    for (int n = 2; fileSystem->exists(target); ++n) {
        target = path + "." + std::to_string(n) + ".broken";
    }
    // The original is deleted only once the copy exists, so a failed copy does not lose the data.
    if (fileSystem->copyFile(path, target)) {
        fileSystem->deleteFile(path);
    } else {
        KZLOG_ERROR("Could not set aside the broken save file %s", path.c_str());
    }
}
