/*
 * Exercises a help pad whose child entities, keyed by number, are pages shown one at a time, with
 * previous, next and skip buttons that the component adds on its first update. The fixture writes
 * the button pictures and types first, then writes a pad type from a list of page keys, makes it
 * and steps once. From there the tests click at screen points and look at the current page, the
 * visible pages, which buttons are enabled, and the drawn pixels.
 */
#include "frontend/COHelp.h"

#include "game/FrontEndTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace frontend;

namespace {

// Buttons below the pages: previous at x 340, next at 420, skip at 500, all at y 340.
constexpr int kPrevX = 350, kNextX = 430, kSkipX = 510, kButtonY = 350;

class HelpTest : public FrontEndTest {
public:
    void SetUp() override {
        FrontEndTest::SetUp();
        writePicture("prev", 60, 30, 0, 0, 255);
        writePicture("next", 60, 30, 0, 255, 0);
        writePicture("skip", 60, 30, 255, 0, 0);
        // The component makes its buttons from these three types, so they must be written before a
        // pad gets its first update. Each picture is 60 wide and starts 80 after the one before,
        // so the click points, 10 inside each corner, hit one button only.
        writeType("helpPreviousButton", button("", "prev", 340, 340));
        writeType("helpNextButton", button("", "next", 420, 340));
        writeType("helpSkipButton", button("", "skip", 500, 340));
    }

