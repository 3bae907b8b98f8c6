// hueleaf-catalog run as a process: the bundled bucket is what it builds from the catalog sources,
// it refuses drawings the game cannot use, warns about what spoils one, and checks a bucket.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "run_tool.h"
#include "test_support.h"
#include "vector/benchmark_drawing.h"
#include "vector/vector.h"

namespace hueleaf {
namespace {

namespace fs = std::filesystem;

using test::RunTool;
using test::ToolRun;

// Runs the catalog tool as a separate process and judges it from outside, by its exit code, its
// printed text and the files it leaves. Scratch lays out a source folder and a bucket path in a
// temporary folder; a test fills the source with Drawing() and Catalog(), then Build() runs the
// tool over both. The tests expect exit code 0 for success, warnings included, 1 for content that
// is refused or broken, and 2 for bad arguments.
ToolRun Catalog(std::initializer_list<std::string> args) {
    return RunTool(HUELEAF_CATALOG_TOOL, args);
}

bool Contains(const std::string& text, const std::string& fragment) {
    return text.find(fragment) != std::string::npos;
}

// Every file below `root`, as paths relative to it, sorted.
std::vector<std::string> FilesBelow(const fs::path& root) {
    std::vector<std::string> files;
    // The iterator throws for a root that does not exist, so a missing folder cannot pass for an
    // empty one.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), root).string());
    // Directory order is unspecified; without the sort two equal trees could compare as different.
    std::sort(files.begin(), files.end());
    return files;
}

const std::string kSource = std::string(HUELEAF_SOURCE_DIR) + "/assets/catalog_src";
const std::string kBucket = std::string(HUELEAF_SOURCE_DIR) + "/assets/bucket";

// A drawing in the bundled pictures' style: a frame, a sun and a hill, three colours.
constexpr const char* kGoodDrawing = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 2048 2048">
  <g stroke="#000000" stroke-width="12">
    <rect width="2048" height="2048" fill="#9fd8ff"/>
    <circle cx="1500" cy="500" r="200" fill="#ffd23f"/>
    <path d="M0 1500 C 600 1200, 1400 1200, 2048 1500 V 2048 H 0 Z" fill="#78c25a"/>
  </g>
</svg>)";

// A scratch catalog source: drawings and catalog.json in one folder, the bucket beside it.
struct Scratch {
    // Declared first because source and bucket are initialised from it, and members are
    // initialised in the order they are declared.
    test::ScratchFolder folder{"catalog-tool"};
    std::string source = folder.File("src");
    std::string bucket = folder.File("bucket");

    // Only the source folder is made here. The bucket is left to the tool, so a test can tell from
    // its absence that nothing was written.
    Scratch() { fs::create_directories(source); }
    void Drawing(const std::string& id, const std::string& svg) const {
        test::WriteText(source + "/" + id + ".svg", svg);
    }
    // One entry per id, in the first category.
    void Catalog(std::initializer_list<std::string> ids) const {
        std::string pictures;
        // The ids are pasted in unescaped, so they must hold no quote or backslash. The comma goes
        // before each entry but the first: {"a", "b"} gives two objects with one comma between
        // them.
        for (const std::string& id : ids)
            pictures += std::string(pictures.empty() ? "" : ",") + R"({"id": ")" + id +
                        R"(", "categories": ["Природа"]})";
        test::WriteText(source + "/catalog.json", R"({"version": "7", "pictures": [)" + pictures + "]}");
    }
    // The qualified name is needed because the member Catalog hides the free function inside this
    // struct.
    ToolRun Build() const { return ::hueleaf::Catalog({"build", source, bucket}); }
};

