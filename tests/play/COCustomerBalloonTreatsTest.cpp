// Treats and x2 tags handed to a customer, the repair customer's icon, and the request marker
// shown while the pointer rests on a crafted request's pad.
#include "BalloonTestSupport.h"

#include "base/MRK3Save.h"
#include "items/COItemAssembled.h"
#include "items/COItemHeartFiller.h"
#include "items/COItemTag.h"
#include "scene/COAnimate.h"
#include "scene/COMouse.h"
#include "support/LogCapture.h"
#include "ui/COTimer.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using play::BalloonTest;

class TreatTest : public BalloonTest {
protected:
    void SetUp() override {
        BalloonTest::SetUp();
        d->dayBuilt = true;
        d->customerBalloons[0] = balloonEntity;
    }
    void arrive(std::vector<CustomerRequest> requests, float patience) {
        b->customerEntity = stageEntity->appendNewChild("");
        show(std::move(requests));
        b->patience = patience;
    }
    KZEntity* carryTreat() {
        KZEntity* treat = stageEntity->appendNewChild("");
        treat->addComponent<COItem>()->priv()->kind = ITEM_TREAT;
        treat->addComponent<COItemHeartFiller>();
        EXPECT_TRUE(stage->pickUpItem(treat));
        return treat;
    }
    KZEntity* carryTag() {
        KZEntityPtr tag = KZEntitySystem::instance()->createEntity("");
        tag->addComponent<COItem>()->setPicName("mall1_tagX2");
        stageEntity->appendChild(tag);
        EXPECT_NE(tag->getComponent<COItemTag>(), nullptr);
        EXPECT_TRUE(stage->pickUpItem(tag.get()));
        return tag.get();
    }
    void wait(float seconds) { steps(static_cast<int>(seconds * 60.0f + 0.5f)); }
};

TEST_F(TreatTest, ATreatGivesThreeHeartsOnlyToACustomerBelowFourAndAHalf) {
    const struct {
        float patience;
        bool busy;
        bool used;
        int recorded;
        float after;
    } cases[] = {
        {0.4f, false, true, 1, 3.4f},
        // Never above the full row: 5 hearts at 10 s a heart hold 5.5.
        {3.0f, false, true, 1, 5.5f},
        // Two treats looked at, neither taken: both are counted.
        {4.5f, false, false, 2, 4.5f},
        {1.0f, true, false, 0, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.patience);
        KZEntity* other = stageEntity->appendNewChild("customerBalloon1");
        balloonEntity = other;
        balloon = other->getComponent<COCustomerBalloon>();
        b = balloon->priv();
        arrive({wish("apple", "red")}, c.patience);
        b->maxHeart = 5;
        b->busy = c.busy;
        d->carriedItems.clear();
        d->lastAction.clear();
        d->actionStreak = 0;
        KZEntity* first = carryTreat();
        KZEntity* second = carryTreat();
        d->lastAction.clear();
        d->actionStreak = 0;
        EXPECT_EQ(balloon->useHeartFiller(), c.used);
        EXPECT_EQ(d->lastAction == "heartFill" ? d->actionStreak : 0, c.recorded);
        if (c.used) {
            EXPECT_EQ(first->getComponent<COItemHeartFiller>()->getState(), TREAT_USED);
            EXPECT_EQ(d->carriedItems, (std::vector<KZEntity*>{second}));
            EXPECT_EQ(b->flights.size(), 1u);
        } else {
            EXPECT_EQ(d->carriedItems.size(), 2u);
        }
        wait(0.35f);
        EXPECT_NEAR(b->patience, c.after, 0.05f);
        EXPECT_TRUE(b->flights.empty());
    }
}

