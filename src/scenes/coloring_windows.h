// The colouring scene's windows: the hint window, the rating window, the info window, the
// question before colouring a finished picture again and the video.
//
// Each is a hidden object over the whole canvas carrying its Window: a dimmed backdrop that takes
// every tap, a rounded panel with a badge on its top edge, a title, its body and labelled buttons
// bound to the window's actions. BuildColoringScene makes them on its canvas and hands them to the
// controllers that open them:
//
//     const ColoringWindows windows = BuildColoringWindows(canvas->transform(), settings);
//     svg->windowRate = windows.rate;
//     windows.hint->svgController = svg;
#pragma once

#include "engine/object.h"
#include "scenes/scenes.h"

namespace hueleaf {

class WindowFillColor;
class WindowInfo;
class WindowConfirm;
class WindowRate;
class WindowTimelapse;

struct ColoringWindows {
    WindowFillColor* hint = nullptr;       // spend or earn hints; its svgController is the scene's to set
    WindowRate* rate = nullptr;            // the rating prompt, with the store link of the settings
    WindowInfo* info = nullptr;            // a hint was received for sharing
    WindowConfirm* restart = nullptr;      // asks before the finished page colours the picture again
    WindowTimelapse* timelapse = nullptr;  // the finished picture's video
};

// Builds the windows, hidden, as the last children of `canvas` so far (later siblings draw
// over them).
ColoringWindows BuildColoringWindows(Transform& canvas, const SceneSettings& settings);

}  // namespace hueleaf
