// Every screen of the game, built on the generated assets in a 1024-wide and a 1280-wide game
// area: each shown clickable element and text lies within the columns 128 to 1152 of the layout,
// the part that a 1024-wide window shows.
#include "MapTestSupport.h"

#include "core/KZStringUtil.h"
#include "files/KZPropertySet.h"
#include "files/PLStringTable.h"
#include "frontend/COCinematic.h"
#include "frontend/COHelp.h"
#include "items/COItemStationWithShowPoint.h"
#include "map/COSummary.h"
#include "map/COUpgradeStage.h"
#include "map/COUpgradeStagePrivate.h"
#include "map/MapUi.h"
#include "minigames/COMinigames.h"
#include "minigames/COMinigamesFit.h"
#include "os/RenderDevice.h"
#include "platform/PLGraphics.h"
#include "play/COComboCounter.h"
#include "play/COCustomerBalloon.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "scene/COAnimate.h"
#include "scene/COMouse.h"
#include "scene/KZCO2DRenderSystem.h"
#include "scene/KZCOInputSystem.h"
#include "support/ImageFiles.h"
#include "tutorial/COTutorial.h"
#include "ui/CO2DPLText.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace {

constexpr float kLeft = 128.0f, kRight = 1152.0f;
// Pop-ups with a drawn border of their own (a price balloon, a price badge) stand clear of the
// window's edge, or the border reads as cut; the rest may reach it.
constexpr float kPopupEdge = 8.0f;
bool keepsClearOfTheEdge(const std::string& path, const std::string& name) {
    return name == "upgradePad" || path.find("/starOnMap/") != std::string::npos;
}

struct LayoutCase {
    const char* name;
    int desktopWidth, desktopHeight;
    int gameWidth;
};
void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.name;
}

class ScreenLayoutTest : public MapTest, public ::testing::WithParamInterface<LayoutCase> {
protected:
    void SetUp() override {
        MapTest::SetUp();
        window.desktop = {GetParam().desktopWidth, GetParam().desktopHeight, 32};
    }

    // The player: mall 1 with the fruit and sports floors, the fashion floor still to buy, and
    // stars for it.
    void startPlayer() {
        startWithPlayer(8, 40);
        ASSERT_EQ(PLWindow::instance()->getGameWidth(), GetParam().gameWidth);
        MRK3Save::setDepartmentOpen("Rio_Sport", true);
        MRK3Save::setDepartmentUpgrade(2);
        MRK3Save::setRank("Rio_Fruit", 2);
        MRK3Save::setScore("Rio_Fruit", 1250);
        for (const char* department : {"China_Souvenir", "China_Decor"}) {
            MRK3Save::setDepartmentOpen(department, true);
        }
        MRK3Save::setValue("departmentUpgrade_2", 2);
        MRK3Save::setValue("numPlay_2", 3);
        PLProfileSystem::instance()->save();
    }

    // What a player must see or click: controls, texts and captions, and every picture
    // (stations, staff, the console's pads and clock, the minigames' goal marks).
    // Clouds drift across the sky of the maps and cinematics, in and out of either edge.
    static bool isShown(KZEntity* entity) {
        auto* anim = entity->getComponent<CO2DAnim>();
        if (anim &&
            (anim->getResourceName() == "pic_mapCloud" || anim->getResourceName() == "cineCloud" ||
             anim->getResourceName().rfind("cloud", 0) == 0)) {
            return false;
        }
        return entity->entityTypeName() == "minigameCheckMark" ||
               entity->getComponent<CO2DButton>() || entity->getComponent<COMouse>() ||
               entity->getComponent<CO2DPLText>() ||
               entity->getComponent<CO2DPLWordWrappedText>() || (anim && anim->getData());
    }

