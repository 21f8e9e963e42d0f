// Add-ons on goods: where their pictures sit, the list's answers and prices, and presses, hits
// and right clicks on an add-on that count for its goods.
#include "items/StageItemTestSupport.h"

#include "items/COItemAddition.h"

namespace items {
namespace {

// The bell is 20 x 20, so on the 100 x 80 vase there is ample room to press the goods themselves,
// as at (150, 140), without touching it.
constexpr const char* kVase = "mall1_dept1_goods_blue_vase";

// Writes the price table, the pictures and the add-on types first and opens the stage last, so
// whatever is read on opening or with the first entity is already there. Assets a new test needs
// from the start belong before open().
class AdditionTest : public StageItemTest {
protected:
    void SetUp() override {
        StageItemTest::SetUp();
        // The fractions matter: each price is cut to a whole number before the sum, so bell and
        // bow cost 12 + 3 = 15, while 12.7 + 3.5 = 16.2 would give 16.
        writeAsset("station/additionList.xml",
                   play::table({{"name", "price", "stepDownRandom", "stepUpRandom",
                                 "initialRandom", "timer"},
                                {"bell", "12.7", "1", "1", "1", "1"},
                                {"bow", "3.5", "1", "1", "1", "1"}}));
        // Picture and thumbnail have different sizes, and an add-on has a different place on each,
        // so its position tells which of the two the goods are showing.
        writePicture(kVase, 100, 80, 0, 0, 200);
        writePicture(std::string(kVase) + "_tmb", 50, 40, 0, 0, 200);
        for (const char* name : {"bell", "bow"}) {
            writePicture(name, 20, 20, 250, 250, 0);
            writeType(name, "{\"CO2DNode\": {\"width\": 20, \"height\": 20}, \"CO2DAnim\": "
                            "{\"resourceName\": \"" +
                                std::string(name) + "\"}, \"COMouse\": {}}");
        }
        // The ribbon has a node but no COMouse, which makes it the incomplete add-on of the error
        // test.
        writeType("ribbon", "{\"CO2DNode\": {\"width\": 20, \"height\": 20}}");
        open();
    }

