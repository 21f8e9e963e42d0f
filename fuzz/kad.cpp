// Reads arbitrary text as a sprite sheet ("kad") over a small picture, or cut from a sheet
// that is itself a kad: every count and size must stay bounded, and cutting frames, drawing
// them and hit testing anywhere must neither overflow nor read outside the picture.
#include "FuzzSupport.h"

#include "os/test/RecordingRenderDevice.h"
#include "platform/PLGraphics.h"
#include "scene/KZAnimData.h"
#include "scene/KZAnimDataMgr.h"

#include <climits>
#include <cstdint>
#include <string>

using namespace fuzzsupport;

namespace {

std::string setUp() {
    static AssetFolder folder("kad");
    const std::string assets = folder.assets();
    // 8 x 8 with alpha: the picture of "fuzz.kad" (fileType=png) and the sheet "atlas".
    copyFromFuzzFolder("corpus/png/rgba-interlaced.png", assets + "fuzz.png");
    copyFromFuzzFolder("corpus/png/rgba-interlaced.png", assets + "atlas.png");
    writeText(assets + "cut.kad", "sheetName=atlas;\nframeCount=2;\nframeWidth=4;\n"
                                  "frameHeight=4;\nframe0.posX=0;\nframe0.posY=0;\n"
                                  "frame0.inWidth=4;\nframe0.inHeight=4;\nframe1.posX=4;\n"
                                  "frame1.posY=4;\nframe1.inWidth=4;\nframe1.inHeight=4;\n");
    folder.mount();
    // The manager scans the folder once: the sheets are known, the input is not.
    KZAnimDataMgr::instance();
    return assets + "fuzz.kad";
}

void probe(const KZAnimData& anim, PLGraphics& graphics, int frame) {
    const PLRect rect = anim.getFrameRect(frame);
    (void)rect;
    anim.getFrameDelay(frame);
    anim.drawFrame(graphics, frame);
    const int points[] = {INT_MIN, -9000, -1, 0, 3, 8191, INT_MAX};
    for (int x : points) {
        for (int y : points) {
            const int alpha = anim.getFrameAlpha(frame, x, y);
            check(alpha >= 0 && alpha <= 255);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = setUp();
    writeText(path, std::string(reinterpret_cast<const char*>(data), size));
    KZAnimData anim("/assets/fuzz.kad");
    const int count = anim.getFrameCount();
    check(count >= 0 && count <= 8192);
    if (count > 0) {
        check(anim.getLoopBeginFrame() >= 0 && anim.getLoopBeginFrame() < count);
    }
    os::RecordingRenderDevice device;
    PLGraphics graphics(device);
    const int frames[] = {-1, 0, 1, count / 2, count - 1, count};
    for (int frame : frames) {
        probe(anim, graphics, frame);
    }
    return 0;
}
