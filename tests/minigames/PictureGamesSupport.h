// Fixture of the picture games: two small departments whose background is a grid of coloured
// cells and whose objects cover the cases of the scenery filter, the swap game's types sized for
// the test canvas, and the list row the console reads.
#pragma once

#include "MinigameTestSupport.h"

#include "core/KZMath.h"

#include <string>
#include <vector>

namespace minitest {

// The grid's colour at a point of the department's background.
inline void gridColour(int x, int y, uint8_t& r, uint8_t& g, uint8_t& b) {
    const int cx = x / 32;
    const int cy = y / 32;
    r = uint8_t(20 + (cx * 37) % 200);
    g = uint8_t(20 + (cy * 53) % 200);
    b = uint8_t(((cx + cy) % 2) ? 220 : 40);
}

// An object of a department: a node with a box and a picture.
inline std::string object(const std::string& picture, float x, float y,
                          const std::string& extra = "") {
    return "{\"CO2DNode\": {\"pos\": " + at(x, y) + "}, \"CO2DAnim\": {\"resourceName\": \"" +
           picture + "\"}" + (extra.empty() ? "" : ", " + extra) + "}";
}

class PictureGameTest : public MinigameTest {
public:
    static constexpr int kDeptW = 1024;
    static constexpr int kDeptH = 600;

    void SetUp() override {
        MinigameTest::SetUp();
        writeAsset("floor/stageDB.xml",
                   workbook({{"department", "mall"}, {"Rio_Fruit", "1"}, {"Rio_Sport", "1"}}));
        writeAsset("miniGames/minigameList.xml", workbook({{"id", "minigame", "time"},
                                                           {"t", "testGame", "60"},
                                                           {"s", "minigamesSwap", "120"},
                                                           {"j", "minigamesJigsaw", "120"}}));
        writeGrid("deptGrid");
        writePicture("shelfA", 60, 40, 250, 0, 0);
        writePicture("mall1_upgrade_1_rack", 50, 30, 0, 250, 0);
        writePicture("mall1_upgrade_2_rack", 50, 30, 0, 0, 250);
        writePicture("shelf_tmp", 40, 40, 255, 255, 0);
        writePicture("goods_runOut", 40, 40, 255, 0, 255);
        writePicture("goods_almostRunOut", 40, 40, 0, 255, 255);
        writePicture("edgeShelf", 60, 40, 200, 100, 0);
        writePicture("farShelf", 40, 40, 100, 0, 200);
        writePicture("counter", 80, 50, 250, 250, 250);
        writePicture("counterPoint", 20, 20, 10, 10, 10);
        // Window of the swap fixture: x 128 to 545, y 0 to 255.
        const std::string objects = children({
            object("shelfA", 200, 50),
            object("mall1_upgrade_1_rack", 400, 150),
            object("mall1_upgrade_2_rack", 300, 150),
            object("shelf_tmp", 150, 100),
            object("goods_runOut", 250, 200),
            object("goods_almostRunOut", 350, 10),
            object("edgeShelf", 68, 10),
            object("farShelf", 700, 400),
            "{\"CO2DNode\": {\"pos\": " + at(480, 100) +
                ", \"width\": 40, \"height\": 40}, "
                "\"CO2DAnim\": {\"resourceName\": \"\"}}",
            object("counter", 260, 120,
                   "\"COMouse\": {}, \"children\": [" +
                       object("counterPoint", 10, 10, "\"COMouse\": {}") + "]"),
        });
        writeType("Rio_Fruit", "{\"CO2DNode\": {}, \"CO2DAnim\": {\"resourceName\": \"deptGrid\"}, "
                               "\"children\": [" +
                                   objects + "]}");
        writeType("Rio_Sport", "{\"CO2DNode\": {}, \"CO2DAnim\": {\"resourceName\": \"deptGrid\"}, "
                               "\"COPlayStage\": {}, \"children\": [" +
                                   objects + "]}");
    }

    void writeGrid(const std::string& name) {
        std::vector<uint8_t> rgba(size_t(kDeptW) * kDeptH * 4);
        for (int y = 0; y < kDeptH; ++y) {
            for (int x = 0; x < kDeptW; ++x) {
                uint8_t* p = &rgba[(size_t(y) * kDeptW + x) * 4];
                gridColour(x, y, p[0], p[1], p[2]);
                p[3] = 255;
            }
        }
        writeAsset(name + ".png", testimg::encodeRgbaPng(kDeptW, kDeptH, rgba));
    }

    void openDepartments(std::initializer_list<const char*> open) {
        for (const char* department : open) {
            MRK3Save::setDepartmentOpen(department, true);
        }
    }
};

} // namespace minitest
