/*
 * Builds an animated PNG in which a picture is coloured part by part. TimelapseSequence settles
 * the order of the parts, and MakeTimelapseClip renders the drawing white, coloured and with one
 * id colour per part, then reduces the order to a frame number for each pixel. From there Frame
 * and Encode just choose between the white and the coloured pixel by that number. A part is known
 * throughout by its index counted across all runs, and the sequence, the id colours and the frame
 * table must agree on it.
 */
#include "catalog/timelapse.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "catalog/catalog_storage.h"
#include "catalog/coloring_item.h"
#include "catalog/file_manager.h"
#include "catalog/image_builder.h"
#include "platform/log.h"
#include "vector/png.h"

namespace hueleaf {

namespace {

// Parts with a black or white palette colour stay out of the sequence, so they keep frame 0 and
// show their final pixels from the opening frame on.
bool Colourable(const Geometry& g) {
    const Color c = g.PaletteColor();
    return !c.Equals(Color::Black()) && !c.Equals(Color::White());
}

// Serves as an exact map key in place of comparing floats: 0.5 becomes 128. The clamp keeps the
// conversion to an unsigned integer within range.
uint32_t Packed(const Color& c) {
    auto byte = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return byte(c.r) << 24 | byte(c.g) << 16 | byte(c.b) << 8 | byte(c.a);
}

// Part i drawn as the opaque colour i + 1 (24 bits; 0 is no part).
Color IdColor(size_t index) {
    // Index 299 gives id 300, stored as the bytes 0, 1 and 44; MakeTimelapseClip puts them
    // together again as 256 + 44 and subtracts 1.
    const uint32_t id = static_cast<uint32_t>(index + 1);
    return {static_cast<float>((id >> 16) & 0xff) / 255.0f, static_cast<float>((id >> 8) & 0xff) / 255.0f,
            static_cast<float>(id & 0xff) / 255.0f, 1.0f};
}

// A render's pixels laid over white, opaque.
std::vector<uint8_t> OverWhite(const Texture& texture) {
    std::vector<uint8_t> out(texture.rgba.size());
    for (size_t i = 0; i < out.size(); i += 4) {
        // The colour channels are weighted by alpha here, and adding 127 rounds the division to
        // the nearest value. Black at alpha 128 gives (0 + 255 * 127 + 127) / 255 = 127, and alpha
        // 0 gives pure white.
        const uint32_t a = texture.rgba[i + 3];
        for (int c = 0; c < 3; ++c)
            out[i + c] = static_cast<uint8_t>((texture.rgba[i + c] * a + 255 * (255 - a) + 127) / 255);
        out[i + 3] = 255;
    }
    return out;
}

}  // namespace

// Parts missing from the recorded order come first, grouped by colour, and the recorded ones
// follow in their own order. With colours red, blue, red, blue and a recorded order of {3}, the
// result is 0, 2, 1, 3.
std::vector<uint32_t> TimelapseSequence(const PictureLoadResult& picture,
                                        const std::optional<std::vector<uint32_t>>& order) {
    // Flattens the runs so that a position here is the picture-wide index: after a run of 3 parts,
    // the next run starts at 3.
    std::vector<const Geometry*> parts;
    for (const auto& run : picture.runs)
        for (const Geometry& g : run) parts.push_back(&g);
    std::vector<bool> named(parts.size(), false);
    std::vector<uint32_t> kept;
    // The range test must come first, as the other two index by the value. With four colourable
    // parts, the order {2, 9, 2, 0} keeps {2, 0}: 9 is out of range and the second 2 is a repeat.
    if (order)
        for (uint32_t index : *order)
            if (index < parts.size() && !named[index] && Colourable(*parts[index])) {
                named[index] = true;
                kept.push_back(index);
            }
    std::map<uint32_t, size_t> colourRank;  // packed colour -> where it first appears
    std::vector<std::pair<size_t, uint32_t>> rest;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (named[i] || !Colourable(*parts[i])) continue;
        // The map's size is read before the insertion, so new colours get the ranks 0, 1, 2 and so
        // on; for a known colour emplace inserts nothing and returns the existing rank.
        const size_t rank =
            colourRank.emplace(Packed(parts[i]->PaletteColor()), colourRank.size()).first->second;
        rest.emplace_back(rank, static_cast<uint32_t>(i));
    }
    // Must be stable: parts of equal rank keep their drawing order.
    std::stable_sort(rest.begin(), rest.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<uint32_t> sequence;
    sequence.reserve(rest.size() + kept.size());
    for (const auto& entry : rest) sequence.push_back(entry.second);
    sequence.insert(sequence.end(), kept.begin(), kept.end());
    return sequence;
}

std::optional<TimelapseClip> MakeTimelapseClip(const PictureLoadResult& picture,
                                               std::span<const uint32_t> sequence, const std::string& id,
                                               const TimelapseSettings& settings,
                                               const ImageBuilderSettings& image) {
    const std::string name = "Picture " + id;
    if (!picture.Imported()) {
        Log::Error(name + ": no timelapse, the drawing did not import");
        return std::nullopt;
    }
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const auto& run : picture.runs)
        for (const Geometry& g : run)
            for (const Vector2& v : g.vertices)
                x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x),
                y1 = std::max(y1, v.y);
    // Sets the scale of all three renders. At 1000.7 units and a longestSide of 500 the divisor
    // below is 1000 / 500.5, and 1000 divided by it is 500.5, which truncates to 500.
    const float longest = std::max(x1 - x0, y1 - y0);
    // Without any vertex the longest side is minus infinity and fails here. Written as a negation
    // so that NaN fails too, and the upper bound keeps the cast to int below defined.
    if (!(longest >= 1.0f && longest < 1e7f) || settings.longestSide < 1) {
        Log::Error(name + ": no timelapse, the drawing is empty");
        return std::nullopt;
    }
    // The render truncates whole units divided by the divisor: half a pixel over keeps the longer
    // side at exactly longestSide.
    const float divisor =
        static_cast<float>(static_cast<int>(longest)) / (static_cast<float>(settings.longestSide) + 0.5f);
    const ImageBuilder::Recolour whiten = [](std::span<Geometry> g, size_t first) {
        ImageBuilder::WhitenUncoloured(g, std::nullopt, first);
    };
    // Gradients are removed because blended colours would no longer spell one id. The offset
    // `first` turns the position within the span into the picture-wide index.
    const ImageBuilder::Recolour ids = [](std::span<Geometry> g, size_t first) {
        for (size_t i = 0; i < g.size(); ++i) {
            g[i].hasGradient = false;
            g[i].gradient = GradientFill{};
            g[i].color = IdColor(first + i);
        }
    };
    // The same runs and divisor are used three times so that a pixel position means the same spot
    // in every render; the size is later taken from the parts render alone.
    const auto white = ImageBuilder::Render(image, picture.runs, divisor, "TimelapseWhite", id, &whiten);
    const auto coloured = ImageBuilder::Render(image, picture.runs, divisor, "TimelapseColoured", id);
    const auto owners = ImageBuilder::Render(image, picture.runs, divisor, "TimelapseParts", id, &ids);
    if (!white || !coloured || !owners || !white->texture || !coloured->texture || !owners->texture)
        return std::nullopt;
    const Texture& ownerTexture = *owners->texture;
    TimelapseClip clip;
    clip.settings = settings;
    const int width = clip.width = ownerTexture.width;
    const int height = clip.height = ownerTexture.height;
    if (width < 1 || height < 1) {
        Log::Error(name + ": no timelapse, the drawing renders to no pixel");
        return std::nullopt;
    }
    clip.before = OverWhite(*white->texture);
    clip.after = OverWhite(*coloured->texture);

    // The frame in which each part, then each pixel, turns coloured.
    const size_t partCount = picture.GeometryCount();
    // No more frames than parts, and at least one: 60 wanted frames with 25 parts give 25. The
    // setting is raised to 1 before the cast, since a negative number would turn into a huge
    // unsigned one.
    const int frames = clip.colouringFrames = static_cast<int>(std::min<size_t>(
        static_cast<size_t>(std::max(1, settings.frames)), std::max<size_t>(1, sequence.size())));
    std::vector<uint16_t> partFrame(partCount, 0);
    // Spreads the sequence evenly over frames 1 to `frames`: 10 parts in 4 frames get 1, 1, 1, 2,
    // 2, 3, 3, 3, 4, 4. Multiplying before dividing keeps the fractions, and since frames never
    // outnumber the parts, the last entry lands in the last frame.
    for (size_t s = 0; s < sequence.size(); ++s)
        if (sequence[s] < partCount)
            partFrame[sequence[s]] = static_cast<uint16_t>(1 + s * frames / sequence.size());
    constexpr uint16_t kUnknown = UINT16_MAX;
    std::vector<uint16_t>& pixelFrame = clip.pixelFrame;
    pixelFrame.resize(static_cast<size_t>(width) * height);
    // One box more than the colouring frames, for the opening frame 0. Boxes start inverted, so
    // the first pixel sets both corners and an untouched box can be told by x1 < x0.
    clip.changed.assign(static_cast<size_t>(frames) + 1, {INT32_MAX, INT32_MAX, -1, -1});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t p = static_cast<size_t>(y) * width + x;
            const uint8_t* px = ownerTexture.rgba.data() + p * 4;
            const uint32_t owner =
                static_cast<uint32_t>(px[0]) << 16 | static_cast<uint32_t>(px[1]) << 8 | px[2];
            // A partly transparent pixel or an id out of range names no part, so it borrows the
            // frame of its left neighbour, or of the one above in the first column. The scan runs
            // row by row, so both are already settled.
            uint16_t frame = kUnknown;
            if (px[3] == 0)
                frame = 0;  // no part: the same in every frame
            else if (px[3] == 255 && owner >= 1 && owner <= partCount)
                frame = partFrame[owner - 1];
            else if (x > 0)
                frame = pixelFrame[p - 1];
            else if (y > 0)
                frame = pixelFrame[p - width];
            // Catches the top left pixel, which has no neighbour to borrow from. It must become a
            // real frame number, because it indexes `changed` next.
            if (frame == kUnknown) frame = static_cast<uint16_t>(frames);
            pixelFrame[p] = frame;
            TimelapseClip::Rect& box = clip.changed[frame];
            box.x0 = std::min(box.x0, x), box.y0 = std::min(box.y0, y);
            box.x1 = std::max(box.x1, x), box.y1 = std::max(box.y1, y);
        }
    return clip;
}

