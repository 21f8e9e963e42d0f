/*
 * Checks the light an item lays over its own picture, either steady or pulsing. The light is a
 * separate child entity that first appears when a glow is asked for; the tests reach it through
 * the item's private data. A pulse is an animation on that entity, and while it runs it owns the
 * overlay: neither hiding nor a second pulse has an effect. Its end, reached by updating the root
 * or by calling onGlowFinished(), hides the overlay and allows the next pulse.
 */
#include "items/ItemTestSupport.h"

#include "scene/KZAnimation.h"

#include <utility>
#include <vector>

namespace items {
namespace {

// Null until the item has glowed once, so the same helper tells whether an overlay exists at all.
CO2DAnim* overlay(COItem* item) {
    KZEntity* glow = item->priv()->glowEntity;
    return glow ? glow->getComponent<CO2DAnim>() : nullptr;
}

using ItemGlowTest = ItemTest;

TEST_F(ItemGlowTest, ASteadyGlowIsClampedAndDrawnAdditively) {
    writePicture("mall1_dept2_goods_red_shirt", 8, 8, 200, 0, 0);
    COItem* item = itemOf(makeItem("mall1_dept2_goods_red_shirt"));
    EXPECT_EQ(overlay(item), nullptr);
    // Each pair is the opacity asked for and the one expected: -0.3 is raised to 0, 1.7 is cut to
    // 1, 0.4 passes unchanged.
    const std::pair<float, float> cases[] = {{-0.3f, 0.0f}, {1.7f, 1.0f}, {0.4f, 0.4f}};
    for (const auto& c : cases) {
        item->setGlowOpacity(c.first);
        ASSERT_NE(overlay(item), nullptr);
        EXPECT_FLOAT_EQ(overlay(item)->getOpacity(), c.second);
        EXPECT_TRUE(overlay(item)->getOwnVisible());
    }
    EXPECT_EQ(overlay(item)->drawState.blendMode, KZ_BLEND_ADDITIVE);
    EXPECT_EQ(overlay(item)->getResourceName(), "mall1_dept2_goods_red_shirt");
    // One overlay for the item's life.
    EXPECT_EQ(item->owner()->getNumChildren(), 1);
    item->hideGlow();
    EXPECT_FALSE(overlay(item)->getOwnVisible());
}

TEST_F(ItemGlowTest, PulseKeysRiseHoldAndFallPerCycle) {
    COItem* item = itemOf(makeItem("mall1_dept2_goods_red_shirt"));
    // Rise 0.2, hold 0.1 and fall 0.2 put the first cycle's keys at 0, 0.2, 0.3 and 0.5. The pause
    // of 0.5 starts the second at 1.0, and two cycles of four keys make eight.
    item->pulseGlow(0.2f, 0.1f, 0.2f, 0.0f, 2, 0.5f);
    KZAnimation* animation = item->priv()->glowEntity->getComponent<COAnimate>()->animation();
    ASSERT_NE(animation, nullptr);
    ASSERT_EQ(animation->tracks().size(), 1u);
    const auto& keys = animation->tracks().begin()->second->keys();
    const float times[] = {0.0f, 0.2f, 0.3f, 0.5f, 1.0f, 1.2f, 1.3f, 1.5f};
    const float values[] = {0.0f, 0.6f, 0.6f, 0.0f, 0.0f, 0.6f, 0.6f, 0.0f};
    ASSERT_EQ(keys.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_NEAR(keys[i]->time, times[i], 1e-5f) << i;
        EXPECT_FLOAT_EQ(keys[i]->value, values[i]) << i;
    }
}

TEST_F(ItemGlowTest, APulseRunsToItsEndOnceAndHidesTheOverlay) {
    KZEntity* entity = makeItem("mall1_dept2_goods_red_shirt");
    COItem* item = itemOf(entity);
    item->pulseGlow(0.1f, 0.1f, 0.1f, 0.0f, 1, 0.0f);
    COAnimate* animate = item->priv()->glowEntity->getComponent<COAnimate>();
    KZAnimation* first = animate->animation();
    EXPECT_TRUE(item->priv()->glowPulsing);
    // A second pulse while one runs changes nothing; hiding a pulse does not stop it.
    item->pulseGlow(1.0f, 1.0f, 1.0f, 0.0f, 5, 0.0f);
    EXPECT_EQ(animate->animation(), first);
    item->hideGlow();
    EXPECT_TRUE(overlay(item)->getOwnVisible());

    // Thirty frames are half a second, well past the pulse's 0.3 seconds.
    for (int i = 0; i < 30; ++i) {
        root->update(1.0f / 60.0f);
    }
    EXPECT_FALSE(item->priv()->glowPulsing);
    EXPECT_FALSE(overlay(item)->getOwnVisible());
    EXPECT_EQ(animate->animation(), nullptr);

    item->pulseGlow(0.1f, 0.1f, 0.1f, 0.0f, 1, 0.0f);
    EXPECT_TRUE(item->priv()->glowPulsing);
    EXPECT_NE(animate->animation(), nullptr);
    // The stage stops a pulse through the item's own entity, which gets its full opacity.
    entity->getComponent<CO2DAnim>()->setOpacity(0.2f);
    item->onGlowFinished(entity);
    EXPECT_FLOAT_EQ(entity->getComponent<CO2DAnim>()->getOpacity(), 1.0f);
    EXPECT_FALSE(item->priv()->glowPulsing);
    EXPECT_FALSE(overlay(item)->getOwnVisible());
}

TEST_F(ItemGlowTest, APulseOfNoCyclesShowsHalfUntilTheAnimationEnds) {
    COItem* item = itemOf(makeItem("mall1_dept2_goods_red_shirt"));
    item->pulseGlow(0.1f, 0.1f, 0.1f, 0.0f, 0, 0.0f);
    EXPECT_FLOAT_EQ(overlay(item)->getOpacity(), 0.5f);
    EXPECT_TRUE(overlay(item)->getOwnVisible());
    // With no cycles there is nothing to play, so a single frame is enough to end the pulse.
    root->update(1.0f / 60.0f);
    EXPECT_FALSE(item->priv()->glowPulsing);
    EXPECT_FALSE(overlay(item)->getOwnVisible());
}

TEST_F(ItemGlowTest, TheGlowTakesTheShapeOfTheThumbnail) {
    writePicture("mall1_dept2_goods_red_shirt", 8, 8, 200, 0, 0);
    writePicture("mall1_dept2_goods_red_shirt_tmb", 4, 4, 200, 0, 0);
    COItem* item = itemOf(makeItem("mall1_dept2_goods_red_shirt"));
    // The glow has to be lit first, as without it there is no overlay to follow the change of
    // picture.
    item->setGlowOpacity(0.8f);
    item->showThumbnail();
    EXPECT_EQ(overlay(item)->getResourceName(), "mall1_dept2_goods_red_shirt_tmb");
    item->showPicture();
    EXPECT_EQ(overlay(item)->getResourceName(), "mall1_dept2_goods_red_shirt");
}

} // namespace
} // namespace items
