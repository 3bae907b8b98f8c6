// Turns a drawing made elsewhere into one that follows the game's rules and looks, in a browser,
// as the original does: what the game leaves out (opacity, clip paths, dashes) is folded into
// plain shapes, near-black outlines become black, and the drawing is fitted to the game's size.
#pragma once

#include <string>
#include <vector>

namespace hueleaf::catalog_tool {

struct NormalizeSettings {
    // A solid colour whose red, green and blue are each at most this far from 0 (of 255) becomes
    // black.
    int blackDistance = 40;
};

struct NormalizeResult {
    std::string error;                 // why the drawing was refused; empty when it was written
    std::string svg;                   // the normalised drawing
    std::vector<std::string> changes;  // what was changed, one line each
    bool ok() const { return error.empty(); }
};

// Normalises the SVG text: shapes with nothing visible dropped, element and group opacity folded
// into opaque colours as they look over white, clip paths applied to the outlines, dashed strokes
// cut into dash shapes, near-black colours snapped to black, the viewBox (lengths in mm, cm or in
// become user units) scaled so that its longer side is 2048 units. Refuses a drawing that does
// not import or that, normalised, has no shape to colour.
NormalizeResult NormalizeDrawing(const std::string& svgText, const NormalizeSettings& settings = {});

}  // namespace hueleaf::catalog_tool
