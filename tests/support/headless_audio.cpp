/*
 * Keeps a list of plays and works out from the clock which of them would be audible, so no sound
 * is ever ended by an event. Play appends a record, PlayLooped marks the one just appended, and
 * Release stamps a time on it. The queries read the clock again on each call, so their answers
 * change as time moves on.
 */
#include "headless_audio.h"

#include <algorithm>
#include <limits>

namespace hueleaf {

double AudioPlayRecord::EndTime() const {
    if (looped) return std::numeric_limits<double>::infinity();
    // A missing clip has length 0, so its record ends the moment it starts.
    const float length = clip ? clip->Length() : 0.0f;
    // A zero or negative pitch counts as 1, which keeps the division valid: a 2 second clip
    // started at 10 ends at 11 with pitch 2, and at 12 with pitch 0.
    const float rate = pitch > 0.0f ? pitch : 1.0f;
    return startTime + static_cast<double>(length) / rate;
}

HeadlessAudio::HeadlessAudio(std::function<double()> clock) : clock_(std::move(clock)) {}

AudioVoice HeadlessAudio::Play(const AudioClipRef& clip, float volume, float pitch) {
    AudioPlayRecord record;
    // A missing or empty clip gets voice 0 and uses up no number, but is still recorded.
    record.voice = (clip && !clip->Empty()) ? nextVoice_++ : 0;
    record.clip = clip;
    record.clipName = clip ? clip->name : std::string();
    record.volume = volume;
    record.pitch = pitch;
    record.startTime = Now();
    plays_.push_back(std::move(record));
    return plays_.back().voice;
}

AudioVoice HeadlessAudio::PlayLooped(const AudioClipRef& clip, float volume) {
    const AudioVoice voice = Play(clip, volume, 1.0f);
    // Play has just appended its record, even for voice 0, so the last one is this play.
    plays_.back().looped = true;
    return voice;
}

AudioPlayRecord* HeadlessAudio::Find(AudioVoice voice) {
    // Plays that made no sound share voice 0, so a search would hit an unrelated one.
    if (voice == 0) return nullptr;
    auto it = std::find_if(plays_.begin(), plays_.end(),
                           [&](const AudioPlayRecord& r) { return r.voice == voice; });
    return it == plays_.end() ? nullptr : &*it;
}

void HeadlessAudio::Release(AudioVoice voice) {
    AudioPlayRecord* record = Find(voice);
    // Only the first release counts; a later one leaves its time unchanged.
    if (record != nullptr && !record->releaseTime) record->releaseTime = Now();
}

bool HeadlessAudio::Sounding(const AudioPlayRecord& r) const {
    return r.voice != 0 && !r.releaseTime && Now() < r.EndTime();
}

bool HeadlessAudio::IsPlaying(AudioVoice voice) const {
    if (voice == 0) return false;
    return std::any_of(plays_.begin(), plays_.end(),
                       [&](const AudioPlayRecord& r) { return r.voice == voice && Sounding(r); });
}

std::vector<AudioPlayRecord> HeadlessAudio::PlaysOf(std::string_view clipName) const {
    std::vector<AudioPlayRecord> out;
    for (const AudioPlayRecord& r : plays_)
        if (r.clipName == clipName) out.push_back(r);
    return out;
}

int HeadlessAudio::PlayingCount() const {
    return static_cast<int>(
        std::count_if(plays_.begin(), plays_.end(), [&](const AudioPlayRecord& r) { return Sounding(r); }));
}

}  // namespace hueleaf
