/*
 * Converts between WAV bytes and clips of 16-bit samples. DecodeWav walks the chunks, noting the
 * format and where the samples lie, checks the format once the walk is over, and only then
 * converts sample by sample. LoadWavFile reads a whole file into memory and hands it to DecodeWav,
 * and failures on either path log a warning and end in SilentClip. EncodeWav goes the other way,
 * writing a fixed 44-byte header and then the samples.
 */
#include "services/wav.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/log.h"

namespace hueleaf {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr int kMaxSampleRate = 768000;

uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
// Each byte is widened before its shift, as a top byte of 0x80 or more shifted by 24 would not fit
// a signed int.
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// NaN is caught first because clamp would let it through to lround, which has no defined result
// for it. Full scale is symmetric: -1.0 gives -32767, not -32768.
int16_t FloatToPcm16(float v) {
    if (!(v == v)) return 0;  // NaN
    v = std::clamp(v, -1.0f, 1.0f);
    return static_cast<int16_t>(std::lround(v * 32767.0f));
}

// One sample of `bits` bits at `p` (little-endian) as 16-bit PCM.
int16_t SampleToPcm16(const uint8_t* p, int bits, bool isFloat) {
    // Tested before the size, since 32 bits can mean either float or integer. memcpy is used
    // because p need not be aligned for a float.
    if (isFloat) {
        float f;
        std::memcpy(&f, p, sizeof f);
        return FloatToPcm16(f);
    }
    switch (bits) {
        case 8:
            // 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
            return static_cast<int16_t>((static_cast<int>(p[0]) - 128) * 256);  // unsigned
        case 16:
            return static_cast<int16_t>(ReadU16(p));
        case 24:
            return static_cast<int16_t>(ReadU16(p + 1));  // keep the top 16 bits
        default:
            return static_cast<int16_t>(ReadU16(p + 2));  // 32
    }
}

// Header fields as read from the file; DecodeWav checks them only after its chunk walk.
struct WavFormat {
    uint16_t code = 0;
    int channels = 0;
    int sampleRate = 0;
    int blockAlign = 0;
    int bits = 0;
};

AudioClipRef Broken(std::string name, std::string_view why) {
    Log::Warning("Sound \"" + name + "\" is not a usable WAV file (" + std::string(why) +
                 "); playing silence");
    return SilentClip(std::move(name));
}

}  // namespace

