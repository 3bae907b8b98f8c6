// The desktop audio backend: OpenAL Soft, one source per sound with its own gain and pitch.
//
// With no sound device the backend stays silent (every Play gives voice 0) and says so once in the
// log, so the game runs on a machine without a sound card. Tests open OpenAL's loopback device
// (ALC_SOFT_loopback), which has no clock: nothing is mixed until RenderLoopback asks for frames.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "platform/audio.h"

namespace hueleaf {

struct OpenALSettings {
    // Output device by OpenAL name; empty opens the system's default device.
    std::string deviceName;
    // Mix into memory through the loopback device instead of opening an output device (tests).
    bool loopback = false;
    // Loopback output rate in frames per second (44100 by default). Output is stereo 32-bit float.
    int loopbackRate = 44100;
};

class OpenALAudio final : public IAudio {
  public:
    explicit OpenALAudio(const OpenALSettings& settings = {});
    ~OpenALAudio() override;
    OpenALAudio(const OpenALAudio&) = delete;
    OpenALAudio& operator=(const OpenALAudio&) = delete;

    AudioVoice Play(const AudioClipRef& clip, float volume, float pitch) override;
    AudioVoice PlayLooped(const AudioClipRef& clip, float volume) override;
    void Release(AudioVoice voice) override;
    bool IsPlaying(AudioVoice voice) const override;
    bool HasOutput() const override;

    // Loopback only: mixes the next out.size() / 2 stereo frames (left, right interleaved) into
    // `out`. Returns false (and leaves `out` untouched) on a backend that is not a loopback.
    bool RenderLoopback(std::span<float> out);
    // How many OpenAL sources and buffers are alive (both freed as sounds are released).
    int SourceCount() const;
    int BufferCount() const;

  private:
    AudioVoice Start(const AudioClipRef& clip, float volume, float pitch, bool loop);
    struct State;
    std::unique_ptr<State> state_;
};

// The backend the game uses: the default output device, or silence when there is none.
std::unique_ptr<IAudio> CreateOpenALAudio(const OpenALSettings& settings = {});

}  // namespace hueleaf
