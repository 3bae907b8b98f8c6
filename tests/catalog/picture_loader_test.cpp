// The picture loader on both of its paths: the thumbnail builder's load of a picture and the
// colouring scene's set-up, the real scene built headless on the same item.
#include "catalog/picture_loader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "catalog/image_builder.h"
#include "catalog/picture_load_job.h"
#include "coloring_scene.h"
#include "platform/job_queue.h"
#include "platform/log.h"
#include "vector/benchmark_drawing.h"

namespace hueleaf::coloring_test {
namespace {

using CatalogPictureLoader = ColoringScene;

ColoringItem& Current() {
    return *Session().picture.currentColoringItem;
}

void ExpectSameSprite(const Sprite& part, const Sprite& thumbnail) {
    ASSERT_EQ(part.vertices.size(), thumbnail.vertices.size());
    for (size_t v = 0; v < part.vertices.size(); ++v) {
        const SpriteVertex& a = part.vertices[v];
        const SpriteVertex& b = thumbnail.vertices[v];
        ASSERT_EQ(a.position, b.position) << "vertex " << v;
        ASSERT_TRUE(a.color.ExactlyEquals(b.color)) << "vertex " << v;
        ASSERT_EQ(a.uv, b.uv) << "vertex " << v;
        ASSERT_EQ(a.textured, b.textured) << "vertex " << v;
    }
    EXPECT_EQ(part.indices, thumbnail.indices);
    ASSERT_EQ(part.texture != nullptr, thumbnail.texture != nullptr);
    if (part.texture) {
        EXPECT_TRUE(part.texture->rgba == thumbnail.texture->rgba) << "gradient atlas";
    }
}

// Every part of the scene is the thumbnails' geometry of the same index: its triangles and
// colours as a sprite, its palette colour, its place.
TEST_F(CatalogPictureLoader, SceneAndThumbnailsBuildTheSameGeometryFromOneDrawing) {
    struct Case {
        const char* name;
        std::string svg;
    };
    const Case cases[] = {
        {"every kind of part", Fixture("kinds.svg")},
        {"several runs of shapes, strokes and gradients", GenerateBenchmarkDrawing(150, 11, 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.svg);
        ASSERT_EQ(Svg().pictureStatus, PictureStatus::Ok);
        PictureLoadResult thumbnail = ImageBuilder::Load(*storage, Current());
        ASSERT_EQ(thumbnail.status, PictureStatus::Ok);
        const std::vector<Geometry> geometries = thumbnail.TakeGeometries();
        const std::vector<ImagePart*> parts = Parts();
        ASSERT_EQ(parts.size(), geometries.size());
        ASSERT_GT(parts.size(), 0u);
        for (size_t i = 0; i < parts.size(); ++i) {
            SCOPED_TRACE(::testing::Message() << "part " << i);
            const Geometry& g = geometries[i];
            EXPECT_TRUE(parts[i]->originalColor.ExactlyEquals(g.PaletteColor()));
            const Vector3 p = parts[i]->transform().position();
            const Rect& b = g.unclippedBounds;
            EXPECT_FLOAT_EQ(p.x, b.x + b.width * 0.5f - 1024.0f);
            EXPECT_FLOAT_EQ(p.y, -b.y - b.height * 0.5f + 1024.0f);
            ExpectSameSprite(*parts[i]->myImage->sprite, *BuildSprite(g, ColoringSpriteSettings()));
        }
    }
}

// A drawing that does not load gives the same status on both paths and one log line per load.
TEST_F(CatalogPictureLoader, BadDrawingsGiveTheSameStatusOnBothPaths) {
    struct Case {
        const char* name;
        std::optional<std::string> svg;
        PictureStatus status;
    };
    const Case cases[] = {
        {"no drawing on the device", std::nullopt, PictureStatus::NoDrawing},
        {"empty text", "", PictureStatus::ImportFailed},
        {"broken XML", Fixture("broken.svg"), PictureStatus::ImportFailed},
        {"no svg root", "<html/>", PictureStatus::ImportFailed},
        {"only black and white shapes",
         R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
              <defs><linearGradient id="k"><stop offset="0" stop-color="#000"/>
              <stop offset="1" stop-color="#f00"/></linearGradient></defs>
              <rect width="100" height="100" fill="#fff"/><rect width="50" height="5" fill="#000"/>
              <rect y="50" width="50" height="5" fill="url(#k)"/></svg>)svg",
         PictureStatus::NoColorableShape},
        {"no shape at all", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"/>)",
         PictureStatus::NoColorableShape},
        {"a fill past the tessellation's budget", GenerateTangledPath(1500, 22, 40),
         PictureStatus::TooComplex},
        {"one colourable shape",
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"><rect width="9" height="9" fill="#0a0"/></svg>)",
         PictureStatus::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool imported = c.status == PictureStatus::Ok || c.status == PictureStatus::NoColorableShape;
        Log::ScopedCapture log;
        Open(c.svg);
        EXPECT_EQ(Svg().pictureStatus, c.status);
        EXPECT_EQ(Svg().imageParts.has_value(), imported);
        EXPECT_EQ(log.Count("Colouring scene, picture 7: "), c.status == PictureStatus::Ok ? 0 : 1);

        const PictureLoadResult thumbnail = ImageBuilder::Load(*storage, Current());
        EXPECT_EQ(thumbnail.status, c.status);
        EXPECT_EQ(thumbnail.error.empty(), c.status == PictureStatus::Ok) << thumbnail.error;
        EXPECT_EQ(thumbnail.Imported(), imported);
        EXPECT_EQ(thumbnail.GeometryCount(), Parts().size());
        // The thumbnail takes the scene's own load: its failure was logged once, by the scene.
        EXPECT_EQ(log.Count("Picture 7: "), 0);
        if (c.status != PictureStatus::Ok) {
            EXPECT_EQ(log.Count(thumbnail.error), 1);
        }
        // The thumbnails show what the scene shows: a picture without a colour to pick included.
        EXPECT_EQ(ImageBuilder::BuildColoredSprite(*storage, Current()) != nullptr, imported);
    }
}

// The load's budget: past its work or memory limit the drawing is refused, a cancelled one reads
// abandoned (logged as information only), and the same drawing loads within the defaults.
TEST(CatalogPictureBudget, ALoadPastItsLimitsIsRefusedAndACancelledOneAbandoned) {
    const std::string tangled = GenerateTangledPath(300, 5);
    TessellationBudget cancelled;
    cancelled.Cancel();
    struct Case {
        const char* name;
        PictureLoadSettings settings;
        PictureStatus status;
        const char* error;
    };
    const Case cases[] = {
        {"work", {.workBudget = 20'000}, PictureStatus::TooComplex, "work units"},
        {"memory", {.memoryBudget = 4096}, PictureStatus::TooComplex, "MB"},
        {"cancelled", {.budget = &cancelled}, PictureStatus::Abandoned, "abandoned"},
        {"defaults", {}, PictureStatus::Ok, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log::ScopedCapture log;
        const PictureLoadResult loaded = LoadPicture(tangled, c.settings);
        EXPECT_EQ(loaded.status, c.status);
        EXPECT_NE(loaded.error.find(c.error), std::string::npos) << loaded.error;
        EXPECT_EQ(loaded.GeometryCount(), c.status == PictureStatus::Ok ? 1u : 0u);
        const bool error = c.status == PictureStatus::TooComplex;
        EXPECT_EQ(log.Lines().size() == 1 && log.Lines()[0].level == LogLevel::Error, error);
    }
}

// A load on a queue that goes (the app quitting) stops at once, however long its drawing would
// take; one posted after it never runs.
TEST(CatalogPictureLoadJob, AQueueThatGoesStopsTheLoadItRuns) {
    const PictureLoadSettings unbounded{.workBudget = UINT64_MAX, .memoryBudget = UINT64_MAX};
    std::optional<JobQueue> jobs(std::in_place, 1);
    const auto running = PictureLoadJob::Start(&*jobs, GenerateTangledPath(1500, 22, 40), unbounded);
    const auto queued = PictureLoadJob::Start(&*jobs, GenerateTangledPath(10, 1), unbounded);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(running->Done());
    const auto start = std::chrono::steady_clock::now();
    jobs.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    ASSERT_TRUE(running->Done());
    EXPECT_EQ(running->Take().status, PictureStatus::Abandoned);
    EXPECT_FALSE(queued->Done());
}

// A drawing made for another size is fitted as if its root carried one uniform transform: the
// same geometry as the drawing scaled by hand in its own text, the shorter side centred.
TEST(CatalogPictureFit, ADrawingOfAnotherSizeIsScaledUniformlyBeforeTessellation) {
    const std::string body =
        "<defs><linearGradient id='g' gradientUnits='userSpaceOnUse' x1='10' y1='0' x2='40' y2='0'>"
        "<stop offset='0' stop-color='#f00'/><stop offset='1' stop-color='#00f'/></linearGradient></defs>"
        "<rect x='10' y='5' width='80' height='40' fill='#8c8' stroke='#000' stroke-width='2'/>"
        "<circle cx='25' cy='25' r='15' fill='url(#g)'/>";
    const std::string small =
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 100 50'>" + body + "</svg>";
    // 2048 / 100 = 20.48; the 50 units tall drawing spans 1024 units, centred: 512 above and below.
    const std::string byHand =
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 2048 2048'>"
        "<g transform='translate(0 512) scale(20.48)'>" +
        body + "</g></svg>";
    PictureLoadResult fitted = LoadPicture(small, {.fitAcross = 2048.0f});
    PictureLoadResult expected = LoadPicture(byHand);
    ASSERT_EQ(fitted.status, PictureStatus::Ok);
    ASSERT_EQ(expected.status, PictureStatus::Ok);
    EXPECT_EQ(fitted.info.viewBox.width, 2048.0f);
    const std::vector<Geometry> a = fitted.TakeGeometries();
    const std::vector<Geometry> b = expected.TakeGeometries();
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(a.size(), 3u);  // the rect's fill and stroke, the circle
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "geometry " << i);
        EXPECT_NEAR(a[i].unclippedBounds.x, b[i].unclippedBounds.x, 0.01f);
        EXPECT_NEAR(a[i].unclippedBounds.y, b[i].unclippedBounds.y, 0.01f);
        EXPECT_NEAR(a[i].unclippedBounds.width, b[i].unclippedBounds.width, 0.01f);
        EXPECT_NEAR(a[i].unclippedBounds.height, b[i].unclippedBounds.height, 0.01f);
        EXPECT_EQ(a[i].vertices.size(), b[i].vertices.size());
        EXPECT_TRUE(a[i].PaletteColor().ExactlyEquals(b[i].PaletteColor()));
    }
    EXPECT_NEAR(a[0].unclippedBounds.x, 10 * 20.48f, 0.01f);
    EXPECT_NEAR(a[0].unclippedBounds.y, 512 + 5 * 20.48f, 0.01f);
    // The gradient runs where the scaled drawing puts it.
    ASSERT_TRUE(a[2].hasGradient);
    const Vector2 start = a[2].gradient.transform.Apply(a[2].gradient.start);
    const Vector2 startByHand = b[2].gradient.transform.Apply(b[2].gradient.start);
    EXPECT_NEAR(start.x, startByHand.x, 0.01f);
    EXPECT_NEAR(start.y, startByHand.y, 0.01f);

    // A drawing already 2048 units across is left as it is.
    PictureLoadResult square = LoadPicture(byHand, {.fitAcross = 2048.0f});
    const std::vector<Geometry> c = square.TakeGeometries();
    ASSERT_EQ(c.size(), b.size());
    for (size_t i = 0; i < c.size(); ++i) EXPECT_EQ(c[i].vertices, b[i].vertices);
}

}  // namespace
}  // namespace hueleaf::coloring_test