    // The shown controls under `entity` that leave the columns the narrow window shows, in
    // layout columns (the root's own move for a narrow area is applied when drawing); backdrops
    // as wide as the layout, which only catch clicks, are not controls. What a clipping ancestor
    // cuts off (left of `clipLeft`, right of `clipRight`) is not drawn.
    void collectOutside(KZEntity* entity, const std::string& path, std::vector<std::string>& found,
                        float clipLeft = -1e9f, float clipRight = 1e9f) {
        std::string name = entity->getKey();
        if (name.empty()) {
            name = entity->entityTypeName();
        }
        if (name.empty() && entity->getParent()) {
            name = "#" + std::to_string(entity->getParent()->getChildIndex(entity));
            if (auto* anim = entity->getComponent<CO2DAnim>()) {
                name += "(" + anim->getResourceName() + ")";
            }
        }
        if (skip && skip(entity)) {
            return;
        }
        // What is hidden shows nowhere; a pad shown on demand is walked where it opens.
        if (auto* renderable = entity->getComponent<CO2DRenderable>();
            renderable && !renderable->getOwnVisible()) {
            return;
        }
        const std::string here = path + "/" + name;
        auto* node = entity->getComponent<CO2DNode>();
        // Made goods wait above the top edge until they are made; a holder without a size
        // shows what it holds.
        if (node && node->getHeight() > 0 &&
            node->localToScreen(KZ2DVec(0, node->getHeight())).y <= 0.0f) {
            return;
        }
        float l, t, r, b;
        if (auto* renderable = entity->getComponent<CO2DRenderable>();
            renderable && renderable->getClipContents() && boxOf(node, l, t, r, b)) {
            clipLeft = std::max(clipLeft, l);
            clipRight = std::min(clipRight, r);
        }
        if (node && isShown(entity) && node->getWidth() > 0 && node->getHeight() > 0 &&
            node->getWidth() < 1280.0f) {
            float lo = 1e9f, hi = -1e9f;
            for (const KZ2DVec corner :
                 {KZ2DVec(0, 0), KZ2DVec(node->getWidth(), 0), KZ2DVec(0, node->getHeight()),
                  KZ2DVec(node->getWidth(), node->getHeight())}) {
                const float x = node->localToScreen(corner).x;
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
            lo = std::max(lo, clipLeft);
            hi = std::min(hi, clipRight);
            const float edge = keepsClearOfTheEdge(here, name) ? kPopupEdge : -0.5f;
            if (hi > lo && (lo < kLeft + edge || hi > kRight - edge)) {
                std::ostringstream line;
                line << here << " spans " << lo << ".." << hi;
                found.push_back(line.str());
            }
        }
        for (int i = 0; i < entity->getNumChildren(); ++i) {
            collectOutside(entity->getChildAt(i), here, found, clipLeft, clipRight);
        }
    }

    // A shown element's box in layout coordinates.
    struct Box {
        KZEntity* entity;
        std::string path;
        float left, top, right, bottom;
        bool isText, isButton, isPicture;
        // A dimmer or a backdrop as wide as the layout: what is drawn before it is a screen
        // left behind a pad.
        bool isCover = false;
    };
    static bool boxOf(CO2DNode* node, float& left, float& top, float& right, float& bottom) {
        if (!node || node->getWidth() <= 0 || node->getHeight() <= 0) {
            return false;
        }
        left = top = 1e9f;
        right = bottom = -1e9f;
        for (const KZ2DVec corner :
             {KZ2DVec(0, 0), KZ2DVec(node->getWidth(), 0), KZ2DVec(0, node->getHeight()),
              KZ2DVec(node->getWidth(), node->getHeight())}) {
            const KZ2DVec at = node->localToScreen(corner);
            left = std::min(left, at.x);
            right = std::max(right, at.x);
            top = std::min(top, at.y);
            bottom = std::max(bottom, at.y);
        }
        return true;
    }
    static std::string nameOf(KZEntity* entity) {
        std::string name = entity->getKey();
        if (name.empty()) {
            name = entity->entityTypeName();
        }
        if (name.empty() && entity->getParent()) {
            name = "#" + std::to_string(entity->getParent()->getChildIndex(entity));
            if (auto* anim = entity->getComponent<CO2DAnim>()) {
                name += "(" + anim->getResourceName() + ")";
            }
        }
        return name;
    }

    // Texts, buttons and pictures in the order they are drawn: children below zero, the entity,
    // then the other children, as the render pass walks them.
    // What a clipping ancestor lets show: boxes are cut to it, and what lies wholly outside it
    // is not drawn.
    struct Clip {
        float left, top, right, bottom;
    };
    void collectDrawn(KZEntity* entity, const std::string& path, std::vector<Box>& drawn,
                      Clip clip) {
        if (skip && skip(entity)) {
            return;
        }
        auto* renderable = entity->getComponent<CO2DRenderable>();
        if (renderable && !renderable->getOwnVisible()) {
            return;
        }
        float l, t, r, b;
        if (renderable && renderable->getClipContents() &&
            boxOf(entity->getComponent<CO2DNode>(), l, t, r, b)) {
            clip = {std::max(clip.left, l), std::max(clip.top, t), std::min(clip.right, r),
                    std::min(clip.bottom, b)};
        }
        const std::string here = path + "/" + nameOf(entity);
        int i = 0;
        for (; i < entity->getNumChildren() && entity->getChildAt(i)->zOrder() < 0; ++i) {
            collectDrawn(entity->getChildAt(i), here, drawn, clip);
        }
        Box box{entity, here, 0, 0, 0, 0, false, false, false};
        auto* text = entity->getComponent<CO2DPLText>();
        auto* anim = entity->getComponent<CO2DAnim>();
        box.isText = text && text->hasTexture();
        box.isButton = entity->getComponent<CO2DButton>() != nullptr;
        box.isPicture = anim && anim->getData();
        bool shown =
            (box.isText || box.isButton || box.isPicture) &&
            boxOf(entity->getComponent<CO2DNode>(), box.left, box.top, box.right, box.bottom);
        if (shown) {
            box.left = std::max(box.left, clip.left);
            box.top = std::max(box.top, clip.top);
            box.right = std::min(box.right, clip.right);
            box.bottom = std::min(box.bottom, clip.bottom);
            shown = box.right > box.left && box.bottom > box.top && box.bottom > 0.0f;
        }
        if (shown) {
            box.isCover = box.right - box.left >= 1280.0f;
            drawn.push_back(box);
        } else if (auto* renderable = entity->getComponent<CO2DRenderable>();
                   renderable && renderable->getDrawBG() && entity->getComponent<CO2DNode>() &&
                   entity->getComponent<CO2DNode>()->getWidth() >= 1280.0f) {
            box.isCover = true;
            drawn.push_back(box);
        }
        for (; i < entity->getNumChildren(); ++i) {
            collectDrawn(entity->getChildAt(i), here, drawn, clip);
        }
    }

    static bool isPlacedOutside(KZEntity* text) {
        for (KZEntity* e = text; e && e != text->getParent()->getParent(); e = e->getParent()) {
            const std::string& type = e->entityTypeName();
            // A request's price is placed under its goods' picture, inside the balloon.
            if (type == "textUnderMapButton" || type == "textUnderMapBigButton" ||
                type == "starOnMapButton" || type == "emptyRequest") {
                return true;
            }
        }
        return false;
    }

    static bool isAncestor(KZEntity* ancestor, KZEntity* entity) {
        for (KZEntity* e = entity->getParent(); e; e = e->getParent()) {
            if (e == ancestor) {
                return true;
            }
        }
        return false;
    }

    // Each shown text lies within its box (the nearest button or picture above it), and no
    // button, text or picture drawn later covers it; a few pixels of a glyph's margin may.
    void collectOverlaps(std::vector<std::string>& found) {
        std::vector<Box> drawn;
        collectDrawn(root(), "", drawn, {-1e9f, -1e9f, 1e9f, 1e9f});
        // A line's box holds the font's whole height: its glyphs leave a few pixels free.
        constexpr float kSlack = 5.0f;
        for (size_t i = 0; i < drawn.size(); ++i) {
            const Box& text = drawn[i];
            if (!text.isText || text.isCover) {
                continue;
            }
            // Its box; the map's labels and stars sit under and over their buttons.
            const bool placedOutside =
                isPlacedOutside(text.entity) || (allowed && allowed(text.entity, nullptr));
            for (KZEntity* e = text.entity->getParent(); e && !placedOutside; e = e->getParent()) {
                auto* anim = e->getComponent<CO2DAnim>();
                float l, t, r, b;
                if ((e->getComponent<CO2DButton>() || (anim && anim->getData())) &&
                    boxOf(e->getComponent<CO2DNode>(), l, t, r, b)) {
                    if (text.left < l - kSlack || text.right > r + kSlack ||
                        text.top < t - kSlack || text.bottom > b + kSlack) {
                        std::ostringstream line;
                        line << text.path << " (" << text.left << "," << text.top << ")-("
                             << text.right << "," << text.bottom << ") leaves its box (" << l << ","
                             << t << ")-(" << r << "," << b << ")";
                        found.push_back(line.str());
                    }
                    break;
                }
            }
            for (size_t j = i + 1; j < drawn.size(); ++j) {
                const Box& over = drawn[j];
                if (over.isCover) {
                    break;
                }
                if (isAncestor(over.entity, text.entity) || isAncestor(text.entity, over.entity)) {
                    continue;
                }
                // A pad laid whole over a text hides it rather than crossing it, and what is
                // drawn over that pad no longer meets the text.
                if (over.isPicture && !over.isButton && over.left <= text.left &&
                    over.right >= text.right && over.top <= text.top &&
                    over.bottom >= text.bottom) {
                    break;
                }
                if (over.left + kSlack >= text.right || text.left + kSlack >= over.right ||
                    over.top + kSlack >= text.bottom || text.top + kSlack >= over.bottom) {
                    continue;
                }
                if (allowed && allowed(text.entity, over.entity)) {
                    continue;
                }
                std::ostringstream line;
                line << text.path << " (" << text.left << "," << text.top << ")-(" << text.right
                     << "," << text.bottom << ") is under " << over.path << " (" << over.left << ","
                     << over.top << ")-(" << over.right << "," << over.bottom << ")";
                found.push_back(line.str());
            }
        }
    }

    // Walks what the root holds now; `screen` names it in the failures.
    void expectInside(const std::string& screen) {
        // The root carries the layout: a narrow area moves it left by the columns it hides.
        layoutNode = root()->getComponent<CO2DNode>();
        ASSERT_NE(layoutNode, nullptr);
        EXPECT_FLOAT_EQ(layoutNode->getPos().x, -float(1280 - GetParam().gameWidth) / 2.0f);
        std::vector<std::string> found;
        collectOutside(root(), "", found);
        std::string all;
        for (const std::string& line : found) {
            all += "\n  " + line;
        }
        EXPECT_TRUE(found.empty()) << screen << ":" << all;
        std::vector<std::string> overlaps;
        collectOverlaps(overlaps);
        all.clear();
        for (const std::string& line : overlaps) {
            all += "\n  " + line;
        }
        EXPECT_TRUE(overlaps.empty()) << screen << " (overlaps):" << all;
        ++walked;
    }

    // A type under the root, given a moment to build itself, then walked and cleared.
    KZEntity* walkType(const std::string& type, double seconds = 1.0) {
        KZEntity* screen = root()->appendNewChild(type);
        run(seconds);
        expectInside(type);
        return screen;
    }

    // Draws the game area as the window shows it, keeps it as
    // test-pictures/layout-<name>-<width>.png, and checks that a button shows whole: its colour
    // near its left and its right edge, in window columns.
    void shootAndFind(const std::string& name, KZEntity* button, int r, int g, int b) {
        const int width = PLWindow::instance()->getGameWidth();
        std::unique_ptr<os::OffscreenCanvas> canvas = os::createOffscreenCanvas(width, 768);
        ASSERT_TRUE(canvas);
        canvas->clear(0, 0, 0, 255);
        {
            PLGraphics graphics(*canvas);
            KZCO2DRenderSystem::instance()->drawTree(graphics);
        }
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(canvas->readPixels(rgba));
        EXPECT_TRUE(testimg::saveTestPicture(
            "layout-" + name + "-" + std::to_string(width) + ".png", width, 768, rgba));
        lastPicture = rgba;
        if (!button) {
            return;
        }
        CO2DNode* node = button->getComponent<CO2DNode>();
        const float hidden = float(1280 - width) / 2.0f;
        // A quarter in from each side and from the top: above the caption.
        const float y = node->localToScreen(KZ2DVec(0, node->getHeight() / 4)).y;
        for (const float x : {node->localToScreen(KZ2DVec(node->getWidth() / 4, 0)).x,
                              node->localToScreen(KZ2DVec(node->getWidth() * 3 / 4, 0)).x}) {
            const int column = int(x - hidden);
            ASSERT_GE(column, 0) << name;
            ASSERT_LT(column, width) << name;
            const uint8_t* p = &rgba[(size_t(y) * width + column) * 4];
            EXPECT_NEAR(p[0], r, 40) << name << " at " << column;
            EXPECT_NEAR(p[1], g, 40) << name << " at " << column;
            EXPECT_NEAR(p[2], b, 40) << name << " at " << column;
        }
    }

    // How many pixels of the last picture, in layout columns left..right and rows top..bottom,
    // have the colour r, g, b.
    int inkAt(int left, int top, int right, int bottom, int r, int g, int b) const {
        const int width = PLWindow::instance()->getGameWidth();
        const int hidden = (1280 - width) / 2;
        int count = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = std::max(left - hidden, 0); x < std::min(right - hidden, width); ++x) {
                const uint8_t* p = &lastPicture[(size_t(y) * width + x) * 4];
                count +=
                    std::abs(p[0] - r) < 24 && std::abs(p[1] - g) < 24 && std::abs(p[2] - b) < 24;
            }
        }
        return count;
    }

    // A balloon's text keeps a margin inside the balloon on its sides and bottom, as its left
    // margin does: a line ending at the edge reads as cut.
    static void expectMargin(KZEntity* balloon, const std::string& name) {
        constexpr float kMargin = 16.0f;
        float l, t, r, b, tl, tt, tr, tb;
        ASSERT_TRUE(boxOf(balloon->getComponent<CO2DNode>(), l, t, r, b)) << name;
        ASSERT_TRUE(boxOf(balloon->getByKey("text")->getComponent<CO2DNode>(), tl, tt, tr, tb))
            << name;
        EXPECT_GE(tl, l + kMargin) << name << ": the text's left";
        EXPECT_LE(tr, r - kMargin) << name << ": the text's right";
        EXPECT_LE(tb, b - kMargin) << name << ": the text's bottom";
    }

    // A pad's button pressed as its click would.
    static void press(KZEntity* pad, const std::string& path) {
        KZEntity* button = pad ? pad->getByKey(path) : nullptr;
        auto* component = button ? button->getComponent<CO2DButton>() : nullptr;
        ASSERT_NE(component, nullptr) << path;
        component->eventClick.raise(button);
    }

    std::vector<uint8_t> lastPicture;

    // The storage game's tray: every piece shows whole, apart from the others, left of the
    // storage and within what the window shows; the picture shows each in its own colour.
    void expectFitTrayApart(KZEntity* screen, bool shoot) {
        auto* fit = screen->getComponent<COMinigamesFit>();
        ASSERT_NE(fit, nullptr);
        float storageLeft, t, r, b;
        ASSERT_TRUE(boxOf(fit->getStorage()->getComponent<CO2DNode>(), storageLeft, t, r, b));
        struct Box {
            float left, top, right, bottom;
        };
        std::vector<Box> boxes;
        for (KZEntity* piece : fit->getPieces()) {
            Box box{1e9f, 1e9f, -1e9f, -1e9f};
            for (int i = 0; i < piece->getNumChildren(); ++i) {
                float l, top, right, bottom;
                ASSERT_TRUE(
                    boxOf(piece->getChildAt(i)->getComponent<CO2DNode>(), l, top, right, bottom));
                box = {std::min(box.left, l), std::min(box.top, top), std::max(box.right, right),
                       std::max(box.bottom, bottom)};
            }
            const std::string which = "piece " + std::to_string(boxes.size() + 1);
            EXPECT_GE(box.left, kLeft) << which;
            EXPECT_LE(box.right, storageLeft) << which;
            EXPECT_GE(box.top, 0.0f) << which;
            EXPECT_LE(box.bottom, 640.0f) << which << ": above the console";
            for (std::size_t other = 0; other < boxes.size(); ++other) {
                const Box& them = boxes[other];
                EXPECT_TRUE(box.right <= them.left || them.right <= box.left ||
                            box.bottom <= them.top || them.bottom <= box.top)
                    << which << " over piece " << other + 1;
            }
            boxes.push_back(box);
        }
        ASSERT_EQ(boxes.size(), 6u);
        if (!shoot) {
            return;
        }
        shootAndFind("fit", nullptr, 0, 0, 0);
        // The middle of each piece's middle square, in the lighter inner colour of its picture.
        const int colours[6][3] = {{239, 90, 101}, {247, 180, 125}, {241, 211, 134},
                                   {60, 181, 166}, {91, 147, 183},  {176, 110, 230}};
        const int width = PLWindow::instance()->getGameWidth();
        const int hidden = (1280 - width) / 2;
        for (std::size_t n = 0; n < 6; ++n) {
            KZEntity* piece = fit->getPieces()[n];
            const KZ2DVec at = piece->getComponent<CO2DNode>()->getPos();
            const uint8_t* p =
                &lastPicture[(size_t(at.y) * width + size_t(int(at.x) - hidden)) * 4];
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(p[c], colours[n][c], 12)
                    << "piece " << n + 1 << " at " << at.x << "," << at.y;
            }
        }
    }
    // Drawn with its console bar hidden, the storage-fitting screen shows only its background
    // (its gradient, and its dark band from row 660) where the bar stands and, below the title's
    // rows, outside the shown columns: no slot, piece, storage or tray frame runs there.
    void expectFitClearOfTheConsole(KZEntity* screen) {
        KZEntity* bar = childOfType(screen, MRK3Save::isTimedMode() ? "minigamesConsoleTimed"
                                                                    : "minigamesConsoleUntimed");
        ASSERT_NE(bar, nullptr);
        bar->getComponent<CO2DRenderable>()->setVisible(false);
        shootAndFind("fit-without-console", nullptr, 0, 0, 0);
        bar->getComponent<CO2DRenderable>()->setVisible(true);
        constexpr int kBarTop = 640, kBandTop = 660, kTitleRows = 100;
        const auto background = [](int y) {
            if (y >= kBandTop) {
                return std::array<int, 3>{0x17, 0x28, 0x1f};
            }
            const double f = (y + 0.5) / 768.0;
            return std::array<int, 3>{int(0x3d + (0x22 - 0x3d) * f + 0.5),
                                      int(0x5a + (0x3a - 0x5a) * f + 0.5),
                                      int(0x4c + (0x30 - 0x4c) * f + 0.5)};
        };
        const int width = PLWindow::instance()->getGameWidth();
        const int hidden = (1280 - width) / 2;
        int underTheBar = 0, outsideTheColumns = 0;
        for (int y = kTitleRows; y < 768; ++y) {
            const std::array<int, 3> expected = background(y);
            for (int x = 0; x < width; ++x) {
                const bool inBar = y >= kBarTop;
                const bool outside = x + hidden < int(kLeft) || x + hidden >= int(kRight);
                if (!inBar && !outside) {
                    continue;
                }
                const uint8_t* p = &lastPicture[(size_t(y) * width + x) * 4];
                bool differs = false;
                for (int c = 0; c < 3; ++c) {
                    differs = differs || std::abs(p[c] - expected[c]) > 6;
                }
                (inBar ? underTheBar : outsideTheColumns) += differs;
            }
        }
        EXPECT_EQ(underTheBar, 0) << "pixels of the board or the tray under the console bar";
        EXPECT_EQ(outsideTheColumns, 0) << "pixels of the board or the tray outside the columns";
    }

    // The screen's own renderables below it hidden (or shown again), the outermost of each
    // branch: what is left is the screen's scenery.
    static void showBoard(KZEntity* entity, bool show, std::vector<CO2DRenderable*>& hidden) {
        if (show) {
            for (CO2DRenderable* renderable : hidden) {
                renderable->setVisible(true);
            }
            hidden.clear();
            return;
        }
        for (int i = 0; i < entity->getNumChildren(); ++i) {
            KZEntity* child = entity->getChildAt(i);
            auto* renderable = child->getComponent<CO2DRenderable>();
            if (!renderable) {
                showBoard(child, false, hidden);
            } else if (renderable->getOwnVisible()) {
                renderable->setVisible(false);
                hidden.push_back(renderable);
            }
        }
    }

    // Any board, drawn with its console bar hidden, against its scenery drawn alone: the
    // scenery shows no frame where the bar stands (each of those rows is one colour), and
    // nothing of the board runs under the bar or, below the title's rows, outside the shown
    // columns, but for what rides in from an edge in the rows `edgeTop`..`edgeBottom`.
    void expectBoardClearOfTheConsole(KZEntity* screen, const std::string& name, int edgeTop,
                                      int edgeBottom) {
        KZEntity* bar = childOfType(screen, MRK3Save::isTimedMode() ? "minigamesConsoleTimed"
                                                                    : "minigamesConsoleUntimed");
        ASSERT_NE(bar, nullptr) << name;
        bar->getComponent<CO2DRenderable>()->setVisible(false);
        shootAndFind(name + "-without-console", nullptr, 0, 0, 0);
        const std::vector<uint8_t> board = lastPicture;
        std::vector<CO2DRenderable*> taken;
        showBoard(screen, false, taken);
        shootAndFind(name + "-scenery", nullptr, 0, 0, 0);
        const std::vector<uint8_t> scenery = lastPicture;
        showBoard(screen, true, taken);
        bar->getComponent<CO2DRenderable>()->setVisible(true);
        constexpr int kBarTop = 640, kTitleRows = 100;
        const int width = PLWindow::instance()->getGameWidth();
        const int hidden = (1280 - width) / 2;
        const auto differs = [](const uint8_t* a, const uint8_t* b) {
            return std::abs(a[0] - b[0]) > 6 || std::abs(a[1] - b[1]) > 6 ||
                   std::abs(a[2] - b[2]) > 6;
        };
        int frameUnderTheBar = 0, underTheBar = 0, outsideTheColumns = 0;
        int firstRow = -1;
        for (int y = kTitleRows; y < 768; ++y) {
            const uint8_t* rowStart = &scenery[size_t(y) * width * 4];
            for (int x = 0; x < width; ++x) {
                const size_t at = (size_t(y) * width + x) * 4;
                const bool inBar = y >= kBarTop;
                const bool outside = x + hidden < int(kLeft) || x + hidden >= int(kRight);
                if (inBar && differs(&scenery[at], rowStart)) {
                    ++frameUnderTheBar;
                }
                if ((!inBar && (!outside || (y >= edgeTop && y < edgeBottom))) ||
                    !differs(&board[at], &scenery[at])) {
                    continue;
                }
                (inBar ? underTheBar : outsideTheColumns) += 1;
                if (firstRow < 0) {
                    firstRow = y;
                }
            }
        }
        EXPECT_EQ(frameUnderTheBar, 0) << name << ": pixels of the scenery's frame under the bar";
        EXPECT_EQ(underTheBar, 0) << name
                                  << ": pixels of the board under the console bar, from row "
                                  << firstRow;
        EXPECT_EQ(outsideTheColumns, 0)
            << name << ": pixels of the board outside the columns, from row " << firstRow;
    }
    int walked = 0;
    CO2DNode* layoutNode = nullptr;
    // Parts left out of the walk, with the reason where it is set.
    std::function<bool(KZEntity*)> skip;
    // Texts that may leave their box (`over` null) or lie under `over`, where set.
    std::function<bool(KZEntity* text, KZEntity* over)> allowed;
};

