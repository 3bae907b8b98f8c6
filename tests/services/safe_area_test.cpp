// The scene services placed on UI objects: the safe-area panel, the bouncing text and the spinning
// mark, in a headless engine.
#include <gtest/gtest.h>

#include <memory>

#include "engine/engine.h"
#include "platform/application.h"
#include "platform/log.h"
#include "services/new_safe_area.h"
#include "services/rotate_animation.h"
#include "services/text_moving.h"
#include "session/game_session.h"

namespace hueleaf {
namespace {

// Places scene components on a canvas in a headless engine and checks what they do to their
// rectangles as frames are stepped. A test first describes the screen in the application, then
// calls Start to build the engine, session and canvas, and then adds the component under test. The
// safe-area tests read the resulting anchors and count log lines to tell when an area was applied,
// while the motion tests step frames of chosen length and read positions, directions or angles.
class SceneServices : public ::testing::Test {
  protected:
    SceneServices() { Application::Set(&app); }
    // The engine goes first, while the application is still set. Left to member destruction, it
    // would be torn down after the pointer had been cleared.
    ~SceneServices() override {
        engine.reset();
        Application::Set(nullptr);
    }

    // May be called again within a test, but make_unique builds the new engine before the
    // assignment destroys the old one. A caller that wants only one alive at a time resets the
    // engine first.
    void Start(EngineSettings settings = {}) {
        engine = std::make_unique<Engine>(settings);
        session = ProvideFreshSession();
        GameObject* canvasObject = GameObject::CreateUI("Canvas");
        canvas = canvasObject->AddComponent<Canvas>();
    }
    // The hold lasts until the function returns, after ConformY and Logging are set, so the caller
    // receives a panel whose creation is no longer deferred.
    NewSafeArea* SafeArea(bool conformY = true) {
        DeferredCreation held;  // the scene's settings are in before the component is created
        GameObject* panel = CreateSafeAreaPanel(canvas->transform(), "SafeArea");
        auto* area = panel->GetComponent<NewSafeArea>();
        area->ConformY = conformY;
        area->Logging = true;
        return area;
    }
    static Vector2 Min(const NewSafeArea* a) { return a->Panel->anchorMin; }
    static Vector2 Max(const NewSafeArea* a) { return a->Panel->anchorMax; }

