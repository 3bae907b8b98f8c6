// The world: construction, the object lifecycle and destruction, and the frame's steps.
// The schedules live beside their public halves: sequences in coroutine.cpp, delayed calls in
// invoke.cpp, tweens in tween.cpp, the render list in rendering.cpp, the UI walk in ui.cpp;
// Engine and SceneManager are in engine.cpp.
#include "engine/world.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <typeinfo>

#include "engine/services.h"
#include "platform/assert.h"
#include "platform/log.h"

namespace hueleaf {

// Names a component by its dynamic class with the namespace cut off: the prefix is 9 characters,
// so "hueleaf::Canvas" gives "Canvas". If demangling fails, the mangled name is used. The
// demangled buffer is allocated with malloc, so it is copied into the string and then released
// with free, which accepts null.
std::string TypeName(const Component& c) {
    const char* mangled = typeid(c).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    if (name.rfind("hueleaf::", 0) == 0) name.erase(0, 9);
    return name;
}

// ---------------------------------------------------------------------------------------------
// Construction

World::World(EngineSettings settings, IWindow* window, IRenderer* renderer)
    : settings_(settings), window_(window), renderer_(renderer ? renderer : &ownRenderer_) {
    if (current_)
        Log::Error("Engine: a second engine was made while one is running; the newer one takes over");
    current_ = this;
    Time::deltaTime = 0.0f;
    Time::time = 0.0f;
    Time::frameCount = 0;
    Time::fixedDeltaTime = settings_.fixedDeltaTime;
    detail::Input() = detail::InputState{};
    Input::mousePosition = {};
    Input::mouseScrollDelta = {};
    Input::touchCount = 0;
    MainThread::IsMainThread();  // records this thread as the main one
    // The listener captures this, so the destructor has to take it off again before the world is
    // gone.
    Application::SetQuitListener([this] { RequestQuit(); });
}

// Tears down in order: objects go through the normal destruction first, so OnDisable and OnDestroy
// still find the schedules and services. Then leftover coroutine frames are destroyed by hand, and
// services are cleared last. Only roots are marked, as each brings its subtree along.
World::~World() {
    for (const auto& o : objects_)
        if (!o->transform().parent() && !o->destroyed_) MarkForDestruction(o.get(), 0.0f);
    DestroyMarked();
    for (auto& s : sequences_)
        if (!s->finished && s->root) s->root.destroy();
    sequences_.clear();
    tweens_.clear();
    calls_.clear();
    objects_.clear();
    services.clear();
    Application::SetQuitListener(nullptr);
    detail::Input() = detail::InputState{};
    Input::touchCount = 0;
    // When a newer world has taken over, current_ already points to that one and has to stay.
    if (current_ == this) current_ = nullptr;
}

World* World::Require(const char* what) {
    // A call that needs an engine with none running is a programming error; in a release build
    // the caller goes on with null and does nothing.
    if (!current_) {
        const std::string message = std::string(what) + ": no engine is running";
        HUELEAF_ASSERT(current_ != nullptr, message.c_str());
    }
    return current_;
}

// The result is a bare pointer into the map's shared_ptr. It does not keep the service alive, so a
// later ProvideService for the same type may end it. Null means no world or no such service.
void* detail::FindService(std::type_index type) {
    World* w = World::Current();
    if (!w) return nullptr;
    const auto it = w->services.find(type);
    return it == w->services.end() ? nullptr : it->second.get();
}

void detail::ProvideService(std::type_index type, std::shared_ptr<void> service) {
    World* w = World::Require("ProvideService");
    if (!w) return;
    if (service)
        w->services[type] = std::move(service);
    else
        w->services.erase(type);
}

// The window decides if there is one; without it, a positive headless setting, and otherwise the
// Screen value. FrameHeight follows the same rule separately, so one dimension may come from the
// settings and the other from Screen.
int World::FrameWidth() const {
    if (window_) return window_->Width();
    return settings_.headlessWidth > 0 ? settings_.headlessWidth : Screen::Width();
}

int World::FrameHeight() const {
    if (window_) return window_->Height();
    return settings_.headlessHeight > 0 ? settings_.headlessHeight : Screen::Height();
}

// ---------------------------------------------------------------------------------------------
// Objects and the lifecycle

GameObject* World::CreateObject(std::string&& name, Transform* parent, bool ui) {
    std::unique_ptr<GameObject> object(new GameObject(std::move(name), ui));
    GameObject* raw = object.get();
    // Objects and components draw from the same counter, so their order numbers are never equal
    // and tell which was made first.
    raw->order_ = nextOrder_++;
    raw->scene_ = activeScene_;
    if (parent) {
        raw->transform_->parent_ = parent;
        // Room for a few children at once rather than a reallocation for each of the first ones.
        if (parent->children_.capacity() == 0) parent->children_.reserve(4);
        parent->children_.push_back(raw->transform_.get());
        // An object created under an inactive parent starts out inactive in the hierarchy, which
        // makes AwakeAndEnable hold back the hooks of its components.
        raw->activeInHierarchy_ = parent->gameObject().activeInHierarchy_;
    }
    objects_.push_back(std::move(object));
    return raw;
}

namespace {

// The typed registries a component belongs to, one bit each.
enum Registry : uint8_t {
    kRenderers = 1 << 0,
    kMasks = 1 << 1,
    kColliders = 1 << 2,
    kCameras = 1 << 3,
    kCanvases = 1 << 4,
    kGrids = 1 << 5,
};

// The tests are independent, not a chain: a class derived from two of these types gets both bits,
// and a subclass of a listed type counts as that type. A plain SpriteMask yields 2, a Camera 8,
// and a component of none of them 0.
uint8_t RegistriesOf(Component* c) {
    uint8_t bits = 0;
    if (dynamic_cast<SpriteRenderer*>(c)) bits |= kRenderers;
    if (dynamic_cast<SpriteMask*>(c)) bits |= kMasks;
    if (dynamic_cast<Collider2D*>(c)) bits |= kColliders;
    if (dynamic_cast<Camera*>(c)) bits |= kCameras;
    if (dynamic_cast<Canvas*>(c)) bits |= kCanvases;
    if (dynamic_cast<GridLayoutGroup*>(c)) bits |= kGrids;
    return bits;
}

}  // namespace

// Takes the dynamic type through typeid, so the component must be fully constructed; during a base
// constructor it would be classified as the base. The recent list is overwritten in rotation,
// oldest entry first, while the map keeps each class's bits for good.
uint8_t World::RegistriesOfClass(Component* c) {
    // Components are mostly made a few classes at a time (a reveal's mask, its script and its
    // copy's renderer): the last classes seen are asked first, the map only for another.
    const std::type_info* type = &typeid(*c);
    for (const auto& [seen, bits] : recentClasses_)
        if (seen == type) return bits;
    auto [entry, added] = registriesByClass_.try_emplace(type, 0);
    if (added) entry->second = RegistriesOf(c);
    recentClasses_[nextRecentClass_] = {type, entry->second};
    nextRecentClass_ = (nextRecentClass_ + 1) % recentClasses_.size();
    return entry->second;
}

// Enters a component into the lists whatever its state. Whether it is live or started is checked
// by the loops that call its hooks, so enabling and disabling never has to touch these lists.
// DestroyMarked takes it out of each of them, and a new list needs an erase there too.
void World::Register(Component* c, detail::ComponentHooks hooks) {
    c->order_ = nextOrder_++;
    components_.push_back(c);
    // Found by dynamic_cast for the first component of each class; for the others the class's
    // bits say which of those casts succeed, and a static_cast gives the same pointer (it does
    // not compile for a virtual base).
    const uint8_t bits = RegistriesOfClass(c);
    if (hooks.update) updaters_.push_back(c);
    if (hooks.fixedUpdate) fixedUpdaters_.push_back(c);
    if (bits & kRenderers) renderers.push_back(static_cast<SpriteRenderer*>(c));
    if (bits & kMasks) masks.push_back(static_cast<SpriteMask*>(c));
    if (bits & kColliders) colliders.push_back(static_cast<Collider2D*>(c));
    if (bits & kCameras) cameras.push_back(static_cast<Camera*>(c));
    if (bits & kCanvases) canvases.push_back(static_cast<Canvas*>(c));
    if (bits & kGrids) grids.push_back(static_cast<GridLayoutGroup*>(c));
}

// Brings a component up as far as its state allows; on an inactive object nothing happens and a
// later activation tries again. awoken_ is set before the hook so that re-entry cannot run Awake
// twice. The conditions are tested anew after Awake, since it may have disabled or deactivated its
// own object, or already enabled the component.
void World::AwakeAndEnable(Component* c) {
    if (c->destroyed_ || !c->gameObject().activeInHierarchy()) return;
    if (!c->awoken_) {
        c->awoken_ = true;
        SafeCall(c, "Awake", [c] { c->Awake(); });
    }
    if (c->enabled_ && !c->live_ && !c->destroyed_ && c->gameObject().activeInHierarchy()) Enable(c);
}

void World::Enable(Component* c) {
    if (c->live_) return;
    c->live_ = true;
    // Disabling and enabling again before the first Start queues the component twice; RunStarts
    // skips the second entry through started_.
    if (!c->started_) awaitingStart_.push_back({c->order_, c});
    SafeCall(c, "OnEnable", [c] { c->OnEnable(); });
}

// live_ drops before the hook runs, so an OnDisable that leads back here returns at once. An entry
// in awaitingStart_ is left in place and dropped by RunStarts.
void World::Disable(Component* c) {
    if (!c->live_) return;
    c->live_ = false;
    SafeCall(c, "OnDisable", [c] { c->OnDisable(); });
}

namespace {

// The object and its descendants that are active themselves, in hierarchy order.
void CollectActiveSubtree(GameObject& o, bool isRoot, std::vector<GameObject*>& out) {
    // The root is taken without looking at its own flag, because a deactivated root must still be
    // collected for its components to be disabled. Below it, an inactive child cuts off its whole
    // branch: nothing there changes state with the root.
    if (!isRoot && !o.activeSelf()) return;
    out.push_back(&o);
    for (Transform* child : o.transform().children()) CollectActiveSubtree(child->gameObject(), false, out);
}

void CollectSubtree(GameObject& o, std::vector<GameObject*>& out) {
    out.push_back(&o);
    for (Transform* child : o.transform().children()) CollectSubtree(child->gameObject(), out);
}

}  // namespace

// destroyed_ doubles as the visited flag. With roots B and its parent A in that order, B is
// collected first and the walk from A then stops at B, so B appears once.
void World::CollectDoomed(GameObject& o, std::vector<GameObject*>& out) {
    if (o.destroyed_) return;
    o.destroyed_ = true;
    out.push_back(&o);
    for (Transform* child : o.transform().children()) CollectDoomed(child->gameObject(), out);
}

// Runs the hooks that follow from a change of the root's active state. The hierarchy must already
// report the new state, since AwakeAndEnable asks for it. The subtree is gathered before any hook
// runs, so hooks may rearrange children without disturbing the walk.
void World::PropagateActive(GameObject& root, bool active) {
    std::vector<GameObject*> subtree;
    CollectActiveSubtree(root, true, subtree);
    for (GameObject* o : subtree) {
        if (o->destroyed_) continue;
        // By index: hooks may add components.
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (active) {
                // Components added during a build get their hooks when it ends; older ones (a kept
                // object shown again by the new scene) are activated now, as at any other time.
                if (deferring() && c->order_ >= deferStartOrder_) continue;
                AwakeAndEnable(c);
            } else {
                StopSequences(c);
                Disable(c);
            }
        }
    }
}

