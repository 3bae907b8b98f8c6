// The object pools: objects made one after another lie one after another, freed slots are taken
// again lowest first, and emptied chunks go back to the system.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/engine.h"
#include "engine/object_pool.h"

namespace hueleaf {
namespace {

std::uintptr_t Address(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

TEST(EngineObjectPool, PartsMadeInOrderLieInOrderAndFreedSlotsAreReusedLowestFirst) {
    if (!detail::ObjectPoolingEnabled()) GTEST_SKIP() << "sanitizer build: objects use the global allocator";
    {
        Engine warm;  // the engine's own statics, made on first use, stay for the process
        GameObject::Create("warm")->AddComponent<SpriteRenderer>();
    }
    const detail::ObjectPoolStats before = detail::GetObjectPoolStats();
    {
        Engine engine;
        GameObject* container = GameObject::Create("container");
        std::vector<SpriteRenderer*> renderers;
        for (int i = 0; i < 3000; ++i) {
            GameObject* part = GameObject::Create("part", &container->transform());
            renderers.push_back(part->AddComponent<SpriteRenderer>());
            part->AddComponent<BoxCollider2D>();
        }
        // One slot apart, but where a chunk ends: the frame's walk over the renderers reads
        // memory in order.
        const std::uintptr_t stride = Address(renderers[1]) - Address(renderers[0]);
        EXPECT_GE(stride, sizeof(SpriteRenderer));
        EXPECT_LT(stride, sizeof(SpriteRenderer) + 16);
        int jumps = 0;
        for (size_t i = 1; i < renderers.size(); ++i) {
            if (Address(renderers[i]) - Address(renderers[i - 1]) != stride) ++jumps;
        }
        EXPECT_LE(jumps, 3000 * static_cast<int>(stride) / (256 * 1024) + 1);  // chunk boundaries only

        // Destroy a run in the middle; the next renderers take its slots from the lowest up.
        std::vector<const void*> freed;
        for (int i = 1000; i < 1100; ++i) {
            freed.push_back(renderers[i]);
            Destroy(&renderers[i]->gameObject());
        }
        engine.Step(0.02f);
        for (int i = 0; i < 100; ++i) {
            GameObject* part = GameObject::Create("again", &container->transform());
            EXPECT_EQ(part->AddComponent<SpriteRenderer>(), freed[i]) << i;
        }
    }
    // Everything is gone with the engine: no pooled object is left and at most one spare chunk
    // per size stays held.
    const detail::ObjectPoolStats after = detail::GetObjectPoolStats();
    EXPECT_EQ(after.liveObjects, before.liveObjects);
    EXPECT_LE(after.chunks, before.chunks + detail::kMaxPooledSize / 16);
}

TEST(EngineObjectPool, BlocksOfEverySizeAreAlignedAndDistinct) {
    const std::size_t sizes[] = {1, 15, 16, 17, 200, 1023, 1024, 1025, 4096};
    std::vector<std::pair<void*, std::size_t>> blocks;
    for (int round = 0; round < 50; ++round) {
        for (std::size_t size : sizes) {
            void* p = detail::AllocateObject(size);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(Address(p) % alignof(std::max_align_t), 0u) << size;
            std::memset(p, round & 0xff, size);  // the whole block is ours
            blocks.emplace_back(p, size);
        }
    }
    // No two blocks overlap: each still holds the pattern written into it.
    for (size_t i = 0; i < blocks.size(); ++i) {
        const auto* bytes = static_cast<const unsigned char*>(blocks[i].first);
        const auto round = static_cast<unsigned char>(i / std::size(sizes));
        for (std::size_t k = 0; k < blocks[i].second; ++k) ASSERT_EQ(bytes[k], round) << i << " " << k;
    }
    for (auto [p, size] : blocks) detail::FreeObject(p, size);
}

}  // namespace
}  // namespace hueleaf
