// The airship on the map of the first mall, driven through the input queue: the hint count on
// hover, the minigame choice pad (locked minigames, one choice held, back, play on a drawn bought
// department) and the magical-box upgrade paid in hearts.
#include "MapTestSupport.h"

#include "core/KZMath.h"
#include "minigames/COMinigames.h"

#include <fstream>
#include <iterator>
#include <set>

// A minigame that only notes the department it was handed.
class ProbeMinigame : public COMinigames {
    // The macro has to declare registerClass(), since the class names it nowhere else and yet it
    // is defined out of class below.
    KZ_REFLECTED_OBJECT(ProbeMinigame)

    explicit ProbeMinigame(KZEntity* owner) : COMinigames(owner) {}
    // Each call appends, so the length of the list counts the plays, and back() is the department
    // of the latest one.
    void setStage(std::string department) override { departments.push_back(department); }

    // Static, because the map creates the component itself from the entity type and the test never
    // holds the instance. The list therefore outlives each stage, and also each test unless it is
    // cleared.
    static std::vector<std::string> departments;
};

std::vector<std::string> ProbeMinigame::departments;

// The registered name is the key that an entity type file uses for this component, so it must stay
// equal to the "ProbeMinigame" written into minigamesSwap.kze below.
void ProbeMinigame::registerClass() {
    declareComponentClass<ProbeMinigame, COMinigames>("ProbeMinigame");
}

namespace {

// The tests share one pattern: prepare the save and the assets, open the map, open the pad from
// the airship, then compare what is drawn with COMapPrivate and MRK3Save. Preparation comes first
// because the pad takes its locks from the save when it opens.
class MapMinigamesTest : public MapTest {
protected:
    void SetUp() override {
        // Called for its effect alone, the result being dropped, and placed before the base set-up
        // so that the class is known before a test loads an entity type naming it.
        ProbeMinigame::classType();
        ProbeMinigame::departments.clear();
        MapTest::SetUp();
    }

    // The map of a player past the sixth day, so that the airship is out.
    COMap* mapWithAirship(int hearts) {
        // The player has to exist before the hearts are set, as they are written into that
        // player's save. Day 7 is the first one past the sixth.
        startWithPlayer(7, 0);
        MRK3Save::setUpgradeHeart(hearts);
        PLProfileSystem::instance()->save();
        return openMap();
    }

    // Finds the pad under the map's stage and checks that the map's own pointer names the same
    // entity. The checks do not stop the test, so a failed opening returns null and callers must
    // assert on the result.
    KZEntity* openPad(COMap* map) {
        clickOn(state(map)->bonusTaskButton);
        KZEntity* pad = childOfType(stageOf(map), "minigameChoose");
        EXPECT_NE(pad, nullptr);
        EXPECT_EQ(state(map)->minigamePad, pad);
        return pad;
    }

    // Asks for both the latch and the down state, so a button that is only pressed for a moment
    // does not count. An entity without a button gives false too, so a false result alone does not
    // prove that a button exists.
    static bool held(KZEntity* entity) {
        CO2DButton* button = buttonOf(entity);
        return button && button->latched && button->state == CO2DButton::STATE_DOWN;
    }
    // The flag and the state must agree for true. A false result does not tell which of the two is
    // off, nor whether there is a button at all.
    static bool enabled(KZEntity* entity) {
        CO2DButton* button = buttonOf(entity);
        return button && button->enabled && button->state != CO2DButton::STATE_DISABLED;
    }

    // Call it before openPad(): a pad shows the locks as they stood when it opened. Only the
    // unlocked mark is set here, not the played one.
    static void unlock(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            MRK3Save::setMinigameUnlocked(name, true);
        }
    }

    // The expected text after formatting, with a real line break where the strings table has its
    // mark-up: upgradeText(10, 12) gives "The magical box holds 10 hints.", then "Upgrade it to
    // hold 12?" on the next line.
    static std::string upgradeText(int from, int to) {
        return "The magical box holds " + std::to_string(from) + " hints.\nUpgrade it to hold " +
               std::to_string(to) + "?";
    }

