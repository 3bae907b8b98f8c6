// Objects, components and scenes: the lifecycle order, activation, destruction, weak handles,
// scene loads, templates, lookups, application events and the main-thread queue.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <thread>

#include "engine/engine.h"
#include "platform/assert.h"
#include "recorder.h"

namespace hueleaf {
namespace {

using ::testing::ElementsAre;
using testing::Journal;
using testing::Only;
using testing::Recorder;

constexpr float kFrame = 0.02f;  // one fixed step per frame

// Calls `action` from its Update, once.
class OnUpdate : public Component {
  public:
    explicit OnUpdate(std::function<void()> a) : action(std::move(a)) {}
    void Update() override {
        // The function is moved out before it is called, so it runs once even if it throws, and
        // its captures stay alive for the length of the call.
        if (action) std::exchange(action, nullptr)();
    }
    std::function<void()> action;
};

// A provided service: its engine's components find it in every hook, OnDestroy at teardown too.
struct RunState {
    // The test holds this object through its own pointer too, so entries written during the
    // engine's teardown can still be read afterwards.
    std::vector<std::string> seen;
};

class UsesRunState : public Component {
  public:
    void Awake() override { Note("Awake"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void Note(const char* hook) {
        // With no RunState provided the lookup gives null and nothing is noted, so a missing
        // "OnDestroy" would mean the service went before the components did.
        if (RunState* state = FindService<RunState>()) state->seen.push_back(hook);
    }
};

TEST(EngineServices, CallNeedingAnEngineWithNoneRunningFailsItsCheck) {
    std::vector<std::string> failures;
    // The handler only records the failure, so Create carries on and returns null. Both the result
    // and the message can then be checked.
    ScopedAssertHandler record([&](const AssertFailure& f) { failures.push_back(f.message); });
    EXPECT_EQ(GameObject::Create("orphan"), nullptr);
    EXPECT_EQ(failures, std::vector<std::string>{"GameObject::Create: no engine is running"});
}

TEST(EngineServices, ProvidedObjectsLiveWithTheirEngineAndOutlastItsObjects) {
    auto state = std::make_shared<RunState>();
    EXPECT_EQ(FindService<RunState>(), nullptr) << "no engine: nothing to find";
    {
        Engine engine;
        EXPECT_EQ(FindService<RunState>(), nullptr);
        ProvideService(state);
        EXPECT_EQ(FindService<RunState>(), state.get());
        // Made outside a frame, so Awake is noted at once. OnDestroy comes only when the engine
        // goes out of scope at the end of this block, as no frame is stepped.
        GameObject::Create("user")->AddComponent<UsesRunState>();
    }
    EXPECT_THAT(state->seen, ElementsAre("Awake", "OnDestroy"));
    EXPECT_EQ(state.use_count(), 1) << "the engine let go of it";

    Engine next;
    EXPECT_EQ(FindService<RunState>(), nullptr) << "a new engine starts with none";
    ProvideService(std::make_shared<RunState>());
    // Kept only to compare addresses, as the object may be gone after the next ProvideService.
    // `state` is alive the whole time, so the two addresses cannot coincide.
    RunState* replaced = FindService<RunState>();
    ProvideService(state);
    EXPECT_NE(FindService<RunState>(), replaced);
    EXPECT_EQ(FindService<RunState>(), state.get()) << "a later one replaces the earlier";
    // Providing null takes the service away. The type has to be spelled out because nullptr gives
    // the template nothing to deduce it from.
    ProvideService<RunState>(nullptr);
    EXPECT_EQ(FindService<RunState>(), nullptr);
}

TEST(EngineLifecycle, HooksRunInEngineOrderAcrossTheFirstFrames) {
    Journal j;  // outlives the engine, whose teardown still records
    Engine engine;
    GameObject* a = GameObject::Create("a");
    a->AddComponent<Recorder>(&j, "a");
    // Created outside a frame: Awake and OnEnable at once.
    EXPECT_THAT(j, ElementsAre("a.Awake", "a.OnEnable"));

    // A component made during a's first Update is created at once but starts next frame.
    a->AddComponent<OnUpdate>([&] { GameObject::Create("b")->AddComponent<Recorder>(&j, "b"); });
    j.clear();
    engine.Step(kFrame);
    // The recorder was added to "a" before OnUpdate, so a.Update is noted before b is made. b gets
    // its creation hooks in the middle of the pass but no Update in this frame.
    EXPECT_THAT(j, ElementsAre("a.Start", "a.FixedUpdate", "a.Update", "b.Awake", "b.OnEnable"));
    j.clear();
    engine.Step(kFrame);
    // Each pass finishes for all objects before the next begins: the pending Start first, then the
    // fixed step, then Update, in creation order. a.Start does not come again.
    EXPECT_THAT(j, ElementsAre("b.Start", "a.FixedUpdate", "b.FixedUpdate", "a.Update", "b.Update"));
}

// Update and FixedUpdate reached through a base class, kept private, or not there at all: the
// update passes visit exactly the components that have their own.
class CountsUpdates : public Component {
  public:
    explicit CountsUpdates(int* count) : count_(count) {}
    void Update() override { ++*count_; }

  private:
    int* count_;
};
// Has no Update of its own, so detection that looked only at the class itself would miss it.
class InheritsUpdate : public CountsUpdates {
  public:
    using CountsUpdates::CountsUpdates;
};
// Both hooks are private here. They can still be called through the base class, because C++ checks
// access against the static type used in the call.
class PrivateHooks : public Component {
  public:
    PrivateHooks(int* updates, int* fixed) : updates_(updates), fixed_(fixed) {}

  private:
    void Update() override { ++*updates_; }
    void FixedUpdate() override { ++*fixed_; }
    int* updates_;
    int* fixed_;
};
class NoHooks : public Component {};

// These are checked while compiling, because a hook that is not detected would otherwise just
// never be called. The empty hooks a class gets from Component itself must not count, as NoHooks
// shows.
static_assert(!detail::HooksOf<NoHooks>().update && !detail::HooksOf<NoHooks>().fixedUpdate);
static_assert(detail::HooksOf<InheritsUpdate>().update && !detail::HooksOf<InheritsUpdate>().fixedUpdate);
static_assert(detail::HooksOf<PrivateHooks>().update && detail::HooksOf<PrivateHooks>().fixedUpdate);

TEST(EngineLifecycle, UpdatePassesReachHooksThroughBasesAndPrivateOnes) {
    Engine engine;
    // Declared after the engine, so they are gone before it is. That works because the components
    // write to them only from Update and FixedUpdate, which teardown does not run.
    int inherited = 0, updates = 0, fixed = 0;
    GameObject* o = GameObject::Create("o");
    o->AddComponent<NoHooks>();
    o->AddComponent<InheritsUpdate>(&inherited);
    o->AddComponent<PrivateHooks>(&updates, &fixed);
    engine.Step(kFrame);
    engine.Step(kFrame);
    EXPECT_EQ(inherited, 2);
    EXPECT_EQ(updates, 2);
    // Each frame lasts exactly one fixed step of 0.02, so two frames give two fixed updates. A
    // longer kFrame would change this number but not the two above.
    EXPECT_EQ(fixed, 2);
}

TEST(EngineLifecycle, FixedStepsFollowAccumulatedTimeWithACatchUpCap) {
    struct Case {
        // The two lists run in parallel: expectedSteps[i] is the number of fixed updates during
        // frames[i], so they must have the same length.
        std::vector<float> frames;
        std::vector<int> expectedSteps;
    };
    // With a step of 0.02, a frame of 0.05 runs 2 steps and keeps 0.01, and the next has 0.06 and
    // runs 3. A 10 second frame holds 500 steps but runs 8. Had the other 492 been kept, the frame
    // after it would run 8 again instead of 1.
    const Case cases[] = {
        {{0.02f, 0.02f, 0.02f}, {1, 1, 1}},
        {{0.05f, 0.05f}, {2, 3}},  // 0.01 carried over
        {{0.01f, 0.01f, 0.01f}, {0, 1, 0}},
        {{10.0f, 0.02f}, {8, 1}},  // capped at 8; the excess is dropped
    };
    for (const Case& c : cases) {
        // Each case gets its own engine, so time left over from one cannot add a step to the next.
        // The journal comes first because the engine's teardown still writes to it.
        Journal j;
        Engine engine;
        GameObject::Create("o")->AddComponent<Recorder>(&j, "o");
        for (size_t i = 0; i < c.frames.size(); ++i) {
            j.clear();
            engine.Step(c.frames[i]);
            const long steps = std::count(j.begin(), j.end(), "o.FixedUpdate");
            EXPECT_EQ(steps, c.expectedSteps[i]) << "frame " << i << " of the case starting " << c.frames[0];
        }
    }
}

TEST(EngineLifecycle, ActivationPropagatesToChildrenAndCreatesLateComponents) {
    Journal j;
    Engine engine;
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child", &parent->transform());
    GameObject* hidden = GameObject::Create("hidden", &child->transform());
    // Turned off before its recorder is added, so that recorder has not had even its Awake when
    // the parent is switched below.
    hidden->SetActive(false);
    parent->AddComponent<Recorder>(&j, "p");
    child->AddComponent<Recorder>(&j, "c");
    hidden->AddComponent<Recorder>(&j, "h");
    auto* off = child->AddComponent<Recorder>(&j, "off");
    j.clear();
    off->SetEnabled(false);
    EXPECT_THAT(j, ElementsAre("off.OnDisable"));
    EXPECT_FALSE(hidden->activeInHierarchy());

    j.clear();
    parent->SetActive(false);
    EXPECT_THAT(j, ElementsAre("p.OnDisable", "c.OnDisable"));  // hidden never ran; off is disabled
    EXPECT_FALSE(child->activeInHierarchy());
    // activeSelf is the object's own flag and does not change with the parent, which is how the
    // child knows to come back when the parent does.
    EXPECT_TRUE(child->activeSelf());

    j.clear();
    hidden->SetActive(true);  // still under an inactive parent: nothing runs
    EXPECT_TRUE(j.empty());
    parent->SetActive(true);
    // h gets its Awake only now, the first time it is active in the hierarchy, while p and c had
    // theirs and get OnEnable alone. "off" is absent because its own enabled flag is still false.
    EXPECT_THAT(j, ElementsAre("p.OnEnable", "c.OnEnable", "h.Awake", "h.OnEnable"));

    j.clear();
    parent->SetActive(true);  // already active
    off->SetEnabled(false);   // already disabled
    EXPECT_TRUE(j.empty());

    // Inactive components neither start nor update.
    child->SetActive(false);
    j.clear();
    engine.Step(kFrame);
    // This is the first frame of the test, so p.Start shows up below. The child had not started
    // yet either, and being inactive it does not start now.
    EXPECT_TRUE(Only(j, "c.").empty());
    EXPECT_TRUE(Only(j, "h.").empty());
    EXPECT_THAT(Only(j, "p."), ElementsAre("p.Start", "p.FixedUpdate", "p.Update"));
}

TEST(EngineLifecycle, ReparentingUnderAnInactiveObjectDisables) {
    Journal j;
    Engine engine;
    GameObject* inactive = GameObject::Create("inactive");
    inactive->SetActive(false);
    GameObject* o = GameObject::Create("o");
    o->transform().localPosition = {5, 0, 0};
    inactive->transform().localPosition = {1, 0, 0};
    o->AddComponent<Recorder>(&j, "o");
    j.clear();
    o->transform().SetParent(&inactive->transform());
    EXPECT_THAT(j, ElementsAre("o.OnDisable"));
    EXPECT_EQ(o->transform().position(), (Vector3{5, 0, 0}));  // the world position stays
    // The local position is recomputed to keep the world one: 5 in the world less the parent's 1
    // leaves 4.
    EXPECT_EQ(o->transform().localPosition, (Vector3{4, 0, 0}));
    o->transform().SetParent(nullptr);
    // The journal was not cleared after the first move, so both moves are listed. Leaving the
    // inactive parent enables the component again without a second Awake.
    EXPECT_THAT(j, ElementsAre("o.OnDisable", "o.OnEnable"));

    Log::ScopedCapture log;
    // An object under itself would make a loop, and any walk up the parents until null, like the
    // one in the next test, would never end. The call is refused with a log line and the parent
    // stays null.
    inactive->transform().SetParent(&inactive->transform());
    EXPECT_EQ(inactive->transform().parent(), nullptr);
    EXPECT_TRUE(log.Contains("descendant"));
}

// Whether an object is active in the hierarchy follows every change of its own flag, of a parent's
// and of its parent, including children made under an inactive object and moves between trees.
TEST(EngineLifecycle, ActiveInTheHierarchyFollowsFlagsAndParentsThroughEveryChange) {
    Engine engine;
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b", &a->transform());
    GameObject* c = GameObject::Create("c", &b->transform());
    GameObject* d = GameObject::Create("d");
    // The object made in a later step is added here as well, so every check after that step covers
    // it too.
    std::vector<GameObject*> all{a, b, c, d};
    // The definition: active itself and every parent up to the root.
    auto walk = [](const GameObject* o) {
        // Works the answer out from the flags and parents alone, without activeInHierarchy, so it
        // is an independent measure for it.
        for (const Transform* t = &o->transform(); t; t = t->parent())
            if (!t->gameObject().activeSelf()) return false;
        return true;
    };
    auto expectAll = [&](const char* after) {
        SCOPED_TRACE(after);
        for (GameObject* o : all) EXPECT_EQ(o->activeInHierarchy(), walk(o)) << o->name;
    };
    // The steps build on one another: each starts from the tree the previous one left, so moving
    // or dropping one changes what the later ones test.
    struct Step {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"the root off", [&] { a->SetActive(false); }},
        {"a child off under it", [&] { b->SetActive(false); }},
        {"the root on, the child still off", [&] { a->SetActive(true); }},
        {"an object made under the inactive child",
         [&] { all.push_back(GameObject::Create("e", &c->transform())); }},
        {"the child on", [&] { b->SetActive(true); }},
        {"a subtree moved under an inactive root",
         [&] {
             // d goes off first, so it is the move itself that has to turn b, c and the object
             // under c inactive.
             d->SetActive(false);
             b->transform().SetParent(&d->transform());
         }},
        {"that root on", [&] { d->SetActive(true); }},
        {"the subtree back under its first root, turned off",
         [&] {
             a->SetActive(false);
             b->transform().SetParent(&a->transform(), false);
         }},
        {"moved out to be a root", [&] { c->transform().SetParent(nullptr); }},
    };
    expectAll("made");
    for (Step& step : steps) {
        step.change();
        expectAll(step.what);
    }
    // Fixed answers for the final tree, in case the walk and the engine were wrong in the same
    // way. b sits under a, which is off; c is a root with its own flag on.
    EXPECT_FALSE(b->activeInHierarchy());
    EXPECT_TRUE(c->activeInHierarchy());
}

TEST(EngineDestroy, IsDeferredToTheEndOfTheFrameWithChildren) {
    Journal j;
    Engine engine;
    GameObject* root = GameObject::Create("root");
    GameObject* child = GameObject::Create("child", &root->transform());
    // Handles rather than plain pointers, since these are tested after the objects are gone and a
    // plain pointer would dangle.
    Handle<Recorder> rootRecorder = root->AddComponent<Recorder>(&j, "r");
    child->AddComponent<Recorder>(&j, "c")->recordUpdates = false;
    rootRecorder->recordUpdates = false;
    Handle<GameObject> childObject = child;
    bool aliveLaterInFrame = false;
    // Updates run in creation order, so the watcher looks after the destroyer has already marked
    // root in the same pass. Making the watcher first would prove nothing.
    GameObject::Create("destroyer")->AddComponent<OnUpdate>([&] { Destroy(root); });
    GameObject::Create("watcher")->AddComponent<OnUpdate>(
        [&] { aliveLaterInFrame = static_cast<bool>(rootRecorder); });
    j.clear();
    engine.Step(kFrame);

    EXPECT_TRUE(aliveLaterInFrame);
    EXPECT_FALSE(rootRecorder);
    EXPECT_FALSE(childObject);
    // Every enabled component is disabled first, then every component is destroyed.
    EXPECT_THAT(
        j, ElementsAre("r.Start", "c.Start", "r.OnDisable", "c.OnDisable", "r.OnDestroy", "c.OnDestroy"));
}

TEST(EngineDestroy, AChildDestroyedWithItsParentInTheSameFrameGoesOnce) {
    Journal j;
    Engine engine;
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child", &parent->transform());
    child->AddComponent<Recorder>(&j, "c");
    // The child is due three times over: by itself, through its parent, and by itself again. Its
    // hooks must still run once.
    Destroy(child);
    Destroy(parent);
    Destroy(child);
    j.clear();
    engine.Step(kFrame);
    EXPECT_THAT(j, ElementsAre("c.OnDisable", "c.OnDestroy"));
    // The child and its parent have both been removed by the end of the frame, not just disabled.
    EXPECT_EQ(engine.objectCount(), 0);
}

TEST(EngineDestroy, AChildMovedOutFromUnderItsDoomedParentLivesOn) {
    Journal j;
    Engine engine;
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child", &parent->transform());
    GameObject* grandchild = GameObject::Create("grandchild", &child->transform());
    grandchild->AddComponent<Recorder>(&j, "g");
    Destroy(parent);
    // Moved after the parent was marked but before the end of the frame, when the doomed tree is
    // taken down. What counts is who is under the parent at that moment.
    child->transform().SetParent(nullptr);
    engine.Step(kFrame);
    j.clear();
    engine.Step(kFrame);
    // The child and its grandchild remain. Only the parent was removed, in the first of the two
    // frames.
    EXPECT_EQ(engine.objectCount(), 2);
    EXPECT_THAT(j, ElementsAre("g.Start", "g.FixedUpdate", "g.Update"));  // held back while doomed
    EXPECT_EQ(FindObjectsOfType<Recorder>().size(), 1u);
}

TEST(EngineDestroy, WithADelayHappensAtTheEndOfTheFirstFrameAtOrAfterIt) {
    Journal j;
    Engine engine;
    GameObject* o = GameObject::Create("o");
    Handle<Recorder> r = o->AddComponent<Recorder>(&j, "o");
    engine.Step(0.1f);  // t = 0.1
    Destroy(o, 0.3f);   // due at 0.4
    engine.Step(0.1f);  // 0.2
    engine.Step(0.1f);  // 0.3
    EXPECT_TRUE(r);
    engine.Step(0.1f);  // 0.4
    EXPECT_FALSE(r);
    // The time is compared at the end of each frame: at 0.3 the object, due at 0.4, is still
    // there, and the frame that reaches 0.4 takes it.
    EXPECT_EQ(Only(j, "o.OnDestroy").size(), 1u);
}

TEST(EngineDestroy, ALoneComponentGoesAndItsObjectStays) {
    Journal j;
    Engine engine;
    GameObject* o = GameObject::Create("o");
    Handle<Recorder> r = o->AddComponent<Recorder>(&j, "x");
    r->recordUpdates = false;
    Destroy(r.get());
    // A marked component can still be got from its object until the frame ends. FindObjectOfType
    // differs: it passes over marked objects at once.
    EXPECT_EQ(o->GetComponent<Recorder>(), r.get());
    engine.Step(kFrame);
    EXPECT_FALSE(r);
    Handle<GameObject> h = o;
    EXPECT_TRUE(h);
    EXPECT_EQ(o->GetComponent<Recorder>(), nullptr);
    // Marked before its first frame: it never starts.
    EXPECT_THAT(j, ElementsAre("x.Awake", "x.OnEnable", "x.OnDisable", "x.OnDestroy"));
}

TEST(EngineDestroy, NeverAwokenComponentsGetNoDestroyHook) {
    Journal j;
    Engine engine;
    GameObject* o = GameObject::Create("o");
    // Turned off before the component is added, so Awake never runs. OnDestroy pairs with Awake,
    // so a component that never awoke gets neither.
    o->SetActive(false);
    o->AddComponent<Recorder>(&j, "x");
    Destroy(o);
    engine.Step(kFrame);
    EXPECT_TRUE(j.empty());
}

// A singleton as the game writes them: a static handle that outlives its object.
class Singleton : public Component {
  public:
    // Statics carry over from one test to the next, so the tests that use them reset them.
    static inline Handle<Singleton> Instance;
    static inline int duplicatesRemoved = 0;
    // With keep false the object has an ordinary lifetime and goes with its scene.
    explicit Singleton(bool keep = true) : keep_(keep) {}
    void Awake() override {
        // A handle to a destroyed object reads as empty, so a leftover from an earlier engine does
        // not count as a duplicate and the new object takes its place.
        if (Instance && Instance.get() != this) {
            ++duplicatesRemoved;
            // Destroy acts only at the end of the frame, so the duplicate lives on until then. The
            // return keeps it from replacing the first one meanwhile.
            Destroy(&gameObject());
            return;
        }
        Instance = this;
        if (keep_) DontDestroyOnLoad(&gameObject());
    }
    int value = 0;

