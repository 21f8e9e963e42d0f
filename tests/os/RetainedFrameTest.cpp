// A frame drawn only where it changed, over the last frame's pixels, shows exactly what the
// whole frame drawn afresh shows, frame after frame.
#include "os/RetainedFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

struct Picture {
    std::vector<uint8_t> rgba;
    int side = 0;
    uint64_t id = 0;
    std::shared_ptr<os::DeviceTexture> cacheWhole, cacheRetained;
};

// A square picture with a pattern, soft translucent edges unless opaque.
std::unique_ptr<Picture> makePicture(int side, int seed, bool opaque, uint64_t id) {
    auto picture = std::make_unique<Picture>();
    picture->side = side;
    picture->id = id;
    picture->rgba.resize(size_t(side) * side * 4);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            uint8_t* p = &picture->rgba[(size_t(y) * side + x) * 4];
            p[0] = uint8_t(x * 7 + seed * 40);
            p[1] = uint8_t(y * 11 + seed * 90);
            p[2] = uint8_t((x ^ y) * 5 + seed * 13);
            const int edge = std::min({x, y, side - 1 - x, side - 1 - y});
            p[3] = opaque ? 255 : uint8_t(std::min(255, 60 + edge * 40));
        }
    }
    return picture;
}

struct Sprite {
    int picture = 0;
    float x = 0, y = 0;
    float scale = 1;
    float angle = 0; // degrees
    uint8_t alpha = 255;
    uint8_t tint = 255;
    os::Blend blend = os::Blend::Alpha;
    os::ClipRect clip{0, 0, kWidth, kHeight};
    bool line = false;
    bool shown = true;
};

Sprite sprite(int picture, float x, float y) {
    Sprite s;
    s.picture = picture;
    s.x = x;
    s.y = y;
    return s;
}

struct Scene {
    std::vector<std::unique_ptr<Picture>> pictures;
    std::vector<Sprite> sprites;
    uint64_t nextId = 100;
};

void drawScene(Scene& scene, os::RenderDevice& device, bool retained) {
    for (const Sprite& s : scene.sprites) {
        if (!s.shown) {
            continue;
        }
        device.setClip(s.clip);
        if (s.line) {
            os::Vertex from, to;
            from.x = s.x;
            from.y = s.y;
            to.x = s.x + 40 * s.scale;
            to.y = s.y + 25 * s.scale;
            from.a = to.a = s.alpha;
            from.g = to.g = s.tint;
            device.drawLine(from, to, s.blend);
            continue;
        }
        Picture& picture = *scene.pictures[size_t(s.picture)];
        const float side = picture.side * s.scale;
        const float radians = s.angle * 0.0174532924f;
        const float c = std::cos(radians), n = std::sin(radians);
        os::Vertex quad[4];
        for (int i = 0; i < 4; ++i) {
            const float lx = (i % 2) * side, ly = (i / 2) * side;
            quad[i].x = s.x + lx * c + ly * n;
            quad[i].y = s.y - lx * n + ly * c;
            quad[i].u = float(i % 2);
            quad[i].v = float(i / 2);
            quad[i].r = s.tint;
            quad[i].b = s.tint;
            quad[i].a = s.alpha;
        }
        const os::TextureSource source{picture.rgba.data(), picture.side, picture.side,
                                       retained ? &picture.cacheRetained : &picture.cacheWhole,
                                       picture.id};
        device.drawQuad(quad, &source, s.blend);
    }
}

// Each step changes the scene before its frame is drawn.
struct Step {
    const char* name;
    std::function<void(Scene&)> change;
};

class RetainedFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        whole = os::createOffscreenCanvas(kWidth, kHeight);
        kept = os::createOffscreenCanvas(kWidth, kHeight);
        ASSERT_TRUE(whole && kept);
        kept->clear(255, 0, 255, 255); // what the pass must never show
        frame = std::make_unique<os::RetainedFrame>(*kept);
    }

    // Draws the scene both ways and compares them by pixels; the rectangles the pass drew.
    std::vector<os::ClipRect> drawBoth(const std::string& name) {
        SCOPED_TRACE(name);
        whole->clear(0, 0, 0, 255);
        drawScene(scene, *whole, false);
        frame->begin();
        drawScene(scene, *frame, true);
        const std::vector<os::ClipRect> drawn = frame->finish();
        std::vector<uint8_t> expected, got;
        EXPECT_TRUE(whole->readPixels(expected));
        EXPECT_TRUE(kept->readPixels(got));
        int differing = 0, firstX = -1, firstY = -1;
        for (size_t i = 0; i + 3 < expected.size(); i += 4) {
            if (expected[i] != got[i] || expected[i + 1] != got[i + 1] ||
                expected[i + 2] != got[i + 2]) {
                if (differing++ == 0) {
                    firstX = int(i / 4) % kWidth;
                    firstY = int(i / 4) / kWidth;
                }
            }
        }
        EXPECT_EQ(differing, 0) << name << ": first at " << firstX << "," << firstY;
        return drawn;
    }

    int64_t areaOf(const std::vector<os::ClipRect>& rects) {
        int64_t sum = 0;
        for (const os::ClipRect& r : rects) {
            sum += int64_t(r.right - r.left) * (r.bottom - r.top);
        }
        return sum;
    }

    Scene scene;
    std::unique_ptr<os::OffscreenCanvas> whole, kept;
    std::unique_ptr<os::RetainedFrame> frame;
};

TEST_F(RetainedFrameTest, EveryFrameMatchesTheWholeFrameDrawing) {
    scene.pictures.push_back(makePicture(32, 1, true, scene.nextId++));  // 0 opaque
    scene.pictures.push_back(makePicture(24, 2, false, scene.nextId++)); // 1 soft
    scene.pictures.push_back(makePicture(16, 3, false, scene.nextId++)); // 2 particle
    scene.pictures.push_back(makePicture(20, 4, false, scene.nextId++)); // 3 "text"
    // A stretched opaque backdrop, then a few figures.
    Sprite backdrop = sprite(0, 0, 0);
    backdrop.scale = 5.0f;
    scene.sprites.push_back(backdrop);           // 0
    scene.sprites.push_back(sprite(1, 10, 10));  // 1
    scene.sprites.push_back(sprite(1, 50, 20));  // 2
    scene.sprites.push_back(sprite(0, 90, 30));  // 3
    scene.sprites.push_back(sprite(3, 100, 80)); // 4 text
    Sprite stretched = sprite(1, 20, 60);
    stretched.scale = 2.3f;
    scene.sprites.push_back(stretched); // 5
    Sprite line = sprite(0, 5, 100);
    line.line = true;
    scene.sprites.push_back(line); // 6
    Sprite hidden = sprite(1, 120, 5);
    hidden.shown = false;
    scene.sprites.push_back(hidden); // 7

    const std::vector<Step> steps = {
        {"first frame", [](Scene&) {}},
        {"moved", [](Scene& s) { s.sprites[1].x += 3; }},
        {"moved by a fraction", [](Scene& s) { s.sprites[2].y += 0.4f; }},
        {"faded", [](Scene& s) { s.sprites[2].alpha = 140; }},
        {"tinted", [](Scene& s) { s.sprites[3].tint = 120; }},
        {"turned", [](Scene& s) { s.sprites[3].angle = 17; }},
        {"appeared", [](Scene& s) { s.sprites[7].shown = true; }},
        {"removed", [](Scene& s) { s.sprites.erase(s.sprites.begin() + 1); }},
        {"reordered", [](Scene& s) { std::swap(s.sprites[1], s.sprites[2]); }},
        {"clipped",
         [](Scene& s) {
             s.sprites[2].clip = {95, 35, 115, 50};
         }},
        {"clip moved",
         [](Scene& s) {
             s.sprites[2].clip = {90, 30, 118, 52};
         }},
        {"text changed",
         [](Scene& s) {
             // New pixels in the same memory, as a picture made again would be.
             Picture& text = *s.pictures[3];
             for (size_t i = 0; i < text.rgba.size(); i += 4) {
                 text.rgba[i] = uint8_t(255 - text.rgba[i]);
             }
             text.id = s.nextId++;
             text.cacheWhole.reset();
             text.cacheRetained.reset();
         }},
        {"stretched one crossed",
         [](Scene& s) {
             Sprite small;
             small.picture = 2;
             small.x = 40;
             small.y = 70;
             s.sprites.push_back(small);
         }},
        {"crossing one moved", [](Scene& s) { s.sprites.back().x += 5; }},
        {"stretched one moved", [](Scene& s) { s.sprites[4].x += 1.5f; }},
        {"line moved", [](Scene& s) { s.sprites[5].y -= 3; }},
        {"particles appeared",
         [](Scene& s) {
             for (int i = 0; i < 12; ++i) {
                 Sprite p;
                 p.picture = 2;
                 p.x = 20.0f + i * 9.3f;
                 p.y = 40.0f + (i % 3) * 7.7f;
                 p.scale = 0.5f + 0.1f * i;
                 p.angle = i * 13.0f;
                 p.alpha = uint8_t(80 + i * 10);
                 p.blend = i % 2 ? os::Blend::Add : os::Blend::Alpha;
                 s.sprites.push_back(p);
             }
         }},
        {"particles moved",
         [](Scene& s) {
             for (size_t i = s.sprites.size() - 12; i < s.sprites.size(); ++i) {
                 s.sprites[i].x += 1.3f;
                 s.sprites[i].y -= 2.1f;
                 s.sprites[i].angle += 9;
                 s.sprites[i].alpha = uint8_t(s.sprites[i].alpha - 30);
             }
         }},
        {"half off the edge", [](Scene& s) { s.sprites[1].x = kWidth - 10; }},
        {"backdrop turned", [](Scene& s) { s.sprites[0].angle = 3; }},
        {"backdrop upright again", [](Scene& s) { s.sprites[0].angle = 0; }},
        {"nothing drawn", [](Scene& s) { s.sprites.clear(); }},
    };
    for (const Step& step : steps) {
        step.change(scene);
        drawBoth(step.name);
    }
}