// Fails when the sources or the tool changed and the bundled bucket was not rebuilt with them. It
// compares the file names first, then every byte.
TEST(CatalogTool, TheBundledBucketIsWhatItBuildsFromTheCatalogSources) {
    test::ScratchFolder out{"catalog-tool-bundled"};
    const ToolRun built = Catalog({"build", kSource, out.path()});
    ASSERT_EQ(built.exitCode, 0) << built.output;
    EXPECT_FALSE(Contains(built.output, ": warning:")) << "the bundled pictures have nothing to fix:\n"
                                                       << built.output;

    const std::vector<std::string> files = FilesBelow(kBucket + "/colorings");
    // The loop below visits only the bundled files, so a surplus file in the fresh build shows up
    // here and nowhere else.
    EXPECT_EQ(FilesBelow(out.File("colorings")), files) << "same files, and no temporary one left";
    for (const std::string& file : files)
        EXPECT_EQ(test::ReadText(out.File("colorings/" + file)),
                  test::ReadText(kBucket + "/colorings/" + file))
            << file;

    // Each white image is hueleaf-svg's white sprite of the drawing at a fifth of its size.
    for (const std::string& file : files) {
        // The drawings supply the ids: svg/a.svg stands for picture "a", whose white image is
        // png_white/a.png.
        if (!file.starts_with("svg/")) continue;
        const std::string id = fs::path(file).stem().string();
        // Written beside the colorings folder rather than into it, so the rendering does not mix
        // with the files the build made.
        const std::string rendered = out.File(id + ".render.png");
        ASSERT_EQ(RunTool(HUELEAF_SVG_TOOL, {"render", kSource + "/" + id + ".svg", rendered, "--sprite",
                                             "--white", "--scale", "0.2"})
                      .exitCode,
                  0);
        // The files are compared as bytes, so both tools must agree on cropping, scaling and PNG
        // encoding, not merely on how the picture looks.
        EXPECT_EQ(test::ReadText(rendered), test::ReadText(kBucket + "/colorings/png_white/" + id + ".png"))
            << id;
    }

    const ToolRun checked = Catalog({"check", kBucket});
    EXPECT_EQ(checked.exitCode, 0) << checked.output;
}

// `svg` with each path's contours sorted and each contour started at its least point: Clipper
// built against another standard library than the committed pictures were made with lists the
// same contours in another order and from other starting points (its sorts leave ties to the
// library), and this is what stays.
[[maybe_unused]] std::string ContoursInAnyOrder(const std::string& svg) {
    std::istringstream lines(svg);
    std::string line, canonical;
    while (std::getline(lines, line)) {
        const size_t start = line.find(" d=\"");
        const size_t end = start == std::string::npos ? start : line.find('"', start + 4);
        if (end == std::string::npos) {
            canonical += line + "\n";
            continue;
        }
        std::vector<std::string> contours;
        std::istringstream d(line.substr(start + 4, end - start - 4));
        std::string contour;
        while (std::getline(d, contour, 'M')) {
            if (contour.empty()) continue;
            if (contour.back() == 'Z') contour.pop_back();
            std::vector<std::string> points;
            std::istringstream parts(contour);
            for (std::string point; std::getline(parts, point, 'L');) points.push_back(point);
            std::string least;
            for (size_t first = 0; first < points.size(); ++first) {
                std::string rotated;
                for (size_t i = 0; i < points.size(); ++i)
                    rotated += points[(first + i) % points.size()] + "L";
                if (least.empty() || rotated < least) least = rotated;
            }
            contours.push_back(least);
        }
        std::sort(contours.begin(), contours.end());
        canonical += line.substr(0, start);
        for (const std::string& c : contours) canonical += " M" + c;
        canonical += line.substr(end) + "\n";
    }
    return canonical;
}

// The pictures made from line art are what their sources give: the pattern generator writes the
// committed patterns again, and importing each line art with the palette size and seed that
// tools/catalog/import-lineart lists gives the committed picture. No line art is left unlisted.
TEST(CatalogTool, TheLineArtPicturesAreTheirSourcesImported) {
    const std::string root = HUELEAF_SOURCE_DIR;
    const std::string lineart = kSource + "/lineart";
    test::ScratchFolder out{"catalog-tool-lineart"};

    const ToolRun patterns = RunTool("python3", {root + "/tools/catalog/patterns.py", out.File("patterns")});
    ASSERT_EQ(patterns.exitCode, 0) << patterns.output;
    const std::vector<std::string> written = FilesBelow(out.File("patterns"));
    EXPECT_GE(written.size(), 10u);
    for (const std::string& file : written)
        EXPECT_EQ(test::ReadText(out.File("patterns/" + file)), test::ReadText(lineart + "/" + file)) << file;

    // The list's lines: "ID COLOURS SEED".
    std::vector<std::string> listed;
    std::istringstream script(test::ReadText(root + "/tools/catalog/import-lineart"));
    std::string line;
    while (std::getline(script, line)) {
        std::istringstream words(line);
        std::string id, colours, seed, rest;
        if (!(words >> id >> colours >> seed) || (words >> rest)) continue;
        if (!std::all_of(colours.begin(), colours.end(), ::isdigit) ||
            !std::all_of(seed.begin(), seed.end(), ::isdigit))
            continue;
        listed.push_back(id + ".svg");
        const ToolRun imported = Catalog({"import", lineart + "/" + id + ".svg", out.File(id + ".svg"),
                                          "--colors", colours, "--seed", seed});
        ASSERT_EQ(imported.exitCode, 0) << id << ":\n" << imported.output;
#if defined(__GLIBCXX__)
        EXPECT_EQ(test::ReadText(out.File(id + ".svg")), test::ReadText(kSource + "/" + id + ".svg")) << id;
#else
        EXPECT_EQ(ContoursInAnyOrder(test::ReadText(out.File(id + ".svg"))),
                  ContoursInAnyOrder(test::ReadText(kSource + "/" + id + ".svg")))
            << id;
#endif
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, FilesBelow(lineart)) << "every line art imported, each once";
}

