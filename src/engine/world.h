// The engine's internal state: the objects, the per-frame schedules and the frame itself.
// Game code never includes this; it reaches the world through the engine's public headers.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/coroutine_types.h"
#include "engine/engine.h"
#include "platform/log.h"

namespace hueleaf {

namespace detail {

// One running timed sequence.
struct Sequence {
    enum class Wake { None, Time, Frame, Until };

    uint64_t id = 0;
    Component* owner = nullptr;
    Coroutine::Handle root;
    Coroutine::Handle leaf;  // the innermost coroutine, the one to resume
    Wake wake = Wake::None;
    double due = 0.0;  // for Time
    int frame = 0;     // the frame the wait began in; resumes only in a later one
    std::function<bool()> until;
    bool running = false;  // being resumed right now
    bool stopRequested = false;
    bool finished = false;

    // In the object pools, one after another in starting order, as the frame's pass visits them.
    static void* operator new(std::size_t size) { return AllocateObject(size); }
    static void operator delete(void* sequence, std::size_t size) noexcept { FreeObject(sequence, size); }
};

struct InputState {
    bool held = false;
    bool down = false;
    bool up = false;
    Vector2 pointer;
    Vector2 wheel;
    std::vector<Touch> touches;
    std::vector<Key> keysDown;
    int primaryFinger = -1;  // the finger driving the primary button, -1 none
};

InputState& Input();

// The registered builder of a scene, or null.
const SceneManager::Builder* FindSceneBuilder(int index);

// Floating time sums (0.1 + 0.2 ...) may fall a hair short of a due time that was meant to be hit.
constexpr double kTimeEpsilon = 1e-7;

}  // namespace detail

class World {
  public:
    World(EngineSettings settings, IWindow* window, IRenderer* renderer);
    ~World();

    static World* Current() { return current_; }
    // The running world; with none, a failed HUELEAF_ASSERT (a programming error) and null.
    static World* Require(const char* what);

    // ---- frame
    void Step(float dt);
    void RequestQuit();
    void PushEvent(const InputEvent& event) { pushedEvents_.push_back(event); }

    // ---- objects
    // Takes the name over (the objects of a big spawn move it once rather than copy it along).
    GameObject* CreateObject(std::string&& name, Transform* parent, bool ui);
    // `hooks`: whether the component's class has its own Update and FixedUpdate (AddComponent
    // reads them from the class).
    void Register(Component* c, detail::ComponentHooks hooks);
    void AwakeAndEnable(Component* c);
    void Enable(Component* c);
    void Disable(Component* c);
    // The object's active-in-hierarchy changed to `active`: runs the hooks of its subtree.
    void PropagateActive(GameObject& root, bool active);
    void MarkForDestruction(GameObject* object, float delay);
    void MarkForDestruction(Component* component, float delay);
    void BeginDeferred();
    void EndDeferred();
    bool deferring() const { return deferDepth_ > 0; }

    // Calls `hook` on `c`, logging an exception that escapes it.
    template <class F>
    void SafeCall(Component* c, const char* hookName, F&& hook);

    // ---- sequences
    CoroutineId StartSequence(Component* owner, Coroutine routine);
    void StopSequence(Component* owner, CoroutineId id);
    void StopSequences(Component* owner);
    detail::Sequence* FindSequence(uint64_t id);

    // ---- delayed calls
    struct PendingCall {
        Component* owner = nullptr;
        std::string name;
        std::function<void()> method;
        double due = 0.0;
        int frame = 0;
        float repeat = 0.0f;  // > 0: repeats
        bool cancelled = false;
    };
    void ScheduleCall(Component* owner, std::string_view name, float delay, float repeat,
                      std::function<void()> method);
    void CancelCalls(Component* owner, const std::string_view* name);
    bool HasCalls(const Component* owner, const std::string_view* name) const;

