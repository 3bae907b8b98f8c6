// The colouring camera's pan and zoom, driven by scripted mouse, touches and wheel on the real
// scene (1080 x 1920 pixels: at the overview size 2400 one pixel is 2.5 world units).
#include "coloring/pan_zoom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "ads/ads_controller.h"
#include "catalog/catalog_records.h"
#include "coloring_scene.h"
#include "menu/window.h"
#include "scripted_ad_network.h"
#include "vector/benchmark_drawing.h"

namespace hueleaf::coloring_test {
namespace {

class ColoringPanZoom : public ColoringScene {
  protected:
    void SetUp() override {
        ColoringScene::SetUp();
        Open(Fixture("taps.svg"));
        Seconds(1.1f);  // the set-up is over
    }
    static Camera& Cam() { return *Camera::main(); }
    static PanZoom& Pz() { return *FindObjectOfType<PanZoom>(); }
    static Vector2 CamXY() { return Cam().transform().position().XY(); }
    void Place(Vector2 position, float size) {
        Cam().transform().SetPosition({position.x, position.y, -10.0f});
        Cam().orthographicSize = size;
    }
    // The mouse pressed at `from`, moved to `to` in the next frame and released in the one after.
    void Drag(Vector2 from, Vector2 to) {
        window.PointerDown(from);
        Frames(1);
        window.PointerMove(to);
        Frames(1);
        window.PointerUp(to);
        Frames(1);
    }
    // Two fingers down in one frame, then both moved in the next.
    void TwoFingers(Vector2 a, Vector2 b) {
        window.TouchDown(1, a);
        window.TouchDown(2, b);
        Frames(1);
    }
    void MoveFingers(Vector2 a, Vector2 b) {
        window.TouchMove(1, a);
        window.TouchMove(2, b);
        Frames(1);
    }
    void LiftFingers(Vector2 a, Vector2 b) {
        window.TouchUp(1, a);
        window.TouchUp(2, b);
        Frames(1);
    }
    Vector3 WorldAt(Vector2 screen) const { return Cam().ScreenToWorldPoint(Vector3(screen, 0.0f)); }
};

// Presses in the bottom seventh (the bottom 1/5.6, about 17.9 %, with a banner) never drag.
TEST_F(ColoringPanZoom, OnlyPressesAboveTheBottomStripDrag) {
    auto network = std::make_shared<ScriptedAdNetwork>();
    AdService::Install(network);
    GameObject::Create("Ads")->AddComponent<AdsController>();
    Frames(1);
    struct Case {
        bool banner;
        float heightFraction;
        bool drags;
    } cases[] = {{false, 0.10f, false}, {false, 0.15f, true}, {true, 0.15f, false}, {true, 0.19f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.banner ? "banner, " : "no banner, ") << c.heightFraction);
        if (c.banner) network->BannerLoaded.Emit();
        ASSERT_EQ(AdsController::Instance()->BannerLoaded(), c.banner);
        Place({0, 0}, 2400);
        const float y = c.heightFraction * static_cast<float>(window.height);
        Drag({540, y}, {500, y});  // 40 pixels to the left: the camera 100 units to the right
        EXPECT_NEAR(CamXY().x, c.drags ? 100.0f : 0.0f, 1e-3f);
    }
    AdService::Install(nullptr);
}

// Fingers moving apart zoom in around their midpoint: the world point that was under the
// previous midpoint is under the current one. The size moves by the distance's change x size /
// 400, kept 0.001 inside the range; the frame's final clamp then pulls a size below zoomOutMin up.
TEST_F(ColoringPanZoom, APinchZoomsAroundTheFingersMidpointWithinTheRange) {
    struct Case {
        float size;
        float distanceBefore, distanceAfter;  // pixels between the fingers
        float sizeAfter;
    } cases[] = {
        {800, 200, 240, 720.0f - 0.001f},   // 800 - 40 x 2
        {250, 200, 600, 200.0f},            // 250 - 400 x 0.625 = 0: zoomOutMin - 0.001, then clamped
        {2300, 600, 200, 2400.0f - 0.001f}  // 2300 + 400 x 5.75: past zoomOutMax
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "size " << c.size << ", " << c.distanceBefore << " -> "
                                          << c.distanceAfter << " pixels");
        const Vector2 before{500, 900}, after{560, 1000};  // the midpoints
        const Vector2 halfBefore{c.distanceBefore / 2, 0}, halfAfter{c.distanceAfter / 2, 0};
        TwoFingers(before - halfBefore, before + halfBefore);
        Place({100, -50}, c.size);
        const Vector3 grabbed = WorldAt(before);
        MoveFingers(after - halfAfter, after + halfAfter);
        EXPECT_FLOAT_EQ(Cam().orthographicSize, c.sizeAfter);
        const Vector3 under = WorldAt(after);
        EXPECT_NEAR(under.x, grabbed.x, 0.05f);
        EXPECT_NEAR(under.y, grabbed.y, 0.05f);
        EXPECT_TRUE(Pz().isZooming);
        LiftFingers(after - halfAfter, after + halfAfter);
        Frames(1);  // ended touches still count in their last frame: the release comes a frame later
        EXPECT_FALSE(Pz().isZooming);
    }
}

