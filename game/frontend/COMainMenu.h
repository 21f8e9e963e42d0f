// The main menu stage: its buttons, the player profiles (list, create, rename, delete, switch),
// the once-per-run checks of the saved profiles and of sound, the timed or untimed choice and
// the start of play. Every pad comes from an entity type; the menu only wires and fills it.
#pragma once

#include "entity/KZComponent.h"

#include <memory>
#include <string>

struct COMainMenuPrivate;

// Checks that run for the first main menu of a program run only.
struct COMainMenuRunChecks {
    static bool profileCheckDone;
    static bool soundCheckDone;
    static bool padCheckDone;
};

class COMainMenu : public KZComponent {
    KZ_REFLECTED_OBJECT(COMainMenu)

    // The tag of this class's log lines.
    static constexpr const char* kWho = "COMainMenu";
    // The menu's music track; start-up readies it while the splash shows.
    static constexpr const char* kMusicTrack = "bgm_5_1";

    explicit COMainMenu(KZEntity* owner);
    ~COMainMenu() override;

    KZEntity* getChangePlayerPad() const;
    KZEntity* getNamePad() const;
    bool isRenameMode() const;

private:
    void onAttached(KZEntity* entity, KZEntity* parent);
    void onChildKeySet(KZEntity* stage, KZEntity* child, const std::string& path);
    void onUpdate(KZEntity* entity, float step);
    void onKeyUp(KZEntity* entity, int key);
    void checkProfiles();
    void checkSound();
    void checkPads();

    void onHelp(KZEntity* button);
    void onOption(KZEntity* button);
    void onExit(KZEntity* button);
    void onExitConfirmed(KZEntity* button);
    void onClosePad(KZEntity* button);
    void onPlay(KZEntity* button);
    void onTimed(KZEntity* button);
    void onUntimed(KZEntity* button);
    void chooseMode(KZEntity* button, bool timed);
    void startNewGame();
    void openWorldMap();

    void refreshPlayers();
    void openChangePlayerPad(KZEntity* button = nullptr);
    void selectNameSlot(KZEntity* slot);
    void onNameSlotOver(KZEntity* slot);
    void onNameSlotOut(KZEntity* slot);
    void onChangePlayerOk(KZEntity* button = nullptr);
    void onNewPlayer(KZEntity* button);
    void onRenamePlayer(KZEntity* button);

    void openNamePad(bool noCancel);
    void closeNamePad();
    void onNamePadCancel(KZEntity* button);
    void onNamePadShown(KZEntity* card);
    void onNamePadClosed(KZEntity* card);
    bool filterName(KZEntity* box, const std::string& text);
    void onNewNameTextChanged(KZEntity* box, const std::string& text);
    void onRenameTextChanged(KZEntity* box, const std::string& text);
    void onNewNameOk(KZEntity* button = nullptr);
    void onRenameOk(KZEntity* button = nullptr);
    void showDuplicate(bool shown);
    std::string typedName();
    bool isOtherPlayersName(const std::string& name);

    void onDeletePlayer(KZEntity* button);
    void onDeleteConfirmed(KZEntity* button);
    void onCorruptUserOk(KZEntity* button);
    void createProfile(const std::string& name);

    // A pad made from an entity type under parent; its buttons at the paths get the listeners.
    KZEntity* card() const;
    std::string selectedNameText() const;
    void connectClick(KZEntity* root, const std::string& path,
                      void (COMainMenu::*listener)(KZEntity*));

    std::unique_ptr<COMainMenuPrivate> d;
};
