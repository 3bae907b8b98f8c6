// TraceRasterPage: a PNG or JPEG page decoded to grey (transparency over white), then the ink
// mask (ink_mask.cpp) and its curves (ink_trace.cpp).
#include "catalog/page_trace.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "catalog/ink_mask.h"
#include "vector/png.h"

namespace hueleaf {

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

bool IsPng(std::span<const uint8_t> bytes) {
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0;
}

// SOI followed by the first marker's 0xFF.
bool IsJpeg(std::span<const uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// A decoded page or why there is none.
struct Decoded {
    GreyImage image;
    std::string error;
};

std::string SizeText(uint64_t width, uint64_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// The refusal for a header whose size is out of the settings' range, or empty when it fits.
std::string SizeError(uint64_t width, uint64_t height, const PageTraceSettings& settings) {
    if (width > 0 && height > 0 && width <= settings.maxSide && height <= settings.maxSide &&
        width * height <= settings.maxPixels)
        return {};
    return "The image is " + SizeText(width, height) + " pixels, outside the " +
           std::to_string(settings.maxSide) + " pixels a side and " + std::to_string(settings.maxPixels) +
           " pixels in all that a page may have.";
}

uint32_t BigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

Decoded DecodePngPage(std::span<const uint8_t> bytes, const PageTraceSettings& settings) {
    // The size is read from IHDR first, so that an oversized page is refused with its size (the
    // decoder checks its limits again, and refuses anything else it cannot read).
    constexpr size_t kIhdrEnd = 8 + 8 + 8;
    if (bytes.size() < kIhdrEnd || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        return {{}, "The PNG is truncated or damaged: it has no image header."};
    const uint32_t width = BigEndian32(bytes.data() + 16);
    const uint32_t height = BigEndian32(bytes.data() + 20);
    if (std::string error = SizeError(width, height, settings); !error.empty()) return {{}, error};

    const PngDecodeLimits limits{settings.maxSide, settings.maxPixels};
    std::optional<Texture> texture = TryDecodePng(bytes.data(), bytes.size(), limits);
    if (!texture) return {{}, "The PNG is truncated or damaged and cannot be decoded."};

    Decoded decoded;
    GreyImage& grey = decoded.image;
    grey.width = texture->width;
    grey.height = texture->height;
    grey.pixels.resize(static_cast<size_t>(grey.width) * grey.height);
    const uint8_t* rgba = texture->rgba.data();
    for (uint8_t& out : grey.pixels) {
        // Rec. 601 luma in fixed point, then composited over white paper.
        const uint32_t luma = (77u * rgba[0] + 150u * rgba[1] + 29u * rgba[2] + 128u) >> 8;
        const uint32_t alpha = rgba[3];
        out = static_cast<uint8_t>((luma * alpha + 255u * (255u - alpha) + 127u) / 255u);
        rgba += 4;
    }
    return decoded;
}

// The number of scans (SOS segments) in a JPEG, counted by walking its segments and skipping
// each scan's entropy-coded data; counting stops at the end of the image or of the bytes.
// Each scan of a progressive JPEG is a pass over the whole image, so a small hostile file of
// thousands of empty scans would take minutes to decode.
int CountJpegScans(std::span<const uint8_t> bytes) {
    int scans = 0;
    size_t at = 2;  // past SOI
    while (at + 1 < bytes.size()) {
        if (bytes[at] != 0xFF) return scans;  // not a marker: damaged, left to the decoder
        const uint8_t marker = bytes[at + 1];
        at += 2;
        if (marker == 0xFF) {  // fill byte
            --at;
            continue;
        }
        if (marker == 0xD9) return scans;                                    // EOI
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (at + 1 >= bytes.size()) return scans;
        at += (size_t{bytes[at]} << 8) | bytes[at + 1];
        if (marker != 0xDA) continue;
        ++scans;
        // The scan's data runs to the next marker other than a stuffed zero or a restart.
        while (at + 1 < bytes.size() && !(bytes[at] == 0xFF && bytes[at + 1] != 0x00 &&
                                          (bytes[at + 1] < 0xD0 || bytes[at + 1] > 0xD7)))
            ++at;
    }
    return scans;
}

struct TurboJpegHandle {
    void operator()(void* handle) const { tjDestroy(handle); }
};

Decoded DecodeJpegPage(std::span<const uint8_t> bytes, const PageTraceSettings& settings) {
    std::unique_ptr<void, TurboJpegHandle> handle(tjInitDecompress());
    if (!handle) return {{}, "The JPEG decoder cannot start."};
    // TurboJPEG takes the size as an unsigned long and never writes the input.
    unsigned char* data = const_cast<unsigned char*>(bytes.data());
    const unsigned long size = static_cast<unsigned long>(bytes.size());
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle.get(), data, size, &width, &height, &subsampling, &colorspace) != 0)
        return {{}, std::string("The JPEG is truncated or damaged: ") + tjGetErrorStr2(handle.get()) + "."};
    if (width <= 0 || height <= 0) return {{}, "The JPEG is truncated or damaged: it has no frame header."};
    if (std::string error = SizeError(static_cast<uint64_t>(width), static_cast<uint64_t>(height), settings);
        !error.empty())
        return {{}, error};
    if (const int scans = CountJpegScans(bytes); scans > settings.maxJpegScans)
        return {{},
                "The JPEG has " + std::to_string(scans) + " scans, more than the " +
                    std::to_string(settings.maxJpegScans) + " a page may have."};
    if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK)
        return {{}, "The JPEG is in CMYK, which pages may not be: save it as RGB or greyscale."};

    Decoded decoded;
    GreyImage& grey = decoded.image;
    grey.width = width;
    grey.height = height;
    grey.pixels.resize(static_cast<size_t>(width) * height);
    // Warnings fail too (TurboJPEG returns them as errors): the one a scan meets is a file cut
    // short, whose missing rows the decoder would fill with grey.
    if (tjDecompress2(handle.get(), data, size, grey.pixels.data(), width, width, height, TJPF_GRAY, 0) != 0)
        return {{}, std::string("The JPEG is truncated or damaged: ") + tjGetErrorStr2(handle.get()) + "."};
    return decoded;
}

}  // namespace

