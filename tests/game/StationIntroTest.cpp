// Each station kind introduced on the day it first works on a floor of the generated assets: a
// balloon with an arrow pointing at the station, inside the playing columns, its text inside the
// balloon; its OK opens the day, and a passed day keeps it from coming again.
#include "GameTestSupport.h"

#include "base/FrontEnd.h"
#include "base/MRK3Save.h"
#include "play/COCustomerBalloon.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "scene/CO2DRenderable.h"
#include "support/ImageFiles.h"
#include "support/LogCapture.h"
#include "tutorial/COTutorial.h"
#include "ui/CO2DPLText.h"

#include <string>
#include <vector>

namespace {

struct StationIntroCase {
    const char* stage;
    const char* station;
    const char* arrow; // the balloon's arrow and the side of it that points
    // Each is -1, 0 or 1 and picks a point on the arrow's box, with y growing downwards: -1 is the
    // left or top edge, 0 the middle, 1 the right or bottom edge. They have to agree with the
    // arrow's key, so arrowW goes with -1, 0.
    int dx, dy;
};

// GoogleTest finds this by argument-dependent lookup, so it stays in the namespace of the struct.
void PrintTo(const StationIntroCase& c, std::ostream* os) {
    *os << c.stage << " " << c.station;
}

// openDay marks each of these as introduced except the case's own station, which is what lets the
// test expect exactly one pending introduction.
const char* const kStations[] = {"giftStation", "treat",  "magicalBox", "3x3",
                                 "repair",      "ribbon", "sale",       "dyeStation"};

class StationIntroDay : public GeneratedAssetsTest {
protected:
    // A later day of a player who has every other station's introduction behind her and has
    // just got this one.
    void openDay(const StationIntroCase& c) {
        newPlayer("Ines");
        MRK3Save::setMode(true);
        MRK3Save::setNumPlay(9);
        MRK3Save::setNumPlayOf(c.stage, 1);
        MRK3Save::setDepartmentOpen(c.stage, true);
        // The std::string on the right makes this a comparison of text; two plain char pointers
        // would be compared by address. Only the case's own station gets false.
        for (const char* station : kStations) {
            MRK3Save::setStationIntroShown(station, station != std::string(c.station));
        }
        MRK3Save::setMallFlag(c.station, true);
        MRK3Save::setStationUpgrade(c.station, "Slot", 1);
        MRK3Save::setStationUpgrade(c.station, "Speed", 1);
        // The save is filled in before the stage is created, so the stage starts with the station
        // already owned and its introduction still due.
        stageEntity = root()->appendNewChild(c.stage);
        run(0.5);
        stage = stageEntity->getComponent<COPlayStage>();
        // A failed assertion here leaves only openDay, with d still null. Callers therefore check
        // HasFatalFailure before they touch d.
        ASSERT_NE(stage, nullptr);
        d = stage->priv();
    }
    // Four kinds have a field of their own; the others are looked up by kind, and the first entry
    // stands for the kind. The result is null when the kind is absent or has no entries, so
    // callers check it.
    KZEntity* station(const std::string& name) const {
        if (name == "magicalBox") {
            return d->magicalBoxStation;
        }
        if (name == "3x3") {
            return d->station3x3;
        }
        if (name == "repair") {
            return d->repairStation;
        }
        if (name == "sale") {
            return d->saleStation;
        }
        auto found = d->stations.find(name);
        return found == d->stations.end() || found->second.empty() ? nullptr
                                                                   : found->second.begin()->second;
    }
    // The light the introduction puts on the floor, or null.
    KZEntity* light() const {
        for (int i = 0; i < stageEntity->getNumChildren(); ++i) {
            KZEntity* child = stageEntity->getChildAt(i);
            // rfind with position 0 tests for a prefix, so any entity type whose name begins with
            // tutorialLight counts. Only direct children of the stage are searched.
            if (child->entityTypeName().rfind("tutorialLight", 0) == 0) {
                return child;
            }
        }
        return nullptr;
    }
    // Null both when no tutorial entity exists and when the entity has no COTutorial component.
    COTutorial* running() const {
        return d->tutorial ? d->tutorial->getComponent<COTutorial>() : nullptr;
    }

