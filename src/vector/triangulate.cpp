#include "vector/triangulate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hueleaf::tess {

namespace {

// A vertex of the working polygon: a circular doubly linked list over `nodes`.
struct Node {
    double x, y;
    uint32_t vertex;  // index into the output vertices
    int prev, next;
    bool removed = false;
    bool reflex = false;
};

double Cross(double ax, double ay, double bx, double by, double cx, double cy) {
    return (bx - ax) * (cy - by) - (by - ay) * (cx - bx);
}

double SignedArea(const std::vector<Point>& ring) {
    double area = 0.0;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) area += ring[j].x * ring[i].y - ring[i].x * ring[j].y;
    return area * 0.5;
}

class EarClipper {
public:
    EarClipper(std::vector<Vector2>& vertices, std::vector<uint32_t>& indices) : vertices_(vertices), indices_(indices) {}

    void Run(std::vector<std::vector<Point>>& rings, double outputScale) {
        // Orient: the outer ring counter-clockwise (positive area), holes clockwise.
        if (rings.empty() || rings[0].size() < 3) return;
        const double outerArea = SignedArea(rings[0]);
        if (outerArea == 0.0) return;
        if (outerArea < 0) std::reverse(rings[0].begin(), rings[0].end());
        size_t total = 0;
        for (const auto& r : rings) total += r.size();
        nodes_.reserve(total + 2 * rings.size());
        const int outer = AddRing(rings[0], outputScale);
        std::vector<int> holes;  // rightmost node of each hole
        for (size_t i = 1; i < rings.size(); ++i) {
            auto& ring = rings[i];
            if (ring.size() < 3) continue;
            const double area = SignedArea(ring);
            if (area == 0.0) continue;
            if (area > 0) std::reverse(ring.begin(), ring.end());
            const int first = AddRing(ring, outputScale);
            int rightmost = first;
            for (int n = nodes_[first].next; n != first; n = nodes_[n].next)
                if (nodes_[n].x > nodes_[rightmost].x ||
                    (nodes_[n].x == nodes_[rightmost].x && nodes_[n].y < nodes_[rightmost].y))
                    rightmost = n;
            holes.push_back(rightmost);
        }
        std::sort(holes.begin(), holes.end(), [&](int a, int b) {
            return nodes_[a].x != nodes_[b].x ? nodes_[a].x > nodes_[b].x : nodes_[a].y < nodes_[b].y;
        });
        int start = outer;
        for (int hole : holes) start = Bridge(start, hole);
        Clip(start);
    }

private:
    int AddRing(const std::vector<Point>& ring, double scale) {
        const int first = static_cast<int>(nodes_.size());
        const int n = static_cast<int>(ring.size());
        for (int i = 0; i < n; ++i) {
            const auto vertex = static_cast<uint32_t>(vertices_.size());
            vertices_.push_back({static_cast<float>(ring[i].x * scale), static_cast<float>(ring[i].y * scale)});
            nodes_.push_back({ring[i].x, ring[i].y, vertex, first + (i + n - 1) % n, first + (i + 1) % n});
        }
        return first;
    }

    double CrossAt(int n) const {
        const Node& a = nodes_[nodes_[n].prev];
        const Node& b = nodes_[n];
        const Node& c = nodes_[nodes_[n].next];
        return Cross(a.x, a.y, b.x, b.y, c.x, c.y);
    }

    // Inside or on the edges of the counter-clockwise triangle a, b, c.
    static bool InTriangle(const Node& a, const Node& b, const Node& c, double px, double py) {
        return Cross(a.x, a.y, b.x, b.y, px, py) >= 0 && Cross(b.x, b.y, c.x, c.y, px, py) >= 0 &&
               Cross(c.x, c.y, a.x, a.y, px, py) >= 0;
    }

