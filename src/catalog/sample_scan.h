// A generated colouring-page scan, the one scenario that the raster tracer's tests, its benchmark
// and the fuzz seeds share: a framed grid of outlined shapes (rings within rings, crossed boxes,
// quartered circles) in dark ink on off-white paper, with paper grain and dust, encodable as the
// JPEG or PNG a scanner or an export would give.
#pragma once

#include <cstdint>
#include <vector>

#include "catalog/ink_mask.h"

namespace hueleaf {

struct SampleScanSettings {
    int width = 2000;  // pixels
    int height = 2000;
    int columns = 6;  // the grid of shapes inside the frame
    int rows = 6;
    int lineWidth = 0;  // pixels; 0: a 300th of the shorter side, at least 3
    int ink = 30;       // grey levels, 0 black .. 255 white
    int paper = 240;
    int grain = 0;      // the paper's noise: each pixel moves by up to this many levels
    int dust = 0;       // dark specks of 1 to 3 pixels across, scattered at random
    uint32_t seed = 1;  // the grain's and the dust's
};

// The page, its lines anti-aliased over one pixel. The same settings give the same pixels.
GreyImage DrawSampleScan(const SampleScanSettings& settings);

// The number of enclosed regions a colourer would see in a page: 4-connected components of
// pixels lighter than 128 that do not touch the image's border.
int CountEnclosedRegions(const GreyImage& image);

// The image as a greyscale JPEG of `quality` (1..100), baseline or progressive, or empty when
// encoding fails.
std::vector<uint8_t> EncodeGreyJpeg(const GreyImage& image, int quality, bool progressive = false);
// The image as an opaque PNG, or empty when encoding fails.
std::vector<uint8_t> EncodeGreyPng(const GreyImage& image);

}  // namespace hueleaf