    KZEntity* stageEntity = nullptr;
    COPlayStage* stage = nullptr;
    COPlayStagePrivate* d = nullptr;
};

// The fixture already derives from a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class StationIntroTest : public StationIntroDay,
                         public ::testing::WithParamInterface<StationIntroCase> {};

TEST_P(StationIntroTest, TheDayAStationFirstWorksItIsIntroducedPointedAt) {
    const StationIntroCase& c = GetParam();
    // Capturing starts before openDay so that the error count at the end also covers the lines
    // logged while the stage is built.
    LogCapture log;
    openDay(c);
    ASSERT_FALSE(HasFatalFailure());
    // Comparing with a one-element vector checks both that this station is due and that no other
    // one is.
    EXPECT_EQ(d->stationIntros, std::vector<std::string>{c.station});
    ASSERT_NE(running(), nullptr) << "the introduction waits behind the intro pad";
    EXPECT_NE(d->tutorialSkip, nullptr) << "an introduction can be left too";
    ASSERT_NE(light(), nullptr);
    EXPECT_FALSE(light()->getComponent<CO2DRenderable>()->getOwnVisible())
        << "the light waits with its balloon behind the intro pad";
    clickOn(d->introPad, "pad.ok");
    run(0.3);
    ASSERT_NE(running(), nullptr);
    EXPECT_TRUE(light()->getComponent<CO2DRenderable>()->getOwnVisible());
    KZEntity* balloon = running()->balloon();
    ASSERT_NE(balloon, nullptr);
    ASSERT_TRUE(balloon->getComponent<CO2DRenderable>()->getVisible());
    drawTree(1);
    EXPECT_TRUE(testimg::saveTestPicture(std::string("station-intro-") + c.station + ".png",
                                         kLayoutWidth, kLayoutHeight, pixels));

    // The balloon within the playing columns, its text within the balloon above its OK.
    CO2DNode* box = balloon->getComponent<CO2DNode>();
    // Opposite corners are converted to screen coordinates, because the limits below are screen
    // limits: an area 1024 wide and 768 high, starting at x 128.
    const KZ2DVec lo = box->localToScreen(KZ2DVec(0, 0));
    const KZ2DVec hi = box->localToScreen(KZ2DVec(box->getWidth(), box->getHeight()));
    EXPECT_GE(lo.x, 128.0f);
    EXPECT_LE(hi.x, 1152.0f);
    EXPECT_GE(lo.y, 0.0f);
    EXPECT_LE(hi.y, 768.0f);
    KZEntity* textEntity = balloon->getByKey("text");
    ASSERT_NE(textEntity, nullptr);
    CO2DPLText* text = textEntity->getComponent<CO2DPLText>();
    EXPECT_FALSE(text->getText().empty());
    const KZ2DVec textAt = textEntity->getComponent<CO2DNode>()->getPos();
    // Position and sizes are compared in the balloon's own space, with 8 units kept free on the
    // right. In a box 300 wide, a text starting at x 20 may be at most 272 wide.
    EXPECT_LE(textAt.x + text->getTextWidth(), box->getWidth() - 8.0f) << text->getText();
    KZEntity* ok = balloon->getByKey("ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_LE(textAt.y + text->getTextHeight(), ok->getComponent<CO2DNode>()->getPos().y)
        << text->getText();

    // The arrow's tip on the station, give or take its bobbing.
    KZEntity* arrow = balloon->getByKey(c.arrow);
    ASSERT_NE(arrow, nullptr);
    EXPECT_TRUE(arrow->getComponent<CO2DRenderable>()->getOwnVisible());
    CO2DNode* arrowNode = arrow->getComponent<CO2DNode>();
    // For arrowS (0, 1) this gives width * 1 / 2 and height * 2 / 2, the middle of the bottom
    // edge. The size is multiplied in first on purpose: (1 + 0) / 2 alone is integer division and
    // would give 0, moving the middle to the edge.
    const KZ2DVec tip = arrowNode->localToScreen(
        KZ2DVec(arrowNode->getWidth() * (1 + c.dx) / 2, arrowNode->getHeight() * (1 + c.dy) / 2));
    KZEntity* target = station(c.station);
    ASSERT_NE(target, nullptr);
    CO2DNode* targetNode = target->getComponent<CO2DNode>();
    const KZ2DVec from = targetNode->localToScreen(KZ2DVec(0, 0));
    const KZ2DVec to =
        targetNode->localToScreen(KZ2DVec(targetNode->getWidth(), targetNode->getHeight()));
    // The station's box is widened by this much on each side, so one spanning x 300 to 400 accepts
    // a tip from 284 to 416.
    constexpr float kBobbing = 16.0f;
    EXPECT_TRUE(tip.x >= from.x - kBobbing && tip.x <= to.x + kBobbing &&
                tip.y >= from.y - kBobbing && tip.y <= to.y + kBobbing)
        << "tip at " << tip.x << "," << tip.y << " misses the station (" << from.x << "," << from.y
        << ")-(" << to.x << "," << to.y << ")";

    // Its OK opens the day.
    clickOn(balloon, "ok");
    run(0.2);
    EXPECT_EQ(d->tutorial, nullptr);
    EXPECT_TRUE(untilUnpaused());
    EXPECT_FALSE(MRK3Save::isStationIntroShown(c.station)) << "kept only by a passed day";
    // The goal is met before the clock runs out, so that the day ends as a passed one.
    stage->addTakings(d->goal);
    // Half a second is left on the clock, and the one-second run below carries it past the end
    // without playing the whole day.
    d->dayTimer->elapsed = d->dayTimer->interval - 0.5f;
    run(1.0);
    ASSERT_TRUE(d->departmentClosed);
    clickOn(findKeyed(d->console, "closeShop", "test"));
    // Waits for the summary in steps of 0.1, for at most 10 seconds of game time, and stops as
    // soon as it is there.
    for (int i = 0; i < 100 && !d->summary; ++i) {
        run(0.1);
    }
    ASSERT_NE(d->summary, nullptr);
    EXPECT_TRUE(MRK3Save::isStationIntroShown(c.station));
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

INSTANTIATE_TEST_SUITE_P(
    Stations, StationIntroTest,
    ::testing::Values(StationIntroCase{"Rio_Fruit", "giftStation", "arrowN", 0, -1},
                      StationIntroCase{"Rio_Fruit", "treat", "arrowS", 0, 1},
                      StationIntroCase{"Rio_Fruit", "magicalBox", "arrowW", -1, 0},
                      StationIntroCase{"Rio_Sport", "3x3", "arrowW", -1, 0},
                      StationIntroCase{"Rio_Sport", "repair", "arrowN", 0, -1},
                      StationIntroCase{"Rio_Sport", "ribbon", "arrowS", 0, 1},
                      StationIntroCase{"Rio_Sport", "sale", "arrowN", 0, -1},
                      StationIntroCase{"Rio_Sport", "dyeStation", "arrowW", -1, 0}),
    [](const ::testing::TestParamInfo<StationIntroCase>& info) {
        // Parameterised test names must be unique and made of letters, digits or underscores. The
        // station kinds serve directly because no kind appears twice in the list.
        return std::string(info.param.station) == "3x3" ? std::string("Machine3x3")
                                                        : std::string(info.param.station);
    });

// A damaged introduction whose step could never be finished or seen makes way for the day: one
// line names its script, the day's clock runs and customers come.
struct DamagedIntroCase {
    const char* name;
    // Written unchanged over the station's script before the stage is opened.
    const char* script; // the introduction's whole text
};

void PrintTo(const DamagedIntroCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedStationIntroTest : public StationIntroDay,
                                public ::testing::WithParamInterface<DamagedIntroCase> {};

TEST_P(DamagedStationIntroTest, TheDayStartsWithOneLineNamingTheScript) {
    const DamagedIntroCase& c = GetParam();
    // The file name joins the stage and station passed to openDay below; if they differed, the
    // damaged script would belong to another introduction. It has to be written before the stage
    // is created.
    writeAsset("entityTypes/tutorial/station/Rio_Fruit_magicalBox.kzc", c.script);
    LogCapture log;
    openDay(StationIntroCase{"Rio_Fruit", "magicalBox", "arrowW", -1, 0});
    ASSERT_FALSE(HasFatalFailure());
    clickOn(d->introPad, "pad.ok");
    // Only the intro pad has been clicked, no balloon OK, so the day has to get going without the
    // player finishing the introduction.
    ASSERT_TRUE(untilUnpaused());
    EXPECT_EQ(d->tutorial, nullptr);
    EXPECT_EQ(d->tutorialSkip, nullptr);
    EXPECT_EQ(light(), nullptr) << "no light of the introduction is left on the floor";
    bool customer = false;
    // Looks over the balloons every quarter second for up to 10 seconds, ending with the first
    // customer seen.
    for (int i = 0; i < 40 && !customer; ++i) {
        run(0.25);
        for (const auto& slot : d->customerBalloons) {
            COCustomerBalloon* balloon = slot.second->getComponent<COCustomerBalloon>();
            customer = customer || (balloon && balloon->hasCustomer());
        }
    }
    EXPECT_TRUE(customer) << "a customer comes";
    // Even if a customer came within the first quarter second, this brings the time run to at
    // least 1.75 seconds, enough for the clock to pass 1.0.
    run(1.5);
    EXPECT_GT(d->dayTimer->elapsed, 1.0f) << "the day's clock runs";
    EXPECT_GE(log.count("/assets/entityTypes/tutorial/station/Rio_Fruit_magicalBox.kzc"), 1)
        << log.text();
}

// The scripts fail in different ways: success conditions that cannot be met in play, delays that
// are endless or not a number, missing sizes or unusable positions, no steps at all, and a step
// that names its own script as its success data.
INSTANTIATE_TEST_SUITE_P(
    Scripts, DamagedStationIntroTest,
    ::testing::Values(
        DamagedIntroCase{"mapStep", "step.1.type=click;\nstep.1.size=small;\nstep.1.x=324;\n"
                                    "step.1.y=530;\nstep.1.successType=buyDept;\n"},
        DamagedIntroCase{"longDelay", "step.1.type=click;\nstep.1.size=small;\nstep.1.x=324;\n"
                                      "step.1.y=530;\nstep.1.successType=delay;\n"
                                      "step.1.successData=1e30;\n"},
        DamagedIntroCase{"delayNoNumber", "step.1.type=click;\nstep.1.size=small;\n"
                                          "step.1.successType=delay;\nstep.1.successData=nan;\n"},
        DamagedIntroCase{"noBalloonSize",
                         "step.1.type=click;\nstep.1.x=324;\nstep.1.y=530;\nstep.1.button=0;\n"
                         "step.1.successType=click;\n"},
        DamagedIntroCase{"offScreen", "step.1.type=click;\nstep.1.size=small;\nstep.1.x=nan;\n"
                                      "step.1.y=5000;\nstep.1.button=1;\n"
                                      "step.1.successType=click;\n"},
        DamagedIntroCase{"empty", ""},
        DamagedIntroCase{"selfLinked",
                         "step.1.type=click;\nstep.1.size=small;\nstep.1.x=324;\nstep.1.y=530;\n"
                         "step.1.successType=collectItem;\n"
                         "step.1.successData=station/Rio_Fruit_magicalBox;\n"}),
    [](const ::testing::TestParamInfo<DamagedIntroCase>& info) {
        return std::string(info.param.name);
    });

} // namespace
