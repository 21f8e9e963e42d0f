// The game asked to end (its window closed, SDL's quit, a SIGTERM) while a pad is open, on the
// window SDL's own back end runs: the frames end within a moment, and the player's file is the
// one the pad's other ways off leave, which is the file as it stood while the pad was up (an
// unfinished or failed day reaches it never, a passed day as soon as its summary shows).
#include "GameTestSupport.h"

#include "files/KZEncryptedData.h"
#include "os/OsProcess.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"

#include <SDL.h>

#include <csignal>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

enum class EndRequest { SdlQuit, WindowClose, Sigterm };

std::string endRequestName(const ::testing::TestParamInfo<EndRequest>& info) {
    switch (info.param) {
    case EndRequest::SdlQuit:
        return "SdlQuit";
    case EndRequest::WindowClose:
        return "WindowCloseAlone";
    case EndRequest::Sigterm:
        return "Sigterm";
    }
    return "Unknown";
}

// The game's window: the one shown.
Uint32 shownSdlWindowId() {
    for (Uint32 id = 1; id < 64; ++id) {
        SDL_Window* window = SDL_GetWindowFromID(id);
        if (window && (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN)) {
            return id;
        }
    }
    return 0;
}

} // namespace

class QuitOnPadsTest : public GeneratedAssetsTest,
                       public ::testing::WithParamInterface<EndRequest> {
protected:
    static constexpr const char* kPlayer = "Ann";

    void SetUp() override {
        GeneratedAssetsTest::SetUp();
        onSdlWindow = true;
        os::catchTerminationRequests();
    }
    void TearDown() override {
        GeneratedAssetsTest::TearDown();
        os::releaseTerminationRequests();
    }

    std::string playerFile() {
        std::string text;
        EXPECT_TRUE(KZEncryptedData::instance()->readFile(
            PLProfileSystem::instance()->userFileName(kPlayer), text));
        return text;
    }
    // Frames on the test's clock, never sleeping on the display.
    void noSleeps() {
        game.setSleep([](double) {});
    }
    // The first mall's sixth day behind its intro pad.
    void openDay() {
        MRK3Save::setMode(true);
        MRK3Save::setNumPlay(6);
        MRK3Save::setLastStage("Rio_Fruit");
        for (const char* customer : {"richMan", "detective", "negative", "repairGirl"}) {
            MRK3Save::setCustomerUnlocked(customer);
        }
        PLProfileSystem::instance()->save();
        KZEntity* stageEntity = root()->appendNewChild("Rio_Fruit");
        run(0.5);
        stage = stageEntity->getComponent<COPlayStage>();
        ASSERT_NE(stage, nullptr);
        d = stage->priv();
        ASSERT_NE(d->introPad, nullptr);
    }
    void openShop() {
        clickOn(d->introPad, "pad.ok");
        run(3.5);
    }
    void openPausePad() {
        openShop();
        clickOn(d->console, "menu");
        run(0.3);
        ASSERT_NE(d->subMenu, nullptr);
    }
    KZEntity* findOfType(KZEntity* from, const std::string& type) {
        for (int i = from->getNumChildren() - 1; i >= 0; --i) {
            KZEntity* child = from->getChildAt(i);
            if (child->entityTypeName() == type) {
                return child;
            }
            if (KZEntity* found = findOfType(child, type)) {
                return found;
            }
        }
        return nullptr;
    }
    // A pad the pause pad's buttons open, opened as their clicks do.
    void openFromPausePad(void (COPlayStage::*button)(KZEntity*), const char* pad) {
        openPausePad();
        ASSERT_FALSE(HasFatalFailure());
        (stage->*button)(nullptr);
        run(0.3);
        ASSERT_NE(findOfType(root(), pad), nullptr);
    }
    // The day's end by its console's close button, the goal taken or not.
    void openSummary(bool goalTaken, const char* type) {
        openShop();
        if (goalTaken) {
            stage->addTakings(d->goal);
            run(0.1);
        }
        stage->onCloseShopClicked(nullptr);
        run(3.0);
        ASSERT_NE(childOfType(root(), type), nullptr);
    }

    void askToEnd() {
        switch (GetParam()) {
        case EndRequest::SdlQuit: {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            ASSERT_EQ(SDL_PushEvent(&quit), 1);
            break;
        }
        case EndRequest::WindowClose: {
            // What SDL gives for a close while another window of the process is open: the
            // window's own close event, no quit.
            SDL_Event close{};
            close.type = SDL_WINDOWEVENT;
            close.window.event = SDL_WINDOWEVENT_CLOSE;
            close.window.windowID = shownSdlWindowId();
            ASSERT_NE(close.window.windowID, 0u);
            ASSERT_EQ(SDL_PushEvent(&close), 1);
            break;
        }
        case EndRequest::Sigterm:
            ASSERT_EQ(kill(getpid(), SIGTERM), 0);
            break;
        }
    }

    // The game started (again, after the first time, on the same per-user folder) past its
    // opening, with the player current and the root empty. Made as the main menu makes a new
    // player; SDL's offscreen display is narrow, so the menu's own pad is not clicked.
    void startWithThePlayer(bool first) {
        if (first) {
            start();
        } else {
            startTheProgramAgain();
        }
        ASSERT_FALSE(HasFatalFailure());
        noSleeps();
        clickPastTheOpening();
        if (KZEntity* menu = childOfType(root(), "mainMenu")) {
            root()->removeChild(menu);
        }
        run(0.1);
        PLProfileSystem* profiles = PLProfileSystem::instance();
        if (first) {
            ASSERT_TRUE(profiles->addUser(kPlayer));
            ASSERT_TRUE(profiles->switchUser(kPlayer));
            MRK3Save::writeNewPlayer();
            for (const char* station : {"giftStation", "treat", "magicalBox", "3x3", "repair",
                                        "ribbon", "sale", "dyeStation"}) {
                MRK3Save::setStationIntroShown(station, true);
            }
            profiles->save();
        }
        ASSERT_TRUE(profiles->switchUser(kPlayer));
    }

    COPlayStage* stage = nullptr;
    COPlayStagePrivate* d = nullptr;
};

TEST_P(QuitOnPadsTest, EndsTheGameOnEveryPadWithTheFileItsOtherWaysOffLeave) {
    const struct {
        const char* pad;
        std::function<void()> open;
    } cases[] = {
        {"the day's intro pad", [] {}},
        {"the pause pad", [&] { openPausePad(); }},
        {"the pause pad's confirmation of the map",
         [&] { openFromPausePad(&COPlayStage::confirmMap, "subMenuConfirmMap"); }},
        {"the options pad", [&] { openFromPausePad(&COPlayStage::showOptionPad, "optionPad"); }},
        {"the summary of a missed goal", [&] { openSummary(false, "summaryScreenFail"); }},
        {"the summary of a passed day", [&] { openSummary(true, "summaryScreen"); }},
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pad);
        startWithThePlayer(first);
        ASSERT_FALSE(HasFatalFailure());
        first = false;
        openDay();
        ASSERT_FALSE(HasFatalFailure());
        c.open();
        ASSERT_FALSE(HasFatalFailure());
        const std::string onThePad = playerFile();
        askToEnd();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(untilTheGameEnds(0.5)) << "the request to end was lost";
        // The rest of the program's way out: its shut-down, which must save nothing more.
        game.shutDown();
        started = false;
        EXPECT_EQ(playerFile(), onThePad);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, QuitOnPadsTest,
                         ::testing::Values(EndRequest::SdlQuit, EndRequest::WindowClose,
                                           EndRequest::Sigterm),
                         endRequestName);
