/*
 * Checks what PLGraphics sends to a render device, by reading a recording of the draws instead of
 * rendered pixels. A typical test pushes one or more draw states, draws the small picture, a
 * rectangle or a line, and compares the recorded vertices, clip, blend or colour with values
 * worked out by hand. Two tests exercise the transform type alone, since the placing of draws and
 * clips rests on it. The game area is static state shared by the whole program, so the fixture
 * sets it before each test and puts it back afterwards. Loops over cases reuse one graphics object
 * and therefore pop what they push before the next case.
 */
#include "platform/PLGraphics.h"

#include "os/test/RecordingRenderDevice.h"
#include "platform/PLImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using os::Blend;
using os::RecordedDraw;

// Sets the offset only and relies on a default transform being the identity.
PLTransform2D translation(float x, float y) {
    PLTransform2D t;
    t.tx = x;
    t.ty = y;
    return t;
}

// Uniform scale about the origin: only the diagonal changes, the offset stays zero.
PLTransform2D scale(float k) {
    PLTransform2D t;
    t.m00 = t.m11 = k;
    return t;
}

// A recording device behind a frame's PLGraphics, and a small opaque picture to draw.
class GraphicsTest : public ::testing::Test {
protected:
    // The fixture's members, graphics among them, are constructed before this runs. Setting the
    // area here is therefore too late for anything their constructors read from it, which is why
    // TearDown restores the same size for the next test.
    void SetUp() override {
        PLGraphics::setGameArea(1280, 768);
        std::vector<uint8_t> pixels(4 * 2 * 4, 255);
        image = PLImage::createFromRGBA(pixels.data(), 4, 2);
        ASSERT_TRUE(image);
    }
    void TearDown() override { PLGraphics::setGameArea(1280, 768); }

    // Refers to the entry that is newest at the time of the call. After another draw, call it
    // again, or copy what is needed beforehand.
    const RecordedDraw& lastDraw() {
        EXPECT_FALSE(device.draws().empty());
        return device.draws().back();
    }

    // Declared before graphics, which is built on it: members are initialised in this order and
    // destroyed in reverse. The size equals the game area, so recorded coordinates are game pixels
    // unless a test changes the output size.
    os::RecordingRenderDevice device{1280, 768};
    PLGraphics graphics{device};
    PLImage::Ptr image;
};

// multiply(a, b) leaves the product in a, and b acts on a point first. Scaling then moving takes
// (3, 4) to (6, 8) and on to (16, 28); moving then scaling takes it to (13, 24) and on to (26,
// 48).
TEST(PLTransform2DTest, MultiplyAppliesTheRightHandTransformFirst) {
    PLTransform2D a = translation(10, 20);
    PLTransform2D::multiply(a, scale(2));
    float x, y;
    a.apply(3, 4, x, y);
    EXPECT_FLOAT_EQ(x, 16);
    EXPECT_FLOAT_EQ(y, 28);

    PLTransform2D b = scale(2);
    PLTransform2D::multiply(b, translation(10, 20));
    b.apply(3, 4, x, y);
    EXPECT_FLOAT_EQ(x, 26);
    EXPECT_FLOAT_EQ(y, 48);
}

// The negative edge tells truncation from flooring: -1.75 becomes -1, where flooring would give
// -2. The edge at 4.5 becomes 4, which rules out rounding halves up.
TEST(PLTransform2DTest, TransformRectTruncatesTowardZero) {
    PLTransform2D t = scale(0.5f);
    t.tx = -0.25f;
    int32_t l = 3, top = -3, r = 7, b = 9;
    t.transformRect(l, top, r, b);
    EXPECT_EQ(l, 1);    // 1.25
    EXPECT_EQ(top, -1); // -1.75
    EXPECT_EQ(r, 3);    // 3.25
    EXPECT_EQ(b, 4);    // 4.5
}

