// The player profiles: the global settings, the known players and the current player's
// progress, each kept as an encrypted save file in the per-user folder ("/saves/"). Only the
// current player's set is held in memory.
#pragma once

#include "core/KZEvent.h"
#include "core/KZSingleton.h"

#include <memory>
#include <string>
#include <vector>

class KZPropertySet;
struct PLProfileSystemPrivate;

class PLProfileSystem : public KZSingleton<PLProfileSystem> {
    friend class KZSingleton<PLProfileSystem>;

public:
    KZPropertySet* getGlobalSet();
    // Null when no user is current.
    KZPropertySet* getUserSet();

    // How a save ended; a failure says why, so the player can be told.
    enum SaveResult { SAVE_DONE, SAVE_DISK_FULL, SAVE_NO_PERMISSION, SAVE_FAILED };

    // Writes the global file and, when a user is current and not held, that user's file. A file
    // that cannot be written keeps its last good contents and the sets stay in memory, so the
    // next save writes them again; the first failure is returned and raised with
    // eventSaveFailed.
    SaveResult save();
    // Writes the global file only: the settings, without the current player's progress.
    SaveResult saveGlobal();
    // While held (a day is being played), save writes the settings only: what the day changes
    // in the player's set is not the player's until the day says so.
    void holdUserFile(bool held);
    bool isUserFileHeld() const;

    bool addUser(const std::string& name);
    bool renameUser(const std::string& oldName, const std::string& newName);
    void deleteUser(const std::string& name);
    bool switchUser(const std::string& name);

    // A number that changes whenever the current player's set is read afresh or emptied (a
    // start, a switch, even to the same player, a new or deleted player): what the game keeps
    // beside the set for the session is known to belong to it while the number holds.
    unsigned getUserSetGeneration() const;

    // Known names in ascending byte order.
    void getUserNames(std::vector<std::string>& out) const;
    std::string getCurrentUser() const;
    // Ignores letter case.
    bool userExists(const std::string& name) const;
    // The save file of a user; an empty name means the current user.
    std::string userFileName(const std::string& name = std::string()) const;

    // Names go into file names as they are: only ASCII letters and digits, 1 to 32 of them.
    static bool isValidUserName(const std::string& name);

    // Raised with the SaveResult of each save that failed.
    KZEvent<void(int)> eventSaveFailed;

protected:
    virtual ~PLProfileSystem();

private:
    PLProfileSystem();

    // Reads a save whose keys all carry the prefix into out (a fresh set); sets an unreadable
    // one aside.
    bool loadSaveFile(const std::string& path, const std::string& prefix, KZPropertySet& out);
    void setAside(const std::string& path);
    bool writeGlobal();
    // The result of a save whose files were written or not; a failure is logged and raised.
    SaveResult reportSave(bool written);

    std::unique_ptr<PLProfileSystemPrivate> d;
};
