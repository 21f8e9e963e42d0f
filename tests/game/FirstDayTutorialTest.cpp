// The first day's tutorial of the fruit department on the generated assets, played by clicks:
// the greeting with its scripted customer, a red apple taken through the veil's window, served to
// her, its label sent for restocking, and the shop opening at the end; and scripted requests
// filled from the floor's goods and repair items.
#include "GameTestSupport.h"

#include "base/FrontEnd.h"
#include "base/MRK3Save.h"
#include "items/COItem.h"
#include "items/COItemGoods.h"
#include "map/COSummary.h"
#include "play/COCustomerBalloon.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "scene/CO2DRenderable.h"
#include "support/ImageFiles.h"
#include "support/LogCapture.h"
#include "tutorial/COTutorial.h"
#include "ui/CO2DPLText.h"
#include "ui/COTimer.h"

#include <string>
#include <vector>

namespace {

class FirstDayTutorialTest : public GeneratedAssetsTest {
protected:
    void openDay(const std::string& player, bool withTutorial) {
        newPlayer(player);
        MRK3Save::setMode(true);
        gRandomGenerator.seed(11);
        stageEntity = root()->appendNewChild("Rio_Fruit");
        stage = stageEntity->getComponent<COPlayStage>();
        ASSERT_NE(stage, nullptr);
        if (withTutorial) {
            stage->setTutorial(1);
        }
        d = stage->priv();
        run(0.5);
    }
    COCustomerBalloon* balloon(int slot) {
        return d->customerBalloons.at(slot)->getComponent<COCustomerBalloon>();
    }
    // A click on a point of the goods' own picture (fruit is not square).
    void clickGoods(KZEntity* goods) {
        CO2DNode* node = goods->getComponent<CO2DNode>();
        for (int y = 0; y < static_cast<int>(node->getHeight()); y += 2) {
            for (int x = 0; x < static_cast<int>(node->getWidth()); x += 2) {
                if (goods->getComponent<COItemGoods>()->hitTest(goods, x, y)) {
                    const KZ2DVec at = node->localToScreen(KZ2DVec(x + 1.0f, y + 1.0f));
                    click(static_cast<int>(at.x), static_cast<int>(at.y));
                    return;
                }
            }
        }
        ADD_FAILURE() << "the goods show no picture";
    }
    void shoot(const std::string& name) {
        drawTree(1);
        EXPECT_TRUE(testimg::saveTestPicture("firstday-" + name + ".png", kLayoutWidth,
                                             kLayoutHeight, pixels));
    }

    // The tip of a shown balloon arrow (the side it points to) lies on `target`'s box, give or
    // take its bobbing.
    void expectPointsAt(const std::string& arrowKey, int dx, int dy, KZEntity* target,
                        const std::string& what) {
        KZEntity* arrow = d->tutorial->getComponent<COTutorial>()->balloon()->getByKey(arrowKey);
        ASSERT_NE(arrow, nullptr) << arrowKey;
        ASSERT_TRUE(arrow->getComponent<CO2DRenderable>()->getOwnVisible()) << arrowKey;
        CO2DNode* node = arrow->getComponent<CO2DNode>();
        const KZ2DVec tip = node->localToScreen(KZ2DVec(node->getWidth() * (1 + dx) / 2,
                                                        node->getHeight() * (1 + dy) / 2));
        CO2DNode* box = target->getComponent<CO2DNode>();
        const KZ2DVec lo = box->localToScreen(KZ2DVec(0, 0));
        const KZ2DVec hi = box->localToScreen(KZ2DVec(box->getWidth(), box->getHeight()));
        constexpr float kBobbing = 16.0f;
        EXPECT_TRUE(tip.x >= lo.x - kBobbing && tip.x <= hi.x + kBobbing &&
                    tip.y >= lo.y - kBobbing && tip.y <= hi.y + kBobbing)
            << arrowKey << " tip at " << tip.x << "," << tip.y << " misses " << what << " ("
            << lo.x << "," << lo.y << ")-(" << hi.x << "," << hi.y << ")";
    }

