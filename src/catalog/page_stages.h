// The stages of the page import (page_import.h), on Clipper's integer outlines: the page's ink
// and fills (page_ink.cpp), its regions and their neighbours (page_regions.cpp), the palette and
// its assignment (page_palette.cpp). Internal to the catalog library.
#pragma once

#include <polyclipping/clipper.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/page_import.h"
#include "vector/vector.h"

namespace hueleaf::page {

using ClipperLib::Paths;

// Clipper units per output unit: 1/64 unit is far below what a screen shows at any zoom.
inline constexpr double kScale = 64.0;
// The output's longer side, in units: the colouring scene's layout.
inline constexpr double kAcross = 2048.0;

// Axis-aligned bounds in Clipper units; empty when x0 > x1.
struct Box {
    ClipperLib::cInt x0 = 1, y0 = 1, x1 = 0, y1 = 0;
    bool Empty() const { return x0 > x1; }
    bool Overlaps(const Box& o) const {
        return !Empty() && !o.Empty() && x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1;
    }
    Box Grown(ClipperLib::cInt by) const { return Empty() ? *this : Box{x0 - by, y0 - by, x1 + by, y1 + by}; }
};
Box BoundsOf(const Paths& paths);
// Area of the region (holes turning the other way subtract), in square Clipper units.
double AreaOf(const Paths& paths);
double PerimeterOf(const Paths& paths);

// Where the drawing's viewBox lands in the output: output = (drawing - origin) * scale.
struct PageFrame {
    Vector2 origin;
    double scale = 1.0;
    double width = kAcross, height = kAcross;  // output units
    Paths Page() const;                        // the page's rectangle
};

// A filled area of the drawing that makes a region of its own (maps and coloured drawings).
struct FillPiece {
    Paths paths;
    Box box;
    uint32_t color = 0xffffff;
};

// One fill or stroke of the drawing, outlined (non-zero rule), in painting order.
struct PageShape {
    Paths paths;
    Color color;  // opacity folded into alpha
    bool isStroke = false;
};

// The scene's fills and strokes outlined in output units, dashes cut (clip paths are not applied).
std::vector<PageShape> OutlineShapes(const SvgScene& scene, const PageFrame& frame);

struct PaintedPage {
    PageKind kind = PageKind::LineArt;
    Paths ink;  // everything dark, as painted (later light shapes erase it); rings may overlap
    std::vector<FillPiece> fills;  // FewColour and Coloured: the fills as they show, in order
    size_t inkShapes = 0;          // geometries that made ink
    std::vector<std::string> notes;
};

// Clusters the shapes' colours into ink and the rest, decides the page's kind and paints
// the ink (and for FewColour and Coloured the fills) in painting order.
PaintedPage PaintPage(const std::vector<PageShape>& shapes);

// One colourable part of the output.
struct Region {
    Paths paths;  // an outer ring and its holes
    Box box;
    double area = 0.0;         // square Clipper units
    uint32_t sourceColor = 0;  // the fill it came from (white for line art)
    uint32_t color = 0;        // its target colour
    std::vector<size_t> neighbours;
};

struct CutPage {
    std::vector<Region> regions;  // largest first
    Paths ink;                    // the page minus the regions: what the output draws black
    size_t folded = 0;            // regions too small to tap, made ink
    double inkWidth = 0.0;        // a typical outline's width, output units
};

// The page minus the ink (gaps closed) cut into connected regions, holes kept; slivers and
// regions too small to tap fold into the ink. Neighbours: regions across one outline (not found
// past kMostRegions regions, which make no picture).
inline constexpr size_t kMostRegions = 20000;
CutPage CutRegions(const PaintedPage& painted, const PageFrame& frame, const PageImportSettings& settings);

// A palette of `count` colours well apart, also under simulated deuteranopia and protanopia,
// none near black or white; lightest first. Deterministic for a seed.
std::vector<uint32_t> MakePalette(int count, uint32_t seed);
// The smallest CIELAB (CIE76) difference between two of the colours as seen with normal colour
// vision, deuteranopia and protanopia.
double SmallestDifference(const std::vector<uint32_t>& colors);
double ColorDifference(uint32_t a, uint32_t b);
double Lightness(uint32_t rgb);
// Gives every region a colour of the palette, neighbours different ones where it can (the
// largest regions the lighter ones); returns the pairs of neighbours left alike.
size_t AssignColors(std::vector<Region>& regions, const std::vector<uint32_t>& palette);
// The palette size for these regions: more for many regions, 6 to 16, never more than regions.
int PaletteSizeFor(const std::vector<Region>& regions, double pageArea);

uint32_t ToRgb(const Color& color);
std::string Hex(uint32_t rgb);

}  // namespace hueleaf::page