TEST_F(RetainedFrameTest, SlowSubPixelDriftMatchesTheWholeFrameDrawing) {
    scene.pictures.push_back(makePicture(32, 1, true, scene.nextId++));  // 0 opaque
    scene.pictures.push_back(makePicture(24, 2, false, scene.nextId++)); // 1 soft
    Sprite backdrop;
    backdrop.scale = 5.0f;
    scene.sprites.push_back(backdrop);
    // Drifting across the edges and over each other: texel for pixel (whose float widths land
    // on either side of a whole pixel), stretched, a hair wider, translucent, opaque, turned.
    struct Drift {
        int picture;
        float x, y, scale, angle, dx, dy;
        uint8_t alpha;
    };
    const Drift drifts[] = {
        {1, -20.3f, 10.1f, 1.0f, 0, 0.31f, 0.0f, 255},
        {0, 40.6f, 30.2f, 1.0f, 0, 0.27f, 0.13f, 255},
        {0, 70.1f, 50.7f, 1.0f, 0, -0.23f, 0.0f, 200},
        {1, 130.2f, 80.4f, 1.7f, 0, 0.19f, -0.37f, 255},
        {1, 20.4f, 70.9f, 1.0f, 20, 0.21f, 0.0f, 255},
        {1, 90.7f, 100.3f, 1.013f, 0, 0.33f, 0.11f, 180},
    };
    for (const Drift& d : drifts) {
        Sprite s;
        s.picture = d.picture;
        s.x = d.x;
        s.y = d.y;
        s.scale = d.scale;
        s.angle = d.angle;
        s.alpha = d.alpha;
        scene.sprites.push_back(s);
    }
    drawBoth("first frame");
    int quiet = 0;
    for (int frame = 0; frame < 40; ++frame) {
        for (size_t i = 0; i < std::size(drifts); ++i) {
            scene.sprites[i + 1].x += drifts[i].dx;
            scene.sprites[i + 1].y += drifts[i].dy;
        }
        const std::string name = "drift frame " + std::to_string(frame);
        const std::vector<os::ClipRect> drawn = drawBoth(name);
        quiet += drawn.empty() ? 1 : 0;
    }
    // The turned one changes its pixels with every move; without it, sub-pixel moves of the
    // upright ones redraw nothing.
    EXPECT_EQ(quiet, 0);
    scene.sprites.erase(scene.sprites.begin() + 5);
    drawBoth("turned one gone");
    scene.sprites[1].x += 0.1f; // -20.3 + 40 * 0.31 + 0.1: still the same whole pixel
    EXPECT_TRUE(drawBoth("a tenth of a pixel").empty());
}

