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
#include <vector>

namespace hueleaf::detail {

inline constexpr std::size_t kMaxPooledSize = 1024;

void* AllocateObject(std::size_t size);
void FreeObject(void* object, std::size_t size) noexcept;

// The pools as an allocator, for the short lists every object keeps (its components, a
// transform's children): made with the objects, they come from the pools as well, rather than
// from the heap one by one. Longer lists go to the global allocator as any large block does.
template <class T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocateObject(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { FreeObject(p, n * sizeof(T)); }
    friend bool operator==(const PoolAllocator&, const PoolAllocator&) { return true; }
};
template <class T>
using PooledVector = std::vector<T, PoolAllocator<T>>;

// What the pools hold right now, for tests and benchmarks.
struct ObjectPoolStats {
    std::size_t liveObjects = 0;  // pooled objects not yet freed
    std::size_t chunks = 0;       // chunks held from the system
};
ObjectPoolStats GetObjectPoolStats();
// False in sanitizer builds, where every object comes from the global allocator.
bool ObjectPoolingEnabled();

}  // namespace hueleaf::detail
