// hueleaf-catalog: makes a catalog bucket from drawings and a catalog source file, and checks one.
//
//   hueleaf-catalog build SRC_DIR BUCKET_DIR
//   hueleaf-catalog check BUCKET_DIR
//   hueleaf-catalog normalize IN.svg OUT.svg [--black-distance N]
//   hueleaf-catalog trace IN.(png|jpg) OUT.svg
//   hueleaf-catalog import IN.(svg|png|jpg) OUT.svg [--colors K] [--seed S]
//   hueleaf-catalog publish BUCKET_DIR s3://BUCKET/PREFIX --endpoint URL [--region R]
//
// Exit codes: 0 done (warnings may have been listed), 1 a drawing or the catalog is unusable (the
// reasons are listed; `build` then writes nothing), 2 bad arguments.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "catalog/catalog_records.h"
#include "catalog/page_import.h"
#include "catalog/page_trace.h"
#include "catalog/picture_loader.h"
#include "catalog_source.h"
#include "drawing_review.h"
#include "normalize.h"
#include "platform/files.h"
#include "platform/job_system.h"
#include "platform/log.h"
#include "publish.h"
#include "svg/render.h"
#include "vector/png.h"

using namespace hueleaf;
using namespace hueleaf::catalog_tool;
namespace fs = std::filesystem;

namespace {

// The bucket's layout, as the game's downloads address it.
constexpr const char* kCatalogFile = "colorings/info.json";
// Build writes and Check reads through these same folder names, with the file name made from the
// picture's id: "leaf" is leaf.svg here and leaf.png in the white folder. A change to either name
// has to reach the game's downloads as well.
constexpr const char* kDrawingFolder = "colorings/svg";
constexpr const char* kWhiteFolder = "colorings/png_white";
// The catalog source file in SRC_DIR.
constexpr const char* kSourceFile = "catalog.json";
// The white images' size: a fifth of the drawing, enough for a thumbnail.
constexpr float kWhiteImageScale = 0.2f;

// Goes to stderr and returns 2, the exit code for bad arguments, so that a caller can end with
// `return Usage();`.
int Usage() {
    std::cerr << "usage:\n"
                 "  hueleaf-catalog build SRC_DIR BUCKET_DIR\n"
                 "      reads SRC_DIR/catalog.json and the drawings SRC_DIR/ID.svg, reviews every\n"
                 "      drawing and, when all are usable, writes BUCKET_DIR/colorings/: info.json,\n"
                 "      svg/ID.svg and png_white/ID.png (the white images)\n"
                 "  hueleaf-catalog check BUCKET_DIR\n"
                 "      every entry of BUCKET_DIR/colorings/info.json has a drawing that imports and\n"
                 "      a white image that decodes\n"
                 "  hueleaf-catalog normalize IN.svg OUT.svg [--black-distance N]\n"
                 "      writes IN as a drawing that follows the game's rules and looks as IN does in\n"
                 "      a browser (opacity folded into colours over white, clip paths and dashes made\n"
                 "      into shapes, colours within N of black (each of red, green, blue, 0..255;\n"
                 "      default 40) made black, fitted to 2048 units) and prints what it changed\n"
                 "  hueleaf-catalog trace IN.(png|jpg) OUT.svg\n"
                 "      traces the ink of a scanned or exported page to black filled paths on a white\n"
                 "      page (threshold, despeckling, curves) and prints what it did\n"
                 "  hueleaf-catalog import IN.(svg|png|jpg) OUT.svg [--colors K] [--seed S]\n"
                 "      makes a playable picture of any drawing or scanned page (traced first, as\n"
                 "      trace does): line art's regions found between its outlines, a map's fills\n"
                 "      recoloured, with a palette of K colours (2..16; default from the regions)\n"
                 "      for seed S (default 1); prints what it did and dropped, and exits 0 only\n"
                 "      when OUT passes the review of build\n"
                 "  hueleaf-catalog publish BUCKET_DIR s3://BUCKET/PREFIX --endpoint URL [--region R]\n"
                 "      uploads the files of BUCKET_DIR that changed to an S3-compatible store\n"
                 "      (credentials: AWS_ACCESS_KEY_ID, AWS_SECRET_ACCESS_KEY), the catalog last\n";
    return 2;
}

// Counts what it prints, for the closing line.
struct Report {
    // More than a tally: Build, Check and Import decide by this count whether to go on and which
    // exit code to give, so a failure that should stop them has to pass through Error. The count
    // of warnings is only printed.
    int errors = 0;
    int warnings = 0;