// After a pinch, the finger left on the screen does not drag; a new press after every finger
// was lifted does.
TEST_F(ColoringPanZoom, AfterAPinchOnlyAFreshPressDrags) {
    TwoFingers({400, 900}, {600, 900});
    window.TouchUp(2, {600, 900});
    Frames(1);
    const Vector2 rest = CamXY();
    window.TouchMove(1, {300, 700});
    Frames(1);
    EXPECT_EQ(CamXY(), rest);
    window.TouchUp(1, {300, 700});
    Frames(2);  // a frame with nothing down releases
    window.TouchDown(3, {300, 700});
    Frames(1);
    window.TouchMove(3, {340, 700});
    Frames(1);
    EXPECT_NEAR(CamXY().x, rest.x - 100.0f, 0.01f);
    window.TouchUp(3, {340, 700});
    Frames(1);
}

// Each axis moves only while the camera's centre stays strictly inside +-1024 on it.
TEST_F(ColoringPanZoom, ADragStopsPerAxisAtTheBounds) {
    struct Case {
        Vector2 camera;
        Vector2 finger;  // pixels the finger moves
        Vector2 expected;
    } cases[] = {
        {{1000, 0}, {-40, 40}, {1000, -100}},      // x would reach 1100: stays; y follows
        {{1000, 0}, {-8, 40}, {1020, -100}},       // 1020 is inside
        {{0, -1000}, {-40, 40}, {100, -1000}},     // y would reach -1100: stays; x follows
        {{-1000, 1000}, {40, -40}, {-1000, 1000}}  // both stay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "from (" << c.camera.x << ", " << c.camera.y << ") by ("
                                          << c.finger.x << ", " << c.finger.y << ")");
        Place(c.camera, 2400);
        Drag({540, 960}, Vector2{540, 960} + c.finger);
        EXPECT_NEAR(CamXY().x, c.expected.x, 1e-3f);
        EXPECT_NEAR(CamXY().y, c.expected.y, 1e-3f);
    }
}

// A notch away from the player zooms in by 200 of orthographic size; the result stays in range.
TEST_F(ColoringPanZoom, TheWheelZoomsBy200ANotchWithinTheRange) {
    struct Case {
        float size, notches, expected;
    } cases[] = {{1000, 1, 800}, {1000, -2.5f, 1500}, {300, 1, 200}, {2300, -1, 2400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size << " by " << c.notches << " notches");
        Place({0, 0}, c.size);
        window.Wheel(c.notches);
        Frames(1);
        EXPECT_FLOAT_EQ(Cam().orthographicSize, c.expected);
        Frames(1);
        EXPECT_FLOAT_EQ(Cam().orthographicSize, c.expected) << "one notch, one step";
    }
}

