// Tweens: current value to target along an ease, ending exactly, with targets to query and kill.
#include <gtest/gtest.h>

#include "engine/engine.h"

namespace hueleaf {
namespace {

// Checks easing curves by value, then drives tweens through hand-sized engine steps and reads the
// animated property after each one. A tween created by a call does nothing until a step: its first
// step reads the start value, and later steps move it along the ease. Many tests therefore spend a
// zero-length step on starting, so that the following step lengths equal elapsed tween time. The
// target object passed in is also the key for querying and killing, and its destruction ends the
// tween.
TEST(EngineEase, CurvesMatchTheirFormulasAndEndpoints) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    // Worked values: OutQuad at 0.25 is 1 - 0.75 * 0.75 = 0.4375; InOutQuad at 0.75 is 1 - 2 *
    // 0.25 * 0.25 = 0.875; OutExpo at 0.1 is 1 - 2^-1 = 0.5.
    const Case cases[] = {
        {Ease::Linear, 0.25f, 0.25f},     {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::OutQuad, 0.25f, 0.4375f},  {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f}, {Ease::OutExpo, 0.5f, 1.0f - 1.0f / 32.0f},
        {Ease::OutExpo, 0.1f, 0.5f},      {Ease::InQuad, 0.5f, 0.25f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(EvaluateEase(c.ease, c.t), c.expected, 1e-6f)
            << static_cast<int>(c.ease) << " at " << c.t;
    for (Ease e :
         {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::OutCubic, Ease::InOutCubic,
          Ease::OutSine, Ease::InExpo, Ease::OutExpo, Ease::InOutExpo, Ease::OutBack}) {
        EXPECT_NEAR(EvaluateEase(e, 0.0f), 0.0f, 1e-6f) << static_cast<int>(e);
        // Compared exactly, since tweens must land on their target. The plain OutExpo formula
        // gives 1 - 2^-10, about 0.999, at t = 1, so the endpoint needs its own handling.
        EXPECT_EQ(EvaluateEase(e, 1.0f), 1.0f) << static_cast<int>(e);
    }
}

TEST(EngineTween, StartsFromTheValueWhenItStartsFollowsTheDefaultEaseAndEndsExactly) {
    Engine engine;
    GameObject* o = GameObject::Create("o");
    bool completed = false;
    Tween::Scale(o->transform(), Vector3{3.3f, 3.3f, 1}, 0.5f).OnComplete([&] { completed = true; });
    o->transform().localScale = {2, 2, 1};  // changed before the tween starts: it starts from here
    engine.Step(0.1f);                      // the frame it starts in: reads the start value
    EXPECT_FLOAT_EQ(o->transform().localScale.x, 2.0f);
    // The 0.1 s of the starting frame does not count, so elapsed time is 0.25 of 0.5 s and x is 2
    // + 1.3 * 0.75 = 2.975.
    engine.Step(0.25f);  // half way; OutQuad is 0.75 of the way there
    EXPECT_NEAR(o->transform().localScale.x, 2.0f + 1.3f * 0.75f, 1e-5f);
    EXPECT_TRUE(Tween::IsTweening(&o->transform()));
    EXPECT_FALSE(completed);
    engine.Step(0.3f);                             // past the end
    EXPECT_EQ(o->transform().localScale.x, 3.3f);  // exactly the target, not a lerp's rounding
    EXPECT_TRUE(completed);
    EXPECT_FALSE(Tween::IsTweening(&o->transform()));
}

TEST(EngineTween, NamedEasesAndGenericValues) {
    Engine engine;
    GameObject* o = GameObject::Create("o");
    Camera* cam = o->AddComponent<Camera>();
    cam->orthographicSize = 100;
    Tween::OrthoSize(*cam, 200, 1.0f).SetEase(Ease::OutExpo);
    Color c = Color::Black();
    // The getter and setter reach a local colour; cam serves only as the target that the tween is
    // tied to.
    Tween::To<Color>(
        cam, [&] { return c; }, [&](Color v) { c = v; }, Color::White(), 1.0f)
        .SetEase(Ease::Linear);
    engine.Step(0.0f);
    engine.Step(0.5f);
    // OutExpo at one half is 0.96875, so the size is 196.875 while the linear colour is at 0.5.
    EXPECT_NEAR(cam->orthographicSize, 100.0f + 100.0f * (1.0f - 1.0f / 32.0f), 1e-3f);
    EXPECT_NEAR(c.r, 0.5f, 1e-6f);
    engine.Step(0.5f);
    EXPECT_EQ(cam->orthographicSize, 200.0f);
    EXPECT_TRUE(c.ExactlyEquals(Color::White()));
}

TEST(EngineTween, KillStopsWhereItIsOrCompletesAndDiesWithItsTarget) {
    Engine engine;
    GameObject* o = GameObject::Create("o");
    RectTransform* r = GameObject::CreateUI("ui", nullptr)->rectTransform();
    r->sizeDelta = {0, 0};
    int completions = 0;
    Tween::SizeDelta(*r, {100, 100}, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
    Tween::AnchorPosY(*r, 50, 1.0f);
    engine.Step(0.0f);
    engine.Step(0.5f);
    EXPECT_EQ(r->sizeDelta, (Vector2{50, 50}));
    // Returns how many tweens were killed, here the size and the anchor position. Without the
    // second argument the values stay where they are and OnComplete is not called.
    EXPECT_EQ(Tween::KillTweens(r), 2);
    EXPECT_FALSE(Tween::IsTweening(r));
    engine.Step(1.0f);
    EXPECT_EQ(r->sizeDelta, (Vector2{50, 50}));
    EXPECT_EQ(completions, 0);

    Tween::SizeDelta(*r, {100, 100}, 1.0f).OnComplete([&] { ++completions; });
    // Killing with completion works on a tween that has not been stepped yet: it writes the target
    // value and calls OnComplete before returning.
    Tween::KillTweens(r, true);
    EXPECT_EQ(r->sizeDelta, (Vector2{100, 100}));
    EXPECT_EQ(completions, 1);

    // A tween whose target is destroyed never writes again, nor completes.
    float value = 0;
    Tween::To<float>(
        &o->transform(), [&] { return value; }, [&](float v) { value = v; }, 10.0f, 1.0f)
        .OnComplete([&] { ++completions; });
    engine.Step(0.0f);
    engine.Step(0.5f);
    const float atDestroy = value;
    EXPECT_GT(atDestroy, 0.0f);
    Destroy(o);
    // A zero-length frame lets the destruction take effect without advancing the tween, so value
    // can still be compared exactly with atDestroy.
    engine.Step(0.0f);
    engine.StepFrames(3, 0.5f);
    EXPECT_EQ(value, atDestroy);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST(EngineTween, DelayAndZeroDuration) {
    Engine engine;
    GameObject* o = GameObject::Create("o");
    // Zero duration means no division into progress: the first step puts the target value in
    // place.
    Tween::LocalMove(o->transform(), {10, 0, 0}, 0.0f);
    engine.Step(0.01f);
    EXPECT_EQ(o->transform().localPosition.x, 10.0f);

    // The object has no parent, so its world y and the localPosition.y read below agree.
    TweenRef t = Tween::MoveY(o->transform(), 5, 0.2f).SetDelay(0.3f).SetEase(Ease::Linear);
    o->transform().localPosition.y = 1;
    engine.StepFrames(2, 0.1f);
    EXPECT_EQ(o->transform().localPosition.y, 1.0f);
    EXPECT_TRUE(t.IsActive());
    o->transform().localPosition.y = 3;  // read when the delay is over
    engine.Step(0.1f);
    // The step before used up the 0.3 s delay and read 3 as the start; this one covers 0.1 of 0.2
    // s, giving 3 + 2 * 0.5 = 4.
    engine.Step(0.1f);
    EXPECT_NEAR(o->transform().localPosition.y, 4.0f, 1e-5f);
    engine.Step(0.1f);
    EXPECT_EQ(o->transform().localPosition.y, 5.0f);
    // The reference can still be queried after its tween has finished.
    EXPECT_FALSE(t.IsActive());
}

}  // namespace
}  // namespace hueleaf