TEST_P(ScreenLayoutTest, EveryControlStaysInsideTheNarrowWindow) {
    startPlayer();
    allowed = [](KZEntity* text, KZEntity* over) {
        // A request's price stands under its picture, inside the customer's balloon.
        if (!over && text->getParent() && nameOf(text->getParent()) == "emptyRequest") {
            return true;
        }
        // The next mall's description stands beside its picture.
        if (!over && text->getKey() == "description" && text->getParent() &&
            text->getParent()->getKey() == "image" && text->getParent()->getParent() &&
            text->getParent()->getParent()->getKey() == "infoNextMall") {
            return true;
        }
        return false;
    };
    // Front end.
    {
        KZEntity* menu = walkType("mainMenu");
        shootAndFind("main-menu", menu->getByKey("changePlayerButton"), 0xf6, 0xee, 0xd6);
        // A hovered caption lifts and stays upright: the software renderer draws a turned
        // text texel for pixel, as a stepped, broken word.
        KZEntity* play = menu->getByKey("play");
        KZEntity* caption = nullptr;
        for (int i = 0; play && i < play->getNumChildren(); ++i) {
            if (play->getChildAt(i)->getCO("COMainMenuButtonText")) {
                caption = play->getChildAt(i);
            }
        }
        ASSERT_NE(caption, nullptr);
        CO2DNode* captionNode = caption->getComponent<CO2DNode>();
        const float restY = captionNode->getPos().y;
        play->getComponent<COMouse>()->eventMouseIn.raise(play);
        run(0.1);
        EXPECT_LT(captionNode->getPos().y, restY) << "the hovered caption lifts";
        EXPECT_FLOAT_EQ(captionNode->getRotation(), 0.0f);
        shootAndFind("main-menu-hover", nullptr, 0, 0, 0);
        clearRoot();
    }
    for (const char* type :
         {"chooseModePad", "createUsernamePad", "changePlayerPad", "deleteUserConfirmPad",
          "mainMenuExitConfirm", "optionPad", "corruptUser"}) {
        walkType(type);
        clearRoot();
    }
    {
        // The note of a screen without a windowed mode, in its two lines beside the box.
        KZEntity* options = walkType("optionPad");
        KZEntity* note = options->getByKey("pad.fullscreenableText");
        ASSERT_NE(note, nullptr);
        note->getComponent<CO2DRenderable>()->setVisible(true);
        run(0.1);
        expectInside("optionPad with its note");
        shootAndFind("options-note", nullptr, 0, 0, 0);
        CO2DNode* noteNode = note->getComponent<CO2DNode>();
        const KZ2DVec noteAt = noteNode->localToScreen(KZ2DVec(0, 0));
        EXPECT_GT(noteNode->getHeight(), 40.0f) << "the note wraps";
        EXPECT_GT(inkAt(int(noteAt.x), int(noteAt.y), int(noteAt.x + noteNode->getWidth()),
                        int(noteAt.y + noteNode->getHeight()), 200, 70, 50),
                  100)
            << "the note's letters";
        clearRoot();
    }
    {
        // Each help page with its text in the band under its drawing; the pages go beyond
        // serving, to restocking, staff and what the map's stars and hearts buy.
        KZEntity* help = walkType("helpPad");
        EXPECT_NE(help->getByKey("6"), nullptr);
        EXPECT_EQ(help->getByKey("7"), nullptr);
        for (int page = 1; page <= 6; ++page) {
            if (page > 1) {
                KZEntity* next = help->getComponent<COHelp>()->getNextButton();
                ASSERT_NE(next, nullptr);
                next->getComponent<CO2DButton>()->eventClick.raise(next);
                run(0.1);
                expectInside("helpPad page " + std::to_string(page));
            }
            shootAndFind("help-" + std::to_string(page), nullptr, 0, 0, 0);
            CO2DNode* text =
                help->getByKey(std::to_string(page))->getChildAt(0)->getComponent<CO2DNode>();
            const KZ2DVec at = text->localToScreen(KZ2DVec(0, 0));
            // The band's white shows beside and between the lines.
            EXPECT_GT(inkAt(int(at.x), int(at.y), int(at.x + text->getWidth()),
                            int(at.y + text->getHeight()), 0xfa, 0xfc, 0xf8),
                      int(text->getWidth() * text->getHeight() / 2))
                << "page " << page;
        }
        clearRoot();
    }
    {
        // The credits at rest: the frame's band redrawn over the lines ends them above OK.
        KZEntity* credits = walkType("creditsPad");
        shootAndFind("credits", nullptr, 0, 0, 0);
        // The title band carries its heading, drawn in the band's middle.
        KZEntity* heading = nullptr;
        for (int i = 0; i < credits->getNumChildren() && !heading; ++i) {
            heading = credits->getChildAt(i)->getByKey("heading");
        }
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(heading->getComponent<CO2DPLText>()->getText(),
                  PLStringTable::instance()->getString("credits.heading"));
        EXPECT_EQ(heading->getComponent<CO2DPLText>()->getText(), "Credits");
        CO2DNode* headingNode = heading->getComponent<CO2DNode>();
        const KZ2DVec headingAt = headingNode->localToScreen(KZ2DVec(0, 0));
        const int headingLeft = int(headingAt.x),
                  headingRight = int(headingAt.x + headingNode->getWidth());
        EXPECT_GT(headingAt.y, 94.0f + 24.0f);
        EXPECT_LT(headingAt.y + headingNode->getHeight(), 94.0f + 88.0f);
        const int headingInk = inkAt(headingLeft, int(headingAt.y), headingRight,
                                     int(headingAt.y + headingNode->getHeight()), 0x26, 0x46, 0x53);
        EXPECT_GT(headingInk, 100) << "the heading's letters";
        // Rising, the lines pass under the title band rather than over it.
        run(3.0);
        shootAndFind("credits-rising", nullptr, 0, 0, 0);
        {
            const int hidden = (1280 - PLWindow::instance()->getGameWidth()) / 2;
            const uint8_t* band = &lastPicture[(size_t(125) * PLWindow::instance()->getGameWidth() +
                                                size_t(320 - hidden)) *
                                               4];
            // Beside the heading, the band shows nothing but its own colour.
            EXPECT_GT(inkAt(320, 125, headingLeft, 175, band[0], band[1], band[2]) +
                          inkAt(headingRight, 125, 960, 175, band[0], band[1], band[2]),
                      (640 - (headingRight - headingLeft)) * 50 - 20)
                << "no line crosses the title band";
        }
        // Rising on past the band, no line shows above the frame's top border: the rows
        // between the pad's top and its outline stay the colour behind the pad.
        {
            CO2DNode* frame = credits->getByKey("pad")->getComponent<CO2DNode>();
            const int top = int(frame->localToScreen(KZ2DVec(0, 0)).y);
            for (int moment = 0; moment < 12; ++moment) {
                run(0.25);
                shootAndFind("credits-top-edge", nullptr, 0, 0, 0);
                EXPECT_EQ(inkAt(260, top, 1020, top + 3, 0, 0, 0), 760 * 3)
                    << "a line shows above the frame, " << 4.25 + moment * 0.25 << " s in";
            }
        }
        // A line held across the frame's bottom edge: nothing of it shows below the edge.
        {
            KZEntity* lines = credits->getByKey("lines.container");
            lines->getComponent<COAnimate>()->setPaused(true);
            KZEntity* line = lines->getChildAt(lines->getNumChildren() - 3);
            CO2DNode* lineNode = line->getComponent<CO2DNode>();
            CO2DNode* frame = credits->getByKey("pad")->getComponent<CO2DNode>();
            // The pad's picture: its outline ends 568 down, its shadow below that.
            const float edge = frame->localToScreen(KZ2DVec(0, 568)).y;
            const float lineMiddle =
                lineNode->localToScreen(KZ2DVec(0, lineNode->getHeight() / 2)).y;
            CO2DNode* linesNode = lines->getComponent<CO2DNode>();
            linesNode->setPos(linesNode->getPos().x, linesNode->getPos().y + edge + 1 - lineMiddle);
            run(0.1);
            shootAndFind("credits-bottom-edge", nullptr, 0, 0, 0);
            EXPECT_EQ(inkAt(320, int(edge), 960, int(edge) + 12, 0, 0, 0), 640 * 12)
                << "the line shows below the frame";
        }
        clearRoot();
    }
    {
        KZEntity* screen = root()->appendNewChild("");
        CO2DNode* node = screen->addComponent<CO2DNode>();
        node->setWidth(float(PLWindow::instance()->getGameWidth()));
        node->setHeight(768.0f);
        screen->addComponent<COCinematic>()->play("cinematic2");
        run(0.5);
        expectInside("cinematic2");
        clearRoot();
    }

    // The map of the current mall, of a mall left behind and of the second mall, with every pad
    // it opens and its world view.
    const struct {
        const char* name;
        int mall, reached;
    } maps[] = {{"current mall", 1, 1}, {"mall left behind", 1, 2}, {"second mall", 2, 2}};
    for (const auto& m : maps) {
        SCOPED_TRACE(m.name);
        MRK3Save::setMall(m.mall);
        MRK3Save::setReachedMall(m.reached);
        MRK3Save::setNumPlay(8);
        ASSERT_TRUE(enterWorldMap());
        run(3.0);
        COMap* map = currentMapEntity ? currentMapEntity->getComponent<COMap>() : nullptr;
        ASSERT_NE(map, nullptr);
        expectInside(std::string("map, ") + m.name);
        {
            // The airship under the pointer: the mark it shows and the hint count stand clear
            // of its caption and of each other.
            KZEntity* airship = state(map)->bonusTaskButton;
            ASSERT_NE(airship, nullptr);
            KZEntity* mark = mapui::firstOwnChild(airship);
            ASSERT_NE(mark, nullptr);
            EXPECT_FALSE(mark->getComponent<CO2DRenderable>()->getOwnVisible())
                << "the mark shows before the pointer comes";
            map->showHintCount(airship);
            run(0.1);
            // Drawn once, so that the mark has loaded its picture and taken its size.
            shootAndFind(std::string("map-airship-hovered-") + std::to_string(m.mall) +
                             std::to_string(m.reached),
                         nullptr, 0, 0, 0);
            expectInside(std::string("airship under the pointer, ") + m.name);
            const std::pair<const char*, KZEntity*> parts[] = {
                {"mark", mark},
                {"caption", state(map)->bonusTaskText},
                {"hint count", state(map)->bonusTaskPad}};
            for (size_t i = 0; i < std::size(parts); ++i) {
                for (size_t j = i + 1; j < std::size(parts); ++j) {
                    float l, t, r, b, ol, ot, orr, ob;
                    ASSERT_TRUE(boxOf(parts[i].second->getComponent<CO2DNode>(), l, t, r, b))
                        << parts[i].first;
                    ASSERT_TRUE(boxOf(parts[j].second->getComponent<CO2DNode>(), ol, ot, orr, ob))
                        << parts[j].first;
                    EXPECT_TRUE(r <= ol || l >= orr || b <= ot || t >= ob)
                        << parts[i].first << " (" << l << "," << t << ")-(" << r << "," << b
                        << ") meets " << parts[j].first << " (" << ol << "," << ot << ")-(" << orr
                        << "," << ob << ")";
                }
            }
            map->hideHintCount(airship);
            run(0.1);
        }
        if (m.mall == 1 && m.reached == 1) {
            // The map's Menu button, at the right edge of what a narrow window shows.
            shootAndFind("map", state(map)->mainMenuButton, 0x35, 0xae, 0x9f);
            // The mall's name, painted at the bottom of the map, stays clear of the quest list.
            EXPECT_GT(inkAt(180, 700, 500, 740, 0x1b, 0x43, 0x32), 200) << "the mall's name";
        }
        // The next mall's pad, under the pointer on its button: beside the button, not over it.
        map->showNextMallInfo(nullptr);
        run(0.1);
        expectInside(std::string("next mall pad, ") + m.name);
        {
            KZEntity* info = currentMapEntity->getByKey("infoNextMall");
            ASSERT_NE(info, nullptr);
            float l, t, r, b, bl, bt, br, bb;
            ASSERT_TRUE(boxOf(info->getComponent<CO2DNode>(), l, t, r, b));
            ASSERT_TRUE(boxOf(state(map)->buyMallButton->getComponent<CO2DNode>(), bl, bt, br, bb));
            EXPECT_TRUE(r <= bl || l >= br || b <= bt || t >= bb)
                << "pad (" << l << "," << t << ")-(" << r << "," << b << ") over the button";
            if (m.mall == 1 && m.reached == 1) {
                shootAndFind("map-next-mall", state(map)->buyMallButton, 171, 183, 180);
            }
        }
        map->hideNextMallInfo(nullptr);
        // The detail pad and the hover label, under the pointer.
        map->showDepartmentDetail(state(map)->departments.back().button);
        expectInside(std::string("department detail, ") + m.name);
        map->hideDepartmentDetail(state(map)->departments.back().button);
        map->openWorldView(nullptr);
        run(2.0);
        expectInside(std::string("world view, ") + m.name);
        clearRoot();
    }
    {
        // The next-mall corner once the mall is done, with the stars to open the next one and
        // without: the star price, the pad above the button, its caption and the "new" badge
        // each stand clear of the others and of the information pad.
        MRK3Save::setMall(1);
        MRK3Save::setReachedMall(1);
        for (const char* department : {"Rio_Sport", "Rio_Fashion"}) {
            MRK3Save::setDepartmentOpen(department, true);
            MRK3Save::setRank(department, 1);
        }
        MRK3Save::setDepartmentUpgrade(3);
        for (const int stars : {40, 4}) {
            SCOPED_TRACE(stars);
            MRK3Save::setUpgradeStar(stars);
            PLProfileSystem::instance()->save();
            ASSERT_TRUE(enterWorldMap());
            run(4.0);
            COMap* map = currentMapEntity ? currentMapEntity->getComponent<COMap>() : nullptr;
            ASSERT_NE(map, nullptr);
            {
                // The map's tutorial of the corner as a player first meets it: its ring round
                // the button, its balloon, the price and the caption all in sight.
                const std::string tutorial = stars >= 10 ? "mapTutorial4" : "mapTutorial6";
                PLProfileSystem::instance()->getUserSet()->setBool(tutorial, false);
                clearRoot();
                ASSERT_TRUE(enterWorldMap());
                run(4.0);
                map = currentMapEntity ? currentMapEntity->getComponent<COMap>() : nullptr;
                ASSERT_NE(map, nullptr);
                ASSERT_NE(state(map)->tutorialEntity, nullptr);
                ASSERT_EQ(state(map)->tutorialName, tutorial);
                // The ring lies over the corner it marks.
                const auto before = allowed;
                allowed = [before](KZEntity* text, KZEntity* over) {
                    return (over && over->entityTypeName().rfind("tutorialLight", 0) == 0) ||
                           before(text, over);
                };
                expectInside(tutorial);
                allowed = before;
                shootAndFind("map-next-mall-" + tutorial, nullptr, 0, 0, 0);
                clearRoot();
                MRK3Save::setMapTutorialDone(stars >= 10 ? 4 : 6);
                ASSERT_TRUE(enterWorldMap());
                run(4.0);
                map = currentMapEntity ? currentMapEntity->getComponent<COMap>() : nullptr;
                ASSERT_NE(map, nullptr);
            }
            ASSERT_TRUE(state(map)->allDepartmentsBought);
            ASSERT_TRUE(state(map)->allQuestsDone);
            KZEntity* button = state(map)->buyMallButton;
            ASSERT_TRUE(button->getComponent<CO2DRenderable>()->getOwnVisible());
            expectInside("next mall ready, " + std::to_string(stars) + " stars");
            map->showNextMallInfo(nullptr);
            run(0.1);
            expectInside("next mall ready with its pad, " + std::to_string(stars) + " stars");
            KZEntity* badge = button->getByKey("starOnMap");
            KZEntity* marker = childOfType(button, "mapPadNew");
            ASSERT_NE(marker, nullptr);
            const std::pair<const char*, KZEntity*> parts[] = {
                {"price", badge->getByKey("text")},
                {"star", badge->getByKey("star")},
                {"pad", button->getByKey("pad")},
                {"caption", button->getByKey("text")},
                {"new", marker},
                {"information pad", currentMapEntity->getByKey("infoNextMall")}};
            for (size_t i = 0; i < std::size(parts); ++i) {
                for (size_t j = i + 1; j < std::size(parts); ++j) {
                    float l, t, r, b, ol, ot, orr, ob;
                    ASSERT_TRUE(boxOf(parts[i].second->getComponent<CO2DNode>(), l, t, r, b));
                    ASSERT_TRUE(boxOf(parts[j].second->getComponent<CO2DNode>(), ol, ot, orr, ob));
                    EXPECT_TRUE(r <= ol || l >= orr || b <= ot || t >= ob)
                        << parts[i].first << " (" << l << "," << t << ")-(" << r << "," << b
                        << ") meets " << parts[j].first << " (" << ol << "," << ot << ")-(" << orr
                        << "," << ob << ")";
                }
            }
            shootAndFind("map-next-mall-ready-" + std::to_string(stars), nullptr, 0, 0, 0);
            // The caption stands on the button's own gold, with no box of its own behind it.
            float l, t, r, b;
            ASSERT_TRUE(boxOf(button->getByKey("text")->getComponent<CO2DNode>(), l, t, r, b));
            EXPECT_EQ(inkAt(int(l) - 6, int(t), int(l) - 2, int(b), 0xfd, 0xf6, 0xe3), 0)
                << "a light box left of the caption";
            EXPECT_EQ(inkAt(int(r) + 2, int(t), int(r) + 6, int(b), 0xfd, 0xf6, 0xe3), 0)
                << "a light box right of the caption";
            map->hideNextMallInfo(nullptr);
            clearRoot();
        }
        MRK3Save::setDepartmentOpen("Rio_Fashion", false);
        MRK3Save::setRank("Rio_Sport", 0);
        MRK3Save::setRank("Rio_Fashion", 0);
        MRK3Save::setDepartmentUpgrade(2);
        MRK3Save::setUpgradeStar(40);
        PLProfileSystem::instance()->save();
    }
    ASSERT_TRUE(enterWorldMap());
    run(0.5);
    KZEntity* mapStage = currentMapEntity;
    ASSERT_NE(mapStage, nullptr);
    for (const char* type :
         {"mapConfirmPad", "mapConfirmNextMallPad", "mapConfirmEndGamePad", "mapPadNextMall",
          "mapPadNextMall2", "minigameChoose", "minigamesUpgrade", "tipEndGame"}) {
        KZEntity* pad = mapStage->appendNewChild(type);
        run(0.5);
        expectInside(type);
        pad->removeFromParent();
    }
    clearRoot();

    // Between days.
    MRK3Save::setMall(1);
    MRK3Save::setReachedMall(1);
    {
        // The magical box bought, so that its hint count shows on its panel.
        MRK3Save::setMallFlag("magicalBox", true);
        KZEntity* screen = walkType("upgradeStage");
        shootAndFind("upgrade", childOfType(screen, "upgradeExitButton"), 0x50, 0xc0, 0xb0);
        // The count reads light on the panel's dark blue.
        std::function<KZEntity*(KZEntity*)> panelIn = [&](KZEntity* e) -> KZEntity* {
            if (e->entityTypeName() == "upgradeHintStationText_1") {
                return e;
            }
            for (int i = 0; i < e->getNumChildren(); ++i) {
                if (KZEntity* found = panelIn(e->getChildAt(i))) {
                    return found;
                }
            }
            return nullptr;
        };
        KZEntity* panel = panelIn(screen);
        ASSERT_NE(panel, nullptr);
        float l, t, r, b;
        ASSERT_TRUE(boxOf(panel->getComponent<CO2DNode>(), l, t, r, b));
        EXPECT_GT(inkAt(int(l) + 3, int(t) + 3, int(r) - 3, int(b) - 3, 0xff, 0xff, 0xff), 20)
            << "the hint count's light letters";
        MRK3Save::setMallFlag("magicalBox", false);
        clearRoot();
    }
    // The shop days with their intro pads (the first with its tutorial), and the pads of a day.
    for (const char* day :
         {"Rio_Fruit", "Rio_Sport", "Rio_Fashion", "China_Souvenir", "China_Decor"}) {
        SCOPED_TRACE(day);
        MRK3Save::setMall(std::string(day).rfind("China", 0) == 0 ? 2 : 1);
        KZEntity* stage = root()->appendNewChild(day);
        if (std::string(day) == "Rio_Fruit") {
            stage->getComponent<COPlayStage>()->setTutorial(1);
        }
        run(2.0);
        // A combo running, its gauge shown.
        KZEntity* combo = stage->getComponent<COPlayStage>()->priv()->comboCounter;
        ASSERT_NE(combo, nullptr);
        combo->getComponent<COComboCounter>()->addCombo();
        combo->getComponent<COComboCounter>()->addCombo();
        run(0.1);
        expectInside(day);
        shootAndFind(day, nullptr, 0, 0, 0);
        if (std::string(day) == "Rio_Fruit") {
            // The relaxed mode's close-shop pad points at the console's Close shop button: the
            // pointer's tip rests at the button's edge and its wobble goes into it.
            KZEntity* console = childOfType(stage, "guiConsole");
            ASSERT_NE(console, nullptr);
            float l, t, r, b;
            ASSERT_TRUE(
                boxOf(console->getByKey("closeShop")->getComponent<CO2DNode>(), l, t, r, b));
            KZEntity* pad = stage->appendNewChild("untimedTutorialCloseShop");
            CO2DNode* pointer = pad->getByKey("SW")->getComponent<CO2DNode>();
            const KZ2DVec tip = pointer->localToScreen(KZ2DVec(4, 44));
            EXPECT_TRUE(tip.x >= l - 12 && tip.x <= r + 12 && tip.y >= t - 12 && tip.y <= b + 12)
                << "tip at " << tip.x << "," << tip.y << "; button (" << l << "," << t << ")-(" << r
                << "," << b << ")";
            EXPECT_TRUE(tip.x - 10 > l && tip.x - 10 < r && tip.y + 10 > t && tip.y + 10 < b)
                << "the wobble's end inside the button";
            pad->removeFromParent();
        }
        clearRoot();
    }
    MRK3Save::setMall(1);
    {
        // The repair pad as a broken racket's drop lays it out: the broken picture, and under it
        // the hint on its plate.
        KZEntity* pad = root()->appendNewChild("padRepair");
        pad->getComponent<CO2DNode>()->setPos(500.0f, 300.0f);
        KZEntity* glitch = pad->appendNewChild("");
        glitch->addComponent<CO2DNode>()->setPos(13.0f, 40.0f);
        glitch->addComponent<CO2DAnim>()->setResourceName(
            "mall1_dept0_goods_noColor_repair1_repair_1_glitch");
        KZEntity* hint = glitch->appendNewChild("repairText");
        run(0.1);
        expectInside("padRepair");
        shootAndFind("repair-pad", nullptr, 0, 0, 0);
        float l, t, r, b, padLeft, padTop, padRight, padBottom;
        ASSERT_TRUE(boxOf(pad->getComponent<CO2DNode>(), padLeft, padTop, padRight, padBottom));
        ASSERT_GT(hint->getNumChildren(), 0);
        ASSERT_TRUE(boxOf(hint->getChildAt(0)->getComponent<CO2DNode>(), l, t, r, b));
        EXPECT_GE(l, padLeft);
        EXPECT_LE(r, padRight);
        EXPECT_LE(b, padBottom);
        EXPECT_GT(b - t, 40.0f) << "the hint wraps";
        clearRoot();
    }
    for (const char* type :
         {"subMenu", "subMenuFirstTime", "subMenuConfirmMap", "subMenuConfirmMainMenu",
          "subMenuConfirmRestart", "summaryScreen", "summaryScreenNoItem", "summaryScreenFail",
          "untimedTutorialCloseShop", "beforePlayIntro", "beforePlayIntroNewCustomer"}) {
        walkType(type, 0.5);
        clearRoot();
    }
    // The day summary's tutorial pads, and every tutorial balloon with its own text and button
    // where its script places it.
    for (const char* type : {"summaryTutorial1", "summaryTutorial2"}) {
        KZEntity* tutorial = root()->appendNewChild(type);
        run(0.5);
        // The summary fades each pad in when its turn comes, one at a time.
        for (int shown = 0; shown < tutorial->getNumChildren(); ++shown) {
            for (int i = 0; i < tutorial->getNumChildren(); ++i) {
                auto* renderable = tutorial->getChildAt(i)->getComponent<CO2DRenderable>();
                renderable->setOpacity(1.0f);
                renderable->setVisible(i == shown);
            }
            run(0.1);
            expectInside(std::string(type) + " pad " + std::to_string(shown + 1));
            shootAndFind(std::string(type) + "-" + std::to_string(shown + 1), nullptr, 0, 0, 0);
        }
        clearRoot();
    }
    for (const char* script :
         {"tutorial1_Rio_Fruit", "mapTutorial1", "mapTutorial2", "mapTutorial3", "mapTutorial4",
          "mapTutorial5", "mapTutorial6", "mapTutorial7", "mapTutorial8", "mapTutorial9",
          "assembly/Rio_Fruit", "addOn/Rio_Fruit"}) {
        KZPropertySet steps;
        ASSERT_TRUE(steps.load("/assets/entityTypes/tutorial/" + std::string(script) + ".kzc"))
            << script;
        for (int n = 1; steps.has(formatString("step.%d.type", n)); ++n) {
            const std::string text = steps.getStringOr(formatString("step.%d.text", n), "");
            if (text.empty() || !PLStringTable::instance()->hasf("%s", text.c_str())) {
                continue;
            }
            KZEntity* balloon = root()->appendNewChild(
                steps.getString(formatString("step.%d.size", n)) + "TutorialBalloon");
            ASSERT_NE(balloon->getComponent<CO2DNode>(), nullptr) << script << " " << n;
            balloon->getComponent<CO2DNode>()->setPos(
                std::stof(steps.getString(formatString("step.%d.x", n))),
                std::stof(steps.getString(formatString("step.%d.y", n))));
            const bool button = steps.getStringOr(formatString("step.%d.button", n), "") == "1";
            for (int i = 0; i < balloon->getNumChildren(); ++i) {
                KZEntity* child = balloon->getChildAt(i);
                const std::string& key = child->getKey();
                child->getComponent<CO2DRenderable>()->setVisible(key == "text" ||
                                                                  (key == "ok" && button));
            }
            balloon->getByKey("text")->getComponent<CO2DPLText>()->setTextST(text);
            run(0.1);
            expectMargin(balloon, std::string(script) + " step " + std::to_string(n));
            expectInside(std::string(script) + " step " + std::to_string(n));
            std::string shot = script;
            std::replace(shot.begin(), shot.end(), '/', '-');
            shootAndFind(shot + "-" + std::to_string(n), button ? balloon->getByKey("ok") : nullptr,
                         0xf4, 0xa2, 0x61);
            clearRoot();
        }
    }

    // The minigames, each with its console, and their pads; the boxes of the belt ride in from
    // beyond the left edge.
    // The packing game's speed switch and bin are left at the edges for now: its belt, big boxes
    // and drop targets are laid out around them.
    skip = [](KZEntity* entity) {
        const std::string& key = entity->getKey();
        return entity->entityTypeName() == "minigameBoxBelt";
    };
    for (const char* type : {"minigamesBox", "minigamesFit", "minigamesJigsaw", "minigamesMatch",
                             "minigamesOddOneOut", "minigamesSwap"}) {
        SCOPED_TRACE(type);
        // From the map twice: the intro's reward line reads otherwise when the hint box is full.
        for (const auto& [fromSummary, boxFull] :
             {std::pair{true, false}, std::pair{false, false}, std::pair{false, true}}) {
            MRK3Save::setHint(boxFull ? MRK3Save::getHintLimit(0) : 0);
            KZEntity* screen = root()->appendNewChild(type);
            auto* minigame = screen->getComponent<COMinigames>();
            ASSERT_NE(minigame, nullptr);
            minigame->setFromSummary(fromSummary);
            minigame->setStage("Rio_Fruit");
            run(1.5);
            const std::string name = std::string(type) + (fromSummary ? ", timed" : ", untimed");
            expectInside(name + ", intro" + (boxFull ? ", hint box full" : ""));
            if (boxFull) {
                clearRoot();
                continue;
            }
            // Play, then past the guide a first play shows: the console.
            press(minigame->getIntroPad(), "pad.play");
            run(0.3);
            if (KZEntity* guide = childOfType(screen, "minigameGuide")) {
                expectInside(name + ", guide");
                press(guide, "pad.play");
                run(0.3);
            }
            expectInside(name);
            if (std::string(type) == "minigamesBox" && fromSummary) {
                shootAndFind("box", screen->getByKey("speedBox"), 0xee, 0x88, 0x5a);
            }
            if (std::string(type) == "minigamesJigsaw") {
                // Both rows of the tray show whole: under the board and above the console.
                KZEntity* console =
                    childOfType(screen, MRK3Save::isTimedMode() ? "minigamesConsoleTimed"
                                                                : "minigamesConsoleUntimed");
                ASSERT_NE(console, nullptr);
                float l, t, r, b, consoleTop, boardBottom;
                ASSERT_TRUE(boxOf(console->getComponent<CO2DNode>(), l, consoleTop, r, b));
                ASSERT_TRUE(
                    boxOf(screen->getByKey("pad")->getComponent<CO2DNode>(), l, t, r, boardBottom));
                int pieces = 0;
                for (int i = 0; i < screen->getNumChildren(); ++i) {
                    KZEntity* piece = screen->getChildAt(i);
                    float top, bottom;
                    if (piece->entityTypeName() != "minigameJigsawSlot" ||
                        !boxOf(piece->getComponent<CO2DNode>(), l, top, r, bottom)) {
                        continue;
                    }
                    ++pieces;
                    EXPECT_GE(top, boardBottom) << "piece " << pieces;
                    EXPECT_LE(bottom, consoleTop) << "piece " << pieces;
                }
                EXPECT_EQ(pieces, 16);
                if (fromSummary) {
                    shootAndFind("jigsaw", nullptr, 0, 0, 0);
                }
            }
            if (std::string(type) == "minigamesFit") {
                expectFitTrayApart(screen, fromSummary);
                expectFitClearOfTheConsole(screen);
            }
            if (std::string(type) == "minigamesMatch" && fromSummary) {
                KZEntity* console = childOfType(screen, "minigamesConsoleTimed");
                ASSERT_NE(console, nullptr);
                shootAndFind("minigame", console->getByKey("guide"), 0xee, 0x88, 0x5a);
            }
            clearRoot();
        }
    }
    for (const char* type :
         {"minigameGuide", "minigameSummary", "minigameSummary2", "minigameSummaryFail",
          "minigameSummaryFail2", "minigameExitConfirm", "minigameConfirm"}) {
        walkType(type, 0.5);
        clearRoot();
    }
    EXPECT_GT(walked, 40);
}

