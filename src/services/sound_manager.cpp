/*
 * Plays the control tap, one-shot clips and the looping music. Awake publishes the manager in the
 * session and subscribes to control taps; one-shots get an object each, while the music reuses one
 * AudioSource on the manager itself. The music waits for Start, so the switches and clips can be
 * set beforehand.
 */
#include "services/sound_manager.h"

#include "engine/audio_source.h"
#include "engine/time.h"
#include "engine/world.h"
#include "platform/log.h"
#include "services/wav.h"
#include "session/game_session.h"

namespace hueleaf {

SoundManager* SoundManager::Instance() {
    const GameSession* session = FindSession();
    return session ? session->singletons.sounds.get() : nullptr;
}

void SoundManager::Awake() {
    // Replaces any manager registered earlier, so Instance returns the latest.
    Session().singletons.sounds = this;
    if (World* world = World::Current()) tapped_ = world->controlTapped.Connect([this] { PlayTap(); });
}

void SoundManager::Start() {
    started_ = true;
    if (musicOn_) StartMusic();
}

void SoundManager::PlayTap(float pitch) {
    // The frame is recorded just when a tap passes these checks, so a refused call does not block
    // a later one in the same frame.
    if (!soundOn_ || !tapClip || tapClip->Empty() || lastTapFrame_ == Time::frameCount) return;
    lastTapFrame_ = Time::frameCount;
    PlayClip(tapClip, tapVolume, pitch);
}

// Before Start this only records the choice, which Start then acts on. Turning on music that
// already plays leaves it running.
void SoundManager::SetMusicOn(bool on) {
    musicOn_ = on;
    if (!on) {
        if (AudioSource* source = music_.get()) source->Stop();
    } else if (started_ && !MusicPlaying()) {
        StartMusic();
    }
}

bool SoundManager::MusicPlaying() const {
    const AudioSource* source = music_.get();
    return source != nullptr && source->isPlaying();
}

void SoundManager::StartMusic() {
    if (!musicClip || musicClip->Empty()) return;
    AudioSource* source = music_.get();
    // The source is made on the first start and reused afterwards. Clip and volume are assigned
    // each time, so a changed musicVolume takes effect at the next start.
    if (source == nullptr) {
        source = gameObject().AddComponent<AudioSource>();
        music_ = source;
    }
    source->clip = musicClip;
    source->volume = musicVolume;
    source->loop = true;
    source->Play();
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
        Destroy(sound);
        return;
    }
    source->clip = clip;
    source->volume = volume;
    source->pitch = pitch;
    source->Play();
    // The delay ignores pitch: a 1.2 s clip at pitch 1.5 ends after 0.8 s, and its object stays
    // for another 0.4 s.
    Destroy(sound, clip->Length());
}

Template SoundManager::MakeSoundTemplate() {
    return Template("Sound", [](GameObject& root) { root.AddComponent<AudioSource>(); });
}

SoundManager* SoundManager::Create(const GameSounds& sounds, bool soundOn, bool musicOn) {
    auto* manager = GameObject::Create("Sounds")->AddComponent<SoundManager>();
    manager->soundTemplate = MakeSoundTemplate();
    manager->tapClip = sounds.tap;
    manager->musicClip = sounds.music;
    manager->SetSoundOn(soundOn);
    manager->SetMusicOn(musicOn);
    return manager;
}

GameSounds GameSounds::Load(const std::string& folder) {
    // "sounds" becomes "sounds/", while an empty folder stays empty so that the names do not turn
    // into paths from the root.
    const std::string dir = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    // The values are matched by position, so their order must follow the fields of GameSounds.
    return GameSounds{LoadWavFile(dir + "progress.wav"), LoadWavFile(dir + "chime.wav"),
                      LoadWavFile(dir + "buzz.wav"), LoadWavFile(dir + "tap.wav"),
                      LoadWavFile(dir + "music.wav")};
}

}  // namespace hueleaf