TEST_F(RetainedFrameTest, DrawsOnlyWhatChanged) {
    // Drawn texel for pixel, the backdrop is cut exactly wherever a rectangle ends.
    scene.pictures.push_back(makePicture(kWidth, 1, true, scene.nextId++));
    scene.pictures.push_back(makePicture(16, 2, false, scene.nextId++));
    scene.sprites.push_back(Sprite{});
    Sprite figure;
    figure.picture = 1;
    figure.x = 30;
    figure.y = 30;
    scene.sprites.push_back(figure);
    Sprite other = figure;
    other.x = 120;
    other.y = 90;
    scene.sprites.push_back(other);

    EXPECT_EQ(areaOf(drawBoth("first")), kWidth * kHeight);
    EXPECT_TRUE(drawBoth("unchanged").empty());
    EXPECT_TRUE(drawBoth("unchanged again").empty());

    // Moved by two pixels: the old and the new place, with a margin, in one rectangle.
    scene.sprites[1].x += 2;
    const std::vector<os::ClipRect> moved = drawBoth("moved");
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_LE(areaOf(moved), 22 * 20);
    EXPECT_LE(moved[0].left, 30);
    EXPECT_GE(moved[0].right, 48);

    // Two far apart changes stay two rectangles.
    scene.sprites[1].alpha = 100;
    scene.sprites[2].alpha = 100;
    EXPECT_EQ(drawBoth("two faded").size(), 2u);

    // Drifting by fractions of a pixel draws nothing until the whole pixel it starts on changes.
    scene.sprites[1].x += 0.25f;
    EXPECT_TRUE(drawBoth("drifted a quarter").empty());
    scene.sprites[1].x += 0.5f;
    EXPECT_TRUE(drawBoth("drifted three quarters").empty());
    scene.sprites[1].x += 0.25f;
    EXPECT_EQ(drawBoth("drifted onto the next pixel").size(), 1u);

    // A new surface under the pass: drawn whole again.
    frame->invalidate();
    EXPECT_EQ(areaOf(drawBoth("invalidated")), kWidth * kHeight);
}

// How far the changes moved, when moving pictures of the frame before was all they did.
TEST_F(RetainedFrameTest, TellsHowFarItsChangesOnlyMoved) {
    scene.pictures.push_back(makePicture(kWidth, 1, true, scene.nextId++));
    scene.pictures.push_back(makePicture(16, 2, false, scene.nextId++));
    scene.pictures.push_back(makePicture(16, 3, false, scene.nextId++));
    scene.sprites.push_back(Sprite{});
    for (int i = 0; i < 3; ++i) {
        Sprite cloud;
        cloud.picture = 1;
        cloud.x = 10.0f + 40.0f * float(i);
        cloud.y = 20.0f + 30.0f * float(i);
        scene.sprites.push_back(cloud);
    }
    Sprite line;
    line.line = true;
    line.x = 20;
    line.y = 90;
    scene.sprites.push_back(line);
    Sprite extra;
    extra.picture = 2;
    extra.x = 120;
    extra.y = 10;
    extra.shown = false;
    scene.sprites.push_back(extra);
    drawBoth("first");
    EXPECT_EQ(frame->lastMove(), -1) << "drawn whole";

    const struct {
        const char* name;
        std::function<void(Scene&)> change;
        int32_t move;
    } rows[] = {
        {"nothing changed", [](Scene&) {}, 0},
        {"a quarter pixel, on the same pixel", [](Scene& s) { s.sprites[1].x += 0.25f; }, 0},
        {"onto the next pixel", [](Scene& s) { s.sprites[1].x += 0.75f; }, 1},
        {"up one, left two",
         [](Scene& s) {
             s.sprites[2].y -= 1;
             s.sprites[2].x -= 2;
         },
         2},
        {"three at once, the farthest three",
         [](Scene& s) {
             s.sprites[1].y += 1;
             s.sprites[2].x += 1;
             s.sprites[3].x += 3;
         },
         3},
        {"partly off the frame", [](Scene& s) { s.sprites[3].x += 60; }, 60},
        {"a move and a fade",
         [](Scene& s) {
             s.sprites[1].x += 1;
             s.sprites[2].alpha = 200;
         },
         -1},
        {"another picture in its place", [](Scene& s) { s.sprites[1].picture = 2; }, -1},
        {"moved and scaled",
         [](Scene& s) {
             s.sprites[1].x += 1;
             s.sprites[1].scale = 2;
         },
         -1},
        {"clipped",
         [](Scene& s) {
             s.sprites[2].clip = {0, 0, 100, 100};
         },
         -1},
        {"appeared", [](Scene& s) { s.sprites[5].shown = true; }, -1},
        {"went", [](Scene& s) { s.sprites[5].shown = false; }, -1},
        {"two change places", [](Scene& s) { std::swap(s.sprites[1], s.sprites[2]); }, -1},
        {"the line moved", [](Scene& s) { s.sprites[4].x += 1; }, -1},
        {"turned", [](Scene& s) { s.sprites[2].angle = 10; }, -1},
    };
    for (const auto& row : rows) {
        row.change(scene);
        drawBoth(row.name);
        EXPECT_EQ(frame->lastMove(), row.move) << row.name;
    }
}

