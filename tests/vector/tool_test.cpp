// hueleaf-svg run as a process on a fixture and on bad files; its browser view made in parts.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

#include "platform/job_system.h"
#include "svg/render.h"
#include "vector/benchmark_drawing.h"
#include "vector/png.h"

namespace hueleaf {
namespace {

// exitCode is the process's own exit code, or -1 when the pipe could not be opened or the command
// did not exit normally, so -1 can never pass for success.
struct ToolRun {
    int exitCode;
    std::string output;
};

// Runs the tool and waits for it to end. The arguments reach a shell as they stand, so a path
// given here must hold no spaces or characters the shell treats specially.
ToolRun Tool(const std::string& arguments) {
    // popen captures only standard output. Folding standard error into it lets the tests search
    // error messages and print them when a check fails.
    const std::string command = std::string(HUELEAF_SVG_TOOL) + " " + arguments + " 2>&1";
    ToolRun run{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    // A line longer than 511 characters comes back in several reads, which the appending joins
    // again. Reading runs to the end of the output before pclose, so the tool never loses its
    // reader halfway.
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
    const int status = pclose(pipe);
    // pclose gives a wait status, not an exit code; WEXITSTATUS has a meaning only when WIFEXITED
    // holds.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Gives each test an empty scratch folder of its own and removes it afterwards. gtest calls
// TearDown even after a failed ASSERT, so an aborted test leaves no files behind.
class VectorTool : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder = std::filesystem::temp_directory_path() / ("hueleaf_svg_tool_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    static Texture ReadPng(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses around the first iterator matter: without them the line would
        // declare a function instead of a vector. A file that cannot be opened gives an empty
        // vector, and DecodePng gets that.
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return DecodePng(bytes);
    }

    std::filesystem::path folder;
    const std::string fixture = std::string(HUELEAF_SOURCE_DIR) + "/tests/vector/fixtures/style_classes.svg";
};

// Every render here overwrites the same page.png. Its exit code is asserted first, and a failed
// ASSERT leaves the test, so an image from an earlier render is never read as the new one.
TEST_F(VectorTool, InfoAndRenders) {
    const ToolRun info = Tool("info " + fixture);
    EXPECT_EQ(info.exitCode, 0) << info.output;
    EXPECT_NE(info.output.find("geometries: 7"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("palette: 6"), std::string::npos);
    // Palette entry 0 is the background colour, which the render below must show: its red byte is
    // 0xf2.
    EXPECT_NE(info.output.find("0 #f2c94c"), std::string::npos);

    const auto page = folder / "page.png";
    ASSERT_EQ(Tool("render " + fixture + " " + page.string() + " --scale 2").exitCode, 0);
    const Texture scaled = ReadPng(page);
    // Scale 2 doubles the drawing's own 300 by 200, the width that the --sprite render further
    // down gives without a scale.
    EXPECT_EQ(scaled.width, 600);
    EXPECT_EQ(scaled.height, 400);
    const uint8_t* background = scaled.Pixel(4, 4);
    EXPECT_EQ(background[0], 0xf2);
    EXPECT_EQ(background[3], 255);

    // Half the drawing's size, so the centre of pixel (40, 89) lies at (81, 179) in the 300 by 200
    // drawing. The checks show that --white leaves the stroke black while the fill turns white.
    ASSERT_EQ(Tool("render " + fixture + " " + page.string() + " --size 150x100 --white").exitCode, 0);
    const Texture white = ReadPng(page);
    EXPECT_EQ(white.width, 150);
    const uint8_t* outline = white.Pixel(40, 89);  // the triangle's black stroke
    const uint8_t* inside = white.Pixel(40, 70);
    EXPECT_EQ(outline[0], 0);
    EXPECT_EQ(inside[0], 255);
    EXPECT_EQ(inside[1], 255);

    ASSERT_EQ(Tool("render " + fixture + " " + page.string() + " --sprite").exitCode, 0);
    EXPECT_EQ(ReadPng(page).width, 300);

    // A square viewBox in a wide viewport: fitted and centred, or stretched when the file says so.
    for (const std::string ratioAttribute : {"", " preserveAspectRatio=\"none\""}) {
        const auto wide = folder / "wide.svg";
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before the tool opens it; a named stream would have to be closed by hand
        // first.
        std::ofstream(wide) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\" "
                               "viewBox=\"0 0 10 10\""
                            << ratioAttribute << "><rect width=\"10\" height=\"10\"/></svg>";
        ASSERT_EQ(Tool("render " + wide.string() + " " + page.string()).exitCode, 0);
        const Texture t = ReadPng(page);
        ASSERT_EQ(t.width, 200);
        // By default the 10 by 10 square grows by the smaller of 20 and 10, to 100 by 100, and is
        // centred over columns 50 to 149, so column 10 stays transparent. With none it is
        // stretched by 20 across and 10 down and covers column 10 too.
        EXPECT_EQ(t.Pixel(10, 50)[3], ratioAttribute.empty() ? 0 : 255);
        EXPECT_EQ(t.Pixel(100, 50)[3], 255);
    }
    // The root's other alignments: at the start, at the end, and sliced to cover.
    struct Fit {
        const char* ratio;
        int column;  // a column inside the square, and one outside it
        int outside;
    };
    // The fitted square is 100 wide in an image of 200: xMin puts it over columns 0 to 99, xMax
    // over 100 to 199. It fills the full height, so the Y half of the alignment changes nothing
    // here.
    for (const Fit& fit : {Fit{"xMinYMid", 50, 150}, Fit{"xMaxYMin meet", 150, 50}}) {
        const auto wide = folder / "aligned.svg";
        std::ofstream(wide) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\" "
                               "viewBox=\"0 0 10 10\" preserveAspectRatio=\""
                            << fit.ratio << "\"><rect width=\"10\" height=\"10\"/></svg>";
        ASSERT_EQ(Tool("render " + wide.string() + " " + page.string()).exitCode, 0);
        const Texture t = ReadPng(page);
        EXPECT_EQ(t.Pixel(fit.column, 50)[3], 255) << fit.ratio;
        EXPECT_EQ(t.Pixel(fit.outside, 50)[3], 0) << fit.ratio;
    }
    {
        // Sliced: the square covers the wide image, its top half shown with YMin.
        const auto sliced = folder / "sliced.svg";
        // Slicing takes the larger scale, 20, so the square becomes 200 by 200 and YMin shows its
        // rows 0 to 99, which is y from 0 to 5. Centred instead, row 95 would show y of about 7.3,
        // which is blue.
        std::ofstream(sliced) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\" "
                                 "viewBox=\"0 0 10 10\" preserveAspectRatio=\"xMidYMin slice\">"
                                 "<rect width=\"10\" height=\"5\" fill=\"#ff0000\"/>"
                                 "<rect y=\"5\" width=\"10\" height=\"5\" fill=\"#0000ff\"/></svg>";
        ASSERT_EQ(Tool("render " + sliced.string() + " " + page.string()).exitCode, 0);
        const Texture t = ReadPng(page);
        EXPECT_EQ(t.Pixel(5, 95)[0], 255);  // all red: the blue half lies below the image
        EXPECT_EQ(t.Pixel(195, 5)[0], 255);
    }
    {
        // A size of 100% without a viewBox: out to the drawing's far edges from the origin.
        const auto percent = folder / "percent.svg";
        std::ofstream(percent) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100%\" height=\"100%\">"
                                  "<rect x=\"20\" y=\"10\" width=\"100\" height=\"50\"/></svg>";
        const ToolRun info = Tool("info " + percent.string());
        // The rectangle ends at 20 + 100 = 120 and 10 + 50 = 60. The view starts at the origin and
        // not at the rectangle's corner, so the margin is kept and pixel (5, 5) is transparent.
        EXPECT_NE(info.output.find("viewBox: 0 0 120 60"), std::string::npos) << info.output;
        ASSERT_EQ(Tool("render " + percent.string() + " " + page.string()).exitCode, 0);
        const Texture t = ReadPng(page);
        EXPECT_EQ(t.width, 120);
        EXPECT_EQ(t.height, 60);
        EXPECT_EQ(t.Pixel(5, 5)[3], 0);
        EXPECT_EQ(t.Pixel(60, 30)[3], 255);
    }
    // One size given: the other follows the viewBox's proportions.
    for (const auto& [size, width, height] :
         {std::tuple{"width=\"400\"", 400, 200}, {"height=\"100\"", 200, 100}}) {
        const auto half = folder / "half.svg";
        // The viewBox is twice as wide as it is high: a width of 400 gives a height of 200, and a
        // height of 100 gives a width of 200.
        std::ofstream(half) << "<svg xmlns=\"http://www.w3.org/2000/svg\" " << size
                            << " viewBox=\"0 0 100 50\"><rect width=\"100\" height=\"50\"/></svg>";
        ASSERT_EQ(Tool("render " + half.string() + " " + page.string()).exitCode, 0);
        const Texture t = ReadPng(page);
        EXPECT_EQ(t.width, width) << size;
        EXPECT_EQ(t.height, height) << size;
        // The rectangle fills the viewBox, so an opaque last pixel shows that the drawing reaches
        // the far corner and was not merely given a larger canvas.
        EXPECT_EQ(t.Pixel(width - 1, height - 1)[3], 255) << size;
    }
}

// Largest difference of two RGBA pixels over their four channels.
int PixelDifference(const uint8_t* a, const uint8_t* b) {
    int d = 0;
    // The bytes are widened to int before the subtraction, so a negative difference survives until
    // abs.
    for (int c = 0; c < 4; ++c) d = std::max(d, std::abs(a[c] - b[c]));
    return d;
}

// Whether the colour changes near (x, y): antialiased edges of either renderer lie there.
bool NearAnEdge(const Texture& t, int x, int y) {
    constexpr int kRadius = 2;
    for (int dy = -kRadius; dy <= kRadius; ++dy)
        for (int dx = -kRadius; dx <= kRadius; ++dx) {
            // Neighbours outside the image are skipped, so a corner pixel is compared with a 3 by
            // 3 block instead of 5 by 5. The threshold of 8 lets gentle gradients through: a step
            // of 4 per pixel adds up to 8 over two pixels and is no edge, while a step of 5 adds
            // up to 10 and is one.
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < t.width && ny < t.height &&
                PixelDifference(t.Pixel(x, y), t.Pixel(nx, ny)) > 8)
                return true;
        }
    return false;
}

// Renders each fixture with the tool and with rsvg-convert at the same size and compares the
// images pixel by pixel. Where rsvg-convert is absent the test is skipped, not failed.
TEST_F(VectorTool, EditorFilesRenderAsRsvgConvertRendersThem) {
    const std::filesystem::path rsvg = "/usr/bin/rsvg-convert";
    if (!std::filesystem::exists(rsvg)) GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
    struct Case {
        std::string fixture;
        int width, height;
    };
    const Case cases[] = {
        {"editor_layers.svg", 400, 400},
        {"style_classes.svg", 300, 200},
        {"inkscape_paths.svg", 480, 320},
        {"illustrator_classes.svg", 400, 300},
        {"symbols_use.svg", 480, 320},
        {"stroke_joins.svg", 400, 240},
        // Entities, ElementTree's prefixes, a clipped nested viewport, linked gradients, em units.
        {"exporter_quirks.svg", 400, 300},
        // What the game leaves out and the browser's view draws.
        {"browser_clip_paths.svg", 400, 300},
        {"browser_dashes.svg", 400, 300},
        {"browser_opacity.svg", 400, 300},
    };
    for (const Case& c : cases) {
        // Names the fixture in every failure of this round, also in the ASSERTs that print no
        // message of their own.
        SCOPED_TRACE(c.fixture);
        const std::string svg = std::string(HUELEAF_SOURCE_DIR) + "/tests/vector/fixtures/" + c.fixture;
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        const auto ours = folder / "ours.png", theirs = folder / "theirs.png";
        ASSERT_EQ(Tool("render " + svg + " " + ours.string() + " --size " + size).exitCode, 0);
        const std::string command = rsvg.string() + " -w " + std::to_string(c.width) + " -h " +
                                    std::to_string(c.height) + " -o " + theirs.string() + " " + svg;
        ASSERT_EQ(std::system(command.c_str()), 0);
        const Texture a = ReadPng(ours), b = ReadPng(theirs);
        // The loop below reads both images by the first one's width and height, so equal sizes
        // must be established before it.
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.height, b.height);
        // Pixels that differ clearly away from every edge: a shape, colour or gradient gone wrong.
        int differing = 0;
        // The cheap colour comparison comes first, so the search of up to 25 neighbours runs only
        // for pixels that differ. An edge in either image excuses the pixel.
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                if (PixelDifference(a.Pixel(x, y), b.Pixel(x, y)) > 40 && !NearAnEdge(a, x, y) &&
                    !NearAnEdge(b, x, y))
                    ++differing;
        // One pixel in 5000 may differ: 12 for an image of 300 by 200, 24 for one of 400 by 300.
        EXPECT_LE(differing, a.width * a.height / 5000) << differing << " pixels differ";
    }
}

// Covers three failures: a file that is not well formed, an input that does not exist and a render
// without an output path. The first must also leave no image behind.
TEST_F(VectorTool, FailsClearlyOnFilesItCannotImport) {
    const auto broken = folder / "broken.svg";
    std::ofstream(broken) << "<svg><g></svg>";
    const ToolRun run = Tool("render " + broken.string() + " " + (folder / "out.png").string());
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.output.find("cannot import"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(folder / "out.png"));
    EXPECT_NE(Tool("info " + (folder / "missing.svg").string()).exitCode, 0);
    EXPECT_NE(Tool("render " + fixture).exitCode, 0);
}

TEST(VectorToolParts, ViewBoxInPartsIsTheWholeViewUpToRoundingWhateverTheThreads) {
    // Several parts of shapes, gradients among them, at a size that is not the viewBox's.
    const SvgImportResult imported = ImportSvg(GenerateBenchmarkDrawing(150, 3));
    ASSERT_TRUE(imported.ok);
    const ImageSize size{.width = 301, .height = 257};
    const Texture whole = RenderViewBoxImage(
        imported.scene,
        TessellateBrowserView(imported.scene, ViewBoxTessellationOptions(imported.scene, size)), size);
    // The scene is copied for each call because the original is needed again by the later ones.
    std::optional<Texture> one = RenderViewBoxInParts(SvgScene(imported.scene), size, false);
    ASSERT_TRUE(one.has_value());
    ASSERT_EQ(one->width, whole.width);
    ASSERT_EQ(one->height, whole.height);
    // The result must be the same byte for byte whatever the number of workers; only against the
    // whole view is rounding allowed.
    for (int workers : {2, JobSystem::WorkersForThisProcess()}) {
        JobSystem jobs(workers);
        const std::optional<Texture> more =
            RenderViewBoxInParts(SvgScene(imported.scene), size, false, &jobs);
        ASSERT_TRUE(more.has_value());
        // Comparing inside EXPECT_TRUE keeps a failure from printing the pixel buffers.
        EXPECT_TRUE(more->rgba == one->rgba) << workers;
    }
    size_t differing = 0;
    // Counts channel bytes that are more than 2 apart. The size checks above keep the index inside
    // both buffers. For 301 by 257 pixels of four bytes, 309,428 in all, at most 309 may differ.
    for (size_t i = 0; i < whole.rgba.size(); ++i) differing += std::abs(whole.rgba[i] - one->rgba[i]) > 2;
    EXPECT_LE(differing, whole.rgba.size() / 1000);

    // --white whitens every part; a drawing without a viewBox is left to the whole view.
    JobSystem jobs(1);
    const std::optional<Texture> white = RenderViewBoxInParts(SvgScene(imported.scene), size, true, &jobs);
    ASSERT_TRUE(white.has_value());
    EXPECT_FALSE(white->rgba == one->rgba);
    SvgScene unframed = imported.scene;
    unframed.viewBox = {};
    EXPECT_FALSE(RenderViewBoxInParts(std::move(unframed), size, false).has_value());
}

}  // namespace
}  // namespace hueleaf
