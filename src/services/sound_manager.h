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

namespace hueleaf {

class SoundManager : public Component {
  public:
    // The sound object: a template that carries one AudioSource. Set in the scene.
    Template soundTemplate;

    // The component created last (kept in the session); set when it is created, with no check for
    // a second copy. Null when there is none or it is gone.
    static SoundManager* Instance();

    void Awake() override;

    // Plays `clip` once at `volume` (gain) and `pitch` (playback-rate factor).
    void PlayClip(const AudioClipRef& clip, float volume, float pitch);

    // The sound object every scene uses: one 2D AudioSource at volume and pitch 1.
    static Template MakeSoundTemplate();
};

// The game's sounds, loaded from their WAV files. A missing or broken file gives a silent clip
// (with a warning), so the game goes on without that sound.
struct GameSounds {
    AudioClipRef progress;  // the palette's progress tone, "progress.wav"
    AudioClipRef chime;     // a colour completed, "chime.wav"
    AudioClipRef buzz;      // an error, "buzz.wav"

    // Reads the three files from `folder` (the assets/sounds folder).
    static GameSounds Load(const std::string& folder);
};

}  // namespace hueleaf
