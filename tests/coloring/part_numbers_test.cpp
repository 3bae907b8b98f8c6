// The numbers on the palette and on the parts: where a part's number goes (the point farthest
// inside what shows of it) and which numbers the scene writes at a zoom.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "catalog/part_label.h"
#include "catalog/picture_loader.h"
#include "coloring/part_numbers.h"
#include "coloring_scene.h"
#include "platform/job_system.h"
#include "vector/benchmark_drawing.h"

namespace hueleaf::coloring_test {
namespace {

// Axis-aligned rectangles as two triangles each, sharing their corners (drawing units).
Geometry Rects(std::initializer_list<Rect> rects, bool repeatVertices = false) {
    Geometry g;
    bool first = true;
    for (const Rect& r : rects) {
        const auto base = static_cast<uint32_t>(g.vertices.size());
        g.vertices.insert(
            g.vertices.end(),
            {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}});
        if (repeatVertices) {
            g.vertices.insert(g.vertices.end(), {{r.x, r.y}, {r.x + r.width, r.y + r.height}});
            g.indices.insert(g.indices.end(), {base, base + 1, base + 2, base + 4, base + 5, base + 3});
        } else {
            g.indices.insert(g.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
        if (first) {
            g.unclippedBounds = r;
            first = false;
        } else {
            Rect& b = g.unclippedBounds;
            const float x1 = std::max(b.x + b.width, r.x + r.width),
                        y1 = std::max(b.y + b.height, r.y + r.height);
            b.x = std::min(b.x, r.x);
            b.y = std::min(b.y, r.y);
            b.width = x1 - b.x;
            b.height = y1 - b.y;
        }
    }
    return g;
}

// One shape alone: its pole lies where the widest circle fits, found within a fortieth of the
// smaller side.
TEST(PartLabelLayout, TheNumberGoesWhereTheWidestCircleFits) {
    struct Case {
        const char* what;
        Geometry shape;
        Vector2 point;  // where the widest circle's centre lies (one of them)
        float radius;
        float along;  // how far the point may move along a band of equal room (0: not at all)
    } cases[] = {
        {"a square", Rects({{0, 0, 100, 100}}), {50, 50}, 50, 0},
        {"a square whose triangles repeat vertices", Rects({{0, 0, 100, 100}}, true), {50, 50}, 50, 0},
        // ##########
        // ##########
        // ##
        // ##          the tall arm is 40 wide, the foot 100 high: the foot's middle holds 50
        {"an L", Rects({{0, 0, 40, 300}, {40, 200, 260, 100}}), {150, 250}, 50, 100},
        {"a long bar", Rects({{0, 0, 400, 20}}), {200, 10}, 10, 190},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PartLabel label = PartLabelLayout::Of(c.shape);
        const float side = std::min(c.shape.unclippedBounds.width, c.shape.unclippedBounds.height);
        EXPECT_NEAR(label.radius, c.radius, side / 40.0f + 0.01f);
        EXPECT_NEAR(label.point.x, c.point.x, c.along + side / 20.0f);
        EXPECT_NEAR(label.point.y, c.point.y, side / 20.0f);
    }
}

// A later shape drawn over the middle of an earlier one pushes its number into what still shows;
// black outlines (skipped) get no room; a shape with nothing over it keeps its own pole.
TEST(PartLabelLayout, LaterShapesOverAPartMoveItsNumberToWhatShows) {
    const Geometry sky = Rects({{0, 0, 400, 400}});
    const Geometry sun = Rects({{0, 0, 300, 400}});  // covers all but the right 100
    const Geometry stroke = Rects({{395, 0, 10, 400}});
    const Geometry far = Rects({{1000, 1000, 60, 60}});
    const std::vector<PartLabel> labels =
        PartLabelLayout::OfPicture({&sky, &sun, &stroke, &far}, {false, false, true, false});
    ASSERT_EQ(labels.size(), 4u);
    // What shows of the sky: 300..395 across (the stroke covers 395..400), the whole height.
    EXPECT_GT(labels[0].point.x, 300.0f);
    EXPECT_LT(labels[0].point.x, 395.0f);
    EXPECT_NEAR(labels[0].radius, 47.5f, 2.5f);
    // The sun under the stroke only at its far side: its own pole.
    EXPECT_NEAR(labels[1].point.x, 150.0f, 8.0f);
    EXPECT_NEAR(labels[1].radius, 150.0f, 8.0f);
    EXPECT_EQ(labels[2].radius, 0.0f);
    EXPECT_NEAR(labels[3].point.x, 1030.0f, 2.0f);
    EXPECT_NEAR(labels[3].radius, 30.0f, 1.5f);
}

bool Covers(const Geometry& g, Vector2 p) {
    for (size_t t = 0; t + 2 < g.indices.size(); t += 3) {
        const Vector2 a = g.vertices[g.indices[t]], b = g.vertices[g.indices[t + 1]],
                      c = g.vertices[g.indices[t + 2]];
        const auto side = [p](Vector2 u, Vector2 v) {
            return (v.x - u.x) * (p.y - u.y) - (v.y - u.y) * (p.x - u.x);
        };
        const float s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
        if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) return true;
    }
    return false;
}

// A generated picture of many overlapping parts, laid out over a job system and on one thread:
// the same labels, each numbered part's point on it and on no part drawn later, and most parts
// given room.
TEST(PartLabelLayout, APicturesLabelsLieOnWhatShowsWhateverTheThreads) {
    SvgImportResult imported = ImportSvg(GenerateBenchmarkDrawing(400, 3), ColoringImportSettings());
    const std::vector<Geometry> geometries = TessellateScene(imported.scene, ColoringTessellationOptions());
    std::vector<const Geometry*> pointers;
    std::vector<bool> skip;
    for (const Geometry& g : geometries) {
        pointers.push_back(&g);
        skip.push_back(g.isStroke);
    }
    const std::vector<PartLabel> alone = PartLabelLayout::OfPicture(pointers, skip);
    JobSystem jobs(3);
    const std::vector<PartLabel> spread = PartLabelLayout::OfPicture(pointers, skip, &jobs);
    ASSERT_EQ(alone.size(), geometries.size());
    ASSERT_EQ(spread.size(), geometries.size());
    size_t roomy = 0, numbered = 0;
    for (size_t i = 0; i < geometries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(spread[i].point.x, alone[i].point.x);
        EXPECT_EQ(spread[i].point.y, alone[i].point.y);
        EXPECT_EQ(spread[i].radius, alone[i].radius);
        if (skip[i]) {
            EXPECT_EQ(alone[i].radius, 0.0f);
            continue;
        }
        ++numbered;
        if (alone[i].radius == 0.0f) continue;
        ++roomy;
        EXPECT_TRUE(Covers(geometries[i], alone[i].point)) << alone[i].point.x << ", " << alone[i].point.y;
        for (size_t later = i + 1; later < geometries.size(); ++later)
            EXPECT_FALSE(Covers(geometries[later], alone[i].point)) << "under " << later;
    }
    EXPECT_GT(roomy * 10, numbered * 9);
}

class ColoringNumbers : public ColoringScene {
  protected:
    void SetUp() override {
        ColoringScene::SetUp();
        Open(Fixture("taps.svg"));
        Seconds(1.1f);
    }
    PartNumbers& Numbers() const { return *FindObjectOfType<PartNumbers>(); }
    std::vector<int> Shown() const {
        std::vector<int> numbers;
        for (const PartNumbers::Shown& s : Numbers().shown()) numbers.push_back(s.number);
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }
    static void Place(Vector2 position, float size) {
        Camera::main()->transform().SetPosition({position.x, position.y, -10.0f});
        Camera::main()->orthographicSize = size;
    }
};

// The palette's buttons show 1..N; the parts of the selected colour that are uncoloured and have
// room at this zoom show that number inside what shows of them; with the setting, every colour's.
TEST_F(ColoringNumbers, UncolouredPartsWithRoomShowTheirColoursNumber) {
    std::vector<std::string> faces;
    for (ColorSelectionButton* b : Buttons()) faces.push_back(b->numberText->text);
    EXPECT_EQ(faces, (std::vector<std::string>{"1", "2", "3"}));

    Frames(1);
    EXPECT_EQ(Shown(), (std::vector<int>{1, 1}));  // red A and red B
    // A's number is where B (drawn over it) leaves it room: outside B's square; B's is its middle.
    const Vector3 a = Part(1).LabelPos(), b = Part(2).LabelPos();
    EXPECT_TRUE(a.x > -824 && a.x < -224 && a.y > 224 && a.y < 824) << a.x << ", " << a.y;
    EXPECT_FALSE(a.x > -524 && a.y < 524) << a.x << ", " << a.y;
    EXPECT_NEAR(b.x, -224.0f, 6.0f);
    EXPECT_NEAR(b.y, 224.0f, 6.0f);
    TapWorld({-724, 724});  // A coloured
    EXPECT_EQ(Shown(), (std::vector<int>{1}));
    Svg().ChangeColorToPaint(Svg().colors[1]);
    Frames(1);
    EXPECT_EQ(Shown(), (std::vector<int>{2}));

    // Every colour: the green column, 100 wide, has no room at the overview (it needs 14 of 1280
    // points, 52.5 units at size 2400) but has at size 800 once it is on screen.
    Svg().numbersForAll = true;
    Frames(1);
    EXPECT_EQ(Shown(), (std::vector<int>{1, 2}));
    const Vector3 green = Part(5).LabelPos();
    Place({green.x + 300.0f, green.y}, 800);
    Frames(1);
    EXPECT_EQ(Shown(), (std::vector<int>{3})) << "only the green column is on screen there";

    // The finished page shows none.
    Svg()._FillNextForce_();
    Seconds(4.0f);
    EXPECT_TRUE(Numbers().shown().empty());
}

}  // namespace
}  // namespace hueleaf::coloring_test
