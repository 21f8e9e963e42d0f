#include "frontend/COCredit.h"

#include "base/MRK3Save.h"
#include "game/FrontEndTestSupport.h"
#include "scene/COAnimate.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace frontend;

namespace {

constexpr int kOkX = 560, kOkY = 360;

// Content of two lines, at y 0 and y 900 (the lower one 100 high): 1000 pixels in all.
class CreditTest : public FrontEndTest {
public:
    void SetUp() override {
        FrontEndTest::SetUp();
        writePicture("ok", 60, 30, 0, 200, 0);
        ASSERT_TRUE(PLProfileSystem::instance()->addUser("anna"));
    }

    // `windowed`: the content scrolls inside a keyed window that clips it to the frame's
    // inner area, 20 pixels in from its top and its bottom.
    KZEntity* pad(const std::string& settings = "\"pps\": 50, \"freeze\": 2",
                  bool windowed = false) {
        const std::string content =
            box("", 10, 0, 200, 40, rgb(1, 1, 1)) + ", " + box("", 10, 900, 200, 100, rgb(1, 0, 0));
        std::string scroll =
            "{\"key\": \"container\", \"CO2DNode\": {\"pos\": " + at(windowed ? 0 : 40, 0) +
            "}, \"COAnimate\": {}, \"children\": [" + content + "]}";
        if (windowed) {
            scroll = "{\"key\": \"lines\", \"CO2DNode\": {\"pos\": " + at(40, 20) +
                     ", \"width\": 400, \"height\": 260}, \"CO2DRenderable\": "
                     "{\"clipContents\": true}, \"children\": [" +
                     scroll + "]}";
        }
        writeType("creditsPad", "{\"CO2DNode\": {}, \"COCredit\": {" + settings +
                                    "}, \"children\": [" + scroll + ", " +
                                    box("pad", 40, 0, 400, 300, rgb(0, 0, 0.5f), "\"zorder\": -1") +
                                    ", " + button("ok", "ok", 530, 345) + "]}");
        windowedPad = windowed;
        return make("creditsPad");
    }
    KZEntity* container(KZEntity* pad) const {
        return pad->getByKey(windowedPad ? "lines.container" : "container");
    }
    bool windowedPad = false;
    float contentY(KZEntity* pad) const {
        return container(pad)->getComponent<CO2DNode>()->getPos().y;
    }
    static COCredit* credit(KZEntity* pad) { return pad->getComponent<COCredit>(); }
};

TEST_F(CreditTest, ScrollKeysFollowTheContentHeightSpeedAndPause) {
    KZEntity* entity = pad();
    steps(1);
    KZAnimation* animation = credit(entity)->getAnimation();
    ASSERT_NE(animation, nullptr);
    ASSERT_EQ(animation->tracks().size(), 1u);
    std::vector<std::pair<float, float>> keys;
    for (const KZPropAnimationKeyPtr& key :
         animation->tracks().begin()->second->keys().elements()) {
        keys.emplace_back(key->time, key->value);
    }
    const std::vector<std::pair<float, float>> expected = {
        {0.0f, 0.0f}, {2.0f, 0.0f}, {22.0f, -1000.0f}, {22.0001f, 620.0f}, {34.4f, 0.0f}};
    ASSERT_EQ(keys.size(), expected.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_NEAR(keys[i].first, expected[i].first, 1e-4) << i;
        EXPECT_FLOAT_EQ(keys[i].second, expected[i].second) << i;
    }
    EXPECT_TRUE(container(entity)->getComponent<COAnimate>()->isLooping());
}

TEST_F(CreditTest, ContentHoldsRisesJumpsBelowAndComesBackInALoop) {
    KZEntity* entity = pad();
    steps(60); // 1 s: still held
    EXPECT_FLOAT_EQ(contentY(entity), 0.0f);
    steps(11 * 60); // 12 s: 10 s of rising at 50 px/s
    EXPECT_NEAR(contentY(entity), -500.0f, 2.0f);
    KZAnimation* first = credit(entity)->getAnimation();
    steps(10 * 60 + 1); // just after 22 s: below the frame
    EXPECT_NEAR(contentY(entity), 620.0f, 2.0f);
    steps(12 * 60 + 24); // 34.4 s: back in place, then held again
    EXPECT_NEAR(contentY(entity), 0.0f, 2.0f);
    steps(60);
    EXPECT_NEAR(contentY(entity), 0.0f, 2.0f);
    EXPECT_EQ(credit(entity)->getAnimation(), first);
}

TEST_F(CreditTest, TheScrollingAreaTakesTheFramesSize) {
    for (const bool windowed : {false, true}) {
        SCOPED_TRACE(windowed ? "in a window" : "on the pad");
        KZEntity* entity = pad("\"pps\": 50, \"freeze\": 2", windowed);
        CO2DNode* area = container(entity)->getComponent<CO2DNode>();
        EXPECT_FLOAT_EQ(area->getWidth(), 400.0f);
        EXPECT_FLOAT_EQ(area->getHeight(), 300.0f);
        steps(12 * 60);
        EXPECT_NEAR(contentY(entity), -500.0f, 2.0f) << "the content scrolls";
        entity->removeFromParent();
        root->update(0.0f);
        KZEntityTypeMgr::destroy();
    }
}

// In its window, the content shows only inside the window: the upper line held across the
// window's top edge shows below it and not above it.
TEST_F(CreditTest, AWindowClipsTheScrolledContentToTheFramesInnerArea) {
    KZEntity* entity = pad("\"pps\": 50, \"freeze\": 2", true);
    steps(2 * 60 + 30); // risen by 25: the white line at -25..15 in the window, 20 down
    EXPECT_NEAR(contentY(entity), -25.0f, 2.0f);
    render("credits-window");
    expectPixel(100, 10, 0, 0, 128); // above the window: the frame
    expectPixel(100, 30, 255, 255, 255);
}

TEST_F(CreditTest, NoSpeedOrNoSettingsMeansNoScroll) {
    for (const char* settings : {"\"pps\": 0, \"freeze\": 1", "\"pps\": -5", ""}) {
        SCOPED_TRACE(settings);
        KZEntity* entity = pad(settings);
        steps(120);
        EXPECT_EQ(credit(entity)->getAnimation(), nullptr);
        EXPECT_FLOAT_EQ(contentY(entity), 0.0f);
        entity->removeFromParent();
        root->update(0.0f);
        KZEntityTypeMgr::destroy();
    }
}

TEST_F(CreditTest, OkClosesAndOnlyTheEndingsFirstCreditsAtMallSixLeadOnAndSave) {
    struct Case {
        const char* name;
        int reachedMall;
        bool endCredits;
        bool shownBefore;
        bool leadsOn;
    };
    const Case cases[] = {
        {"before mall 6", 5, true, false, false},
        {"the ending at mall 6", 6, true, false, true},
        {"the ending seen before", 6, true, true, false},
        {"from the options at mall 6", 6, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PLProfileSystem::destroy();
        PLProfileSystem* profiles = PLProfileSystem::instance();
        ASSERT_TRUE(profiles->switchUser("anna"));
        profiles->getUserSet()->clear();
        MRK3Save::setReachedMall(c.reachedMall);
        if (c.shownBefore) {
            MRK3Save::setEndGameCreditShown();
        }
        profiles->save();
        KZEntity* entity = pad();
        credit(entity)->setFromOptions(!c.endCredits);
        steps(1);
        LogCapture log;
        const int children = root->getNumChildren() - 1; // the pad goes
        click(kOkX, kOkY);
        EXPECT_EQ(entity->getParent(), nullptr);
        EXPECT_EQ(log.count("no world map for mall"), c.leadsOn ? 1 : 0);
        // Without a map, the main menu follows the ending's credits; the fixture has none
        // either, which the player is told.
        EXPECT_EQ(log.count("mainMenu.kze is missing"), c.leadsOn ? 1 : 0);
        EXPECT_EQ(root->getNumChildren(), children);
        while (root->getNumChildren() > children) {
            root->removeChildAt(root->getNumChildren() - 1);
        }
        // What reached the disk.
        PLProfileSystem::destroy();
        ASSERT_TRUE(PLProfileSystem::instance()->switchUser("anna"));
        EXPECT_EQ(MRK3Save::isEndGameCreditShown(), c.leadsOn || c.shownBefore);
        root->update(0.0f);
        KZEntityTypeMgr::destroy();
    }
}

TEST_F(CreditTest, PadDrawsTheFrameTheScrolledContentAndTheButton) {
    KZEntity* entity = pad();
    steps(16 * 60);
    EXPECT_NEAR(contentY(entity), -700.0f, 2.0f);
    render("credits-scrolling");
    // Risen by 700: the lower red line (900..1000) stands at 200..300 over the frame, the
    // upper white one has left the screen.
    expectPixel(100, 250, 255, 0, 0);
    expectPixel(100, 150, 0, 0, 128); // the frame behind the content
    expectPixel(300, 250, 0, 0, 128); // beside the line
    expectPixel(100, 310, 0, 0, 0);   // below the line and the frame
    expectPixel(kOkX, kOkY, 0, 200, 0);
}

} // namespace