// Many draws, identical ones among them, out of order: each is still matched with the earliest
// equal draw after the last one matched, so only what changed is drawn again.
TEST_F(RetainedFrameTest, MatchesAmongManyAndIdenticalDraws) {
    scene.pictures.push_back(makePicture(8, 1, true, scene.nextId++));
    // A grid of 60 separate squares, then three copies of one square stacked on one spot.
    for (int i = 0; i < 60; ++i) {
        Sprite s;
        s.x = float(4 + (i % 10) * 15);
        s.y = float(4 + (i / 10) * 15);
        scene.sprites.push_back(s);
    }
    Sprite stacked;
    stacked.x = 150;
    stacked.y = 100;
    stacked.alpha = 90;
    for (int i = 0; i < 3; ++i) {
        scene.sprites.push_back(stacked);
    }
    EXPECT_EQ(areaOf(drawBoth("first")), kWidth * kHeight);
    EXPECT_TRUE(drawBoth("unchanged").empty());

    // Two neighbours change places: one square's place is drawn, not the grid.
    std::swap(scene.sprites[12], scene.sprites[13]);
    const std::vector<os::ClipRect> swapped = drawBoth("two squares change places");
    EXPECT_FALSE(swapped.empty());
    EXPECT_LE(areaOf(swapped), 12 * 12);
    // Only what the stacked copies cover, when one of them goes and when it comes back.
    scene.sprites.pop_back();
    const std::vector<os::ClipRect> went = drawBoth("one stacked copy went");
    ASSERT_EQ(went.size(), 1u);
    EXPECT_LE(areaOf(went), 12 * 12);
    EXPECT_GE(went[0].left, 140);
    scene.sprites.push_back(stacked);
    EXPECT_LE(areaOf(drawBoth("it came back")), 12 * 12);
    // A square gone from the middle and one new at the front: the two places only.
    scene.sprites.erase(scene.sprites.begin() + 30);
    Sprite front;
    front.x = 151;
    front.y = 2;
    scene.sprites.insert(scene.sprites.begin(), front);
    EXPECT_LE(areaOf(drawBoth("one went, one came")), 2 * 12 * 12);
    EXPECT_TRUE(drawBoth("unchanged at the end").empty());
}

} // namespace

