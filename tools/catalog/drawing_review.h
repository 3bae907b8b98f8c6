// What the catalog tool finds in one drawing: whether the game can use it at all (it imports
// through the game's picture loader and has a part to colour) and what would spoil it for a
// player (parts too small to tap at the closest zoom, palette colours hard to tell apart, a frame
// the scene is not laid out for).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vector/vector.h"

namespace hueleaf::catalog_tool {

// The colouring camera's closest zoom, orthographic size 200 on a screen 1280 points tall, shows
// 3.2 points per drawing unit; a part narrower than 40 points there is hard to hit with a finger.
inline constexpr float kClosestZoomPointsPerUnit = 1280.0f / (2.0f * 200.0f);
inline constexpr float kSmallestTapPoints = 40.0f;
// Two palette colours nearer than this (CIE76 colour difference in CIELAB, sRGB under D65) look
// alike on neighbouring palette buttons.
inline constexpr float kNearColorDifference = 8.0f;
// The scene frames a drawing of 2048 units across; a viewBox whose longer side is off by more
// than this fraction is framed badly (too small, or cut off at the overview).
inline constexpr float kLayoutAcross = 2048.0f;
inline constexpr float kLayoutTolerance = 0.1f;

struct DrawingReview {
    std::vector<std::string> errors;    // why the game cannot use the drawing; empty when it can
    std::vector<std::string> warnings;  // what a player would notice
    size_t parts = 0;                   // geometries, one colouring-scene part each
    size_t colorableParts = 0;          // those the palette offers a colour for
    std::vector<Color> palette;         // as the colouring scene builds it
    Rect viewBox;
    std::vector<Geometry> geometries;  // the loaded parts, when usable

    bool Usable() const { return errors.empty(); }
};

// Loads the drawing as the colouring scene does and reviews it.
DrawingReview ReviewDrawing(const std::string& svgText);

// CIE76 difference of two colours (their alpha is not compared).
float ColorDifference(const Color& a, const Color& b);

}  // namespace hueleaf::catalog_tool
