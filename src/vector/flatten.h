// Flattening: a contour's curves become points within the tessellation options' limits (step
// distance, chord deviation, tangent angle, samples per segment), then Clipper's integer path.
// Internal to hueleaf_vector.
#pragma once

#include <polyclipping/clipper.hpp>

#include <vector>

#include "vector/svg_syntax.h"
#include "vector/vector.h"

namespace hueleaf::tess {

// Coordinates beyond this (drawing units) are not tessellated.
constexpr double kMaxDrawingCoordinate = 1e8;

class Flattener {
  public:
    explicit Flattener(const TessellationOptions& o);

    // Samples along a curve segment, and the most points the flattener gives any segment.
    static int SamplesPerSegment(const TessellationOptions& o);

    // Appends the points after `p0` along the segment (ending with its end point).
    void Segment(Vector2 p0, const BezierSegment& s, std::vector<Vector2>& out);

  private:
    // Whether a flattened segment from sample `first` to sample `last` breaks a limit.
    bool Exceeds(int first, int last) const;

    struct Weights {
        float p0, p1, p2, p3;  // of the control points, for the point
        float d1, d2, d3;      // of the control polygon's sides, for the tangent
    };

    float step_, chordDeviation_, cosAngle_;
    int samples_;
    bool evenPieces_;
    std::vector<Weights> weights_;
    std::vector<Vector2> points_, tangents_;
};

// Where two segments of a contour meet: the index of the flattened point, and the curves' own
// directions into and out of it (a flattened curve's last chord turns more sharply than the curve).
struct Junction {
    size_t point = 0;
    Vector2 in, out;
};

// Flattens a contour in drawing units, noting its junctions. Returns false for coordinates out of
// range.
bool FlattenContour(const Contour& c, const Affine2D& t, Flattener& flattener, std::vector<Vector2>& out,
                    std::vector<Junction>& junctions, TessellationBudget* budget);

// Clipper's integer points; `kept`, when given, receives for each point the index of the path
// point it became (repeated points merge, and a closed path's last point when it is its first: an
// open path keeps it, its last segment is stroked).
ClipperLib::Path ToClipper(const std::vector<Vector2>& points, bool closed,
                           std::vector<size_t>* kept = nullptr);

}  // namespace hueleaf::tess
