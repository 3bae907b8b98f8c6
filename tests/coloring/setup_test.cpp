// Picture set-up and the four kinds of part, on the real scene built headless.
#include <gtest/gtest.h>

#include "ads/ads_controller.h"
#include "coloring/main_controller.h"
#include "coloring_scene.h"
#include "platform/log.h"
#include "scripted_ad_network.h"
#include "session/scene_id.h"

namespace hueleaf::coloring_test {
namespace {

// The fills used in kinds.svg. The tests compare them with ExactlyEquals, so they must match the
// imported colours bit for bit.
const Color kRed{1, 0, 0, 1};
const Color kBlue{0, 0, 1, 1};
const Color kGreen{0, 1, 0, 1};

using ColoringSetup = ColoringScene;

// Checks each part against its place in the drawing's order: centre, depth, sorting order, name
// and parent all follow from the index i.
TEST_F(ColoringSetup, PartsFollowTheGeometriesInPlaceDepthNameAndOrder) {
    Open(Fixture("kinds.svg"));
    const std::vector<ImagePart*> parts = Parts();
    ASSERT_EQ(parts.size(), 8u);

    // The 2048 x 2048 background sits on the world origin; later shapes lie nearer the camera.
    float z = -0.01f;
    const std::vector<Vector2> centres = {{0, 0},      {-674, 674}, {-274, 674}, {126, 674},
                                          {-424, 304}, {-674, -26}, {-274, -26}, {126, -26}};
    // Order and name index are read from the first part instead of being fixed numbers, because
    // both run on from pictures opened earlier in the same run.
    const int firstOrder = parts[0]->myImage->sortingOrder;
    // Skips the five characters of "Part_". std::stoi stops at the first non-digit, so a suffix
    // such as "_black" does no harm.
    const int firstIndex = std::stoi(parts[0]->gameObject().name.substr(5));
    for (size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(i);
        // Stepped before the comparison, so part 0 is expected at -0.011, part 1 at -0.012 and
        // part 7 at -0.018.
        z -= 0.001f;
        const Vector3 p = parts[i]->transform().position();
        EXPECT_NEAR(p.x, centres[i].x, 1e-3);
        EXPECT_NEAR(p.y, centres[i].y, 1e-3);
        EXPECT_FLOAT_EQ(p.z, z);
        EXPECT_EQ(parts[i]->myImage->sortingOrder, firstOrder + 3 * static_cast<int>(i));
        const std::string name = "Part_" + std::to_string(firstIndex + static_cast<int>(i));
        // Only the solid black outline, part 4, gets the suffix; part 6, a gradient that merely
        // starts with black, does not.
        EXPECT_EQ(parts[i]->gameObject().name, i == 4 ? name + "_black" : name);
        EXPECT_EQ(parts[i]->transform().parent(), Svg().cont.get());
    }
}

// The counters are not reset by Open. If the first picture's eight parts start at order n, its
// last has n + 21 and the second picture starts at n + 24.
TEST_F(ColoringSetup, ASecondPictureInTheRunContinuesOrdersAndNames) {
    Open(Fixture("kinds.svg"), "1");
    const int lastOrder = Parts().back()->myImage->sortingOrder;
    const int lastIndex = std::stoi(Parts().back()->gameObject().name.substr(5));
    Open(Fixture("taps.svg"), "2");
    ASSERT_EQ(Parts().size(), 6u);
    EXPECT_EQ(Parts().front()->myImage->sortingOrder, lastOrder + 3);
    EXPECT_EQ(Parts().front()->gameObject().name, "Part_" + std::to_string(lastIndex + 1));
}

// The parts, the palette and the selected colour are ready as soon as Open returns, but inProgress
// stays true and no start event is sent until about a second later.
TEST_F(ColoringSetup, SetUpBuildsInItsStartFrameAndFinishesASecondLater) {
    Open(Fixture("kinds.svg"));
    EXPECT_TRUE(Svg().cont->gameObject().activeSelf());
    EXPECT_TRUE(Session().picture.inProgress);
    EXPECT_TRUE(Svg().paletteShown);
    EXPECT_TRUE(Session().picture.currentColor.ExactlyEquals(kRed));
    EXPECT_TRUE(analytics->Named("Level_Start").empty());

    Seconds(1.05f);
    EXPECT_FALSE(Session().picture.inProgress);
    const auto starts = analytics->Named("Level_Start");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].Text("Number"), "7");
    EXPECT_EQ(starts[0].Text("Category"), "Animals");
    EXPECT_EQ(starts[0].Text("State"), "Start");

