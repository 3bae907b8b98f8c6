// hueleaf-catalog: makes a catalog bucket from drawings and a catalog source file, and checks one.
//
//   hueleaf-catalog build SRC_DIR BUCKET_DIR
//   hueleaf-catalog check BUCKET_DIR
//   hueleaf-catalog normalize IN.svg OUT.svg [--black-distance N]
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
#include "catalog/picture_loader.h"
#include "catalog_source.h"
#include "drawing_review.h"
#include "normalize.h"
#include "platform/files.h"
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
constexpr const char* kDrawingFolder = "colorings/svg";
constexpr const char* kWhiteFolder = "colorings/png_white";
// The catalog source file in SRC_DIR.
constexpr const char* kSourceFile = "catalog.json";
// The white images' size: a fifth of the drawing, enough for a thumbnail.
constexpr float kWhiteImageScale = 0.2f;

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
                 "  hueleaf-catalog publish BUCKET_DIR s3://BUCKET/PREFIX --endpoint URL [--region R]\n"
                 "      uploads the files of BUCKET_DIR that changed to an S3-compatible store\n"
                 "      (credentials: AWS_ACCESS_KEY_ID, AWS_SECRET_ACCESS_KEY), the catalog last\n";
    return 2;
}

// Counts what it prints, for the closing line.
struct Report {
    int errors = 0;
    int warnings = 0;

    void Error(const std::string& where, const std::string& text) {
        std::cerr << where << ": error: " << text << "\n";
        ++errors;
    }
    void Warning(const std::string& where, const std::string& text) {
        std::cout << where << ": warning: " << text << "\n";
        ++warnings;
    }
    static void Info(const std::string& where, const std::string& text) {
        std::cout << where << ": " << text << "\n";
    }
};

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
    Log::ScopedCapture capture;
    if (Files::WriteAtomic(path, bytes)) return true;
    report.Error(path, "cannot write: " + Lines(capture));
    return false;
}