    // ---- tweens
    struct TweenRecord {
        uint64_t id = 0;
        Handle<Object> target;
        const Object* targetPtr = nullptr;
        Tween::Channel channel;
        float duration = 0.0f;
        double elapsed = 0.0;
        float delay = 0.0f;
        Ease ease = Ease::OutQuad;
        std::function<void()> onComplete;
        int createdFrame = 0;
        bool started = false;
        bool dead = false;
    };
    TweenRecord* FindTween(uint64_t id);
    uint64_t AddTween(TweenRecord record);
    void FinishTween(size_t index);
    std::vector<TweenRecord>& tweens() { return tweens_; }

    // ---- queries
    int FrameWidth() const;
    int FrameHeight() const;
    double time() const { return time_; }
    int frame() const { return frame_; }
    const EngineSettings& settings() const { return settings_; }
    const std::vector<Component*>& components() const { return components_; }
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    int activeScene() const { return activeScene_; }
    // A load asked for during a frame (even by a click at step 2) happens in the next one.
    void RequestScene(int index) {
        pendingScene_ = index;
        pendingSceneFrame_ = frame_;
    }

    // Typed registries, creation order (entries of destroyed components are removed at the end
    // of the frame; test isActiveAndEnabled before use).
    std::vector<SpriteRenderer*> renderers;
    std::vector<SpriteMask*> masks;
    std::vector<Collider2D*> colliders;
    std::vector<Camera*> cameras;
    std::vector<Canvas*> canvases;
    std::vector<GridLayoutGroup*> grids;

    // ---- UI
    // Where a graphic sits on screen, computed by the walk from its canvas down (the values of
    // its rect transform's ScreenRect(), rotation() and ScreenScale, up to rounding).
    struct UiPlace {
        Rect screen;     // the rectangle on screen (axis-aligned bounds when rotated)
        float rotation;  // degrees, its own and its parents' together
        Vector2 scale;   // screen pixels per local unit along x and y
    };
    // Calls visit(graphic, clip, place) for every live graphic in drawing order (clip: the
    // screen rectangle it is clipped to, or null). Each level is placed once from its parent's
    // rectangle and matrix.
    void VisitUi(const std::function<void(Graphic&, const Rect*, const UiPlace&)>& visit);
    void LayoutUi();
    struct PointerState {
        Handle<Selectable> pressed;
        Handle<ScrollRect> scroll;
        Vector2 pressPosition;
        Vector2 lastPosition;
        bool dragging = false;
    } pointer;

    // ---- rendering
    void BuildRenderList(RenderList& list);
    const RenderList& renderList() const { return renderList_; }
    IRenderer& renderer() const { return *renderer_; }
    // Seconds of game time after the last frame until a frame has work to do: 0 when the next
    // one has (the last frame showed something new or had input, a tween runs, a sequence waits
    // for a frame or a condition, objects wait to start, go or load); else the time until the
    // first timed wait, delayed call or delayed destruction is due; infinity when none is.
    double SecondsUntilWork() const;
    bool quitRequested() const { return quitRequested_; }
    bool hasQuit() const { return hasQuit_; }

    // ---- services (services.h): released after the last object is destroyed
    std::unordered_map<std::type_index, std::shared_ptr<void>> services;

    Signal<bool> pauseDelivered;  // raised after every component's OnApplicationPause
    Signal<> controlTapped;       // raised after the pointer clicked a button or a switch

  private:
    void BuildUiList(RenderList& list);
    // Sorts sortScratch_, whose runs in order begin at runStarts_.
    template <class Before>
    void SortRuns(Before before);
    void ReadInput();
    void LoadPendingScene();
    void RunStarts();
    void RunFixedSteps(float dt);
    void RunUpdates();
    void RunSequences();
    void RunCalls();
    void RunTweens(float dt);
    void Render();
    void EndOfFrame();
    void DeliverQuit();
    void DeliverPause(bool paused);
    void ResumeSequence(detail::Sequence& s);
    void EndSequence(detail::Sequence& s);
    // Destroys everything marked so far (hooks, unlinking, freeing), repeating while hooks mark more.
    void DestroyMarked();
    // Collects the object and its descendants not collected yet, flagging them destroyed.
    static void CollectDoomed(GameObject& o, std::vector<GameObject*>& out);
    void CompactSequences();
    // The registry bits of the component's class (world.cpp).
    uint8_t RegistriesOfClass(Component* c);

