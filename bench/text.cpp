// Rendering texts as a label or timer that changes every frame does: a 40-character label in a
// plain font and in a font with two effect layers (a blurred outline and a gradient), and a
// 400-character paragraph wrapped at 300 pixels. Each iteration is one whole rendering.
#include "core/KZStringUtil.h"
#include "files/KZFileSystem.h"
#include "ui/PLFontMgr.h"
#include "ui/PLTextLayout.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Fonts from a temporary asset folder, loaded once for every benchmark; null when the font file
// could not be copied there.
PLFontMgr* fonts() {
    static PLFontMgr* manager = []() -> PLFontMgr* {
        const std::string folder =
            (std::filesystem::temp_directory_path() / ("text-bench-" + std::to_string(getpid())))
                .string() +
            "/";
        std::error_code error;
        std::filesystem::create_directories(folder + "fonts", error);
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                   folder + "fonts/sans.ttf",
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error) {
            return nullptr;
        }
        writeText(folder + "fonts/default.kfn", "fontFile=sans.ttf;\nfontSize=20;\n");
        writeText(folder + "fonts/fancy.kfn",
                  "extends=default;\nfx.count=2;\nfx.0.weight=1.0;\nfx.0.blur=3;\n"
                  "fx.0.color.count=1;\nfx.0.color.0.R=0;\nfx.0.color.0.G=0;\nfx.0.color.0.B=0;\n"
                  "fx.0.color.0.A=255;\nfx.1.color.count=2;\nfx.1.color.0.R=255;\n"
                  "fx.1.color.0.G=240;\nfx.1.color.0.B=0;\nfx.1.color.0.A=255;\n"
                  "fx.1.color.1.R=255;\nfx.1.color.1.G=90;\nfx.1.color.1.B=0;\n"
                  "fx.1.color.1.A=255;\n");
        KZFileSystem::instance()->mountLocal("/assets/", folder, false);
        PLFontMgr* manager = PLFontMgr::instance();
        manager->acquire("default", true);
        manager->acquire("fancy", true);
        std::filesystem::remove_all(folder, error);
        return manager;
    }();
    return manager;
}

void renderText(benchmark::State& state, const std::string& fontName, const std::string& text,
                WidthMode mode, float width) {
    PLFont* font = fonts() ? fonts()->acquire(fontName, false) : nullptr;
    if (!font) {
        state.SkipWithError("the font did not load");
        return;
    }
    const std::u16string wide = utf8ToWide(text);
    std::vector<PLTextColor> stack;
    for (auto _ : state) {
        PLTextLayout layout(*font, mode, ALIGN_CENTER, width, float(font->getHeight()));
        PLTextLayoutResult result = layout.render(wide, stack);
        benchmark::DoNotOptimize(result.texture.get());
    }
    fonts()->release(fontName);
}

const std::string label = "Sales today: 12,345 coins - goal 20,000!"; // 40 characters

std::string paragraph() {
    std::string text;
    while (text.size() < 400) {
        text += "Customers wait for their goods, so restock the shelves quickly. ";
    }
    return text.substr(0, 400);
}

void BM_Label(benchmark::State& state) {
    renderText(state, "default", label, WIDTH_AUTO_EXPAND, 0);
}
void BM_LabelTwoEffectLayers(benchmark::State& state) {
    renderText(state, "fancy", label, WIDTH_AUTO_EXPAND, 0);
}
void BM_WrappedParagraph(benchmark::State& state) {
    renderText(state, "default", paragraph(), WIDTH_WORD_WRAP, 300);
}

} // namespace

BENCHMARK(BM_Label)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LabelTwoEffectLayers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WrappedParagraph)->Unit(benchmark::kMicrosecond);
