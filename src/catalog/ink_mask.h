// The stages of TraceRasterPage (page_trace.h) after decoding, for the catalog library and its
// tests: a grey page becomes an ink mask (ink_mask.cpp), the mask becomes SVG (ink_trace.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/page_trace.h"

namespace hueleaf {

// A greyscale image, rows top to bottom, 0 black .. 255 white.
struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height
};

// One byte a pixel, rows top to bottom: 1 ink, 0 paper.
struct InkMask {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> ink;  // width * height
};

// The grey level that best splits the image's histogram in two (Otsu's method: the largest
// variance between the classes); pixels at or below it are ink. An image of one grey level
// gives that level minus one when it is light (all paper) and the level itself when it is dark.
int OtsuThreshold(const GreyImage& image);

InkMask ThresholdInk(const GreyImage& image, int threshold);

struct DespeckleCounts {
    int specks = 0;       // dark components removed
    int speckPixels = 0;  // their pixels
    int holes = 0;        // light components inked over
    int holePixels = 0;
};

// Removes ink components (8-connected) of fewer than `speckPixels` pixels, then inks over paper
// components (4-connected) of fewer than `holePixels` pixels that do not touch the image's border
// (the paper around the drawing stays, however small a strip of it is). 0 skips a step.
DespeckleCounts Despeckle(InkMask& mask, int speckPixels, int holePixels);

// The length of the ink's outlines, in pixel edges: every side between an ink pixel and paper or
// the image's edge. potrace's work and memory grow with it.
uint64_t InkOutlineLength(const InkMask& mask);

struct InkTraceResult {
    bool ok = false;
    std::string error;
    std::string svgText;
    int outlines = 0;  // potrace's outer paths (ink)
    int holes = 0;     // its inner paths (paper inside ink)
    int segments = 0;  // Bézier and corner segments written
};

// potrace's curves of the mask as a whole SVG document: one black path element per outer
// outline with the holes it directly encloses, in potrace's orientation (outlines and holes wind
// opposite ways), filled nonzero.
InkTraceResult TraceInk(const InkMask& mask, const PageTraceSettings& settings);

}  // namespace hueleaf
