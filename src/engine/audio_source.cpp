/*
 * Plays a component's clip through the current backend and ties the voice to the generation it
 * started under, so Stop and isPlaying pass it to the backend only while that generation is
 * current.
 */
#include "engine/audio_source.h"

namespace hueleaf {

void AudioOutput::SetBackend(IAudio* backend) {
    // Setting the same backend again keeps the generation, so voices playing on it can still be
    // released.
    if (backend == _backend) return;
    _backend = backend;
    ++_generation;
}

void AudioSource::Play() {
    Stop();
    IAudio* backend = AudioOutput::Backend();
    if (backend == nullptr) return;
    voice_ = loop ? backend->PlayLooped(clip, volume) : backend->Play(clip, volume, pitch);
    generation_ = AudioOutput::_generation;
}

void AudioSource::Stop() {
    if (voice_ == 0) return;
    if (generation_ == AudioOutput::_generation && AudioOutput::Backend() != nullptr)
        AudioOutput::Backend()->Release(voice_);
    // Cleared even when the backend has changed: the stale voice is forgotten, not released.
    voice_ = 0;
}

bool AudioSource::isPlaying() const {
    return voice_ != 0 && generation_ == AudioOutput::_generation && AudioOutput::Backend() != nullptr &&
           AudioOutput::Backend()->IsPlaying(voice_);
}

Component* AudioSource::CloneInto(GameObject& target) const {
    // The settings, not the playing sound.
    AudioSource* copy = target.AddComponent<AudioSource>();
    copy->clip = clip;
    copy->volume = volume;
    copy->pitch = pitch;
    copy->loop = loop;
    copy->SetEnabled(enabled());
    return copy;
}

}  // namespace hueleaf
