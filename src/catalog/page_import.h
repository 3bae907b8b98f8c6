// Page import: any drawing made elsewhere (line art of black outlines on white, a map of one or
// two fills over many regions, a coloured drawing) made into a playable picture of the game's kind.
//
//     PageImportResult page = ImportPage(svgText, PageImportSettings{.colors = 0, .seed = 1});
//     if (!page.ok) { Log::Warning("import: " + page.error); return; }
//     Files::WriteAtomic(path, page.svgText);      // 2048 across, outlines #000000, flat fills
//     for (const std::string& line : page.notes) ...   // what it did
//     for (const std::string& line : page.dropped) ... // what it could not keep
//
// The stages, one source each: page_ink.cpp (the drawing's colours clustered into ink, paper and
// fills; the ink painted in order), page_regions.cpp (the page minus the ink cut into connected
// regions, gaps closed, untappable slivers folded into the ink, neighbours found),
// page_palette.cpp (a palette of well-apart colours and the neighbour-aware assignment).
// Raster pages are traced to SVG text first and then come through the same call.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hueleaf {

struct PageImportSettings {
    // Palette size; 0 picks one from the number and sizes of the regions (6 to 16). At most 16
    // and never more than there are regions.
    int colors = 0;
    // Seed of the palette's choice: the same text, settings and seed give the same bytes.
    uint32_t seed = 1;
    // Gaps in an outline up to this wide (output units, the page 2048 across) are closed, so two
    // regions do not leak into one.
    float closeGaps = 2.0f;
    // The narrowest bounds side a region keeps (output units): below it the region is too small
    // to tap at the colouring scene's closest zoom (40 points at 3.2 points a unit) and folds
    // into the ink. A little over 12.5 so rounding never drops a kept part under the limit.
    float smallestRegion = 13.0f;
};

enum class PageKind {
    LineArt,    // every visible shape dark or white: regions are implied by the ink
    FewColour,  // one or two fill colours besides white over many shapes: each fill a region
    Coloured,   // a drawing with its own colours: each fill a region, its colour kept
};

// Why a page made no picture, for a message to the player.
enum class PageImportFailure { None, NotADrawing, UnreadableImage, Empty, NothingToColour, TooComplex };

struct PageImportResult {
    bool ok = false;
    PageImportFailure failure = PageImportFailure::None;
    std::string error;    // why no picture was made (empty on success)
    std::string svgText;  // the playable picture
    PageKind kind = PageKind::LineArt;
    size_t regions = 0;                // colourable parts written
    size_t folded = 0;                 // regions too small to tap, made ink
    size_t conflicts = 0;              // neighbours left with one colour (the palette was too small)
    std::vector<uint32_t> palette;     // 0xRRGGBB, the colours used
    std::vector<std::string> notes;    // what the import did, one line each
    std::vector<std::string> dropped;  // what the drawing holds that the picture does not
};

// Never throws; bad input gives ok == false and a message. Works on its arguments only: any
// thread may run it (the importer's own warning lines go to the log).
PageImportResult ImportPage(std::string_view svgText, const PageImportSettings& settings = {});

// A page file as it was read: SVG (gzipped or not) is imported as it is; a PNG or JPEG page is
// first traced to line art (PageSourceOf), its tracing notes leading the import's. A raster page
// that cannot be traced gives ok == false with UnreadableImage and the tracer's reason.
PageImportResult ImportPageFile(std::span<const uint8_t> bytes, const PageImportSettings& settings = {});

// Whether the drawing is line art, the game would find nothing in it to colour: every paint it
// uses dark or white (or it has strokes only). Reads the text, tessellates nothing.
bool LooksLikeLineArt(std::string_view svgText);

}  // namespace hueleaf
