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

// SVG text of a map on a 2048 x 2048 viewBox: `regions` filled regions tiling it, each bounded by
// jagged borders of about `borderPoints` points in all that it shares with its neighbours, each
// outlined with a thin black stroke (0.5 units, miter joins). The same seed gives the same text.
std::string GenerateMapDrawing(int regions, int borderPoints, uint32_t seed);

// SVG text of one long wavy open path, `M10 10` and `waves` times `q 1 1 2 0 t 2 0`, unfilled,
// stroked 5 units wide.
std::string GenerateQuadChain(int waves);

// SVG text of `paths` filled paths (non-zero rule, one colour), each through `points` random
// points of a 2048 x 2048 viewBox, joined by straight lines and closed: each crosses itself about
// points^2 / 10 times, the worst a fill rule gets to resolve (1,500 points are a 20 KB path). The
// same seed gives the same text.
std::string GenerateTangledPath(int points, uint32_t seed, int paths = 1);

// SVG text of a fractal coastline: one closed, unfilled path of `points` straight segments about
// 0.25 units long, wiggling at every scale down to a few segments (its detail finer than its
// stroke, 2 units wide, round joins). Shaped the same at every size: `points` only scales it, the
// viewBox following. The same seed gives the same text.
std::string GenerateCoastline(int points, uint32_t seed);

// SVG text of a mandala of about `petals` petals on a 2048 x 2048 viewBox: rings of rounded
// petals from the centre out, more to a ring the farther out it lies (so every petal is about as
// small as the others: a few units across at 30,000), each petal one path of two cubics drawn
// upright and turned into place by its own rotate() transform, filled from a palette of 12
// colours and outlined in black 0.6 units wide with round joins. The same seed gives the same text.
std::string GenerateMandala(int petals, uint32_t seed);

}  // namespace hueleaf
