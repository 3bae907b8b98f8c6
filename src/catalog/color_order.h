// The order a picture was coloured in: the part indices, first coloured first, kept beside the
// progress file (FileManager) so that the finished picture can be played back (catalog/timelapse.h).
//
// File layout (all integers little-endian):
//   4  magic "HLCO"
//   1  version (1)
//   3  zero
//   4  count N
//   4N part indices
//   4  CRC-32 of everything before it
// A file of another length, magic, version or CRC is refused as a whole: the picture then replays
// as if it had no order file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hueleaf {

class ColorOrderCodec {
  public:
    static constexpr uint8_t kVersion = 1;
    // Larger counts are refused when decoding (no drawing has this many parts).
    static constexpr uint32_t kMaxCount = 1u << 22;

    static std::vector<uint8_t> Encode(std::span<const uint32_t> order);
    // None (a warning naming `source`) when the bytes are not a whole order file.
    static std::optional<std::vector<uint32_t>> Decode(std::span<const uint8_t> bytes,
                                                       const std::string& source);
};

}  // namespace hueleaf