    // Errors go to stderr, warnings and plain information to stdout, so the two can be redirected
    // apart.
    void Error(const std::string& where, const std::string& text) {
        std::cerr << where << ": error: " << text << "\n";
        ++errors;
    }
    void Warning(const std::string& where, const std::string& text) {
        std::cout << where << ": warning: " << text << "\n";
        ++warnings;
    }
    // Static because it counts nothing: Import prints its notes through it before it has a Report
    // at all.
    static void Info(const std::string& where, const std::string& text) {
        std::cout << where << ": " << text << "\n";
    }
};

// Joins the captured warnings and errors into one line for a message: two lines "a" and "b" give
// "a; b". Info lines are left out, and the text is empty when nothing else was logged.
std::string Lines(const Log::ScopedCapture& capture) {
    std::string text;
    for (const LogLine& line : capture.Lines()) {
        if (line.level == LogLevel::Info) continue;
        text += (text.empty() ? "" : "; ") + line.text;
    }
    return text;
}

// Writes `bytes` to `path` atomically; false with the reason reported.
bool Write(Report& report, const std::string& path, std::string_view bytes) {
    // The capture has to be open before the write, or the reason for a failure would not be in it
    // when Lines reads it below.
    Log::ScopedCapture capture;
    if (Files::WriteAtomic(path, bytes)) return true;
    report.Error(path, "cannot write: " + Lines(capture));
    return false;
}

// Removes the files of `folder` with `extension` whose name is no catalog id: a bucket holds
// exactly the catalog's pictures.
void RemoveStale(Report& report, const fs::path& folder, const std::string& extension,
                 const std::set<std::string>& ids) {
    // With an error code, a folder that cannot be opened yields no entries instead of throwing.
    // The names are gathered first and removed afterwards, because a directory iterator does not
    // promise what it shows of a folder that changes under it.
    std::error_code error;
    std::vector<fs::path> stale;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const fs::path& path = entry.path();
        // The stem drops only the last extension, so an id with a dot still matches: "owl.v2.svg"
        // has the stem "owl.v2". Files with another extension are left alone, and the comparison
        // minds case.
        if (entry.is_regular_file() && path.extension() == extension && !ids.contains(path.stem().string()))
            stale.push_back(path);
    }
    // Directory order is unspecified; sorting makes the printed lines come out the same on each
    // run.
    std::sort(stale.begin(), stale.end());
    for (const fs::path& path : stale) {
        Log::ScopedCapture capture;
        // A file that cannot be removed counts as an error, so Build ends with exit code 1 even
        // though the new pictures are already written.
        if (Files::Remove(path.string()))
            Report::Info(path.string(), "removed: no picture of the catalog");
        else
            report.Error(path.string(), "cannot remove: " + Lines(capture));
    }
}

