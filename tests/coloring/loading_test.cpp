// The drawing's load on the job queue: the frames go on while it runs, going back abandons it, a
// drawing past its budget is refused in place of the picture, and a cached one opens at once.
#include <gtest/gtest.h>

#include <chrono>

#include "coloring_scene.h"
#include "engine/ui.h"
#include "platform/job_system.h"
#include "platform/log.h"
#include "session/scene_id.h"
#include "vector/benchmark_drawing.h"

namespace hueleaf::coloring_test {
namespace {

using Clock = std::chrono::steady_clock;

class ColoringLoading : public ColoringScene {
  protected:
    void SetUp() override {
        ColoringScene::SetUp();
        Register();
    }
    // The scenes again, loading on `jobs` with these settings.
    void Register(bool waitForJobs = false, PictureBudgetSettings budget = {}) {
        SceneSettings scenes;
        scenes.soundsFolder = std::string(HUELEAF_SOURCE_DIR) + "/assets/sounds";
        scenes.uiFolder = std::string(HUELEAF_SOURCE_DIR) + "/assets/ui";
        scenes.jobs = &jobs;
        scenes.waitForJobs = waitForJobs;
        scenes.pictureBudget = budget;
        RegisterScenes(scenes);
    }
    void PressBack() {
        InputEvent e;
        e.type = InputEvent::Type::KeyDown;
        e.key = Key::Escape;
        window.Push(e);
        Frames(1);
    }
    // Frames until the drawing has loaded (at most `seconds` of the clock).
    void FramesUntilLoaded(double seconds = 10) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Svg().IsLoadingPicture() && Clock::now() < end) Frames(1);
        ASSERT_FALSE(Svg().IsLoadingPicture());
        Frames(1);
    }
    bool RingShown() const {
        GameObject* ring = Svg().loadingPicture.get();
        return ring && ring->activeInHierarchy();
    }
    bool RefusalShown() const {
        Text* text = Svg().noPictureText.get();
        return text && text->gameObject().activeInHierarchy();
    }

    JobSystem jobs{1};  // outlives the engine, as the app's does
};

TEST_F(ColoringLoading, TheFramesGoOnWhileATangledDrawingLoadsAndGoingBackAbandonsIt) {
    // Seconds of tessellation within this budget: only going back ends it.
    Register(false, {.pictureWorkBudget = 1e9f, .pictureMemoryBudget = 60000.0f});
    Log::ScopedCapture log;
    Open(GenerateTangledPath(1500, 22, 40));
    EXPECT_TRUE(Svg().IsLoadingPicture());
    EXPECT_TRUE(RingShown());
    EXPECT_FALSE(Svg().imageParts);
    const Clock::time_point start = Clock::now();
    const int firstFrame = Time::frameCount;
    Frames(30);
    EXPECT_EQ(Time::frameCount, firstFrame + 30);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2)) << "30 frames while the drawing loads";
    EXPECT_TRUE(Svg().IsLoadingPicture());

    PressBack();
    Frames(1);
    EXPECT_EQ(SceneManager::GetActiveSceneIndex(), SceneIndex(SceneId::Menu));
    EXPECT_TRUE(log.Contains("its load is abandoned"));
    // The worker is free again soon: the next picture loads on it.
    Register();
    Open(Fixture("kinds.svg"), "8");
    FramesUntilLoaded(2);
    EXPECT_EQ(Parts().size(), 8u);
    EXPECT_TRUE(log.Contains("the load was abandoned"));
}

TEST_F(ColoringLoading, ADrawingPastItsBudgetIsRefusedInPlaceOfThePicture) {
    Register(false, {.pictureWorkBudget = 0.02f});  // 20,000 work units
    Log::ScopedCapture log;
    Open(GenerateTangledPath(300, 5));
    FramesUntilLoaded();
    EXPECT_EQ(Svg().pictureStatus, PictureStatus::TooComplex);
    EXPECT_TRUE(log.Contains("the drawing is too complex"));
    EXPECT_FALSE(RingShown());
    ASSERT_TRUE(RefusalShown());
    EXPECT_EQ(Svg().noPictureText->text, "Не удалось открыть рисунок");
    EXPECT_FALSE(Svg().imageParts);
    EXPECT_TRUE(Session().picture.inProgress) << "taps and hints keep waiting";
    PressBack();
    Frames(1);
    EXPECT_EQ(SceneManager::GetActiveSceneIndex(), SceneIndex(SceneId::Menu));
}

// From the cache the drawing is not tessellated again: only its number labels are laid out, on
// their own job (within the start frame when jobs are waited for).
TEST_F(ColoringLoading, ALoadedDrawingIsBuiltFramesLaterThenOpensFromTheCacheWithoutItsLoad) {
    struct Case {
        const char* what;
        bool waitForJobs;
        bool builtInStartFrame;
    };
    const Case cases[] = {{"on its job", false, false}, {"waited for", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Register(c.waitForJobs);
        // A drawing large enough that its job is still at work when the start frame ends.
        const std::string drawing = GenerateBenchmarkDrawing(3000, 3, 12);
        Open(drawing, c.what);
        EXPECT_EQ(Svg().imageParts.has_value(), c.builtInStartFrame);
        FramesUntilLoaded();
        ASSERT_TRUE(Svg().imageParts);
        const size_t parts = Parts().size();
        EXPECT_GT(parts, 3000u);
        EXPECT_FALSE(RingShown());
        // Opened again: the tessellation cache beside the drawing holds it.
        Frames(60);
        Open(drawing, c.what);
        EXPECT_EQ(Svg().imageParts.has_value(), c.builtInStartFrame);
        FramesUntilLoaded(2);
        ASSERT_TRUE(Svg().imageParts) << "from the cache";
        EXPECT_EQ(Parts().size(), parts);
    }
}

}  // namespace
}  // namespace hueleaf::coloring_test
