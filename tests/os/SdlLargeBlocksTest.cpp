// SDL's picture-sized blocks are mapped on their own, everything else stays with the allocator
// in place before, and each block goes back to whoever made it.
#include "os/sdl/SdlLargeBlocks.h"
#include "os/RenderDevice.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr size_t kPicture = size_t(1280) * 768 * 4;

bool startsOnHugePage(const void* memory) {
    return reinterpret_cast<uintptr_t>(memory) % (size_t(2) << 20) == 0;
}

TEST(SdlLargeBlocks, PictureSizedBlocksAreMappedAndEachGoesBackToItsMaker) {
    // Made before the functions change hands: freed afterwards through the ones that made it.
    void* before = SDL_malloc(kPicture);
    ASSERT_NE(before, nullptr);
    std::memset(before, 1, kPicture);
    os::mapLargeSdlBlocks();
    os::mapLargeSdlBlocks(); // a second call keeps the first's fallback
    const size_t start = os::mappedSdlBlockCount();
    SDL_free(before);

    void* small = SDL_malloc(os::kSdlLargeBlock - 1);
    ASSERT_NE(small, nullptr);
    EXPECT_FALSE(os::isMappedSdlBlock(small));

    auto* big = static_cast<uint8_t*>(SDL_malloc(kPicture));
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(os::isMappedSdlBlock(big));
    EXPECT_TRUE(startsOnHugePage(big));
    EXPECT_EQ(os::mappedSdlBlockCount(), start + 1);
    for (size_t i = 0; i < kPicture; i += 4096) {
        big[i] = uint8_t(i / 4096);
    }

    auto* zeros = static_cast<uint8_t*>(SDL_calloc(768, 1280 * 4));
    ASSERT_NE(zeros, nullptr);
    EXPECT_TRUE(os::isMappedSdlBlock(zeros));
    EXPECT_EQ(zeros[0], 0);
    EXPECT_EQ(zeros[kPicture - 1], 0);
    EXPECT_EQ(SDL_calloc(SIZE_MAX / 2, 4), nullptr) << "a count times size that overflows";

    // Grown, it keeps its bytes; shrunk below the size, it moves back to the heap with them.
    auto* grown = static_cast<uint8_t*>(SDL_realloc(big, 2 * kPicture));
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(os::isMappedSdlBlock(grown));
    for (size_t i = 0; i < kPicture; i += 4096) {
        ASSERT_EQ(grown[i], uint8_t(i / 4096)) << i;
    }
    auto* shrunk = static_cast<uint8_t*>(SDL_realloc(grown, 8192));
    ASSERT_NE(shrunk, nullptr);
    EXPECT_FALSE(os::isMappedSdlBlock(shrunk));
    EXPECT_EQ(shrunk[4096], 1);

    // A heap block grown past the size stays with the heap's realloc.
    auto* fromHeap = static_cast<uint8_t*>(SDL_realloc(small, kPicture));
    ASSERT_NE(fromHeap, nullptr);
    fromHeap[kPicture - 1] = 7;

    EXPECT_EQ(SDL_realloc(zeros, 0), nullptr);
    EXPECT_EQ(os::mappedSdlBlockCount(), start);
    SDL_free(shrunk);
    SDL_free(fromHeap);
    SDL_free(nullptr);
}

