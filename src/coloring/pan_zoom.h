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
//             (the bottom seventh, 1/5.6 while the banner is loaded) may drag, and not one that
//             starts colouring (pressPaints): that drag colours instead; a press stops a flight;
//   pinch     with exactly two touches: the world point under their previous midpoint ends up
//             under their current one, and the size changes by (previous - current distance)
//             x size / 400, kept 0.001 inside the range;
//   drag      the grabbed world point stays under the pointer; each axis moves only while the
//             camera stays strictly inside +-1024 world units on it;
//   release   no touch and no button: a new press may drag again (after a pinch, only then);
//   wheel     one notch away from the player zooms in by 200 about the pointer: the world point
//             under it stays there (the camera's centre kept inside +-1024); the size is then
//             clamped to [zoomOutMin, zoomOutMax], on every frame that is not blocked;
//   double    two taps within 0.3 s and 1/40 of the height of each other fly the camera onto
//   tap       the tapped point, 3 times closer; the next double tap flies back to the overview;
//   keys      the arrows pan a quarter of the visible height, + and - zoom a wheel notch about
//             the screen's centre.
#pragma once

#include <functional>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/rendering.h"
#include "platform/types.h"

namespace hueleaf {

class PanZoom : public Component {
  public:
    static constexpr float kPinchPixelsPerSize = 400.0f;   // the size changes by size / 400 per pixel
    static constexpr float kPinchInset = 0.001f;           // a pinch's size stays this far below its clamp
    static constexpr float kWheelStep = 200.0f;            // size per wheel notch
    static constexpr float kPanBound = 1024.0f;            // the camera's centre stays inside +-this
    static constexpr float kPressStrip = 7.0f;             // presses below height / 7 never drag
    static constexpr float kPressStripWithBanner = 5.6f;   // ... below height / 5.6 with the banner
    static constexpr float kDoubleTapSeconds = 0.3f;       // the second tap comes within this
    static constexpr float kDoubleTapSlop = 1.0f / 40.0f;  // ... and this fraction of the height away
    static constexpr float kDoubleTapZoom = 3.0f;          // a double tap comes this many times closer
    static constexpr float kFlightSeconds = 0.3f;          // a double tap's flight
    static constexpr float kKeyPanFraction = 0.5f;         // an arrow pans size x this (a quarter view)

    // ---- scene values
    float zoomOutMin = 200.0f;   // smallest orthographic size (closest zoom)
    float zoomOutMax = 2400.0f;  // largest orthographic size (farthest zoom)
    // Whether a press on this world point starts colouring (set by the scene; none: never). Such
    // a press does not move the picture.
    std::function<bool(Vector3 world)> pressPaints;

    // ---- run-time state
    Vector3 touchStart;        // world point under the pointer when the current press began
    bool isZooming = false;    // a pinch happened since everything was last released
    bool pictureArea = false;  // the current press began above the bottom strip
    Handle<Camera> cam;        // the camera on this object, looked up at the start

    void Start() override;
    void Update() override;

    // Sets the size, keeping the world point under `screen` (pixels) where it is; the camera's
    // centre stays inside +-kPanBound.
    void ZoomAbout(Camera& camera, Vector2 screen, float size) const;

  private:
    void Press(Camera& camera);
    void Pinch(Camera& camera);
    void Drag(Camera& camera);
    void Release(Camera& camera);
    void Keys(Camera& camera);
    void Fly(Camera& camera, Vector2 to, float size);

    Vector2 pressScreen_;           // pixels where the current press began
    float lastTapTime_ = -1.0f;     // game time of the last tap that may start a double tap; < 0: none
    Vector2 lastTapScreen_;         // where it was
    bool doubleTapZoomed_ = false;  // the last double tap zoomed in: the next one flies back
};

}  // namespace hueleaf
