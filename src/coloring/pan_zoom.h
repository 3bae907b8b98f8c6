// PanZoom: the colouring scene's camera moves and zooms under the player's fingers.
//
// It sits on the scene's orthographic camera, whose orthographic size is the zoom (half the
// visible height in world units; smaller is closer). One finger (or the mouse) drags the
// picture, two fingers pinch-zoom around their midpoint and the mouse wheel zooms. Each frame:
//
//   blocked   while the picture controller runs its set-up or a hint, after the picture is
//             finished and while a modal window is open: nothing at all happens, not even the
//             clamp (those runs animate the camera themselves);
//   press     remembers the world point under the pointer; only a press above the bottom strip
//             (the bottom seventh, 1/5.6 while the banner is loaded) may drag;
//   pinch     with exactly two touches: the world point under their previous midpoint ends up
//             under their current one, and the size changes by (previous - current distance)
//             x size / 400, kept 0.001 inside the range;
//   drag      the grabbed world point stays under the pointer; each axis moves only while the
//             camera stays strictly inside +-1024 world units on it;
//   release   no touch and no button: a new press may drag again (after a pinch, only then);
//   wheel     one notch away from the player zooms in by 200; the size is then clamped to
//             [zoomOutMin, zoomOutMax], on every frame that is not blocked.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/rendering.h"
#include "platform/types.h"

namespace hueleaf {

class PanZoom : public Component {
  public:
    static constexpr float kPinchPixelsPerSize = 400.0f;  // the size changes by size / 400 per pixel
    static constexpr float kPinchInset = 0.001f;          // a pinch's size stays this far below its clamp
    static constexpr float kWheelStep = 200.0f;           // size per wheel notch
    static constexpr float kPanBound = 1024.0f;           // the camera's centre stays inside +-this
    static constexpr float kPressStrip = 7.0f;            // presses below height / 7 never drag
    static constexpr float kPressStripWithBanner = 5.6f;  // ... below height / 5.6 with the banner

    // ---- scene values
    float zoomOutMin = 200.0f;   // smallest orthographic size (closest zoom)
    float zoomOutMax = 2400.0f;  // largest orthographic size (farthest zoom)

    // ---- run-time state
    Vector3 touchStart;        // world point under the pointer when the current press began
    bool isZooming = false;    // a pinch happened since everything was last released
    bool pictureArea = false;  // the current press began above the bottom strip
    Handle<Camera> cam;        // the camera on this object, looked up at the start

    void Start() override;
    void Update() override;

  private:
    void Press(Camera& camera);
    void Pinch(Camera& camera);
    void Drag(Camera& camera);
};

}  // namespace hueleaf
