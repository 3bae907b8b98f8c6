// The picture loader on both of its paths: the thumbnail builder's load of a picture and the
// colouring scene's set-up, the real scene built headless on the same item.
#include "catalog/picture_loader.h"

#include <gtest/gtest.h>

#include "catalog/image_builder.h"
#include "coloring_scene.h"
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
        PictureLoadResult thumbnail = ImageBuilder::Load(Current());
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

        const PictureLoadResult thumbnail = ImageBuilder::Load(Current());
        EXPECT_EQ(thumbnail.status, c.status);
        EXPECT_EQ(thumbnail.error.empty(), c.status == PictureStatus::Ok) << thumbnail.error;
        EXPECT_EQ(thumbnail.Imported(), imported);
        EXPECT_EQ(thumbnail.GeometryCount(), Parts().size());
        EXPECT_EQ(log.Count("Picture 7: "), c.status == PictureStatus::Ok ? 0 : 1);
        if (c.status != PictureStatus::Ok) {
            EXPECT_TRUE(log.Contains("Picture 7: " + thumbnail.error));
        }
        // The thumbnails show what the scene shows: a picture without a colour to pick included.
        EXPECT_EQ(ImageBuilder::BuildColoredSprite(Current()) != nullptr, imported);
    }
}

}  // namespace
}  // namespace hueleaf::coloring_test
