/*
 * Checks how a text component turns its string into a texture, and when it does so again. Fonts
 * are written as small definition files, then a text is set on an entity whose node takes its size
 * from the texture, or gives the wrapping width in word wrap mode. The render count shows which
 * calls cause work, so tests compare it before and after a call. The picture tests draw the same
 * entity through the render system onto an offscreen canvas and count pixels near an expected
 * colour.
 */
#include "ui/CO2DPLText.h"

#include "core/KZClass.h"
#include "core/KZType.h"
#include "entity/KZEntitySystem.h"
#include "files/PLStringTable.h"
#include "os/RenderDevice.h"
#include "platform/PLGraphics.h"
#include "scene/KZCO2DRenderSystem.h"
#include "ui/PLFont.h"
#include "ui/PLFreeTypeFont.h"
#include "ui/PLTextLayout.h"

#include "FontTestSupport.h"
#include "support/ImageFiles.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// A text entity with a node under the root, in fonts written by each test.
class TextComponent : public FontTest {
protected:
    // The base fixture comes first, as the fonts are written with its helpers. The outlined font
    // extends mono, so a later rewrite of mono's file would concern both.
    void SetUp() override {
        FontTest::SetUp();
        copyFont("DejaVuSansMono.ttf", "mono.ttf");
        writeAsset("fonts/mono.kfn", "fontFile=mono.ttf;\nfontSize=20;\ncolorR=250;\n"
                                     "colorG=250;\ncolorB=250;\n");
        writeAsset("fonts/outlined.kfn", "extends=mono;\nfx.count=1;\nfx.0.weight=1.0;\n"
                                         "fx.0.color.count=1;\nfx.0.color.0.R=0;\n"
                                         "fx.0.color.0.G=0;\nfx.0.color.0.B=0;\n"
                                         "fx.0.color.0.A=255;\n");
        renderSystem = KZCO2DRenderSystem::instance();
        holder = KZEntitySystem::instance()->getRoot()->appendNewChild("");
        entity = holder->appendNewChild("");
        node = entity->addComponent<CO2DNode>();
    }
    void TearDown() override {
        // The entities leave the tree and the root is updated once before the string table and the
        // base fixture are torn down, so the texts go while what they use still exists.
        holder->removeFromParent();
        KZEntitySystem::instance()->getRoot()->update(0.0f);
        PLStringTable::destroy();
        FontTest::TearDown();
    }

    // Each call adds another text component to the shared entity, so call it once per entity.
    CO2DPLText* text(const std::string& font = "mono") {
        CO2DPLText* t = entity->addComponent<CO2DPLText>();
        t->setFont(font);
        return t;
    }
    // Width of one character in the mono font. The face is monospaced, so n characters take n
    // times this value. The acquire is paired with a release, which leaves the font's use count as
    // it was.
    int advance() {
        PLFont* f = fonts()->acquire("mono", false);
        PLFreeTypeMeasure run;
        run.text = u"a";
        const int w = f->getFreeTypeFont()->measureRun(run);
        fonts()->release("mono");
        return w;
    }
    int lineHeight() {
        PLFont* f = fonts()->acquire("mono", false);
        const int h = f->getHeight();
        fonts()->release("mono");
        return h;
    }

    KZCO2DRenderSystem* renderSystem = nullptr;
    KZEntity* holder = nullptr;
    KZEntity* entity = nullptr;
    CO2DNode* node = nullptr;
};

TEST_F(TextComponent, SetTextRendersOnlyRealChanges) {
    CO2DPLText* t = text();
    // Taken after the font is set, so that only the renders caused by setText are counted.
    const int start = t->getRenderCount();
    t->setText("a\nb");
    EXPECT_EQ(t->getRenderCount(), start + 1);
    t->setText("a\nb");
    t->setText("a<br>b"); // the same UTF-16 text
    // A carriage return before the line feed is dropped, so this too equals the stored text and
    // causes no render.
    t->setText("a\r\nb");
    EXPECT_EQ(t->getRenderCount(), start + 1);
    EXPECT_EQ(t->getText(), "a\nb");
    t->setText("<font color=#ff0000#>red</font> plain");
    // Colour tags stay in the stored text; only the drawing interprets them.
    EXPECT_EQ(t->getText(), "<font color=#ff0000#>red</font> plain");
    EXPECT_EQ(t->getRenderCount(), start + 2);
}