// A freed block serves the next of its length or a little shorter, zeroed again for calloc; no
// more than the bound is kept, the oldest given back first, and a block larger than the bound is
// never kept.
TEST(SdlLargeBlocks, FreedBlocksAreKeptForTheNextOfTheirLengthUpToABound) {
    os::mapLargeSdlBlocks();
    // Three megabytes map as they are: rounded up to huge pages they would waste a third.
    constexpr size_t kBlock = size_t(3) << 20;
    constexpr size_t kFit = os::kKeptSdlBlocks / kBlock;
    // One more than the bound holds: the ones kept before, and the first of these, go.
    std::vector<void*> blocks;
    for (size_t i = 0; i <= kFit; ++i) {
        blocks.push_back(SDL_malloc(kBlock));
        ASSERT_TRUE(os::isMappedSdlBlock(blocks.back()));
        std::memset(blocks.back(), 0xAB, kBlock);
    }
    for (void* block : blocks) {
        SDL_free(block);
    }
    EXPECT_EQ(os::keptSdlBlockLength(), kFit * kBlock);

    // The oldest kept one serves first; calloc clears it.
    auto* again = static_cast<uint8_t*>(SDL_calloc(1, kBlock));
    EXPECT_EQ(again, blocks[1]);
    EXPECT_EQ(again[0], 0);
    EXPECT_EQ(again[kBlock - 1], 0);
    EXPECT_EQ(os::keptSdlBlockLength(), (kFit - 1) * kBlock);
    void* another = SDL_malloc(kBlock);
    EXPECT_EQ(another, blocks[2]);
    // A scaled picture's passing blocks vary by a few rows from frame to frame: a little
    // shorter takes a kept one whole.
    void* shorter = SDL_malloc(kBlock - (size_t(256) << 10));
    EXPECT_EQ(shorter, blocks[3]);
    EXPECT_EQ(os::keptSdlBlockLength(), (kFit - 3) * kBlock);

    // Longer, or a third shorter, finds none of them.
    void* other = SDL_malloc(kBlock + (size_t(1) << 20));
    void* third = SDL_malloc(kBlock - (size_t(1) << 20));
    ASSERT_TRUE(os::isMappedSdlBlock(third));
    EXPECT_EQ(os::keptSdlBlockLength(), (kFit - 3) * kBlock);
    void* huge = SDL_malloc(os::kKeptSdlBlocks + 4096);
    ASSERT_TRUE(os::isMappedSdlBlock(huge));
    SDL_free(huge);
    EXPECT_EQ(os::keptSdlBlockLength(), (kFit - 3) * kBlock) << "over the bound, never kept";
    for (void* block : {static_cast<void*>(again), another, shorter, other, third}) {
        SDL_free(block);
    }

    // Kept ones no allocation took go back once idle long enough, and only then.
    const size_t idle = os::keptSdlBlockLength();
    EXPECT_GT(idle, 0u);
    EXPECT_EQ(os::releaseSdlBlocksIdleFor(60), 0u);
    EXPECT_EQ(os::keptSdlBlockLength(), idle);
    EXPECT_EQ(os::releaseSdlBlocksIdleFor(0), idle) << "the length given back, to say so";
    EXPECT_EQ(os::keptSdlBlockLength(), 0u);
    EXPECT_EQ(os::releaseSdlBlocksIdleFor(0), 0u);
}

TEST(SdlLargeBlocks, ASoftwareTextureOfAScreenPictureIsOneAndGoesWithIt) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    os::mapLargeSdlBlocks();
    auto canvas = os::createOffscreenCanvas(64, 64);
    ASSERT_TRUE(canvas);
    const size_t start = os::mappedSdlBlockCount();
    // Not of one colour: that needs no texture.
    std::vector<uint8_t> rgba(kPicture, 255);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = uint8_t(i / 4);
    }
    {
        std::shared_ptr<os::DeviceTexture> cache;
        os::Vertex quad[4];
        for (int i = 0; i < 4; ++i) {
            quad[i] = os::Vertex{};
            quad[i].x = float(i % 2) * 64;
            quad[i].y = float(i / 2) * 64;
            quad[i].u = float(i % 2);
            quad[i].v = float(i / 2);
            quad[i].r = quad[i].g = quad[i].b = quad[i].a = 255;
        }
        const os::TextureSource source{rgba.data(), 1280, 768, &cache};
        canvas->drawQuad(quad, &source, os::Blend::Alpha);
        EXPECT_EQ(os::mappedSdlBlockCount(), start + 1);
    }
    canvas.reset();
    EXPECT_EQ(os::mappedSdlBlockCount(), start);
}

} // namespace
