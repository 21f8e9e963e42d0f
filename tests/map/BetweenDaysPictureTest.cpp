// The summary and the upgrade screen drawn in software on the generated content, kept as
// pictures under the build folder and checked by pixels.
#include "BetweenDaysTestSupport.h"

#include "map/COSummary.h"
#include "map/COUpgradeStage.h"
#include "map/COUpgradeStagePrivate.h"
#include "play/COPlayStagePrivate.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "ui/CO2DButton.h"
#include "ui/CO2DPLText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

using maptest::GeneratedContentTest;

class BetweenDaysPictureTest : public GeneratedContentTest {};

TEST_F(BetweenDaysPictureTest, TheSummaryOfAMasterDay) {
    MRK3Save::setNumPlay(5);
    // The magical box is open: the hints row, with its icon, stands between stars and hearts.
    MRK3Save::setMallFlag("magicalBox", true);
    KZEntity* summary = root->appendNewChild("summaryScreen");
    summary->getComponent<COSummary>()->setResults(1250, "Rio_Fruit", 3, 0.95f, 10, 7);
    seconds(0.5f);
    renderScreen("summary-fading");
    const Rgb halfway = shot(640, 250);
    seconds(1.0f);
    renderScreen("summary-master");
    const Rgb pad = shot(640, 250);
    EXPECT_GT(pad.r, halfway.r + 40) << "the pad fades in";
    expectShot(640, 250, Rgb{250, 240, 218}, "the pad");
    expectShot(430, 150, Rgb{42, 157, 143}, "the pad's band");
    expectShot(440, 366, Rgb{247, 197, 49}, "the star", 25);
    expectShot(440, 464, Rgb{230, 57, 70}, "the heart", 25);
    expectShot(446, 426, Rgb{123, 44, 191}, "the magical box of the hints row", 40);
    expectShot(60, 60, Rgb{0, 0, 0}, "the dimmer over nothing", 40);
}

TEST_F(BetweenDaysPictureTest, TheUpgradeScreenWithTheRestockBalloon) {
    MRK3Save::setMapTutorialDone(5);
    MRK3Save::setUpgradeHeart(10);
    MRK3Save::setMallFlag("giftStation", true);
    KZEntity* stage = root->appendNewChild("upgradeStage");
    COUpgradeStage* upgrade = stage->getComponent<COUpgradeStage>();
    COUpgradeStagePrivate* d = upgrade->priv();
    upgrade->onAreaMouseIn(d->view->getByKey("z_station_restock_x_area_0"));
    steps(1);
    renderScreen("upgrade-restock-balloon");
    expectShot(640, 200, Rgb{189, 222, 222}, "the shop's wall");
    expectShot(640, 640, Rgb{217, 199, 163}, "the floor as built");
    expectShot(160, 200, Rgb{253, 246, 227}, "the balloon");
    expectShot(220, 320, Rgb{247, 197, 49}, "the buy button", 40);
    // The restock station previews its second level in place of the first.
    expectShot(250, 398, Rgb{244, 162, 97}, "the second slot of level 2");
    expectShot(308, 398, Rgb{215, 95, 65}, "no third slot", 30);
    // The gift station is open, the assembly station not.
    expectShot(550, 450, Rgb{120, 75, 190}, "the gift station", 40);
    expectShot(910, 450, Rgb{70, 70, 70}, "the closed assembly station, grey", 30);
}