// The duration is shared out in whole milliseconds: 6000 over 25 frames is 240 each, and 1000 over
// 60 is 16, with the remainder dropped. The last frame adds the hold time, and the clamp fits the
// 16-bit delay of an APNG frame.
int TimelapseClip::DelayMs(int k) const {
    int delay = settings.firstMs;
    if (k > 0) delay = std::max(1, settings.durationMs / std::max(1, colouringFrames));
    if (k == colouringFrames) delay += settings.holdMs;
    return std::clamp(delay, 1, 65535);
}

// Composes the full canvas from scratch, without the frames before it: each pixel numbered k or
// lower is already coloured.
Texture TimelapseClip::Frame(int k) const {
    Texture frame(width, height);
    for (size_t p = 0; p < pixelFrame.size(); ++p)
        std::copy_n((pixelFrame[p] <= k ? after : before).data() + p * 4, 4, frame.rgba.data() + p * 4);
    frame.name = "TimelapseFrame";
    return frame;
}

// Frame 0 is sent whole and later frames as the rectangle that changes. Each is built from the
// clip alone, so makeFrame gives the same result in whatever order the indices are asked for.
bool TimelapseClip::Encode(const std::function<bool(const uint8_t*, size_t)>& write) const {
    auto makeFrame = [&](int index) {
        ApngFrame frame;
        frame.delayMs = static_cast<uint16_t>(DelayMs(index));
        if (index == 0) {
            frame.width = width, frame.height = height;
            frame.rgba = std::move(Frame(0).rgba);
            return frame;
        }
        Rect box = changed[static_cast<size_t>(index)];
        if (box.x1 < box.x0) box = {0, 0, 0, 0};  // a frame that changes nothing: one clear pixel
        // Both corners lie inside the box, hence the + 1: columns 3 to 5 are 3 pixels wide.
        frame.x = box.x0, frame.y = box.y0, frame.width = box.x1 - box.x0 + 1,
        frame.height = box.y1 - box.y0 + 1;
        frame.rgba.resize(static_cast<size_t>(frame.width) * frame.height * 4);
        // Only the pixels that turn coloured now are drawn; the rest of the rectangle is
        // transparent and keeps the canvas (the parts of a frame may lie far apart).
        frame.blendOver = true;
        uint8_t* out = frame.rgba.data();
        for (int y = box.y0; y <= box.y1; ++y)
            for (int x = box.x0; x <= box.x1; ++x, out += 4) {
                const size_t p = static_cast<size_t>(y) * width + x;
                // Equal and not "at most": pixels of earlier frames are already on the canvas, and
                // together with them this frame shows what Frame(index) would.
                if (pixelFrame[p] == index)
                    std::copy_n(after.data() + p * 4, 4, out);
                else
                    std::fill_n(out, 4, uint8_t{0});
            }
        return frame;
    };
    if (!EncodeApng(width, height, FrameCount(), 0, makeFrame, write, {.threads = settings.threads})) {
        Log::Error("The timelapse could not be encoded");
        return false;
    }
    return true;
}

