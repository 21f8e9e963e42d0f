// SDL's picture-sized blocks (the software renderer's textures) in mappings of their own, in
// huge pages where the system grants them. A screen's first frame makes its textures: taken from
// fresh heap memory, faulting their pages in a few kilobytes at a time cost more than drawing the
// frame. Freed blocks are kept, up to a bound, for the next screen's textures, which would
// otherwise wait for the system to clear fresh pages. Smaller blocks, and blocks SDL had before,
// stay with the allocator in place before.
#pragma once

#include <cstddef>

namespace os {

// Blocks of at least this size are mapped on their own.
constexpr size_t kSdlLargeBlock = size_t(2) << 20;
// Freed blocks are kept up to this total length,
constexpr size_t kKeptSdlBlocks = size_t(16) << 20;
// and given back once no allocation has taken them for this long: a screen change's and a
// scaled picture's passing blocks are taken again within frames, and a screen at rest keeps none.
constexpr double kKeptSdlBlockSeconds = 2.0;

// Puts SDL's allocations through the functions above, keeping the ones in place as the
// fallback; once per process, later calls do nothing.
void mapLargeSdlBlocks();

// Gives back the kept blocks freed at least that many seconds ago and returns their length;
// called once a frame.
size_t releaseSdlBlocksIdleFor(double seconds);

// Whether memory is a block mapped on its own, how many are in use, and the length of the ones
// kept for reuse.
bool isMappedSdlBlock(const void* memory);
size_t mappedSdlBlockCount();
size_t keptSdlBlockLength();

} // namespace os
