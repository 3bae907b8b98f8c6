// Taps, progress and the reveal, on the real scene driven by scripted touches.
//
// taps.svg, in world units (the drawing's (1024, 1024) at the origin, y up):
//
//        -824      -224 76     276   676 826 926
//    824  +---------+          +-----+    |  |   red A   (part 1)
//         |    A    |          |blue |    |g |   red B   (part 2), overlapping A
//    524  |   +-----+----+     +-----+    |r |   blue    (part 3)
//         |   | A+B |    |                |e |   black   (part 4), lower right
//    224  +---+-----+    |                |e |   green column (part 5), from y 4024 to -3976
//             |    B     |                |n |
//    -76      +----------+                |  |
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "catalog/file_manager.h"
#include "catalog/save_manager.h"
#include "coloring/coloring_layout.h"
#include "coloring_scene.h"
#include "menu/window.h"

namespace hueleaf::coloring_test {
namespace {

// Points in world units, named after the parts they hit: A spans x -824 to -224 and y 224 to 824,
// and B covers its lower right corner.
const Vector2 kOnlyA{-724, 724};
const Vector2 kAAndB{-374, 374};
const Vector2 kOnlyB{-24, 24};
const Vector2 kBlue{476, 624};
const Vector2 kGreen{876, 0};
const Vector2 kBackground{-900, -900};
// Indices into the parts in drawing order, the order that Flags() uses as well.
constexpr size_t kA = 1, kBluePart = 3, kGreenPart = 5;

class ColoringPainting : public ColoringScene {
  protected:
    // Red is the selected colour when the set-up ends, so the tests can tap A and B without
    // choosing a colour first.
    void SetUp() override {
        ColoringScene::SetUp();
        Open(Fixture("taps.svg"));
        Seconds(1.1f);
    }
    std::string ProgressText() const { return Svg().filledText->text; }
    void Select(size_t paletteIndex) { Svg().ChangeColorToPaint(Svg().colors.at(paletteIndex)); }
    // A running reveal is a mask object among the part's children. Null means that none has
    // started or that it has already handed over.
    static MaskObject* RevealOf(const ImagePart& part) {
        for (Transform* child : part.transform().children())
            if (auto* mask = child->gameObject().GetComponent<MaskObject>()) return mask;
        return nullptr;
    }
};

TEST_F(ColoringPainting, TheLastUncolouredHitIsColouredThenTheOtherThenNothing) {
    SaveManager::SetAutoNextColorDisabled(*storage, true);  // red stays selected once finished
    TapWorld(kAAndB);
    EXPECT_EQ(Flags(), (std::vector<bool>{false, false, true, false, false, false}));
    EXPECT_EQ(ProgressText(), "25%");
    TapWorld(kAAndB);
    EXPECT_EQ(Flags(), (std::vector<bool>{false, true, true, false, false, false}));
    EXPECT_EQ(ProgressText(), "50%");

    // Only coloured parts hit (the parts and their reveal copies): nothing is refreshed.
    Svg().filledText->text = "untouched";
    const size_t plays = audio.Plays().size();
    TapWorld(kAAndB);
    EXPECT_EQ(ProgressText(), "untouched");
    EXPECT_EQ(audio.Plays().size(), plays);

    // Nothing hit at all (other colours have their colliders off): a refresh, nothing coloured.
    TapWorld(kBlue);
    EXPECT_EQ(ProgressText(), "50%");
    EXPECT_FALSE(Part(kBluePart).isColored());
    Svg().filledText->text = "untouched";
    TapWorld(kBackground);
    EXPECT_EQ(ProgressText(), "50%");
}

// A drag begun on an uncoloured part of the selected colour colours every part of that colour it
// crosses, each revealed from where the stroke entered it, and leaves the camera where it was; a
// drag begun anywhere else moves the picture and colours nothing.
TEST_F(ColoringPainting, ADragFromAPartToColourColoursWhatItCrossesElseItPans) {
    struct Case {
        const char* what;
        size_t selected;          // palette index: 0 red, 1 blue, 2 green
        bool colourAFirst;        // A is coloured by a tap before the stroke
        Vector2 from, to;         // world points
        std::vector<bool> flags;  // after the stroke
        bool pans;
    } cases[] = {
        {"from A across A+B into B",
         0,
         false,
         kOnlyA,
         kOnlyB,
         {false, true, true, false, false, false},
         false},
        {"from the background over A",
         0,
         false,
         kBackground,
         kOnlyA,
         {false, false, false, false, false, false},
         true},
        {"from a coloured A into B",
         0,
         true,
         kOnlyA,
         kOnlyB,
         {false, true, false, false, false, false},
         true},
        {"from blue's part while red is chosen",
         0,
         false,
         kBlue,
         kOnlyA,
         {false, false, false, false, false, false},
         true},
        {"from blue down to green: only blue",
         1,
         false,
         kBlue,
         kGreen,
         {false, false, false, true, false, false},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Svg().ResetColors();
        Camera::main()->transform().SetPosition(ColoringLayout::kOverviewPosition);
        Select(c.selected);
        if (c.colourAFirst) TapWorld(kOnlyA);
        const Vector2 from = ScreenOf(c.from), to = ScreenOf(c.to);
        // In three moves, the last two frames apart: a quick stroke is tested along its path.
        Stroke({from, from + (to - from) * 0.1f, from + (to - from) * 0.6f, to});
        EXPECT_EQ(Flags(), c.flags);
        const Vector2 camera = Camera::main()->transform().position().XY();
        EXPECT_EQ(camera == ColoringLayout::kOverviewPosition.XY(), !c.pans) << camera.x << ", " << camera.y;
    }
    // B's reveal began where the first stroke entered it: its corner at world (-524, 524), within
    // one test step (6 pixels of 2.5 units) and the tap circle.
    Svg().ResetColors();
    Camera::main()->transform().SetPosition(ColoringLayout::kOverviewPosition);
    Select(0);
    Stroke({ScreenOf(kOnlyA), ScreenOf(kOnlyB)});
    const MaskObject* reveal = RevealOf(Part(2));
    ASSERT_NE(reveal, nullptr);
    const Vector3 at = reveal->transform().position();
    EXPECT_NEAR(at.x, -524.0f, 18.0f);
    EXPECT_NEAR(at.y, 524.0f, 18.0f);
}

// 1..9 and 0 choose the palette's first ten colours as their buttons do (a finished colour's key
// chooses nothing); Tab and Shift+Tab move to the next and the previous colour with parts left.
TEST_F(ColoringPainting, KeysChooseColoursByNumberAndTheNextUnfinished) {
    const auto selected = [this] {
        for (size_t i = 0; i < Svg().colors.size(); ++i)
            if (Svg().colors[i].ExactlyEquals(Session().picture.currentColor)) return static_cast<int>(i);
        return -1;
    };
    ASSERT_EQ(Svg().colors.size(), 3u);
    PressKey(Key::Digit2);
    EXPECT_EQ(selected(), 1);
    PressKey(Key::Digit3);
    EXPECT_EQ(selected(), 2);
    PressKey(Key::Digit4);  // no fourth colour
    EXPECT_EQ(selected(), 2);
    PressKey(Key::Tab);  // wraps around
    EXPECT_EQ(selected(), 0);
    PressKey(Key::BackTab);
    EXPECT_EQ(selected(), 2);
    // Blue finished: Tab from red skips it, and its key no longer chooses it once its button hid.
    Select(1);
    TapWorld(kBlue);
    Seconds(1.0f);
    PressKey(Key::Digit1);
    EXPECT_EQ(selected(), 0);
    PressKey(Key::Tab);
    EXPECT_EQ(selected(), 2);
    PressKey(Key::BackTab);
    EXPECT_EQ(selected(), 0);
    PressKey(Key::Digit2);
    EXPECT_EQ(selected(), 0);
}

// A finished colour hands the selection to the next unfinished one in palette order (wrapping
// around), unless the player switched that off; a half-coloured picture opens on the first colour
// it still needs.
TEST_F(ColoringPainting, AFinishedColourSelectsTheNextUnfinishedOneAndAReopenedPictureItsFirst) {
    const auto selected = [] { return Session().picture.currentColor; };
    const Color red = Svg().colors.at(0), blue = Svg().colors.at(1), green = Svg().colors.at(2);
    ASSERT_TRUE(selected().Equals(red));

    TapWorld(kAAndB);
    EXPECT_TRUE(selected().Equals(red)) << "half the red: red stays";
    TapWorld(kAAndB);
    EXPECT_TRUE(selected().Equals(blue)) << "red finished: the next colour";

    // Blue skipped by hand: green, then back to blue, the only one left.
    Svg().ChangeColorToPaint(green);
    TapWorld(kGreen);
    EXPECT_TRUE(selected().Equals(blue)) << "wrapping around past the finished red";

    // Switched off: the finished colour stays selected.
    Svg().ResetColors();
    SaveManager::SetAutoNextColorDisabled(*storage, true);
    Svg().ChangeColorToPaint(blue);
    TapWorld(kBlue);
    EXPECT_TRUE(selected().Equals(blue));
    SaveManager::SetAutoNextColorDisabled(*storage, false);

    // Reopened with red and blue coloured: green is selected.
    WriteProgress({false, true, true, true, false, false});
    Open(Fixture("taps.svg"));
    Seconds(1.1f);
    EXPECT_TRUE(selected().Equals(green));
}

// The shapes show before the set-up's wait is over: a tap then is kept and applied the moment
// colouring opens (the last one, if several), not dropped; a drag is no tap and nothing is kept.
TEST_F(ColoringPainting, ATapDuringTheSetUpsWaitColoursWhenColouringOpens) {
    for (const bool drag : {false, true}) {
        SCOPED_TRACE(drag);
        FileManager::DeleteStateData(*storage, "7");
        Open(Fixture("taps.svg"));
        Frames(6);
        ASSERT_TRUE(Session().picture.inProgress) << "still in the set-up's wait";
        if (drag) {
            const Vector2 at = ScreenOf(kOnlyA);
            Touch(at, at + Vector2{0.0f, 200.0f});
        } else {
            TapWorld(kOnlyA);
        }
        EXPECT_FALSE(Part(kA).isColored()) << "not before colouring opens";
        Seconds(1.1f);
        ASSERT_FALSE(Session().picture.inProgress);
        EXPECT_EQ(Part(kA).isColored(), !drag);
    }
}

TEST_F(ColoringPainting, OnlyATapInsideThePictureBandColours) {
    SaveManager::SetAutoNextColorDisabled(*storage, true);  // the colour chosen stays selected once finished
    Select(2);  // the green column reaches every height of the screen
    const float h = static_cast<float>(window.height);
    const float x = ScreenOf(kGreen).x;
    const float middle = h * 0.5f;
    // Released exactly H/200 away as the float distance goes (960 + 9.6 rounds down to 969.59998).
    float dragged = middle + h / 200.0f;
    while (dragged - middle < h / 200.0f) dragged = std::nextafter(dragged, 2.0f * h);
    struct Case {
        const char* what;
        Vector2 press, release;
        bool colours;
    } cases[] = {
        {"a tap in the middle", {x, middle}, {x, middle}, true},
        {"released on the bottom seventh's edge", {x, h / 7.0f}, {x, h / 7.0f}, false},
        {"released just above it", {x, h / 7.0f + 1}, {x, h / 7.0f + 1}, true},
        {"released on the top eighth's edge", {x, h - 0.125f * h}, {x, h - 0.125f * h}, false},
        {"released just below it", {x, h - 0.125f * h - 1}, {x, h - 0.125f * h - 1}, true},
        // Not a tap, but a drag begun on the part, which colours it as it passes.
        {"moved H/200", {x, middle}, {x, dragged}, true},
        {"moved just under H/200", {x, middle}, {x, middle + h / 200.0f - 0.1f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Touch(c.press, c.release);
        EXPECT_EQ(Part(kGreenPart).isColored(), c.colours);
        Svg().ResetColors();
    }
}

TEST_F(ColoringPainting, ProgressShowsTruncatedPercentages) {
    // Draws equal squares, 40 to a row. Steps of 50 with sides of 40 keep them apart, and 1,000 of
    // them take 25 rows, which fits the view box.
    auto drawing = [](int parts) {
        std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 2048 2048">)";
        for (int i = 0; i < parts; ++i)
            svg += "<rect x=\"" + std::to_string(i % 40 * 50) + "\" y=\"" + std::to_string(i / 40 * 50) +
                   "\" width=\"40\" height=\"40\" fill=\"#3366cc\"/>";
        return svg + "</svg>";
    };
    // 2 of 3 is 66.7% and shows as 66%. 999 of 1000 is 99.9% and must stay 99%, since rounding
    // would claim 100% for an unfinished picture.
    struct Case {
        int parts, coloured;
        const char* shown;
    } cases[] = {{3, 0, "0%"}, {3, 1, "33%"}, {3, 2, "66%"}, {1000, 999, "99%"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        std::vector<bool> flags(static_cast<size_t>(c.parts), false);
        std::fill_n(flags.begin(), c.coloured, true);
        // The progress has to be stored before Open, which restores it and shows the percentage
        // without a tap.
        WriteProgress(flags);
        Open(drawing(c.parts));
        EXPECT_EQ(ProgressText(), c.shown);
        // The circle takes the exact fraction; only the text is cut to whole percents.
        EXPECT_FLOAT_EQ(Svg().filledCircle->fillAmount, static_cast<float>(c.coloured) / c.parts);
        EXPECT_FALSE(Session().picture.isDone);
    }
}

TEST_F(ColoringPainting, TheTapOnTheLastPartStartsTheFinishInThatFrame) {
    TapWorld(kOnlyA);
    TapWorld(kOnlyB);
    Buttons()[1]->Click();
    TapWorld(kBlue);
    Buttons()[2]->Click();
    EXPECT_FALSE(Session().picture.isDone);
    TapWorld(kGreen);

    // The finish has begun while the last part's reveal still runs.
    EXPECT_TRUE(Session().picture.isDone);
    EXPECT_NE(RevealOf(Part(kGreenPart)), nullptr);
    const auto saved = ReadProgress();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->filledColors, std::vector<bool>(6, true));
    const auto ends = analytics->Named("Level_End");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].Text("State"), "Win");
    EXPECT_EQ(ProgressText(), "100%");

    Seconds(2.5f);
    EXPECT_TRUE(Svg().pageFinished->activeSelf());
    EXPECT_TRUE(Svg().pageColoring->activeSelf());
    const auto& texts = Svg().filledTexts;
    EXPECT_NE(std::find(texts.begin(), texts.end(), Svg().allFilledText->text), texts.end());
    EXPECT_FLOAT_EQ(Svg().cont->position().y, 700.0f);
    EXPECT_EQ(SaveManager::GetColoredCount(*storage), 1);
    EXPECT_EQ(SaveManager::GetColoredCounter(*storage), 1);

    // Taps do nothing once the picture is finished.
    Svg().ResetColors();
    TapWorld(kOnlyA);
    EXPECT_FALSE(Part(kA).isColored());
}

TEST_F(ColoringPainting, TheRevealGrowsFromTheTapInsideItsOwnRangeAndHandsOverAfter09Seconds) {
    TapWorld(kOnlyA);
    ImagePart& a = Part(kA);
    // The orders of the mask and the copy are measured from the part's own, s.
    const int s = a.myImage->sortingOrder;
    ASSERT_TRUE(a.isColored());
    EXPECT_EQ(a.myImage->material.mode, MaterialMode::SolidTint) << "keeps its look until the reveal ends";

    MaskObject* mask = RevealOf(a);
    ASSERT_NE(mask, nullptr);
    // Two world units are less than one pixel, which spans 2.5 at the overview size.
    EXPECT_NEAR(mask->transform().position().x, kOnlyA.x, 2.0f);
    EXPECT_NEAR(mask->transform().position().y, kOnlyA.y, 2.0f);
    EXPECT_FLOAT_EQ(mask->transform().localPosition.z, 0.0f);
    // The size of A, which is 600 by 600.
    EXPECT_FLOAT_EQ(mask->maxSize, 600.0f);
    ASSERT_TRUE(mask->spriteMask);
    EXPECT_TRUE(mask->spriteMask->isCustomRangeActive);
    // The range starts above the part itself: the copy at s + 1 is masked, while the part at s is
    // drawn as before.
    EXPECT_EQ(mask->spriteMask->backSortingOrder, s + 1);
    EXPECT_EQ(mask->spriteMask->frontSortingOrder, s + 2);

    GameObject* copy = mask->overVector();
    ASSERT_NE(copy, nullptr);
    auto* copyImage = copy->GetComponent<SpriteRenderer>();
    EXPECT_EQ(copyImage->sortingOrder, s + 1);
    EXPECT_EQ(copyImage->maskInteraction, MaskInteraction::VisibleInsideMask);
    EXPECT_EQ(copyImage->material.mode, MaterialMode::VertexColors);
    // A hair nearer to the camera, which looks on from z = -10.
    EXPECT_FLOAT_EQ(copy->transform().localPosition.z, -0.0001f);
    // The copy hangs on the part and not on the mask, whose growing scale would otherwise stretch
    // it.
    EXPECT_EQ(copy->transform().parent(), &a.transform());

    // The frame's render list carries the mask with its range and the masked copy.
    const RenderList& frame = engine->renderList();
    ASSERT_EQ(frame.masks.size(), 1u);
    EXPECT_TRUE(frame.masks[0].customRange);
    EXPECT_EQ(frame.masks[0].backSortingOrder, s + 1);
    EXPECT_EQ(frame.masks[0].frontSortingOrder, s + 2);
    EXPECT_EQ(std::count_if(frame.sprites.begin(), frame.sprites.end(),
                            [](const SpriteDraw& d) {
                                return d.maskInteraction == MaskInteraction::VisibleInsideMask;
                            }),
              1);

    // Growth: 3 x maxSize per second.
    const float before = mask->transform().localScale.x;
    // The growth is measured from a scale read after the tap, so the frames that the tap itself
    // took do not count.
    Frames(6);
    EXPECT_NEAR(mask->transform().localScale.x - before, 3.0f * 600.0f * 6 * kFrame, 0.5f);

    // With the frames run so far this is still short of 0.9 s, and the next 0.35 s go past it. The
    // two checks enclose the handover.
    Seconds(0.5f);
    EXPECT_EQ(a.myImage->material.mode, MaterialMode::SolidTint);
    Seconds(0.35f);
    EXPECT_EQ(a.myImage->material.mode, MaterialMode::VertexColors);
    EXPECT_EQ(RevealOf(a), nullptr);
    // Both the mask and the copy are gone, and the copy was never counted among the six parts.
    EXPECT_EQ(a.transform().childCount(), 0);
    EXPECT_EQ(Parts().size(), 6u);
}

TEST_F(ColoringPainting, TwoRevealsActOnlyOnTheirOwnCopies) {
    TapWorld(kOnlyA);
    // The second tap comes before the first reveal ends, so two masks are active in the same
    // frame.
    TapWorld(kOnlyB);
    const RenderList& frame = engine->renderList();
    ASSERT_EQ(frame.masks.size(), 2u);
    std::vector<int> copyOrders;
    for (const SpriteDraw& d : frame.sprites)
        if (d.maskInteraction == MaskInteraction::VisibleInsideMask) copyOrders.push_back(d.sortingOrder);
    ASSERT_EQ(copyOrders.size(), 2u);
    for (const MaskDraw& m : frame.masks) {
        // Both ends of the range count as inside. Overlapping ranges would let one mask uncover
        // the other part's copy.
        const auto inside = std::count_if(copyOrders.begin(), copyOrders.end(), [&](int order) {
            return order >= m.backSortingOrder && order <= m.frontSortingOrder;
        });
        EXPECT_EQ(inside, 1) << "each mask shows exactly one copy";
        // The parts' own orders must lie outside both ranges too, so neighbouring parts need free
        // orders between them.
        for (ImagePart* p : Parts()) {
            const int order = p->myImage->sortingOrder;
            EXPECT_FALSE(order >= m.backSortingOrder && order <= m.frontSortingOrder) << "no part is masked";
        }
    }
}

TEST_F(ColoringPainting, ChangingTheColourDuringARevealGivesThePartItsLookAtOnce) {
    TapWorld(kOnlyA);
    // Choosing blue ends red's turn: A gets its final look without waiting out the 0.9 s, and the
    // colliders pass from the red parts to the blue one.
    Select(1);
    EXPECT_EQ(Part(kA).myImage->material.mode, MaterialMode::VertexColors);
    EXPECT_FALSE(Part(kA).Collider()->enabled());
    EXPECT_TRUE(Part(kBluePart).Collider()->enabled());
}

TEST_F(ColoringPainting, TapsWaitWhileAWindowIsOpen) {
    // Inside this test the local name hides the fixture's own window.
    auto* window = GameObject::Create("Window")->AddComponent<Window>();
    window->Open();
    TapWorld(kOnlyA);
    EXPECT_FALSE(Part(kA).isColored());
    window->Close();
    // The same tap now works, so it was the open window that held it back.
    TapWorld(kOnlyA);
    EXPECT_TRUE(Part(kA).isColored());
}

}  // namespace
}  // namespace hueleaf::coloring_test

namespace hueleaf::coloring_test {
namespace {

// The tally's colour index against the plain definition: the fraction for a colour adds up every
// group whose colour equals it, also across the index's cell boundaries, and no other.
TEST(PartTallyIndex, FractionsAddUpExactlyTheGroupsThatCompareEqual) {
    // Component values around a cell boundary (2e-5 per cell) and far from it.
    const float base = 0.5f;
    const std::vector<Color> colours = {
        {base, 0.2f, 0.3f, 1.0f},           {base + 0.9e-5f, 0.2f, 0.3f, 1.0f},  // equal to the first
        {base - 0.9e-5f, 0.2f, 0.3f, 1.0f}, {base + 3e-5f, 0.2f, 0.3f, 1.0f},    // the last: not equal
        {0.39999f, 0.6f, 0.6f, 1.0f},       {0.4f, 0.6f, 0.6f, 1.0f},            // across a boundary
        {0.1f, 0.1f, 0.1f, 0.5f},
    };
    PartTally tally;
    for (size_t i = 0; i < colours.size(); ++i) {
        const int group = tally.GroupOf(colours[i]);
        ASSERT_EQ(tally.GroupOf(colours[i]), group);
        tally.total[static_cast<size_t>(group)] += static_cast<int>(i) + 1;
        tally.Change(group, static_cast<int>(i % 2));
    }
    auto scanned = [&](const Color& target) {
        int all = 0, done = 0;
        for (size_t g = 0; g < tally.colors.size(); ++g)
            if (tally.colors[g].Equals(target)) all += tally.total[g], done += tally.colored[g];
        return static_cast<float>(done) / static_cast<float>(all);
    };
    std::vector<Color> queries = colours;
    // Colours of no group but equal to some (equality is not transitive: this one matches the
    // first two groups, not the third).
    queries.push_back({base + 0.5e-5f, 0.2f, 0.3f, 1.0f});
    queries.push_back({0.399995f, 0.6f, 0.6f, 1.0f});
    for (const Color& target : queries)
        EXPECT_EQ(tally.Fraction(target), scanned(target)) << target.r << " " << target.g;
}

}  // namespace
}  // namespace hueleaf::coloring_test
