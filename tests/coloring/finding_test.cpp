// Finding what is left: the "where" control, the long press on the selected palette button and F,
// which fly to the selected colour's nearest part out of sight and ring it; and the rings around
// the picture's last parts.
//
// taps.svg: red A (part 1, centre (-524, 524)) and red B (part 2, centre (-224, 224)), 600 units
// a side; blue (part 3, 400 a side); the green column (part 5, 100 wide).
#include <gtest/gtest.h>

#include "coloring/part_rings.h"
#include "coloring_scene.h"

namespace hueleaf::coloring_test {
namespace {

class ColoringFinding : public ColoringScene {
  protected:
    void SetUp() override {
        ColoringScene::SetUp();
        Open(Fixture("taps.svg"));
        Seconds(1.1f);
    }
    static void Place(Vector2 position, float size) {
        Camera::main()->transform().SetPosition({position.x, position.y, -10.0f});
        Camera::main()->orthographicSize = size;
    }
    static Vector2 CamXY() { return Camera::main()->transform().position().XY(); }
    bool WhereShown() const { return Svg().whereButton->activeSelf(); }
    size_t Rings() const { return FindObjectOfType<PartRings>()->ShownCount(); }
};

// "Where" shows only while a part of the selected colour is off screen or under 40 points across;
// each way of using it flies to the nearest such part, which then pulses for a while.
TEST_F(ColoringFinding, WhereFliesToTheNearestPartOutOfSightAndRingsIt) {
    Frames(1);
    EXPECT_FALSE(WhereShown()) << "both red squares are in view and 160 points across";
    EXPECT_EQ(Rings(), 0u);

    struct Case {
        const char* how;
        std::function<void()> use;
    } cases[] = {
        {"the control", [this] { Svg().whereButton->GetComponent<Button>()->Press(); }},
        {"F", [this] { PressKey(Key::F); }},
        {"a long press on the selected button",
         [this] {
             const Vector2 at = Buttons().at(0)->rectTransform->ScreenRect().center();
             window.PointerDown(at);
             Seconds(ColorSelectionButton::kLongPressSeconds + 0.05f);
             window.PointerUp(at);
             Frames(1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Place({800, -800}, 400);  // both red squares off screen; B is nearer
        Frames(1);
        ASSERT_TRUE(WhereShown());
        c.use();
        Seconds(SVGController::kWhereFlight + 0.1f);
        EXPECT_NEAR(CamXY().x, Part(2).ImagePos().x, 0.5f);
        EXPECT_NEAR(CamXY().y, Part(2).ImagePos().y, 0.5f);
        EXPECT_EQ(Rings(), 1u) << "the part found pulses";
        Seconds(SVGController::kPulseSeconds);
        EXPECT_EQ(Rings(), 0u);
    }

    // A long press on another colour's button only chooses it, as a tap does.
    Place({800, -800}, 400);
    Frames(1);
    const Vector2 blue = Buttons().at(1)->rectTransform->ScreenRect().center();
    window.PointerDown(blue);
    Seconds(ColorSelectionButton::kLongPressSeconds + 0.1f);
    window.PointerUp(blue);
    Seconds(SVGController::kWhereFlight);
    EXPECT_EQ(CamXY(), (Vector2{800, -800}));

    // Small at this zoom: the green column is 100 units wide, 26 points at the overview.
    Svg().ChangeColorToPaint(Svg().colors[2]);
    Place({0, 0}, 2400);
    Frames(1);
    EXPECT_TRUE(WhereShown());
    EXPECT_TRUE(Svg().ShowWhereLeft());
    Seconds(SVGController::kWhereFlight + 0.1f);
    EXPECT_GE(100.0f * 640.0f / Camera::main()->orthographicSize, SVGController::kSmallPoints);
    EXPECT_FALSE(WhereShown()) << "nothing of green is out of sight now";
    EXPECT_FALSE(Svg().ShowWhereLeft());
}

// Fewer than three parts left in the whole picture (four count: A, B, blue, green): each has a
// ring until it is coloured.
TEST_F(ColoringFinding, TheLastTwoPartsAreRinged) {
    Place({0, 0}, 2400);
    TapWorld({-724, 724});  // red A: three left
    Frames(1);
    EXPECT_EQ(Rings(), 0u);
    TapWorld({-24, 24});  // red B: two left
    Frames(1);
    EXPECT_EQ(Rings(), 2u);
    Svg().ChangeColorToPaint(Svg().colors[1]);
    TapWorld({476, 624});  // blue: the green column alone
    Frames(1);
    EXPECT_EQ(Rings(), 1u);
}

}  // namespace
}  // namespace hueleaf::coloring_test
