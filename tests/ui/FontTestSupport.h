// Fixture of the text tests: a mounted asset tree with DejaVu copied in as "sans.ttf" (and
// "bold.ttf"), a default definition, and the font manager and TrueType cache torn down after
// each test so that every test scans its own definitions.
#pragma once

#include "ui/PLFontMgr.h"
#include "ui/PLKZTTFCache.h"

#include "support/MountedFilesTest.h"

#include <filesystem>
#include <string>

class FontTest : public MountedFilesTest {
protected:
    static constexpr const char* dejavu = "/usr/share/fonts/truetype/dejavu/";

    void SetUp() override {
        MountedFilesTest::SetUp();
        copyFont("DejaVuSans.ttf", "sans.ttf");
        copyFont("DejaVuSans-Bold.ttf", "bold.ttf");
        writeAsset("fonts/default.kfn", "fontFile=sans.ttf;\nfontSize=20;\n");
    }
    void TearDown() override {
        PLFontMgr::destroy();
        PLKZTTFCache::destroy();
        MountedFilesTest::TearDown();
    }

    void copyFont(const std::string& from, const std::string& to) {
        std::filesystem::create_directories(assets + "fonts");
        std::filesystem::copy_file(std::string(dejavu) + from, assets + "fonts/" + to,
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // The manager scans the asset tree once, when it is made: write definitions first.
    PLFontMgr* fonts() { return PLFontMgr::instance(); }
};