// A picture's wholly transparent margins: under the blends that weigh it by its alpha they
// change no pixel, so only the pixels its visible texels land on are drawn again; copied
// unblended, or stretched, it still takes its whole quad.
TEST_F(RetainedFrameTest, TransparentMarginsAreNotDrawnAgain) {
    scene.pictures.push_back(makePicture(kWidth, 1, true, scene.nextId++));
    auto margined = makePicture(32, 2, false, scene.nextId++);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            if (x < 6 || x >= 26 || y < 8 || y >= 28) {
                margined->rgba[(size_t(y) * 32 + x) * 4 + 3] = 0;
            }
        }
    }
    scene.pictures.push_back(std::move(margined));
    auto clear = makePicture(16, 3, false, scene.nextId++);
    for (size_t i = 3; i < clear->rgba.size(); i += 4) {
        clear->rgba[i] = 0;
    }
    scene.pictures.push_back(std::move(clear));
    scene.sprites.push_back(Sprite{});
    Sprite cloud;
    cloud.picture = 1;
    cloud.x = 40;
    cloud.y = 30;
    scene.sprites.push_back(cloud);
    drawBoth("first");

    const struct {
        const char* name;
        std::function<void(Scene&)> change;
        // The drawn rectangle's most width and height: the visible 20 by 20 texels at both
        // places, with the margins a renderer's rounding may reach.
        int most;
    } rows[] = {
        {"moved two right", [](Scene& s) { s.sprites[1].x += 2; }, 26 * 24},
        {"moved by a fraction onto the next pixel", [](Scene& s) { s.sprites[1].y += 1.5f; },
         24 * 26},
        // At y 31.5 the visible rows reach into a 21st pixel.
        {"added", [](Scene& s) { s.sprites[1].blend = os::Blend::Add; }, 24 * 25},
        {"faded", [](Scene& s) { s.sprites[1].alpha = 90; }, 24 * 25},
        {"half off the top", [](Scene& s) { s.sprites[1].y = -15; }, 24 * 62},
        {"a wholly transparent one appeared",
         [](Scene& s) {
             Sprite none;
             none.picture = 2;
             none.x = 100;
             none.y = 60;
             s.sprites.push_back(none);
         },
         0},
        {"copied unblended, margins and all",
         [](Scene& s) { s.sprites[1].blend = os::Blend::None; }, 36 * 36},
        {"stretched",
         [](Scene& s) {
             s.sprites[1].blend = os::Blend::Alpha;
             s.sprites[1].scale = 1.5f;
         },
         52 * 52},
    };
    for (const auto& row : rows) {
        row.change(scene);
        const int64_t drawn = areaOf(drawBoth(row.name));
        EXPECT_LE(drawn, row.most) << row.name;
    }
    // Unblended, the margins are drawn: more than the visible texels alone.
    scene.sprites[1].scale = 1;
    scene.sprites[1].blend = os::Blend::None;
    drawBoth("unblended again");
    scene.sprites[1].x += 3;
    EXPECT_GT(areaOf(drawBoth("unblended moved")), 27 * 24);
}

namespace {

// Passes draws on to a canvas, counting the black clears and each picture's draws.
class CountingDevice : public os::RenderDevice {
public:
    explicit CountingDevice(os::RenderDevice& target) : m_target(target) {}
    int32_t outputWidth() const override { return m_target.outputWidth(); }
    int32_t outputHeight() const override { return m_target.outputHeight(); }
    void setClip(const os::ClipRect& clip) override { m_target.setClip(clip); }
    void drawQuad(const os::Vertex quad[4], const os::TextureSource* texture,
                  os::Blend blend) override {
        if (!texture && blend == os::Blend::None && quad[0].r == 0 && quad[0].g == 0 &&
            quad[0].b == 0) {
            ++blackFills;
        }
        if (texture) {
            ++drawsOf[texture->id];
        }
        m_target.drawQuad(quad, texture, blend);
    }
    void drawLine(const os::Vertex& from, const os::Vertex& to, os::Blend blend) override {
        m_target.drawLine(from, to, blend);
    }
    void placeOnPixels(os::Vertex quad[4], const os::TextureSource* texture) const override {
        m_target.placeOnPixels(quad, texture);
    }
    void reset() {
        blackFills = 0;
        drawsOf.clear();
    }

    int blackFills = 0;
    std::map<uint64_t, int> drawsOf;

private:
    os::RenderDevice& m_target;
};

} // namespace