TEST_F(TextComponent, WithoutANodeTheTextIsNotEvenStored) {
    KZEntity* bare = holder->appendNewChild("");
    CO2DPLText* t = bare->addComponent<CO2DPLText>();
    t->setFont("mono");
    t->setText("lost");
    // The text is discarded rather than kept for later, so a caller must add the node before
    // setting the text.
    EXPECT_EQ(t->getText(), "");
    EXPECT_FALSE(t->hasTexture());
}

TEST_F(TextComponent, NodeTakesTheTextureSize) {
    CO2DPLText* t = text();
    const int w = advance();
    const int line = lineHeight();
    t->setText("abcd");
    ASSERT_TRUE(t->hasTexture());
    // The texture's width is made odd. With an advance of 12, four characters take 48, and the
    // node becomes 49 wide.
    const int odd = 4 * w % 2 == 0 ? 4 * w + 1 : 4 * w;
    EXPECT_EQ(node->getWidth(), float(odd));
    EXPECT_EQ(node->getWidth(), float(t->getTexture()->getWidth()));
    EXPECT_EQ(node->getHeight(), float(t->getTexture()->getHeight()));
    // An empty text hides the texture and leaves the node as it was.
    t->setText("");
    EXPECT_FALSE(t->hasTexture());
    EXPECT_EQ(node->getWidth(), float(odd));
    // A lone line feed: no width, two lines high.
    t->setText("\n");
    EXPECT_FALSE(t->hasTexture());
    EXPECT_EQ(node->getWidth(), 0.0f);
    // A line feed ends one line and opens another, so the height counts both even though neither
    // has ink.
    EXPECT_EQ(node->getHeight(), float(2 * line));
}

TEST_F(TextComponent, BothAutoWidthModesAgree) {
    CO2DPLText* t = text();
    t->setText("one\ntwo three");
    t->setWidthMode(WIDTH_AUTO_EXPAND);
    const float w = node->getWidth(), h = node->getHeight();
    // Copied out before the mode changes, so the comparison below does not read one buffer twice.
    // A pixel is four bytes, and the node's size is the texture's, hence width times height times
    // 4.
    const std::vector<uint8_t> pixels(t->getTexture()->getBgraPixels(),
                                      t->getTexture()->getBgraPixels() + int(w) * int(h) * 4);
    t->setWidthMode(WIDTH_AUTO_EXPAND_CONTRACT);
    EXPECT_EQ(node->getWidth(), w);
    EXPECT_EQ(node->getHeight(), h);
    EXPECT_EQ(std::vector<uint8_t>(t->getTexture()->getBgraPixels(),
                                   t->getTexture()->getBgraPixels() + int(w) * int(h) * 4),
              pixels);
}

TEST_F(TextComponent, WordWrapFollowsOutsideWidthChangesOnly) {
    CO2DPLWordWrappedText* t = entity->addComponent<CO2DPLWordWrappedText>();
    EXPECT_EQ(t->getWidthMode(), WIDTH_WORD_WRAP);
    t->setFont("mono");
    const int w = advance();
    // The width comes before the text, because in word wrap mode it is the input for breaking
    // lines.
    node->setWidth(100);
    t->setText("aaa bbb ccc ddd eee");
    // 100 is even: the texture and the node become 101, and stay so.
    EXPECT_EQ(node->getWidth(), 101.0f);
    const int count = t->getRenderCount();
    t->setAlignMode(ALIGN_CENTER);
    EXPECT_EQ(node->getWidth(), 101.0f);
    // One render, not two: the component writes the node's width itself while rendering, and that
    // write must not count as a change from outside.
    EXPECT_EQ(t->getRenderCount(), count + 1);
    // Narrower from outside: more lines.
    const float before = node->getHeight();
    // Room for four characters holds one three-letter word per line, as two words and their space
    // need seven.
    node->setWidth(float(4 * w));
    EXPECT_EQ(t->getRenderCount(), count + 2);
    EXPECT_GT(node->getHeight(), before);
    // Leaving word wrap stops listening.
    t->setWidthMode(WIDTH_AUTO_EXPAND);
    // Read after the mode change, which may itself render, so that only the width change is
    // measured.
    const int after = t->getRenderCount();
    node->setWidth(300);
    EXPECT_EQ(t->getRenderCount(), after);
}

