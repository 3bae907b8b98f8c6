// Input polled per frame, the circle overlap query and the colour comparisons.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine.h"

namespace hueleaf {
namespace {

using ::testing::ElementsAre;

TEST(EngineInput, PrimaryButtonDownAndUpLastOneFrameAndHeldBetween) {
    ScriptedWindow window;
    Engine engine({}, &window);
    window.PointerDown({100, 200});
    engine.Step(0.02f);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButtonDown(1));
    EXPECT_EQ(Input::mousePosition, (Vector3{100, 200, 0}));
    window.PointerMove({110, 190});
    engine.Step(0.02f);
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::mousePosition, (Vector3{110, 190, 0}));
    window.PointerUp({110, 190});
    engine.Step(0.02f);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    engine.Step(0.02f);
    EXPECT_FALSE(Input::GetMouseButtonUp(0));

    // A click inside one frame: down and up both seen, not held.
    window.PointerDown({5, 5});
    window.PointerUp({5, 5});
    engine.Step(0.02f);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST(EngineInput, TouchesReportPhaseMovementAndDriveThePrimaryButton) {
    ScriptedWindow window;
    Engine engine({}, &window);
    window.TouchDown(7, {100, 100});
    engine.Step(0.02f);
    ASSERT_EQ(Input::touchCount, 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 7);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));  // the first finger is the primary button

    window.TouchDown(8, {300, 100});
    window.TouchMove(7, {90, 120});
    window.TouchMove(7, {80, 130});
    engine.Step(0.02f);
    ASSERT_EQ(Input::touchCount, 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vector2{-20, 30}));  // both moves of this frame
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
    EXPECT_FALSE(Input::GetMouseButtonDown(0));  // the second finger is not a new press
    EXPECT_EQ(Input::mousePosition, (Vector3{80, 130, 0}));

    window.TouchUp(7, {80, 130});
    engine.Step(0.02f);
    ASSERT_EQ(Input::touchCount, 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(1).deltaPosition, (Vector2{0, 0}));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    engine.Step(0.02f);
    EXPECT_EQ(Input::touchCount, 1);  // ended touches leave in the next frame

    Log::ScopedCapture log;
    EXPECT_EQ(Input::GetTouch(5).fingerId, 0);
    EXPECT_TRUE(log.Contains("GetTouch"));
}

TEST(EngineInput, WheelIsTheScrollAxisForOneFrame) {
    Engine engine;  // no window: events are pushed straight into the engine
    InputEvent wheel = ScriptedWindow::Make(InputEvent::Type::Wheel, {});
    wheel.wheel = 2;
    engine.PushEvent(wheel);
    engine.Step(0.02f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 2.0f);
    EXPECT_EQ(Input::mouseScrollDelta, (Vector2{0, 2}));
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    engine.Step(0.02f);
    EXPECT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.0f);
}

TEST(EngineInput, KeysAreDownOnlyInTheFrameTheyArrive) {
    Engine engine;
    for (Key key : {Key::Escape, Key::Back}) {
        InputEvent down = ScriptedWindow::Make(InputEvent::Type::KeyDown, {});
        down.key = key;
        engine.PushEvent(down);
    }
    engine.Step(0.02f);
    EXPECT_TRUE(Input::GetKeyDown(Key::Escape));
    EXPECT_TRUE(Input::GetKeyDown(Key::Back));
    EXPECT_FALSE(Input::GetKeyDown(Key::Return));
    engine.Step(0.02f);
    EXPECT_FALSE(Input::GetKeyDown(Key::Escape));
}

TEST(EnginePhysics, CircleOverlapReportsHitsInCreationOrderWithTransforms) {
    Engine engine;
    auto box = [](const char* name, Vector3 at) {
        GameObject* o = GameObject::Create(name);
        o->transform().localPosition = at;
        return o->AddComponent<BoxCollider2D>();
    };
    // Unit boxes at x = 3, 0, 1.5 (created in that order), plus a disabled and an inactive one.
    BoxCollider2D* c = box("c", {3, 0, 0});
    BoxCollider2D* a = box("a", {0, 0, 0});
    BoxCollider2D* b = box("b", {1.5f, 0, 0});
    box("off", {1.5f, 0, 0})->SetEnabled(false);
    box("hidden", {1.5f, 0, 0})->gameObject().SetActive(false);

    auto names = [](const std::vector<Collider2D*>& hits) {
        std::vector<std::string> out;
        for (auto* h : hits) out.push_back(h->gameObject().name);
        return out;
    };
    EXPECT_THAT(names(Physics2D::OverlapCircleAll({1.5f, 0}, 2.0f)), ElementsAre("c", "a", "b"));
    EXPECT_THAT(names(Physics2D::OverlapCircleAll({0.75f, 0}, 0.25f)),
                ElementsAre("a", "b"));  // touching counts
    EXPECT_TRUE(Physics2D::OverlapCircleAll({0.75f, 2}, 0.5f).empty());
    EXPECT_THAT(names(Physics2D::OverlapCircleAll({2.75f, 0.75f}, 0.36f)),
                ElementsAre("c"));  // near a corner
    EXPECT_TRUE(Physics2D::OverlapCircleAll({2.25f, 0.75f}, 0.34f).empty());

    // The object's rotation and scale apply: a unit box turned 45 degrees reaches 0.707 along x.
    GameObject* turned = GameObject::Create("turned");
    turned->transform().localPosition = {10, 0, 0};
    turned->transform().localRotation = 45;
    turned->AddComponent<BoxCollider2D>();
    EXPECT_EQ(Physics2D::OverlapCircleAll({10.7f, 0}, 0.0f).size(), 1u);
    EXPECT_EQ(Physics2D::OverlapCircleAll({10.5f, 0.5f}, 0.0f).size(), 0u);
    turned->transform().localScale = {4, 1, 1};
    EXPECT_EQ(Physics2D::OverlapCircleAll({10.5f, 0.5f}, 0.0f).size(), 1u);

    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), a);
    EXPECT_EQ(Physics2D::OverlapPoint({1.5f, 0.4f}), b);
    EXPECT_EQ(Physics2D::OverlapPoint({3, -0.5f}), c);
    EXPECT_EQ(Physics2D::OverlapPoint({-2, 0}), nullptr);
}