bool LooksLikeRasterPage(std::span<const uint8_t> bytes) {
    return IsPng(bytes) || IsJpeg(bytes);
}

PageTraceResult TraceRasterPage(std::span<const uint8_t> bytes, const PageTraceSettings& settings) {
    PageTraceResult result;
    Decoded decoded;
    if (IsPng(bytes))
        decoded = DecodePngPage(bytes, settings);
    else if (IsJpeg(bytes))
        decoded = DecodeJpegPage(bytes, settings);
    else
        decoded.error = "The file is neither a PNG nor a JPEG image.";
    if (!decoded.error.empty()) {
        result.error = decoded.error;
        return result;
    }
    GreyImage& grey = decoded.image;
    result.width = grey.width;
    result.height = grey.height;
    result.notes.push_back("decoded " + std::string(IsPng(bytes) ? "PNG" : "JPEG") + " page of " +
                           SizeText(grey.width, grey.height) + " pixels");

    const bool otsu = settings.threshold < 0;
    const int threshold = otsu ? OtsuThreshold(grey) : std::min(settings.threshold, 255);
    InkMask mask = ThresholdInk(grey, threshold);
    grey = {};  // the mask is all that is needed from here on
    const size_t inkPixels = static_cast<size_t>(std::count(mask.ink.begin(), mask.ink.end(), uint8_t{1}));
    result.notes.push_back("ink at grey levels 0.." + std::to_string(threshold) + (otsu ? " (Otsu)" : "") +
                           ": " + std::to_string(inkPixels) + " pixels");

    const DespeckleCounts despeckled = Despeckle(mask, settings.despecklePixels, settings.fillHolePixels);
    result.notes.push_back("removed " + std::to_string(despeckled.specks) + " specks (" +
                           std::to_string(despeckled.speckPixels) + " pixels) and filled " +
                           std::to_string(despeckled.holes) + " pinholes (" +
                           std::to_string(despeckled.holePixels) + " pixels)");
    const size_t kept =
        inkPixels - static_cast<size_t>(despeckled.speckPixels) + static_cast<size_t>(despeckled.holePixels);
    if (kept == 0) {
        result.error = "The image has no ink: no dark lines stand out from the page.";
        return result;
    }
    if (kept == mask.ink.size()) {
        result.error = "The image is ink all over: no light page shows between its lines.";
        return result;
    }

    if (const uint64_t outline = InkOutlineLength(mask); outline > settings.maxOutlineLength) {
        result.error = "The page is too detailed to trace: its ink has " + std::to_string(outline) +
                       " pixels of outline, more than the " + std::to_string(settings.maxOutlineLength) +
                       " a page may have.";
        return result;
    }
    InkTraceResult traced = TraceInk(mask, settings);
    if (!traced.ok) {
        result.error = traced.error;
        return result;
    }
    result.notes.push_back("traced " + std::to_string(traced.outlines) + " outlines and " +
                           std::to_string(traced.holes) + " holes (" + std::to_string(traced.segments) +
                           " segments)");
    result.svgText = std::move(traced.svgText);
    result.ok = true;
    return result;
}

PageSource PageSourceOf(std::span<const uint8_t> bytes, const PageTraceSettings& settings) {
    PageSource source;
    if (!LooksLikeRasterPage(bytes)) {
        source.ok = true;
        source.svgText.assign(bytes.begin(), bytes.end());
        return source;
    }
    PageTraceResult traced = TraceRasterPage(bytes, settings);
    source.ok = traced.ok;
    source.error = std::move(traced.error);
    source.svgText = std::move(traced.svgText);
    source.notes = std::move(traced.notes);
    return source;
}

}  // namespace hueleaf
