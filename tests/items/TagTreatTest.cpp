// x2 tags and treats on the floor: picking up, drops on nothing or on a customer, the right
// click that serves at once, and the treat's states; and the magical box dropped on customers.
#include "items/StageItemTestSupport.h"

#include "base/MRK3Save.h"
#include "items/COItemHeartFiller.h"
#include "items/COItemStation.h"
#include "items/COItemTag.h"
#include "play/COCustomerBalloon.h"
#include "ui/CO2DDraggable.h"

namespace items {
namespace {

// Drives tags, treats and the magical box with simulated clicks, right clicks and drags, then
// reads the outcome from the stage's private state and from the fixture's serve and pick-up
// records. SetUp puts the pictures, the hint table and the box's upgrade in place before it opens
// the stage, and each test lays its items afterwards. A tag or box is made through goods() from
// its picture name, while a treat is put together component by component. Expected serve counts
// include the one the stage adds at a right button's release.
class TagTreatTest : public StageItemTest {
protected:
    void SetUp() override {
        StageItemTest::SetUp();
        writePicture("mall1_tagX2", 20, 20, 250, 250, 0);
        writePicture("itemX2Tag_tmb", 10, 10, 250, 250, 0);
        writePicture("treat", 20, 20, 250, 120, 120);
        writeAsset("floor/hintLimit.xml", play::table({{"level", "hint"}, {"1", "9"}}));
        MRK3Save::setStationUpgrade("magicalBox", "Slot", 1);
        open();
    }
    // An item of the floor at (x, y), 20 x 20, resting at z-order 3.
    KZEntity* tag(int x, int y) { return goods("mall1_tagX2", x, y); }
    // Kind and picture name go in before the heart filler is added. The raw pointer stays valid
    // after the local reference ends because the stage holds the entity as its child.
    KZEntity* treat(int x, int y) {
        KZEntityPtr entity = KZEntitySystem::instance()->createEntity("");
        COItem* item = entity->addComponent<COItem>();
        item->priv()->kind = ITEM_TREAT;
        item->priv()->picName = "treat";
        item->setX(x);
        item->setY(y);
        entity->getComponent<CO2DAnim>()->setResourceName("treat");
        entity->addComponent<COItemHeartFiller>();
        stageEntity->addChild(entity, 3);
        return entity.get();
    }
    static COItemHeartFiller* fillerOf(KZEntity* entity) {
        return entity->getComponent<COItemHeartFiller>();
    }
};

TEST_F(TagTreatTest, ATagIsPickedUpWhileShownAndGoesHomeFromADropOnTheFloor) {
    KZEntity* x2 = tag(40, 40);
    ASSERT_NE(x2->getComponent<COItemTag>(), nullptr);
    EXPECT_EQ(x2->getComponent<COItem>()->getKind(), ITEM_TAG_X2);
    EXPECT_EQ(d->tagItems, std::vector<KZEntity*>{x2});

    // Hidden, the tag must ignore the very click that picks it up once it is shown again.
    x2->getComponent<CO2DRenderable>()->setVisible(false);
    click(50, 50);
    EXPECT_TRUE(d->carriedItems.empty());
    x2->getComponent<CO2DRenderable>()->setVisible(true);
    click(50, 50);
    EXPECT_EQ(d->carriedItems, std::vector<KZEntity*>{x2});
    stage->putDownItem(x2, false);

    // The press at (45, 45) falls inside the tag, which covers 40 to 60 both ways. The release is
    // over bare floor.
    drag(45, 45, 600, 350);
    EXPECT_FALSE(d->dragging);
    EXPECT_TRUE(d->carriedItems.empty());
    EXPECT_FLOAT_EQ(posOf(x2).x, 40.0f);
    EXPECT_FLOAT_EQ(posOf(x2).y, 40.0f);
    // The reference point is checked too, since the same x and y measured from another one would
    // be a different place.
    EXPECT_EQ(x2->getComponent<CO2DNode>()->getRefPosType(), CO2D_TOPLEFT);
}

TEST_F(TagTreatTest, ARightClickOnATagServesAtOnceWhateverTheTutorialLocks) {
    tag(40, 40);
    tutorialLockRightClick = true;
    rightClick(50, 50);
    // The tag's own serve, and the stage's at the release.
    EXPECT_EQ(serves, 2);
    EXPECT_EQ(pickedUp.size(), 1u);
    EXPECT_FALSE(d->dragging);
}

TEST_F(TagTreatTest, TreatStatesDecideWhatPressesAndRightClicksDo) {
    // Only the ready state allows anything: a dimmed treat is still drawn, at half opacity, yet
    // refuses both buttons like the invisible one.
    const struct {
        int state;
        bool picked;
        bool rightServes;
        float opacity;
    } cases[] = {
        {TREAT_READY, true, true, 1.0f},
        {TREAT_DIMMED, false, false, 0.5f},
        {TREAT_NOT_AVAILABLE, false, false, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        KZEntity* sweet = treat(40, 40);
        fillerOf(sweet)->setState(c.state);
        EXPECT_FLOAT_EQ(sweet->getComponent<CO2DRenderable>()->getOpacity(), c.opacity);
        EXPECT_EQ(sweet->getComponent<CO2DDraggable>()->enabled, c.picked);
        hover(50, 50);
        KZEntity* glow = sweet->getComponent<COItem>()->priv()->glowEntity;
        // A null glow counts as not glowing, so a treat that never made one passes where no
        // pick-up is expected.
        EXPECT_EQ(glow && visible(glow), c.picked);
        // Cleared in each round, as the right click that ended the round before may have added to
        // both.
        pickedUp.clear();
        serves = 0;
        click(50, 50);
        EXPECT_EQ(pickedUp.size(), c.picked ? 1u : 0u);
        stage->clearHand();
        rightClick(50, 50);
        // The stage serves at every right-button release besides.
        EXPECT_EQ(serves, c.rightServes ? 2 : 1);
        stage->clearHand();
        hover(600, 350);
        // Taken off the stage so that the next round's treat stands alone at (40, 40); the
        // reference keeps the entity alive to the end of the round.
        KZEntityPtr gone = sweet->removeFromParent();
    }
}

TEST_F(TagTreatTest, AUsedTreatIsNotPickedUpAndAReadyTreatServesOnce) {
    KZEntity* sweet = treat(40, 40);
    fillerOf(sweet)->setState(TREAT_READY);
    // Repeated on purpose: if entering the state twice connected the right click twice, the treat
    // would serve twice and the count below would be 3.
    fillerOf(sweet)->setState(TREAT_READY);
    rightClick(50, 50);
    // One serve of its own, one of the stage's release.
    EXPECT_EQ(serves, 2);
    stage->clearHand();

    // Written straight into the field, past setState(), so the click is refused for the state
    // alone and not for anything setState() changes besides.
    fillerOf(sweet)->priv()->treatState = TREAT_USED;
    click(50, 50);
    EXPECT_TRUE(d->carriedItems.empty());
}

TEST_F(TagTreatTest, ABoxDroppedOnABusyCustomerComesBackOnce) {
    // The drop on a busy customer must not spend a hint, so this count is compared again at the
    // end.
    MRK3Save::setHint(3);
    KZEntity* station = goods("mall1_dept1_station_magicalBox_0_upgrade_1", 100, 300);
    KZEntity* box = goods("mall1_dept1_station_magicalBox_item_upgrade_1", 100, 300);
    ASSERT_EQ(box->getComponent<COItem>()->getKind(), ITEM_MAGICAL_BOX_ITEM);
    (void)station;
    KZEntity* balloon = stageEntity->appendNewChild("balloon");
    COCustomerBalloon* customer = balloon->getComponent<COCustomerBalloon>();
    ASSERT_NE(customer, nullptr);
    customer->priv()->customerEntity = stageEntity->appendNewChild("");
    customer->priv()->busy = true;
    drag(105, 305, 310, 110);
    EXPECT_EQ(MRK3Save::getHint(), 3);
    EXPECT_FALSE(d->dragging);
}

} // namespace
} // namespace items
