// `hueleaf-catalog trace` run as a process on generated scans.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "catalog/sample_scan.h"
#include "run_tool.h"
#include "test_support.h"
#include "vector/vector.h"

namespace hueleaf {
namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& fragment) {
    return text.find(fragment) != std::string::npos;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    test::WriteText(path, std::string(bytes.begin(), bytes.end()));
}

TEST(CatalogTraceTool, WritesTheInkAsADrawingAndSaysWhatItDid) {
    test::ScratchFolder folder{"catalog-trace"};
    const GreyImage scan =
        DrawSampleScan({.width = 320, .height = 240, .columns = 2, .rows = 2, .grain = 20, .dust = 12});
    WriteBytes(folder.File("scan.jpg"), EncodeGreyJpeg(scan, 75));
    const test::ToolRun run =
        test::RunTool(HUELEAF_CATALOG_TOOL, {"trace", folder.File("scan.jpg"), folder.File("scan.svg")});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* note : {"decoded JPEG page of 320 x 240 pixels", "(Otsu)", "specks", "traced", "wrote"})
        EXPECT_TRUE(Contains(run.output, note)) << note << " in " << run.output;
    const SvgImportResult imported = ImportSvg(test::ReadText(folder.File("scan.svg")));
    ASSERT_TRUE(imported.ok) << imported.error;
    EXPECT_EQ(imported.scene.viewBox.width, 320);
    EXPECT_EQ(imported.scene.viewBox.height, 240);
    EXPECT_FALSE(imported.scene.shapes.empty());
}

TEST(CatalogTraceTool, RefusesWhatItCannotTraceAndWritesNothing) {
    test::ScratchFolder folder{"catalog-trace-refused"};
    std::vector<uint8_t> png =
        EncodeGreyPng(DrawSampleScan({.width = 100, .height = 100, .columns = 1, .rows = 1}));
    png.resize(png.size() / 2);
    WriteBytes(folder.File("cut.png"), png);
    const test::ToolRun cut =
        test::RunTool(HUELEAF_CATALOG_TOOL, {"trace", folder.File("cut.png"), folder.File("out.svg")});
    EXPECT_EQ(cut.exitCode, 1);
    EXPECT_TRUE(Contains(cut.output, "cut.png: error: The PNG is truncated or damaged")) << cut.output;
    const test::ToolRun missing =
        test::RunTool(HUELEAF_CATALOG_TOOL, {"trace", folder.File("none.jpg"), folder.File("out.svg")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(Contains(missing.output, "cannot read")) << missing.output;
    EXPECT_FALSE(fs::exists(folder.File("out.svg")));
    EXPECT_EQ(test::RunTool(HUELEAF_CATALOG_TOOL, {"trace", folder.File("cut.png")}).exitCode, 2);
}

}  // namespace
}  // namespace hueleaf