TEST_F(TreatTest, ATreatLandingAfterItsCustomerLeftGivesNothing) {
    arrive({wish("apple", "red")}, 1.0f);
    carryTreat();
    ASSERT_TRUE(balloon->useHeartFiller());
    // The next customer comes before the flight lands.
    show({wish("pear", "green")});
    b->patience = 1.0f;
    wait(0.35f);
    EXPECT_NEAR(b->patience, 1.0f, 0.05f);
    EXPECT_TRUE(b->flights.empty());

    // Or the slot is empty when it lands.
    carryTreat();
    ASSERT_TRUE(balloon->useHeartFiller());
    b->customerEntity = nullptr;
    const float before = b->patience;
    wait(0.35f);
    EXPECT_LE(b->patience, before);
}

TEST_F(TreatTest, TheLastCarriedTagFliesToAWaitingCustomerOnly) {
    arrive({wish("apple", "red")}, 3.0f);
    KZEntity* first = carryTag();
    KZEntity* second = carryTag();
    balloon->serveCarriedItems(balloonEntity);
    EXPECT_TRUE(balloon->isTaggedX2());
    EXPECT_EQ(b->tagX2, nullptr);
    EXPECT_EQ(d->carriedItems, (std::vector<KZEntity*>{first}));
    EXPECT_FALSE(second->getComponent<CO2DRenderable>()->getOwnVisible());
    // A second tag while the first flies is refused.
    EXPECT_FALSE(balloon->useTagX2());
    wait(0.35f);
    ASSERT_NE(b->tagX2, nullptr);
    EXPECT_EQ(b->tagX2->getParent(), balloonEntity);
    EXPECT_EQ(b->tagX2->entityTypeName(), "tagX2OnBalloon");
    EXPECT_FALSE(balloon->useTagX2());

    for (int state : {1, 2}) {
        KZEntity* other = stageEntity->appendNewChild("customerBalloon1");
        COCustomerBalloon* done = other->getComponent<COCustomerBalloon>();
        done->priv()->customerEntity = stageEntity->appendNewChild("");
        done->priv()->state = state;
        EXPECT_FALSE(done->useTagX2()) << state;
    }
}

TEST_F(TreatTest, ATagInTheAirWhenItsCustomerLeavesTagsNobody) {
    arrive({wish("apple", "red")}, 3.0f);
    carryTag();
    ASSERT_TRUE(balloon->useTagX2());
    // A restart: the slot is cleared and the next customer arrives mid-flight.
    show({wish("pear", "green")});
    EXPECT_FALSE(balloon->isTaggedX2());
    wait(0.35f);
    EXPECT_EQ(b->tagX2, nullptr);
    EXPECT_FALSE(balloon->isTaggedX2());
}

// A treat or a tag still flying when the day is rated leaves the floor with the rating, as served
// goods do: the floor behind the summary stays frozen, and nothing hangs in mid-air over it.
TEST_F(TreatTest, ATreatOrTagInTheAirWhenTheDayIsRatedLeavesWithTheRating) {
    for (bool tag : {false, true}) {
        SCOPED_TRACE(tag ? "tag" : "treat");
        arrive({wish("apple", "red")}, 1.0f);
        if (tag) {
            carryTag();
            ASSERT_TRUE(balloon->useTagX2());
        } else {
            carryTreat();
            ASSERT_TRUE(balloon->useHeartFiller());
        }
        ASSERT_EQ(b->flights.size(), 1u);
        const KZEntityPtr flight(b->flights.front().first);
        wait(0.1f);
        stage->rateDay();
        ASSERT_NE(d->summary, nullptr);
        EXPECT_EQ(flight->getParent(), nullptr);
        EXPECT_TRUE(b->flights.empty());
        wait(0.5f);
        EXPECT_EQ(b->tagX2, nullptr);
        // The next case's day goes on.
        goOnAfterTheRating(stage);
    }
}

