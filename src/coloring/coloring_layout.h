// The colouring scene's layout numbers, in one place, with their units.
//
// World units are drawing units: one SVG unit of the drawing is one world unit, the drawing
// point (1024, 1024) lies at the world origin, drawing y grows downwards and world y upwards.
// Canvas units are those of the UI's 720 x 1280 reference canvas. Screen fractions are of the
// window's height in pixels.
#pragma once

#include "platform/types.h"

namespace hueleaf {

struct ColoringLayout {
    // ---- world
    static constexpr Vector2 kDrawingOrigin{1024.0f, 1024.0f};  // drawing units at the world origin
    static constexpr float kBaseDepth = -0.01f;                 // world z before the first part
    static constexpr float kDepthStep = 0.001f;      // world units each later part lies nearer the camera
    static constexpr float kTapCircleRadius = 2.0f;  // world units around a tap that find parts

    // ---- camera (world units)
    static constexpr Vector3 kOverviewPosition{0.0f, 0.0f, -10.0f};     // the whole picture in view
    static constexpr float kOverviewSize = 2400.0f;                     // its orthographic size
    static constexpr Vector3 kFinishedPosition{0.0f, -870.0f, -10.0f};  // a finished picture reopened
    static constexpr float kHintZoomMargin = 200.0f;  // added to a part's width when a hint flies to it
    static constexpr float kFinishedRise = 700.0f;    // the parts' container rises this much at the finish

    // ---- screen (fractions of the window's height in pixels)
    static constexpr float kPaletteStrip = 1.0f / 7.0f;  // taps below belong to the palette
    static constexpr float kTopBarStrip = 0.125f;        // taps above belong to the top bar
    static constexpr float kTapSlop = 1.0f / 200.0f;     // a press that moves less is a tap

    // ---- canvas (reference units)
    static constexpr Vector2 kReference{720.0f, 1280.0f};  // the canvas the UI is laid out on
    // The palette slides in and out by this much and the top bar slides away by it at the finish,
    // so each is this tall and leaves the screen entirely when it moves away.
    static constexpr float kPaletteRise = 100.0f;
    static constexpr float kTopBarHeight = kPaletteRise;   // inside the top eighth (160)
    static constexpr float kPaletteHeight = kPaletteRise;  // inside the bottom seventh (183) once slid in
    static constexpr float kButtonSize = 80.0f;            // palette button face
    static constexpr float kButtonCircle = 96.0f;  // its fill circle and selection ring, inside the panel
    static constexpr float kTopButton = 84.0f;     // back and hint buttons
    static constexpr float kTopRing = 92.0f;       // the overall progress ring
    // The ad controller gives the banner's height in units of which the screen is this tall.
    static constexpr float kBannerUnitsPerScreen = 420.0f;

    // ---- timing (seconds)
    static constexpr float kPaletteSlide = 0.7f;  // the palette's slide in or out, the bar's slide away
    static constexpr float kCameraReturn = 1.0f;  // the camera back to the overview
};

}  // namespace hueleaf