    // Replaces the whole price table of the mall with a heading row (id, cost, note) followed by
    // the given rows. An empty argument leaves a well-formed table with the heading only. Write it
    // before openMap(), so that the map opened next reads it.
    void writeUpgradeCosts(const std::string& rows) {
        writeAsset("Upgrade/Rio_upgradeCost.xml",
                   "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:"
                   "spreadsheet\" xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">"
                   "<Worksheet ss:Name=\"c\"><Table><Row><Cell><Data ss:Type=\"String\">id</Data>"
                   "</Cell><Cell><Data ss:Type=\"String\">cost</Data></Cell><Cell><Data "
                   "ss:Type=\"String\">note</Data></Cell></Row>" +
                       rows + "</Table></Worksheet></Workbook>");
    }
    // The number in a key is the level being left, not the one reached: "magicalBoxSlot.1" with
    // "5" means 5 hearts to go from level 1 to level 2. Both strings go in unescaped, so they must
    // be plain text.
    static std::string costRow(const std::string& key, const std::string& cost) {
        return "<Row><Cell><Data ss:Type=\"String\">" + key +
               "</Data></Cell><Cell><Data ss:Type=\"Number\">" + cost +
               "</Data></Cell><Cell><Data ss:Type=\"String\">x</Data></Cell></Row>";
    }
    // The ss:Index of 3 places the note in the third column and leaves the second without any
    // cell. Without it the note would slide into the cost column and be read as the price.
    static std::string rowWithoutCost(const std::string& key) {
        return "<Row><Cell><Data ss:Type=\"String\">" + key +
               "</Data></Cell><Cell ss:Index=\"3\"><Data ss:Type=\"String\">x</Data></Cell>"
               "</Row>";
    }
};

TEST_F(MapMinigamesTest, TheAirshipShowsTheHintsHeldAgainstTheLimitOfTheBoxLevel) {
    COMap* map = mapWithAirship(0);
    ASSERT_NE(map, nullptr);
    COMapPrivate* d = state(map);
    KZEntity* hintPad = d->bonusTaskPad;
    // The airship's own first child, after the button's caption.
    KZEntity* mark = d->bonusTaskButton->getChildAt(1);
    // An assertion, not an expectation: if the order of the children changes, the test stops here
    // and does not go on to judge the wrong entity.
    ASSERT_EQ(pictureOf(mark), "pic_airshipHover");
    EXPECT_FALSE(shown(hintPad));
    EXPECT_FALSE(shown(mark));

    hoverOn(d->bonusTaskButton);
    EXPECT_TRUE(shown(hintPad));
    EXPECT_TRUE(shown(mark));
    EXPECT_EQ(textOf(hintPad->getByKey("value")), "3/10");
    // A point away from the airship, which ends the hover.
    hoverAt(1000, 700);
    EXPECT_FALSE(shown(hintPad));
    EXPECT_FALSE(shown(mark));

    // The limit follows the box's level: 12 at level 2, and the pad's count reads the same.
    MRK3Save::setStationUpgrade("magicalBox", "Slot", 2);
    // 11 is above the old limit of 10 and below the new one of 12, so the next text can only match
    // if both numbers are read again on this hover.
    MRK3Save::setHint(11);
    hoverOn(d->bonusTaskButton);
    EXPECT_EQ(textOf(hintPad->getByKey("value")), "11/12");
    KZEntity* pad = openPad(map);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(textOf(pad->getByKey("pad.hint")), "11/12");

    // The pad's airship bobs 40 pixels up over 4 s and back over the next 4.
    CO2DNode* airship = pad->getByKey("pad.airShip")->getComponent<CO2DNode>();
    // Taken as soon as the pad is open, as the rest position from which the bob is measured.
    // Smaller y is higher on the screen.
    const float y = airship->getPos().y;
    // After 2 s of the 4 s rise the airship is half way, 20 of 40 pixels up. After 4 s more it has
    // reached the top and spent 2 s coming down, so it is at 20 again; had it stopped at the top
    // it would read 40. The tolerance leaves room for the frames spent around the measurement.
    run(2.0);
    EXPECT_NEAR(airship->getPos().y, y - 20.0f, 1.5f);
    run(4.0);
    EXPECT_NEAR(airship->getPos().y, y - 20.0f, 1.5f);
}

