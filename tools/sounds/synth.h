// The game's sounds, synthesized: a soft tone for progress, a chime for a completed colour, a short
// buzz for errors, a soft tap for the controls and a calm music loop. `hueleaf-sounds` writes them as the WAV
// files under assets/sounds/.
#pragma once

#include "platform/audio.h"

namespace hueleaf::sounds {

// Sample rate of every generated sound, frames per second.
inline constexpr int kSampleRate = 44100;

// A short, soft sine tone (about 0.25 s) that the palette plays at rising pitch.
AudioClip ProgressTone();
// Two bell-like notes, a fifth apart (about 0.9 s): a colour is complete.
AudioClip Chime();
// A low, rough buzz (about 0.3 s): something went wrong.
AudioClip Buzz();
// A soft, short knock (about 0.08 s): a tap on a control, a window opening.
AudioClip Tap();
// Calm background music: eight bars of soft arpeggiated chords (8 s, mono at 22.05 kHz) that end
// where they begin, so the player loops them without a seam.
AudioClip Music();

// The sounds with the file names they are written under ("progress.wav", ...).
struct NamedSound {
    const char* fileName;
    AudioClip (*make)();
};
inline constexpr NamedSound kAllSounds[] = {
    {"progress.wav", &ProgressTone}, {"chime.wav", &Chime}, {"buzz.wav", &Buzz}, {"tap.wav", &Tap},
    {"music.wav", &Music},
};

}  // namespace hueleaf::sounds
