// Engine frame costs, each beside a peer measured in the same run:
//   - one frame over 10,000 objects with empty Update and FixedUpdate, against a plain loop of
//     the same 20,000 virtual calls;
//   - spawning 10,000 objects from a template and destroying them, against making and freeing
//     10,000 plain heap objects;
//   - one frame that builds the render list of 10,000 sprites, against copying and sorting the
//     same draws in a plain vector.
// Each frame benchmark also reports heap allocations per frame (0 in a steady state).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "engine/engine.h"

// The replacement pair below is malloc/free underneath; GCC's check cannot see that once inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<long> g_allocations{0};

}  // namespace

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace hueleaf {
namespace {

constexpr int kObjects = 10000;

// Runs one 0.02 s frame per iteration and reports the heap allocations per frame.
void StepMeasured(benchmark::State& state, Engine& engine) {
    long allocations = 0;
    for (auto _ : state) {
        const long before = g_allocations.load();
        engine.Step(0.02f);
        allocations += g_allocations.load() - before;
    }
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocations) / state.iterations());
}

class Empty : public Component {
  public:
    void Update() override { benchmark::ClobberMemory(); }
    void FixedUpdate() override { benchmark::ClobberMemory(); }
};

void BM_EngineFrame10kComponents(benchmark::State& state) {
    Log::SetQuiet(true);
    Engine engine;
    for (int i = 0; i < kObjects; ++i) GameObject::Create("o")->AddComponent<Empty>();
    engine.Step(0.02f);           // starts them
    StepMeasured(state, engine);  // one fixed step and one update each per frame
}
BENCHMARK(BM_EngineFrame10kComponents)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

struct PlainBase {
    virtual ~PlainBase() = default;
    virtual void Update() = 0;
    virtual void FixedUpdate() = 0;
    bool live = true;
};
struct PlainEmpty : PlainBase {
    void Update() override { benchmark::ClobberMemory(); }
    void FixedUpdate() override { benchmark::ClobberMemory(); }
};

void BM_PeerPlainVirtualCalls(benchmark::State& state) {
    std::vector<std::unique_ptr<PlainBase>> objects;
    for (int i = 0; i < kObjects; ++i) objects.push_back(std::make_unique<PlainEmpty>());
    for (auto _ : state) {
        for (auto& o : objects)
            if (o->live) o->FixedUpdate();
        for (auto& o : objects)
            if (o->live) o->Update();
    }
}
BENCHMARK(BM_PeerPlainVirtualCalls)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_EngineSpawnAndDestroy10k(benchmark::State& state) {
    Log::SetQuiet(true);
    Engine engine;
    GameObject* parent = GameObject::Create("parent");
    const Template part("part", [](GameObject& root) { root.AddComponent<Empty>(); });
    std::vector<GameObject*> spawned;
    spawned.reserve(kObjects);
    for (auto _ : state) {
        spawned.clear();
        for (int i = 0; i < kObjects; ++i) spawned.push_back(Instantiate(part, &parent->transform()));
        for (GameObject* o : spawned) Destroy(o);
        engine.Step(0.0f);  // the end of the frame destroys them
    }
}
BENCHMARK(BM_EngineSpawnAndDestroy10k)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_PeerPlainNewDelete10k(benchmark::State& state) {
    std::vector<std::unique_ptr<PlainBase>> objects;
    objects.reserve(kObjects);
    for (auto _ : state) {
        for (int i = 0; i < kObjects; ++i) objects.push_back(std::make_unique<PlainEmpty>());
        benchmark::DoNotOptimize(objects.data());
        objects.clear();
    }
}
BENCHMARK(BM_PeerPlainNewDelete10k)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

std::shared_ptr<const Sprite> SmallSprite() {
    auto s = std::make_shared<Sprite>();
    s->bounds = {-0.5f, -0.5f, 1, 1};
    return s;
}

void BM_EngineRenderList10kSprites(benchmark::State& state) {
    Log::SetQuiet(true);
    Engine engine;
    auto sprite = SmallSprite();
    GameObject* picture = GameObject::Create("picture");
    for (int i = 0; i < kObjects; ++i) {
        GameObject* o = GameObject::Create("part", &picture->transform());
        o->transform().localPosition = {static_cast<float>(i % 100), static_cast<float>(i / 100), 0};
        auto* r = o->AddComponent<SpriteRenderer>();
        r->sprite = sprite;
        r->material.name = "SpritesDefaultMaterial";  // longer than the small-string buffer
        r->sortingOrder = i % 7;
    }
    GameObject::Create("camera")->AddComponent<Camera>();
    engine.Step(0.02f);
    StepMeasured(state, engine);
    state.counters["sprites"] = static_cast<double>(engine.renderList().sprites.size());
}
BENCHMARK(BM_EngineRenderList10kSprites)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A menu-like frame: a canvas of 200 images and texts, 100 running tweens, sequences waiting.
// Reported for its allocations per frame.
class Waiter : public Component {
  public:
    void Start() override { StartCoroutine(Loop()); }
    Coroutine Loop() {
        for (;;) co_await Wait(0.05f);
    }
};

void BM_EngineFrameUiAndTweens(benchmark::State& state) {
    Log::SetQuiet(true);
    Engine engine;
    GameObject* canvas = GameObject::CreateUI("canvas");
    canvas->AddComponent<Canvas>();
    GameObject* grid = GameObject::CreateUI("grid", &canvas->transform());
    grid->AddComponent<GridLayoutGroup>()->constraintCount = 4;
    for (int i = 0; i < 100; ++i) {
        GameObject* cell = GameObject::CreateUI("cell", &grid->transform());
        cell->AddComponent<Image>();
        GameObject* label = GameObject::CreateUI("label", &cell->transform());
        label->AddComponent<Text>()->text = "a label longer than the small-string buffer";
        cell->AddComponent<Button>();
        cell->AddComponent<Waiter>();
    }
    GameObject* sprites = GameObject::Create("sprites");
    std::vector<Transform*> moving;
    for (int i = 0; i < 100; ++i)
        moving.push_back(&GameObject::Create("s", &sprites->transform())->transform());
    auto restart = [&] {
        for (Transform* t : moving) Tween::Scale(*t, t->localScale.x > 1.5f ? 1.0f : 2.0f, 1000.0f);
    };
    restart();
    engine.Step(0.02f);
    StepMeasured(state, engine);
    state.counters["ui"] = static_cast<double>(engine.renderList().ui.size());
}
BENCHMARK(BM_EngineFrameUiAndTweens)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_PeerCopyAndSort10kDraws(benchmark::State& state) {
    auto sprite = SmallSprite();
    std::vector<SpriteDraw> source(kObjects);
    for (int i = 0; i < kObjects; ++i) {
        source[static_cast<size_t>(i)].sprite = sprite;
        source[static_cast<size_t>(i)].sortingOrder = i % 7;
        source[static_cast<size_t>(i)].material.name = "SpritesDefaultMaterial";
    }
    std::vector<SpriteDraw> out(kObjects);
    for (auto _ : state) {
        for (size_t i = 0; i < source.size(); ++i) out[i] = source[i];
        std::stable_sort(out.begin(), out.end(), [](const SpriteDraw& a, const SpriteDraw& b) {
            return a.sortingOrder < b.sortingOrder;
        });
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PeerCopyAndSort10kDraws)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace hueleaf

BENCHMARK_MAIN();
