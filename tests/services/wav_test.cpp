// WAV reading and writing, and the headless recorder.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "headless_audio.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "services/wav.h"

namespace hueleaf {
namespace {

// A WAV file built byte by byte: a format chunk (16 or 40 bytes) and a data chunk.
struct WavBytes {
    uint16_t format = 1;
    uint16_t channels = 1;
    uint32_t rate = 8000;
    uint16_t bits = 16;
    int blockAlignDelta = 0;  // added to the correct block alignment
    bool extensible = false;
    std::vector<uint8_t> data;

    // Lays out the RIFF header, an unrelated chunk, the format chunk and the data chunk, in that
    // order. The data chunk has to stay last: the broken-file cases cut or patch bytes counted
    // back from the end. Data of odd length gets no pad byte, so the 8-bit case with its three
    // bytes also checks that a reader accepts that.
    std::vector<uint8_t> Build() const {
        std::vector<uint8_t> out;
        auto tag = [&](const char* t) {
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(t[i]));
        };
        // Little-endian, keeping the low 16 bits of its argument. u32 sends the low half first, so
        // 8000 (0x1F40) goes out as 40 1F 00 00.
        auto u16 = [&](uint32_t v) {
            out.push_back(v & 0xFF);
            out.push_back((v >> 8) & 0xFF);
        };
        auto u32 = [&](uint32_t v) {
            u16(v & 0xFFFF);
            u16(v >> 16);
        };
        // Mono 16-bit gives 2 and stereo 4; a delta of -2 brings mono down to 0. Integer division
        // makes 4-bit mono 0 and 12-bit mono 1.
        const uint16_t align = static_cast<uint16_t>(channels * bits / 8 + blockAlignDelta);
        tag("RIFF");
        u32(0);  // readers must not trust the RIFF size
        tag("WAVE");
        tag("LIST");  // an unrelated chunk of odd size, padded
        u32(3);
        // The stated size is 3 but four bytes follow. A reader that skips just the stated size
        // looks for the next chunk one byte early and misses the format chunk.
        out.insert(out.end(), {'a', 'b', 'c', 0});
        tag("fmt ");
        u32(extensible ? 40 : 16);
        u16(extensible ? 0xFFFE : format);
        u16(channels);
        u32(rate);
        u32(rate * align);
        u16(align);
        u16(bits);
        if (extensible) {
            // The extension's length: 2 bytes of valid bits, 4 of channel mask and 16 of GUID.
            // With this field and the basic 16 bytes that makes the 40 stated above.
            u16(22);
            u16(bits);
            u32(0);
            u16(format);  // sub-format GUID: the code, then 14 fixed bytes
            // Zeros stand in for the standard GUID tail, so a decoder that compared the whole GUID
            // would refuse the extensible case.
            out.insert(out.end(), 14, 0);
        }
        tag("data");
        u32(static_cast<uint32_t>(data.size()));
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }
};

// Copies the floats in the machine's own byte order, which matches the file format on a
// little-endian machine.
std::vector<uint8_t> FloatBytes(std::initializer_list<float> values) {
    std::vector<uint8_t> out(values.size() * 4);
    std::memcpy(out.data(), std::data(values), out.size());
    return out;
}

TEST(AudioWav, DecodesEverySupportedSampleFormatTo16Bit) {
    struct Case {
        const char* what;
        WavBytes wav;
        int channels;
        std::vector<int16_t> samples;
    };
    // Eight-bit samples are centred on 128, so 0xFF becomes 127 * 256 = 32512. Floats scale by
    // 32767 after clamping: 0.5 gives 16383.5, rounded to 16384, and -2 gives -32767, not -32768.
    // Stereo samples stay interleaved.
    const std::vector<Case> cases = {
        {"8-bit unsigned", {.bits = 8, .data = {0x80, 0xFF, 0x00}}, 1, {0, 32512, -32768}},
        {"16-bit", {.bits = 16, .data = {0x01, 0x00, 0x00, 0x80, 0xFF, 0x7F}}, 1, {1, -32768, 32767}},
        {"24-bit keeps the top bits",
         {.bits = 24, .data = {0xAA, 0x34, 0x12, 0x00, 0x00, 0x80}},
         1,
         {0x1234, -32768}},
        {"32-bit integer", {.bits = 32, .data = {0, 0, 0x34, 0x12}}, 1, {0x1234}},
        {"32-bit float, clamped",
         {.format = 3, .bits = 32, .data = FloatBytes({0.5f, -2.0f, 1.0f})},
         1,
         {16384, -32767, 32767}},
        {"stereo 16-bit", {.channels = 2, .data = {1, 0, 2, 0, 3, 0, 4, 0}}, 2, {1, 2, 3, 4}},
        {"extensible PCM", {.bits = 16, .extensible = true, .data = {5, 0}}, 1, {5}},
        {"a partial last frame is dropped", {.channels = 2, .data = {1, 0, 2, 0, 3, 0}}, 2, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log::ScopedCapture log;
        AudioClipRef clip = DecodeWav(c.wav.Build(), "x");
        EXPECT_EQ(clip->channels, c.channels);
        EXPECT_EQ(clip->sampleRate, 8000);
        EXPECT_EQ(clip->samples, c.samples);
        // Dropping a partial last frame counts as success too, so it must not warn.
        EXPECT_TRUE(log.Lines().empty());
    }
}

TEST(AudioWav, BrokenFilesGiveASilentClipAndOneWarning) {
    // The header still promises six data bytes, but five remain.
    std::vector<uint8_t> truncated = WavBytes{.data = {1, 0, 2, 0, 3, 0}}.Build();
    truncated.resize(truncated.size() - 1);
    // With no samples the file ends in the data chunk's 8-byte header; cutting that off leaves the
    // format chunk last.
    std::vector<uint8_t> noData = WavBytes{}.Build();
    noData.resize(noData.size() - 8);
    std::vector<uint8_t> noFormat = {'R', 'I', 'F', 'F', 0,   0, 0, 0, 'W', 'A', 'V',
                                     'E', 'd', 'a', 't', 'a', 2, 0, 0, 0,   1,   0};
    // The last six bytes are the size field and one sample, so the third from the end is the
    // size's top byte. The size becomes 0xFF000002, which is negative if read as a signed 32-bit
    // number.
    std::vector<uint8_t> hugeChunk = WavBytes{.data = {1, 0}}.Build();
    hugeChunk[hugeChunk.size() - 3] = 0xFF;  // the data size's top byte
    // Longer than the 12 bytes of a RIFF/WAVE header, so it has to be refused for its content, not
    // its length.
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0, 0, 0};

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    // Some cases break two rules, which fixes the order of the decoder's checks: the ADPCM and
    // no-channels files also have block alignment 0, yet the format and the channel count must be
    // the reasons given.
    const std::vector<Case> cases = {
        {"empty", {}, "no RIFF/WAVE header"},
        {"a PNG", png, "no RIFF/WAVE header"},
        {"truncated data", truncated, "truncated chunk"},
        {"chunk size past the end", hugeChunk, "truncated chunk"},
        {"no data chunk", noData, "no data chunk"},
        {"no format chunk", noFormat, "no format chunk"},
        {"ADPCM", WavBytes{.format = 2, .bits = 4, .data = {1}}.Build(), "not PCM"},
        {"six channels", WavBytes{.channels = 6, .data = {}}.Build(), "not mono or stereo"},
        {"no channels", WavBytes{.channels = 0, .data = {}}.Build(), "not mono or stereo"},
        {"12-bit", WavBytes{.bits = 12, .data = {1, 2}}.Build(), "unsupported sample size"},
        {"64-bit float", WavBytes{.format = 3, .bits = 64, .data = {}}.Build(), "unsupported sample size"},
        {"rate 0", WavBytes{.rate = 0, .data = {1, 0}}.Build(), "bad sample rate"},
        {"absurd rate", WavBytes{.rate = 0xFFFFFFFF, .data = {1, 0}}.Build(), "bad sample rate"},
        {"block alignment 0", WavBytes{.blockAlignDelta = -2, .data = {1, 0}}.Build(), "bad block alignment"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log::ScopedCapture log;
        AudioClipRef clip = DecodeWav(c.bytes, "buzz");
        // Failure still yields a clip object, so callers can use the result without a null test.
        ASSERT_TRUE(clip);
        EXPECT_TRUE(clip->Empty());
        EXPECT_EQ(clip->name, "buzz");
        EXPECT_EQ(clip->Length(), 0.0f);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
        EXPECT_TRUE(log.Contains("\"buzz\"")) << log.Lines()[0].text;
        EXPECT_TRUE(log.Contains(c.reason)) << log.Lines()[0].text;
    }
}

TEST(AudioWav, FileRoundTripAndMissingFile) {
    AudioClip clip;
    clip.name = "ignored";
    clip.sampleRate = 22050;
    clip.channels = 2;
    clip.samples = {0, -1, 32767, -32768, 1234, -4321};
    const auto path =
        std::filesystem::temp_directory_path() / ("hueleaf_audio_" + std::to_string(::getpid()) + ".wav");
    {
        // 12 bytes of RIFF header, 24 of format chunk and 8 of data header, then six 2-byte
        // samples: the encoder adds no other chunks.
        const std::vector<uint8_t> bytes = EncodeWav(clip);
        EXPECT_EQ(bytes.size(), 44u + 12u);
        // The temporary stream closes at the end of this statement, so the bytes are on file
        // before the load below.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    AudioClipRef back = LoadWavFile(path.string());
    std::filesystem::remove(path);
    EXPECT_EQ(back->name, path.stem().string());  // named after the file
    EXPECT_EQ(back->sampleRate, 22050);
    EXPECT_EQ(back->channels, 2);
    EXPECT_EQ(back->samples, clip.samples);
    // Length counts frames, not samples: six samples in two channels are three frames.
    EXPECT_FLOAT_EQ(back->Length(), 3.0f / 22050.0f);

    Log::ScopedCapture log;
    AudioClipRef missing = LoadWavFile("/nonexistent/dir/chime.wav");
    EXPECT_TRUE(missing->Empty());
    EXPECT_EQ(missing->name, "chime");
    EXPECT_EQ(log.Count("cannot be opened"), 1);
}

AudioClipRef MakeClip(std::string name, int frames, int rate = 1000) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->sampleRate = rate;
    clip->samples.assign(static_cast<size_t>(frames), 100);
    return clip;
}

TEST(AudioHeadless, RecordsPlaysWithTheirTimesAndEndsThemAtLengthOverPitch) {
    double now = 10.0;
    // The clock reads `now` by reference, so assigning to it moves the recorder's time.
    HeadlessAudio audio([&] { return now; });
    AudioClipRef second = MakeClip("tone", 1000);  // 1 s
    const AudioVoice fast = audio.Play(second, 0.4f, 2.0f);
    const AudioVoice slow = audio.Play(second, 1.0f, 1.0f);
    EXPECT_NE(fast, 0u);
    EXPECT_NE(fast, slow);
    EXPECT_EQ(audio.PlayingCount(), 2);

    // The fast voice ends at 10 + 1 / 2 = 10.5, and that instant already counts as over.
    now = 10.49;
    EXPECT_TRUE(audio.IsPlaying(fast));
    now = 10.5;
    EXPECT_FALSE(audio.IsPlaying(fast));  // half the length at pitch 2
    EXPECT_TRUE(audio.IsPlaying(slow));
    audio.Release(fast);
    now = 10.75;
    // Left alone, this voice would sound until 11.0, so the checks below see the effect of the
    // release.
    audio.Release(slow);  // cut short
    audio.Release(slow);  // twice: the first release time stays
    EXPECT_FALSE(audio.IsPlaying(slow));
    EXPECT_EQ(audio.PlayingCount(), 0);

    ASSERT_EQ(audio.Plays().size(), 2u);
    const AudioPlayRecord& r = audio.Plays()[0];
    EXPECT_EQ(r.clipName, "tone");
    EXPECT_EQ(r.volume, 0.4f);
    EXPECT_EQ(r.pitch, 2.0f);
    EXPECT_EQ(r.startTime, 10.0);
    EXPECT_DOUBLE_EQ(r.EndTime(), 10.5);
    // The clock's time at the Release call, which here coincides with the computed end.
    EXPECT_EQ(r.releaseTime, 10.5);
    EXPECT_EQ(audio.Plays()[1].releaseTime, 10.75);
}

TEST(AudioHeadless, NothingToPlayIsRecordedWithNoVoice) {
    HeadlessAudio audio;
    audio.SetTime(3.0);
    EXPECT_EQ(audio.Play(nullptr, 1.0f, 1.0f), 0u);
    EXPECT_EQ(audio.Play(SilentClip("broken"), 1.0f, 1.0f), 0u);
    // Voice 0 stands for no voice. Releasing it must leave the records alone, even though both
    // plays above returned 0.
    audio.Release(0);
    ASSERT_EQ(audio.Plays().size(), 2u);
    EXPECT_EQ(audio.PlaysOf("broken").size(), 1u);
    EXPECT_FALSE(audio.Plays()[1].releaseTime);
    EXPECT_FALSE(audio.IsPlaying(0));
    EXPECT_EQ(audio.PlayingCount(), 0);
}

}  // namespace
}  // namespace hueleaf
