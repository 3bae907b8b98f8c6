/*
 * Checks how the window turns SDL events into the game's input events, and how it sizes itself and
 * switches fullscreen. Most events are built by hand and given straight to `Translate`, which
 * appends its results to a vector, so dropped events show up as missing entries. One test goes
 * through SDL's real queue with `PollEvents` instead. The window comes from the `RenderTest`
 * fixture and keeps state between calls, such as being minimised or fullscreen, so the order of
 * events within a test matters.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "render_fixture.h"

namespace hueleaf::testing {
namespace {

using Type = InputEvent::Type;

// Fills the button part of the event union, for presses and releases only; motion events use
// another part and are built separately. `which` names the source device, and SDL_TOUCH_MOUSEID
// there marks a mouse event SDL made from a touch.
SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

TEST_F(RenderTest, WindowTurnsSdlEventsIntoInputWithOriginBottomLeft) {
    ASSERT_EQ(window->Width(), kSize);
    ASSERT_EQ(window->Height(), kSize);
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 30;
    move.motion.y = 10;
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.preciseY = 1.5f;
    SDL_Event flipped = wheel;
    flipped.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 3;
    finger.tfinger.x = 0.25f;
    finger.tfinger.y = 0.75f;
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    SDL_Event repeat = key;
    repeat.key.repeat = 1;
    SDL_Event minimised{};
    minimised.type = SDL_WINDOWEVENT;
    minimised.window.event = SDL_WINDOWEVENT_MINIMIZED;
    SDL_Event restored = minimised;
    restored.window.event = SDL_WINDOWEVENT_RESTORED;
    SDL_Event quit{};
    quit.type = SDL_QUIT;

    const std::vector<SDL_Event> sent = {
        Mouse(SDL_MOUSEBUTTONDOWN, 10, 20),
        Mouse(SDL_MOUSEBUTTONDOWN, 10, 20, SDL_TOUCH_MOUSEID),  // a finger's copy: dropped
        move,
        Mouse(SDL_MOUSEBUTTONUP, 12, 22),
        wheel,
        flipped,
        finger,
        key,
        repeat,    // dropped
        restored,  // not minimised before: dropped
        minimised,
        restored,
        quit,
    };
    std::vector<InputEvent> got;
    // One vector collects all results: 13 events go in and 3 are dropped, which leaves the 10
    // expected below in sending order.
    for (const SDL_Event& e : sent) window->Translate(e, got);

    ASSERT_EQ(got.size(), 10u);
    EXPECT_EQ(got[0].type, Type::PointerDown);
    // SDL counts y from the top, the game from the bottom: in a window 100 high, y 20 becomes 100
    // - 20 = 80.
    EXPECT_EQ(got[0].position, (Vector2{10, 80}));
    EXPECT_EQ(got[1].type, Type::PointerMove);
    EXPECT_EQ(got[1].position, (Vector2{30, 90}));
    EXPECT_EQ(got[2].type, Type::PointerUp);
    EXPECT_EQ(got[2].position, (Vector2{12, 78}));
    EXPECT_EQ(got[3].type, Type::Wheel);
    EXPECT_FLOAT_EQ(got[3].wheel, 1.5f);
    EXPECT_FLOAT_EQ(got[4].wheel, -1.5f);
    EXPECT_EQ(got[5].type, Type::TouchDown);
    EXPECT_EQ(got[5].touchId, 3);
    // Finger positions arrive as fractions of the window: x is 0.25 * 100 = 25, and y is flipped,
    // (1 - 0.75) * 100 = 25.
    EXPECT_EQ(got[5].position, (Vector2{25, 25}));
    EXPECT_EQ(got[6].type, Type::KeyDown);
    EXPECT_EQ(got[6].key, Key::Escape);
    EXPECT_EQ(got[7].type, Type::Background);
    EXPECT_EQ(got[8].type, Type::Foreground);
    EXPECT_EQ(got[9].type, Type::Quit);
}

// The tighter side sets the scale and the other follows, rounded down: height 1032 gives 1032 *
// 720 / 1280 = 580.5, so 580; width 400 gives 400 * 1280 / 720 = 711.1, so 711. A window that fits
// is not enlarged.
TEST(RenderWindowSize, DefaultSizeShrinksToTheUsableAreaKeepingItsShape) {
    const struct {
        int area[2];
        std::pair<int, int> size;
    } cases[] = {
        {{1920, 1080 - 48}, {580, 1032}},  // a 1080p screen with a panel: 9:16 kept
        {{2560, 1600}, {720, 1280}},       // fits: unchanged
        {{400, 2000}, {400, 711}},         // narrow
        {{0, 0}, {720, 1280}},             // area unknown
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitWindowToArea(720, 1280, c.area[0], c.area[1]), c.size) << c.area[0] << "x" << c.area[1];
}

TEST_F(RenderTest, WindowPollsQueuedEvents) {
    std::vector<InputEvent> drained;
    window->PollEvents(drained);  // whatever the driver queued at start-up
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    std::vector<InputEvent> got;
    window->PollEvents(got);
    ASSERT_FALSE(got.empty());
    // Other events may still arrive ahead of the pushed one, so only the last entry is checked,
    // not the count.
    EXPECT_EQ(got.back().type, Type::Quit);
}

// F11 is the window's own key: it switches fullscreen and back, the size of the window before is
// kept to be restored, and the game sees no key.
TEST_F(RenderTest, F11SwitchesFullscreenAndIsNotPassedOn) {
    ASSERT_FALSE(window->Fullscreen());
    const std::pair<int, int> windowed = window->WindowedSize();
    EXPECT_GT(windowed.first, 0);
    SDL_Event f11{};
    f11.type = SDL_KEYDOWN;
    f11.key.keysym.sym = SDLK_F11;
    std::vector<InputEvent> got;
    window->Translate(f11, got);
    EXPECT_TRUE(window->Fullscreen());
    // While fullscreen, this still reports the size from before the switch, not the size of the
    // screen.
    EXPECT_EQ(window->WindowedSize(), windowed);
    f11.key.repeat = 1;  // held down: no flicker
    window->Translate(f11, got);
    EXPECT_TRUE(window->Fullscreen());
    f11.key.repeat = 0;
    window->Translate(f11, got);
    EXPECT_FALSE(window->Fullscreen());
    EXPECT_TRUE(got.empty());
    // An icon of the wrong size is ignored; a good one is taken.
    window->SetIcon(2, 2, std::vector<uint8_t>(3));
    // A 2 by 2 icon needs 2 * 2 * 4 = 16 bytes, four for each pixel; the 3 bytes above fall short.
    window->SetIcon(2, 2, std::vector<uint8_t>(16, 255));
}

}  // namespace
}  // namespace hueleaf::testing
