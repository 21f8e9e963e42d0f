// The summary and the upgrade screen drawn in software on the generated content, kept as
// pictures under the build folder and checked by pixels.
#include "BetweenDaysTestSupport.h"

#include "map/COSummary.h"
#include "map/COUpgradeStage.h"
#include "map/COUpgradeStagePrivate.h"
#include "play/COPlayStagePrivate.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COMouse.h"
#include "tutorial/COTutorial.h"
#include "ui/CO2DButton.h"
#include "ui/CO2DPLText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <ostream>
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
    expectShot(640, 130, Rgb{200, 230, 227}, "the shop's wall");
    expectShot(640, 640, Rgb{217, 199, 163}, "the floor as built");
    expectShot(300, 150, Rgb{253, 246, 227}, "the balloon");
    expectShot(160, 168, Rgb{247, 197, 49}, "the buy button", 40);
    // The restock station previews its second level in place of the first.
    expectShot(250, 246, Rgb{244, 162, 97}, "the second slot of level 2");
    expectShot(308, 246, Rgb{215, 95, 65}, "no third slot", 30);
    // The gift station is open, the assembly station not.
    expectShot(550, 298, Rgb{120, 75, 190}, "the gift station", 40);
    expectShot(910, 298, Rgb{70, 70, 70}, "the closed assembly station, grey", 30);
}

