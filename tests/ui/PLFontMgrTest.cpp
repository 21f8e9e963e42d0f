#include "ui/PLFontMgr.h"
#include "ui/PLFont.h"
#include "ui/PLFreeTypeFont.h"

#include "FontTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using FontDefinitions = FontTest;

TEST_F(FontDefinitions, ExtendsChainMergesWithLaterFilesWinning) {
    writeAsset("fonts/a.kfn", "fontFile=bold.ttf;\nfontSize=30;\ncolorR=200;\ncolorG=7;\n");
    writeAsset("fonts/b.kfn", "extends=a;\nfontSize=25;\ncolorG=8;\nfx.count=2;\n");
    writeAsset("ui/c.kfn", "extends=b;\nfontSize=20;\n");
    PLFont* font = fonts()->acquire("c", false);
    ASSERT_NE(font->getDefinition(), nullptr);
    const FontDefinition& def = *font->getDefinition();
    EXPECT_EQ(def.fontSize, 20);
    EXPECT_EQ(def.colorR, 200);
    EXPECT_EQ(def.colorG, 8);
    EXPECT_EQ(def.trueTypePath, "/assets/fonts/bold.ttf");
    EXPECT_EQ(font->getFxCount(), 2);
    EXPECT_TRUE(font->isLoaded());
    fonts()->release("c");
}

// A size absent all along the chain is the default definition's, told once naming the file:
// never the 255-pixel letters of a key nobody set.
TEST_F(FontDefinitions, AbsentKeysTakeTheirDefaults) {
    writeAsset("fonts/bare.kfn", "fontFile=sans.ttf;\n");
    LogCapture log;
    PLFont* font = fonts()->acquire("bare", false);
    const FontDefinition& def = *font->getDefinition();
    EXPECT_EQ(def.fontSize, 20);
    EXPECT_EQ(log.count("Font definition /assets/fonts/bare.kfn: names no fontSize; using 20"), 1)
        << log.text();
    EXPECT_EQ(def.colorR, 0);
    EXPECT_EQ(def.colorA, 255);
    EXPECT_EQ(def.lineHeightAdjust, 100);
    EXPECT_EQ(font->getFxCount(), 0);
    fonts()->release("bare");
}

TEST_F(FontDefinitions, ExtendsCycleStopsAtTheFirstRepeatedName) {
    writeAsset("fonts/x.kfn", "extends=y;\nfontFile=sans.ttf;\nfontSize=11;\n");
    writeAsset("fonts/y.kfn", "extends=x;\nfontSize=12;\ncolorB=9;\n");
    writeAsset("fonts/self.kfn", "extends=self;\nfontFile=sans.ttf;\nfontSize=13;\n");
    LogCapture log;
    // Each load reads the chain again; the cycle is told at the first, naming the file that
    // closes it and the names it goes round.
    for (int load = 0; load < 3; ++load) {
        PLFont* font = fonts()->acquire("x", false);
        EXPECT_EQ(font->getDefinition()->fontSize, 11);
        EXPECT_EQ(font->getDefinition()->colorB, 9);
        PLFont* self = fonts()->acquire("self", false);
        EXPECT_EQ(self->getDefinition()->fontSize, 13);
        fonts()->release("x");
        fonts()->release("self");
    }
    EXPECT_EQ(log.count("Font definition /assets/fonts/y.kfn: extends x, which closes the cycle "
                        "x > y > x"),
              1)
        << log.text();
    EXPECT_EQ(log.count("Font definition /assets/fonts/self.kfn: extends self, which closes the "
                        "cycle self > self"),
              1)
        << log.text();
    EXPECT_EQ(log.count("[error]"), 2) << log.text();
}