TEST_F(MapMinigamesTest, ThePadLocksUnplayedMinigamesAndHoldsOneChoice) {
    COMap* map = mapWithAirship(0);
    ASSERT_NE(map, nullptr);
    unlock({"minigamesMatch"});
    KZEntity* pad = openPad(map);
    ASSERT_NE(pad, nullptr);
    COMapPrivate* d = state(map);
    KZEntity* match = pad->getByKey("pad.minigamesMatch");
    // Left locked on purpose, as the counterpart to the unlocked match.
    KZEntity* swap = pad->getByKey("pad.minigamesSwap");
    KZEntity* play = pad->getByKey("pad.play");
    // One button for each of the six minigames, in the pad's order.
    std::vector<KZEntity*> six;
    for (const char* name : {"minigamesMatch", "minigamesJigsaw", "minigamesSwap", "minigamesFit",
                             "minigamesOddOneOut", "minigamesBox"}) {
        six.push_back(pad->getByKey(std::string("pad.") + name));
        EXPECT_NE(six.back(), nullptr) << name;
    }
    // Comparing the vectors checks the order and the number of the buttons as well as their
    // identity.
    EXPECT_EQ(d->minigameButtons, six);
    EXPECT_EQ(d->selectedMinigameButton, nullptr);
    EXPECT_FALSE(enabled(play)) << "nothing chosen yet";

    // The locked one: disabled, padlock and "locked", and a click chooses nothing.
    EXPECT_FALSE(enabled(swap));
    EXPECT_EQ(pictureOf(swap->getByKey("pic")), "iconMiniGameLocked");
    EXPECT_EQ(textOf(swap->getByKey("text")), stringOf("minigame.locked.header"));
    EXPECT_EQ(pictureOf(match->getByKey("pic")), "minigamesIconIntro_minigamesMatch");
    EXPECT_EQ(textOf(match->getByKey("text")), stringOf("minigame.minigamesMatch.header"));
    clickOn(swap);
    EXPECT_EQ(d->selectedMinigameButton, nullptr);
    EXPECT_FALSE(enabled(play));

    clickOn(match);
    EXPECT_TRUE(held(match));
    EXPECT_EQ(d->selectedMinigameButton, match);
    EXPECT_TRUE(enabled(play));

    // Back forgets the choice; the pad opens again with none.
    clickOn(pad, "pad.back");
    // Closing has to clear the pad pointer, the choice and the button list together, since all of
    // them refer to entities of the pad that has just gone.
    EXPECT_EQ(childOfType(stageOf(map), "minigameChoose"), nullptr);
    EXPECT_EQ(d->minigamePad, nullptr);
    EXPECT_EQ(d->selectedMinigameButton, nullptr);
    EXPECT_TRUE(d->minigameButtons.empty());

    // Unlocked while no pad is open; the next one picks it up.
    unlock({"minigamesSwap"});
    pad = openPad(map);
    ASSERT_NE(pad, nullptr);
    // The earlier pointers belonged to the closed pad, so each button is looked up again. The
    // map's state in d stays valid, because the map itself was never closed.
    match = pad->getByKey("pad.minigamesMatch");
    swap = pad->getByKey("pad.minigamesSwap");
    play = pad->getByKey("pad.play");
    EXPECT_EQ(d->selectedMinigameButton, nullptr);
    EXPECT_FALSE(held(match));
    EXPECT_TRUE(enabled(swap));
    EXPECT_EQ(pictureOf(swap->getByKey("pic")), "minigamesIconIntro_minigamesSwap");

    // A then B: only B stays down, and play stays open.
    clickOn(match);
    clickOn(swap);
    EXPECT_TRUE(held(swap));
    EXPECT_FALSE(held(match));
    // Checked on its own because held() is already false when just the state has changed, which
    // would hide a latch left set on the released button.
    EXPECT_FALSE(buttonOf(match)->latched);
    EXPECT_EQ(d->selectedMinigameButton, swap);
    EXPECT_TRUE(enabled(play));
    // A held toggle clicked again stays chosen.
    clickOn(swap);
    EXPECT_TRUE(held(swap));
    EXPECT_EQ(d->selectedMinigameButton, swap);
}

