// The dye station: carried goods wait on a slot under the popup of the colours they can take,
// pointing previews, a click dyes under a coloured effect, the tutorial's locks, taking goods
// back, the silent restart; driven through the input system where the player would act.
#include "items/WorkStationTestSupport.h"

#include "play/COPlayStagePrivate.h"

#include <gtest/gtest.h>

namespace items {
namespace {

// Keeps what the station's three signals hand over, in order of arrival. Comparing a whole vector
// therefore also proves that no further signal came, and an empty one that none did.
class DyeTest : public WorkStationTest {
public:
    void onStarted(KZEntity*, KZEntity* item) { started.push_back(item); }
    void onFinished(KZEntity*, KZEntity* item) { finished.push_back(item); }
    void onChosen(std::string color) { chosen.push_back(color); }

protected:
    void SetUp() override {
        WorkStationTest::SetUp();
        open();
        floorGoods();
    }
    // The listeners are connected after the station is built, so the vectors hold only what
    // happens from then on.
    COItemStationWithShowPoint* station(const std::vector<std::string>& colors) {
        COItemStationWithShowPoint* dye = dyeStation(colors);
        dye->eventWorkStarted.connect(this, &DyeTest::onStarted);
        dye->eventWorkFinished.connect(this, &DyeTest::onFinished);
        dye->eventDyeColorChosen.connect(this, &DyeTest::onChosen);
        return dye;
    }
    // Popups are filed under the slot's entity, while the effects further down are filed under the
    // slot's number. An unknown slot makes at() throw, which fails the test instead of passing on
    // a null popup.
    KZEntity* popup(COItemStationWithShowPoint* dye, int slot) {
        return dye->priv()->dyeRecord->popups.at(slotOf(dye, slot));
    }
    // Buttons are popup children keyed "1", "2", "3", so i counts from one although slot counts
    // from zero.
    KZEntity* button(COItemStationWithShowPoint* dye, int slot, int i) {
        return popup(dye, slot)->getByKey(std::to_string(i));
    }
    // An empty string stands both for a button with no entry and for one whose entry is empty;
    // tests only need to know that nothing is offered.
    std::string offered(COItemStationWithShowPoint* dye, KZEntity* b) {
        const auto& colors = dye->priv()->dyeRecord->buttonColors;
        const auto found = colors.find(b);
        return found == colors.end() ? "" : found->second;
    }
    COParticleEmitter* effect(COItemStationWithShowPoint* dye, int slot) {
        return dye->priv()->dyeRecord->fxList.at(slot)->getComponent<COParticleEmitter>();
    }
    // A red apple carried to the station and left waiting for its colour.
    KZEntity* waitingCopy(COItemStationWithShowPoint* dye, int apple = 0) {
        // The apple's index serves as the slot's index too. Apple 1 therefore belongs in a call
        // made while slot 0 is taken, as in the restart test; on an empty station the goods would
        // be looked for on the wrong slot.
        take(redApples[apple]);
        drop(dye);
        return product(dye, apple);
    }

