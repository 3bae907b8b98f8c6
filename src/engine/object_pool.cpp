#include "engine/object_pool.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "engine/trivial_vector.h"

namespace hueleaf::detail {

#if defined(__SANITIZE_ADDRESS__)
#define HUELEAF_POOL_OBJECTS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HUELEAF_POOL_OBJECTS 0
#endif
#endif
#ifndef HUELEAF_POOL_OBJECTS
#define HUELEAF_POOL_OBJECTS 1
#endif

namespace {

constexpr std::size_t kGranule = 16;  // sizes round up to this; slots keep max_align_t alignment
constexpr std::size_t kClassCount = kMaxPooledSize / kGranule;
constexpr std::size_t kChunkBytes = 256 * 1024;  // a power of two: a slot finds its chunk by masking
constexpr std::size_t kHeaderBytes = 64;         // the chunk's first line points back at its record

struct Chunk {
    char* memory = nullptr;  // kChunkBytes, aligned to kChunkBytes
    std::size_t index = 0;   // position in its class's list
    uint32_t slotCount = 0;
    uint32_t freeCount = 0;
    std::vector<uint64_t> freeBits;  // a set bit is a free slot
    std::size_t firstFreeWord = 0;   // no word of freeBits before this one has a set bit
};

struct SizeClass {
    std::size_t slotSize = 0;
    TrivialVector<Chunk*> chunks;  // in the order they were taken from the system
    std::size_t firstFree = 0;     // no chunk before this one has a free slot
    std::size_t emptyChunks = 0;   // chunks with every slot free (at most one is kept)
};

// The pools are taken by the main thread nearly always, for a few dozen instructions: a lock and
// an unlock are then one atomic exchange and one store, where a mutex costs two calls into the
// thread library (a frame that starts 10,000 reveals takes the pools some 90,000 times).
class SpinLock {
  public:
    void lock() noexcept {
        while (taken_.exchange(true, std::memory_order_acquire)) {
            while (taken_.load(std::memory_order_relaxed)) std::this_thread::yield();
        }
    }
    void unlock() noexcept { taken_.store(false, std::memory_order_release); }