    COTutorial* running() const {
        return d->tutorial ? d->tutorial->getComponent<COTutorial>() : nullptr;
    }
    // The tutorial's steps answered as a player does, from the one showing until step `until`
    // shows; 6 plays it to its end.
    void playSteps(int until) {
        KZEntity* red = stage->getGoodsItems("apple", "red").front();
        for (int guard = 0; guard < 6 && running() && running()->stepNumber() < until; ++guard) {
            switch (running()->stepNumber()) {
            case 2:
                clickGoods(red);
                break;
            case 3:
                clickOn(d->customerBalloons.at(1));
                break;
            case 4:
                clickOn(d->labelEntries["apple"]["red"].label, 1);
                break;
            default: // the greeting's and the last balloon's OK
                clickOn(running()->balloon(), "ok");
                break;
            }
            run(0.2);
        }
    }
    void restartFromPausePad() {
        pressEscape();
        ASSERT_TRUE(d->subMenu->getComponent<CO2DRenderable>()->getOwnVisible());
        clickOn(d->subMenu, "pad.restart");
        run(0.2);
        clickOn(childOfType(stageEntity, "subMenuConfirmRestart"), "pad.ok");
        run(0.2);
    }
    // The day closed with its goal missed and the failed summary's Retry pressed.
    void retryFailedDay() {
        d->dayTimer->elapsed = d->dayTimer->interval - 0.5f;
        run(1.0);
        ASSERT_TRUE(d->departmentClosed);
        clickOn(findKeyed(d->console, "closeShop", "test"));
        for (int i = 0; i < 50 && !d->summary; ++i) {
            run(0.1);
        }
        KZEntity* summary = childOfType(root(), "summaryScreenFail");
        ASSERT_NE(summary, nullptr);
        const KZEntityPtr hold = summary->selfRef();
        run(3.0);
        COSummary* pads = summary->getComponent<COSummary>();
        for (int i = 1; i <= 4 && pads->getTutorial(); ++i) {
            clickOn(pads->getTutorial(), "pad" + std::to_string(i) + ".ok");
            run(1.5);
        }
        clickOn(summary, "pad.restartButton");
        run(0.5);
        ASSERT_EQ(summary->getParent(), nullptr);
    }

    // A tutorial ring of the current step (0 light, 1 small, 2 big) centred on `target`: its
    // node, and its yellow rim drawn down and right of the target's middle (over the console).
    void expectRinged(int light, KZEntity* target, const std::string& what) {
        KZEntity* ring = d->tutorial->getComponent<COTutorial>()->step().lights[light].entity;
        ASSERT_NE(ring, nullptr) << what;
        CO2DNode* node = ring->getComponent<CO2DNode>();
        const KZ2DVec centre =
            node->localToScreen(KZ2DVec(node->getWidth() / 2, node->getHeight() / 2));
        const KZ2DVec aim = centreOf(target);
        EXPECT_NEAR(centre.x, aim.x, 4.0f) << what;
        EXPECT_NEAR(centre.y, aim.y, 4.0f) << what;
        const int rim = static_cast<int>((node->getWidth() / 2 - 4) * 0.7071f);
        expectNear(static_cast<int>(aim.x) + rim, static_cast<int>(aim.y) + rim, Rgb{255, 209, 102},
                   30, "the ring's rim below " + what);
    }