void World::BeginDeferred() {
    // Only the outermost level records where the build began; a nested one leaves both marks
    // alone. deferStart_ is an index into components_, so nothing may be erased from that list
    // until the build ends.
    if (deferDepth_++ == 0) {
        deferStart_ = components_.size();
        deferStartOrder_ = nextOrder_;
    }
}

void World::EndDeferred() {
    if (--deferDepth_ > 0) return;
    // The size is read again on each turn, because an Awake may append components. By now the
    // depth is back at 0, so such newcomers may have been awoken on creation, which the awoken_
    // test catches.
    for (size_t i = deferStart_; i < components_.size(); ++i) {
        Component* c = components_[i];
        if (!c->awoken_ && !c->destroyed_) AwakeAndEnable(c);
    }
}

// With a delay, nothing is flagged yet: the object keeps running until EndOfFrame finds the entry
// due. Without one, the whole subtree is flagged at once, so its updates and starts are skipped
// for the rest of the frame, while the memory stays valid until DestroyMarked.
void World::MarkForDestruction(GameObject* object, float delay) {
    if (object->destroyed_) return;
    if (delay > 0.0f) {
        delayedDestroys_.push_back({object, nullptr, time_ + delay, frame_});
        return;
    }
    if (object->marked_) return;
    std::vector<GameObject*> subtree;
    CollectSubtree(*object, subtree);
    for (GameObject* o : subtree) {
        o->marked_ = true;
        for (auto& c : o->components_) c->marked_ = true;
    }
    markedObjects_.push_back(object);
}

