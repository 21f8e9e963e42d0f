// Counts SDL's allocations of at least a given size while it lives, for tests that show a
// picture-sized buffer was or was not made; the functions in place before keep serving them.
#pragma once

#include <SDL.h>

#include <cstddef>

class SdlLargeAllocations {
public:
    explicit SdlLargeAllocations(size_t atLeast) {
        s_atLeast = atLeast;
        s_count = 0;
        SDL_GetMemoryFunctions(&s_malloc, &s_calloc, &s_realloc, &s_free);
        SDL_SetMemoryFunctions(watchedMalloc, watchedCalloc, watchedRealloc, s_free);
    }
    ~SdlLargeAllocations() { SDL_SetMemoryFunctions(s_malloc, s_calloc, s_realloc, s_free); }
    SdlLargeAllocations(const SdlLargeAllocations&) = delete;
    SdlLargeAllocations& operator=(const SdlLargeAllocations&) = delete;

    int count() const { return s_count; }

private:
    static void note(size_t size) { s_count += size >= s_atLeast ? 1 : 0; }
    static void* watchedMalloc(size_t size) {
        note(size);
        return s_malloc(size);
    }
    static void* watchedCalloc(size_t count, size_t size) {
        note(count * size);
        return s_calloc(count, size);
    }
    static void* watchedRealloc(void* memory, size_t size) {
        note(size);
        return s_realloc(memory, size);
    }

    static inline size_t s_atLeast = 0;
    static inline int s_count = 0;
    static inline SDL_malloc_func s_malloc = nullptr;
    static inline SDL_calloc_func s_calloc = nullptr;
    static inline SDL_realloc_func s_realloc = nullptr;
    static inline SDL_free_func s_free = nullptr;
};