// The wheel zooms about the pointer: the world point under it stays under it, while the camera's
// centre stays inside +-1024; the farthest and closest zooms hold.
TEST_F(ColoringPanZoom, TheWheelZoomsAboutThePointer) {
    struct Case {
        Vector2 camera;
        float size, notches;
        Vector2 pointer;
        bool pinned;  // the point stays under the pointer (false: the bound stopped the camera)
    } cases[] = {
        {{0, 0}, 2400, 1, {100, 1500}, true},     {{200, -300}, 1000, 2, {900, 400}, true},
        {{0, 0}, 1000, -3, {1000, 1800}, true},   {{0, 0}, 300, 1, {540, 960}, true},  // clamped at 200
        {{1000, 0}, 2400, 1, {1070, 960}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "size " << c.size << " by " << c.notches << " at ("
                                          << c.pointer.x << ", " << c.pointer.y << ")");
        Place(c.camera, c.size);
        window.PointerMove(c.pointer);
        Frames(1);
        const Vector3 before = WorldAt(c.pointer);
        window.Wheel(c.notches);
        Frames(1);
        const Vector3 after = WorldAt(c.pointer);
        if (c.pinned) {
            EXPECT_NEAR(after.x, before.x, 0.05f);
            EXPECT_NEAR(after.y, before.y, 0.05f);
        } else {
            EXPECT_FLOAT_EQ(CamXY().x, PanZoom::kPanBound);
        }
        EXPECT_GE(Cam().orthographicSize, Pz().zoomOutMin);
        EXPECT_LE(Cam().orthographicSize, Pz().zoomOutMax);
    }
}

