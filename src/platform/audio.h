// One-shot audio: clips as PCM data and a backend that plays them.
//
// A clip is plain sample data shared by reference; a backend plays it once per `Play` on a voice of
// its own (one OpenAL source per sound on the desktop) and frees that voice on `Release`. The
// engine's audio source component owns one voice and releases it when its object is destroyed.
//
//     AudioClipRef tone = LoadWavFile("assets/sounds/progress.wav");  // services/wav.h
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
    float Length() const {
        return Empty() ? 0.0f : static_cast<float>(static_cast<double>(FrameCount()) / sampleRate);
    }
    // True when there is nothing to play.
    bool Empty() const { return FrameCount() == 0 || sampleRate <= 0; }
};

using AudioClipRef = std::shared_ptr<const AudioClip>;

// A clip with no samples: what a broken or missing sound file gives.
inline AudioClipRef SilentClip(std::string name) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    return clip;
}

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

}  // namespace hueleaf
