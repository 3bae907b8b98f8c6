// The window base in a headless engine: the shared open flag and the pop-in.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "menu/window.h"
#include "session/game_session.h"

namespace hueleaf {
namespace {

constexpr float kFrame = 0.01f;

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The flag is shared by the whole run: a Close() lowers it whatever came before.
        Spawn("reset", false)->Close();
    }

    // A window on an object of its own, hidden (inactive) or shown by the scene.
    Window* Spawn(const char* name, bool active) {
        GameObject* object = GameObject::Create(name);
        if (!active) object->SetActive(false);
        return object->AddComponent<Window>();
    }

    static float Scale(const Window* window) { return window->transform().localScale.x; }

    Engine engine;
    std::shared_ptr<GameSession> session = ProvideFreshSession();
};

TEST_F(WindowTest, FlagIsSharedAndNotCounted) {
    Window* a = Spawn("a", false);
    Window* b = Spawn("b", false);
    a->Open();
    b->Open();
    EXPECT_TRUE(Window::IsWindowOpen());
    a->Close();
    EXPECT_FALSE(Window::IsWindowOpen()) << "one close lowers it although b is still shown";
    EXPECT_TRUE(b->gameObject().activeSelf());
    EXPECT_FALSE(a->gameObject().activeSelf());

    b->Open();
    Spawn("hidden", false)->Close();
    EXPECT_FALSE(Window::IsWindowOpen()) << "closing a hidden window still lowers it";
}

TEST_F(WindowTest, PopInGoesFromNineTenthsToOneWithOutExpo) {
    Window* window = Spawn("w", false);
    window->Open();
    const Vector3 start = window->transform().localScale;
    EXPECT_EQ(start, (Vector3{0.9f, 0.9f, 0.9f}));

    // Half way through, out-expo is past 0.94 of the way (out-quad would be at 0.75).
    engine.StepFrames(15, kFrame);
    const float halfWay = (Scale(window) - 0.9f) / 0.1f;
    EXPECT_GT(halfWay, 0.94f);
    EXPECT_LT(halfWay, 1.0f);
    EXPECT_TRUE(Tween::IsTweening(&window->transform()));

    engine.StepFrames(17, kFrame);
    EXPECT_EQ(window->transform().localScale, Vector3::One());
    EXPECT_FALSE(Tween::IsTweening(&window->transform()));
}

TEST_F(WindowTest, EveryEnablingPlaysThePopInAgain) {
    Window* window = Spawn("w", false);
    window->Open();
    engine.StepFrames(40, kFrame);
    ASSERT_EQ(Scale(window), 1.0f);

    window->Open();  // already shown: the flag rises, nothing moves
    EXPECT_TRUE(Window::IsWindowOpen());
    EXPECT_EQ(Scale(window), 1.0f);
    EXPECT_FALSE(Tween::IsTweening(&window->transform()));

    window->Close();
    window->Open();
    EXPECT_EQ(Scale(window), 0.9f);
    engine.StepFrames(40, kFrame);
    EXPECT_EQ(Scale(window), 1.0f);
}

TEST_F(WindowTest, WindowShownByTheSceneLeavesTheFlagDown) {
    Window* window = Spawn("shown", true);
    EXPECT_EQ(Scale(window), 0.9f);
    EXPECT_FALSE(Window::IsWindowOpen());
    engine.StepFrames(40, kFrame);
    EXPECT_EQ(Scale(window), 1.0f);
}

}  // namespace
}  // namespace hueleaf
