// The tessellation cache: a picture's loaded geometry kept beside its drawing in the data folder,
// so that a thumbnail of a picture that is not open needs no import and tessellation.
//
// The file holds one PictureLoadResult (only a drawing that imported: Ok or NoColorableShape)
// and the key it was made for: a hash of the drawing's text, the fit applied to it, the
// tessellation settings and this format's version. A file whose key does not match (the drawing
// or the code changed) is made again; one that does not read is ignored with a log line. The
// bytes are this device's own floats and integers, never shared between devices.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "catalog/picture_loader.h"

namespace hueleaf {

class GeometryCache {
  public:
    // The key of a drawing's text loaded with `fitAcross` (PictureLoadSettings).
    static uint64_t KeyOf(const std::string& svgText, float fitAcross);

    static std::vector<uint8_t> Encode(const PictureLoadResult& picture, uint64_t key);
    // The cached picture when `bytes` hold one made for `key`; none otherwise (`what` names the
    // file in the log line of bytes that do not read; a mere key mismatch is not logged).
    static std::optional<PictureLoadResult> Decode(std::span<const uint8_t> bytes, uint64_t key,
                                                   const std::string& what);
};

}  // namespace hueleaf