void World::MarkForDestruction(Component* component, float delay) {
    if (component->destroyed_) return;
    if (delay > 0.0f) {
        delayedDestroys_.push_back({nullptr, component, time_ + delay, frame_});
        return;
    }
    if (component->marked_) return;
    component->marked_ = true;
    markedComponents_.push_back(component);
}

// Carries out the marked destructions in passes, repeating because OnDisable or OnDestroy may mark
// more. Within a pass the order matters: collect, run the hooks, unlink from parents and
// registries, and free the memory last, as every earlier step still reads destroyed_ through the
// pointers.
void World::DestroyMarked() {
    while (!markedObjects_.empty() || !markedComponents_.empty()) {
        std::vector<GameObject*> roots = std::move(markedObjects_);
        std::vector<Component*> loose = std::move(markedComponents_);
        // The lists must be empty before the hooks run, so that whatever those mark forms the next
        // pass. A moved-from vector is not guaranteed to be empty, hence the explicit clear.
        markedObjects_.clear();
        markedComponents_.clear();

        // A root may lie inside another root's subtree (a child destroyed with its parent):
        // each object is collected once.
        std::vector<GameObject*> doomed;
        for (GameObject* root : roots) CollectDoomed(*root, doomed);
        // Marking flagged whole subtrees; an object moved out from under a doomed parent since
        // then is no longer its child and lives on.
        for (const auto& o : objects_) {
            if (!o->marked_ || o->destroyed_) continue;
            o->marked_ = false;
            for (auto& c : o->components_) {
                c->marked_ = false;
                if (c->live_ && !c->started_)
                    awaitingStart_.push_back({c->order_, c.get()});  // skipped while marked
            }
        }
        std::vector<Component*> doomedComponents;
        for (GameObject* o : doomed)
            for (auto& c : o->components_) doomedComponents.push_back(c.get());
        // A component marked by itself on an object that is also doomed is already in the list
        // through its object; adding it again would run its OnDestroy twice.
        for (Component* c : loose)
            if (!c->destroyed_ && !c->gameObject().destroyed_) doomedComponents.push_back(c);

        // Disabled first, then destroyed, as a whole.
        for (Component* c : doomedComponents) {
            StopSequences(c);
            Disable(c);
        }
        for (Component* c : doomedComponents) {
            // A component that never had its Awake, for example on an object that was never
            // active, gets no OnDestroy either.
            if (c->awoken_) SafeCall(c, "OnDestroy", [c] { c->OnDestroy(); });
        }
        for (Component* c : doomedComponents) {
            StopSequences(c);  // an OnDestroy may have started one
            CancelCalls(c, nullptr);
            c->live_ = false;
            c->destroyed_ = true;
        }

        // Unlink the roots from their surviving parents: one pass per parent, as thousands of
        // siblings may go at once.
        std::vector<Transform*> parents;
        for (GameObject* root : roots) {
            Transform* p = root->transform().parent_;
            // A parent that is doomed too needs no unlinking, as it is freed together with its
            // child list.
            if (p && !p->gameObject().destroyed_) parents.push_back(p);
        }
        std::sort(parents.begin(), parents.end());
        parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
        for (Transform* p : parents)
            std::erase_if(p->children_, [](const Transform* c) { return c->gameObject().destroyed_; });

        auto dead = [](auto* c) { return c->destroyed_; };
        std::erase_if(components_, [](Component* c) { return c->destroyed_; });
        std::erase_if(updaters_, dead);
        std::erase_if(fixedUpdaters_, dead);
        std::erase_if(awaitingStart_, [](const AwaitingStart& a) { return a.component->destroyed_; });
        std::erase_if(renderers, dead);
        std::erase_if(masks, dead);
        std::erase_if(colliders, dead);
        std::erase_if(cameras, dead);
        std::erase_if(canvases, dead);
        std::erase_if(grids, dead);

        for (Component* c : loose) {
            // Components of a destroyed object are freed with it by the last erase of the pass;
            // only those on surviving objects are taken out one by one.
            if (c->gameObject().destroyed_) continue;
            auto& list = c->gameObject().components_;
            std::erase_if(list, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
        }
        std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o->destroyed_; });
    }
}