    // The palette has slid up by 100 and its content to half its width.
    Seconds(0.6f);
    // Checked about 1.65 s after opening, once both slides have had time to end.
    EXPECT_FLOAT_EQ(Svg().paletteTransform->anchoredPosition.y, Svg().startPaletteYPos + 100.0f);
    EXPECT_FLOAT_EQ(Svg().paletteObject->anchoredPosition.x, 0.5f * Svg().paletteObject->sizeDelta.x);
}

TEST_F(ColoringSetup, ThePagesKeepToTheScreensSafeArea) {
    // A notch of 80 pixels at the top and a bar of 60 at the bottom of the 1080 x 1920 screen.
    app.safeArea = {0.0f, 60.0f, 1080.0f, 1780.0f};
    Open(Fixture("kinds.svg"));
    Seconds(1.7f);  // the palette has slid in
    EXPECT_NEAR(Svg().buttonsTop->ScreenRect().yMax(), 1840.0f, 0.5f);
    EXPECT_NEAR(Svg().paletteTransform->ScreenRect().yMin(), 60.0f, 0.5f);

    // The phone turns its notch to the bottom: the pages follow in the next frame.
    app.safeArea = {0.0f, 80.0f, 1080.0f, 1780.0f};
    Frames(1);
    EXPECT_NEAR(Svg().buttonsTop->ScreenRect().yMax(), 1860.0f, 0.5f);
    EXPECT_NEAR(Svg().paletteTransform->ScreenRect().yMin(), 80.0f, 0.5f);
}

TEST_F(ColoringSetup, PaletteHoldsEachDistinctColourOnceInOrderOfFirstUse) {
    Open(Fixture("kinds.svg"));
    // Red twice, blue, a gradient whose first stop is green and solid green: black, white and the
    // black first stop add nothing.
    const std::vector<Color> expected = {kRed, kBlue, kGreen};
    // Both sizes are asserted first, because the loop indexes the two lists by the expected count.
    ASSERT_EQ(Svg().colors.size(), expected.size());
    ASSERT_EQ(Buttons().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(Svg().colors[i].ExactlyEquals(expected[i])) << i;
        EXPECT_TRUE(Buttons()[i]->TargetColor().ExactlyEquals(expected[i])) << i;
        EXPECT_EQ(Buttons()[i]->transform().parent(), Svg().paletteObject.get());
    }
    // The first colour's button wears the ring.
    EXPECT_TRUE(Buttons()[0]->circleImage->gameObject().activeSelf());
    EXPECT_FALSE(Buttons()[1]->circleImage->gameObject().activeSelf());
}

// Two comparisons are at work: a colour joins the palette unless an exact match is there, but
// black and white are kept out by the looser colour equality.
TEST_F(ColoringSetup, PaletteMembershipIsExactButBlackAndWhiteGoByColourEquality) {
    Open(Fixture("kinds.svg"));
    const float nearOne = 1.0f - 1e-6f;  // colour-equal to 1, not an exact match
    struct Case {
        Color color;
        bool added;
    } cases[] = {
        {{1, 0, 0, nearOne}, true},   // equal to red, yet a palette entry of its own
        {{1, 0, 0, nearOne}, false},  // the same again: an exact match is there now
        {{0, 0, 0, nearOne}, false},  // black by colour equality
        {{1, 1, 1, nearOne}, false},  // white by colour equality
        {{0.5f, 0.5f, 0.5f, 1}, true},
    };
    // The cases share one palette and depend on their order: the second is refused only because
    // the first has just added the same colour.
    for (const Case& c : cases) {
        const size_t before = Svg().colors.size();
        Svg().AddColorToPalette(c.color);
        EXPECT_EQ(Svg().colors.size(), before + (c.added ? 1 : 0));
        EXPECT_EQ(Buttons().size(), Svg().colors.size());
    }
}