namespace {

struct Colour {
    int r, g, b;
};

double luminanceOf(const Colour& c) {
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

double contrastOf(const Colour& a, const Colour& b) {
    const double la = luminanceOf(a), lb = luminanceOf(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// The station names, the floors they serve, the staff places and the floor's heading read on
// every floor the tiles lay, the floor as built, light and dark: of the pixels a label changes
// (the picture drawn half size), two in five or more stand out from a pixel beside them at a
// contrast of 3, the least that large print needs. Dark ink straight on the dark red reaches
// none.
TEST_F(BetweenDaysPictureTest, TheLabelsReadOnEveryFloor) {
    for (const int mall : {1, 2}) {
        MRK3Save::setMall(mall);
        MRK3Save::setReachedMall(mall);
        MRK3Save::setMapTutorialDone(5);
        MRK3Save::setFloorTile();
        for (const char* station :
             {"restock", "giftStation", "assemblyStation", "treat", "magicalBox"}) {
            MRK3Save::setMallFlag(station, true);
            MRK3Save::setStationUpgrade(station, "Slot", 1);
            MRK3Save::setStationUpgrade(station, "Speed", 1);
        }
        for (const int level : {0, 1, 2}) {
            SCOPED_TRACE(std::to_string(mall) + ", floor " + std::to_string(level));
            MRK3Save::setCurrentBg(level);
            KZEntity* stage = root->appendNewChild("upgradeStage");
            COUpgradeStagePrivate* d = stage->getComponent<COUpgradeStage>()->priv();
            steps(1);
            std::vector<KZEntity*> labels;
            for (int i = 0; i < d->view->getNumChildren(); ++i) {
                KZEntity* child = d->view->getChildAt(i);
                const std::string key = child->getKey();
                if (!child->getComponent<CO2DPLText>() || !isVisible(child) ||
                    key == "upgradeTxt_title" || key == "upgradeTxt_YourStarsDigit") {
                    continue; // the status bar's own
                }
                labels.push_back(child);
                if (KZEntity* serves = child->getByKey("serves")) {
                    labels.push_back(serves);
                }
            }
            ASSERT_GE(labels.size(), mall == 1 ? 12u : 6u);
            const std::string name = "upgrade-labels-" + d->world + "-" + std::to_string(level);
            renderScreen(name);
            const std::vector<uint8_t> shown = screen;
            for (KZEntity* label : labels) {
                label->getComponent<CO2DRenderable>()->setVisible(false);
            }
            renderScreen(name + "-bare");
            const std::vector<uint8_t> bare = screen;
            screen = shown;
            for (KZEntity* label : labels) {
                CO2DNode* node = label->getComponent<CO2DNode>();
                const KZ2DVec a = node->localToScreen(KZ2DVec());
                const KZ2DVec b = node->localToScreen(KZ2DVec(node->getWidth(), node->getHeight()));
                int ink = 0, legible = 0;
                // Two pixels clear of the picture's edges, for the neighbours.
                const int top = std::max(int(a.y) / 2, 2),
                          bottom = std::min(int(b.y) / 2, kHeight / 2 - 3);
                const int left = std::max(int(a.x) / 2, 2),
                          right = std::min(int(b.x) / 2, kWidth / 2 - 3);
                for (int y = top; y <= bottom; ++y) {
                    for (int x = left; x <= right; ++x) {
                        const size_t at = (size_t(y) * (kWidth / 2) + x) * 4;
                        if (std::abs(shown[at] - bare[at]) +
                                std::abs(shown[at + 1] - bare[at + 1]) +
                                std::abs(shown[at + 2] - bare[at + 2]) <
                            30) {
                            continue;
                        }
                        ++ink;
                        const Rgb h = shot(2 * x, 2 * y);
                        const Colour here{h.r, h.g, h.b};
                        bool stands = false;
                        for (int dy = -2; dy <= 2 && !stands; ++dy) {
                            for (int dx = -2; dx <= 2 && !stands; ++dx) {
                                const Rgb o = shot(2 * (x + dx), 2 * (y + dy));
                                stands = contrastOf(here, Colour{o.r, o.g, o.b}) >= 3.0;
                            }
                        }
                        legible += stands;
                    }
                }
                const std::string what =
                    label->getKey().empty() ? shownText(label) : label->getKey();
                EXPECT_GT(ink, 20) << what << " draws nothing";
                EXPECT_GE(legible * 5, ink * 2)
                    << what << ": " << legible << " of " << ink << " pixels stand out";
            }
            root->removeChild(stage);
            root->update(0.0f);
        }
    }
}

// The floor's Buy, pointed at from the floor area in each mall, is drawn as the restock
// station's: the same solid button and caption, nothing over it.
TEST_F(BetweenDaysPictureTest, TheFloorsBuyLooksLikeEveryOtherBuy) {
    for (const int mall : {1, 2}) {
        SCOPED_TRACE(mall);
        MRK3Save::setMall(mall);
        MRK3Save::setReachedMall(mall);
        MRK3Save::setMapTutorialDone(5);
        MRK3Save::setUpgradeHeart(10);
        for (const char* station : {"restock", "magicalBox"}) {
            MRK3Save::setStationUpgrade(station, "Slot", 1);
            MRK3Save::setStationUpgrade(station, "Speed", 1);
        }
        KZEntity* stage = root->appendNewChild("upgradeStage");
        COUpgradeStage* upgrade = stage->getComponent<COUpgradeStage>();
        COUpgradeStagePrivate* d = upgrade->priv();
        steps(1);
        CO2DNode* button = d->upgradeButton->getComponent<CO2DNode>();
        const int w = int(button->getWidth()) / 2, h = int(button->getHeight()) / 2;
        ASSERT_GT(w, 20);
        // The button's pixels inside its rounded corners and shadow, at half size, as drawn
        // where the balloon put it.
        const auto pixelsOfBuy = [&](const std::string& picture) {
            renderScreen(picture);
            const KZ2DVec at = button->localToScreen(KZ2DVec());
            std::vector<Rgb> pixels;
            for (int y = 3; y < h - 4; ++y) {
                for (int x = 4; x < w - 4; ++x) {
                    pixels.push_back(shot(int(at.x) + 2 * x, int(at.y) + 2 * y));
                }
            }
            return pixels;
        };
        upgrade->onAreaMouseIn(d->view->getByKey("z_station_restock_x_area_0"));
        steps(1);
        ASSERT_TRUE(isVisible(d->upgradeButton));
        const std::vector<Rgb> restock = pixelsOfBuy("upgrade-restock-buy-" + d->world);
        upgrade->hidePad();
        upgrade->onFloorAreaMouseIn(d->floorArea);
        steps(1);
        ASSERT_TRUE(isVisible(d->upgradeButton));
        ASSERT_TRUE(isEnabled(d->upgradeButton));
        const std::vector<Rgb> floor = pixelsOfBuy("upgrade-floor-buy-" + d->world);
        int differ = 0;
        for (size_t i = 0; i < floor.size(); ++i) {
            differ += std::abs(floor[i].r - restock[i].r) + std::abs(floor[i].g - restock[i].g) +
                          std::abs(floor[i].b - restock[i].b) >
                      40;
        }
        EXPECT_LT(differ, int(floor.size()) / 50) << differ << " of " << floor.size();
        expectShot(int(button->localToScreen(KZ2DVec(20, 24)).x),
                   int(button->localToScreen(KZ2DVec(20, 24)).y), Rgb{247, 197, 49}, "the Buy", 40);
        root->removeChild(stage);
        root->update(0.0f);
    }
}

// A day that ends with goods in the hand: the summary's dimming covers the floor, the hand
// included, and nothing of the floor shows through the pad while it fades in.
TEST_F(BetweenDaysPictureTest, TheSummaryCoversAHandLeftFullWhenTheDayEnds) {
    MRK3Save::setNumPlay(5);
    KZEntity* stageEntity = root->appendNewChild("Rio_Fruit");
    seconds(0.5f);
    COPlayStage* stage = stageEntity->getComponent<COPlayStage>();
    ASSERT_NE(stage, nullptr);
    COPlayStagePrivate* d = stage->priv();
    KZEntity* ok = d->introPad->getByKey("pad.ok");
    ok->getComponent<CO2DButton>()->eventClick.raise(ok);
    seconds(4.0f);
    // Three goods taken from the shelves as the player takes them, held in the pad's middle.
    std::vector<KZEntity*> goods;
    for (const auto& byName : d->goodsItems) {
        for (const auto& byColor : byName.second) {
            goods.push_back(byColor.second.front());
        }
    }
    for (KZEntity* item : goods) {
        if (d->carriedItems.size() < 3u) {
            CO2DNode* node = item->getComponent<CO2DNode>();
            const KZ2DVec at =
                node->localToScreen(KZ2DVec(node->getWidth() / 2, node->getHeight() / 2));
            click(int(at.x), int(at.y));
            steps(2);
        }
    }
    ASSERT_EQ(d->carriedItems.size(), 3u);
    // Held beside the pad's place.
    hover(1040, 560);
    steps(2);
    CO2DNode* heldNode = d->carriedItems.front()->getComponent<CO2DNode>();
    const KZ2DVec heldAt =
        heldNode->localToScreen(KZ2DVec(heldNode->getWidth() / 2, heldNode->getHeight() / 2));
    ASSERT_GT(heldAt.x, 960.0f);
    renderScreen("summary-hand-day");
    const Rgb inHand = shot(int(heldAt.x), int(heldAt.y));

    // The clock runs out with the goal reached; the summary opens once the customers are gone.
    d->takings = d->goal + 1;
    d->dayTimer->elapsed = d->dayTimer->interval - 0.01f;
    for (int i = 0; i < 60 * 120 && !d->summary; ++i) {
        steps(1);
    }
    ASSERT_NE(d->summary, nullptr);
    ASSERT_EQ(d->carriedItems.size(), 3u) << "the hand is still full";
    seconds(0.3f);
    renderScreen("summary-hand-fading");
    // The goods darkened with the floor.
    const Rgb dimmedGoods = shot(int(heldAt.x), int(heldAt.y));
    EXPECT_LT(dimmedGoods.r + dimmedGoods.g + dimmedGoods.b, (inHand.r + inHand.g + inHand.b) * 3 / 5)
        << "the goods in the hand darkened as the floor";
    // Under the pad, in its empty margins, each row reads the same at the left and the right
    // edge, over the floor's sign, its shelves, counter and wall alike: the pad, part faded
    // in, over its shade, whatever lies below.
    for (const int y : {230, 300, 420, 520}) {
        expectShot(335, y, shot(935, y), "the pad's row " + std::to_string(y), 6);
    }
    expectShot(490, 147, shot(850, 147), "the pad's band over the floor's sign", 6);
    seconds(1.0f);
    renderScreen("summary-hand-shown");
    expectShot(640, 250, Rgb{250, 240, 218}, "the pad");
}
