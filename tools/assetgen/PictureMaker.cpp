/*
 * Executes description lines as drawing commands on named canvases. run keeps a current canvas,
 * which "picture" and "derive" switch, and passes the other commands to drawShape or drawText.
 * Shapes become AGG paths that are rasterised with antialiasing, and captions become FreeType
 * glyph bitmaps; both reach the canvas through Canvas::blend, so later commands lie over earlier
 * ones. derive works on the pixels of a picture that has already been drawn, so the source must
 * come earlier in the lines. Pictures and opened fonts stay in the maker's maps from one run to
 * the next.
 */
#include "PictureMaker.h"

#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_ellipse.h>
#include <agg_path_storage.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_rounded_rect.h>
#include <agg_scanline_u.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace assetgen {

// One TrueType face at a time, sized per caption.
class Lettering {
public:
    explicit Lettering(const std::string& path) {
        if (FT_Init_FreeType(&m_library) != 0) {
            throw std::runtime_error("FreeType did not start");
        }
        if (FT_New_Face(m_library, path.c_str(), 0, &m_face) != 0) {
            // The destructor does not run when a constructor throws, so the library is released by
            // hand here.
            FT_Done_FreeType(m_library);
            throw std::runtime_error("cannot open font " + path);
        }
    }
    ~Lettering() {
        // The face belongs to the library, so it has to be released first.
        FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }
    // A copy would share the two FreeType handles and release them a second time.
    Lettering(const Lettering&) = delete;
    Lettering& operator=(const Lettering&) = delete;

