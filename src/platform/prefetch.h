// Cache hints for hot loops (the render list's, the rasteriser's): no effect on what they compute.
//
// Kept out of the interface headers: they lean on how one standard library lays out what it
// allocates, and a wrong guess only costs the hint.
#pragma once

#include <memory>  // the standard library in use, for __GLIBCXX__

#include "platform/graphics.h"

namespace hueleaf {

// Starts loading, for writing, the cache line at `address`; nothing where the compiler has no
// prefetch builtin.
inline void PrefetchForWrite(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address, 1);
#else
    (void)address;
#endif
}

// Starts loading, for writing, the use counts of a sprite made by make_shared, which libstdc++
// keeps just before the object in the same allocation: copying a list whose entries change sprite
// touches the counts of two sprites per entry, and sprites lie all over the heap. With another
// standard library it does nothing.
inline void PrefetchUseCounts(const Sprite* sprite) {
#if defined(__GLIBCXX__) && defined(__GNUC__)
    if (sprite) __builtin_prefetch(reinterpret_cast<const char*>(sprite) - 16, 1);
#else
    (void)sprite;
#endif
}

}  // namespace hueleaf