// ---------------------------------------------------------------------------------------------
// The frame

void World::Step(float dt) {
    if (hasQuit_) return;
    if (inFrame_) {
        Log::Error("Engine.Step: called from inside a frame; ignored");
        return;
    }
    // Written as a negation so that NaN, which fails every comparison, becomes 0 just as a
    // negative step does.
    if (!(dt >= 0.0f)) dt = 0.0f;
    inFrame_ = true;
    ++frame_;
    time_ += dt;
    Time::deltaTime = dt;
    Time::time = static_cast<float>(time_);
    Time::frameCount = frame_;
    Time::fixedDeltaTime = settings_.fixedDeltaTime;

    MainThread::Drain();  // 1
    ReadInput();          // 2
    LoadPendingScene();   // 3
    RunStarts();          // 4
    RunFixedSteps(dt);    // 5
    RunUpdates();         // 6
    RunSequences();       // 7
    RunCalls();           // 8
    RunTweens(dt);        // 9
    Render();             // 10
    EndOfFrame();         // 11

    inFrame_ = false;
    if (quitRequested_) DeliverQuit();
}

// Turns the frame's events into input state. Down, up, wheel and keys last one frame, while held
// and the pointer position carry over. A press and release arriving together leave down and up
// both true and held false, so a quick tap is not lost.
void World::ReadInput() {
    detail::InputState& in = detail::Input();
    in.down = false;
    in.up = false;
    in.wheel = {};
    in.keysDown.clear();
    // An ended touch stays listed for the frame in which it ended, so that scripts can see it, and
    // is removed here at the start of the next.
    std::erase_if(in.touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (Touch& t : in.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }

    events_.clear();
    if (window_) window_->PollEvents(events_);
    events_.insert(events_.end(), pushedEvents_.begin(), pushedEvents_.end());
    // Cleared before the events are handled: one pushed by a hook during the loop below waits for
    // the next frame.
    pushedEvents_.clear();

    auto findTouch = [&in](int id) -> Touch* {
        for (Touch& t : in.touches)
            if (t.fingerId == id) return &t;
        return nullptr;
    };
    for (const InputEvent& e : events_) {
        switch (e.type) {
            case InputEvent::Type::PointerDown:
                in.held = true;
                in.down = true;
                in.pointer = e.position;
                break;
            case InputEvent::Type::PointerMove:
                in.pointer = e.position;
                break;
            case InputEvent::Type::PointerUp:
                in.held = false;
                in.up = true;
                in.pointer = e.position;
                break;
            case InputEvent::Type::TouchDown: {
                Touch* t = findTouch(e.touchId);
                if (!t) {
                    in.touches.push_back({});
                    t = &in.touches.back();
                }
                *t = Touch{e.touchId, e.position, {}, TouchPhase::Began};
                // The first finger down plays the mouse until it lifts. Fingers that join
                // meanwhile are only touches, and none of them takes over on its release; it takes
                // a new TouchDown.
                if (settings_.simulateMouseWithTouches && in.primaryFinger < 0) {
                    in.primaryFinger = e.touchId;
                    in.held = true;
                    in.down = true;
                    in.pointer = e.position;
                }
                break;
            }
            case InputEvent::Type::TouchMove:
            case InputEvent::Type::TouchUp: {
                Touch* t = findTouch(e.touchId);
                if (!t || t->phase == TouchPhase::Ended) break;
                // Several moves in a frame add up: from x = 10 to 14 and then 19 gives 4 + 5 = 9.
                // A touch that began this frame keeps the phase Began through its moves, but an up
                // always turns it into Ended.
                t->deltaPosition += e.position - t->position;
                t->position = e.position;
                const bool up = e.type == InputEvent::Type::TouchUp;
                if (up)
                    t->phase = TouchPhase::Ended;
                else if (t->phase != TouchPhase::Began)
                    t->phase = TouchPhase::Moved;
                if (e.touchId == in.primaryFinger) {
                    in.pointer = e.position;
                    if (up) {
                        in.held = false;
                        in.up = true;
                        in.primaryFinger = -1;
                    }
                }
                break;
            }
            case InputEvent::Type::Wheel:
                in.wheel.y += e.wheel;
                break;
            case InputEvent::Type::KeyDown:
                in.keysDown.push_back(e.key);
                break;
            case InputEvent::Type::Resized:
                redrawAll_ = true;
                break;
            case InputEvent::Type::Background:
                // The pause hooks run right here, in the middle of the loop, when
                // Input::mousePosition and its neighbours still hold the previous frame's values.
                DeliverPause(true);
                break;
            case InputEvent::Type::Foreground:
                redrawAll_ = true;
                DeliverPause(false);
                break;
            case InputEvent::Type::Quit:
                RequestQuit();
                break;
            case InputEvent::Type::FileDropped:  // the application's to handle, not input
                break;
            // The application hands these to its renderer, which draws its next frame anew by itself
            // (as it was, a layer shown scaled included: an invalidation would redraw that crisp).
            case InputEvent::Type::GraphicsLost:
            case InputEvent::Type::GraphicsRestored:
                break;
        }
    }
    Input::mousePosition = Vector3(in.pointer, 0.0f);
    Input::mouseScrollDelta = in.wheel;
    Input::touchCount = static_cast<int>(in.touches.size());
    // Comes last, so that the UI sees the state after all of the frame's events.
    EventSystem::Process();
}

void World::LoadPendingScene() {
    // With pendingSceneFrame_ at 7 the scene is built in frame 8 at the earliest. An unregistered
    // index drops the request and leaves the current scene standing, since the lookup comes before
    // any destruction.
    if (pendingScene_ < 0 || pendingSceneFrame_ >= frame_) return;
    const int index = pendingScene_;
    // Reset before the builder runs, so that a builder may itself ask for another scene.
    pendingScene_ = -1;
    const SceneManager::Builder* builder = detail::FindSceneBuilder(index);
    if (!builder) {
        Log::Warning("SceneManager: scene " + std::to_string(index) + " is not registered");
        return;
    }
    for (const auto& o : objects_)
        if (!o->transform().parent() && !o->kept_ && !o->destroyed_) MarkForDestruction(o.get(), 0.0f);
    DestroyMarked();
    activeScene_ = index;
    // Declared after DestroyMarked, which would shift the index the deferral remembers, and
    // outside the try, so it still stands while a failure is logged. What a failing builder made
    // before it threw is kept.
    DeferredCreation deferred;
    try {
        (*builder)();
    } catch (const std::exception& e) {
        Log::Error("SceneManager: building scene " + std::to_string(index) + " failed: " + e.what());
    }
}

void World::RunStarts() {
    if (awaitingStart_.empty()) return;
    // Those enabled so far, in creation order; ones enabled while these start wait for next frame.
    startBatch_.swap(awaitingStart_);
    awaitingStart_.clear();
    // Usually enabled in creation order already.
    auto before = [](const AwaitingStart& a, const AwaitingStart& b) { return a.order < b.order; };
    if (!std::is_sorted(startBatch_.begin(), startBatch_.end(), before))
        std::sort(startBatch_.begin(), startBatch_.end(), before);
    for (const AwaitingStart& entry : startBatch_) {
        Component* c = entry.component;
        // These pointers stay valid through the batch, as destruction during it only marks; the
        // memory goes in DestroyMarked.
        if (c->started_ || c->destroyed_) continue;
        if (!c->live_ || c->marked_) {
            // Disabled again before its first frame: it starts when next enabled.
            continue;
        }
        c->started_ = true;
        SafeCall(c, "Start", [c] { c->Start(); });
    }
    startBatch_.clear();
}

// Spends the frame's time in equal steps and carries over the rest: with a step of 0.02 and dt
// 0.05 it runs two and keeps 0.01. The small tolerance lets a sum that rounding left just short of
// a step still count as one.
void World::RunFixedSteps(float dt) {
    const double step = settings_.fixedDeltaTime;
    if (step <= 0.0) return;
    fixedAccumulator_ += dt;
    int steps = 0;
    while (fixedAccumulator_ + 1e-9 >= step && steps < settings_.maxFixedStepsPerFrame) {
        fixedAccumulator_ -= step;
        ++steps;
        Time::deltaTime = settings_.fixedDeltaTime;
        // Components added by a FixedUpdate wait for the next step. Indexing is required, as
        // adding one may reallocate the vector; RunUpdates works the same way.
        const size_t n = fixedUpdaters_.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = fixedUpdaters_[i];
            if (!c->live_ || !c->started_ || c->marked_) continue;
            SafeCall(c, "FixedUpdate", [c] { c->FixedUpdate(); });
        }
    }
    // Reached when the step limit cut the loop short. Whole steps still owed are dropped, so a
    // slow frame cannot pile up work for later ones: with a step of 0.02, a limit of 5 and dt
    // 0.25, five steps leave 0.15, which is reduced to 0.01.
    if (fixedAccumulator_ + 1e-9 >= step) fixedAccumulator_ = std::fmod(fixedAccumulator_, step);
    // The tolerance may have let a step run slightly early, leaving a tiny negative rest.
    if (fixedAccumulator_ < 0.0) fixedAccumulator_ = 0.0;
    Time::deltaTime = dt;
}