  private:
    std::atomic<bool> taken_{false};
};

struct Pools {
    SpinLock lock;
    std::array<SizeClass, kClassCount> classes;
    std::size_t live = 0;
    std::size_t chunkCount = 0;
};

// Made before any code runs and never destroyed: objects in statics may go during exit, and
// every object made is taken from here, so it is reached without asking whether it has been made.
union PoolsStorage {
    Pools pools;
    constexpr PoolsStorage() : pools() {}
    ~PoolsStorage() {}
};
constinit PoolsStorage storage;

Pools& ThePools() {
    return storage.pools;
}

Chunk*& OwnerOf(char* memory) {
    return *reinterpret_cast<Chunk**>(memory);
}

Chunk* NewChunk(SizeClass& c, Pools& pools) {
    void* memory = std::aligned_alloc(kChunkBytes, kChunkBytes);
    if (!memory) throw std::bad_alloc();
    auto* chunk = new Chunk();
    chunk->memory = static_cast<char*>(memory);
    chunk->slotCount = static_cast<uint32_t>((kChunkBytes - kHeaderBytes) / c.slotSize);
    chunk->freeCount = chunk->slotCount;
    chunk->freeBits.assign((chunk->slotCount + 63) / 64, ~uint64_t{0});
    if (const uint32_t tail = chunk->slotCount % 64) chunk->freeBits.back() = (uint64_t{1} << tail) - 1;
    chunk->index = c.chunks.size();
    OwnerOf(chunk->memory) = chunk;
    c.chunks.push_back(chunk);
    ++pools.chunkCount;
    return chunk;
}

// Nearly always the lowest free slot lies in the first free word of the first chunk with room;
// null when it does not (or that chunk is wholly free, which the search below keeps count of).
void* TakeSlotAtHand(SizeClass& c) {
    if (c.firstFree >= c.chunks.size()) return nullptr;
    Chunk* chunk = c.chunks[c.firstFree];
    uint64_t& bits = chunk->freeBits[chunk->firstFreeWord];
    if (!bits || chunk->freeCount == chunk->slotCount) return nullptr;
    const auto bit = static_cast<std::size_t>(std::countr_zero(bits));
    bits &= bits - 1;
    --chunk->freeCount;
    return chunk->memory + kHeaderBytes + (chunk->firstFreeWord * 64 + bit) * c.slotSize;
}

// The search, kept out of line so that the common case above stays short.
[[gnu::noinline]] void* TakeSlot(SizeClass& c, Pools& pools) {
    Chunk* chunk = nullptr;
    for (std::size_t i = c.firstFree; i < c.chunks.size(); ++i) {
        if (c.chunks[i]->freeCount > 0) {
            chunk = c.chunks[i];
            break;
        }
    }
    if (!chunk) {
        chunk = NewChunk(c, pools);
        ++c.emptyChunks;
    }
    if (chunk->freeCount == chunk->slotCount) --c.emptyChunks;
    c.firstFree = chunk->index;
    for (std::size_t w = chunk->firstFreeWord; w < chunk->freeBits.size(); ++w) {
        uint64_t& bits = chunk->freeBits[w];
        if (!bits) continue;
        const auto bit = static_cast<std::size_t>(std::countr_zero(bits));
        bits &= bits - 1;
        --chunk->freeCount;
        chunk->firstFreeWord = w;
        return chunk->memory + kHeaderBytes + (w * 64 + bit) * c.slotSize;
    }
    std::abort();  // freeCount said there was a free slot
}

void ReturnSlot(SizeClass& c, Pools& pools, char* object) {
    const auto base = reinterpret_cast<std::uintptr_t>(object) & ~(std::uintptr_t{kChunkBytes} - 1);
    Chunk* chunk = OwnerOf(reinterpret_cast<char*>(base));
    const std::size_t slot = static_cast<std::size_t>(object - chunk->memory - kHeaderBytes) / c.slotSize;
    chunk->freeBits[slot / 64] |= uint64_t{1} << (slot % 64);
    chunk->firstFreeWord = std::min(chunk->firstFreeWord, slot / 64);
    ++chunk->freeCount;
    c.firstFree = std::min(c.firstFree, chunk->index);
    if (chunk->freeCount < chunk->slotCount) return;
    // Every slot is free. One such chunk stays for the next objects, so that making and
    // destroying one object a frame does not take and return a chunk each time; another goes
    // back to the system and the list closes its gap.
    if (c.emptyChunks == 0) {
        ++c.emptyChunks;
        return;
    }
    c.chunks.erase_at(chunk->index);
    for (std::size_t i = chunk->index; i < c.chunks.size(); ++i) c.chunks[i]->index = i;
    std::free(chunk->memory);
    delete chunk;
    --pools.chunkCount;
}

}  // namespace

void* AllocateObject(std::size_t size) {
    if (!HUELEAF_POOL_OBJECTS || size == 0 || size > kMaxPooledSize) return ::operator new(size);
    Pools& pools = ThePools();
    std::lock_guard held(pools.lock);
    SizeClass& c = pools.classes[(size - 1) / kGranule];
    void* object = TakeSlotAtHand(c);
    if (!object) {
        if (c.slotSize == 0) c.slotSize = ((size - 1) / kGranule + 1) * kGranule;
        object = TakeSlot(c, pools);
    }
    ++pools.live;
    return object;
}

void FreeObject(void* object, std::size_t size) noexcept {
    if (!object) return;
    if (!HUELEAF_POOL_OBJECTS || size == 0 || size > kMaxPooledSize) {
        ::operator delete(object, size);
        return;
    }
    Pools& pools = ThePools();
    std::lock_guard held(pools.lock);
    ReturnSlot(pools.classes[(size - 1) / kGranule], pools, static_cast<char*>(object));
    --pools.live;
}

ObjectPoolStats GetObjectPoolStats() {
    Pools& pools = ThePools();
    std::lock_guard held(pools.lock);
    return {pools.live, pools.chunkCount};
}

bool ObjectPoolingEnabled() {
    return HUELEAF_POOL_OBJECTS != 0;
}

}  // namespace hueleaf::detail
