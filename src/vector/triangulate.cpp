#include "vector/triangulate.h"

#include <algorithm>
#include <cmath>

namespace hueleaf::tess {

namespace {

// A non-horizontal boundary edge, from its upper end (smaller y) to its lower end.
struct Edge {
    double x0, y0, x1, y1;
    double XAt(double y) const {
        if (y == y0) return x0;
        if (y == y1) return x1;
        return x0 + (y - y0) * (x1 - x0) / (y1 - y0);
    }
};

double SignedArea(const std::vector<Point>& ring) {
    double area = 0.0;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        area += ring[j].x * ring[i].y - ring[i].x * ring[j].y;
    return area * 0.5;
}

struct Trapezoid {
    int left, right;  // edge indices
    double top;       // where it started
};

}  // namespace

void TriangulateRegion(const std::vector<std::vector<Point>>& rings, double outputScale,
                       std::vector<Vector2>& vertices, std::vector<uint32_t>& indices) {
    std::vector<Edge> edges;
    std::vector<double> heights;
    for (const auto& ring : rings) {
        if (ring.size() < 3) continue;
        for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            const Point& a = ring[j];
            const Point& b = ring[i];
            if (a.y == b.y) continue;
            edges.push_back(a.y < b.y ? Edge{a.x, a.y, b.x, b.y} : Edge{b.x, b.y, a.x, a.y});
            heights.push_back(a.y);
        }
    }
    if (edges.size() < 2) return;
    std::sort(heights.begin(), heights.end());
    heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
    std::vector<int> byTop(edges.size());
    for (size_t i = 0; i < edges.size(); ++i) byTop[i] = static_cast<int>(i);
    std::sort(byTop.begin(), byTop.end(), [&](int a, int b) { return edges[a].y0 < edges[b].y0; });

    // Corners are shared down each edge: a trapezoid's top corner on an edge is the bottom corner
    // of the one above it there.
    std::vector<double> cornerY(edges.size(), std::nan(""));
    std::vector<uint32_t> cornerVertex(edges.size(), 0);
    auto corner = [&](int e, double y) {
        if (cornerY[e] == y) return cornerVertex[e];
        const auto v = static_cast<uint32_t>(vertices.size());
        vertices.push_back(
            {static_cast<float>(edges[e].XAt(y) * outputScale), static_cast<float>(y * outputScale)});
        cornerY[e] = y;
        cornerVertex[e] = v;
        return v;
    };
    auto emit = [&](const Trapezoid& t, double bottom) {
        const Edge& l = edges[t.left];
        const Edge& r = edges[t.right];
        const bool topWide = l.XAt(t.top) != r.XAt(t.top), bottomWide = l.XAt(bottom) != r.XAt(bottom);
        if (!(topWide || bottomWide) || !(t.top < bottom)) return;
        // Corners in order down each edge, so each edge's last corner is the one the next reuses.
        const uint32_t tl = corner(t.left, t.top), bl = corner(t.left, bottom);
        const uint32_t tr = corner(t.right, t.top), br = corner(t.right, bottom);
        if (topWide) indices.insert(indices.end(), {tl, tr, br});
        if (bottomWide) indices.insert(indices.end(), {tl, br, bl});
    };

    std::vector<int> active;
    std::vector<Trapezoid> open, next;
    std::vector<int> openByLeft(edges.size(), -1);  // open trapezoid index by its left edge
    size_t nextEdge = 0;
    for (size_t h = 0; h + 1 < heights.size(); ++h) {
        const double top = heights[h], bottom = heights[h + 1];
        // Edges never cross inside a band, so the active list stays sorted from band to band:
        // ended edges leave it and new ones go in at their place at the band's middle.
        std::erase_if(active, [&](int e) { return edges[e].y1 <= top; });
        const double middle = (top + bottom) * 0.5;
        auto before = [&](int a, int b) {
            const double xa = edges[a].XAt(middle), xb = edges[b].XAt(middle);
            return xa != xb ? xa < xb : a < b;
        };
        while (nextEdge < byTop.size() && edges[byTop[nextEdge]].y0 <= top) {
            const int e = byTop[nextEdge++];
            if (edges[e].y1 > top)
                active.insert(std::lower_bound(active.begin(), active.end(), e, before), e);
        }
        // Pairs of edges bound the inside; a pair that already bounds an open trapezoid extends it.
        next.clear();
        for (size_t i = 0; i + 1 < active.size(); i += 2) {
            const int l = active[i], r = active[i + 1];
            const int o = openByLeft[l];
            if (o >= 0 && open[o].right == r) {
                next.push_back(open[o]);
                open[o].right = -1;  // taken over
            } else {
                next.push_back({l, r, top});
            }
        }
        for (const Trapezoid& t : open) {
            openByLeft[t.left] = -1;
            if (t.right >= 0) emit(t, top);
        }
        open.swap(next);
        for (size_t i = 0; i < open.size(); ++i) openByLeft[open[i].left] = static_cast<int>(i);
    }
    for (const Trapezoid& t : open) emit(t, heights.back());
}

void TriangulateConvex(const std::vector<Point>& ring, double outputScale, std::vector<Vector2>& vertices,
                       std::vector<uint32_t>& indices) {
    const int n = static_cast<int>(ring.size());
    if (n < 3 || SignedArea(ring) == 0.0) return;
    const auto base = static_cast<uint32_t>(vertices.size());
    int top = 0;
    for (int i = 0; i < n; ++i) {
        vertices.push_back(
            {static_cast<float>(ring[i].x * outputScale), static_cast<float>(ring[i].y * outputScale)});
        if (ring[i].y < ring[top].y || (ring[i].y == ring[top].y && ring[i].x < ring[top].x)) top = i;
    }
    auto next = [n](int i) { return (i + 1) % n; };
    auto prev = [n](int i) { return (i + n - 1) % n; };
    auto emit = [&](int a, int b, int c) {
        indices.push_back(base + static_cast<uint32_t>(a));
        indices.push_back(base + static_cast<uint32_t>(b));
        indices.push_back(base + static_cast<uint32_t>(c));
    };
    // Triangles follow the ring's own order, so they all share its orientation.
    int a = next(top), b = prev(top);
    emit(top, a, b);
    while (next(a) != b) {
        const int an = next(a), bn = prev(b);
        if (an == bn || ring[an].y <= ring[bn].y) {
            emit(a, an, b);
            a = an;
        } else {
            emit(a, bn, b);
            b = bn;
        }
    }
}

}  // namespace hueleaf::tess
