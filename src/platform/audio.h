// One-shot audio: clips as PCM data, a backend that plays them, and a headless recorder for tests.
//
// A clip is plain sample data shared by reference; a backend plays it once per `Play` on a voice of
// its own (one OpenAL source per sound on the desktop) and frees that voice on `Release`. The
// engine's audio source component owns one voice and releases it when its object is destroyed.
//
//     AudioClipRef tone = LoadWavFile("assets/sounds/progress.wav");  // silent clip on bad input
//     AudioVoice v = audio.Play(tone, 0.4f, 1.5f);                     // 0 when nothing plays
//     ...
//     audio.Release(v);
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hueleaf {

// PCM sound data: interleaved signed 16-bit samples, `channels` per frame.
struct AudioClip {
    std::string name;              // shown in logs and given to the sound object
    int sampleRate = 44100;        // frames per second
    int channels = 1;              // 1 (mono) or 2 (stereo)
    std::vector<int16_t> samples;  // frames × channels values

    size_t FrameCount() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
    // Length in seconds when played at pitch 1.
    float Length() const;
    // True when there is nothing to play.
    bool Empty() const { return FrameCount() == 0 || sampleRate <= 0; }
};

using AudioClipRef = std::shared_ptr<const AudioClip>;

// A clip with no samples: what a broken or missing sound file gives.
AudioClipRef SilentClip(std::string name);

// Reads a RIFF/WAVE file's bytes: PCM with 8, 16, 24 or 32 bits, or 32-bit float, mono or
// stereo. Anything else (not a WAV, truncated chunks, other codecs, more channels) logs a warning
// naming `name` and gives a silent clip.
AudioClipRef DecodeWav(std::span<const uint8_t> bytes, std::string name);
// Loads a WAV file; a missing or broken file logs a warning and gives a silent clip named after the
// file's stem.
AudioClipRef LoadWavFile(const std::string& path);
// The clip as a 16-bit PCM WAV file.
std::vector<uint8_t> EncodeWav(const AudioClip& clip);

// A playing (or finished, not yet released) sound. 0 is "no voice".
using AudioVoice = uint64_t;

class IAudio {
  public:
    virtual ~IAudio() = default;
    // Plays `clip` once from its start. `volume` is a gain (1 = as recorded, clamped at 0 below),
    // `pitch` a playback-rate factor (2 = an octave up and half as long; values at or below 0 are
    // taken as 1). Returns 0 when nothing plays: no clip, an empty clip, or a silent backend.
    virtual AudioVoice Play(const AudioClipRef& clip, float volume, float pitch) = 0;
    // Plays `clip` over and over at pitch 1 until the voice is released (background music). A
    // backend that cannot loop plays it once.
    virtual AudioVoice PlayLooped(const AudioClipRef& clip, float volume) { return Play(clip, volume, 1.0f); }
    // Stops the voice if it still sounds and frees it. 0 and unknown voices are ignored.
    virtual void Release(AudioVoice voice) = 0;
    // Whether the voice is still sounding (false for 0, unknown and released voices).
    virtual bool IsPlaying(AudioVoice voice) const = 0;
    // False when the backend plays nothing (no sound device).
    virtual bool HasOutput() const = 0;
};

// One `Play` as the headless backend saw it.
struct AudioPlayRecord {
    AudioVoice voice = 0;
    AudioClipRef clip;
    std::string clipName;
    float volume = 0.0f;
    float pitch = 0.0f;
    double startTime = 0.0;             // clock reading at Play, seconds
    std::optional<double> releaseTime;  // clock reading at Release (the sound object destroyed)
    bool looped = false;                // played by PlayLooped: sounds until released

    // When the sound itself ends: start + clip length / pitch (never for a looped one).
    double EndTime() const;
};

// Plays nothing and records every call, for tests. Time comes from `clock` (for example the engine's
// time since start); without one, from SetTime. A voice "sounds" from its start until its clip's
// length at its pitch has passed or it is released.
class HeadlessAudio : public IAudio {
  public:
    explicit HeadlessAudio(std::function<double()> clock = {});

    AudioVoice Play(const AudioClipRef& clip, float volume, float pitch) override;
    AudioVoice PlayLooped(const AudioClipRef& clip, float volume) override;
    void Release(AudioVoice voice) override;
    bool IsPlaying(AudioVoice voice) const override;
    bool HasOutput() const override { return true; }

    void SetClock(std::function<double()> clock) { clock_ = std::move(clock); }
    // Sets the time used when there is no clock.
    void SetTime(double seconds) { time_ = seconds; }
    double Now() const { return clock_ ? clock_() : time_; }

    // Every play so far, in call order (also those that played nothing, with voice 0).
    const std::vector<AudioPlayRecord>& Plays() const { return plays_; }
    // The plays of one clip name.
    std::vector<AudioPlayRecord> PlaysOf(std::string_view clipName) const;
    // How many voices are sounding now.
    int PlayingCount() const;
    void Clear() { plays_.clear(); }

  private:
    AudioPlayRecord* Find(AudioVoice voice);
    bool Sounding(const AudioPlayRecord& r) const;

    std::function<double()> clock_;
    double time_ = 0.0;
    AudioVoice nextVoice_ = 1;
    std::vector<AudioPlayRecord> plays_;
};

}  // namespace hueleaf