TEST_F(MapMinigamesTest, PlayOpensTheRealMinigameInPlaceOfTheMap) {
    COMap* map = mapWithAirship(0);
    ASSERT_NE(map, nullptr);
    unlock({"minigamesMatch"});
    KZEntity* pad = openPad(map);
    ASSERT_NE(pad, nullptr);
    // Play without a choice is ignored.
    map->onMinigamePadButton(pad->getByKey("pad.play"));
    // The handler was called directly above because play is disabled while nothing is chosen, so a
    // click would not get as far as this check.
    EXPECT_NE(childOfType(root(), "Rio_Map"), nullptr);

    // Started after the refused play, so that the error count covers the choice, the change of
    // screen and the first half second of the minigame.
    LogCapture log;
    clickOn(pad, "pad.minigamesMatch");
    clickOn(pad, "pad.play");
    // From here on map and pad belong to a stage that has been removed and must not be used.
    EXPECT_EQ(childOfType(root(), "Rio_Map"), nullptr);
    EXPECT_EQ(currentMapEntity, nullptr);
    KZEntity* stage = childOfType(root(), "minigamesMatch");
    ASSERT_NE(stage, nullptr);
    COMinigames* minigame = stage->getComponent<COMinigames>();
    ASSERT_NE(minigame, nullptr);
    EXPECT_FALSE(minigame->isFromSummary()) << "a minigame from the map pays hints";
    EXPECT_NE(minigame->getIntroPad(), nullptr);
    run(0.5);
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

TEST_F(MapMinigamesTest, TheDrawnDepartmentIsAlwaysABoughtOne) {
    // Fruit bought, Sport bought and restocking, Fashion not bought: states 0, 1, 2.
    writeAsset("entityTypes/minigamesSwap.kze",
               R"({"CO2DNode": {}, "ProbeMinigame": {"name": "minigamesSwap"}})");
    // The probe takes the place of the real minigame under the same type name, so the pad still
    // offers it and play opens it by its usual route. Starting a player leaves Fruit as the one
    // open department.
    startWithPlayer(7, 0);
    MRK3Save::setDepartmentOpen("Rio_Sport", true);
    // This sets Sport apart from Fruit: both are open, but Sport is also the last stage, and its
    // state becomes 1 where Fruit's is 0.
    MRK3Save::setLastStage("Rio_Sport");
    unlock({"minigamesSwap"});
    std::set<std::string> drawn;
    for (int seed = 1; seed <= 24; ++seed) {
        // Every pass needs a new map, because play replaces the one it was started from.
        COMap* map = openMap();
        ASSERT_NE(map, nullptr);
        std::vector<int> states;
        for (const DepartmentEntry& entry : state(map)->departments) {
            states.push_back(entry.state);
        }
        // Makes sure that there really is an unbought department to avoid; otherwise the loop
        // would prove nothing.
        ASSERT_EQ(states, (std::vector<int>{0, 1, 2}));
        KZEntity* pad = openPad(map);
        ASSERT_NE(pad, nullptr);
        clickOn(pad, "pad.minigamesSwap");
        // A third of the draws land on Fashion; over these seeds many do and are drawn again.
        gRandomGenerator.seed(seed);
        // The generator is seeded directly before this click, so whatever opening the map and
        // choosing may draw cannot shift the result, and each seed repeats the same draw.
        clickOn(pad, "pad.play");
        // One play hands over exactly one department, so after seed n the list holds n entries.
        // The assertion also keeps back() from being called on an empty list.
        ASSERT_EQ(ProbeMinigame::departments.size(), size_t(seed));
        const std::string department = ProbeMinigame::departments.back();
        EXPECT_NE(department, "Rio_Fashion") << "seed " << seed;
        drawn.insert(department);
        EXPECT_EQ(childOfType(root(), "Rio_Map"), nullptr);
        clearRoot();
    }
    // Equality says two things: nothing unbought was drawn, and both bought departments came up,
    // the restocking one included.
    EXPECT_EQ(drawn, (std::set<std::string>{"Rio_Fruit", "Rio_Sport"}));
}

TEST_F(MapMinigamesTest, PlayWithoutABoughtDepartmentOrOnANonMinigameKeepsTheMap) {
    // The type loads and has a node, but carries no COMinigames component, which is what the
    // second case depends on.
    writeAsset("entityTypes/minigamesMatch.kze", R"({"CO2DNode": {}})");
    startWithPlayer(7, 0);
    unlock({"minigamesMatch"});
    struct Case {
        const char* what;
        bool fruitOpen;
        const char* logged;
    };
    const Case cases[] = {
        {"no bought department", false, "no bought department"},
        {"a type without a minigame", true, "\"minigamesMatch\" is no minigame"},
    };
    for (const Case& c : cases) {
        // Fruit is the only department this player has open, so closing it leaves nothing to draw
        // from.
        MRK3Save::setDepartmentOpen("Rio_Fruit", c.fruitOpen);
        COMap* map = openMap();
        ASSERT_NE(map, nullptr);
        KZEntity* pad = openPad(map);
        ASSERT_NE(pad, nullptr);
        clickOn(pad, "pad.minigamesMatch");
        LogCapture log;
        clickOn(pad, "pad.play");
        EXPECT_EQ(log.count(c.logged), 1) << c.what << log.text();
        EXPECT_EQ(childOfType(root(), "minigamesMatch"), nullptr) << c.what;
        // Compared with the stage of the map opened above, so a map closed and opened afresh would
        // fail, not only a missing one.
        EXPECT_EQ(childOfType(root(), "Rio_Map"), stageOf(map)) << c.what;
        EXPECT_EQ(childOfType(stageOf(map), "minigameChoose"), pad) << c.what;
        EXPECT_EQ(currentMapEntity, stageOf(map)) << c.what;
        clearRoot();
    }
}

TEST_F(MapMinigamesTest, TheBoxRisesLevelByLevelForHeartsUntilItsPricesEnd) {
    // Rio's prices: 5 hearts for level 2, 8 for level 3.
    COMap* map = mapWithAirship(13);
    ASSERT_NE(map, nullptr);
    KZEntity* pad = openPad(map);
    ASSERT_NE(pad, nullptr);
    KZEntity* upgradeButton = pad->getByKey("pad.upgrade");
    EXPECT_TRUE(enabled(upgradeButton));
    EXPECT_FALSE(shown(pad->getByKey("pad.fullyUpgraded")));

    // The level is the one before the purchase, the limits are those before and after it, and
    // heartsAfter is what the save must hold once the price is paid.
    struct Step {
        int level, price, limitNow, limitNext, heartsAfter;
    };
    // 13 hearts less 5 leave 8, and 8 less 8 leave 0. The second purchase spends the last heart,
    // so having exactly the price must be enough.
    for (const Step& s : {Step{1, 5, 10, 12, 8}, Step{2, 8, 12, 15, 0}}) {
        const std::string what = "level " + std::to_string(s.level);
        // The same button serves both rounds: the choice pad stays open beneath the upgrade pad
        // and is brought up to date in place.
        clickOn(upgradeButton);
        KZEntity* upgrade = childOfType(stageOf(map), "minigamesUpgrade");
        ASSERT_NE(upgrade, nullptr) << what;
        EXPECT_EQ(textOf(upgrade->getByKey("pad.text")), upgradeText(s.limitNow, s.limitNext))
            << what;
        EXPECT_EQ(textOf(upgrade->getByKey("pad.starRequired")),
                  "<font color=\"00ff00\">x" + std::to_string(s.price) + "</font>")
            << what;
        EXPECT_FALSE(shown(upgrade->getByKey("pad.notEnoughStar"))) << what;
        // The purchase's sound is held while it plays; the earlier one may still be playing
        // when the mixer runs in real time behind the simulated clock.
        const auto* before = KZSoundMgr::instance()->getEntry("buyUpgrade");
        // No entry yet counts as zero holders. The comparison is with this number and not with a
        // fixed 1, since the sound of the round before may still hold a reference.
        const int heldBefore = before ? before->refCount : 0;
        clickOn(upgrade, "pad.ok");
        // Looked up again after the click, as the entry may not have existed before it.
        const auto* sound = KZSoundMgr::instance()->getEntry("buyUpgrade");
        ASSERT_NE(sound, nullptr) << what;
        EXPECT_EQ(sound->refCount, heldBefore + 1) << what;
        run(1.0);
        EXPECT_EQ(childOfType(stageOf(map), "minigamesUpgrade"), nullptr) << what;
        EXPECT_EQ(MRK3Save::getUpgradeHeart(), s.heartsAfter) << what;
        EXPECT_EQ(MRK3Save::getStationUpgrade("magicalBox", "Slot"), s.level + 1) << what;
        EXPECT_EQ(textOf(pad->getByKey("pad.hint")), "3/" + std::to_string(s.limitNext)) << what;
    }
    // Level 3 has no price: fully upgraded.
    EXPECT_TRUE(shown(pad->getByKey("pad.fullyUpgraded")));
    EXPECT_FALSE(shown(upgradeButton));
    // Hiding alone is not enough; the button must be disabled as well.
    EXPECT_EQ(buttonOf(upgradeButton)->state, CO2DButton::STATE_DISABLED);
    // The price of level 3 has been asked for by now. Looking it up with a map's operator[] would
    // have added a zero entry and made the size 3.
    EXPECT_EQ(state(map)->magicalBoxSlotCost.size(), 2u) << "lookups never insert";

    // Saved at once.
    PLProfileSystem::destroy();
    // The profile system was destroyed just above, so the new instance has to load the player from
    // disk, and a purchase kept only in memory would show up here as lost.
    ASSERT_TRUE(PLProfileSystem::instance()->switchUser("anna"));
    EXPECT_EQ(MRK3Save::getUpgradeHeart(), 0);
    EXPECT_EQ(MRK3Save::getStationUpgrade("magicalBox", "Slot"), 3);
}

TEST_F(MapMinigamesTest, AHeartShortTheUpgradeStaysShutAndOkReChecks) {
    COMap* map = mapWithAirship(4);
    ASSERT_NE(map, nullptr);
    KZEntity* pad = openPad(map);
    ASSERT_NE(pad, nullptr);
    EXPECT_FALSE(enabled(pad->getByKey("pad.upgrade")));
    EXPECT_TRUE(shown(pad->getByKey("pad.upgrade")));
    // A click on the visible but disabled button must open nothing, with 4 hearts against a price
    // of 5.
    clickOn(pad, "pad.upgrade");
    EXPECT_EQ(childOfType(stageOf(map), "minigamesUpgrade"), nullptr);

    // Opened anyway, the pad says so and its OK buys nothing.
    map->openMagicalBoxUpgrade(pad->getByKey("pad.upgrade"));
    KZEntity* upgrade = childOfType(stageOf(map), "minigamesUpgrade");
    ASSERT_NE(upgrade, nullptr);
    EXPECT_TRUE(shown(upgrade->getByKey("pad.notEnoughStar")));
    clickOn(upgrade, "pad.ok");
    // Opened without enough hearts, the upgrade pad stays up after OK and waits for cancel, which
    // closes it and leaves the choice pad beneath in place.
    EXPECT_EQ(childOfType(stageOf(map), "minigamesUpgrade"), upgrade);
    EXPECT_EQ(MRK3Save::getUpgradeHeart(), 4);
    clickOn(upgrade, "pad.cancel");
    EXPECT_EQ(childOfType(stageOf(map), "minigamesUpgrade"), nullptr);
    EXPECT_EQ(childOfType(stageOf(map), "minigameChoose"), pad);

    // Enough hearts when the pad opens, one short by its OK: nothing is bought.
    MRK3Save::setUpgradeHeart(5);
    // The hearts were changed in the save behind an open pad, so the pad is told to work out its
    // button again.
    map->refreshMinigamePad();
    EXPECT_TRUE(enabled(pad->getByKey("pad.upgrade")));
    clickOn(pad, "pad.upgrade");
    upgrade = childOfType(stageOf(map), "minigamesUpgrade");
    ASSERT_NE(upgrade, nullptr);
    MRK3Save::setUpgradeHeart(4);
    LogCapture log;
    // Here the pad was opened with enough hearts, so the click reaches the purchase, which checks
    // the price again, logs the refusal and closes the pad. Hearts and level both stay as they
    // were.
    clickOn(upgrade, "pad.ok");
    EXPECT_EQ(log.count("cannot be upgraded"), 1) << log.text();
    EXPECT_EQ(childOfType(stageOf(map), "minigamesUpgrade"), nullptr);
    EXPECT_EQ(MRK3Save::getUpgradeHeart(), 4);
    EXPECT_EQ(MRK3Save::getStationUpgrade("magicalBox", "Slot"), 1);
}

TEST_F(MapMinigamesTest, TheUpgradeTextTakesOnlyItsTwoNumbers) {
    // A translation that asks for a text where the pad passes a number.
    std::ifstream in(work + "/assets/strings.xml");
    std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string original = "The magical box holds %d hints.&lt;br&gt;Upgrade it to hold %d?";
    const size_t at = table.find(original);
    // If the wording in the strings table changes, the test stops here and does not run on an
    // unedited table.
    ASSERT_NE(at, std::string::npos);
    table.replace(at, original.size(), "Holds %s, then %d");
    // Written before the player is started, so that the game loads the edited table from the
    // beginning.
    writeAsset("strings.xml", table);
    COMap* map = mapWithAirship(13);
    ASSERT_NE(map, nullptr);
    KZEntity* pad = openPad(map);
    ASSERT_NE(pad, nullptr);
    LogCapture log;
    clickOn(pad, "pad.upgrade");
    KZEntity* upgrade = childOfType(stageOf(map), "minigamesUpgrade");
    ASSERT_NE(upgrade, nullptr);
    // The template appears as it stands, with neither number filled in. In printf-style formatting
    // a %s would take the passed number for the address of a text, so the whole text is refused,
    // not just its first half.
    EXPECT_EQ(textOf(upgrade->getByKey("pad.text")), "Holds %s, then %d");
    EXPECT_EQ(log.count("Refused format text"), 1) << log.text();
}

TEST_F(MapMinigamesTest, ABoxLevelWithoutAUsablePriceCountsAsFullyUpgraded) {
    startWithPlayer(7, 0);
    // More than any price used here, so a closed upgrade cannot be put down to a lack of hearts.
    MRK3Save::setUpgradeHeart(50);
    struct Case {
        const char* what;
        std::string rows;
        bool keepLevelKey;
        // The entries the map keeps after reading the table. A row for level 2 alone gives 0,
        // because prices are taken level by level from 1 up to the first gap. A row without a cost
        // still gives 1, so an entry does not mean a usable price.
        size_t prices;
    };
    const Case cases[] = {
        {"an empty table", "", true, 0},
        {"no row for level 1", costRow("magicalBoxSlot.2", "8"), true, 0},
        {"a row without its cost", rowWithoutCost("magicalBoxSlot.1"), true, 1},
        {"no level key", costRow("magicalBoxSlot.1", "5") + costRow("magicalBoxSlot.2", "8"), false,
         2},
    };
    // The case without a level key has to stay last: it changes to the second player, and nothing
    // changes back for a later pass.
    for (const Case& c : cases) {
        writeUpgradeCosts(c.rows);
        if (!c.keepLevelKey) {
            // A second player who never had the key.
            ASSERT_TRUE(PLProfileSystem::instance()->addUser("bob"));
            ASSERT_TRUE(PLProfileSystem::instance()->switchUser("bob"));
            // The second player gets by hand what the test needs to reach the pad: mall, day, an
            // open department, hearts and finished tutorials. The box's level is deliberately left
            // unset.
            MRK3Save::setMall(1);
            MRK3Save::setReachedMall(1);
            MRK3Save::setNumPlay(7);
            MRK3Save::setDepartmentOpen("Rio_Fruit", true);
            MRK3Save::setUpgradeHeart(50);
            for (int n = 1; n <= 9; ++n) {
                MRK3Save::setMapTutorialDone(n);
            }
        }
        COMap* map = openMap();
        ASSERT_NE(map, nullptr);
        KZEntity* pad = openPad(map);
        ASSERT_NE(pad, nullptr);
        EXPECT_TRUE(shown(pad->getByKey("pad.fullyUpgraded"))) << c.what;
        EXPECT_FALSE(shown(pad->getByKey("pad.upgrade"))) << c.what;
        EXPECT_FALSE(enabled(pad->getByKey("pad.upgrade"))) << c.what;
        LogCapture log;
        // Called directly, since the button is hidden and disabled. The refusal must come from the
        // function itself, with one log line and no pad.
        map->openMagicalBoxUpgrade(pad->getByKey("pad.upgrade"));
        EXPECT_EQ(childOfType(stageOf(map), "minigamesUpgrade"), nullptr) << c.what;
        EXPECT_EQ(log.count("has no price"), 1) << c.what << log.text();
        EXPECT_EQ(state(map)->magicalBoxSlotCost.size(), c.prices) << c.what;
        EXPECT_EQ(MRK3Save::getUpgradeHeart(), 50) << c.what;
        clearRoot();
    }
}

TEST_F(MapMinigamesTest, AnUpgradeThenAMinigameSkippedBackToTheMap) {
    COMap* map = mapWithAirship(5);
    ASSERT_NE(map, nullptr);
    unlock({"minigamesMatch"});
    // Captures the whole round trip, from the first pad to the map opened again at the end.
    LogCapture log;
    KZEntity* pad = openPad(map);
    ASSERT_NE(pad, nullptr);
    clickOn(pad, "pad.upgrade");
    clickOn(childOfType(stageOf(map), "minigamesUpgrade"), "pad.ok");
    EXPECT_EQ(MRK3Save::getUpgradeHeart(), 0);
    EXPECT_EQ(textOf(pad->getByKey("pad.hint")), "3/12");
    // The 5 hearts went on the first level, so none are left.
    EXPECT_FALSE(enabled(pad->getByKey("pad.upgrade"))) << "8 hearts for the next level";

    clickOn(pad, "pad.minigamesMatch");
    clickOn(pad, "pad.play");
    KZEntity* minigame = childOfType(root(), "minigamesMatch");
    ASSERT_NE(minigame, nullptr);
    EXPECT_EQ(childOfType(root(), "Rio_Map"), nullptr);
    run(0.5);
    // The intro is looked for under the root, beside the minigame's stage, whereas the upgrade pad
    // was found under the map's stage.
    KZEntity* intro = childOfType(root(), "minigameConfirm");
    ASSERT_NE(intro, nullptr);
    clickOn(intro, "pad.skip");
    run(0.5);
    EXPECT_EQ(childOfType(root(), "minigamesMatch"), nullptr);
    EXPECT_EQ(childOfType(root(), "minigameConfirm"), nullptr);
    KZEntity* stage = childOfType(root(), "Rio_Map");
    ASSERT_NE(stage, nullptr);
    // This is a new map; the first one went when play was clicked, so the pointer is fetched again
    // before use.
    map = stage->getComponent<COMap>();
    ASSERT_NE(map, nullptr);
    hoverOn(state(map)->bonusTaskButton);
    // The new map reads 12 from the save, so the upgrade outlived the change of screens. The count
    // is still 3, so skipping the minigame paid no hints.
    EXPECT_EQ(textOf(state(map)->bonusTaskPad->getByKey("value")), "3/12");
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

TEST_F(MapMinigamesTest, ThePadsLookAsDrawn) {
    COMap* map = mapWithAirship(13);
    ASSERT_NE(map, nullptr);
    unlock({"minigamesMatch"});
    KZEntity* pad = openPad(map);
    ASSERT_NE(pad, nullptr);
    clickOn(pad, "pad.minigamesMatch");
    // Moves the pointer off the button just clicked, so that the picture shows the held state and
    // not the hover.
    hoverAt(640, 740);
    shoot("minigame-pad", 1);
    // Read beside each button's picture, near its frame's left edge, and on the locked one's
    // padlock, from the buttons' own places.
    const KZ2DVec held = centreOf(pad->getByKey("pad.minigamesMatch"));
    expectNear(int(held.x) - 85, int(held.y), {249, 185, 100}, 30,
               "the chosen minigame's frame, held down");
    KZEntity* lockedPic = pad->getByKey("pad.minigamesSwap.pic");
    // The offset is in the picture's own coordinates and is converted to the screen, so the sample
    // follows the padlock if the pad moves. The fixed points further down do not, and need
    // changing along with the layout.
    const KZ2DVec tile = lockedPic->getComponent<CO2DNode>()->localToScreen(KZ2DVec(80, 44));
    expectNear(int(tile.x), int(tile.y), {154, 162, 170}, 30, "the padlock's grey tile");
    const KZ2DVec body = lockedPic->getComponent<CO2DNode>()->localToScreen(KZ2DVec(50, 114));
    expectNear(int(body.x), int(body.y), {215, 172, 105}, 35, "the padlock's body");
    expectNear(640, 625, {46, 165, 152}, 30, "play, open once a minigame is chosen");
    expectNear(100, 700, {59, 103, 93}, 30, "the map under the dimmer");

    clickOn(pad, "pad.upgrade");
    hoverAt(640, 740);
    shoot("magical-box-pad", 1);
    expectNear(600, 424, {214, 40, 60}, 45, "the heart beside the price");
    // The same point as before the upgrade pad opened, at about half the brightness: green falls
    // from 165 to 82. With a tolerance of 30 the two readings cannot be confused.
    expectNear(640, 625, {21, 82, 80}, 30, "play, dimmed under the upgrade pad");
    // The price is drawn in the mark-up's green.
    int green = 0;
    // Counts over an area of 60 by 32 pixels, because the exact place of a thin glyph stroke is
    // too uncertain for a single sample.
    for (int y = 404; y < 436; ++y) {
        for (int x = 630; x < 690; ++x) {
            const Rgb c = at(x, y);
            // The comparison adds 1 or 0. Its strict limits leave out edge pixels that are blended
            // with the background.
            green += c.g > 200 && c.r < 60 && c.b < 60;
        }
    }
    EXPECT_GT(green, 20);
}

} // namespace