    std::vector<KZEntity*> started;
    std::vector<KZEntity*> finished;
    std::vector<std::string> chosen;
};

TEST_F(DyeTest, RecipesAreFiledByGoodsPieceColourAndDyeColour) {
    COItemStationWithShowPoint* dye = station({"green", "blue"});
    const auto& record = *dye->priv()->dyeRecord;
    EXPECT_EQ(record.products, recipeItems);
    // Blue was the second colour passed to station(), hence index 1.
    EXPECT_EQ(record.productMap.at("apple").at("red").at("blue"), recipeItems[1]);
    EXPECT_EQ(dye->getProductNames(), std::vector<std::string>{"apple"});
    KZEntityPtr pad = dye->lookupAssembledResult("apple", "blue");
    ASSERT_TRUE(pad);
    EXPECT_EQ(pad->entityTypeName(), "onOverAssemblyPad_2");
    EXPECT_EQ(shown(pad->getByKey("station")), "guiDyeColor_blue");
    EXPECT_EQ(shown(pad->getByKey("1")), std::string(kRedApple) + "_tmb");
    EXPECT_EQ(shown(pad->getByKey("2")), "dyeStation_tmb");
    EXPECT_EQ(shown(pad->getByKey("result")), dyedPicture("blue") + "_tmb");
    // A dye colour without a recipe and goods without a recipe both give a null pad, so a caller
    // has to test the result.
    EXPECT_FALSE(dye->lookupAssembledResult("apple", "black"));
    EXPECT_FALSE(dye->lookupAssembledResult("pear", "blue"));
    // A second recipe of the same three keys takes the place of the first in the map only.
    KZEntity* again = part("mall1_dept1_dye_blue_apple_red_apple_dyeStation", 0, 0);
    EXPECT_EQ(record.productMap.at("apple").at("red").at("blue"), again);
    // Two recipes came with the station and the third was added above. The list keeps all three
    // while the map entry now points to the newest.
    EXPECT_EQ(record.products.size(), 3u);
    // Each slot's effect is bound to the green description and idle.
    ASSERT_EQ(record.fxList.size(), 2u);
    EXPECT_FALSE(effect(dye, 0)->state->emitting);
}

TEST_F(DyeTest, DroppedGoodsWaitUnderThePopupOfTheirColours) {
    COItemStationWithShowPoint* dye = station({"green", "blue"});
    take(greenApples[0]);
    drop(dye);
    EXPECT_EQ(product(dye, 0), nullptr) << "green apples have no dye recipe";
    // Whatever the refusal left in the hand is dropped here, so that the count of one below can
    // only be the red apple.
    stage->clearHand();
    take(redApples[0]);
    ASSERT_EQ(d->carriedItems.size(), 1u);
    // The id is noted instead of the pointer because the drop puts a different entity on the slot
    // and empties the hand; the carried one need not outlive it.
    const int original = d->carriedItems[0]->id();
    drop(dye);
    EXPECT_EQ(d->lastAction, "dye");
    KZEntity* copy = product(dye, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->id(), original);
    EXPECT_TRUE(d->carriedItems.empty());
    EXPECT_EQ(started, std::vector<KZEntity*>{copy});
    EXPECT_FLOAT_EQ(opacity(copy), 0.5f);
    EXPECT_EQ(shown(copy), std::string(kRedApple) + "_tmb");
    // Centred on the slot, standing on its bottom edge.
    const KZ2DVec slot = posOf(slotOf(dye, 0));
    EXPECT_FLOAT_EQ(posOf(copy).x, slot.x + 10.0f);
    // The slot's bottom edge is 30 below its top and the picture is 10 tall, so the picture's top
    // lies 20 below the slot's top.
    EXPECT_FLOAT_EQ(posOf(copy).y, slot.y + 30.0f - 10.0f);
    // Two colours in their key order; the third button offers nothing.
    EXPECT_TRUE(visible(popup(dye, 0)));
    EXPECT_FALSE(visible(popup(dye, 0)->getByKey("example")));
    EXPECT_EQ(offered(dye, button(dye, 0, 1)), "blue");
    EXPECT_EQ(offered(dye, button(dye, 0, 2)), "green");
    EXPECT_EQ(shown(button(dye, 0, 1)), "guiDyeColor_blue");
    EXPECT_EQ(offered(dye, button(dye, 0, 3)), "");
    EXPECT_FALSE(visible(button(dye, 0, 3)));
}

TEST_F(DyeTest, AButtonBeyondTheGoodsColoursIsHiddenAndOffersNothing) {
    COItemStationWithShowPoint* dye = station({"green", "blue", "black"});
    KZEntity* copy = waitingCopy(dye);
    // In key order the colours are black, blue, green, so the third button starts with green
    // whatever order station() was given.
    EXPECT_EQ(offered(dye, button(dye, 0, 3)), "green");
    // The same popup filled again for goods of fewer colours: what the third button offered
    // before is gone.
    dye->priv()->dyeRecord->productMap["apple"]["red"].erase("green");
    // Leaving a button fills the popup again from productMap. Calling the handler directly gets
    // that refill without moving the pointer.
    dye->onDyeColorOut(button(dye, 0, 1));
    EXPECT_EQ(offered(dye, button(dye, 0, 3)), "");
    EXPECT_FALSE(visible(button(dye, 0, 3)));
    const std::size_t before = chosen.size();
    clickOn(button(dye, 0, 3));
    EXPECT_EQ(chosen.size(), before);
    EXPECT_EQ(product(dye, 0), copy);
}

TEST_F(DyeTest, AFourthColourIsNotOfferedAndSaysSo) {
    COItemStationWithShowPoint* dye = station({"green", "blue", "black", "red"});
    // Capture begins once the station stands, so the one error line expected below comes from
    // filling the popup.
    LogCapture log;
    waitingCopy(dye);
    EXPECT_EQ(unexpectedErrorLines(log.text()), 1);
    // Black, blue, green and red compete for three buttons; red, the last in key order, is the one
    // left out.
    EXPECT_EQ(offered(dye, button(dye, 0, 3)), "green");
}

TEST_F(DyeTest, PointingPreviewsTheProductAndLeavingRestoresTheButtons) {
    COItemStationWithShowPoint* dye = station({"green", "blue"});
    waitingCopy(dye);
    KZEntity* blue = button(dye, 0, 1);
    KZEntity* example = popup(dye, 0)->getByKey("example");
    const KZ2DVec at = centre(blue);
    moveTo(static_cast<int>(at.x), static_cast<int>(at.y));
    EXPECT_TRUE(visible(example));
    EXPECT_EQ(shown(blue), "guiDyeColor_blueOver");
    EXPECT_EQ(shown(example->getChildAt(0)), dyedPicture("blue") + "_tmb");
    // Counted while the preview is up. A preview product that leaving moved onto the stage,
    // instead of letting go of it, would raise the number.
    const int children = stageEntity->getNumChildren();
    moveTo(600, 380);
    EXPECT_FALSE(visible(example));
    EXPECT_EQ(shown(blue), "guiDyeColor_blue");
    EXPECT_EQ(shown(button(dye, 0, 2)), "guiDyeColor_green");
    EXPECT_EQ(stageEntity->getNumChildren(), children) << "the preview's product is gone";
}

TEST_F(DyeTest, AClickDyesUnderTheColoursEffectUnlessTheColourIsLocked) {
    COItemStationWithShowPoint* dye = station({"green", "blue"});
    KZEntity* copy = waitingCopy(dye);
    const int copyId = copy->id();
    // The tutorial's lock.
    dye->setDyeColorEnabled("blue", true);
    clickOn(button(dye, 0, 1));
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(product(dye, 0), copy);
    // A refused click leaves the popup open, so the player can still choose another colour.
    EXPECT_TRUE(visible(popup(dye, 0)));

    dye->setDyeColorEnabled("blue", false);
    clickOn(button(dye, 0, 1));
    EXPECT_EQ(chosen, std::vector<std::string>{"blue"});
    EXPECT_FALSE(visible(popup(dye, 0)));
    KZEntity* dyed = product(dye, 0);
    ASSERT_NE(dyed, nullptr);
    ASSERT_NE(dyed->id(), copyId);
    EXPECT_EQ(dyed->getComponent<COItem>()->getPicName(), dyedPicture("blue"));
    EXPECT_EQ(dyed->getComponent<COItem>()->getKind(), ITEM_GOODS_DYE);
    EXPECT_FLOAT_EQ(opacity(dyed), 0.5f);
    // The undyed copy stays stacked and hidden inside the product while the timer runs, because a
    // cancel has to hand it back. Only when dyeing finishes does it become GOODS_REMOVED.
    EXPECT_EQ(goodsOf(dyed)->getStackedGoods(), std::vector<KZEntity*>{copy});
    EXPECT_FALSE(visible(copy));
    EXPECT_EQ(stateOf(copy), GOODS_STACKED);
    EXPECT_EQ(posOf(dyed).x, posOf(copy).x);
    EXPECT_EQ(timerOf(dye, 0)->state, TIMER_RUNNING);
    EXPECT_TRUE(effect(dye, 0)->state->emitting);
    // Its getRunningSlotTimer stays quiet: the slot is not suspended.
    EXPECT_EQ(dye->getRunningSlotTimer(slotOf(dye, 0)), nullptr);

    // Long enough for the timer to run out; the cancel test stops after 1 second, when dyeing is
    // still under way.
    seconds(4.1f);
    EXPECT_EQ(finished, std::vector<KZEntity*>{dyed});
    EXPECT_FLOAT_EQ(opacity(dyed), 1.0f);
    EXPECT_FALSE(effect(dye, 0)->state->emitting);
    EXPECT_EQ(stateOf(copy), GOODS_REMOVED);
    EXPECT_EQ(d->finishedProducts, std::vector<KZEntity*>{dyed});
    // Alerts are looked for on the stage's alert layer, or on the stage entity when there is no
    // such layer.
    EXPECT_EQ(
        countChildrenOfType(d->alertLayer ? d->alertLayer : stageEntity, "alertTextAssembled"), 1);
    // Taken when ready: the slot frees, the product stays in the hand.
    clickOn(dyed);
    EXPECT_EQ(d->carriedItems, std::vector<KZEntity*>{dyed});
    EXPECT_EQ(product(dye, 0), nullptr);
}

TEST_F(DyeTest, GoodsTakenBackBeforeTheirColourReturnToTheHandWhole) {
    COItemStationWithShowPoint* dye = station({"green", "blue"});
    KZEntity* copy = waitingCopy(dye);
    // The very entity that waited goes back to the hand, not another copy, and its half opacity
    // has to be undone on the way.
    clickOn(copy);
    EXPECT_EQ(d->carriedItems, std::vector<KZEntity*>{copy});
    EXPECT_FLOAT_EQ(opacity(copy), 1.0f);
    EXPECT_FALSE(visible(popup(dye, 0)));
    EXPECT_EQ(product(dye, 0), nullptr);
    // Goods that still name a slot of this station are not taken again.
    goodsOf(copy)->priv()->showPoint = slotOf(dye, 1);
    EXPECT_EQ(dye->findDyeItem(nullptr), nullptr);
}

TEST_F(DyeTest, AProductBeingDyedIsCancelledOnlyWhenTheHandHasRoom) {
    COItemStationWithShowPoint* dye = station({"green", "blue"});
    KZEntity* copy = waitingCopy(dye);
    clickOn(button(dye, 0, 2));
    KZEntity* dyed = product(dye, 0);
    seconds(1.0f);
    // A limit of zero makes even an empty hand full. The click must then change nothing:
    // cancelling with no room would leave the apple nowhere to go.
    d->maxCarriedItems = 0;
    clickOn(dyed);
    EXPECT_EQ(product(dye, 0), dyed);
    EXPECT_EQ(timerOf(dye, 0)->state, TIMER_RUNNING);
    EXPECT_TRUE(effect(dye, 0)->state->emitting) << "still dyeing";

    d->maxCarriedItems = 9;
    // The cancel takes the product out of its parent. This reference keeps it alive so that
    // getParent() can still be asked afterwards.
    KZEntityPtr held(dyed);
    clickOn(dyed);
    // The hand receives the original apple, not the half-dyed product, and no finished signal is
    // sent for the cancelled work.
    EXPECT_EQ(d->carriedItems, std::vector<KZEntity*>{copy});
    EXPECT_TRUE(visible(copy));
    EXPECT_EQ(dyed->getParent(), nullptr);
    EXPECT_EQ(product(dye, 0), nullptr);
    EXPECT_FALSE(effect(dye, 0)->state->emitting);
    EXPECT_NE(timerOf(dye, 0)->state, TIMER_RUNNING);
    EXPECT_TRUE(finished.empty());
}

TEST_F(DyeTest, ARestartFinishesDyeingSilentlyAndClearsEverySlot) {
    COItemStationWithShowPoint* dye = station({"green", "blue"});
    waitingCopy(dye, 0);
    clickOn(button(dye, 0, 1));
    KZEntity* dyed = product(dye, 0);
    // Slot 0 is dyeing by now, so this apple waits on slot 1 with its popup open. The restart thus
    // meets both a running and a waiting slot.
    KZEntity* waiting = waitingCopy(dye, 1);
    ASSERT_NE(waiting, nullptr);
    // The flag has to be up during completeWork(): it is what sets this ending apart from an
    // ordinary one, which lists the product and shows an alert.
    d->restarting = true;
    dye->completeWork();
    d->restarting = false;
    // Silent applies to the player only. The finished signal still comes for both slots, even for
    // the apple that never got a colour, while finishedProducts and the alerts stay empty.
    EXPECT_EQ(finished.size(), 2u);
    for (KZEntity* gone : {dyed, waiting}) {
        EXPECT_EQ(stateOf(gone), GOODS_REMOVED);
    }
    EXPECT_EQ(product(dye, 0), nullptr);
    EXPECT_EQ(product(dye, 1), nullptr);
    EXPECT_FALSE(visible(popup(dye, 1)));
    EXPECT_FALSE(effect(dye, 0)->state->emitting);
    EXPECT_TRUE(d->finishedProducts.empty());
    EXPECT_EQ(
        countChildrenOfType(d->alertLayer ? d->alertLayer : stageEntity, "alertTextAssembled"), 0);
}

} // namespace
} // namespace items