    // A pad whose pages carry the keys given; only the first is visible.
    KZEntity* pad(const std::vector<std::string>& keys) {
        std::string children;
        for (size_t i = 0; i < keys.size(); ++i) {
            // The first page gets 0.2 and the second 0.4, which the drawing test reads back as 0.2
            // * 255 = 51 and 0.4 * 255 = 102.
            const float shade = 0.2f + 0.2f * float(i);
            children += (i ? ", " : "") + page(keys[i], shade, i == 0);
        }
        writeType("helpPad",
                  "{\"CO2DNode\": {}, \"COHelp\": {}, \"children\": [" + children + "]}");
        KZEntity* entity = make("helpPad");
        // Without this step the pad would have no buttons yet, and the getters for them would
        // return null.
        steps(1);
        return entity;
    }
    static std::string page(const std::string& key, float shade, bool visible) {
        return "{\"key\": \"" + key + "\", \"CO2DNode\": {\"pos\": " + at(20, 20) +
               ", \"width\": 300, \"height\": 200}, \"CO2DRenderable\": {\"drawBG\": true, "
               "\"visible\": " +
               (visible ? "true" : "false") + ", \"bgColor\": " + rgb(shade, shade, 0) + "}}";
    }
    static COHelp* help(KZEntity* pad) { return pad->getComponent<COHelp>(); }
    std::vector<std::string> visiblePages(KZEntity* pad) {
        std::vector<std::string> shown;
        // Only the keys 0 to 4 are looked up, so a case with a higher page key needs this list
        // extended. Keys the pad lacks are skipped.
        for (const char* key : {"0", "1", "2", "3", "4"}) {
            if (KZEntity* page = pad->getByKey(key); page && isVisible(page)) {
                shown.push_back(key);
            }
        }
        return shown;
    }
};

TEST_F(HelpTest, PagesTurnOneAtATimeBetweenTheEndsWithTheEndButtonsDisabled) {
    struct Case {
        const char* name;
        std::vector<std::string> pages;
        std::vector<int> clicks; // x of each button clicked in turn
        int page;
        bool previousEnabled;
        bool nextEnabled;
    };
    // The pad starts on page 1 wherever the other keys lie, and a neighbour counts only if its key
    // exists. With pages 1, 2 and 4, the first click on next leads to 2; key 3 is absent, so next
    // is disabled, the second click does nothing and page 4 is never reached.
    const Case cases[] = {
        {"a single page", {"1"}, {}, 1, false, false},
        {"a single page ignores both", {"1"}, {kNextX, kPrevX}, 1, false, false},
        {"first of three", {"1", "2", "3"}, {}, 1, false, true},
        {"last of three", {"1", "2", "3"}, {kNextX, kNextX}, 3, true, false},
        {"past the last stays", {"1", "2", "3"}, {kNextX, kNextX, kNextX}, 3, true, false},
        {"back to the first", {"1", "2", "3"}, {kNextX, kNextX, kPrevX, kPrevX}, 1, false, true},
        {"a gap ends the pages", {"1", "2", "4"}, {kNextX, kNextX}, 2, true, false},
        {"a page 0 enables previous at once", {"1", "0"}, {}, 1, true, false},
        {"and leads to it", {"1", "0"}, {kPrevX}, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KZEntity* entity = pad(c.pages);
        for (int x : c.clicks) {
            click(x, kButtonY);
        }
        EXPECT_EQ(help(entity)->getPage(), c.page);
        // Comparing the whole list also proves that the page turned away from was hidden.
        EXPECT_EQ(visiblePages(entity), std::vector<std::string>{std::to_string(c.page)});
        EXPECT_EQ(isEnabled(help(entity)->getPreviousButton()), c.previousEnabled);
        EXPECT_EQ(isEnabled(help(entity)->getNextButton()), c.nextEnabled);
        entity->removeFromParent();
        root->update(0.0f);
        // The next case writes helpPad again with other pages, so the loaded types are dropped
        // once the old pad has left the tree.
        KZEntityTypeMgr::destroy();
    }
}

TEST_F(HelpTest, ButtonsComeWithTheFirstUpdateOnlyOnce) {
    // The pad is written here because the fixture's own helper already steps once, which would
    // hide the state before the first update.
    writeType("helpPad", "{\"CO2DNode\": {}, \"COHelp\": {}, \"children\": [" +
                             box("1", 0, 0, 10, 10, rgb(1, 1, 1)) + "]}");
    KZEntity* entity = make("helpPad");
    EXPECT_EQ(help(entity)->getSkipButton(), nullptr);
    // Buttons added on each update would leave 1 + 3 * 3 = 10 children after three steps instead
    // of 4.
    steps(3);
    ASSERT_NE(help(entity)->getSkipButton(), nullptr);
    // The page and the three buttons.
    EXPECT_EQ(entity->getNumChildren(), 4);
}

TEST_F(HelpTest, SkipDisablesItselfAndClosesThePadInOneClick) {
    KZEntity* entity = pad({"1", "2"});
    // The click takes the pad off the tree; this reference keeps it and its skip button alive for
    // the checks that follow.
    KZEntityPtr held = entity->selfRef();
    KZEntity* skip = help(entity)->getSkipButton();
    click(kSkipX, kButtonY);
    EXPECT_EQ(entity->getParent(), nullptr);
    EXPECT_FALSE(isEnabled(skip));
}

TEST_F(HelpTest, AMissingPageRenderableIsAnErrorLineAndThePageStillTurns) {
    writeType("helpPad", "{\"CO2DNode\": {}, \"COHelp\": {}, \"children\": [{\"key\": \"1\"}, " +
                             box("2", 0, 0, 10, 10, rgb(1, 1, 1)) + "]}");
    KZEntity* entity = make("helpPad");
    steps(1);
    // Capturing starts after the first step, so the count covers what the click logs when it tries
    // to hide page 1.
    LogCapture log;
    click(kNextX, kButtonY);
    EXPECT_EQ(help(entity)->getPage(), 2);
    EXPECT_EQ(log.count("COHelp: \"1\" has no CO2DRenderable"), 1);
}

TEST_F(HelpTest, PadDrawsItsPageAndButtons) {
    KZEntity* entity = pad({"1", "2"});
    render("help-page-1");
    expectPixel(100, 100, 51, 51, 0); // page 1
    expectPixel(kPrevX, kButtonY, 0, 0, 255);
    expectPixel(kNextX, kButtonY, 0, 255, 0);
    expectPixel(kSkipX, kButtonY, 255, 0, 0);
    expectPixel(600, 20, 0, 0, 0);
    click(kNextX, kButtonY);
    render("help-page-2");
    expectPixel(100, 100, 102, 102, 0); // page 2
    EXPECT_EQ(help(entity)->getPage(), 2);
}

} // namespace
