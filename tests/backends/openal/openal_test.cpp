// The OpenAL backend against the real library: its loopback device mixes into memory, with no clock,
// so the tests read exactly what a speaker would get.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "backends/openal/openal_audio.h"
#include "platform/log.h"

namespace hueleaf {
namespace {

constexpr int kRate = 8000;

// A mono sine of `seconds` at full amplitude: never silent for more than a few samples.
AudioClipRef Sine(float seconds, float freq = 440.0f) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = "sine";
    clip->sampleRate = kRate;
    const int frames = static_cast<int>(seconds * kRate);
    for (int i = 0; i < frames; ++i)
        clip->samples.push_back(
            static_cast<int16_t>(std::lround(30000.0 * std::sin(2.0 * std::numbers::pi * freq * i / kRate))));
    return clip;
}

// Mixes `seconds` of output and returns the left channel.
std::vector<float> Render(OpenALAudio& audio, float seconds) {
    std::vector<float> stereo(static_cast<size_t>(seconds * kRate) * 2);
    EXPECT_TRUE(audio.RenderLoopback(stereo));
    std::vector<float> left(stereo.size() / 2);
    for (size_t i = 0; i < left.size(); ++i) left[i] = stereo[2 * i];
    return left;
}

// Seconds from the start of `left` to just after its last audible sample.
float SoundingTime(const std::vector<float>& left) {
    for (size_t i = left.size(); i-- > 0;)
        if (std::abs(left[i]) > 1e-3f) return static_cast<float>(i + 1) / kRate;
    return 0.0f;
}

float Peak(const std::vector<float>& left) {
    float peak = 0.0f;
    for (float v : left) peak = std::max(peak, std::abs(v));
    return peak;
}

OpenALSettings Loopback() {
    OpenALSettings settings;
    settings.loopback = true;
    settings.loopbackRate = kRate;
    return settings;
}

// The default device must be OpenAL's null driver here, whatever sound card the machine has; the
// library reads this when it is first used.
const bool kNullDriver = [] { return ::setenv("ALSOFT_DRIVERS", "null", 0) == 0; }();

TEST(AudioOpenAL, PitchSetsHowLongAClipSounds) {
    OpenALAudio audio(Loopback());
    ASSERT_TRUE(audio.HasOutput());
    AudioClipRef clip = Sine(1.0f);
    for (float pitch : {1.0f, 1.5f, 2.0f, 0.5f}) {
        SCOPED_TRACE(pitch);
        const AudioVoice voice = audio.Play(clip, 1.0f, pitch);
        ASSERT_NE(voice, 0u);
        EXPECT_TRUE(audio.IsPlaying(voice));
        const std::vector<float> out = Render(audio, 2.5f);
        EXPECT_NEAR(SoundingTime(out), 1.0f / pitch, 0.01f);
        EXPECT_FALSE(audio.IsPlaying(voice));  // ended by itself, not yet released
        audio.Release(voice);
    }
}

// A looped clip sounds on past its end, without a gap, until it is released.
TEST(AudioOpenAL, ALoopedClipSoundsOnUntilReleased) {
    OpenALAudio audio(Loopback());
    const AudioVoice voice = audio.PlayLooped(Sine(0.25f), 1.0f);
    ASSERT_NE(voice, 0u);
    const std::vector<float> out = Render(audio, 1.0f);
    EXPECT_TRUE(audio.IsPlaying(voice));
    float quietest = 1.0f;  // the loudest sample of each 10 ms: never a silent stretch
    for (size_t at = 0; at + 80 <= out.size(); at += 80)
        quietest = std::min(quietest, Peak(std::vector<float>(out.begin() + at, out.begin() + at + 80)));
    EXPECT_GT(quietest, 0.5f);
    audio.Release(voice);
    EXPECT_FALSE(audio.IsPlaying(voice));
    EXPECT_EQ(audio.SourceCount(), 0);
}

TEST(AudioOpenAL, VolumeScalesTheOutputAndOverlappingSoundsAdd) {
    OpenALAudio audio(Loopback());
    AudioClipRef clip = Sine(0.2f);
    audio.Play(clip, 1.0f, 1.0f);
    const float full = Peak(Render(audio, 0.3f));
    ASSERT_GT(full, 0.3f);

    audio.Play(clip, 0.4f, 1.0f);
    EXPECT_NEAR(Peak(Render(audio, 0.3f)) / full, 0.4f, 0.01f);

    // Two sounds started together, each on its own source: the same waveform twice as loud.
    audio.Play(clip, 0.4f, 1.0f);
    audio.Play(clip, 0.4f, 1.0f);
    EXPECT_EQ(audio.SourceCount(), 4);
    EXPECT_NEAR(Peak(Render(audio, 0.3f)) / full, 0.8f, 0.01f);
}

TEST(AudioOpenAL, ReleaseCutsTheSoundAndFreesItsSourceAndBuffer) {
    OpenALAudio audio(Loopback());
    AudioClipRef clip = Sine(1.0f);
    const AudioVoice voice = audio.Play(clip, 1.0f, 1.0f);
    EXPECT_GT(Peak(Render(audio, 0.1f)), 0.3f);
    audio.Release(voice);
    EXPECT_FALSE(audio.IsPlaying(voice));
    EXPECT_EQ(Peak(Render(audio, 0.1f)), 0.0f);
    EXPECT_EQ(audio.SourceCount(), 0);
    EXPECT_EQ(audio.BufferCount(), 1);  // the clip still exists and is uploaded once

    audio.Play(clip, 1.0f, 1.0f);
    EXPECT_EQ(audio.BufferCount(), 1);
    const AudioVoice last = audio.Play(clip, 1.0f, 1.0f);
    clip.reset();  // the voices keep the clip until they are released
    audio.Release(last);
    audio.Release(last - 1);
    EXPECT_EQ(audio.BufferCount(), 0);
    audio.Release(last);  // released already: ignored
    audio.Release(0);
}

TEST(AudioOpenAL, NothingPlaysForMissingOrEmptyClips) {
    OpenALAudio audio(Loopback());
    Log::ScopedCapture log;
    EXPECT_EQ(audio.Play(nullptr, 1.0f, 1.0f), 0u);
    EXPECT_EQ(audio.Play(SilentClip("broken"), 1.0f, 1.0f), 0u);
    EXPECT_EQ(audio.SourceCount(), 0);
    EXPECT_TRUE(log.Lines().empty());  // the broken file already said so when it was read
}

TEST(AudioOpenAL, WithoutADeviceTheGameRunsSilentAndSaysSoOnce) {
    Log::ScopedCapture log;
    std::unique_ptr<IAudio> audio = CreateOpenALAudio({.deviceName = "Hueleaf test: no such device"});
    EXPECT_FALSE(audio->HasOutput());
    AudioClipRef clip = Sine(0.1f);
    for (int i = 0; i < 3; ++i) {
        const AudioVoice voice = audio->Play(clip, 1.0f, 1.0f);
        EXPECT_EQ(voice, 0u);
        EXPECT_FALSE(audio->IsPlaying(voice));
        audio->Release(voice);
    }
    EXPECT_EQ(log.Count("the game runs silent"), 1);
}

TEST(AudioOpenAL, DefaultDeviceOpensAndPlays) {
    // The test environment selects OpenAL's null driver: a real device that plays into nothing.
    std::unique_ptr<IAudio> audio = CreateOpenALAudio();
    ASSERT_TRUE(audio->HasOutput());
    const AudioVoice voice = audio->Play(Sine(5.0f), 0.5f, 1.0f);
    EXPECT_TRUE(audio->IsPlaying(voice));
    audio->Release(voice);
    EXPECT_FALSE(audio->IsPlaying(voice));
}

TEST(AudioOpenAL, TwoBackendsInOneProcessKeepTheirOwnSounds) {
    OpenALAudio a(Loopback());
    OpenALAudio b(Loopback());
    a.Play(Sine(0.2f), 1.0f, 1.0f);
    EXPECT_EQ(Peak(Render(b, 0.1f)), 0.0f);
    EXPECT_GT(Peak(Render(a, 0.1f)), 0.3f);
}

}  // namespace
}  // namespace hueleaf
