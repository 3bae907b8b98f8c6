// SoundManager: plays a one-shot sound at a volume and pitch on a short-lived object of its own.
//
//     SoundManager::Instance()->PlayClip(colorSound, 0.4f, 1.5f);
//
// Each call spawns a copy of `soundTemplate` at the top of the scene, named after the clip, and
// destroys it after the clip's length at pitch 1, whatever the pitch. Calls overlap freely.
#pragma once

#include <string>

#include "engine/handle.h"
#include "engine/object.h"
#include "platform/audio.h"
#include "platform/signal.h"

namespace hueleaf {

class AudioSource;

class SoundManager : public Component {
  public:
    // The sound object: a template that carries one AudioSource. Set in the scene.
    Template soundTemplate;
    // The soft sound of a tapped control and an opening window, and the background music loop.
    // Set in the scene; either may be left empty (then it is not played).
    AudioClipRef tapClip;
    AudioClipRef musicClip;
    float tapVolume = 0.5f;
    float musicVolume = 0.3f;

    // The component created last (kept in the session); set when it is created, with no check for
    // a second copy. Null when there is none or it is gone.
    static SoundManager* Instance();

    void Awake() override;
    // Starts the music when it is on.
    void Start() override;

    // Plays `clip` once at `volume` (gain) and `pitch` (playback-rate factor).
    void PlayClip(const AudioClipRef& clip, float volume, float pitch);

    // The tap sound at `pitch`, when the control sounds are on; at most once a frame, so a tap
    // that opens a window sounds once.
    void PlayTap(float pitch = 1.0f);
    // The player's switches (the scene sets them from the preferences). Turning the music off
    // stops it at once; turning it on starts it over.
    void SetSoundOn(bool on) { soundOn_ = on; }
    void SetMusicOn(bool on);
    bool soundOn() const { return soundOn_; }
    bool musicOn() const { return musicOn_; }
    // Whether the music loop sounds now.
    bool MusicPlaying() const;

    // The sound object every scene uses: one 2D AudioSource at volume and pitch 1.
    static Template MakeSoundTemplate();
    // The scene's "Sounds" object with its manager: the sound template, the tap and music clips of
    // `sounds` and the player's two switches.
    static SoundManager* Create(const struct GameSounds& sounds, bool soundOn, bool musicOn);

  private:
    void StartMusic();
    bool soundOn_ = true;
    bool musicOn_ = true;
    bool started_ = false;
    int lastTapFrame_ = -1;
    Handle<AudioSource> music_;
    Connection tapped_;
};

// The game's sounds, loaded from their WAV files. A missing or broken file gives a silent clip
// (with a warning), so the game goes on without that sound.
struct GameSounds {
    AudioClipRef progress;  // the palette's progress tone, "progress.wav"
    AudioClipRef chime;     // a colour completed, "chime.wav"
    AudioClipRef buzz;      // an error, "buzz.wav"
    AudioClipRef tap;       // a tapped control or an opening window, "tap.wav"
    AudioClipRef music;     // the background music loop, "music.wav"

    // Reads the files from `folder` (the assets/sounds folder).
    static GameSounds Load(const std::string& folder);
};

}  // namespace hueleaf