// A missing definition is the default one; a definition whose TrueType file is missing or
// unusable keeps its own size and colours with the default's face, and says so in an error line.
TEST_F(FontDefinitions, UnusableDefinitionsFallBackToTheDefault) {
    writeAsset("fonts/nofile.kfn", "fontFile=missing.ttf;\nfontSize=40;\ncolorR=250;\n");
    writeAsset("fonts/nokey.kfn", "fontSize=40;\ncolorR=250;\n");
    writeAsset("fonts/broken.ttf", "not a font at all");
    writeAsset("fonts/broken.kfn", "fontFile=broken.ttf;\nfontSize=40;\ncolorR=250;\n");
    writeAsset("fonts/orphan.kfn", "extends=nowhere;\nfontFile=sans.ttf;\nfontSize=41;\n");
    writeAsset("fonts/emptyface.kfn", "fontFile=;\nfontSize=40;\ncolorR=250;\n");
    struct Case {
        const char* name;
        const char* message;
        int32_t size;
        int32_t red;
        int errorLines;
        // A name without any definition is the manager's to tell, at each acquire.
        bool loadedAgain = true;
    };
    const Case cases[] = {
        {"nofile",
         "Font definition /assets/fonts/nofile.kfn: no usable TrueType file "
         "/assets/fonts/missing.ttf; using /assets/fonts/sans.ttf",
         40, 250, 1},
        // A definition naming no face is told naming the definition.
        {"nokey", "Font definition /assets/fonts/nokey.kfn: names no fontFile", 40, 250, 1},
        {"broken", "unable to load font filename /assets/fonts/broken.ttf", 40, 250, 1},
        {"unknown", "Font doesn't exist: N/A", 20, 0, 2, false},
        {"orphan",
         "Font definition /assets/fonts/orphan.kfn: extends nowhere, which has no definition file",
         41, 0, 1},
        // An empty value names no face either.
        {"emptyface", "Font definition /assets/fonts/emptyface.kfn: names no fontFile", 40, 250,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // Every text that uses a font loads it again: the damage is told at the first load.
        for (int load = 1; c.loadedAgain && load < 3; ++load) {
            fonts()->acquire(c.name, false);
            fonts()->release(c.name);
        }
        PLFont* font = fonts()->acquire(c.name, false);
        EXPECT_EQ(log.count(c.message), 1) << log.text();
        EXPECT_EQ(unexpectedErrorLines(log.text()), c.errorLines) << log.text();
        EXPECT_EQ(font->getDefinition()->fontSize, c.size);
        EXPECT_EQ(font->getDefinition()->colorR, c.red);
        EXPECT_EQ(font->getDefinition()->trueTypePath, "/assets/fonts/sans.ttf");
        ASSERT_NE(font->getFreeTypeFont(), nullptr);
        EXPECT_TRUE(font->getFreeTypeFont()->hasFace());
        EXPECT_TRUE(font->isLoaded());
        fonts()->release(c.name);
    }
    // A file FreeType refused is not kept in memory.
    EXPECT_EQ(PLKZTTFCache::instance()->find("/assets/fonts/broken.ttf"), 0);
}

// A damaged face costs one error line naming it, however many definitions name it, and every
// one of them takes a face that opens: the default's, else any other the game ships, found in a
// packed game as in the folder.
TEST_F(FontDefinitions, UnusableFacesFallBackToOneThatOpensWithOneLine) {
    struct Case {
        const char* name;
        const char* defaultFace; // what default.kfn names
        const char* damagedFace; // written as bytes no FreeType reads; null: left missing
        const char* ownFace;     // what two definitions name; null: they extend the default
        const char* message;
        const char* usedFace;    // by the two definitions
        const char* defaultUses; // by the default definition
        int errorLines;          // one per damaged file
    };
    const Case cases[] = {
        {"defaultMissing", "gone.ttf", nullptr, nullptr,
         "no usable TrueType file /assets/fonts/gone.ttf; using /assets/fonts/bold.ttf",
         "/assets/fonts/bold.ttf", "/assets/fonts/bold.ttf", 1},
        {"defaultGarbage", "garbage.ttf", "garbage.ttf", nullptr,
         "unable to load font filename /assets/fonts/garbage.ttf", "/assets/fonts/bold.ttf",
         "/assets/fonts/bold.ttf", 1},
        {"ownMissing", "sans.ttf", nullptr, "lost.ttf",
         "no usable TrueType file /assets/fonts/lost.ttf; using /assets/fonts/sans.ttf",
         "/assets/fonts/sans.ttf", "/assets/fonts/sans.ttf", 1},
        {"ownGarbage", "sans.ttf", "noise.ttf", "noise.ttf",
         "unable to load font filename /assets/fonts/noise.ttf", "/assets/fonts/sans.ttf",
         "/assets/fonts/sans.ttf", 1},
        {"bothMissing", "gone2.ttf", nullptr, "lost2.ttf",
         "no usable TrueType file /assets/fonts/lost2.ttf; using /assets/fonts/bold.ttf",
         "/assets/fonts/bold.ttf", "/assets/fonts/bold.ttf", 2},
    };
    for (const bool packed : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (packed ? " packed" : ""));
            PLFontMgr::destroy();
            writeAsset("fonts/default.kfn",
                       std::string("fontFile=") + c.defaultFace + ";\nfontSize=20;\n");
            if (c.damagedFace) {
                writeAsset(std::string("fonts/") + c.damagedFace, "\x01\x02 not a face at all");
            }
            const std::string own = c.ownFace
                                        ? std::string("fontFile=") + c.ownFace + ";\nfontSize=30;\n"
                                        : std::string("extends=default;\n");
            writeAsset("fonts/one.kfn", own);
            writeAsset("fonts/two.kfn", own);
            if (packed) {
                servePacked();
            }
            const char* names[] = {"one", "two", "default"};
            LogCapture log;
            for (const char* name : names) {
                SCOPED_TRACE(name);
                PLFont* font = fonts()->acquire(name, false);
                ASSERT_NE(font->getFreeTypeFont(), nullptr) << log.text();
                EXPECT_GT(font->getHeight(), 0);
                const bool own = c.ownFace && std::string(name) != "default";
                EXPECT_EQ(font->getDefinition()->trueTypePath,
                          std::string(name) == "default" ? c.defaultUses : c.usedFace);
                EXPECT_EQ(font->getDefinition()->fontSize, own ? 30 : 20);
            }
            EXPECT_EQ(log.count(c.message), 1) << log.text();
            EXPECT_EQ(unexpectedErrorLines(log.text()), c.errorLines) << log.text();
            for (const char* name : names) {
                fonts()->release(name);
            }
        }
    }
}

