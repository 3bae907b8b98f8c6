// TextMoving: drifts a UI element at a constant speed and bounces it off the edges of an area
// (its canvas, as a rule), keeping the given margins. Each bounce sets the direction on that axis
// to ±0.5, whatever it started as.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"
#include "platform/types.h"

namespace hueleaf {

class TextMoving : public Component {
  public:
    Handle<RectTransform> rect;        // its own rectangle, looked up before the first frame
    Handle<RectTransform> canvasRect;  // the area to bounce in; set in the scene
    float borderX = 0.0f;              // margin from the left and right edges
    float borderY = 0.0f;              // margin from the bottom edge
    float borderYTop = 0.0f;           // margin from the top edge
    Vector3 direction;                 // movement per second per unit of speed; start value set in the scene
    float speed = 1.0f;                // speed factor

    void Start() override;
    // Moves by direction * frame time * speed.
    void Update() override;
    // Bounces off the area's edges.
    void FixedUpdate() override;
};

}  // namespace hueleaf
