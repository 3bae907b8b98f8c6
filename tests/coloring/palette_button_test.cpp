// Palette buttons: fill, ring, sounds, the shrink and hide of a complete colour and its grow-back.
//
// taps.svg's palette: red (two parts, 1 and 2), blue (part 3), green (part 5).
#include <gtest/gtest.h>

#include "coloring_scene.h"
#include "services/sound_manager.h"

namespace hueleaf::coloring_test {
namespace {

// The two red squares overlap: A spans x -824 to -224 and y 224 to 824, B is centred near (-224,
// 224) and drawn over A. This point is left of B's edge at x -524, so a tap here can colour A
// alone; the next one is right of A's edge at x -224, so it reaches B alone.
const Vector2 kOnlyA{-724, 724};
const Vector2 kOnlyB{-24, 24};
constexpr float kShrink = ColorSelectionButton::kResizeSeconds;

// Red is the chosen colour once the picture is open, and the tests rely on that to tell the chosen
// button from the others.
class ColoringPalette : public ColoringScene {
  protected:
    void SetUp() override {
        ColoringScene::SetUp();
        Open(Fixture("taps.svg"));
        Seconds(1.1f);
    }
    // Looked up at each call, so it stays right after a test opens the picture again and the
    // buttons are rebuilt.
    ColorSelectionButton& Red() const { return *Buttons().at(0); }
    ColorSelectionButton& Blue() const { return *Buttons().at(1); }
    // The shrink runs on the rect's width, apart from localScale, which completion sets to 0.9 at
    // once.
    static float Width(const ColorSelectionButton& b) { return b.thisRect->rect().width; }
};

TEST_F(ColoringPalette, TheChosenColourPlaysARisingToneThenTheChimeAndItsButtonShrinksAway) {
    auto expectLastPlay = [&](size_t count, const char* clip, float pitch) {
        // The count must hold before back() is read. It also proves that each tap added exactly
        // one sound.
        ASSERT_EQ(audio.Plays().size(), count);
        const AudioPlayRecord& play = audio.Plays().back();
        EXPECT_EQ(play.clipName, clip);
        EXPECT_FLOAT_EQ(play.volume, 0.4f);
        EXPECT_FLOAT_EQ(play.pitch, pitch);
    };
    TapWorld(kOnlyA);
    expectLastPlay(1, "progress", 1.5f);  // half of red done: the tone at 1 + p
    EXPECT_FLOAT_EQ(Red().fillImage->fillAmount, 0.5f);
    EXPECT_EQ(Red().transform().localScale, Vector3::One());

    TapWorld(kOnlyB);
    expectLastPlay(2, "chime", 1.0f);  // red complete: the chime, not the tone
    EXPECT_EQ(Red().transform().localScale, Vector3::One() * 0.9f);
    const float full = Red().startSizeThis;
    EXPECT_GT(full, 0.0f);

    // Halfway, only the limits are checked, so the shape of the easing is left open.
    Seconds(kShrink * 0.5f);
    EXPECT_GT(Width(Red()), 0.0f);
    EXPECT_LT(Width(Red()), full);
    EXPECT_TRUE(Red().gameObject().activeSelf());
    Seconds(kShrink * 0.5f + 0.05f);
    EXPECT_FLOAT_EQ(Width(Red()), 0.0f);
    // Ring and fill have a start size of their own, so a button of zero width does not prove that
    // they shrank too.
    EXPECT_FLOAT_EQ(Red().circleImage->rectTransform().rect().width, 0.0f);
    EXPECT_FLOAT_EQ(Red().fillImage->rectTransform().rect().width, 0.0f);
    EXPECT_FALSE(Red().gameObject().activeSelf());
    EXPECT_TRUE(Blue().gameObject().activeSelf()) << "other colours stay";

    // Each sound's object lives for the clip's length at pitch 1, whatever the pitch.
    Seconds(2.0f);
    // At pitch 1.5 the tone is heard for only two thirds of its clip, so a lifetime divided by
    // pitch would miss this tolerance.
    for (const AudioPlayRecord& play : audio.Plays()) {
        ASSERT_TRUE(play.releaseTime.has_value()) << play.clipName;
        EXPECT_NEAR(*play.releaseTime - play.startTime, play.clip->Length(), 2 * kFrame) << play.clipName;
    }
}

TEST_F(ColoringPalette, UpdatesWithoutSoundOrForOtherColoursStaySilent) {
    Part(3).ColorForce();  // blue complete, while red is chosen
    // Sound is asked for here, yet only the chosen colour may play; the second half turns this
    // round, with the chosen colour and no sound asked for.
    Svg().UpdateButtons(true);
    EXPECT_TRUE(audio.Plays().empty()) << "the blue button is not the chosen one";
    EXPECT_FLOAT_EQ(Blue().fillImage->fillAmount, 1.0f);

    Part(1).ColorForce();
    Svg().UpdateButtons(false);
    EXPECT_TRUE(audio.Plays().empty());
    EXPECT_FLOAT_EQ(Red().fillImage->fillAmount, 0.5f);
    EXPECT_EQ(Red().transform().localScale, Vector3::One()) << "one part short of complete keeps scale 1";
    // No time has passed since blue's completion update, so its whole shrink is still to come.
    Seconds(kShrink + 0.05f);
    EXPECT_FALSE(Blue().gameObject().activeSelf()) << "a silent update still shrinks and hides";
    EXPECT_TRUE(Red().gameObject().activeSelf());
}

TEST_F(ColoringPalette, RestoredProgressShowsSilentlyAndACompleteColourHidesRightAfterTheBuild) {
    // The flags are indexed by part: 1 is done and 2 is not, so red stands at 1/2; 3 is done, so
    // blue is full; 5 is open, so green is untouched.
    WriteProgress({true, true, false, true, true, false});
    audio.Clear();
    Open(Fixture("taps.svg"));
    EXPECT_TRUE(audio.Plays().empty());
    EXPECT_FLOAT_EQ(Red().fillImage->fillAmount, 0.5f);
    EXPECT_FLOAT_EQ(Blue().fillImage->fillAmount, 1.0f);
    EXPECT_EQ(Blue().transform().localScale, Vector3::One() * 0.9f);
    Seconds(kShrink + 0.05f);
    EXPECT_FALSE(Blue().gameObject().activeSelf());
    EXPECT_TRUE(Red().gameObject().activeSelf());
}

TEST_F(ColoringPalette, AResetGrowsHiddenButtonsBackToFullSize) {
    TapWorld(kOnlyA);
    TapWorld(kOnlyB);
    Seconds(kShrink + 0.05f);
    ASSERT_FALSE(Red().gameObject().activeSelf());

    Svg().ResetColors();
    // The button is active again at once, with fill and scale already reset; only its width needs
    // time to grow.
    EXPECT_TRUE(Red().gameObject().activeSelf());
    EXPECT_FLOAT_EQ(Red().fillImage->fillAmount, 0.0f);
    EXPECT_EQ(Red().transform().localScale, Vector3::One());
    Seconds(kShrink * 0.5f);
    EXPECT_GT(Width(Red()), 0.0f);
    EXPECT_LT(Width(Red()), Red().startSizeThis);
    Seconds(kShrink * 0.5f + 0.05f);
    EXPECT_FLOAT_EQ(Width(Red()), Red().startSizeThis);
    EXPECT_FLOAT_EQ(Red().circleImage->rectTransform().rect().width, Red().startSizeCircle);
    EXPECT_FLOAT_EQ(Red().fillImage->rectTransform().rect().width, Red().startSizeCircle);
    EXPECT_TRUE(Red().gameObject().activeSelf());
}

TEST_F(ColoringPalette, ACompletionUpdateDuringTheShrinkChangesNothing) {
    TapWorld(kOnlyA);
    TapWorld(kOnlyB);
    Seconds(kShrink * 0.5f);
    // If this restarted the shrink at 0.3 s, the hide would move to 0.9 s and the button would
    // still be active at the check near 0.65 s.
    Svg().UpdateButtons(false);
    Seconds(kShrink * 0.5f + 0.05f);
    EXPECT_FALSE(Red().gameObject().activeSelf()) << "hidden 0.6 s after the first completion update";
    // A hide still pending here could later switch off a button that a reset had brought back.
    EXPECT_FALSE(Red().IsInvoking("SetDisable"));
}

TEST_F(ColoringPalette, TheRowClosesAHiddenButtonsGapFromTheLeft) {
    Seconds(0.5f);  // the row has slid in
    // Measured only after the slide, since an edge read on the way would not be the row's resting
    // place.
    const float left = Red().rectTransform->ScreenRect().xMin();
    TapWorld(kOnlyA);
    TapWorld(kOnlyB);
    Seconds(kShrink + 0.1f);
    ASSERT_FALSE(Red().gameObject().activeSelf());
    EXPECT_NEAR(Blue().rectTransform->ScreenRect().xMin(), left, 0.5f) << "the next button takes its place";
}

TEST_F(ColoringPalette, EachButtonShowsHowManyOfItsPartsAreLeftAndNoBadgeAtNone) {
    // Badge and text are folded into one value, so text left in a hidden badge cannot pass for a
    // shown count.
    const auto left = [](const ColorSelectionButton& b) {
        return b.leftBadge->activeSelf() ? b.leftText->text : std::string("hidden");
    };
    EXPECT_EQ(left(Red()), "2");
    EXPECT_EQ(left(Blue()), "1");
    TapWorld(kOnlyA);
    EXPECT_EQ(left(Red()), "1");
    EXPECT_EQ(left(Blue()), "1");
    TapWorld(kOnlyB);
    EXPECT_EQ(left(Red()), "hidden");
    Svg().ResetColors();
    EXPECT_EQ(left(Red()), "2") << "a reset brings the count back";
}

TEST_F(ColoringPalette, TappingAButtonSelectsItsColour) {
    Buttons()[1]->gameObject().GetComponent<Button>()->Press();
    EXPECT_TRUE(Session().picture.currentColor.ExactlyEquals(Blue().targetColor));
    EXPECT_FALSE(Red().circleImage->gameObject().activeSelf());
    EXPECT_TRUE(Blue().circleImage->gameObject().activeSelf());
    // Only parts of the chosen colour keep their colliders on, so choosing blue also decides which
    // parts a tap can hit.
    EXPECT_TRUE(Part(3).Collider()->enabled());
    EXPECT_FALSE(Part(1).Collider()->enabled());
    // The chosen colour again: selected again, nothing else changes.
    Buttons()[1]->Click();
    EXPECT_TRUE(Blue().circleImage->gameObject().activeSelf());
}

}  // namespace
}  // namespace hueleaf::coloring_test