TEST(EnginePhysics, ABoxSquashedToASegmentOrAPointIsHitOnlyNearIt) {
    // A part whose shape has empty bounds, or a box scaled to nothing, has no inside: it must not
    // catch taps far away (nor along the line it lies on).
    Engine engine;
    GameObject* o = GameObject::Create("flat");
    auto* box = o->AddComponent<BoxCollider2D>();
    struct Case {
        Vector2 size;
        Vector3 scale;
        Vector2 centre;
        float radius;
        bool hit;
    };
    const Case cases[] = {
        {{0, 0}, {1, 1, 1}, {500, 500}, 1.0f, false},  // a point
        {{0, 0}, {1, 1, 1}, {0.5f, 0}, 0.5f, true},
        {{1, 1}, {0, 0, 1}, {500, 500}, 1.0f, false},  // scaled to a point
        {{1, 1}, {1, 0, 1}, {500, 0}, 1.0f, false},    // a segment from -0.5 to 0.5 on y = 0
        {{1, 1}, {1, 0, 1}, {0.2f, 0.5f}, 0.6f, true},
        {{1, 1}, {1, 0, 1}, {0.2f, 0.5f}, 0.4f, false},
    };
    for (const Case& c : cases) {
        box->size = c.size;
        o->transform().localScale = c.scale;
        EXPECT_EQ(Physics2D::OverlapCircleAll(c.centre, c.radius).size(), c.hit ? 1u : 0u)
            << "size " << c.size.x << "x" << c.size.y << " scale " << c.scale.x << "x" << c.scale.y << " at "
            << c.centre.x << "," << c.centre.y << " r " << c.radius;
    }
}

TEST(EngineColor, EqualityIsSquaredDistanceBelowTheFloatThresholdAndExactMatchIsExact) {
    const Color base(0.5f, 0.25f, 0.75f, 1.0f);
    // A difference d on one component gives a squared distance of about d * d.
    struct Case {
        float d;
        bool equal;
    };
    const Case cases[] = {
        {0.0f, true},     {9.0e-6f, true},  // 8.1e-11 < 1e-10
        {1.1e-5f, false},                   // 1.21e-10
        {-9.0e-6f, true}, {0.01f, false},
    };
    for (const Case& c : cases) {
        const Color other(base.r + c.d, base.g, base.b, base.a);
        EXPECT_EQ(base == other, c.equal) << c.d;
        EXPECT_EQ(base != other, !c.equal) << c.d;
        EXPECT_EQ(base.ExactlyEquals(other), c.d == 0.0f) << c.d;
    }
    // Spread over the four components the distances add up.
    EXPECT_FALSE(base == Color(base.r + 5.0e-6f, base.g + 5.0e-6f, base.b + 5.0e-6f, base.a + 5.0e-6f));
    EXPECT_TRUE(base == Color(base.r + 4.0e-6f, base.g + 4.0e-6f, base.b + 4.0e-6f, base.a + 4.0e-6f));
    // The threshold is strict: a squared distance of exactly 1e-10f is not equal.
    const Color zero(0, 0, 0, 0);
    float d = std::sqrt(Color::kEqualityThreshold);
    while (d * d < Color::kEqualityThreshold) d = std::nextafter(d, 1.0f);
    while (d * d > Color::kEqualityThreshold) d = std::nextafter(d, 0.0f);
    if (d * d == Color::kEqualityThreshold) {
        EXPECT_FALSE(zero == Color(d, 0, 0, 0));
    }
    EXPECT_TRUE(zero == Color(std::nextafter(d, 0.0f) * 0.999f, 0, 0, 0));
    EXPECT_EQ(Color::kEqualityThreshold, 9.99999944e-11f);
}

}  // namespace
}  // namespace hueleaf