// Works in two halves. The first reads and reviews each listed drawing and keeps the results in
// memory, going on after a bad one so that the author sees the problems of the whole catalog in
// one run. The second writes the bucket, and is reached only when the first counted no error.
int Build(const fs::path& source, const fs::path& bucket) {
    Report report;
    const std::string sourcePath = (source / kSourceFile).string();
    const std::optional<std::string> sourceText = Files::ReadText(sourcePath);
    if (!sourceText) {
        report.Error(sourcePath, "cannot read the catalog source");
        return 1;
    }
    std::vector<std::string> sourceErrors;
    const std::optional<CatalogSource> catalog = ParseCatalogSource(*sourceText, sourceErrors);
    // The reasons are printed before the result is looked at, since a source that gives no catalog
    // has nothing else to explain it.
    for (const std::string& error : sourceErrors) report.Error(sourcePath, error);
    if (!catalog) return 1;

    std::set<std::string> ids;
    // The text is kept from the review until the write, so the bucket gets exactly what was
    // reviewed, even if the file in the source folder changes meanwhile.
    std::map<std::string, std::string> drawings;  // id -> SVG text
    std::map<std::string, std::vector<Geometry>> parts;
    for (const ColoringItemData& picture : catalog->pictures) {
        // Entered before the drawing is read, so that a listed picture with a bad drawing is
        // reported for that alone and not also as unlisted further down.
        ids.insert(picture.id);
        const std::string path = (source / (picture.id + ".svg")).string();
        std::optional<std::string> text = Files::ReadText(path);
        if (!text) {
            report.Error(picture.id, "no drawing: cannot read " + path);
            continue;
        }
        // Errors make the drawing unusable and in the end stop the build; warnings are listed and
        // the picture is still built.
        DrawingReview review = ReviewDrawing(*text);
        for (const std::string& error : review.errors) report.Error(picture.id, error);
        for (const std::string& warning : review.warnings) report.Warning(picture.id, warning);
        if (!review.Usable()) continue;
        Report::Info(picture.id, std::to_string(review.parts) + " parts, " +
                                     std::to_string(review.colorableParts) + " to colour, " +
                                     std::to_string(review.palette.size()) + " colours; " + picture.category +
                                     (picture.isPremium ? "; premium" : "") +
                                     (picture.isBonus ? "; bonus" : ""));
        // The text and the parts are moved, not copied, as neither is used again in this round of
        // the loop. This has to stay after the review, which reads the text.
        drawings[picture.id] = std::move(*text);
        parts[picture.id] = std::move(review.geometries);
    }
    // A drawing left beside the catalog is most likely a picture its author forgot to list.
    std::error_code error;
    // Only a warning, so spare drawings do not stop a build. The search covers the source folder
    // itself and not its subfolders.
    std::vector<std::string> unlisted;
    for (const fs::directory_entry& entry : fs::directory_iterator(source, error))
        if (entry.path().extension() == ".svg" && !ids.contains(entry.path().stem().string()))
            unlisted.push_back(entry.path().filename().string());
    std::sort(unlisted.begin(), unlisted.end());
    for (const std::string& name : unlisted) report.Warning(name, "not in " + sourcePath + ": left out");

    // The gate between the two halves: nothing above this line touches the bucket. Past it, each
    // picture of the catalog has an entry in `drawings` and in `parts`, which the lookups with []
    // below depend on, as they would quietly make an empty entry for a missing id.
    if (report.errors > 0) {
        std::cerr << report.errors << " error(s): nothing written to " << bucket.string() << "\n";
        return 1;
    }

    const fs::path drawingFolder = bucket / kDrawingFolder, whiteFolder = bucket / kWhiteFolder;
    for (const fs::path& folder : {drawingFolder, whiteFolder}) {
        Log::ScopedCapture capture;
        if (!Files::MakeFolders(folder.string())) {
            report.Error(folder.string(), "cannot create: " + Lines(capture));
            return 1;
        }
    }
    // Drawings and images first, the catalog last: a catalog never names a file not yet written.
    JobSystem jobs(JobSystem::WorkersForThisProcess());
    for (const ColoringItemData& picture : catalog->pictures) {
        // A reference into the map: the parts are whitened in place, which is fine because their
        // own colours are not needed after the review.
        std::vector<Geometry>& white = parts[picture.id];
        WhitenGeometries(white);
        // A drawing 2048 units across comes out at about 2048 * 0.2 = 410 pixels. The worker
        // threads of `jobs` are shared by all the pictures instead of being started for each.
        const Texture image = RenderSpriteImage(white, {.scale = kWhiteImageScale}, &jobs);
        std::vector<uint8_t> png;
        {
            // This capture lives only for the encoding, so it is closed before Write opens its
            // own. A picture that cannot be encoded is skipped with neither of its files written,
            // and the loop goes on to report the others.
            Log::ScopedCapture capture;
            png = EncodePng(image);
            if (png.empty()) {
                report.Error(picture.id, "cannot encode the white image: " + Lines(capture));
                continue;
            }
        }
        // The results of these two writes are not looked at here: Write has counted a failure in
        // `report`, and the check after the loop acts on it.
        Write(report, (drawingFolder / (picture.id + ".svg")).string(), drawings[picture.id]);
        // The length is given explicitly because PNG data contains zero bytes, at which a plain C
        // string would end.
        Write(report, (whiteFolder / (picture.id + ".png")).string(),
              std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    }
    // With any picture missing its files, the new catalog is not written and the one already in
    // the bucket stays as it was.
    if (report.errors > 0) return 1;
    Write(report, (bucket / kCatalogFile).string(), CatalogFileText(*catalog));
    RemoveStale(report, drawingFolder, ".svg", ids);
    RemoveStale(report, whiteFolder, ".png", ids);
    if (report.errors > 0) return 1;
    std::cout << "built " << catalog->pictures.size() << " pictures into " << bucket.string() << " ("
              << report.warnings << " warning(s))\n";
    return 0;
}

// Stops early only when there is no catalog to go through: unreadable, not parsed or without a
// picture. Otherwise it visits each entry and lists the problems found before giving the exit
// code. It writes nothing.
int Check(const fs::path& bucket) {
    Report report;
    const std::string catalogPath = (bucket / kCatalogFile).string();
    const std::optional<std::string> text = Files::ReadText(catalogPath);
    if (!text) {
        report.Error(catalogPath, "cannot read the catalog file");
        return 1;
    }
    std::optional<ColoringPack> pack;
    {
        Log::ScopedCapture capture;
        // What the parser logs is the only trace of an entry it skipped, so each such line becomes
        // an error of its own. The pack may still be usable, but the count makes the check fail at
        // the end.
        pack = ColoringPack::FromJson(*text);
        // The game skips what it cannot read and goes on; a bucket should have nothing to skip.
        for (const LogLine& line : capture.Lines())
            if (line.level != LogLevel::Info) report.Error(catalogPath, line.text);
    }
    // Without a pack, the reasons are the parser's lines reported above; a pack that parsed but
    // holds no picture needs a message here.
    if (!pack || !pack->IsUsable()) {
        if (pack) report.Error(catalogPath, "the catalog lists no picture");
        return 1;
    }

    std::set<std::string> seen;
    for (const ColoringItemData& picture : pack->colorings) {
        // Has to come before the paths are built from the id: an id such as "../leaf" contains a
        // '/', is turned down here and never becomes part of a file name.
        if (!IsBucketId(picture.id)) {
            report.Error("\"" + picture.id + "\"",
                         "the id is not a plain file name of letters, digits, '-', '_' and '.'");
            continue;
        }
        // insert tells in `second` whether the id was new. A repeated one is reported once more
        // for each repeat, without examining the same two files again.
        if (!seen.insert(picture.id).second) {
            report.Error(picture.id, "listed twice: the game only ever opens the first");
            continue;
        }
        const std::string drawingPath = (bucket / kDrawingFolder / (picture.id + ".svg")).string();
        const std::string whitePath = (bucket / kWhiteFolder / (picture.id + ".png")).string();
        // The drawing and the white image are examined independently, so a picture lacking both
        // gets both errors.
        if (const std::optional<std::string> svg = Files::ReadText(drawingPath); !svg) {
            report.Error(picture.id, "no drawing " + drawingPath);
        } else {
            Log::ScopedCapture capture;
            // Asks only whether the game's loader accepts the drawing. The warnings of
            // ReviewDrawing, such as parts too small to tap, are not looked for here.
            const PictureLoadResult loaded = LoadPicture(*svg, {.name = drawingPath});
            if (!loaded.ok()) report.Error(picture.id, loaded.error);
        }
        if (const std::optional<std::vector<uint8_t>> png = Files::ReadBytes(whitePath); !png) {
            report.Error(picture.id, "no white image " + whitePath);
        } else {
            Log::ScopedCapture capture;
            // Decodes the whole image instead of looking at its name, so a file that merely ends
            // in .png does not pass.
            if (!TryDecodePng(png->data(), png->size()))
                report.Error(picture.id, "the white image " + whitePath + " is not a PNG");
        }
    }
    if (report.errors > 0) {
        std::cerr << report.errors << " error(s) in " << bucket.string() << "\n";
        return 1;
    }
    std::cout << bucket.string() << ": " << pack->colorings.size() << " pictures, every one usable\n";
    return 0;
}

// A whole number from `low` to `high`, or nothing.
std::optional<long> WholeNumber(const std::string& value, long low, long high) {
    // strtol leaves `end` at the first character it did not use, so "12x" is refused for the 'x'.
    // An empty value needs its own test, as it would otherwise read as 0 with `end` at the
    // terminator. A number too large for a long comes back as the largest long, which a limit such
    // as 255 then turns down.
    char* end = nullptr;
    const long number = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || number < low || number > high) return std::nullopt;
    return number;
}

