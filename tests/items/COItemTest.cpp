/*
 * Checks the item component that other stage objects build on, and the token lookups used to read
 * picture names. The first picture name an item gets is split at its underscores and fixes its
 * kind, name and colour; later names change just what is drawn. From the current name the item
 * derives its thumbnail, and it notes when goods have no picture to show. It also keeps a resting
 * place, with anchor and z-order, to which it can be sent back after being moved.
 */
#include "items/ItemTestSupport.h"

#include "scene/KZAnimation.h"
#include "support/LogCapture.h"

#include <vector>

namespace items {
namespace {

// A miss in indexOfString gives 0, the same as a hit at the front, so a caller that must tell them
// apart asks containsString first. The others answer a miss with an empty string or false.
TEST(ItemStrings, TokenListLookups) {
    const std::vector<std::string> list = {"mall1", "dept1", "station", "upgrade", "2", "last"};
    EXPECT_TRUE(containsString(list, "upgrade"));
    EXPECT_FALSE(containsString(list, "upgrad"));
    EXPECT_FALSE(containsString({}, ""));
    // A miss and a hit at the front look the same to callers.
    EXPECT_EQ(indexOfString(list, "mall1"), 0);
    EXPECT_EQ(indexOfString(list, "missing"), 0);
    EXPECT_EQ(indexOfString(list, "2"), 4);
    EXPECT_EQ(stringAfter(list, "upgrade"), "2");
    EXPECT_EQ(stringAfter(list, "missing"), "");
    // The word is there but nothing follows it, so the answer is empty and there is no read past
    // the end.
    EXPECT_EQ(stringAfter(list, "last"), "");
    EXPECT_TRUE(hasStringAt(list, 2, "station"));
    EXPECT_FALSE(hasStringAt(list, 3, "station"));
    // The list has six entries, so 6 is the first index past the end. It must be refused and not
    // read.
    EXPECT_FALSE(hasStringAt(list, 6, "station"));
    EXPECT_TRUE(hasIndex(list, 5));
    EXPECT_FALSE(hasIndex(list, 6));
}

// The name is split at underscores and empty tokens are dropped, so doubled or trailing
// underscores change nothing. Token 2 gives the kind, token 3 the colour and token 4 the name,
// which is why four tokens are too few for goods.
TEST_F(ItemTest, TheFirstPictureNameDecidesKindAndNames) {
    struct Case {
        const char* picName;
        int kind;
        const char* name;
        const char* color;
    };
    // Scenery comes in two forms: with noClick the whole picture name becomes the item's name,
    // while an unknown word such as chair leaves name and colour empty. A dye in token 2 counts as
    // an add-on.
    const Case cases[] = {
        {"magicalBox", ITEM_MAGICAL_BOX, "magicalBox", ""},
        // Only the exact word is the box; a longer name is read by its tokens.
        {"magicalBoxes_dept1_goods_red_shirt", ITEM_GOODS, "shirt", "red"},
        // Token 1 is looked at before token 2.
        {"mall1_tagX2", ITEM_TAG_X2, "tagX2", ""},
        {"mall1_dept2_noClick_wall", ITEM_SCENERY, "mall1_dept2_noClick_wall", ""},
        {"mall1_dept2_goods_red_shirt", ITEM_GOODS, "shirt", "red"},
        {"mall1__dept2_goods__red_shirt_", ITEM_GOODS, "shirt", "red"},
        {"mall1_dept2_label_blue_hat", ITEM_LABEL, "hat", "blue"},
        {"mall1_dept2_assembled_noColor_cake", ITEM_ASSEMBLED, "cake", "noColor"},
        {"mall1_dept2_addOn_noColor_ribbon", ITEM_ADDON, "ribbon", "noColor"},
        {"mall1_dept2_dye_pink_paint", ITEM_ADDON, "paint", "pink"},
        {"mall1_dept2_revertArea_red_shirt", ITEM_REVERT_AREA, "shirt", "red"},
        {"mall1_dept2_NPC_clerk", ITEM_NPC, "", ""},
        {"mall1_dept2_chair_red_seat", ITEM_SCENERY, "", ""},
        // Too short for the grammar: an error line and no kind.
        {"mall1_dept2", ITEM_SCENERY, "", ""},
        {"mall1_dept2_goods_red", ITEM_SCENERY, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picName);
        COItem* item = itemOf(makeItem(c.picName));
        EXPECT_EQ(item->getKind(), c.kind);
        EXPECT_EQ(item->getName(), c.name);
        EXPECT_EQ(item->getColor(), c.color);
        // The name is kept as it was given, stray underscores included.
        EXPECT_EQ(item->getFirstPicName(), c.picName);
    }
}

TEST_F(ItemTest, ALaterPictureChangesOnlyThePicture) {
    // All three pictures exist, so the name read back from the sprite tells which one was really
    // loaded.
    writePicture("mall1_dept2_goods_red_shirt", 8, 8, 200, 0, 0);
    writePicture("mall1_dept2_goods_red_shirt_tmb", 4, 4, 200, 0, 0);
    writePicture("mall1_dept2_goods_red_shirt_open", 8, 8, 0, 200, 0);
    KZEntity* entity = makeItem("mall1_dept2_goods_red_shirt");
    COItem* item = itemOf(entity);
    EXPECT_EQ(shown(entity), "mall1_dept2_goods_red_shirt");

    item->setPicName("mall1_dept2_goods_red_shirt_open");
    EXPECT_EQ(item->getPicName(), "mall1_dept2_goods_red_shirt_open");
    EXPECT_EQ(shown(entity), "mall1_dept2_goods_red_shirt_open");
    EXPECT_EQ(item->getFirstPicName(), "mall1_dept2_goods_red_shirt");
    EXPECT_EQ(item->getKind(), ITEM_GOODS);
    EXPECT_EQ(item->getName(), "shirt");

    // Back to the first picture, since a thumbnail was written for that name alone.
    item->setPicName("mall1_dept2_goods_red_shirt");
    // Connected after the earlier picture changes, so the counts cover just the two calls below.
    item->eventThumbnailShown.connect(this, &ItemTest::onThumbnail);
    item->eventPictureShown.connect(this, &ItemTest::onPicture);
    item->showThumbnail();
    EXPECT_EQ(shown(entity), "mall1_dept2_goods_red_shirt_tmb");
    EXPECT_TRUE(item->priv()->thumbnailShown);
    item->showPicture();
    EXPECT_EQ(shown(entity), "mall1_dept2_goods_red_shirt");
    EXPECT_FALSE(item->priv()->thumbnailShown);
    EXPECT_EQ(thumbnails, 1);
    EXPECT_EQ(pictures, 1);
}

TEST_F(ItemTest, AnUnknownPictureLeavesTheSpriteEmptyAndKeepsTheKind) {
    // Goods nobody can see or pick up are damaged content; other objects may go without.
    const struct {
        const char* picName;
        int kind;
        const char* error; // null: no error line
    } cases[] = {
        {"mall1_dept2_goods_red_missing", ITEM_GOODS,
         "no picture \"mall1_dept2_goods_red_missing\" for the goods \"missing\" \"red\""},
        {"mall1_dept2_label_red_missing", ITEM_LABEL, nullptr},
        {"mall1_dept2_noClick_missing", ITEM_SCENERY, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picName);
        // The error is logged while the item is being made, so the capture has to start first.
        LogCapture log;
        KZEntity* entity = makeItem(c.picName);
        EXPECT_EQ(shown(entity), "");
        EXPECT_EQ(itemOf(entity)->getKind(), c.kind);
        // Counts all unexpected error lines and not just the one looked for, so labels and scenery
        // must stay silent.
        EXPECT_EQ(unexpectedErrorLines(log.text()), c.error ? 1 : 0) << log.text();
        if (c.error) {
            EXPECT_EQ(log.count(c.error), 1) << log.text();
        }
    }
}

// Goods whose picture is missing, or is there but does not decode, show nothing: they are
// kept off the floor's supply, so no customer asks for them.
TEST_F(ItemTest, GoodsWhosePictureDoesNotShowAreMarked) {
    writePicture("mall1_dept2_goods_red_fine", 8, 8, 0, 200, 0);
    // Starts with the PNG signature and goes on with plain text: the file is found, but decoding
    // it fails. It must be marked just like an absent one.
    writeAsset("mall1_dept2_goods_red_garbled.png", "\x89PNG\r\n\x1a\n not a picture");
    const struct {
        const char* picName;
        bool missing;
    } cases[] = {
        {"mall1_dept2_goods_red_fine", false},
        {"mall1_dept2_goods_red_absent", true},
        {"mall1_dept2_goods_red_garbled", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picName);
        LogCapture log;
        EXPECT_EQ(itemOf(makeItem(c.picName))->isPictureMissing(), c.missing);
        EXPECT_EQ(log.count("no picture \"" + std::string(c.picName) + "\""), c.missing ? 1 : 0)
            << log.text();
    }
}

TEST_F(ItemTest, ThumbnailNamesBySpecialKinds) {
    EXPECT_EQ(itemOf(makeItem("magicalBox"))->getThumbnailName(), "itemMagicalBox_tmb");
    EXPECT_EQ(itemOf(makeItem("mall1_tagX2"))->getThumbnailName(), "itemX2Tag_tmb");
    COItem* dye = itemOf(makeItem("mall1_dept2_station_dye_0"));
    // The kind is set by hand, which shows that the thumbnail follows the kind here; the picture
    // name itself has another ending.
    dye->priv()->kind = ITEM_DYE_STATION;
    EXPECT_EQ(dye->getThumbnailName(), "dyeStation_tmb");
    // Ordinary goods get _tmb added to their picture name, whether or not such a picture exists.
    EXPECT_EQ(itemOf(makeItem("mall1_dept2_goods_red_hat"))->getThumbnailName(),
              "mall1_dept2_goods_red_hat_tmb");
}

TEST_F(ItemTest, PlacesAndTheRestingZOrder) {
    KZEntity* entity = makeItem("mall1_dept2_goods_red_shirt", 30, 40, 7);
    COItem* item = itemOf(entity);
    // The z-order it was first attached with is where it comes back to.
    EXPECT_EQ(item->priv()->restZOrder, 7);
    EXPECT_EQ(item->priv()->restX, 30);
    EXPECT_EQ(item->priv()->restY, 40);

    CO2DNode* node = entity->getComponent<CO2DNode>();
    // setX and setY take the top left corner, and the item stores the anchor point. With a centre
    // anchor, 200 + 101 / 2 gives 250, the half pixel being dropped, and 100 + 40 / 2 gives 120.
    node->setRefPosType(CO2D_CENTER);
    node->setWidth(101);
    node->setHeight(40);
    item->setX(200);
    item->setY(100);
    EXPECT_EQ(item->getX(), 250);
    EXPECT_EQ(item->getY(), 120);
    EXPECT_FLOAT_EQ(node->getPos().x, 250.0f);

    // Leaves the item as a drag might: raised, with another anchor and in another place.
    entity->changeZOrder(2000, false);
    node->setRefPosType(CO2D_TOPLEFT);
    node->setPos(5, 5);
    // The resting place is made to differ from the place set through setX and setY, so the two
    // ways back can be told apart.
    item->priv()->restRefPosType = CO2D_CENTER;
    item->priv()->restX = 60;
    item->priv()->restY = 70;
    // Restores z-order, anchor and resting position together; returnToPlace below goes to the
    // stored (250, 120) instead.
    item->returnToRestPlace();
    EXPECT_EQ(entity->zOrder(), 7);
    EXPECT_EQ(node->getRefPosType(), CO2D_CENTER);
    EXPECT_FLOAT_EQ(node->getPos().x, 60.0f);
    item->returnToPlace();
    EXPECT_FLOAT_EQ(node->getPos().x, 250.0f);
    EXPECT_FLOAT_EQ(node->getPos().y, 120.0f);

    // Moving it to another parent later does not change where it rests.
    KZEntityPtr keep = entity->removeFromParent();
    // Attached again with z-order 3, yet the 7 of the first attachment stays.
    root->addChild(keep, 3);
    EXPECT_EQ(item->priv()->restZOrder, 7);
}

TEST_F(ItemTest, ComponentsTheTypeAlreadyGaveAreUsed) {
    // The width of 33 marks the node the type gave. Had the item made a node of its own, that
    // width would be lost and the type's settings with it.
    writeType("givenSprite", "{\"CO2DNode\": {\"width\": 33}, \"CO2DAnim\": {}, "
                             "\"COItem\": {\"picName\": \"mall1_dept2_noClick_wall\"}}");
    KZEntity* entity = root->addNewChild(0, "givenSprite");
    COItem* item = itemOf(entity);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->priv()->node, entity->getComponent<CO2DNode>());
    EXPECT_FLOAT_EQ(item->priv()->node->getWidth(), 33.0f);
    EXPECT_EQ(item->priv()->anim, entity->getComponent<CO2DAnim>());
}

} // namespace
} // namespace items
