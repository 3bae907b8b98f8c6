/*
 * Turns touches, mouse and keys into moves of an orthographic camera. Update drives it all: press,
 * pinch, drag, release, keys and wheel run in that order on one camera, so a later step sees the
 * size and position an earlier one left. The flags isZooming and pictureArea carry a gesture from
 * frame to frame, and a pinch shuts out drags and taps until everything is released. Double taps
 * start tweened flights, which a new press or the wheel cancels.
 */
#include "coloring/pan_zoom.h"

#include <cmath>
#include <string>

#include "coloring/coloring_layout.h"
#include "coloring/scene_links.h"
#include "engine/input.h"
#include "engine/time.h"
#include "engine/tween.h"
#include "platform/affine.h"
#include "platform/application.h"
#include "platform/log.h"
#include "session/game_session.h"

namespace hueleaf {

namespace {

// a below the range, b above it, else v (also when a > b: then a wins below and b above).
float Clamp(float v, float a, float b) {
    if (v < a) return a;
    if (v > b) return b;
    return v;
}

// The offset, in world units along the screen's axes, of the midpoint of two screen points from
// the screen's centre: an orthographic camera of size S shows 2 S world units over H pixels.
Vector2 MidpointOffset(Vector2 a, Vector2 b, float width, float height, float size) {
    // The sum of the points is twice the midpoint, which cancels the 2 in 2 S. On a 1000 x 2000
    // screen at size 500, points (600, 1000) and (800, 1400) have their midpoint 200 pixels right
    // of and above the centre, giving (100, 100) units.
    return {((a.x + b.x) - width) * size / height, ((a.y + b.y) - height) * size / height};
}

}  // namespace

void PanZoom::Start() {
    cam = GetComponent<Camera>();
    if (!cam) Log::Warning("PanZoom: no camera on " + gameObject().name + "; the picture cannot be moved");
    // Written as a negation so that a NaN limit also falls back to the defaults. Equal limits pass
    // and fix the zoom.
    if (!(zoomOutMin > 0.0f && zoomOutMin <= zoomOutMax)) {
        Log::Warning("PanZoom: zoom range " + std::to_string(zoomOutMin) + ".." + std::to_string(zoomOutMax) +
                     " is not a range of positive sizes; 200..2400 is used");
        zoomOutMin = 200.0f;
        zoomOutMax = 2400.0f;
    }
}

void PanZoom::Update() {
    const PictureRun& run = Session().picture;
    // The gesture flags keep their values through blocked frames; a release missed here is made up
    // for by the all-released check on the next free frame.
    if (run.inProgress || run.isDone || scene_links::IsWindowOpen()) return;
    Camera* camera = cam.get();
    if (!camera) return;

    // Must precede Drag, which would otherwise pull the camera towards the point grabbed by the
    // previous press.
    if (Input::GetMouseButtonDown(0)) Press(*camera);
    // Runs before Drag and sets isZooming, so the first finger does not also drag in the same
    // frame.
    if (Input::touchCount == 2) Pinch(*camera);
    if (Input::GetMouseButton(0) && !isZooming && pictureArea) Drag(*camera);
    // Release reads isZooming to refuse a tap at the end of a pinch, so the flags are cleared only
    // after it.
    if (Input::GetMouseButtonUp(0)) Release(*camera);
    // Both must be up: a finger left over from a pinch would drag with a touchStart taken before
    // the zoom.
    if (Input::touchCount == 0 && !Input::GetMouseButton(0)) {
        isZooming = false;
        pictureArea = false;
    }
    Keys(*camera);

    const float wheel = Input::GetAxis("Mouse ScrollWheel");
    // One notch at size 1000 gives 800; at 300 it would give 100 and is held at the default
    // minimum of 200.
    const float size = Clamp(camera->orthographicSize - wheel * kWheelStep, zoomOutMin, zoomOutMax);
    if (wheel != 0.0f) {
        // A running flight would keep writing its own position and size over the wheel's.
        Tween::KillTweens(&camera->transform());
        Tween::KillTweens(camera);
        ZoomAbout(*camera, Input::mousePosition.XY(), size);
    }
    camera->orthographicSize = size;
}

// Measures how far the world under the pixel shifts when the size changes and moves the camera by
// that much. A point 100 units right of the centre at size 1000 is 50 away at 500, so the camera
// moves 50 right. The pan bound wins over holding the point, and the size is used as given, so
// callers clamp it first.
void PanZoom::ZoomAbout(Camera& camera, Vector2 screen, float size) const {
    const Vector3 before = camera.ScreenToWorldPoint(Vector3(screen, 0.0f));
    camera.orthographicSize = size;
    const Vector3 after = camera.ScreenToWorldPoint(Vector3(screen, 0.0f));
    Transform& eye = camera.transform();
    Vector3 position = eye.position();
    position.x = Clamp(position.x + before.x - after.x, -kPanBound, kPanBound);
    position.y = Clamp(position.y + before.y - after.y, -kPanBound, kPanBound);
    eye.SetPosition(position);
}

void PanZoom::Press(Camera& camera) {
    // The player takes the camera over from a double tap's flight.
    Tween::KillTweens(&camera.transform());
    Tween::KillTweens(&camera);
    touchStart = camera.ScreenToWorldPoint(Input::mousePosition);
    pressScreen_ = Input::mousePosition.XY();
    const float height = static_cast<float>(Screen::Height());
    const float strip = scene_links::BannerLoaded() ? kPressStripWithBanner : kPressStrip;
    // Screen y grows upwards: at height 1400 a press must be above 200, or above 250 with the
    // banner. pressPaints is asked only about presses that pass this test.
    pictureArea = Input::mousePosition.y > height / strip && !(pressPaints && pressPaints(touchStart));
}

void PanZoom::Release(Camera& camera) {
    const Vector2 p = Input::mousePosition.XY();
    const float height = static_cast<float>(Screen::Height());
    // The slop and both strips are fractions of the screen height, so a tap means the same at
    // every resolution.
    const bool tap = !isZooming && Vector2::Distance(pressScreen_, p) < height * ColoringLayout::kTapSlop &&
                     p.y > height * ColoringLayout::kPaletteStrip &&
                     p.y < height - ColoringLayout::kTopBarStrip * height;
    if (!tap) {
        // A drag, a pinch or a release in the strips between two taps breaks the pair.
        lastTapTime_ = -1.0f;
        return;
    }
    const float now = Time::time;
    const bool second = lastTapTime_ >= 0.0f && now - lastTapTime_ <= kDoubleTapSeconds &&
                        Vector2::Distance(lastTapScreen_, p) < height * kDoubleTapSlop;
    if (!second) {
        // A tap too late or too far away becomes the first of a new pair.
        lastTapTime_ = now;
        lastTapScreen_ = p;
        return;
    }
    // Cleared so that a third quick tap starts a new pair instead of completing another one.
    lastTapTime_ = -1.0f;
    // The choice follows the last double tap, not the current size: zooming by hand in between
    // does not change it.
    if (doubleTapZoomed_) {
        Fly(camera, ColoringLayout::kOverviewPosition.XY(), zoomOutMax);
        doubleTapZoomed_ = false;
    } else {
        const Vector3 w = camera.ScreenToWorldPoint(Vector3(p, 0.0f));
        // With the default range, size 1200 flies to 400, while 450 would give 150 and stops at
        // 200.
        Fly(camera, w.XY(), Clamp(camera.orthographicSize / kDoubleTapZoom, zoomOutMin, zoomOutMax));
        doubleTapZoomed_ = true;
    }
}

void PanZoom::Fly(Camera& camera, Vector2 to, float size) {
    const Vector3 target{Clamp(to.x, -kPanBound, kPanBound), Clamp(to.y, -kPanBound, kPanBound),
                         camera.transform().position().z};
    Tween::Move(camera.transform(), target, kFlightSeconds);
    Tween::OrthoSize(camera, size, kFlightSeconds);
}

void PanZoom::Keys(Camera& camera) {
    Transform& eye = camera.transform();
    const float step = camera.orthographicSize * kKeyPanFraction;
    Vector2 pan;
    if (Input::GetKeyDown(Key::Left)) pan.x -= step;
    if (Input::GetKeyDown(Key::Right)) pan.x += step;
    if (Input::GetKeyDown(Key::Up)) pan.y += step;
    if (Input::GetKeyDown(Key::Down)) pan.y -= step;
    if (pan.x != 0.0f || pan.y != 0.0f) {
        // The step is along the screen's axes; turning it by the camera's rotation keeps Up
        // meaning up on the screen.
        const Vector2 turned = RotateVector(pan, eye.rotation());
        Vector3 position = eye.position();
        position.x = Clamp(position.x + turned.x, -kPanBound, kPanBound);
        position.y = Clamp(position.y + turned.y, -kPanBound, kPanBound);
        eye.SetPosition(position);
    }
    float notches = 0.0f;
    if (Input::GetKeyDown(Key::Plus)) notches += 1.0f;
    if (Input::GetKeyDown(Key::Minus)) notches -= 1.0f;
    if (notches == 0.0f) return;
    const Vector2 centre{static_cast<float>(camera.pixelWidth()) * 0.5f,
                         static_cast<float>(camera.pixelHeight()) * 0.5f};
    ZoomAbout(camera, centre, Clamp(camera.orthographicSize - notches * kWheelStep, zoomOutMin, zoomOutMax));
}

void PanZoom::Pinch(Camera& camera) {
    const Touch& t0 = Input::GetTouch(0);
    const Touch& t1 = Input::GetTouch(1);
    // The previous positions come from the touches' own deltas, so nothing has to be remembered
    // between frames.
    const Vector2 previous0 = t0.position - t0.deltaPosition;
    const Vector2 previous1 = t1.position - t1.deltaPosition;
    // Fingers going from 300 to 400 pixels apart at size 1200 change it by (300 - 400) x 1200 /
    // 400 = -300, to 900 before the inset.
    const float previousDistance = Vector2::Distance(previous0, previous1);
    const float distance = Vector2::Distance(t0.position, t1.position);
    const float width = static_cast<float>(camera.pixelWidth());
    const float height = static_cast<float>(camera.pixelHeight());
    // MidpointOffset divides by the height, so this leaves before the camera is touched.
    if (height <= 0.0f) return;
    Transform& eye = camera.transform();
    const float turn = eye.rotation();

    // Onto the world point under the previous midpoint, at the old size...
    float size = camera.orthographicSize;
    const Vector2 before = RotateVector(MidpointOffset(previous0, previous1, width, height, size), turn);
    eye.SetPosition(eye.position() + Vector3(before, 0.0f));
    // ...zoom there...
    size += (previousDistance - distance) * (size / kPinchPixelsPerSize);
    size = Clamp(size, zoomOutMin, zoomOutMax) - kPinchInset;
    camera.orthographicSize = size;
    // ...and back by the current midpoint's offset at the new size: that point is under it now.
    const Vector2 after = RotateVector(MidpointOffset(t0.position, t1.position, width, height, size), turn);
    eye.SetPosition(eye.position() - Vector3(after, 0.0f));
    isZooming = true;
}

void PanZoom::Drag(Camera& camera) {
    // Measured with the camera where it is now, so only the remaining gap is applied. With 100
    // grabbed and 130 under the pointer, dx is -30 and the camera moves left until 100 is there
    // again.
    const Vector3 p = camera.ScreenToWorldPoint(Input::mousePosition);
    Transform& eye = camera.transform();
    Vector3 position = eye.position();
    const float dx = touchStart.x - p.x;
    // A step that would reach the bound is dropped whole, not shortened, and the other axis can
    // still move.
    if (std::fabs(position.x + dx) < kPanBound) position.x += dx;
    const float dy = touchStart.y - p.y;
    if (std::fabs(position.y + dy) < kPanBound) position.y += dy;
    eye.SetPosition(position);
}

}  // namespace hueleaf
