#include "os/sdl/SdlLargeBlocks.h"

#include <SDL.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace os {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kPage = 4096;

struct Blocks {
    std::mutex lock;
    // Start of each mapped block -> its mapped length.
    std::unordered_map<const void*, size_t> lengths;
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

// Null when the system refuses: the caller falls back to the heap.
void* mapBlock(size_t size) {
    const size_t length = mappedLength(size);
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
    Blocks& all = blocks();
    std::lock_guard<std::mutex> guard(all.lock);
    all.lengths[block] = length;
    return block;
}

// The block's mapped length, or 0 when memory is not one; forgets it when asked.
size_t lengthOf(const void* memory, bool forget) {
    Blocks& all = blocks();
    std::lock_guard<std::mutex> guard(all.lock);
    const auto found = all.lengths.find(memory);
    if (found == all.lengths.end()) {
        return 0;
    }
    const size_t length = found->second;
    if (forget) {
        all.lengths.erase(found);
    }
    return length;
}

void* largeMalloc(size_t size) {
    if (size >= kSdlLargeBlock) {
        if (void* block = mapBlock(size)) {
            return block;
        }
    }
    return blocks().fallbackMalloc(size);
}

void* largeCalloc(size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) {
        return nullptr;
    }
    // Fresh mappings read as zeros.
    if (count * size >= kSdlLargeBlock) {
        if (void* block = mapBlock(count * size)) {
            return block;
        }
    }
    return blocks().fallbackCalloc(count, size);
}

void largeFree(void* memory) {
    if (!memory) {
        return;
    }
    if (const size_t length = lengthOf(memory, true)) {
        munmap(memory, length);
        return;
    }
    blocks().fallbackFree(memory);
}

void* largeRealloc(void* memory, size_t size) {
    const size_t length = memory ? lengthOf(memory, false) : 0;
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

bool isMappedSdlBlock(const void* memory) {
    return memory && lengthOf(memory, false) != 0;
}

size_t mappedSdlBlockCount() {
    Blocks& all = blocks();
    std::lock_guard<std::mutex> guard(all.lock);
    return all.lengths.size();
}

} // namespace os