    // Calls draw(x, y, coverage) for every glyph pixel of the text, pen starting at the origin
    // on the baseline; returns the advance width.
    int render(const std::string& text, int size,
               const std::function<void(int, int, unsigned)>& draw) {
        // A width of 0 tells FreeType to use the same value as for the height, so size is the em
        // height in pixels.
        FT_Set_Pixel_Sizes(m_face, 0, static_cast<FT_UInt>(size));
        int pen = 0;
        FT_UInt previous = 0;
        // The loop has no step of its own: nextCodePoint moves i past the one to four bytes it
        // reads.
        for (size_t i = 0; i < text.size();) {
            const unsigned long code = nextCodePoint(text, i);
            const FT_UInt glyph = FT_Get_Char_Index(m_face, code);
            // Glyph index 0 means that the font lacks the character. It is also the starting value
            // of previous, so the first glyph gets no kerning.
            if (previous && glyph && FT_HAS_KERNING(m_face)) {
                FT_Vector kern;
                FT_Get_Kerning(m_face, previous, glyph, FT_KERNING_DEFAULT, &kern);
                // FreeType gives distances in 1/64 pixel, so the shift by 6 leaves whole pixels:
                // 640 becomes 10.
                pen += static_cast<int>(kern.x >> 6);
            }
            // A glyph that fails to load draws nothing and leaves the pen where it was.
            if (FT_Load_Glyph(m_face, glyph, FT_LOAD_RENDER) == 0) {
                const FT_GlyphSlot slot = m_face->glyph;
                const FT_Bitmap& bitmap = slot->bitmap;
                for (unsigned row = 0; row < bitmap.rows; ++row) {
                    for (unsigned col = 0; col < bitmap.width; ++col) {
                        const unsigned cover = bitmap.buffer[row * bitmap.pitch + col];
                        if (cover) {
                            // bitmap_top counts upwards from the baseline while y grows downwards:
                            // with bitmap_top 20, row 0 lands at y = -20 and row 20 on the
                            // baseline.
                            draw(pen + slot->bitmap_left + int(col), int(row) - slot->bitmap_top,
                                 cover);
                        }
                    }
                }
                pen += static_cast<int>(slot->advance.x >> 6);
            }
            previous = glyph;
        }
        return pen;
    }

private:
    // Decodes one UTF-8 character and advances i. The first byte tells how many bytes follow, and
    // each of those adds six bits: C3 A9 starts with code 3 and one extra byte, then (3 << 6) |
    // 0x29 gives E9, the letter é. Text that ends inside a character stops the loop early instead
    // of reading past the end.
    static unsigned long nextCodePoint(const std::string& text, size_t& i) {
        const unsigned char first = static_cast<unsigned char>(text[i++]);
        int extra = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
        unsigned long code = extra == 3   ? first & 0x07
                             : extra == 2 ? first & 0x0F
                             : extra == 1 ? first & 0x1F
                                          : first;
        while (extra-- > 0 && i < text.size()) {
            code = (code << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
        }
        return code;
    }

    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

namespace {

using PaintFn = std::function<void(double x, double y, uint8_t out[4])>;

// The difference is computed as int and may be negative, so mixing works in both directions: from
// 200 to 100 at t = 0.25 gives 175. Clamping t gives points beyond a gradient's ends the end
// colour.
uint8_t mix(uint8_t a, uint8_t b, double t) {
    return static_cast<uint8_t>(std::lround(a + (b - a) * std::clamp(t, 0.0, 1.0)));
}

void mixColour(const Colour& a, const Colour& b, double t, uint8_t out[4]) {
    out[0] = mix(a.r, b.r, t);
    out[1] = mix(a.g, b.g, t);
    out[2] = mix(a.b, b.b, t);
    out[3] = mix(a.a, b.a, t);
}

// Corner coordinates, not a size; gradients are measured across this box.
struct Box {
    double x0, y0, x1, y1;
};

// The paint words from position i on: a colour, or a gradient over the shape's box.
PaintFn parsePaint(const Line& line, size_t i, const Box& box) {
    const std::string& kind = line.word(i);
    if (kind == "none") {
        // This makes an empty function, which fillAndStroke tests before filling, so a shape can
        // have an outline alone.
        return nullptr;
    }
    if (kind[0] == '#') {
        const Colour c = parseColour(line, kind);
        // Mixing a colour with itself returns it unchanged, which lets a flat paint share the
        // gradients' path.
        return [c](double, double, uint8_t out[4]) { mixColour(c, c, 0, out); };
    }
    if (kind != "vgrad" && kind != "hgrad" && kind != "rgrad") {
        line.fail("unknown paint " + kind);
    }
    const Colour a = parseColour(line, line.word(i + 1));
    const Colour b = parseColour(line, line.word(i + 2));
    // At least 1, because the gradients divide by these and a flat or empty box would otherwise
    // give a division by zero.
    const double w = std::max(1.0, box.x1 - box.x0);
    const double h = std::max(1.0, box.y1 - box.y0);
    if (kind == "vgrad") {
        // The captures are copies: the function is used after parsePaint has returned.
        return [=](double, double y, uint8_t out[4]) { mixColour(a, b, (y - box.y0) / h, out); };
    }
    if (kind == "hgrad") {
        return [=](double x, double, uint8_t out[4]) { mixColour(a, b, (x - box.x0) / w, out); };
    }
    return [=](double x, double y, uint8_t out[4]) {
        // Distances are measured in half widths and half heights, so t is 0 at the centre and 1
        // where the box's inscribed ellipse runs. In the corners t reaches about 1.41, which mix
        // clamps to the second colour.
        const double dx = (x - (box.x0 + box.x1) / 2) / (w / 2);
        const double dy = (y - (box.y0 + box.y1) / 2) / (h / 2);
        mixColour(a, b, std::sqrt(dx * dx + dy * dy), out);
    };
}

// Rasterises one vertex source and blends it in, asking the paint for a colour at every covered
// pixel. The source is taken by non-const reference because reading its vertices changes its
// state.
template <class Source> void fillPath(Canvas& canvas, Source& source, const PaintFn& paint) {
    agg::rasterizer_scanline_aa<> ras;
    agg::scanline_u8 sl;
    // add_path leaves the coordinates of a path's end command unread; GCC cannot see that
    // through AGG's vertex sources once they are inlined here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
    ras.add_path(source);
#pragma GCC diagnostic pop
    // A path that covers nothing has no scanlines, and its bounds would mean nothing to the reset
    // below.
    if (!ras.rewind_scanlines()) {
        return;
    }
    sl.reset(ras.min_x(), ras.max_x());
    while (ras.sweep_scanline(sl)) {
        const int y = sl.y();
        unsigned spans = sl.num_spans();
        for (auto span = sl.begin(); spans; --spans, ++span) {
            for (int i = 0; i < span->len; ++i) {
                const int x = span->x + i;
                uint8_t colour[4];
                // Paint is sampled at the pixel's centre, hence the half; the coverage from AGG
                // goes separately to blend, which makes the soft edge.
                paint(x + 0.5, y + 0.5, colour);
                canvas.blend(x, y, colour, span->covers[i]);
            }
        }
    }
}

// Words after the geometry: PAINT [stroke #colour width].
template <class Source>
void fillAndStroke(Canvas& canvas, Source& source, const Line& line, size_t paintAt,
                   const Box& box) {
    const PaintFn paint = parsePaint(line, paintAt, box);
    if (paint) {
        // The same source is read once for the fill and again for the outline, so each pass starts
        // from its first vertex.
        source.rewind(0);
        fillPath(canvas, source, paint);
    }
    const std::string stroke = line.optionText("stroke", "");
    if (!stroke.empty()) {
        const Colour c = parseColour(line, stroke);
        // The outline is drawn after the fill and centred on the shape's edge: a strokeWidth of 4
        // covers 2 pixels inside and 2 outside. The outside part can run over the canvas edge,
        // where blend drops it.
        agg::conv_stroke<Source> outline(source);
        outline.width(line.option("strokeWidth", 2.0));
        source.rewind(0);
        fillPath(canvas, outline, [c](double, double, uint8_t out[4]) { mixColour(c, c, 0, out); });
    }
}

} // namespace

PictureMaker::PictureMaker(const std::string& fontsDir) : m_fontsDir(fontsDir) {}

// Defined here because the font map's unique_ptr needs the complete Lettering class to delete it,
// and the header only declares that class.
PictureMaker::~PictureMaker() = default;

// Walks the lines in order. The current canvas starts empty on each call, so a file has to open
// with "picture" or "derive" before it draws.
void PictureMaker::run(const std::vector<Line>& lines) {
    Canvas* current = nullptr;
    for (const Line& line : lines) {
        const std::string& command = line.word(0);
        if (command == "picture") {
            auto [it, added] =
                m_pictures.emplace(line.word(1), Canvas(line.integer(2), line.integer(3)));
            // emplace keeps an existing entry, so without this check a repeated name would go on
            // drawing over the first picture.
            if (!added) {
                line.fail("picture drawn twice: " + line.word(1));
            }
            if (line.words.size() > 4 && line.words[4] == "draft") {
                m_drafts.insert(line.word(1));
            }
            // Entries of a std::map stay in place when others are added, so this pointer remains
            // valid while derive inserts pictures.
            current = &it->second;
        } else if (command == "derive") {
            derive(line);
            // Shapes that follow draw on the new picture.
            current = &m_pictures.at(line.word(1));
        } else if (!current) {
            line.fail("drawing outside a picture");
        } else if (command == "text") {
            drawText(*current, line);
        } else {
            drawShape(*current, line);
        }
    }
}

// Reads the geometry, builds an AGG path and the box around it, then passes on the index of the
// first paint word. That index depends on the shape: 5 for rect and ellipse, 6 for rrect with its
// extra radius, and the first word after the points for poly.
void PictureMaker::drawShape(Canvas& canvas, const Line& line) {
    const std::string& shape = line.word(0);
    if (shape == "rect" || shape == "rrect") {
        const double x = line.number_(1), y = line.number_(2);
        const double w = line.number_(3), h = line.number_(4);
        const Box box{x, y, x + w, y + h};
        const double r = shape == "rrect" ? line.number_(5) : 0.0;
        agg::rounded_rect rect(x, y, x + w, y + h, r);
        // Shrinks a radius that is too large for the sides, so that the corner arcs cannot
        // overlap.
        rect.normalize_radius();
        fillAndStroke(canvas, rect, line, shape == "rrect" ? 6 : 5, box);
    } else if (shape == "ellipse") {
        const double cx = line.number_(1), cy = line.number_(2);
        const double rx = line.number_(3), ry = line.number_(4);
        // The curve is approximated by 96 straight steps.
        agg::ellipse ellipse(cx, cy, rx, ry, 96);
        fillAndStroke(canvas, ellipse, line, 5, Box{cx - rx, cy - ry, cx + rx, cy + ry});
    } else if (shape == "poly") {
        agg::path_storage path;
        // Starts inside out, so the first point sets all four sides through min and max.
        Box box{1e9, 1e9, -1e9, -1e9};
        size_t i = 1;
        // Points are recognised by their comma, and the first word without one ends the list. In
        // "poly 0,0 10,0 10,10 none" the loop stops at i = 4, which is both the paint's index and
        // the smallest value the check below accepts.
        for (; i < line.words.size() && line.words[i].find(',') != std::string::npos; ++i) {
            const std::string& point = line.words[i];
            const double px = std::atof(point.substr(0, point.find(',')).c_str());
            const double py = std::atof(point.substr(point.find(',') + 1).c_str());
            i == 1 ? path.move_to(px, py) : path.line_to(px, py);
            box = Box{std::min(box.x0, px), std::min(box.y0, py), std::max(box.x1, px),
                      std::max(box.y1, py)};
        }
        if (i < 4) {
            line.fail("a polygon needs three points");
        }
        path.close_polygon();
        fillAndStroke(canvas, path, line, i, box);
    } else {
        line.fail("unknown command " + shape);
    }
}

// text X Y SIZE #colour "caption" [align=left|center|right] [font=file.ttf] [shadow=#colour]:
// Y is the middle of the capitals, so captions centre on buttons by their own height.
void PictureMaker::drawText(Canvas& canvas, const Line& line) {
    const std::string fontFile = line.optionText("font", "DejaVuSans-Bold.ttf");
    // A font is opened when a caption first names it and is then kept, so later captions only set
    // a new size on the same face.
    auto found = m_fonts.find(fontFile);
    if (found == m_fonts.end()) {
        found = m_fonts.emplace(fontFile, std::make_unique<Lettering>(m_fontsDir + "/" + fontFile))
                    .first;
    }
    Lettering& lettering = *found->second;
    const int size = line.integer(3);
    const Colour colour = parseColour(line, line.word(4));
    const std::string& caption = line.word(5);
    // A first pass with a callback that draws nothing measures the caption, because its left end
    // must be known before the first pixel is placed.
    const int width = lettering.render(caption, size, [](int, int, unsigned) {});
    const std::string align = line.optionText("align", "center");
    int x = line.integer(1);
    // X is the caption's middle, right end or left end, depending on the alignment. For X = 100
    // and a width of 61, the pen starts at 70 when centred and at 39 when right-aligned.
    if (align == "center") {
        x -= width / 2;
    } else if (align == "right") {
        x -= width;
    } else if (align != "left") {
        line.fail("unknown alignment " + align);
    }
    // render counts from the baseline, so the given middle is moved down by 0.36 of the size,
    // about half the height of a capital: Y = 100 at size 50 puts the baseline at 118.
    const int baseline = static_cast<int>(std::lround(line.number_(2) + size * 0.36));
    const std::string shadow = line.optionText("shadow", "");
    if (!shadow.empty()) {
        const Colour s = parseColour(line, shadow);
        const uint8_t sc[4] = {s.r, s.g, s.b, s.a};
        // The shadow falls one pixel right and down for sizes below 32 and grows with the size,
        // such as 3 pixels at size 48.
        const int offset = std::max(1, size / 16);
        // The shadow goes first so that the caption covers it.
        lettering.render(caption, size, [&](int gx, int gy, unsigned cover) {
            canvas.blend(x + gx + offset, baseline + gy + offset, sc, cover);
        });
    }
    const uint8_t c[4] = {colour.r, colour.g, colour.b, colour.a};
    lettering.render(caption, size, [&](int gx, int gy, unsigned cover) {
        canvas.blend(x + gx, baseline + gy, c, cover);
    });
}

// The pixels of a backdrop in `colour` (within a small tolerance, at any opacity) that are
// reached from the picture's border or its clear pixels: what lies around the drawn object.
static std::vector<bool> backdropOf(const Canvas& canvas, int x0, int y0, int w, int h,
                             const Colour& colour) {
    // Coordinates here are relative to the cropped part, so x0 and y0 are added for the lookup.
    // The tolerance holds for each channel by itself: a red of 200 accepts 160 to 240.
    auto backdrop = [&](int x, int y) {
        const uint8_t* p = &canvas.rgba[((size_t(y) + y0) * canvas.width + x + x0) * 4];
        const int near = 40;
        return p[3] == 0 || (std::abs(p[0] - colour.r) <= near &&
                             std::abs(p[1] - colour.g) <= near && std::abs(p[2] - colour.b) <= near);
    };
    std::vector<bool> seen(size_t(w) * h, false);
    // An explicit stack takes the place of recursion, which could go as deep as the picture has
    // pixels.
    std::vector<std::pair<int, int>> todo;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            // Seeds are the border pixels and the fully clear ones, provided they count as
            // backdrop. Spots of the same colour enclosed by the object touch neither, so the fill
            // does not reach them and they stay.
            if ((edge || canvas.rgba[((size_t(y) + y0) * canvas.width + x + x0) * 4 + 3] == 0) &&
                backdrop(x, y)) {
                seen[size_t(y) * w + x] = true;
                todo.emplace_back(x, y);
            }
        }
    }
    while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto& n : next) {
            if (n[0] >= 0 && n[1] >= 0 && n[0] < w && n[1] < h && !seen[size_t(n[1]) * w + n[0]] &&
                backdrop(n[0], n[1])) {
                // Marked when pushed rather than when popped, so no pixel enters the stack twice.
                seen[size_t(n[1]) * w + n[0]] = true;
                todo.emplace_back(n[0], n[1]);
            }
        }
    }
    return seen;
}