TEST(CatalogTool, BuildRefusesWhatTheGameCannotUseAndWritesNothing) {
    struct Case {
        const char* name;
        const char* catalog;  // catalog.json; empty: one entry "a"
        const char* drawing;  // a.svg; null: none
        const char* message;
    };
    // Forty fills through 1,500 random points each: refused within seconds, past the budget.
    const std::string tangled = GenerateTangledPath(1500, 22, 40);
    const Case cases[] = {
        {"a drawing that does not import", "", "this is no drawing", "a: error: the drawing does not import"},
        {"a drawing with nothing to colour", "",
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 2048 2048">
              <rect width="2048" height="2048" fill="#ffffff" stroke="#000000" stroke-width="12"/>
              <circle cx="1024" cy="1024" r="300" fill="#000000"/></svg>)",
         "a: error: it has no part to colour"},
        {"no drawing", "", nullptr, "a: error: no drawing"},
        {"a drawing past the tessellation's budget", "", tangled.c_str(),
         "a: error: the drawing is too complex"},
        {"a misspelt key",
         R"({"version": "1", "pictures": [{"id": "a", "categories": ["Еда"], "premuim": true}]})",
         kGoodDrawing, "unknown key \"premuim\""},
        {"an id twice",
         R"({"version": "1", "pictures": [{"id": "a", "categories": ["Еда"]}, {"id": "a", "categories": ["Дома"]}]})",
         kGoodDrawing, "picture 2 (a): the id is listed twice"},
        {"a category with a bar",
         R"({"version": "1", "pictures": [{"id": "a", "categories": ["Еда|Дома"]}]})", kGoodDrawing,
         "has no '|'"},
        {"an id that is no file name",
         R"({"version": "1", "pictures": [{"id": "../a", "categories": ["Еда"]}]})", kGoodDrawing,
         "not a plain file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch scratch;
        if (*c.catalog)
            test::WriteText(scratch.source + "/catalog.json", c.catalog);
        else
            scratch.Catalog({"a"});
        if (c.drawing) scratch.Drawing("a", c.drawing);
        const ToolRun run = scratch.Build();
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_TRUE(Contains(run.output, c.message)) << run.output;
        EXPECT_FALSE(fs::exists(scratch.bucket)) << "nothing is written";
    }
}