    // Attaches the names in the given order, which getAdditions() keeps. With no names the goods
    // still carry the component, with an empty list.
    COItemAddition* withAdditions(KZEntity* entity, const std::vector<std::string>& names) {
        COItemAddition* additions = entity->addComponent<COItemAddition>();
        for (const std::string& name : names) {
            additions->attachAddition(name);
        }
        return additions;
    }
};

TEST_F(AdditionTest, VisualsFollowThePictureAndTheThumbnail) {
    KZEntity* vase = goods(kVase, 100, 100);
    COItemAddition* additions = withAdditions(vase, {"bell"});
    KZEntity* bell = additions->getVisuals()["bell"];
    ASSERT_NE(bell, nullptr);
    EXPECT_EQ(bell->getParent(), vase);
    // The place is relative to the vase, its parent. Fresh goods already use the thumbnail's
    // offset (4, -15); showing the picture moves the bell to (0, 0).
    EXPECT_FLOAT_EQ(posOf(bell).x, 4.0f);
    EXPECT_FLOAT_EQ(posOf(bell).y, -15.0f);
    COItem* item = vase->getComponent<COItem>();
    item->showPicture();
    EXPECT_FLOAT_EQ(posOf(bell).x, 0.0f);
    EXPECT_FLOAT_EQ(posOf(bell).y, 0.0f);
    item->showThumbnail();
    EXPECT_FLOAT_EQ(posOf(bell).x, 4.0f);

    // Without their pictures the goods keep their add-ons and prices; switches move nothing.
    additions->removeAdditionVisuals();
    EXPECT_EQ(bell->getParent(), nullptr);
    EXPECT_TRUE(additions->getVisuals().empty());
    item->showPicture();
    item->showThumbnail();
    // The names outlive the visuals, so prices and matching do not depend on anything being drawn.
    EXPECT_EQ(additions->getAdditions(), std::vector<std::string>{"bell"});
    EXPECT_EQ(additions->getAdditionsPrice(), 12);
}

TEST_F(AdditionTest, TheListAnswersMatchesFirstTokensAndPrices) {
    KZEntity* vase = goods(kVase, 100, 100);
    COItemAddition* additions = withAdditions(vase, {"bell", "bow"});
    using Names = std::vector<std::string>;
    // A request fits when it has as many names as the list and every requested name is in the
    // list, in whatever order. Repeats are not tallied: against bell and bow, two bells pass
    // because both counts are 2, while bell, bow, bow fails with 3 against 2.
    const std::pair<Names, bool> requests[] = {{{"bow", "bell"}, true},
                                               {{"bell"}, false},
                                               {{"bell", "bow", "bow"}, false},
                                               {{"bell", "bell"}, true},
                                               {{"bell", "ribbon"}, false},
                                               {{}, false}};
    for (const auto& request : requests) {
        EXPECT_EQ(additions->matches(request.first), request.second)
            << request.first.size() << " names";
    }
    EXPECT_EQ(additions->getAdditionsPrice(), 15);

    KZEntity* other = goods(kVase, 300, 100);
    // Only the part before the first underscore counts in hasAddition, so a gold bell also answers
    // for a silver one. The price lookup finds no row for bell_gold, although bell has one.
    COItemAddition* gold = withAdditions(other, {"bell_gold"});
    EXPECT_TRUE(gold->hasAddition("bell"));
    EXPECT_TRUE(gold->hasAddition("bell_silver"));
    EXPECT_FALSE(gold->hasAddition("bow"));
    // Unknown to the table: it costs nothing.
    EXPECT_EQ(gold->getAdditionsPrice(), 0);
    EXPECT_TRUE(withAdditions(goods(kVase, 0, 300), {})->matches({}));
}

TEST_F(AdditionTest, APressAHitAndARightClickOnAnAddOnCountForItsGoods) {
    KZEntity* vase = goods(kVase, 100, 100);
    withAdditions(vase, {"bell"});
    // The bell sits at (104, 85)-(124, 105): partly above the vase.
    EXPECT_TRUE(vase->getComponent<COMouse>()->hitTest(10.0f, -10.0f));
    // Seen from the vase, the bell covers x 4 to 24 and y -15 to 5. The point (10, -10) lies in
    // it, while (40, -10) is outside both bell and vase.
    EXPECT_FALSE(vase->getComponent<COMouse>()->hitTest(40.0f, -10.0f));

    // At y 90 the pointer is above the vase, which starts at 100, so the press reaches the bell
    // alone. The 15 pixels to x 125 are enough to start a drag.
    press(110, 90);
    moveTo(125, 90);
    EXPECT_TRUE(d->dragging);
    EXPECT_EQ(d->carriedItems, std::vector<KZEntity*>{vase});
    moveTo(600, 350);
    release(600, 350);
    EXPECT_FALSE(d->dragging);
    EXPECT_TRUE(d->carriedItems.empty());

    // Put down, the goods show their picture and the bell sits on it at (100, 100).
    pickedUp.clear();
    // Earlier steps may have served already, so the count is compared with its value just before
    // the click.
    const int servesBefore = serves;
    rightClick(110, 110);
    EXPECT_EQ(pickedUp, std::vector<KZEntity*>{vase});
    EXPECT_GT(serves, servesBefore);
    EXPECT_FALSE(d->dragging);
}

TEST_F(AdditionTest, AVisualWithoutMouseOrNodeIsAnErrorWithoutConnections) {
    KZEntity* vase = goods(kVase, 100, 100);
    LogCapture log;
    // Pearl has no type at all, ribbon lacks the mouse: one error line for each makes 2. The log
    // capture has to exist before they are attached.
    COItemAddition* additions = withAdditions(vase, {"ribbon", "pearl"});
    EXPECT_EQ(log.count("needs a CO2DNode and a COMouse"), 2);
    EXPECT_EQ(log.count("\"ribbon\" needs a CO2DNode and a COMouse"), 1);
    // Still shown where add-ons go, and taken off with the others.
    KZEntity* ribbon = additions->getVisuals()["ribbon"];
    ASSERT_NE(ribbon, nullptr);
    EXPECT_FLOAT_EQ(posOf(ribbon).x, 4.0f);
    additions->removeAdditionVisuals();
    EXPECT_EQ(ribbon->getParent(), nullptr);
}

TEST_F(AdditionTest, CopiesCarryTheShelfGoodsAddOnsUntilTheyArePutDown) {
    KZEntity* shelf = goods(kVase, 100, 100);
    withAdditions(shelf, {"bell", "bow"});
    // This point is on the vase but clear of the bell, so it is a plain click on the shelf goods.
    click(150, 140);
    ASSERT_EQ(d->carriedItems.size(), 1u);
    KZEntity* copy = d->carriedItems[0];
    COItemAddition* copied = copy->getComponent<COItemAddition>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->getAdditions(), (std::vector<std::string>{"bell", "bow"}));
    EXPECT_EQ(copied->getVisuals().size(), 2u);
    EXPECT_EQ(copied->getVisuals()["bell"]->getParent(), copy);

    stage->putDownItem(copy, true);
    EXPECT_EQ(copy->getComponent<COItemAddition>(), nullptr);
    // Both add-on visuals must be gone. The glow is a child of the copy too and may or may not
    // have been made by now, so it is allowed for.
    EXPECT_EQ(copy->getNumChildren(), 0 + (copy->getComponent<COItem>()->priv()->glowEntity ? 1 : 0));

    // A restock takes the shelf goods' add-ons off as well.
    goodsOf(shelf)->restoreToFloor(true);
    EXPECT_EQ(shelf->getComponent<COItemAddition>(), nullptr);
}

} // namespace
} // namespace items
