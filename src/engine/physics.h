// 2D colliders and overlap queries.
#pragma once

#include <vector>

#include "engine/object.h"

namespace hueleaf {

class Collider2D : public Component {
  public:
    Vector2 offset;  // centre of the shape relative to the pivot, local units

    // Whether the shape, in world space, overlaps the circle.
    virtual bool OverlapsCircle(Vector2 centre, float radius) const = 0;
};

// An axis-aligned box in the object's local space (turned and scaled with its transform).
class BoxCollider2D : public Collider2D {
  public:
    Vector2 size{1.0f, 1.0f};  // local units

    bool OverlapsCircle(Vector2 centre, float radius) const override;
    Component* CloneInto(GameObject& target) const override;
    // The box's four corners in world space (counter-clockwise from bottom-left).
    void WorldCorners(Vector2 out[4]) const;
};

class Physics2D {
  public:
    // Every enabled collider on an active object whose shape overlaps the circle (touching
    // counts), in the colliders' creation order.
    static std::vector<Collider2D*> OverlapCircleAll(Vector2 point, float radius);
    // The same into `out` (cleared first), without allocating once `out` has grown.
    static void OverlapCircleAll(Vector2 point, float radius, std::vector<Collider2D*>& out);
    // The first collider (creation order) containing the point, or null.
    static Collider2D* OverlapPoint(Vector2 point);
};

}  // namespace hueleaf