TEST_F(GraphicsTest, DefaultStateCoversTheGameArea) {
    const PLDrawState& s = graphics.getCurrentState();
    EXPECT_EQ(s.clipRect[0], 0);
    EXPECT_EQ(s.clipRect[2], 1280);
    EXPECT_EQ(s.clipRect[3], 768);
    // A draw state takes its default clip from the game area at the moment it is constructed, so
    // only states made after this call see the new width.
    PLGraphics::setGameArea(1024, 768);
    EXPECT_EQ(PLDrawState().clipRect[2], 1024);
}

struct OpacityCase {
    const char* name;
    bool relative;
    float expected;
};

// A relative push multiplies opacity into the state below, 0.5 * 0.5 = 0.25, while an absolute one
// replaces it and stays at 0.5. Popping both must bring back 1.0, which also gives the second case
// a clean start.
TEST_F(GraphicsTest, OpacityOfTwoPushesDependsOnRelativeFlag) {
    const OpacityCase cases[] = {{"relative", true, 0.25f}, {"absolute", false, 0.5f}};
    for (const OpacityCase& c : cases) {
        SCOPED_TRACE(c.name);
        PLDrawState s;
        s.opacity = 0.5f;
        s.relativeTransform = c.relative;
        graphics.pushState(s);
        graphics.pushState(s);
        EXPECT_FLOAT_EQ(graphics.getCurrentState().opacity, c.expected);
        graphics.drawImage(*image, 0, 0);
        // Alpha is truncated to a byte, not rounded: 0.25 * 255 = 63.75 gives 63, and 0.5 gives
        // 127.
        EXPECT_EQ(lastDraw().vertices[0].a, static_cast<uint8_t>(c.expected * 255));
        graphics.popState();
        graphics.popState();
        EXPECT_FLOAT_EQ(graphics.getCurrentState().opacity, 1.0f);
    }
}

// Tint follows relativeColour, a separate flag from the relativeTransform that governs opacity.
// The second push multiplies each channel, 0.5 * 0.5 and 0.25 * 1. The third replaces them, so
// channel 1 returns to 1 although both states below hold 0.25.
TEST_F(GraphicsTest, TintMultipliesWhenRelativeAndReplacesOtherwise) {
    PLDrawState s;
    s.tint[0] = 0.5f;
    s.tint[1] = 0.25f;
    graphics.pushState(s);
    PLDrawState t;
    t.tint[0] = 0.5f;
    graphics.pushState(t);
    EXPECT_FLOAT_EQ(graphics.getCurrentState().tint[0], 0.25f);
    EXPECT_FLOAT_EQ(graphics.getCurrentState().tint[1], 0.25f);
    t.relativeColour = false;
    graphics.pushState(t);
    EXPECT_FLOAT_EQ(graphics.getCurrentState().tint[0], 0.5f);
    EXPECT_FLOAT_EQ(graphics.getCurrentState().tint[1], 1.0f);
}

// Switching blending off is honoured only at nearly full opacity: 0.995 still counts as opaque,
// but at 0.5 the draw falls back to alpha blending, as otherwise the fade would be lost. Additive
// mode is kept when faded. Pictures and filled rectangles must follow the same rule.
TEST_F(GraphicsTest, BlendingIsOnlySwitchedOffForOpaqueDrawing) {
    struct Case {
        float opacity;
        KZBlendMode mode;
        Blend expected;
    } cases[] = {{0.5f, KZ_BLEND_DISABLE, Blend::Alpha},
                 {1.0f, KZ_BLEND_DISABLE, Blend::None},
                 {0.995f, KZ_BLEND_DISABLE, Blend::None},
                 {1.0f, KZ_BLEND_NORMAL, Blend::Alpha},
                 {0.5f, KZ_BLEND_ADDITIVE, Blend::Add}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opacity);
        PLDrawState s;
        s.opacity = c.opacity;
        s.blendMode = c.mode;
        graphics.pushState(s);
        graphics.drawImage(*image, 0, 0);
        EXPECT_EQ(lastDraw().blend, c.expected);
        graphics.fillRect(1, 1, 1, 5, 5);
        EXPECT_EQ(lastDraw().blend, c.expected);
        graphics.popState();
    }
}