// A part's look and collider follow the selected colour: a part whose colour matches turns gray
// and can be hit, while the others stay white with the collider disabled. The black outline keeps
// its own colours and has no collider at all.
TEST_F(ColoringSetup, EachKindOfPartHasItsLookAndCollider) {
    Open(Fixture("kinds.svg"));
    enum Look { White, Gray, Normal };
    struct Case {
        size_t part;
        // The isBlack field and the IsBlack() method differ for part 6: its first stop is black,
        // so the method returns true, but the field is false and the part keeps a collider.
        bool isBlack, IsBlack, IsWhite;
        Look lookRed, lookGreen;  // red selected, then green
        bool hasCollider, colliderRed, colliderGreen;
    } cases[] = {
        {0, false, false, true, White, White, true, false, false},    // white background
        {1, false, false, false, Gray, White, true, true, false},     // red
        {3, false, false, false, White, White, true, false, false},   // blue
        {4, true, true, false, Normal, Normal, false, false, false},  // black outline
        {5, false, false, false, White, Gray, true, false, true},     // gradient, first stop green
        {6, false, true, false, White, White, true, false, false},    // gradient, first stop black
        {7, false, false, false, White, Gray, true, false, true},     // solid green
    };
    // Sorts a material into a Look. Vertex colours mean the part shows its own colours; otherwise
    // the tint decides between White and Gray, and any tint not equal to white counts as Gray.
    auto lookOf = [](const ImagePart& p) {
        const Material& m = p.myImage->material;
        return m.mode == MaterialMode::VertexColors ? Normal : m.tint.Equals(Color::White()) ? White : Gray;
    };
    // Pass 0 uses the red that Open selects by itself, the first palette colour; pass 1 switches
    // to green.
    for (int selection = 0; selection < 2; ++selection) {
        if (selection == 1) Svg().ChangeColorToPaint(kGreen);
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "part " << c.part << " selection " << selection);
            const ImagePart& p = Part(c.part);
            EXPECT_EQ(p.isBlack, c.isBlack);
            EXPECT_EQ(p.IsBlack(), c.IsBlack);
            EXPECT_EQ(p.IsWhite(), c.IsWhite);
            EXPECT_EQ(lookOf(p), selection == 0 ? c.lookRed : c.lookGreen);
            // An assertion, so that a part without its expected collider stops the test before the
            // pointer is used below.
            ASSERT_EQ(p.Collider() != nullptr, c.hasCollider);
            if (c.hasCollider) {
                EXPECT_EQ(p.Collider()->enabled(), selection == 0 ? c.colliderRed : c.colliderGreen);
            }
        }
    }
}

TEST_F(ColoringSetup, ADrawingThatDoesNotImportLeavesTheSceneWithoutAPicture) {
    for (bool missing : {false, true}) {
        SCOPED_TRACE(missing ? "no drawing on the device" : "a broken drawing");
        Log::ScopedCapture log;
        if (missing)
            Open(std::nullopt);
        else
            Open(Fixture("broken.svg"));
        EXPECT_TRUE(log.Contains("picture 7")) << "the failure names the picture";
        ASSERT_TRUE(Svg().noPictureText);
        EXPECT_TRUE(Svg().noPictureText->gameObject().activeInHierarchy()) << "the player is told";
        EXPECT_EQ(Svg().noPictureText->text, "Не удалось открыть рисунок");
        EXPECT_FALSE(Svg().cont->gameObject().activeSelf());
        EXPECT_TRUE(Session().picture.inProgress);
        EXPECT_FALSE(Svg().imageParts.has_value());

        // Taps and hints are ignored; leaving saves nothing.
        Tap({540, 960});
        Svg()._FillNext_();
        Seconds(2.0f);
        FindObjectOfType<MainController>()->BackToMenu(false);
        Frames(2);
        EXPECT_FALSE(ReadProgress().has_value());
    }
}

