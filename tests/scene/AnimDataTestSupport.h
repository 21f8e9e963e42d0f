// Fixture of the sprite-sheet tests: a mounted asset folder, pictures made by the test, and a
// fresh animation-data manager that scans them.
#pragma once

#include "scene/KZAnimDataMgr.h"
#include "support/ImageFiles.h"
#include "support/LogCapture.h"
#include "support/MountedFilesTest.h"

#include <string>
#include <vector>

class AnimDataTest : public MountedFilesTest {
protected:
    void TearDown() override {
        KZAnimDataMgr::destroy();
        MountedFilesTest::TearDown();
    }

    // A picture whose alpha at (x, y) is alphaOf(x, y); colour opaque green.
    template <class F>
    std::string writePicture(const std::string& relative, int w, int h, F alphaOf) {
        std::vector<uint8_t> rgba(size_t(w) * h * 4);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
                p[0] = 0;
                p[1] = 255;
                p[2] = 0;
                p[3] = static_cast<uint8_t>(alphaOf(x, y));
            }
        }
        return writeAsset(relative, testimg::encodeRgbaPng(w, h, rgba));
    }
    std::string writeOpaque(const std::string& relative, int w, int h) {
        return writePicture(relative, w, h, [](int, int) { return 255; });
    }

    // The manager scans the folder when first used, so assets are written before.
    KZAnimDataMgr* manager() { return KZAnimDataMgr::instance(); }
};
