/*
 * Gives each sound an object of its own and schedules its destruction as playback starts, so no
 * list of running sounds is kept. The manager is reached through the game session, where Awake()
 * puts it.
 */
#include "services/sound_manager.h"

#include "engine/audio_source.h"
#include "platform/log.h"
#include "session/game_session.h"

namespace hueleaf {

// Uses FindSession(), not Session(), so that asking with no engine running gives null instead of
// throwing.
SoundManager* SoundManager::Instance() {
    const GameSession* session = FindSession();
    return session ? session->singletons.sounds.get() : nullptr;
}

void SoundManager::Awake() {
    Session().singletons.sounds = this;
}

void SoundManager::PlayClip(const AudioClipRef& clip, float volume, float pitch) {
    if (!clip) {
        Log::Warning("SoundManager.PlayClip: no clip given; nothing played");
        return;
    }
    GameObject* sound = Instantiate(soundTemplate, nullptr);
    if (sound == nullptr) return;  // Instantiate has logged the empty template
    sound->name = clip->name;
    AudioSource* source = sound->GetComponent<AudioSource>();
    if (source == nullptr) {
        Log::Error("SoundManager.PlayClip: the sound template \"" + soundTemplate.name() +
                   "\" carries no AudioSource; nothing played");
        // The copy is already spawned and the timed destroy below is not reached, so it is removed
        // here.
        Destroy(sound);
        return;
    }
    source->clip = clip;
    source->volume = volume;
    source->pitch = pitch;
    source->Play();
    Destroy(sound, clip->Length());
}

Template SoundManager::MakeSoundTemplate() {
    return Template("Sound", [](GameObject& root) { root.AddComponent<AudioSource>(); });
}

GameSounds GameSounds::Load(const std::string& folder) {
    // An empty folder stays empty: adding "/" would turn a relative path into one from the root.
    const std::string dir = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    return GameSounds{LoadWavFile(dir + "progress.wav"), LoadWavFile(dir + "chime.wav"),
                      LoadWavFile(dir + "buzz.wav")};
}

}  // namespace hueleaf