TEST_F(TextComponent, WrappedTextWithEffectsKeepsItsWidth) {
    node->setWidth(120);
    CO2DPLWordWrappedText* t = entity->addComponent<CO2DPLWordWrappedText>();
    t->setFont("outlined");
    t->setText("aaa bbb ccc");
    const float width = node->getWidth(), height = node->getHeight();
    // 120 is even but stays 120 here, unlike the plain font, where 100 became 101.
    EXPECT_EQ(width, 120.0f);
    // Two further renders would show a width that grows a little each time, since each render
    // starts from the width the last one left.
    t->setAlignMode(ALIGN_RIGHT);
    t->setAlignMode(ALIGN_LEFT);
    EXPECT_EQ(node->getWidth(), width);
    EXPECT_EQ(node->getHeight(), height);
}

TEST_F(TextComponent, FontChangesAndReloadsRenderAgain) {
    CO2DPLText* t = text();
    t->setText("Hi");
    const float small = node->getHeight();
    int count = t->getRenderCount();
    t->setFont("mono"); // the same name: released and acquired anew, rendered again
    EXPECT_EQ(t->getRenderCount(), count + 1);
    EXPECT_EQ(t->getFont(), "mono");
    const std::string path = writeAsset("fonts/mono.kfn", "fontFile=mono.ttf;\nfontSize=40;\n");
    // The rewritten file takes effect through this notification, and the text on screen renders
    // again without a call on the component.
    fs->onFileChanged(path, false);
    EXPECT_EQ(t->getRenderCount(), count + 2);
    // The size went from 20 to 40, so the height about doubles; 1.5 leaves room for rounding.
    EXPECT_GT(node->getHeight(), small * 1.5f);
    // lineHeightAdjust scales the line height in percent of the font's height.
    writeAsset("fonts/tall.kfn", "extends=mono;\nlineHeightAdjust=150;\n");
    fonts()->onFileChanged("/assets/fonts/tall.kfn", false);
    t->setText("a\nb");
    const float normal = node->getHeight();
    t->setFont("tall");
    // Both heights are for two lines at size 40, as tall inherits the rewritten mono. The
    // tolerance of 2 absorbs rounding of the scaled line height.
    EXPECT_NEAR(node->getHeight(), normal * 1.5f, 2.0f);
}

TEST_F(TextComponent, StringTableKeysAndFormats) {
    CO2DPLText* t = text();
    LogCapture log;
    t->setTextST("noSuchKey");
    // An unknown key gives this placeholder as the text, not an empty string.
    EXPECT_EQ(t->getText(), "{Undefined}");
    t->setTextF("%d coins", 42);
    EXPECT_EQ(t->getText(), "42 coins");
}

TEST_F(TextComponent, ReflectedPropertiesAndEnums) {
    // Called for its effect, with the result dropped: the type has to be registered before it can
    // be looked up by name.
    CO2DPLWordWrappedText::classType();
    KZTypeRegistry* types = KZTypeRegistry::instance();
    auto* type = dynamic_cast<KZClassType*>(types->getTypeByName("CO2DPLWordWrappedText"));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->getInterfaceClass(), CO2DRenderable::classType());
    EXPECT_NE(types->getTypeByName("WidthMode"), nullptr);
    EXPECT_NE(types->getTypeByName("AlignMode"), nullptr);
    KZClassType* base = CO2DPLText::classType();
    for (const char* name : {"text", "textST", "font", "widthMode", "alignMode"}) {
        EXPECT_NE(base->findProperty(name), nullptr) << name;
    }
}

// Draws the text entity through the render pass on SDL's software renderer.
class TextPicture : public TextComponent {
protected:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 60;