void World::RunUpdates() {
    const size_t n = updaters_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = updaters_[i];
        if (!c->live_ || !c->started_ || c->marked_) continue;
        SafeCall(c, "Update", [c] { c->Update(); });
    }
}

void World::Render() {
    // Layout has to precede the list, which is built from the positions it sets.
    LayoutUi();
    BuildRenderList(renderList_);
    if (redrawAll_) {
        renderer_->Invalidate();
        redrawAll_ = false;
    }
    // A frame that shows what the last one showed is not presented again.
    const bool drawn = renderer_->Render(renderList_);
    if (drawn && window_) window_->Present();
    lastFrameStill_ = !drawn;
}

// Tells how long the caller may wait before the next Step: 0 for at once, infinity when nothing is
// scheduled. updaters_ is not consulted, so having an Update does not by itself count as work; a
// frame that drew something does.
double World::SecondsUntilWork() const {
    using Wake = detail::Sequence::Wake;
    const detail::InputState& in = detail::Input();
    if (!lastFrameStill_ || !events_.empty() || in.held || !in.touches.empty() || pendingScene_ >= 0 ||
        quitRequested_ || !awaitingStart_.empty() || !markedObjects_.empty() || !markedComponents_.empty())
        return 0.0;
    for (const TweenRecord& t : tweens_)
        if (!t.dead) return 0.0;
    double due = std::numeric_limits<double>::infinity();
    for (const auto& s : sequences_) {
        if (s->finished) continue;
        // Such a sequence has no due time to wait for, so frames must keep coming.
        if (s->wake == Wake::Frame || s->wake == Wake::Until) return 0.0;
        if (s->wake == Wake::Time) due = std::min(due, s->due);
    }
    for (const PendingCall& call : calls_)
        if (!call.cancelled) due = std::min(due, call.due);
    for (const DelayedDestroy& d : delayedDestroys_) due = std::min(due, d.due);
    // With time_ at 10, a call due at 12.5 and a sequence due at 11, the answer is 1. Something
    // overdue gives 0, not a negative wait.
    return std::max(0.0, due - time_);
}