    HeadlessApplication app;
    std::unique_ptr<Engine> engine;
    std::shared_ptr<GameSession> session;
    Canvas* canvas = nullptr;
    // Capturing starts with the fixture, before Start, so lines logged while a component is being
    // created are counted too.
    Log::ScopedCapture log;
};

TEST_F(SceneServices, SafeAreaFitsThePanelOnceAndAgainWhenTheScreenTurns) {
    app.screenWidth = 1080;
    app.screenHeight = 2340;
    app.safeArea = {0.0f, 0.0f, 1080.0f, 2250.0f};
    Start();
    NewSafeArea* area = SafeArea();
    EXPECT_EQ(Min(area), (Vector2{0.0f, 0.0f}));
    // Anchors are fractions of the screen: 2250 of 2340 puts the top anchor at about 0.96, leaving
    // the upper 90 pixels uncovered.
    EXPECT_EQ(Max(area), (Vector2{1.0f, 2250.0f / 2340.0f}));
    EXPECT_EQ(
        log.Count(
            "New safe area applied to SafeArea: x=0, y=0, w=1080, h=2250 on full extents w=1080, h=2340"),
        1);

    engine->StepFrames(3, 1.0f / 60);
    EXPECT_EQ(log.Count("New safe area applied"), 1) << "nothing changed: nothing applied";

    // The screen turns; the area happens to be the same rectangle, and it is applied again.
    app.orientation = ScreenOrientation::LandscapeLeft;
    engine->Step(1.0f / 60);
    EXPECT_EQ(log.Count("New safe area applied"), 2);
    app.screenHeight = 2300;  // the size alone changes
    engine->Step(1.0f / 60);
    EXPECT_EQ(log.Count("New safe area applied"), 3);
    EXPECT_EQ(Max(area), (Vector2{1.0f, 2250.0f / 2300.0f}));
}

// With ConformY off the vertical anchors span 0 to 1, although the area is 90 pixels shorter than
// the screen.
TEST_F(SceneServices, SafeAreaWithoutConformYCoversTheHeight) {
    app.screenWidth = 1080;
    app.screenHeight = 2340;
    app.safeArea = {0.0f, 0.0f, 1080.0f, 2250.0f};
    Start();
    NewSafeArea* area = SafeArea(false);
    EXPECT_EQ(Min(area), (Vector2{0.0f, 0.0f}));
    EXPECT_EQ(Max(area), (Vector2{1.0f, 1.0f}));
    EXPECT_EQ(area->LastSafeArea.height, 2250.0f) << "kept as the platform gave it";
}

TEST_F(SceneServices, SafeAreaSimulatesAPhoneInTheEditorOnly) {
    app.screenWidth = 1125;
    app.screenHeight = 2436;
    Start();
    // The panel is created before Sim is set. GetSafeArea is then called directly, so both answers
    // can be compared without stepping a frame.
    NewSafeArea* area = SafeArea();
    area->Sim = SimDevice::iPhoneX;
    const Rect whole = area->GetSafeArea();
    EXPECT_EQ(whole.y, 0.0f) << "not the editor: the platform's area";
    EXPECT_EQ(whole.height, 2436.0f);

    app.isEditor = true;
    const Rect portrait = area->GetSafeArea();
    EXPECT_EQ(portrait.x, 0.0f);
    EXPECT_EQ(portrait.y, 102.0f);
    EXPECT_EQ(portrait.width, 1125.0f);
    EXPECT_EQ(portrait.height, 2202.0f);
    engine->Step(1.0f / 60);
    // The simulated area reaches the anchors only through this step: 102 / 2436 is about 0.042 and
    // 2304 / 2436 about 0.946.
    EXPECT_FLOAT_EQ(Min(area).y, 102.0f / 2436.0f);
    EXPECT_FLOAT_EQ(Max(area).y, (102.0f + 2202.0f) / 2436.0f);

    app.screenWidth = 2436;  // a landscape view takes the second rectangle
    app.screenHeight = 1125;
    const Rect landscape = area->GetSafeArea();
    // The simulated rectangle is held as fractions of the screen, here about 132 pixels in from
    // the left and 1062 high.
    EXPECT_FLOAT_EQ(landscape.x, 0.054187194f * 2436.0f);
    EXPECT_FLOAT_EQ(landscape.height, 0.944f * 1125.0f);
}

TEST_F(SceneServices, SafeAreaRefusesNegativeAnchorsAndObjectsWithoutARectangle) {
    // A left edge at -20 would give a negative minimum anchor, so the whole area is refused, not
    // clamped.
    app.safeArea = {-20.0f, 0.0f, 1100.0f, 1920.0f};
    Start();
    NewSafeArea* area = SafeArea();
    EXPECT_EQ(Min(area), (Vector2{0.0f, 0.0f})) << "the panel keeps its anchors";
    EXPECT_EQ(Max(area), (Vector2{1.0f, 1.0f}));

    GameObject* plain = GameObject::Create("Plain");
    // The handle turns false once the object is gone, which the raw pointer could not show.
    Handle<GameObject> handle = plain;
    plain->AddComponent<NewSafeArea>();
    EXPECT_TRUE(log.Contains("has no UI rectangle: Plain"));
    engine->Step(1.0f / 60);
    EXPECT_FALSE(handle) << "the object is removed";
}

TEST_F(SceneServices, TextMovingDriftsAndBouncesOffTheMargins) {
    Start();
    canvas->referenceResolution = {720.0f, 1280.0f};
    GameObject* title = GameObject::CreateUI("Title", &canvas->transform());
    title->rectTransform()->sizeDelta = {100.0f, 50.0f};
    title->rectTransform()->anchoredPosition = {280.0f, 0.0f};
    auto* moving = title->AddComponent<TextMoving>();
    moving->canvasRect = canvas->gameObject().rectTransform();
    moving->borderX = 20.0f;
    moving->borderYTop = 100.0f;
    moving->direction = {1.0f, 2.0f, 0.0f};
    moving->speed = 100.0f;
    const Vector2 canvasSize = canvas->size();
    ASSERT_EQ(canvasSize.x, 720.0f);

    // One frame of 0.25 s: 25 units right, 50 up. The right edge (355) is now past 360 - 20.
    engine->Step(0.25f);
    EXPECT_FLOAT_EQ(title->rectTransform()->anchoredPosition.x, 280.0f + 25.0f);
    EXPECT_FLOAT_EQ(title->rectTransform()->anchoredPosition.y, 50.0f);
    EXPECT_EQ(moving->direction.x, 1.0f) << "the bounce comes at a fixed step";
    // The bounce sets a fixed component of 0.5 pointing inward instead of mirroring the old one,
    // so 1 becomes -0.5, not -1.
    engine->Step(0.02f);
    EXPECT_EQ(moving->direction.x, -0.5f);
    EXPECT_EQ(moving->direction.y, 2.0f) << "the other axis keeps its start value";

    // Up to the top margin: the y direction turns to -0.5 (the edge 640 - 100 is passed at 515).
    title->rectTransform()->anchoredPosition = {0.0f, 520.0f};
    // The text is 50 high, so its top edge is at 520 + 25 = 545, past 540.
    engine->Step(0.02f);
    EXPECT_EQ(moving->direction.y, -0.5f);
    // Half the size again gives the edges: -330 - 50 = -380 lies beyond -360 + 20 = -340, and the
    // bottom edge is at -645.
    title->rectTransform()->anchoredPosition = {-330.0f, -620.0f};  // the left and bottom edges
    engine->Step(0.02f);
    EXPECT_EQ(moving->direction.x, 0.5f);
    EXPECT_EQ(moving->direction.y, 0.5f);
}

TEST_F(SceneServices, RotateAnimationTurnsEightyDegreesASecondClockwiseAtAnyFrameRate) {
    EngineSettings settings;
    settings.fixedDeltaTime = 0.0625f;  // times exact in binary, so steps add up exactly
    // Frames of four, one and half a fixed step; one second takes 4, 16 or 32 of them, and the
    // turn must come out the same.
    for (float frame : {0.25f, 0.0625f, 0.03125f}) {
        SCOPED_TRACE(frame);
        Start(settings);
        GameObject* mark = GameObject::CreateUI("Loading", &canvas->transform());
        mark->AddComponent<RotateAnimation>();
        engine->Step(frame);  // the start frame
        // Measured after the start frame, so any turn made in that frame stays out of the
        // one-second total.
        const float start = mark->transform().localRotation;
        engine->StepFrames(static_cast<int>(1.0f / frame), frame);
        EXPECT_FLOAT_EQ(mark->transform().localRotation - start, -80.0f);
        // Ends this engine before the next pass calls Start, so two never overlap.
        engine.reset();
    }
}

}  // namespace
}  // namespace hueleaf
