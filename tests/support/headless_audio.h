// An audio backend that plays nothing and records every call, for tests.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio.h"

namespace hueleaf {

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