TEST_F(TreatTest, TheRepairIconShowsTheItemMendedOrTaken) {
    KZEntity* item = stageEntity->appendNewChild("");
    item->addComponent<COItem>();
    d->currentRepairItem = item;
    arrive({wish("repair1", "noColor", 5)}, 3.0f);
    b->repairIcon = balloonEntity->appendNewChild("iconNeedRepair");
    CO2DRenderable* look = b->repairIcon->getComponent<CO2DRenderable>();
    look->setOpacity(0.5f);

    d->dragging = true;
    balloon->onRepairItemPickedUp(item);
    EXPECT_EQ(pictureOf(b->repairIcon), "iconRepair");
    d->dragging = false;
    balloon->onRepairItemPickedUp(stageEntity);
    EXPECT_EQ(pictureOf(b->repairIcon), "iconRepair");
    balloon->onRepairStationItem(nullptr, item);
    EXPECT_EQ(pictureOf(b->repairIcon), "repairIconDone");
    EXPECT_FLOAT_EQ(look->getOpacity(), 1.0f);

    look->setOpacity(0.5f);
    b->repairIcon->getComponent<CO2DAnim>()->setResourceName("iconRepair");
    balloon->onRepairStationUsed();
    EXPECT_EQ(pictureOf(b->repairIcon), "repairIconDone");
    EXPECT_FLOAT_EQ(look->getOpacity(), 0.5f);
    balloon->onRepairItemPickedUp(item);
    EXPECT_FLOAT_EQ(look->getOpacity(), 1.0f);
}

class MarkerTest : public TreatTest {
protected:
    void SetUp() override {
        TreatTest::SetUp();
        // A bakery making the apple and the pear, not the banana; each recipe's product is the
        // marker shown over its request.
        MRK3Save::setStationUpgrade("bakery", "Slot", 1);
        shopObject("mall1_dept1_station_assembly_bakery_0_0_1");
        for (const char* recipe : {"mall1_dept1_assembled_red_apple_1_red_seed_bakery",
                                   "mall1_dept1_assembled_green_pear_1_green_seed_bakery"}) {
            COItemAssembled* made = shopObject(recipe)->getComponent<COItemAssembled>();
            ASSERT_NE(made, nullptr);
            markers.push_back(made->priv()->pad);
        }
        arrive({wish("apple", "red", 2), wish("pear", "green", 3), wish("banana", "yellow", 2)},
               3.0f);
        spot = balloonEntity->appendNewChild("");
        spot->addComponent<CO2DNode>()->setPos(10.0f, 20.0f);
        balloonEntity->setKeyToChild("onoverAssembly", spot);
        balloon->eventPadHovered.connect(this, &MarkerTest::onHovered);
    }
    void onHovered(KZEntity*, KZEntity* pad) { hovered.push_back(pad); }
    // A shop object named as the floor names it.
    KZEntity* shopObject(const std::string& picName) {
        KZEntityPtr entity = KZEntitySystem::instance()->createEntity("");
        entity->addComponent<COItem>()->setPicName(picName);
        stageEntity->appendChild(entity);
        return entity.get();
    }
    KZEntityPtr makeMarker() {
        KZEntityPtr marker = KZEntitySystem::instance()->createEntity("");
        marker->addComponent<CO2DNode>();
        marker->addComponent<COMouse>();
        marker->addComponent<COTimer>()->setInterval(0.5f);
        return marker;
    }
    KZEntity* shown() { return stageEntity->getByKey(requestMarkerKey(balloonEntity)); }

    KZEntity* spot = nullptr;
    // The apple's and the pear's.
    std::vector<KZEntityPtr> markers;
    std::vector<KZEntity*> hovered;
};