// The text of the drawing at `path`, or nothing (said on stderr).
std::optional<std::string> ReadDrawing(const std::string& path) {
    std::optional<std::string> text = Files::ReadText(path);
    if (!text) std::cerr << path << ": error: cannot read the file\n";
    return text;
}

int Normalize(const std::vector<std::string>& args) {
    NormalizeSettings settings;
    // main has dropped the command, so args[0] is IN, args[1] is OUT and the options start at 2.
    // They are all checked before a file is opened. An option without its value fails the `i + 1`
    // test and falls through to the usage text.
    for (size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--black-distance" && i + 1 < args.size()) {
            // The ++i steps over the value, so the loop does not take it for an option. Given
            // twice, the option keeps its last value.
            const std::optional<long> distance = WholeNumber(args[++i], 0, 255);
            if (!distance) {
                std::cerr << "hueleaf-catalog: --black-distance wants a whole number from 0 to 255\n";
                return 2;
            }
            settings.blackDistance = static_cast<int>(*distance);
        } else {
            return Usage();
        }
    }
    const std::optional<std::string> text = ReadDrawing(args[0]);
    if (!text) return 1;
    const NormalizeResult result = NormalizeDrawing(*text, settings);
    if (!result.ok()) {
        std::cerr << args[0] << ": error: not normalised: " << result.error << "\n";
        return 1;
    }
    // Reached only with a finished drawing, so a failed normalisation leaves an existing OUT
    // untouched.
    if (!Files::WriteAtomic(args[1], result.svg)) {
        std::cerr << args[1] << ": error: cannot write the file\n";
        return 1;
    }
    for (const std::string& change : result.changes) std::cout << change << "\n";
    if (result.changes.empty()) std::cout << "nothing to change\n";
    std::cout << "wrote " << args[1] << "\n";
    return 0;
}

