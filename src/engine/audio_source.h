// The engine side of one-shot audio: the AudioSource component and the output it plays through.
//
// The app picks the backend once (`AudioOutput::SetBackend(openal.get())`); tests install a
// HeadlessAudio for their lifetime with `AudioOutput::Scope`. With no backend nothing plays.
#pragma once

#include <cstdint>

#include "engine/object.h"
#include "platform/audio.h"

namespace hueleaf {

class AudioOutput {
  public:
    // The backend every AudioSource plays through; null: nothing plays. Not owned: the caller
    // keeps it alive until it sets another (or null).
    static IAudio* Backend() { return _backend; }
    static void SetBackend(IAudio* backend);

    // Installs a backend while it lives and restores the previous one afterwards.
    class Scope {
      public:
        explicit Scope(IAudio* backend) : previous_(_backend) { SetBackend(backend); }
        ~Scope() { SetBackend(previous_); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        IAudio* previous_;
    };

  private:
    friend class AudioSource;
    static inline IAudio* _backend = nullptr;
    // Bumped whenever the backend changes: a voice started on an earlier backend is not its to free.
    static inline uint64_t _generation = 0;
};

// Plays a clip on the object that carries it: a flat (non-positional) 2D sound.
class AudioSource : public Component {
  public:
    AudioClipRef clip;
    float volume = 1.0f;  // gain, 0..1; default 1
    float pitch = 1.0f;   // playback-rate factor; default 1 (2 = an octave up, half as long)
    bool loop = false;    // plays the clip over and over (at pitch 1) until stopped

    // Plays `clip` from its start, cutting off what this source played before.
    void Play();
    // Stops the sound and frees its voice.
    void Stop();
    // Whether this source's sound is still audible.
    bool isPlaying() const;

    // Disabling or destroying the source stops its sound.
    void OnDisable() override { Stop(); }
    void OnDestroy() override { Stop(); }
    Component* CloneInto(GameObject& target) const override;

  private:
    AudioVoice voice_ = 0;
    uint64_t generation_ = 0;  // AudioOutput's generation when voice_ started
};

}  // namespace hueleaf