TEST_F(GraphicsTest, ClipThatMissesHidesEverythingUntilThePop) {
    PLDrawState parent;
    parent.clipEnabled = true;
    parent.clipRect[0] = 100;
    parent.clipRect[1] = 100;
    parent.clipRect[2] = 200;
    parent.clipRect[3] = 200;
    graphics.pushState(parent);

    PLDrawState child;
    child.transform = translation(150, 0);
    child.clipEnabled = true;
    child.clipRect[0] = 60; // 210..260 after the move: right of the parent's clip
    child.clipRect[1] = 120;
    child.clipRect[2] = 110;
    child.clipRect[3] = 180;
    graphics.pushState(child);
    EXPECT_TRUE(graphics.isClippedOut());
    // A miss does not store an empty or inverted rectangle: the parent's clip stays in place, and
    // isClippedOut alone says that nothing may be drawn.
    const int32_t* clip = graphics.getCurrentState().clipRect;
    EXPECT_EQ(clip[0], 100);
    EXPECT_EQ(clip[2], 200);

    graphics.drawImage(*image, 0, 0);
    graphics.fillRect(1, 0, 0, 10, 10);
    graphics.drawOutline(1, 0, 0, 0, 0, 10, 10);
    // This state sets no clip of its own, yet its draw must stay hidden too: being clipped out
    // passes on to states pushed above.
    PLDrawState inner;
    graphics.pushState(inner);
    graphics.drawImage(*image, 0, 0);
    graphics.popState();
    EXPECT_TRUE(device.draws().empty());

    graphics.popState();
    EXPECT_FALSE(graphics.isClippedOut());
    graphics.drawImage(*image, 0, 0);
    // Exactly one draw in the whole recording: the one after the pop, under the parent's clip
    // again.
    ASSERT_EQ(device.draws().size(), 1u);
    EXPECT_EQ(lastDraw().clip, (os::ClipRect{100, 100, 200, 200}));
}

// The turn maps (x, y) to (400 - x, 300 - y), so (0, 0) lands on (400, 300) and (100, 50) on (300,
// 250). Left and right, and top and bottom, must be sorted again, or the rectangle would look
// empty and hide the drawing. Both ways of combining clips need this, and they agree here because
// there is no outer transform or narrower clip.
TEST_F(GraphicsTest, ClipUnderAHalfTurnKeepsItsCornersInOrder) {
    // A half turn about (400, 300): the clip's corners come out swapped.
    PLTransform2D halfTurn;
    halfTurn.m00 = halfTurn.m11 = -1;
    halfTurn.tx = 400;
    halfTurn.ty = 300;
    for (bool absolute : {false, true}) {
        PLDrawState s;
        s.transform = halfTurn;
        s.clipEnabled = true;
        s.clipAbsolute = absolute;
        s.clipRect[0] = 0;
        s.clipRect[1] = 0;
        s.clipRect[2] = 100;
        s.clipRect[3] = 50;
        graphics.pushState(s);
        EXPECT_FALSE(graphics.isClippedOut()) << absolute;
        const int32_t* clip = graphics.getCurrentState().clipRect;
        EXPECT_EQ((os::ClipRect{clip[0], clip[1], clip[2], clip[3]}),
                  (os::ClipRect{300, 250, 400, 300}))
            << absolute;
        graphics.popState();
    }
}

