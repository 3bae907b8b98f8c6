// WAV files as audio clips: the sound player's reader, and the writer the sound tool uses.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace hueleaf {

// Reads a RIFF/WAVE file's bytes: PCM with 8, 16, 24 or 32 bits, or 32-bit float, mono or
// stereo. Anything else (not a WAV, truncated chunks, other codecs, more channels) logs a warning
// naming `name` and gives a silent clip.
AudioClipRef DecodeWav(std::span<const uint8_t> bytes, std::string name);
// Loads a WAV file; a missing or broken file logs a warning and gives a silent clip named after the
// file's stem.
AudioClipRef LoadWavFile(const std::string& path);
// The clip as a 16-bit PCM WAV file.
std::vector<uint8_t> EncodeWav(const AudioClip& clip);

}  // namespace hueleaf