TEST(CatalogTool, BuildWarnsAboutWhatSpoilsADrawingAndStillBuilds) {
    Scratch scratch;
    // A 512-unit drawing; a red and an almost identical red; a green bar 10 units wide (32 points
    // at the closest zoom); an outline drawn almost black.
    scratch.Drawing("a", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 512 512">
      <rect width="512" height="300" fill="#ff0000"/>
      <rect y="300" width="512" height="212" fill="#fe0101"/>
      <rect x="100" y="50" width="10" height="200" fill="#00ff00"/>
      <rect x="300" y="100" width="100" height="100" fill="none" stroke="#0a0a0a" stroke-width="20"/></svg>)");
    // The clean drawing beside the faulty one: the check further down that "b" draws no warning
    // shows that warnings stick to the picture they belong to.
    scratch.Drawing("b", kGoodDrawing);
    // A drawing with no catalog entry. It should earn a warning and stay out of the bucket.
    scratch.Drawing("forgotten", kGoodDrawing);
    scratch.Catalog({"a", "b"});
    // Left from an earlier catalog: a bucket holds exactly the catalog's pictures.
    fs::create_directories(scratch.bucket + "/colorings/svg");
    test::WriteText(scratch.bucket + "/colorings/svg/old.svg", kGoodDrawing);

    const ToolRun run = scratch.Build();
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The bar spans x 100 to 110 and y 50 to 250, so its middle is (105, 150). It is the third
    // filled rect, hence part 3.
    EXPECT_TRUE(
        Contains(run.output, "a: warning: part 3 (#00ff00, at 105, 150) is 10 x 200 units: 32 points"))
        << run.output;
    // The two reds differ by one step of 255 in each channel.
    EXPECT_TRUE(Contains(run.output, "a: warning: palette colours #ff0000 and #fe0101 are nearly the same"))
        << run.output;
    EXPECT_TRUE(Contains(run.output, "a: warning: the viewBox is 512 x 512 units, far from the 2048"))
        << run.output;
    EXPECT_TRUE(Contains(run.output, "a: warning: palette colour #0a0a0a is nearly black")) << run.output;
    EXPECT_FALSE(Contains(run.output, "b: warning")) << run.output;
    EXPECT_TRUE(Contains(run.output, "forgotten.svg: warning: not in")) << run.output;

    // The exact list proves two things at once: old.svg from the earlier bucket is gone, and
    // forgotten.svg was not copied in.
    EXPECT_EQ(FilesBelow(scratch.bucket),
              (std::vector<std::string>{"colorings/info.json", "colorings/png_white/a.png",
                                        "colorings/png_white/b.png", "colorings/svg/a.svg",
                                        "colorings/svg/b.svg"}));
    // The whole text is fixed, layout included: pictures in catalog order, the version kept as a
    // string, and false or an empty string for the keys the source entries leave out.
    EXPECT_EQ(test::ReadText(scratch.bucket + "/colorings/info.json"),
              "{\n"
              "  \"version\": \"7\",\n"
              "  \"colorings\": [\n"
              "    { \"id\": \"a\", \"category\": \"Природа\", \"isBonus\": false, \"isPremium\": false, "
              "\"tags\": \"\" },\n"
              "    { \"id\": \"b\", \"category\": \"Природа\", \"isBonus\": false, \"isPremium\": false, "
              "\"tags\": \"\" }\n"
              "  ]\n"
              "}\n");
}

TEST(CatalogTool, CheckFindsMissingAndBrokenFiles) {
    Scratch scratch;
    // Four copies of one good drawing. Three are then damaged, each in its own way, and "d" stays
    // whole as the control.
    for (const char* id : {"a", "b", "c", "d"}) scratch.Drawing(id, kGoodDrawing);
    scratch.Catalog({"a", "b", "c", "d"});
    ASSERT_EQ(scratch.Build().exitCode, 0);
    const ToolRun intact = Catalog({"check", scratch.bucket});
    EXPECT_EQ(intact.exitCode, 0) << intact.output;
    EXPECT_TRUE(Contains(intact.output, "4 pictures, every one usable")) << intact.output;

    const std::string colorings = scratch.bucket + "/colorings";
    fs::remove(colorings + "/png_white/a.png");
    // The text stops inside a tag, so it is not well-formed XML.
    test::WriteText(colorings + "/svg/b.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect");
    test::WriteText(colorings + "/png_white/c.png", "not a PNG");
    const ToolRun broken = Catalog({"check", scratch.bucket});
    EXPECT_EQ(broken.exitCode, 1) << broken.output;
    // One run has to report all three faults; a check that stopped at the first would fail here.
    EXPECT_TRUE(Contains(broken.output, "a: error: no white image")) << broken.output;
    EXPECT_TRUE(Contains(broken.output, "b: error: the drawing does not import")) << broken.output;
    EXPECT_TRUE(Contains(broken.output, "c: error: the white image")) << broken.output;
    EXPECT_FALSE(Contains(broken.output, "d: error")) << broken.output;

    // The picture files stay on disk while the list is emptied, so the error must come from
    // info.json alone.
    test::WriteText(colorings + "/info.json", R"({"version": "1", "colorings": []})");
    const ToolRun empty = Catalog({"check", scratch.bucket});
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_TRUE(Contains(empty.output, "lists no picture")) << empty.output;
}

