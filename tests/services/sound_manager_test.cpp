// SoundManager on the real engine, headless: sounds recorded by HeadlessAudio against engine time,
// and once through OpenAL's loopback device to see that real sources are freed with their objects.
#include <gtest/gtest.h>

#include "backends/openal/openal_audio.h"
#include "engine/audio_source.h"
#include "engine/engine.h"
#include "headless_audio.h"
#include "platform/log.h"
#include "services/sound_manager.h"
#include "session/game_session.h"

namespace hueleaf {
namespace {

constexpr float kFrame = 0.125f;  // exact in binary, so frame times add up exactly

AudioClipRef Clip(std::string name, float seconds, int rate = 1000) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->sampleRate = rate;
    clip->samples.assign(static_cast<size_t>(seconds * rate), 1000);
    return clip;
}

class AudioSoundManager : public ::testing::Test {
  protected:
    AudioSoundManager() {
        engine.Step(kFrame);
        GameObject* holder = GameObject::Create("SoundManager");
        manager = holder->AddComponent<SoundManager>();
        manager->soundTemplate = SoundManager::MakeSoundTemplate();
    }

    // The live sound objects, in creation order.
    static std::vector<AudioSource*> Sounds() { return FindObjectsOfType<AudioSource>(); }

    Engine engine;
    std::shared_ptr<GameSession> session = ProvideFreshSession();
    HeadlessAudio audio{[] { return static_cast<double>(Time::time); }};
    AudioOutput::Scope output{&audio};
    SoundManager* manager = nullptr;
};

TEST_F(AudioSoundManager, InstanceIsTheManagerCreatedLast) {
    EXPECT_EQ(SoundManager::Instance(), manager);
    GameObject* second = GameObject::Create("Another");
    SoundManager* later = second->AddComponent<SoundManager>();
    EXPECT_EQ(SoundManager::Instance(), later);
    Destroy(second);
    engine.Step(kFrame);
    EXPECT_FALSE(SoundManager::Instance());  // gone with its object, and safe to test
}

TEST_F(AudioSoundManager, ASoundObjectLivesForTheClipsLengthAtPitchOneWhateverThePitch) {
    const float start = Time::time;
    SoundManager::Instance()->PlayClip(Clip("tone", 1.0f), 0.4f, 2.0f);

    // Spawned at once, at the top of the scene, named after the clip, sounding.
    ASSERT_EQ(Sounds().size(), 1u);
    Handle<AudioSource> sound = Sounds()[0];
    EXPECT_EQ(sound->gameObject().name, "tone");
    EXPECT_EQ(sound->transform().parent(), nullptr);
    EXPECT_TRUE(sound->isPlaying());
    ASSERT_EQ(audio.Plays().size(), 1u);
    const AudioPlayRecord& play = audio.Plays()[0];
    EXPECT_EQ(play.clipName, "tone");
    EXPECT_EQ(play.volume, 0.4f);
    EXPECT_EQ(play.pitch, 2.0f);
    EXPECT_EQ(play.startTime, start);

    // At pitch 2 the sound ends after half a second; the object stays until a full second.
    while (Time::time < start + 0.5f) engine.Step(kFrame);
    EXPECT_FALSE(sound->isPlaying());
    ASSERT_TRUE(sound);
    while (Time::time < start + 1.0f) {
        ASSERT_TRUE(sound) << "destroyed early, at " << Time::time - start << " s";
        engine.Step(kFrame);
    }
    EXPECT_FALSE(sound);
    EXPECT_TRUE(Sounds().empty());
    ASSERT_TRUE(audio.Plays()[0].releaseTime);
    EXPECT_EQ(*audio.Plays()[0].releaseTime, start + 1.0f);
}

TEST_F(AudioSoundManager, CallsInOneFrameOverlapOnObjectsOfTheirOwn) {
    AudioClipRef chime = Clip("chime", 0.5f);
    SoundManager::Instance()->PlayClip(chime, 0.4f, 1.0f);
    SoundManager::Instance()->PlayClip(chime, 0.4f, 1.0f);
    SoundManager::Instance()->PlayClip(Clip("tone", 0.25f), 0.4f, 1.5f);
    engine.Step(kFrame);

    const std::vector<AudioSource*> sounds = Sounds();
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_NE(&sounds[0]->gameObject(), &sounds[1]->gameObject());
    EXPECT_EQ(audio.PlayingCount(), 3);
    engine.StepFrames(2, kFrame);  // the tone's object goes after 0.25 s, the chimes' stay
    EXPECT_EQ(Sounds().size(), 2u);
    engine.StepFrames(2, kFrame);
    EXPECT_TRUE(Sounds().empty());
    for (const AudioPlayRecord& play : audio.Plays()) EXPECT_TRUE(play.releaseTime);
}

TEST_F(AudioSoundManager, BadClipsAndTemplatesPlayNothingAndLeaveNothing) {
    Log::ScopedCapture log;
    const int objects = engine.objectCount();
    SoundManager::Instance()->PlayClip(nullptr, 1.0f, 1.0f);
    EXPECT_TRUE(log.Contains("no clip"));
    EXPECT_EQ(engine.objectCount(), objects);
    EXPECT_TRUE(audio.Plays().empty());

    // A broken sound file's silent clip: the object comes and goes within the frame.
    SoundManager::Instance()->PlayClip(SilentClip("buzz"), 1.0f, 1.0f);
    EXPECT_GT(engine.objectCount(), objects);
    engine.Step(kFrame);
    EXPECT_EQ(engine.objectCount(), objects);

    manager->soundTemplate = Template("Mute", [](GameObject&) {});
    SoundManager::Instance()->PlayClip(Clip("tone", 1.0f), 1.0f, 1.0f);
    EXPECT_TRUE(log.Contains("carries no AudioSource"));
    engine.Step(kFrame);
    EXPECT_EQ(engine.objectCount(), objects);
    EXPECT_EQ(audio.Plays().size(), 1u);  // only the silent clip's
}

TEST_F(AudioSoundManager, DestroyingTheObjectsFreesTheirOpenALSources) {
    OpenALSettings settings;
    settings.loopback = true;
    OpenALAudio openal(settings);
    AudioOutput::Scope real(&openal);
    AudioClipRef clip = Clip("tone", 0.25f, 8000);
    SoundManager::Instance()->PlayClip(clip, 0.4f, 1.0f);
    SoundManager::Instance()->PlayClip(clip, 0.4f, 2.0f);
    EXPECT_EQ(openal.SourceCount(), 2);
    engine.StepFrames(3, kFrame);
    EXPECT_EQ(openal.SourceCount(), 0);
    EXPECT_TRUE(Sounds().empty());
}

// The music loops from the manager's start until its switch turns it off; turned on, it starts over.
// A switched-off music never starts, and a clip-less manager plays nothing.
TEST_F(AudioSoundManager, TheMusicLoopsUntilItsSwitchIsOffAndStartsOverWhenOn) {
    manager->musicClip = Clip("music", 0.5f);
    manager->musicVolume = 0.3f;
    engine.StepFrames(2, kFrame);  // Start
    ASSERT_EQ(audio.PlaysOf("music").size(), 1u);
    const AudioPlayRecord first = audio.PlaysOf("music")[0];
    EXPECT_TRUE(first.looped);
    EXPECT_FLOAT_EQ(first.volume, 0.3f);
    engine.StepFrames(40, kFrame);  // 5 s: ten times the clip
    EXPECT_TRUE(manager->MusicPlaying());

    manager->SetMusicOn(false);
    EXPECT_FALSE(manager->MusicPlaying());
    EXPECT_TRUE(audio.PlaysOf("music")[0].releaseTime.has_value());
    manager->SetMusicOn(false);
    manager->SetMusicOn(true);
    manager->SetMusicOn(true);  // already playing: not restarted
    ASSERT_EQ(audio.PlaysOf("music").size(), 2u);
    EXPECT_TRUE(manager->MusicPlaying());

    audio.Clear();
    GameObject* quiet = GameObject::Create("Quiet");
    auto* off = quiet->AddComponent<SoundManager>();
    off->musicClip = Clip("music", 0.5f);
    off->SetMusicOn(false);
    quiet->AddComponent<SoundManager>();  // no clip at all
    engine.StepFrames(2, kFrame);
    EXPECT_TRUE(audio.PlaysOf("music").empty());
}

// A tap sounds at most once a frame (a tap that opens a window is one sound), never while the sound
// switch is off, and a missing clip is quietly nothing.
TEST_F(AudioSoundManager, TheTapSoundsOnceAFrameAndOnlyWhileTheSoundIsOn) {
    manager->PlayTap();
    EXPECT_TRUE(audio.Plays().empty()) << "no clip";
    manager->tapClip = Clip("tap", 0.1f);
    manager->PlayTap(0.8f);
    manager->PlayTap();
    ASSERT_EQ(audio.PlaysOf("tap").size(), 1u);
    EXPECT_FLOAT_EQ(audio.PlaysOf("tap")[0].pitch, 0.8f);
    engine.Step(kFrame);
    manager->PlayTap();
    EXPECT_EQ(audio.PlaysOf("tap").size(), 2u);
    manager->SetSoundOn(false);
    engine.Step(kFrame);
    manager->PlayTap();
    EXPECT_EQ(audio.PlaysOf("tap").size(), 2u);
}

TEST(AudioGameSounds, LoadTheShippedFilesOrFallBackToSilence) {
    Log::ScopedCapture log;
    const GameSounds shipped = GameSounds::Load(std::string(HUELEAF_SOURCE_DIR) + "/assets/sounds");
    EXPECT_TRUE(log.Lines().empty());
    for (const AudioClipRef& clip :
         {shipped.progress, shipped.chime, shipped.buzz, shipped.tap, shipped.music})
        EXPECT_FALSE(clip->Empty());
    EXPECT_EQ(shipped.progress->name, "progress");
    EXPECT_EQ(shipped.chime->name, "chime");
    EXPECT_EQ(shipped.buzz->name, "buzz");

    const GameSounds missing = GameSounds::Load("/nonexistent/sounds/");
    EXPECT_EQ(log.Count("cannot be opened"), 5);
    for (const AudioClipRef& clip :
         {missing.progress, missing.chime, missing.buzz, missing.tap, missing.music})
        EXPECT_TRUE(clip->Empty());
}

}  // namespace
}  // namespace hueleaf