// When no clip can be made, `write` is never called.
bool EncodeTimelapse(const PictureLoadResult& picture, std::span<const uint32_t> sequence,
                     const std::string& id, const std::function<bool(const uint8_t*, size_t)>& write,
                     const TimelapseSettings& settings, const ImageBuilderSettings& image) {
    const std::optional<TimelapseClip> clip = MakeTimelapseClip(picture, sequence, id, settings, image);
    return clip && clip->Encode(write);
}

std::optional<std::vector<uint8_t>> BuildTimelapse(CatalogStorage& storage, ColoringItem& item,
                                                   const TimelapseSettings& settings) {
    const std::string id = item.data.id;
    const auto picture = item.LoadedPicture(storage, "Picture " + id, settings.threads);
    if (!picture) return std::nullopt;
    // Without a recorded order the whole sequence is grouped by colour.
    const std::vector<uint32_t> sequence =
        TimelapseSequence(*picture, FileManager::LoadColorOrder(storage, id));
    std::vector<uint8_t> bytes;
    const bool ok = EncodeTimelapse(
        *picture, sequence, id,
        [&](const uint8_t* data, size_t size) {
            // Appends the pieces in the order they arrive; if encoding fails later, what was
            // gathered is dropped and the caller gets no partial file.
            bytes.insert(bytes.end(), data, data + size);
            return true;
        },
        settings, storage.ImageSettings());
    if (!ok) return std::nullopt;
    return bytes;
}

}  // namespace hueleaf