// The drawing holds just a white and a black shape, so the palette has no first colour to select.
// Both shapes still become parts, but inProgress is not cleared even after 1.5 s.
TEST_F(ColoringSetup, ADrawingWithoutAColourableShapeEndsTheSetUpWithALogLine) {
    Log::ScopedCapture log;
    Open(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
              <rect width="100" height="100" fill="#fff"/><rect width="50" height="5" fill="#000"/></svg>)");
    Seconds(1.5f);
    EXPECT_TRUE(log.Contains("no colourable shape"));
    EXPECT_TRUE(Session().picture.inProgress);
    EXPECT_EQ(Parts().size(), 2u);
}

TEST_F(ColoringSetup, ColourAgainSkipsTheNextStartEventOnly) {
    Open(Fixture("taps.svg"));
    Seconds(1.1f);
    ASSERT_EQ(analytics->Named("Level_Start").size(), 1u);
    EXPECT_FALSE(Svg().noPictureText->gameObject().activeSelf()) << "a picture that opens says nothing";

    FindObjectOfType<MainController>()->_ColorAgain();
    Frames(1);  // the reload happens in the next frame
    Seconds(1.1f);
    auto starts = analytics->Named("Level_Start");
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1].Text("State"), "Restart");
    EXPECT_FALSE(Session().picture.isRestart);

    Open(Fixture("taps.svg"));
    Seconds(1.1f);
    starts = analytics->Named("Level_Start");
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[2].Text("State"), "Start");
}

TEST_F(ColoringSetup, TheCatalogManagerKeepsItselfAcrossLoadsAndLaterCopiesGo) {
    LoadScene(SceneId::Menu);
    Frames(1);
    ColoringsManager* first = ColoringsManager::Instance();
    ASSERT_NE(first, nullptr);
    for (SceneId scene : {SceneId::Coloring, SceneId::Menu, SceneId::Menu}) {
        LoadScene(scene);
        Frames(2);
        EXPECT_EQ(ColoringsManager::Instance(), first);
        EXPECT_EQ(FindObjectsOfType<ColoringsManager>().size(), 1u);
    }
}

// The palette rises by the banner strip's own height in pixels, whether the banner loads before
// the slide-in or after it: its bottom edge ends on the strip's top edge.
TEST_F(ColoringSetup, TheBannerRaisesThePaletteByItsHeightOnce) {
    auto network = std::make_shared<ScriptedAdNetwork>();
    // Installed before the controller is created, so that the controller finds this network when
    // it starts.
    AdService::Install(network);
    GameObject::Create("Ads")->AddComponent<AdsController>();
    Frames(1);
    float restingBottom = 0.0f;  // the palette's bottom edge on screen with no banner
    // The order matters: the pass with the late banner comes first, because it measures the
    // resting position that both passes compare with.
    for (bool beforeSlideIn : {false, true}) {
        SCOPED_TRACE(beforeSlideIn ? "loaded before the slide-in" : "loaded after it");
        if (beforeSlideIn) network->BannerLoaded.Emit();
        Open(Fixture("taps.svg"));
        if (!beforeSlideIn) {
            Seconds(1.0f);
            // Taken after a second of sliding and before the banner is announced, so it holds the
            // palette's place without a strip.
            restingBottom = Svg().paletteTransform->ScreenRect().yMin();
            network->BannerLoaded.Emit();
        }
        Frames(1);
        Seconds(1.0f);
        // BannerSizeY is 420 x the strip's pixels / the screen's pixels.
        const float stripPixels =
            AdsController::Instance()->BannerSizeY() * static_cast<float>(Screen::Height()) / 420.0f;
        // Without this, a strip of zero height would let the next check pass with a palette that
        // had not moved.
        EXPECT_GT(stripPixels, 1.0f);
        EXPECT_NEAR(Svg().paletteTransform->ScreenRect().yMin(), restingBottom + stripPixels, 0.01f);
    }
    // The service outlives the test, so the scripted network is taken out again for the tests that
    // follow.
    AdService::Install(nullptr);
}

}  // namespace
}  // namespace hueleaf::coloring_test