TEST_F(FontDefinitions, WithoutAnyFaceTheFontIsEmptyButSafe) {
    writeAsset("fonts/default.kfn", "fontFile=missing.ttf;\nfontSize=20;\n");
    deleteAsset("fonts/sans.ttf");
    deleteAsset("fonts/bold.ttf");
    LogCapture log;
    PLFont* font = fonts()->acquire("nothing", false);
    EXPECT_FALSE(font->isLoaded());
    EXPECT_EQ(font->getFreeTypeFont(), nullptr);
    EXPECT_EQ(font->getHeight(), 0);
    EXPECT_EQ(font->getAscent(), 0);
    EXPECT_EQ(log.count("no other face opens"), 1) << log.text();
    fonts()->release("nothing");
}

TEST_F(FontDefinitions, ChangedFileReloadsInPlaceAndTellsUsersOnce) {
    writeAsset("fonts/label.kfn", "fontFile=sans.ttf;\nfontSize=20;\n");
    PLFont* font = fonts()->acquire("label", false);
    const int32_t before = font->getHeight();
    struct Counter : KZEventListener {
        int calls = 0;
        void onReloaded() { ++calls; }
    } counter;
    font->eventReloaded.connect(&counter, &Counter::onReloaded);
    const std::string path = writeAsset("fonts/label.kfn", "fontFile=sans.ttf;\nfontSize=40;\n");
    fs->onFileChanged(path, false);
    EXPECT_EQ(fonts()->acquire("label", false), font);
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(font->getDefinition()->fontSize, 40);
    EXPECT_GT(font->getHeight(), before);
    fonts()->release("label");
    fonts()->release("label");
}

TEST_F(FontDefinitions, LastReleaseFreesTheFontAndItsFile) {
    writeAsset("fonts/one.kfn", "fontFile=bold.ttf;\nfontSize=20;\n");
    writeAsset("fonts/two.kfn", "fontFile=bold.ttf;\nfontSize=30;\n");
    fonts()->acquire("one", false);
    fonts()->acquire("two", false);
    const int32_t size = PLKZTTFCache::instance()->find("/assets/fonts/bold.ttf");
    EXPECT_GT(size, 1000);
    EXPECT_EQ(PLKZTTFCache::instance()->find("/assets/fonts/bold.ttf"), size);
    fonts()->release("one");
    EXPECT_EQ(PLKZTTFCache::instance()->find("/assets/fonts/bold.ttf"), size);
    fonts()->release("two");
    EXPECT_EQ(PLKZTTFCache::instance()->find("/assets/fonts/bold.ttf"), 0);
    EXPECT_EQ(fonts()->getEntry("two")->resource, nullptr);
}

} // namespace