  private:
    bool keep_;
};

TEST(EngineHandle, ReadsAsGoneAfterDestructionEvenWhenTheSlotIsReused) {
    // Declared outside the block so that it outlives the engine and can be tested once nothing is
    // running.
    Handle<Singleton> stale;
    {
        Engine engine;
        GameObject* o = GameObject::Create("o");
        stale = o->AddComponent<Singleton>(false);
        EXPECT_TRUE(stale);
        EXPECT_EQ(stale->gameObject().name, "o");
        Destroy(o);
        engine.Step(kFrame);
        EXPECT_FALSE(stale);
        EXPECT_EQ(stale.get(), nullptr);
        EXPECT_TRUE(stale == nullptr);
        // New objects take the freed slots; the old handle must not see them.
        for (int i = 0; i < 8; ++i) GameObject::Create("n")->AddComponent<Singleton>(false);
        // The first of the eight became the new Instance, since the old one was dead, yet the old
        // handle still reads as empty. It has to tell objects apart by more than their slot.
        EXPECT_FALSE(stale);
    }
    // The engine is gone: the static handle is still safe to test.
    EXPECT_FALSE(Singleton::Instance);
    EXPECT_FALSE(stale);
    // Leaves the static empty for the tests that come after.
    Singleton::Instance = nullptr;
}

TEST(EngineScene, LoadHappensAtTheNextFrameAndKeepsMarkedObjects) {
    Journal j;
    Singleton::Instance = nullptr;
    Singleton::duplicatesRemoved = 0;
    // Registering needs no running engine. The recipe runs later, inside Step, and uses the
    // journal by reference, so the journal must outlive the last load.
    SceneManager::Register(0, [&] {
        GameObject* manager = GameObject::Create("manager");
        manager->AddComponent<Singleton>();
        manager->AddComponent<Recorder>(&j, "m")->recordUpdates = false;
        GameObject* menu = GameObject::Create("menu");
        menu->AddComponent<Recorder>(&j, "menu")->recordUpdates = false;
        // Asks for scene 1 in the middle of the very frame that built scene 0, which must still
        // finish that frame unchanged.
        menu->AddComponent<OnUpdate>([] { SceneManager::LoadScene(1); });
    });
    SceneManager::Register(1, [&] {
        GameObject::Create("manager")->AddComponent<Singleton>();  // the duplicate
        GameObject::Create("page")->AddComponent<Recorder>(&j, "page")->recordUpdates = false;
    });
    Engine engine;
    SceneManager::LoadScene(0);
    engine.Step(kFrame);
    EXPECT_EQ(SceneManager::GetActiveSceneIndex(), 0);
    // Built in order: each component created then enabled, then every one starts.
    EXPECT_THAT(j,
                ElementsAre("m.Awake", "m.OnEnable", "menu.Awake", "menu.OnEnable", "m.Start", "menu.Start"));
    Handle<Singleton> original = Singleton::Instance;
    ASSERT_TRUE(original);
    // A mark on this one object. Finding 7 after the load shows it was carried over and not built
    // again.
    original->value = 7;
    // The menu asked for scene 1 during that frame: nothing changed yet.
    EXPECT_TRUE(Only(j, "page.").empty());
    EXPECT_TRUE(Only(j, "menu.OnDestroy").empty());

    j.clear();
    engine.Step(kFrame);
    EXPECT_EQ(SceneManager::GetActiveSceneIndex(), 1);
    // The old scene is taken down before the new one is built. There is no "m" entry because the
    // kept manager is neither disabled nor enabled again, and no "menu" hook after its OnDestroy.
    EXPECT_THAT(j,
                ElementsAre("menu.OnDisable", "menu.OnDestroy", "page.Awake", "page.OnEnable", "page.Start"));
    EXPECT_EQ(Singleton::Instance.get(), original.get());
    EXPECT_EQ(original->value, 7);
    // The new scene's own manager found a live Instance in its Awake and marked itself, so by the
    // end of this frame one Singleton is left.
    EXPECT_EQ(Singleton::duplicatesRemoved, 1);
    EXPECT_EQ(FindObjectsOfType<Singleton>().size(), 1u);
    Singleton::Instance = nullptr;
}

TEST(EngineScene, BuildWiresReferencesBeforeCreationHooks) {
    // A component's Awake can use an object made later in the same build.
    struct Reader : Component {
        Handle<GameObject> other;
        std::string seen;
        void Awake() override { seen = other ? other->name : "none"; }
    };
    // Filled in by the recipe, so it stays null until the Step below builds the scene.
    Reader* reader = nullptr;
    SceneManager::Register(3, [&] {
        reader = GameObject::Create("reader")->AddComponent<Reader>();
        // Set after AddComponent has returned. Had Awake run inside AddComponent, as it does
        // outside a build, it would have seen an empty handle and stored "none".
        reader->other = GameObject::Create("later");
        EXPECT_TRUE(reader->seen.empty());  // not created yet
    });
    Engine engine;
    SceneManager::LoadScene(3);
    engine.Step(kFrame);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->seen, "later");
}

TEST(EngineScene, ABuildActivatingAKeptObjectRunsItsHooksAtOnce) {
    // Kept objects hidden in the old scene: one that ran before, one that never did. The new
    // scene shows both; their components must come alive like any activation, not wait for
    // the build's own creation hooks (which only cover what the build made).
    Journal j;
    Engine engine;
    GameObject* shown = GameObject::Create("shown");
    Recorder* ran = shown->AddComponent<Recorder>(&j, "ran");
    ran->recordUpdates = false;
    // This one has had Awake and OnEnable already, so showing it again owes it OnEnable only.
    shown->SetActive(false);
    GameObject* fresh = GameObject::Create("fresh");
    // Turned off before its component exists, so showing it later owes it Awake as well as
    // OnEnable.
    fresh->SetActive(false);
    Recorder* never = fresh->AddComponent<Recorder>(&j, "never");
    never->recordUpdates = false;
    // Without this the load would destroy both objects before the recipe runs, and the plain
    // pointers it captured would dangle.
    DontDestroyOnLoad(shown);
    DontDestroyOnLoad(fresh);
    SceneManager::Register(4, [&] {
        GameObject::Create("page")->AddComponent<Recorder>(&j, "page")->recordUpdates = false;
        shown->SetActive(true);
        fresh->SetActive(true);
    });
    SceneManager::LoadScene(4);
    j.clear();
    engine.Step(kFrame);
    // The page is made first in the recipe, yet its hooks come last, since they wait for the
    // recipe to end. Starts follow creation order, so the kept objects precede the page.
    EXPECT_THAT(j, ElementsAre("ran.OnEnable", "never.Awake", "never.OnEnable", "page.Awake", "page.OnEnable",
                               "ran.Start", "never.Start", "page.Start"));
    EXPECT_TRUE(ran->isActiveAndEnabled());
    EXPECT_TRUE(never->isActiveAndEnabled());
}

TEST(EngineScene, UnknownIndexIsLoggedAndChangesNothing) {
    Engine engine;
    Log::ScopedCapture log;
    SceneManager::LoadScene(987);
    engine.Step(kFrame);
    EXPECT_TRUE(log.Contains("987"));
    // -1 is the index while no scene has been loaded. The failed request leaves it there.
    EXPECT_EQ(SceneManager::GetActiveSceneIndex(), -1);
}

TEST(EngineTemplate, SpawnRunsCreationBeforeReturningAndHoldsItBackForInactiveRoots) {
    Journal j;
    Engine engine;
    GameObject* parent = GameObject::Create("parent");
    parent->transform().localPosition = {10, 0, 0};
    Template part("part", [&](GameObject& root) {
        const size_t before = j.size();
        root.AddComponent<Recorder>(&j, "part");
        GameObject::Create("child", &root.transform())->AddComponent<Recorder>(&j, "child");
        EXPECT_EQ(j.size(), before);  // held back while the recipe runs
    });
    Recorder* r = Instantiate<Recorder>(part, &parent->transform());
    ASSERT_NE(r, nullptr);
    // All creation hooks have run by the time Instantiate returns, so the caller gets a part that
    // is ready to use.
    EXPECT_THAT(j, ElementsAre("part.Awake", "part.OnEnable", "child.Awake", "child.OnEnable"));
    EXPECT_EQ(&r->transform().parent()->gameObject(), parent);
    EXPECT_EQ(r->gameObject().name, "part");

    GameObject* placed = Instantiate(part, Vector3{1, 2, 3}, 90.0f, &parent->transform());
    // The position given is in world space: under a parent at x = 10 the part still ends up at x =
    // 1, not 11.
    EXPECT_EQ(placed->transform().position(), (Vector3{1, 2, 3}));
    EXPECT_FLOAT_EQ(placed->transform().rotation(), 90.0f);

    j.clear();
    Template hidden("hidden", [&](GameObject& root) {
        // The root turns itself off inside the recipe, before the held back hooks are due, so
        // Instantiate returns with none run. They run at the first SetActive(true).
        root.SetActive(false);
        root.AddComponent<Recorder>(&j, "hidden");
    });
    GameObject* h = Instantiate(hidden, nullptr);
    EXPECT_TRUE(j.empty());
    h->SetActive(true);
    EXPECT_THAT(j, ElementsAre("hidden.Awake", "hidden.OnEnable"));

    Log::ScopedCapture log;
    // A template without a recipe gives null, and so does one whose recipe throws. The exception
    // is logged and does not reach the caller.
    EXPECT_EQ(Instantiate(Template(), nullptr), nullptr);
    EXPECT_EQ(
        Instantiate(Template("broken", [](GameObject&) { throw std::runtime_error("bad recipe"); }), nullptr),
        nullptr);
    EXPECT_TRUE(log.Contains("bad recipe"));
}

TEST(EngineTemplate, CopyingAnObjectClonesItsTreeAndItsCopyableComponents) {
    Journal j;
    Engine engine;
    GameObject* part = GameObject::Create("part");
    part->transform().localScale = {2, 2, 1};
    auto* renderer = part->AddComponent<SpriteRenderer>();
    renderer->sortingOrder = 5;
    renderer->color = Color(1, 0, 0, 1);
    part->AddComponent<Recorder>(&j, "not copied");
    GameObject::Create("mask", &part->transform())->AddComponent<SpriteMask>()->frontSortingOrder = 3;

    // The copy goes under the object being copied. Its children have to be settled before the copy
    // is attached, or the copy would contain itself.
    GameObject* copy = Instantiate(*part, &part->transform());
    EXPECT_EQ(copy->transform().parent(), &part->transform());
    EXPECT_EQ(copy->name, "part");
    EXPECT_EQ(copy->transform().localScale, (Vector3{2, 2, 1}));
    auto* copiedRenderer = copy->GetComponent<SpriteRenderer>();
    ASSERT_NE(copiedRenderer, nullptr);
    EXPECT_NE(copiedRenderer, renderer);
    EXPECT_EQ(copiedRenderer->sortingOrder, 5);
    EXPECT_TRUE(copiedRenderer->color.ExactlyEquals(Color(1, 0, 0, 1)));
    // The render id is not copied with the other values: each renderer has its own.
    EXPECT_NE(copiedRenderer->renderId(), renderer->renderId());
    EXPECT_EQ(copy->GetComponent<Recorder>(), nullptr);
    ASSERT_EQ(copy->transform().childCount(), 1);  // the original's own child, not the copy itself
    EXPECT_EQ(copy->transform().GetChild(0)->gameObject().GetComponent<SpriteMask>()->frontSortingOrder, 3);
    EXPECT_TRUE(copiedRenderer->isActiveAndEnabled());
}

TEST(EngineLookup, FindsOnlyLiveActiveObjects) {
    struct Manager : Component {};
    Engine engine;
    GameObject* inactive = GameObject::Create("inactive");
    inactive->SetActive(false);
    inactive->AddComponent<Manager>();
    EXPECT_EQ(FindObjectOfType<Manager>(), nullptr);
    GameObject* doomed = GameObject::Create("doomed");
    doomed->AddComponent<Manager>();
    // No frame is stepped, so the object still exists and is only marked. That alone hides it from
    // the lookup.
    Destroy(doomed);
    EXPECT_EQ(FindObjectOfType<Manager>(), nullptr);
    auto* first = GameObject::Create("first")->AddComponent<Manager>();
    auto* second = GameObject::Create("second")->AddComponent<Manager>();
    EXPECT_EQ(FindObjectOfType<Manager>(), first);
    EXPECT_EQ(FindObjectsOfType<Manager>(), (std::vector<Manager*>{first, second}));
    EXPECT_EQ(FindObjectOfType<Recorder>(), nullptr);
}

// Lookups by a class, by its base and by an unrelated class, asked again and again of objects
// whose components come in different orders: each answer is the first component that is one.
TEST(EngineLookup, GetComponentFindsTheFirstOfATypeWhateverWasAskedBefore) {
    struct Shape : Component {};
    struct Disc : Shape {};
    struct Label : Component {};
    Engine engine;
    GameObject* discThenLabel = GameObject::Create("a");
    auto* disc = discThenLabel->AddComponent<Disc>();
    auto* label = discThenLabel->AddComponent<Label>();
    GameObject* labelThenShape = GameObject::Create("b");
    auto* label2 = labelThenShape->AddComponent<Label>();
    auto* shape = labelThenShape->AddComponent<Shape>();
    GameObject* shapeThenDisc = GameObject::Create("c");
    auto* shape2 = shapeThenDisc->AddComponent<Shape>();
    auto* disc2 = shapeThenDisc->AddComponent<Disc>();
    // Asking again after other types and other objects would show up an answer remembered for the
    // wrong one.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(discThenLabel->GetComponent<Shape>(), disc);
        EXPECT_EQ(labelThenShape->GetComponent<Shape>(), shape);
        EXPECT_EQ(shapeThenDisc->GetComponent<Shape>(), shape2);
        EXPECT_EQ(discThenLabel->GetComponent<Disc>(), disc);
        // A Shape is not a Disc: a lookup finds classes derived from the one asked for, never its
        // base.
        EXPECT_EQ(labelThenShape->GetComponent<Disc>(), nullptr);
        EXPECT_EQ(shapeThenDisc->GetComponent<Disc>(), disc2);
        EXPECT_EQ(discThenLabel->GetComponent<Label>(), label);
        EXPECT_EQ(labelThenShape->GetComponent<Label>(), label2);
        EXPECT_EQ(shapeThenDisc->GetComponent<Label>(), nullptr);
        // The base type gathers both the Shape itself and the Disc derived from it, in the order
        // they were added.
        EXPECT_EQ(shapeThenDisc->GetComponents<Shape>(), (std::vector<Shape*>{shape2, disc2}));
        EXPECT_EQ(discThenLabel->GetComponent<Component>(), disc);
    }
}

TEST(EngineApplication, PauseAndQuitReachEveryLiveComponentBeforeTheEngineStops) {
    Journal j;
    ScriptedWindow window;
    Engine engine({}, &window);
    GameObject::Create("a")->AddComponent<Recorder>(&j, "a")->recordUpdates = false;
    GameObject* off = GameObject::Create("off");
    off->AddComponent<Recorder>(&j, "off");
    // Turned off after its creation hooks have run, so it is a component that is awake but not
    // active. It gets neither Pause nor Quit.
    off->SetActive(false);
    j.clear();
    window.Push(ScriptedWindow::Make(InputEvent::Type::Background, {}));
    window.Push(ScriptedWindow::Make(InputEvent::Type::Foreground, {}));
    engine.Step(kFrame);
    // Events are handled at the head of the frame, so Pause and Resume can reach a component
    // before its Start.
    EXPECT_THAT(j, ElementsAre("a.Pause", "a.Resume", "a.Start"));

    // The player closes the window: the frame finishes, then the quit hooks run.
    j.clear();
    window.Push(ScriptedWindow::Make(InputEvent::Type::Quit, {}));
    engine.Step(kFrame);
    EXPECT_THAT(j, ElementsAre("a.Quit"));
    EXPECT_TRUE(engine.hasQuit());
    engine.Step(kFrame);  // a stopped engine runs no more frames
    EXPECT_THAT(j, ElementsAre("a.Quit"));
}

TEST(EngineApplication, TheGameAskingToQuitEndsRun) {
    HeadlessApplication app;
    // The engine is handed a pointer to a local object, so it has to be cleared at the end of the
    // test, before that object goes.
    Application::Set(&app);
    Journal j;
    Engine engine;
    GameObject* o = GameObject::Create("o");
    o->AddComponent<Recorder>(&j, "o")->recordUpdates = false;
    int frames = 0;
    struct Quitter : Component {
        int* frames;
        explicit Quitter(int* f) : frames(f) {}
        void Update() override {
            // Compared with == so that the request is made once, even if more frames were to
            // follow.
            if (++*frames == 3) Application::Quit();
        }
    };
    o->AddComponent<Quitter>(&frames);
    Engine::RunOptions options;
    options.fixedFrameTime = kFrame;
    options.throttle = false;
    // A limit so that the test ends with a wrong count instead of hanging if the quit request were
    // not obeyed.
    options.maxFrames = 100;
    engine.Run(options);
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(Only(j, "o.Quit").size(), 1u);
    EXPECT_EQ(app.quitRequests, 1);
    Application::Set(nullptr);
}

TEST(EngineFrame, AnExceptionInAHookIsLoggedAndOthersStillRun) {
    Journal j;
    Engine engine;
    struct Thrower : Component {
        void Update() override { throw std::runtime_error("update failed"); }
    };
    // Made first, so its exception comes before the other object's turn in the same pass.
    GameObject::Create("bad")->AddComponent<Thrower>();
    GameObject::Create("good")->AddComponent<Recorder>(&j, "good");
    Log::ScopedCapture log;
    engine.Step(kFrame);
    EXPECT_TRUE(log.Contains("update failed"));
    // The log names the component's class and the hook, which is how a failure is traced to its
    // source.
    EXPECT_TRUE(log.Contains("Thrower.Update"));
    EXPECT_EQ(Only(j, "good.Update").size(), 1u);
}

TEST(EngineFrame, WorkPostedFromAnotherThreadRunsFirstInTheNextFrame) {
    Journal j;
    Engine engine;
    GameObject::Create("o")->AddComponent<Recorder>(&j, "o");
    std::thread worker([&] { MainThread::Post([&] { j.push_back("posted"); }); });
    worker.join();
    // The worker has finished by now, so a count of 0 shows that posting only queues the work and
    // does not run it on the posting thread.
    EXPECT_EQ(std::count(j.begin(), j.end(), "posted"), 0);
    j.clear();
    engine.Step(kFrame);
    EXPECT_THAT(j, ElementsAre("posted", "o.Start", "o.FixedUpdate", "o.Update"));

    // Many threads at once: every item runs exactly once; work posted while draining waits.
    int ran = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            // A plain int is enough for the count, since the increments run on the thread that
            // calls Step. The workers only queue them: 4 times 500 gives 2000.
            for (int i = 0; i < 500; ++i) MainThread::Post([&] { ++ran; });
        });
    for (auto& w : workers) w.join();
    // The outer item runs in the next frame and queues the inner one, which waits for the frame
    // after: 2000 first, then 3000. Draining until empty would give 3000 at once, and could loop
    // forever on work that posts itself again.
    MainThread::Post([&] { MainThread::Post([&] { ran += 1000; }); });
    engine.Step(kFrame);
    EXPECT_EQ(ran, 2000);
    engine.Step(kFrame);
    EXPECT_EQ(ran, 3000);
}

}  // namespace
}  // namespace hueleaf
