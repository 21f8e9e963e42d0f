// Lays out arbitrary UTF-8 with mark-up at a width, width mode, alignment and font chosen by
// the first bytes: the reader must always move on, and every texture must have the size the
// layout reports. One font draws in one pass, the other through two effect layers.
#include "core/KZStringUtil.h"
#include "files/KZFileSystem.h"
#include "ui/PLFontMgr.h"
#include "ui/PLTextLayout.h"
#include "ui/PLTextMarkup.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// The first three bytes of an input choose width, mode, alignment and font, and the rest is the
// text. That text is first read token by token on its own, then laid out and rendered, and the
// result is checked against the sizes it reports. Both fonts are acquired once, on the first
// input, and shared by all later ones. A broken expectation aborts the process, which is how the
// fuzzer learns of it.
void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

struct Fonts {
    PLFont* plain = nullptr;
    PLFont* layered = nullptr;
};

Fonts setUp() {
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("kfn-fuzz-" + std::to_string(getpid())))
            .string() +
        "/";
    std::filesystem::create_directories(folder + "fonts");
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                               folder + "fonts/sans.ttf",
                               std::filesystem::copy_options::overwrite_existing);
    writeText(folder + "fonts/default.kfn", "fontFile=sans.ttf;\nfontSize=14;\n");
    writeText(folder + "fonts/layered.kfn",
              "extends=default;\nfx.count=2;\nfx.0.weight=0.6;\nfx.0.blur=3;\nfx.0.offsetX=2;\n"
              "fx.0.offsetY=2;\nfx.0.color.count=1;\nfx.0.color.0.R=0;\nfx.0.color.0.G=0;\n"
              "fx.0.color.0.B=0;\nfx.0.color.0.A=200;\nfx.1.color.count=2;\nfx.1.color.0.R=255;\n"
              "fx.1.color.0.G=255;\nfx.1.color.0.B=0;\nfx.1.color.0.A=255;\nfx.1.color.1.R=255;\n"
              "fx.1.color.1.G=0;\nfx.1.color.1.B=0;\nfx.1.color.1.A=255;\n");
    // Mounted after the definitions are written and before the font manager is first used, so the
    // manager finds both.
    KZFileSystem::instance()->mountLocal("/assets/", folder, false);
    Fonts fonts;
    // The TrueType file stays in memory while the fonts hold it.
    fonts.plain = PLFontMgr::instance()->acquire("default", true);
    fonts.layered = PLFontMgr::instance()->acquire("layered", true);
    // Only after both fonts are acquired, since acquiring them reads from this folder.
    std::filesystem::remove_all(folder);
    return fonts;
}

void readAllTokens(const std::u16string& text) {
    // Carried from token to token, so a colour opened by one tag is still there for the tags after
    // it.
    std::vector<PLTextColor> stack;
    size_t position = 0;
    while (position < text.size()) {
        const size_t before = position;
        nextMarkupToken(text, position, stack);
        // Without the first half, a token that consumed nothing would keep this loop running for
        // ever; the second half catches a reader that steps past the end.
        check(position > before && position <= text.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fonts fonts = setUp();
    // Too short to hold the three choices. Exactly three bytes go on with an empty text, which
    // must still count as one line.
    if (size < 3) {
        return 0;
    }
    // Widths up to 1023 pixels, fractions included.
    const float width = float((data[0] << 8 | data[1]) & 0x3FFF) / 16.0f;
    // One byte makes three choices. For 0x85 = 133, 133 % 3 = 1 gives WIDTH_AUTO_EXPAND, 133 / 3 =
    // 44 and 44 % 3 = 2 gives ALIGN_CENTER, and the set top bit picks the layered font.
    const WidthMode mode = static_cast<WidthMode>(data[2] % 3);
    const AlignMode align = static_cast<AlignMode>((data[2] / 3) % 3);
    PLFont& font = (data[2] & 0x80) ? *fonts.layered : *fonts.plain;
    const std::u16string text = utf8ToWide(
        replaceAll(std::string(reinterpret_cast<const char*>(data + 3), size - 3), "<br>", "\n"));
    readAllTokens(text);

    const float lineHeight = float(font.getHeight());
    PLTextLayout layout(font, mode, align, width, lineHeight);
    // A fresh stack, so colours left open in one input do not carry over into the next.
    std::vector<PLTextColor> stack;
    const PLTextLayoutResult result = layout.render(text, stack);
    check(result.lineCount >= 1);
    // A lower bound only, because effects may add height: three lines of 17 need at least 51.
    check(result.height >= float(PLTextLayout::truncate(lineHeight) * result.lineCount));
    if (result.texture) {
        check(result.texture->getWidth() == PLTextLayout::truncate(result.width));
        check(result.texture->getHeight() == PLTextLayout::truncate(result.height));
    }
    if (mode == WIDTH_WORD_WRAP) {
        // Word wrap must not report less than the width asked for; the other modes are not held to
        // it. Both sides are truncated because the width comes in sixteenths, for example 0x0288 /
        // 16 = 40.5.
        check(PLTextLayout::truncate(result.width) >= PLTextLayout::truncate(width));
    }
    return 0;
}
