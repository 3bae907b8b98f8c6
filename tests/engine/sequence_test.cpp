// Timed sequences (coroutines) and delayed calls by name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "engine/engine.h"
#include "recorder.h"

namespace hueleaf {
namespace {

using ::testing::ElementsAre;
using testing::Journal;

// Each sequence writes what it reached to the journal, mostly with the frame number, so comparing
// journals checks both the order of steps and the frame each ran in. The journal is a plain
// pointer and must outlive the component.
class Sequencer : public Component {
  public:
    explicit Sequencer(Journal* j) : journal(j) {}

    // Three entries for one wait and one frame. With a wait of 0.05 s and frames of 0.02 s they
    // fall in frames 0, 3 and 4.
    Coroutine Steps(float wait) {
        journal->push_back("first@" + Frame());
        co_await Wait(wait);
        journal->push_back("second@" + Frame());
        co_await NextFrame();
        journal->push_back("third@" + Frame());
    }
    Coroutine Throws() {
        journal->push_back("before throw");
        co_await NextFrame();
        throw std::runtime_error("sequence broke");
    }
    Coroutine Inner() {
        co_await Wait(0.1f);
        journal->push_back("inner done@" + Frame());
    }
    // Awaits two other sequences in turn. The second await sits inside the try block because the
    // nested exception surfaces at the co_await.
    Coroutine Outer() {
        co_await Inner();
        journal->push_back("outer done@" + Frame());
        try {
            co_await Throws();
        } catch (const std::exception& e) {
            journal->push_back(std::string("caught ") + e.what() + "@" + Frame());
        }
    }
    Coroutine Guarded() {
        // A local that lives in the suspended sequence: its destructor writes an entry when the
        // sequence is torn down, even though the code after the wait is not reached.
        struct Guard {
            Journal* j;
            ~Guard() { j->push_back("locals destroyed"); }
        } guard{journal};
        co_await Wait(100.0f);
        journal->push_back("never");
    }
    // Deactivates the owner while the sequence itself is still running, before its first
    // suspension. The last entry would appear only if the sequence were resumed afterwards.
    Coroutine StopsItself() {
        journal->push_back("stopping");
        gameObject().SetActive(false);
        co_await NextFrame();
        journal->push_back("never");
    }

