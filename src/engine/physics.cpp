#include "engine/physics.h"

#include <algorithm>

#include "engine/world.h"

namespace hueleaf {

namespace {

float SqrDistanceToSegment(Vector2 p, Vector2 a, Vector2 b) {
    const Vector2 ab = b - a;
    const float len = ab.SqrMagnitude();
    float t = len > 0.0f ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return (p - (a + ab * t)).SqrMagnitude();
}

float Cross(Vector2 a, Vector2 b, Vector2 p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

}  // namespace

void BoxCollider2D::WorldCorners(Vector2 out[4]) const {
    const Affine2D m = transform().WorldAffine();
    const Vector2 h = size * 0.5f;
    out[0] = m.Apply({offset.x - h.x, offset.y - h.y});
    out[1] = m.Apply({offset.x + h.x, offset.y - h.y});
    out[2] = m.Apply({offset.x + h.x, offset.y + h.y});
    out[3] = m.Apply({offset.x - h.x, offset.y + h.y});
}

bool BoxCollider2D::OverlapsCircle(Vector2 centre, float radius) const {
    Vector2 c[4];
    WorldCorners(c);
    // Inside the parallelogram: the same side of every edge (either winding, for mirrored scales).
    // A box of zero size or scale is a segment or a point with no inside (every point would lie on
    // the same side of its edges): only the distance to its edges counts.
    if (Cross(c[0], c[1], c[3]) != 0.0f) {
        bool allPositive = true, allNegative = true;
        for (int i = 0; i < 4; ++i) {
            const float s = Cross(c[i], c[(i + 1) % 4], centre);
            allPositive = allPositive && s >= 0.0f;
            allNegative = allNegative && s <= 0.0f;
        }
        if (allPositive || allNegative) return true;
    }
    const float r2 = radius * radius;
    for (int i = 0; i < 4; ++i)
        if (SqrDistanceToSegment(centre, c[i], c[(i + 1) % 4]) <= r2) return true;
    return false;
}

Component* BoxCollider2D::CloneInto(GameObject& target) const {
    return target.AddComponent<BoxCollider2D>(*this);
}

void Physics2D::OverlapCircleAll(Vector2 point, float radius, std::vector<Collider2D*>& out) {
    out.clear();
    World* w = World::Current();
    if (!w) return;
    for (Collider2D* c : w->colliders)
        if (c->isActiveAndEnabled() && c->OverlapsCircle(point, radius)) out.push_back(c);
}

std::vector<Collider2D*> Physics2D::OverlapCircleAll(Vector2 point, float radius) {
    std::vector<Collider2D*> out;
    OverlapCircleAll(point, radius, out);
    return out;
}

Collider2D* Physics2D::OverlapPoint(Vector2 point) {
    World* w = World::Current();
    if (!w) return nullptr;
    for (Collider2D* c : w->colliders)
        if (c->isActiveAndEnabled() && c->OverlapsCircle(point, 0.0f)) return c;
    return nullptr;
}

}  // namespace hueleaf
