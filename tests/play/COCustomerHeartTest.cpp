// The hearts of a customer's patience row: which picture a fill shows, when a fill counts as a
// change (and tells the stage), and the pop.
#include "PlayTestSupport.h"

#include "play/COCustomerHeart.h"
#include "scene/CO2DAnim.h"

namespace play {
namespace {

class CustomerHeartTest : public PlayStageTest {
protected:
    void SetUp() override {
        PlayStageTest::SetUp();
        writePicture("guiHeart", 20, 18, 220, 30, 60);
        writePicture("guiHeartHalf", 20, 18, 220, 120, 140);
        writePicture("guiHeartEmpty", 20, 18, 90, 90, 90);
        writeType("customerHeart1", "{\"CO2DNode\": {}, \"COCustomerHeart\": {\"basePic\": "
                                    "\"guiHeart\", \"x\": 12, \"y\": 34}}");
    }

    COCustomerHeart* makeHeart() {
        heart = make("customerHeart1");
        return heart->getComponent<COCustomerHeart>();
    }
    std::string shown() const { return heart->getComponent<CO2DAnim>()->getResourceName(); }
    float scaling() const { return heart->getComponent<CO2DNode>()->getScaling(); }

    KZEntity* heart = nullptr;
};

TEST(CustomerHeartPicture, FillChoosesFullHalfOrEmpty) {
    const struct {
        float fill;
        const char* picture;
    } cases[] = {{1.0f, "guiHeart"},      {0.5001f, "guiHeart"},    {0.5f, "guiHeartHalf"},
                 {0.25f, "guiHeartHalf"}, {0.001f, "guiHeartHalf"}, {0.0009f, "guiHeartEmpty"},
                 {0.0f, "guiHeartEmpty"}, {-0.5f, "guiHeartEmpty"}, {7.0f, "guiHeart"}};
    for (const auto& c : cases) {
        EXPECT_EQ(heartPictureFor("guiHeart", c.fill), c.picture) << c.fill;
    }
}

TEST_F(CustomerHeartTest, TypeGivesPictureNameAndPlace) {
    COCustomerHeart* h = makeHeart();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->getBasePic(), "guiHeart");
    CO2DNode* node = heart->getComponent<CO2DNode>();
    EXPECT_FLOAT_EQ(node->getPos().x, 12.0f);
    EXPECT_FLOAT_EQ(node->getPos().y, 34.0f);
    // The sprite and the pop's animator come with the heart itself.
    EXPECT_NE(heart->getComponent<CO2DAnim>(), nullptr);
    EXPECT_NE(heart->getComponent<COAnimate>(), nullptr);
    // The picture waits for the first fill.
    EXPECT_EQ(shown(), "");
    h->setFill(1.0f);
    EXPECT_EQ(shown(), "guiHeart");
    EXPECT_FLOAT_EQ(node->getWidth(), 20.0f);
}

// A fill changes the look unless the shown name is the whole name it asks for: a base that is
// a prefix of the shown name, or another base of the same length, is a change.
TEST_F(CustomerHeartTest, AChangeComparesTheWholeNameAskedFor) {
    writePicture("guiHearx", 20, 18, 10, 10, 10);
    writePicture("guiHearxHalf", 20, 18, 10, 10, 10);
    const struct {
        const char* shown;
        const char* base;
        float fill;
        bool changed;
        const char* after;
    } cases[] = {{"guiHeartHalf", "guiHeart", 0.3f, false, "guiHeartHalf"},
                 {"guiHeartHalf", "guiHeart", 0.0f, true, "guiHeartEmpty"},
                 {"guiHeartHalf", "guiHeart", 1.0f, true, "guiHeart"},
                 {"guiHeart", "guiHeart", 0.3f, true, "guiHeartHalf"},
                 {"guiHeartHalf", "guiHeartHalf", 1.0f, false, "guiHeartHalf"},
                 {"guiHeartHalf", "guiHearx", 0.3f, true, "guiHearxHalf"},
                 {"guiHearxHalf", "guiHeart", 0.3f, true, "guiHeartHalf"}};
    COCustomerHeart* h = makeHeart();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.shown) + " " + c.base);
        heart->getComponent<CO2DAnim>()->setResourceName(c.shown);
        h->setBasePic(c.base);
        h->setFill(c.fill);
        EXPECT_EQ(h->priv()->changed, c.changed);
        EXPECT_EQ(shown(), c.after);
    }
}

TEST_F(CustomerHeartTest, OnlyAChangedLookTellsTheStageAndPops) {
    COPlayStage* stage = makeStage();
    COCustomerHeart* h = makeHeart();
    h->setFill(0.8f);
    EXPECT_TRUE(h->priv()->changed);
    EXPECT_TRUE(stage->priv()->handChanged);

    stage->priv()->handChanged = false;
    // Another full fill: the same picture, no change.
    h->setFill(0.9f);
    EXPECT_FALSE(h->priv()->changed);
    EXPECT_FALSE(stage->priv()->handChanged);
    h->pop(false);
    steps(12);
    EXPECT_FLOAT_EQ(scaling(), 1.0f);

    // Forced, it pops all the same.
    h->pop(true);
    steps(12);
    EXPECT_NEAR(scaling(), 2.0f, 0.05f);

    h->setFill(0.3f);
    EXPECT_EQ(shown(), "guiHeartHalf");
    EXPECT_TRUE(h->priv()->changed);
    EXPECT_TRUE(stage->priv()->handChanged);
}

TEST_F(CustomerHeartTest, PopGrowsToDoubleAndBack) {
    COCustomerHeart* h = makeHeart();
    h->setFill(0.0f);
    EXPECT_EQ(shown(), "guiHeartEmpty");
    h->pop(false);
    EXPECT_FLOAT_EQ(scaling(), 1.0f);
    steps(6);
    EXPECT_NEAR(scaling(), 1.5f, 0.05f);
    steps(6);
    EXPECT_NEAR(scaling(), 2.0f, 0.05f);
    steps(13);
    EXPECT_FLOAT_EQ(scaling(), 1.0f);
    EXPECT_TRUE(heart->getComponent<COAnimate>()->isFinished());
}

TEST_F(CustomerHeartTest, ANewBaseShowsAtTheNextFill) {
    writePicture("guiHeartGold", 20, 18, 250, 200, 40);
    COCustomerHeart* h = makeHeart();
    h->setFill(1.0f);
    h->setBasePic("guiHeartGold");
    EXPECT_EQ(shown(), "guiHeart");
    h->setFill(1.0f);
    EXPECT_EQ(shown(), "guiHeartGold");
    EXPECT_TRUE(h->priv()->changed);
}

TEST_F(CustomerHeartTest, FillsWithoutAStageOnlyChangeThePicture) {
    COCustomerHeart* h = makeHeart();
    ASSERT_EQ(currentPlayStage(), nullptr);
    h->setFill(0.4f);
    EXPECT_EQ(shown(), "guiHeartHalf");
    EXPECT_TRUE(h->priv()->changed);
}

} // namespace
} // namespace play
