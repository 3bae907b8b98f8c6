// Saving and restoring a picture's progress through the real data folder.
//
// taps.svg has six parts: 0 white background, 1 and 2 red, 3 blue, 4 black, 5 green.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "coloring/main_controller.h"
#include "coloring/window_timelapse.h"
#include "coloring_scene.h"
#include "platform/log.h"
#include "session/scene_id.h"

namespace hueleaf::coloring_test {
namespace {

using ColoringProgress = ColoringScene;

// World points that each hit a single part: a tap at kOnlyA colours part 1 and one at kOnlyB part
// 2. Both parts are red, so the tests below tap them without choosing a colour first.
const Vector2 kOnlyA{-724, 724};
const Vector2 kOnlyB{-24, 24};
const Vector2 kBlue{476, 624};
const Vector2 kGreen{876, 0};

// Looks the controller up at each call instead of keeping a reference, because Open, Restart and a
// reload build the scene anew. The result is dereferenced unchecked, so a colouring scene must be
// loaded.
MainController& Controls() {
    return *FindObjectOfType<MainController>();
}

TEST_F(ColoringProgress, LeavingUncolouredSavesOnlyWhiteAndBlackAsDone) {
    Open(Fixture("taps.svg"));
    Seconds(1.1f);
    // Puts a texture in place first, so that its absence after leaving shows that leaving removed
    // it.
    ASSERT_TRUE(FileManager::SaveCurrentTexture(*storage, Texture(2, 2), "7"));
    Controls().BackToMenu(false);

    const auto saved = ReadProgress();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->num, "7");
    // Nothing was tapped, yet parts 0 (white) and 4 (black) are stored as true. The file counts
    // them as done, while the flags of the live parts stay false for them.
    EXPECT_EQ(saved->filledColors, (std::vector<bool>{true, false, false, false, true, false}));
    EXPECT_TRUE(Session().picture.currentColoringItem->updateTrigger);
    EXPECT_FALSE(FileManager::IsCurrentTextureExists(*storage, "7"));
    const auto ends = analytics->Named("Level_End");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].Text("State"), "Exit");
    // The loading object is checked before the next frame runs, since the menu becomes the active
    // scene in that frame.
    EXPECT_TRUE(Controls().loadingObject->activeSelf());
    Frames(1);
    EXPECT_EQ(SceneManager::GetActiveSceneIndex(), SceneIndex(SceneId::Menu));
}

TEST_F(ColoringProgress, AFinishedPictureReopensFinishedWithoutPartsAndLeavingKeepsItsFile) {
    WriteProgress(std::vector<bool>(6, true));
    Open(Fixture("taps.svg"));
    Seconds(1.1f);
    EXPECT_TRUE(Session().picture.isDone);
    // A finished picture builds no parts, so nothing here may go through Part() or Flags().
    EXPECT_FALSE(Svg().imageParts.has_value());
    EXPECT_TRUE(Svg().pageFinished->activeSelf());
    EXPECT_FALSE(Svg().pageColoring->activeSelf());
    EXPECT_TRUE(Svg().coloredImage->gameObject().activeSelf());
    EXPECT_TRUE(Svg().coloredImage->sprite);
    EXPECT_EQ(Camera::main()->transform().position(), (Vector3{0, -870, -10}));
    EXPECT_TRUE(Svg().shareButtonHint->activeSelf());
    EXPECT_FALSE(Svg().shareButton->activeSelf());
    const auto& texts = Svg().filledTexts;
    EXPECT_NE(std::find(texts.begin(), texts.end(), Svg().allFilledText->text), texts.end())
        << "a congratulation, as at the finish";

    // Leaving a finished picture must neither rewrite its flags nor report a level. The coloured
    // count stays 0 too, because reopening a finished record is not a new finish.
    FindObjectOfType<MainController>()->BackToMenu(true);
    EXPECT_EQ(ReadProgress()->filledColors, std::vector<bool>(6, true));
    EXPECT_TRUE(analytics->Named("Level_Start").empty());
    EXPECT_TRUE(analytics->Named("Level_End").empty());
    EXPECT_EQ(SaveManager::GetColoredCount(*storage), 0);
}