// Walks of their own, each its own suite beside the long one above.
class ScreenWalkTest : public ScreenLayoutTest {
protected:
    // The upgrade screen of a first visit, its tutorial on its first step; null when it did not
    // open.
    COUpgradeStage* openUpgradeTutorial() {
        startPlayer();
        // The first visit comes after the days that opened the gift station.
        for (const char* station : {"restock", "treat", "assemblyStation", "giftStation"}) {
            MRK3Save::setStationUpgrade(station, "Slot", 1);
            MRK3Save::setStationUpgrade(station, "Speed", 1);
        }
        MRK3Save::setStationUpgrade("magicalBox", "Slot", 1);
        MRK3Save::setMallFlag("giftStation", true);
        MRK3Save::setUpgradeHeart(40);
        PLProfileSystem::instance()->getUserSet()->setBool("mapTutorial5", false);
        // A light is a see-through ring round the station it marks, over the station's label.
        allowed = [](KZEntity*, KZEntity* over) {
            return over && over->entityTypeName().rfind("tutorialLight", 0) == 0;
        };
        KZEntity* screen = root()->appendNewChild("upgradeStage");
        run(1.0);
        return screen->getComponent<COUpgradeStage>();
    }
    static bool meets(float l, float t, float r, float b, float ol, float ot, float orr, float ob) {
        return l < orr && ol < r && t < ob && ot < b;
    }
    // The price balloon's text keeps a margin inside its border: in the text's rows, the
    // columns that far in from the border's inner edge show only the balloon's own fill.
    void expectTextInsideTheBorder(KZEntity* balloon, const std::string& name) {
        constexpr int kBorder = 5, kInnerRight = 280, kMargin = 8, kCorner = 20;
        float l, t, r, b, tl, tt, tr, tb;
        ASSERT_TRUE(boxOf(balloon->getComponent<CO2DNode>(), l, t, r, b)) << name;
        ASSERT_TRUE(boxOf(balloon->getByKey("info")->getComponent<CO2DNode>(), tl, tt, tr, tb))
            << name;
        const int width = PLWindow::instance()->getGameWidth();
        const int hidden = (1280 - width) / 2;
        const auto pixel = [&](int x, int y) {
            return &lastPicture[(size_t(y) * width + x - hidden) * 4];
        };
        // Beside the heart, under the text: the balloon's fill.
        const uint8_t* fill = pixel(int(l) + 20, int(t) + 70);
        int ink = 0;
        // Below the rounded corners' rows.
        for (int y = std::max(int(tt), int(t) + kCorner); y < int(tb); ++y) {
            for (int dx = 0; dx < kMargin; ++dx) {
                for (const int x : {int(l) + kBorder + dx, int(l) + kInnerRight - kMargin + dx}) {
                    const uint8_t* p = pixel(x, y);
                    ink += std::abs(p[0] - fill[0]) + std::abs(p[1] - fill[1]) +
                               std::abs(p[2] - fill[2]) >
                           30;
                }
            }
        }
        EXPECT_EQ(ink, 0) << name << ": text pixels within " << kMargin
                          << " pixels of the balloon's border";
    }
    // A full hand follows the pointer to either edge of what the narrow window shows, as
    // beside the customers at either end: its columns stay inside; what they cover is the
    // hand's to cover.
    void expectHandInside(COPlayStage* play, const std::string& name, const std::string& shot) {
        std::vector<KZEntity*> goods;
        for (const auto& byName : play->priv()->goodsItems) {
            for (const auto& byColor : byName.second) {
                goods.insert(goods.end(), byColor.second.begin(), byColor.second.end());
            }
        }
        // The day's station introductions would ask for the goods they show first.
        KZEntity* tutorial = play->priv()->tutorial;
        play->priv()->tutorial = nullptr;
        for (KZEntity* item : goods) {
            if (play->priv()->carriedItems.size() < 9u) {
                play->pickUpItem(item);
            }
        }
        play->priv()->tutorial = tutorial;
        ASSERT_EQ(play->priv()->carriedItems.size(), 9u) << name;
        const std::vector<KZEntity*> hand = play->priv()->carriedItems;
        allowed = [hand](KZEntity*, KZEntity* over) {
            for (KZEntity* e = over; e; e = e->getParent()) {
                if (std::find(hand.begin(), hand.end(), e) != hand.end()) {
                    return true;
                }
            }
            return false;
        };
        const float rootX = root()->getComponent<CO2DNode>()->getPos().x;
        for (const int x : {int(kLeft) + 2, 1000, int(kRight) - 2}) {
            hoverAt(x + int(rootX), 300);
            ASSERT_EQ(KZCOInputSystem::instance()->getMouseX(), x);
            expectInside(name + ", the hand at x " + std::to_string(x));
            if (x == int(kRight) - 2) {
                shootAndFind(shot, nullptr, 0, 0, 0);
            }
        }
        allowed = nullptr;
    }