AudioClipRef DecodeWav(std::span<const uint8_t> bytes, std::string name) {
    const uint8_t* data = bytes.data();
    const size_t size = bytes.size();
    // The length test comes first so that both tags can be read, and it also ensures that size -
    // pos below starts without wrapping.
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return Broken(std::move(name), "no RIFF/WAVE header");

    std::optional<WavFormat> format;
    const uint8_t* samples = nullptr;
    size_t sampleBytes = 0;
    size_t pos = 12;
    while (size - pos >= 8) {
        const uint8_t* chunk = data + pos;
        const uint32_t chunkSize = ReadU32(chunk + 4);
        const size_t left = size - pos - 8;
        // Compared with what is left rather than added to pos, so a huge chunk size cannot
        // overflow. This applies to chunks of any kind, including ones that are otherwise skipped.
        if (chunkSize > left) return Broken(std::move(name), "truncated chunk");
        const uint8_t* body = chunk + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < 16) return Broken(std::move(name), "short format chunk");
            WavFormat f;
            f.code = ReadU16(body);
            f.channels = ReadU16(body + 2);
            // Capping at one above the limit keeps the cast to int in range, while an excessive
            // rate still fails the later check.
            f.sampleRate = static_cast<int>(std::min<uint32_t>(ReadU32(body + 4), kMaxSampleRate + 1));
            f.blockAlign = ReadU16(body + 12);
            f.bits = ReadU16(body + 14);
            if (f.code == kFormatExtensible) {
                if (chunkSize < 26) return Broken(std::move(name), "short extensible format chunk");
                f.code = ReadU16(body + 24);  // first two bytes of the sub-format GUID
            }
            // A later format chunk replaces an earlier one, whereas the first data chunk wins. The
            // two may come in either order, as no sample is converted inside the loop.
            format = f;
        } else if (std::memcmp(chunk, "data", 4) == 0 && samples == nullptr) {
            samples = body;
            sampleBytes = chunkSize;
        }
        // Chunks are padded to an even size; a missing pad byte at the very end is tolerated.
        pos += 8 + static_cast<size_t>(chunkSize) + (chunkSize & 1u);
        // Keeps pos <= size: a final 5-byte chunk without its pad byte would leave pos one past
        // the end, and the unsigned size - pos would wrap to a huge value.
        if (pos > size) pos = size;
    }

    if (!format) return Broken(std::move(name), "no format chunk");
    if (samples == nullptr) return Broken(std::move(name), "no data chunk");
    const WavFormat& f = *format;
    const bool isFloat = f.code == kFormatFloat;
    if (f.code != kFormatPcm && !isFloat) return Broken(std::move(name), "not PCM");
    if (f.channels < 1 || f.channels > 2) return Broken(std::move(name), "not mono or stereo");
    if (f.sampleRate < 1 || f.sampleRate > kMaxSampleRate) return Broken(std::move(name), "bad sample rate");
    const bool bitsOk =
        isFloat ? f.bits == 32 : (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
    if (!bitsOk) return Broken(std::move(name), "unsupported sample size");
    const int bytesPerSample = f.bits / 8;
    // Samples must be tightly packed, so 24-bit stereo needs exactly 6. This also rules out zero
    // before the division below.
    if (f.blockAlign != bytesPerSample * f.channels) return Broken(std::move(name), "bad block alignment");

    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->sampleRate = f.sampleRate;
    clip->channels = f.channels;
    const size_t frames = sampleBytes / static_cast<size_t>(f.blockAlign);  // a partial last frame is dropped
    // Sized from whole frames, so the loop stays inside the data chunk: 10 bytes of 16-bit stereo
    // give 2 frames, 4 samples.
    clip->samples.resize(frames * static_cast<size_t>(f.channels));
    for (size_t i = 0; i < clip->samples.size(); ++i)
        clip->samples[i] = SampleToPcm16(samples + i * static_cast<size_t>(bytesPerSample), f.bits, isFloat);
    return clip;
}

AudioClipRef LoadWavFile(const std::string& path) {
    std::string name = std::filesystem::path(path).stem().string();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Warning("Sound file " + path + " cannot be opened; playing silence");
        return SilentClip(std::move(name));
    }
    // The extra parentheses round the first iterator stop this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        Log::Warning("Sound file " + path + " cannot be read; playing silence");
        return SilentClip(std::move(name));
    }
    return DecodeWav(bytes, std::move(name));
}

std::vector<uint8_t> EncodeWav(const AudioClip& clip) {
    const uint32_t channels = static_cast<uint32_t>(std::clamp(clip.channels, 1, 2));
    const uint32_t rate = static_cast<uint32_t>(std::max(clip.sampleRate, 1));
    const uint32_t dataBytes = static_cast<uint32_t>(clip.FrameCount() * channels * 2);
    std::vector<uint8_t> out;
    // 44 is 12 bytes of RIFF header, 24 of format chunk and 8 of data chunk header.
    out.reserve(44 + dataBytes);
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(t[i]));
    };
    auto u16 = [&](uint32_t v) {
        out.push_back(v & 0xFF);
        out.push_back((v >> 8) & 0xFF);
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    tag("RIFF");
    // The RIFF size leaves out its own tag and size field, hence 44 - 8 = 36.
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(kFormatPcm);
    u16(channels);
    u32(rate);
    // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
    u32(rate * channels * 2);
    u16(channels * 2);
    u16(16);
    tag("data");
    u32(dataBytes);
    // dataBytes is even, so no pad byte has to follow. A negative sample keeps its two's
    // complement bits: -2 is written as FE FF.
    for (size_t i = 0; i < dataBytes / 2; ++i) u16(static_cast<uint16_t>(clip.samples[i]));
    return out;
}

}  // namespace hueleaf
