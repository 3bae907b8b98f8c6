// Hints and auto-fill, and the per-colour counts that taps and hints read progress from.
//
// taps.svg's colourable parts: red A (1) and B (2), blue (3), green (5); palette red, blue, green.
#include <gtest/gtest.h>

#include <random>

#include "coloring_scene.h"

namespace hueleaf::coloring_test {
namespace {

class ColoringHints : public ColoringScene {
  protected:
    // Opens the picture and waits out the set-up, during which hint actions are ignored.
    void SetUp() override {
        ColoringScene::SetUp();
        Open(Fixture("taps.svg"));
        Seconds(1.1f);
        // Read from the scene, so the waits below follow its fill delay instead of a copied
        // number.
        delay = Svg().colorFillDelay;
    }
    float Ring() const { return Svg().fillCircleAll->fillAmount; }
    float delay = 0.0f;
};

TEST_F(ColoringHints, AHintMovesOnToTheNextColourAndShowsItsOwnProgress) {
    // A run of three makes the ring move in thirds while the text counts the parts still to come.
    Svg().colorsToFill = 3;
    Svg()._FillNext_();
    EXPECT_TRUE(Session().picture.inProgress);
    EXPECT_EQ(Svg().fillText->text, "3");
    EXPECT_FALSE(Svg().fillIcon->gameObject().activeSelf());

    // Red has two parts, then the selection moves on to blue: one part every delay x 2.5 s.
    const std::vector<std::vector<bool>> after = {{false, true, false, false, false, false},
                                                  {false, true, true, false, false, false},
                                                  {false, true, true, true, false, false}};
    const float rings[] = {1.0f / 3, 2.0f / 3, 1.0f};
    // The first part is coloured by 1.5 delays and the next ones 2.5 delays apart, so the checks
    // fall just after 1.5, 4 and 6.5 delays. The 0.05 s keeps them behind the change.
    Seconds(delay * 1.5f + 0.05f);
    for (size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        // Entries 0 and 4 are parts that cannot be coloured, so they stay false throughout.
        EXPECT_EQ(Flags(), after[i]);
        EXPECT_FLOAT_EQ(Ring(), rings[i]);
        // The subtraction is unsigned. The index ends at 2, so the text goes 2, 1, 0 and never
        // wraps.
        EXPECT_EQ(Svg().fillText->text, std::to_string(2 - i));
        Svg()._FillNext_();  // ignored while the run goes on
        Seconds(delay * 2.5f);
    }
    EXPECT_TRUE(Session().picture.currentColor.ExactlyEquals(Svg().colors[1]))
        << "the run's last colour stays selected";
    EXPECT_TRUE(Buttons()[1]->circleImage->gameObject().activeSelf());

    // The run holds the picture for a while after its last part. Only then are the ring and text
    // cleared, and the camera is back at the overview.
    Seconds(1.1f);
    EXPECT_FALSE(Session().picture.inProgress);
    EXPECT_FLOAT_EQ(Ring(), 0.0f);
    EXPECT_EQ(Svg().fillText->text, "");
    EXPECT_TRUE(Svg().fillIcon->gameObject().activeSelf());
    EXPECT_EQ(Camera::main()->transform().position(), (Vector3{0, 0, -10}));
    EXPECT_FLOAT_EQ(Camera::main()->orthographicSize, 2400.0f);
    // Three of the four colourable parts are done; green is still open.
    EXPECT_FALSE(Session().picture.isDone);
}

TEST_F(ColoringHints, AHintLargerThanWhatIsLeftWrapsThePaletteAndFinishesThePicture) {
    // Ten is more than the four parts left, so the run has to stop when the parts run out, not
    // when its count does.
    Svg().colorsToFill = 10;
    // Starting from the last palette colour, the run can reach red and blue only by wrapping round
    // to the start.
    Svg().ChangeColorToPaint(Svg().colors[2]);  // green, the last palette colour
    Svg()._FillNext_();
    Seconds(delay * 2.5f * 4 + 0.2f);
    EXPECT_EQ(Flags(), (std::vector<bool>{false, true, true, true, false, true}));
    EXPECT_TRUE(Session().picture.isDone);
    EXPECT_EQ(analytics->Named("Level_End").size(), 1u);
    Seconds(1.1f);
    // The run also lets go of the picture when part of its count was never used.
    EXPECT_FALSE(Session().picture.inProgress);
}

TEST_F(ColoringHints, ForcedFillStartsEveryRevealAtOnceAndCountsThemASecondLater) {
    Svg()._FillNextForce_();
    EXPECT_EQ(Flags(), (std::vector<bool>{false, true, true, true, false, true}));
    EXPECT_FALSE(Session().picture.inProgress);
    EXPECT_EQ(Svg().filledText->text, "0%");
    Svg()._FillNext_();  // nothing left to colour, while progress still reads 0: the run ends
    // The waits of 0.9 s and then 0.2 s enclose the one-second delay: progress still reads 0%
    // before it and 100% after it.
    Seconds(0.9f);
    EXPECT_EQ(Svg().filledText->text, "0%");
    EXPECT_FALSE(Session().picture.isDone);
    Seconds(0.2f);
    EXPECT_EQ(Svg().filledText->text, "100%");
    EXPECT_TRUE(Session().picture.isDone);
}

TEST_F(ColoringHints, HintActionsDuringTheSetUpDoNothing) {
    // The fixture has already waited out its own set-up, so the picture is opened again to be
    // caught in the middle of one.
    Open(Fixture("taps.svg"));
    ASSERT_TRUE(Session().picture.inProgress);
    Svg()._FillNext_();
    Svg()._FillNextSlow_();
    Svg()._FillNextForce_();
    // Long enough for the set-up to end and for a postponed fill to show, so the actions were
    // dropped and not merely queued.
    Seconds(3.0f);
    EXPECT_EQ(Flags(), std::vector<bool>(6, false));
}

TEST_F(ColoringHints, PerColourCountsGiveWhatThePlainScansGive) {
    // Reds that are colour-equal but not exact matches (an opacity a hair under 1) are two palette
    // entries whose buttons both count the parts of both.
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 2048 2048">)";
    const char* fills[] = {R"(fill="#ff0000")", R"(fill="#ff0000" fill-opacity="0.9999999")",
                           R"(fill="#0000ff")", R"(fill="#ffffff")",
                           R"(fill="#000000")", R"(fill="#00ff00")"};
    // 7 leaves 1 on division by 6, so the six fills simply take turns, ten rectangles each. Steps
    // of 200 with sides of 150 keep the rectangles apart.
    for (int i = 0; i < 60; ++i)
        svg += "<rect x=\"" + std::to_string(i % 8 * 200) + "\" y=\"" + std::to_string(i / 8 * 200) +
               "\" width=\"150\" height=\"150\" " + fills[(i * 7) % 6] + "/>";
    Open(svg + "</svg>");
    // Two reds, blue and green. White and black get no palette entry.
    ASSERT_EQ(Svg().colors.size(), 4u);

    // A fixed seed repeats the same steps in every run, so a failing step number can be
    // reproduced.
    std::mt19937 random(5);
    for (int step = 0; step < 300; ++step) {
        // The pick may be a part that is already coloured, or a black or white one. The counts
        // have to survive such repeated and pointless calls too.
        ImagePart& part = Part(random() % Parts().size());
        switch (random() % 4) {
            case 0:
                part.ColorForce();
                break;
            case 1:
                part.ColorMe(part.ImagePos());
                break;
            case 2:
                part.ResetColor();
                break;
            default:
                // One step in four gets here and one in twenty of those resets everything, about
                // four full resets in 300 steps.
                if (random() % 20 == 0) Svg().ResetColors();
        }
        // Compared for exact equality, not nearness: the kept counts must give the very number
        // that a scan over the parts gives.
        for (const Color& c : Svg().colors)
            ASSERT_EQ(Svg().FilledColorPercentage(c), Svg().ScanFilledColorPercentage(c)) << "step " << step;
        Svg().UpdateFill();
        ASSERT_EQ(Svg().fillAmountAll, Svg().ScanFillAmount()) << "step " << step;
        // UpdateFill finishes the picture once nothing is left to colour, and the random steps end
        // there.
        if (Session().picture.isDone) break;
    }
}

}  // namespace
}  // namespace hueleaf::coloring_test
