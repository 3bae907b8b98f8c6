// Storage for engine objects (GameObjects, Transforms, Components).
//
// Objects of one size share slots in large chunks and a new object takes the lowest free slot, so
// objects made one after another (the parts of a picture, their renderers, their transforms) lie
// one after another in memory. The frame's passes visit them in creation order, so they read
// memory in order and the processor's prefetchers keep up even when a GPU driver has just flushed
// the caches. A chunk whose slots are all free goes back to the system.
//
// Sizes above kMaxPooledSize and builds with AddressSanitizer use the global allocator (so the
// sanitizer still sees every object's lifetime). Safe to call from any thread.
#pragma once

#include <cstddef>

namespace hueleaf::detail {

inline constexpr std::size_t kMaxPooledSize = 1024;

void* AllocateObject(std::size_t size);
void FreeObject(void* object, std::size_t size) noexcept;

// What the pools hold right now, for tests and benchmarks.
struct ObjectPoolStats {
    std::size_t liveObjects = 0;  // pooled objects not yet freed
    std::size_t chunks = 0;       // chunks held from the system
};
ObjectPoolStats GetObjectPoolStats();
// False in sanitizer builds, where every object comes from the global allocator.
bool ObjectPoolingEnabled();

}  // namespace hueleaf::detail
