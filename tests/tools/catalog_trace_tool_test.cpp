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

// The bytes reach WriteText in a std::string built from the iterator pair, so its length comes
// from the vector and a zero byte inside a JPEG or PNG does not end the data early.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    test::WriteText(path, std::string(bytes.begin(), bytes.end()));
}

// The result is judged by reading the SVG back through ImportSvg, so the drawing has to load and
// hold shapes; a file that merely exists would not pass.
TEST(CatalogTraceTool, WritesTheInkAsADrawingAndSaysWhatItDid) {
    test::ScratchFolder folder{"catalog-trace"};
    const GreyImage scan =
        DrawSampleScan({.width = 320, .height = 240, .columns = 2, .rows = 2, .grain = 20, .dust = 12});
    WriteBytes(folder.File("scan.jpg"), EncodeGreyJpeg(scan, 75));
    const test::ToolRun run =
        test::RunTool(HUELEAF_CATALOG_TOOL, {"trace", folder.File("scan.jpg"), folder.File("scan.svg")});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Each note is looked for on its own, so the loop does not pin their order. The size in the
    // first note is the width and height given to DrawSampleScan.
    for (const char* note : {"decoded JPEG page of 320 x 240 pixels", "(Otsu)", "specks", "traced", "wrote"})
        EXPECT_TRUE(Contains(run.output, note)) << note << " in " << run.output;
    const SvgImportResult imported = ImportSvg(test::ReadText(folder.File("scan.svg")));
    ASSERT_TRUE(imported.ok) << imported.error;
    // Tracing leaves one user unit per scan pixel: a scan of 320 x 240 pixels gives a viewBox of
    // 320 x 240.
    EXPECT_EQ(imported.scene.viewBox.width, 320);
    EXPECT_EQ(imported.scene.viewBox.height, 240);
    EXPECT_FALSE(imported.scene.shapes.empty());
}

TEST(CatalogTraceTool, AScannedPageImportsStraightToAPictureAndABrokenOneIsRefused) {
    test::ScratchFolder folder{"catalog-trace-import"};
    const GreyImage scan =
        DrawSampleScan({.width = 600, .height = 600, .columns = 2, .rows = 2, .grain = 20, .dust = 12});
    // Kept in a variable because the truncated scan further down is cut from these same bytes:
    // length is the only difference between the page that imports and the one that is refused.
    const std::vector<uint8_t> jpeg = EncodeGreyJpeg(scan, 80);
    WriteBytes(folder.File("scan.jpg"), jpeg);
    const test::ToolRun run = test::RunTool(
        HUELEAF_CATALOG_TOOL, {"import", folder.File("scan.jpg"), folder.File("page.svg"), "--seed", "2"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The tracing's notes come first, then the import's, then the review's verdict.
    EXPECT_LT(run.output.find("(Otsu)"), run.output.find("line art")) << run.output;
    EXPECT_TRUE(Contains(run.output, "wrote " + folder.File("page.svg"))) << run.output;
    const SvgImportResult imported = ImportSvg(test::ReadText(folder.File("page.svg")));
    ASSERT_TRUE(imported.ok) << imported.error;
    EXPECT_GT(imported.scene.shapes.size(), 2u);

    // A scan cut short is no page: refused with the tracer's reason, nothing written.
    WriteBytes(folder.File("cut.jpg"), std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 3));
    const test::ToolRun cut =
        test::RunTool(HUELEAF_CATALOG_TOOL, {"import", folder.File("cut.jpg"), folder.File("cut.svg")});
    EXPECT_EQ(cut.exitCode, 1) << cut.output;
    EXPECT_TRUE(Contains(cut.output, "cannot be traced")) << cut.output;
    EXPECT_FALSE(fs::exists(folder.File("cut.svg")));
}

TEST(CatalogTraceTool, RefusesWhatItCannotTraceAndWritesNothing) {
    test::ScratchFolder folder{"catalog-trace-refused"};
    std::vector<uint8_t> png =
        EncodeGreyPng(DrawSampleScan({.width = 100, .height = 100, .columns = 1, .rows = 1}));
    // The front half keeps the start of the file, so the tool still recognises a PNG and the error
    // can speak of truncation.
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
    // Both runs above name the same out.svg, so this one check covers the damaged input and the
    // missing one.
    EXPECT_FALSE(fs::exists(folder.File("out.svg")));
    // A missing output path is a usage error and exits with 2, although cut.png could not be
    // traced either; 1 stands for input that fails.
    EXPECT_EQ(test::RunTool(HUELEAF_CATALOG_TOOL, {"trace", folder.File("cut.png")}).exitCode, 2);
}

}  // namespace
}  // namespace hueleaf