// Four combinations of clipEnabled and clipAbsolute over a parent that is itself moved and
// clipped. Disabled, the state's own rectangle is ignored: the parent's clip is either kept or, if
// absolute, dropped for the game area. Enabled, the rectangle is either cut to the parent's clip
// or, if absolute, used without regard to the parent.
TEST_F(GraphicsTest, ClipFlagsCombineAsTheirTableSays) {
    PLDrawState parent;
    parent.transform = translation(10, 20);
    parent.clipEnabled = true;
    parent.clipRect[0] = 0;
    parent.clipRect[1] = 0;
    parent.clipRect[2] = 300;
    parent.clipRect[3] = 200; // 10,20 .. 310,220
    graphics.pushState(parent);

    // The rectangle is 0..900 both ways, moved by (5, 5). Through the composed transform it starts
    // at (10 + 5, 20 + 5) and is cut at the parent's far edges, 310 and 220. Absolute, it spans
    // 5..905 and is not cut even to the game area's height of 768.
    struct Case {
        const char* name;
        bool enabled, absolute;
        os::ClipRect expected;
    } cases[] = {
        {"keeps", false, false, {10, 20, 310, 220}},
        {"resets to the game area", false, true, {0, 0, 1280, 768}},
        {"intersects through the composed transform", true, false, {15, 25, 310, 220}},
        {"maps through its own transform alone", true, true, {5, 5, 905, 905}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PLDrawState s;
        s.transform = translation(5, 5);
        s.clipEnabled = c.enabled;
        s.clipAbsolute = c.absolute;
        s.clipRect[0] = 0;
        s.clipRect[1] = 0;
        s.clipRect[2] = 900;
        s.clipRect[3] = 900;
        graphics.pushState(s);
        graphics.drawImage(*image, 0, 0);
        EXPECT_EQ(lastDraw().clip, c.expected);
        EXPECT_FALSE(graphics.isClippedOut());
        graphics.popState();
    }
}

// Snapping puts every corner of the quad on its nearest whole pixel, scaled or turned too: the
// 4 x 2 picture is drawn at (7, 5) under an origin of (100.4, 50.6) or (10.3, 20.6).
TEST_F(GraphicsTest, PixelSnapRoundsEveryCornerOnlyWhenAsked) {
    // Corners run top left, top right, bottom left, bottom right. In the turned case the first
    // corner, (7, 5), lands on about (108.96, 51.43) and snaps to (109, 51). Each corner is
    // rounded by itself, so a snapped picture at such an angle need not remain an exact rectangle.
    struct Case {
        const char* what;
        KZPixelSnap snap;
        float originX, originY, scaling, rotation;
        float corners[4][2];
    } cases[] = {
        {"moved", KZ_PIXEL_SNAP, 100.4f, 50.6f, 1, 0, {{107, 56}, {111, 56}, {107, 58}, {111, 58}}},
        {"moved, inheriting no snapping",
         KZ_PIXEL_AUTO,
         100.4f,
         50.6f,
         1,
         0,
         {{107.4f, 55.6f}, {111.4f, 55.6f}, {107.4f, 57.6f}, {111.4f, 57.6f}}},
        {"moved, snapping off",
         KZ_PIXEL_NOSNAP,
         100.4f,
         50.6f,
         1,
         0,
         {{107.4f, 55.6f}, {111.4f, 55.6f}, {107.4f, 57.6f}, {111.4f, 57.6f}}},
        // Unsnapped (19.05, 26.85) to (24.05, 29.35).
        {"scaled", KZ_PIXEL_SNAP, 10.3f, 20.6f, 1.25f, 0, {{19, 27}, {24, 27}, {19, 29}, {24, 29}}},
        {"turned",
         KZ_PIXEL_SNAP,
         100.4f,
         50.6f,
         1,
         30,
         {{109, 51}, {112, 49}, {110, 53}, {113, 51}}},
        {"scaled and turned",
         KZ_PIXEL_SNAP,
         10.3f,
         20.6f,
         1.25f,
         45,
         {{21, 19}, {24, 15}, {23, 21}, {26, 17}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PLDrawState s;
        s.transform = translation(c.originX, c.originY);
        s.scaling = c.scaling;
        s.rotation = c.rotation;
        s.pixelSnap = c.snap;
        graphics.pushState(s);
        graphics.drawImage(*image, 7, 5);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(lastDraw().vertices[i].x, c.corners[i][0], 1e-3) << "corner " << i;
            EXPECT_NEAR(lastDraw().vertices[i].y, c.corners[i][1], 1e-3) << "corner " << i;
        }
        graphics.popState();
    }
}

// A snapped picture turned by a multiple of a right angle stays a rectangle of its own size, also
// on half-pixel origins, where corners meant to share a column or a row must round alike. The
// 4 x 2 picture is drawn at (0, 0); the corners come top left, top right, bottom left, bottom
// right of the picture.
TEST_F(GraphicsTest, SnappedRightAngleTurnsStayRectanglesOfThePictureSize) {
    // Positive angles turn counter-clockwise on screen, where y grows downward: at 90 degrees the
    // top edge (4, 0) becomes (0, -4) and the left edge (0, 2) becomes (2, 0). Sine and cosine of
    // such angles are not exact in floating point, so two corners due at 0.5 could fall on either
    // side of it and round to different columns. Negative angles and those beyond a full turn must
    // behave the same.
    const struct {
        float rotation, originX, originY, scaling;
        float across[2], down[2]; // top edge and left edge, in game pixels
    } cases[] = {
        {90, 0.5f, 100.5f, 1, {0, -4}, {2, 0}},    {180, 0.5f, 100.5f, 1, {-4, 0}, {0, -2}},
        {270, 0.5f, 100.5f, 1, {0, 4}, {-2, 0}},   {-90, 10.5f, 20.5f, 1, {0, 4}, {-2, 0}},
        {450, 640.5f, 383.5f, 1, {0, -4}, {2, 0}}, {-180, 1279.5f, 0.5f, 1, {-4, 0}, {0, -2}},
        {720, 0.5f, 100.5f, 1, {4, 0}, {0, 2}},    {180, 0.5f, 100.5f, 1.5f, {-6, 0}, {0, -3}},
        {90, 7.5f, 7.5f, 2, {0, -8}, {4, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rotation << " degrees at (" << c.originX << ", "
                                          << c.originY << "), scaled " << c.scaling);
        PLDrawState s;
        s.transform = translation(c.originX, c.originY);
        s.rotation = c.rotation;
        s.scaling = c.scaling;
        s.pixelSnap = KZ_PIXEL_SNAP;
        graphics.pushState(s);
        graphics.drawImage(*image, 0, 0);
        const os::Vertex* v = lastDraw().vertices.data();
        // Exact comparison is sound here, since snapped corners are small whole numbers and their
        // differences carry no rounding error.
        auto edge = [&](int from, int to) {
            return std::vector<float>{v[to].x - v[from].x, v[to].y - v[from].y};
        };
        const std::vector<float> across{c.across[0], c.across[1]};
        const std::vector<float> down{c.down[0], c.down[1]};
        EXPECT_EQ(edge(0, 1), across) << "top edge";
        EXPECT_EQ(edge(2, 3), across) << "bottom edge";
        EXPECT_EQ(edge(0, 2), down) << "left edge";
        EXPECT_EQ(edge(1, 3), down) << "right edge";
        // The edges alone would also match if every corner were off by the same fraction, so each
        // coordinate is checked to be whole as well.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(v[i].x, std::floor(v[i].x)) << "corner " << i;
            EXPECT_EQ(v[i].y, std::floor(v[i].y)) << "corner " << i;
        }
        graphics.popState();
    }
}

// The inner state leaves pixelSnap at its default and takes the setting from below. Its origin
// (0.6, -0.6) goes to (1, -1), the nearest pixel on both axes, where truncation would give (0, 0).
TEST_F(GraphicsTest, PixelSnapIsInheritedByAnInnerStateWithoutASetting) {
    PLDrawState snapped;
    snapped.pixelSnap = KZ_PIXEL_SNAP;
    graphics.pushState(snapped);
    PLDrawState inner;
    inner.transform = translation(0.6f, -0.6f);
    graphics.pushState(inner);
    graphics.drawImage(*image, 0, 0);
    EXPECT_FLOAT_EQ(lastDraw().vertices[0].x, 1);
    EXPECT_FLOAT_EQ(lastDraw().vertices[0].y, -1);
}

TEST_F(GraphicsTest, ImageQuadCarriesCornersTextureCoordinatesAndColour) {
    PLDrawState s;
    s.transform = translation(100, 50);
    s.opacity = 0.5f;
    s.tint[0] = 0.2f;
    graphics.pushState(s);
    // The source is given by its edges, not by a size: columns 1 to 3 of 4 give u from 0.25 to
    // 0.75 and a quad 2 pixels wide, from 110 to 112.
    const PLRect source{1, 0, 3, 2};
    graphics.drawImage(*image, 10, 20, &source);
    const RecordedDraw& d = lastDraw();
    ASSERT_EQ(d.kind, RecordedDraw::Kind::Quad);
    const float expected[4][4] = {
        {110, 70, 0.25f, 0}, {112, 70, 0.75f, 0}, {110, 72, 0.25f, 1}, {112, 72, 0.75f, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(d.vertices[i].x, expected[i][0]);
        EXPECT_FLOAT_EQ(d.vertices[i].y, expected[i][1]);
        EXPECT_FLOAT_EQ(d.vertices[i].u, expected[i][2]);
        EXPECT_FLOAT_EQ(d.vertices[i].v, expected[i][3]);
        EXPECT_EQ(d.vertices[i].a, 127);
        EXPECT_EQ(d.vertices[i].r, 51);
        EXPECT_EQ(d.vertices[i].g, 255);
    }
    // The recording identifies a texture by the picture's pixel buffer.
    EXPECT_EQ(d.texture, image->getBgraPixels());
    EXPECT_EQ(d.textureWidth, 4);
}

TEST_F(GraphicsTest, ScaleAndRotationTurnAroundTheOriginAlike) {
    PLDrawState s;
    s.transform = translation(100, 100);
    s.rotation = 90;
    s.scaling = 2;
    graphics.pushState(s);
    graphics.drawImage(*image, 10, 0);
    // Copied, because the next draw replaces the last one.
    const os::Vertex image0 = lastDraw().vertices[0];
    // Width 10 and height 0 put the rectangle's second corner at (10, 0), the same local point as
    // the picture's first corner.
    graphics.fillRect(1, 1, 1, 10, 0);
    const os::Vertex rect1 = lastDraw().vertices[1];
    // (10, 0) scaled to (20, 0), then turned a quarter: both land on the same point.
    EXPECT_NEAR(image0.x, 100, 1e-3);
    EXPECT_NEAR(image0.y, 80, 1e-3);
    EXPECT_NEAR(rect1.x, image0.x, 1e-3);
    EXPECT_NEAR(rect1.y, image0.y, 1e-3);
}

// Colour, tint and opacity are multiplied and then truncated to bytes: blue is 0.5 * 0.5 * 255 =
// 63.75, giving 63. An untextured draw is recorded with a null texture.
TEST_F(GraphicsTest, FillRectTintsItsColourAndDrawsUnderTheCurrentClip) {
    PLDrawState s;
    s.tint[2] = 0.5f;
    s.opacity = 0.25f;
    s.clipEnabled = true;
    s.clipRect[0] = 1;
    s.clipRect[1] = 2;
    s.clipRect[2] = 30;
    s.clipRect[3] = 40;
    graphics.pushState(s);
    graphics.fillRect(1.0f, 0.5f, 0.5f, 8, 6);
    const RecordedDraw& d = lastDraw();
    EXPECT_EQ(d.texture, nullptr);
    EXPECT_EQ(d.clip, (os::ClipRect{1, 2, 30, 40}));
    EXPECT_EQ(d.vertices[3].x, 8);
    EXPECT_EQ(d.vertices[3].y, 6);
    EXPECT_EQ(d.vertices[0].r, 255);
    EXPECT_EQ(d.vertices[0].g, 127);
    EXPECT_EQ(d.vertices[0].b, 63);
    EXPECT_EQ(d.vertices[0].a, 63);
}

// The line keeps its given coordinates despite the offset of 500, and its red stays 255 under a
// red tint of 0. Opacity still applies: 0.5 gives alpha 127.
TEST_F(GraphicsTest, OutlineIgnoresTransformAndTint) {
    PLDrawState s;
    s.transform = translation(500, 500);
    s.tint[0] = 0;
    s.opacity = 0.5f;
    graphics.pushState(s);
    graphics.drawOutline(1, 0.5f, 0, 1, 2, 3, 4);
    const RecordedDraw& d = lastDraw();
    ASSERT_EQ(d.kind, RecordedDraw::Kind::Line);
    EXPECT_FLOAT_EQ(d.vertices[0].x, 1);
    EXPECT_FLOAT_EQ(d.vertices[1].y, 4);
    EXPECT_EQ(d.vertices[0].r, 255);
    EXPECT_EQ(d.vertices[0].g, 127);
    EXPECT_EQ(d.vertices[0].a, 127);
}

// Rotations add up, 10 + 5, and scalings multiply, 2 * 3, while colour passes through unchanged.
// The offset stays 3, neither turned nor scaled by the state below, because rotation and scaling
// are kept apart from the matrix.
TEST_F(GraphicsTest, NodeTransformLeavesOpacityAndTintAlone) {
    PLDrawState s;
    s.opacity = 0.5f;
    s.tint[1] = 0.5f;
    s.rotation = 10;
    s.scaling = 2;
    graphics.pushState(s);
    graphics.pushNodeTransform(translation(3, 4), 5, 3);
    const PLDrawState& c = graphics.getCurrentState();
    EXPECT_FLOAT_EQ(c.opacity, 0.5f);
    EXPECT_FLOAT_EQ(c.tint[1], 0.5f);
    EXPECT_FLOAT_EQ(c.rotation, 15);
    EXPECT_FLOAT_EQ(c.scaling, 6);
    EXPECT_FLOAT_EQ(c.transform.tx, 3);
    graphics.popState();
    EXPECT_FLOAT_EQ(graphics.getCurrentState().rotation, 10);
}

// Each axis has its own factor, 1920 / 1280 = 1.5 and 1080 / 768 = 1.40625, so the aspect ratio is
// not preserved. Vertices, clip and outline must all use them: (640, 384) becomes (960, 540). The
// output size changes after graphics was built, so it cannot be fixed at construction.
TEST_F(GraphicsTest, FullScreenStretchesGameAreaAndScalesTheScissor) {
    device.setOutputSize(1920, 1080);
    PLDrawState s;
    s.clipEnabled = true;
    s.clipRect[0] = 0;
    s.clipRect[1] = 0;
    s.clipRect[2] = 640;
    s.clipRect[3] = 384;
    graphics.pushState(s);
    graphics.drawImage(*image, 640, 384);
    const RecordedDraw& d = lastDraw();
    EXPECT_EQ(d.clip, (os::ClipRect{0, 0, 960, 540}));
    EXPECT_FLOAT_EQ(d.vertices[0].x, 960);
    EXPECT_FLOAT_EQ(d.vertices[0].y, 540);
    graphics.drawOutline(1, 1, 1, 1280, 768, 0, 0);
    EXPECT_FLOAT_EQ(lastDraw().vertices[0].x, 1920);
    EXPECT_FLOAT_EQ(lastDraw().vertices[0].y, 1080);
}

TEST_F(GraphicsTest, TextureIsMadeOnFirstDrawAndAgainAfterReset) {
    graphics.drawImage(*image, 0, 0);
    graphics.drawImage(*image, 5, 0);
    EXPECT_EQ(device.uploads(), 1);
    // After a reset the texture made earlier no longer counts, so the next draw has to upload the
    // picture again.
    device.reset();
    graphics.drawImage(*image, 0, 0);
    EXPECT_EQ(device.uploads(), 2);
    // A picture drawn on a second device gets a texture of that device.
    os::RecordingRenderDevice other;
    PLGraphics second(other);
    second.drawImage(*image, 0, 0);
    EXPECT_EQ(other.uploads(), 1);
}

// The default state lies beneath the pushed ones and is not counted in the depth, so an extra pop
// leaves it in place and the depth at zero.
TEST_F(GraphicsTest, PopWithoutPushKeepsTheDefaults) {
    graphics.popState();
    EXPECT_EQ(graphics.getStackDepth(), 0u);
    EXPECT_FLOAT_EQ(graphics.getCurrentState().opacity, 1);
}

} // namespace