    // Joins the hole whose rightmost node is `m` to the outer polygon through a node visible from
    // it; returns a node of the joined polygon.
    int Bridge(int outerStart, int m) {
        const double mx = nodes_[m].x, my = nodes_[m].y;
        // Cast a ray from m to the right; the nearest crossing edge gives the candidate.
        double bestX = std::numeric_limits<double>::infinity();
        int candidate = -1;
        int n = outerStart;
        do {
            const Node& a = nodes_[n];
            const Node& b = nodes_[a.next];
            if (((a.y <= my && b.y >= my) || (a.y >= my && b.y <= my)) && a.y != b.y) {
                const double ix = a.x + (my - a.y) * (b.x - a.x) / (b.y - a.y);
                if (ix >= mx && ix < bestX) {
                    bestX = ix;
                    candidate = a.x > b.x ? n : a.next;
                    if (ix == a.x && a.y == my) candidate = n;
                    if (ix == b.x && b.y == my) candidate = a.next;
                }
            } else if (a.y == my && a.x >= mx && a.x < bestX) {
                bestX = a.x;
                candidate = n;
            }
            n = a.next;
        } while (n != outerStart);
        if (candidate < 0) {
            // No crossing (a hole outside its ring: bad input): join to the nearest node.
            double best = std::numeric_limits<double>::infinity();
            n = outerStart;
            do {
                const double d = std::hypot(nodes_[n].x - mx, nodes_[n].y - my);
                if (d < best) best = d, candidate = n;
                n = nodes_[n].next;
            } while (n != outerStart);
        } else if (!(nodes_[candidate].y == my && nodes_[candidate].x == bestX)) {
            // Reflex nodes inside the triangle (m, crossing, candidate) may hide the candidate: take
            // the one with the smallest angle to the ray.
            Node mNode = nodes_[m];
            Node iNode = mNode;
            iNode.x = bestX;
            const Node& p = nodes_[candidate];
            const bool ccw = Cross(mNode.x, mNode.y, iNode.x, iNode.y, p.x, p.y) > 0;
            double bestCos = -2.0, bestDist = std::numeric_limits<double>::infinity();
            const int chosen = candidate;
            n = outerStart;
            do {
                const Node& r = nodes_[n];
                if (n != chosen && CrossAt(n) < 0 &&
                    (ccw ? InTriangle(mNode, iNode, p, r.x, r.y) : InTriangle(mNode, p, iNode, r.x, r.y))) {
                    const double dx = r.x - mx, dy = r.y - my;
                    const double dist = std::hypot(dx, dy);
                    const double cosine = dist > 0 ? dx / dist : 1.0;
                    if (cosine > bestCos || (cosine == bestCos && dist < bestDist)) {
                        bestCos = cosine;
                        bestDist = dist;
                        candidate = n;
                    }
                }
                n = r.next;
            } while (n != outerStart);
        }
        // Splice: candidate -> m ... (around the hole) ... -> m' -> candidate' -> after candidate.
        const int p = candidate;
        const int pNext = nodes_[p].next;
        const int mPrev = nodes_[m].prev;
        const int m2 = static_cast<int>(nodes_.size());
        nodes_.push_back(nodes_[m]);
        const int p2 = static_cast<int>(nodes_.size());
        nodes_.push_back(nodes_[p]);
        nodes_[p].next = m;
        nodes_[m].prev = p;
        nodes_[mPrev].next = m2;
        nodes_[m2].prev = mPrev;
        nodes_[m2].next = p2;
        nodes_[p2].prev = m2;
        nodes_[p2].next = pNext;
        nodes_[pNext].prev = p2;
        return p;
    }

    bool IsEar(int ear, const std::vector<int>& reflex) const {
        const Node& a = nodes_[nodes_[ear].prev];
        const Node& b = nodes_[ear];
        const Node& c = nodes_[b.next];
        const double minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
        const double minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
        for (int r : reflex) {
            const Node& p = nodes_[r];
            if (p.removed || !p.reflex) continue;
            if (p.x < minX || p.x > maxX || p.y < minY || p.y > maxY) continue;
            if ((p.x == a.x && p.y == a.y) || (p.x == b.x && p.y == b.y) || (p.x == c.x && p.y == c.y)) continue;
            if (InTriangle(a, b, c, p.x, p.y)) return false;
        }
        return true;
    }

    void Emit(int a, int b, int c) {
        indices_.push_back(nodes_[a].vertex);
        indices_.push_back(nodes_[b].vertex);
        indices_.push_back(nodes_[c].vertex);
    }

    void Remove(int n) {
        Node& node = nodes_[n];
        node.removed = true;
        nodes_[node.prev].next = node.next;
        nodes_[node.next].prev = node.prev;
    }

    void Clip(int start) {
        int count = 0;
        std::vector<int> reflex;
        int n = start;
        do {
            nodes_[n].reflex = CrossAt(n) <= 0;
            if (nodes_[n].reflex) reflex.push_back(n);
            ++count;
            n = nodes_[n].next;
        } while (n != start);

        int ear = start;
        int stalled = 0;
        while (count > 3) {
            const int prev = nodes_[ear].prev, next = nodes_[ear].next;
            const double cross = CrossAt(ear);
            bool clip = false;
            if (cross == 0.0) {
                // No area: drop the node without a triangle.
                Remove(ear);
                --count;
                clip = true;
            } else if (stalled > count || (cross > 0 && IsEar(ear, reflex))) {
                // A full pass without an ear only happens on degenerate input: clip anyway.
                if (cross > 0) Emit(prev, ear, next);
                Remove(ear);
                --count;
                clip = true;
            }
            if (clip) {
                for (int k : {prev, next}) {
                    const bool wasReflex = nodes_[k].reflex;
                    nodes_[k].reflex = CrossAt(k) <= 0;
                    if (nodes_[k].reflex && !wasReflex) reflex.push_back(k);
                }
                ear = next;
                stalled = 0;
                // Keep the reflex list short as nodes stop being reflex.
                if (reflex.size() > 64 && reflex.size() > static_cast<size_t>(2 * count)) {
                    std::erase_if(reflex, [&](int r) { return nodes_[r].removed || !nodes_[r].reflex; });
                }
            } else {
                ear = next;
                ++stalled;
            }
        }
        if (count == 3 && CrossAt(ear) > 0) Emit(nodes_[ear].prev, ear, nodes_[ear].next);
    }

    std::vector<Node> nodes_;
    std::vector<Vector2>& vertices_;
    std::vector<uint32_t>& indices_;
};

}  // namespace

void TriangulatePolygon(std::vector<std::vector<Point>> rings, double outputScale, std::vector<Vector2>& vertices,
                        std::vector<uint32_t>& indices) {
    EarClipper(vertices, indices).Run(rings, outputScale);
}

void TriangulateConvex(const std::vector<Point>& ring, double outputScale, std::vector<Vector2>& vertices,
                       std::vector<uint32_t>& indices) {
    const int n = static_cast<int>(ring.size());
    if (n < 3 || SignedArea(ring) == 0.0) return;
    const auto base = static_cast<uint32_t>(vertices.size());
    int top = 0;
    for (int i = 0; i < n; ++i) {
        vertices.push_back({static_cast<float>(ring[i].x * outputScale), static_cast<float>(ring[i].y * outputScale)});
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