    void SetUp() override {
        TextComponent::SetUp();
        // Must be set before the canvas is created, since SDL reads it when its video part starts.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // The game area maps one to one onto the canvas.
        PLGraphics::setGameArea(kWidth, kHeight);
        canvas = os::createOffscreenCanvas(kWidth, kHeight);
        ASSERT_TRUE(canvas);
        canvas->clear(20, 40, 120, 255);
    }
    void TearDown() override {
        canvas.reset();
        // The game area is static state shared with other tests, so it is put back by hand.
        PLGraphics::setGameArea(1280, 768);
        TextComponent::TearDown();
    }
    // Draws the tree, reads the canvas back and saves it as a picture. The pixel helpers below
    // read the copy made here, so they need a call to this first and see nothing drawn afterwards.
    void frame(const std::string& name) {
        PLGraphics graphics(*canvas);
        renderSystem->drawTree(graphics);
        ASSERT_TRUE(canvas->readPixels(pixels));
        EXPECT_TRUE(testimg::saveTestPicture(name, kWidth, kHeight, pixels));
    }
    std::array<int, 3> at(int x, int y) const {
        // Rows follow each other with four bytes per pixel: (150, 55) starts at (55 * 160 + 150) *
        // 4 = 35800. There is no range check, so callers must stay inside the canvas.
        const uint8_t* p = &pixels[(size_t(y) * kWidth + x) * 4];
        return {p[0], p[1], p[2]};
    }
    // How many pixels of a box come within a tolerance of a colour.
    int count(int x0, int y0, int x1, int y1, std::array<int, 3> colour, int tolerance = 8) {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const auto c = at(x, y);
                // The comparison adds 0 or 1. Each channel must be close by itself: with a
                // tolerance of 8, a wanted 250 accepts 242 and up. Alpha is ignored.
                n += std::abs(c[0] - colour[0]) <= tolerance &&
                     std::abs(c[1] - colour[1]) <= tolerance &&
                     std::abs(c[2] - colour[2]) <= tolerance;
            }
        }
        return n;
    }

    std::unique_ptr<os::OffscreenCanvas> canvas;
    std::vector<uint8_t> pixels;
};

TEST_F(TextPicture, TaggedWordInItsColourAndTheRestInTheDefinitions) {
    node->setPos(10, 10);
    CO2DPLText* t = text();
    t->setText("<font color=#ff2000#>HOT</font> cold");
    frame("text-colour-tag.png");
    const int w = advance();
    // Red ink over "HOT", the definition's near-white over "cold", neither in the other.
    EXPECT_GT(count(10, 10, 10 + 3 * w, 40, {255, 32, 0}), 20);
    EXPECT_EQ(count(10 + 4 * w, 10, 10 + 8 * w, 40, {255, 32, 0}), 0);
    EXPECT_GT(count(10 + 4 * w, 10, 10 + 8 * w, 40, {250, 250, 250}), 20);
    EXPECT_EQ(count(10, 10, 10 + 3 * w, 40, {250, 250, 250}), 0);
    // Outside the text the background stays.
    EXPECT_EQ(at(5, 5), (std::array<int, 3>{20, 40, 120}));
    EXPECT_EQ(at(150, 55), (std::array<int, 3>{20, 40, 120}));
}

TEST_F(TextPicture, OutlineLayerDrawsDarkAroundTheGlyphs) {
    node->setPos(10, 10);
    CO2DPLText* t = text("outlined");
    t->setText("OK");
    frame("text-outline.png");
    // One dark layer only: black ink and no light ink.
    EXPECT_GT(count(10, 10, 60, 45, {0, 0, 0}), 40);
    // The effect layer takes the place of the plain drawing, so the inherited 250 colour must not
    // appear at all.
    EXPECT_EQ(count(10, 10, 60, 45, {250, 250, 250}), 0);
}

// A font whose TrueType file is missing draws with the default's face in its own colours and
// layers, not in the default definition's dark ink; plain and layered texts alike.
TEST_F(TextPicture, AFontWithoutItsTrueTypeFileDrawsInItsOwnColoursWithTheDefaultFace) {
    writeAsset("fonts/lost.kfn", "extends=mono;\nfontFile=gone.ttf;\n");
    writeAsset("fonts/lostOutlined.kfn", "extends=outlined;\nfontFile=gone.ttf;\n");
    const struct {
        const char* font;
        std::array<int, 3> ink;
        int least;
        int lines; // the missing file is told once, by the first definition naming it
    } cases[] = {{"lost", {250, 250, 250}, 20, 1}, {"lostOutlined", {0, 0, 0}, 40, 0}};
    // The order of the cases matters: the first reports the missing file, and the second expects
    // no further message about it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font);
        // A new capture per round makes the count below cover this case alone.
        LogCapture log;
        canvas->clear(20, 40, 120, 255);
        // The old entity would still be drawn and already has its text component, so each case
        // starts with a new one at the same place.
        entity->removeFromParent();
        entity = holder->appendNewChild("");
        node = entity->addComponent<CO2DNode>();
        node->setPos(10, 10);
        text(c.font)->setText("OK");
        frame(std::string("text-lost-face-") + c.font + ".png");
        EXPECT_GT(count(10, 10, 60, 45, c.ink), c.least);
        EXPECT_EQ(log.count("no usable TrueType file /assets/fonts/gone.ttf"), c.lines)
            << log.text();
    }
}

} // namespace
