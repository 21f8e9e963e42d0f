#include "os/sdl/SdlLargeBlocks.h"

#include <SDL.h>
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace os {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kPage = 4096;

using Clock = std::chrono::steady_clock;

struct KeptBlock {
    void* block;
    size_t length;
    Clock::time_point freed;
};

struct Blocks {
    std::mutex lock;
    // Start of each block in use -> its mapped length.
    std::unordered_map<const void*, size_t> lengths;
    // Freed blocks kept for the next screen's textures, oldest first, and their total length.
    std::deque<KeptBlock> kept;
    size_t keptLength = 0;
    SDL_malloc_func fallbackMalloc = nullptr;
    SDL_calloc_func fallbackCalloc = nullptr;
    SDL_realloc_func fallbackRealloc = nullptr;
    SDL_free_func fallbackFree = nullptr;
};

// Never destroyed: SDL may free after static objects are gone.
Blocks& blocks() {
    static Blocks* instance = new Blocks;
    return *instance;
}

size_t roundUp(size_t size, size_t step) {
    return (size + step - 1) / step * step;
}

// The whole last huge page when that wastes at most an eighth; otherwise its tail stays on
// small pages.
size_t mappedLength(size_t size) {
    const size_t huge = roundUp(size, kHugePage);
    return huge - size <= size / 8 ? huge : roundUp(size, kPage);
}

// The smallest kept block of at least that length and at most a quarter longer, taken out of
// the kept ones; null when none. A scaled picture's passing blocks differ in length from frame to
// frame: taken only at their exact length, each frame would map afresh and fill the kept ones
// with blocks nothing takes. Under the lock.
void* takeKept(Blocks& all, size_t& length) {
    auto best = all.kept.end();
    for (auto it = all.kept.begin(); it != all.kept.end(); ++it) {
        if (it->length >= length && it->length - length <= length / 4 &&
            (best == all.kept.end() || it->length < best->length)) {
            best = it;
        }
    }
    if (best == all.kept.end()) {
        return nullptr;
    }
    void* block = best->block;
    length = best->length;
    all.keptLength -= length;
    all.kept.erase(best);
    return block;
}

void* mapFresh(size_t length) {
    // Mapped one huge page longer, then trimmed, so that the block starts on a huge page.
    const size_t reserved = length + kHugePage;
    void* area = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) {
        return nullptr;
    }
    const uintptr_t start = reinterpret_cast<uintptr_t>(area);
    const uintptr_t aligned = roundUp(start, kHugePage);
    if (aligned > start) {
        munmap(area, aligned - start);
    }
    const uintptr_t end = start + reserved;
    if (end > aligned + length) {
        munmap(reinterpret_cast<void*>(aligned + length), end - aligned - length);
    }
    void* block = reinterpret_cast<void*>(aligned);
    // Advice only: without huge pages the block still serves.
    madvise(block, length, MADV_HUGEPAGE);
    return block;
}