void World::EndOfFrame() {
    for (size_t i = 0; i < delayedDestroys_.size();) {
        DelayedDestroy& d = delayedDestroys_[i];
        // The frame test keeps a delayed destruction from firing in the frame that asked for it,
        // however short the delay.
        if (frame_ > d.frame && time_ + detail::kTimeEpsilon >= d.due) {
            // The zero delay matters: it marks directly and appends nothing to delayedDestroys_,
            // so the reference d stays valid.
            if (GameObject* o = d.object.get()) MarkForDestruction(o, 0.0f);
            if (Component* c = d.component.get()) MarkForDestruction(c, 0.0f);
            delayedDestroys_.erase(delayedDestroys_.begin() + static_cast<long>(i));
        } else if (!d.object && !d.component) {
            delayedDestroys_.erase(delayedDestroys_.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    DestroyMarked();
    CompactSequences();
}

void World::RequestQuit() {
    if (hasQuit_) return;
    quitRequested_ = true;
    if (!inFrame_) DeliverQuit();
}

void World::DeliverQuit() {
    if (hasQuit_) return;
    // Set before the hooks, so a quit requested from one of them returns at once. From here on
    // Step does nothing.
    hasQuit_ = true;
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        // Disabled components hear of the quit too, as long as they are awake and their object is
        // active. DeliverPause selects in the same way.
        if (!c->awoken_ || c->destroyed_ || !c->gameObject().activeInHierarchy()) continue;
        SafeCall(c, "OnApplicationQuit", [c] { c->OnApplicationQuit(); });
    }
}

void World::DeliverPause(bool paused) {
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (!c->awoken_ || c->destroyed_ || !c->gameObject().activeInHierarchy()) continue;
        SafeCall(c, "OnApplicationPause", [c, paused] { c->OnApplicationPause(paused); });
    }
    // Emitted after the components have had their hooks, so its listeners find them already told.
    pauseDelivered.Emit(paused);
}

}  // namespace hueleaf