    // A long combo's closing praise, in the size its last tenth count chose, stays within the
    // gauge's frame.
    void expectComboPraiseInside(COPlayStage* play, const std::string& name,
                                 const std::string& shot) {
        KZEntity* counter = play->priv()->comboCounter;
        auto* combo = counter ? counter->getComponent<COComboCounter>() : nullptr;
        ASSERT_NE(combo, nullptr) << name;
        for (int i = 0; i < 29; ++i) {
            combo->addCombo();
        }
        combo->endCombo();
        run(0.5);
        KZEntity* gauge = counter->getChildAt(0);
        KZEntity* praise = gauge->getByKey("praise");
        ASSERT_NE(praise, nullptr) << name;
        float l, t, r, b, fl, ft, fr, fb;
        ASSERT_TRUE(boxOf(praise->getComponent<CO2DNode>(), l, t, r, b)) << name;
        ASSERT_TRUE(boxOf(gauge->getChildAt(0)->getComponent<CO2DNode>(), fl, ft, fr, fb));
        EXPECT_TRUE(l >= fl && r <= fr && t >= ft && b <= fb)
            << name << ": the praise (" << l << "," << t << ")-(" << r << "," << b
            << ") leaves the frame (" << fl << "," << ft << ")-(" << fr << "," << fb << ")";
        shootAndFind(shot, nullptr, 0, 0, 0);
    }
};