// A double tap flies the camera onto the tapped point, 3 times closer; the next flies back to the
// overview. Taps too far apart in time or place are no double tap.
TEST_F(ColoringPanZoom, ADoubleTapZoomsInOnThePointAndTheNextZoomsOut) {
    Place({0, 0}, 2400);
    const Vector2 point{300, 1200};
    const Vector3 world = WorldAt(point + Vector2{10, 0});  // the second tap's point
    Tap(point);
    Frames(3);
    Tap(point + Vector2{10, 0});
    Seconds(0.4f);
    EXPECT_NEAR(Cam().orthographicSize, 800.0f, 0.01f);
    EXPECT_NEAR(CamXY().x, world.x, 0.01f);
    EXPECT_NEAR(CamXY().y, world.y, 0.01f);
    Tap({540, 960});
    Tap({540, 960});
    Seconds(0.4f);
    EXPECT_NEAR(Cam().orthographicSize, 2400.0f, 0.01f);
    EXPECT_EQ(CamXY(), (Vector2{0, 0}));

    struct Case {
        const char* what;
        float pause;  // seconds between the taps
        Vector2 second;
    } cases[] = {{"too late", 0.35f, point}, {"too far", 0.0f, point + Vector2{0, 60}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place({0, 0}, 2400);
        Seconds(0.5f);
        Tap(point);
        Seconds(c.pause);
        Tap(c.second);
        Seconds(0.4f);
        EXPECT_EQ(Cam().orthographicSize, 2400.0f);
    }
}

// The arrows pan a quarter of the visible height; + and - zoom a wheel notch about the centre.
TEST_F(ColoringPanZoom, KeysPanAndZoom) {
    const auto press = [this](Key key) { PressKey(key); };
    Place({0, 0}, 1000);
    press(Key::Right);
    press(Key::Up);
    EXPECT_NEAR(CamXY().x, 500.0f, 1e-3f);
    EXPECT_NEAR(CamXY().y, 500.0f, 1e-3f);
    press(Key::Left);
    press(Key::Left);
    press(Key::Down);
    EXPECT_NEAR(CamXY().x, -500.0f, 1e-3f);
    EXPECT_NEAR(CamXY().y, 0.0f, 1e-3f);
    press(Key::Plus);
    EXPECT_FLOAT_EQ(Cam().orthographicSize, 800.0f);
    EXPECT_NEAR(CamXY().x, -500.0f, 1e-3f) << "about the centre";
    press(Key::Minus);
    press(Key::Minus);
    EXPECT_FLOAT_EQ(Cam().orthographicSize, 1200.0f);
}

// While a window is open, during the set-up or a hint run and after the finish, the wheel, a
// drag and a pinch change nothing, and a size out of range is left as it is.
TEST_F(ColoringPanZoom, NothingMovesWhileBlocked) {
    Window* dialog = nullptr;
    struct Case {
        const char* name;
        std::function<void()> enter;
        bool blocked;
    } cases[] = {
        {"nothing (the control)", [] {}, false},
        {"a window open",
         [&] {
             GameObject* object = GameObject::Create("Dialog");
             dialog = object->AddComponent<Window>();
             object->SetActive(false);
             dialog->Open();
         },
         true},
        {"the set-up", [&] { Open(Fixture("taps.svg")); }, true},
        {"a hint run",
         [&] {
             Svg()._FillNext_();
             Seconds(0.7f);  // the camera rests on the first part between two flights
         },
         true},
        {"the finish",
         [&] {
             Svg()._FillNextForce_();
             Seconds(1.0f + 2.3f + 0.1f);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileManager::DeleteStateData(*storage, "7");
        Open(Fixture("taps.svg"));
        Seconds(1.1f);
        c.enter();
        const bool flagged =
            Session().picture.inProgress || Session().picture.isDone || Window::IsWindowOpen();
        ASSERT_EQ(flagged, c.blocked);
        Place({300, 300}, 5000);
        window.Wheel(1);
        Drag({540, 960}, {440, 860});
        TwoFingers({400, 900}, {600, 900});
        MoveFingers({300, 900}, {700, 900});
        LiftFingers({300, 900}, {700, 900});
        if (c.blocked) {
            EXPECT_EQ(Cam().orthographicSize, 5000.0f);
            EXPECT_EQ(CamXY(), (Vector2{300, 300}));
        } else {
            EXPECT_LE(Cam().orthographicSize, Pz().zoomOutMax);
            EXPECT_NE(CamXY(), (Vector2{300, 300}));
        }
        if (dialog) {
            dialog->Close();
            dialog = nullptr;
            Frames(1);
            EXPECT_EQ(Cam().orthographicSize, Pz().zoomOutMax) << "clamped again once the window closed";
        }
    }
}

// The closest zoom shows the smallest colourable part of every picture at least 40 points across
// (the screen is 1280 points tall), and the farthest is the overview.
TEST_F(ColoringPanZoom, TheClosestZoomShowsTheSmallestPartAtLeast40PointsAcross) {
    std::vector<std::pair<std::string, std::string>> pictures = {
        {"generated, 3,000 shapes", GenerateBenchmarkDrawing(3000, 7, 100)}};
    // Every picture of the bundled catalog.
    const std::string bucket = std::string(HUELEAF_SOURCE_DIR) + "/assets/bucket/colorings/";
    const auto read = [](const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const std::optional<ColoringPack> catalog = ColoringPack::FromJson(read(bucket + "info.json"));
    ASSERT_TRUE(catalog && catalog->IsUsable());
    for (const ColoringItemData& entry : catalog->colorings)
        pictures.emplace_back(entry.id, read(bucket + "svg/" + entry.id + ".svg"));
    for (const auto& [name, svg] : pictures) {
        SCOPED_TRACE(name);
        Open(svg, "zoom");
        Seconds(1.1f);
        ASSERT_FALSE(Parts().empty());
        float narrowest = 1e9f;
        for (ImagePart* part : Parts()) {
            if (part->IsBlack() || part->IsWhite()) continue;
            const Vector2 size = part->ImageSize();
            narrowest = std::min(narrowest, std::min(size.x, size.y));
        }
        EXPECT_GE(narrowest * 1280.0f / (2.0f * Pz().zoomOutMin), 40.0f) << "narrowest part " << narrowest;
        EXPECT_GE(Pz().zoomOutMax, 2400.0f);
        window.Wheel(20);
        Frames(1);
        EXPECT_EQ(Cam().orthographicSize, Pz().zoomOutMin);
        window.Wheel(-20);
        Frames(1);
        EXPECT_EQ(Cam().orthographicSize, Pz().zoomOutMax);
    }
}

}  // namespace
}  // namespace hueleaf::coloring_test