    KZEntity* stageEntity = nullptr;
    COPlayStage* stage = nullptr;
    COPlayStagePrivate* d = nullptr;
};

TEST_F(FirstDayTutorialTest, TheTutorialIsPlayedThroughByClicks) {
    LogCapture log;
    openDay("Ivy", true);
    ASSERT_NE(d->tutorial, nullptr);
    COTutorial* tutorial = d->tutorial->getComponent<COTutorial>();
    // The greeting's scripted customer waits in slot 1 for a red apple, pictured from the floor.
    COCustomerBalloon* girl = balloon(1);
    ASSERT_TRUE(girl->hasCustomer());
    EXPECT_EQ(girl->getCustomerName(), "girl");
    ASSERT_EQ(girl->priv()->requests.size(), 1u);
    const CustomerRequest& wish = girl->priv()->requests[0];
    KZEntity* red = stage->getGoodsItems("apple", "red").front();
    EXPECT_EQ(wish.thumbnail, red->getComponent<COItem>()->getThumbnailName());
    EXPECT_EQ(wish.kind, ITEM_GOODS);
    EXPECT_FALSE(balloon(2)->hasCustomer()) << "the tutorial brings its own customers";

    clickOn(d->introPad, "pad.ok");
    run(0.3);
    EXPECT_EQ(tutorial->stepNumber(), 1);
    shoot("greeting");
    expectNear(640, 260, Rgb{252, 248, 236}, 14, "the big balloon");
    clickOn(tutorial->balloon(), "ok");
    run(0.2);
    ASSERT_EQ(tutorial->stepNumber(), 2);

    shoot("take-apple");
    expectPointsAt("arrowS", 0, 1, red, "the red apples");
    const Rgb veiled = at(1000, 120);
    EXPECT_LT(veiled.r + veiled.g + veiled.b, 400) << "the veil darkens the floor";
    const KZ2DVec redAt = centreOf(red);
    EXPECT_GT(at(static_cast<int>(redAt.x), static_cast<int>(redAt.y)).r, 150)
        << "the red apples show through its window";
    // Green apples lie under the veil; a red one answers.
    clickGoods(stage->getGoodsItems("apple", "green").front());
    run(0.1);
    EXPECT_TRUE(d->carriedItems.empty());
    clickGoods(red);
    run(0.2);
    ASSERT_EQ(d->carriedItems.size(), 1u);
    ASSERT_EQ(tutorial->stepNumber(), 3);
    shoot("serve");
    expectPointsAt("arrowW", -1, 0, d->customerBalloons.at(1), "her balloon");

    clickOn(d->customerBalloons.at(1));
    run(0.2);
    EXPECT_TRUE(d->carriedItems.empty());
    ASSERT_EQ(tutorial->stepNumber(), 4);

    KZEntity* label = d->labelEntries["apple"]["red"].label;
    ASSERT_NE(label, nullptr);
    shoot("restock");
    expectPointsAt("arrowS", 0, 1, label, "the red apples' label");
    expectRinged(1, label, "the red apples' label");
    // Taken, then put on the restock station: the way that works all day.
    clickOn(label);
    run(0.2);
    ASSERT_EQ(d->carriedItems, std::vector<KZEntity*>{label});
    ASSERT_FALSE(d->stations["restock"].empty());
    clickOn(d->stations["restock"].begin()->second);
    run(0.2);
    ASSERT_EQ(tutorial->stepNumber(), 5);
    shoot("well-done");
    // Right clicks stay blocked for the rest of the first day: the last words tell how to
    // restock, every line inside the balloon and clear of its OK.
    KZEntity* words = tutorial->balloon()->getByKey("text");
    ASSERT_NE(words, nullptr);
    const std::string said = words->getComponent<CO2DPLText>()->getText();
    EXPECT_NE(said.find("label"), std::string::npos) << said;
    EXPECT_NE(said.find("restock station"), std::string::npos) << said;
    EXPECT_EQ(said.find("ight-click"), std::string::npos) << said;
    const KZ2DVec corner =
        tutorial->balloon()->getComponent<CO2DNode>()->localToScreen(KZ2DVec(0.0f, 0.0f));
    const auto inkIn = [&](int x0, int y0, int x1, int y1) {
        int ink = 0;
        for (int y = int(corner.y) + y0; y < int(corner.y) + y1; ++y) {
            for (int x = int(corner.x) + x0; x < int(corner.x) + x1; ++x) {
                const Rgb c = at(x, y);
                ink += c.r + c.g + c.b < 300;
            }
        }
        return ink;
    };
    EXPECT_GT(inkIn(26, 100, 240, 135), 20) << "the third line";
    EXPECT_EQ(inkIn(26, 145, 205, 190), 0) << "no line beside the OK";
    EXPECT_EQ(inkIn(392, 20, 404, 140), 0) << "a line runs into the balloon's edge";
    clickOn(tutorial->balloon(), "ok");
    run(0.2);
    EXPECT_EQ(d->tutorial, nullptr);
    EXPECT_FALSE(d->tutorialPending);
    EXPECT_EQ(d->tutorialSkip, nullptr);
    run(3.5);
    EXPECT_FALSE(globalPause);
    EXPECT_EQ(d->dayTimer->state, TIMER_RUNNING);
    for (int slot = 2; slot <= 3; ++slot) {
        EXPECT_TRUE(balloon(slot)->hasCustomer()) << "the shop opens at slot " << slot;
    }
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

// A scripted customer's requests take their picture and kind from the floor's first goods of
// their name and colour or from a repair item; a request for nothing the floor has keeps what the
// script gave, with an error line; a customer without a data row shows nobody.
TEST_F(FirstDayTutorialTest, ScriptedRequestsArePicturedFromTheFloor) {
    LogCapture log;
    openDay("Jo", false);
    clickOn(d->introPad, "pad.ok");
    run(3.5);
    KZEntityPtr radio = KZEntitySystem::instance()->createEntity("");
    COItem* repairItem = radio->addComponent<COItem>();
    repairItem->setName("radio");
    repairItem->setColor("black");
    repairItem->priv()->kind = ITEM_GOODS_REPAIR;
    repairItem->priv()->picName = "radioPic";
    d->repairItems.push_back(radio.get());

    auto scripted = [](const std::string& name, const std::string& color) {
        return CustomerRequest(name, color, "scriptThumb", 3, false);
    };
    stage->setCustomerRequests("girl", 2,
                               {scripted("apple", "red"), scripted("apple", "purple"),
                                scripted("radio", "black"), scripted("television", "white")});
    COCustomerBalloon* customer = balloon(2);
    ASSERT_TRUE(customer->hasCustomer());
    EXPECT_EQ(customer->getCustomerName(), "girl");
    const struct {
        const char* name;
        const char* color;
        std::string thumbnail;
        int kind;
    } expected[] = {
        {"apple", "red",
         stage->getGoodsItems("apple", "red").front()->getComponent<COItem>()->getThumbnailName(),
         ITEM_GOODS},
        {"apple", "purple", "scriptThumb", 3},
        {"radio", "black", repairItem->getThumbnailName(), ITEM_GOODS_REPAIR},
        {"television", "white", "scriptThumb", 3},
    };
    const std::vector<CustomerRequest> requests = customer->getRequests();
    ASSERT_EQ(requests.size(), 4u);
    for (const auto& want : expected) {
        SCOPED_TRACE(want.name + std::string(" ") + want.color);
        auto found = std::find_if(requests.begin(), requests.end(), [&](const CustomerRequest& r) {
            return r.goodsName == want.name && r.color == want.color;
        });
        ASSERT_NE(found, requests.end());
        EXPECT_EQ(found->thumbnail, want.thumbnail);
        EXPECT_EQ(found->kind, want.kind);
    }
    EXPECT_EQ(d->currentRepairItem, radio.get());
    EXPECT_EQ(log.count("scripted request for purple apple: no goods of that colour"), 1);
    EXPECT_EQ(log.count("scripted request for white television: no such goods or repair item"),
              1);

    const std::string before = balloon(3)->getCustomerName();
    stage->setCustomerRequests("nobody", 3, {scripted("apple", "red")});
    EXPECT_EQ(log.count("no customer data for \"nobody\""), 1);
    EXPECT_EQ(balloon(3)->getCustomerName(), before) << "the slot is left as it was";
}

// A tutorial replayed by a restart of the first day is finished by the same clicks as the first
// time: the first day's right-click block comes only once the running tutorial has ended.
struct ReplayCase {
    const char* name;
    int restartAtStep; // 0: the whole tutorial played, then a failed day's Retry
};

void PrintTo(const ReplayCase& c, std::ostream* os) {
    *os << c.name;
}

class TutorialReplayTest : public FirstDayTutorialTest,
                           public ::testing::WithParamInterface<ReplayCase> {};

TEST_P(TutorialReplayTest, ARestartedTutorialIsFinishedByTheSameClicks) {
    const ReplayCase& c = GetParam();
    LogCapture log;
    openDay("Rex", true);
    ASSERT_NE(running(), nullptr);
    clickOn(d->introPad, "pad.ok");
    run(0.3);
    if (c.restartAtStep == 0) {
        playSteps(6);
        ASSERT_EQ(d->tutorial, nullptr);
        run(3.5);
        ASSERT_FALSE(globalPause);
        EXPECT_TRUE(tutorialLockRightClick && tutorialLockServe)
            << "right clicks stay blocked for the rest of the first day";
        retryFailedDay();
    } else {
        playSteps(c.restartAtStep);
        ASSERT_EQ(running()->stepNumber(), c.restartAtStep);
        restartFromPausePad();
    }
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(running(), nullptr) << "the tutorial is played again";
    clickOn(d->introPad, "pad.ok");
    run(0.3);
    playSteps(5);
    ASSERT_NE(running(), nullptr);
    ASSERT_EQ(running()->stepNumber(), 5) << "the label's right click sends it for restocking";
    playSteps(6);
    EXPECT_EQ(d->tutorial, nullptr);
    EXPECT_TRUE(tutorialLockRightClick && tutorialLockServe)
        << "right clicks stay blocked for the rest of the first day";
    run(3.5);
    EXPECT_FALSE(globalPause);
    ASSERT_EQ(d->dayTimer->state, TIMER_RUNNING);
    const float before = d->dayTimer->elapsed;
    run(1.0);
    EXPECT_GT(d->dayTimer->elapsed, before + 0.5f) << "the clock runs";
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

INSTANTIATE_TEST_SUITE_P(Restarts, TutorialReplayTest,
                         ::testing::Values(ReplayCase{"PausePadDuringTheGreeting", 1},
                                           ReplayCase{"PausePadWhileServing", 3},
                                           ReplayCase{"FailedSummarysRetry", 0}),
                         [](const ::testing::TestParamInfo<ReplayCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