TEST_F(MarkerTest, HoveringACraftedPadShowsItsProductBesideTheCustomer) {
    balloon->onPadMouseIn(b->pads[0]);
    KZEntity* first = markers[0].get();
    EXPECT_EQ(shown(), first);
    EXPECT_EQ(balloon->getMarker(), first);
    EXPECT_EQ(first->getParent(), stageEntity);
    EXPECT_EQ(first->zOrder(), 700);
    EXPECT_EQ(b->hoveredPad, b->pads[0]);
    EXPECT_EQ(hovered, (std::vector<KZEntity*>{b->pads[0]}));
    const KZ2DVec at =
        first->getComponent<CO2DNode>()->parentToScreen(first->getComponent<CO2DNode>()->getPos());
    const KZ2DVec expected = spot->getComponent<CO2DNode>()->getGlobalPos();
    EXPECT_FLOAT_EQ(at.x, expected.x + 100.0f);
    EXPECT_FLOAT_EQ(at.y, expected.y);

    // Another pad: the new marker takes the key and the old one goes at once.
    balloon->onPadMouseIn(b->pads[1]);
    EXPECT_EQ(shown(), markers[1].get());
    EXPECT_EQ(first->getParent(), nullptr);

    // Leaving: the marker's timer runs out and takes it away.
    balloon->onPadMouseOut(b->pads[1]);
    EXPECT_EQ(markers[1]->getComponent<COTimer>()->state, TIMER_RUNNING);
    wait(0.6f);
    EXPECT_EQ(shown(), nullptr);
    EXPECT_EQ(b->hoveredPad, nullptr);

    // Goods no station makes: nothing shown, and leaving does nothing.
    balloon->onPadMouseIn(b->pads[2]);
    EXPECT_EQ(shown(), nullptr);
    balloon->onPadMouseOut(b->pads[2]);
    // A pad that is not the balloon's does nothing at all.
    balloon->onPadMouseIn(spot);
    EXPECT_EQ(hovered.size(), 3u);
}

TEST_F(MarkerTest, AClickOnTheMarkerOrTheCustomersLeaveRemovesIt) {
    balloon->onPadMouseIn(b->pads[0]);
    balloon->onPadMouseOut(b->pads[0]);
    KZEntityPtr marker = markers.at(0);
    marker->getComponent<COMouse>()->eventLeftMouseClick.raise(marker.get());
    EXPECT_EQ(shown(), nullptr);

    // Removed before its timer ends: the stopped timer fires nothing later.
    balloon->onPadMouseIn(b->pads[1]);
    balloon->onPadMouseOut(b->pads[1]);
    KZEntityPtr second = markers.at(1);
    balloon->removeMarker();
    EXPECT_EQ(shown(), nullptr);
    EXPECT_EQ(second->getComponent<COTimer>()->state, TIMER_FINISHED);
    balloon->onPadMouseIn(b->pads[0]);
    KZEntity* third = shown();
    ASSERT_EQ(third, markers[0].get());
    // The old marker's connections are cut: its click no longer reaches this balloon.
    second->getComponent<COMouse>()->eventLeftMouseClick.raise(second.get());
    EXPECT_EQ(shown(), third);
}

TEST_F(MarkerTest, AMarkerThatCannotBeShownIsDropped) {
    KZEntityPtr placed = makeMarker();
    stageEntity->appendChild(placed);
    KZEntityPtr endless = KZEntitySystem::instance()->createEntity("");
    endless->addComponent<CO2DNode>();
    LogCapture log;
    balloon->showMarker(b->pads[0], placed);
    balloon->showMarker(b->pads[0], endless);
    EXPECT_EQ(log.count("request marker"), 2);
    EXPECT_EQ(shown(), nullptr);
    EXPECT_EQ(b->hoveredPad, nullptr);
}

TEST_F(MarkerTest, ServingTheHoveredPadTakesItsMarkerAway) {
    balloon->onPadMouseIn(b->pads[0]);
    ASSERT_NE(shown(), nullptr);
    KZEntity* apple = stageEntity->appendNewChild("");
    COItem* item = apple->addComponent<COItem>();
    item->setName("apple");
    item->priv()->color = "red";
    item->priv()->kind = ITEM_GOODS_ASSEMBLED;
    stage->pickUpItem(apple);
    balloon->serveCarriedItems(balloonEntity);
    EXPECT_TRUE(b->requests[0].fulfilled);
    EXPECT_EQ(shown(), nullptr);
}

} // namespace
