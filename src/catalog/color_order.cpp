/*
 * Packs a list of part indices into one self-checking byte block and unpacks it again. Encode
 * grows a single vector and seals it with a checksum of what it holds so far. Decode works through
 * its checks from cheap to costly and reads the indices after they have passed.
 */
#include "catalog/color_order.h"

#include <zlib.h>

#include <cstring>

#include "platform/log.h"

namespace hueleaf {

namespace {

constexpr char kMagic[4] = {'H', 'L', 'C', 'O'};
// Magic 4, version 1, zeros 3, count 4. With the trailing checksum, an empty order takes 16 bytes.
constexpr size_t kHeader = 12;

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t Get32(const uint8_t* in) {
    // Each byte is widened before its shift: as a plain int, a top byte of 128 or more shifted by
    // 24 would not fit.
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
           static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}

uint32_t Crc(const uint8_t* data, size_t size) {
    return static_cast<uint32_t>(crc32(0, data, static_cast<uInt>(size)));
}

}  // namespace

std::vector<uint8_t> ColorOrderCodec::Encode(std::span<const uint32_t> order) {
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    out.push_back(kVersion);
    out.insert(out.end(), 3, uint8_t{0});
    Put32(out, static_cast<uint32_t>(order.size()));
    for (uint32_t index : order) Put32(out, index);
    // The checksum is computed before Put32 appends it, so it doesn't cover itself.
    Put32(out, Crc(out.data(), out.size()));
    return out;
}

std::optional<std::vector<uint32_t>> ColorOrderCodec::Decode(std::span<const uint8_t> bytes,
                                                             const std::string& source) {
    auto refuse = [&](const std::string& why) -> std::optional<std::vector<uint32_t>> {
        Log::Warning("Colour order " + source + " is not usable (" + why + "); it is ignored");
        return std::nullopt;
    };
    // The length test runs first, which keeps the fixed offsets read below inside the buffer.
    if (bytes.size() < kHeader + 4 || std::memcmp(bytes.data(), kMagic, 4) != 0)
        return refuse("not an order file");
    if (bytes[4] != kVersion) return refuse("version " + std::to_string(bytes[4]));
    // The three bytes after the version are written as zeros: anything else is no file of ours.
    if (bytes[5] != 0 || bytes[6] != 0 || bytes[7] != 0) return refuse("reserved bytes set");
    const uint32_t count = Get32(bytes.data() + 8);
    // An exact length is required: 3 parts need 12 + 12 + 4 = 28 bytes. This bounds the index loop
    // and the allocation.
    if (count > kMaxCount || bytes.size() != kHeader + 4 * static_cast<size_t>(count) + 4)
        return refuse("length " + std::to_string(bytes.size()) + " for " + std::to_string(count) + " parts");
    if (Get32(bytes.data() + bytes.size() - 4) != Crc(bytes.data(), bytes.size() - 4))
        return refuse("bad CRC");
    std::vector<uint32_t> order(count);
    for (uint32_t i = 0; i < count; ++i)
        order[i] = Get32(bytes.data() + kHeader + 4 * static_cast<size_t>(i));
    return order;
}

}  // namespace hueleaf
