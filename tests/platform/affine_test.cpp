// The shared 2D affine transform: composition order, the TRS construction, inversion and the
// mapping of rectangles.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "platform/affine.h"

namespace hueleaf {
namespace {

constexpr float kTolerance = 1e-4f;

void ExpectNear(Vector2 got, Vector2 want) {
    EXPECT_NEAR(got.x, want.x, kTolerance);
    EXPECT_NEAR(got.y, want.y, kTolerance);
}

// A few transforms that do not commute with one another.
const std::vector<Affine2D>& Samples() {
    static const std::vector<Affine2D> samples = {
        Affine2D::TRS({3, -2}, 30, {2, 0.5f}), Affine2D::Translation(-7, 11), Affine2D::Scaling(-1, 4),
        Affine2D{{1, 0.25f, -0.5f, 1, 2, 3}},  // a skew
        Affine2D::RotationAbout({5, 5}, -120),
    };
    return samples;
}

TEST(PlatformAffine, ComposeAppliesTheRightOneFirst) {
    const Vector2 points[] = {{0, 0}, {1, 0}, {-3.5f, 8}};
    for (const Affine2D& a : Samples())
        for (const Affine2D& b : Samples())
            for (Vector2 p : points) ExpectNear(Compose(a, b).Apply(p), a.Apply(b.Apply(p)));
    // Order matters: moving then scaling is not scaling then moving.
    const Affine2D move = Affine2D::Translation(1, 0), scale = Affine2D::Scaling(2, 2);
    EXPECT_EQ(Compose(scale, move).Apply({0, 0}), (Vector2{2, 0}));
    EXPECT_EQ(Compose(move, scale).Apply({0, 0}), (Vector2{1, 0}));
}

TEST(PlatformAffine, TrsScalesThenTurnsThenMoves) {
    const Affine2D m = Affine2D::TRS({10, 20}, 90, {2, 3});
    ExpectNear(m.Apply({1, 0}), {10, 22});  // (2, 0) turned a quarter counter-clockwise
    ExpectNear(m.Apply({0, 1}), {7, 20});   // (0, 3) turned to (-3, 0)
    ExpectNear(RotateVector({2, 0}, 90), {0, 2});
    // A turn about a centre leaves the centre where it is.
    ExpectNear(Affine2D::RotationAbout({5, -1}, 73).Apply({5, -1}), {5, -1});
}

TEST(PlatformAffine, InverseUndoesTheTransformAndRefusesSingularOnes) {
    for (const Affine2D& a : Samples()) {
        const std::optional<Affine2D> inverse = a.Inverse();
        ASSERT_TRUE(inverse);
        for (Vector2 p : {Vector2{0, 0}, Vector2{4, -9}}) {
            ExpectNear(inverse->Apply(a.Apply(p)), p);
            ExpectNear(a.Apply(inverse->Apply(p)), p);
        }
    }
    EXPECT_FALSE(Affine2D::TRS({1, 1}, 45, {0, 1}).Inverse());  // a zero scale flattens the plane
    EXPECT_FALSE((Affine2D{{1, 2, 2, 4, 0, 0}}).Inverse());     // both columns along one line
    EXPECT_FALSE(Affine2D::Scaling(INFINITY, 1).Inverse());
}

TEST(PlatformAffine, RectanglesMapToTheBoundsOfTheirCorners) {
    const Rect r{1, 2, 4, 2};
    EXPECT_EQ(Affine2D::Translation(10, 0).MapRect(r), (Rect{11, 2, 4, 2}));
    // A quarter turn about the origin: x in -4..-2, y in 1..5.
    const Rect turned = Affine2D::TRS({0, 0}, 90, {1, 1}).MapRect(r);
    EXPECT_NEAR(turned.x, -4, kTolerance);
    EXPECT_NEAR(turned.y, 1, kTolerance);
    EXPECT_NEAR(turned.width, 2, kTolerance);
    EXPECT_NEAR(turned.height, 4, kTolerance);
    // RectToRect puts one rectangle's corners on the other's.
    const Rect to{-1, -1, 2, 2};
    const Affine2D fit = Affine2D::RectToRect(r, to);
    EXPECT_EQ(fit.Apply({r.xMin(), r.yMin()}), (Vector2{to.xMin(), to.yMin()}));
    EXPECT_EQ(fit.Apply({r.xMax(), r.yMax()}), (Vector2{to.xMax(), to.yMax()}));
    EXPECT_EQ(fit.MapRect(r), to);
}

}  // namespace
}  // namespace hueleaf