// Removes the files of `folder` with `extension` whose name is no catalog id: a bucket holds
// exactly the catalog's pictures.
void RemoveStale(Report& report, const fs::path& folder, const std::string& extension,
                 const std::set<std::string>& ids) {
    std::error_code error;
    std::vector<fs::path> stale;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const fs::path& path = entry.path();
        if (entry.is_regular_file() && path.extension() == extension && !ids.contains(path.stem().string()))
            stale.push_back(path);
    }
    std::sort(stale.begin(), stale.end());
    for (const fs::path& path : stale) {
        Log::ScopedCapture capture;
        if (Files::Remove(path.string()))
            Report::Info(path.string(), "removed: no picture of the catalog");
        else
            report.Error(path.string(), "cannot remove: " + Lines(capture));
    }
}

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
    for (const std::string& error : sourceErrors) report.Error(sourcePath, error);
    if (!catalog) return 1;

    std::set<std::string> ids;
    std::map<std::string, std::string> drawings;  // id -> SVG text
    std::map<std::string, std::vector<Geometry>> parts;
    for (const ColoringItemData& picture : catalog->pictures) {
        ids.insert(picture.id);
        const std::string path = (source / (picture.id + ".svg")).string();
        std::optional<std::string> text = Files::ReadText(path);
        if (!text) {
            report.Error(picture.id, "no drawing: cannot read " + path);
            continue;
        }
        DrawingReview review = ReviewDrawing(*text);
        for (const std::string& error : review.errors) report.Error(picture.id, error);
        for (const std::string& warning : review.warnings) report.Warning(picture.id, warning);
        if (!review.Usable()) continue;
        Report::Info(picture.id, std::to_string(review.parts) + " parts, " +
                                     std::to_string(review.colorableParts) + " to colour, " +
                                     std::to_string(review.palette.size()) + " colours; " + picture.category +
                                     (picture.isPremium ? "; premium" : "") +
                                     (picture.isBonus ? "; bonus" : ""));
        drawings[picture.id] = std::move(*text);
        parts[picture.id] = std::move(review.geometries);
    }
    // A drawing left beside the catalog is most likely a picture its author forgot to list.
    std::error_code error;
    std::vector<std::string> unlisted;
    for (const fs::directory_entry& entry : fs::directory_iterator(source, error))
        if (entry.path().extension() == ".svg" && !ids.contains(entry.path().stem().string()))
            unlisted.push_back(entry.path().filename().string());
    std::sort(unlisted.begin(), unlisted.end());
    for (const std::string& name : unlisted) report.Warning(name, "not in " + sourcePath + ": left out");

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
    for (const ColoringItemData& picture : catalog->pictures) {
        std::vector<Geometry>& white = parts[picture.id];
        WhitenGeometries(white);
        const Texture image = RenderSpriteImage(white, {.scale = kWhiteImageScale});
        std::vector<uint8_t> png;
        {
            Log::ScopedCapture capture;
            png = EncodePng(image);
            if (png.empty()) {
                report.Error(picture.id, "cannot encode the white image: " + Lines(capture));
                continue;
            }
        }
        Write(report, (drawingFolder / (picture.id + ".svg")).string(), drawings[picture.id]);
        Write(report, (whiteFolder / (picture.id + ".png")).string(),
              std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    }
    if (report.errors > 0) return 1;
    Write(report, (bucket / kCatalogFile).string(), CatalogFileText(*catalog));
    RemoveStale(report, drawingFolder, ".svg", ids);
    RemoveStale(report, whiteFolder, ".png", ids);
    if (report.errors > 0) return 1;
    std::cout << "built " << catalog->pictures.size() << " pictures into " << bucket.string() << " ("
              << report.warnings << " warning(s))\n";
    return 0;
}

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
        pack = ColoringPack::FromJson(*text);
        // The game skips what it cannot read and goes on; a bucket should have nothing to skip.
        for (const LogLine& line : capture.Lines())
            if (line.level != LogLevel::Info) report.Error(catalogPath, line.text);
    }
    if (!pack || !pack->IsUsable()) {
        if (pack) report.Error(catalogPath, "the catalog lists no picture");
        return 1;
    }

    std::set<std::string> seen;
    for (const ColoringItemData& picture : pack->colorings) {
        if (!IsBucketId(picture.id)) {
            report.Error("\"" + picture.id + "\"",
                         "the id is not a plain file name of letters, digits, '-', '_' and '.'");
            continue;
        }
        if (!seen.insert(picture.id).second) {
            report.Error(picture.id, "listed twice: the game only ever opens the first");
            continue;
        }
        const std::string drawingPath = (bucket / kDrawingFolder / (picture.id + ".svg")).string();
        const std::string whitePath = (bucket / kWhiteFolder / (picture.id + ".png")).string();
        if (const std::optional<std::string> svg = Files::ReadText(drawingPath); !svg) {
            report.Error(picture.id, "no drawing " + drawingPath);
        } else {
            Log::ScopedCapture capture;
            const PictureLoadResult loaded = LoadPicture(*svg, {.name = drawingPath});
            if (!loaded.ok()) report.Error(picture.id, loaded.error);
        }
        if (const std::optional<std::vector<uint8_t>> png = Files::ReadBytes(whitePath); !png) {
            report.Error(picture.id, "no white image " + whitePath);
        } else {
            Log::ScopedCapture capture;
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

int Normalize(const std::vector<std::string>& args) {
    NormalizeSettings settings;
    for (size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--black-distance" && i + 1 < args.size()) {
            const std::string& value = args[++i];
            char* end = nullptr;
            const long distance = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || distance < 0 || distance > 255) {
                std::cerr << "hueleaf-catalog: --black-distance wants a whole number from 0 to 255\n";
                return 2;
            }
            settings.blackDistance = static_cast<int>(distance);
        } else {
            return Usage();
        }
    }
    const std::optional<std::string> text = Files::ReadText(args[0]);
    if (!text) {
        std::cerr << args[0] << ": error: cannot read the file\n";
        return 1;
    }
    const NormalizeResult result = NormalizeDrawing(*text, settings);
    if (!result.ok()) {
        std::cerr << args[0] << ": error: not normalised: " << result.error << "\n";
        return 1;
    }
    if (!Files::WriteAtomic(args[1], result.svg)) {
        std::cerr << args[1] << ": error: cannot write the file\n";
        return 1;
    }
    for (const std::string& change : result.changes) std::cout << change << "\n";
    if (result.changes.empty()) std::cout << "nothing to change\n";
    std::cout << "wrote " << args[1] << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The tool says itself what went wrong; the game's log lines are caught where they arise.
    Log::SetQuiet(true);
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "build") return Build(args[1], args[2]);
    if (args.size() == 2 && args[0] == "check") return Check(args[1]);
    if (args.size() >= 3 && args[0] == "normalize") return Normalize({args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "publish") return Publish({args.begin() + 1, args.end()});
    return Usage();
}
