// Fixture of the text tests: a mounted asset tree with DejaVu copied in as "sans.ttf" (and
// "bold.ttf"), a default definition, and the font manager and TrueType cache torn down after
// each test so that every test scans its own definitions.
#pragma once

#include "files/KZPackWriter.h"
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

    // Serves the asset folder as it stands from an archive packed from it, as a packed game
    // does; the font manager is made again over it.
    void servePacked() {
        PLFontMgr::destroy();
        PLKZTTFCache::destroy();
        const std::string archive = saves + "packed" + std::to_string(++m_packs) + ".kpk";
        KZPackWriter writer;
        ASSERT_TRUE(writer.addTree(assets));
        ASSERT_TRUE(writer.writeTo(archive));
        KZFileSystem::destroy();
        fs = KZFileSystem::instance();
        fs->mountLocal("/saves/", saves, true);
        fs->mountArchive("/assets/", "/saves/packed" + std::to_string(m_packs) + ".kpk");
        restartLog();
    }

    // The manager scans the asset tree once, when it is made: write definitions first.
    PLFontMgr* fonts() { return PLFontMgr::instance(); }

private:
    int m_packs = 0;
};
