// Reads arbitrary text as a font definition ("kfn") and lays a short text out with it, word
// wrapped and growing: sizes, layer counts, blurs, weights, offsets and gradient stops from
// the file must neither overflow, loop without end nor make a texture other than the size the
// layout reports. The definition may extend "plain" or "layered", which the manager knows.
#include "FuzzSupport.h"

#include "core/KZStringUtil.h"
#include "ui/PLFont.h"
#include "ui/PLFontMgr.h"
#include "ui/PLTextLayout.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace fuzzsupport;

namespace {

std::string setUp() {
    static AssetFolder folder("kfn");
    const std::string fonts = folder.assets() + "fonts/";
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
    std::filesystem::create_directories(fonts);
    for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
        std::filesystem::copy_file(dejavu + name, fonts + name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    writeText(fonts + "default.kfn", "fontFile=DejaVuSans.ttf;\nfontSize=14;\n");
    writeText(fonts + "plain.kfn", "fontFile=DejaVuSans-Bold.ttf;\nfontSize=20;\n");
    writeText(fonts + "layered.kfn",
              "extends=default;\nfx.count=2;\nfx.0.weight=3;\nfx.0.blur=3;\nfx.0.offsetX=2;\n"
              "fx.0.color.count=1;\nfx.0.color.0.A=200;\nfx.1.color.count=2;\n"
              "fx.1.color.0.R=255;\nfx.1.color.1.pos=0.7;\n");
    // The manager only reads definitions it found when it scanned.
    writeText(fonts + "fuzz.kfn", "");
    folder.mount();
    // Both TrueType files stay in memory while these hold them, not read again per input.
    PLFontMgr::instance()->acquire("default", true);
    PLFontMgr::instance()->acquire("plain", true);
    return fonts + "fuzz.kfn";
}

void lay(PLFont& font, WidthMode mode, AlignMode align, float width) {
    const float lineHeight = float(font.getHeight());
    PLTextLayout layout(font, mode, align, width, lineHeight);
    std::vector<PLTextColor> stack;
    const PLTextLayoutResult result =
        layout.render(utf8ToWide("Ag W<font color=#ff0000#>y</font>\nfi"), stack);
    check(result.lineCount >= 2);
    if (result.texture) {
        check(result.texture->getWidth() == PLTextLayout::truncate(result.width));
        check(result.texture->getHeight() == PLTextLayout::truncate(result.height));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = setUp();
    writeText(path, std::string(reinterpret_cast<const char*>(data), size));
    PLFont font("/assets/fonts/fuzz.kfn");
    if (const FontDefinition* definition = font.getDefinition()) {
        check(definition->fontSize >= 1 && definition->fontSize <= FontDefinition::maxFontSize);
    }
    check(font.getFxCount() >= 0 && font.getFxCount() <= FontDefinition::maxLayers);
    lay(font, WIDTH_AUTO_EXPAND, ALIGN_CENTER, 0);
    lay(font, WIDTH_WORD_WRAP, ALIGN_RIGHT, 40);
    return 0;
}
