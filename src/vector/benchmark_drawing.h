// A generated drawing shared by tests and benchmarks (link hueleaf_vector).
#pragma once

#include <cstdint>
#include <string>

namespace hueleaf {

// SVG text of `shapes` curved, overlapping filled shapes on a 2048 x 2048 viewBox: closed cubic
// blobs with solid fills, every seventh one with a black stroke, every thirteenth with a linear or
// radial gradient by reference. The same seed gives the same text.
//
// `colors` = 0: every solid shape draws its own random colour (about as many colours as shapes).
// `colors` > 0: the solid fills come from a fixed palette of that many distinct colours, as in a
// colouring picture; the shapes themselves are the same as with 0.
std::string GenerateBenchmarkDrawing(int shapes, uint32_t seed, int colors = 0);

}  // namespace hueleaf