// A rectangle wholly covered by an opaque picture drawn texel for pixel at full colour is not
// cleared first, nor are the draws under that picture drawn again; anything less than that
// keeps both, and every frame still matches the whole frame.
TEST_F(RetainedFrameTest, WhatAnOpaquePictureCoversIsNotDrawnUnderIt) {
    CountingDevice counting(*kept);
    frame = std::make_unique<os::RetainedFrame>(counting);
    scene.pictures.push_back(makePicture(100, 1, true, scene.nextId++)); // 0 backdrop
    scene.pictures.push_back(makePicture(16, 2, false, scene.nextId++)); // 1 figure
    scene.pictures.push_back(makePicture(16, 3, false, scene.nextId++)); // 2 under the backdrop
    auto almost = makePicture(100, 4, true, scene.nextId++);             // 3 one texel short
    almost->rgba[(size_t(50) * 100 + 50) * 4 + 3] = 254;
    scene.pictures.push_back(std::move(almost));
    const uint64_t underId = scene.pictures[2]->id;
    scene.sprites.push_back(sprite(2, 40, 40));  // 0 hidden by the backdrop
    scene.sprites.push_back(sprite(0, 20, 10));  // 1 backdrop: x 20-120, y 10-110
    scene.sprites.push_back(sprite(1, 50, 40));  // 2 figure well inside it
    scene.sprites.push_back(sprite(1, 112, 60)); // 3 figure across its right edge
    drawBoth("first");

    const struct {
        const char* name;
        std::function<void(Scene&)> change;
        int blackFills;
        bool underDrawn;
    } rows[] = {
        {"figure moved inside", [](Scene& s) { s.sprites[2].x += 3; }, 0, false},
        {"hidden one faded", [](Scene& s) { s.sprites[0].alpha = 100; }, 0, false},
        {"figure moved across the edge", [](Scene& s) { s.sprites[3].y += 3; }, 1, false},
        {"backdrop clipped",
         [](Scene& s) {
             s.sprites[1].clip = {0, 0, kWidth, 50};
         },
         1, true},
        {"figure moved below the clip", [](Scene& s) { s.sprites[2].y += 12; }, 1, true},
        {"backdrop whole again",
         [](Scene& s) {
             s.sprites[1].clip = {0, 0, kWidth, kHeight};
         },
         1, true},
        {"figure moved back", [](Scene& s) { s.sprites[2].y -= 12; }, 0, false},
        {"backdrop tinted", [](Scene& s) { s.sprites[1].tint = 200; }, 1, true},
        {"figure moved over the tinted one", [](Scene& s) { s.sprites[2].x -= 3; }, 1, true},
        {"backdrop added",
         [](Scene& s) {
             s.sprites[1].tint = 255;
             s.sprites[1].blend = os::Blend::Add;
         },
         1, true},
        {"figure moved over the added one", [](Scene& s) { s.sprites[2].x += 3; }, 1, true},
        {"backdrop copied unblended", [](Scene& s) { s.sprites[1].blend = os::Blend::None; }, 1,
         true},
        {"figure moved over the copied one", [](Scene& s) { s.sprites[2].x -= 3; }, 0, false},
        {"backdrop one texel short of opaque",
         [](Scene& s) {
             s.sprites[1].blend = os::Blend::Alpha;
             s.sprites[1].picture = 3;
         },
         1, true},
        {"figure moved over the nearly opaque one", [](Scene& s) { s.sprites[2].x += 3; }, 1, true},
        {"backdrop stretched",
         [](Scene& s) {
             s.sprites[1].picture = 0;
             s.sprites[1].scale = 1.5f;
         },
         1, true},
        {"figure moved over the stretched one", [](Scene& s) { s.sprites[2].x -= 3; }, 1, true},
        {"backdrop half a pixel off",
         [](Scene& s) {
             s.sprites[1].scale = 1;
             s.sprites[1].x += 0.5f;
         },
         1, true},
        {"figure moved over the one off whole pixels", [](Scene& s) { s.sprites[2].x += 3; }, 1,
         true},
    };
    for (const auto& row : rows) {
        row.change(scene);
        counting.reset();
        EXPECT_FALSE(drawBoth(row.name).empty()) << row.name;
        EXPECT_EQ(counting.blackFills, row.blackFills) << row.name;
        EXPECT_EQ(counting.drawsOf[underId] > 0, row.underDrawn) << row.name;
    }
    frame.reset();
}