// The first visit's last step rings the restock's Buy and opens it, with the station's next
// level; once the tutorial is over the screen shows the saved state: no Buy, the station at
// level 1, and no badge on the gift station, whose one level was never raised.
TEST_F(BetweenDaysPictureTest, TheUpgradeScreenAfterItsTutorialShowsTheSavedState) {
    PLProfileSystem::instance()->getUserSet()->setBool("mapTutorial5", false);
    MRK3Save::setUpgradeHeart(10);
    MRK3Save::setMallFlag("giftStation", true);
    KZEntity* stage = root->appendNewChild("upgradeStage");
    COUpgradeStagePrivate* d = stage->getComponent<COUpgradeStage>()->priv();
    ASSERT_NE(d->tutorial, nullptr);
    COTutorial* tutorial = d->tutorial->getComponent<COTutorial>();
    steps(2);
    while (d->tutorial && tutorial->stepNumber() < 3) {
        tutorial->onMouseUp(nullptr, 0, 0);
        steps(2);
    }
    ASSERT_NE(d->tutorial, nullptr);
    renderScreen("upgrade-tutorial-rings-the-buy");
    expectShot(160, 168, Rgb{247, 197, 49}, "the ringed Buy", 40);
    expectShot(250, 246, Rgb{244, 162, 97}, "the second slot of level 2, previewed");
    tutorial->onMouseUp(nullptr, 0, 0);
    steps(2);
    ASSERT_EQ(d->tutorial, nullptr);
    renderScreen("upgrade-after-the-tutorial");
    expectShot(160, 168, Rgb{200, 230, 227}, "the shop's wall where the Buy stood");
    expectShot(250, 246, Rgb{215, 95, 65}, "level 1: no second slot", 30);
    const Rgb gift = shot(572, 197);
    EXPECT_FALSE(gift.r > 200 && gift.g < 110 && gift.b < 110)
        << "a badge on the gift station: " << gift.r << "," << gift.g << "," << gift.b;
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

namespace {

struct Box {
    float left, top, right, bottom;
    bool overlaps(const Box& o) const {
        return left < o.right - 1 && o.left < right - 1 && top < o.bottom - 1 &&
               o.top < bottom - 1;
    }
    bool inside(const Box& o) const {
        return left >= o.left - 1 && top >= o.top - 1 && right <= o.right + 1 &&
               bottom <= o.bottom + 1;
    }
};

Box screenBox(KZEntity* entity) {
    CO2DNode* node = entity->getComponent<CO2DNode>();
    const KZ2DVec a = node->localToScreen(KZ2DVec());
    const KZ2DVec b = node->localToScreen(KZ2DVec(node->getWidth(), node->getHeight()));
    return Box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "(" << b.left << "," << b.top << ")-(" << b.right << "," << b.bottom << ")";
}

// Shown, and not faded out with an ancestor (a station under its next level's preview).
bool drawsNow(KZEntity* entity) {
    CO2DRenderable* renderable = entity->getComponent<CO2DRenderable>();
    if (!renderable || !renderable->getVisible()) {
        return false;
    }
    float opacity = 1.0f;
    for (KZEntity* e = entity; e; e = e->getParent()) {
        if (CO2DRenderable* r = e->getComponent<CO2DRenderable>()) {
            opacity *= r->getOpacity();
        }
    }
    return opacity > 0.01f;
}

// What the player reads: a text, or a button's caption.
bool isWords(KZEntity* entity) {
    if (CO2DPLText* text = entity->getComponent<CO2DPLText>()) {
        return !text->getText().empty();
    }
    return entity->getComponent<CO2DButton>() != nullptr;
}

// Every entity that draws something, in the order drawn: below-zero children first, then the
// entity, then the rest of its children.
void drawOrder(KZEntity* entity, std::vector<KZEntity*>& out) {
    const int count = entity->getNumChildren();
    int i = 0;
    for (; i < count && entity->getChildAt(i)->zOrder() < 0; ++i) {
        drawOrder(entity->getChildAt(i), out);
    }
    CO2DAnim* anim = entity->getComponent<CO2DAnim>();
    if (drawsNow(entity) && ((anim && !anim->getResourceName().empty()) || isWords(entity))) {
        out.push_back(entity);
    }
    for (; i < count; ++i) {
        drawOrder(entity->getChildAt(i), out);
    }
}

bool isWithin(KZEntity* entity, KZEntity* ancestor) {
    for (KZEntity* e = entity; e; e = e->getParent()) {
        if (e == ancestor) {
            return true;
        }
    }
    return false;
}

std::string describe(KZEntity* entity) {
    std::string name = entity->getKey().empty() ? entity->entityTypeName() : entity->getKey();
    if (CO2DPLText* text = entity->getComponent<CO2DPLText>()) {
        name += " \"" + text->getText() + "\"";
    }
    return name.empty() ? "an unnamed node" : name;
}

} // namespace

// Both malls as a player meets them: every place pointed at in turn, every step for sale, then
// every station at its last level. Whatever is shown keeps its words in sight: no text or
// button is drawn under another node, each label and badge stands inside its own item's
// zone, the price inside its balloon, a tile's caption on its tile, all within the columns a
// narrow window shows.
TEST_F(BetweenDaysPictureTest, EveryItemsWordsStayInItsOwnPlace) {
    for (const int mall : {1, 2}) {
        SCOPED_TRACE(mall);
        MRK3Save::setMall(mall);
        MRK3Save::setReachedMall(mall);
        MRK3Save::setMapTutorialDone(5);
        MRK3Save::setUpgradeHeart(40);
        for (const char* station :
             {"restock", "giftStation", "assemblyStation", "treat", "magicalBox"}) {
            MRK3Save::setMallFlag(station, true);
        }
        for (const bool last : {false, true}) {
            SCOPED_TRACE(last ? "at the last levels" : "at the first levels");
            for (const char* station :
                 {"restock", "giftStation", "assemblyStation", "treat", "magicalBox"}) {
                MRK3Save::setStationUpgrade(station, "Slot", last ? 3 : 1);
                MRK3Save::setStationUpgrade(station, "Speed", last ? 2 : 1);
            }
            if (last) {
                MRK3Save::setFloorTile();
            }
            KZEntity* stage = root->appendNewChild("upgradeStage");
            COUpgradeStage* upgrade = stage->getComponent<COUpgradeStage>();
            COUpgradeStagePrivate* d = upgrade->priv();
            steps(1);
            // The levels past the last one show the last: the box and restock have three, the
            // others fewer.
            if (last) {
                for (const auto& [key, entities] : d->entitiesByKey) {
                    const int top = d->items[entities.back()].level;
                    const UpgradeItem& item = d->items[entities.back()];
                    if (item.kind == "Slot" && MRK3Save::getStationLevel(key) > top) {
                        MRK3Save::setStationUpgrade(item.name, "Slot", top);
                    }
                }
                upgrade->refresh();
            }
            const Box columns{128, 0, 1152, 768};
            // Each zone by its name and kind, as the labels and badges name them.
            std::map<std::string, KZEntity*> zones;
            for (const auto& [zone, area] : d->areas) {
                zones[area.name + area.kind] = zone;
            }
            const auto zoneOf = [&](const std::string& key) -> KZEntity* {
                auto found = zones.find(key);
                return found == zones.end() ? nullptr : found->second;
            };
            const auto check = [&](const std::string& what) {
                SCOPED_TRACE(what);
                std::vector<KZEntity*> drawn;
                drawOrder(stage, drawn);
                for (size_t i = 0; i < drawn.size(); ++i) {
                    if (!isWords(drawn[i])) {
                        continue;
                    }
                    const Box words = screenBox(drawn[i]);
                    for (size_t j = i + 1; j < drawn.size(); ++j) {
                        if (!isWithin(drawn[j], drawn[i]) && words.overlaps(screenBox(drawn[j]))) {
                            ADD_FAILURE() << describe(drawn[i]) << " " << words << " is under "
                                          << describe(drawn[j]) << " " << screenBox(drawn[j]);
                        }
                    }
                }
                // Labels and the floor's heading in their zones.
                for (int i = 0; i < d->view->getNumChildren(); ++i) {
                    KZEntity* label = d->view->getChildAt(i);
                    const std::string key = label->getKey();
                    if (key.rfind("upgradeTxt_", 0) != 0 || key == "upgradeTxt_title" ||
                        key == "upgradeTxt_YourStarsDigit" || !drawsNow(label)) {
                        continue;
                    }
                    std::string name = key.substr(11);
                    const bool staff = name.size() > 4 && name.substr(name.size() - 4) == "_NPC";
                    name = staff ? name.substr(0, name.size() - 4) + "Speed"
                                 : name + (name == "floorTile" ? "" : "Slot");
                    KZEntity* zone = zoneOf(name);
                    ASSERT_NE(zone, nullptr) << key;
                    EXPECT_TRUE(screenBox(label).inside(screenBox(zone)))
                        << key << " " << screenBox(label) << " outside its zone " << screenBox(zone);
                    KZEntity* serves = label->getByKey("serves");
                    if (serves && drawsNow(serves)) {
                        EXPECT_TRUE(screenBox(serves).inside(screenBox(zone)))
                            << key << ".serves " << screenBox(serves) << " outside its zone "
                            << screenBox(zone);
                    }
                }
                // Badges in their zones.
                for (int i = 0; i < d->maxIcons->getNumChildren(); ++i) {
                    KZEntity* badge = d->maxIcons->getChildAt(i);
                    if (!drawsNow(badge)) {
                        continue;
                    }
                    KZEntity* zone = zoneOf(badge->getKey());
                    ASSERT_NE(zone, nullptr) << badge->getKey();
                    EXPECT_TRUE(screenBox(badge).inside(screenBox(zone)))
                        << "MAX of " << badge->getKey() << " " << screenBox(badge)
                        << " outside its zone " << screenBox(zone);
                }
                for (const auto& [entity, item] : d->items) {
                    if (item.hintText && drawsNow(item.hintText)) {
                        EXPECT_TRUE(screenBox(item.hintText).inside(screenBox(zoneOf("magicalBoxSlot"))))
                            << "the hint limit " << screenBox(item.hintText);
                    }
                    KZEntity* caption = entity->getByKey("over");
                    if (caption && drawsNow(caption)) {
                        EXPECT_TRUE(screenBox(caption->getChildAt(0)).inside(screenBox(caption)))
                            << "the caption's words " << screenBox(caption->getChildAt(0));
                        EXPECT_TRUE(screenBox(caption).overlaps(screenBox(entity)))
                            << "the caption " << screenBox(caption) << " off its tile";
                        EXPECT_TRUE(screenBox(caption).inside(columns)) << screenBox(caption);
                    }
                }
                // The price and what it buys in the balloon, the balloon and Buy in sight.
                if (drawsNow(d->pad)) {
                    for (const char* part : {"info", "cost"}) {
                        EXPECT_TRUE(screenBox(d->pad->getByKey(part)).inside(screenBox(d->pad)))
                            << part << " " << screenBox(d->pad->getByKey(part)) << " outside "
                            << screenBox(d->pad);
                    }
                    EXPECT_TRUE(screenBox(d->pad).inside(columns)) << screenBox(d->pad);
                }
                if (drawsNow(d->upgradeButton)) {
                    EXPECT_TRUE(screenBox(d->upgradeButton).inside(columns))
                        << screenBox(d->upgradeButton);
                }
            };
            const std::string picture =
                "upgrade-" + d->world + (last ? "-last" : "-first");
            renderScreen(picture);
            check("nothing pointed at");
            std::vector<KZEntity*> places;
            for (const auto& [zone, area] : d->areas) {
                places.push_back(zone);
            }
            for (const auto& [entity, item] : d->items) {
                if (item.name == "floorTile") {
                    places.push_back(entity);
                }
            }
            int balloons = 0;
            for (KZEntity* place : places) {
                const std::string key = place->getKey();
                SCOPED_TRACE(key);
                if (d->areas.count(place) && !place->getComponent<COMouse>()) {
                    continue; // a closed station's zone
                }
                upgrade->hidePad();
                steps(2);
                if (d->areas.count(place)) {
                    (d->areas[place].name == "floorTile" ? upgrade->onFloorAreaMouseIn(place)
                                                         : upgrade->onAreaMouseIn(place));
                } else {
                    upgrade->onTileMouseIn(place);
                }
                balloons += drawsNow(d->pad);
                renderScreen(picture + "-" + key);
                check("pointing at " + key);
                if (!d->areas.count(place)) {
                    upgrade->onTileMouseOut(place);
                }
            }
            // Mall 1: restock, its staff, the gift wrapper, assembly, treats, the box, the floor
            // and its three tiles; mall 2: restock, its staff, the box, the floor and its tiles.
            EXPECT_EQ(balloons, last ? 0 : (mall == 1 ? 10 : 7));
            root->removeChild(stage);
            root->update(0.0f);
        }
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