// derive NEW from OLD [brighten=F] [darken=F] [grey=F] [invert=1] [alpha=F] [shift=dy]
// [crop=X,Y,W,H] [knockout=COLOUR]: a state variant or a part of a drawn picture, so the
// variants of a button always match their normal look; shapes on the following lines are drawn
// over it. knockout clears the backdrop of that colour around the object (a thumbnail's disc),
// so that a silhouette keeps the object's own outline.
void PictureMaker::derive(const Line& line) {
    if (line.word(2) != "from") {
        line.fail("expected: derive NEW from OLD");
    }
    auto source = m_pictures.find(line.word(3));
    if (source == m_pictures.end()) {
        line.fail("no picture " + line.word(3));
    }
    // crop=X,Y,W,H takes a part of the picture.
    int cx = 0, cy = 0, cw = source->second.width, ch = source->second.height;
    const std::string crop = line.optionText("crop", "");
    // All four numbers have to be read. Without a crop option the values set above stand, and the
    // whole picture is taken.
    if (!crop.empty() && std::sscanf(crop.c_str(), "%d,%d,%d,%d", &cx, &cy, &cw, &ch) != 4) {
        line.fail("crop wants X,Y,W,H");
    }
    // The pixel loops below do no bounds checks of their own against the source; they rely on this
    // one.
    if (cx < 0 || cy < 0 || cw <= 0 || ch <= 0 || cx + cw > source->second.width ||
        cy + ch > source->second.height) {
        line.fail("crop outside the picture");
    }
    Canvas result(cw, ch);
    const int shift = static_cast<int>(line.option("shift", 0));
    const double brighten = line.option("brighten", 0), darken = line.option("darken", 0);
    const double grey = line.option("grey", 0), alpha = line.option("alpha", 1);
    const bool invert = line.option("invert", 0) != 0;
    const std::string knockout = line.optionText("knockout", "");
    std::vector<bool> cleared;
    if (!knockout.empty()) {
        // The mask has the crop's size and is made from the source pixels, before any shift or
        // change of colour.
        cleared = backdropOf(source->second, cx, cy, cw, ch, parseColour(line, knockout));
    }
    for (int y = 0; y < result.height; ++y) {
        // A positive shift moves the image down: with shift=2, row 2 reads source row 0, while
        // rows 0 and 1 are skipped and stay clear. What is pushed past the other edge is lost.
        const int sy = y - shift;
        if (sy < 0 || sy >= result.height) {
            continue;
        }
        const uint8_t* in =
            &source->second.rgba[((size_t(sy) + cy) * source->second.width + cx) * 4];
        uint8_t* out = &result.rgba[(size_t(y) * result.width) * 4];
        for (int x = 0; x < result.width; ++x, in += 4, out += 4) {
            const double lum = 0.3 * in[0] + 0.59 * in[1] + 0.11 * in[2];
            for (int c = 0; c < 3; ++c) {
                // The order matters, as each step works on the previous result. With 100 in a
                // channel, lum 60, grey=0.5, brighten=0.2 and darken=0.2, v goes from 80 to 115 to
                // 92, and invert makes it 163.
                double v = in[c] + (lum - in[c]) * grey;
                v += (255.0 - v) * brighten;
                v -= v * darken;
                if (invert) {
                    v = 255.0 - v;
                }
                // Factors are not limited on input, so v can leave the byte range; clamping keeps
                // it from wrapping round.
                out[c] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
            }
            out[3] = static_cast<uint8_t>(std::lround(in[3] * std::clamp(alpha, 0.0, 1.0)));
            // Looked up by source row sy, not by y, so the cleared area moves along with a shifted
            // image.
            if (!cleared.empty() && cleared[size_t(sy) * cw + x]) {
                out[3] = 0;
            }
        }
    }
    // The source stays in the map unchanged, so any number of variants can be derived from one
    // picture.
    if (!m_pictures.emplace(line.word(1), std::move(result)).second) {
        line.fail("picture drawn twice: " + line.word(1));
    }
}

} // namespace assetgen
