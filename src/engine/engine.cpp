/*
 * Drives the frame loop and keeps the scene builders. Engine owns the World and forwards nearly
 * everything to it; Run adds the choice of time step, the quit conditions and the sleep between
 * frames. Scene builders sit in a process-wide registry that doesn't depend on an engine, and
 * LoadScene only passes a request for a registered index to the current World.
 */
#include "engine/engine.h"

#include <chrono>
#include <thread>

#include "engine/world.h"
#include "platform/log.h"

namespace hueleaf {

// ---------------------------------------------------------------------------------------------
// Engine

namespace {
Engine* g_engine = nullptr;
}

Engine::Engine(EngineSettings settings, IWindow* window, IRenderer* renderer)
    : world_(std::make_unique<World>(settings, window, renderer)) {
    g_engine = this;
}

Engine::~Engine() {
    // The world goes first, so hooks run during its teardown still get this engine from Current().
    world_.reset();
    // An engine made later has replaced the pointer and must keep it.
    if (g_engine == this) g_engine = nullptr;
}

Engine* Engine::Current() {
    return g_engine;
}

void Engine::Step(float dt) {
    world_->Step(dt);
}

void Engine::StepFrames(int frames, float dt) {
    for (int i = 0; i < frames && !world_->hasQuit(); ++i) world_->Step(dt);
}

void Engine::Run(const RunOptions& options) {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    int frames = 0;
    while (!world_->hasQuit()) {
        const auto frameStart = Clock::now();
        float dt;
        if (options.fixedFrameTime > 0.0f) {
            dt = options.fixedFrameTime;
        } else if (frames == 0) {
            // The first frame has no predecessor to measure, so it counts as one frame at the
            // target rate (60 gives about 0.0167 s), or 0 without a target.
            dt = Time::targetFrameRate > 0 ? 1.0f / static_cast<float>(Time::targetFrameRate) : 0.0f;
        } else {
            dt = std::chrono::duration<float>(frameStart - last).count();
        }
        // Measured from start to start, so the next step covers both this frame's work and its
        // sleep.
        last = frameStart;
        world_->Step(dt);
        ++frames;
        if (options.maxFrames > 0 && frames >= options.maxFrames) RequestQuit();
        if (options.quitAfter && options.quitAfter()) RequestQuit();
        if (options.throttle && Time::targetFrameRate > 0 && !world_->hasQuit()) {
            // The deadline counts from the frame's start: at 50 frames per second the slot is 20
            // ms, so 12 ms of work leaves 8 ms of sleep. An overrun doesn't sleep at all.
            const auto next = frameStart + std::chrono::duration_cast<Clock::duration>(
                                               std::chrono::duration<double>(1.0 / Time::targetFrameRate));
            std::this_thread::sleep_until(next);
        }
    }
}

void Engine::RequestQuit() {
    world_->RequestQuit();
}
bool Engine::quitRequested() const {
    return world_->quitRequested();
}
bool Engine::hasQuit() const {
    return world_->hasQuit();
}
void Engine::PushEvent(const InputEvent& event) {
    world_->PushEvent(event);
}
Signal<bool>& Engine::PauseDelivered() {
    return world_->pauseDelivered;
}
const RenderList& Engine::renderList() const {
    return world_->renderList();
}
int Engine::width() const {
    return world_->FrameWidth();
}
int Engine::height() const {
    return world_->FrameHeight();
}
IRenderer& Engine::renderer() const {
    return world_->renderer();
}
double Engine::SecondsUntilWork() const {
    return world_->SecondsUntilWork();
}
int Engine::objectCount() const {
    return static_cast<int>(world_->objects().size());
}

// ---------------------------------------------------------------------------------------------
// Scenes

namespace {

std::vector<std::pair<int, SceneManager::Builder>>& SceneRegistry() {
    // Built on first use, so scenes can be registered from static initializers whatever their
    // order.
    static std::vector<std::pair<int, SceneManager::Builder>> registry;
    return registry;
}

}  // namespace

// The pointer refers into the registry vector: registering another scene may move the entries, so
// don't keep it across Register.
const SceneManager::Builder* detail::FindSceneBuilder(int index) {
    for (const auto& entry : SceneRegistry())
        if (entry.first == index) return &entry.second;
    return nullptr;
}

void SceneManager::Register(int index, Builder builder) {
    for (auto& entry : SceneRegistry()) {
        // Registering an index again replaces its builder, so an index has at most one entry.
        if (entry.first == index) {
            entry.second = std::move(builder);
            return;
        }
    }
    SceneRegistry().emplace_back(index, std::move(builder));
}

bool SceneManager::IsRegistered(int index) {
    return detail::FindSceneBuilder(index) != nullptr;
}

void SceneManager::LoadScene(int index) {
    if (!IsRegistered(index)) {
        Log::Warning("SceneManager.LoadScene: scene " + std::to_string(index) + " is not registered");
        return;
    }
    if (World* w = World::Require("SceneManager.LoadScene")) w->RequestScene(index);
}

int SceneManager::GetActiveSceneIndex() {
    const World* w = World::Current();
    // -1 means there is no current World.
    return w ? w->activeScene() : -1;
}

}  // namespace hueleaf