// Null when the system refuses: the caller falls back to the heap. A kept block is reused as
// it is; zeroed says whether the block reads as zeros.
void* mapBlock(size_t size, bool& zeroed) {
    size_t length = mappedLength(size);
    Blocks& all = blocks();
    {
        std::lock_guard<std::mutex> guard(all.lock);
        if (void* block = takeKept(all, length)) {
            all.lengths[block] = length;
            zeroed = false;
            return block;
        }
    }
    void* block = mapFresh(length);
    if (!block) {
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(all.lock);
    all.lengths[block] = length;
    zeroed = true;
    return block;
}

// The block's mapped length, or 0 when memory is not one in use.
size_t lengthOf(const void* memory) {
    Blocks& all = blocks();
    std::lock_guard<std::mutex> guard(all.lock);
    const auto found = all.lengths.find(memory);
    return found == all.lengths.end() ? 0 : found->second;
}

// Keeps a block no longer in use, or gives it back to the system, the oldest kept ones first
// while there would be more than kKeptSdlBlocks. False when memory is not one in use.
bool releaseBlock(void* memory) {
    Blocks& all = blocks();
    std::vector<std::pair<void*, size_t>> unmapped;
    {
        std::lock_guard<std::mutex> guard(all.lock);
        const auto found = all.lengths.find(memory);
        if (found == all.lengths.end()) {
            return false;
        }
        const size_t length = found->second;
        all.lengths.erase(found);
        if (length > kKeptSdlBlocks) {
            unmapped.emplace_back(memory, length);
        } else {
            while (all.keptLength + length > kKeptSdlBlocks) {
                unmapped.emplace_back(all.kept.front().block, all.kept.front().length);
                all.keptLength -= all.kept.front().length;
                all.kept.pop_front();
            }
            all.kept.push_back({memory, length, Clock::now()});
            all.keptLength += length;
        }
    }
    for (const auto& block : unmapped) {
        munmap(block.first, block.second);
    }
    return true;
}

void* largeMalloc(size_t size) {
    if (size >= kSdlLargeBlock) {
        bool zeroed = false;
        if (void* block = mapBlock(size, zeroed)) {
            return block;
        }
    }
    return blocks().fallbackMalloc(size);
}

void* largeCalloc(size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) {
        return nullptr;
    }
    const size_t total = count * size;
    if (total >= kSdlLargeBlock) {
        bool zeroed = false;
        if (void* block = mapBlock(total, zeroed)) {
            if (!zeroed) {
                std::memset(block, 0, total);
            }
            return block;
        }
    }
    return blocks().fallbackCalloc(count, size);
}

void largeFree(void* memory) {
    if (memory && !releaseBlock(memory)) {
        blocks().fallbackFree(memory);
    }
}

void* largeRealloc(void* memory, size_t size) {
    const size_t length = memory ? lengthOf(memory) : 0;
    if (length == 0) {
        // The fallback's own block, or none: it stays with the fallback.
        return blocks().fallbackRealloc(memory, size);
    }
    if (size == 0) {
        largeFree(memory);
        return nullptr;
    }
    void* moved = largeMalloc(size);
    if (!moved) {
        return nullptr;
    }
    std::memcpy(moved, memory, std::min(size, length));
    largeFree(memory);
    return moved;
}

} // namespace

void mapLargeSdlBlocks() {
    Blocks& all = blocks();
    std::lock_guard<std::mutex> guard(all.lock);
    if (all.fallbackMalloc) {
        return;
    }
    SDL_GetMemoryFunctions(&all.fallbackMalloc, &all.fallbackCalloc, &all.fallbackRealloc,
                           &all.fallbackFree);
    SDL_SetMemoryFunctions(largeMalloc, largeCalloc, largeRealloc, largeFree);
}

size_t releaseSdlBlocksIdleFor(double seconds) {
    Blocks& all = blocks();
    std::vector<KeptBlock> idle;
    {
        std::lock_guard<std::mutex> guard(all.lock);
        if (all.kept.empty()) {
            return 0;
        }
        // Kept in the order they were freed: the idle ones lead.
        const auto before = Clock::now() - std::chrono::duration_cast<Clock::duration>(
                                               std::chrono::duration<double>(seconds));
        while (!all.kept.empty() && all.kept.front().freed <= before) {
            idle.push_back(all.kept.front());
            all.keptLength -= all.kept.front().length;
            all.kept.pop_front();
        }
    }
    size_t released = 0;
    for (const KeptBlock& block : idle) {
        munmap(block.block, block.length);
        released += block.length;
    }
    return released;
}

bool isMappedSdlBlock(const void* memory) {
    return memory && lengthOf(memory) != 0;
}

size_t mappedSdlBlockCount() {
    Blocks& all = blocks();
    std::lock_guard<std::mutex> guard(all.lock);
    return all.lengths.size();
}

size_t keptSdlBlockLength() {
    Blocks& all = blocks();
    std::lock_guard<std::mutex> guard(all.lock);
    return all.keptLength;
}

} // namespace os
