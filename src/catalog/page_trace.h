// Raster colouring pages (PNG, JPEG scans or exports) traced to line art: the step before the
// page import, which takes black ink on a white page as SVG.
//
//     PageTraceResult traced = TraceRasterPage(fileBytes, {});
//     if (!traced.ok) report(traced.error);
//     else importPage(traced.svgText);   // black filled ink paths, viewBox = the image in pixels
//
// The stages, one source each: decoding to a grey image (page_trace.cpp), the ink mask with its
// Otsu threshold and despeckling (ink_mask.cpp), potrace's curves written as SVG (ink_trace.cpp).
// Every stage is deterministic: the same bytes and settings give the same SVG text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace hueleaf {

struct PageTraceSettings {
    // The largest image decoded: a header that claims more is refused before any pixel is
    // allocated (a corrupt or hostile file can claim anything).
    uint32_t maxSide = 4096;                     // width and height, pixels
    uint64_t maxPixels = uint64_t{4096} * 4096;  // width x height
    // The most scans a JPEG may have: each scan of a progressive JPEG is a pass over the whole
    // image (an encoder writes about ten).
    int maxJpegScans = 500;
    // Grey level (0 black .. 255 white) at or below which a pixel is ink; -1 picks it by Otsu's
    // method from the image's histogram.
    int threshold = -1;
    // Dark specks (8-connected ink) of fewer pixels than this are removed; light holes
    // (4-connected paper enclosed by ink) of fewer pixels than `fillHolePixels` are inked over.
    // 0 keeps them.
    int despecklePixels = 16;
    int fillHolePixels = 16;
    // The longest outline the ink may have, in pixel edges (see InkOutlineLength): a detailed
    // page at the largest size has well under a million; noise (a photograph, a hostile file)
    // has tens of millions and would take potrace seconds and gigabytes.
    uint64_t maxOutlineLength = 3'000'000;
    // potrace's parameters (see potracelib): paths of at most `turdSize` pixels are dropped, a
    // corner is kept where the smoothness would exceed `alphaMax` (0 all corners .. 4/3 none),
    // and curve runs are joined while they stay within `optTolerance` pixels (`optimizeCurves`).
    int turdSize = 2;
    double alphaMax = 1.0;
    bool optimizeCurves = true;
    double optTolerance = 0.2;
    // Decimals of the coordinates written (pixels).
    int decimals = 2;
};

struct PageTraceResult {
    bool ok = false;
    std::string error;  // why not ok, one clear sentence
    std::string
        svgText;  // black (#000000) filled ink paths on a white page; viewBox = the image's size in pixels
    std::vector<std::string> notes;  // what was done (threshold chosen, specks removed, paths traced)
    int width = 0, height = 0;
};

// True when the bytes start with a PNG or a JPEG signature (they may still be unreadable).
bool LooksLikeRasterPage(std::span<const uint8_t> bytes);

// Decodes a PNG or JPEG page (transparency shown over white), thresholds it to ink, despeckles
// the ink and traces it to curves. Never throws: bad input (not an image, damaged, truncated,
// larger than the settings allow, no ink at all) gives ok == false and the reason.
PageTraceResult TraceRasterPage(std::span<const uint8_t> bytes, const PageTraceSettings& settings);

// The drawing a page file holds, as the page import takes it: a PNG or JPEG page traced to line
// art (its notes kept), anything else the file's text as it is (the importer reads SVG, gzipped
// or not, and says why when it is neither).
struct PageSource {
    bool ok = false;
    std::string error;  // a raster page that could not be traced: why
    std::string svgText;
    std::vector<std::string> notes;  // the tracing's notes; empty for a drawing read as it is
};
PageSource PageSourceOf(std::span<const uint8_t> bytes, const PageTraceSettings& settings = {});

}  // namespace hueleaf