int Trace(const std::string& in, const std::string& out) {
    const std::optional<std::vector<uint8_t>> bytes = Files::ReadBytes(in);
    if (!bytes) {
        std::cerr << in << ": error: cannot read the file\n";
        return 1;
    }
    // The page is traced with the default settings. The result is written as it comes, without the
    // review that Import makes.
    const PageTraceResult result = TraceRasterPage(*bytes, {});
    if (!result.ok) {
        std::cerr << in << ": error: " << result.error << "\n";
        return 1;
    }
    if (!Files::WriteAtomic(out, result.svgText)) {
        std::cerr << out << ": error: cannot write the file\n";
        return 1;
    }
    for (const std::string& note : result.notes) std::cout << note << "\n";
    std::cout << "wrote " << out << "\n";
    return 0;
}

int Import(const std::vector<std::string>& args) {
    // Options that are not given keep the defaults of the settings. The file is imported and
    // reviewed in memory, and OUT is written last, once both have passed.
    PageImportSettings settings;
    for (size_t i = 2; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--colors" && hasValue) {
            const std::optional<long> colors = WholeNumber(args[++i], 2, 16);
            if (!colors) {
                std::cerr << "hueleaf-catalog: --colors wants a whole number from 2 to 16\n";
                return 2;
            }
            settings.colors = static_cast<int>(*colors);
        } else if (args[i] == "--seed" && hasValue) {
            const std::optional<long> seed = WholeNumber(args[++i], 0, 0xffffffffL);
            if (!seed) {
                std::cerr << "hueleaf-catalog: --seed wants a whole number from 0 to 4294967295\n";
                return 2;
            }
            settings.seed = static_cast<uint32_t>(*seed);
        } else {
            return Usage();
        }
    }
    const std::optional<std::vector<uint8_t>> bytes = Files::ReadBytes(args[0]);
    if (!bytes) {
        std::cerr << args[0] << ": error: cannot read the file\n";
        return 1;
    }
    const PageImportResult page = ImportPageFile(*bytes, settings);
    // Printed before the result is tested, so that after a failure the user still sees how far the
    // import got and what it left out.
    for (const std::string& line : page.notes) Report::Info(args[0], line);
    for (const std::string& line : page.dropped) Report::Info(args[0], line);
    if (!page.ok) {
        std::cerr << args[0] << ": error: not imported: " << page.error << "\n";
        return 1;
    }
    const DrawingReview review = ReviewDrawing(page.svgText);
    Report report;
    for (const std::string& error : review.errors) report.Error(args[1], error);
    // Warnings are counted as errors here, unlike in Build: one part too small to tap is enough to
    // keep OUT from being written. Build would list it and go on.
    for (const std::string& warning : review.warnings) report.Error(args[1], warning);
    if (report.errors > 0) {
        std::cerr << args[1] << ": not written: the picture does not pass the review\n";
        return 1;
    }
    // Write has already said why it failed, so only the exit code is left to give.
    if (!Write(report, args[1], page.svgText)) return 1;
    std::cout << "wrote " << args[1] << ": " << review.colorableParts << " parts, " << review.palette.size()
              << " colours\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The tool says itself what went wrong; the game's log lines are caught where they arise.
    Log::SetQuiet(true);
    const std::vector<std::string> args(argv + 1, argv + argc);
    // build, check and trace take an exact number of arguments, so a stray one leads to the usage
    // text instead of being ignored. normalize and import only need their two paths here and
    // examine the rest themselves.
    if (args.size() == 3 && args[0] == "build") return Build(args[1], args[2]);
    if (args.size() == 2 && args[0] == "check") return Check(args[1]);
    if (args.size() >= 3 && args[0] == "normalize") return Normalize({args.begin() + 1, args.end()});
    if (args.size() == 3 && args[0] == "trace") return Trace(args[1], args[2]);
    if (args.size() >= 3 && args[0] == "import") return Import({args.begin() + 1, args.end()});
    // Any number of arguments is passed on, even none; Publish has to check them itself.
    if (!args.empty() && args[0] == "publish") return Publish({args.begin() + 1, args.end()});
    return Usage();
}