    static std::string Frame() { return std::to_string(Time::frameCount); }
    Journal* journal;
};

TEST(EngineSequence, FirstStepRunsInsideTheCallAndWaitsResumeAtOrAfterTheirTime) {
    Journal j;  // outlives the engine, whose teardown still records
    Engine engine;
    auto* s = GameObject::Create("s")->AddComponent<Sequencer>(&j);
    s->StartCoroutine(s->Steps(0.05f));
    EXPECT_THAT(j, ElementsAre("first@0"));
    // Frames of 0.02 s: 0.02, 0.04, 0.06 -> the wait of 0.05 ends in frame 3.
    engine.StepFrames(2, 0.02f);
    EXPECT_THAT(j, ElementsAre("first@0"));
    engine.Step(0.02f);
    EXPECT_THAT(j, ElementsAre("first@0", "second@3"));
    engine.Step(0.02f);
    EXPECT_THAT(j, ElementsAre("first@0", "second@3", "third@4"));
}

TEST(EngineSequence, AWaitResumesInTheFirstFrameThatReachesItsTime) {
    struct Case {
        float wait;
        float dt;
        int resumeFrame;
    };
    // 0.1f summed three times lands a hair below 0.3f: it still counts as reached.
    const Case cases[] = {
        {0.1f, 0.1f, 1}, {0.3f, 0.1f, 3}, {0.0f, 0.5f, 1}, {0.6f, 1.0f / 60.0f, 36}, {0.25f, 0.1f, 3}};
    for (const Case& c : cases) {
        Journal j;
        Engine engine;
        auto* s = GameObject::Create("s")->AddComponent<Sequencer>(&j);
        s->StartCoroutine(s->Steps(c.wait));
        for (int f = 1; f <= c.resumeFrame; ++f) engine.Step(c.dt);
        // Two entries rule out both errors: a late resume leaves one, and an early one leaves
        // three, since the third step follows a frame later. The assertion also stops the test
        // before j[1] could be read out of range.
        ASSERT_EQ(j.size(), 2u) << "wait " << c.wait << " dt " << c.dt;
        EXPECT_EQ(j[1], "second@" + std::to_string(c.resumeFrame)) << "wait " << c.wait << " dt " << c.dt;
    }
}

TEST(EngineSequence, StopsWithItsOwnerDeactivatedOrDestroyedAndDestroysItsLocals) {
    Journal j;
    Engine engine;
    GameObject* o = GameObject::Create("o");
    auto* s = o->AddComponent<Sequencer>(&j);
    s->StartCoroutine(s->Guarded());
    // Deactivation destroys the locals at once: the entry is expected without a frame in between,
    // unlike with Destroy further down.
    o->SetActive(false);
    EXPECT_THAT(j, ElementsAre("locals destroyed"));
    o->SetActive(true);  // not restarted
    // 150 s in all, well past the 100 s wait, so a sequence that had survived or restarted would
    // have written its last entry.
    engine.StepFrames(3, 50.0f);
    EXPECT_THAT(j, ElementsAre("locals destroyed"));

    j.clear();
    s->StartCoroutine(s->Guarded());
    Destroy(o);
    // Destroy takes effect at the end of a frame, so one step is needed before the locals are
    // gone.
    engine.Step(0.02f);
    EXPECT_THAT(j, ElementsAre("locals destroyed"));

    // Starting on an inactive object is refused with a warning.
    GameObject* off = GameObject::Create("off");
    auto* s2 = off->AddComponent<Sequencer>(&j);
    off->SetActive(false);
    Log::ScopedCapture log;
    EXPECT_FALSE(s2->StartCoroutine(s2->Steps(0.1f)));
    EXPECT_TRUE(log.Contains("inactive"));
}

TEST(EngineSequence, DeactivatingItsOwnObjectFromInsideEndsItSafely) {
    Journal j;
    Engine engine;
    auto* s = GameObject::Create("o")->AddComponent<Sequencer>(&j);
    s->StartCoroutine(s->StopsItself());
    engine.StepFrames(2, 0.02f);
    EXPECT_THAT(j, ElementsAre("stopping"));
}

TEST(EngineSequence, StopCoroutineAndStopAllEndOnlyTheirOwnersSequences) {
    Journal j, other;
    Engine engine;
    auto* s = GameObject::Create("o")->AddComponent<Sequencer>(&j);
    auto* t = GameObject::Create("t")->AddComponent<Sequencer>(&other);
    CoroutineId a = s->StartCoroutine(s->Steps(0.02f));
    // Both sequences write the same entries to the same journal, so after one is stopped a count
    // of exactly 1 for "second@1" shows that the other went on.
    s->StartCoroutine(s->Steps(0.02f));
    t->StartCoroutine(t->Steps(0.02f));
    s->StopCoroutine(a);
    engine.Step(0.02f);
    EXPECT_EQ(std::count(j.begin(), j.end(), "second@1"), 1);
    s->StopAllCoroutines();
    engine.Step(0.02f);
    EXPECT_EQ(std::count(j.begin(), j.end(), "third@2"), 0);
    // The other component's sequence had the same wait and ran to its end, untouched by either
    // stop.
    EXPECT_THAT(other, ElementsAre("first@0", "second@1", "third@2"));
}

TEST(EngineSequence, AnExceptionEndsThatSequenceOnlyAndIsLogged) {
    Journal j;
    Engine engine;
    auto* s = GameObject::Create("o")->AddComponent<Sequencer>(&j);
    Log::ScopedCapture log;
    s->StartCoroutine(s->Throws());
    // Started after the failing sequence and still waiting when that one throws in frame 1. It
    // resumes at 0.04 s, in frame 2, as if nothing had happened.
    s->StartCoroutine(s->Steps(0.04f));
    engine.StepFrames(3, 0.02f);
    EXPECT_EQ(log.Count("sequence broke"), 1);
    EXPECT_THAT(j, ElementsAre("before throw", "first@0", "second@2", "third@3"));
}

TEST(EngineSequence, AwaitingANestedSequenceContinuesWhenItEnds) {
    Journal j;
    Engine engine;
    auto* s = GameObject::Create("o")->AddComponent<Sequencer>(&j);
    Log::ScopedCapture log;
    s->StartCoroutine(s->Outer());
    // The inner wait of 0.1 s ends in frame 2, and the outer sequence goes on in that same frame,
    // starting the next nested one. That one throws a frame later, in frame 3.
    engine.StepFrames(5, 0.05f);
    // A nested failure reaches the awaiting sequence, which may catch it.
    EXPECT_THAT(j, ElementsAre("inner done@2", "outer done@2", "before throw", "caught sequence broke@3"));
    EXPECT_FALSE(log.Contains("sequence broke"));
}

class Caller : public Component {
  public:
    // Names are registered here, so they are known by the time AddComponent returns and the tests
    // call Invoke on an active object.
    void Awake() override {
        RegisterInvokable("SetDisable", [this] { gameObject().SetActive(false); });
        RegisterInvokable("Count", [this] { ++count; });
    }
    int count = 0;
};

TEST(EngineInvoke, RunsByNameAtItsTimeAndCanBeQueriedAndCancelled) {
    Engine engine;
    GameObject* o = GameObject::Create("o");
    auto* c = o->AddComponent<Caller>();
    engine.Step(0.1f);  // t = 0.1
    // Delays count from the current time of 0.1 s, so this is due at 0.7 s and the next call at
    // 0.3 s.
    c->Invoke("SetDisable", 0.6f);
    c->Invoke("Count", 0.2f);
    EXPECT_TRUE(c->IsInvoking("SetDisable"));
    EXPECT_TRUE(c->IsInvoking());
    EXPECT_FALSE(c->IsInvoking("Other"));
    engine.StepFrames(2, 0.1f);  // t = 0.3
    EXPECT_EQ(c->count, 1);
    EXPECT_FALSE(c->IsInvoking("Count"));
    engine.StepFrames(3, 0.1f);  // t = 0.6
    EXPECT_TRUE(o->activeSelf());
    engine.Step(0.1f);              // t = 0.7: due
    EXPECT_FALSE(o->activeSelf());  // SetDisable ran
    EXPECT_FALSE(c->IsInvoking());

    // Cancel by name or all; a zero delay never runs in the frame it was asked for.
    c->Invoke("Count", 0.0f);
    // Two pending calls under one name: cancelling by name has to remove both and leave the other
    // name alone. The object is inactive by now, which does not keep Invoke from accepting calls.
    c->Invoke("Count", 0.0f);
    c->Invoke("SetDisable", 0.0f);
    c->CancelInvoke("Count");
    EXPECT_FALSE(c->IsInvoking("Count"));
    EXPECT_TRUE(c->IsInvoking("SetDisable"));
    c->CancelInvoke();
    EXPECT_FALSE(c->IsInvoking());
    engine.Step(0.1f);
    EXPECT_EQ(c->count, 1);

    Log::ScopedCapture log;
    // An unregistered name is logged and leaves nothing pending.
    c->Invoke("Missing", 0.1f);
    EXPECT_TRUE(log.Contains("Missing"));
    EXPECT_FALSE(c->IsInvoking());
}

TEST(EngineInvoke, RunsWhileInactiveButNeverAfterDestruction) {
    Engine engine;
    GameObject* o = GameObject::Create("o");
    auto* c = o->AddComponent<Caller>();
    c->Invoke("Count", 0.1f);
    // Deactivating ends a sequence but not a delayed call, which still runs at 0.1 s.
    o->SetActive(false);
    engine.Step(0.1f);
    EXPECT_EQ(c->count, 1);

    int ran = 0;
    // A call given its own function needs no registered name. It counts in a local, so the final
    // check does not have to read the component after its destruction.
    c->Invoke("Lambda", 0.1f, [&] { ++ran; });
    c->InvokeRepeating("Count", 0.1f, 0.1f);
    Destroy(o);
    engine.Step(0.01f);  // destroyed at the end of this frame, before either call is due
    engine.StepFrames(3, 0.1f);
    EXPECT_EQ(ran, 0);
}

TEST(EngineInvoke, RepeatingRunsUntilCancelled) {
    Engine engine;
    auto* c = GameObject::Create("o")->AddComponent<Caller>();
    c->InvokeRepeating("Count", 0.1f, 0.2f);
    engine.StepFrames(6, 0.1f);  // runs at 0.1, 0.3, 0.5
    EXPECT_EQ(c->count, 3);
    c->CancelInvoke("Count");
    // Up to 1.0 s, which would have covered further runs at 0.7 and 0.9 s.
    engine.StepFrames(4, 0.1f);
    EXPECT_EQ(c->count, 3);
}

// A renderer whose frames show nothing new unless told: what an unchanged frame reads like.
class StillRenderer : public NullRenderer {
  public:
    // Does the base class's work but replaces its result, which tells the engine whether the frame
    // showed something new. While it is true the engine reports work at once.
    bool Render(const RenderList& list) override {
        NullRenderer::Render(list);
        return changes;
    }
    bool changes = false;
};

TEST(EngineIdle, AStillEngineWaitsForItsFirstDueTimeAndNothingElse) {
    Journal j;
    StillRenderer renderer;
    ScriptedWindow window;
    // Declared after the journal, window and renderer it uses, so it is destroyed before them.
    Engine engine({}, &window, &renderer);
    auto* s = GameObject::Create("s")->AddComponent<Sequencer>(&j);
    engine.Step(0.1f);
    EXPECT_EQ(engine.SecondsUntilWork(), std::numeric_limits<double>::infinity());

    // Each due time counts from the last frame's time, the earliest first.
    s->Invoke("Later", 2.0f, [] {});
    s->StartCoroutine(s->Steps(0.5f));
    Destroy(GameObject::Create("doomed"), 1.5f);
    engine.Step(0.1f);
    EXPECT_NEAR(engine.SecondsUntilWork(), 0.4, 1e-6);
    engine.Step(0.4f);  // the wait ends; the sequence now waits for a frame
    EXPECT_EQ(engine.SecondsUntilWork(), 0.0);
    engine.Step(0.1f);  // and finishes: the destruction is next, then the call
    EXPECT_NEAR(engine.SecondsUntilWork(), 1.6 - 0.7, 1e-6);
    engine.Step(1.0f);
    EXPECT_NEAR(engine.SecondsUntilWork(), 2.1 - 1.7, 1e-6);
    // Reaches 2.2 s, past the last due time. With nothing pending the answer is infinity, not
    // zero, which would mean work now.
    engine.Step(0.5f);
    EXPECT_EQ(engine.SecondsUntilWork(), std::numeric_limits<double>::infinity());
    EXPECT_THAT(j, ElementsAre("first@1", "second@3", "third@4"));

    // Work now: a frame that showed something new, input, a held button, a running tween.
    renderer.changes = true;
    engine.Step(0.1f);
    EXPECT_EQ(engine.SecondsUntilWork(), 0.0);
    renderer.changes = false;
    window.PointerDown({10, 10});
    engine.Step(0.1f);
    EXPECT_EQ(engine.SecondsUntilWork(), 0.0);  // the press, then the button held
    // No new input arrives in this frame; the held button alone keeps the engine busy.
    engine.Step(0.1f);
    EXPECT_EQ(engine.SecondsUntilWork(), 0.0);
    window.PointerUp({10, 10});
    // Two frames, because the release is itself input; only the frame after it is quiet.
    engine.StepFrames(2, 0.1f);
    EXPECT_EQ(engine.SecondsUntilWork(), std::numeric_limits<double>::infinity());
    float value = 0.0f;
    Tween::To<float>(
        s, [&] { return value; }, [&](float v) { value = v; }, 1.0f, 0.3f);
    engine.Step(0.1f);
    EXPECT_EQ(engine.SecondsUntilWork(), 0.0);
    // Together with the step before, 0.4 s for a tween of 0.3 s: it lands exactly on its end value
    // and then no longer counts as work.
    engine.StepFrames(3, 0.1f);
    EXPECT_EQ(value, 1.0f);
    EXPECT_EQ(engine.SecondsUntilWork(), std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace hueleaf