TEST(CatalogTool, BadArgumentsShowTheUsage) {
    // No arguments, a build without its second folder, and an unknown command. The first element
    // spells out its type because auto cannot deduce one from nested braces alone.
    for (const auto& args : {std::initializer_list<std::string>{}, {"build", "only-one"}, {"list", "x"}}) {
        const ToolRun run = Catalog(args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(Contains(run.output, "usage:")) << run.output;
    }
}

}  // namespace
}  // namespace hueleaf

namespace hueleaf {
namespace {

// The solid colours of a drawing's parts as the game tessellates it, and whether any is a
// near-black that is not black.
struct Parts {
    size_t count = 0;
    size_t black = 0;
    std::vector<Color> others;  // first use order, once each
    bool nearBlack = false;
    Rect viewBox;
};

Parts PartsOf(const std::string& svg) {
    Parts parts;
    const SvgImportResult imported = ImportSvg(svg);
    EXPECT_TRUE(imported.ok) << imported.error;
    parts.viewBox = imported.scene.viewBox;
    for (const Geometry& g : TessellateScene(imported.scene)) {
        ++parts.count;
        const Color c = g.PaletteColor();
        EXPECT_EQ(c.a, 1.0f) << "opaque colours only";
        if (c.ExactlyEquals(Color::Black())) {
            ++parts.black;
            continue;
        }
        parts.nearBlack = parts.nearBlack || std::max({c.r, c.g, c.b}) <= 40 / 255.0f;
        if (std::none_of(parts.others.begin(), parts.others.end(),
                         [&](const Color& o) { return o.ExactlyEquals(c); }))
            parts.others.push_back(c);
    }
    return parts;
}

Color Hex(unsigned rgb) {
    return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, 1.0f};
}

TEST(CatalogTool, NormalizeMakesForeignDrawingsFollowTheGamesRules) {
    struct Case {
        std::string fixture;
        std::vector<std::string> changes;  // lines the tool prints
        size_t parts, black;               // the normalised drawing's parts, and how many are black
        std::vector<unsigned> colors;      // the other parts' colours, first use order
        float height;                      // of the viewBox, 2048 across
    };
    const Case cases[] = {
        // Three regions with near-black borders, a hidden layer, a circle clipped to an inset.
        {"map_export.svg",
         {"dropped 1 shape(s) with nothing visible", "applied clip paths to 1 shape(s)",
          "snapped 3 near-black colour(s) to black", "scaled by 2 to 2048 units across"},
         7,
         3,
         {0xa6cee3, 0x1f78b4, 0xb2df8a, 0x33a02c},
         1024},
        // A filled near-black outline, a near-black stroke, a dashed guide, a hidden square.
        {"line_art.svg",
         {"dropped 1 shape(s) with nothing visible", "cut 1 dashed stroke(s) into 12 dash(es)",
          "snapped 2 near-black colour(s) to black"},
         5,
         3,
         {0xffffff, 0xf4a261},
         2048 * 400 / 600.0f},
        // Millimetres, group and fill opacity over white, a dashed coloured border.
        {"print_editor.svg",
         {"folded opacity into 3 opaque colour(s) as seen over white",
          "cut 1 dashed stroke(s) into 112 dash(es)", "sizes in mm turned into user units"},
         5,
         0,
         {0xfefae0, 0x283618, 0xdeb692, 0x808080, 0xd7dacd},
         2048 * 148 / 210.0f},
    };
    test::ScratchFolder folder{"catalog-normalize"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string in = std::string(HUELEAF_SOURCE_DIR) + "/tests/tools/fixtures/" + c.fixture;
        const std::string out = folder.File(c.fixture);
        const ToolRun run = Catalog({"normalize", in, out});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        for (const std::string& change : c.changes)
            EXPECT_TRUE(Contains(run.output, change + "\n")) << run.output;

        const Parts parts = PartsOf(test::ReadText(out));
        EXPECT_EQ(parts.count, c.parts);
        EXPECT_EQ(parts.black, c.black);
        EXPECT_FALSE(parts.nearBlack);
        ASSERT_EQ(parts.others.size(), c.colors.size());
        for (size_t i = 0; i < c.colors.size(); ++i) EXPECT_EQ(parts.others[i], Hex(c.colors[i])) << i;
        EXPECT_EQ(parts.viewBox.width, 2048.0f);
        EXPECT_NEAR(parts.viewBox.height, c.height, 0.01f);

        // The game imports it with nothing skipped, and it still looks as the original does.
        const ToolRun info = RunTool(HUELEAF_SVG_TOOL, {"info", out});
        EXPECT_EQ(info.exitCode, 0);
        EXPECT_FALSE(Contains(info.output, "warning")) << info.output;
    }
    // The map's circle (centre 1600, 600, radius 240 after scaling) keeps only its part inside
    // the inset (1400, 600)-(1800, 900): the lower half disc cut at the sides.
    const SvgImportResult map = ImportSvg(test::ReadText(folder.File("map_export.svg")));
    bool found = false;
    for (const Geometry& g : TessellateScene(map.scene)) {
        if (!g.color.ExactlyEquals(Hex(0x33a02c))) continue;
        found = true;
        EXPECT_NEAR(g.unclippedBounds.x, 1400, 0.5);
        EXPECT_NEAR(g.unclippedBounds.xMax(), 1800, 0.5);
        EXPECT_NEAR(g.unclippedBounds.y, 600, 0.5);
        EXPECT_NEAR(g.unclippedBounds.yMax(), 840, 0.5);
    }
    EXPECT_TRUE(found);
}

TEST(CatalogTool, NormalizeRefusesDrawingsWithNothingToColour) {
    test::ScratchFolder folder{"catalog-normalize-refused"};
    const std::string in = std::string(HUELEAF_SOURCE_DIR) + "/tests/tools/fixtures/all_black.svg";
    const ToolRun run = Catalog({"normalize", in, folder.File("out.svg")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(Contains(run.output, "no part to colour")) << run.output;
    EXPECT_FALSE(fs::exists(folder.File("out.svg")));
    EXPECT_EQ(Catalog({"normalize", in, folder.File("out.svg"), "--black-distance", "300"}).exitCode, 2);

    // A fill too tangled for the game's tessellation budget, with no viewBox to size it by: its
    // bounds come from a tessellation, which the budget ends too.
    std::string tangled = GenerateTangledPath(1500, 22, 40);
    tangled.erase(tangled.find(" width="), tangled.find(">") - tangled.find(" width="));
    test::WriteText(folder.File("tangled.svg"), tangled);
    const ToolRun refused = Catalog({"normalize", folder.File("tangled.svg"), folder.File("out.svg")});
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    EXPECT_TRUE(Contains(refused.output, "the drawing is too complex")) << refused.output;
    EXPECT_FALSE(fs::exists(folder.File("out.svg")));
}

TEST(CatalogTool, ImportWritesOnlyPicturesThatPassTheReview) {
    test::ScratchFolder folder{"catalog-import"};
    const std::string pages = std::string(HUELEAF_SOURCE_DIR) + "/tests/catalog/pages/";
    const ToolRun run = Catalog({"import", pages + "hatching.svg", folder.File("out.svg"), "--seed", "3"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "line art")) << run.output;
    EXPECT_TRUE(Contains(run.output, "1 text element dropped")) << run.output;
    EXPECT_TRUE(Contains(run.output, "wrote " + folder.File("out.svg") + ": 3 parts, 3 colours"))
        << run.output;

    // A coloured drawing keeps its colours: two of them nearly alike fail the review, so nothing
    // is written.
    test::WriteText(folder.File("alike.svg"),
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 300 100\">"
                    "<rect width=\"100\" height=\"100\" fill=\"#c02020\"/>"
                    "<rect x=\"100\" width=\"100\" height=\"100\" fill=\"#c22222\"/>"
                    "<rect x=\"200\" width=\"100\" height=\"100\" fill=\"#2040c0\"/>"
                    "<rect x=\"250\" width=\"20\" height=\"20\" fill=\"#20c040\"/></svg>");
    const ToolRun alike = Catalog({"import", folder.File("alike.svg"), folder.File("alike_out.svg")});
    EXPECT_EQ(alike.exitCode, 1) << alike.output;
    EXPECT_TRUE(Contains(alike.output, "nearly the same")) << alike.output;
    EXPECT_FALSE(fs::exists(folder.File("alike_out.svg")));

    EXPECT_EQ(Catalog({"import", pages + "cells.svg", folder.File("x.svg"), "--colors", "1"}).exitCode, 2);
    EXPECT_EQ(Catalog({"import", pages + "cells.svg", folder.File("x.svg"), "--seed", "-1"}).exitCode, 2);
    EXPECT_EQ(Catalog({"import", folder.File("missing.svg"), folder.File("x.svg")}).exitCode, 1);
}

}  // namespace
}  // namespace hueleaf