// The file has one flag per part, by index. In the first case {1,1,0,1,1,0} comes back as
// {0,1,0,1,0,0}: indices 0 and 4 are white and black, whose parts never carry a coloured flag. A
// record with fewer than six flags still restores what it has, but its file and the saved texture
// are then deleted, and even all-true flags do not make it finished.
TEST_F(ColoringProgress, RestoreTakesFittingFlagsAndDiscardsARecordThatIsTooShort) {
    struct Case {
        const char* what;
        std::vector<bool> file;
        std::vector<bool> restored;
        bool fileKept;
    } cases[] = {
        {"exact; true flags on white and black change nothing",
         {true, true, false, true, true, false},
         {false, true, false, true, false, false},
         true},
        {"longer: the extra flags are ignored",
         {false, false, true, false, false, true, true, true},
         {false, false, true, false, false, true},
         true},
        {"shorter: the parts before the gap stay",
         {false, true, true},
         {false, true, true, false, false, false},
         false},
        {"shorter with every flag set: not finished, restored as far as it goes",
         {true, true, true},
         {false, true, true, false, false, false},
         false},
        {"no flags: not finished", {}, {false, false, false, false, false, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one storage, so both the record and the texture are written again on
        // each pass; a discarded one would otherwise be missing for the next case.
        WriteProgress(c.file);
        ASSERT_TRUE(FileManager::SaveCurrentTexture(*storage, Texture(2, 2), "7"));
        // A fresh capture per case keeps the "progress discarded" line of one case from counting
        // for another.
        Log::ScopedCapture log;
        Open(Fixture("taps.svg"));
        EXPECT_FALSE(Session().picture.isDone);
        EXPECT_EQ(Flags(), c.restored);
        EXPECT_EQ(ReadProgress().has_value(), c.fileKept);
        EXPECT_EQ(FileManager::IsCurrentTextureExists(*storage, "7"), c.fileKept);
        EXPECT_EQ(log.Contains("progress discarded"), !c.fileKept);
        Seconds(1.1f);
        EXPECT_FALSE(Session().picture.inProgress) << "the set-up goes on";
    }
}

TEST_F(ColoringProgress, ClosingOrBackgroundingMidPictureKeepsTheColouring) {
    for (bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "quit" : "background");
        // Without this the record left by the background pass would satisfy the checks of the quit
        // pass.
        FileManager::DeleteStateData(*storage, "7");
        Open(Fixture("taps.svg"));
        Seconds(1.1f);
        TapWorld(kOnlyA);
        TapWorld(kOnlyB);
        // Counted after the set-up and the taps, so the later comparison covers just the events
        // that the quit or background itself would add.
        const size_t events = analytics->events.size();
        if (quit) {
            engine->RequestQuit();
        } else {
            InputEvent background;
            background.type = InputEvent::Type::Background;
            engine->PushEvent(background);
        }
        // The request and the event are queued; the save is expected once this frame has handled
        // them.
        Frames(1);
        ASSERT_TRUE(ReadProgress().has_value());
        EXPECT_EQ(ReadProgress()->filledColors, (std::vector<bool>{true, true, true, false, true, false}));
        EXPECT_EQ(analytics->events.size(), events) << "no level event";

        // The next run opens the picture as it was.
        Restart();
        Open(Fixture("taps.svg"));
        EXPECT_EQ(Flags(), (std::vector<bool>{false, true, true, false, false, false}));
        // White and black do not count towards the percentage: of the colourable parts 1, 2, 3 and
        // 5, two are coloured, and 2 / 4 gives 50%.
        EXPECT_EQ(Svg().filledText->text, "50%");
    }
}

// The waits place the write between 0.8 and 1.1 seconds after the first tap. By then the second
// tap is about 0.6 seconds old, so the delay runs from the first unsaved tap and is not started
// over by later ones; otherwise steady tapping could put the write off for as long as it lasts.
TEST_F(ColoringProgress, ColouringIsWrittenWithinASecondSoAKillLosesAtMostThatSecond) {
    Open(Fixture("taps.svg"));
    Seconds(1.1f);
    const size_t events = analytics->events.size();
    TapWorld(kOnlyA);
    Seconds(0.5f);
    TapWorld(kOnlyB);
    Seconds(0.3f);
    EXPECT_FALSE(ReadProgress().has_value()) << "not before a second has passed";
    Seconds(0.3f);
    ASSERT_TRUE(ReadProgress().has_value());
    EXPECT_EQ(ReadProgress()->filledColors, (std::vector<bool>{true, true, true, false, true, false}))
        << "both taps in one write";
    EXPECT_EQ(analytics->events.size(), events) << "no analytics event";
    EXPECT_TRUE(Session().picture.currentColoringItem->updateTrigger) << "its thumbnail is rebuilt";

    // Killed: the engine goes without a quit or a background, so nothing more is saved.
    Restart();
    Open(Fixture("taps.svg"));
    EXPECT_EQ(Flags(), (std::vector<bool>{false, true, true, false, false, false}));
}

TEST_F(ColoringProgress, NothingIsSavedOnQuitForAFinishedPicture) {
    WriteProgress(std::vector<bool>(6, true));
    Open(Fixture("taps.svg"));
    // Deletes the record while the finished page is open, so any save on quit would show up as a
    // new file.
    FileManager::DeleteStateData(*storage, "7");
    engine->RequestQuit();
    Frames(1);
    EXPECT_FALSE(ReadProgress().has_value());
}

TEST_F(ColoringProgress, ColourAgainDeletesTheProgressAndStartsBlank) {
    Open(Fixture("taps.svg"));
    Seconds(1.1f);
    TapWorld(kOnlyA);
    Controls().BackToMenu(false);
    Frames(1);
    Open(Fixture("taps.svg"));
    // Confirms that there was progress to restore; without it the blank flags at the end would
    // prove nothing.
    ASSERT_TRUE(Part(1).isColored());
    Seconds(1.1f);
    Controls()._ColorAgain();
    // The record goes at once, inside the call, whereas the reload waits for the next frame.
    // Reading the flags before that frame would still show the old parts.
    EXPECT_FALSE(ReadProgress().has_value());
    Frames(1);
    EXPECT_EQ(Flags(), std::vector<bool>(6, false));
}

// The colour order is kept beside the progress in the order the taps coloured the parts, a restart
// appends to it, "Заново" clears it; the finished page's video then plays that order.
TEST_F(ColoringProgress, TheColourOrderFollowsTheTapsAcrossARestartAndColourAgainClearsIt) {
    Open(Fixture("taps.svg"));
    Seconds(1.1f);
    // Part 2 is tapped before part 1 so that the expected order {2, 1} differs from the index
    // order; a list built from the flags would give {1, 2}.
    TapWorld(kOnlyB);
    TapWorld(kOnlyA);
    // Long enough for the delayed write to happen, so the order is read from the file while the
    // picture is still open.
    Seconds(1.1f);
    EXPECT_EQ(FileManager::LoadColorOrder(*storage, "7"), (std::vector<uint32_t>{2, 1}));
    Controls().BackToMenu(false);
    Frames(1);

    Restart();
    Open(Fixture("taps.svg"));
    Seconds(1.1f);
    // A part accepts a tap only while its own colour is selected, so green and then blue are
    // chosen before their taps.
    Svg().ChangeColorToPaint(Part(5).originalColor);
    TapWorld(kGreen);
    Svg().ChangeColorToPaint(Part(3).originalColor);
    TapWorld(kBlue);
    Seconds(3.0f);
    ASSERT_TRUE(Session().picture.isDone);
    // The first two entries come from the run before the restart and 5, 3 from this one. The white
    // and black parts are never listed, although the progress file marks them done.
    EXPECT_EQ(FileManager::LoadColorOrder(*storage, "7"), (std::vector<uint32_t>{2, 1, 5, 3}));

    // The video of the finished picture: made here (no job queue in this scene), shown, shareable.
    WindowTimelapse* video = Svg().windowTimelapse.get();
    ASSERT_NE(video, nullptr);
    Svg()._ShowTimelapse_();
    Frames(2);
    EXPECT_TRUE(video->gameObject().activeSelf());
    ASSERT_FALSE(video->Apng().empty());
    // Playback starts at frame 0 when the window opens, and half a second is enough to reach frame
    // 1.
    EXPECT_EQ(video->ShownFrame(), 0);
    EXPECT_TRUE(video->buttonShare->interactable);
    Seconds(0.5f);
    EXPECT_EQ(video->ShownFrame(), 1);
    video->Close();

    Controls()._ColorAgain();
    EXPECT_EQ(FileManager::LoadColorOrder(*storage, "7"), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(FileManager::PathColorOrder(*storage) + "7"));
}

}  // namespace
}  // namespace hueleaf::coloring_test
