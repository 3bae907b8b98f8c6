/*
 * Runs each .svg file in the UI art folder through import, tessellation, sprite building and a
 * real render, then judges the picture by counting lit pixels in the frame read back. Nothing
 * carries over between files but the tally checked at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/log.h"
#include "render_fixture.h"
#include "vector/vector.h"

namespace hueleaf::testing {
namespace {

// Every SVG of our UI art imports without warnings, tessellates, and draws as a sprite that
// covers part of its rect (and not all of it, for the round ones).
TEST_F(RenderTest, UiArtImportsAndDraws) {
    const std::filesystem::path folder = std::filesystem::path(HUELEAF_SOURCE_DIR) / "assets" / "ui";
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".svg") continue;
        const std::string name = entry.path().filename().string();
        // Must exist before the import, so that the count below sees messages from import,
        // tessellation and sprite building alike.
        Log::ScopedCapture log;
        std::ifstream file(entry.path());
        std::stringstream text;
        text << file.rdbuf();
        const SvgImportResult imported = ImportSvg(text.str());
        // A failed ASSERT ends the whole test, leaving later files unchecked; the EXPECTs below
        // let the loop go on.
        ASSERT_TRUE(imported.ok) << name << ": " << imported.error;
        const std::vector<Geometry> shapes = TessellateScene(imported.scene);
        ASSERT_FALSE(shapes.empty()) << name;
        std::shared_ptr<Sprite> sprite = BuildSprite(shapes, SpriteSettings{.name = name});
        EXPECT_EQ(log.Count("arning"), 0) << name;

        RenderList list = List();
        UiDraw image;
        image.image.rect = {0, 0, kSize, kSize};
        image.image.sprite = sprite;
        image.image.preserveAspect = true;
        list.ui.push_back(image);
        const Frame f = RenderAndRead(list);
        int covered = 0;
        // Four bytes a pixel, alpha ignored: (10, 10, 10) sums to 30 and is not counted, (11, 10,
        // 10) is.
        for (size_t i = 0; i < f.rgba.size(); i += 4)
            covered += f.rgba[i] + f.rgba[i + 1] + f.rgba[i + 2] > 30;
        EXPECT_GT(covered, kSize * kSize / 50) << name;
        const bool round = name.find("ring") != std::string::npos ||
                           name.find("circle") != std::string::npos || name.find("face") != std::string::npos;
        if (round) {
            EXPECT_LT(covered, kSize * kSize * 85 / 100) << name;
        }
        ++checked;
    }
    // Without this, a folder holding no SVGs would pass with nothing checked.
    EXPECT_GE(checked, 8);
}

}  // namespace
}  // namespace hueleaf::testing
