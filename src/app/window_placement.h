// The window's size and fullscreen state as the player left them, kept between runs in the state
// folder (window.json). Only windowed runs read and write it: headless ones keep to their flags.
#pragma once

#include <optional>
#include <string>

namespace hueleaf {

struct WindowPlacement {
    int width = 0;  // screen points, when not fullscreen
    int height = 0;
    bool fullscreen = false;

    // The state written by Save; none (logged, unless the file is simply missing) when the file
    // cannot be read or holds a size outside 64..16384 points a side.
    static std::optional<WindowPlacement> Load(const std::string& path);
    // Replaces the file atomically. False, logged, when it could not be written.
    bool Save(const std::string& path) const;
};

}  // namespace hueleaf
