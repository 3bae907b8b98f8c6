#include "sounds/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace hueleaf::sounds {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Float samples in -1..1 to a mono 16-bit clip, scaled so the loudest sample reaches `peak`.
AudioClip ToClip(const char* name, const std::vector<double>& signal, double peak, int rate = kSampleRate) {
    double loudest = 0.0;
    for (double v : signal) loudest = std::max(loudest, std::abs(v));
    const double scale = loudest > 0.0 ? peak / loudest : 0.0;
    AudioClip clip;
    clip.name = name;
    clip.sampleRate = rate;
    clip.channels = 1;
    clip.samples.reserve(signal.size());
    for (double v : signal) clip.samples.push_back(static_cast<int16_t>(std::lround(v * scale * 32767.0)));
    return clip;
}

// Rises linearly over `attack` seconds, then decays exponentially with time constant `decay`, and
// fades to exactly zero over the last `release` seconds of `length` so the sound ends without a click.
double Envelope(double t, double length, double attack, double decay, double release) {
    double e = t < attack ? t / attack : std::exp(-(t - attack) / decay);
    const double tail = length - t;
    if (tail < release) e *= std::max(tail, 0.0) / release;
    return e;
}

size_t Frames(double seconds) {
    return static_cast<size_t>(seconds * kSampleRate);
}

// The time of the last sample of `frames`: where envelopes reach zero.
double EndTime(size_t frames) {
    return static_cast<double>(frames - 1) / kSampleRate;
}

}  // namespace

AudioClip ProgressTone() {
    constexpr double kLength = 0.25, kFreq = 660.0;  // E5
    std::vector<double> s(Frames(kLength));
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double tone = std::sin(kTwoPi * kFreq * t) + 0.15 * std::sin(kTwoPi * 2.0 * kFreq * t);
        s[i] = tone * Envelope(t, EndTime(s.size()), 0.012, 0.08, 0.03);
    }
    return ToClip("progress", s, 0.5);
}

AudioClip Chime() {
    constexpr double kLength = 0.9;
    // Each note: onset, fundamental; the partials of a small bell (slightly inharmonic).
    struct Note {
        double onset, freq;
    };
    constexpr Note kNotes[] = {{0.0, 784.0}, {0.09, 1175.0}};  // G5, then D6
    constexpr double kPartials[][2] = {{1.0, 1.0}, {2.01, 0.35}, {3.02, 0.12}, {4.17, 0.05}};
    std::vector<double> s(Frames(kLength));
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        double v = 0.0;
        for (const Note& n : kNotes) {
            const double u = t - n.onset;
            if (u < 0.0) continue;
            double note = 0.0;
            for (const auto& p : kPartials)
                note += p[1] * std::sin(kTwoPi * n.freq * p[0] * u) * std::exp(-u * p[0] * 1.5);
            v += note * Envelope(u, EndTime(s.size()) - n.onset, 0.004, 0.28, 0.05);
        }
        s[i] = v;
    }
    return ToClip("chime", s, 0.6);
}

AudioClip Buzz() {
    constexpr double kLength = 0.3, kFreq = 110.0;  // A2
    std::vector<double> s(Frames(kLength));
    double smoothed = 0.0;  // a one-pole low-pass takes the edge off the square wave
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double phase = std::fmod(kFreq * t, 1.0);
        const double square = phase < 0.5 ? 1.0 : -1.0;
        const double wobble = 0.75 + 0.25 * std::sin(kTwoPi * 30.0 * t);  // rough 30 Hz flutter
        smoothed += 0.18 * (square - smoothed);
        s[i] = smoothed * wobble * Envelope(t, EndTime(s.size()), 0.005, 10.0, 0.04);
    }
    return ToClip("buzz", s, 0.45);
}

AudioClip Tap() {
    constexpr double kLength = 0.08, kFreq = 520.0;
    std::vector<double> s(Frames(kLength));
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double glide = kFreq * (1.0 - 0.3 * t / kLength);  // falls a little: a knock, not a beep
        s[i] = std::sin(kTwoPi * glide * t) * Envelope(t, EndTime(s.size()), 0.003, 0.02, 0.02);
    }
    return ToClip("tap", s, 0.3);
}

AudioClip Music() {
    constexpr int kRate = 22050;
    constexpr double kBeat = 0.25;  // seconds per arpeggio note: 8 s for 8 bars of 4 notes
    // One chord per bar, low to high: C, Am, F, G, C, Em, F, G (Hz).
    constexpr double kChords[8][4] = {
        {261.63, 329.63, 392.00, 523.25}, {220.00, 261.63, 329.63, 440.00}, {174.61, 220.00, 261.63, 349.23},
        {196.00, 246.94, 293.66, 392.00}, {261.63, 329.63, 392.00, 523.25}, {164.81, 196.00, 246.94, 329.63},
        {174.61, 220.00, 261.63, 349.23}, {196.00, 246.94, 293.66, 392.00},
    };
    constexpr int kNotes = 8 * 4;
    const size_t frames = static_cast<size_t>(kNotes * kBeat * kRate);
    const size_t noteFrames = static_cast<size_t>(kBeat * kRate);
    constexpr double kRing = 0.9;  // seconds a note rings on after the next one starts
    std::vector<double> s(frames, 0.0);
    for (int n = 0; n < kNotes; ++n) {
        const double freq = kChords[n / 4][n % 4];
        const size_t start = static_cast<size_t>(n) * noteFrames;
        const size_t length = static_cast<size_t>((kBeat + kRing) * kRate);
        for (size_t k = 0; k < length; ++k) {
            const double u = static_cast<double>(k) / kRate;
            const double tone = std::sin(kTwoPi * freq * u) + 0.2 * std::sin(kTwoPi * 2.0 * freq * u);
            // The tail that runs past the end wraps to the start: the loop has no seam.
            s[(start + k) % frames] += tone * Envelope(u, kBeat + kRing, 0.02, 0.35, 0.1);
        }
    }
    return ToClip("music", s, 0.35, kRate);
}

}  // namespace hueleaf::sounds