// Each shop day as it is played, past its intro pad: its stations at their first and their best
// level with their staff and the spots more staff would take, the console in both modes with
// four- and five-digit takings.
TEST_P(ScreenWalkTest, EveryShopDayShowsWholeInTheNarrowWindow) {
    startPlayer();
    for (const char* day :
         {"Rio_Fruit", "Rio_Sport", "Rio_Fashion", "China_Souvenir", "China_Decor"}) {
        SCOPED_TRACE(day);
        const int mall = std::string(day).rfind("China", 0) == 0 ? 2 : 1;
        MRK3Save::setMall(mall);
        // Every counter open, the gift wrapper's from a department's second day on.
        for (const char* flag : {"treat", "assemblyStation", "giftStation", "addOnStation", "tagX2",
                                 "ribbon", "sale", "repair", "3x3", "dyeStation", "magicalBox"}) {
            MRK3Save::setMallFlag(flag, true, mall);
        }
        MRK3Save::setNumPlayOf(day, std::max(MRK3Save::getNumPlayOf(day), 1));
        for (const bool best : {false, true}) {
            for (const bool timed : {true, false}) {
                const std::string name = std::string(day) + (best ? ", best stations" : "") +
                                         (timed ? ", timed" : ", untimed");
                SCOPED_TRACE(name);
                // A level above the floor's counters keeps its best one.
                for (const char* station : {"restock", "treat", "assemblyStation", "giftStation",
                                            "magicalBox", "ribbon", "sale", "dyeStation"}) {
                    MRK3Save::setStationUpgrade(station, "Slot", best ? 9 : 1, mall);
                }
                MRK3Save::setMode(timed);
                KZEntity* stage = root()->appendNewChild(day);
                run(1.0);
                COPlayStage* play = stage->getComponent<COPlayStage>();
                if (KZEntity* intro = play->priv()->introPad) {
                    intro->getComponent<CO2DRenderable>()->setVisible(false);
                }
                play->addTakings(best ? 12345 : 2345);
                run(1.0);
                // The dye station's colour popups, each open over its slot.
                if (COItemStationWithShowPoint* dye = stationOf(play->findDyeStation())) {
                    ASSERT_NE(dye->priv()->dyeRecord, nullptr);
                    EXPECT_EQ(dye->priv()->dyeRecord->popups.size(), 2u);
                    for (const auto& entry : dye->priv()->dyeRecord->popups) {
                        entry.second->getComponent<CO2DRenderable>()->setVisible(true);
                    }
                }
                expectInside(name);
                shootAndFind(std::string(day) + (best ? "-best" : "") +
                                 (timed ? "-timed" : "-untimed"),
                             nullptr, 0, 0, 0);
                if (!best && timed) {
                    // The pop-ups over the customers at either end: the serve-at-once bonus,
                    // then the bill collected in a streak with the fast-serve picture.
                    for (const char* type : {"customerBalloon1", "customerBalloon3"}) {
                        KZEntity* entity = childOfType(stage, type);
                        ASSERT_NE(entity, nullptr) << type;
                        auto* balloon = entity->getComponent<COCustomerBalloon>();
                        ASSERT_NE(balloon, nullptr) << type;
                        // Two served at once with one to go, the last served straight after:
                        // the bill comes up while that pop-up still rises.
                        auto* shownBalloon = entity->getComponent<CO2DRenderable>();
                        const bool wasShown = shownBalloon->getOwnVisible();
                        shownBalloon->setVisible(true);
                        balloon->showServeAtOnceBonus(2, 0, 1);
                        run(0.1);
                        balloon->priv()->bill = 112;
                        balloon->showBill(nullptr);
                        KZEntity* atOnce = balloon->priv()->scoreDisplay;
                        ASSERT_NE(atOnce, nullptr);
                        for (int step = 0; step < 4; ++step) {
                            run(0.25);
                            KZEntity* bill = balloon->priv()->billingEntity;
                            if (balloon->priv()->scoreDisplay != atOnce || !bill) {
                                break;
                            }
                            float l, t, r, b, bl, bt, br, bb;
                            ASSERT_TRUE(boxOf(atOnce->getComponent<CO2DNode>(), l, t, r, b));
                            ASSERT_TRUE(boxOf(bill->getComponent<CO2DNode>(), bl, bt, br, bb));
                            EXPECT_TRUE(b <= bt || t >= bb || r <= bl || l >= br)
                                << name << ", " << type << " at " << step << ": the pop-up (" << l
                                << "," << t << ")-(" << r << "," << b << ") over the bill (" << bl
                                << "," << bt << ")-(" << br << "," << bb << ")";
                        }
                        expectInside(name + ", " + type + " billed under the serve-at-once pop-up");
                        shootAndFind(std::string(day) + "-billed-" + type, nullptr, 0, 0, 0);
                        if (KZEntity* bill = balloon->priv()->billingEntity) {
                            KZEntityPtr gone = bill->removeFromParent();
                            balloon->priv()->billingEntity = nullptr;
                        }
                        shownBalloon->setVisible(wasShown);
                        balloon->showServeAtOnceBonus(3, 3, 0);
                        run(0.5);
                        expectInside(name + ", " + type + " serving at once");
                        play->recordAction("collectMoney");
                        play->recordAction("collectMoney");
                        COCustomerBalloonPrivate* b = balloon->priv();
                        b->bill = 120;
                        b->patience = 5.0f;
                        b->fastServe = true;
                        balloon->collectMoney();
                        run(0.3);
                        expectInside(name + ", " + type + " collecting");
                        shootAndFind(std::string(day) + "-popup-" + type, nullptr, 0, 0, 0);
                    }
                    expectHandInside(play, name, std::string(day) + "-hand-right");
                    expectComboPraiseInside(play, name, std::string(day) + "-combo-end");
                }
                clearRoot();
            }
        }
    }
    MRK3Save::setMode(true);
    MRK3Save::setMall(1);
}

// The buttons of a pad stand inside its drawn outline (its picture's shadow lies outside it),
// clear of its border.
TEST_P(ScreenWalkTest, PadButtonsStandInsideTheirPadsOutline) {
    startPlayer();
    const struct {
        const char* type;
        const char* pad;
        // The outline in the pad picture's own pixels.
        float left, top, right, bottom;
        std::vector<const char*> buttons;
    } cases[] = {
        {"summaryScreen", "pad", 0, 0, 628, 500, {"pad.restartButton", "pad.nextButton"}},
        {"summaryScreenNoItem", "pad", 0, 0, 628, 500, {"pad.restartButton", "pad.nextButton"}},
        {"summaryScreenFail", "pad", 0, 0, 628, 500, {"pad.restartButton", "pad.nextButton"}},
        {"summaryTutorial1", "pad1", 0, 0, 292, 280, {"pad1.ok"}},
        {"summaryTutorial1", "pad2", 0, 0, 292, 280, {"pad2.ok"}},
        {"summaryTutorial2", "pad1", 0, 0, 292, 280, {"pad1.ok"}},
        {"minigameConfirm", "pad.pad", 6, 6, 634, 426, {"pad.play", "pad.skip"}},
        {"minigameSummary", "pad", 6, 6, 634, 426, {"pad.ok"}},
        {"minigameSummary2", "pad", 6, 6, 634, 426, {"pad.again", "pad.ok"}},
    };
    constexpr float kBorder = 4.0f;
    for (const auto& c : cases) {
        const std::string name = std::string(c.type) + " " + c.pad;
        SCOPED_TRACE(name);
        KZEntity* screen = root()->appendNewChild(c.type);
        run(0.5);
        KZEntity* pad = screen->getByKey(c.pad);
        ASSERT_NE(pad, nullptr);
        CO2DNode* padNode = pad->getComponent<CO2DNode>();
        const KZ2DVec topLeft = padNode->localToScreen(KZ2DVec(c.left, c.top));
        const KZ2DVec bottomRight = padNode->localToScreen(KZ2DVec(c.right, c.bottom));
        for (const char* key : c.buttons) {
            KZEntity* button = screen->getByKey(key);
            ASSERT_NE(button, nullptr) << key;
            float l, t, r, b;
            ASSERT_TRUE(boxOf(button->getComponent<CO2DNode>(), l, t, r, b)) << key;
            EXPECT_TRUE(l >= topLeft.x + kBorder && r <= bottomRight.x - kBorder &&
                        t >= topLeft.y + kBorder && b <= bottomRight.y - kBorder)
                << key << " (" << l << "," << t << ")-(" << r << "," << b
                << ") crosses the outline (" << topLeft.x << "," << topLeft.y << ")-("
                << bottomRight.x << "," << bottomRight.y << ")";
        }
        shootAndFind("pad-buttons-" + std::string(c.type), nullptr, 0, 0, 0);
        clearRoot();
    }
}

// Under a pad's title band only its title shows: what the pad holds starts below the band,
// the minigame choice's airship all along its bob.
TEST_P(ScreenWalkTest, WhatAPadHoldsStaysBelowItsTitleBand) {
    startPlayer();
    ASSERT_TRUE(enterWorldMap());
    run(0.5);
    COMap* map = currentMapEntity ? currentMapEntity->getComponent<COMap>() : nullptr;
    ASSERT_NE(map, nullptr);
    map->openMinigamePad(state(map)->bonusTaskButton);
    run(0.1);
    KZEntity* screen = state(map)->minigamePad;
    ASSERT_NE(screen, nullptr);
    KZEntity* pad = screen->getByKey("pad");
    ASSERT_NE(pad, nullptr);
    // The band of the pad's picture ends 88 pixels down.
    const float band = pad->getComponent<CO2DNode>()->localToScreen(KZ2DVec(0, 88)).y;
    for (int moment = 0; moment <= 16; ++moment) {
        const std::string when = std::to_string(moment * 0.5) + " s";
        if (moment == 8) {
            shootAndFind("title-band-minigameChoose", nullptr, 0, 0, 0);
        }
        // The first child is the title.
        for (int i = 1; i < pad->getNumChildren(); ++i) {
            KZEntity* part = pad->getChildAt(i);
            float l, t, r, b;
            if (!part->getComponent<CO2DRenderable>()->getOwnVisible() ||
                !boxOf(part->getComponent<CO2DNode>(), l, t, r, b)) {
                continue;
            }
            EXPECT_GE(t, band) << nameOf(part) << " (" << l << "," << t << ")-(" << r << "," << b
                               << ") reaches into the title band at " << when;
        }
        expectInside("minigameChoose at " + when);
        run(0.5);
    }
    clearRoot();
}

