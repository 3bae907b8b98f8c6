// Timelapse: a finished picture coloured again before the eyes, as an animated PNG.
//
// The picture is rendered three times at the timelapse's size: white (every colourable part
// white), coloured, and once with each part drawn in a colour that encodes its index, which tells
// for each pixel the part on top there. Frame 0 is the white picture; each further frame colours
// the next parts of the sequence, and only the rectangle around the pixels it changes is encoded
// (fcTL and fdAT), blended over the canvas, transparent where nothing changes. A pixel whose part
// cannot be told (an anti-aliased edge between parts) takes the part of its neighbour to the left,
// else above, else it is coloured in the last frame.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "catalog/image_builder.h"
#include "catalog/picture_loader.h"

namespace hueleaf {

class CatalogStorage;
class ColoringItem;

struct TimelapseSettings {
    int longestSide = 720;  // pixels of the picture's longer side
    int frames = 100;       // colouring frames at most (one per part when there are fewer)
    int durationMs = 8000;  // all colouring frames together
    int firstMs = 400;      // the white picture before the first part
    int holdMs = 1500;      // the finished picture before the playback starts again
    int threads = 0;        // frames encoded at once; 0: one per hardware thread
};

// The parts in the order they are played: the colourable ones (neither black nor white) that the
// kept order does not name, in palette order (by colour, each colour where it first appears, then
// by index), then the kept order's colourable parts (repeats and indices past the drawing
// dropped). A picture without a kept order plays in palette order.
std::vector<uint32_t> TimelapseSequence(const PictureLoadResult& picture,
                                        const std::optional<std::vector<uint32_t>>& order);

// A timelapse ready to be shown or encoded: the picture white and coloured (opaque RGBA8 over
// white, rows top to bottom) and, per pixel, the frame from which it shows coloured.
struct TimelapseClip {
    struct Rect {
        int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive pixel bounds; x1 < x0 when empty
    };
    int width = 0, height = 0;
    int colouringFrames = 0;  // frames after the white one
    std::vector<uint8_t> before, after;
    std::vector<uint16_t> pixelFrame;
    std::vector<Rect> changed;  // per frame, the pixels that turn coloured in it
    TimelapseSettings settings;

    int FrameCount() const { return colouringFrames + 1; }
    // How long frame k shows, in milliseconds (1 .. 65535).
    int DelayMs(int k) const;
    // The whole frame k.
    Texture Frame(int k) const;
    // Writes the clip as an APNG played for ever: frame 0 whole, then each frame's changed
    // rectangle. False (logged) when the encoding or `write` failed.
    bool Encode(const std::function<bool(const uint8_t*, size_t)>& write) const;
};

// Renders `picture` for a timelapse played in `sequence`. None (logged, naming "Picture " + id)
// when the drawing did not import or is empty or too large to render (by `image`'s limits). Safe
// on any thread.
std::optional<TimelapseClip> MakeTimelapseClip(const PictureLoadResult& picture,
                                               std::span<const uint32_t> sequence, const std::string& id,
                                               const TimelapseSettings& settings = {},
                                               const ImageBuilderSettings& image = {});

// MakeTimelapseClip, then Encode into `write`.
bool EncodeTimelapse(const PictureLoadResult& picture, std::span<const uint32_t> sequence,
                     const std::string& id, const std::function<bool(const uint8_t*, size_t)>& write,
                     const TimelapseSettings& settings = {}, const ImageBuilderSettings& image = {});

// The item's timelapse from its drawing and its kept colour order (FileManager, in `storage`,
// rendered with its image settings); none (logged) when it cannot be made.
std::optional<std::vector<uint8_t>> BuildTimelapse(CatalogStorage& storage, ColoringItem& item,
                                                   const TimelapseSettings& settings = {});

}  // namespace hueleaf
