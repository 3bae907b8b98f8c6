// The generated sounds and the WAV files under assets/sounds/ that the game loads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/audio.h"
#include "platform/log.h"
#include "services/wav.h"
#include "sounds/synth.h"

namespace hueleaf {
namespace {

// Zero crossings per second over the first `seconds`, halved: about the fundamental in Hz.
double CrossingRate(const AudioClip& clip, double seconds) {
    const size_t frames = std::min(clip.FrameCount(), static_cast<size_t>(seconds * clip.sampleRate));
    int crossings = 0;
    for (size_t i = 1; i < frames; ++i)
        if ((clip.samples[i - 1] < 0) != (clip.samples[i] < 0)) ++crossings;
    return crossings / 2.0 / (static_cast<double>(frames) / clip.sampleRate);
}

TEST(AudioSounds, EachSoundHasItsShapeAndEndsWithoutAClick) {
    struct Case {
        AudioClip clip;
        float minLength, maxLength;
        double minPitchHz, maxPitchHz;  // over the first 0.1 s
    };
    const std::vector<Case> cases = {
        {sounds::ProgressTone(), 0.15f, 0.4f, 600, 720},
        {sounds::Chime(), 0.6f, 1.2f, 700, 1300},
        {sounds::Buzz(), 0.15f, 0.4f, 90, 130},
        {sounds::Tap(), 0.05f, 0.12f, 360, 560},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip.name);
        EXPECT_EQ(c.clip.channels, 1);
        EXPECT_GE(c.clip.Length(), c.minLength);
        EXPECT_LE(c.clip.Length(), c.maxLength);
        int peak = 0;
        for (int16_t s : c.clip.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_GT(peak, 8000);   // audible
        EXPECT_LT(peak, 26000);  // with headroom for overlapping sounds
        EXPECT_LT(std::abs(c.clip.samples.front()), 200);
        EXPECT_EQ(c.clip.samples.back(), 0);
        const double hz = CrossingRate(c.clip, 0.1);
        EXPECT_GE(hz, c.minPitchHz);
        EXPECT_LE(hz, c.maxPitchHz);
    }
}

// The music loops on the audio backend: small, quiet, and its end runs on into its start.
TEST(AudioSounds, TheMusicIsAQuietSmallSeamlessLoop) {
    const AudioClip music = sounds::Music();
    EXPECT_EQ(music.channels, 1);
    EXPECT_LE(music.sampleRate, 22050);
    EXPECT_GE(music.Length(), 4.0f);
    EXPECT_LE(music.Length(), 20.0f);
    int peak = 0, jump = 0;
    for (size_t i = 0; i < music.samples.size(); ++i) {
        peak = std::max(peak, std::abs(static_cast<int>(music.samples[i])));
        if (i > 0) jump = std::max(jump, std::abs(music.samples[i] - music.samples[i - 1]));
    }
    EXPECT_GT(peak, 3000);
    EXPECT_LT(peak, 16000);
    // The seam from the last sample back to the first is no bigger a step than any inside the loop.
    EXPECT_LE(std::abs(music.samples.back() - music.samples.front()), jump);
}

TEST(AudioSounds, TheShippedWavFilesAreWhatTheGeneratorWrites) {
    for (const auto& sound : sounds::kAllSounds) {
        SCOPED_TRACE(sound.fileName);
        Log::ScopedCapture log;
        const AudioClip expected = sound.make();
        AudioClipRef shipped =
            LoadWavFile(std::string(HUELEAF_SOURCE_DIR) + "/assets/sounds/" + sound.fileName);
        EXPECT_TRUE(log.Lines().empty());
        EXPECT_EQ(shipped->name, expected.name);
        EXPECT_EQ(shipped->sampleRate, expected.sampleRate);
        EXPECT_EQ(shipped->channels, expected.channels);
        // Equal up to rounding: a stale file differs by far more.
        ASSERT_EQ(shipped->samples.size(), expected.samples.size()) << "run hueleaf-sounds assets/sounds";
        size_t differing = 0;
        for (size_t i = 0; i < expected.samples.size(); ++i)
            if (std::abs(shipped->samples[i] - expected.samples[i]) > 1) ++differing;
        EXPECT_EQ(differing, 0u) << "run hueleaf-sounds assets/sounds";
    }
}

}  // namespace
}  // namespace hueleaf