// Each summary tutorial pad, faded in over a passed day's summary, leaves the rewards it
// explains in sight.
TEST_P(ScreenWalkTest, TheSummaryTutorialPadsLeaveWhatTheyExplainInSight) {
    startPlayer();
    MRK3Save::setMall(1);
    const struct {
        int plays;
        const char* tutorial;
        const char* pad;
        std::vector<const char*> explained;
    } cases[] = {
        {1, "summaryTutorial1", "pad1", {"pad.starImg", "pad.starValue"}},
        {1, "summaryTutorial1", "pad2", {"pad.heartImg", "pad.heart"}},
        {3,
         "summaryTutorial2",
         "pad1",
         {"pad.starImg", "pad.starValue", "pad.heartImg", "pad.heart", "pad.nextButton"}},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.tutorial) + " " + c.pad;
        SCOPED_TRACE(name);
        MRK3Save::setNumPlay(c.plays);
        KZEntity* screen = root()->appendNewChild("summaryScreenNoItem");
        auto* summary = screen->getComponent<COSummary>();
        ASSERT_NE(summary, nullptr);
        summary->setResults(1250, "Rio_Fruit", 3, 0.8f, 500, 4);
        run(2.5);
        KZEntity* tutorial = summary->getTutorial();
        ASSERT_NE(tutorial, nullptr);
        ASSERT_EQ(tutorial->entityTypeName(), c.tutorial);
        if (std::string(c.pad) == "pad2") {
            press(tutorial, "pad1.ok");
            run(1.5);
        }
        // The pads before and after this one, faded out or not yet in, show nothing.
        for (int i = 0; i < tutorial->getNumChildren(); ++i) {
            KZEntity* other = tutorial->getChildAt(i);
            if (other->getKey() != c.pad) {
                auto* renderable = other->getComponent<CO2DRenderable>();
                ASSERT_FLOAT_EQ(renderable->getOpacity(), 0.0f) << other->getKey();
                renderable->setVisible(false);
            }
        }
        KZEntity* pad = tutorial->getByKey(c.pad);
        ASSERT_NE(pad, nullptr);
        ASSERT_FLOAT_EQ(pad->getComponent<CO2DRenderable>()->getOpacity(), 1.0f);
        expectInside(name);
        shootAndFind(std::string(c.tutorial) + "-" + c.pad + "-over-summary", nullptr, 0, 0, 0);
        float l, t, r, b;
        ASSERT_TRUE(boxOf(pad->getComponent<CO2DNode>(), l, t, r, b));
        // A colon goes on with its line: a forced break after it left one-word lines.
        const std::string text = mapui::firstChild(pad)->getComponent<CO2DPLText>()->getText();
        EXPECT_EQ(text.find(":\n"), std::string::npos) << text;
        // The minigame pad points at Next, which leads to the minigame.
        if (std::string(c.tutorial) == "summaryTutorial2") {
            float nl, nt, nr, nb, pl, pt, pr, pb;
            ASSERT_TRUE(boxOf(screen->getByKey("pad.nextButton")->getComponent<CO2DNode>(), nl, nt,
                              nr, nb));
            ASSERT_TRUE(boxOf(pad->getByKey("SW")->getComponent<CO2DNode>(), pl, pt, pr, pb));
            EXPECT_GT(pl, nl) << "the pointer's tip on Next";
            EXPECT_LT(pl, nr + 10) << "the pointer's tip on Next";
            EXPECT_GT(pt, nt - 10) << "the pointer level with Next";
            EXPECT_LT(pt, nb) << "the pointer level with Next";
        }
        for (const char* key : c.explained) {
            float el, et, er, eb;
            ASSERT_TRUE(boxOf(screen->getByKey(key)->getComponent<CO2DNode>(), el, et, er, eb))
                << key;
            EXPECT_TRUE(r <= el || l >= er || b <= et || t >= eb)
                << "the pad (" << l << "," << t << ")-(" << r << "," << b << ") covers " << key
                << " (" << el << "," << et << ")-(" << er << "," << eb << ")";
        }
        clearRoot();
    }
    MRK3Save::setNumPlay(8);
}

// The upgrade screen of each mall, the treats open, with the pointer on each station's area and
// the floor's in turn: the price balloon and Buy it opens show whole.
TEST_P(ScreenWalkTest, EveryUpgradeBalloonShowsWholeInTheNarrowWindow) {
    startPlayer();
    for (const int mall : {1, 2}) {
        SCOPED_TRACE(mall);
        MRK3Save::setMall(mall);
        MRK3Save::setReachedMall(mall);
        for (const char* station : {"restock", "treat", "assemblyStation", "giftStation",
                                    "magicalBox", "ribbon", "sale", "dyeStation"}) {
            MRK3Save::setStationUpgrade(station, "Slot", 1, mall);
            MRK3Save::setStationUpgrade(station, "Speed", 1, mall);
        }
        for (const char* station : {"treat", "magicalBox", "giftStation"}) {
            MRK3Save::setMallFlag(station, true, mall);
        }
        KZEntity* screen = root()->appendNewChild("upgradeStage");
        run(1.0);
        KZEntity* view = childOfType(screen, mall == 1 ? "Rio_Upgrade" : "China_Upgrade");
        ASSERT_NE(view, nullptr);
        COUpgradeStagePrivate* u = screen->getComponent<COUpgradeStage>()->priv();
        int pointed = 0, previews = 0;
        for (int i = 0; i < view->getNumChildren(); ++i) {
            KZEntity* spot = view->getChildAt(i);
            auto* mouse = spot->getComponent<COMouse>();
            if (!mouse || spot->getKey().find("_area") == std::string::npos) {
                continue;
            }
            ++pointed;
            mouse->eventMouseIn.raise(spot);
            run(0.1);
            expectInside("upgrade screen, pointing at " + nameOf(spot));
            // The price balloon's left border shows as wide as its right one (the outline's
            // middle 282 pixels right of it), in the same ink.
            KZEntity* balloon = screen->getComponent<COUpgradeStage>()->priv()->pad;
            float l, t, r, b;
            if (balloon && balloon->getComponent<CO2DRenderable>()->getOwnVisible() &&
                boxOf(balloon->getComponent<CO2DNode>(), l, t, r, b)) {
                shootAndFind("upgrade-balloon-" + std::to_string(mall) + "-" + nameOf(spot),
                             nullptr, 0, 0, 0);
                const int hidden = (1280 - PLWindow::instance()->getGameWidth()) / 2;
                const int middle = int(t + b) / 2;
                const uint8_t* ink =
                    &lastPicture[(size_t(middle) * PLWindow::instance()->getGameWidth() +
                                  size_t(int(l) + 281 - hidden)) *
                                 4];
                EXPECT_EQ(
                    inkAt(int(l) + 1, middle - 10, int(l) + 3, middle + 10, ink[0], ink[1], ink[2]),
                    2 * 20)
                    << nameOf(spot) << ": the balloon's left border";
                expectTextInsideTheBorder(balloon, nameOf(spot));
            }
            // A staff place's preview of the hired staff stands clear of its Buy.
            auto hovered = u->items.find(u->hoveredItem);
            float hl, ht, hr, hb, bl, bt, br, bb;
            if (hovered != u->items.end() && hovered->second.npcFigure &&
                hovered->second.npcFigure->getComponent<CO2DRenderable>()->getVisible() &&
                u->upgradeButton->getComponent<CO2DRenderable>()->getOwnVisible() &&
                boxOf(hovered->second.npcFigure->getComponent<CO2DNode>(), hl, ht, hr, hb) &&
                boxOf(u->upgradeButton->getComponent<CO2DNode>(), bl, bt, br, bb)) {
                ++previews;
                shootAndFind("upgrade-staff-" + std::to_string(mall) + "-" + nameOf(spot), nullptr,
                             0, 0, 0);
                EXPECT_FALSE(meets(hl, ht, hr, hb, bl, bt, br, bb))
                    << nameOf(spot) << ": the preview (" << hl << "," << ht << ")-(" << hr << ","
                    << hb << ") under the Buy (" << bl << "," << bt << ")-(" << br << "," << bb
                    << ")";
            }
            if (nameOf(spot).find("FloorThumb_area") != std::string::npos) {
                shootAndFind("upgrade-floor-" + std::to_string(mall), nullptr, 0, 0, 0);
            }
            mouse->eventMouseOut.raise(spot);
            run(0.1);
        }
        EXPECT_GT(pointed, 2);
        EXPECT_GT(previews, 0);
        clearRoot();
    }
    MRK3Save::setMall(1);
    MRK3Save::setReachedMall(1);
}

