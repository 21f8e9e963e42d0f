// The fruit department's day restarted on the generated assets, by clicks: from the pause pad in
// the middle of a busy day, twice in a row, just after a payment, and from a failed day's
// summary; the shop closed by its button; and a new player's whole first day: the intro, the
// tutorial skipped, customers served by clicks, closing time, the summary, its retry and the
// day's second start.
#include "GameTestSupport.h"

#include "base/FrontEnd.h"
#include "base/MRK3Save.h"
#include "core/KZMath.h"
#include "items/COItem.h"
#include "items/COItemGoods.h"
#include "map/COSummary.h"
#include "play/COComboCounter.h"
#include "play/COCustomerBalloon.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "play/COProgressBar.h"
#include "scene/CO2DRenderable.h"
#include "support/ImageFiles.h"
#include "support/LogCapture.h"
#include "tutorial/COTutorial.h"
#include "ui/CO2DButton.h"
#include "ui/CO2DPLText.h"
#include "ui/COTimer.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

class DayRestartTest : public GeneratedAssetsTest {
protected:
    // A later day of a timed game, opened as the map opens it; returns when the shop is open.
    void openDay(const std::string& player, bool timed = true, int numPlay = 2) {
        newPlayer(player);
        MRK3Save::setMode(timed);
        MRK3Save::setNumPlay(numPlay);
        gRandomGenerator.seed(77);
        stageEntity = root()->appendNewChild("Rio_Fruit");
        run(0.5);
        stage = stageEntity->getComponent<COPlayStage>();
        ASSERT_NE(stage, nullptr);
        d = stage->priv();
        openShop();
    }
    void openShop() {
        clickOn(d->introPad, "pad.ok");
        run(3.5);
        ASSERT_FALSE(globalPause);
    }
    static bool shown(KZEntity* entity) {
        CO2DRenderable* renderable = entity ? entity->getComponent<CO2DRenderable>() : nullptr;
        return renderable && renderable->getOwnVisible();
    }
    static std::string textOf(KZEntity* entity) {
        CO2DPLText* text = entity ? entity->getComponent<CO2DPLText>() : nullptr;
        return text ? text->getText() : "<no text>";
    }
    std::vector<KZEntity*> allGoods() const {
        std::vector<KZEntity*> goods;
        for (const auto& byName : d->goodsItems) {
            for (const auto& byColor : byName.second) {
                goods.insert(goods.end(), byColor.second.begin(), byColor.second.end());
            }
        }
        return goods;
    }
    // Goods of the floor that a waiting customer asks for; null when none.
    KZEntity* wantedGoods(KZEntity** customer) const {
        for (const auto& slot : d->customerBalloons) {
            COCustomerBalloon* balloon = getComponentOf<COCustomerBalloon>(slot.second);
            if (!balloon || !balloon->hasCustomer() || balloon->priv()->state != 0) {
                continue;
            }
            for (const CustomerRequest& request : balloon->priv()->requests) {
                if (request.fulfilled || request.kind != ITEM_GOODS) {
                    continue;
                }
                for (KZEntity* goods : stage->getGoodsItems(request.goodsName, request.color)) {
                    if (goods->getComponent<COItemGoods>()->getState() == GOODS_ON_FLOOR) {
                        *customer = slot.second;
                        return goods;
                    }
                }
            }
        }
        return nullptr;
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
    // One wanted goods taken from the floor and handed to its customer; false when nobody
    // waits for goods on the floor.
    bool serveOne() {
        KZEntity* customer = nullptr;
        KZEntity* goods = wantedGoods(&customer);
        if (!goods) {
            return false;
        }
        clickGoods(goods);
        run(0.1);
        EXPECT_EQ(d->carriedItems.size(), 1u);
        clickOn(customer);
        run(0.5);
        return true;
    }
    void restartByClicks() {
        clickOn(d->console, "menu");
        run(0.2);
        ASSERT_TRUE(shown(d->subMenu));
        clickOn(d->subMenu, "pad.restart");
        run(0.2);
        KZEntity* confirm = childOfType(stageEntity, "subMenuConfirmRestart");
        ASSERT_NE(confirm, nullptr);
        clickOn(confirm, "pad.ok");
    }
    // Everything of the day as it was at its start, behind the intro pad.
    void expectDayAtItsStart(int hintsAtStart) {
        for (KZEntity* goods : allGoods()) {
            EXPECT_EQ(goods->getComponent<COItemGoods>()->getState(), GOODS_ON_FLOOR);
            EXPECT_TRUE(shown(goods));
        }
        EXPECT_TRUE(d->carriedItems.empty());
        EXPECT_TRUE(d->restockQueue.empty());
        EXPECT_TRUE(d->spawnedItems.empty());
        for (const auto& byName : d->labelEntries) {
            for (const auto& byColor : byName.second) {
                // Made products have no label.
                COItem* label = getComponentOf<COItem>(byColor.second.label);
                if (!label) {
                    continue;
                }
                EXPECT_FALSE(label->priv()->thumbnailShown) << byName.first;
            }
        }
        for (const auto& slot : d->customerBalloons) {
            EXPECT_FALSE(slot.second->getComponent<COCustomerBalloon>()->hasCustomer());
        }
        EXPECT_EQ(d->takings, 0);
        EXPECT_EQ(textOf(findKeyed(d->console, "todaysalesValue", "test")), "$0");
        EXPECT_FLOAT_EQ(d->gaugeEnergy->getComponent<COProgressBar>()->getCurrentWidth(), 0.0f);
        COComboCounter* combo = d->comboCounter->getComponent<COComboCounter>();
        EXPECT_EQ(combo->getNumCombo(), 0);
        EXPECT_EQ(combo->getBestCombo(), 0);
        EXPECT_EQ(MRK3Save::getHint(), hintsAtStart);
        EXPECT_TRUE(shown(d->introPad));
        EXPECT_FALSE(shown(d->subMenu));
        EXPECT_TRUE(d->introPad->getByKey("pad.ok")->getComponent<CO2DButton>()->getEnabled());
        EXPECT_FALSE(d->dayStarted);
        EXPECT_FALSE(d->departmentClosed);
        EXPECT_FALSE(d->restarting);
        EXPECT_EQ(d->summary, nullptr);
        EXPECT_EQ(d->pauseCount, 1) << "paused once, behind the intro pad";
        EXPECT_TRUE(globalPause);
        EXPECT_FLOAT_EQ(d->dayTimer->elapsed, 0.0f);
        EXPECT_EQ(d->lastAction, "none");
    }

    int customersPresent() const {
        int customers = 0;
        for (const auto& slot : d->customerBalloons) {
            customers += slot.second->getComponent<COCustomerBalloon>()->hasCustomer();
        }
        return customers;
    }
    // The target banners and the particle holders the targets leave on the stage.
    int targetEffects() const {
        int effects = 0;
        for (int i = 0; i < stageEntity->getNumChildren(); ++i) {
            KZEntity* child = stageEntity->getChildAt(i);
            const std::string type = child->entityTypeName();
            const bool banner = type.find("ReachedAnnouncement") != std::string::npos;
            const bool particles = child->getNumChildren() > 0 &&
                                   child->getChildAt(0)->entityTypeName() == "KZParticleEmitter";
            effects += banner || particles;
        }
        return effects;
    }

    KZEntity* stageEntity = nullptr;
    COPlayStage* stage = nullptr;
    COPlayStagePrivate* d = nullptr;
};

// An untimed day restarted while a combo runs whose bonus crosses a target: the bonus is paid
// into the takings that go back to 0, and reaches no target. The restarted day is not closed at
// once, no banner, particles or close-shop tutorial play, and OK opens the shop as usual.
class ComboRestartTest : public DayRestartTest, public ::testing::WithParamInterface<int> {};

TEST_P(ComboRestartTest, AComboBonusPaidDuringARestartReachesNoTarget) {
    // Play 1 crosses the goal of the first untimed day, which would open the close-shop
    // tutorial; a later play crosses the master, which would close the day.
    const int numPlay = GetParam();
    LogCapture log;
    openDay("Vic", false, numPlay);
    ASSERT_FALSE(d->departmentClosed);
    const int target = numPlay == 1 ? d->goal : d->master;
    stage->addTakings(target - 1 - d->takings);
    run(6.0); // banners of the targets passed on the way go
    ASSERT_FALSE(d->departmentClosed);
    ASSERT_EQ(targetEffects(), 0);
    COComboCounter* combo = d->comboCounter->getComponent<COComboCounter>();
    for (int i = combo->getNumCombo(); i < 5; ++i) {
        combo->addCombo();
    }
    restartByClicks();
    expectDayAtItsStart(d->hintsAtStart);
    EXPECT_EQ(childOfType(stageEntity, "untimedTutorialCloseShop"), nullptr);
    EXPECT_EQ(targetEffects(), 0);
    run(1.0);
    EXPECT_EQ(d->pauseCount, 1);
    EXPECT_FALSE(d->departmentClosed);

    openShop();
    EXPECT_EQ(d->pauseCount, 0);
    EXPECT_FALSE(d->departmentClosed);
    EXPECT_EQ(customersPresent(), 3) << "the customers come again";
    run(2.0);
    EXPECT_EQ(d->summary, nullptr);
    EXPECT_EQ(childOfType(root(), "summaryScreenFail"), nullptr);
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

INSTANTIATE_TEST_SUITE_P(UntimedPlays, ComboRestartTest, ::testing::Values(1, 2));

// A restart from the pause pad while the opening banner still slides: the old banner goes with
// the old start, so no customer comes behind the new intro pad, and its OK opens the day once.
TEST_F(DayRestartTest, ARestartWhileTheOpeningBannerSlidesOpensTheShopOnlyAfterTheIntro) {
    LogCapture log;
    newPlayer("Wes");
    MRK3Save::setMode(true);
    MRK3Save::setNumPlay(2);
    gRandomGenerator.seed(77);
    stageEntity = root()->appendNewChild("Rio_Fruit");
    run(0.5);
    stage = stageEntity->getComponent<COPlayStage>();
    ASSERT_NE(stage, nullptr);
    d = stage->priv();
    clickOn(d->introPad, "pad.ok");
    run(0.5);
    ASSERT_NE(childOfType(stageEntity, "openDepartmentAnnouncement"), nullptr)
        << "the banner slides";
    ASSERT_EQ(customersPresent(), 0);
    pressEscape();
    ASSERT_TRUE(shown(d->subMenu));
    clickOn(d->subMenu, "pad.restart");
    run(0.2);
    clickOn(childOfType(stageEntity, "subMenuConfirmRestart"), "pad.ok");
    expectDayAtItsStart(d->hintsAtStart);
    EXPECT_EQ(childOfType(stageEntity, "openDepartmentAnnouncement"), nullptr);
    run(4.0);
    EXPECT_EQ(customersPresent(), 0) << "nobody comes behind the intro pad";
    EXPECT_EQ(d->pauseCount, 1);
    EXPECT_TRUE(globalPause);
    EXPECT_FLOAT_EQ(d->dayTimer->elapsed, 0.0f);

    openShop();
    EXPECT_EQ(d->pauseCount, 0);
    EXPECT_EQ(customersPresent(), 3);
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

// A restart while a target's banner slides: the banner goes with the old day, so the new day's
// opening banner slides alone.
TEST_F(DayRestartTest, ARestartTakesTheTargetBannerAwayBeforeTheNewOpening) {
    openDay("Ada");
    stage->addTakings(d->goal - d->takings);
    run(0.5);
    ASSERT_NE(childOfType(stageEntity, "goalReachedAnnouncement"), nullptr) << "the banner slides";
    restartByClicks();
    EXPECT_EQ(childOfType(stageEntity, "goalReachedAnnouncement"), nullptr);
    clickOn(d->introPad, "pad.ok");
    run(0.5);
    ASSERT_NE(childOfType(stageEntity, "openDepartmentAnnouncement"), nullptr);
    int banners = 0;
    for (int i = 0; i < stageEntity->getNumChildren(); ++i) {
        const std::string type = stageEntity->getChildAt(i)->entityTypeName();
        banners += type.find("Announcement") != std::string::npos && type != "hintAnnouncement";
    }
    EXPECT_EQ(banners, 1) << "the opening banner alone";
}

// In the middle of a day with goods served and carried, labels at the restock station and in its
// queue, a combo of three and hints spent, the pause pad's restart puts it all back; the combo's
// bonus is paid before the takings go back to 0. OK opens the day again.
TEST_F(DayRestartTest, ARestartFromThePausePadPutsABusyDayBack) {
    LogCapture log;
    openDay("Rae");
    ASSERT_TRUE(serveOne()) << "a customer takes goods";
    KZEntity* customer = nullptr;
    KZEntity* carried = wantedGoods(&customer);
    ASSERT_NE(carried, nullptr);
    clickGoods(carried);
    run(0.1);
    ASSERT_EQ(d->carriedItems.size(), 1u);
    // Four labels: three restock at the station, the fourth waits in the queue.
    int labels = 0;
    for (const auto& byName : d->labelEntries) {
        for (const auto& byColor : byName.second) {
            if (byColor.second.label) {
                clickOn(byColor.second.label, 1);
                ++labels;
            }
        }
    }
    run(0.1);
    ASSERT_EQ(labels, 4);
    ASSERT_EQ(d->restockQueue.size(), 1u);
    COComboCounter* combo = d->comboCounter->getComponent<COComboCounter>();
    for (int i = combo->getNumCombo(); i < 3; ++i) {
        combo->addCombo();
    }
    const int hintsAtStart = d->hintsAtStart;
    MRK3Save::setHint(hintsAtStart - 2);
    restartByClicks();
    // The bonus of the running combo was paid, and praised, before the takings went to 0.
    KZEntity* gauge = childOfType(d->comboCounter, "comboGauge");
    ASSERT_NE(gauge, nullptr);
    EXPECT_NE(textOf(gauge->getByKey("praise")).find(" 3\n+$"), std::string::npos)
        << textOf(gauge->getByKey("praise"));
    EXPECT_EQ(childOfType(stageEntity, "subMenuConfirmRestart"), nullptr);
    EXPECT_FALSE(shown(d->subMenu));
    EXPECT_FALSE(d->optionPadShown);
    expectDayAtItsStart(hintsAtStart);
    run(1.0);
    EXPECT_FLOAT_EQ(d->dayTimer->elapsed, 0.0f) << "the clock waits for the intro pad";
    drawTree(1);
    EXPECT_TRUE(testimg::saveTestPicture("restart-intro.png", kLayoutWidth, kLayoutHeight, pixels));
    expectNear(640, 250, Rgb{253, 248, 236}, 12, "the intro card again");

    openShop();
    EXPECT_EQ(d->pauseCount, 0);
    EXPECT_TRUE(d->dayStarted);
    int customers = 0;
    for (const auto& slot : d->customerBalloons) {
        customers += slot.second->getComponent<COCustomerBalloon>()->hasCustomer();
    }
    EXPECT_EQ(customers, 3) << "the customers come again";
    const float opened = d->dayTimer->elapsed;
    EXPECT_LT(opened, 1.0f) << "counted from the new start";
    run(1.0);
    EXPECT_NEAR(d->dayTimer->elapsed - opened, 1.0f, 0.05f);
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

// The customer the day's pad introduces comes first on every pass of the day, not only the
// first: the rich man of mall 1's third day, whom the fruit floor's weights rarely draw.
TEST_F(DayRestartTest, TheDaysNewCustomerComesFirstOnEveryPass) {
    LogCapture log;
    newPlayer("Una");
    MRK3Save::setMode(true);
    MRK3Save::setNumPlay(3);
    MRK3Save::setCustomerUnlocked("girl"); // met on the first day
    gRandomGenerator.seed(77);
    stageEntity = root()->appendNewChild("Rio_Fruit");
    run(0.5);
    stage = stageEntity->getComponent<COPlayStage>();
    ASSERT_NE(stage, nullptr);
    d = stage->priv();
    ASSERT_EQ(d->unlockedCustomer, "richMan");
    for (int pass = 1; pass <= 3; ++pass) {
        SCOPED_TRACE(pass);
        openShop();
        std::vector<std::string> customers;
        for (const auto& slot : d->customerBalloons) {
            const COCustomerBalloon* balloon = slot.second->getComponent<COCustomerBalloon>();
            if (balloon->hasCustomer()) {
                customers.push_back(balloon->priv()->voicePrefix);
            }
        }
        EXPECT_NE(std::find(customers.begin(), customers.end(), "richMan"), customers.end())
            << testing::PrintToString(customers);
        EXPECT_FALSE(d->firstCustomerPending);
        restartByClicks();
    }
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

// A second restart as soon as the restarted day's shop opens: the day is at its start once
// more, held by one pause that the pad's OK lifts. Escape on the intro pad opens no pause pad.
TEST_F(DayRestartTest, TwoRestartsInARowLeaveOnePause) {
    LogCapture log;
    openDay("Sam");
    ASSERT_TRUE(serveOne());
    const int hintsAtStart = d->hintsAtStart;
    restartByClicks();
    expectDayAtItsStart(hintsAtStart);
    pressEscape();
    ASSERT_FALSE(shown(d->subMenu)) << "no pause pad over the intro pad";
    expectDayAtItsStart(hintsAtStart);
    openShop();
    pressEscape();
    ASSERT_TRUE(shown(d->subMenu));
    clickOn(d->subMenu, "pad.restart");
    run(0.2);
    clickOn(childOfType(stageEntity, "subMenuConfirmRestart"), "pad.ok");
    expectDayAtItsStart(hintsAtStart);
    openShop();
    EXPECT_EQ(d->pauseCount, 0);
    EXPECT_FALSE(globalPause);
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

// A day that missed its goal: the summary's "Restart" sets the same stage up again and the
// summary goes.
TEST_F(DayRestartTest, AFailedDaysSummaryRestartsTheSameDay) {
    LogCapture log;
    openDay("Tom");
    d->dayTimer->elapsed = d->dayTimer->interval - 0.5f;
    run(1.0);
    ASSERT_TRUE(d->departmentClosed);
    clickOn(findKeyed(d->console, "closeShop", "test"));
    run(0.1);
    KZEntity* summary = childOfType(root(), "summaryScreenFail");
    ASSERT_NE(summary, nullptr);
    const KZEntityPtr holdSummary = summary->selfRef();
    EXPECT_EQ(d->summary, summary);
    run(3.0); // the pad comes in and its buttons wake
    KZEntity* retry = summary->getByKey("pad.restartButton");
    ASSERT_NE(retry, nullptr);
    ASSERT_TRUE(retry->getComponent<CO2DButton>()->getEnabled());
    const int hintsAtStart = d->hintsAtStart;
    // Escape does nothing while the summary is up: no pause pad behind it, no pause to outlive
    // its retry.
    const int pausesBefore = d->pauseCount;
    pressEscape();
    EXPECT_FALSE(shown(d->subMenu));
    EXPECT_EQ(d->pauseCount, pausesBefore);
    clickOn(retry);
    EXPECT_EQ(summary->getParent(), nullptr);
    EXPECT_EQ(childOfType(root(), "summaryScreenFail"), nullptr);
    EXPECT_EQ(childOfType(root(), "Rio_Fruit"), stageEntity) << "the same stage";
    expectDayAtItsStart(hintsAtStart);
    EXPECT_TRUE(findKeyed(d->console, "closeShop", "test")->getComponent<CO2DButton>()->getEnabled());
    EXPECT_FALSE(shown(findKeyed(d->console, "closeShop", "test")));
    openShop();
    EXPECT_FALSE(d->departmentClosed);
    run(2.0);
    EXPECT_EQ(childOfType(root(), "summaryScreenFail"), nullptr);
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

// A restart while the takings bar still slides after a payment: the bar stays at 0 through the
// restarted day's intro pad and after its OK, until the next payment.
TEST_F(DayRestartTest, ARestartJustAfterAPaymentLeavesTheTakingsBarEmpty) {
    LogCapture log;
    openDay("Lia");
    stage->addTakings(d->expert - d->takings);
    run(0.1);
    restartByClicks();
    expectDayAtItsStart(d->hintsAtStart);
    CO2DNode* bar = d->gaugeEnergy->getComponent<CO2DNode>();
    const struct {
        const char* when;
        bool open;
    } moments[] = {{"behind the intro pad", false}, {"after its OK", true}};
    for (const auto& moment : moments) {
        if (moment.open) {
            openShop();
        }
        run(1.0);
        EXPECT_FLOAT_EQ(bar->getWidth(), 0.0f) << moment.when;
        EXPECT_EQ(d->takings, 0) << moment.when;
        EXPECT_EQ(textOf(findKeyed(d->console, "todaysalesValue", "test")), "$0") << moment.when;
    }
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

// The close-shop button on an untimed day past its goal and on a timed day after closing time:
// once the day is rated nobody new comes, the customer just handed goods does not pay, and the
// right button serves nothing from the hand, while the summary is up over the stage (a passed
// day's summary takes the stage away once its pad is in); the goods served just before the close
// hang nowhere in the air over it.
struct CloseShopCase {
    const char* player;
    bool timed;
    const char* summaryType;
    double watched;
};

void PrintTo(const CloseShopCase& c, std::ostream* os) {
    *os << (c.timed ? "timed" : "untimed");
}

class CloseShopTest : public DayRestartTest, public ::testing::WithParamInterface<CloseShopCase> {};

TEST_P(CloseShopTest, ClosingTheShopClosesTheDepartmentBehindTheSummary) {
    const CloseShopCase& c = GetParam();
    LogCapture log;
    openDay(c.player, c.timed);
    if (c.timed) {
        d->dayTimer->elapsed = d->dayTimer->interval - 0.5f;
        run(1.0);
        ASSERT_TRUE(d->departmentClosed);
    } else {
        stage->addTakings(d->goal - d->takings);
        run(0.1);
        ASSERT_FALSE(d->departmentClosed);
    }
    KZEntity* closeShop = findKeyed(d->console, "closeShop", "test");
    ASSERT_TRUE(shown(closeShop));
    // One customer gets goods (the payment is on its way), more goods wait in the hand.
    KZEntity* customer = nullptr;
    KZEntity* goods = wantedGoods(&customer);
    ASSERT_NE(goods, nullptr);
    clickGoods(goods);
    run(0.1);
    clickOn(customer);
    // The served goods' pictures on their way to the balloon.
    std::vector<KZEntityPtr> flights;
    for (const auto& serve : getComponentOf<COCustomerBalloon>(customer)->priv()->pendingServes) {
        for (const auto& flown : serve.items) {
            flights.emplace_back(flown.first);
        }
    }
    ASSERT_FALSE(flights.empty());
    KZEntity* waiting = nullptr;
    KZEntity* more = wantedGoods(&waiting);
    ASSERT_NE(more, nullptr);
    clickGoods(more);
    run(0.1);
    ASSERT_EQ(d->carriedItems.size(), 1u);
    const int takings = d->takings;
    const int present = customersPresent();
    clickOn(closeShop);
    ASSERT_NE(d->summary, nullptr);
    EXPECT_EQ(d->summary->entityTypeName(), c.summaryType);
    EXPECT_TRUE(d->departmentClosed);
    click(640, 400, 1);
    run(c.watched);
    EXPECT_EQ(d->takings, takings) << "nobody pays";
    EXPECT_EQ(d->carriedItems.size(), 1u) << "nothing is served";
    EXPECT_LE(customersPresent(), present) << "nobody comes";
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
    // The summary over the frozen floor shows none of the served goods: the picture is the same
    // with their flights taken away, where they flew.
    for (const KZEntityPtr& flight : flights) {
        EXPECT_EQ(flight->getParent(), nullptr) << "served goods left in the air";
    }
    drawTree(1);
    const std::string picture = std::string("closeshop-") + (c.timed ? "timed" : "untimed");
    EXPECT_TRUE(testimg::saveTestPicture(picture + ".png", kLayoutWidth, kLayoutHeight, pixels));
    const std::vector<uint8_t> shown = pixels;
    for (const KZEntityPtr& flight : flights) {
        if (flight->getParent()) {
            KZEntityPtr gone = flight->removeFromParent();
        }
    }
    drawTree(1);
    for (const KZEntityPtr& flight : flights) {
        CO2DNode* node = flight->getComponent<CO2DNode>();
        ASSERT_GT(node->getWidth(), 0.0f);
        const int x0 = std::max(0, static_cast<int>(node->getPos().x));
        const int y0 = std::max(0, static_cast<int>(node->getPos().y));
        const int x1 = std::min(kLayoutWidth, x0 + static_cast<int>(node->getWidth()));
        const int y1 = std::min(kLayoutHeight, y0 + static_cast<int>(node->getHeight()));
        int differing = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const size_t at = (static_cast<size_t>(y) * kLayoutWidth + x) * 4;
                differing += !std::equal(&shown[at], &shown[at] + 3, &pixels[at]);
            }
        }
        EXPECT_EQ(differing, 0) << "goods drawn over the summary at " << x0 << "," << y0;
    }
}

INSTANTIATE_TEST_SUITE_P(Days, CloseShopTest,
                         ::testing::Values(CloseShopCase{"Una", false, "summaryScreenNoItem", 0.8},
                                           CloseShopCase{"Tim", true, "summaryScreenFail", 6.0}),
                         [](const ::testing::TestParamInfo<CloseShopCase>& info) {
                             return std::string(info.param.timed ? "TimedAfterClosingTime"
                                                                 : "UntimedPastTheGoal");
                         });

// A new player's first day, start to end: the intro cinematic leads to the fruit department with
// its tutorial; the tutorial is skipped; customers are served by clicks until closing time; the
// summary's retry and the day's second start.
TEST_F(DayRestartTest, ANewPlayersWholeFirstDay) {
    LogCapture log;
    start();
    click(640, 300);
    click(640, 300);
    run(0.5);
    click(640, 600);
    click(640, 600);
    run(1.0);
    type("Uma");
    click(640, 462);
    run(1.0);
    click(640, 330); // Play
    run(0.3);
    click(460, 284); // Timed
    run(0.5);
    for (int i = 0; i < 12 && !childOfType(root(), "Rio_Fruit"); ++i) {
        run(2.5);
        click(640, 600);
    }
    stageEntity = childOfType(root(), "Rio_Fruit");
    ASSERT_NE(stageEntity, nullptr);
    stage = stageEntity->getComponent<COPlayStage>();
    d = stage->priv();
    run(0.5);
    EXPECT_EQ(d->tutorialName, "tutorial1_Rio_Fruit");
    ASSERT_NE(d->tutorial, nullptr) << "the first day's tutorial waits behind the intro pad";
    COTutorial* tutorial = d->tutorial->getComponent<COTutorial>();
    EXPECT_FALSE(shown(tutorial->balloon()));

    clickOn(d->introPad, "pad.ok");
    run(0.3);
    EXPECT_TRUE(shown(tutorial->balloon()));
    EXPECT_EQ(tutorial->stepNumber(), 1) << "the intro pad's click is not the step's answer";
    EXPECT_EQ(d->pauseCount, 0);
    EXPECT_EQ(d->dayTimer->state, TIMER_PAUSED);
    ASSERT_NE(d->tutorialSkip, nullptr);
    drawTree(1);
    EXPECT_TRUE(testimg::saveTestPicture("firstday-tutorial.png", kLayoutWidth, kLayoutHeight,
                                         pixels));
    expectNear(1110, 30, Rgb{250, 243, 224}, 20, "the skip button");
    clickOn(d->tutorialSkip);
    EXPECT_EQ(d->tutorial, nullptr);
    EXPECT_FALSE(d->tutorialPending);
    EXPECT_TRUE(tutorialLockRightClick && tutorialLockServe)
        << "right-click taking and serving stay blocked on the first day";
    run(3.5);
    ASSERT_FALSE(globalPause);
    EXPECT_EQ(d->dayTimer->state, TIMER_RUNNING);

    int served = 0;
    for (int round = 0; round < 6; ++round) {
        served += serveOne();
        run(1.0);
    }
    EXPECT_GE(served, 3);
    run(2.0);
    EXPECT_GT(d->takings, 0);

    d->dayTimer->elapsed = d->dayTimer->interval - 0.5f;
    run(1.0);
    ASSERT_TRUE(d->departmentClosed);
    clickOn(findKeyed(d->console, "closeShop", "test"));
    // A running combo drains first.
    for (int i = 0; i < 50 && !d->summary; ++i) {
        run(0.1);
    }
    KZEntity* summary = d->summary;
    ASSERT_NE(summary, nullptr);
    const KZEntityPtr holdSummary = summary->selfRef();
    // The served customers leave the goal missed: a passed day's summary offers no retry.
    ASSERT_EQ(summary->entityTypeName(), "summaryScreenFail");
    const int firstStage = stageEntity->id();
    run(3.0);
    KZEntity* tutorialPad = summary->getComponent<COSummary>()->getTutorial();
    for (int i = 0; i < 4 && tutorialPad && summary->getComponent<COSummary>()->getTutorial();
         ++i) {
        clickOn(summary->getComponent<COSummary>()->getTutorial(), "pad" + std::to_string(i + 1) +
                                                                       ".ok");
        run(1.5);
    }
    KZEntity* retry = summary->getByKey("pad.restartButton");
    ASSERT_NE(retry, nullptr);
    ASSERT_TRUE(retry->getComponent<CO2DButton>()->getEnabled());
    clickOn(retry);
    run(0.5);
    EXPECT_EQ(summary->getParent(), nullptr);
    // The failed day starts again on its stage.
    KZEntity* day = childOfType(root(), "Rio_Fruit");
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->id(), firstStage);
    EXPECT_EQ(MRK3Save::getNumPlay(), 1);
    stageEntity = day;
    stage = day->getComponent<COPlayStage>();
    d = stage->priv();
    ASSERT_TRUE(d->dayBuilt);
    EXPECT_TRUE(shown(d->introPad));
    EXPECT_EQ(d->takings, 0);

    // The second start: a tutorial again, skipped again, and the shop opens.
    clickOn(d->introPad, "pad.ok");
    run(0.3);
    if (d->tutorialSkip) {
        clickOn(d->tutorialSkip);
    }
    run(3.5);
    EXPECT_FALSE(globalPause);
    EXPECT_TRUE(d->dayStarted);
    run(1.0);
    EXPECT_GT(d->dayTimer->elapsed, 0.5f);
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

} // namespace