    static inline World* current_ = nullptr;

    EngineSettings settings_;
    IWindow* window_;
    NullRenderer ownRenderer_;
    IRenderer* renderer_;

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> components_;
    // The components whose class has its own Update / FixedUpdate, in creation order.
    std::vector<Component*> updaters_;
    std::vector<Component*> fixedUpdaters_;
    // Enabled, not started yet (may repeat; may be disabled again), with each one's creation order:
    // the batch is put in that order without reading thousands of components.
    struct AwaitingStart {
        uint64_t order;
        Component* component;
    };
    std::vector<AwaitingStart> awaitingStart_;
    std::vector<AwaitingStart> startBatch_;
    uint64_t nextOrder_ = 1;
    // Which typed registries and update passes each component class goes into, found once per
    // class: six dynamic_casts for every component, most failing after comparing class names, took
    // a fifth of the frame in which an auto-fill starts 10,000 reveals. The last few classes are
    // kept apart, ahead of the map.
    std::unordered_map<const std::type_info*, uint8_t> registriesByClass_;
    std::array<std::pair<const std::type_info*, uint8_t>, 4> recentClasses_{};
    size_t nextRecentClass_ = 0;
    int deferDepth_ = 0;
    size_t deferStart_ = 0;         // the first component added during the outermost build
    uint64_t deferStartOrder_ = 0;  // the creation order at its start

    std::vector<GameObject*> markedObjects_;
    std::vector<Component*> markedComponents_;
    struct DelayedDestroy {
        Handle<GameObject> object;
        Handle<Component> component;
        double due = 0.0;
        int frame = 0;
    };
    std::vector<DelayedDestroy> delayedDestroys_;

    std::vector<std::unique_ptr<detail::Sequence>> sequences_;
    uint64_t nextSequenceId_ = 1;
    std::vector<PendingCall> calls_;
    std::vector<TweenRecord> tweens_;
    uint64_t nextTweenId_ = 1;

    std::vector<InputEvent> events_;
    std::vector<InputEvent> pushedEvents_;

    int pendingScene_ = -1;
    int pendingSceneFrame_ = 0;  // the frame the load was asked for in
    int activeScene_ = -1;

    double time_ = 0.0;
    double fixedAccumulator_ = 0.0;
    int frame_ = 0;
    bool inFrame_ = false;
    bool quitRequested_ = false;
    bool hasQuit_ = false;

    RenderList renderList_;
    struct SortEntry {
        int order;
        float depth;
        uint32_t index;  // into renderers
        uint32_t world;  // into worldScratch_
    };
    std::vector<SortEntry> sortScratch_;
    std::vector<SortEntry> mergeScratch_;
    std::vector<uint32_t> runStarts_;  // where each run of entries in order begins, after the first
    bool lastFrameStill_ = false;      // the last frame showed what the one before it did
    bool redrawAll_ = false;       // the window was resized, uncovered or restored: draw the next frame anew
    bool lastListSorted_ = false;  // the last frame's sprites needed the sort
    uint32_t lastRendererCount_ = 0;  // the renderers the last frame's list was built from
    std::vector<Affine2D> worldScratch_;
    std::vector<Canvas*> canvasScratch_;
};

// Demangled class name of a component, for log lines.
std::string TypeName(const Component& c);

template <class F>
void World::SafeCall(Component* c, const char* hookName, F&& hook) {
    try {
        hook();
    } catch (const std::exception& e) {
        Log::Error(TypeName(*c) + "." + hookName + " on '" + c->gameObject().name + "' threw: " + e.what());
    } catch (...) {
        Log::Error(TypeName(*c) + "." + hookName + " on '" + c->gameObject().name +
                   "' threw an unknown exception");
    }
}

}  // namespace hueleaf