// The upgrade screen's first-visit tutorial, step by step as a player meets it. Where a step
// sends the pointer (its OK, its lights) the station under it opens its price balloon and Buy,
// and Buy its confirmation: the step's balloon stays clear of the price balloon, Buy and the
// confirmation's answers, and is drawn over all of them, its OK and its text in sight.
TEST_P(ScreenWalkTest, TheUpgradeTutorialStaysInSightOverWhatItAsksFor) {
    COUpgradeStage* upgrade = openUpgradeTutorial();
    ASSERT_NE(upgrade, nullptr);
    COUpgradeStagePrivate* u = upgrade->priv();
    ASSERT_NE(u->tutorial, nullptr);
    const int hidden = (1280 - PLWindow::instance()->getGameWidth()) / 2;
    const auto pixel = [&](float x, float y) {
        const int width = PLWindow::instance()->getGameWidth();
        const uint8_t* p = &lastPicture[(size_t(y) * width + size_t(int(x) - hidden)) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    int steps = 0, hovered = 0, confirmed = 0;
    for (; u->tutorial && steps < 8; ++steps) {
        COTutorial* tutorial = u->tutorial->getComponent<COTutorial>();
        ASSERT_NE(tutorial, nullptr);
        const std::string step = "upgrade tutorial step " + std::to_string(tutorial->stepNumber());
        SCOPED_TRACE(step);
        KZEntity* balloon = tutorial->balloon();
        ASSERT_NE(balloon, nullptr);
        expectMargin(balloon, step);
        float bl, bt, br, bb;
        ASSERT_TRUE(boxOf(balloon->getComponent<CO2DNode>(), bl, bt, br, bb));
        KZEntity* ok = balloon->getByKey("ok");
        const bool button = ok && ok->getComponent<CO2DRenderable>()->getOwnVisible();
        float ol = 0, ot = 0, orr = 0, ob = 0;
        std::vector<KZ2DVec> points;
        if (button) {
            ASSERT_TRUE(boxOf(ok->getComponent<CO2DNode>(), ol, ot, orr, ob));
            points.emplace_back((ol + orr) / 2, (ot + ob) / 2);
        }
        for (const TutorialLight& light : tutorial->step().lights) {
            float l, t, r, b;
            if (light.entity) {
                ASSERT_TRUE(boxOf(light.entity->getComponent<CO2DNode>(), l, t, r, b));
                points.emplace_back((l + r) / 2, (t + b) / 2);
            }
        }
        float tl, tt, tr, tb;
        ASSERT_TRUE(boxOf(balloon->getByKey("text")->getComponent<CO2DNode>(), tl, tt, tr, tb));
        // The step's OK shows its own orange and its text its dark ink, nothing over them.
        const auto expectStepInSight = [&](const std::string& what) {
            if (button) {
                const auto colour = pixel((ol + orr) / 2, ot + 8);
                EXPECT_GT(colour[0], 200) << what << ": the OK is covered";
                EXPECT_GT(colour[0], colour[2] + 80) << what << ": the OK is covered";
            }
            EXPECT_GT(inkAt(int(tl), int(tt), int(tr), int(tb), 38, 70, 83), 150)
                << what << ": the step's text is covered";
        };
        KZEntity* view = u->view;
        ASSERT_NE(view, nullptr);
        for (const KZ2DVec& point : points) {
            for (int i = 0; i < view->getNumChildren(); ++i) {
                KZEntity* zone = view->getChildAt(i);
                float l, t, r, b;
                if (zone->getKey().find("_area") == std::string::npos ||
                    !zone->getComponent<COMouse>() ||
                    !boxOf(zone->getComponent<CO2DNode>(), l, t, r, b) || point.x < l ||
                    point.x > r || point.y < t || point.y > b) {
                    continue;
                }
                const std::string where = step + " over " + zone->getKey();
                ++hovered;
                upgrade->onAreaMouseIn(zone);
                run(0.1);
                expectInside(where);
                for (KZEntity* shown : {u->pad, u->upgradeButton}) {
                    if (shown->getComponent<CO2DRenderable>()->getOwnVisible() &&
                        boxOf(shown->getComponent<CO2DNode>(), l, t, r, b)) {
                        EXPECT_FALSE(meets(l, t, r, b, bl, bt, br, bb))
                            << where << ": " << nameOf(shown) << " under the step's balloon";
                    }
                }
                shootAndFind("upgrade-tutorial-" + std::to_string(tutorial->stepNumber()), nullptr,
                             0, 0, 0);
                expectStepInSight(where);
                if (u->upgradeButton->getComponent<CO2DRenderable>()->getOwnVisible()) {
                    ++confirmed;
                    upgrade->openConfirmPad(u->upgradeButton);
                    run(0.3);
                    ASSERT_NE(u->confirmPad, nullptr);
                    expectInside(where + ", confirming");
                    for (const char* answer : {"pad.ok", "pad.cancel"}) {
                        ASSERT_TRUE(boxOf(u->confirmPad->getByKey(answer)->getComponent<CO2DNode>(),
                                          l, t, r, b));
                        EXPECT_FALSE(meets(l, t, r, b, bl, bt, br, bb))
                            << where << ": the confirmation's " << answer
                            << " under the step's balloon";
                    }
                    shootAndFind("upgrade-tutorial-" + std::to_string(tutorial->stepNumber()) +
                                     "-confirm",
                                 nullptr, 0, 0, 0);
                    expectStepInSight(where + ", confirming");
                    upgrade->closeConfirmPad();
                    run(0.1);
                }
                upgrade->onAreaMouseOut(zone);
                run(0.1);
            }
        }
        // The player answers the step.
        tutorial->onMouseUp(nullptr, 0, 0);
        run(0.3);
    }
    EXPECT_EQ(u->tutorial, nullptr) << "the tutorial did not end";
    EXPECT_EQ(steps, 3);
    EXPECT_GT(hovered, 0);
    EXPECT_GT(confirmed, 0);
    allowed = nullptr;
    clearRoot();
}

// The same tutorial with the pointer on no station: the ring of each step that has one is
// centred on what the step speaks of (the recommended station, then the Buy that spends the
// hearts, shown in its own yellow under the ring), and the step's balloon covers neither that,
// its price balloon, the treats nor any floor tile.
TEST_P(ScreenWalkTest, EachUpgradeTutorialStepRingsWhatItSpeaksOfUncovered) {
    COUpgradeStage* upgrade = openUpgradeTutorial();
    ASSERT_NE(upgrade, nullptr);
    COUpgradeStagePrivate* u = upgrade->priv();
    const std::map<int, std::function<KZEntity*()>> ringed = {
        {2, [&] { return u->view->getByKey("i_station_restock_x_slot_1"); }},
        {3, [&] { return u->upgradeButton; }}};
    const int hidden = (1280 - PLWindow::instance()->getGameWidth()) / 2;
    int steps = 0, rings = 0;
    for (; u->tutorial && steps < 8; ++steps) {
        COTutorial* tutorial = u->tutorial->getComponent<COTutorial>();
        ASSERT_NE(tutorial, nullptr);
        const int number = tutorial->stepNumber();
        SCOPED_TRACE("upgrade tutorial step " + std::to_string(number));
        shootAndFind("upgrade-tutorial-unpointed-" + std::to_string(number), nullptr, 0, 0, 0);
        float bl, bt, br, bb;
        ASSERT_TRUE(boxOf(tutorial->balloon()->getComponent<CO2DNode>(), bl, bt, br, bb));
        std::vector<KZEntity*> uncovered;
        for (const char* key : {"z_station_restock_x_area_0", "z_station_treat_x_area_0",
                                "f_upgradeFloorThumb_tile_Original", "f_upgradeFloorThumb_tile_1",
                                "f_upgradeFloorThumb_tile_2"}) {
            uncovered.push_back(u->view->getByKey(key));
        }
        for (KZEntity* shown : {u->pad, u->upgradeButton}) {
            if (shown->getComponent<CO2DRenderable>()->getOwnVisible()) {
                uncovered.push_back(shown);
            }
        }
        for (KZEntity* entity : uncovered) {
            float l, t, r, b;
            ASSERT_NE(entity, nullptr);
            ASSERT_TRUE(boxOf(entity->getComponent<CO2DNode>(), l, t, r, b)) << nameOf(entity);
            EXPECT_FALSE(meets(l, t, r, b, bl, bt, br, bb))
                << nameOf(entity) << " under the step's balloon";
        }
        for (const TutorialLight& light : tutorial->step().lights) {
            if (!light.shown || !light.entity) {
                continue;
            }
            ++rings;
            const auto named = ringed.find(number);
            ASSERT_NE(named, ringed.end()) << "a ring on a step that names nothing";
            KZEntity* thing = named->second();
            ASSERT_NE(thing, nullptr);
            EXPECT_TRUE(thing->getComponent<CO2DRenderable>()->getOwnVisible())
                << nameOf(thing) << " is not shown";
            float l, t, r, b, x, y, xr, yb;
            ASSERT_TRUE(boxOf(light.entity->getComponent<CO2DNode>(), x, y, xr, yb));
            ASSERT_TRUE(boxOf(thing->getComponent<CO2DNode>(), l, t, r, b));
            const float cx = (x + xr) / 2, cy = (y + yb) / 2;
            EXPECT_TRUE(cx > l && cx < r && cy > t && cy < b)
                << "the ring's centre (" << cx << "," << cy << ") is off " << nameOf(thing);
            if (thing == u->upgradeButton) {
                const int width = PLWindow::instance()->getGameWidth();
                const uint8_t* p =
                    &lastPicture[(size_t(cy) * width + size_t(int(cx) - hidden)) * 4];
                EXPECT_TRUE(p[0] > 200 && p[1] > 150 && p[2] < 110)
                    << "no Buy yellow under the ring: " << int(p[0]) << "," << int(p[1]) << ","
                    << int(p[2]);
            }
        }
        tutorial->onMouseUp(nullptr, 0, 0);
        run(0.3);
    }
    EXPECT_EQ(u->tutorial, nullptr) << "the tutorial did not end";
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(rings, 2);
    allowed = nullptr;
    clearRoot();
}

// Each cinematic, its captions included, walked a second into each of its scenes.
TEST_P(ScreenWalkTest, EveryCinematicSceneShowsWholeInTheNarrowWindow) {
    startPlayer();
    // The drawings drift in and out of the frame; the captions stay whole.
    skip = [](KZEntity* entity) {
        auto* anim = entity->getComponent<CO2DAnim>();
        return anim && anim->getResourceName().rfind("cine", 0) == 0;
    };
    for (const char* name : {"cinematicMainMenu", "cinematic1", "cinematic2", "cinematic6"}) {
        SCOPED_TRACE(name);
        // Held: the cinematic's end takes its screen away.
        KZEntityPtr screen(root()->appendNewChild(""));
        CO2DNode* node = screen->addComponent<CO2DNode>();
        node->setWidth(float(PLWindow::instance()->getGameWidth()));
        node->setHeight(768.0f);
        screen->addComponent<COCinematic>()->play(name);
        const auto playing = [&]() -> COCinematic* {
            return screen->getParent() ? screen->getComponent<COCinematic>() : nullptr;
        };
        int walkedScene = -1;
        for (int second = 0; second < 40 && playing(); ++second) {
            run(1.0);
            if (!playing()) {
                break;
            }
            const int scene = playing()->sceneNumber();
            if (scene != walkedScene) {
                run(1.0);
                if (!playing() || playing()->sceneNumber() != scene) {
                    continue;
                }
                walkedScene = scene;
                // Drawn first: a caption takes its size from its first drawing.
                shootAndFind(std::string(name) + "-" + std::to_string(scene), nullptr, 0, 0, 0);
                expectInside(std::string(name) + " scene " + std::to_string(scene));
            }
        }
        EXPECT_GE(walkedScene, 1);
        clearRoot();
    }
    skip = nullptr;
}

// Screens checked at every window size: a 1024 x 768 screen (full screen), a 1280 x 1024 and a
// 1920 x 1080 desktop.
class WindowSizeTest : public ScreenLayoutTest {};

// Every minigame's board, in either mode's console: its frame and pieces stand above the console
// bar and within the shown columns.
TEST_P(WindowSizeTest, EveryBoardStandsAboveTheConsoleBar) {
    startPlayer();
    const struct {
        const char* type;
        // Rows where what rides in from an edge may stand outside the columns: the packing
        // game's belt.
        int edgeTop, edgeBottom;
    } boards[] = {{"minigamesBox", 420, 520},   {"minigamesFit", 0, 0},
                  {"minigamesJigsaw", 0, 0},    {"minigamesMatch", 0, 0},
                  {"minigamesOddOneOut", 0, 0}, {"minigamesSwap", 0, 0}};
    for (const auto& board : boards) {
        for (const bool timed : {true, false}) {
            const std::string name = std::string(board.type) + (timed ? "-timed" : "-untimed");
            SCOPED_TRACE(name);
            MRK3Save::setMode(timed);
            KZEntity* screen = root()->appendNewChild(board.type);
            auto* minigame = screen->getComponent<COMinigames>();
            ASSERT_NE(minigame, nullptr);
            minigame->setFromSummary(timed);
            minigame->setStage("Rio_Fruit");
            run(1.5);
            press(minigame->getIntroPad(), "pad.play");
            run(0.3);
            if (KZEntity* guide = childOfType(screen, "minigameGuide")) {
                press(guide, "pad.play");
                run(0.3);
            }
            expectBoardClearOfTheConsole(screen, name, board.edgeTop, board.edgeBottom);
            clearRoot();
        }
    }
    MRK3Save::setMode(true);
}

// Both of the airship's alternating captions stand clear of the medal on the first department's
// button below them: what the caption draws (the picture with it against the picture without
// it) keeps a few pixels from the medal's box.
TEST_P(WindowSizeTest, TheAirshipsCaptionsStandClearOfTheFirstMedal) {
    startPlayer();
    ASSERT_TRUE(enterWorldMap());
    run(1.0);
    COMap* map = currentMapEntity ? currentMapEntity->getComponent<COMap>() : nullptr;
    ASSERT_NE(map, nullptr);
    KZEntity* caption = state(map)->bonusTaskText;
    ASSERT_NE(caption, nullptr);
    ASSERT_FALSE(state(map)->departments.empty());
    const DepartmentEntry& first = state(map)->departments.front();
    ASSERT_EQ(first.name, "Rio_Fruit");
    ASSERT_EQ(first.medalShown, 2);
    ASSERT_NE(first.marker, nullptr);
    float ml, mt, mr, mb;
    ASSERT_TRUE(boxOf(first.marker->getComponent<CO2DNode>(), ml, mt, mr, mb));
    const int width = PLWindow::instance()->getGameWidth();
    const int hidden = (1280 - width) / 2;
    constexpr int kGap = 3;
    std::set<std::string> seen;
    for (int turn = 0; turn < 2; ++turn) {
        // The next caption, faded in.
        map->onAirshipCaptionAnimated(caption);
        run(0.5);
        const std::string text = textOf(caption);
        SCOPED_TRACE(text);
        seen.insert(text);
        const std::string shot = "map-caption-" + std::to_string(turn + 1);
        shootAndFind(shot, nullptr, 0, 0, 0);
        const std::vector<uint8_t> with = lastPicture;
        auto* renderable = caption->getComponent<CO2DRenderable>();
        renderable->setVisible(false);
        shootAndFind(shot + "-without", nullptr, 0, 0, 0);
        renderable->setVisible(true);
        // The caption's drawn pixels, in layout coordinates.
        int left = 1280, top = 768, right = -1, bottom = -1, near = 0;
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < width; ++x) {
                const size_t at = (size_t(y) * width + size_t(x)) * 4;
                if (with[at] == lastPicture[at] && with[at + 1] == lastPicture[at + 1] &&
                    with[at + 2] == lastPicture[at + 2]) {
                    continue;
                }
                const int lx = x + hidden;
                left = std::min(left, lx);
                right = std::max(right, lx);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                near += lx >= int(ml) - kGap && lx < int(mr) + kGap && y >= int(mt) - kGap &&
                        y < int(mb) + kGap;
            }
        }
        ASSERT_GE(right, left) << "the caption draws nothing";
        EXPECT_EQ(near, 0) << "pixels of the caption (" << left << "," << top << ")-(" << right
                           << "," << bottom << ") on or within " << kGap << " pixels of the medal ("
                           << ml << "," << mt << ")-(" << mr << "," << mb << ")";
    }
    EXPECT_EQ(seen, (std::set<std::string>{stringOf("map.minigames"), stringOf("map.minigames2")}));
}

INSTANTIATE_TEST_SUITE_P(Widths, WindowSizeTest,
                         ::testing::Values(LayoutCase{"Small", 1024, 768, 1024},
                                           LayoutCase{"Narrow", 1280, 1024, 1024},
                                           LayoutCase{"Wide", 1920, 1080, 1280}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Widths, ScreenLayoutTest,
                         ::testing::Values(LayoutCase{"Narrow", 1280, 1024, 1024},
                                           LayoutCase{"Wide", 1920, 1080, 1280}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Widths, ScreenWalkTest,
                         ::testing::Values(LayoutCase{"Narrow", 1280, 1024, 1024},
                                           LayoutCase{"Wide", 1920, 1080, 1280}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
